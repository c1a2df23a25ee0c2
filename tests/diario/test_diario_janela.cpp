// The journal of unposted work through the main window: what one window
// typed, the next window of the same operator on the same workstation offers
// back, exactly; posting and "Cancelar" end it; other operators never see it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <random>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "journal/diarioajuste.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "adjust/lancamento.h"
#include "textfiles/exportacaotexto.h"
#include "banco_demo_teste.h"
#include "diario_linhas.h"
#include "maos_operador.h"

using namespace brelmok;
using adjust::TfrmSaida;
using plataforma::Botao;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

const QString kPergunta = S("Há um ajuste não lançado deste operador nesta estação");
const QString kDescarte = S("As linhas digitadas serão descartadas e não poderão ser recuperadas. Confirma o descarte?");

class DiarioJanela : public teste::BancoDemoTeste {
protected:
    void SetUp() override {
        BancoDemoTeste::SetUp();
        plataforma.setAgora(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    }
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }
    // A new window (the old one gone, as after a crash) and the operator's login.
    void entrar(const char* usuario) {
        frm.reset();
        frm = teste::janelaAtiva(ctx);
        teste::confirmarOperador(*frm, S(usuario), S("1234"));
    }
    std::vector<adjust::LinhaGrade> grade() const { return frm->ItensAjuste1->itens(); }
    int perguntas() const { return int(plataforma.textos().filter(kPergunta).size()); }

    std::unique_ptr<TfrmSaida> frm;
};

