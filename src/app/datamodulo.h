#pragma once

#include "db/conexao.h"
#include "db/consulta.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

class QThread;

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::app {

// The data module: the program's connections, its two standing queries and
// the update timer. One instance, created before the main window and alive
// until the program ends.
//
// Threads: Conexao and ADOQuery1 belong to the user-interface thread.
// ConexaoThread and adoThread belong to the update worker: a Qt SQL connection
// may be used only on the thread that opened it, so ConexaoThread stays closed
// here and the worker copies the connection string of Conexao into it and
// opens it on its own thread, and closes it when its check ends (each tick has
// a thread of its own). ConexaoThread.cancelar() may be called from any
// thread (the closing of the main window does).
class TDModulo : public QObject {
    Q_OBJECT
public:
    // Creates the worker of one timer tick; it is started at once and deleted
    // when it finishes. None until the start-up sets it (a null worker is no
    // worker).
    using FabricaAtualizacao = std::function<QThread*()>;

    explicit TDModulo(const db::OpcoesConexao& opcoes = {}, QObject* parent = nullptr);
    ~TDModulo() override;

    // The workstation's connection options: the ODBC driver for SQL Server is
    // key "DriverOdbc" of section "BRELMOK" of Vostrel.ini ("FreeTDS" by default).
    static db::OpcoesConexao opcoesEstacao(const QString& pastaExecutavel);

    db::Conexao Conexao;        // every statement and transaction of the screens
    db::Conexao ConexaoThread;  // the update worker's; closed until it opens it
    db::Consulta ADOQuery1;     // short lookups on Conexao
    db::Consulta adoThread;     // the update worker's query, no time limit
    QTimer tmrAtualizacao;      // 60 s unless the workstation sets it, running from creation

    void setFabricaAtualizacao(FabricaAtualizacao fabrica) { fabrica_ = std::move(fabrica); }
    // Where an error of a timer tick is shown; the timer goes on either way.
    void setPlataforma(plataforma::Plataforma* plataforma) { plataforma_ = plataforma; }

    // Timer handler: starts a new update worker. It neither stops the timer
    // nor checks for a worker already running; the worker does that.
    void tmrAtualizacaoTimer();

    // Set when the module starts going away: a worker waiting for the main
    // thread gives up instead of holding the exit. Any thread.
    bool encerrando() const { return encerrando_.load(); }
    // One check at a time: a tick that comes while a check still runs (a slow
    // server) starts a worker that finds this taken and ends at once.
    bool iniciarVerificacao() { return !verificando_.exchange(true); }
    void terminarVerificacao() { verificando_ = false; }

    // What the update checks of this run remember: the versions installed
    // (each at most once a run) and the log lines already written (each said
    // once). Touched only by the worker holding the check.
    struct MemoriaAtualizacao {
        QSet<QString> instaladas;
        QSet<QString> avisos;
    };
    MemoriaAtualizacao& memoriaAtualizacao() { return memoria_; }

private:
    MemoriaAtualizacao memoria_;
    std::atomic<bool> encerrando_{false};
    std::atomic<bool> verificando_{false};
    FabricaAtualizacao fabrica_;
    plataforma::Plataforma* plataforma_ = nullptr;
};

}  // namespace brelmok::app
