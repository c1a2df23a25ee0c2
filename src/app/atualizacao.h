#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::app {

class TDModulo;

// The update-check worker: one short-lived thread per timer tick, on the
// data module's ConexaoThread and adoThread. It switches the timer off for
// the check and on again after it; a failure other than a refused download
// ends the check silently and leaves the timer off for the rest of the run.
// Its two messages are shown on the main thread while it waits; it stops
// waiting when the program is closing (TDModulo::encerrando).
class TAtualizacao : public QThread {
    Q_OBJECT
public:
    struct Ambiente {
        QString executavel;        // the running program's file
        QString tituloAplicacao;   // gives the system code
        QByteArray chavePublica;   // trusted key of downloads and of what is published; empty: none
        std::function<void(const QString&)> log;  // any thread
        qint64 limiteBytes = 0;    // largest download read; 0: the default
    };
    TAtualizacao(TDModulo& modulo, plataforma::Plataforma* plataforma, Ambiente ambiente);

protected:
    void run() override;  // Execute

private:
    // Runs f on the main thread and waits for it, unless the program closes.
    void noPrincipal(const std::function<void()>& f);
    void instalar(const QString& caminho, const QByteArray& dsBinary, const QString& versaoBanco, const QString& atual,
                  int codigo);
    QByteArray conteudoPublicado(const QString& caminho, const QByteArray& executavel, const QString& versao,
                                 int codigo) const;

    TDModulo& modulo_;
    plataforma::Plataforma* plataforma_;
    Ambiente ambiente_;
};

}  // namespace brelmok::app
