#include "valor.h"

#include "erro.h"

#include <QRegularExpression>

namespace brelmok::db {

double numeroDeTexto(const QString& texto) {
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
