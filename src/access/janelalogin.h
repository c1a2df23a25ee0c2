#pragma once

#include <QString>

class QWidget;

namespace brelmok::common {
class GanchoEnter;
}

namespace brelmok::access {

// What the login dialog asks of the main window. The main window implements
// it; tests may fake it.
class JanelaLogin {
public:
    virtual ~JanelaLogin() = default;
    virtual QWidget* janela() = 0;               // the main window (not the login's parent: it is disabled)
    virtual int& vqtd() = 0;                     // attempt counter, public field of the main window
    virtual void setJanelaHabilitada(bool) = 0;  // the main window's enabled state
    virtual void UltimoLancamento() = 0;         // shows the next adjustment number
    // Hidden edtUsuario / EdtSenha receive the typed user and password; then
    // EdtSenhaExit confirms the operator.
    virtual void setCredenciais(const QString& usuario, const QString& senha) = 0;
    virtual void EdtSenhaExit() = 0;
    virtual void setLogin(const QString& usuarioMaiusculo) = 0;  // edtLogin
    virtual QString usuarioAtual() const = 0;                    // text of the hidden edtUsuario
    virtual void solicitarFechamento() = 0;                      // Esc / "Sair": the main window's closing question
    // The main window's Enter-as-Tab hook, switched off around the login's own
    // boxes; none by default.
    virtual common::GanchoEnter* ganchoEnter() { return nullptr; }
};

}  // namespace brelmok::access
