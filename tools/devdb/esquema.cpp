/*
 * Holds one list of tables and renders it as DDL text for two databases. The list is built once
 * and cached; both generators walk it in the same order, translate each column type through their
 * own mapping function and share one rule for index names. A column or index added to the list
 * therefore reaches both outputs without further edits, while a new column type needs a case in
 * each mapping. The demo password encoding stands apart from this and forwards to the shared
 * library function.
 */
#include "devdb.h"

#include "common/funcoespadrao.h"

namespace brelmok::devdb {

namespace {

using T = Tipo;

// Only the columns the program names, plus nrPeso for the search list's
// "Peso". Widths are those the program reads or writes; where it fixes none
// they are what the suite's other programs are known to store.
std::vector<Tabela> montarEsquema() {
    // Each entry is filled by position: name, columns, primary key, indexes. An empty third or
    // fourth brace means no key or no index. Inside the index list each inner pair of braces is
    // one index, so {{"dsNome", "dsSenha"}} is a single index on two columns, while
    // {{"dtEmissao"}} beside another is a second index. Leaving out unico gives a non-unique
    // index, and leaving out the width gives 0, which for Texto means varchar(max).
    return {
        {QStringLiteral("Produto"),
         {{"cdProduto", T::Inteiro},
          {"nmProduto", T::Texto, 40},
          {"dstipo_item", T::Texto, 2},
          {"dsAtivo", T::Flag},
          {"nrQtdContab", T::Real},
          {"nrQtdReal", T::Real},
          {"vlCompra", T::Numero},
          {"vlPreco", T::Dinheiro},
          {"vlAtacado", T::Numero},
          {"dsUnidade", T::Texto, 3},
          {"dsCodTributacao", T::Texto, 5},
          {"dsReferencia", T::Texto, 15},
          {"CDCODIGODIC", T::Texto, 20},
          {"cdFabricante", T::Texto, 15},
          {"dsEmbalagem", T::Texto, 15},
          {"dsPrateleira", T::Texto, 10},
          {"cdGrupo", T::Inteiro},
          {"cdSubGrupo", T::Inteiro},
          {"cdPessoa", T::Inteiro},
          {"cdPessoa_1", T::Inteiro},
          {"dsEspecificacao", T::Texto, 0},
          {"dsCaminho", T::Texto, 255},
          {"nrPeso", T::Real}},
         {"cdProduto"},
         {{{"cdFabricante"}}, {{"nmProduto"}}, {{"dsReferencia"}}, {{"CDCODIGODIC"}}, {{"cdGrupo"}}}},

        {QStringLiteral("Sequencial"), {{"nrPedidos", T::Inteiro}}, {}, {}},

        {QStringLiteral("Lancto"),
         {{"dsFlag", T::Pequeno},
          {"dsLancamento", T::Texto, 12},
          {"cdPessoa", T::Inteiro},
          {"dsStatus", T::Flag},
          {"dtEmissao", T::Data},
          {"Dt_Efefiva_E_S", T::Data},
          {"nrParcelas", T::Numero},
          {"vlValor", T::Numero},
          {"dsUf", T::Texto, 2},
          {"cdTipo", T::Inteiro},
          {"vlDesconto", T::Numero},
          {"vlAcrescimo", T::Numero},
          {"cdComissao", T::Inteiro},
          {"dsCancelado", T::Flag}},
         {},
         {{{"dsLancamento", "cdPessoa", "dsStatus"}}, {{"dtEmissao"}}}},

        {QStringLiteral("IteLcto"),
         {{"cdIteLcto", T::Inteiro},
          {"cdProduto", T::Inteiro},
          {"dsLancamento", T::Texto, 12},
          {"cdPessoa", T::Inteiro},
          {"dsStatus", T::Flag},
          {"vlUnitario", T::Numero},
          {"nrQtd", T::Numero},
          {"vlPis", T::Numero},
          {"nrBaseCalculoIcms", T::Numero},
          {"nrBaseIcmsSub", T::Numero},
          {"dsNumSerie", T::Flag},
          {"fl_Estoque", T::Inteiro},
          {"vlunitario_Bruto", T::Numero},
          {"dsCancelado", T::Flag}},
         {},
         {{{"dsLancamento", "cdPessoa", "dsStatus"}}, {{"cdProduto"}}}},

        {QStringLiteral("AjusteEstoque"),
         {{"cdProduto", T::Inteiro},
          {"Data", T::Data},
          {"Estoque_Old", T::Numero},
          {"Pedido", T::Numero},
          {"Valor", T::Numero},
          {"Qtd_Ajuste", T::Numero},
          {"Estoque_New", T::Numero}},
         {},
         {{{"Data"}}}},

        {QStringLiteral("LogEventos"),
         {{"dtEvento", T::Data},
          {"hrEvento", T::Texto, 8},
          {"dsEvento", T::Texto, 50},
          {"dsLancamento", T::Texto, 12},
          {"dsDocumento", T::Texto, 12},
          {"vlValor", T::Numero},
          {"cdUsuario", T::Inteiro},
          {"cdOpcao", T::Texto, 10}},
         {},
         {{{"dtEvento"}}}},

        {QStringLiteral("ItePromocao"),
         {{"cdProduto", T::Inteiro},
          {"dsPromocao", T::Flag},
          {"dtInicio", T::Data},
          {"dtFim", T::Data},
          {"vlPreco", T::Numero},
          {"vlAtacado", T::Numero}},
         {"cdProduto"},
         {}},

        {QStringLiteral("Grupo"),
         {{"cdGrupo", T::Inteiro}, {"nmGrupo", T::Texto, 20}, {"vlComissao", T::Numero}},
         {"cdGrupo"},
         {}},

        {QStringLiteral("SubGrupo"), {{"cdSubGrupo", T::Inteiro}, {"nmSubGrupo", T::Texto, 20}}, {"cdSubGrupo"}, {}},

        {QStringLiteral("Aliquotas"),
         {{"dsCodTributacao", T::Texto, 5},
          {"vlValor", T::Numero},
          {"dsFlag", T::Flag},
          {"nrReducao", T::Numero},
          {"vlAliquotaReduzida", T::Numero}},
         {"dsCodTributacao"},
         {}},

        {QStringLiteral("UNIDADE"), {{"dsUnidade", T::Texto, 3}, {"fracionado", T::Logico}}, {"dsUnidade"}, {}},

        {QStringLiteral("Pessoa"),
         {{"cdPessoa", T::Inteiro}, {"nmPessoa", T::Texto, 60}, {"ser", T::Flag}},
         {"cdPessoa"},
         {{{"ser"}}}},

        {QStringLiteral("Fornecedor"), {{"cdPessoa", T::Inteiro}}, {"cdPessoa"}, {}},

        {QStringLiteral("Senha"),
         {{"dsNome", T::Texto, 20}, {"dsSenha", T::Texto, 6}, {"cdPessoa", T::Texto, 10}},
         {"dsNome"},
         {}},

        {QStringLiteral("Permissao"),
         {{"dsNome", T::Texto, 20},
          {"dsSenha", T::Texto, 6},
          {"nrTag", T::Inteiro},
          {"dsIncluir", T::Flag},
          {"dsAlterar", T::Flag},
          {"dsExcluir", T::Flag},
          {"dsVisualizar", T::Flag},
          {"dsImprimir", T::Flag},
          {"dsBaixa", T::Flag},
          {"dsSemAcesso", T::Flag}},
         {},
         {{{"dsNome", "dsSenha"}}, {{"dsNome", "nrTag"}}}},

        {QStringLiteral("Configuracao"),
         {{"campo_19", T::Texto, 50},
          {"casasQtd", T::Inteiro},
          {"casasPreco", T::Inteiro},
          {"dsBloqEstqNegativo", T::Flag},
          {"nmEmpresa", T::Texto, 60},
          {"dsMenPromocional", T::Texto, 100},
          {"dsPrazoOrcamento", T::Texto, 30},
          {"dsEndereco", T::Texto, 60},
          {"dsCgc", T::Texto, 20},
          {"dsInscricao", T::Texto, 20},
          {"dsCidade", T::Texto, 40}},
         {},
         {}},

        // The self-update inserts without a column list: exactly these four, in this order.
        {QStringLiteral("ProgramasVostrel"),
         {{"cdSistema", T::Inteiro}, {"nrVersao", T::Texto, 20}, {"dsBinary", T::Bytes}, {"Flag", T::Inteiro}},
         {"cdSistema"},
         {}},

        {QStringLiteral("CodAdicional"),
         {{"cdProduto", T::Inteiro}, {"cdAdicional", T::Texto, 20}},
         {},
         {{{"cdProduto"}}, {{"cdAdicional"}}}},

        {QStringLiteral("VendasPerdidas"),
         {{"cdProduto", T::Inteiro}, {"nrQtd", T::Numero}, {"data", T::Data}, {"cdPessoa", T::Inteiro}},
         {},
         {}},
    };
}

// Widths are not carried over: a Texto of 40 and one of 3 get the same declaration, so SQLite will
// not reject or cut text that is too long for the SQL Server column.
QString tipoSqlite(const Coluna& c) {
    switch (c.tipo) {
        case T::Inteiro:
        case T::Pequeno:
        case T::Logico:
            return QStringLiteral("INTEGER");
        case T::Texto:
        case T::Flag:
            // The collation belongs to the column, so comparisons, indexes and key uniqueness all
            // use it: "UN" and "un" are the same key in UNIDADE. NOCASE folds ASCII letters only,
            // so "É" and "é" stay different.
            return QStringLiteral("TEXT COLLATE NOCASE");
        case T::Real:
        case T::Numero:
        case T::Dinheiro:
            // REAL is binary floating point, so a Numero or Dinheiro value such as 0.1 is held
            // approximately here, whereas SQL Server keeps it as an exact decimal.
            return QStringLiteral("REAL");
        case T::Data:
            // Days written as yyyy-MM-dd sort and compare correctly as plain text, so range
            // conditions work as long as that format is kept.
            return QStringLiteral("TEXT");
        case T::Bytes:
            return QStringLiteral("BLOB");
    }
    // Reached only by a Tipo that has no case above. The column would then be declared without a
    // type, which SQLite accepts, so the omission raises no error there.
    return {};
}

// Unlike the SQLite mapping, this one keeps Pequeno, Logico, Numero and Dinheiro apart, and it is
// the only place where tamanho is used.
QString tipoSqlServer(const Coluna& c) {
    switch (c.tipo) {
        case T::Inteiro:
            return QStringLiteral("int");
        case T::Pequeno:
            return QStringLiteral("smallint");
        case T::Logico:
            return QStringLiteral("bit");
        case T::Texto:
            // A width of 40 gives varchar(40) and 0 gives varchar(max). SQL Server does not allow
            // varchar(max) as a key column, so a Texto column of width 0 cannot be put in a
            // primary key or an index.
            return c.tamanho > 0 ? QStringLiteral("varchar(%1)").arg(c.tamanho) : QStringLiteral("varchar(max)");
        case T::Flag:
            return QStringLiteral("char(1)");
        case T::Real:
            return QStringLiteral("float");
        case T::Numero:
            return QStringLiteral("numeric(15,4)");
        case T::Dinheiro:
            return QStringLiteral("money");
        case T::Data:
            // datetime also has a time part; a value given as a day alone is stored as midnight.
            return QStringLiteral("datetime");
        case T::Bytes:
            return QStringLiteral("varbinary(max)");
    }
    return {};
}

// Lancto with dsLancamento, cdPessoa and dsStatus gives IX_Lancto_dsLancamento_cdPessoa_dsStatus.
// The table name is needed because SQLite index names are unique across the whole database and
// IteLcto has an index on the same three columns. Two indexes on identical columns of one table
// would clash.
QString nomeIndice(const Tabela& t, const Indice& i) {
    return QStringLiteral("IX_%1_%2").arg(t.nome, i.colunas.join(QLatin1Char('_')));
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references into it stay
// valid. Callers may also take begin and end iterators from separate calls, because both refer to
// the same vector.
const std::vector<Tabela>& esquema() {
    static const std::vector<Tabela> tabelas = montarEsquema();
    return tabelas;
}

// Emits each table followed at once by its indexes. There is no DROP and no IF NOT EXISTS, so the
// text must run on a database that does not yet have these tables.
QString ddlSqlite() {
    QString sql;
    for (const Tabela& t : esquema()) {
        // A single integer key becomes the rowid: lookups by code are then direct.
        const bool chaveRowid =
            t.chavePrimaria.size() == 1 && std::any_of(t.colunas.begin(), t.colunas.end(), [&](const Coluna& c) {
                // The type must be Inteiro itself; Pequeno and Logico do not count although they
                // also map to INTEGER. Produto qualifies through cdProduto, while UNIDADE does not
                // because dsUnidade is text. The size test comes first, so first() is never called
                // on an empty key.
                return c.nome == t.chavePrimaria.first() && c.tipo == T::Inteiro;
            });
        QStringList linhas;
        for (const Coluna& c : t.colunas) {
            QString l = QStringLiteral("  \"%1\" %2").arg(c.nome, tipoSqlite(c));
            if (t.chavePrimaria.contains(c.nome)) {
                // SQLite accepts NULL in a primary key that is not the rowid, so the ban has to be
                // spelled out. The name match is case-sensitive: the key must be written exactly
                // as the column is.
                l += QStringLiteral(" NOT NULL");
                if (chaveRowid) l += QStringLiteral(" PRIMARY KEY");
            }
            linhas << l;
        }
        // A table may declare its primary key only once, so the separate clause is left out when
        // the column already carries it. UNIDADE gets PRIMARY KEY ("dsUnidade") here; Lancto, with
        // no key, gets neither form.
        if (!t.chavePrimaria.isEmpty() && !chaveRowid) {
            QStringList cols;
            for (const QString& c : t.chavePrimaria) cols << QStringLiteral("\"%1\"").arg(c);
            linhas << QStringLiteral("  PRIMARY KEY (%1)").arg(cols.join(QStringLiteral(", ")));
        }
        // Joining puts commas only between the lines, as a trailing comma before the closing
        // parenthesis would be a syntax error.
        sql += QStringLiteral("CREATE TABLE \"%1\" (\n%2\n);\n").arg(t.nome, linhas.join(QStringLiteral(",\n")));
        for (const Indice& i : t.indices) {
            QStringList cols;
            for (const QString& c : i.colunas) cols << QStringLiteral("\"%1\"").arg(c);
            sql += QStringLiteral("CREATE %1INDEX \"%2\" ON \"%3\" (%4);\n")
                       .arg(i.unico ? QStringLiteral("UNIQUE ") : QString(), nomeIndice(t, i), t.nome,
                            cols.join(QStringLiteral(", ")));
        }
    }
    return sql;
}

// Emits one batch of drops and one of creations. GO is a separator understood by client tools such
// as sqlcmd, not by the server, so a caller sending this text through a driver must split it at
// those lines.
QString ddlSqlServer() {
    QString sql;
    // Drop in reverse order of creation, so a rerun of the script starts afresh.
    for (auto it = esquema().rbegin(); it != esquema().rend(); ++it)
        sql += QStringLiteral("IF OBJECT_ID(N'dbo.%1', N'U') IS NOT NULL DROP TABLE [dbo].[%1];\n").arg(it->nome);
    sql += QStringLiteral("GO\n");
    for (const Tabela& t : esquema()) {
        QStringList linhas;
        // SQL Server refuses a primary key on a nullable column. NULL is written out for the
        // others because the default for an unmarked column depends on session settings.
        for (const Coluna& c : t.colunas)
            linhas << QStringLiteral("  [%1] %2 %3")
                          .arg(c.nome, tipoSqlServer(c),
                               t.chavePrimaria.contains(c.nome) ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
        if (!t.chavePrimaria.isEmpty()) {
            QStringList cols;
            for (const QString& c : t.chavePrimaria) cols << QStringLiteral("[%1]").arg(c);
            // The key is always a separate named constraint here, even for one integer column, so
            // Produto gets PK_Produto instead of a name generated by the server.
            linhas << QStringLiteral("  CONSTRAINT [PK_%1] PRIMARY KEY (%2)").arg(t.nome, cols.join(QStringLiteral(", ")));
        }
        sql += QStringLiteral("CREATE TABLE [dbo].[%1] (\n%2\n);\n").arg(t.nome, linhas.join(QStringLiteral(",\n")));
        for (const Indice& i : t.indices) {
            QStringList cols;
            for (const QString& c : i.colunas) cols << QStringLiteral("[%1]").arg(c);
            sql += QStringLiteral("CREATE %1INDEX [%2] ON [dbo].[%3] (%4);\n")
                       .arg(i.unico ? QStringLiteral("UNIQUE ") : QString(), nomeIndice(t, i), t.nome,
                            cols.join(QStringLiteral(", ")));
        }
    }
    // Closes the batch so that more text can follow: CREATE PROCEDURE, for one, must be the first
    // statement of its batch.
    sql += QStringLiteral("GO\n");
    return sql;
}

// Calls the shared routine instead of repeating its arithmetic, so a change to the encoding or to
// its base reaches the demo users as well.
QString codificarSenhaDemo(const QString& senha) {
    return common::CodificaSenha(senha, QStringLiteral("C"), common::kBaseSenhaPadrao);
}

}  // namespace brelmok::devdb
