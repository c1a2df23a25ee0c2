/*
 * Writes files with a version marker in chosen places and checks what versaoDoArquivo finds in
 * each. marcador wraps the version in \x01 bytes and lixo surrounds it with binary-looking filler.
 * The second test turns the same search on the running program, whose version must agree with
 * versaoEmbutida and PlataformaQt.
 */
#include <gtest/gtest.h>
#include <versao.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "impressao.h"
#include "platform/plataformaqt.h"
#include "platform/versaoarquivo.h"

using namespace brelmok::plataforma;

namespace {

// Built piece by piece so that this test's binary holds no complete marker
// besides the one of the library.
QByteArray marcador(const QByteArray& versao) {
    QByteArray m(1, '\x01');
    m += "BRELMOK";
    m += "-VERSION:" + versao;
    m += '\x01';
    return m;
}

QByteArray lixo(qsizetype n) {
    QByteArray b(n, '\0');
    // Long filler runs through the byte values 0 to 250, so it holds lone \x01 bytes too: the
    // first at i = 179, where 179 * 7 + 3 = 1256 = 5 * 251 + 1.
    for (qsizetype i = 0; i < n; ++i) b[i] = char((i * 7 + 3) % 251);
    return b;
}

}  // namespace

TEST(VersaoArquivo, LeOMarcadorDeUmArquivo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The last case's marker is 26 bytes long and starts 10 bytes before this offset, so a reader
    // taking 1 MiB at a time gets it in two pieces.
    const qsizetype bloco = 1 << 20;
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        QString esperado;
    };
    const Caso casos[] = {
        {"marcador no meio", lixo(5000) + marcador("2.1.0.15") + lixo(300), "2.1.0.15"},
        {"sem marcador", lixo(5000), ""},
        {"vazio", {}, ""},
        {"marcador inválido antes do válido",
         marcador("2.1.0") + marcador("2.1.0.70000") + marcador("2.x.0.1") + marcador("3.0.0.1"), "3.0.0.1"},
        {"prefixo sem fim", lixo(10) + marcador("2.1.0.15").chopped(1), ""},
        {"marcador sobre a divisa dos blocos", lixo(bloco - 10) + marcador("2.0.10.0") + lixo(10), "2.0.10.0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = dir.filePath(QString::fromUtf8(c.nome));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
        // Closed before the read, as QFile may still hold part of the content in its buffer.
        f.close();
        EXPECT_EQ(versaoDoArquivo(caminho), c.esperado);
    }
    EXPECT_EQ(versaoDoArquivo(dir.filePath("nao-existe")), QString());
}

TEST(VersaoArquivo, OProgramaEmExecucaoLevaAVersaoDaCompilacao) {
    EXPECT_EQ(versaoDoArquivo(QCoreApplication::applicationFilePath()), QStringLiteral(BRELMOK_VERSAO));
    EXPECT_EQ(versaoEmbutida(), QStringLiteral(BRELMOK_VERSAO));
    PlataformaQt p;
    EXPECT_EQ(p.versaoPrograma(), QStringLiteral(BRELMOK_VERSAO));
    EXPECT_EQ(p.caminhoExecutavel(), QCoreApplication::applicationFilePath());
}
