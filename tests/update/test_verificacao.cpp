// One update check against a demo database: what it decides for each stored
// row, what it writes, and the messages it asks for.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <functional>
#include <optional>
#include <stdexcept>

#include "db/conexao.h"
#include "db/consulta.h"
#include "support/bancoteste.h"
#include "update/verificacao.h"

using namespace brelmok;
using namespace brelmok::atualizacao;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

TEST(Versoes, ComparaCampoACampo) {
    struct {
        const char *armazenada, *atual;
        int esperado;
    } casos[] = {
        {"2.0.2.90", "2.0.2.90", 2}, {"2.0.2.89", "2.0.2.90", 0}, {"2.0.10.0", "2.0.2.90", 1},
        {"3.0.0.0", "2.9.9.9", 1},   {"2.0.2.90", "2.0.2.100", 0},
    };
    for (const auto& k : casos) EXPECT_EQ(ComparaVersao(S(k.armazenada), S(k.atual)), k.esperado) << k.armazenada;
    // Exactly four numeric fields are required; anything else throws instead of counting as an old
    // version, which would lead to the row being overwritten.
    for (const char* ruim : {"0", "2.0.2", "2.0.x.1", "", "2..2.90"})
        EXPECT_THROW(ComparaVersao(S(ruim), S("2.0.2.90")), std::runtime_error) << ruim;
}

// Text after the name does not change the code. 0 stands for an unknown program, and its name is
// empty.
TEST(Versoes, CodigoENomeDoSistema) {
    EXPECT_EQ(CodigoDoSistema(S("Brelmok")), 6);
    EXPECT_EQ(CodigoDoSistema(S("Brelmok versão 2.1")), 6);
    EXPECT_EQ(CodigoDoSistema(S("Outro programa")), 0);
    EXPECT_EQ(NomeDoSistema(6), S("Brelmok"));
    EXPECT_TRUE(NomeDoSistema(0).isEmpty());
}

