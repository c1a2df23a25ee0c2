#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>

#include "report/relatorio.h"

namespace brelmok::relatorio {

QVariant Relatorio::valor(int linha, int c) const {
    if (c < 0) return {};
    if (fonte) return c < colunas.size() ? fonte->valor(linha, c) : QVariant();
    const Linha& l = linhas[static_cast<size_t>(linha)];
    return c < static_cast<int>(l.size()) ? l[static_cast<size_t>(c)] : QVariant();
}

int Relatorio::coluna(const QString& nome) const {
    if (indexadas_ != colunas) {
        indices_.clear();
        for (int i = 0; i < colunas.size(); ++i) indices_.insert(colunas[i].toLower(), i);
        indexadas_ = colunas;
    }
    auto it = indices_.constFind(nome.toLower());
    return it == indices_.cend() ? -1 : it.value();
}

QVariant Registro::valor(const QString& coluna) const { return r_->valor(linha_, r_->coluna(coluna)); }

// What the layout looks up once per report: the elements' columns, and sums
// over any range of rows in constant time, one prefix array per column or
// computed element, built the first time a total is asked for: group and
// report totals cost one pass whatever the number of groups.
class Paginacao::Somas {
public:
    explicit Somas(const Relatorio& r) : r_(r) {}

    double soma(const Elemento& e, int inicio, int fim) {
        const void* chave = e.calculo ? static_cast<const void*>(&e) : nullptr;
        std::vector<double>* p = nullptr;
        if (chave) {
            p = &porElemento_[chave];
        } else {
            p = &porColuna_[e.texto.toLower()];
        }
        if (p->empty()) {
            const int n = r_.quantidade();
            p->assign(static_cast<size_t>(n) + 1, 0.0);
            const int c = chave ? -1 : r_.coluna(e.texto);
            for (int i = 0; i < n; ++i) {
                const double v = chave ? e.calculo(Registro(r_, i)).toDouble() : r_.valor(i, c).toDouble();
                (*p)[static_cast<size_t>(i) + 1] = (*p)[static_cast<size_t>(i)] + v;
            }
        }
        return (*p)[static_cast<size_t>(fim)] - (*p)[static_cast<size_t>(inicio)];
    }

