// The update worker through the data module, on a demo database and a copy
// of a real built program: what one check publishes, downloads, refuses and
// shows, and whether the timer goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // With 'modulo', the check is one more of that module's run.
    bool verificar(const QString& stringConexao, const QByteArray& chave, app::TDModulo* modulo = nullptr,
                   const QString& programa = {}) {
        app::TDModulo proprio;
        app::TDModulo& dm = modulo ? *modulo : proprio;
        dm.tmrAtualizacao.stop();
        dm.tmrAtualizacao.setInterval(3600000);
        dm.tmrAtualizacao.start();
        dm.Conexao.setStringConexao(stringConexao);
        auto* t = new app::TAtualizacao(dm, &plataforma, {programa.isEmpty() ? executavel : programa, S("Brelmok"), chave,
                                                          [this](const QString& l) { log << l; }});
        t->setParent(&dm);
        t->start();
        EXPECT_TRUE(QTest::qWaitFor([t] { return t->isFinished(); }, 60000));
        QCoreApplication::processEvents();  // the timer switches it asked for
        return dm.tmrAtualizacao.isActive();
    }
    // Signed for 'versao' (the bytes' own unless told) and program code 'codigo'.
    QByteArray assinada(const QByteArray& bytes, const QByteArray& privada, QString versaoSelo = {}, int codigo = 6) {
        if (versaoSelo.isEmpty()) versaoSelo = plataforma::versaoNosBytes(bytes);
        if (versaoSelo.isEmpty()) versaoSelo = S("2.0.2.99");
        const atualizacao::Selo selo{codigo, versaoSelo};
        return atualizacao::anexarAssinatura(bytes, selo, atualizacao::assinar(bytes, selo, privada));
    }
    // The program at 'caminho' back to 'bytes', with no signature beside it.
    void repor(const QString& caminho, const QByteArray& bytes) {
        QFile::remove(caminho);
        QFile::remove(atualizacao::caminhoAssinaturaAoLado(caminho));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }
    void assinarAoLado(const QString& caminho, const QByteArray& bytes, const QString& versaoSelo) {
        const atualizacao::Selo selo{6, versaoSelo};
        atualizacao::gravarAssinaturaAoLado(caminho, atualizacao::assinar(bytes, selo, chaves.privada));
    }

    teste::PastaTemporaria pasta;
    QString banco, executavel, versao;
    QByteArray original, nova;
    atualizacao::ParDeChaves chaves;
    plataforma::PlataformaTeste plataforma;
    QStringList log;
};

const char* const kFalha = "Ocorreu um problema durante a atualização. O sistema não foi atualizado\n";

