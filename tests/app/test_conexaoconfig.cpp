/*
 * Checks how a start of the program gets its database connection string, and the dialog that
 * composes one. With no stored file the string comes from an editor, is encrypted into an INI file
 * and opened; later starts decrypt that file and do not reach the editor. The fixture runs this in
 * a temporary folder, with a scripted platform that records the messages and a fake editor that
 * records its seeds, so a test can tell which path was taken. The remaining tests drive the string
 * composer and the real dialog, unshown or from a timer while it is modal.
 */
#include "app/cifra.h"
#include "app/conexaoconfig.h"
#include "app/editorconexao.h"
#include "common/ini.h"
#include "db/conexao.h"
#include "platform/plataformateste.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brelmok;
using app::ResultadoConexao;

namespace {

const QString kConfigure = QStringLiteral("Configure a Conexão com o Banco SQL Server");
const QString kErroArquivo =
    QStringLiteral("Erro ao carregar o arquivo de Inicialização. \rEntre em contato com o Suporte do Sistema!");
const QString kFalhaConexao =
    QStringLiteral("Não foi possível conectar com o banco de dados.\r   Entre em contato com o suporte do sistema");
// Seed handed to the editor on a first start. Its key order also fixes the order in the expected
// strings below, since the composer fills values in place.
const QString kModelo = QStringLiteral(
    "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=;Initial Catalog=;Data Source=");

// Answers like a user: either a composed string or a cancel (the seed back).
class EditorFalso : public app::EditorConexao {
public:
    QString resposta;
    bool cancelar = false;
    // One entry per call, so its size tells how often the editor was reached: still 1 after a
    // later start means the file was used.
    QStringList sementes;
    QString editar(const QString& semente, QWidget*) override {
        sementes << semente;
        return cancelar ? semente : resposta;
    }
};

// Each test gets a fresh folder with an empty database and no connection file, which is the
// first-start state; a test that wants another state writes the file before calling conectar.
class ConectarBanco : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        // An empty file is a valid, empty SQLite database: opening is all we need.
        banco = QDir(pasta.path()).filePath("banco.db");
        QFile f(banco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        stringBoa = QStringLiteral("Provider=SQLite;Data Source=") + banco;
        arquivo = app::arquivoConfSql(pasta.path());
    }

    ResultadoConexao conectar(const QString& p) { return app::conectarBanco(plataforma, conexao, editor, p); }
    ResultadoConexao conectar() { return conectar(pasta.path()); }

    QString lerPath() const { return common::ArquivoIni::ler(arquivo, "BD", "Path", QString()); }
    QByteArray conteudo() const {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // WriteOnly truncates, so each call replaces the whole file. The return type must stay void,
    // because ASSERT_TRUE leaves with a bare return.
    void gravarPath(const QString& cifrado) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[BD]\r\nPath=" + cifrado + "\r\n").toUtf8());
    }

    // Declared first, so destroyed last: the connection object is gone before the folder is
    // removed.
    QTemporaryDir pasta;
    QString banco, stringBoa, arquivo;
    plataforma::PlataformaTeste plataforma;
    db::Conexao conexao;
    EditorFalso editor;
};

TEST_F(ConectarBanco, PrimeiroInicioGravaAStringCifradaSoParaODonoEConecta) {
    editor.resposta = stringBoa;
    EXPECT_EQ(conectar(), ResultadoConexao::Conectado);

    EXPECT_EQ(plataforma.textos(), QStringList{kConfigure});
    EXPECT_EQ(editor.sementes, QStringList{kModelo});
    EXPECT_TRUE(conexao.aberta());
    const QString cifrado = lerPath();
    // Two hex digits for the offset, then two for each character. A database path of 20 characters
    // makes a string of 28 + 20 = 48, stored as 2 + 96 = 98.
    EXPECT_EQ(cifrado.size(), 2 + 2 * stringBoa.size());
    EXPECT_FALSE(conteudo().contains(banco.toUtf8()));  // never in clear
    EXPECT_EQ(app::criptografar("D", cifrado), stringBoa);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    // The mask drops the file-type bits; 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Later starts read the file and ask nothing.
    plataforma.limpar();
    conexao.fechar();
    const QByteArray antes = conteudo();
    EXPECT_EQ(conectar(), ResultadoConexao::Conectado);
    EXPECT_TRUE(plataforma.textos().isEmpty());
    EXPECT_EQ(editor.sementes.size(), 1);
    EXPECT_EQ(conteudo(), antes);
}

