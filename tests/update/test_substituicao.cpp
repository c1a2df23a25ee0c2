/*
 * Tests how a program file is replaced on disk: the new bytes go to a temporary file, the old
 * program is set aside as OLD_Brelmok, and a rename puts the new one in place. The two programs
 * are a real tool and a copy of it with one digit of its version changed, so a test can tell which
 * is installed and also run it. A hook called at each step lets the tests record the order, throw,
 * or kill a child process at that point. Whatever happens, the fixture then demands a complete
 * program under the usual name.
 */
#include <gtest/gtest.h>
#include <elf.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/versaoarquivo.h"
#include "support/bancoteste.h"
#include "update/substituicao.h"

using namespace brelmok::atualizacao;
using brelmok::plataforma::versaoDoArquivo;

// gtest finds this through the argument's type, so it stands in the global namespace with QString
// and not in the unnamed one below.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The order in which the hook is called, which one test compares step by step. Other tests compare
// steps with >, so the enumerators must be declared in this order as well.
constexpr Passo kPassos[] = {Passo::EscreverTemporario, Passo::Permissoes,    Passo::Sincronizar,
                             Passo::RemoverSobra,       Passo::SepararAntigo, Passo::Renomear,
                             Passo::SincronizarPasta};

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The mode is set after closing and by chmod, because the mode of a new file depends on the umask
// and an existing file keeps the one it had.
void gravar(const QString& caminho, const QByteArray& bytes, unsigned modo = 0644) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), modo), 0);
}

// EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a failure
// the caller gets a zeroed structure.
struct stat estado(const QString& caminho) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st;
}

// The same program with its embedded version's last digit changed, so that the
// two can be told apart by versaoDoArquivo.
QByteArray comOutraVersao(QByteArray bytes) {
    // The literal is split because a hexadecimal escape takes every hex digit after it: written
    // together, the B of BRELMOK would become part of the number.
    const QByteArray marca = QByteArray("\x01") + "BRELMOK-VERSION:";
    for (qsizetype i = bytes.indexOf(marca); i >= 0; i = bytes.indexOf(marca, i + 1)) {
        const qsizetype fim = bytes.indexOf('\x01', i + marca.size());
        char& digito = bytes[fim - 1];
        digito = digito == '9' ? '8' : '9';
    }
    return bytes;
}

// The program at 'caminho' loads and runs: without arguments it prints its
// usage and exits with 2.
::testing::AssertionResult roda(const QString& caminho) {
    QProcess p;
    p.start(caminho, {});
    if (!p.waitForFinished(60000)) return ::testing::AssertionFailure() << "não terminou: " << p.errorString().toStdString();
    const QByteArray erro = p.readAllStandardError();
    // The exit code alone could come from something else; the usage text on stderr shows that the
    // program itself got to run.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 2 || !erro.contains("uso: brelmok-devdb"))
        return ::testing::AssertionFailure() << "saída " << p.exitCode() << ": " << erro.toStdString();
    return ::testing::AssertionSuccess();
}

class Substituicao : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        antigo_ = ler(qEnvironmentVariable("BRELMOK_DEVDB"));
        novo_ = comOutraVersao(antigo_);
    }

    void SetUp() override {
        // Without BRELMOK_DEVDB the bytes are empty and the test stops here. Two equal programs
        // would mean that no version mark was found, and the later checks could not tell old from
        // new.
        ASSERT_FALSE(antigo_.isEmpty()) << "BRELMOK_DEVDB";
        ASSERT_NE(antigo_, novo_);
        // 0750 differs from gravar's default 0644, so a lost mode shows up in the test that checks
        // it.
        gravar(caminho_, antigo_, 0750);
        versaoAntiga_ = versaoDoArquivo(caminho_);
        ASSERT_FALSE(versaoAntiga_.isEmpty());
    }

    // Hidden entries are included because the temporary files' names begin with a dot. Sorting by
    // name lets the tests compare whole lists.
    QStringList entradas() const {
        return QDir(pasta_.caminho()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Name);
    }

    // What every outcome must leave: a complete program, old or new, that runs,
    // and, when there is a set-aside copy, the old bytes in it.
    void conferirIntegro(bool esperaNovo) {
        // The bytes, the version read from the file and a real run are checked separately. The
        // set-aside copy is optional here; a test that requires one checks for it itself.
        EXPECT_EQ(ler(caminho_), esperaNovo ? novo_ : antigo_);
        EXPECT_EQ(versaoDoArquivo(caminho_) == versaoAntiga_, !esperaNovo);
        EXPECT_TRUE(roda(caminho_));
        if (QFile::exists(separado_)) {
            EXPECT_EQ(ler(separado_), antigo_);
        }
    }

    static inline QByteArray antigo_;
    static inline QByteArray novo_;
    // Declared before the two paths, which are built from it: members are initialised in the order
    // of declaration.
    brelmok::teste::PastaTemporaria pasta_;
    const QString caminho_ = pasta_.arquivo(QStringLiteral("Brelmok"));
    const QString separado_ = pasta_.arquivo(QStringLiteral("OLD_Brelmok"));
    QString versaoAntiga_;
};

