#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/esquema.h"

namespace brelmok::devdb {

struct OpcoesDados {
    // 0: the demo data set; otherwise this many generated products (benchmarks).
    int produtos = 0;
    unsigned semente = 1;
    // T-SQL: text columns made accent-sensitive (Latin1_General_CI_AS), as
    // many stores' servers are; otherwise they take the database's default.
    bool sensivelAcentos = false;
};

// Creates (replacing) an SQLite development database: every table and column
// the program uses, text compared without regard to case, and the data.
// The file is left in rollback-journal mode (no -wal side file), so it can be
// copied as soon as this returns. Throws std::runtime_error on failure.
void criarBancoSqlite(const QString& arquivo, const OpcoesDados& opcoes = {});

// The same database as a T-SQL script for a SQL Server development database,
// including the product-list procedure.
QString scriptSqlServer(const OpcoesDados& opcoes = {});

// ---- Both DDL texts are generated from the schema (db/esquema.h). ----

using db::Coluna;
using db::esquema;
using db::Indice;
using db::Tabela;
using db::Tipo;

QString ddlSqlite();
QString ddlSqlServer(bool sensivelAcentos = false);  // tables and indexes only, no procedure

// The body of VOS_ListaProdutosTAVO for SQL Server (CREATE PROCEDURE ...).
QString procedimentoSqlServer();

// Password encoding of the demo users. It must give exactly what the
// program's CodificaSenha gives in mode "C": offset base 5, one more per
// character, at most six characters.
QString codificarSenhaDemo(const QString& senha);

}  // namespace brelmok::devdb
