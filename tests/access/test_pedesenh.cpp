// The login dialog driven as an operator would: keys into the real widgets,
// boxes answered by the desktop double, a recording main window, the demo
// database (every password "1234").
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>
#include <memory>

#include "access/pedesenh.h"
#include "acessoteste.h"
#include "common/funcoespadrao.h"

using namespace brelmok;
using access::TFrmPedeSenha;
using plataforma::Botao;
using plataforma::TipoMensagem;

namespace {

// GoogleTest builds a new fixture for each test, so counters and lists start empty there. The
// tests that loop over cases share one fixture, which is why they clear the recorded boxes, hook
// states or calls at the top of each pass.
class Login : public ::testing::Test {
protected:
    // Focus checks need an active window, so the dialog is shown and activated before the caller
    // gets it. The result of the wait is dropped on purpose: a failed activation surfaces in the
    // caller's own focus assertions.
    std::unique_ptr<TFrmPedeSenha> abrir() {
        auto d = std::make_unique<TFrmPedeSenha>(a.ctx, a.principal);
        // The callback holds this fixture's pointer. The dialogs are locals of the test bodies, so
        // they are gone before the fixture and its counter are.
        d->setAoTerminar([this] { ++terminacoes; });
        d->show();
        d->activateWindow();
        (void)QTest::qWaitForWindowActive(d.get());
        return d;
    }
    // Both lookups go by Qt object name and return null when no child carries it, so renaming a
    // widget in the dialog breaks nearly every test here.
    static QComboBox* usuario(TFrmPedeSenha& d) { return d.findChild<QComboBox*>(QStringLiteral("editUsuario")); }
    static QLineEdit* senha(TFrmPedeSenha& d) { return d.findChild<QLineEdit*>(QStringLiteral("EditSenha")); }

    // The operator's keys: the user, Enter (the hook moves on to the
    // password), the password, Enter.
    void entrar(TFrmPedeSenha& d, const QString& nome, const QString& senhaDigitada) {
        QComboBox* u = usuario(d);
        u->setFocus();
        // Selecting the text first makes the typed keys replace whatever user the dialog opened
        // with, instead of being added to it.
        u->lineEdit()->selectAll();
        QTest::keyClicks(u, nome);
        QTest::keyClick(u, Qt::Key_Return);
        // A fatal assertion returns only from this helper, not from the test that called it. On
        // failure no password is typed and the caller goes on to its own checks.
        ASSERT_EQ(d.focusWidget(), senha(d)) << "Enter in the user field moves to the password";
        senha(d)->selectAll();
        QTest::keyClicks(senha(d), senhaDigitada);
        QTest::keyClick(senha(d), Qt::Key_Return);
    }

    // Whether the Enter-as-Tab hook was off while each box was open.
    void registrarGancho() {
        // One entry is added per box, in the order shown: true when the hook was off while it was
        // open. The state has to be sampled in this callback because it may differ again once the
        // box has closed.
        a.plataforma.aoMostrar([this](const plataforma::Caixa&) { ganchoDesligado << !a.gancho.ativo(); });
    }

    int linhas621(const QString& nome) {
        return a.contar(QStringLiteral("select count(*) from Permissao where dsNome = '%1' and nrTag = 621").arg(nome));
    }

