#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace brelmok::common {
struct Contexto;
class GanchoEnter;
}  // namespace brelmok::common

namespace brelmok::access {

// Change of password, opened modally from the login dialog's "Alterar Senha":
//
//     TFormAlteraSenha troca(contexto, loginDialog);
//     connect(&troca, &TFormAlteraSenha::senhaGravada, ...);
//     troca.exec();
//
// The constructor fills the user list (database errors reach the caller).
// gancho: the main window's Enter-as-Tab hook, if any; it is off while a
// refusal is shown, so the Enter that answers the box does not carry the
// focus past the field the refusal points at.
// "&Salvar" refuses with one of six warnings ("Atenção") and stays open, or
// replaces the password (Senha and the user's Permissao rows, one
// transaction), emits senhaGravada with the user name and closes (Accepted).
// A failure of that update closes the dialog too and is then shown by the
// default error report. Esc and "Sair" close it (Rejected).
class TFormAlteraSenha : public QDialog {
    Q_OBJECT
public:
    explicit TFormAlteraSenha(common::Contexto& contexto, QWidget* parent = nullptr, common::GanchoEnter* gancho = nullptr);
    ~TFormAlteraSenha() override;

    // Rates the new password: "", "Fraca", "Média" or "Forte", written to
    // lblSenha and shown by the three slots of the strength bar.
    QString AvaliaSenha(const QString& texto);

    void BtnMdImprimirClick();
    void Cancelar1Click();

signals:
    void senhaGravada(const QString& usuario);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void montarTela();
    void FormCreate();
    void recusar(const QString& texto, QWidget* foco);

    common::Contexto& ctx_;
    common::GanchoEnter* gancho_;
    int baseSenha_;
    bool centrado_ = false;

    QLabel* Label6 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CbxFun = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EdtAtual = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EdtNova = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EdtConfirma = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* imgBaixa = nullptr;
    QLabel* imgNormal = nullptr;
    QLabel* imgAlta = nullptr;
    QLabel* imgTransparente = nullptr;
    QLabel* lblSenha = nullptr;
    QPushButton* BtnMdImprimir = nullptr;
    QLabel* Label5 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Cancelar1 = nullptr;
};

}  // namespace brelmok::access
