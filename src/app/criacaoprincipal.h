#pragma once

#include "conexaoconfig.h"
#include "inicializacao.h"

#include <QTimeZone>

namespace brelmok::adjust {
class TfrmSaida;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::app {

class TDModulo;

// The main window's creation as the start-up runs it: the caption with the
// version, the connection, the workstation settings and the server clock,
// then the window's own steps (adjust::TfrmSaida::FormCreate).
class CriacaoPrincipal {
public:
    CriacaoPrincipal(TDModulo& dmodulo, plataforma::Plataforma& plataforma);
    virtual ~CriacaoPrincipal() = default;

    // EncerrarPrograma when the connection could not be made (the user was
    // told; nothing after it ran). An error of a later step is shown with its
    // own text, the remaining steps are skipped, and the start goes on.
    ResultadoConexao FormCreate(adjust::TfrmSaida& frmSaida, EditorConexao& editor, const QString& pastaExecutavel);

    // Sets the workstation clock to the server's local date and time, turned
    // into universal time by the zone's rules. Not on an SQLite database; a
    // refusal is silent.
    void ajustarRelogioSistema(const QDate& dia, const QTime& hora, const QTimeZone& zona = QTimeZone::systemTimeZone());

    const ConfiguracaoLocal& configuracaoLocal() const { return configuracaoLocal_; }

protected:
    virtual void lerConfiguracoes(const QString& pastaExecutavel);  // Vostrel.ini
    virtual void ajustarRelogioServidor();                          // server clock
    virtual void prepararTela(adjust::TfrmSaida& frmSaida);         // the window's own steps

    TDModulo& DModulo;
    plataforma::Plataforma& plataforma_;

private:
    ConfiguracaoLocal configuracaoLocal_;
};

// What the closing of the main window does with the data module: a Yes stops
// the update worker's statement without waiting for it, then the application
// quits.
void ligarJanelaAoModulo(adjust::TfrmSaida& frmSaida, TDModulo& dmodulo);

}  // namespace brelmok::app