    teste::Ambiente a;
    // Counts runs of the dialog's end callback. Refusals must leave it at 0; only reaching the
    // attempt limit is expected to raise it to 1.
    int terminacoes = 0;
    QList<bool> ganchoDesligado;
};

TEST_F(Login, DialogoComoOOperadorOVe) {
    const auto d = abrir();
    EXPECT_EQ(d->windowTitle(), "Tavo");
    EXPECT_EQ(d->size(), QSize(622, 363));
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    const std::pair<const char*, const char*> textos[] = {
        {"Label6", "Brelmok"},
        {"Label1", "Usuário:"},
        {"Label2", "Senha:"},
        {"LblAlterar", "Alterar Senha"},
        {"Label3", "Pressione ESC para Sair."},
    };
    for (auto [nome, texto] : textos) {
        // The captions are compared as UTF-8 because of accents such as the one in "Usuário:",
        // while the object names are plain ASCII.
        const auto* l = d->findChild<QLabel*>(QString::fromLatin1(nome));
        ASSERT_NE(l, nullptr) << nome;
        EXPECT_EQ(l->text(), QString::fromUtf8(texto)) << nome;
        // Qt reports a child as visible only when its parents are shown too, so this relies on the
        // show() done in abrir().
        EXPECT_TRUE(l->isVisible()) << nome;
        // geometry() is in the coordinates of the label's parent, so the comparison with the
        // dialog's rect() means something only for labels placed directly on the dialog.
        EXPECT_TRUE(d->rect().contains(l->geometry())) << nome << " cut by the border";
    }
    EXPECT_EQ(senha(*d)->maxLength(), 15);
    EXPECT_EQ(senha(*d)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(senha(*d)->toolTip(), "Digite a senha de acesso e tecle Enter");
    // Tab order: the password, then the user.
    senha(*d)->setFocus();
    QTest::keyClick(senha(*d), Qt::Key_Tab);
    EXPECT_EQ(d->focusWidget(), usuario(*d));
    QTest::keyClick(usuario(*d), Qt::Key_Tab);
    EXPECT_EQ(d->focusWidget(), senha(*d));
    const auto* sair = d->findChild<QAction*>(QStringLiteral("Cancelar1"));
    ASSERT_NE(sair, nullptr);
    EXPECT_EQ(sair->text(), "Sair");
    EXPECT_EQ(sair->shortcut(), QKeySequence(Qt::Key_Escape));
}

TEST_F(Login, CriacaoEAtivacao) {
    // The lower-case name goes in last, yet the list must show CARLOS between ANA and JOAO. That
    // one row checks both the upper-casing and the sorting.
    a.executar(QStringLiteral("insert into Senha (dsNome, dsSenha, cdPessoa) values ('carlos', 'x', '9')"));
    a.principal.edtUsuario = QStringLiteral("maria");  // ExibeLogin: the main window's current user
    // Any value other than zero would do: the check for 0 after opening then proves that the
    // dialog resets the attempt counter, which a counter already at zero could not show.
    a.principal.qtd = 7;
    const auto d = abrir();

    QStringList itens;
    for (int i = 0; i < usuario(*d)->count(); ++i) itens << usuario(*d)->itemText(i);
    EXPECT_EQ(itens, QStringList({"ADM", "ANA", "CARLOS", "JOAO", "MARIA", "PEDRO"}));
    EXPECT_EQ(usuario(*d)->currentText(), "MARIA");
    EXPECT_EQ(usuario(*d)->lineEdit()->selectedText(), "MARIA");
    EXPECT_EQ(d->focusWidget(), usuario(*d));
    EXPECT_FALSE(a.principal.habilitada);
    EXPECT_EQ(a.principal.qtd, 0);

    // The expected text is worked out from the same path the platform double reports, so the test
    // does not depend on when the executable was built.
    const QDateTime programa = QFileInfo(a.plataforma.caminhoExecutavel()).lastModified();
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("LblData"))->text(), programa.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    EXPECT_TRUE(a.plataforma.caixas().isEmpty());
}

TEST_F(Login, ProgramaSemArquivoMostraDataPadrao) {
    // Must come before abrir(), since the label is filled by the time the dialog is open. With no
    // file to take a time from, the date stands alone, without hours.
    a.plataforma.setCaminhoExecutavel(a.pasta.arquivo(QStringLiteral("nao-existe")));
    const auto d = abrir();
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("LblData"))->text(), "01/01/1999");
}

TEST_F(Login, EntradaCertaEntregaOUsuarioAJanelaPrincipal) {
    const auto d = abrir();
    // The main window's confirmation puts the focus on the product code.
    auto* codigo = new QLineEdit(&a.principal.widget);
    // A second field gives a stray Enter-as-Tab somewhere to go. With only one field the focus
    // would stay on it anyway and the focus check below would prove nothing.
    new QLineEdit(&a.principal.widget);
    // Starts as true so that the EXPECT_FALSE below also fails if the exit callback is never run.
    bool visivelNoExit = true;
    // Runs inside entrar(), while the login is still being processed, and so sees the dialog's
    // visibility at the moment of the handover. It captures locals by reference, which holds
    // because they outlive that call.
    a.principal.aoEdtSenhaExit = [&] {
        visivelNoExit = d->isVisible();
        a.principal.widget.show();
        QApplication::setActiveWindow(&a.principal.widget);
        codigo->setFocus();
    };
    // Drops the calls recorded while opening, so that the exact, ordered list below covers the
    // login alone.
    a.principal.chamadas.clear();

    entrar(*d, QStringLiteral("maria"), QStringLiteral("1234"));

    EXPECT_TRUE(a.plataforma.caixas().isEmpty()) << a.plataforma.textos().join(" | ").toStdString();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(visivelNoExit) << "the dialog closes before the main window takes over";
    EXPECT_EQ(QApplication::focusWidget(), codigo) << "the Enter that logged in moves nothing in the main window";
    EXPECT_TRUE(a.principal.habilitada);
    EXPECT_EQ(a.principal.chamadas, QStringList({"setJanelaHabilitada(true)", "UltimoLancamento", "setCredenciais(MARIA)",
                                                 "EdtSenhaExit", "setLogin(MARIA)"}));
    EXPECT_TRUE(a.principal.edtSenha == QLatin1String("1234")) << "the typed password, not encoded";
    EXPECT_TRUE(senha(*d)->text().isEmpty()) << "the dialog keeps no password";
    // The accepted login counts as an attempt too: opening sets the counter to 0 and this one try
    // makes it 1.
    EXPECT_EQ(a.principal.qtd, 1);
    EXPECT_TRUE(a.permissoes.concede(QStringLiteral("611"), QStringLiteral("N")));

    // The promotions of the server's day: one starts, one that ended is cleared.
    EXPECT_EQ(a.valor(QStringLiteral("select dsPromocao from ItePromocao where cdProduto = 6")), "S");
    // In SQLite, joining NULL with || makes the whole text NULL, hence the ifnull. The comparison
    // vlPreco = 0 yields 1 or 0, so "N|nulo|1" means flag off, no end date and a zero price.
    EXPECT_EQ(a.valor(QStringLiteral("select dsPromocao || '|' || ifnull(dtFim, 'nulo') || '|' || (vlPreco = 0) "
                                     "from ItePromocao where cdProduto = 3")),
              "N|nulo|1");
}

