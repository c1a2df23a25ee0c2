// The update worker through the data module, on a demo database and a copy
// of a real built program: what one check publishes, downloads, refuses and
// shows, and whether the timer goes on.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QtTest/QTest>
#include <QThread>
#include <functional>
#include <memory>

#include "app/atualizacao.h"
#include "app/datamodulo.h"
#include "db/consulta.h"
#include "platform/plataformateste.h"
#include "platform/versaoarquivo.h"
#include "support/bancoteste.h"
#include "update/assinatura.h"
#include "update/substituicao.h"

using namespace brelmok;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same program with another version in its marker (same length).
QByteArray comVersao(QByteArray bytes, const char* de, const char* para) {
    const QByteArray a = QByteArray("BRELMOK-VERSION:") + de, b = QByteArray("BRELMOK-VERSION:") + para;
    const qsizetype i = bytes.indexOf(a);
    if (i < 0 || a.size() != b.size()) return {};
    bytes.replace(i, a.size(), b);
    return bytes;
}

class Trabalhador : public ::testing::Test {
public:
    void SetUp() override {
        const QByteArray devdb = ler(qEnvironmentVariable("BRELMOK_DEVDB"));
        ASSERT_FALSE(devdb.isEmpty());
        versao = plataforma::versaoEmbutida();
        original = devdb;
        executavel = pasta.arquivo(S("Brelmok"));
        QFile f(executavel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner));
        ASSERT_EQ(plataforma::versaoDoArquivo(executavel), versao);
        nova = comVersao(original, "2.0.2.90", "2.0.2.99");
        ASSERT_FALSE(nova.isEmpty());
        chaves = atualizacao::gerarChaves();
        banco = S("Provider=SQLite;Data Source=") + teste::novoBancoDemo(pasta.caminho());
        executar(S("delete from ProgramasVostrel"));
    }
    void executar(const QString& sql, const QByteArray& bytes = {}) {
        db::Conexao c;
        c.setStringConexao(banco);
        c.abrir();
        db::Consulta q(c);
        q.setSql(sql);
        if (q.temParametro(S("B"))) q.parametro(S("B")).setBytes(bytes);
        (void)q.executar();
    }
    QString versaoGuardada() {
        db::Conexao c;
        c.setStringConexao(banco);
        c.abrir();
        db::Consulta q(c);
        q.setSql(S("select nrVersao, count(*) from ProgramasVostrel group by nrVersao"));
        q.abrir();
        return q.vazia() ? QString() : q.campo(0).texto() + S(" x") + q.campo(1).texto();
    }
    // One check, as a timer tick starts it; true when the timer runs again.
    bool verificar(const QString& stringConexao, const QByteArray& chave) {
        app::TDModulo dm;
        dm.tmrAtualizacao.stop();
        dm.tmrAtualizacao.setInterval(3600000);
        dm.tmrAtualizacao.start();
        dm.Conexao.setStringConexao(stringConexao);
        auto* t = new app::TAtualizacao(dm, &plataforma, {executavel, S("Brelmok"), chave, [this](const QString& l) { log << l; }});
        t->setParent(&dm);
        t->start();
        EXPECT_TRUE(QTest::qWaitFor([t] { return t->isFinished(); }, 60000));
        QCoreApplication::processEvents();  // the timer switches it asked for
        return dm.tmrAtualizacao.isActive();
    }
    QByteArray assinada(const QByteArray& bytes, const QByteArray& privada) {
        return atualizacao::anexarAssinatura(bytes, atualizacao::assinar(bytes, privada));
    }

    teste::PastaTemporaria pasta;
    QString banco, executavel, versao;
    QByteArray original, nova;
    atualizacao::ParDeChaves chaves;
    plataforma::PlataformaTeste plataforma;
    QStringList log;
};

const char* const kFalha = "Ocorreu um problema durante a atualização. O sistema não foi atualizado";

