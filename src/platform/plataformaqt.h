#pragma once

#include <QMessageBox>
#include <memory>

#include "plataforma.h"

namespace brelmok::plataforma {

// Turns a file filter written as description/pattern pairs separated by "|"
// ("Arquivo Texto (*.txt)|*.txt|Todos (*.*)|*.*") into Qt's form
// ("Arquivo Texto (*.txt);;Todos (*)"). Patterns separated by ";" become
// blank-separated; "*.*" becomes "*" (on Linux "*.*" would skip names without
// a dot). A text without "|" is taken as Qt's form already and returned as is.
QString filtroQt(const QString& filtro);

// The real desktop: Qt Widgets dialogs, the system clock, the network.
//
// Threads: the dialogs and the beep may be called from any thread; off the
// user-interface thread the call waits until the user-interface thread has
// shown and closed the dialog (that thread must not be waiting for the caller).
// buscarUrl runs on the calling thread with an event loop of its own.
class PlataformaQt : public Plataforma {
public:
    // Takes the executable's path at construction: once a self-update has
    // moved the running file aside, the process's own link would name the old
    // file, while the version must be read from the file now at that path.
    PlataformaQt();

    Botao mostrar(const Caixa& caixa, QWidget* dono = nullptr) override;
    QString entrada(const QString& titulo, const QString& rotulo, const QString& proposta, QWidget* dono = nullptr) override;
    QString abrirArquivo(const FiltroArquivo& f, QWidget* dono = nullptr) override;
    QString salvarArquivo(const FiltroArquivo& f, QWidget* dono = nullptr) override;
    bool escolherImpressora(QPrinter& impressora, QWidget* dono = nullptr) override;
    void bipe() override;
    bool ajustarRelogio(const QDateTime& utc) override;
    QDateTime agora() const override;
    QString nomeComputador() const override;
    QString versaoPrograma() const override;
    QString caminhoExecutavel() const override;
    QString pastaExecutavel() const override;
    QString pastaDados() const override;
    RespostaHttp buscarUrl(const QUrl& url, qint64 limiteBytes, int tempoMs) override;

    // The message box mostrar() runs, built but not shown: icon, buttons with
    // their captions, default button, caption (the application's name when the
    // box has none), plain text. Parent: dono, or the active window.
    static std::unique_ptr<QMessageBox> construirCaixa(const Caixa& caixa, QWidget* dono = nullptr);
    // The answer for the button a box was closed with (Nenhum when unknown).
    static Botao botaoDe(QMessageBox::StandardButton b);
    static QMessageBox::StandardButton botaoQt(Botao b);

private:
    QString caminho_;
    QString pasta_;
};

}  // namespace brelmok::plataforma