// Windows-1252 characters beyond ASCII in the file name: a string that came
// back changed would open another file at every later start.
TEST_F(ConectarBanco, StringComCaracteresWindows1252VoltaIgualNosInicios) {
    // In Windows-1252 € is 0x80 and ÿ is 0xFF, the two ends of the upper half. Latin-1 has no €,
    // so a conversion through it would lose that character.
    const QString bancoAcentuado = pasta.filePath(QStringLiteral("Preços€ Loja ÿ.db"));
    // The copy has to exist under the accented name, because a missing database ends the start
    // instead of being created.
    ASSERT_TRUE(QFile::copy(banco, bancoAcentuado));
    editor.resposta = QStringLiteral("Provider=SQLite;Data Source=") + bancoAcentuado + QStringLiteral(";Password=senha€");
    EXPECT_EQ(conectar(), ResultadoConexao::Conectado);
    EXPECT_EQ(plataforma.textos(), QStringList{kConfigure});
    EXPECT_TRUE(app::criptografar("D", lerPath()) == editor.resposta);

    for (int inicio = 0; inicio < 2; ++inicio) {
        plataforma.limpar();
        conexao.fechar();
        EXPECT_EQ(conectar(), ResultadoConexao::Conectado);
        EXPECT_TRUE(plataforma.textos().isEmpty());
        EXPECT_TRUE(conexao.stringConexao() == editor.resposta);
    }
}

// A string the cipher would change is not written: the file error is told,
// nothing is stored, and the next start asks again.
TEST_F(ConectarBanco, StringQueNaoVoltaIgualNaoEGravada) {
    // ł is outside Windows-1252. The rest of the string is good, yet the start ends: a string the
    // cipher refuses is not used, unlike one that only failed to reach the disk.
    editor.resposta = stringBoa + QStringLiteral(";Password=senhał");
    EXPECT_EQ(conectar(), ResultadoConexao::EncerrarPrograma);
    EXPECT_EQ(plataforma.textos(), (QStringList{kConfigure, kErroArquivo, kFalhaConexao}));
    EXPECT_FALSE(conexao.aberta());
    EXPECT_FALSE(QFile::exists(arquivo));

    EXPECT_THROW(app::gravarConfSql(pasta.path(), QStringLiteral("Provider=SQLite;Data Source=中.db"),
                                    app::chaveCriptografiaPadrao()),
                 app::ErroCifra);
    EXPECT_FALSE(QFile::exists(arquivo));
}

// Cancelling returns the seed, which is stored like any other answer. The model names no server,
// so connecting fails, and since the file now exists later starts go straight to the same failure
// without asking.
TEST_F(ConectarBanco, EditorCanceladoGravaOModeloEEncerraAteOArquivoSerApagado) {
    editor.cancelar = true;
    EXPECT_EQ(conectar(), ResultadoConexao::EncerrarPrograma);
    EXPECT_EQ(plataforma.textos(), (QStringList{kConfigure, kFalhaConexao}));
    EXPECT_FALSE(conexao.aberta());
    EXPECT_EQ(app::criptografar("D", lerPath()), kModelo);

    plataforma.limpar();
    const QByteArray antes = conteudo();
    EXPECT_EQ(conectar(), ResultadoConexao::EncerrarPrograma);
    EXPECT_EQ(plataforma.textos(), QStringList{kFalhaConexao});
    EXPECT_EQ(editor.sementes.size(), 1);
    EXPECT_EQ(conteudo(), antes);  // the file is not changed
}

