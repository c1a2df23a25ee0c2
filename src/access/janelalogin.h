#pragma once

#include <QString>

class QWidget;

namespace brelmok::access {

// What the login dialog asks of the main window. The main window implements
// it; tests may fake it.
class JanelaLogin {
public:
    virtual ~JanelaLogin() = default;
    virtual QWidget* janela() = 0;                   // owner of the dialogs
    virtual int& vqtd() = 0;                         // attempt counter, public field of the main window
    virtual void setJanelaHabilitada(bool) = 0;      // the main window's enabled state
    virtual void UltimoLancamento() = 0;             // shows the next adjustment number
    // Hidden edtUsuario / EdtSenha receive the typed user and password; then
    // EdtSenhaExit confirms the operator.
    virtual void setCredenciais(const QString& usuario, const QString& senha) = 0;
    virtual void EdtSenhaExit() = 0;
    virtual void setLogin(const QString& usuarioMaiusculo) = 0;  // edtLogin
    virtual QString usuarioAtual() const = 0;        // text of the hidden edtUsuario
    virtual void solicitarFechamento() = 0;          // Esc / "Sair": the main window's closing question
};

}  // namespace brelmok::access
