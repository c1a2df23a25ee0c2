#pragma once

#include "valor.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace brelmok::db {

// What differs between the SQL Server the program speaks to in production and
// the SQLite database used for demo, development and tests. Statements are
// written once, in T-SQL; the SQLite dialect rewrites what SQLite cannot parse.
class Dialeto {
public:
    virtual ~Dialeto() = default;
    virtual bool ehSqlite() const = 0;
    // Text after the rewrite; placeholders (":NAME") are left in place.
    virtual QString traduzir(const QString& sql) const = 0;
    // The value as the driver should receive it.
    virtual QVariant paraDriver(const Valor& v) const = 0;
};

std::unique_ptr<Dialeto> criarDialetoSqlServer();
std::unique_ptr<Dialeto> criarDialetoSqlite();

}  // namespace brelmok::db