TEST_F(ConectarBanco, ArquivoExistente) {
    // Each case is a stored Path value and the outcome of a start that finds it. In the pair
    // replaced at index 6, digits 0-1 are the offset and 2-5 the first two characters, so "zq"
    // spoils exactly the third one.
    struct Caso {
        const char* nome;
        QString cifrado;
        ResultadoConexao esperado;
    } casos[] = {
        {"boa", app::criptografar("C", stringBoa), ResultadoConexao::Conectado},
        {"só o deslocamento", QStringLiteral("a7"), ResultadoConexao::EncerrarPrograma},
        {"vazia", QString(), ResultadoConexao::EncerrarPrograma},
        {"par não hexadecimal", app::criptografar("C", stringBoa).replace(6, 2, "zq"),
         ResultadoConexao::EncerrarPrograma},
        {"banco inexistente",
         app::criptografar("C", QStringLiteral("Provider=SQLite;Data Source=") + pasta.filePath("nao.db")),
         ResultadoConexao::EncerrarPrograma},
        {"provedor desconhecido", app::criptografar("C", QStringLiteral("Provider=Jet;Data Source=x")),
         ResultadoConexao::EncerrarPrograma},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        plataforma.limpar();
        conexao.fechar();
        gravarPath(c.cifrado);
        const QByteArray antes = conteudo();
        EXPECT_EQ(conectar(), c.esperado);
        EXPECT_EQ(conexao.aberta(), c.esperado == ResultadoConexao::Conectado);
        // A readable file with a bad value counts as a failed connection, not a file error, so
        // kErroArquivo is not expected.
        EXPECT_EQ(plataforma.textos(), c.esperado == ResultadoConexao::Conectado ? QStringList{}
                                                                                : QStringList{kFalhaConexao});
        EXPECT_EQ(conteudo(), antes);
    }
    // Even the empty Path did not reach the editor: what counts is that the file exists, not what
    // it holds.
    EXPECT_TRUE(editor.sementes.isEmpty());
}

TEST_F(ConectarBanco, SecaoSemAChavePathEncerra) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[BD]\r\nOutra=1\r\n");
    f.close();
    EXPECT_EQ(conectar(), ResultadoConexao::EncerrarPrograma);
    EXPECT_EQ(plataforma.textos(), QStringList{kFalhaConexao});
}

TEST_F(ConectarBanco, ArquivoIlegivelAvisaETentaComOQueTem) {
    // A folder where the file should be: it exists and cannot be read (root
    // reads any file, so permissions alone would not show it).
    ASSERT_TRUE(QDir(pasta.path()).mkdir("ConfSQL.ini"));
    EXPECT_EQ(conectar(), ResultadoConexao::EncerrarPrograma);
    EXPECT_EQ(plataforma.textos(), (QStringList{kErroArquivo, kFalhaConexao}));
    EXPECT_TRUE(editor.sementes.isEmpty());
}

TEST_F(ConectarBanco, PastaSemEscritaAvisaEConectaComAStringObtida) {
    // A "folder" that is a regular file: nothing can be created under it.
    const QString pastaRuim = banco + "/sub";
    editor.resposta = stringBoa;
    // The string still serves this start even though it could not be stored, so the result is
    // Conectado and only the file error follows the question.
    EXPECT_EQ(conectar(pastaRuim), ResultadoConexao::Conectado);
    EXPECT_EQ(plataforma.textos(), (QStringList{kConfigure, kErroArquivo}));
    EXPECT_TRUE(conexao.aberta());
}

