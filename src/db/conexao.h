#pragma once

#include "dialeto.h"
#include "erro.h"
#include "stringconexao.h"

#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <vector>

namespace brelmok::db {

// The collation of the products' description column on SQL Server.
inline constexpr char kColacaoDescricoes[] =
    "SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Produto') AND name = 'nmProduto'";
// What the program states on such a server where names must match as a person expects.
inline const QString kColacaoSqlServerSemAcento = QStringLiteral("Latin1_General_CI_AI");
// True for a collation that ignores both case and accents (..._CI_AI).
bool colacaoIgnoraAcentos(const QString& colacao);

// Settings of the workstation that the connection needs but the connection
// string does not carry.
struct OpcoesConexao {
    QString driverOdbcSqlServer = QStringLiteral("FreeTDS");  // unixODBC driver name
    // TDS protocol of the SQL Server connection. A fixed version also keeps
    // FreeTDS from falling back to older protocols after a login time-out,
    // a path on which it never returns.
    QString versaoTds = QStringLiteral("7.4");
    int tempoLoginSegundos = 15;    // always set: FreeTDS waits for minutes otherwise
    int esperaBloqueioMs = 10000;   // SQLite busy time-out
};

// One database connection. Not thread-safe: use it on the thread that opened
// it. cancelar() is the exception: it may be called from any thread.
class Consulta;

class Conexao {
public:
    explicit Conexao(OpcoesConexao opcoes = {});
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // The connection string is kept as given; it is never put in an error text.
    void setStringConexao(const QString& texto);
    QString stringConexao() const { return stringConexao_; }

    void abrir();   // throws ErroBanco
    void fechar();
    bool aberta() const;

    const Dialeto& dialeto() const;
    bool ehSqlite() const;
    Backend backend() const { return backend_; }

    // Explicit transactions. On SQLite, BEGIN IMMEDIATE: read-then-write
    // transactions of two workstations must not deadlock on the upgrade.
    void iniciarTransacao();
    void confirmarTransacao();
    void desfazerTransacao();
    bool emTransacao() const { return emTransacao_; }
    // Whether the database itself still holds a transaction open on this
    // connection: false once the engine has ended it on its own (SQL Server
    // after some errors, SQLite's ROLLBACK conflicts). @@TRANCOUNT on SQL
    // Server, sqlite3_get_autocommit on SQLite; over another ODBC driver,
    // what the connection began and has not ended. Throws ErroBanco.
    bool transacaoNoServidor();

    // Stops the statement running on this connection, if any (any thread).
    void cancelar();

    // A link the server dropped. The statement that finds it fails with a
    // message saying so (once); the next statement opens the connection again
    // with the same string first. A transaction open then is gone: it is
    // never resumed, and emTransacao() turns false.
    void marcarPerdida();
    // marcarPerdida, and the error the statement that found the link gone
    // fails with ('causa': what the driver said).
    ErroBanco perdida(const QString& operacao, const QString& causa, const QString& codigo);
    bool perdida() const { return perdida_; }
    // Opens the connection again when it was found lost. Throws ErroBanco
    // (still lost) when the server does not answer.
    void reconectarSePerdida();
    // True from a successful abrir until fechar: a connection found closed
    // in between was dropped, not closed by the program.
    bool deveriaEstarAberta() const { return aberturaPedida_; }
    // Tests: the server ends the link (the connection closes under the program).
    void simularQueda();

    // For the query objects of this layer.
    QSqlDatabase& bancoQt();
    void registrarExecucao(void* handleOdbc);  // nullptr when done
    // True when cancelar() reached the ODBC statement registered last: its
    // failure is a cancel whatever the driver says ("[SQLite]interrupted",
    // HY008...).
    bool execucaoCancelada() const { return cancelado_.load(); }
    void* handleSqlite() const;                // sqlite3*, or nullptr
    // True when text compares without regard to case and accents, as on the
    // store's SQL Server: the collation CI_AI and the folding LIKE are on
    // this connection (Qt's SQLite driver; not over ODBC).
    bool semAcento() const { return semAcento_; }
    // The collation the program states where it compares or orders product
    // names, so that they match without regard to case and accents: the
    // embedded database's own (semAcento), Latin1_General_CI_AI on a SQL
    // Server whose description column regards either, and none otherwise
    // (the server's own collation already ignores both). Learned at abrir.
    const QString& colacaoNomes() const { return colacaoNomes_; }
    // Time limit of an ODBC statement, enforced by cancelling it: not every
    // ODBC driver honours the query time-out attribute.
    void armarPrazo(int segundos);
    bool desarmarPrazo();  // true when the limit was reached
    // Moves the armed limit later: time the statement spent waiting on its
    // reader, not on the server.
    void adiarPrazo(std::chrono::steady_clock::duration d);
    // Replaces any secret of the connection string in a message (ocultarSegredos).
    QString limparSegredos(QString texto) const;
    // Which database this is, for files kept per database: an SQLite file's
    // canonical path; a server's name and its database's. Never a user or a
    // password. Empty when the string names none.
    QString identidadeBanco() const;
    // Query objects drop their prepared statements when the connection closes.
    void registrarConsulta(Consulta* q);
    void removerConsulta(Consulta* q);

private:
    void executarDireto(const QString& sql, const QString& operacao);
    void autocommitOdbc();  // back to one transaction per statement

    OpcoesConexao opcoes_;
    QString stringConexao_;
    QString nomeQt_;
    QSqlDatabase db_;
    Backend backend_ = Backend::Sqlite;
    std::unique_ptr<Dialeto> dialeto_;
    bool emTransacao_ = false;
    std::atomic<void*> stmtAtivo_{nullptr};
    std::atomic<bool> cancelado_{false};
    std::atomic<void*> sqlite_{nullptr};
    bool semAcento_ = false;
    QString colacaoNomes_;
    bool perdida_ = false;
    bool aberturaPedida_ = false;
    std::vector<Consulta*> consultas_;

    std::mutex mxPrazo_;
    std::condition_variable cvPrazo_;
    bool prazoArmado_ = false;
    bool encerrarVigia_ = false;
    std::chrono::steady_clock::time_point prazo_;
    std::atomic<bool> prazoEstourou_{false};
    std::thread vigia_;
};

}  // namespace brelmok::db
