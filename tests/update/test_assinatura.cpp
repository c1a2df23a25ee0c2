/*
 * Tests the signed form of an executable, the program's bytes followed by a trailer, and the keys
 * and .sig files that go with it. The library tests sign this test's own binary with one key pair
 * made per process, then damage single parts and compare the refusal. Further tests cover the
 * texts a public key may come in, the workstation's ini file and the signature file beside a
 * program. The last tests run brelmok-assinar as a child process and hand what it writes to the
 * same library functions, so the tool and the checking side must agree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <functional>

#include "support/bancoteste.h"
#include "platform/versaoarquivo.h"
#include "update/assinatura.h"

using namespace brelmok::atualizacao;
namespace teste = brelmok::teste;

namespace {

// A file that cannot be opened and an empty one both give empty bytes, so a caller that needs the
// content has to assert on it.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Opening with WriteOnly truncates an existing file but leaves its permissions alone, which the
// key cases of the Erros test rely on. The ASSERT leaves just this function: the calling test goes
// on with the failure recorded.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// A real executable to sign: this test's own.
const QByteArray& executavelReal() {
    // Read on the first call, when main has already created the QApplication that
    // applicationFilePath needs; a constant at namespace scope would be initialised too early.
    static const QByteArray b = lerArquivo(QCoreApplication::applicationFilePath());
    return b;
}

// One pair for the whole process, so that a signature made in one expression checks against the
// key taken in another. A second gerarChaves() gives an unrelated pair, which the case with
// another pair's key uses.
const ParDeChaves& chaves() {
    static const ParDeChaves p = gerarChaves();
    return p;
}

// The version has 8 characters, and kTrailer and the offsets in the damage cases count on that: a
// version of another length here needs those numbers changed too.
const Selo kSelo{6, QStringLiteral("2.0.2.90")};
// The trailer: code and version length (6), the version (8), the signature
// (64), the marker (8) and the payload's length (4).
constexpr qsizetype kTrailer = 6 + 8 + 64 + 8 + 4;

// The signature covers the same bytes and seal that are appended; signing with one seal and
// appending another would give a trailer that reads well but does not check.
QByteArray dsAssinado() { return anexarAssinatura(executavelReal(), kSelo, assinar(executavelReal(), kSelo, chaves().privada)); }

// Works on its own copy, so the caller's array stays whole. Flipping the lowest bit changes any
// byte by one: the version's '2' (0x32) becomes '3' (0x33), still a well-formed version.
QByteArray trocado(QByteArray b, qsizetype i) {
    b[i] = char(b[i] ^ 0x01);
    return b;
}

}  // namespace

// Each case is judged twice: executavelVerificado gives the refusal, separar the state of the
// trailer. The two differ on purpose, since a flipped byte leaves the trailer readable (Valido)
// and shows up just in the signature check.
TEST(Assinatura, VariantesDoDsBinario) {
    const QByteArray exe = executavelReal();
    ASSERT_GT(exe.size(), 1000);
    const QByteArray ds = dsAssinado();
    ASSERT_EQ(ds.size(), exe.size() + kTrailer);
    ASSERT_EQ(chaves().publica.size(), 32);
    const QByteArray chave = chaves().publica;

    // The last four bytes hold the payload's length, little-endian. 63 is less than the 64 bytes
    // the signature alone takes, so no valid payload can have it.
    QByteArray comprimento63 = ds;
    qToLittleEndian<quint32>(63, comprimento63.data() + comprimento63.size() - 4);
    QByteArray versaoLonga = ds;  // the version's length beyond the payload
    // The version's length is a 16-bit number after the 4-byte code. With 9 instead of 8 the parts
    // need 6 + 9 + 64 = 79 bytes, one more than the 78 in front of the marker.
    qToLittleEndian<quint16>(9, versaoLonga.data() + exe.size() + 4);
    // The first form: the bytes alone signed, no version bound.
    QByteArray antigo = exe + QByteArray(64, 's') + QByteArray("BRELSIG1") + QByteArray("\x40\x00\x00\x00", 4);

    // recusa is what a caller about to install sees; estado is the trailer's layout alone,
    // whatever the key.
    struct Caso {
        std::string nome;
        QByteArray ds;
        QByteArray chave;
        Recusa recusa;
        EstadoTrailer estado;
    };
    // Offsets count from the program's end: 0 is the code, 6 the version's first character, 14 (6
    // + 8) the signature's start, so 14 + 10 is its eleventh byte. right(12) keeps the marker (8)
    // and the length (4) with nothing in front of them, while right(kTrailer) is a readable
    // trailer on a program of zero bytes. A key that is missing, short or unreadable gives
    // SemChave, not AssinaturaInvalida. It is a vector because the cut trailers are added below.
    std::vector<Caso> casos = {
        {"válido", ds, chave, Recusa::Nenhuma, EstadoTrailer::Valido},
        {"byte do executável trocado", trocado(ds, exe.size() / 2), chave, Recusa::AssinaturaInvalida, EstadoTrailer::Valido},
        {"primeiro byte trocado", trocado(ds, 0), chave, Recusa::AssinaturaInvalida, EstadoTrailer::Valido},
        {"byte da assinatura trocado", trocado(ds, exe.size() + 14 + 10), chave, Recusa::AssinaturaInvalida,
         EstadoTrailer::Valido},
        {"versão do selo trocada", trocado(ds, exe.size() + 6), chave, Recusa::AssinaturaInvalida, EstadoTrailer::Valido},
        {"código do selo trocado", trocado(ds, exe.size()), chave, Recusa::AssinaturaInvalida, EstadoTrailer::Valido},
        {"comprimento da versão errado", versaoLonga, chave, Recusa::AssinaturaCorrompida, EstadoTrailer::Corrompido},
        {"formato antigo", antigo, chave, Recusa::AssinaturaAntiga, EstadoTrailer::Antigo},
        {"chave de outro par", ds, gerarChaves().publica, Recusa::AssinaturaInvalida, EstadoTrailer::Valido},
        {"sem trailer", exe, chave, Recusa::SemAssinatura, EstadoTrailer::Sem},
        {"comprimento 63", comprimento63, chave, Recusa::AssinaturaCorrompida, EstadoTrailer::Corrompido},
        {"só o trailer", ds.right(kTrailer), chave, Recusa::Vazio, EstadoTrailer::Valido},
        {"marca sem espaço para a assinatura", ds.right(12), chave, Recusa::AssinaturaCorrompida, EstadoTrailer::Corrompido},
        {"vazio", QByteArray(), chave, Recusa::Vazio, EstadoTrailer::Sem},
        {"sem chave", ds, QByteArray(), Recusa::SemChave, EstadoTrailer::Valido},
        {"chave curta", ds, chave.left(31), Recusa::SemChave, EstadoTrailer::Valido},
        {"chave de texto inválido", ds, lerChavePublica(QStringLiteral("não é base64")).bytes, Recusa::SemChave,
         EstadoTrailer::Valido},
    };
    // Cut within the length: the marker is still whole, so the damage shows.
    // Cut into the marker: indistinguishable from an unsigned executable.
    for (int k = 1; k <= 12; ++k)
        casos.push_back({"trailer cortado em " + std::to_string(k), ds.chopped(k), chave,
                         k <= 4 ? Recusa::AssinaturaCorrompida : Recusa::SemAssinatura,
                         k <= 4 ? EstadoTrailer::Corrompido : EstadoTrailer::Sem});

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Verificado v = executavelVerificado(c.ds, c.chave);
        EXPECT_EQ(v.recusa, c.recusa) << textoRecusa(v.recusa).toStdString();
        EXPECT_EQ(v.ok(), c.recusa == Recusa::Nenhuma);
        // A refusal hands back no bytes at all, so a caller that overlooks recusa still has
        // nothing to install.
        if (v.ok())
            EXPECT_TRUE(v.executavel == exe);
        else
            EXPECT_TRUE(v.executavel.isEmpty());

        // separar takes no key and does not check the signature, so a changed program still counts
        // as having a valid trailer here.
        const Separado s = separar(c.ds);
        EXPECT_EQ(s.estado, c.estado);
        EXPECT_EQ(s.temTrailer, c.estado == EstadoTrailer::Valido);
        // The trailer is 6 + 8 + 64 + 8 + 4 = 90 bytes, so a trailer on its own leaves a program
        // of size 0. Joining the parts again must give the input byte for byte even where one was
        // damaged: separar reports what it finds and corrects nothing.
        if (s.temTrailer) {
            EXPECT_EQ(s.executavel.size(), c.ds.size() - kTrailer);
            EXPECT_TRUE(anexarAssinatura(s.executavel, s.selo, s.assinatura) == c.ds);  // read back as written
        } else {
            // Antigo and Corrompido count as having no trailer: the input comes back whole, with
            // its marker and length still at the end.
            EXPECT_TRUE(s.executavel == c.ds);  // peers see the column as it is
            EXPECT_TRUE(s.assinatura.isEmpty());
        }
    }
}

// Cutting off the trailer needs a copy of the program only while someone else holds the array. The
// tests tell the two apart by comparing constData() pointers, which, unlike data(), never
// detaches.
TEST(Assinatura, ExecutavelMantemOBufferSoQuandoMovido) {
    QByteArray ds = dsAssinado();
    const QByteArray guardado = ds;  // shared: the check must not cut it
    Verificado v = executavelVerificado(ds, chaves().publica);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(ds == guardado);
    // ds and guardado still share the uncut buffer, so the program must have come back in one of
    // its own.
    EXPECT_NE(v.executavel.constData(), ds.constData());

    ds = dsAssinado();
    // Taken before the move, because ds gives its buffer away in the next call. The array is new
    // and nothing else shares it, so the trailer can be cut in place and the address stays the
    // same.
    const char* buffer = ds.constData();
    v = executavelVerificado(std::move(ds), chaves().publica);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.executavel.constData(), buffer);
    EXPECT_TRUE(v.executavel == executavelReal());

    QByteArray ds2 = dsAssinado();
    buffer = ds2.constData();
    const Separado s = separar(std::move(ds2));
    EXPECT_EQ(s.executavel.constData(), buffer);
}

// The two functions report bad input differently: anexarAssinatura throws std::invalid_argument,
// while assinar returns an empty array, which its caller has to look for.
TEST(Assinatura, AnexarRecusaAssinaturaOuSeloInvalido) {
    const QByteArray sig(64, 'x');
    EXPECT_THROW(anexarAssinatura("exe", kSelo, QByteArray(63, 'x')), std::invalid_argument);
    EXPECT_THROW(anexarAssinatura("exe", kSelo, QByteArray()), std::invalid_argument);
    // Versions a seal does not accept: empty, with a space, with a letter outside ASCII, and 65
    // characters long.
    for (const QString& v : {QString(), QStringLiteral("2.0 2.90"), QStringLiteral("versão"), QString(65, QLatin1Char('9'))}) {
        SCOPED_TRACE(v.toStdString());
        EXPECT_THROW(anexarAssinatura("exe", Selo{6, v}, sig), std::invalid_argument);
        EXPECT_TRUE(assinar("exe", Selo{6, v}, chaves().privada).isEmpty());
    }
    // A private key cut to its first 32 bytes signs nothing. The whole one is enough to work out
    // its public half again.
    EXPECT_TRUE(assinar("exe", kSelo, chaves().privada.left(32)).isEmpty());
    EXPECT_EQ(chavePublicaDe(chaves().privada), chaves().publica);
}

// The signature binds the program and its version with the bytes: the same
// bytes under another version or code do not check.
TEST(Assinatura, SeloFazParteDaAssinatura) {
    const QByteArray sig = assinar(executavelReal(), kSelo, chaves().privada);
    EXPECT_TRUE(verificar(executavelReal(), kSelo, sig, chaves().publica));
    EXPECT_FALSE(verificar(executavelReal(), Selo{6, QStringLiteral("2.0.2.95")}, sig, chaves().publica));
    EXPECT_FALSE(verificar(executavelReal(), Selo{7, kSelo.versao}, sig, chaves().publica));
    // The seal and the signature are read back from the trailer, so the check needs just the
    // stored bytes and the public key.
    const Verificado v = executavelVerificado(anexarAssinatura(executavelReal(), kSelo, sig), chaves().publica);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.selo, kSelo);
    EXPECT_TRUE(v.assinatura == sig);
}

// Ausente and Invalida are kept apart: a key nobody entered is not the same as one entered
// wrongly. Blanks alone count as nothing entered, and blanks around a good key are ignored.
TEST(Assinatura, TextoDaChavePublica) {
    const QString valida = textoChavePublica(chaves().publica);
    struct Caso {
        const char* nome;
        QString texto;
        EstadoChave estado;
    };
    // The text's length cannot tell these apart: 31, 32 and 33 bytes all make 44 base64
    // characters, and so does the case with the exclamation marks (40 + 4). The hexadecimal form
    // uses only characters that base64 allows too, but its 64 characters decode to 48 bytes, so
    // the decoded size has to be checked.
    const Caso casos[] = {
        {"vazia", QString(), EstadoChave::Ausente},
        {"só brancos", QStringLiteral("  \t"), EstadoChave::Ausente},
        {"válida com brancos", QStringLiteral("  ") + valida + QStringLiteral(" "), EstadoChave::Valida},
        {"31 bytes", QString::fromLatin1(chaves().publica.left(31).toBase64()), EstadoChave::Invalida},
        {"33 bytes", QString::fromLatin1((chaves().publica + 'x').toBase64()), EstadoChave::Invalida},
        {"hexadecimal", QString::fromLatin1(chaves().publica.toHex()), EstadoChave::Invalida},
        {"caracteres fora do base64", valida.left(40) + QStringLiteral("!!!!"), EstadoChave::Invalida},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ChavePublica k = lerChavePublica(c.texto);
        EXPECT_EQ(k.estado, c.estado);
        // Whatever is not Valida comes with empty bytes, never with a part of a key.
        EXPECT_TRUE(k.bytes == (c.estado == EstadoChave::Valida ? chaves().publica : QByteArray()));
    }
}

// Starts with a folder that has no ini file, which is an ordinary state (Ausente) and not an
// error.
TEST(Assinatura, ChaveDaEstacaoNoVostrelIni) {
    teste::PastaTemporaria pasta;
    EXPECT_EQ(chavePublicaDaEstacao(pasta.caminho()).estado, EstadoChave::Ausente);

    // Upper-case file name, lower-case section and key, blanks around the equals sign and CR LF
    // line ends: the key is found all the same. The tool's test below writes Vostrel.ini, so the
    // file name's case must not matter either.
    escrever(pasta.arquivo("VOSTREL.INI"),
             "[brelmok]\r\nchavepublicaatualizacao = " + textoChavePublica(chaves().publica).toLatin1() + "\r\n");
    const ChavePublica k = chavePublicaDaEstacao(pasta.caminho());
    EXPECT_EQ(k.estado, EstadoChave::Valida);
    EXPECT_TRUE(k.bytes == chaves().publica);

    // The same file rewritten: the new content must be seen, so a result kept from the call before
    // would fail here. A value that is present but is no key gives Invalida.
    escrever(pasta.arquivo("VOSTREL.INI"), "[BRELMOK]\nchavePublicaAtualizacao=abc\n");
    EXPECT_EQ(chavePublicaDaEstacao(pasta.caminho()).estado, EstadoChave::Invalida);
}

TEST(Assinatura, ArquivoSigAoLado) {
    teste::PastaTemporaria pasta;
    const QString exe = pasta.arquivo("Brelmok");
    const QByteArray sig = assinar(executavelReal(), kSelo, chaves().privada);
    // conteudo is only a switch: nullptr leaves the file out, anything else has 'bytes' written,
    // and its own text is not used.
    struct Caso {
        const char* nome;
        const char* conteudo;  // nullptr: no .sig file
        QByteArray bytes;
        bool vale;
    };
    // The file holds base64 text with an optional line end. The raw 64 bytes are refused although
    // they are the right signature, and so is a good first line with more text after it.
    const Caso casos[] = {
        {"ausente", nullptr, {}, false},
        {"base64 com quebra de linha", "", sig.toBase64() + "\n", true},
        {"base64 com CR LF", "", sig.toBase64() + "\r\n", true},
        {"64 bytes crus", "", sig, false},
        {"63 bytes", "", sig.left(63).toBase64(), false},
        {"vazio", "", {}, false},
        {"base64 seguido de lixo", "", sig.toBase64() + "\n" + QByteArray(300, 'A'), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes what the case before left, so that each starts without a .sig file. The program
        // itself is never created here: only its path matters.
        QFile::remove(caminhoAssinaturaAoLado(exe));
        if (c.conteudo) escrever(caminhoAssinaturaAoLado(exe), c.bytes);
        const QByteArray lida = lerAssinaturaAoLado(exe);
        EXPECT_TRUE(lida == (c.vale ? sig : QByteArray()));
    }
    EXPECT_EQ(caminhoAssinaturaAoLado(exe), exe + ".sig");
    // Written by an update: read back, owner-only, replacing the one before.
    gravarAssinaturaAoLado(exe, sig);
    // The last case left a .sig file behind, made with whatever mode the umask gave, so the write
    // has to replace both its content and its permissions.
    EXPECT_TRUE(lerAssinaturaAoLado(exe) == sig);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(caminhoAssinaturaAoLado(exe)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ------------------------------------------------------------ brelmok-assinar

namespace {

// The tool lands in the build's bin folder, beside brelmok-devdb.
QString caminhoFerramenta() {
    // Tried in this order: the tool named outright, the one beside brelmok-devdb, then a path
    // relative to this test. A variable that names no executable is passed over, not reported.
    QStringList candidatos;
    if (const QString f = qEnvironmentVariable("BRELMOK_ASSINAR"); !f.isEmpty()) candidatos << f;
    if (const QString d = qEnvironmentVariable("BRELMOK_DEVDB"); !d.isEmpty())
        candidatos << QFileInfo(d).dir().filePath(QStringLiteral("brelmok-assinar"));
    candidatos << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../bin/brelmok-assinar"));
    for (const QString& c : candidatos)
        if (QFileInfo(c).isExecutable()) return c;
    // The empty path makes the fixture below skip its tests.
    return {};
}

// codigo stays -1 when the tool did not start, crashed or ran out of time. No case expects -1, so
// such a run cannot pass for one of the tool's own exit codes.
struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
};

Execucao executar(const QStringList& args) {
    QProcess p;
    p.start(caminhoFerramenta(), args);
    Execucao e;
    // Output is read only after a normal end; on this early return both texts stay empty, and the
    // QProcess destructor kills a child that still runs.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return e;
    e.codigo = p.exitCode();
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erros = QString::fromUtf8(p.readAllStandardError());
    return e;
}

// 0 for a file that cannot be read with stat, so a missing file never passes for one with mode
// 0600.
unsigned modo(const QString& caminho) {
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

class FerramentaAssinar : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test's body from running, so the tests can use the tool's
    // path without checking it.
    void SetUp() override {
        if (caminhoFerramenta().isEmpty()) GTEST_SKIP() << "brelmok-assinar não foi compilado";
    }
    teste::PastaTemporaria pasta_;
};

}  // namespace

// The whole way of a release: make the keys, set up a workstation from the printed text, sign a
// program, and check it with the workstation's key. Each step uses what the one before left on
// disk.
TEST_F(FerramentaAssinar, GeraChavesAssinaEAEstacaoConfere) {
    const QString priv = pasta_.arquivo("chave.privada");
    const QString pub = pasta_.arquivo("chave.publica");
    const Execucao g = executar({"--gerar-chaves", priv, pub});
    ASSERT_EQ(g.codigo, 0) << g.erros.toStdString();
    EXPECT_EQ(modo(priv), 0600u);
    const ChavePublica k = lerChavePublica(QString::fromLatin1(lerArquivo(pub)));
    ASSERT_EQ(k.estado, EstadoChave::Valida);
    // The private key must not show up in the output. It is trimmed first, because a line end from
    // the file would keep contains() from matching a key that was printed.
    EXPECT_FALSE(g.saida.contains(QString::fromLatin1(lerArquivo(priv).trimmed())));

    // What the tool prints is what goes into the workstation's Vostrel.ini.
    const qsizetype secao = g.saida.indexOf(QStringLiteral("[BRELMOK]"));
    ASSERT_GE(secao, 0) << g.saida.toStdString();
    escrever(pasta_.arquivo("Vostrel.ini"), g.saida.mid(secao).toUtf8());
    const ChavePublica estacao = chavePublicaDaEstacao(pasta_.caminho());
    ASSERT_EQ(estacao.estado, EstadoChave::Valida);
    EXPECT_TRUE(estacao.bytes == k.bytes);

    const QString exe = pasta_.arquivo("Brelmok");
    escrever(exe, executavelReal());
    const Execucao a = executar({priv, exe});
    ASSERT_EQ(a.codigo, 0) << a.erros.toStdString();
    const QByteArray sig = lerAssinaturaAoLado(exe);
    ASSERT_EQ(sig.size(), 64);

    // The tool is given no version: it takes it from the program's bytes, and the test reads it
    // the same way. With any other seal the signature would not check below.
    const Selo selo{6, brelmok::plataforma::versaoNosBytes(executavelReal())};
    ASSERT_FALSE(selo.versao.isEmpty());
    EXPECT_TRUE(a.saida.contains(QStringLiteral("Brelmok ") + selo.versao)) << a.saida.toStdString();
    const Verificado v = executavelVerificado(anexarAssinatura(executavelReal(), selo, sig), estacao.bytes);
    EXPECT_EQ(v.recusa, Recusa::Nenhuma);
    EXPECT_TRUE(v.executavel == executavelReal());

    // --verificar: what the workstations will accept, before publishing.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        int codigo;
    };
    // Kept as the file's text, not the decoded signature, so that it can be written back for each
    // case.
    const QByteArray sigBoa = lerArquivo(caminhoAssinaturaAoLado(exe));
    // 4 is the exit code for a signature that is absent or does not check, 2 the one for a key
    // that cannot be read. The lambdas run in the loop, not when the table is built.
    const Caso casos[] = {
        {"assinatura válida", [] {}, 0},
        {"executável mudado depois", [&] { escrever(exe, trocado(executavelReal(), 100)); }, 4},
        {".sig de outro executável", [&] { escrever(caminhoAssinaturaAoLado(exe), QByteArray(64, 'x').toBase64()); }, 4},
        {"sem .sig", [&] { QFile::remove(caminhoAssinaturaAoLado(exe)); }, 4},
        {"chave pública ausente", [&] { QFile::rename(pub, pub + ".fora"); }, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts all three files back before preparar() spoils one of them, so the cases do not
        // depend on their order. The rename does nothing unless the case before had moved the key
        // away.
        escrever(exe, executavelReal());
        escrever(caminhoAssinaturaAoLado(exe), sigBoa);
        QFile::rename(pub + ".fora", pub);
        c.preparar();
        const Execucao e = executar({"--verificar", pub, exe});
        EXPECT_EQ(e.codigo, c.codigo) << e.erros.toStdString();
        EXPECT_EQ(e.saida.contains(QStringLiteral("Assinatura válida")), c.codigo == 0) << e.saida.toStdString();
    }
}

// Every failure must give its exit code, say something on stderr and leave no signature file.
TEST_F(FerramentaAssinar, Erros) {
    const QString priv = pasta_.arquivo("chave.privada");
    ASSERT_EQ(executar({"--gerar-chaves", priv, pasta_.arquivo("chave.publica")}).codigo, 0);
    const QByteArray chave = lerArquivo(priv);
    const QString exe = pasta_.arquivo("Brelmok");
    // Plain text without a version mark. The key cases sign this same file and still expect 2, not
    // 3, so a bad key has to be reported ahead of a bad program.
    escrever(exe, "executável");

    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QStringList args;
        int codigo;
    };
    // Exit codes: 1 for wrong arguments, 2 for a key that is unusable or would be overwritten, 3
    // for a program that cannot be signed.
    const Caso casos[] = {
        {"sem argumentos", [] {}, {}, 1},
        {"argumentos demais", [] {}, {priv, exe, exe}, 1},
        {"chave já existe", [] {}, {"--gerar-chaves", priv, pasta_.arquivo("outra.publica")}, 2},
        {"chave legível pelo grupo",
         [&] { QFile::setPermissions(priv, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup); },
         {priv, exe},
         2},
        {"chave legível por todos",
         [&] { QFile::setPermissions(priv, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther); },
         {priv, exe},
         2},
        {"chave ausente", [] {}, {pasta_.arquivo("nenhuma"), exe}, 2},
        {"chave malformada", [&] { escrever(priv, chave.left(40)); }, {priv, exe}, 2},
        {"chave pública no lugar da privada",
         [&] { escrever(priv, lerArquivo(pasta_.arquivo("chave.publica"))); },
         {priv, exe},
         2},
        {"executável ausente", [] {}, {priv, pasta_.arquivo("nada")}, 3},
        {"executável vazio", [&] { escrever(pasta_.arquivo("vazio"), {}); }, {priv, pasta_.arquivo("vazio")}, 3},
        {"executável sem marca de versão", [] {}, {priv, exe}, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The content and then mode 0600 are restored before each case. Cases that rewrite the key
        // keep that mode, so they are refused for what the file holds and not for its permissions.
        escrever(priv, chave);
        QFile::setPermissions(priv, QFile::ReadOwner | QFile::WriteOwner);
        c.preparar();
        const Execucao e = executar(c.args);
        EXPECT_EQ(e.codigo, c.codigo) << e.erros.toStdString();
        EXPECT_FALSE(e.erros.isEmpty());
        EXPECT_FALSE(QFile::exists(caminhoAssinaturaAoLado(exe)));
        EXPECT_FALSE(QFile::exists(caminhoAssinaturaAoLado(pasta_.arquivo("vazio"))));
        // value(0) gives an empty string for the case without arguments, where args[0] would be
        // out of range. The existing key must come through the refusal unchanged.
        if (c.args.value(0) == QLatin1String("--gerar-chaves")) {
            EXPECT_TRUE(lerArquivo(priv) == chave);
        }
    }
}