// Yes restores the choices, the options and every line as typed; No asks
// again and discards only when confirmed.
TEST_F(DiarioJanela, OperadorRecuperaOQueDigitou) {
    entrar("MARIA");
    frm->RgBalanco->item(adjust::kBalancoNao)->click();
    frm->RGTipo->item(adjust::kTipoSubtrair)->click();
    teste::lancarLinha(*frm, S("2"), S("3"));
    teste::lancarLinha(*frm, S("21"), S("1,5"));
    teste::lancarLinha(*frm, S("5"), S("4"));
    plataforma.responder(Botao::Sim);
    frm->SgDadosDblClick(1);  // a line removed: the rows below move up
    teste::lancarLinha(*frm, S("7"), S("2"));
    const auto digitada = grade();
    ASSERT_EQ(digitada.size(), 3u);

    struct Caso {
        const char* nome;
        std::vector<Botao> respostas;
        bool recuperada;
    } casos[] = {
        {"No, then not confirmed: kept", {Botao::Nao, Botao::Nao}, true},
        {"Yes", {Botao::Sim}, true},
        {"No, then confirmed: gone", {Botao::Nao, Botao::Sim}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        plataforma.limpar();
        for (Botao b : c.respostas) plataforma.responder(b);
        entrar("MARIA");
        ASSERT_EQ(perguntas(), 1) << plataforma.textos().join('\n').toStdString();
        EXPECT_TRUE(plataforma.textos().first().contains(S("digitado em 14/12/2026 às 09:30, com 3 linhas")))
            << plataforma.textos().first().toStdString();
        if (c.respostas.size() > 1) {
            EXPECT_EQ(plataforma.textos().value(1), kDescarte);
        }
        if (!c.recuperada) {
            EXPECT_TRUE(frm->ItensAjuste1->vazia());
            continue;
        }
        EXPECT_EQ(grade(), digitada);
        EXPECT_EQ(frm->RgBalanco->itemIndex(), adjust::kBalancoNao);
        EXPECT_EQ(frm->RGTipo->itemIndex(), adjust::kTipoSubtrair);
    }
    // Discarded: the next login asks nothing.
    plataforma.limpar();
    entrar("MARIA");
    EXPECT_EQ(perguntas(), 0);
}

// Counting by scanner: packs and Ctrl+Z reach the journal like every other
// change, so a crash gives back the grid as the screen showed it.
TEST_F(DiarioJanela, ContagemComPacotesEDesfeitasVoltaComoEstava) {
    adjust::ConfiguracaoLocal local;
    local.etiquetaBalanca = S("peso");
    local.contagemPorLeitura = S("S");
    auto entrarContando = [&] {
        frm.reset();
        frm = teste::janelaAtiva(ctx, local);
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    };
    entrarContando();
    for (const char* lido : {"1", "12x2", "5", "3x1"}) teste::digitarCodigo(*frm, S(lido));
    QTest::keyClick(frm->EdtCodigo, Qt::Key_Z, Qt::ControlModifier);  // the pack of 1: back to 1
    QTest::keyClick(frm->EdtCodigo, Qt::Key_Z, Qt::ControlModifier);  // 5: its line goes
    frm->mostrarContagem();
    const auto contada = grade();
    ASSERT_EQ(contada.size(), 2u);
    EXPECT_EQ(frm->ItensAjuste1->celula(frm->ItensAjuste1->primeiraLinha(S("1")), adjust::ColQuantidade), S("1,000"));
    EXPECT_EQ(frm->ItensAjuste1->celula(frm->ItensAjuste1->primeiraLinha(S("2")), adjust::ColQuantidade), S("12,000"));

    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrarContando();
    ASSERT_EQ(perguntas(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(grade(), contada);
}

// The disk refuses the journal in the middle of a count (the file may grow
// no more): one notice, the undo and the scans after it still on the screen,
// and the count goes on.
TEST_F(DiarioJanela, DiscoQueRecusaODiarioNaoParaAContagem) {
    adjust::ConfiguracaoLocal local;
    local.etiquetaBalanca = S("peso");
    local.contagemPorLeitura = S("S");
    frm = teste::janelaAtiva(ctx, local);
    teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    for (const char* lido : {"1", "1", "12x2"}) teste::digitarCodigo(*frm, S(lido));
    const QString diario =
        adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());
    // What was counted so far is in the file before it may grow no more.
    const auto linhasNoDiario = [&] {
        QFile f(diario);
        std::map<QString, QString> r;
        if (!f.open(QIODevice::ReadOnly)) return r;
        for (const auto& c : adjust::diario::reproduzir(adjust::diario::ler(f.readAll()).registros).linhas)
            r[c[adjust::ColCodigo]] = c[adjust::ColQuantidade];
        return r;
    };
    const std::map<QString, QString> contadas{{S("1"), S("2,000")}, {S("2"), S("12,000")}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return linhasNoDiario() == contadas; }, 30000))
        << "the journal never held the three scans";
    plataforma.limpar();

    // From here no file of this process grows (EFBIG instead of the signal).
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit teto = antes;
    teto.rlim_cur = rlim_t(QFileInfo(diario).size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &teto), 0);
    struct Devolver {
        rlimit limite;
        void (*sinal)(int);
        ~Devolver() {
            setrlimit(RLIMIT_FSIZE, &limite);
            std::signal(SIGXFSZ, sinal);
        }
    } devolver{antes, sinal};

    QTest::keyClick(frm->EdtCodigo, Qt::Key_Z, Qt::ControlModifier);  // the pack of 12 goes: its line too
    teste::digitarCodigo(*frm, S("1"));
    QTest::keyClick(frm->EdtCodigo, Qt::Key_Z, Qt::ControlModifier);
    teste::digitarCodigo(*frm, S("5"));
    const QString aviso = S("Não foi possível gravar o arquivo de recuperação");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plataforma.textos().filter(aviso).isEmpty(); }, 30000))
        << plataforma.textos().join('\n').toStdString();
    // The journal given up is emptied, so lines posted later are never
    // offered again; closed, it can give no second notice.
    EXPECT_EQ(QFileInfo(diario).size(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(plataforma.textos().filter(aviso).size(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.textos().filter(aviso).first().contains(S("Os itens continuam na tela")));

    frm->mostrarContagem();
    std::map<QString, QString> linhas;
    for (const auto& l : grade()) linhas[l[adjust::ColCodigo]] = l[adjust::ColQuantidade];
    EXPECT_EQ(linhas, (std::map<QString, QString>{{S("1"), S("2,000")}, {S("5"), S("1,000")}}));
    EXPECT_EQ(QApplication::focusWidget(), frm->EdtCodigo);
}

// A restored line goes through the rules a typed one meets: a product that has
// left the screen's list since is listed in the panel, not restored, and no
// longer offered at the next login.
TEST_F(DiarioJanela, LinhaRecusadaNaRecuperacaoSaiDoDiario) {
    entrar("MARIA");
    teste::lancarLinha(*frm, S("2"), S("3"));
    teste::lancarLinha(*frm, S("5"), S("4"));
    ASSERT_EQ(grade().size(), 2u);
    executar(S("update Produto set dsAtivo = 'N' where cdProduto = 5"));

    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    ASSERT_EQ(grade().size(), 1u);
    EXPECT_EQ(grade().at(0)[adjust::ColCodigo], S("2"));
    EXPECT_TRUE(frm->PnlImportacao->isVisible());
    EXPECT_TRUE(frm->MemoImportacao->toPlainText().contains(
        S("    linha 2: 5 4,000 (produto fora da lista de produtos da tela)")))
        << frm->MemoImportacao->toPlainText().toStdString();

    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    ASSERT_EQ(perguntas(), 1);
    EXPECT_TRUE(plataforma.textos().first().contains(S("com 1 linha."))) << plataforma.textos().first().toStdString();
    ASSERT_EQ(grade().size(), 1u);
    EXPECT_FALSE(frm->PnlImportacao->isVisible());
}

// What ends the journal, what keeps it, and who is offered it.
TEST_F(DiarioJanela, QuemVeEQuandoAcaba) {
    struct Caso {
        const char* nome;
        std::function<void()> depois;  // after two lines typed by MARIA
        const char* proximo;                         // who logs in next, in a new window
        int perguntas;
    } casos[] = {
        {"another operator is never offered it", [] {}, "ADM", 0},
        {"posted", [this] {
             plataforma.responder(Botao::Sim);
             frm->BtnConfirmar->click();
             ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!")));
         }, "MARIA", 0},
        {"cancelled", [this] {
             plataforma.responder(Botao::Sim);
             frm->BtnCancelar->click();
         }, "MARIA", 0},
        {"cancel not confirmed", [this] {
             plataforma.responder(Botao::Nao);
             frm->BtnCancelar->click();
         }, "MARIA", 1},
        {"posting refused (no item table)", [this] {
             executar(S("ALTER TABLE IteLcto RENAME TO IteLcto_fora"));
             plataforma.responder(Botao::Sim);
             frm->BtnConfirmar->click();
             executar(S("ALTER TABLE IteLcto_fora RENAME TO IteLcto"));
         }, "MARIA", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        frm.reset();
        QDir(plataforma.pastaDados()).removeRecursively();  // no journal from a former case
        entrar("MARIA");
        teste::lancarLinha(*frm, S("2"), S("3"));
        teste::lancarLinha(*frm, S("3"), S("1"));
        c.depois();
        plataforma.limpar();
        if (c.perguntas) plataforma.responder(Botao::Sim);
        entrar(c.proximo);
        EXPECT_EQ(perguntas(), c.perguntas) << plataforma.textos().join('\n').toStdString();
        if (c.proximo != std::string("MARIA")) {
            // Still there for its own operator.
            plataforma.limpar();
            plataforma.responder(Botao::Sim);
            entrar("MARIA");
            EXPECT_EQ(perguntas(), 1);
            EXPECT_EQ(frm->ItensAjuste1->linhas(), 2);
        }
    }
}

// Logoff clears the screen but not the journal: the same operator gets the
// lines back at the next login on the same window.
TEST_F(DiarioJanela, LogoffGuardaParaOMesmoOperador) {
    entrar("MARIA");
    teste::lancarLinha(*frm, S("2"), S("3"));
    const auto digitada = grade();
    // The login dialog the logoff opens is closed once it shows.
    QTimer fechar;
    QObject::connect(&fechar, &QTimer::timeout, [] {
        if (auto* m = QApplication::activeModalWidget()) m->close();
    });
    fechar.start(20);
    frm->btnLogoffClick();
    fechar.stop();
    ASSERT_TRUE(frm->ItensAjuste1->vazia());
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(grade(), digitada);
}

// The journal belongs to one database: a login to another neither offers
// nor touches it, and the first database offers it again.
TEST_F(DiarioJanela, DiarioDeCadaBanco) {
    const QString bancoA = conexao.stringConexao();
    const QString arquivoB = pasta.caminho() + S("/outra-loja.db");
    ASSERT_TRUE(QFile::copy(conexao.stringConexao().section(QLatin1Char('='), -1), arquivoB));
    const QString bancoB = S("Provider=SQLite;Data Source=") + arquivoB;
    auto usar = [&](const QString& banco) {
        frm.reset();
        conexao.fechar();
        conexao.setStringConexao(banco);
        conexao.abrir();
    };
    const auto caminho = [&] {
        return adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"),
                                             conexao.identidadeBanco());
    };
    entrar("MARIA");
    teste::lancarLinha(*frm, S("2"), S("3"));
    teste::lancarLinha(*frm, S("5"), S("4"));
    const auto deA = grade();
    const QString diarioA = caminho();
    frm.reset();
    QFile f(diarioA);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytesA = f.readAll();
    f.close();

    usar(bancoB);
    plataforma.limpar();
    entrar("MARIA");
    EXPECT_EQ(perguntas(), 0) << plataforma.textos().join('\n').toStdString();
    EXPECT_NE(caminho(), diarioA);
    teste::lancarLinha(*frm, S("7"), S("1"));
    const auto deB = grade();
    frm.reset();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytesA) << "another database's session wrote on the journal";
    f.close();

    for (const auto& [banco, linhas] : {std::pair{bancoA, deA}, std::pair{bancoB, deB}}) {
        usar(banco);
        plataforma.limpar();
        plataforma.responder(Botao::Sim);
        entrar("MARIA");
        EXPECT_EQ(perguntas(), 1);
        EXPECT_EQ(grade(), linhas);
    }
    // The header names the database; never the string's secrets.
    const adjust::diario::Leitura l = adjust::diario::ler(bytesA);
    EXPECT_EQ(l.cabecalho.banco, S("sqlite:") + QFileInfo(bancoA.section(QLatin1Char('='), -1)).canonicalFilePath());
}

// A second window of the same operator on the same workstation and database
// is told so, is offered nothing and never writes on the first one's
// journal; it works on without one. Closed, the first one's lines are there.
TEST_F(DiarioJanela, SegundaJanelaDoMesmoOperador) {
    entrar("MARIA");
    teste::lancarLinha(*frm, S("2"), S("3"));
    const QString caminho = adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(),
                                                          S("2"), conexao.identidadeBanco());
    const auto ler = [&] {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray antes = ler();
    plataforma.limpar();
    plataforma.responder(Botao::Sim);  // were it asked, it would restore
    auto segunda = teste::janelaAtiva(ctx);
    teste::confirmarOperador(*segunda, S("MARIA"), S("1234"));
    EXPECT_EQ(perguntas(), 0);
    EXPECT_TRUE(plataforma.textos().contains(S("Há um ajuste deste operador aberto em outra janela desta estação.")))
        << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(segunda->ItensAjuste1->vazia());
    teste::lancarLinha(*segunda, S("7"), S("1"));
    plataforma.responder(Botao::Sim);
    segunda->BtnCancelar->click();
    segunda.reset();
    EXPECT_EQ(ler(), antes);
    plataforma.limpar();

    teste::lancarLinha(*frm, S("5"), S("4"));
    const auto digitada = grade();
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(grade(), digitada);
}

// A journal an earlier build left (no database in its name or header) is
// offered, saying so, when each of its lines names a product of this
// database with the same description, and then moves into this database's
// journal; otherwise it is left where it is, untouched.
TEST_F(DiarioJanela, DiarioSemBancoDeVersaoAnterior) {
    entrar("MARIA");
    teste::lancarLinha(*frm, S("2"), S("3"));
    teste::lancarLinha(*frm, S("5"), S("4"));
    const auto digitada = grade();
    frm.reset();
    const QString novo = adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"),
                                                       conexao.identidadeBanco());
    const QString antigo =
        adjust::diario::caminhoDiarioSemBanco(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"));
    QByteArray bytesAntigo;
    {
        QFile f(novo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        adjust::diario::Leitura l = adjust::diario::ler(f.readAll());
        ASSERT_EQ(l.situacao, adjust::diario::Leitura::Situacao::Ok);
        l.cabecalho.versao = 1;
        bytesAntigo = adjust::diario::codificar(l.cabecalho);
        for (const auto& r : l.registros) bytesAntigo += adjust::diario::codificar(r, l.cabecalho.versao);
    }
    const auto gravarAntigo = [&] {
        QFile::remove(novo);
        QFile f(antigo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytesAntigo);
    };
    const auto lerAntigo = [&] {
        QFile f(antigo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // A product renamed since: this may be another database's journal.
    gravarAntigo();
    executar(S("update Produto set nmProduto = 'OUTRO NOME' where cdProduto = 5"));
    plataforma.limpar();
    entrar("MARIA");
    EXPECT_EQ(perguntas(), 0) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(frm->ItensAjuste1->vazia());
    frm.reset();
    EXPECT_EQ(lerAntigo(), bytesAntigo);

    gravarAntigo();
    executar(S("update Produto set nmProduto = '%1' where cdProduto = 5").arg(digitada[1][adjust::ColDescricao]));
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    ASSERT_EQ(perguntas(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.textos().first().contains(S("versão anterior do programa"))) << plataforma.textos().first().toStdString();
    EXPECT_EQ(grade(), digitada);
    EXPECT_FALSE(QFile::exists(antigo));
    frm.reset();
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    EXPECT_EQ(perguntas(), 1);
    EXPECT_FALSE(plataforma.textos().first().contains(S("versão anterior"))) << plataforma.textos().first().toStdString();
    EXPECT_EQ(grade(), digitada);
}

// A journal damaged at its end gives back what came before, says so once,
// and goes on being written.
TEST_F(DiarioJanela, DiarioDanificadoRecuperaOQueVemAntes) {
    entrar("MARIA");
    teste::lancarLinha(*frm, S("2"), S("3"));
    teste::lancarLinha(*frm, S("3"), S("1"));
    const auto duas = grade();
    frm.reset();
    const QString caminho =
        adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\x10\x00\x00\x00lixo", 8);  // a record torn by the power cut
    f.close();
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    EXPECT_EQ(grade(), duas);
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(plataforma.textos().filter(S("danificado")).size(), 1) << plataforma.textos().join('\n').toStdString();
    teste::lancarLinha(*frm, S("5"), S("2"));
    const auto tres = grade();
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    entrar("MARIA");
    EXPECT_EQ(grade(), tres);
    EXPECT_TRUE(plataforma.textos().filter(S("danificado")).isEmpty());
}

// A journal from a newer build is neither read nor overwritten: the operator
// is told once and works without one.
TEST_F(DiarioJanela, DiarioDeVersaoNovaFicaIntacto) {
    const QString caminho =
        adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());
    adjust::diario::Cabecalho c;
    c.versao = adjust::diario::kVersaoFormato + 1;
    c.computador = plataforma.nomeComputador();
    c.operador = S("2");
    const QByteArray novo = adjust::diario::codificar(c) + QByteArray("registros que esta versão não conhece");
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(novo);
    }
    entrar("MARIA");
    EXPECT_EQ(perguntas(), 0);
    EXPECT_EQ(plataforma.textos().filter(S("versão mais nova")).size(), 1) << plataforma.textos().join('\n').toStdString();
    teste::lancarLinha(*frm, S("2"), S("3"));
    ASSERT_EQ(frm->ItensAjuste1->linhas(), 1);
    frm.reset();
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), novo);
}

// The server drops the link while the operator counts: the next key that
// needs the database tells so once, the lines stay on the screen and in the
// journal, and the following one works on a connection opened again; the
// posting then writes every line once.
TEST_F(DiarioJanela, ConexaoPerdidaNoMeioDaContagem) {
    entrar("MARIA");
    teste::lancarLinha(*frm, S("1"), S("2"));
    teste::lancarLinha(*frm, S("2"), S("3"));
    ASSERT_EQ(grade().size(), 2u);
    const QString diario =
        adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());
    plataforma.limpar();

    conexao.simularQueda();
    teste::digitarCodigo(*frm, S("5"));
    const QString perdida = S("A conexão com o banco de dados foi perdida");
    ASSERT_EQ(plataforma.textos().filter(perdida).size(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(plataforma.caixas().size(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(grade().size(), 2u);
    QFile f(diario);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(adjust::diario::reproduzir(adjust::diario::ler(f.readAll()).registros).linhas.size(), 2u);

    plataforma.limpar();
    teste::lancarLinha(*frm, S("5"), S("1"));
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    ASSERT_EQ(grade().size(), 3u);
    plataforma.responder(Botao::Sim);
    frm->BtnConfirmar->click();
    EXPECT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 3);
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento > '000041'")).toInt(), 1);
}

// The tills sell between the count and "Confirmar": the real review dialog
// lists the line; "Cancelar" posts nothing and the grid and the journal keep
// it; "Manter a contagem" then "Confirmar" posts the count.
TEST_F(DiarioJanela, RevisaoDoEstoqueAlteradoNaJanela) {
    entrar("MARIA");
    frm->RgBalanco->item(adjust::kBalancoSim)->click();
    frm->RGAjustar->item(adjust::kAlterarEstoque)->click();
    teste::lancarLinha(*frm, S("3"), S("6"));
    ASSERT_EQ(grade().size(), 1u);
    const double estoque = valor(S("select nrQtdContab from Produto where cdProduto = 3")).toDouble();
    executar(S("update Produto set nrQtdContab = nrQtdContab - 2 where cdProduto = 3"));
    const QString diario =
        adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());

    // Answers the dialog once it shows: 'regra' for all (when given), then the button.
    const auto responder = [&](const char* regra, const char* botao) {
        auto* vigia = new QTimer(frm.get());
        QObject::connect(vigia, &QTimer::timeout, [vigia, regra, botao] {
            QDialog* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("FrmEstoqueAlterado") && w->isVisible()) d = qobject_cast<QDialog*>(w);
            if (!d) return;
            vigia->stop();
            EXPECT_EQ(d->windowTitle(), S("Estoque alterado durante a contagem"));
            auto* tabela = d->findChild<QTableWidget*>(S("TblMovimentos"));
            EXPECT_TRUE(tabela && tabela->rowCount() == 1 && tabela->item(0, 0)->text() == S("3"));
            if (regra) d->findChild<QPushButton*>(S(regra))->click();
            d->findChild<QPushButton*>(S(botao))->click();
            vigia->deleteLater();
        });
        vigia->start(20);
    };
    plataforma.limpar();
    responder(nullptr, "BtnCancelarRevisao");
    frm->BtnConfirmar->click();
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(grade().size(), 1u);
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento > '000041'")).toInt(), 0);
    QFile f(diario);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(adjust::diario::reproduzir(adjust::diario::ler(f.readAll()).registros).linhas.size(), 1u);

    responder("BtnManterContagem", "BtnConfirmarRevisao");
    plataforma.responder(Botao::Sim);
    frm->BtnConfirmar->click();
    EXPECT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 3")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(valor(S("select nrBaseCalculoIcms from IteLcto where dsLancamento = '000042'")).toDouble(), estoque - 2);
    EXPECT_EQ(valor(S("select count(*) from LogEventos where dsLancamento = '000042' and dsEvento = '%1'")
                        .arg(adjust::mensagens::kRevisaoContagem))
                  .toInt(),
              1);
}

// Each line keeps the moment it was first counted through the journal: the
// window that restores it (after a crash) has it, not the moment of the restore.
TEST_F(DiarioJanela, MomentoDaContagemVoltaComALinha) {
    const QDateTime t1(QDate(2026, 12, 14), QTime(9, 30)), t2(QDate(2026, 12, 14), QTime(11, 5));
    entrar("MARIA");
    frm->RgBalanco->item(adjust::kBalancoSim)->click();
    teste::lancarLinha(*frm, S("3"), S("6"));
    plataforma.setAgora(t2);
    teste::lancarLinha(*frm, S("1"), S("2"));
    ASSERT_EQ(grade().size(), 2u);
    plataforma.setAgora(t2.addSecs(3600));
    plataforma.limpar();
    plataforma.responder(Botao::Sim);  // the lines offered back
    entrar("MARIA");
    ASSERT_EQ(frm->ItensAjuste1->linhas(), 2) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(frm->ItensAjuste1->numeros(0).contadoEm, t1.toMSecsSinceEpoch());
    EXPECT_EQ(frm->ItensAjuste1->numeros(1).contadoEm, t2.toMSecsSinceEpoch());
}

// The review page of a balance in the window: every line, the largest value
// first; "Somente divergências" shows the two that differ; "Gerar recontagem"
// writes the collector file of the row chosen, as "Gerar Texto" writes it;
// "Cancelar" posts nothing and the grid and the journal keep the lines;
// "Confirmar" posts every line, the one without a difference too.
TEST_F(DiarioJanela, RevisaoDoBalancoNaJanela) {
    entrar("MARIA");
    frm->RgBalanco->item(adjust::kBalancoSim)->click();
    frm->RGAjustar->item(adjust::kAlterarEstoque)->click();
    executar(S("update Produto set nrQtdContab = 10, vlCompra = 2 where cdProduto = 1"));
    executar(S("update Produto set nrQtdContab = 20, vlCompra = 10 where cdProduto = 3"));
    executar(S("update Produto set nrQtdContab = 5, vlCompra = 1 where cdProduto = 2"));
    teste::lancarLinha(*frm, S("1"), S("13"));  // +3 x 2,00 = +6,00
    teste::lancarLinha(*frm, S("3"), S("6"));   // -14 x 10,00 = -140,00
    teste::lancarLinha(*frm, S("2"), S("5"));   // no difference
    ASSERT_EQ(grade().size(), 3u);
    const QString diario =
        adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());
    const QString recontagem = QDir(pasta.caminho()).filePath(S("recontagem.txt"));

    int resultado = QDialog::Rejected;
    plataforma.aoDialogo(S("FrmRevisaoBalanco"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), S("Revisão do balanço"));
        auto* tabela = d.findChild<QTableView*>(S("TblRevisao"));
        const auto texto = [&](int l, int col) { return tabela->model()->index(l, col).data().toString(); };
        EXPECT_EQ(tabela->model()->rowCount(), 3);
        EXPECT_EQ(texto(0, 0), S("3"));
        EXPECT_EQ(texto(0, 2), S("20,000"));
        EXPECT_EQ(texto(0, 4), S("-14,000"));
        EXPECT_EQ(texto(0, 5), S("-140,00"));
        EXPECT_EQ(texto(1, 0), S("1"));
        EXPECT_EQ(texto(1, 5), S("+6,00"));
        EXPECT_EQ(texto(0, 7), S("14/12 09:30"));
        EXPECT_TRUE(d.findChild<QLabel*>(S("LblTotaisRevisao"))->text().contains(S("Líquido: R$ -134,00")))
            << d.findChild<QLabel*>(S("LblTotaisRevisao"))->text().toStdString();
        d.findChild<QCheckBox*>(S("ChkSomenteDivergencias"))->setChecked(true);
        EXPECT_EQ(tabela->model()->rowCount(), 2);
        tabela->selectRow(1);  // product 1
        plataforma.responder(recontagem);
        d.findChild<QPushButton*>(S("BtnGerarRecontagem"))->click();
        if (resultado == QDialog::Accepted) {
            plataforma.responder(Botao::Sim);  // "Confirma o ajuste?"
            plataforma.responder(Botao::Nao);  // no report this time
        }
        return resultado;
    });
    plataforma.limpar();
    frm->BtnConfirmar->click();
    EXPECT_EQ(plataforma.dialogosProprios(), QStringList{S("FrmRevisaoBalanco")});
    EXPECT_EQ(grade().size(), 3u);
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento > '000041'")).toInt(), 0);
    {
        QFile f(diario);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(adjust::diario::reproduzir(adjust::diario::ler(f.readAll()).registros).linhas.size(), 3u);
    }
    {
        QFile f(recontagem);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        adjust::OpcoesExportacao so1;
        so1.produtos = {1};
        EXPECT_EQ(f.readAll(), adjust::bytesArquivoExportacao(adjust::gerarLinhasExportacao(conexao, so1)));
        EXPECT_TRUE(plataforma.textos().contains(S("Arquivo de recontagem gravado com 1 produto.")));
    }

    resultado = QDialog::Accepted;
    plataforma.limpar();
    frm->BtnConfirmar->click();
    EXPECT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(plataforma.textos().last(), S("Imprimir o relatório do movimento do ajuste 000042?"));
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 3);
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 2")).toDouble(), 5);
}

