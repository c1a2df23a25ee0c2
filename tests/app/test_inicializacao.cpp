/*
 * Tests the start of the program, from converting the server's clock to whole runs with login,
 * posting, reports and self-update. The Inicio tests call FormCreate directly, or executarPrograma
 * with the login step replaced, on a fresh demo database. The InicioReal tests run
 * executarPrograma with the real dialogs: an Operador, created first, acts on the windows while
 * that call blocks, and the results are checked after it returns. Answers to message boxes are
 * queued in PlataformaTeste before the click that opens the box, in the order the boxes appear.
 * The DataModulo tests cover the update timer and the workstation's settings.
 */
#include "app/cifra.h"
#include "app/conexaoconfig.h"
#include "app/datamodulo.h"
#include "access/pedesenh.h"
#include "textfiles/frmopcoesgerartexto.h"
#include "window/frmprincipal.h"
#include "adjust/itensajuste.h"
#include "db/consulta.h"
#include "app/criacaoprincipal.h"
#include "app/inicializacao.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "platform/plataformateste.h"
#include "platform/versaoarquivo.h"
#include "report/previa.h"
#include "update/assinatura.h"
#include "operador_teste.h"
#include "support/bancoteste.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtTest/QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace brelmok;
using app::ResultadoConexao;
using teste::EditorNunca;
using teste::entrar;
using teste::Operador;
using teste::visivel;

namespace {

// Leaves a main loop that should not have started, after ten seconds.
void sairDeLacoIndevido(QTimer& guarda) {
    // The exit code 99 differs from the 0 the callers expect, so a loop that keeps running fails
    // the test instead of hanging it. The caller owns the timer, and its destruction after a
    // normal return cancels the exit.
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guarda.start(10000);
}

// Builds the expected instants. Qt::UTC keeps the time zone of the machine running the tests out
// of the comparison.
QDateTime utc(int a, int m, int d, int h, int min) { return QDateTime(QDate(a, m, d), QTime(h, min), Qt::UTC); }

// ---- server clock ----

TEST(RelogioServidor, HoraLocalDoServidorEmTempoUniversal) {
    // Named zones come from the system's time zone data, so the test stops at the check below when
    // one is missing. The fixed offsets in the table do not depend on that data.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    const QTimeZone lisboa("Europe/Lisbon");
    const QTimeZone novaYork("America/New_York");
    ASSERT_TRUE(saoPaulo.isValid() && lisboa.isValid() && novaYork.isValid()) << "tzdata missing";
    // Each case pairs a local date and time in a zone with the same instant in UTC. For "a leste",
    // 00:30 on 01/03/2024 less two hours is 22:30 on 29/02/2024, so the date has to go back into
    // the leap day.
    struct Caso {
        const char* nome;
        QTimeZone zona;
        QDate data;
        QTime hora;
        QDateTime esperado;
    } casos[] = {
        // Three hours behind: the date rolls over with the time.
        {"-3 fixo", QTimeZone(-3 * 3600), QDate(2024, 12, 31), QTime(22, 30), utc(2025, 1, 1, 1, 30)},
        {"São Paulo", saoPaulo, QDate(2023, 6, 15), QTime(22, 30), utc(2023, 6, 16, 1, 30)},
        {"a leste", QTimeZone(2 * 3600), QDate(2024, 3, 1), QTime(0, 30), utc(2024, 2, 29, 22, 30)},
        // Lisbon: summer time from 31/03/2024 01:00 UTC to 27/10/2024 01:00 UTC.
        {"Lisboa véspera do horário de verão", lisboa, QDate(2024, 3, 30), QTime(23, 30), utc(2024, 3, 30, 23, 30)},
        {"Lisboa antes da mudança", lisboa, QDate(2024, 3, 31), QTime(0, 30), utc(2024, 3, 31, 0, 30)},
        {"Lisboa no horário de verão", lisboa, QDate(2024, 3, 31), QTime(23, 30), utc(2024, 3, 31, 22, 30)},
        {"Lisboa último dia de verão", lisboa, QDate(2024, 10, 27), QTime(0, 30), utc(2024, 10, 26, 23, 30)},
        {"Lisboa de volta ao inverno", lisboa, QDate(2024, 10, 27), QTime(23, 30), utc(2024, 10, 27, 23, 30)},
        {"Nova York antes", novaYork, QDate(2024, 3, 9), QTime(23, 30), utc(2024, 3, 10, 4, 30)},
        {"Nova York depois", novaYork, QDate(2024, 3, 10), QTime(23, 30), utc(2024, 3, 11, 3, 30)},
        {"Nova York fim do verão", novaYork, QDate(2024, 11, 2), QTime(23, 30), utc(2024, 11, 3, 3, 30)},
        {"Nova York inverno", novaYork, QDate(2024, 11, 3), QTime(23, 30), utc(2024, 11, 4, 4, 30)},
    };
    // The New York rows stand on both sides of each change: 23:30 on 09/03 is five hours behind
    // and gives 04:30 UTC, while 23:30 on 10/03 is four hours behind and gives 03:30. An offset
    // taken for the wrong day would be one hour out.
    for (const auto& c : casos) {
        EXPECT_EQ(app::momentoUniversal(c.data, c.hora, c.zona), c.esperado) << c.nome;
    }
}

// A local time that the change skips or repeats has no single right instant, so the test accepts
// each reasonable answer and rejects only one that is far off.
TEST(RelogioServidor, HorasQueAMudancaPulaOuRepeteNaoQuebram) {
    const QTimeZone lisboa("Europe/Lisbon");
    ASSERT_TRUE(lisboa.isValid());
    // 01:30 does not exist on 31/03/2024 and happens twice on 27/10/2024.
    const QDateTime lacuna = app::momentoUniversal(QDate(2024, 3, 31), QTime(1, 30), lisboa);
    // An invalid result is accepted for the skipped time. A valid one must lie within an hour of
    // 01:00 UTC, the moment at which the clocks go forward.
    if (lacuna.isValid()) {
        EXPECT_LE(qAbs(lacuna.secsTo(utc(2024, 3, 31, 1, 0))), 3600);
    }
    const QDateTime repetida = app::momentoUniversal(QDate(2024, 10, 27), QTime(1, 30), lisboa);
    // Unlike the skipped time, the repeated one does exist, so here the result has to be valid.
    ASSERT_TRUE(repetida.isValid());
    // 01:30 in summer time is 00:30 UTC and 01:30 in winter time is 01:30 UTC; either reading of
    // the repeated hour passes.
    EXPECT_TRUE(repetida == utc(2024, 10, 27, 0, 30) || repetida == utc(2024, 10, 27, 1, 30)) << repetida.toString(Qt::ISODate).toStdString();
}

// The date text is day/month/year: "05/03/2024" must become 5 March, not 3 May.
TEST(RelogioServidor, TextosDoServidor) {
    const auto r = app::converterRelogioServidor("05/03/2024", "22:30:15  ");  // CHAR(10) pads the time
    EXPECT_EQ(r.data, QDate(2024, 3, 5));
    EXPECT_EQ(r.hora, QTime(22, 30, 15));
    // An impossible day, a date in ISO order, hour 25 and empty texts must all throw, so that no
    // invalid date or time can travel on towards the clock.
    for (auto [d, h] : {std::pair{"31/02/2024", "10:00:00"}, {"2024-03-05", "10:00:00"}, {"05/03/2024", "25:00:00"},
                        {"", ""}}) {
        EXPECT_THROW(app::converterRelogioServidor(d, h), std::runtime_error) << d << " " << h;
    }
}

// ---- the main window's creation ----

class Inicio : public ::testing::Test {
protected:
    // GoogleTest calls SetUp after the fixture is constructed, so frm and dmodulo already exist
    // here while the database does not. They connect later, when a test calls FormCreate.
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        banco = teste::novoBancoDemo(pasta.path());
        plataforma.setPastaExecutavel(pasta.path());
        plataforma.setVersao("2.1.0.15");
    }
    // Writes the connection setting into the same folder that the tests pass to FormCreate, so it
    // has to be called before FormCreate.
    void gravarConfSql(const QString& s) { app::gravarConfSql(pasta.path(), s, app::chaveCriptografiaPadrao()); }
    void gravarConfSqlBoa() { gravarConfSql("Provider=SQLite;Data Source=" + banco); }

