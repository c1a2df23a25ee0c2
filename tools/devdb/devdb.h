#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace brelmok::devdb {

struct OpcoesDados {
    // 0: the demo data set; otherwise this many generated products (benchmarks).
    int produtos = 0;
    unsigned semente = 1;
};

// Creates (replacing) an SQLite development database: every table and column
// the program uses, text compared without regard to case, and the data.
// The file is left in rollback-journal mode (no -wal side file), so it can be
// copied as soon as this returns. Throws std::runtime_error on failure.
void criarBancoSqlite(const QString& arquivo, const OpcoesDados& opcoes = {});

// The same database as a T-SQL script for a SQL Server development database,
// including the product-list procedure.
QString scriptSqlServer(const OpcoesDados& opcoes = {});

// ---- The schema, described once; both DDL texts are generated from it. ----

enum class Tipo {
    Inteiro,   // int
    Pequeno,   // smallint
    Texto,     // varchar(tamanho); tamanho 0 = varchar(max)
    Flag,      // char(1)
    Real,      // float
    Numero,    // numeric(15,4)
    Dinheiro,  // money
    Data,      // a day (SQLite: 'yyyy-MM-dd')
    Logico,    // bit (SQLite: 0/1)
    Bytes,     // varbinary(max)
};

struct Coluna {
    QString nome;
    Tipo tipo;
    int tamanho = 0;
};

struct Indice {
    QStringList colunas;
    bool unico = false;
};

struct Tabela {
    QString nome;
    std::vector<Coluna> colunas;
    QStringList chavePrimaria;
    std::vector<Indice> indices;
};

const std::vector<Tabela>& esquema();
QString ddlSqlite();
QString ddlSqlServer();  // tables and indexes only, no procedure

// The body of VOS_ListaProdutosTAVO for SQL Server (CREATE PROCEDURE ...).
QString procedimentoSqlServer();

// Password encoding of the demo users. It must give exactly what the
// program's CodificaSenha gives in mode "C": offset base 5, one more per
// character, at most six characters.
QString codificarSenhaDemo(const QString& senha);

}  // namespace brelmok::devdb
