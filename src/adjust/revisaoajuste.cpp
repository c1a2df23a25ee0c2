/*
 * Builds the review of a stock or order adjustment and decides whether it needs approval. Each
 * entered item becomes a row with its difference valued at cost and at sale price, and the rows of
 * products still found feed the totals. The approval check then reads those finished rows and
 * totals, so it only makes sense on a review already built. The limit it compares with can be
 * parsed here from store-style text, where blank gives 0, which asks for no approval.
 */
#include "adjust/revisaoajuste.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace brelmok::adjust {

namespace {
// Quantities are kept with three decimals; money with two.
bool zeroQuantidade(double v) { return std::abs(v) < 0.0005; }
QString reais(double v) { return QStringLiteral("R$ ") + formatarNumero(v, kPadraoDinheiro); }
}  // namespace

// Below half a thousandth is no difference, so binary residue such as 0.3 - 0.1 - 0.2 does not
// mark a row as divergent.
bool LinhaRevisao::divergente() const { return !zeroQuantidade(diferenca); }

QString PedidoAprovacao::motivo() const {
    if (configuracaoInvalida)
        return QStringLiteral("A configuração LimiteAprovacaoAjuste é inválida: todo ajuste precisa de aprovação. "
                              "Valor líquido %1.")
            .arg(reais(liquido));
    // The three-string arg fills %1 to %3 in one pass; the product code then takes %4, the lowest
    // marker left.
    return QStringLiteral("O ajuste passa do limite de aprovação de %1: valor líquido %2, maior linha %3 (produto %4).")
        .arg(reais(limite), reais(liquido), reais(maiorLinha))
        .arg(produtoMaior);
}

RevisaoAjuste RevisaoAjuste::de(const Escolhas& e, const ItensAjuste& itens, const QHash<qint64, ProdutoAtual>* produtos,
                                const QHash<QString, QString>* nomes) {
    RevisaoAjuste r;
    const bool pedido = e.RGAjustar == kAlterarPedido;
    r.linhas_.reserve(size_t(itens.linhas()));
    for (int i = 0; i < itens.linhas(); ++i) {
        const LinhaAjuste& n = itens.numeros(i);
        LinhaRevisao l;
        l.linha = i;
        l.cdProduto = n.cdProduto;
        l.descricao = itens.celula(i, ColDescricao);
        // When both stock and order change, the stock figure is the one compared.
        l.antes = pedido ? n.pedidoAntes : n.estoqueAntes;
        // In a balance the quantity is the count: 8 counted against 10 before gives -2. Otherwise
        // it is the movement itself, and subtracting ignores the sign typed, so 3 and -3 both give
        // -3.
        l.diferenca = e.balanco() ? n.quantidade - l.antes : (e.subtrair() ? -std::abs(n.quantidade) : n.quantidade);
        l.contado = e.balanco() ? n.quantidade : l.antes + l.diferenca;
        // Without a product map no row is excluded and p points at nothing, so the tests of
        // produtos and l.excluido must stay ahead of any p->.
        const auto p = produtos ? produtos->constFind(n.cdProduto) : QHash<qint64, ProdutoAtual>::const_iterator();
        l.excluido = produtos && p == produtos->constEnd();
        // The price the line will write, else the product's own.
        const double custo = n.precoCompra != 0 || !produtos || l.excluido ? n.precoCompra : p->custo;
        const double venda = n.precoVenda != 0 || !produtos || l.excluido ? n.precoVenda : p->venda;
        l.valorCusto = l.diferenca * custo;
        l.valorVenda = l.diferenca * venda;
        l.contadoEm = n.contadoEm;
        QStringList partes;
        for (const Parcela& parcela : n.parcelas)
            partes << QStringLiteral("%1: %2").arg(nomes ? nomes->value(parcela.dispositivo, parcela.dispositivo) : parcela.dispositivo,
                                                   formatarUnidades(parcela.quantidade));
        l.porContador = partes.join(QStringLiteral("; "));
        r.temContadores_ = r.temContadores_ || !partes.isEmpty();
        r.linhas_.push_back(std::move(l));

        // l has been moved from, so the totals read the stored row.
        const LinhaRevisao& x = r.linhas_.back();
        // An excluded row stays in the list but counts in no total.
        if (x.excluido) continue;
        TotaisRevisao& t = r.totais_;
        ++t.linhas;
        if (!x.divergente()) continue;
        ++t.divergentes;
        (x.diferenca > 0 ? t.unidadesMais : t.unidadesMenos) += std::abs(x.diferenca);
        (x.valorCusto > 0 ? t.valorMais : t.valorMenos) += std::abs(x.valorCusto);
    }
    // Largest cost value first, then largest difference; full ties keep entry order. Rows no
    // longer match item positions afterwards, which is why each carries its index in linha.
    std::stable_sort(r.linhas_.begin(), r.linhas_.end(), [](const LinhaRevisao& a, const LinhaRevisao& b) {
        const double va = std::abs(a.valorCusto), vb = std::abs(b.valorCusto);
        if (va != vb) return va > vb;
        return std::abs(a.diferenca) > std::abs(b.diferenca);
    });
    return r;
}

std::optional<PedidoAprovacao> RevisaoAjuste::aprovacao(double limite, bool invalido) const {
    PedidoAprovacao p;
    p.limite = limite;
    p.liquido = totais_.liquido();
    p.configuracaoInvalida = invalido;
    // Runs before the configuration test so that the message for an invalid limit also has its
    // figures.
    for (const LinhaRevisao& l : linhas_) {
        if (l.excluido || std::abs(l.valorCusto) <= p.maiorLinha) continue;
        p.maiorLinha = std::abs(l.valorCusto);
        p.produtoMaior = l.cdProduto;
    }
    if (invalido) return p;
    // Zero or a negative limit turns approval off.
    if (limite <= 0) return std::nullopt;
    // Money compared in cents: 1500,00 is not over a limit of 1500.
    const auto centavos = [](double v) { return std::llround(std::abs(v) * 100); };
    if (centavos(p.liquido) > centavos(limite) || centavos(p.maiorLinha) > centavos(limite)) return p;
    return std::nullopt;
}

std::optional<double> lerLimiteAprovacao(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return 0.0;
    // Reais as a store writes them: "1500", "1500,50", "1.500,50", "1500.50";
    // "1.500" is a thousand and five hundred, never one and a half.
    static const QRegularExpression forma(
        QStringLiteral("^(?:(\\d+)|(\\d{1,3}(?:\\.\\d{3})+))(?:,(\\d{1,2}))?$|^(\\d+)\\.(\\d{1,2})$"));
    // Only one or two digits may follow a decimal point, so "1500.50" lands in groups 4 and 5
    // while "1.500" falls to the thousands form in group 2. A sign or "15.00,5" matches nothing.
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch()) return std::nullopt;
    QString inteiro, centavos;
    if (!m.captured(4).isEmpty()) {
        inteiro = m.captured(4);
        centavos = m.captured(5);
    } else {
        inteiro = m.captured(1).isEmpty() ? m.captured(2).remove(QLatin1Char('.')) : m.captured(1);
        centavos = m.captured(3);
    }
    bool ok = false;
    const double v = (inteiro + QLatin1Char('.') + (centavos.isEmpty() ? QStringLiteral("0") : centavos)).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace brelmok::adjust