    // Inside this fixture's tests this nested class is found before teste::EditorNunca from the
    // using declaration above. It fails the test if the connection editor is opened, and hands the
    // text back unchanged.
    class EditorNunca : public app::EditorConexao {
    public:
        QString editar(const QString& semente, QWidget*) override {
            ADD_FAILURE() << "editor shown";
            return semente;
        }
    };

    // The order of these members matters. ctx is built from dmodulo.Conexao, plataforma,
    // permissoes and the folder's path, and frm is built from ctx, so they must come first.
    // Destruction runs the other way: the window goes first and the folder last.
    QTemporaryDir pasta;
    QString banco;
    plataforma::PlataformaTeste plataforma;
    app::TDModulo dmodulo;
    EditorNunca editor;
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{dmodulo.Conexao, plataforma, permissoes, pasta.path()};
    adjust::TfrmSaida frm{ctx};
};

// Records the steps after the connection; can make the clock step fail.
class CriacaoEspia : public app::CriacaoPrincipal {
public:
    using CriacaoPrincipal::CriacaoPrincipal;
    bool falharRelogio = false;
    bool telaPreparada = false;

protected:
    void ajustarRelogioServidor() override {
        // Throws in place of the real step, before anything of it has run, so the test sees how
        // FormCreate handles an exception coming out of a step.
        if (falharRelogio) throw std::runtime_error("'31/02/2024' não é uma data válida");
        CriacaoPrincipal::ajustarRelogioServidor();
    }
    // The base version is not called, so these tests do without its work on the window. The flag
    // only tells that the sequence got as far as this step.
    void prepararTela(adjust::TfrmSaida&) override { telaPreparada = true; }
};

TEST_F(Inicio, CriacaoCompletaSemVostrelIni) {
    gravarConfSqlBoa();
    CriacaoEspia criacao(dmodulo, plataforma);
    // Name and title as the constructor leaves them. FormCreate then appends the build, which is
    // the version text set in SetUp.
    EXPECT_EQ(frm.objectName(), "frmSaida");
    EXPECT_EQ(frm.windowTitle(), "Brelmok versão 2.1");

    EXPECT_EQ(criacao.FormCreate(frm, editor, pasta.path()), ResultadoConexao::Conectado);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Brelmok versão 2.1    Compilação: 2.1.0.15"));
    EXPECT_TRUE(dmodulo.Conexao.aberta());
    // FormCreate opens the main connection only; the one meant for the update thread is still
    // closed at this point.
    EXPECT_FALSE(dmodulo.ConexaoThread.aberta());
    EXPECT_TRUE(criacao.configuracaoLocal().mostra.isEmpty());
    EXPECT_TRUE(criacao.configuracaoLocal().flag.isEmpty());
    EXPECT_TRUE(criacao.telaPreparada);
    // The server clock was read (no error shown), but an SQLite file on this
    // machine shares its clock: nothing is set.
    EXPECT_TRUE(plataforma.textos().isEmpty());
    EXPECT_TRUE(plataforma.relogiosAjustados().isEmpty());
}

