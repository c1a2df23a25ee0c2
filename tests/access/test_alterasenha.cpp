// The change of password: the strength bar, the six refusals, a saved change
// that the next login accepts with the user's rights, and the way back to the
// login dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "access/frmalterasenha.h"
#include "access/pedesenh.h"
#include "acessoteste.h"

using namespace brelmok;
using access::TFormAlteraSenha;
using access::TFrmPedeSenha;
using plataforma::TipoMensagem;

namespace {

// A missing label gives a null image, and two null images compare equal. The tests must therefore
// first make sure their reference pictures differ.
QImage imagem(const QWidget* dialogo, const char* nome) {
    const auto* l = dialogo->findChild<QLabel*>(QString::fromLatin1(nome));
    return l ? l->pixmap().toImage() : QImage();
}

// What to type in the four fields, in tab order. The texts are UTF-8.
struct Campos {
    const char* usuario;
    const char* atual;
    const char* nova;
    const char* confirma;
};

QString senhaDaMaria(teste::Ambiente& a, const QString& tabela) {
    // The distinct values of the user's rows are joined into one text. Rows that agree give a
    // single password; two different ones give "x,y", which equals no single encoded password, so
    // one comparison covers the user's rows together.
    return a.valor(QStringLiteral("select group_concat(distinct dsSenha) from %1 where dsNome = 'MARIA'").arg(tabela));
}

// A login of MARIA with this password, as far as the login dialog decides it.
bool mariaEntra(teste::Ambiente& a, const QString& senha) {
    // Earlier boxes are dropped, so the empty list checked at the end speaks for this attempt
    // alone.
    a.plataforma.limpar();
    TFrmPedeSenha login(a.ctx, a.principal);
    login.setAoTerminar([] {});
    login.show();
    login.findChild<QComboBox*>(QStringLiteral("editUsuario"))->setEditText(QStringLiteral("MARIA"));
    login.findChild<QLineEdit*>(QStringLiteral("EditSenha"))->setText(senha);
    // Validation is called directly, without keys. A login counts as accepted when the dialog has
    // closed and no box was shown.
    login.ValidaLogin();
    return !login.isVisible() && a.plataforma.caixas().isEmpty();
}

// Acts on a modal window once it shows (it runs its own event loop).
void quandoAparecer(std::function<QWidget*()> achar, std::function<void(QWidget*)> agir) {
    // The timer has no parent and frees itself on both ways out. Its lambda copies the two
    // functions, since it runs after this call has returned.
    auto* t = new QTimer;
    // Counts the looks that found nothing, shared so the lambda can change it. The 2001st gives
    // up, about ten seconds at 5 ms each.
    auto voltas = std::make_shared<int>(0);
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [=] {
        QWidget* w = achar();
        if (w && w->isVisible()) {
            // Stopped before agir runs: acting on the window may process events, and a running
            // timer would then act on it twice.
            t->stop();
            t->deleteLater();
            agir(w);
        } else if (++*voltas > 2000) {  // never came: leave the test to fail on its checks
            t->stop();
            t->deleteLater();
        }
    });
    t->start();
}

// Each test gets a new fixture, hence its own database and an empty gravados, where abrir's
// dialogs leave the users they signal.
class AlteraSenha : public ::testing::Test {
protected:
    // The dialog is shown without exec, so the test goes on while it is open. The caller owns it,
    // and a local one is destroyed before the fixture's database.
    std::unique_ptr<TFormAlteraSenha> abrir() {
        auto d = std::make_unique<TFormAlteraSenha>(a.ctx, nullptr, &a.gancho);
        QObject::connect(d.get(), &TFormAlteraSenha::senhaGravada, [this](const QString& u) { gravados << u; });
        d->show();
        return d;
    }
    template <class T>
    static T* campo(QWidget& d, const char* nome) {
        // Null when no child has that type and name, so a renamed control must be renamed here
        // too.
        return d.findChild<T*>(QString::fromLatin1(nome));
    }
    static void preencher(TFormAlteraSenha& d, const Campos& c) {
        // The texts are set directly, with no key events; the strength test types its password
        // instead.
        campo<QComboBox>(d, "CbxFun")->setEditText(QString::fromUtf8(c.usuario));
        campo<QLineEdit>(d, "EdtAtual")->setText(QString::fromUtf8(c.atual));
        campo<QLineEdit>(d, "EdtNova")->setText(QString::fromUtf8(c.nova));
        campo<QLineEdit>(d, "EdtConfirma")->setText(QString::fromUtf8(c.confirma));
    }
    static void salvar(TFormAlteraSenha& d) {
        auto* b = campo<QPushButton>(d, "BtnMdImprimir");
        // The save goes through the keyboard, with Return on the focused button.
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
    }
    QString senhaDe(const QString& tabela) { return senhaDaMaria(a, tabela); }

