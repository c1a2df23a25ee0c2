// Shows the login and the change-password dialogs on a real display, filled as
// an operator would have them, and saves their pictures for a person to look
// at: each dialog grabbed by Qt, and the whole screen through ImageMagick.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" retrato_acesso <pasta>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QThread>
#include <cstdio>

#include "access/frmalterasenha.h"
#include "access/pedesenh.h"
#include "acessoteste.h"

using namespace brelmok;

namespace {

void assentar() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
}

void retratar(QWidget& w, const QDir& pasta, const QString& nome) {
    assentar();
    w.grab().save(pasta.filePath(nome + QStringLiteral(".png")));
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), pasta.filePath(nome + QStringLiteral("-tela.png"))});
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brelmok"));
    if (argc < 2) {
        std::fprintf(stderr, "uso: retrato_acesso <pasta>\n");
        return 2;
    }
    const QDir pasta(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(pasta.path());

    teste::Ambiente a;
    a.plataforma.setCaminhoExecutavel(QCoreApplication::applicationFilePath());

    // Stands in for the disabled main window behind the login.
    QMainWindow principal;
    principal.setWindowTitle(QStringLiteral("Brelmok"));
    principal.resize(1100, 700);
    principal.setEnabled(false);
    principal.show();

    access::TFrmPedeSenha login(a.ctx, a.principal);
    login.setAoTerminar([] {});
    login.show();
    login.activateWindow();
    retratar(login, pasta, QStringLiteral("login-vazio"));

    login.findChild<QComboBox*>(QStringLiteral("editUsuario"))->setEditText(QStringLiteral("MARIA"));
    auto* senha = login.findChild<QLineEdit*>(QStringLiteral("EditSenha"));
    senha->setText(QStringLiteral("123456"));
    senha->setFocus();
    auto* link = login.findChild<QLabel*>(QStringLiteral("LblAlterar"));
    QEnterEvent entrada(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(link, &entrada);  // the pointer over the link: it glows
    retratar(login, pasta, QStringLiteral("login"));

    access::TFormAlteraSenha troca(a.ctx, &login);
    troca.show();
    troca.activateWindow();
    troca.findChild<QComboBox*>(QStringLiteral("CbxFun"))->setEditText(QStringLiteral("MARIA"));
    troca.findChild<QLineEdit*>(QStringLiteral("EdtAtual"))->setText(QStringLiteral("1234"));
    troca.findChild<QLineEdit*>(QStringLiteral("EdtNova"))->setText(QStringLiteral("abc12"));
    troca.findChild<QLineEdit*>(QStringLiteral("EdtConfirma"))->setText(QStringLiteral("abc12"));
    retratar(troca, pasta, QStringLiteral("alterasenha"));
    for (const char* t : {"abc", "abcde"}) {
        troca.findChild<QLineEdit*>(QStringLiteral("EdtNova"))->setText(QString::fromLatin1(t));
        assentar();
        troca.grab().save(pasta.filePath(QStringLiteral("alterasenha-%1.png").arg(QString::fromLatin1(t))));
    }
    return 0;
}