TEST_F(Inicio, LeAsConfiguracoesDoVostrelIni) {
    gravarConfSqlBoa();
    QFile ini(pasta.filePath("Vostrel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The names vary in case, with a lower-case section and an upper-case FLAG, and the values
    // must arrive all the same. The four settings are spread over three sections.
    ini.write("[AJUSTE_IMP]\r\nMostra=S\r\n[ajuste_quintaverelos]\r\nFLAG=1\r\n"
              "[BRELMOK]\r\nEtiquetaBalanca=preco\r\nContagemPorLeitura=S\r\n");
    // Closing flushes the text to disk. FormCreate reads the file by its path, so it could
    // otherwise find it empty.
    ini.close();
    CriacaoEspia criacao(dmodulo, plataforma);
    ASSERT_EQ(criacao.FormCreate(frm, editor, pasta.path()), ResultadoConexao::Conectado);
    EXPECT_EQ(criacao.configuracaoLocal().mostra, "S");
    EXPECT_EQ(criacao.configuracaoLocal().flag, "1");
    EXPECT_EQ(criacao.configuracaoLocal().etiquetaBalanca, "preco");
    EXPECT_EQ(criacao.configuracaoLocal().contagemPorLeitura, "S");
}

TEST_F(Inicio, ErroDeUmPassoEMostradoEOInicioContinua) {
    gravarConfSqlBoa();
    CriacaoEspia criacao(dmodulo, plataforma);
    criacao.falharRelogio = true;
    // The failure in the clock step does not change the result: the connection was already made,
    // so the answer is still Conectado.
    EXPECT_EQ(criacao.FormCreate(frm, editor, pasta.path()), ResultadoConexao::Conectado);
    // One box only, of the error type, whose text is exactly the exception's message.
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_EQ(plataforma.caixas().at(0).tipo, plataforma::TipoMensagem::Erro);
    EXPECT_EQ(plataforma.ultimoTexto(), "'31/02/2024' não é uma data válida");
    EXPECT_FALSE(criacao.telaPreparada);  // the remaining steps are skipped
}

TEST_F(Inicio, SemConexaoNadaMaisRoda) {
    // This text is no usable connection string, so FormCreate has to give up with
    // EncerrarPrograma. The fixture's editor would fail the test if it were opened on the way.
    gravarConfSql("a7");
    CriacaoEspia criacao(dmodulo, plataforma);
    EXPECT_EQ(criacao.FormCreate(frm, editor, pasta.path()), ResultadoConexao::EncerrarPrograma);
    // The title is complete even though there is no connection, so setting it must not come to
    // depend on the result.
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Brelmok versão 2.1    Compilação: 2.1.0.15"));
    // The user gets a single message about the failure, and no later step adds another.
    EXPECT_EQ(plataforma.textos().size(), 1);
    EXPECT_FALSE(criacao.telaPreparada);
}

TEST_F(Inicio, RelogioSoEAjustadoComBancoEmServidor) {
    app::CriacaoPrincipal criacao(dmodulo, plataforma);
    const QTimeZone menos3(-3 * 3600);

    // Only the connection string is set and nothing is opened, so relogioAjustavel has to decide
    // from the settings alone and the test needs no server.
    dmodulo.Conexao.setStringConexao("Provider=SQLite;Data Source=" + banco);
    EXPECT_FALSE(app::relogioAjustavel(dmodulo.Conexao));
    criacao.ajustarRelogioSistema(QDate(2024, 12, 31), QTime(22, 30), menos3);
    EXPECT_TRUE(plataforma.relogiosAjustados().isEmpty());

    dmodulo.Conexao.setStringConexao("Provider=SQLOLEDB.1;Data Source=servidor;Initial Catalog=Tavo");
    EXPECT_TRUE(app::relogioAjustavel(dmodulo.Conexao));
    criacao.ajustarRelogioSistema(QDate(2024, 12, 31), QTime(22, 30), menos3);
    // 22:30 on 31/12/2024, three hours behind, is 01:30 UTC on 01/01/2025. The list holds this one
    // entry, so the SQLite call before it added nothing.
    EXPECT_EQ(plataforma.relogiosAjustados(), QList<QDateTime>{utc(2025, 1, 1, 1, 30)});

    // Without the right to change the clock: silent.
    plataforma.setResultadoAjusteRelogio(false);
    criacao.ajustarRelogioSistema(QDate(2024, 12, 31), QTime(22, 30), menos3);
    EXPECT_TRUE(plataforma.textos().isEmpty());
}

TEST_F(Inicio, FecharPerguntaENaoMantemAJanela) {
    // The window asks before closing once it is linked to the module, so this call comes before
    // the first close().
    app::ligarJanelaAoModulo(frm, dmodulo);
    int encerrou = 0;
    frm.aoEncerrar = [&] { ++encerrou; };
    frm.show();

    // The answer is queued first because the question is shown and answered inside close(). With
    // No, close() returns false, the window stays and aoEncerrar is not called.
    plataforma.responder(plataforma::Botao::Nao);
    EXPECT_FALSE(frm.close());
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(encerrou, 0);

    plataforma.responder(plataforma::Botao::Sim);
    EXPECT_TRUE(frm.close());
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(encerrou, 1);

    ASSERT_EQ(plataforma.caixas().size(), 2);
    for (const auto& c : plataforma.caixas()) {
        EXPECT_EQ(c.texto, "Deseja realmente sair do sistema?");
        EXPECT_EQ(c.tipo, plataforma::TipoMensagem::Aviso);
        EXPECT_EQ(c.botoes, (QList<plataforma::Botao>{plataforma::Botao::Sim, plataforma::Botao::Nao}));
    }
    // Two questions used up the two queued answers, so neither close asked a second time.
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
}

// Esc in the first login and Yes end the program before its main loop runs.
// By default the start creates the export's options dialog once, in the
// window, hidden, before the login.
TEST_F(Inicio, DialogoDeOpcoesDoTextoCriadoNaJanelaAntesDoLogin) {
    gravarConfSqlBoa();
    app::EtapasInicio etapas;
    QList<adjust::TformOpcoesGerarTexto*> dialogos;
    // Starts as true so that the last check fails if the login step never runs and nothing is
    // assigned.
    bool visivel = true;
    // This replaces the login inside executarPrograma, when the window already exists and the main
    // loop has not begun. It captures locals by reference, which is fine as the call returns
    // before they go out of scope.
    etapas.mostrarLogin = [&](adjust::TfrmSaida& f) {
        // Searching direct children only proves that the window itself is the dialog's parent, and
        // the list's size shows whether it was created more than once.
        dialogos = f.findChildren<adjust::TformOpcoesGerarTexto*>(Qt::FindDirectChildrenOnly);
        // With no dialog found this is false as well, so it is the size check below that notices a
        // missing one.
        visivel = !dialogos.isEmpty() && dialogos.first()->isVisible();
        plataforma.responder(plataforma::Botao::Sim);
        f.close();
    };
    QTimer guarda;
    sairDeLacoIndevido(guarda);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor, etapas), 0);
    EXPECT_EQ(dialogos.size(), 1);
    EXPECT_FALSE(visivel);
}

TEST_F(Inicio, FecharNoLoginDoInicioEncerraOPrograma) {
    gravarConfSqlBoa();
    app::EtapasInicio etapas;
    // The window received here belongs to executarPrograma. The fixture's frm takes no part in
    // this run and must not be used in its place.
    etapas.mostrarLogin = [&](adjust::TfrmSaida& f) {
        plataforma.responder(plataforma::Botao::Sim);
        f.close();
    };
    QTimer guarda;
    sairDeLacoIndevido(guarda);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor, etapas), 0);
    // The exit question is the only text of the whole run, so the start itself must not show any
    // message.
    EXPECT_EQ(plataforma.textos(), QStringList{"Deseja realmente sair do sistema?"});
}

// ---- the real start-up, login dialog and main window together ----