    teste::Ambiente a;
    QStringList gravados;
};

TEST_F(AlteraSenha, ControlesEOrdemDeTabulacao) {
    const auto d = abrir();
    EXPECT_EQ(d->windowTitle(), "Alterar Senha");
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    QStringList itens;
    auto* usuarios = campo<QComboBox>(*d, "CbxFun");
    for (int i = 0; i < usuarios->count(); ++i) itens << usuarios->itemText(i);
    EXPECT_EQ(itens, QStringList({"ADM", "ANA", "JOAO", "MARIA", "PEDRO"}));
    // The list is filled but no user is chosen beforehand.
    EXPECT_TRUE(usuarios->currentText().isEmpty());
    EXPECT_TRUE(usuarios->isEditable());

    const std::pair<const char*, const char*> senhas[] = {
        {"EdtAtual", "Digite a senha atual a ser alterada"},
        {"EdtNova", "Para uma maior segurança, mesclar letras e números."},
        {"EdtConfirma", "Confirme a nova senha"},
    };
    for (auto [nome, dica] : senhas) {
        const auto* e = campo<QLineEdit>(*d, nome);
        ASSERT_NE(e, nullptr) << nome;
        EXPECT_EQ(e->maxLength(), 6) << nome;
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << nome;
        EXPECT_EQ(e->toolTip(), QString::fromUtf8(dica)) << nome;
    }
    const std::pair<const char*, const char*> rotulos[] = {
        {"Label6", "Troca de Senha"}, {"Label1", "Usuário"},         {"Label2", "Senha Atual"},
        {"Label3", "Nova Senha"},     {"Label4", "Confirmar Senha"}, {"Label5", "Pressione ESC para Sair."},
    };
    for (auto [nome, texto] : rotulos) {
        const auto* l = campo<QLabel>(*d, nome);
        ASSERT_NE(l, nullptr) << nome;
        EXPECT_EQ(l->text(), QString::fromUtf8(texto)) << nome;
        // The whole label must lie inside the dialog, so a text that outgrows the window fails
        // here.
        EXPECT_TRUE(d->rect().contains(l->geometry())) << nome << " cut by the border";
    }
    EXPECT_EQ(campo<QPushButton>(*d, "BtnMdImprimir")->text(), "&Salvar");
    EXPECT_FALSE(campo<QLabel>(*d, "lblSenha")->isVisible());

    // The first name is repeated at the end to check that Tab wraps around: five presses visit the
    // other four controls and come back to the user.
    const char* ordem[] = {"CbxFun", "EdtAtual", "EdtNova", "EdtConfirma", "BtnMdImprimir", "CbxFun"};
    campo<QWidget>(*d, ordem[0])->setFocus();
    for (size_t i = 1; i < std::size(ordem); ++i) {
        // The key goes to whatever has the focus now, so the walk follows the dialog's real chain
        // and not the expected one.
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        ASSERT_NE(d->focusWidget(), nullptr);
        EXPECT_EQ(d->focusWidget()->objectName(), ordem[i]);
    }
}

