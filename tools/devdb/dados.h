#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "devdb.h"

namespace brelmok::devdb {

// A day counted from the day the data is loaded: promotions and past
// adjustments stay around "today" whenever the database is created (the
// T-SQL script computes it on the server when it runs).
struct DiaRelativo {
    int dias = 0;
};

struct Nulo {};
using ValorDado = std::variant<Nulo, qint64, double, QString, QByteArray, DiaRelativo>;

// Where the generated rows go: the SQLite file or the T-SQL script.
class Gravador {
public:
    virtual ~Gravador() = default;
    virtual void comecar(const QString& tabela, const QStringList& colunas) = 0;
    virtual void linha(const std::vector<ValorDado>& valores) = 0;
    virtual void terminar() = 0;
};

void gerarDados(Gravador& g, const OpcoesDados& opcoes);

}  // namespace brelmok::devdb
