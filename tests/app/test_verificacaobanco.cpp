// The pre-flight check of a store's database: a database the program can
// work on, and each way a store's database can fall short of it, on both
// SQLite paths; the real executable's "--verificar-banco"; nothing changed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>
#include <QTemporaryDir>
#include <functional>

#include "app/cifra.h"
#include "app/conexaoconfig.h"
#include "app/editorconexao.h"
#include "app/verificacaobanco.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/esquema.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// Used to break the database on purpose. Nothing is caught here, so an error raised while
// preparing a case surfaces in the test itself instead of looking like a result of the check.
void executar(db::Conexao& c, const QString& sql) {
    db::Consulta q(c);
    q.setSql(sql);
    q.executar();
}

// Every row of every table the program uses, as text: what "changes nothing" is held to.
QByteArray conteudo(db::Conexao& c) {
    // One digest covers the whole schema, so two calls can be compared with a single equality. A
    // difference tells that something changed, not which table or row it was.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const db::Tabela& t : db::esquema()) {
        db::Consulta q(c);
        q.setSql(QStringLiteral("select * from %1").arg(t.nome));
        try {
            q.abrir();
        } catch (const std::exception&) {
            // A table that can't be read goes into the digest as a marker instead of ending the
            // walk. The cases that drop a table can therefore still be compared before and after,
            // and a check that recreated the table would give another digest.
            h.addData(t.nome.toUtf8() + " ausente");
            continue;
        }
        // The bar after each value keeps neighbouring fields apart: the values 1 and 23 enter as
        // "1|23|", while 12 and 3 enter as "12|3|".
        for (; !q.eof(); q.proximo())
            for (int i = 0; i < q.numeroColunas(); ++i) h.addData((q.campo(i).texto() + QLatin1Char('|')).toUtf8());
    }
    return h.result();
}

// The embedded driver's stand-in for a login without a right: an authorizer
// that refuses inserts into Lancto.
int semIncluirLancto(void*, int acao, const char* tabela, const char*, const char*, const char*) {
    // SQLite asks this while it compiles a statement, and SQLITE_DENY makes the compilation fail
    // with "not authorized", the text the case below expects. For an insert the first name is the
    // table; for some other actions it is null, hence the test before the comparison. Reads of
    // Lancto still pass.
    return acao == SQLITE_INSERT && tabela && QByteArray(tabela).compare("Lancto", Qt::CaseInsensitive) == 0 ? SQLITE_DENY
                                                                                                            : SQLITE_OK;
}

// One kind of damage and the verdict it must lead to. Failures make the database unusable; a
// warning leaves `pode` true, as the case of the dropped index shows.
struct Estrago {
    const char* nome;
    // Empty for the intact database, so it is tested before it is called.
    std::function<void(db::Conexao&)> estragar;  // on the connection checked
    bool pode;
    // Each text is compared as a prefix, so a case may leave out the driver's own wording at the
    // end, which differs between the two paths.
    QStringList falhas;  // texts of the failures, in order
    QStringList avisos;  // texts the warnings contain
    // Set where the damage needs the raw sqlite3 handle, which the ODBC path can't offer.
    bool soEmbutido = false;
};

