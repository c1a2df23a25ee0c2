/*
 * Builds, in a single string, a T-SQL script that fills a development database. The schema text
 * comes first, then the search procedure, then the rows. The rows come from gerarDados, which is
 * handed a Gravador that turns each value into a literal, groups rows into INSERT statements and
 * appends them to that same string. Since everything shares one string, the order of the appends
 * is the order in which the server runs the batches.
 */
#include "dados.h"
#include "devdb.h"

namespace brelmok::devdb {

namespace {

// SQL Server takes at most 1000 rows per VALUES list; smaller batches keep
// each one quick to parse.
constexpr int linhasPorInsert = 500;

// Tests the alternatives of the variant one by one, and what is left must be a DiaRelativo. An
// alternative added to ValorDado needs its own branch here, or the final std::get throws
// std::bad_variant_access.
QString literal(const ValorDado& v) {
    if (std::holds_alternative<Nulo>(v)) return QStringLiteral("NULL");
    if (auto n = std::get_if<qint64>(&v)) return QString::number(*n);
    if (auto r = std::get_if<double>(&v)) {
        // Format 'f' avoids exponents and always writes a decimal point, so the trimming below
        // stops there and cannot eat zeros of the whole part: 100 becomes "100.0000", then "100.",
        // then "100", and 12.5 ends as "12.5".
        QString s = QString::number(*r, 'f', 4);
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        // A tiny negative such as -0.00001 rounds to "-0.0000" and is trimmed to "-0", which is
        // written as a plain 0.
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    if (auto t = std::get_if<QString>(&v)) {
        QString s = *t;
        // A quote inside the text would end the literal, so it is doubled: D'Avila becomes
        // N'D''Avila'. The N prefix makes it a Unicode literal, so accents do not depend on the
        // database's code page.
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QStringLiteral("N'%1'").arg(s);
    }
    // An empty array gives a bare 0x, which T-SQL reads as an empty binary value, distinct from
    // NULL.
    if (auto b = std::get_if<QByteArray>(&v)) return QStringLiteral("0x") + QString::fromLatin1(b->toHex());
    // Days relative to the day the script runs, at midnight.
    const int dias = std::get<DiaRelativo>(v).dias;
    // DATEDIFF counts whole days since day 0 and DATEADD turns the sum back into a date, which
    // drops the time of day. With dias = -3 the result is midnight three days before the run.
    return QStringLiteral("DATEADD(day, DATEDIFF(day, 0, GETDATE()) + (%1), 0)").arg(dias);
}

// Expects comecar, then linha for each row, then terminar, table by table. It keeps a reference to
// the output string, which must outlive it.
class GravadorTsql final : public Gravador {
public:
    explicit GravadorTsql(QString& saida) : out_(saida) {}

    void comecar(const QString& tabela, const QStringList& colunas) override {
        QStringList nomes;
        for (const QString& c : colunas) nomes << QStringLiteral("[%1]").arg(c);
        cabecalho_ = QStringLiteral("INSERT INTO [dbo].[%1] (%2) VALUES\n").arg(tabela, nomes.join(QLatin1Char(',')));
        // Rows still pending are dropped here, so terminar has to be called before the next table
        // begins.
        linhas_.clear();
    }

    void linha(const std::vector<ValorDado>& valores) override {
        QStringList l;
        l.reserve(qsizetype(valores.size()));
        for (const ValorDado& v : valores) l << literal(v);
        linhas_ << QStringLiteral("(%1)").arg(l.join(QLatin1Char(',')));
        // A full group is written at once: 1200 rows give two statements of 500 here and one of
        // 200 from terminar.
        if (linhas_.size() >= linhasPorInsert) despejar();
    }

    void terminar() override { despejar(); }

private:
    void despejar() {
        // With no rows, or a count that is an exact multiple of the limit, nothing is pending at
        // the end. Writing the header alone would be a syntax error.
        if (linhas_.isEmpty()) return;
        out_ += cabecalho_;
        out_ += linhas_.join(QStringLiteral(",\n"));
        // GO is recognised only on a line of its own, and it makes each INSERT a separate batch.
        out_ += QStringLiteral(";\nGO\n");
        linhas_.clear();
    }

    QString& out_;
    QString cabecalho_;
    QStringList linhas_;
};

}  // namespace

// @CODIGO stays NULL unless the trimmed text is one to nine digits, so the cast cannot overflow an
// int; "00123" gives 123, and "12A" gives NULL, which equals no code. Searches by description,
// references and shelf use @TEXTO with its spaces, the others the trimmed @CHAVE. The
// accent-insensitive collation lets "acucar" find "Açúcar" even when the columns are
// accent-sensitive. The LEFT JOINs keep products without a promotion, tax rate, group or maker.
// RECOMPILE plans each call for its actual @OP, as one plan would suit the nine searches badly.
QString procedimentoSqlServer() {
    // Keep in step with the SQLite stand-in (src/db/procedimentos_sqlite.cpp):
    // same filters, same columns, same order.
    return QStringLiteral(R"SQL(CREATE PROCEDURE [dbo].[VOS_ListaProdutosTAVO]
  @OPCAO int = NULL,                 -- what @PESQUISA is compared with (below)
  @DSATIVO varchar(1) = NULL,        -- LIKE pattern on dsAtivo: 'S', or '%' (NULL/'' = '%')
  @DSFLAG_S varchar(1) = NULL,       -- only products whose tax rate has this dsFlag; NULL/'' = any
  @TIPO_PRODUTO varchar(2) = NULL,   -- LIKE pattern on dstipo_item: '00'..'99', or '%' (NULL/'' = '%')
  @DESCONTO decimal(10,5) = NULL,    -- accepted, not used
  @PESQUISA varchar(50) = NULL,      -- the search text
  @IS_INVENTARIO bit = NULL,         -- accepted, not used
  @ANO_INVENTARIO int = NULL,        -- accepted, not used
  @SOMENTE_EM_PREVENDA bit = NULL    -- accepted, not used
AS
BEGIN
  SET NOCOUNT ON;
  -- @OPCAO: 0 code equal; 1 description starting with; 2 barcode starting
  -- with; 3 factory reference starting with; 4 additional code equal;
  -- 5 description containing; 6 products of the same group as the product
  -- whose code is @PESQUISA; 7 internal reference starting with; 8 shelf
  -- starting with. Any other value (NULL included) searches as 1.
  -- An empty text finds nothing with 0, 2, 4 and 6 and everything with the others.
  DECLARE @OP int, @TEXTO varchar(50), @CHAVE varchar(50), @CODIGO int, @ATIVO varchar(1), @TIPO varchar(2), @FLAG varchar(1);
  SET @OP = CASE WHEN @OPCAO BETWEEN 0 AND 8 THEN @OPCAO ELSE 1 END;
  SET @TEXTO = ISNULL(@PESQUISA, '');
  SET @CHAVE = LTRIM(RTRIM(@TEXTO));
  SET @CODIGO = CASE WHEN @CHAVE <> '' AND @CHAVE NOT LIKE '%[^0-9]%' AND LEN(@CHAVE) <= 9 THEN CAST(@CHAVE AS int) END;
  SET @ATIVO = ISNULL(NULLIF(@DSATIVO, ''), '%');
  SET @TIPO = ISNULL(NULLIF(@TIPO_PRODUTO, ''), '%');
  SET @FLAG = NULLIF(@DSFLAG_S, '');

  SELECT P.cdProduto AS [Código],
         CAST(P.cdFabricante AS varchar(20)) AS [Código_Barras],
         CAST(P.dsReferencia AS varchar(15)) AS [Referência],
         CAST(P.nmProduto AS varchar(40)) AS [Descrição],
         CAST(F.nmPessoa AS varchar(40)) AS [Fabricante],
         CAST(CASE WHEN I.dsPromocao = 'S' THEN I.vlPreco ELSE P.vlPreco END AS money) AS [Preco],
         CAST(CASE WHEN I.dsPromocao = 'S' AND I.vlAtacado > 0 THEN I.vlAtacado ELSE P.vlAtacado END AS money) AS [Valor],
         CAST(P.CDCODIGODIC AS varchar(20)) AS [cdcodigodic],
         CAST(P.dsPrateleira AS varchar(20)) AS [Prateleira],
         CAST(P.nrQtdContab AS float) AS [Estoque],
         CAST(P.nrQtdReal AS float) AS [Pedido],
         CAST(P.dsUnidade AS varchar(4)) AS [Unidade],
         CAST(P.dsEmbalagem AS varchar(15)) AS [Embalagem],
         CAST(P.nrPeso AS float) AS [Peso],
         CAST(G.nmGrupo AS varchar(20)) AS [Grupo],
         P.cdPessoa AS [Fornecedor],
         CAST(A.dsFlag AS varchar(1)) AS [dsFLAG],
         CAST(ISNULL(I.dsPromocao, 'N') AS varchar(2)) AS [dsPromocao]
  FROM [dbo].[Produto] P
  LEFT JOIN [dbo].[ItePromocao] I ON I.cdProduto = P.cdProduto
  LEFT JOIN [dbo].[Aliquotas] A ON A.dsCodTributacao = P.dsCodTributacao
  LEFT JOIN [dbo].[Grupo] G ON G.cdGrupo = P.cdGrupo
  LEFT JOIN [dbo].[Pessoa] F ON F.cdPessoa = P.cdPessoa_1
  WHERE ISNULL(P.dsAtivo, '') LIKE @ATIVO
    AND ISNULL(P.dstipo_item, '') LIKE @TIPO
    AND (@FLAG IS NULL OR A.dsFlag = @FLAG)
    AND (   (@OP = 0 AND P.cdProduto = @CODIGO)
         OR (@OP = 1 AND P.nmProduto COLLATE Latin1_General_CI_AI LIKE @TEXTO + '%')
         OR (@OP = 2 AND @CHAVE <> '' AND P.cdFabricante LIKE @CHAVE + '%')
         OR (@OP = 3 AND P.dsReferencia LIKE @TEXTO + '%')
         OR (@OP = 4 AND @CHAVE <> '' AND EXISTS (SELECT 1 FROM [dbo].[CodAdicional] C
                                                   WHERE C.cdProduto = P.cdProduto AND C.cdAdicional = @CHAVE))
         OR (@OP = 5 AND P.nmProduto COLLATE Latin1_General_CI_AI LIKE '%' + @TEXTO + '%')
         OR (@OP = 6 AND P.cdGrupo = (SELECT S.cdGrupo FROM [dbo].[Produto] S WHERE S.cdProduto = @CODIGO))
         OR (@OP = 7 AND P.CDCODIGODIC LIKE @TEXTO + '%')
         OR (@OP = 8 AND P.dsPrateleira LIKE @TEXTO + '%'))
  ORDER BY CASE WHEN @OP = 0 THEN P.cdProduto END, P.nmProduto COLLATE Latin1_General_CI_AI, P.cdProduto
  OPTION (RECOMPILE);
END
)SQL");
}

QString scriptSqlServer(const OpcoesDados& opcoes) {
    QString s;
    // The procedure is dropped first if it exists, since CREATE PROCEDURE fails on a name already
    // taken.
    s += QStringLiteral(
        "-- Brelmok development database for SQL Server.\n"
        "-- Run it in an empty database, as UTF-8, e.g.:\n"
        "--   sqlcmd -S server -d BrelmokDev -f 65001 -i brelmok-dev.sql\n"
        "-- The program sends days as 'dd/mm/yyyy' text: give its login a day-first\n"
        "-- language (Português (Brasil) or British). Dates of the demo rows are\n"
        "-- relative to the day the script runs.\n"
        "SET NOCOUNT ON;\n"
        "GO\n"
        "IF OBJECT_ID(N'dbo.VOS_ListaProdutosTAVO', N'P') IS NOT NULL DROP PROCEDURE [dbo].[VOS_ListaProdutosTAVO];\n");
    // This text has to end with its own GO line, because CREATE PROCEDURE must be the first
    // statement of its batch.
    s += ddlSqlServer(opcoes.sensivelAcentos);
    s += procedimentoSqlServer();
    // Closes the procedure's batch; without it the INSERTs that follow would become part of the
    // procedure body.
    s += QStringLiteral("GO\n");
    // g appends straight to s, so the schema and procedure must already be in it, and anything
    // added after gerarDados would run after the data.
    GravadorTsql g(s);
    gerarDados(g, opcoes);
    return s;
}

}  // namespace brelmok::devdb