class Verificacao : public ::testing::Test {
public:  // the cases' lambdas reach the fixture through a reference
    // Gives each test its own database copy, a file with the running program's bytes, and an empty
    // ProgramasVostrel table. The check on 'meu' stands here because a member's initialiser cannot
    // stop a test.
    void SetUp() override {
        conexao.setStringConexao(S("Provider=SQLite;Data Source=") + teste::novoBancoDemo(pasta.caminho()));
        conexao.abrir();
        ASSERT_FALSE(meu.isEmpty());
        executavel = pasta.arquivo(S("Brelmok"));
        QFile f(executavel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(meu);
        f.close();
        executar(S("delete from ProgramasVostrel"));
    }
    void executar(const QString& sql) {
        db::Consulta q(conexao);
        q.setSql(sql);
        (void)q.executar();
    }
    // Stores a row for program 6. A null QString or QVariant becomes SQL NULL, which the check
    // must tell from 0 or an empty text.
    void guardar(const QString& versao, const QVariant& flag, const QByteArray& bytes) {
        db::Consulta q(conexao);
        q.setSql(S("insert into ProgramasVostrel values (6, :V, :B, :F)"));
        if (versao.isNull())
            q.parametro(S("V")).setNulo();
        else
            q.parametro(S("V")).setTexto(versao);
        q.parametro(S("B")).setBytes(bytes);
        if (flag.isNull())
            q.parametro(S("F")).setNulo();
        else
            q.parametro(S("F")).setInteiro(flag.toInt());
        (void)q.executar();
    }
    // flag is kept as text so that NULL can be compared like the values 0 and 1.
    struct Linha {
        QString versao;
        QByteArray bytes;
        QString flag;
    };
    std::vector<Linha> linhas() {
        db::Consulta q(conexao);
        q.setSql(S("select nrVersao, dsBinary, Flag from ProgramasVostrel"));
        q.abrir();
        std::vector<Linha> l;
        for (q.primeiro(); !q.eof(); q.proximo())
            l.push_back({q.campo(0).texto(), q.campo(1).bytes(), q.campo(2).nulo() ? S("NULL") : q.campo(2).texto()});
        return l;
    }
    // The hooks record what the check asks for. They read the failure switches when called, but
    // limite is copied here, so a test has to set it before calling ganchos().
    VerificacaoAtualizacao::Ganchos ganchos() {
        VerificacaoAtualizacao::Ganchos g;
        g.mostraAtualizado = [this] { mensagens << S("atualizado"); };
        g.mostraErroAtualizacao = [this](const QString& motivo) { mensagens << S("erro: ") + motivo; };
        g.log = [this](const QString& l) { log << l; };
        // Both failures are thrown before anything is recorded, so 'instalado' stays empty after
        // them. The plain exception ends in a general message to the user, while RecusaAtualizacao
        // brings its own text.
        g.instalar = [this](const QString&, const QByteArray& b, const QString& versaoBanco) {
            if (falharInstalacao) throw std::runtime_error("disco cheio");
            if (recusarInstalacao) throw RecusaAtualizacao(S("Assinatura inválida."), S("assinatura não confere"));
            instalado = b;
            versaoInstalada = versaoBanco;
        };
        // Published as it is; the workstation's own signature rules are the worker's.
        g.conteudoPublicado = [this](const QString&, const QByteArray& b) {
            if (semAssinatura) throw NaoPublicavel("sem assinatura válida ao lado");
            return b;
        };
        g.limiteBytes = limite;
        return g;
    }

    // Declared before conexao, so it is destroyed after it: the database is closed by the time its
    // folder is removed.
    teste::PastaTemporaria pasta;
    db::Conexao conexao;
    QString executavel;
    // A copy of a real built program as the running one; the stored newer
    // one differs from it.
    const QByteArray meu = [] {
        QFile f(qEnvironmentVariable("BRELMOK_DEVDB"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Built from meu, which has to be declared first. The extra bytes let a test see which of the
    // two programs a row or an installation holds.
    const QByteArray novo = meu + QByteArray("outra compilação");
    QStringList mensagens, log;
    // Without a value, no installation succeeded; an empty array would mean that empty bytes were
    // installed.
    std::optional<QByteArray> instalado;
    QString versaoInstalada;
    bool falharInstalacao = false, recusarInstalacao = false, semAssinatura = false;
    qint64 limite = kLimiteAtualizacaoPadrao;
};

TEST_F(Verificacao, CadaLinhaGuardadaLevaASuaDecisao) {
    // preparar gets the fixture as a parameter, so that it can store a row and set the switches.
    // The other fields describe the row, the installation and the messages after the check.
    struct Caso {
        const char* nome;
        std::function<void(Verificacao&)> preparar;
        Resultado resultado;
        QString versaoDepois;      // the one row's version afterwards
        bool bytesMeus;            // the row holds the running executable's bytes
        QString flagDepois;
        bool baixado;              // the stored bytes were handed over for installation
        QStringList mensagens;
    };
    const Caso casos[] = {
        {"tabela vazia", [](Verificacao&) {}, Resultado::Inserida, "2.0.2.90", true, "1", false, {}},
        {"guardada mais velha", [](Verificacao& v) { v.guardar("2.0.2.89", 1, v.novo); }, Resultado::Reenviada,
         "2.0.2.90", true, "1", false, {}},
        {"guardada mais nova", [](Verificacao& v) { v.guardar("2.0.10.0", 1, v.novo); }, Resultado::Baixada, "2.0.10.0",
         false, "1", true, {"atualizado"}},
        {"igual", [](Verificacao& v) { v.guardar("2.0.2.90", 1, v.novo); }, Resultado::Nada, "2.0.2.90", false, "1",
         false, {}},
        {"igual desligada", [](Verificacao& v) { v.guardar("2.0.2.90", 0, v.novo); }, Resultado::Desligada, "2.0.2.90",
         false, "0", false, {}},
        {"Flag 0", [](Verificacao& v) { v.guardar("2.0.10.0", 0, v.novo); }, Resultado::Desligada, "2.0.10.0", false,
         "0", false, {}},
        {"Flag NULL", [](Verificacao& v) { v.guardar("2.0.2.89", QVariant(), v.novo); }, Resultado::Desligada,
         "2.0.2.89", false, "NULL", false, {}},
        {"baixa que falha", [](Verificacao& v) {
             // The row is left as it was, so a later check finds the same newer version and can
             // try again.
             v.guardar("2.0.10.0", 1, v.novo);
             v.falharInstalacao = true;
         },
         Resultado::BaixaRecusada, "2.0.10.0", false, "1", false, {"erro: Não foi possível gravar o novo executável."}},
        {"baixa recusada", [](Verificacao& v) {
             v.guardar("2.0.10.0", 1, v.novo);
             v.recusarInstalacao = true;
         },
         Resultado::BaixaRecusada, "2.0.10.0", false, "1", false, {"erro: Assinatura inválida."}},
        // Over the limit: refused on its size, the bytes never handed over.
        {"grande demais", [](Verificacao& v) {
             v.guardar("2.0.10.0", 1, v.novo);
             // One byte under the stored size is refused, and a limit equal to the size is
             // accepted: the limit is inclusive.
             v.limite = v.novo.size() - 1;
         },
         Resultado::BaixaRecusada, "2.0.10.0", false, "1", false, {"erro: Arquivo grande demais."}},
        {"no limite", [](Verificacao& v) {
             v.guardar("2.0.10.0", 1, v.novo);
             v.limite = v.novo.size();
         },
         Resultado::Baixada, "2.0.10.0", false, "1", true, {"atualizado"}},
        // No signature that checks: nothing published, downloads still come.
        {"mais velha sem assinatura para publicar", [](Verificacao& v) {
             v.guardar("2.0.2.89", 1, v.novo);
             v.semAssinatura = true;
         },
         Resultado::NaoPublicada, "2.0.2.89", false, "1", false, {}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // All cases share one fixture, so the row, the records, the switches and the limit go back
        // to their start before preparar() sets up the next. ganchos() comes after it, since it
        // copies the limit.
        executar(S("delete from ProgramasVostrel"));
        mensagens.clear();
        instalado.reset();
        falharInstalacao = recusarInstalacao = semAssinatura = false;
        limite = kLimiteAtualizacaoPadrao;
        k.preparar(*this);
        db::Consulta ado(conexao);
        VerificacaoAtualizacao v(conexao, ado, 6, S("2.0.2.90"), ganchos());
        EXPECT_EQ(v.VerificaAtualizacao(executavel), k.resultado);
        const auto l = linhas();
        // One row remains in every case, including the one that began with an empty table. ASSERT,
        // because l[0] is read next.
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].versao, k.versaoDepois);
        EXPECT_EQ(l[0].bytes == meu, k.bytesMeus);
        EXPECT_EQ(l[0].flag, k.flagDepois);
        EXPECT_EQ(instalado.has_value(), k.baixado);
        if (k.baixado) {
            EXPECT_EQ(*instalado, novo);
            EXPECT_EQ(versaoInstalada, k.versaoDepois);  // the row's version goes along for the checks
        }
        EXPECT_EQ(mensagens, k.mensagens);
    }
}

// Over the limit, the bytes are never fetched: the only statement that
// names dsBinary is the one that measures it.
TEST_F(Verificacao, LinhaGrandeDemaisNaoELida) {
    guardar(S("2.0.10.0"), 1, novo);
    // Set before ganchos() copies it, and far below the size of a built program.
    limite = 1000;
    QStringList comandos;
    auto* banco = static_cast<sqlite3*>(conexao.handleSqlite());
    ASSERT_NE(banco, nullptr);
    // SQLite calls this as each statement starts, with the statement's SQL text in x. The callback
    // must be a plain C function, so the lambda captures nothing and gets the list through ctx.
    // The trace begins after guardar(), so what it records comes from the check.
    sqlite3_trace_v2(
        banco, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void*, void* x) {
            static_cast<QStringList*>(ctx)->append(QString::fromUtf8(static_cast<const char*>(x)));
            return 0;
        },
        &comandos);
    db::Consulta ado(conexao);
    VerificacaoAtualizacao v(conexao, ado, 6, S("2.0.2.90"), ganchos());
    EXPECT_EQ(v.VerificaAtualizacao(executavel), Resultado::BaixaRecusada);
    // Switched off before the test ends: the list is a local variable, and the fixture's
    // connection outlives it.
    sqlite3_trace_v2(banco, 0, nullptr, nullptr);
    EXPECT_EQ(mensagens, QStringList{S("erro: Arquivo grande demais.")});
    const QStringList comBytes = comandos.filter(S("dsBinary"), Qt::CaseInsensitive);
    // Exactly one statement may name the column; a second one would mean that the bytes were read
    // as well.
    ASSERT_EQ(comBytes.size(), 1) << comandos.join('\n').toStdString();
    EXPECT_TRUE(comBytes.first().contains(S("length(dsBinary)"), Qt::CaseInsensitive)) << comBytes.first().toStdString();
}

TEST_F(Verificacao, VersaoGuardadaInvalidaEncerraSemMensagem) {
    for (const char* versao : std::initializer_list<const char*>{"2.0", nullptr}) {  // NULL reads as "0"
        SCOPED_TRACE(versao ? versao : "NULL");
        // Clears the row of the round before, so the check sees just the version under test.
        executar(S("delete from ProgramasVostrel"));
        guardar(versao ? S(versao) : QString(), 1, novo);
        db::Consulta ado(conexao);
        VerificacaoAtualizacao v(conexao, ado, 6, S("2.0.2.90"), ganchos());
        // Unlike a failed installation, which ends as BaixaRecusada with a message, a malformed
        // version leaves the check as an exception. The caller has to catch it.
        EXPECT_THROW(v.VerificaAtualizacao(executavel), std::runtime_error);
        EXPECT_TRUE(mensagens.isEmpty());
        EXPECT_FALSE(instalado.has_value());
    }
}

// Another workstation's row arrives between the first read and the insert:
// still one row, and this check writes nothing.
TEST_F(Verificacao, OutraEstacaoPublicouPrimeiro) {
    auto g = ganchos();
    // This hook is called after the table was found empty and before the insert, so storing a row
    // from inside it hits that gap every time, without threads or timing.
    g.conteudoPublicado = [this](const QString&, const QByteArray& b) {
        guardar(S("2.0.2.91"), 1, novo);
        return b;
    };
    db::Consulta ado(conexao);
    VerificacaoAtualizacao v(conexao, ado, 6, S("2.0.2.90"), g);
    EXPECT_EQ(v.VerificaAtualizacao(executavel), Resultado::OutroPublicou);
    const auto l = linhas();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].versao, S("2.0.2.91"));
}

