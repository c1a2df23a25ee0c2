// The program's file dialogs against the embedded database in the folder
// they browse: each real dialog is taken to the database's folder, the
// database file selected and typed, in list and detail views, and cancelled;
// then a second process opens and closes the database and two lines are
// posted. The posting must reach other processes and the file stay sound:
// a dialog reading the database's files (to tell their types) must not have
// taken the program's locks with it.
#include "access/pedesenh.h"
#include "app/conexaoconfig.h"
#include "app/cifra.h"
#include "app/editorconexao.h"
#include "app/inicializacao.h"
#include "app/traducoes.h"
#include "maos_operador.h"
#include "operador_teste.h"
#include "platform/plataformaqt.h"
#include "platform/plataformateste.h"
#include "report/previa.h"
#include "support/bancoteste.h"
#include "textfiles/frmopcoesgerartexto.h"
#include "window/frmprincipal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace brelmok;
using teste::EditorNunca;
using teste::entrar;
using teste::Operador;
using teste::visivel;

namespace {

// The scripted platform, except that files are chosen in the real dialogs.
class DialogosReais : public plataforma::PlataformaTeste {
public:
    QString abrirArquivo(const plataforma::FiltroArquivo& f, QWidget* dono) override {
        ++dialogos;
        return real.abrirArquivo(f, dono);
    }
    QString salvarArquivo(const plataforma::FiltroArquivo& f, QWidget* dono) override {
        ++dialogos;
        return real.salvarArquivo(f, dono);
    }
    plataforma::PlataformaQt real;
    int dialogos = 0;
};

// The operator in every file dialog that opens: goes to the database's
// folder, selects the database, looks at it in both views, types its name,
// then cancels. Other windows on the way (the export's options, the report
// preview) are answered as an operator would.
class NoDialogo : public QObject {
public:
    NoDialogo(const QString& banco) : banco_(banco) {
        connect(&relogio_, &QTimer::timeout, this, [this] { tique(); });
        relogio_.start(20);
    }
    int feitos = 0;           // file dialogs browsed and cancelled
    QStringList botoes;       // each dialog's accept and cancel buttons, read by their roles
    bool salvarPrevia = false;  // a report preview's Save, then its Close

private:
    void tique() {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QFileDialog*>(m)) return navegar(d);
        if (auto* o = qobject_cast<adjust::TformOpcoesGerarTexto*>(m)) return o->accept();
        // The preview is modal to its window only: not the application's modal widget.
        if (auto* p = visivel<relatorio::TFrmPrevia>(); p && salvarPrevia) {
            if (previa_ != p) {
                previa_ = p;
                // From the event loop: a dialog opened in this timer's slot
                // would keep the timer from firing again until it closed.
                QTimer::singleShot(0, p->findChild<QToolButton*>(QStringLiteral("BtnSalvar")), &QToolButton::click);
            } else if (feitos > 0) {
                p->findChild<QToolButton*>(QStringLiteral("BtnFechar"))->click();
            }
        }
    }
    void navegar(QFileDialog* d) {
        const QFileInfo banco(banco_);
        if (d != dialogo_) {
            dialogo_ = d;
            passo_ = 0;
            relogio.start();
        }
        auto* modelo = d->findChild<QFileSystemModel*>();
        auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        switch (passo_) {
            case 0:
                if (auto* caixa = d->findChild<QDialogButtonBox*>()) {
                    for (const auto papel : {QDialogButtonBox::Open, QDialogButtonBox::Save, QDialogButtonBox::Cancel})
                        if (QPushButton* b = caixa->button(papel)) botoes << b->text().remove(QLatin1Char('&'));
                }
                d->setViewMode(QFileDialog::List);
                d->setDirectory(banco.absolutePath());
                d->selectFile(banco.fileName());
                ++passo_;
                return;
            case 1: {
                // The folder read by the dialog's worker and its items shown.
                const QModelIndex pasta = modelo ? modelo->index(banco.absolutePath()) : QModelIndex();
                if (modelo && (!pasta.isValid() || modelo->rowCount(pasta) == 0) && relogio.elapsed() < 10000) return;
                d->grab();
                d->setViewMode(QFileDialog::Detail);
                d->grab();
                if (nome) {
                    nome->clear();
                    QTest::keyClicks(nome, banco.fileName());
                }
                d->grab();
                relogio.restart();
                ++passo_;
                return;
            }
            case 2:
                if (relogio.elapsed() < 500) return;  // what the worker fetches meanwhile, shown
                d->grab();
                ++passo_;
                ++feitos;
                d->reject();
                return;
        }
    }
    QString banco_;
    QTimer relogio_;
    QElapsedTimer relogio;
    QPointer<QFileDialog> dialogo_;
    QPointer<relatorio::TFrmPrevia> previa_;
    int passo_ = 0;
};

// What a second process (the sqlite3 shell: a backup, another tool) prints.
QString outroProcesso(const QString& banco, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {banco, sql});
    if (!p.waitForFinished(30000)) return QStringLiteral("(sem resposta)");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

const char* const kEstado = "select nrPedidos from Sequencial; select count(*) from IteLcto;";

QString estadoEsperado(const QString& antes) {
    const QStringList v = antes.split(QLatin1Char('\n'));
    return QStringLiteral("%1\n%2").arg(v.value(0).toLongLong() + 1).arg(v.value(1).toLongLong() + 2);
}

