#pragma once
// One statement as the ODBC path sends it to SQL Server, as a file of the T-SQL
// check: "-- nome:" lines naming who sends it, "-- @Pn = :NAME" lines, then
// the text with the placeholders as FreeTDS sends them (@P1, @P2, ... in
// order of appearance).

#include <QString>
#include <QStringList>

#include "db/consulta.h"
#include "db/dialeto.h"

namespace brelmok::teste {

inline QString arquivoComandoTsql(const QStringList& nomes, const QString& sql) {
    static const auto sqlServer = db::criarDialetoSqlServer();
    QStringList params;
    const QString texto =
        db::textoDriver(sqlServer->traduzir(sql), &params, [](int i) { return QStringLiteral("@P%1").arg(i + 1); });
    QString s;
    for (const QString& nome : nomes) s += QStringLiteral("-- nome: %1\n").arg(nome);
    for (int i = 0; i < params.size(); ++i) s += QStringLiteral("-- @P%1 = :%2\n").arg(i + 1).arg(params[i]);
    return s + texto + QLatin1Char('\n');
}

}  // namespace brelmok::teste
