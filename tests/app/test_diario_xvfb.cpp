// Two windows of one operator on one workstation and database, as two real
// processes under X: the real executable (typed into with xdotool) counts
// two products; a second program logs the same operator in. The second is
// told, offered nothing, and never writes on the first one's journal. Once
// the first is killed (SIGKILL), the next login is offered its lines.
#include "adjust/itensajuste.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "journal/diarioajuste.h"
#include "maos_operador.h"
#include "platform/plataformateste.h"
#include "programa_real.h"
#include "app/inicializacao.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

using namespace brelmok;
using teste::EditorNunca;
using teste::entrar;
using teste::executar;
using teste::janelaAtiva;
using teste::Operador;
using teste::visivel;

namespace {

// Compared as a whole message, while kPergunta is only a fragment searched for inside the texts.
const QString kOutraJanela = QStringLiteral("Há um ajuste deste operador aberto em outra janela desta estação.");
const QString kPergunta = QStringLiteral("Há um ajuste não lançado deste operador nesta estação");

// The journals under a folder, and the lines one holds as its code and quantity.
QStringList diarios(const QString& pasta) {
    QStringList r;
    for (QDirIterator i(pasta, {QStringLiteral("*.diario")}, QDir::Files, QDirIterator::Subdirectories); i.hasNext();)
        r << i.next();
    return r;
}
QByteArray bytes(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Replays the journal's records into final lines, so counting product 2 twice comes out as the one
// line "2 2,000" rather than two.
QStringList linhas(const QByteArray& diario) {
    QStringList r;
    for (const auto& c : adjust::diario::reproduzir(adjust::diario::ler(diario).registros).linhas)
        r << c[adjust::ColCodigo] + QLatin1Char(' ') + c[adjust::ColQuantidade];
    return r;
}

class DiarioReal : public teste::ProgramaReal {};

TEST_F(DiarioReal, SegundaJanelaNaoTocaODiarioEQuedaDaPrimeiraOEntrega) {
    // The first window: the real executable, in the program's folder, with
    // its own data folder, counting products 2 (twice) and 5.
    const QString programa = pasta.filePath(QStringLiteral("Brelmok"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRELMOK_PROGRAMA), programa));
    const QString xdg = pasta.filePath(QStringLiteral("xdg"));
    QProcess primeira;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
    amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    primeira.setProcessEnvironment(amb);
    primeira.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    primeira.start(programa, {});
    ASSERT_TRUE(primeira.waitForStarted());
    const auto fim = qScopeGuard([&] {
        primeira.kill();
        primeira.waitForFinished(10000);
    });
    // The login dialog holding the keyboard, the user and password typed,
    // and the dialog gone: only then is the main window, until now disabled
    // behind it, ready for the scans.
    const QString login = teste::focarJanelaX(xdotool, QStringLiteral("^Tavo$"));
    ASSERT_FALSE(login.isEmpty()) << "the login dialog never showed alone with the X focus";
    executar(xdotool, {"type", "--delay", "30", "MARIA\t1234\r"});
    ASSERT_TRUE(teste::esperar([&] { return teste::janelasX(xdotool, QStringLiteral("^Tavo$")).isEmpty(); }, 60000))
        << "the login dialog did not close after MARIA and her password were typed";
    ASSERT_FALSE(teste::focarJanelaX(xdotool, QStringLiteral("^Brelmok")).isEmpty())
        << "the main window never took the X focus after the login";
    executar(xdotool, {"type", "--delay", "30", "2\r2\r5\r"});
    QString diario;
    QElapsedTimer espera;
    espera.start();
    const QStringList esperadas{QStringLiteral("2 2,000"), QStringLiteral("5 1,000")};
    while (espera.elapsed() < 30000) {
        const QStringList achados = diarios(xdg);
        if (achados.size() == 1 && linhas(bytes(achados.first())) == esperadas) {
            diario = achados.first();
            break;
        }
        QThread::msleep(100);
    }
    ASSERT_FALSE(diario.isEmpty()) << "the first window's journal never held its two lines: "
                                   << diarios(xdg).join(' ').toStdString();
    ASSERT_EQ(primeira.state(), QProcess::Running);
    const QByteArray daPrimeira = bytes(diario);

    db::Conexao c;
    c.setStringConexao("Provider=SQLite;Data Source=" + banco);
    const auto ajustes = [&c] {
        c.abrir();
        db::Consulta q(c);
        q.setSql(QStringLiteral("select distinct dsLancamento from Lancto"));
        q.abrir();
        QSet<QString> r;
        for (; !q.eof(); q.proximo()) r.insert(q.campo(0).texto());
        q.fechar();
        c.fechar();
        return r;
    };
    const QSet<QString> antes = ajustes();

    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    plataforma.setPastaDados(QFileInfo(diario).absolutePath());
    plataforma.setNomeComputador(QSysInfo::machineHostName());
    EditorNunca editor;

    // The second window, while the first one works.
    {
        Operador op(
            {
                {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
                janelaAtiva([&](adjust::TfrmSaida& j) {
                    EXPECT_TRUE(plataforma.textos().contains(kOutraJanela)) << plataforma.textos().join('\n').toStdString();
                    EXPECT_TRUE(plataforma.textos().filter(kPergunta).isEmpty()) << "offered the other window's lines";
                    EXPECT_TRUE(j.ItensAjuste1->vazia());
                    adjust::LinhaGrade l;
                    l[adjust::ColCodigo] = QStringLiteral("7");
                    l[adjust::ColQuantidade] = QStringLiteral("1");
                    EXPECT_TRUE(teste::incluirLinha(j, l).aceita());
                    teste::sair(j, plataforma);
                }),
            },
            60000);
        EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
        ASSERT_EQ(op.feitos(), 2u);
    }
    EXPECT_EQ(bytes(diario), daPrimeira) << "the second window wrote on the first one's journal";
    ASSERT_EQ(primeira.state(), QProcess::Running);

    // The first window killed: its lines are offered at the next login.
    primeira.kill();
    ASSERT_TRUE(primeira.waitForFinished(10000));
    plataforma.limpar();
    bool lancado = false;
    {
        Operador op(
            {
                {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; },
                 [&] {
                     plataforma.responder(plataforma::Botao::Sim);
                     entrar("MARIA", "1234");
                 }},
                janelaAtiva([&](adjust::TfrmSaida& j) {
                    EXPECT_EQ(plataforma.textos().filter(kPergunta).size(), 1) << plataforma.textos().join('\n').toStdString();
                    EXPECT_FALSE(plataforma.textos().contains(kOutraJanela));
                    QStringList grade;
                    for (int i = 0; i < j.ItensAjuste1->linhas(); ++i)
                        grade << j.ItensAjuste1->celula(i, adjust::ColCodigo) + QLatin1Char(' ') +
                                     j.ItensAjuste1->celula(i, adjust::ColQuantidade);
                    EXPECT_EQ(grade, esperadas);
                    lancado = teste::confirmarLancamento(j, plataforma);
                    teste::sair(j, plataforma);
                }),
            },
            60000);
        EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
        ASSERT_EQ(op.feitos(), 2u);
    }
    EXPECT_TRUE(lancado) << plataforma.textos().join('\n').toStdString();

    // Posted once: one adjustment with products 2 and 5.
    const QSet<QString> novos = ajustes() - antes;
    ASSERT_EQ(novos.size(), 1);
    c.abrir();
    db::Consulta q(c);
    q.setSql(QStringLiteral("select cdProduto from IteLcto where dsLancamento = :N order by cdProduto"));
    q.parametro(QStringLiteral("N")).setTexto(*novos.begin());
    q.abrir();
    QStringList produtos;
    for (; !q.eof(); q.proximo()) produtos << q.campo(0).texto();
    EXPECT_EQ(produtos, (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_TRUE(linhas(bytes(diario)).isEmpty()) << "the posting left the journal's lines";
}

}  // namespace