struct Dialogo {
    const char* nome;
    const char* aceitar;  // the accept button's text, in Portuguese
    std::function<void(adjust::TfrmSaida&, DialogosReais&, NoDialogo&)> abrir;
};

void PrintTo(const Dialogo& d, std::ostream* os) { *os << d.nome; }

class DialogosNaPastaDoBanco : public testing::TestWithParam<Dialogo> {};

TEST_P(DialogosNaPastaDoBanco, LancamentoChegaAOutroProcessoEBancoIntegro) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 shell missing";
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString banco = teste::novoBancoDemo(pasta.path());
    app::gravarConfSql(pasta.path(), "Provider=SQLite;Data Source=" + banco, app::chaveCriptografiaPadrao());
    const QString antes = outroProcesso(banco, QString::fromLatin1(kEstado));

    DialogosReais plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    plataforma.setPastaDados(pasta.filePath(QStringLiteral("dados")));
    EditorNunca editor;
    NoDialogo operador(banco);
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    QString durante;
    bool lancado = false;

    Operador op(
        {
            {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
            {"abrir o diálogo",
             [&] { return principal() && principal()->isEnabled() && !QApplication::activeModalWidget(); },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 QTimer::singleShot(0, &j, [&] { GetParam().abrir(j, plataforma, operador); });
             }},
            {"outro processo e lançamento",
             [&] { return operador.feitos > 0 && !QApplication::activeModalWidget() && !visivel<relatorio::TFrmPrevia>(); },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 ASSERT_EQ(plataforma.dialogos, 1);
                 EXPECT_EQ(outroProcesso(banco, QStringLiteral("select count(*) > 0 from Produto")), QStringLiteral("1"));
                 plataforma.limpar();
                 j.Pagecontrol->setCurrentIndex(0);
                 // The keys go through focus changes: the window must be the active one.
                 j.raise();
                 QApplication::setActiveWindow(&j);
                 j.activateWindow();
                 teste::lancarLinha(j, QStringLiteral("2"), QStringLiteral("3"));
                 teste::lancarLinha(j, QStringLiteral("5"), QStringLiteral("4"));
                 ASSERT_EQ(j.ItensAjuste1->linhas(), 2) << plataforma.textos().join('\n').toStdString();
                 lancado = teste::confirmarLancamento(j, plataforma);
                 // Seen by another process while the program still holds the database.
                 durante = outroProcesso(banco, QString::fromLatin1(kEstado));
                 teste::sair(j, plataforma);
             }},
        },
        120000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    ASSERT_EQ(op.feitos(), 3u);
    EXPECT_TRUE(lancado) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(durante, estadoEsperado(antes)) << "the posting as another process saw it, before the program ended";
    EXPECT_EQ(outroProcesso(banco, QString::fromLatin1(kEstado)), estadoEsperado(antes)) << "after the program ended";
    EXPECT_EQ(outroProcesso(banco, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // The operator reads the dialog in Portuguese.
    EXPECT_EQ(operador.botoes, (QStringList{QString::fromUtf8(GetParam().aceitar), QStringLiteral("Cancelar")}));
}

// The input box (the lost sale's reason, a separator) in Portuguese too.
TEST(DialogosEmPortugues, CaixaDeEntrada) {
    app::instalarTraducoes(*qApp, {});
    plataforma::PlataformaQt real;
    QStringList botoes;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        if (auto* caixa = d->findChild<QDialogButtonBox*>())
            for (const auto papel : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
                if (QPushButton* b = caixa->button(papel)) botoes << b->text().remove(QLatin1Char('&'));
        d->reject();
    });
    relogio.start(20);
    EXPECT_EQ(real.entrada(QStringLiteral("Motivo"), QStringLiteral("Venda perdida"), QStringLiteral("proposta"), nullptr),
              QStringLiteral("proposta"));
    EXPECT_EQ(botoes, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancelar")}));
}

INSTANTIATE_TEST_SUITE_P(
    Todos, DialogosNaPastaDoBanco,
    testing::Values(
        Dialogo{"import's Open", "Abrir",
                [](adjust::TfrmSaida& j, DialogosReais& p, NoDialogo&) {
                    p.responder(QStringLiteral("|"));
                    p.responder(plataforma::Botao::Sim);
                    j.btnImportarTexto->click();
                }},
        Dialogo{"export's Save", "Salvar", [](adjust::TfrmSaida& j, DialogosReais&, NoDialogo&) { j.BtnGerarTexto->click(); }},
        Dialogo{"report preview's Save", "Salvar",
                [](adjust::TfrmSaida& j, DialogosReais&, NoDialogo& o) {
                    o.salvarPrevia = true;
                    j.Pagecontrol->setCurrentWidget(j.TabSheet4);
                    j.BtnImprimir->click();
                }},
        Dialogo{"scanner panel's Save", "Salvar",
                [](adjust::TfrmSaida& j, DialogosReais&, NoDialogo&) {
                    j.PnlImportacao->setVisible(true);
                    j.BtnSalvarImportacao->click();
                }},
        Dialogo{"connection editor's Browse", "Abrir",
                [](adjust::TfrmSaida& j, DialogosReais& p, NoDialogo&) {
                    app::TFrmEditorConexao editor(p, QStringLiteral("Provider=SQLite;Data Source="), &j);
                    editor.findChild<QPushButton*>(QStringLiteral("BtnProcurar"))->click();
                }}),
    [](const testing::TestParamInfo<Dialogo>& i) {
        std::string n;
        for (const char* c = i.param.nome; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
        return n;
    });

}  // namespace
