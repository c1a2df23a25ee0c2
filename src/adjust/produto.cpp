/*
 * Loads one product by its code into a plain record: a single parameterised select runs on the
 * caller's connection and one row is copied field by field.
 */
#include "adjust/produto.h"

#include "db/consulta.h"

namespace brelmok::adjust {

// The inner joins work as filters, since no column of Aliquotas or ItePromocao is selected. The
// left join keeps a product whose unit has no UNIDADE row.
QString TDOMProduto::sqlLeitura() {
    return QStringLiteral(
        "Select P.cdProduto, P.nmProduto, P.nrQtdContab, P.nrQtdReal, P.vlCompra, P.vlPreco, U.dsUnidade, "
        "P.dsCodTributacao, P.dsReferencia, P.cdFabricante "
        "From Produto P WITH (NOLOCK) "
        "Inner Join Aliquotas A WITH (NOLOCK) On A.dsCodtributacao = P.dsCodtributacao "
        "Inner Join ItePromocao I WITH (NOLOCK) On I.cdProduto = P.cdProduto "
        "Left Join UNIDADE U WITH (NOLOCK) On U.dsUnidade = P.dsUnidade "
        "WHERE P.cdproduto = :cdproduto");
}

std::optional<TDOMProduto> TDOMProduto::ler(db::Conexao& conexao, qint64 cdProduto) {
    db::Consulta q(conexao);
    q.setSql(sqlLeitura());
    q.parametro(QStringLiteral("cdproduto")).setInteiro(cdProduto);
    q.abrir();
    // Several ItePromocao rows for one product would repeat it in the result; only the row the
    // query stands on after opening is read.
    if (q.vazia()) return std::nullopt;
    auto t = [&q](const char* c) { return q.campo(QString::fromLatin1(c)).texto(); };
    auto r = [&q](const char* c) { return q.campo(QString::fromLatin1(c)).real(); };
    TDOMProduto p;
    p.cdProduto = q.campo(QStringLiteral("cdProduto")).inteiro();
    p.nmProduto = t("nmProduto");
    p.nrQtdContab = r("nrQtdContab");
    p.nrQtdReal = r("nrQtdReal");
    p.vlCompra = r("vlCompra");
    p.vlPreco = r("vlPreco");
    p.dsUnidade = t("dsUnidade");
    p.dsCodTributacao = t("dsCodTributacao");
    p.dsReferencia = t("dsReferencia");
    p.cdFabricante = t("cdFabricante");
    return p;
}

}  // namespace brelmok::adjust
