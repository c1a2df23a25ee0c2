#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <map>

#include "report/relatorio.h"

namespace brelmok::relatorio {

namespace {

// Sums of one column over any range of rows in constant time, so that group
// and report totals cost one pass per column whatever the number of groups.
class Somas {
public:
    Somas(const Relatorio& r, const QHash<QString, int>& indices) : r_(r), indices_(indices) {}

    double soma(const QString& coluna, int inicio, int fim) {
        auto it = prefixos_.find(coluna);
        if (it == prefixos_.end()) {
            std::vector<double> p(r_.linhas.size() + 1, 0.0);
            const int c = indices_.value(coluna, -1);
            for (size_t i = 0; i < r_.linhas.size(); ++i) {
                const Linha& l = r_.linhas[i];
                p[i + 1] = p[i] + (c >= 0 && c < static_cast<int>(l.size()) ? l[c].toDouble() : 0.0);
            }
            it = prefixos_.emplace(coluna, std::move(p)).first;
        }
        return it->second[fim] - it->second[inicio];
    }

private:
    const Relatorio& r_;
    const QHash<QString, int>& indices_;
    std::map<QString, std::vector<double>> prefixos_;
};

}  // namespace

Paginacao::Paginacao(const Relatorio& r) : r_(&r) {
    QHash<QString, int> indices;
    for (int i = 0; i < r.colunas.size(); ++i) indices.insert(r.colunas[i], i);
    Somas somas(r, indices);
    const QString quando =
        (r.impressao.isValid() ? r.impressao : QDateTime::currentDateTime()).toString("dd/MM/yyyy HH:mm");
    const int total = static_cast<int>(r.linhas.size());

    auto valor = [&](const Linha& l, const QString& coluna) -> QVariant {
        const int c = indices.value(coluna, -1);
        return c >= 0 && c < static_cast<int>(l.size()) ? l[c] : QVariant();
    };
    // Texts of a band for a row (may be null) within the group [inicio, fim).
    auto resolver = [&](const Banda& b, const Linha* l, int inicio, int fim) {
        std::vector<TextoImpresso> itens;
        itens.reserve(b.elementos.size());
        for (const Elemento& e : b.elementos) {
            TextoImpresso t{{}, e.cor, e.oculto};
            const bool doGrupo = e.escopo == Escopo::Grupo;
            switch (e.tipo) {
                case Tipo::Rotulo: t.texto = e.texto; break;
                case Tipo::Campo: t.texto = l ? formatarNumero(valor(*l, e.texto), e.formato) : QString(); break;
                case Tipo::Pagina: break;  // filled when painted
                case Tipo::DataHora: t.texto = quando; break;
                case Tipo::Soma:
                    t.texto = formatarNumero(doGrupo ? somas.soma(e.texto, inicio, fim) : somas.soma(e.texto, 0, total),
                                             e.formato.isEmpty() ? QStringLiteral("0.##") : e.formato);
                    break;
                case Tipo::Contagem: t.texto = QString::number(doGrupo ? fim - inicio : total); break;
            }
            itens.push_back(std::move(t));
        }
        return itens;
    };

    const double util = alturaPagina - r.margemSuperior - r.margemInferior;
    double y = 0;
    auto novaPagina = [&] {
        paginas_.emplace_back();
        paginas_.back().push_back({TipoBanda::CabecalhoPagina, &r.cabecalhoPagina, 0,
                                   resolver(r.cabecalhoPagina, nullptr, 0, total)});
        y = r.cabecalhoPagina.altura;
    };
    auto colocar = [&](TipoBanda tipo, const Banda& b, std::vector<TextoImpresso> itens) {
        // A band taller than an empty page stays on that page rather than
        // opening pages forever.
        if (y + b.altura > util && paginas_.back().size() > 1) novaPagina();
        paginas_.back().push_back({tipo, &b, y, std::move(itens)});
        y += b.altura;
    };

    novaPagina();
    auto chave = [&](const Linha& l) {
        return r.grupo->chave ? r.grupo->chave(l) : valor(l, r.grupo->coluna).toString();
    };
    int inicio = 0;
    while (inicio < total) {
        int fim = total;
        if (r.grupo) {
            const QString k = chave(r.linhas[inicio]);
            fim = inicio + 1;
            while (fim < total && chave(r.linhas[fim]) == k) ++fim;
            const Linha* primeira = &r.linhas[inicio];
            colocar(TipoBanda::CabecalhoGrupo, r.grupo->cabecalho, resolver(r.grupo->cabecalho, primeira, inicio, fim));
        }
        for (int i = inicio; i < fim; ++i) {
            const Linha& l = r.linhas[i];
            auto itens = resolver(r.detalhe, &l, inicio, fim);
            if (r.aoImprimirDetalhe) r.aoImprimirDetalhe(l, itens);
            colocar(TipoBanda::Detalhe, r.detalhe, std::move(itens));
        }
        if (r.grupo && r.grupo->rodape)
            colocar(TipoBanda::RodapeGrupo, *r.grupo->rodape,
                    resolver(*r.grupo->rodape, &r.linhas[fim - 1], inicio, fim));
        inicio = fim;
    }
    colocar(TipoBanda::Resumo, r.resumo, resolver(r.resumo, nullptr, 0, total));
}

QString Paginacao::textoFinal(const Elemento& e, const TextoImpresso& t, int pagina) const {
    return e.tipo == Tipo::Pagina ? QStringLiteral("Página %1").arg(pagina + 1) : t.texto;
}

QStringList Paginacao::textos(int pagina) const {
    QStringList lista;
    for (const BandaImpressa& b : paginas_.at(pagina))
        for (size_t i = 0; i < b.itens.size(); ++i)
            if (!b.itens[i].oculto) lista << textoFinal(b.banda->elementos[i], b.itens[i], pagina);
    return lista;
}

void Paginacao::pintarPagina(QPainter& p, int pagina) const {
    // Points to device pixels; fonts are set in points, which Qt already
    // converts with the device's resolution.
    const double escala = p.device() ? p.device()->logicalDpiY() / 72.0 : 1.0;
    p.save();
    for (const BandaImpressa& b : paginas_.at(pagina)) {
        for (size_t i = 0; i < b.itens.size(); ++i) {
            const TextoImpresso& t = b.itens[i];
            if (t.oculto) continue;
            const Elemento& e = b.banda->elementos[i];
            QFont fonte(QStringLiteral("Helvetica"));
            fonte.setPointSizeF(e.tamanho);
            fonte.setBold(e.negrito);
            p.setFont(fonte);
            p.setPen(t.cor);
            const QRectF caixa((r_->margemEsquerda + e.x) * escala, (r_->margemSuperior + b.y) * escala,
                               e.largura * escala, b.banda->altura * escala);
            Qt::Alignment a = e.alinhamento;
            if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
            p.drawText(caixa, static_cast<int>(a) | Qt::TextSingleLine, textoFinal(e, t, pagina));
        }
    }
    p.restore();
}

}  // namespace brelmok::relatorio