TEST_F(AlteraSenha, ForcaDaSenha) {
    const auto d = abrir();
    const QImage fraca = imagem(d.get(), "imgBaixa"), media = imagem(d.get(), "imgNormal"), forte = imagem(d.get(), "imgAlta"),
                 vazio = imagem(d.get(), "imgTransparente");
    // If these pictures were missing or alike, the slot comparisons below could pass with the
    // wrong one shown.
    ASSERT_FALSE(fraca == vazio || media == vazio || forte == vazio || fraca == media || media == forte);
    // At most one slot is lit, the others showing the transparent picture. Four mixed characters
    // stay "Fraca" in slot2; five of one kind are "Média" in slot3; five of two kinds, as "abc12"
    // or "1 2 3", are "Forte" in slot4.
    struct Caso {
        const char* nome;  // traced instead of the password
        const char* texto;
        const char* palavra;
        QImage slot2, slot3, slot4;
    } casos[] = {
        {"três letras", "abc", "Fraca", fraca, vazio, vazio},
        {"quatro mistas", "a1b2", "Fraca", fraca, vazio, vazio},
        {"cinco letras", "abcde", "Média", vazio, media, vazio},
        {"cinco dígitos", "12345", "Média", vazio, media, vazio},
        {"três letras e dois dígitos", "abc12", "Forte", vazio, vazio, forte},
        {"dígitos e brancos", "1 2 3", "Forte", vazio, vazio, forte},
        {"vazia", "", "", vazio, vazio, vazio},
    };
    auto* nova = campo<QLineEdit>(*d, "EdtNova");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // For the empty case no key follows, so clearing alone must take away the "Forte" left by
        // the case before.
        nova->clear();
        QTest::keyClicks(nova, QString::fromLatin1(c.texto));  // every change rates again
        EXPECT_EQ(campo<QLabel>(*d, "lblSenha")->text(), QString::fromUtf8(c.palavra));
        EXPECT_TRUE(imagem(d.get(), "Image2") == c.slot2);
        EXPECT_TRUE(imagem(d.get(), "Image3") == c.slot3);
        EXPECT_TRUE(imagem(d.get(), "Image4") == c.slot4);
        // The direct call must give the same word that typing put in the label.
        EXPECT_EQ(d->AvaliaSenha(QString::fromLatin1(c.texto)), QString::fromUtf8(c.palavra));
    }
}

