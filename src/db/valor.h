#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace brelmok::db {

// A typed parameter value. Screen text is converted before it gets here
// (see Parametro::setNumeroTela / setDataTela), so binding never guesses.
struct Nulo {};
using Valor = std::variant<Nulo, qint64, double, QString, QByteArray, QDate, QDateTime, bool>;

// Screen conventions of the store: comma decimal, no thousands separator,
// day-first dates. Both throw ErroBanco with a clear text on bad input.
double numeroDeTexto(const QString& texto);
// "dd/MM/yyyy" or "dd/MM/yyyy HH:mm:ss" (also "d/M/yyyy"); returns a QDate for
// the first and a QDateTime for the second.
Valor dataDeTexto(const QString& texto);

}  // namespace brelmok::db