// Over the approval limit in the window: the operator's own name is refused
// with the reason on the dialog, another user with the right approves, and
// the log names them. An unreadable limit says so at start and asks always.
TEST_F(DiarioJanela, AprovacaoNaJanela) {
    const struct {
        const char* nome;
        const char* limite;
        const char* aviso;  // a text the start shows; "" none
    } casos[] = {{"limite", "100,00", ""}, {"limite_ilegivel", "cem reais", "LimiteAprovacaoAjuste"}};
    int numero = 42;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        adjust::ConfiguracaoLocal local;
        local.limiteAprovacaoAjuste = S(k.limite);
        plataforma.limpar();
        frm.reset();
        frm = teste::janelaAtiva(ctx, local);
        const QStringList inicio = plataforma.textos();
        EXPECT_EQ(inicio.join('\n').contains(S(k.aviso)) && !inicio.isEmpty(), *k.aviso != 0) << inicio.join('\n').toStdString();
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
        frm->RgBalanco->item(adjust::kBalancoSim)->click();
        frm->RGAjustar->item(adjust::kAlterarEstoque)->click();
        executar(S("update Produto set nrQtdContab = 20, vlCompra = 10 where cdProduto = 3"));
        teste::lancarLinha(*frm, S("3"), S("6"));  // -140,00

        QStringList recusas;
        int tentativa = 0;
        plataforma.aoDialogo(S("FrmAprovacaoAjuste"), [&](QDialog& d) {
            ++tentativa;
            auto* usuario = d.findChild<QLineEdit*>(S("EdtUsuarioAprovador"));
            auto* senha = d.findChild<QLineEdit*>(S("EdtSenhaAprovador"));
            EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(d.windowTitle().contains(S("tentativa %1 de 3").arg(tentativa))) << d.windowTitle().toStdString();
            auto* recusa = d.findChild<QLabel*>(S("LblRecusaAprovacao"));
            if (!recusa->isHidden()) recusas << recusa->text();
            usuario->setText(tentativa == 1 ? S("MARIA") : S("ADM"));
            senha->setText(S("1234"));
            d.findChild<QPushButton*>(S("BtnAprovar"))->click();
            return d.result();
        });
        plataforma.limpar();
        plataforma.responder(Botao::Sim);
        frm->BtnConfirmar->click();
        EXPECT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
        EXPECT_EQ(tentativa, 2);
        EXPECT_EQ(recusas, QStringList{S("Quem lança o ajuste não pode aprová-lo: chame outro usuário.")});
        const QString n = adjust::LancamentoAjuste::numeroTexto(numero++);
        EXPECT_EQ(valor(S("select dsEvento from LogEventos where dsLancamento = '%1' and cdOpcao = '611'").arg(n)).toString(),
                  S("Ajuste Estq APROVADO POR ADM"));
        EXPECT_EQ(valor(S("select cdUsuario from LogEventos where dsLancamento = '%1' and cdOpcao = '611'").arg(n)).toInt(), 1);
    }
}

