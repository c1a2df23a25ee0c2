#pragma once
// Every table and column the program reads or writes in the shared
// database, with the type it expects and the indexes its lookups need,
// described once: the development databases are made from it and the
// pre-flight check of a store's database holds it against the real one.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

namespace brelmok::db {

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

class Conexao;

// A column as a database has it, typed by its driver.
struct ColunaEncontrada {
    QString nome;
    QMetaType tipo;
};
// The columns of a table on this connection (none read). Throws ErroBanco
// when the table cannot be read (missing, or not granted).
std::vector<ColunaEncontrada> colunasDaTabela(Conexao& c, const QString& tabela);
// Whether a column the driver types so holds what the program keeps there.
// SQLite keeps days as text. An unknown type is given the benefit of the doubt.
bool tipoCompativel(Tipo esperado, QMetaType encontrado, bool sqlite);
// The type in a few words, for a person: "número", "texto", "data", "bytes".
QString nomeTipo(Tipo t);

}  // namespace brelmok::db
