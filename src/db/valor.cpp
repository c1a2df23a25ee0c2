#include "valor.h"

#include "erro.h"

#include <QRegularExpression>
#include <optional>

namespace brelmok::db {

namespace {

// The common screen figure, "-123,456" at most fifteen digits: its digits as
// an integer divided by a power of ten, both exact in a double, which rounds
// the quotient correctly, so the value is the one the full parse gives. No
// copy of the text, which a count pays for at every scan.
std::optional<double> numeroSimples(const QString& texto) {
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QChar* c = texto.constData();
    const QChar* fim = c + texto.size();
    while (c < fim && c->isSpace()) ++c;
    while (fim > c && (fim - 1)->isSpace()) --fim;
    const bool negativo = c < fim && *c == QLatin1Char('-');
    if (negativo) ++c;
    qint64 digitos = 0;
    int n = 0, casas = -1;  // casas: digits after the separator, -1 before it
    for (; c < fim; ++c) {
        const char16_t u = c->unicode();
        if (u >= u'0' && u <= u'9') {
            if (++n > 15) return std::nullopt;
            digitos = digitos * 10 + (u - u'0');
            if (casas >= 0) ++casas;
        } else if ((u == u',' || u == u'.') && casas < 0 && n > 0) {
            casas = 0;
        } else {
            return std::nullopt;
        }
    }
    if (n == 0 || casas == 0) return std::nullopt;
    const double v = double(digitos) / kPotencias[casas < 0 ? 0 : casas];
    return negativo ? -v : v;
}

}  // namespace

double numeroDeTexto(const QString& texto) {
    if (const std::optional<double> v = numeroSimples(texto)) return *v;
    QString t = texto.trimmed();
    // The store's screens use the comma; a point from a pasted or imported
    // value is read the same way (the keystroke filters turn "." into ",").
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.contains(QLatin1Char(' ')))
        throw ErroBanco(QStringLiteral("converter"), QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    return v;
}

Valor dataDeTexto(const QString& texto) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto m = re.match(texto);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid()) {
            if (m.captured(4).isEmpty()) return d;
            const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
            if (t.isValid()) return QDateTime(d, t);
        }
    }
    throw ErroBanco(QStringLiteral("converter"), QStringLiteral("'%1' não é uma data válida").arg(texto));
}

}  // namespace brelmok::db