TEST_F(Login, Recusas) {
    struct Caso {
        const char* nome;
        const char* usuario;
        const char* senha;
        // Tells the two sources of "Acesso Negado!" apart. The text and type of the box are the
        // same for both, so only the hook state seen while it was open shows which path refused
        // the login.
        bool pelaSenha;     // refused by the credential check (its own framed box)
        const char* opcao;  // an option the rights table holds afterwards, or none
    } casos[] = {
        {"senha errada", "MARIA", "4321", true, nullptr},
        {"sem linhas em Permissao", "PEDRO", "1234", true, nullptr},
        {"usuário inexistente", "ZE", "1234", true, nullptr},
        {"611 sem inclusão", "JOAO", "1234", false, "611"},
        {"Permissao com outra senha", "ANA", "1234", false, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        a.plataforma.limpar();
        ganchoDesligado.clear();
        registrarGancho();
        a.principal.chamadas.clear();
        const auto d = abrir();

        // The second try sends only Enter, with the fields as the first refusal left them. It
        // shows that a refusal keeps the dialog usable and that each try is counted.
        for (int tentativa = 1; tentativa <= 2; ++tentativa) {
            if (tentativa == 1) {
                entrar(*d, QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha));
            } else {
                senha(*d)->setFocus();
                QTest::keyClick(senha(*d), Qt::Key_Return);
            }
            // The boxes are cleared once per case, not per try, so the count must be 1 and then 2.
            // Being fatal, the check also protects the last() calls that follow.
            ASSERT_EQ(a.plataforma.caixas().size(), tentativa);
            const auto caixa = a.plataforma.caixas().last();
            EXPECT_EQ(caixa.texto, "Acesso Negado!");
            EXPECT_EQ(caixa.tipo, TipoMensagem::Informacao);
            EXPECT_EQ(ganchoDesligado.last(), c.pelaSenha) << "only the dialog's own box is framed";
            EXPECT_EQ(a.principal.qtd, tentativa);
            EXPECT_TRUE(d->isVisible());
            if (c.pelaSenha) {
                EXPECT_EQ(d->focusWidget(), senha(*d));
                EXPECT_TRUE(senha(*d)->selectedText() == QString::fromUtf8(c.senha)) << "ready to be typed again";
            }
        }
        EXPECT_FALSE(a.principal.habilitada);
        EXPECT_FALSE(a.principal.chamadas.contains("EdtSenhaExit"));
        // Only JOAO's rights stay loaded after the refusal. ANA runs right after him on the same
        // rights table, so her false also shows that his option 611 did not carry over to the next
        // login.
        EXPECT_EQ(a.permissoes.concede(QStringLiteral("611"), QStringLiteral("0")), c.opcao != nullptr);
        // Not reset between cases, so the zero covers all the cases run so far.
        EXPECT_EQ(terminacoes, 0);
    }
}