TEST(InicioReal, LoginLogoffEOutroUsuarioPelasJanelasReais) {
    QTemporaryDir pasta;
    const QString banco = teste::novoBancoDemo(pasta.path());
    app::gravarConfSql(pasta.path(), "Provider=SQLite;Data Source=" + banco, app::chaveCriptografiaPadrao());
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;

    // The windows are looked up on each call, because they come and go while the program runs and
    // a pointer kept from one step could be stale in the next.
    auto login = [] { return visivel<access::TFrmPedeSenha>(); };
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    // Makes a condition for one operator: the window is enabled, no login is visible, and both the
    // code and the user name are shown. The inner lambda captures by value because it is called
    // long after this one has returned.
    auto operador = [&](const char* codigo, const char* usuario) {
        return [=] {
            adjust::TfrmSaida* f = principal();
            return f && f->isEnabled() && !login() && f->CbCdFuncio->text() == QLatin1String(codigo) &&
                   f->edtLogin->text() == QLatin1String(usuario);
        };
    };
    // The click is posted to the event loop, so the step returns first. A direct click would open
    // the login from within the step, and the next step has to act on that login.
    auto logoff = [&] { QTimer::singleShot(0, principal()->btnLogoff, &QToolButton::click); };
    int recusas = 0;
    // Earlier refusals stay in the list of texts, so a new one shows as a count above recusas.
    // After JOAO the count is 1 against 0; the step raises recusas to 1, and PEDRO's refusal then
    // needs a count of 2.
    auto recusado = [&] { return login() && plataforma.textos().count("Acesso Negado!") > recusas; };

    // Each step has a name, a condition and an action. The conditions tie the actions to what is
    // on screen, so the order of the steps is the order of the scenario.
    Operador op({
        {"first login", [&] { return login() != nullptr; }, [&] {
             EXPECT_FALSE(principal()->isEnabled());  // behind the login
             entrar("MARIA", "1234");
         }},
        {"MARIA is the operator", operador("2", "MARIA"), [&] {
             EXPECT_EQ(principal()->CBnmFuncio->currentText(), "MARIA DE LOURDES SANTOS");
             logoff();
         }},
        {"login after logoff", [&] { return login() != nullptr; }, [&] { entrar("ADM", "1234"); }},
        {"ADM is the operator", operador("1", "ADM"), logoff},
        // JOAO lacks the include right of 611; PEDRO's password has no rights rows.
        {"JOAO", [&] { return login() != nullptr; }, [&] { entrar("JOAO", "1234"); }},
        {"JOAO refused", recusado, [&] {
             ++recusas;
             entrar("PEDRO", "1234");
         }},
        {"PEDRO refused", recusado, [&] {
             ++recusas;
             entrar("MARIA", "1234");
         }},
        // The operator posts a line, then leaves the program.
        {"MARIA again", operador("2", "MARIA"), [&] {
             adjust::TfrmSaida* f = principal();
             QApplication::setActiveWindow(f);  // no window manager here to do it
             ASSERT_TRUE(QTest::qWaitForWindowActive(f));
             f->EdtCodigo->setFocus();
             QTest::keyClicks(f->EdtCodigo, "1");
             QTest::keyClick(f->EdtCodigo, Qt::Key_Return);
             f->EdtQtd->setFocus();
             f->EdtQtd->setText("7");
             // Moving the focus away, without pressing the button, leaves the quantity field.
             // After that the line must stand in the grid, as the next check requires.
             f->BtnCancelar->setFocus();
             ASSERT_EQ(f->ItensAjuste1->linhas(), 1);
             // One Yes answers the posting question and the next one the exit question. The
             // posting's click is direct, so its answer has been used before the second is queued.
             plataforma.responder(plataforma::Botao::Sim);
             f->BtnConfirmar->click();
             plataforma.responder(plataforma::Botao::Sim);
             // Posted to the event loop so that this step can finish before the program starts to
             // close.
             QTimer::singleShot(0, f->BtnSair, &QPushButton::click);
         }},
    });
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    EXPECT_EQ(op.feitos(), 8u);
    EXPECT_EQ(recusas, 2);
    EXPECT_TRUE(plataforma.mostrou(QStringLiteral("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(plataforma.textos().last(), "Deseja realmente sair do sistema?");
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();

    // A connection of the test's own, opened after the program has ended, so it reads what was
    // really stored in the file.
    db::Conexao c;
    c.setStringConexao("Provider=SQLite;Data Source=" + banco);
    c.abrir();
    db::Consulta q(c);
    q.setSql("select L.cdPessoa, I.cdProduto, P.nrQtdContab from Lancto L join IteLcto I on I.dsLancamento = L.dsLancamento "
             "join Produto P on P.cdProduto = I.cdProduto where L.dsLancamento = '000042'");
    q.abrir();
    ASSERT_EQ(q.quantidade(), 1);
    // Person 2 is MARIA, the last login accepted. Neither ADM's earlier session nor the two
    // refused logins may show up in the posting.
    EXPECT_EQ(q.campo(0).inteiro(), 2);
    EXPECT_EQ(q.campo(1).inteiro(), 1);
    EXPECT_DOUBLE_EQ(q.campo(2).real(), 7);
}

// The program left with lines typed and not posted: started again, the same
// operator's login through the real dialog offers them back, and they post.
TEST(InicioReal, LinhasNaoLancadasVoltamNoProximoInicio) {
    QTemporaryDir pasta;
    const QString banco = teste::novoBancoDemo(pasta.path());
    app::gravarConfSql(pasta.path(), "Provider=SQLite;Data Source=" + banco, app::chaveCriptografiaPadrao());
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    // Ready means an enabled window, no login on top of it and operator 2 shown. The lines are
    // typed only then, because they are kept for that operator.
    auto pronta = [&] {
        adjust::TfrmSaida* f = principal();
        return f && f->isEnabled() && !visivel<access::TFrmPedeSenha>() && f->CbCdFuncio->text() == QLatin1String("2");
    };
    // Types one line as the operator would: code, Return, quantity, then the focus moves on so
    // that the line enters the grid. The code field is cleared first because this is called twice
    // in a row.
    auto lancar = [&](const char* codigo, const char* qtd) {
        adjust::TfrmSaida* f = principal();
        f->EdtCodigo->setFocus();
        f->EdtCodigo->clear();
        QTest::keyClicks(f->EdtCodigo, codigo);
        QTest::keyClick(f->EdtCodigo, Qt::Key_Return);
        f->EdtQtd->setFocus();
        f->EdtQtd->setText(qtd);
        f->BtnCancelar->setFocus();
    };
    // Declared outside the steps because it carries the lines of the first run over to the second,
    // where the restored grid is compared with them.
    std::vector<adjust::LinhaGrade> digitadas;

    Operador primeiro({
        {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
        {"two lines, then out without posting", pronta, [&] {
             QApplication::setActiveWindow(principal());
             ASSERT_TRUE(QTest::qWaitForWindowActive(principal()));
             lancar("2", "3");
             lancar("21", "1,5");
             digitadas = principal()->ItensAjuste1->itens();
             ASSERT_EQ(digitadas.size(), 2u);
             // This Yes is for the exit question alone; nothing is posted in this run, which
             // leaves both lines pending.
             plataforma.responder(plataforma::Botao::Sim);
             QTimer::singleShot(0, principal()->BtnSair, &QPushButton::click);
         }},
    });
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    ASSERT_EQ(primeiro.feitos(), 2u);

    // Drops the texts of the first run, so that the first text seen below belongs to the second.
    plataforma.limpar();
    Operador segundo({
        {"login, the lines offered back", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [&] {
             // Queued before the login is confirmed, because the offer appears on the way to the
             // ready window, before the next step can run.
             plataforma.responder(plataforma::Botao::Sim);
             entrar("MARIA", "1234");
         }},
        {"restored, posted", pronta, [&] {
             // value(0) gives an empty text when nothing was shown, so the check fails with a
             // message instead of reading past the end of the list.
             EXPECT_TRUE(plataforma.textos().value(0).startsWith("Há um ajuste não lançado deste operador nesta estação"))
                 << plataforma.textos().join('\n').toStdString();
             // The restored lines are compared whole with the typed ones, not only by their
             // number.
             EXPECT_EQ(principal()->ItensAjuste1->itens(), digitadas);
             plataforma.responder(plataforma::Botao::Sim);
             principal()->BtnConfirmar->click();
             plataforma.responder(plataforma::Botao::Sim);
             QTimer::singleShot(0, principal()->BtnSair, &QPushButton::click);
         }},
    });
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    EXPECT_EQ(segundo.feitos(), 2u);
    EXPECT_TRUE(plataforma.mostrou(QStringLiteral("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();

    db::Conexao c;
    c.setStringConexao("Provider=SQLite;Data Source=" + banco);
    c.abrir();
    db::Consulta q(c);
    q.setSql("select cdProduto, nrQtdContab from Produto where cdProduto in (2, 21) order by cdProduto");
    q.abrir();
    ASSERT_EQ(q.quantidade(), 2);
    // The quantities typed in the first run and posted in the second. The "1,5" of product 21 was
    // typed with a decimal comma and must be stored as 1.5.
    EXPECT_DOUBLE_EQ(q.campo(1).real(), 3);
    q.proximo();
    EXPECT_DOUBLE_EQ(q.campo(1).real(), 1.5);

    // Posted: a third start asks nothing.
    plataforma.limpar();
    Operador terceiro({
        {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
        {"nothing offered", pronta, [&] {
             // With no offer and an empty grid, the posting must have cleared what was kept for
             // this operator.
             EXPECT_TRUE(plataforma.textos().filter("ajuste não lançado").isEmpty());
             EXPECT_TRUE(principal()->ItensAjuste1->vazia());
             plataforma.responder(plataforma::Botao::Sim);
             QTimer::singleShot(0, principal()->BtnSair, &QPushButton::click);
         }},
    });
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    EXPECT_EQ(terceiro.feitos(), 2u);
}

// The collector's round trip on the real program: the product file written
// through the options and save dialogs, a count file imported by barcode and
// posted; the database holds the count.
TEST(InicioReal, GerarTextoEImportarContagemPelasJanelasReais) {
    QTemporaryDir pasta;
    const QString banco = teste::novoBancoDemo(pasta.path());
    app::gravarConfSql(pasta.path(), "Provider=SQLite;Data Source=" + banco, app::chaveCriptografiaPadrao());
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    const QString produtos = pasta.filePath("produtos.txt");
    const QString contagem = pasta.filePath("contagem.txt");
    {
        QFile f(contagem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each line is a barcode and a quantity. The first barcode comes twice, so its 30 and 3
        // must be added up in one grid row, and the third line has a decimal comma.
        f.write("7890201000014|30\r\n7890201000014|3\r\n2000021000001|2,5\r\n");
    }

    Operador op({
        {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
        {"Gerar Texto", [&] { return principal() && principal()->BtnGerarTexto->isEnabled() && !visivel<access::TFrmPedeSenha>(); },
         [&] {
             // The path answers the save dialog, which opens later, after the options are
             // confirmed in the next step.
             plataforma.responder(produtos);
             // Posted, because the options dialog opens from this click and the next step has to
             // press its button.
             QTimer::singleShot(0, principal()->BtnGerarTexto, &QPushButton::click);
         }},
        {"Opções: Ok", [] { return visivel<adjust::TformOpcoesGerarTexto>() != nullptr; },
         [] { visivel<adjust::TformOpcoesGerarTexto>()->Button1->click(); }},
        {"Importar Texto", [&] { return QFile::exists(produtos) && !QApplication::activeModalWidget(); }, [&] {
             // The import takes these answers in this order: the separator, the question between
             // code and barcode, and the file to read. Another order would give a box the wrong
             // answer.
             plataforma.responder("|");
             plataforma.responder(plataforma::Botao::Nao);  // "Cód Barras"
             plataforma.responder(contagem);
             // A direct click returns when the import has finished, so the rows can be counted on
             // the next line.
             principal()->btnImportarTexto->click();
             ASSERT_EQ(principal()->ItensAjuste1->linhas(), 2);
             plataforma.responder(plataforma::Botao::Sim);
             principal()->BtnConfirmar->click();
             plataforma.responder(plataforma::Botao::Sim);
             QTimer::singleShot(0, principal()->BtnSair, &QPushButton::click);
         }},
    });
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    EXPECT_EQ(op.feitos(), 4u);
    EXPECT_TRUE(plataforma.mostrou(QStringLiteral("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();

    QFile f(produtos);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file begins with product 1 and its barcode, the same barcode that the first two lines of
    // the count file use.
    EXPECT_TRUE(f.readAll().startsWith("1|7890201000014|ARROZ BRANCO TIPO 1 BOA MESA 5KG|"));
    db::Conexao c;
    c.setStringConexao("Provider=SQLite;Data Source=" + banco);
    c.abrir();
    db::Consulta q(c);
    q.setSql("select cdProduto, nrQtdContab from Produto where cdProduto in (1, 21) order by cdProduto");
    q.abrir();
    ASSERT_EQ(q.quantidade(), 2);
    // 30 + 3 = 33: both lines of the first barcode reached the stock of product 1.
    EXPECT_DOUBLE_EQ(q.campo(1).real(), 33);
    q.proximo();
    EXPECT_DOUBLE_EQ(q.campo(1).real(), 2.5);
}

// Each report page, "Imprimir", the preview, saved as PDF: the real start-up,
// login, main window and preview on a demo database.
TEST(InicioReal, CadaRelatorioPelaPreviaSalvoEmPdf) {
    // The PDFs are checked through their text, which this external tool extracts. Without it the
    // test is skipped, not failed.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext não encontrado";
    QTemporaryDir pasta;
    const QString banco = teste::novoBancoDemo(pasta.path());
    app::gravarConfSql(pasta.path(), "Provider=SQLite;Data Source=" + banco, app::chaveCriptografiaPadrao());
    {
        // The daily report's page is shown only when the workstation allows printing.
        QFile ini(pasta.filePath("Vostrel.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[AJUSTE_IMP]\r\nMostra=S\r\n");
    }
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    // One report of the run: pagina gives its tab, escolher sets its filters and textos must be
    // found in the PDF. The fields pdf and paginas are filled in while the preview is open and
    // read after the program has ended.
    struct Relatorio {
        const char* nome;
        std::function<QWidget*(adjust::TfrmSaida&)> pagina;
        std::function<void(adjust::TfrmSaida&)> escolher;
        QStringList textos;
        QString pdf = QString();
        int paginas = 0;
    };
    std::vector<Relatorio> relatorios = {
        {"estoque", [](adjust::TfrmSaida& j) { return j.TabSheet4; }, [](adjust::TfrmSaida&) {},
         {"Posição de Estoque", "Listados ->", "ARROZ BRANCO TIPO 1 BOA MESA 5KG"}},
        {"ajustes",
         [](adjust::TfrmSaida& j) { return j.TabSheet6; },
         [](adjust::TfrmSaida& j) {
             // The period starts 30 days before the day of the run, so it moves along with the
             // clock instead of being a fixed date.
             j.DTinicial->setDate(QDate::currentDate().addDays(-30));
             // The product chosen by its code, as the operator types it.
             j.cbCodigo->setFocus();
             QTest::keyClicks(j.cbCodigo, "13");
             // Taking the focus out of the code field ends the typing, as it would for the
             // operator.
             j.DTinicial->setFocus();
         },
         {"Ajuste (TODOS)", "Quantidade x Preço em R$", "000038", "Entrada Est/Ped"}},
        {"diário", [](adjust::TfrmSaida& j) { return j.TabSheet3; },
         [](adjust::TfrmSaida& j) { j.DateTimePicker1->setDate(QDate::currentDate().addDays(-1)); },
         {"Relatório do Brelmok no dia", "Listados -->", "Ajuste ->"}},
    };
    // Index of the current report, shared by the preview's hook, the steps' conditions and the
    // exit step. It moves on only after a report's preview has been closed.
    size_t atual = 0;
    // The hook is static and captures locals of this test by reference, so it has to be reset
    // before the test returns.
    relatorio::TFrmPrevia::aoMostrar = [&](relatorio::TFrmPrevia& p) {
        Relatorio& r = relatorios[atual];
        r.paginas = p.paginas();
        r.pdf = pasta.filePath(QStringLiteral("r%1.pdf").arg(atual));
        // The file name is queued before the save button is pressed, because the save dialog asks
        // for it during that click.
        plataforma.responder(r.pdf);
        p.findChild<QAbstractButton*>("BtnSalvar")->click();
        // Closing the preview from inside the hook is what lets the click on BtnImprimir return in
        // the step below.
        p.findChild<QAbstractButton*>("BtnFechar")->click();
    };
    std::vector<Operador::Passo> passos = {
        {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
    };
    // Adds one step per report. The lambdas copy i because they run after the loop has ended; the
    // rest is captured by reference and lives until the end of the test.
    for (size_t i = 0; i < relatorios.size(); ++i)
        passos.push_back({relatorios[i].nome,
                          [&, i] { return principal() && atual == i && !QApplication::activeModalWidget(); },
                          [&, i] {
                              adjust::TfrmSaida& j = *principal();
                              j.Pagecontrol->setCurrentWidget(relatorios[i].pagina(j));
                              // If this fails the step ends before atual is advanced, so no later
                              // report runs under the wrong index.
                              ASSERT_TRUE(j.BtnImprimir->isEnabled());
                              relatorios[i].escolher(j);
                              j.BtnImprimir->click();  // returns once the preview is closed
                              ++atual;
                          }});
    passos.push_back({"Sair", [&] { return atual == relatorios.size(); }, [&] {
                          plataforma.responder(plataforma::Botao::Sim);
                          QTimer::singleShot(0, principal()->BtnSair, &QPushButton::click);
                      }});
    Operador op(passos);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    // Removed as soon as the program has ended, since the lambda refers to variables that end with
    // this test.
    relatorio::TFrmPrevia::aoMostrar = nullptr;
    EXPECT_EQ(op.feitos(), passos.size());
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();
    // The exit question is the only text, so printing and saving the three reports must not show
    // any message.
    EXPECT_EQ(plataforma.textos(), QStringList{"Deseja realmente sair do sistema?"});
    for (const Relatorio& r : relatorios) {
        SCOPED_TRACE(r.nome);
        EXPECT_GE(r.paginas, 1);
        QProcess proc;
        // The "-" sends the text to standard output, and -layout keeps it arranged as on the page,
        // so phrases within a line can be searched for.
        proc.start(pdftotext, {"-layout", r.pdf, "-"});
        ASSERT_TRUE(proc.waitForFinished(60000));
        const QString texto = QString::fromUtf8(proc.readAllStandardOutput());
        for (const QString& t : r.textos) EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        if (QString(r.nome) == "ajustes") {
            // Only product 13's lines: the code typed chose it.
            EXPECT_TRUE(texto.contains("REFRIGERANTE COLA")) << texto.toStdString();
            EXPECT_FALSE(texto.contains("BANANA PRATA")) << texto.toStdString();
        }
    }
}

// Two copies of the program on one database: the newer one, run as its own
// process, publishes itself (signed) on its first check; the older one, through
// the real start-up and login, downloads it, checks the signature, puts it in
// place and says so; started again, the file answers the new version.
TEST(InicioReal, DuasCopiasAMaisNovaPublicaEAOutraSeAtualiza) {
    // The built program is expected in the same folder as the file named by BRELMOK_DEVDB. If it
    // is not there the test is skipped.
    const QString bin = QFileInfo(qEnvironmentVariable("BRELMOK_DEVDB")).absolutePath() + "/Brelmok";
    if (!QFile::exists(bin)) GTEST_SKIP() << "Brelmok não compilado";
    auto ler = [](const QString& c) {
        QFile f(c);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto gravar = [](const QString& c, const QByteArray& b) {
        // Writes a program file and makes it executable, which a newly created file is not. The
        // file is closed first, so its content is complete before it is started.
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        f.close();
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner));
    };
    auto versao = [](const QString& programa) {
        // Asks a copy for its version by running it. The answer has the form "Brelmok <version>",
        // and an empty text means it did not finish in time.
        QProcess p;
        p.start(programa, {"--version"});
        return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
    };
    QTemporaryDir pasta;
    const QString banco = teste::novoBancoDemo(pasta.path());
    const QString cs = "Provider=SQLite;Data Source=" + banco;
    {
        db::Conexao c;
        c.setStringConexao(cs);
        c.abrir();
        db::Consulta q(c);
        // With the table emptied, a row found later can only be the one the newer copy publishes.
        q.setSql("delete from ProgramasVostrel");
        (void)q.executar();
    }
    const QByteArray original = ler(bin);
    // The marker and the version text as they stand inside the program file. The search below has
    // to find them, or there is nothing to turn into a newer version.
    const QByteArray atual = QByteArray("BRELMOK-VERSION:") + plataforma::versaoEmbutida().toLatin1();
    QByteArray nova = original;
    const qsizetype i = nova.indexOf(atual);
    ASSERT_GE(i, 0);
    nova.replace(i, atual.size(), QByteArray("BRELMOK-VERSION:9.9.9.9").leftJustified(atual.size(), '9'));
    // One key pair serves both copies: each Vostrel.ini holds the public half, and the private
    // half signs the files within this test.
    const auto chaves = atualizacao::gerarChaves();
    for (const char* nome : {"a", "b"}) {
        const QString d = pasta.filePath(nome);
        ASSERT_TRUE(QDir().mkpath(d));
        app::gravarConfSql(d, cs, app::chaveCriptografiaPadrao());
        QFile ini(d + "/Vostrel.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Ten seconds is the shortest interval accepted, which keeps the waits for the copies'
        // checks short.
        ini.write("[BRELMOK]\r\nIntervaloAtualizacao=10\r\nchavePublicaAtualizacao=" +
                  atualizacao::textoChavePublica(chaves.publica).toLatin1() + "\r\n");
    }
    const QString a = pasta.filePath("a/Brelmok"), b = pasta.filePath("b/Brelmok");
    gravar(a, nova);
    {
        QFile sig(atualizacao::caminhoAssinaturaAoLado(a));
        ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
        // The version in the seal is read from the changed bytes themselves, so it agrees with
        // what the file states about itself.
        const atualizacao::Selo selo{6, plataforma::versaoNosBytes(nova)};
        sig.write(atualizacao::assinar(nova, selo, chaves.privada).toBase64() + "\n");
    }
    gravar(b, original);
    // Drops the program's name and keeps the version, which is then compared with the published
    // row and with the updated copy.
    const QString novaVersao = versao(a).section(' ', 1);
    ASSERT_TRUE(novaVersao.startsWith("9.9.9.")) << novaVersao.toStdString();

    // The newer copy, on its own, until its row is in the table.
    QProcess processoA;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the second process run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    processoA.setProcessEnvironment(env);
    processoA.start(a);
    ASSERT_TRUE(processoA.waitForStarted(30000));
    db::Conexao c;
    c.setStringConexao(cs);
    c.abrir();
    // Polls the table for up to a minute with a new query each time, until the row holds the newer
    // copy's version.
    const bool publicado = QTest::qWaitFor(
        [&] {
            db::Consulta q(c);
            q.setSql("select nrVersao from ProgramasVostrel");
            q.abrir();
            return !q.vazia() && q.campo(0).texto() == novaVersao;
        },
        60000);
    // The process is ended before the result is checked, so a failed check does not leave it
    // running.
    processoA.kill();
    processoA.waitForFinished(30000);
    ASSERT_TRUE(publicado);

    // The older copy: the real start-up and login on b/Brelmok.
    plataforma::PlataformaTeste plataforma;
    // The path of the file b, not just its folder, because that file is the one the update
    // replaces.
    plataforma.setCaminhoExecutavel(b);
    EditorNunca editor;
    const QString aviso = "Brelmok foi atualizado(a).\rAs alterações terão efeito após sua reinicialização.";
    Operador op({
        {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; },
         [&] {
             plataforma.responder(plataforma::Botao::Ok);  // the update's message
             entrar("MARIA", "1234");
         }},
        {"aviso e Sair", [&] { return plataforma.textos().contains(aviso) && !QApplication::activeModalWidget(); },
         [&] {
             plataforma.responder(plataforma::Botao::Sim);
             QTimer::singleShot(0, visivel<adjust::TfrmSaida>()->BtnSair, &QPushButton::click);
         }},
    });
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    EXPECT_EQ(op.feitos(), 2u);
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();
    // Started again, the program answers the new version; the old one is kept aside.
    EXPECT_EQ(versao(b), "Brelmok " + novaVersao);
    EXPECT_EQ(versao(pasta.filePath("b/OLD_Brelmok")), "Brelmok " + plataforma::versaoEmbutida());
    // The download brought its signature along.
    EXPECT_FALSE(atualizacao::lerAssinaturaAoLado(b).isEmpty());

    // A rollback: the older build, validly signed for its own version, stored
    // under a version text higher than b's. b refuses it once, says why, and
    // checks no more this run: no loop, the set-aside copy untouched.
    {
        // The seal names the embedded version while the row will claim 9.9.9.99999. The signature
        // itself is valid, so the refusal has to come from comparing the versions.
        const atualizacao::Selo selo{6, plataforma::versaoEmbutida()};
        db::Consulta q(c);
        q.setSql("update ProgramasVostrel set nrVersao = '9.9.9.99999', dsBinary = :B");
        q.parametro("B").setBytes(atualizacao::anexarAssinatura(original, selo, atualizacao::assinar(original, selo, chaves.privada)));
        (void)q.executar();
    }
    // Contents of both files before the refused update, compared byte for byte at the end.
    const QByteArray bAntes = ler(b), separadoAntes = ler(pasta.filePath("b/OLD_Brelmok"));
    plataforma.limpar();
    const QString falha = "Ocorreu um problema durante a atualização. O sistema não foi atualizado\nVersão do arquivo não confere.";
    // Started when the refusal is first seen and invalid until then, so the last step cannot begin
    // its wait too early.
    QElapsedTimer desde;
    Operador volta({
        {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; },
         [&] {
             plataforma.responder(plataforma::Botao::Ok);  // the update's message
             entrar("MARIA", "1234");
         }},
        {"recusa mostrada", [&] { return plataforma.textos().contains(falha) && !QApplication::activeModalWidget(); },
         [&] { desde.start(); }},
        // Two more intervals: a loop would show the box again.
        {"mais duas verificações", [&] { return desde.isValid() && desde.elapsed() > 22000; },
         [&] {
             plataforma.responder(plataforma::Botao::Sim);
             QTimer::singleShot(0, visivel<adjust::TfrmSaida>()->BtnSair, &QPushButton::click);
         }},
    }, 90000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    EXPECT_EQ(volta.feitos(), 3u);
    // One text after all those checks: the refusal is shown once and the checking has stopped.
    EXPECT_EQ(plataforma.textos().filter("Ocorreu um problema").size(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(ler(b), bAntes);
    EXPECT_EQ(ler(pasta.filePath("b/OLD_Brelmok")), separadoAntes);
}

// ---- the data module ----

TEST(DataModulo, ComponentesETemporizador) {
    // The constructor alone leaves the timer running at one minute and both connections closed;
    // the start-up opens them and sets the interval later.
    app::TDModulo dm;
    EXPECT_EQ(dm.tmrAtualizacao.interval(), 60000);
    EXPECT_TRUE(dm.tmrAtualizacao.isActive());
    EXPECT_EQ(dm.adoThread.tempoLimite(), 0);
    // The addresses are compared to show that each query uses its own connection: the thread's
    // query must not share the main window's.
    EXPECT_EQ(&dm.adoThread.conexao(), &dm.ConexaoThread);
    EXPECT_EQ(&dm.ADOQuery1.conexao(), &dm.Conexao);
    EXPECT_FALSE(dm.Conexao.aberta());
    EXPECT_FALSE(dm.ConexaoThread.aberta());
}

TEST(DataModulo, CadaToqueIniciaUmTrabalhadorNovo) {
    app::TDModulo dm;
    QList<QThread*> criados;
    // The factory stands in for the real update worker. The list only serves to count the threads;
    // its pointers are not followed after they are handed over.
    dm.setFabricaAtualizacao([&] {
        auto* t = QThread::create([] {});
        criados << t;
        return t;
    });
    // A tick of the timer itself, then a direct call of the handler.
    dm.tmrAtualizacao.setInterval(0);
    dm.tmrAtualizacao.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !criados.isEmpty(); }));
    dm.tmrAtualizacao.stop();
    // With an interval of 0 the timer can fire more than once before it is stopped, so the number
    // is taken as it is and the direct call must add exactly one.
    const qsizetype porToque = criados.size();
    dm.tmrAtualizacaoTimer();
    ASSERT_EQ(criados.size(), porToque + 1);
    EXPECT_FALSE(dm.tmrAtualizacao.isActive());  // the handler leaves the timer alone
}

TEST(DataModulo, ErroDeUmToqueEMostradoEOTemporizadorContinua) {
    app::TDModulo dm;
    plataforma::PlataformaTeste plataforma;
    // Gives the module somewhere to show the error that the handler catches.
    dm.setPlataforma(&plataforma);
    int toques = 0;
    // The return type is written out because the body only throws, and the compiler would
    // otherwise deduce void.
    dm.setFabricaAtualizacao([&]() -> QThread* {
        ++toques;
        throw std::runtime_error("sem memória para o trabalhador");
    });
    dm.tmrAtualizacao.setInterval(0);
    dm.tmrAtualizacao.start();
    // The second tick is the proof: the exception of the first neither stopped the timer nor
    // escaped from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toques >= 2; }));
    dm.tmrAtualizacao.stop();
    EXPECT_TRUE(plataforma.textos().size() >= 2);
    EXPECT_EQ(plataforma.caixas().first().tipo, plataforma::TipoMensagem::Erro);
    EXPECT_EQ(plataforma.ultimoTexto(), "sem memória para o trabalhador");
}

// IntervaloAtualizacao is in seconds, 60 unless set; under the floor of 10
// it is raised, a text that is no number keeps the default; both are logged.
TEST(DataModulo, IntervaloDeAtualizacaoEmSegundosComMinimo) {
    struct Caso {
        const char* valor;  // nullptr: no line in Vostrel.ini
        int segundos;
        bool registrado;
    };
    // " 10 " is accepted with its blanks, and "99999999999" is brought down to 86400, one day,
    // without a log line. "um" is no number and gives the default of 60 with one.
    const Caso casos[] = {
        {nullptr, 60, false}, {"300", 300, false}, {" 10 ", 10, false}, {"1", 10, true},
        {"0", 10, true},      {"-5", 10, true},    {"um", 60, true},    {"99999999999", 86400, false},
    };
    for (const Caso& c : casos) {
        // A null pointer cannot be used as trace text, so the case without a line gets a name of
        // its own.
        SCOPED_TRACE(c.valor ? c.valor : "(none)");
        QTemporaryDir pasta;
        QFile ini(pasta.filePath("Vostrel.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // For a null value only the section is written, which tests a missing key, not an empty
        // one.
        ini.write(QByteArray("[BRELMOK]\r\n") + (c.valor ? QByteArray("IntervaloAtualizacao=") + c.valor + "\r\n" : ""));
        ini.close();
        QStringList log;
        EXPECT_EQ(app::intervaloAtualizacaoSegundos(pasta.path(), [&](const QString& l) { log << l; }), c.segundos);
        EXPECT_EQ(log.size(), c.registrado ? 1 : 0) << log.join('\n').toStdString();

        // What the data module's timer gets from the start-up.
        app::TDModulo dm;
        plataforma::PlataformaTeste plataforma;
        app::ligarAtualizacao(dm, plataforma, pasta.path());
        // The timer counts in milliseconds: 300 seconds become 300000, and the cap of 86400
        // seconds becomes 86400000, which still fits an int.
        EXPECT_EQ(dm.tmrAtualizacao.interval(), c.segundos * 1000);
    }
}

TEST(DataModulo, DriverOdbcDaEstacao) {
    QTemporaryDir pasta;
    // The folder has no Vostrel.ini yet, so this is the default. The same call after the file is
    // written must return the name in full, with its spaces.
    EXPECT_EQ(app::TDModulo::opcoesEstacao(pasta.path()).driverOdbcSqlServer, "FreeTDS");
    QFile ini(pasta.filePath("Vostrel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[BRELMOK]\r\nDriverOdbc=ODBC Driver 18 for SQL Server\r\n");
    ini.close();
    EXPECT_EQ(app::TDModulo::opcoesEstacao(pasta.path()).driverOdbcSqlServer, "ODBC Driver 18 for SQL Server");
}

}  // namespace