TEST(VerificacaoBanco, CadaFaltaDoBancoDaLoja) {
    const std::vector<Estrago> casos = {
        {"intacto", {}, true, {}, {}},
        {"coluna_ausente", [](db::Conexao& c) { executar(c, S("ALTER TABLE Produto DROP COLUMN dsPrateleira")); }, false,
         {S("Tabela Produto: falta a coluna dsPrateleira."),
          S("Procedimento VOS_ListaProdutosTAVO: não pode ser executado")},
         {}},
        {"tabela_ausente", [](db::Conexao& c) { executar(c, S("DROP TABLE VendasPerdidas")); }, false,
         {S("Tabela VendasPerdidas: não pode ser lida"), S("Gravação em VendasPerdidas: negada")},
         {}},
        {"tipos_trocados",
         [](db::Conexao& c) {
             // The table returns with the same column names but their types swapped. Dropping a
             // table also drops its indexes, so they are created again to leave the types as the
             // difference under test.
             executar(c, S("DROP TABLE CodAdicional"));
             executar(c, S("CREATE TABLE CodAdicional (cdProduto TEXT, cdAdicional INTEGER)"));
             executar(c, S("CREATE INDEX ix_cp ON CodAdicional (cdProduto)"));
             executar(c, S("CREATE INDEX ix_ca ON CodAdicional (cdAdicional)"));
         },
         false,
         {S("Tabela CodAdicional: colunas de tipo incompatível: cdProduto (o programa guarda número), cdAdicional (o "
            "programa guarda texto).")},
         {}},
        {"indice_ausente", [](db::Conexao& c) { executar(c, S("DROP INDEX IX_Produto_cdFabricante")); }, true, {},
         {S("Índices de Produto: nenhum começa por cdFabricante")}},
        {"gravacao_negada",
         [](db::Conexao& c) { sqlite3_set_authorizer(static_cast<sqlite3*>(c.handleSqlite()), semIncluirLancto, nullptr); },
         false, {S("Gravação em Lancto: negada: incluir (not authorized).")}, {}, true},
    };
    for (const teste::CaminhoBanco& caminho : teste::kCaminhosBanco) {
        // Tells the embedded driver from the ODBC one by name. It decides both which cases run and
        // whether the accent warning is expected.
        const bool embutido = QLatin1String(caminho.nome) == QLatin1String("SQLite");
        for (const Estrago& k : casos) {
            if (k.soEmbutido && !embutido) continue;
            SCOPED_TRACE(std::string(caminho.nome) + " " + k.nome);
            // A new folder and database for each case on each path, because the damage is
            // permanent and would otherwise add its failures to the next case.
            teste::PastaTemporaria pasta;
            db::Conexao c;
            c.setStringConexao(caminho.stringConexao(teste::novoBancoDemo(pasta.caminho())));
            c.abrir();
            if (k.estragar) k.estragar(c);
            // Taken after the damage and before the check, so that a difference found later can
            // come from the check alone.
            const QByteArray antes = conteudo(c);

            const app::Verificacao v = app::verificarBanco(c);

            QStringList falhas, avisos;
            for (const auto& i : v.itens) {
                if (i.situacao == app::ItemVerificacao::Situacao::Falha) falhas << i.texto;
                if (i.situacao == app::ItemVerificacao::Situacao::Aviso) avisos << i.texto;
            }
            const std::string todos = v.texto().toStdString();
            EXPECT_EQ(v.podeTrabalhar(), k.pode) << todos;
            // Stops here when the counts differ, because the loop below uses the same index in
            // both lists.
            ASSERT_EQ(falhas.size(), k.falhas.size()) << todos;
            for (qsizetype i = 0; i < falhas.size(); ++i) EXPECT_TRUE(falhas[i].startsWith(k.falhas[i])) << falhas[i].toStdString();
            // Over ODBC the embedded database's accent folding is not there: said, not failed.
            QStringList esperados = k.avisos;
            if (!embutido) esperados << S("Descrições dos produtos: comparadas sem distinção de maiúsculas, mas com distinção de acentos");
            // The equal count together with the search below rules out unexpected warnings: with
            // one expected text, a second warning fails here even if the first one matches.
            EXPECT_EQ(avisos.size(), esperados.size()) << todos;
            for (const QString& a : esperados) EXPECT_FALSE(avisos.filter(a).isEmpty()) << a.toStdString() << "\n" << todos;
            // The last line must agree with the failures counted above, singular included: one
            // gives "1 falha", two give "2 falhas".
            EXPECT_TRUE(v.texto().endsWith(k.pode ? S("O programa pode trabalhar neste banco de dados.")
                                                  : S("O programa não pode trabalhar neste banco de dados: %1.")
                                                        .arg(falhas.size() == 1 ? S("1 falha")
                                                                                : S("%1 falhas").arg(falhas.size()))))
                << todos;
            // Asserted before the rows are read again: a digest taken inside a transaction left
            // open would say nothing about what a later commit or rollback leaves behind.
            EXPECT_FALSE(c.emTransacao());
            EXPECT_EQ(conteudo(c), antes) << "the check changed a row";
        }
    }
}