TEST_F(Login, CamposVaziosNaoContamTentativa) {
    registrarGancho();
    const auto d = abrir();
    // Both fields are empty here, so the message about the user shows that the user is checked
    // before the password.
    senha(*d)->setFocus();
    QTest::keyClick(senha(*d), Qt::Key_Return);
    EXPECT_EQ(a.plataforma.ultimoTexto(), "Selecione o usuário!");
    EXPECT_EQ(d->focusWidget(), usuario(*d));

    // Filling in the user alone lets the next Enter get past the first check and stop at the empty
    // password.
    usuario(*d)->setEditText(QStringLiteral("MARIA"));
    senha(*d)->setFocus();
    QTest::keyClick(senha(*d), Qt::Key_Return);
    EXPECT_EQ(a.plataforma.ultimoTexto(), "Digite a senha!");
    EXPECT_EQ(d->focusWidget(), senha(*d));

    for (const auto& c : a.plataforma.caixas()) EXPECT_EQ(c.tipo, TipoMensagem::Aviso) << c.texto.toStdString();
    EXPECT_EQ(ganchoDesligado, QList<bool>({true, true}));
    EXPECT_EQ(a.principal.qtd, 0);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(Login, LimiteDeTentativas) {
    struct Caso {
        // Attempts already counted before this one. The wrong password adds one: 9997 becomes 9998
        // and is an ordinary refusal, while 9998 becomes 9999 and ends the dialog. 9999 shows that
        // a counter already at the limit ends it as well.
        int antes;
        bool termina;
    } casos[] = {{9997, false}, {9998, true}, {9999, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.antes);
        a.plataforma.limpar();
        ganchoDesligado.clear();
        registrarGancho();
        terminacoes = 0;
        const auto d = abrir();
        // Has to follow abrir(), because opening the dialog sets the counter back to zero.
        a.principal.qtd = c.antes;
        entrar(*d, QStringLiteral("MARIA"), QStringLiteral("errada"));
        ASSERT_EQ(a.plataforma.caixas().size(), 1);
        const auto caixa = a.plataforma.caixas().first();
        EXPECT_EQ(ganchoDesligado, QList<bool>({true}));
        if (c.termina) {
            EXPECT_EQ(caixa.texto, "Você expirou a quantidade de tentativas!");
            EXPECT_EQ(caixa.tipo, TipoMensagem::Erro);
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(terminacoes, 1);
        } else {
            EXPECT_EQ(caixa.texto, "Acesso Negado!");
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(terminacoes, 0);
        }
        // Running out of attempts ends the dialog through its own callback; it does not go through
        // the main window's close request, which would ask the operator to confirm.
        EXPECT_FALSE(a.principal.chamadas.contains("solicitarFechamento"));
    }
}

TEST_F(Login, SoOsSeisPrimeirosCaracteresContam) {
    // The encoded password goes into both tables: a user whose Permissao rows hold another
    // password is refused even with the right one in Senha, as ANA is in Recusas.
    const QString seis = teste::codificada(QStringLiteral("abc123"));
    a.executar(QStringLiteral("update Senha set dsSenha = '%1' where dsNome = 'MARIA'").arg(seis));
    a.executar(QStringLiteral("update Permissao set dsSenha = '%1' where dsNome = 'MARIA'").arg(seis));
    struct Caso {
        const char* nome;  // traced instead of the password
        const char* senha;
        bool aceita;
    } casos[] = {{"as seis", "abc123", true},
                 {"as seis e mais três", "abc123xyz", true},
                 {"só cinco", "abc12", false},
                 {"sexta errada", "abc124xyz", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        a.plataforma.limpar();
        const auto d = abrir();
        entrar(*d, QStringLiteral("MARIA"), QString::fromLatin1(c.senha));
        // Acceptance has two signs that must agree: the dialog is hidden and no box was shown.
        // "abc123xyz" passes because its first six characters match, while "abc124xyz" already
        // differs at the sixth.
        EXPECT_EQ(!d->isVisible(), c.aceita);
        EXPECT_EQ(a.plataforma.caixas().isEmpty(), c.aceita);
    }
}

TEST_F(Login, EscPedeOFechamentoAJanelaPrincipal) {
    struct Caso {
        const char* nome;
        std::function<void(TFrmPedeSenha&)> gesto;
        Botao resposta;
    } casos[] = {
        {"Esc, não", [](TFrmPedeSenha& d) { QTest::keyClick(senha(d), Qt::Key_Escape); }, Botao::Nao},
        {"Esc no usuário, não", [](TFrmPedeSenha& d) { QTest::keyClick(usuario(d), Qt::Key_Escape); }, Botao::Nao},
        {"Sair, sim", [](TFrmPedeSenha& d) { d.findChild<QAction*>(QStringLiteral("Cancelar1"))->trigger(); }, Botao::Sim},
        {"fechar a janela, não", [](TFrmPedeSenha& d) { d.close(); }, Botao::Nao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        a.plataforma.limpar();
        a.principal.chamadas.clear();
        // The "Sair, sim" case leaves this flag true, and the case after it expects false.
        a.principal.encerrou = false;
        const auto d = abrir();
        a.principal.chamadas.clear();
        // The answer must be queued before the gesture, since the question opens and is answered
        // while the gesture is still running.
        a.plataforma.responder(c.resposta);
        c.gesto(*d);
        EXPECT_EQ(a.principal.chamadas, QStringList({"solicitarFechamento"}));
        EXPECT_EQ(a.plataforma.textos(), QStringList({"Deseja realmente sair do sistema?"}));
        EXPECT_EQ(a.principal.encerrou, c.resposta == Botao::Sim);
        // The main window decides; the dialog waits until it does.
        EXPECT_TRUE(d->isVisible());
        // Together with the single text above, this shows that the one question used up the one
        // queued answer.
        EXPECT_EQ(a.plataforma.respostasPendentes(), 0);
    }
}

TEST_F(Login, Opcao621UmaVezForaDoAdmEDasEstacoesIsentas) {
    struct Caso {
        const char* nome;
        const char* usuario;
        const char* computador;
        const char* isentos;  // ComputadoresExcluidos, or none
        int linhas;           // 621 rows of the user after two logins
    } casos[] = {
        {"quem tem a opção 25", "MARIA", "CAIXA02", nullptr, 1},
        {"ADM nunca", "ADM", "CAIXA02", nullptr, 0},
        {"estação isenta", "MARIA", "GERENCIA", "CAIXA01, GERENCIA", 0},
        {"nome com outra caixa não é isento", "MARIA", "gerencia", "CAIXA01,GERENCIA", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own environment because a login may insert a 621 row, which would
        // spoil the counts of the next case for the same user.
        teste::Ambiente b;
        // Removes any 621 row ADM may have, so the expected 0 shows that the login adds none.
        b.executar(QStringLiteral("delete from Permissao where dsNome = 'ADM' and nrTag = 621"));
        b.plataforma.setNomeComputador(QString::fromLatin1(c.computador));
        if (c.isentos) {
            // The file object closes at the end of this block, so the text is on disk before the
            // dialog is built. "CAIXA01, GERENCIA" exempts GERENCIA despite the space after the
            // comma, but the station name "gerencia" does not match: letter case counts.
            QFile ini(b.pasta.arquivo(QStringLiteral("Vostrel.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QByteArray("[BRELMOK]\r\nComputadoresExcluidos=") + c.isentos + "\r\n");
        }
        // The first pass shows whether the row is inserted, the second that a later login does not
        // insert it again. The count must be the same after both.
        for (int vez = 0; vez < 2; ++vez) {
            TFrmPedeSenha d(b.ctx, b.principal);
            d.show();
            d.findChild<QComboBox*>(QStringLiteral("editUsuario"))->setEditText(QString::fromLatin1(c.usuario));
            d.findChild<QLineEdit*>(QStringLiteral("EditSenha"))->setText(QStringLiteral("1234"));
            // Calls the validation directly instead of sending keys, so this test does not depend
            // on focus or on an active window.
            d.ValidaLogin();
            ASSERT_FALSE(d.isVisible()) << b.plataforma.textos().join(" | ").toStdString();
            EXPECT_EQ(b.contar(QStringLiteral("select count(*) from Permissao where dsNome = '%1' and nrTag = 621")
                                   .arg(QString::fromLatin1(c.usuario))),
                      c.linhas)
                << "login " << vez + 1;
        }
        if (c.linhas == 1) {
            // Each right takes one position, with '-' standing for NULL. In "----X--" the X is in
            // fifth place, dsVisualizar, so the new row grants viewing and nothing else.
            EXPECT_EQ(b.valor(QStringLiteral("select ifnull(dsIncluir,'-') || ifnull(dsAlterar,'-') || ifnull(dsExcluir,'-') || "
                                             "ifnull(dsBaixa,'-') || ifnull(dsVisualizar,'-') || ifnull(dsSemAcesso,'-') || "
                                             "ifnull(dsImprimir,'-') from Permissao where dsNome = 'MARIA' and nrTag = 621")),
                      "----X--");
            // The new row must carry the user's encoded password like the others, since rows with
            // a different one get the login refused.
            EXPECT_TRUE(b.valor(QStringLiteral("select dsSenha from Permissao where dsNome = 'MARIA' and nrTag = 621")) ==
                        teste::codificada(QStringLiteral("1234")));
        }
    }
}

}  // namespace
