// The stored procedures the program calls, as SQLite statements. The SQL
// Server development database carries the same procedure in T-SQL (written by
// tools/devdb); both must filter, name and order the rows alike.
#include "procedimento.h"

namespace brelmok::db {

namespace {

bool ehListaProdutos(const QString& nome) {
    return nome.trimmed().compare(QLatin1String("VOS_ListaProdutosTAVO"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString corpoProcedimentoSqlite(const QString& nome, const QString& colacao) {
    if (!ehListaProdutos(nome)) return {};
    // The innermost SELECT names each parameter once and gives it a type (the
    // caller may bind numbers as text); the next one derives what the filters
    // use. @OPCAO: 0 code equal; 1 description starting with; 2 barcode
    // starting with; 3 factory reference starting with; 4 additional code
    // equal; 5 description containing; 6 same group as the product whose code
    // is the text; 7 internal reference starting with; 8 shelf starting with;
    // anything else searches as 1. An empty text finds nothing with 0, 2, 4
    // and 6 and everything with the others. @DESCONTO, @IS_INVENTARIO,
    // @ANO_INVENTARIO and @SOMENTE_EM_PREVENDA are accepted and not used.
    // Descriptions match without regard to case and accents through the
    // connection's LIKE, and sort by 'colacao', as SQL Server's collation does.
    const QString ordemDescricao =
        colacao.isEmpty() ? QStringLiteral("P.nmProduto") : QStringLiteral("P.nmProduto COLLATE ") + colacao;
    return QStringLiteral(R"SQL(SELECT P.cdProduto AS "Código",
       P.cdFabricante AS "Código_Barras",
       P.dsReferencia AS "Referência",
       P.nmProduto AS "Descrição",
       substr(F.nmPessoa, 1, 40) AS "Fabricante",
       CASE WHEN I.dsPromocao = 'S' THEN I.vlPreco ELSE P.vlPreco END AS "Preco",
       CASE WHEN I.dsPromocao = 'S' AND I.vlAtacado > 0 THEN I.vlAtacado ELSE P.vlAtacado END AS "Valor",
       P.CDCODIGODIC AS "cdcodigodic",
       P.dsPrateleira AS "Prateleira",
       P.nrQtdContab AS "Estoque",
       P.nrQtdReal AS "Pedido",
       P.dsUnidade AS "Unidade",
       P.dsEmbalagem AS "Embalagem",
       P.nrPeso AS "Peso",
       G.nmGrupo AS "Grupo",
       P.cdPessoa AS "Fornecedor",
       A.dsFlag AS "dsFLAG",
       ifnull(I.dsPromocao, 'N') AS "dsPromocao"
FROM (SELECT CASE WHEN o BETWEEN 0 AND 8 THEN o ELSE 1 END AS op,
             t AS texto,
             trim(t) AS chave,
             CASE WHEN trim(t) <> '' AND trim(t) NOT GLOB '*[^0-9]*' AND length(trim(t)) <= 9
                  THEN CAST(trim(t) AS INTEGER) END AS codigo,
             ifnull(nullif(a, ''), '%') AS ativo,
             ifnull(nullif(tp, ''), '%') AS tipo,
             nullif(f, '') AS flag
      FROM (SELECT CAST(:OPCAO AS INTEGER) AS o,
                   ifnull(CAST(:PESQUISA AS TEXT), '') AS t,
                   CAST(:DSATIVO AS TEXT) AS a,
                   CAST(:TIPO_PRODUTO AS TEXT) AS tp,
                   CAST(:DSFLAG_S AS TEXT) AS f,
                   :DESCONTO AS desconto,
                   :IS_INVENTARIO AS inventario,
                   :ANO_INVENTARIO AS ano_inventario,
                   :SOMENTE_EM_PREVENDA AS somente_em_prevenda)) AS X
CROSS JOIN Produto P
LEFT JOIN ItePromocao I ON I.cdProduto = P.cdProduto
LEFT JOIN Aliquotas A ON A.dsCodTributacao = P.dsCodTributacao
LEFT JOIN Grupo G ON G.cdGrupo = P.cdGrupo
LEFT JOIN Pessoa F ON F.cdPessoa = P.cdPessoa_1
WHERE ifnull(P.dsAtivo, '') LIKE X.ativo
  AND ifnull(P.dstipo_item, '') LIKE X.tipo
  AND (X.flag IS NULL OR A.dsFlag = X.flag)
  AND (   (X.op = 0 AND P.cdProduto = X.codigo)
       OR (X.op = 1 AND P.nmProduto LIKE X.texto || '%')
       OR (X.op = 2 AND X.chave <> '' AND P.cdFabricante LIKE X.chave || '%')
       OR (X.op = 3 AND P.dsReferencia LIKE X.texto || '%')
       OR (X.op = 4 AND X.chave <> '' AND EXISTS (SELECT 1 FROM CodAdicional C
                                                  WHERE C.cdProduto = P.cdProduto AND C.cdAdicional = X.chave))
       OR (X.op = 5 AND P.nmProduto LIKE '%' || X.texto || '%')
       OR (X.op = 6 AND P.cdGrupo = (SELECT S.cdGrupo FROM Produto S WHERE S.cdProduto = X.codigo))
       OR (X.op = 7 AND P.CDCODIGODIC LIKE X.texto || '%')
       OR (X.op = 8 AND P.dsPrateleira LIKE X.texto || '%'))
ORDER BY CASE WHEN X.op = 0 THEN P.cdProduto END, %1, P.cdProduto)SQL")
        .arg(ordemDescricao);
}

QStringList parametrosProcedimento(const QString& nome) {
    if (!ehListaProdutos(nome)) return {};
    return {QStringLiteral("OPCAO"),         QStringLiteral("DSATIVO"),        QStringLiteral("DSFLAG_S"),
            QStringLiteral("TIPO_PRODUTO"),  QStringLiteral("DESCONTO"),       QStringLiteral("PESQUISA"),
            QStringLiteral("IS_INVENTARIO"), QStringLiteral("ANO_INVENTARIO"), QStringLiteral("SOMENTE_EM_PREVENDA")};
}

}  // namespace brelmok::db
