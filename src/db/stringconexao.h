#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace brelmok::db {

enum class Backend { SqlServer, Sqlite, OdbcGenerico };

// An ADO-style connection string: "key=value;key=value". Keys match without
// regard to case; the order and spelling of the original are kept.
class StringConexao {
public:
    StringConexao() = default;
    explicit StringConexao(const QString& texto);

    QString valor(const QString& chave) const;
    bool contem(const QString& chave) const;
    void definir(const QString& chave, const QString& valor);
    QString texto() const;
    const std::vector<std::pair<QString, QString>>& pares() const { return pares_; }

    // Which backend the provider names; throws ErroBanco for an unknown one.
    Backend backend() const;
    // True when the database behind it is an SQLite file (embedded provider,
    // or generic ODBC with an SQLite driver).
    bool ehSqlite() const;

private:
    std::vector<std::pair<QString, QString>> pares_;
};

}  // namespace brelmok::db
