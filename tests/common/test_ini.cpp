/*
 * Checks the INI class on real files in a folder of its own per test, comparing both what its
 * lookups return and the raw bytes it leaves on disk. The fixture writes exact bytes, the test
 * then reads or writes through the class, and the file is read back or its mode taken. Between
 * them the cases pin down lookup without regard to case, the keeping of encoding, line ends and
 * comments, creation of what is missing, owner-only permissions and the errors thrown. No state
 * passes from one test to another, so a case has to write each file it needs first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "common/ini.h"

using brelmok::common::ArquivoIni;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives; moved into the anonymous one it would no longer be picked for failure
// messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Ini : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString caminho(const QString& nome = QStringLiteral("Vostrel.ini")) const { return dir_.filePath(nome); }

    // The QFile closes and flushes when it goes out of scope, so the bytes are on disk before the
    // caller uses the returned path.
    QString escrever(const QByteArray& bytes, const QString& nome = QStringLiteral("Vostrel.ini")) const {
        QFile f(caminho(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    static QByteArray conteudo(const QString& caminho) {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // The mask drops the file type bits that stat puts in the same field, which lets a result be
    // compared with a plain 0600.
    static unsigned modo(const QString& caminho) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
        return st.st_mode & 0777;
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(Ini, LeSemDistinguirCaixaEGuardaOsValoresComoEstao) {
    const QString arq = escrever(
        "[AJUSTE_IMP]\r\n"
        "Mostra=S\r\n"
        "[FormBuscaProduto]\r\n"
        "Pasta = C:\\Tavo\\Imagens\\ \r\n"
        "Filtro=a;b ; c\r\n"
        "Vazio=\r\n"
        "[Seção]\r\n"
        "Ação=sim\r\n");
    struct Caso {
        const char* secao;
        const char* chave;
        const char* esperado;
    };
    // The last two rows differ: in the first the section exists but lacks the key, in the second
    // the section itself is absent. Both must give the default.
    const Caso casos[] = {
        {"ajuste_imp", "MOSTRA", "S"},
        {"FORMBUSCAPRODUTO", "pasta", "C:\\Tavo\\Imagens\\"},
        {"FormBuscaProduto", "Filtro", "a;b ; c"},
        {"FormBuscaProduto", "Vazio", ""},  // present but empty: not the default
        {"SEÇÃO", "AÇÃO", "sim"},
        {"AJUSTE_IMP", "flag", "padrão"},
        {"AJUSTE_QUINTAVERELOS", "flag", "padrão"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.secao) + "/" + c.chave);
        EXPECT_EQ(ArquivoIni::ler(arq, QString::fromUtf8(c.secao), QString::fromUtf8(c.chave), QStringLiteral("padrão")),
                  QString::fromUtf8(c.esperado));
    }
    EXPECT_EQ(ArquivoIni::ler(caminho("nao-existe.ini"), "AJUSTE_IMP", "Mostra", "N"), QStringLiteral("N"));
}

TEST_F(Ini, ArquivoWindows1252ComCrLfContinuaAssimAoGravar) {
    // Here \xE3 and \xE7 are single bytes for ã and ç. Followed by a plain letter they cannot be
    // valid UTF-8, which is what tells this file from one in UTF-8.
    const QString arq = escrever("[Empresa]\r\nNome=Jo\xE3o da Concei\xE7\xE3o\r\n");
    EXPECT_EQ(ArquivoIni::ler(arq, "empresa", "nome"), QStringLiteral("João da Conceição"));

    ArquivoIni::gravar(arq, "Empresa", "Cidade", QStringLiteral("São Paulo"));
    const QByteArray bytes = conteudo(arq);
    EXPECT_TRUE(bytes.contains("Cidade=S\xE3o Paulo\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Nome=Jo\xE3o da Concei\xE7\xE3o\r\n"));
    // Equal counts mean that no line feed stands without its carriage return, in the old lines or
    // the added one.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));

    // A character Windows-1252 lacks turns the file into UTF-8 rather than lose it.
    ArquivoIni::gravar(arq, "Empresa", "Obs", QStringLiteral("北"));
    EXPECT_EQ(ArquivoIni::ler(arq, "Empresa", "Obs"), QStringLiteral("北"));
    EXPECT_EQ(ArquivoIni::ler(arq, "Empresa", "Nome"), QStringLiteral("João da Conceição"));
}

TEST_F(Ini, ArquivoUtf8ContinuaUtf8) {
    const QString arq = escrever("[Empresa]\nNome=Conceição\n");
    ArquivoIni::gravar(arq, "EMPRESA", "NOME", QStringLiteral("Açaí"));
    // The key keeps its spelling, the file its encoding and line ends.
    EXPECT_EQ(conteudo(arq), QByteArray("[Empresa]\nNome=Açaí\n"));
}

TEST_F(Ini, ComentariosSobrevivemAGravacao) {
    const QString arq = escrever(
        "; Configuração da estação\r\n"
        "\r\n"
        "; preferências da impressão\r\n"
        "[AJUSTE_IMP]\r\n"
        "# mostrar a prévia\r\n"
        "Mostra=S\r\n"
        "[Outra]\r\n"
        "k=v\r\n"
        "; fim do arquivo\r\n");
    // Section and key are given in another case than the file's, so this must change the existing
    // line; the next call has to append a section.
    ArquivoIni::gravar(arq, "ajuste_imp", "mostra", "N");
    ArquivoIni::gravar(arq, "Nova", "x", "1");
    const QString texto = QString::fromUtf8(conteudo(arq));
    for (const char* linha : {"; Configuração da estação", "; preferências da impressão", "# mostrar a prévia", "Mostra=N", "k=v",
                              "; fim do arquivo", "[Nova]"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(linha))) << linha << "\n" << texto.toStdString();
    EXPECT_LT(texto.indexOf("# mostrar a prévia"), texto.indexOf("Mostra=N"));
}

TEST_F(Ini, GravarCriaArquivoSecaoEChave) {
    const QString arq = caminho("novo.ini");
    ArquivoIni::gravar(arq, "FormBuscaProduto", "Ordem", "1");
    ArquivoIni::gravar(arq, "FormBuscaProduto", "Chave", "Descrição");
    ArquivoIni::gravar(arq, "Outra", "x", "2");
    EXPECT_EQ(ArquivoIni::ler(arq, "formbuscaproduto", "ordem"), "1");
    EXPECT_EQ(ArquivoIni::ler(arq, "FormBuscaProduto", "Chave"), QStringLiteral("Descrição"));

    ArquivoIni ini(arq);
    // Both lists come back in the order of writing and with the spelling first written, not sorted
    // or folded.
    EXPECT_EQ(ini.secoes(), (QStringList{"FormBuscaProduto", "Outra"}));
    EXPECT_EQ(ini.chaves("FORMBUSCAPRODUTO"), (QStringList{"Ordem", "Chave"}));
}

TEST_F(Ini, SomenteDonoDeixaOArquivoEm0600) {
    const QString novo = caminho("ConfSQL.ini");
    ArquivoIni::gravar(novo, "BD", "Path", "cifrado", true);
    EXPECT_EQ(modo(novo), 0600u);

    const QString aberto = escrever("[BD]\nPath=x\n", QStringLiteral("aberto.ini"));
    // Starts from 0644, so the 0600 below can only come from the write.
    ASSERT_TRUE(QFile::setPermissions(
        aberto, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ArquivoIni::gravar(aberto, "BD", "Path", "y", true);
    EXPECT_EQ(modo(aberto), 0600u);
    // A later plain write does not open the file up again.
    ArquivoIni::gravar(aberto, "BD", "Outra", "z");
    EXPECT_EQ(modo(aberto), 0600u);
    // Written through a temporary file that replaced the old one: nothing left over.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(Ini, FalhasDeGravacaoLancamErro) {
    // A folder that does not exist.
    try {
        ArquivoIni::gravar(dir_.filePath("falta/Vostrel.ini"), "A", "b", "c");
        FAIL() << "gravou numa pasta inexistente";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("falta/Vostrel.ini")) << e.what();
    }
    // A path that exists but cannot be read as a file is not overwritten.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("pasta.ini"));
    // A folder stands in the file's place: writing throws, while reading falls back to the
    // default.
    EXPECT_THROW(ArquivoIni::gravar(caminho("pasta.ini"), "A", "b", "c"), std::runtime_error);
    EXPECT_EQ(ArquivoIni::ler(caminho("pasta.ini"), "A", "b", "d"), "d");
    // Text the file could not hold.
    ArquivoIni ini(caminho());
    // A line break would split the value over two lines, and "b=c" as a key would read back as key
    // b with a value starting at c.
    EXPECT_THROW(ini.definir("A", "b", "duas\nlinhas"), std::invalid_argument);
    EXPECT_THROW(ini.definir("A", "b=c", "x"), std::invalid_argument);
}