    // The element's column, looked up by name once: by name it costs a
    // lower-cased copy and a hash per printed cell.
    int coluna(const Elemento& e) {
        auto it = colunas_.find(&e);
        if (it == colunas_.end()) it = colunas_.emplace(&e, r_.coluna(e.texto)).first;
        return it->second;
    }

private:
    const Relatorio& r_;
    std::unordered_map<const Elemento*, int> colunas_;
    std::map<QString, std::vector<double>> porColuna_;
    std::map<const void*, std::vector<double>> porElemento_;
};

Paginacao::~Paginacao() = default;

Paginacao::Paginacao(const Relatorio& r, const Acompanhamento& acompanhar, const QDateTime& quando)
    : r_(&r), somas_(std::make_unique<Somas>(r)) {
    quando_ = (quando.isValid()       ? quando
               : r.impressao.isValid() ? r.impressao
                                       : QDateTime::currentDateTime())
                  .toString("dd/MM/yyyy HH:mm");
    const int total = r.quantidade();
    const double util = alturaPagina - r.margemSuperior - r.margemInferior;
    double y = 0;
    auto novaPagina = [&] {
        paginas_.emplace_back();
        paginas_.back().push_back({TipoBanda::CabecalhoPagina, &r.cabecalhoPagina, 0, -1, 0, total});
        y = r.cabecalhoPagina.altura;
    };
    auto colocar = [&](TipoBanda tipo, const Banda& b, int linha, int inicio, int fim) {
        // A band taller than an empty page stays on that page rather than
        // opening pages forever.
        if (y + b.altura > util && paginas_.back().size() > 1) novaPagina();
        paginas_.back().push_back({tipo, &b, y, linha, inicio, fim});
        y += b.altura;
    };

    novaPagina();
    const int colunaGrupo = r.grupo && !r.grupo->chave ? r.coluna(r.grupo->coluna) : -1;
    auto chave = [&](int i) {
        return r.grupo->chave ? r.grupo->chave(Registro(r, i)) : r.valor(i, colunaGrupo).toString();
    };
    // Asked every so many rows: a call per row would cost more than the row.
    constexpr int kPasso = 2048;
    int proximoAviso = kPasso;
    int inicio = 0;
    while (inicio < total) {
        if (acompanhar && inicio >= proximoAviso) {
            proximoAviso = inicio + kPasso;
            if (!acompanhar(Andamento{Etapa::Montagem, inicio, total, paginas(), 0})) throw Cancelado();
        }
        int fim = total;
        if (r.grupo) {
            const QString k = chave(inicio);
            fim = inicio + 1;
            while (fim < total && chave(fim) == k) ++fim;
            colocar(TipoBanda::CabecalhoGrupo, r.grupo->cabecalho, inicio, inicio, fim);
        }
        for (int i = inicio; i < fim; ++i) colocar(TipoBanda::Detalhe, r.detalhe, i, inicio, fim);
        if (r.grupo && r.grupo->rodape) colocar(TipoBanda::RodapeGrupo, *r.grupo->rodape, fim - 1, inicio, fim);
        inicio = fim;
    }
    colocar(TipoBanda::Resumo, r.resumo, -1, 0, total);
}

BandaImpressa Paginacao::resolver(const Colocada& c) const {
    const Relatorio& r = *r_;
    BandaImpressa b{c.tipo, c.banda, c.y, {}, c.linha};
    b.itens.reserve(c.banda->elementos.size());
    for (const Elemento& e : c.banda->elementos) {
        TextoImpresso t{{}, e.cor, e.oculto};
        const bool doGrupo = e.escopo == Escopo::Grupo;
        const int inicio = doGrupo ? c.inicio : 0, fim = doGrupo ? c.fim : r.quantidade();
        switch (e.tipo) {
            case Tipo::Rotulo: t.texto = e.texto; break;
            case Tipo::Campo:
                if (c.linha >= 0) {
                    const QVariant v = e.calculo ? e.calculo(Registro(r, c.linha)) : r.valor(c.linha, somas_->coluna(e));
                    t.texto = formatarNumero(v, e.formato);
                }
                break;
            case Tipo::Pagina: break;  // filled when painted
            case Tipo::DataHora: t.texto = quando_; break;
            case Tipo::Soma:
                t.texto = formatarNumero(somas_->soma(e, inicio, fim),
                                         e.formato.isEmpty() ? QStringLiteral("0.##") : e.formato);
                break;
            case Tipo::Contagem: t.texto = QString::number(fim - inicio); break;
            case Tipo::Traco:
            case Tipo::Caixa: break;
        }
        b.itens.push_back(std::move(t));
    }
    if (c.tipo == TipoBanda::Detalhe && r.aoImprimirDetalhe) r.aoImprimirDetalhe(Registro(r, c.linha), b.itens);
    return b;
}

std::vector<BandaImpressa> Paginacao::bandas(int pagina) const {
    std::vector<BandaImpressa> lista;
    const auto& colocadas = paginas_.at(static_cast<size_t>(pagina));
    lista.reserve(colocadas.size());
    for (const Colocada& c : colocadas) lista.push_back(resolver(c));
    return lista;
}

void Paginacao::paraCadaBanda(const std::function<void(const BandaImpressa&)>& f, bool textosDoDetalhe) const {
    const bool resolverDetalhe = textosDoDetalhe || r_->aoImprimirDetalhe;
    for (const auto& pagina : paginas_)
        for (const Colocada& c : pagina) {
            if (c.tipo == TipoBanda::CabecalhoPagina) continue;
            if (c.tipo == TipoBanda::Detalhe && !resolverDetalhe)
                f(BandaImpressa{c.tipo, c.banda, c.y, {}, c.linha});
            else
                f(resolver(c));
        }
}

QString Paginacao::textoFinal(const Elemento& e, const TextoImpresso& t, int pagina) const {
    if (e.tipo != Tipo::Pagina) return t.texto;
    return (e.texto.isEmpty() ? QStringLiteral("Página %1") : e.texto).arg(pagina + 1);
}

QStringList Paginacao::textos(int pagina) const {
    QStringList lista;
    for (const BandaImpressa& b : bandas(pagina))
        for (size_t i = 0; i < b.itens.size(); ++i) {
            const Elemento& e = b.banda->elementos[i];
            if (!b.itens[i].oculto && e.tipo != Tipo::Traco && e.tipo != Tipo::Caixa)
                lista << textoFinal(e, b.itens[i], pagina);
        }
    return lista;
}

void aparPapel(QPainter& p, const QSizeF& papel) {
    if (!p.device() || papel.isEmpty()) return;
    const double fator = std::min({1.0, papel.width() / larguraPagina, papel.height() / alturaPagina});
    // pintarPagina turns points into device pixels itself; this moves and
    // scales in device pixels.
    const double pixel = p.device()->logicalDpiX() / 72.0;
    p.translate((papel.width() - larguraPagina * fator) / 2 * pixel, 0);
    p.scale(fator, fator);
}

void Paginacao::pintarPagina(QPainter& p, int pagina) const {
    // Points to device pixels; fonts are set in points, which Qt already
    // converts with the device's resolution.
    const double escala = p.device() ? p.device()->logicalDpiY() / 72.0 : 1.0;
    // Per font and device: widths of whole texts measured, and the advance
    // of each Latin-1 letter (negative until measured).
    struct Medidas {
        QHash<QString, double> larguras;
        std::array<double, 256> avancos;
        Medidas() { avancos.fill(-1); }
    };
    struct FonteElemento {
        QFont fonte;
        QFontMetricsF medidas;
        double larguraMaxima;
        Medidas* cache;
    };
    // Widths already measured, by font and kind and resolution of device,
    // across pages: a report repeats most of its short texts (units, prices,
    // shelves) and each measure shapes the text. Per thread, as painters
    // are; bounded.
    using ChaveMedidas = std::tuple<int, bool, int, int, int>;
    thread_local std::map<ChaveMedidas, Medidas> medidas;
    constexpr qsizetype kMaximoMedidas = 200000;
    auto larguraDe = [](const FonteElemento& f, const QString& texto) {
        auto it = f.cache->larguras.constFind(texto);
        if (it != f.cache->larguras.cend()) return it.value();
        const double largura = f.medidas.horizontalAdvance(texto);
        if (f.cache->larguras.size() >= kMaximoMedidas) f.cache->larguras.clear();
        f.cache->larguras.insert(texto, largura);
        return largura;
    };
    // The sum of the letters' own advances, without shaping the text; -1
    // beyond Latin-1. Kerning in Latin text draws letters together, so a text
    // whose sum fits with a little room does fit: most texts of a report (its
    // descriptions and codes, each one different) are then never shaped to
    // be measured.
    auto somaAvancos = [](const FonteElemento& f, const QString& texto) {
        double soma = 0;
        for (const QChar ch : texto) {
            const char16_t u = ch.unicode();
            if (u >= 256) return -1.0;
            double& a = f.cache->avancos[u];
            if (a < 0) a = f.medidas.horizontalAdvance(ch);
            soma += a;
        }
        return soma;
    };
    std::map<std::pair<int, bool>, FonteElemento> fontes;  // by tenths of a point and weight
    auto fonteDe = [&](const Elemento& e) -> const FonteElemento& {
        const std::pair<int, bool> k{static_cast<int>(e.tamanho * 10 + 0.5), e.negrito};
        auto it = fontes.find(k);
        if (it == fontes.end()) {
            QFont f(QStringLiteral("Helvetica"));
            f.setPointSizeF(e.tamanho);
            f.setBold(e.negrito);
            QFontMetricsF m(f, p.device());
            const double maxima = m.maxWidth();
            const QPaintDevice* d = p.device();
            auto* cache = &medidas[ChaveMedidas{k.first, k.second, d ? d->devType() : 0, d ? d->logicalDpiX() : 0,
                                                d ? d->logicalDpiY() : 0}];
            it = fontes.emplace(k, FonteElemento{f, m, maxima, cache}).first;
        }
        return it->second;
    };
    p.save();
    const QFont* atual = nullptr;
    for (const BandaImpressa& b : bandas(pagina)) {
        for (size_t i = 0; i < b.itens.size(); ++i) {
            const TextoImpresso& t = b.itens[i];
            if (t.oculto) continue;
            const Elemento& e = b.banda->elementos[i];
            const double altura = e.altura > 0 ? e.altura : b.banda->altura - e.y;
            const QRectF caixa((r_->margemEsquerda + e.x) * escala, (r_->margemSuperior + b.y + e.y) * escala,
                               e.largura * escala, altura * escala);
            if (e.tipo == Tipo::Traco) {
                p.setPen(QPen(t.cor, 0.75 * escala));
                p.drawLine(caixa.topLeft(), caixa.topRight());
                continue;
            }
            if (e.tipo == Tipo::Caixa) {
                p.fillRect(caixa, t.cor);
                continue;
            }
            const FonteElemento& f = fonteDe(e);
            if (atual != &f.fonte) {
                p.setFont(f.fonte);
                atual = &f.fonte;
            }
            p.setPen(t.cor);
            QString texto = textoFinal(e, t, pagina);
            Qt::Alignment a = e.alinhamento;
            // A text cut with an ellipsis rather than run into the next
            // column; measured only when it might not fit. Numbers (aligned
            // right) are never cut: a total missing digits would be wrong.
            // Trailing blanks print nothing: they never cut a text.
            if (!(a & Qt::AlignRight) && texto.size() * f.larguraMaxima > caixa.width() &&
                [&] {
                    const double soma = somaAvancos(f, texto);
                    return soma < 0 || soma > caixa.width() * 0.98;
                }() &&
                larguraDe(f, texto) > caixa.width()) {
                qsizetype fim = texto.size();
                while (fim > 0 && texto.at(fim - 1).isSpace()) --fim;
                if (fim == texto.size() || larguraDe(f, texto.left(fim)) > caixa.width())
                    texto = f.medidas.elidedText(texto.left(fim), Qt::ElideRight, caixa.width());
            }
            if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
            p.drawText(caixa, static_cast<int>(a) | Qt::TextSingleLine | Qt::TextDontClip, texto);
        }
    }
    p.restore();
}

}  // namespace brelmok::relatorio
