#pragma once
// The pre-flight check of a store's database, for its IT before the program
// is rolled out: whether the program can work there, one line per item, in
// Portuguese. Reads only: what it writes runs inside a transaction that is
// rolled back, on no row.

#include <QString>
#include <QStringList>
#include <vector>

namespace brelmok::db {
class Conexao;
}

namespace brelmok::app {

struct ItemVerificacao {
    enum class Situacao { Ok, Aviso, Falha };
    Situacao situacao = Situacao::Ok;
    QString texto;
};

struct Verificacao {
    std::vector<ItemVerificacao> itens;
    int falhas() const;
    bool podeTrabalhar() const { return falhas() == 0; }
    // Every item on a line of its own ("[ok] ...", "[aviso] ...", "[falha] ..."),
    // then the conclusion.
    QString texto() const;
};

// Every table and column the program reads or writes, with a compatible
// type; the product-list procedure and the columns of its answer; the right
// to write each table the program writes; how product names compare; the
// server's version and language; the indexes the lookups need.
Verificacao verificarBanco(db::Conexao& conexao);

// The statements the check sends to SQL Server (its own, beside the
// product-list procedure's call), for the T-SQL grammar check.
QStringList comandosVerificacaoSqlServer();

// "--verificar-banco": the check of the database of the connection file in
// 'pastaPrograma' (with the workstation's ODBC settings), written to 'saida';
// 0 when the program can work there, 1 when it cannot (or cannot connect).
int verificarBancoDaEstacao(const QString& pastaPrograma, QString& saida);

}  // namespace brelmok::app
