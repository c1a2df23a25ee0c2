/*
 * Supplies two Dialeto implementations through the factories at the end: one passes T-SQL through
 * unchanged, the other rewrites it for SQLite. The rewrite is purely textual: Mascara swaps string
 * literals for numbered markers, a fixed series of regular expressions edits what is left, and the
 * literals are put back last. Thanks to the markers, the parenthesis and comma scanners behind
 * CONVERT need not know about quotes in the original statement. Only constant patterns are kept
 * between calls, as each traduzir() has its own Mascara.
 */
#include "dialeto.h"

#include <QRegularExpression>
#include <QStringList>

namespace brelmok::db {

namespace {

// The value as Qt's drivers take it; NULL typed as text, which every column accepts.
QVariant valorNatural(const Valor& v) {
    return std::visit(
        [](const auto& x) -> QVariant {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Nulo>) return QVariant(QMetaType::fromType<QString>());
            else if constexpr (std::is_same_v<T, qint64>) return QVariant(qlonglong(x));
            else return QVariant::fromValue(x);
        },
        v);
}

class DialetoSqlServer final : public Dialeto {
public:
    bool ehSqlite() const override { return false; }
    QString traduzir(const QString& sql) const override { return sql; }
    QVariant paraDriver(const Valor& v) const override { return valorNatural(v); }
};

// String literals are masked while rewriting so that a hint-like or
// function-like text inside quotes is never touched.
struct Mascara {
    QStringList literais;
    // Puts \x01, an index and \x01 in place of each literal: N'it''s' becomes marker 0 while
    // literais[0] holds 'it''s'. The index is the position in literais, so the same object must
    // later run restaurar().
    QString mascarar(const QString& sql) {
        QString out;
        out.reserve(sql.size());
        const int n = int(sql.size());
        for (int i = 0; i < n; ++i) {
            const QChar c = sql.at(i);
            const bool prefixoN = (c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n &&
                                  sql.at(i + 1) == QLatin1Char('\'') &&
                                  (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')));
            if (c == QLatin1Char('\'') || prefixoN) {
                int j = prefixoN ? i + 2 : i + 1;
                while (j < n) {
                    if (sql.at(j) == QLatin1Char('\'')) {
                        if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) { j += 2; continue; }
                        break;
                    }
                    ++j;
                }
                // N'..' (Unicode literal) has no meaning in SQLite: keep the quotes only.
                const int ini = prefixoN ? i + 1 : i;
                // Without a closing quote j stops at n and mid() clamps the length, so the rest of
                // the statement becomes one literal.
                literais << sql.mid(ini, j - ini + 1);
                out += QStringLiteral("\x01%1\x01").arg(literais.size() - 1);
                i = j;
            } else {
                out += c;
            }
        }
        return out;
    }
    // Finds literals by number and not by turn, because a rewrite may repeat a marker: CONVERT
    // style 114 writes its expression twice. Restored text goes to out and is not scanned again.
    QString restaurar(QString sql) const {
        static const QRegularExpression re(QStringLiteral("\x01(\\d+)\x01"));
        QString out;
        int ult = 0;
        auto it = re.globalMatch(sql);
        while (it.hasNext()) {
            auto m = it.next();
            out += QStringView(sql).mid(ult, m.capturedStart() - ult);
            out += literais.at(m.captured(1).toInt());
            ult = int(m.capturedEnd());
        }
        out += QStringView(sql).mid(ult);
        return out;
    }
};

// Index just after the parenthesis that closes the one at 'abre'.
int fechaParentese(const QString& s, int abre) {
    // The level is back at 0 only at the partner of the first parenthesis: "(a(b))" scanned from 0
    // gives 6. Text that ends before that gives -1.
    int nivel = 0;
    for (int i = abre; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('(')) ++nivel;
        else if (s.at(i) == QLatin1Char(')') && --nivel == 0) return i + 1;
    }
    return -1;
}

// Splits the arguments of a call at top-level commas.
QStringList argumentos(const QString& dentro) {
    // Commas in nested calls sit at level 1 or deeper, so "VARCHAR(5), ifnull(A, B), 108" gives
    // three entries. Empty input gives one empty entry.
    QStringList args;
    int nivel = 0, ini = 0;
    for (int i = 0; i < dentro.size(); ++i) {
        const QChar c = dentro.at(i);
        if (c == QLatin1Char('(')) ++nivel;
        else if (c == QLatin1Char(')')) --nivel;
        else if (c == QLatin1Char(',') && nivel == 0) {
            args << dentro.mid(ini, i - ini).trimmed();
            ini = i + 1;
        }
    }
    args << dentro.mid(ini).trimmed();
    return args;
}

// CONVERT(type, expr [, style]) for the styles the program uses.
QString traduzirConvert(const QStringList& a) {
    static const QRegularExpression reTipo(
        QStringLiteral(R"(^(n?char|n?varchar)\s*(?:\(\s*(\d+|max)\s*\))?$)"), QRegularExpression::CaseInsensitiveOption);
    const QString tipo = a.value(0);
    const QString expr = a.value(1);
    const QString estilo = a.value(2);
    const auto m = reTipo.match(tipo);
    QString r;
    // The style is tested before the type; a missing one is an empty string and leads to the
    // casts. SQLite's %f yields SS.SSS, so characters 4 to 6 are the milliseconds: 07.250 gives
    // 250.
    if (estilo == QLatin1String("103")) r = QStringLiteral("strftime('%d/%m/%Y', %1)").arg(expr);
    else if (estilo == QLatin1String("8") || estilo == QLatin1String("108")) r = QStringLiteral("strftime('%H:%M:%S', %1)").arg(expr);
    else if (estilo == QLatin1String("14") || estilo == QLatin1String("114"))
        r = QStringLiteral("(strftime('%H:%M:%S', %1) || ':' || substr(strftime('%f', %1), 4, 3))").arg(expr);
    else if (m.hasMatch()) r = QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
    else r = QStringLiteral("CAST(%1 AS %2)").arg(expr, tipo);
    // A declared length cuts the result, as in SQL Server: VARCHAR(5) with style 108 turns
    // 14:30:59 into 14:30. Neither max nor a missing length cuts anything.
    if (m.hasMatch() && !m.captured(2).isEmpty() && m.captured(2).compare(QLatin1String("max"), Qt::CaseInsensitive) != 0)
        r = QStringLiteral("substr(%1, 1, %2)").arg(r, m.captured(2));
    return r;
}

class DialetoSqlite final : public Dialeto {
public:
    bool ehSqlite() const override { return true; }

