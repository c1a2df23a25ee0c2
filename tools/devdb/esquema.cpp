#include "devdb.h"

#include "common/funcoespadrao.h"

namespace brelmok::devdb {

namespace {

using T = Tipo;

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

QString ddlSqlServer(bool sensivelAcentos) {
    QString sql;
    // Drop in reverse order of creation, so a rerun of the script starts afresh.
    for (auto it = esquema().rbegin(); it != esquema().rend(); ++it)
        sql += QStringLiteral("IF OBJECT_ID(N'dbo.%1', N'U') IS NOT NULL DROP TABLE [dbo].[%1];\n").arg(it->nome);
    sql += QStringLiteral("GO\n");
    for (const Tabela& t : esquema()) {
        QStringList linhas;
        for (const Coluna& c : t.colunas)
            linhas << QStringLiteral("  [%1] %2%3 %4")
                          .arg(c.nome, tipoSqlServer(c),
                               sensivelAcentos && (c.tipo == T::Texto || c.tipo == T::Flag)
                                   ? QStringLiteral(" COLLATE Latin1_General_CI_AS")
                                   : QString(),
                               t.chavePrimaria.contains(c.nome) ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
        if (!t.chavePrimaria.isEmpty()) {
            QStringList cols;
            for (const QString& c : t.chavePrimaria) cols << QStringLiteral("[%1]").arg(c);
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
    sql += QStringLiteral("GO\n");
    return sql;
}

// Calls the shared routine instead of repeating its arithmetic, so a change to the encoding or to
// its base reaches the demo users as well.
QString codificarSenhaDemo(const QString& senha) {
    return common::CodificaSenha(senha, QStringLiteral("C"), common::kBaseSenhaPadrao);
}

}  // namespace brelmok::devdb
