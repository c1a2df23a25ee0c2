/*
 * Parses a connection string into a list of key and value pairs, writes the list back as text and
 * tells from it which database backend to use. The constructor feeds each pair to definir(), so a
 * repeated key keeps its first place and spelling but takes the last value. Lookups compare keys
 * without regard to case. backend() decides from "Provider" and "Driver", and ehSqlite() builds on
 * it for callers that want a plain yes or no.
 */
#include "stringconexao.h"

#include "erro.h"

namespace brelmok::db {

StringConexao::StringConexao(const QString& texto) {
    // ADO strings: pairs separated by ';'; a value may be quoted with '"' or '\''
    // (then it may hold ';'). Blank pairs are ignored.
    int i = 0;
    const int n = int(texto.size());
    while (i < n) {
        int eq = int(texto.indexOf(QLatin1Char('='), i));
        int semi = int(texto.indexOf(QLatin1Char(';'), i));
        // A piece with no '=' before its ';' is skipped whole, so in ";;A=1" both blank pieces are
        // passed over and A is still read. With no ';' left either, nothing more can be a pair.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0) break;
            i = semi + 1;
            continue;
        }
        QString chave = texto.mid(i, eq - i).trimmed();
        int j = eq + 1;
        while (j < n && texto.at(j) == QLatin1Char(' ')) ++j;
        QString valor;
        if (j < n && (texto.at(j) == QLatin1Char('"') || texto.at(j) == QLatin1Char('\''))) {
            const QChar aspa = texto.at(j);
            int fim = int(texto.indexOf(aspa, j + 1));
            // An unclosed quote takes the rest of the text as the value; the search for ';' then
            // starts at the end, finds none and ends the loop.
            if (fim < 0) fim = n;
            valor = texto.mid(j + 1, fim - j - 1);
            // The search starts at the closing quote, so a ';' inside the quotes does not split
            // the pair.
            int prox = int(texto.indexOf(QLatin1Char(';'), fim));
            i = prox < 0 ? n : prox + 1;
        } else {
            int fim = int(texto.indexOf(QLatin1Char(';'), j));
            if (fim < 0) fim = n;
            // The value is cut from just after '=', not from j, so leading spaces of an unquoted
            // value are kept.
            valor = texto.mid(eq + 1, fim - eq - 1);
            i = fim + 1;
        }
        if (!chave.isEmpty()) definir(chave, valor);
    }
}

// An absent key and an empty value both give an empty string; contem() tells them apart.
QString StringConexao::valor(const QString& chave) const {
    for (const auto& [k, v] : pares_)
        if (k.compare(chave, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool StringConexao::contem(const QString& chave) const {
    for (const auto& p : pares_)
        if (p.first.compare(chave, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void StringConexao::definir(const QString& chave, const QString& v) {
    for (auto& p : pares_)
        if (p.first.compare(chave, Qt::CaseInsensitive) == 0) {
            p.second = v;
            return;
        }
    pares_.emplace_back(chave, v);
}

QString StringConexao::texto() const {
    QStringList partes;
    for (const auto& [k, v] : pares_) {
        QString val = v;
        // Without quotes the constructor would end the value at its first ';': a value a;b under
        // key K is written K="a;b".
        if (val.contains(QLatin1Char(';')) || val.startsWith(QLatin1Char(' ')) || val.endsWith(QLatin1Char(' ')))
            val = QLatin1Char('"') + val + QLatin1Char('"');
        partes << k + QLatin1Char('=') + val;
    }
    return partes.join(QLatin1Char(';'));
}

Backend StringConexao::backend() const {
    const QString p = valor(QStringLiteral("Provider")).trimmed().toUpper();
    if (p == QLatin1String("SQLITE")) return Backend::Sqlite;
    // Prefixes are compared, so a versioned name such as "SQLOLEDB.1" matches too, while the
    // SQLite provider must match in full.
    if (p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("MSOLEDBSQL")) ||
        p.startsWith(QLatin1String("SQLNCLI")))
        return Backend::SqlServer;
    // With no provider at all, the presence of a "Driver" key is enough to choose ODBC.
    if (p.startsWith(QLatin1String("MSDASQL")) || (p.isEmpty() && contem(QStringLiteral("Driver"))))
        return Backend::OdbcGenerico;
    // The provider's value is quoted back: a ";" left out puts a password in it.
    throw ErroBanco(QStringLiteral("conectar"),
                    p.isEmpty() ? QStringLiteral("Provedor de banco de dados não informado.")
                                : ocultarSegredos(QStringLiteral("Provedor de banco de dados desconhecido: %1")
                                                      .arg(valor(QStringLiteral("Provider"))),
                                                  texto()));
}

// A missing or unknown provider makes backend() throw; here that only means "not SQLite", so
// ErroBanco is caught and the answer is false.
bool StringConexao::ehSqlite() const {
    try {
        switch (backend()) {
            case Backend::Sqlite: return true;
            case Backend::OdbcGenerico: return valor(QStringLiteral("Driver")).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
            case Backend::SqlServer: return false;
        }
    } catch (const ErroBanco&) {
    }
    return false;
}

}  // namespace brelmok::db