    QString traduzir(const QString& original) const override {
        Mascara mascara;
        QString sql = mascara.mascarar(original);

        // "DECLARE @V INT SET @V = :P" preludes: the variable becomes the parameter.
        static const QRegularExpression rePrelude(
            QStringLiteral(R"(^\s*DECLARE\s+@(\w+)\s+\w+(?:\s*\([\d\s,]*\))?\s+SET\s+@\1\s*=\s*(:\w+)\s*;?)"),
            QRegularExpression::CaseInsensitiveOption);
        // Each round removes one prelude from the front, so several in a row are consumed. A later
        // one may build on an earlier variable: once @A is :P, "SET @B = @A" reads "SET @B = :P"
        // and matches in the next round.
        for (auto m = rePrelude.match(sql); m.hasMatch(); m = rePrelude.match(sql)) {
            const QString var = m.captured(1);
            const QString param = m.captured(2);
            sql.remove(0, m.capturedLength());
            sql.replace(QRegularExpression(QStringLiteral("@%1\\b").arg(QRegularExpression::escape(var)),
                                           QRegularExpression::CaseInsensitiveOption),
                        param);
        }

        // Table hints, in every spelling and spacing.
        static const QString dica =
            QStringLiteral("(?:NOLOCK|UPDLOCK|HOLDLOCK|ROWLOCK|PAGLOCK|TABLOCKX?|XLOCK|READPAST|NOWAIT|READUNCOMMITTED|READCOMMITTED|REPEATABLEREAD|SERIALIZABLE)");
        // Both %1 receive the hint list. The parentheses after WITH must hold nothing but listed
        // hints, so a common table expression, WITH X AS (...), is left alone.
        static const QRegularExpression reDica(
            QStringLiteral(R"(\bWITH\s*\(\s*%1(?:\s*,\s*%1)*\s*\))").arg(dica), QRegularExpression::CaseInsensitiveOption);
        sql.replace(reDica, QStringLiteral(" "));

        static const QRegularExpression reGetdate(QStringLiteral(R"(\bGETDATE\s*\(\s*\))"), QRegularExpression::CaseInsensitiveOption);
        // This yields yyyy-MM-dd HH:mm:ss, the form paraDriver() gives a QDateTime, so the two
        // compare as text in date order.
        sql.replace(reGetdate, QStringLiteral("datetime('now','localtime')"));
        static const QRegularExpression reIsnull(QStringLiteral(R"(\bISNULL\s*\()"), QRegularExpression::CaseInsensitiveOption);
        sql.replace(reIsnull, QStringLiteral("ifnull("));
        static const QRegularExpression reLen(QStringLiteral(R"(\bLEN\s*\()"), QRegularExpression::CaseInsensitiveOption);
        sql.replace(reLen, QStringLiteral("length("));
        // Bytes of a binary column: SQLite's length() counts bytes for a blob.
        static const QRegularExpression reDatalength(QStringLiteral(R"(\bDATALENGTH\s*\()"), QRegularExpression::CaseInsensitiveOption);
        sql.replace(reDatalength, QStringLiteral("length("));
        static const QRegularExpression reSubstring(QStringLiteral(R"(\bSUBSTRING\s*\()"), QRegularExpression::CaseInsensitiveOption);
        sql.replace(reSubstring, QStringLiteral("substr("));

        // CONVERT(...): the last call in the text is never inside a later one,
        // so rewriting from the end handles nested calls inside out.
        static const QRegularExpression reConvert(QStringLiteral(R"(\bCONVERT\s*\()"), QRegularExpression::CaseInsensitiveOption);
        // limite drops to the start of the call just handled, rewritten or not, so the loop ends.
        // Text before it is unchanged and its offsets hold. CONVERT(VARCHAR(10), CONVERT(INT, X))
        // first gets CAST(X AS INT) inside, then becomes substr(CAST(CAST(X AS INT) AS TEXT), 1,
        // 10).
        for (int limite = int(sql.size()); limite >= 0;) {
            const auto m = reConvert.match(sql.left(limite));
            if (!m.hasMatch()) break;
            QRegularExpressionMatch ultimo = m;
            for (auto it = reConvert.globalMatch(sql.left(limite)); it.hasNext();) ultimo = it.next();
            const int ini = int(ultimo.capturedStart());
            const int abre = int(ultimo.capturedEnd()) - 1;
            const int fim = fechaParentese(sql, abre);
            // fim is one past the closing parenthesis, hence the 2: for "(ab)" at 0, fim is 4 and
            // mid(1, 2) gives ab. An unclosed call gives an empty list and stays as written.
            const QStringList a = fim < 0 ? QStringList() : argumentos(sql.mid(abre + 1, fim - abre - 2));
            if (a.size() >= 2) sql.replace(ini, fim - ini, traduzirConvert(a));
            limite = ini;
        }

        // SELECT [DISTINCT] TOP n -> LIMIT n at the end of the statement.
        static const QRegularExpression reTop(QStringLiteral(R"(\bSELECT(\s+DISTINCT)?\s+TOP\s*\(?\s*(\d+)\s*\)?\s+)"),
                                              QRegularExpression::CaseInsensitiveOption);
        // The count must be written as digits, with or without parentheses: SELECT DISTINCT TOP 5
        // X FROM T; becomes SELECT DISTINCT X FROM T LIMIT 5.
        const auto mt = reTop.match(sql);
        if (mt.hasMatch()) {
            const QString n = mt.captured(2);
            sql.replace(mt.capturedStart(), mt.capturedLength(), QStringLiteral("SELECT%1 ").arg(mt.captured(1)));
            while (!sql.isEmpty() && (sql.back().isSpace() || sql.back() == QLatin1Char(';'))) sql.chop(1);
            // Trailing blanks and semicolons are gone by now; a LIMIT after a semicolon would
            // start a statement of its own.
            sql += QStringLiteral(" LIMIT ") + n;
        }

        return mascara.restaurar(sql);
    }

    QVariant paraDriver(const Valor& v) const override {
        // Dates as text we format ourselves: Qt's own binding writes a 'T'
        // and breaks BETWEEN against stored 'yyyy-MM-dd' values.
        if (const auto* d = std::get_if<QDate>(&v)) return QVariant(d->toString(QStringLiteral("yyyy-MM-dd")));
        if (const auto* dt = std::get_if<QDateTime>(&v)) return QVariant(dt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // SQLite has no separate boolean type, so true goes as 1 and false as 0.
        if (const auto* b = std::get_if<bool>(&v)) return QVariant(int(*b ? 1 : 0));
        return valorNatural(v);
    }
};

}  // namespace

std::unique_ptr<Dialeto> criarDialetoSqlServer() { return std::make_unique<DialetoSqlServer>(); }
std::unique_ptr<Dialeto> criarDialetoSqlite() { return std::make_unique<DialetoSqlite>(); }

}  // namespace brelmok::db