// One workstation's check, run as a child process by the test below.
TEST(Estacao, UmaVerificacao) {
    const QString banco = qEnvironmentVariable("BRELMOK_ESTACAO_BANCO");
    // In an ordinary run of the tests the variable is not set, and this one is skipped.
    if (banco.isEmpty()) GTEST_SKIP() << "só como processo filho";
    db::Conexao c;
    c.setStringConexao(banco);
    c.abrir();
    db::Consulta ado(c);
    // Only the publishing hook is set. The table is empty or already holds the same version, so no
    // outcome here needs a message or an installation.
    VerificacaoAtualizacao::Ganchos g;
    g.conteudoPublicado = [](const QString&, const QByteArray& b) { return b; };
    VerificacaoAtualizacao v(c, ado, 6, S("2.0.2.90"), g);
    const Resultado r = v.VerificaAtualizacao(qEnvironmentVariable("BRELMOK_ESTACAO_PROGRAMA"));
    // Nada: the other's row was already there at the first read.
    EXPECT_TRUE(r == Resultado::Inserida || r == Resultado::OutroPublicou || r == Resultado::Nada);
}

// Two workstations checking an empty table at the same moment: one row, and
// neither check fails (the loser sees the winner's row instead of a duplicate key).
TEST_F(Verificacao, DuasEstacoesAoMesmoTempoDeixamUmaLinha) {
    // The children open the same database file through this connection string, each with a
    // connection of its own.
    const QString banco = conexao.stringConexao();
    // Whether the two checks really overlap depends on timing, so the race is run four times, each
    // from an empty table.
    for (int rodada = 0; rodada < 4; ++rodada) {
        SCOPED_TRACE(rodada);
        executar(S("delete from ProgramasVostrel"));
        QProcess filhos[2];
        // Both children are started before either is waited for; waiting inside this loop would
        // run them one after the other and there would be no race.
        for (QProcess& p : filhos) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(S("BRELMOK_ESTACAO_BANCO"), banco);
            env.insert(S("BRELMOK_ESTACAO_PROGRAMA"), executavel);
            p.setProcessEnvironment(env);
            // The child is this same executable, limited by the filter to the one test above,
            // which reads its database and program from the two variables.
            p.start(QCoreApplication::applicationFilePath(), {S("--gtest_filter=Estacao.UmaVerificacao")});
        }
        for (QProcess& p : filhos) {
            ASSERT_TRUE(p.waitForFinished(60000));
            // The child's exit code is the result of RUN_ALL_TESTS, so a failed expectation or an
            // exception such as a duplicate key shows up as a non-zero code, and its output is
            // added to the report.
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        }
        EXPECT_EQ(linhas().size(), 1u);
    }
}

}  // namespace