// The real executable beside its connection file, as the store's IT runs it.
TEST(VerificacaoBanco, ProgramaComVerificarBanco) {
    struct Caso {
        const char* nome;
        bool comArquivo;
        // SQL run on the new database before the program starts; null leaves it intact.
        const char* estragar;
        int status;
        const char* contem;
    };
    const Caso casos[] = {
        {"pode", true, nullptr, 0, "O programa pode trabalhar neste banco de dados."},
        {"nao_pode", true, "DROP TABLE Sequencial", 1, "[falha] Tabela Sequencial: não pode ser lida"},
        {"sem_conexao", false, nullptr, 1, "[falha] Não foi possível conectar ao banco de dados: "},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        // The program is copied into the same folder that receives the connection file below, so
        // each case has its own pair and the build folder is not touched.
        const QString programa = pasta.filePath(S("Brelmok"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRELMOK_PROGRAMA), programa));
        const QString banco = teste::novoBancoDemo(pasta.path());
        if (k.estragar) {
            // The block ends the life of this connection before the program opens the same
            // database file.
            db::Conexao c;
            c.setStringConexao(S("Provider=SQLite;Data Source=") + banco);
            c.abrir();
            executar(c, S(k.estragar));
        }
        // Skipped for "sem_conexao", which leaves the program without a connection to read and
        // must end in a failure line and status 1.
        if (k.comArquivo) app::gravarConfSql(pasta.path(), S("Provider=SQLite;Data Source=") + banco, app::chaveCriptografiaPadrao());
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(programa, {S("--verificar-banco")});
        // False also when the program could not be started, so the exit code below is never read
        // from a process that did not run to its end.
        ASSERT_TRUE(p.waitForFinished(60000)) << "the check did not end within a minute";
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        // Tells a crash from a failed check; an exit code means something only after a normal
        // exit.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), k.status) << saida.toStdString();
        EXPECT_TRUE(saida.contains(S(k.contem))) << saida.toStdString();
        // The connection string is never printed.
        EXPECT_FALSE(saida.contains(banco)) << saida.toStdString();
    }
}

// "Verificar banco" in the connection editor: the database the fields name,
// checked and shown in a box; nothing is stored and the dialog stays open.
TEST(VerificacaoBanco, BotaoDoEditorDeConexao) {
    // Shared by both cases, which is possible because neither may change the database or create a
    // file in the folder.
    teste::PastaTemporaria pasta;
    const QString banco = teste::novoBancoDemo(pasta.caminho());
    struct Caso {
        const char* nome;
        QString arquivo;
        plataforma::TipoMensagem tipo;
        QString fim;
    };
    const Caso casos[] = {
        {"pode", banco, plataforma::TipoMensagem::Informacao, S("O programa pode trabalhar neste banco de dados.")},
        {"sem_arquivo", pasta.arquivo(S("nao-existe.db")), plataforma::TipoMensagem::Aviso,
         S("O programa não pode trabalhar neste banco de dados: 1 falha.")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        plataforma::PlataformaTeste p;
        app::TFrmEditorConexao d(p, S("Provider=SQLite;Data Source=") + k.arquivo);
        d.show();
        auto* botao = d.findChild<QPushButton*>(S("BtnVerificar"));
        ASSERT_TRUE(botao);
        EXPECT_EQ(botao->text(), S("Verificar banco"));
        QTest::mouseClick(botao, Qt::LeftButton);
        // Must hold before first() is used below. A second box would fail here too, so the button
        // has to report everything at once.
        ASSERT_EQ(p.caixas().size(), 1) << p.textos().join('\n').toStdString();
        EXPECT_EQ(p.caixas().first().tipo, k.tipo);
        EXPECT_EQ(p.caixas().first().titulo, S("Verificação do banco de dados"));
        EXPECT_TRUE(p.caixas().first().texto.endsWith(k.fim)) << p.caixas().first().texto.toStdString();
        EXPECT_TRUE(d.isVisible());
        // By default SQLite creates a missing database file when it opens one. Checking a mistyped
        // path must not leave an empty database there.
        EXPECT_FALSE(QFile::exists(pasta.arquivo(S("nao-existe.db"))));
    }
}

}  // namespace
