#pragma once
// The SQL Server the tests also run on when one is given: the environment
// variable BRELMOK_TESTE_SQLSERVER holds an ODBC connection string for
// FreeTDS, e.g.
//   Driver=FreeTDS;Server=127.0.0.1;Port=1433;UID=sa;PWD=...;TDS_Version=7.4
// The first use makes this run's own database on that server (a unique
// name) from the development script, and it is dropped when the program
// ends. The program reaches it as the store's workstations do: a SQL Server
// provider string, the ODBC driver and TDS version as workstation settings.

#include <QString>

#include "db/conexao.h"

namespace brelmok::teste {

class ServidorTeste {
public:
    // The server, or nullptr when the variable is unset. Throws
    // std::runtime_error when it is set but the database cannot be made.
    static ServidorTeste* obter();
    // Why a case that needs the server is skipped.
    static QString semServidor();

    QString stringConexao() const;  // Provider=SQLOLEDB.1;... to this run's database
    db::OpcoesConexao opcoes() const;
    const QString& banco() const { return banco_; }
    // The development script's tables, procedure and rows made again: a
    // case's fresh start, far cheaper than a database of its own.
    // 'sensivelAcentos': text columns accent-sensitive (Latin1_General_CI_AS).
    void reiniciarDados(bool sensivelAcentos = false);

private:
    ServidorTeste() = default;
    static ServidorTeste* preparar();
    QString servidor_, porta_, usuario_, senha_, driver_, versaoTds_;
    QString banco_;
    QString string(const QString& banco) const;
    void executarLotes(db::Conexao& c, const QString& script);
    friend void apagarBancoDoServidor();
};

// Skips the test, saying why, when no server is named.
#define BRELMOK_PEDE_SQLSERVER()                                                                  \
    do {                                                                                          \
        if (!::brelmok::teste::ServidorTeste::obter())                                            \
            GTEST_SKIP() << ::brelmok::teste::ServidorTeste::semServidor().toStdString();         \
    } while (false)

}  // namespace brelmok::teste