// A key in Vostrel.ini replaces the compiled one both when writing and when reading. The file must
// be closed before chaveCriptografia looks for it.
TEST_F(ConectarBanco, ChaveDaEstacao) {
    QFile ini(pasta.filePath("Vostrel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[BRELMOK]\r\nchaveCriptografia=CHAVE DA LOJA 42\r\n");
    ini.close();
    app::gravarConfSql(pasta.path(), stringBoa, app::chaveCriptografia(pasta.path()));
    EXPECT_EQ(conectar(), ResultadoConexao::Conectado);
    EXPECT_EQ(app::criptografar("D", lerPath(), QStringLiteral("CHAVE DA LOJA 42")), stringBoa);

    // The same file under the compiled key cannot be read.
    ASSERT_TRUE(QFile::remove(pasta.filePath("Vostrel.ini")));
    conexao.fechar();
    EXPECT_EQ(conectar(), ResultadoConexao::EncerrarPrograma);
    // The messages were not cleared between the two starts, so this single entry also shows that
    // the first one told nothing.
    EXPECT_EQ(plataforma.textos(), QStringList{kFalhaConexao});
}

// ---- the connection-string editor ----

TEST(ComporStringConexao, EscreveOsCamposSobreASementeEGuardaOResto) {
    using app::CamposConexao;
    // Rules the cases pin: a key present in the seed keeps its place even with an empty value; a
    // key the seed lacks is appended only if it has one; a value holding a semicolon is quoted;
    // unknown keys such as Extra=1 stay; Driver is written for MSDASQL only. In the short seed,
    // a.db becomes srv,1433, Initial Catalog=Tavo is added, and the empty user and password and
    // the driver are left out.
    struct Caso {
        const char* nome;
        QString semente;
        // Filled by position: provider, data source, catalog, user, password, driver.
        CamposConexao campos;
        QString esperado;
    } casos[] = {
        {"modelo preenchido", kModelo, {"SQLOLEDB.1", "srv\\loja", "Tavo", "sa", "s;e", ""},
         "Provider=SQLOLEDB.1;Password=\"s;e\";Persist Security Info=True;User ID=sa;Initial Catalog=Tavo;"
         "Data Source=srv\\loja"},
        {"para SQLite", kModelo, {"SQLite", "/dados/loja.db", "", "", "", ""},
         "Provider=SQLite;Password=;Persist Security Info=True;User ID=;Initial Catalog=;Data Source=/dados/loja.db"},
        {"semente curta ganha só o que tem valor", "Provider=SQLite;Data Source=a.db",
         {"MSOLEDBSQL", "srv,1433", "Tavo", "", "", "SQLite3"},
         "Provider=MSOLEDBSQL;Data Source=srv,1433;Initial Catalog=Tavo"},
        {"driver só para MSDASQL", "Provider=SQLite;Data Source=a.db;Extra=1", {"MSDASQL", "", "", "", "", "SQLite3"},
         "Provider=MSDASQL;Data Source=;Extra=1;Driver=SQLite3"},
        {"semente vazia", "", {"SQLNCLI11", "srv", "", "", "", ""}, "Provider=SQLNCLI11;Data Source=srv"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(app::comporStringConexao(c.semente, c.campos), c.esperado) << c.nome;
    }
}

TEST(ComporStringConexao, LerCamposIgnoraAsMaiusculasDasChaves) {
    const auto c = app::lerCamposConexao("provider=MSDASQL;DRIVER=SQLite3;data source=x.db;user id=u;PASSWORD=p");
    EXPECT_EQ(c.provedor, "MSDASQL");
    EXPECT_EQ(c.driver, "SQLite3");
    EXPECT_EQ(c.fonteDados, "x.db");
    EXPECT_EQ(c.usuario, "u");
    EXPECT_EQ(c.senha, "p");
}

TEST(EditorConexao, DialogoCompoeAStringDosControles) {
    plataforma::PlataformaTeste plataforma;
    // The dialog is not shown in this test, so isVisible would be false for every child; isHidden
    // tells whether a control was itself hidden.
    app::TFrmEditorConexao d(plataforma, kModelo);
    auto* provedor = d.findChild<QComboBox*>("CbxProvedor");
    auto* fonte = d.findChild<QLineEdit*>("EdtFonteDados");
    auto* procurar = d.findChild<QPushButton*>("BtnProcurar");
    auto* senha = d.findChild<QLineEdit*>("EdtSenha");
    auto* driver = d.findChild<QLineEdit*>("EdtDriver");
    ASSERT_TRUE(provedor && fonte && procurar && senha && driver);
    for (const char* nome : {"EdtCatalogo", "EdtUsuario", "BtnOk", "BtnCancelar"})
        EXPECT_TRUE(d.findChild<QWidget*>(nome)) << nome;

    EXPECT_EQ(provedor->currentText(), "SQLOLEDB.1");
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(procurar->isHidden());
    EXPECT_TRUE(driver->isHidden());

    provedor->setCurrentText("SQLite");
    EXPECT_FALSE(procurar->isHidden());
    // Queued before the click, because the click asks the platform for the file and needs the
    // answer at once.
    plataforma.responder(QStringLiteral("/dados/loja.db"));
    QTest::mouseClick(procurar, Qt::LeftButton);
    EXPECT_EQ(fonte->text(), "/dados/loja.db");
    EXPECT_EQ(d.stringConexao(),
              "Provider=SQLite;Password=;Persist Security Info=True;User ID=;Initial Catalog=;Data Source=/dados/loja.db");

    provedor->setCurrentText("MSDASQL");
    EXPECT_FALSE(driver->isHidden());
    // A leftover answer would mean the button had not asked the platform.
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
}

// Falling back to a listed provider would silently rewrite the string when the user only presses
// OK, so the unlisted one must be kept.
TEST(EditorConexao, ProvedorForaDaListaContinuaSelecionado) {
    plataforma::PlataformaTeste plataforma;
    app::TFrmEditorConexao d(plataforma, "Provider=SQLNCLI10;Data Source=srv");
    EXPECT_EQ(d.findChild<QComboBox*>("CbxProvedor")->currentText(), "SQLNCLI10");
    EXPECT_EQ(d.stringConexao(), "Provider=SQLNCLI10;Data Source=srv");
}

// OK with a character the connection file cannot hold warns and leaves the
// dialog open; the corrected field, Windows-1252 accents included, is taken.
// A password's characters are never shown.
TEST(EditorConexao, CaracteresQueNaoPodemSerGravadosSaoRecusados) {
    const QString inicio = QStringLiteral("A cadeia de conexão contém caracteres que não podem ser gravados: ");
    struct Caso {
        const char* campo;
        QString recusado;
        // Each refused character is listed once, in order of first appearance, separated by
        // spaces: srv😀ł😀 gives 😀 ł. The emoji takes two UTF-16 units in a QString and must come
        // out whole.
        QString aviso;
        QString corrigido;
    } casos[] = {
        {"EdtUsuario", QStringLiteral("operadoł"), inicio + QStringLiteral("ł"), QStringLiteral("operação")},
        {"EdtCatalogo", QStringLiteral("Loja中"), inicio + QStringLiteral("中"), QStringLiteral("Loja€")},
        {"EdtFonteDados", QStringLiteral("srv😀ł😀"), inicio + QStringLiteral("😀 ł"), QStringLiteral("srv\\ÿ")},
        {"EdtSenha", QStringLiteral("seńha"), QStringLiteral("A senha contém caracteres que não podem ser gravados."),
         QStringLiteral("senha€")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        plataforma::PlataformaTeste plataforma;
        app::EditorConexaoDialogo editor(plataforma);
        bool abertoAposAviso = false;
        bool focoNoCampo = false;
        // Zero on the first tick, which submits the refused text; the next tick enters the
        // corrected one.
        int passo = 0;
        QTimer t;
        t.setInterval(10);
        // editar blocks in the dialog's own event loop, so the typing and clicking have to come
        // from a timer that fires inside it.
        QObject::connect(&t, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "FrmEditorConexao" || !w->isVisible()) continue;
                auto* campo = w->findChild<QLineEdit*>(c.campo);
                auto* ok = w->findChild<QPushButton*>("BtnOk");
                if (passo++ == 0) {
                    campo->setText(c.recusado);
                    QTest::mouseClick(ok, Qt::LeftButton);
                    abertoAposAviso = w->isVisible() && qobject_cast<QDialog*>(w)->result() != QDialog::Accepted;
                    // focusWidget gives the window's own focus child, which does not depend on the
                    // window being the active one.
                    focoNoCampo = w->focusWidget() == campo;
                } else {
                    campo->setText(c.corrigido);
                    QTest::mouseClick(ok, Qt::LeftButton);
                    t.stop();
                }
                return;
            }
        });
        t.start();
        const QString r = editor.editar(kModelo, nullptr);

        EXPECT_TRUE(abertoAposAviso);
        EXPECT_TRUE(focoNoCampo);
        ASSERT_EQ(plataforma.caixas().size(), 1);
        EXPECT_EQ(plataforma.caixas().at(0).tipo, plataforma::TipoMensagem::Aviso);
        EXPECT_TRUE(plataforma.ultimoTexto() == c.aviso);
        EXPECT_TRUE(r.contains(c.corrigido));
        EXPECT_FALSE(r.contains(c.recusado));
        EXPECT_TRUE(app::criptografar("D", app::criptografar("C", r)) == r);
    }
}

// The modal editor: OK returns the composed string, Cancel the seed unchanged.
TEST(EditorConexao, OkDevolveACompostaECancelarASemente) {
    plataforma::PlataformaTeste plataforma;
    app::EditorConexaoDialogo editor(plataforma);
    for (const char* botao : {"BtnOk", "BtnCancelar"}) {
        // Poll for the dialog: it exists only once exec() has started.
        QTimer t;
        t.setInterval(10);
        QObject::connect(&t, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "FrmEditorConexao" || !w->isVisible()) continue;
                // Typed in both passes, so that Cancel has an edit to throw away.
                w->findChild<QLineEdit*>("EdtUsuario")->setText("operador");
                QTest::mouseClick(w->findChild<QPushButton*>(botao), Qt::LeftButton);
                t.stop();
            }
        });
        t.start();
        const QString r = editor.editar(kModelo, nullptr);
        if (QByteArray(botao) == "BtnOk")
            EXPECT_EQ(r, "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=operador;Initial Catalog=;"
                         "Data Source=");
        else
            EXPECT_EQ(r, kModelo);
    }
}

}  // namespace