TEST_F(Trabalhador, UmaVerificacaoPorCaso) {
    const auto outra = atualizacao::gerarChaves();
    struct Caso {
        const char* nome;
        std::function<QByteArray(Trabalhador&)> guardado;  // dsBinary of a row at 2.0.2.99; null: no row
        bool semChave;
        bool substituido;     // the program at the path is the new one
        const char* motivo;   // the failure's reason; "": the success message; nullptr: no message
        bool timer;
    };
    const Caso casos[] = {
        {"nova assinada", [](Trabalhador& t) { return t.assinada(t.nova, t.chaves.privada); }, false, true, "", true},
        {"nova sem assinatura", [](Trabalhador& t) { return t.nova; }, false, false, "Assinatura inválida.", false},
        {"assinada por outra chave", [&outra](Trabalhador& t) { return t.assinada(t.nova, outra.privada); }, false, false,
         "Assinatura inválida.", false},
        {"estação sem chave", [](Trabalhador& t) { return t.assinada(t.nova, t.chaves.privada); }, true, false,
         "Estação sem chave de atualização.", false},
        {"um byte trocado", [](Trabalhador& t) {
             QByteArray b = t.assinada(t.nova, t.chaves.privada);
             b[b.size() / 2] = char(b[b.size() / 2] ^ 1);
             return b;
         },
         false, false, "Assinatura inválida.", false},
        {"assinada mas não é programa", [](Trabalhador& t) { return t.assinada("#!/bin/sh\necho oi\n", t.chaves.privada); },
         false, false, "Versão do arquivo não confere.", false},
        {"vazia", [](Trabalhador&) { return QByteArray(); }, false, false, "Arquivo vazio.", false},
        // A build signed for its own older version, stored under a higher
        // version text: refused, never installed (it would be fetched again
        // at every check).
        {"versão mais velha sob versão mais alta", [](Trabalhador& t) { return t.assinada(t.original, t.chaves.privada); },
         false, false, "Versão do arquivo não confere.", false},
        {"assinada para a versão da linha, mas é outra", [](Trabalhador& t) {
             return t.assinada(t.original, t.chaves.privada, S("2.0.2.99"));
         },
         false, false, "Versão do arquivo não confere.", false},
        {"assinada para outro programa", [](Trabalhador& t) { return t.assinada(t.nova, t.chaves.privada, {}, 7); }, false,
         false, "Assinatura de outro programa.", false},
        {"assinatura do formato antigo", [](Trabalhador& t) {
             return t.nova + atualizacao::assinar(t.nova, {6, S("2.0.2.99")}, t.chaves.privada) + QByteArray("BRELSIG1") +
                    QByteArray("\x40\x00\x00\x00", 4);
         },
         false, false, "Assinatura inválida.", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        executar(S("delete from ProgramasVostrel"));
        executar(S("insert into ProgramasVostrel values (6, '2.0.2.99', :B, 1)"), k.guardado(*this));
        plataforma.limpar();
        log.clear();
        const QByteArray separadoAntes = ler(atualizacao::nomeSeparado(executavel));
        EXPECT_EQ(verificar(banco, k.semChave ? QByteArray() : chaves.publica), k.timer);
        EXPECT_EQ(ler(executavel) == nova, k.substituido);
        if (!k.substituido) {
            EXPECT_EQ(ler(executavel), original);
            EXPECT_EQ(ler(atualizacao::nomeSeparado(executavel)), separadoAntes) << "the set-aside copy changed";
            EXPECT_FALSE(log.isEmpty());  // the whole reason is in the log
        }
        EXPECT_EQ(plataforma::versaoDoArquivo(executavel), S(k.substituido ? "2.0.2.99" : "2.0.2.90"));
        ASSERT_EQ(plataforma.caixas().size(), 1);
        EXPECT_EQ(plataforma.caixas().first().texto,
                  *k.motivo ? S(kFalha) + S(k.motivo)
                            : S("Brelmok foi atualizado(a).\rAs alterações terão efeito após sua reinicialização."));
        if (k.substituido) {
            // The signature came along: this copy can publish the build again.
            EXPECT_FALSE(atualizacao::lerAssinaturaAoLado(executavel).isEmpty());
        }
        // The program at the path still starts.
        QProcess p;
        p.start(executavel, {S("--help")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        repor(executavel, original);
    }
}

// What a copy publishes: only its bytes with a signature beside them that
// checks, for its own version, against the workstation's key. Otherwise the
// row stays as it was and the log says why, once a run.
TEST_F(Trabalhador, PublicaSoComAssinaturaQueConfere) {
    const auto outra = atualizacao::gerarChaves();
    struct Caso {
        const char* nome;
        std::function<void(Trabalhador&)> sig;  // the .sig beside the program
        bool publicado;
    };
    const Caso casos[] = {
        {"sem .sig", [](Trabalhador&) {}, false},
        {".sig que confere", [](Trabalhador& t) { t.assinarAoLado(t.executavel, t.original, t.versao); }, true},
        {".sig de outra versão", [](Trabalhador& t) { t.assinarAoLado(t.executavel, t.original, S("2.0.2.91")); }, false},
        {".sig de outro executável", [](Trabalhador& t) { t.assinarAoLado(t.executavel, t.nova, t.versao); }, false},
        {".sig de outra chave", [&outra](Trabalhador& t) {
             const atualizacao::Selo selo{6, t.versao};
             atualizacao::gravarAssinaturaAoLado(t.executavel, atualizacao::assinar(t.original, selo, outra.privada));
         },
         false},
    };
    for (const bool tabelaVazia : {true, false}) {
        for (const Caso& k : casos) {
            SCOPED_TRACE(std::string(k.nome) + (tabelaVazia ? ", empty table" : ", older row"));
            executar(S("delete from ProgramasVostrel"));
            if (!tabelaVazia) executar(S("insert into ProgramasVostrel values (6, '2.0.2.89', :B, 1)"), QByteArray("velho"));
            repor(executavel, original);
            k.sig(*this);
            plataforma.limpar();
            log.clear();
            app::TDModulo dm;
            EXPECT_TRUE(verificar(banco, chaves.publica, &dm));
            EXPECT_TRUE(verificar(banco, chaves.publica, &dm));  // a second check says nothing new
            EXPECT_TRUE(plataforma.caixas().isEmpty());
            if (k.publicado) {
                EXPECT_EQ(versaoGuardada(), versao + S(" x1"));
                EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
            } else {
                EXPECT_EQ(versaoGuardada(), tabelaVazia ? QString() : S("2.0.2.89 x1"));
                EXPECT_EQ(log.filter(S("não foi publicada")).size(), 1) << log.join('\n').toStdString();
            }
        }
    }
}

// A copy updated by a download publishes that signed build again when the
// row falls behind (a restored database); a third copy takes it from there.
// Each build is installed at most once a run.
TEST_F(Trabalhador, CopiaAtualizadaRepublicaAssinadoEOutraAceita) {
    executar(S("insert into ProgramasVostrel values (6, '2.0.2.99', :B, 1)"), assinada(nova, chaves.privada));
    app::TDModulo dm;
    EXPECT_TRUE(verificar(banco, chaves.publica, &dm));
    ASSERT_EQ(ler(executavel), nova);
    ASSERT_EQ(plataforma.caixas().size(), 1);

    // The database restored to an older row: this copy publishes its signed build.
    executar(S("update ProgramasVostrel set nrVersao = '2.0.2.89', dsBinary = :B"), QByteArray("velho"));
    EXPECT_TRUE(verificar(banco, chaves.publica, &dm));
    EXPECT_EQ(versaoGuardada(), S("2.0.2.99 x1"));

    // A third copy, still at 2.0.2.90, accepts it.
    const QString terceira = pasta.arquivo(S("terceira/Brelmok"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(terceira).path()));
    repor(terceira, original);
    plataforma.limpar();
    EXPECT_TRUE(verificar(banco, chaves.publica, nullptr, terceira));
    EXPECT_EQ(ler(terceira), nova);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_EQ(plataforma.caixas().first().texto,
              S("Brelmok foi atualizado(a).\rAs alterações terão efeito após sua reinicialização."));

    // The first copy's file put back as it was before (say, by hand): the same
    // build is not installed twice in one run, and the failure says so once.
    repor(executavel, original);
    plataforma.limpar();
    EXPECT_FALSE(verificar(banco, chaves.publica, &dm));
    EXPECT_EQ(ler(executavel), original);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_EQ(plataforma.caixas().first().texto, S(kFalha) + S("Versão já instalada."));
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