TEST_F(Substituicao, NomeSeparadoFicaNaMesmaPasta) {
    EXPECT_EQ(nomeSeparado(QStringLiteral("/opt/brelmok/Brelmok")), QStringLiteral("/opt/brelmok/OLD_Brelmok"));
    EXPECT_EQ(nomeSeparado(caminho_), separado_);
}

TEST_F(Substituicao, RecusaOQueNaoEExecutavelDestaMaquinaSemTocarNoDisco) {
    // Overwrites a header field with one of the same size, so the rest of the program stays intact
    // and the refusal can only come from that field.
    const auto alterado = [](qsizetype pos, QByteArrayView valor) {
        QByteArray b = antigo_;
        b.replace(pos, valor.size(), valor.toByteArray());
        return b;
    };
    Elf64_Half maquina;
    // Copied out with memcpy because a byte buffer need not be aligned for the field. The other
    // machine, class and byte order are chosen against the program's own values, so the test holds
    // on x86-64 and on ARM alike.
    std::memcpy(&maquina, antigo_.constData() + offsetof(Elf64_Ehdr, e_machine), sizeof maquina);
    const Elf64_Half outraMaquina = maquina == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    const Elf64_Half relocavel = ET_REL;
    const char outraClasse = antigo_[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
    const char outraOrdem = antigo_[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;

    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    // The script and the PE file are padded past the 64 bytes of an ELF header, so they are
    // refused for their content and not for being short; the 40-byte piece covers the short one.
    const Caso casos[] = {
        {"vazio", {}},
        {"texto", "Brelmok 2.0.2.99\n"},
        {"script", QByteArray("#!/bin/sh\necho atualizado\n").leftJustified(256, '\n')},
        {"PE do Windows", QByteArray("MZ\x90\0", 4).leftJustified(4096, '\0')},
        {"cabeçalho ELF truncado", antigo_.left(40)},
        {"outra máquina", alterado(offsetof(Elf64_Ehdr, e_machine), {reinterpret_cast<const char*>(&outraMaquina), 2})},
        {"outra classe", alterado(EI_CLASS, {&outraClasse, 1})},
        {"outra ordem de bytes", alterado(EI_DATA, {&outraOrdem, 1})},
        {"objeto relocável", alterado(offsetof(Elf64_Ehdr, e_type), {reinterpret_cast<const char*>(&relocavel), 2})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(executavelDestaPlataforma(c.bytes));
        bool chamouGancho = false;
        // The refusal comes before the first step: the hook is not called and the folder still
        // holds just the program.
        EXPECT_THROW(substituirExecutavel(caminho_, c.bytes, [&](Passo) { chamouGancho = true; }), std::runtime_error);
        EXPECT_FALSE(chamouGancho);
        EXPECT_EQ(entradas(), QStringList{QStringLiteral("Brelmok")});
        EXPECT_EQ(ler(caminho_), antigo_);
    }
    EXPECT_TRUE(executavelDestaPlataforma(antigo_));
    EXPECT_TRUE(roda(caminho_));
}

TEST_F(Substituicao, PoeONovoComOModoDoAtualEGuardaOAntigo) {
    // A copy left by an earlier update must make way for the program being replaced now.
    gravar(separado_, "sobra de uma atualização anterior");
    // Finding this inode under the OLD_ name shows that the file itself was kept, not a copy of
    // its bytes.
    const ino_t inodeAntigo = estado(caminho_).st_ino;
    std::vector<Passo> passos;
    substituirExecutavel(caminho_, novo_, [&](Passo p) { passos.push_back(p); });

    EXPECT_EQ(passos, std::vector<Passo>(std::begin(kPassos), std::end(kPassos)));
    conferirIntegro(true);
    EXPECT_EQ(estado(caminho_).st_mode & 07777, 0750u);
    EXPECT_EQ(ler(separado_), antigo_);
    EXPECT_EQ(estado(separado_).st_ino, inodeAntigo) << "a cópia separada deve ser o próprio arquivo antigo";
    EXPECT_EQ(entradas(), (QStringList{QStringLiteral("Brelmok"), QStringLiteral("OLD_Brelmok")}));
}

TEST_F(Substituicao, SegueOAtalhoESubstituiOArquivoApontado) {
    // Differs from the program's name just in its first letter. The link must stay a link, and the
    // old program is set aside under the target's name, not the link's.
    const QString atalho = pasta_.arquivo(QStringLiteral("brelmok"));
    ASSERT_TRUE(QFile::link(caminho_, atalho));
    substituirExecutavel(atalho, novo_);
    EXPECT_TRUE(QFileInfo(atalho).isSymLink());
    conferirIntegro(true);
    EXPECT_EQ(ler(separado_), antigo_);
}

// With no current program there is nothing to take the mode from or set aside, so the call throws
// and leaves the folder empty.
TEST_F(Substituicao, ExecutavelInexistenteNaoCriaNada) {
    QFile::remove(caminho_);
    EXPECT_THROW(substituirExecutavel(caminho_, novo_), std::runtime_error);
    EXPECT_EQ(entradas(), QStringList{});
}

TEST_F(Substituicao, FalhaEmQualquerPassoDeixaUmExecutavelInteiroESemTemporario) {
    for (const Passo falho : kPassos) {
        SCOPED_TRACE(int(falho));
        // Each round starts from the old program and no set-aside copy, whatever the round before
        // installed.
        gravar(caminho_, antigo_, 0750);
        QFile::remove(separado_);
        EXPECT_THROW(substituirExecutavel(caminho_, novo_,
                                          [&](Passo p) {
                                              if (p == falho) throw std::runtime_error("falha injetada");
                                          }),
                     std::runtime_error);
        // The hook runs before the step's own work: a failure at Renomear still leaves the old
        // program, one at SincronizarPasta already leaves the new. So an exception does not mean
        // that nothing was replaced.
        const bool renomeou = falho > Passo::Renomear;
        conferirIntegro(renomeou);
        QStringList esperadas{QStringLiteral("Brelmok")};
        if (falho > Passo::SepararAntigo) esperadas << QStringLiteral("OLD_Brelmok");
        EXPECT_EQ(entradas(), esperadas);
    }
}

TEST_F(Substituicao, ProcessoMortoEntrePassosDeixaUmExecutavelQueRoda) {
    for (const Passo morte : kPassos) {
        SCOPED_TRACE(int(morte));
        gravar(caminho_, antigo_, 0750);
        QFile::remove(separado_);
        // SIGKILL runs no destructors or handlers, much like a power cut for the process, so it
        // needs a child that can be lost.
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        // The child must never return into gtest, where it would go on with the tests and delete
        // the shared temporary folder; _exit also skips static destructors. If the step is never
        // reached it exits with 0, and the signal check below fails.
        if (filho == 0) {
            try {
                substituirExecutavel(caminho_, novo_, [&](Passo p) {
                    if (p == morte) ::raise(SIGKILL);
                });
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(filho, &status, 0), filho);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        conferirIntegro(morte > Passo::Renomear);
        // A temporary file may remain; it never takes the program's name, and
        // the next start (or download) removes it.
        for (const QString& e : entradas())
            EXPECT_TRUE(e == QLatin1String("Brelmok") || e == QLatin1String("OLD_Brelmok") ||
                        e.startsWith(QLatin1String(".Brelmok.novo-")))
                << e.toStdString();
        removerSobras(caminho_);
        for (const QString& e : entradas())
            EXPECT_TRUE(e == QLatin1String("Brelmok") || e == QLatin1String("OLD_Brelmok")) << e.toStdString();
    }
}

// Leftovers of killed downloads go; a file a live download still writes
// (it holds its lock) stays, and so does anything else in the folder.
TEST_F(Substituicao, SobrasRemovidasMenosAsDeUmDownloadVivo) {
    const QStringList sobras{QStringLiteral(".Brelmok.novo-a1B2c3"), QStringLiteral(".Brelmok.novo-zzzzzz"),
                             QStringLiteral(".OLD_Brelmok.copia-Q9w8e7")};
    // Kept in turn because a download holds it, it belongs to another program, it lacks the
    // leading dot, or it is unrelated. The first must stay first: it is the one locked below.
    const QStringList ficam{QStringLiteral(".Brelmok.novo-vivo00"), QStringLiteral(".Outro.novo-a1B2c3"),
                            QStringLiteral("Brelmok.novo-a1B2c3"), QStringLiteral("leia-me.txt")};
    for (const QString& n : sobras + ficam) gravar(pasta_.arquivo(n), "parcial", 0600);
    const int vivo = ::open(QFile::encodeName(pasta_.arquivo(ficam.first())).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(vivo, 0);
    struct flock f {};
    // A lock of the open file description conflicts even within one process. An ordinary fcntl
    // lock would not, as removerSobras runs in this same process. The zeroed start and length
    // cover the whole file.
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(vivo, F_OFD_SETLK, &f), 0);

    EXPECT_EQ(removerSobras(caminho_), int(sobras.size()));
    QStringList esperadas = ficam;
    esperadas << QStringLiteral("Brelmok");
    esperadas.sort();
    EXPECT_EQ(entradas(), esperadas);
    ::close(vivo);
    // Closing the descriptor released the lock, so the same file now counts as a leftover and is
    // the one removed.
    EXPECT_EQ(removerSobras(caminho_), 1);
    conferirIntegro(false);
}

TEST_F(Substituicao, PastaSemPermissaoDeEscritaRecusaSemTocarNoExecutavel) {
    if (::geteuid() == 0) GTEST_SKIP() << "root grava em qualquer pasta; a recusa não pode ser vista";
    const QByteArray pasta = QFile::encodeName(pasta_.caminho());
    ASSERT_EQ(::chmod(pasta.constData(), 0555), 0);
    // EXPECT and not ASSERT: the test has to go on and give the folder its write permission back,
    // or it could not be removed at the end.
    EXPECT_THROW(substituirExecutavel(caminho_, novo_), std::runtime_error);
    ASSERT_EQ(::chmod(pasta.constData(), 0755), 0);
    conferirIntegro(false);
    EXPECT_EQ(entradas(), QStringList{QStringLiteral("Brelmok")});
}

}  // namespace
