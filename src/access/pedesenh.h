#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>

#include "common/configuracaoestacao.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;

namespace brelmok::common {
struct Contexto;
}

namespace brelmok::access {

class JanelaLogin;

// "Alterar Senha": a label that acts as a link and glows while the pointer is
// over it.
class RotuloLink : public QLabel {
    Q_OBJECT
public:
    explicit RotuloLink(const QString& texto, QWidget* parent = nullptr);
    bool brilhando() const { return brilho_; }

signals:
    void clicado();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setBrilho(bool b);
    bool brilho_ = false;
};

// The login dialog. Created by the start-up and by the main window's
// ExibeLogin, shown modally over the disabled main window:
//
//     auto* dlg = new access::TFrmPedeSenha(contexto, janelaLogin);
//     dlg->exec();
//     dlg->deleteLater();   // never delete it from inside one of its calls
//
// The constructor fills the user list (FormCreate) and puts the main window's
// current user name into editUsuario. A successful login closes the dialog
// (Accepted) and then hands over to the main window: setCredenciais,
// EdtSenhaExit, setLogin. After EdtSenhaExit the dialog touches none of its
// own members, so the main window may schedule a new login from there.
// Esc and "Sair" ask the main window to close (solicitarFechamento); the
// dialog itself stays open. The attempt limit shows its error, closes the
// dialog (Rejected) and calls the termination hook.
//
// Database errors of FormCreate reach the caller; those of a login attempt
// are shown by the default error report and the dialog stays.
class TFrmPedeSenha : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLimiteTentativas = 9999;

    TFrmPedeSenha(common::Contexto& contexto, JanelaLogin& principal);
    ~TFrmPedeSenha() override;

    // What ends the program at the attempt limit. Default: the application's
    // event loops are left as soon as they run (also when the dialog was shown
    // before the main loop started).
    void setAoTerminar(std::function<void()> f) { aoTerminar_ = std::move(f); }

    // ExibeLogin: the user name shown when the dialog opens.
    void setUsuario(const QString& usuario);

    // Called by the change-password dialog after a save.
    void senhaAlterada(const QString& usuario);

    // Handlers, public for the main window's tests and the screenshots.
    void FormActivate();
    void EditSenhaKeyPress();  // the Enter key
    void ValidaLogin();
    void LblAlterarClick();
    void Cancelar1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    void montarTela();
    void encerrar(int resultado);  // closes the dialog for good

    common::Contexto& ctx_;
    JanelaLogin& principal_;
    common::ConfiguracaoEstacao estacao_;
    std::function<void()> aoTerminar_;
    bool ativado_ = false;
    bool verificando_ = false;
    bool encerrando_ = false;

    QLabel* Label6 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* editUsuario = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditSenha = nullptr;
    RotuloLink* LblAlterar = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LblData = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Cancelar1 = nullptr;
};

}  // namespace brelmok::access