// "Cancelar Ajuste..." in the window: disabled for MARIA, who lacks option 611
// "Excluir"; for ADM the dialog lists the adjustment just posted, previews
// what cancelling does to today's stock, asks, cancels, and lists it as
// cancelled.
TEST_F(DiarioJanela, CancelarAjusteNaJanela) {
    entrar("MARIA");
    EXPECT_FALSE(frm->BtnCancelarAjuste->isEnabled());
    executar(S("update Produto set nrQtdContab = 20, nrQtdReal = 30 where cdProduto = 3"));
    entrar("ADM");
    ASSERT_TRUE(frm->BtnCancelarAjuste->isEnabled());
    frm->RgBalanco->item(adjust::kBalancoNao)->click();
    frm->RGAjustar->item(adjust::kAlterarEstoque)->click();
    frm->RGTipo->item(adjust::kTipoSomar)->click();
    teste::lancarLinha(*frm, S("3"), S("5"));
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    frm->BtnConfirmar->click();
    ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    executar(S("update Produto set nrQtdContab = nrQtdContab - 2 where cdProduto = 3"));  // a sale since

    QStringList lista, previa, depois;
    plataforma.aoDialogo(S("FrmCancelarAjuste"), [&](QDialog& d) {
        auto* t = d.findChild<QTableWidget*>(S("TblAjustes"));
        for (int l = 0; l < t->rowCount(); ++l) lista << t->item(l, 0)->text() + ' ' + t->item(l, 2)->text();
        d.findChild<QLineEdit*>(S("EdtNumeroAjuste"))->setText(S("42"));
        d.findChild<QPushButton*>(S("BtnVerAjuste"))->click();
        auto* itens = d.findChild<QTableWidget*>(S("TblItensCancelamento"));
        for (int l = 0; l < itens->rowCount(); ++l)
            previa << itens->item(l, 0)->text() + ' ' + itens->item(l, 2)->text() + ' ' + itens->item(l, 4)->text() + ' ' +
                          itens->item(l, 6)->text();
        plataforma.responder(Botao::Sim);
        d.findChild<QPushButton*>(S("BtnConfirmarCancelamento"))->click();
        for (int l = 0; l < t->rowCount(); ++l)
            if (t->item(l, 0)->text() == S("000042")) depois << t->item(l, 6)->text();
        EXPECT_FALSE(d.findChild<QPushButton*>(S("BtnConfirmarCancelamento"))->isEnabled());
        EXPECT_EQ(itens->item(0, 6)->text(), QString());  // cancelled: no "after" any more
        EXPECT_EQ(d.findChild<QLabel*>(S("LblSituacaoCancelamento"))->text(), S("O ajuste 000042 já está cancelado."));
        return int(QDialog::Rejected);
    });
    plataforma.limpar();
    QApplication::setActiveWindow(frm.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    frm->EdtCodigo->setFocus();
    // Through the window system, as a key press reaches the program: the
    // focus is in the code field, where the clerk is.
    QTest::keyClick(frm->windowHandle(), Qt::Key_F9, Qt::ControlModifier);
    // A button's shortcut clicks it a moment later, as it shows the press.
    QDeadlineTimer prazo(10000);
    while (plataforma.dialogosProprios().isEmpty() && !prazo.hasExpired()) QTest::qWait(10);
    ASSERT_FALSE(plataforma.dialogosProprios().isEmpty()) << "Ctrl+F9 opened no cancellation within 10 s";
    EXPECT_EQ(plataforma.dialogosProprios(), QStringList{S("FrmCancelarAjuste")});
    ASSERT_FALSE(lista.isEmpty());
    EXPECT_EQ(lista.first(), S("000042 Entrada Estoque"));
    EXPECT_EQ(previa, QStringList{S("3 +5,000 23,000 18,000")});
    EXPECT_TRUE(plataforma.textos().contains(S("Ajuste 000042 cancelado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(depois, QStringList{S("Cancelado")});
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 3")).toDouble(), 18);
}

// Killed at a random moment while typing, 50 times: the next window restores
// exactly the lines typed up to the last record written, with the figures
// they were typed with; posted, they write what the same lines typed afresh
// write.
TEST_F(DiarioJanela, QuedaDoProcessoRecuperaAteOUltimoRegistro) {
    const auto script = teste::linhasDiario();
    // The lines as a window types them, for comparison.
    entrar("MARIA");
    for (const auto& [codigo, qtd] : script) teste::lancarLinha(*frm, codigo, qtd);
    const auto referencia = grade();
    ASSERT_EQ(referencia.size(), script.size());
    frm.reset();
    const QString banco = conexao.stringConexao().section(QLatin1Char('='), -1);

    std::mt19937 rnd(20261214);
    std::vector<adjust::LinhaGrade> ultima;
    int parciais = 0;  // kills that came while typing, not before or after
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        SCOPED_TRACE(tentativa);
        QTemporaryDir dados;
        QProcess filho;
        filho.start(QStringLiteral(BRELMOK_DIARIO_AJUDANTE), {banco, dados.path()});
        ASSERT_TRUE(filho.waitForStarted());
        // Killed after a random number of lines, or mid-line.
        const int alvo = int(rnd() % (script.size() + 1));
        QByteArray saida;
        while (filho.state() == QProcess::Running) {
            filho.waitForReadyRead(50);
            saida += filho.readAllStandardOutput();
            if (saida.count('\n') > alvo) break;
        }
        QThread::usleep(rnd() % 3000);
        filho.kill();  // SIGKILL
        ASSERT_TRUE(filho.waitForFinished(10000));
        saida += filho.readAllStandardOutput();
        const QList<QByteArray> marcas = saida.trimmed().split('\n');
        const int digitadas = marcas.isEmpty() || marcas.last().isEmpty() ? 0 : marcas.last().toInt();

        plataforma.limpar();
        plataforma.setPastaDados(dados.path());
        plataforma.responder(Botao::Sim);
        entrar("MARIA");
        const auto restaurada = grade();
        // The line being typed when the kill came may be in the journal or not.
        ASSERT_TRUE(int(restaurada.size()) == digitadas || int(restaurada.size()) == digitadas + 1)
            << restaurada.size() << " lines restored, " << digitadas << " typed";
        EXPECT_EQ(perguntas(), restaurada.empty() ? 0 : 1);
        for (size_t i = 0; i < restaurada.size(); ++i) ASSERT_EQ(restaurada[i], referencia[i]) << "line " << i;
        if (restaurada.size() > ultima.size()) ultima = restaurada;
        if (!restaurada.empty() && restaurada.size() < script.size()) ++parciais;
        frm.reset();
        plataforma.limpar();
    }
    EXPECT_GE(parciais, 25);
    ASSERT_FALSE(ultima.empty());

    // The longest restored grid posted, against the same lines typed afresh
    // on a copy of the database as it was.
    const QString copia = pasta.caminho() + QStringLiteral("/copia.db");
    ASSERT_TRUE(QFile::copy(banco, copia));
    auto lancar = [&](const std::vector<adjust::LinhaGrade>* restaurar) {
        entrar("MARIA");
        if (restaurar) {
            for (const auto& l : *restaurar) EXPECT_TRUE(teste::incluirLinha(*frm, l).aceita());
        } else {
            for (size_t i = 0; i < ultima.size(); ++i) teste::lancarLinha(*frm, script[i].first, script[i].second);
        }
        plataforma.responder(Botao::Sim);
        frm->BtnConfirmar->click();
        EXPECT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!")));
        frm.reset();
        QStringList linhas;
        for (const char* sql : {"select cdIteLcto, cdProduto, dsStatus, vlUnitario, nrQtd, vlPis, nrBaseCalculoIcms, "
                                "nrBaseIcmsSub, dsNumSerie, fl_Estoque from IteLcto where dsLancamento = '000042' "
                                "order by cdIteLcto",
                                "select cdProduto, nrQtdContab, nrQtdReal, vlCompra, vlPreco from Produto order by cdProduto"}) {
            db::Consulta q(conexao);
            q.setSql(S(sql));
            q.abrir();
            for (; !q.eof(); q.proximo()) {
                QStringList campos;
                for (int i = 0; i < q.numeroColunas(); ++i) campos << q.campo(i).texto();
                linhas << campos.join('|');
            }
        }
        return linhas;
    };
    plataforma.setPastaDados(pasta.caminho() + QStringLiteral("/dados-a"));
    const QStringList restaurado = lancar(&ultima);
    conexao.fechar();
    conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + copia);
    conexao.abrir();
    plataforma.setPastaDados(pasta.caminho() + QStringLiteral("/dados-b"));
    const QStringList digitado = lancar(nullptr);
    EXPECT_EQ(restaurado, digitado);
}

}  // namespace