TEST_F(AlteraSenha, SeisRecusasEmOrdem) {
    // Each case breaks one rule with the earlier fields acceptable, except the first, which leaves
    // everything empty and must stop at the user. An unknown user gets the same message as a wrong
    // password, and differing new passwords send the focus to EdtNova, not to the confirmation.
    struct Caso {
        const char* nome;
        Campos campos;
        const char* mensagem;
        const char* foco;
    } casos[] = {
        {"nada", {"", "", "", ""}, "Selecione um usuário!", "CbxFun"},
        {"usuário em branco", {"   ", "1234", "9876", "9876"}, "Selecione um usuário!", "CbxFun"},
        {"atual em branco", {"MARIA", "  ", "9876", "9876"}, "Digite a senha atual!", "EdtAtual"},
        {"nova vazia", {"MARIA", "1234", "", "9876"}, "Digite a nova senha!", "EdtNova"},
        {"confirmação em branco", {"MARIA", "1234", "9876", " "}, "Digite novamente a nova senha!", "EdtConfirma"},
        {"confirmação diferente",
         {"MARIA", "1234", "9876", "9877"},
         "A nova senha difere da confirmação da senha ou não é uma senha válida!",
         "EdtNova"},
        {"atual errada", {"MARIA", "4321", "9876", "9876"}, "A senha atual está incorreta!", "EdtAtual"},
        {"usuário que não existe", {"FULANO", "1234", "9876", "9876"}, "A senha atual está incorreta!", "EdtAtual"},
    };
    // The user's encoded passwords from both tables, compared again once the cases have run.
    const QString antes = senhaDe(QStringLiteral("Senha")) + senhaDe(QStringLiteral("Permissao"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Boxes from the previous case would spoil the count of one below. The dialog is new in
        // each round too, so no text or focus carries over.
        a.plataforma.limpar();
        const auto d = abrir();
        preencher(*d, c.campos);
        salvar(*d);
        // An assertion that stops the test, since first() needs a list that is not empty.
        ASSERT_EQ(a.plataforma.caixas().size(), 1);
        const auto caixa = a.plataforma.caixas().first();
        EXPECT_EQ(caixa.texto, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(caixa.titulo, "Atenção");
        EXPECT_EQ(caixa.tipo, TipoMensagem::Aviso);
        ASSERT_NE(d->focusWidget(), nullptr);
        EXPECT_EQ(d->focusWidget()->objectName(), c.foco);
        EXPECT_TRUE(d->isVisible());
    }
    // A refusal must not announce a saved password either.
    EXPECT_TRUE(gravados.isEmpty());
    EXPECT_TRUE(senhaDe(QStringLiteral("Senha")) + senhaDe(QStringLiteral("Permissao")) == antes) << "nothing saved";
}

TEST_F(AlteraSenha, NovaSenhaEntraComOsDireitosDoUsuario) {
    struct Caso {
        const char* nome;  // traced instead of the password
        const char* nova;
        const char* confirma;
    } casos[] = {
        {"quatro dígitos", "9876", "9876"}, {"um caractere", "7", "7"},  // the rating never blocks a save
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new database for each case: the first changes MARIA's password, and the second again
        // needs "1234" as the current one.
        teste::Ambiente b;
        gravados.clear();
        {
            TFormAlteraSenha d(b.ctx, nullptr, &b.gancho);
            QObject::connect(&d, &TFormAlteraSenha::senhaGravada, [this](const QString& u) { gravados << u; });
            d.show();
            preencher(d, {"MARIA", "1234", c.nova, c.confirma});
            salvar(d);
            EXPECT_TRUE(b.plataforma.caixas().isEmpty()) << b.plataforma.textos().join(" | ").toStdString();
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(gravados, QStringList({"MARIA"}));
            // No password may remain in the fields once the dialog has closed.
            for (const char* nome : {"EdtAtual", "EdtNova", "EdtConfirma"})
                EXPECT_TRUE(campo<QLineEdit>(d, nome)->text().isEmpty()) << nome;
        }
        const QString nova = teste::codificada(QString::fromLatin1(c.nova));
        EXPECT_TRUE(senhaDaMaria(b, QStringLiteral("Senha")) == nova);
        EXPECT_TRUE(senhaDaMaria(b, QStringLiteral("Permissao")) == nova)
            << "every Permissao row of the user follows the new password";
        // Rows holding the new password must be as many as MARIA's rows. An update that reached
        // another user would make the first count larger.
        EXPECT_EQ(b.contar(QStringLiteral("select count(*) from Permissao where dsSenha = '%1'").arg(nova)),
                  b.contar(QStringLiteral("select count(*) from Permissao where dsNome = 'MARIA'")))
            << "no other user's rows";

        // This login must come before the rights are checked, because it is what loads them into
        // b.permissoes.
        EXPECT_TRUE(mariaEntra(b, QString::fromLatin1(c.nova))) << b.plataforma.textos().join(" | ").toStdString();
        EXPECT_TRUE(b.permissoes.concede(QStringLiteral("611"), QStringLiteral("N")));
        EXPECT_TRUE(b.permissoes.concede(QStringLiteral("25"), QStringLiteral("V")));
        // The old password is tried last. mariaEntra clears the boxes first, so the refusal must
        // be the one text found below.
        EXPECT_FALSE(mariaEntra(b, QStringLiteral("1234")));
        EXPECT_EQ(b.plataforma.textos(), QStringList({"Acesso Negado!"}));
    }
}

TEST_F(AlteraSenha, FalhaNaGravacaoDesfazTudoEFechaODialogo) {
    // The second statement fails: the first one must not stay.
    a.executar(
        QStringLiteral("create trigger recusa before update on Permissao "
                       "begin select raise(abort, 'gravação recusada pelo servidor'); end"));
    const QString antes = senhaDe(QStringLiteral("Senha"));
    // Starts as true, so the check at the end also fails if no box ever came up.
    bool visivelNoErro = true;
    const auto d = abrir();
    // Looks at the dialog at the moment the box is shown; d must therefore outlive the save.
    a.plataforma.aoMostrar([&](const plataforma::Caixa&) { visivelNoErro = d->isVisible(); });
    preencher(*d, {"MARIA", "1234", "9876", "9876"});
    salvar(*d);

    EXPECT_TRUE(senhaDe(QStringLiteral("Senha")) == antes) << "rolled back";
    // The failed save must not leave its transaction open on the shared connection.
    EXPECT_FALSE(a.conexao.emTransacao());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(gravados, QStringList({"MARIA"})) << "the login still gets the user back";
    ASSERT_EQ(a.plataforma.caixas().size(), 1);
    EXPECT_EQ(a.plataforma.caixas().first().tipo, TipoMensagem::Erro);
    EXPECT_TRUE(a.plataforma.caixas().first().texto.contains("gravação recusada pelo servidor"))
        << a.plataforma.caixas().first().texto.toStdString();
    EXPECT_FALSE(visivelNoErro) << "reported after the dialog closed";
}

TEST_F(AlteraSenha, PeloLinkDoLogin) {
    TFrmPedeSenha login(a.ctx, a.principal);
    login.setAoTerminar([] {});
    login.show();
    auto* senha = login.findChild<QLineEdit*>(QStringLiteral("EditSenha"));
    auto* link = login.findChild<QLabel*>(QStringLiteral("LblAlterar"));
    ASSERT_NE(link, nullptr);
    // Looks the dialog up afresh at each call, as a child of the login, and gives null before it
    // exists.
    auto troca = [&login] { return static_cast<QWidget*>(login.findChild<TFormAlteraSenha*>()); };

    // Esc leaves the password as it was.
    bool viu = false;
    // Set up before the click, because the click returns only after the dialog has closed. viu
    // proves that the dialog really came, or the checks on an unchanged login would mean little.
    quandoAparecer(troca, [&](QWidget* w) {
        viu = true;
        w->findChild<QComboBox*>(QStringLiteral("CbxFun"))->setEditText(QStringLiteral("MARIA"));
        QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("EdtAtual")), Qt::Key_Escape);
    });
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(viu);
    EXPECT_EQ(login.findChild<TFormAlteraSenha*>(), nullptr) << "freed when closed";
    // The user picked in the dialog is not carried over when it is left with Esc.
    EXPECT_TRUE(login.findChild<QComboBox*>(QStringLiteral("editUsuario"))->currentText().isEmpty());
    EXPECT_TRUE(login.isVisible());

    // A save hands the user back, ready for the new password.
    quandoAparecer(troca, [&](QWidget* w) {
        // The cast is sound because troca finds no other type of window.
        auto& d = *static_cast<TFormAlteraSenha*>(w);
        // The login becomes the active window again at once, as it may.
        QObject::connect(&d, &TFormAlteraSenha::senhaGravada, [&login] { QApplication::setActiveWindow(&login); });
        // Typed in lower case on purpose: the login must get "MARIA" back.
        preencher(d, {"maria", "1234", "9876", "9876"});
        salvar(d);
    });
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(a.plataforma.caixas().isEmpty()) << a.plataforma.textos().join(" | ").toStdString();
    EXPECT_EQ(login.findChild<QComboBox*>(QStringLiteral("editUsuario"))->currentText(), "MARIA");
    // The focus waits in the password field, although the login was made active while the dialog
    // was still closing.
    EXPECT_EQ(login.focusWidget(), senha);
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(senhaDe(QStringLiteral("Senha")) == teste::codificada(QStringLiteral("9876")));
}

}  // namespace
