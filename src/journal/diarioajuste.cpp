/*
 * Keeps an append-only journal of an adjustment in progress, so that the work can be rebuilt after
 * the program stops. The file is a run of frames (payload length, CRC, payload), a header first
 * and then one frame per record. codificar() builds frames, ler() takes them apart up to the first
 * bad one, and reproduzir() replays the records into an Estado. Escritor owns the locked
 * descriptor: reservar() takes the file, iniciar() keeps or replaces its content, and gravar() may
 * follow only then, with sincronizar() pushing the records to disk.
 */
#include "journal/diarioajuste.h"

#include "platform/travaarquivo.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace brelmok::adjust::diario {

namespace {

// Opens the header's payload, so in the file it sits after the 8 bytes of the frame.
constexpr char kMagia[4] = {'B', 'R', 'J', '1'};
constexpr qsizetype kMoldura = 8;  // length + CRC

// Table of the reflected CRC-32 that zlib also uses, built at compile time. Entry i is the result
// of eight shift steps on i: 128 shifts down to 1 in seven steps, and the eighth yields
// 0xEDB88320.
constexpr std::array<quint32, 256> tabelaCrc() {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<quint32, 256> kTabelaCrc = tabelaCrc();

// Any change to the start value, the table or the final XOR makes existing journals read as
// damaged. Zero bytes of input give 0.
quint32 crc32(const char* p, qsizetype n) {
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i) c = kTabelaCrc[(c ^ quint8(p[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian by hand: the file is the same on any machine.
void poeU(QByteArray& b, quint64 v, int bytes) {
    // 300 in 2 bytes goes out as 2C 01. Negative numbers come in cast to unsigned: -1 in 4 bytes
    // is FF FF FF FF, which i32() turns back into -1.
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void poeTexto(QByteArray& b, const QString& s) {
    const QByteArray u = s.toUtf8();
    // The length counts UTF-8 bytes, not letters: "São" is stored as 4 followed by four bytes.
    poeU(b, quint32(u.size()), 4);
    b.append(u);
}

QByteArray moldura(const QByteArray& carga) {
    QByteArray b;
    b.reserve(kMoldura + carga.size());
    // The CRC covers the payload alone. A damaged length shows up in lerMoldura as a size beyond
    // the file or, in practice, as a CRC that no longer matches.
    poeU(b, quint32(carga.size()), 4);
    poeU(b, crc32(carga.constData(), carga.size()), 4);
    b.append(carga);
    return b;
}

quint64 pegaU(const char* p, int bytes) {
    quint64 v = 0;
    // The cast to quint8 matters where char is signed: a byte such as 0x80 would otherwise be
    // sign-extended and set all the higher bytes of the result.
    for (int i = 0; i < bytes; ++i) v |= quint64(quint8(p[i])) << (8 * i);
    return v;
}

// Reads fields off a payload; any read past its end turns 'ok' off for good,
// and every later read returns zero.
class Cursor {
public:
    Cursor(const char* p, qsizetype n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    // Asks for full consumption as well as no failed read, so a payload with bytes left over after
    // its last field is refused too.
    bool fim() const { return ok_ && pos_ == n_; }

    quint64 u(int bytes) {
        if (!ok_ || n_ - pos_ < bytes) return falhar();
        const quint64 v = pegaU(p_ + pos_, bytes);
        pos_ += bytes;
        return v;
    }
    qint32 i32() { return qint32(quint32(u(4))); }
    qint64 i64() { return qint64(u(8)); }
    QString texto() {
        const quint64 n = u(4);
        // The length is compared, still unsigned, with what is left before it is used, so a
        // damaged length causes neither a read past the payload nor a huge allocation.
        if (!ok_ || quint64(n_ - pos_) < n) {
            falhar();
            return {};
        }
        const QString s = QString::fromUtf8(p_ + pos_, qsizetype(n));
        pos_ += qsizetype(n);
        return s;
    }

private:
    quint64 falhar() {
        ok_ = false;
        return 0;
    }
    const char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

// The frame at 'pos': its payload, or false when cut short or its CRC differs.
bool lerMoldura(const QByteArray& bytes, qsizetype pos, const char*& carga, qsizetype& tamanho) {
    const qsizetype resta = bytes.size() - pos;
    if (resta < kMoldura) return false;
    const char* p = bytes.constData() + pos;
    const quint64 n = pegaU(p, 4);
    if (n > quint64(resta - kMoldura)) return false;  // more than the file holds: torn or damaged
    carga = p + kMoldura;
    tamanho = qsizetype(n);
    return crc32(carga, tamanho) == quint32(pegaU(p + 4, 4));
}

// Stores the bit pattern rather than a decimal text, so the value comes back exactly. NaN and
// infinity would come back as well, which is why the readers test isfinite.
void poeReal(QByteArray& b, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    poeU(b, bits, 8);
}

double pegaReal(Cursor& c) {
    const quint64 bits = c.u(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The version 4 tail of a line's record: the device it was made for.
bool lerOrigem(Cursor& c, Registro& r) {
    const quint64 tem = c.u(1);
    // A failed read also returns 0, so ok() has to be asked here: otherwise a record cut at this
    // byte would pass as one without a device.
    if (tem == 0) return c.ok();
    if (tem != 1) return false;
    r.dispositivo = c.texto();
    r.nome = c.texto();
    r.seq = c.i64();
    r.parcela = pegaReal(c);
    return c.ok() && !r.dispositivo.isEmpty() && std::isfinite(r.parcela);
}

void poeOrigem(QByteArray& b, const Registro& r) {
    // The flag is 0 for an empty device because lerOrigem refuses a record that has the flag set
    // and no device name.
    poeU(b, r.dispositivo.isEmpty() ? 0 : 1, 1);
    if (r.dispositivo.isEmpty()) return;
    poeTexto(b, r.dispositivo);
    poeTexto(b, r.nome);
    poeU(b, quint64(r.seq), 8);
    poeReal(b, r.parcela);
}

// 'versao' is the one in the file's header and decides the layout: before version 4 a line's
// record ends where its shares or device would begin. On false, 'r' may be half filled and must be
// dropped. Cases that check nothing themselves rely on the final fim(), since a failed read stays
// recorded in the cursor.
bool lerRegistro(const char* p, qsizetype n, Registro& r, quint16 versao) {
    Cursor c(p, n);
    const quint8 tipo = quint8(c.u(1));
    r.momento = c.i64();
    switch (tipo) {
        case quint8(Registro::Tipo::Escolhas):
            r.a = c.i32();
            r.b = c.i32();
            r.c = c.i32();
            break;
        case quint8(Registro::Tipo::Opcoes):
            r.opcoes = quint8(c.u(1));
            break;
        case quint8(Registro::Tipo::Incluida):
            for (QString& s : r.celulas) s = c.texto();
            if (versao >= 4) {
                // The 12 bytes are a text length of 4 and a double of 8, so a 120-byte payload can
                // hold at most 10 shares. The bound comes before resize(), which a damaged count
                // could otherwise drive to billions of elements.
                const quint64 parcelas = c.u(4);
                // Each share takes at least 12 bytes: a count beyond what is left is damage.
                if (!c.ok() || parcelas > quint64(n) / 12) return false;
                r.parcelas.resize(size_t(parcelas));
                for (ParcelaLinha& x : r.parcelas) {
                    x.dispositivo = c.texto();
                    x.quantidade = pegaReal(c);
                    if (!std::isfinite(x.quantidade)) return false;
                }
                if (!lerOrigem(c, r)) return false;
            }
            break;
        case quint8(Registro::Tipo::Removida):
            r.a = c.i32();
            if (versao >= 4 && !lerOrigem(c, r)) return false;
            break;
        case quint8(Registro::Tipo::Quantidade):
            r.a = c.i32();
            r.texto = c.texto();
            if (versao >= 4 && !lerOrigem(c, r)) return false;
            break;
        case quint8(Registro::Tipo::Limpa):
            break;
        case quint8(Registro::Tipo::EmCurso): {
            r.a = c.i32();
            r.texto = c.texto();
            // The first cell is borrowed for the posting's second text; reproduzir() hands it on
            // to Lancamento the same way.
            r.celulas[0] = c.texto();
            const quint64 itens = c.u(4);
            // Each item takes 24 bytes: a count beyond what is left is damage.
            if (!c.ok() || itens > quint64(n) / 24) return false;
            r.itens.resize(size_t(itens));
            for (ItemLancado& i : r.itens) {
                i.cdProduto = c.i64();
                i.nrQtd = pegaReal(c);
                i.vlPis = pegaReal(c);
                if (!std::isfinite(i.nrQtd) || !std::isfinite(i.vlPis)) return false;  // no quantity is
            }
            break;
        }
        case quint8(Registro::Tipo::Desfecho):
            r.a = c.i32();
            r.b = c.i32();
            break;
        case quint8(Registro::Tipo::Dispositivo):
            if (versao < 4) return false;
            r.dispositivo = c.texto();
            r.nome = c.texto();
            r.seq = c.i64();
            if (r.dispositivo.isEmpty()) return false;
            break;
        default:
            return false;
    }
    // Set after the switch has accepted the number, so the cast cannot produce a type this build
    // does not know.
    r.tipo = Registro::Tipo(tipo);
    return c.fim();
}

// 'byte' is the offset where the first unreadable frame starts, the same as the length of the good
// part of the file.
QString textoDanificado(qint64 byte, size_t registros) {
    const QString inicio = QStringLiteral("O arquivo de recuperação está danificado a partir do byte %1; ").arg(byte);
    if (registros == 0) return inicio + QStringLiteral("nenhum registro anterior foi recuperado.");
    if (registros == 1) return inicio + QStringLiteral("foi recuperado o único registro anterior.");
    return inicio + QStringLiteral("foram recuperados os %1 registros anteriores.").arg(registros);
}

QString textoVersaoNova(quint16 versao) {
    return QStringLiteral(
               "O arquivo de recuperação foi gravado por uma versão mais nova do programa (formato %1) e não foi lido.")
        .arg(versao);
}

}  // namespace

QByteArray codificar(const Cabecalho& c) {
    QByteArray b(kMagia, sizeof kMagia);
    // The version written also decides the layout, since the database name goes in from version 2
    // on. ler() must make the same choice.
    poeU(b, c.versao, 2);
    poeTexto(b, c.computador);
    poeTexto(b, c.operador);
    poeU(b, quint64(c.criado), 8);
    if (c.versao >= 2) poeTexto(b, c.banco);
    return moldura(b);
}

QByteArray codificar(const Registro& r, quint16 versao) {
    // This type does not exist before version 4, so the result is empty, without even a frame. For
    // the other types the order and widths below must mirror lerRegistro() field by field.
    if (versao < 4 && r.tipo == Registro::Tipo::Dispositivo) return {};
    QByteArray b;
    poeU(b, quint8(r.tipo), 1);
    poeU(b, quint64(r.momento), 8);
    switch (r.tipo) {
        case Registro::Tipo::Escolhas:
            poeU(b, quint32(r.a), 4);
            poeU(b, quint32(r.b), 4);
            poeU(b, quint32(r.c), 4);
            break;
        case Registro::Tipo::Opcoes:
            poeU(b, r.opcoes, 1);
            break;
        case Registro::Tipo::Incluida:
            for (const QString& s : r.celulas) poeTexto(b, s);
            if (versao < 4) break;
            poeU(b, quint32(r.parcelas.size()), 4);
            for (const ParcelaLinha& x : r.parcelas) {
                poeTexto(b, x.dispositivo);
                poeReal(b, x.quantidade);
            }
            poeOrigem(b, r);
            break;
        case Registro::Tipo::Removida:
            poeU(b, quint32(r.a), 4);
            if (versao >= 4) poeOrigem(b, r);
            break;
        case Registro::Tipo::Quantidade:
            poeU(b, quint32(r.a), 4);
            poeTexto(b, r.texto);
            if (versao >= 4) poeOrigem(b, r);
            break;
        case Registro::Tipo::Limpa:
            break;
        case Registro::Tipo::EmCurso:
            poeU(b, quint32(r.a), 4);
            poeTexto(b, r.texto);
            poeTexto(b, r.celulas[0]);
            poeU(b, quint32(r.itens.size()), 4);
            for (const ItemLancado& i : r.itens) {
                poeU(b, quint64(i.cdProduto), 8);
                poeReal(b, i.nrQtd);
                poeReal(b, i.vlPis);
            }
            break;
        case Registro::Tipo::Desfecho:
            poeU(b, quint32(r.a), 4);
            poeU(b, quint32(r.b), 4);
            break;
        case Registro::Tipo::Dispositivo:
            poeTexto(b, r.dispositivo);
            poeTexto(b, r.nome);
            poeU(b, quint64(r.seq), 8);
            break;
    }
    return moldura(b);
}

// Returns a default Leitura for an empty file. Otherwise bytesValidos ends just after the last
// good frame, which is where iniciar() cuts the file.
Leitura ler(const QByteArray& bytes) {
    Leitura l;
    if (bytes.isEmpty()) return l;

    // The magic and version are looked at before the frame: a newer build
    // may frame its header differently, and its journal must not pass for
    // damage (which would let this build overwrite it).
    const char* p = bytes.constData();
    // 14 bytes are needed: 8 of frame, 4 of magic and 2 of version. The CRC is not looked at for
    // this test.
    if (bytes.size() >= kMoldura + 6 && std::memcmp(p + kMoldura, kMagia, 4) == 0) {
        const quint16 versao = quint16(pegaU(p + kMoldura + 4, 2));
        if (versao > kVersaoFormato) {
            l.situacao = Leitura::Situacao::VersaoNova;
            l.cabecalho.versao = versao;
            l.erro = textoVersaoNova(versao);
            return l;
        }
    }

    const char* carga = nullptr;
    qsizetype tamanho = 0;
    bool cabecalhoOk = lerMoldura(bytes, 0, carga, tamanho);
    if (cabecalhoOk) {
        Cursor c(carga, tamanho);
        const quint64 magia = c.u(4);
        // Read before the texts because it tells whether a database name follows the creation
        // time.
        l.cabecalho.versao = quint16(c.u(2));
        l.cabecalho.computador = c.texto();
        l.cabecalho.operador = c.texto();
        l.cabecalho.criado = c.i64();
        if (l.cabecalho.versao >= 2) l.cabecalho.banco = c.texto();
        cabecalhoOk = c.fim() && magia == pegaU(kMagia, 4) && l.cabecalho.versao >= 1 &&
                      l.cabecalho.versao <= kVersaoFormato;
    }
    if (!cabecalhoOk) {
        // Clears the header fields already read, so that a caller does not see half of a foreign
        // file's content.
        l = Leitura{};
        l.situacao = Leitura::Situacao::Invalido;
        l.erro = QStringLiteral("O arquivo de recuperação não é um diário do Brelmok.");
        return l;
    }

    qsizetype pos = kMoldura + tamanho;
    l.bytesValidos = pos;
    l.situacao = Leitura::Situacao::Ok;
    // The first bad frame ends the reading, because the place of each frame follows from the
    // length of the one before. Example: after a 48-byte header, an Escolhas record has 21 bytes
    // of payload and 8 of frame, so bytesValidos goes to 77; if the next frame is torn, it stays
    // there.
    while (pos < bytes.size()) {
        Registro r;
        if (!lerMoldura(bytes, pos, carga, tamanho) || !lerRegistro(carga, tamanho, r, l.cabecalho.versao)) {
            l.situacao = Leitura::Situacao::Danificado;
            l.erro = textoDanificado(l.bytesValidos, l.registros.size());
            break;
        }
        l.registros.push_back(std::move(r));
        pos += kMoldura + tamanho;
        l.bytesValidos = pos;
    }
    return l;
}

// linhas, contadas and parcelas run in parallel, so whatever adds or removes a line must do it in
// all three. Records name a line by its position at that moment, so order counts: with lines A, B,
// C, removing 0 makes a later change to 1 mean C.
Estado reproduzir(const std::vector<Registro>& registros) {
    Estado e;
    auto lembrar = [&e](const Registro& r) {
        if (r.dispositivo.isEmpty()) return;
        Estado::Dispositivo& d = e.dispositivos[r.dispositivo];
        if (!r.nome.isEmpty()) d.nome = r.nome;
        // The highest number seen is kept, so a record that arrives with a lower one does not take
        // the device back.
        d.ultimaSeq = std::max(d.ultimaSeq, r.seq);
    };
    for (const Registro& r : registros) {
        // Worked out for every record but meaningful for Removida and Quantidade alone; in other
        // types 'a' is not a line position.
        const bool linhaExiste = r.a >= 0 && size_t(r.a) < e.linhas.size();
        switch (r.tipo) {
            case Registro::Tipo::Escolhas:
                e.temEscolhas = true;
                e.RgBalanco = r.a;
                e.RGAjustar = r.b;
                e.RGTipo = r.c;
                break;
            case Registro::Tipo::Opcoes:
                e.temOpcoes = true;
                e.opcoes = r.opcoes;
                break;
            case Registro::Tipo::Incluida:
                e.linhas.push_back(r.celulas);
                e.contadas.push_back(r.momento);
                e.parcelas.push_back(r.parcelas);  // the new line's whole shares, the device's included
                lembrar(r);
                break;
            case Registro::Tipo::Removida:
                if (linhaExiste) {
                    e.linhas.erase(e.linhas.begin() + r.a);
                    e.contadas.erase(e.contadas.begin() + r.a);
                    e.parcelas.erase(e.parcelas.begin() + r.a);
                    lembrar(r);
                }
                break;
            case Registro::Tipo::Quantidade:
                if (!linhaExiste) break;
                // The text is the line's whole new quantity, whereas r.parcela below is a
                // difference to be added to the device's share.
                e.linhas[size_t(r.a)][2] = r.texto;
                if (!r.dispositivo.isEmpty()) {
                    auto& ps = e.parcelas[size_t(r.a)];
                    auto it = std::find_if(ps.begin(), ps.end(), [&](const ParcelaLinha& p) { return p.dispositivo == r.dispositivo; });
                    if (it == ps.end()) it = ps.insert(ps.end(), ParcelaLinha{r.dispositivo, 0});
                    it->quantidade += r.parcela;
                    // Sums of decimals rarely cancel exactly: 0.1 + 0.2 - 0.3 leaves about
                    // 5.6e-17. Anything under the tolerance counts as zero and the device's share
                    // leaves the line.
                    if (std::abs(it->quantidade) < 1e-9) ps.erase(it);
                }
                lembrar(r);
                break;
            case Registro::Tipo::Limpa:
                e.linhas.clear();
                e.contadas.clear();
                e.parcelas.clear();
                break;
            case Registro::Tipo::Dispositivo:
                lembrar(r);
                break;
            case Registro::Tipo::EmCurso:
                // The lines stay in place until an outcome arrives. If the journal ends first,
                // emCurso tells that a posting was begun and its result is unknown.
                e.emCurso = Lancamento{r.a, r.texto, r.celulas[0], r.itens};
                break;
            case Registro::Tipo::Desfecho:
                if (!e.emCurso || e.emCurso->numero != r.a) break;  // not the posting in flight
                e.emCurso.reset();
                // Only outcome 1 empties the lines and records the number as posted; with any
                // other value the posting is closed and the lines remain.
                if (r.b == 1) {
                    e.linhas.clear();
                    e.contadas.clear();
                    e.parcelas.clear();
                    e.lancado = r.a;
                }
                break;
        }
    }
    // The moment of the last record in file order, not the latest moment among them.
    if (!registros.empty()) e.ultimo = registros.back().momento;
    return e;
}

// ---- Escritor ----

namespace {

// The error number is a parameter because calls made in between, such as close(), may overwrite
// errno.
[[noreturn]] void falhaEs(const QString& acao, const QString& caminho, int erro) {
    throw std::runtime_error(QStringLiteral("Não foi possível %1 o arquivo de recuperação \"%2\": %3.")
                                 .arg(acao, caminho, QString::fromLocal8Bit(std::strerror(erro)))
                                 .toStdString());
}

void escreverTudo(int fd, const char* p, qsizetype n, const QString& caminho) {
    while (n > 0) {
        // write() may take fewer bytes than asked or be interrupted by a signal, so the loop goes
        // on from where it stopped.
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0) {
            if (errno == EINTR) continue;
            falhaEs(QStringLiteral("gravar"), caminho, errno);
        }
        p += w;
        n -= w;
    }
}

QByteArray lerTudo(int fd, const QString& caminho) {
    QByteArray b;
    char buf[65536];
    qint64 pos = 0;
    for (;;) {
        const ssize_t r = ::pread(fd, buf, sizeof buf, pos);
        if (r < 0) {
            if (errno == EINTR) continue;
            falhaEs(QStringLiteral("ler"), caminho, errno);
        }
        if (r == 0) return b;
        b.append(buf, r);
        pos += r;
    }
}

// A folder that did not exist is made owner-only: the journal holds the
// operator's unposted work.
void criarPasta(const QString& pasta, const QString& caminho) {
    // The permissions of a folder that already exists are left as they are.
    if (QFileInfo(pasta).isDir()) return;
    const QString mae = QFileInfo(pasta).absolutePath();
    if (!QDir().mkpath(mae)) falhaEs(QStringLiteral("criar a pasta de"), caminho, errno ? errno : EACCES);
    const QByteArray p = QFile::encodeName(pasta);
    // EEXIST is accepted because another process may have created the folder since the test above.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) falhaEs(QStringLiteral("criar a pasta de"), caminho, errno);
    ::chmod(p.constData(), 0700);  // the umask may have taken bits off
}

}  // namespace

Escritor::~Escritor() {
    try {
        fechar();
    } catch (...) {  // nothing to tell from a destructor; the next abrir cuts any torn tail
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
}

// Returns false just when the lock is held elsewhere; other failures throw. Existing content is
// not altered, so the caller can look at conteudo() before iniciar() decides its fate. fd_ is set
// at the very end, so after a failure the object stays closed.
bool Escritor::reservar(const QString& caminho) {
    fechar();
    criarPasta(QFileInfo(caminho).absolutePath(), caminho);
    const QByteArray nome = QFile::encodeName(caminho);
    // Read and write on one descriptor: what is read is what gets cut.
    int fd;
    // With O_APPEND each write lands at the current end of the file, so the code can cut with
    // ftruncate and write on without seeking.
    do fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) falhaEs(QStringLiteral("abrir"), caminho, errno);
    if (const int erro = plataforma::travarArquivo(fd)) {
        ::close(fd);
        if (plataforma::travaOcupada(erro)) return false;
        falhaEs(QStringLiteral("reservar"), caminho, erro);
    }
    // The mode given to open() applies to a file being created; this covers one that already
    // existed with wider permissions.
    if (::fchmod(fd, 0600) != 0) {
        const int erro = errno;
        ::close(fd);
        falhaEs(QStringLiteral("proteger"), caminho, erro);
    }
    fd_ = fd;
    caminho_ = caminho;
    pendente_ = false;
    iniciado_ = false;
    return true;
}

QByteArray Escritor::conteudo() const {
    if (fd_ < 0) throw std::runtime_error("O arquivo de recuperação não está aberto.");
    return lerTudo(fd_, caminho_);
}

// Refuses a newer format or another database before changing a byte. After that the file either
// continues, cut to its good part, or starts over with a new header.
void Escritor::iniciar(const Cabecalho& cabecalho) {
    if (fd_ < 0) throw std::runtime_error("O arquivo de recuperação não está aberto.");
    const int fd = fd_;
    const QByteArray existente = lerTudo(fd, caminho_);
    const Leitura l = ler(existente);
    if (l.situacao == Leitura::Situacao::VersaoNova) throw std::runtime_error(l.erro.toStdString());
    const bool legivel = l.situacao == Leitura::Situacao::Ok || l.situacao == Leitura::Situacao::Danificado;
    // A version 1 header carries no database name, so there is nothing to compare and the check is
    // passed over.
    if (legivel && l.cabecalho.versao >= 2 && l.cabecalho.banco != cabecalho.banco)
        throw std::runtime_error(
            QStringLiteral("O arquivo de recuperação \"%1\" pertence a outro banco de dados (%2) e não foi alterado.")
                .arg(caminho_, l.cabecalho.banco)
                .toStdString());
    // The header's version applies to all records after it, so new ones can be appended only if
    // the file already has the current format.
    const bool mesmo = legivel && l.cabecalho.versao == kVersaoFormato &&
                       l.cabecalho.computador == cabecalho.computador && l.cabecalho.operador == cabecalho.operador;
    if (mesmo) {
        tamanhoCabecalho_ = kMoldura + qint64(pegaU(existente.constData(), 4));
        tamanho_ = l.bytesValidos;
        // Without the cut, new records would land behind the damaged frame, where ler() never
        // arrives.
        if (l.bytesValidos != existente.size()) {
            if (::ftruncate(fd, l.bytesValidos) != 0) falhaEs(QStringLiteral("cortar"), caminho_, errno);
            if (::fdatasync(fd) != 0) falhaEs(QStringLiteral("gravar"), caminho_, errno);
        }
    } else {
        Cabecalho c = cabecalho;
        c.versao = kVersaoFormato;
        const QByteArray b = codificar(c);
        // Old records end here when the format, computer or operator differs or the file was
        // unreadable. Whoever wants them must take them from conteudo() between reservar() and
        // iniciar().
        if (::ftruncate(fd, 0) != 0) falhaEs(QStringLiteral("cortar"), caminho_, errno);
        escreverTudo(fd, b.constData(), b.size(), caminho_);
        if (::fdatasync(fd) != 0) falhaEs(QStringLiteral("gravar"), caminho_, errno);
        tamanhoCabecalho_ = b.size();
        tamanho_ = b.size();
    }
    pendente_ = false;
    iniciado_ = true;
}

void Escritor::abrir(const QString& caminho, const Cabecalho& cabecalho) {
    if (!reservar(caminho))
        throw std::runtime_error(
            QStringLiteral("O arquivo de recuperação \"%1\" está em uso por outra janela.").arg(caminho).toStdString());
    try {
        iniciar(cabecalho);
    } catch (...) {
        // Closed by hand rather than through fechar(), which may throw and would replace the error
        // being passed on.
        const int fd = fd_;
        fd_ = -1;
        ::close(fd);
        throw;
    }
}

// Hands the record to the system but not yet to the disk: it outlives a crash of the program,
// while surviving a power cut takes sincronizar() or fechar().
void Escritor::gravar(const Registro& r) {
    if (!aberto()) throw std::runtime_error("O arquivo de recuperação não está aberto.");
    const QByteArray b = codificar(r);
    try {
        escreverTudo(fd_, b.constData(), b.size(), caminho_);
    } catch (...) {
        // A torn record would hide every later one: take it back when possible.
        [[maybe_unused]] const int cortado = ::ftruncate(fd_, tamanho_);  // the write's error is the one to tell
        throw;
    }
    // Moves on after the whole record is written, so tamanho_ marks the end of the last complete
    // one, the point the failure path above cuts back to.
    tamanho_ += b.size();
    pendente_ = true;
}

void Escritor::sincronizar() {
    if (fd_ < 0 || !pendente_) return;
    // When this throws, pendente_ stays true and a later call tries again.
    if (::fdatasync(fd_) != 0) falhaEs(QStringLiteral("gravar"), caminho_, errno);
    pendente_ = false;
}

void Escritor::esvaziar() {
    if (!aberto()) throw std::runtime_error("O arquivo de recuperação não está aberto.");
    // Cuts back to the header, so the journal keeps its identity and can take records at once
    // without another iniciar().
    if (::ftruncate(fd_, tamanhoCabecalho_) != 0) falhaEs(QStringLiteral("cortar"), caminho_, errno);
    tamanho_ = tamanhoCabecalho_;
    if (::fdatasync(fd_) != 0) falhaEs(QStringLiteral("gravar"), caminho_, errno);
    pendente_ = false;
}

void Escritor::descartar() noexcept {
    if (fd_ < 0) return;
    // A file that was merely reserved keeps its content: before iniciar() nobody has checked that
    // it belongs to this database and format. Clearing pendente_ spares fechar() a second sync.
    if (iniciado_ && ::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const int r = ::fdatasync(fd_);  // nothing better to do when this fails too
        pendente_ = false;
    }
    try {
        fechar();
    } catch (...) {
    }
}

void Escritor::fechar() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // The state is reset before anything can throw, so a second call does nothing and the
    // descriptor is not closed twice.
    fd_ = -1;
    iniciado_ = false;
    const bool sincronizado = !pendente_ || ::fdatasync(fd) == 0;
    // Saved because close() may change errno. When both steps fail, the sync error is the one
    // reported.
    const int erroSync = errno;
    pendente_ = false;
    const bool fechado = ::close(fd) == 0;
    if (!sincronizado) falhaEs(QStringLiteral("gravar"), caminho_, erroSync);
    if (!fechado) falhaEs(QStringLiteral("fechar"), caminho_, errno);
}

namespace {

// Accents are dropped (NFD, marks left out) rather than the letter: "São"
// gives "Sao". Only what is safe in a file name on any system stays.
QString reduzirNome(const QString& s) {
    QString r;
    // "ã" decomposes into a plain "a" and a combining tilde, and the tilde fails the test below.
    // Spaces and dots go the same way, and a name with nothing left becomes "_".
    for (const QChar ch : s.normalized(QString::NormalizationForm_D)) {
        const char16_t u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_') r += ch;
    }
    return r.isEmpty() ? QStringLiteral("_") : r;
}

}  // namespace

QString caminhoDiario(const QString& pasta, const QString& computador, const QString& operador, const QString& banco) {
    // The first 16 hex digits of the hash keep the name short and valid whatever characters the
    // database text has, and give the same database the same file each time.
    const QByteArray h = QCryptographicHash::hash(banco.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(pasta).filePath(QStringLiteral("ajuste-%1-%2-%3.diario")
                                    .arg(reduzirNome(computador), reduzirNome(operador), QString::fromLatin1(h)));
}

// One path per computer and operator, whatever the database: "PC 1" and "João" give
// ajuste-PC1-Joao.diario.
QString caminhoDiarioSemBanco(const QString& pasta, const QString& computador, const QString& operador) {
    return QDir(pasta).filePath(QStringLiteral("ajuste-%1-%2.diario").arg(reduzirNome(computador), reduzirNome(operador)));
}

}  // namespace brelmok::adjust::diario