TEST_F(Trabalhador, UmaVerificacaoPorCaso) {
    const auto outra = atualizacao::gerarChaves();
    struct Caso {
        const char* nome;
        std::function<QByteArray(Trabalhador&)> guardado;  // dsBinary of a row at 2.0.2.99; null: no row
        bool semChave;
        bool substituido;  // the program at the path is the new one
        const char* mensagem;  // nullptr: none
        bool timer;
    };
    const Caso casos[] = {
        {"tabela vazia publica", nullptr, false, false, nullptr, true},
        {"nova assinada", [](Trabalhador& t) { return t.assinada(t.nova, t.chaves.privada); }, false, true,
         "Brelmok foi atualizado(a).\rAs alterações terão efeito após sua reinicialização.", true},
        {"nova sem assinatura", [](Trabalhador& t) { return t.nova; }, false, false, kFalha, false},
        {"assinada por outra chave", [&outra](Trabalhador& t) { return t.assinada(t.nova, outra.privada); }, false, false,
         kFalha, false},
        {"estação sem chave", [](Trabalhador& t) { return t.assinada(t.nova, t.chaves.privada); }, true, false, kFalha,
         false},
        {"um byte trocado", [](Trabalhador& t) {
             QByteArray b = t.assinada(t.nova, t.chaves.privada);
             b[b.size() / 2] = char(b[b.size() / 2] ^ 1);
             return b;
         },
         false, false, kFalha, false},
        {"assinada mas não é programa", [](Trabalhador& t) { return t.assinada("#!/bin/sh\necho oi\n", t.chaves.privada); },
         false, false, kFalha, false},
        {"vazia", [](Trabalhador&) { return QByteArray(); }, false, false, kFalha, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        executar(S("delete from ProgramasVostrel"));
        if (k.guardado) executar(S("insert into ProgramasVostrel values (6, '2.0.2.99', :B, 1)"), k.guardado(*this));
        plataforma.limpar();
        EXPECT_EQ(verificar(banco, k.semChave ? QByteArray() : chaves.publica), k.timer);
        EXPECT_EQ(ler(executavel) == nova, k.substituido);
        if (!k.substituido) {
            EXPECT_EQ(ler(executavel), original);
        }
        EXPECT_EQ(plataforma::versaoDoArquivo(executavel), S(k.substituido ? "2.0.2.99" : "2.0.2.90"));
        if (k.mensagem) {
            ASSERT_EQ(plataforma.caixas().size(), 1);
            EXPECT_EQ(plataforma.caixas().first().texto, S(k.mensagem));
        } else {
            EXPECT_TRUE(plataforma.caixas().isEmpty());
        }
        if (!k.guardado) {
            EXPECT_EQ(versaoGuardada(), versao + S(" x1"));
        }
        // The program at the path still starts.
        QProcess p;
        p.start(executavel, {S("--help")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        // Back to the original for the next case.
        QFile::remove(executavel);
        QFile f(executavel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }
}

// A leftover set-aside file gives way to the program just replaced, and the
// next check, finding equal versions, stays quiet.
TEST_F(Trabalhador, SobraDeAntesEVerificacaoSeguinteQuieta) {
    const QString separado = atualizacao::nomeSeparado(executavel);
    {
        QFile f(separado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sobra de outra atualização");
    }
    executar(S("insert into ProgramasVostrel values (6, '2.0.2.99', :B, 1)"), assinada(nova, chaves.privada));
    EXPECT_TRUE(verificar(banco, chaves.publica));
    EXPECT_EQ(ler(executavel), nova);
    EXPECT_EQ(ler(separado), original);
    plataforma.limpar();
    EXPECT_TRUE(verificar(banco, chaves.publica));
    EXPECT_TRUE(plataforma.caixas().isEmpty());
    EXPECT_EQ(ler(executavel), nova);
    EXPECT_EQ(versaoGuardada(), S("2.0.2.99 x1"));
}

// The program closing while a check waits for its message: the module's end
// does not wait for the user, and nothing hangs.
TEST_F(Trabalhador, FecharComMensagemPendenteNaoEspera) {
    executar(S("insert into ProgramasVostrel values (6, '2.0.2.99', :B, 1)"), assinada(nova, chaves.privada));
    {
        auto dm = std::make_unique<app::TDModulo>();
        dm->tmrAtualizacao.stop();
        dm->Conexao.setStringConexao(banco);
        auto* t = new app::TAtualizacao(*dm, &plataforma, {executavel, S("Brelmok"), chaves.publica, {}});
        t->setParent(dm.get());
        t->start();
        // No event processed here: the message can never be shown. Wait until
        // the file is in place, then close.
        for (int i = 0; i < 600 && ler(executavel) != nova; ++i) QThread::msleep(50);
        ASSERT_EQ(ler(executavel), nova);
        dm.reset();  // must return
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(plataforma.caixas().isEmpty());
}

// A check whose connection cannot open ends silently and leaves the timer off.
TEST_F(Trabalhador, FalhaDeConexaoEncerraEmSilencio) {
    EXPECT_FALSE(verificar(S("Provider=SQLite;Data Source=") + pasta.arquivo(S("nao/existe/banco.db")), chaves.publica));
    EXPECT_TRUE(plataforma.caixas().isEmpty());
    EXPECT_FALSE(log.isEmpty());
    EXPECT_EQ(ler(executavel), original);
}

}  // namespace
