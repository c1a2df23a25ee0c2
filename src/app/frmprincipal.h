#pragma once

#include "conexaoconfig.h"
#include "inicializacao.h"

#include <QMainWindow>
#include <QTimeZone>
#include <functional>

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::app {

class TDModulo;

// The program's main window (single instance frmSaida). For now the frame of
// the start: caption, connection, workstation settings, server clock, closing.
class TfrmSaida : public QMainWindow {
    Q_OBJECT
public:
    static constexpr char kLegendaDesenho[] = "Brelmok versão 2.1";
    static constexpr char kPerguntaSair[] = "Deseja realmente sair do sistema?";

    TfrmSaida(TDModulo& dmodulo, plataforma::Plataforma& plataforma, QWidget* parent = nullptr);

    // The creation steps, in order. EncerrarPrograma when the connection could
    // not be made (the user was told; nothing after it ran). An error of a
    // later step is shown with its own text, the remaining steps are skipped,
    // and the start goes on.
    ResultadoConexao FormCreate(EditorConexao& editor, const QString& pastaExecutavel);

    // Sets the workstation clock to the server's local date and time, turned
    // into universal time by the zone's rules. Not on an SQLite database; a
    // refusal is silent.
    void ajustarRelogioSistema(const QDate& dia, const QTime& hora,
                               const QTimeZone& zona = QTimeZone::systemTimeZone());

    const ConfiguracaoLocal& configuracaoLocal() const { return configuracaoLocal_; }

    // What ends the application after a Yes to the closing question.
    void setAoEncerrar(std::function<void()> f) { aoEncerrar_ = std::move(f); }

protected:
    // Creation steps after the connection.
    virtual void lerConfiguracoes(const QString& pastaExecutavel);  // Vostrel.ini
    virtual void ajustarRelogioServidor();                          // server clock
    virtual void prepararTela() {}  // lists, configuration, product lists: the main window's own work

    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery

    TDModulo& DModulo;
    plataforma::Plataforma& plataforma_;

private:
    ConfiguracaoLocal configuracaoLocal_;
    std::function<void()> aoEncerrar_;
};

}  // namespace brelmok::app
