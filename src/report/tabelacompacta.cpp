/*
 * Stores report cells column by column and rebuilds each as a QVariant on demand. acrescentar()
 * gives a cell a tag and, once its column has met a value, a slot in either the 32-bit or the
 * 64-bit array; valor() reads the tag first to know what the slot means. Texts go to shared blocks
 * through guardarTexto() and come back through lerTexto(), while values without a compact form go
 * to outros_. Tags and slots must stay in step, one per row, since the row number indexes both.
 */
#include "report/tabelacompacta.h"

#include <cstring>

namespace brelmok::relatorio {

namespace {

constexpr std::uint32_t kBitsBloco = 20;  // 1 MB blocks: a place fits 32 bits up to 4 GB of text
constexpr std::uint32_t kBloco = 1u << kBitsBloco;

}  // namespace

TabelaCompacta::TabelaCompacta(int colunas) : colunas_(static_cast<size_t>(colunas)) {}

std::uint32_t TabelaCompacta::guardarOutro(const QVariant& v) {
    outros_.push_back(v);
    return static_cast<std::uint32_t>(outros_.size() - 1);
}

std::uint32_t TabelaCompacta::guardarTexto(Coluna& c, const QString& t) {
    // The last text survives nulls in between, so it is the column's last stored text that counts.
    // temUltimo tells "none yet" from an empty text, which would compare equal to the initial
    // ultimoTexto.
    if (c.temUltimo && c.ultimoTexto == t) return c.ultimoLugar;
    const QByteArray u = t.toUtf8();
    const auto n = static_cast<std::uint32_t>(u.size());
    // Five bytes is the longest length prefix a 32-bit number can need. A text never straddles two
    // blocks; what is left of the old block stays unused.
    if (blocos_.empty() || usadoNoBloco_ + 5 + n > kBloco) {
        blocos_.push_back(std::make_unique<char[]>(kBloco));
        usadoNoBloco_ = 0;
    }
    // Block number in the upper 12 bits, offset in the lower 20: block 2, offset 5 gives 2 *
    // 1048576 + 5 = 2097157.
    const std::uint32_t lugar = (static_cast<std::uint32_t>(blocos_.size() - 1) << kBitsBloco) | usadoNoBloco_;
    char* p = blocos_.back().get() + usadoNoBloco_;
    std::uint32_t resto = n;
    // Seven bits a byte, lowest first, the top bit meaning "more follows": 300 is written as 0xAC
    // 0x02. The do-while writes one zero byte for an empty text.
    do {
        std::uint8_t b = resto & 0x7f;
        resto >>= 7;
        if (resto) b |= 0x80;
        *p++ = static_cast<char>(b);
        ++usadoNoBloco_;
    } while (resto);
    std::memcpy(p, u.constData(), n);
    usadoNoBloco_ += n;
    c.ultimoTexto = t;
    c.ultimoLugar = lugar;
    c.temUltimo = true;
    return lugar;
}

QString TabelaCompacta::lerTexto(std::uint32_t lugar) const {
    const char* p = blocos_[lugar >> kBitsBloco].get() + (lugar & (kBloco - 1));
    std::uint32_t n = 0;
    for (int desloca = 0;; desloca += 7) {
        const auto b = static_cast<std::uint8_t>(*p++);
        n |= std::uint32_t(b & 0x7f) << desloca;
        if (!(b & 0x80)) break;
    }
    return QString::fromUtf8(p, static_cast<qsizetype>(n));
}

void TabelaCompacta::acrescentar(const QVariant* linha) {
    for (size_t i = 0; i < colunas_.size(); ++i) {
        Coluna& c = colunas_[i];
        const QVariant& v = linha[i];
        if (v.isNull()) {
            size_t k = 0;
            while (k < c.nulos.size() && c.nulos[k].metaType() != v.metaType()) ++k;
            if (k == c.nulos.size()) {
                // Tags run from kNulo (5) to 255, which leaves room for indexes 0 to 250.
                if (k + kNulo > 255) k = 0;  // a column of over 250 kinds of null: the first kind
                else c.nulos.push_back(v);
            }
            c.tipos.push_back(static_cast<std::uint8_t>(kNulo + k));
            // While the column is undecided only the tag is kept, as neither array has been
            // chosen.
            if (c.decidida) c.textual ? c.curtas.push_back(0) : c.largas.push_back(0);
            continue;
        }
        const int id = v.metaType().id();
        if (!c.decidida) {
            // Rows of nulls before the first value: their places, unread.
            c.decidida = true;
            c.textual = id == QMetaType::QString;
            // This row's tag is not in yet, so the size is the number of earlier rows: after three
            // nulls the first value lands at index 3.
            if (c.textual) c.curtas.resize(c.tipos.size(), 0);
            else c.largas.resize(c.tipos.size(), 0);
        }
        // A text longer than a block, or past the places 32 bits can name, is
        // kept as it came.
        const bool curto = id == QMetaType::QString && v.toString().size() < qsizetype(kBloco / 4) &&
                           blocos_.size() < (size_t(1) << (32 - kBitsBloco)) - 1;
        if (c.textual) {
            if (curto) {
                c.tipos.push_back(Texto);
                c.curtas.push_back(guardarTexto(c, v.toString()));
            } else {
                c.tipos.push_back(Outro);
                c.curtas.push_back(guardarOutro(v));
            }
            continue;
        }
        std::uint64_t bits = 0;
        Tipo t = Outro;
        switch (id) {
            case QMetaType::LongLong: {
                const qint64 n = v.toLongLong();
                std::memcpy(&bits, &n, sizeof n);
                t = Inteiro64;
                break;
            }
            case QMetaType::Int: {
                const qint64 n = v.toInt();
                std::memcpy(&bits, &n, sizeof n);
                t = Inteiro32;
                break;
            }
            case QMetaType::Double: {
                const double d = v.toDouble();
                std::memcpy(&bits, &d, sizeof d);
                t = Real;
                break;
            }
            case QMetaType::QString:
                if (curto) {
                    bits = guardarTexto(c, v.toString());
                    t = Texto;
                    break;
                }
                [[fallthrough]];
            default: bits = guardarOutro(v);
        }
        c.tipos.push_back(t);
        c.largas.push_back(bits);
    }
    ++linhas_;
}

QVariant TabelaCompacta::valor(int linha, int coluna) const {
    if (linha < 0 || linha >= linhas_ || coluna < 0 || coluna >= int(colunas_.size())) return {};
    const Coluna& c = colunas_[static_cast<size_t>(coluna)];
    const auto l = static_cast<size_t>(linha);
    const std::uint8_t tipo = c.tipos[l];
    // Nulls must leave before the slot is read: in a column of nothing but nulls neither array has
    // any element.
    if (tipo >= kNulo) return c.nulos[tipo - kNulo];
    const Tipo t = static_cast<Tipo>(tipo);
    const std::uint64_t bits = c.textual ? c.curtas[l] : c.largas[l];
    switch (t) {
        case Inteiro64: {
            qint64 n;
            std::memcpy(&n, &bits, sizeof n);
            return QVariant(qlonglong(n));
        }
        case Inteiro32: {
            qint64 n;
            std::memcpy(&n, &bits, sizeof n);
            return QVariant(int(n));
        }
        case Real: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return QVariant(d);
        }
        case Texto: return QVariant(lerTexto(static_cast<std::uint32_t>(bits)));
        default: return outros_[static_cast<size_t>(bits)];
    }
}

}  // namespace brelmok::relatorio
