// brelmok-assinar: signs builds for the self-update.
//
//   brelmok-assinar --gerar-chaves <arquivo-privado> <arquivo-publico>
//   brelmok-assinar <arquivo-privado> <executavel>
//   brelmok-assinar --verificar <arquivo-publico> <executavel>
//
// Key files hold one base64 line (private: 64 bytes, public: 32 bytes). The
// signature covers the program's system code, the version marked inside the
// executable and its bytes; it goes to <executavel>.sig, which the program
// publishing the build appends to dsBinary with the code and version. The
// private key never leaves the publisher's machine: it is created owner-only
// and refused when others could read it. --verificar checks a build and its
// .sig as the workstations will.
//
// Exit codes: 0 done (or the signature checks), 1 wrong use, 2 key problem,
// 3 executable or output file problem, 4 the signature does not check.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/configuracaoestacao.h"
#include "platform/versaoarquivo.h"
#include "update/assinatura.h"
#include "update/verificacao.h"

using namespace brelmok::atualizacao;

namespace {

enum Saida { Ok = 0, Uso = 1, ErroChave = 2, ErroArquivo = 3, NaoConfere = 4 };

void erro(const QString& texto) { std::fprintf(stderr, "brelmok-assinar: %s\n", qPrintable(texto)); }

void uso() {
    std::fprintf(stderr,
                 "Uso:\n"
                 "  brelmok-assinar --gerar-chaves <arquivo-privado> <arquivo-publico>\n"
                 "  brelmok-assinar <arquivo-privado> <executavel>\n"
                 "  brelmok-assinar --verificar <arquivo-publico> <executavel>\n");
}

// Wipes a buffer holding key material before it is released.
struct Apagar {
    QByteArray& b;
    ~Apagar() {
        if (!b.isEmpty()) sodium_memzero(b.data(), size_t(b.size()));
    }
};

QString linhaIni(const QByteArray& publica) {
    return QStringLiteral("[%1]\nchavePublicaAtualizacao=%2")
        .arg(QString::fromLatin1(brelmok::common::kSecaoEstacao), textoChavePublica(publica));
}

int gerarChavesEm(const QString& arquivoPrivado, const QString& arquivoPublico) {
    ParDeChaves par = gerarChaves();
    Apagar apagaPrivada{par.privada};
    QByteArray texto = par.privada.toBase64() + '\n';
    Apagar apagaTexto{texto};

    // O_EXCL: an existing key is never overwritten. Created 0600 before any byte is written.
    const QByteArray nome = QFile::encodeName(arquivoPrivado);
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        erro(errno == EEXIST
                 ? QStringLiteral("o arquivo da chave privada já existe e não será sobrescrito: %1").arg(arquivoPrivado)
                 : QStringLiteral("não foi possível criar a chave privada %1: %2")
                       .arg(arquivoPrivado, QString::fromLocal8Bit(std::strerror(errno))));
        return ErroChave;
    }
    bool gravou = ::fchmod(fd, 0600) == 0 && ::write(fd, texto.constData(), size_t(texto.size())) == texto.size();
    gravou = ::fsync(fd) == 0 && gravou;
    gravou = ::close(fd) == 0 && gravou;
    if (!gravou) {
        erro(QStringLiteral("não foi possível gravar a chave privada %1").arg(arquivoPrivado));
        ::unlink(nome.constData());
        return ErroChave;
    }

    QSaveFile pub(arquivoPublico);
    if (!pub.open(QIODevice::WriteOnly) || pub.write(par.publica.toBase64() + '\n') < 0 || !pub.commit()) {
        erro(QStringLiteral("não foi possível gravar a chave pública %1: %2").arg(arquivoPublico, pub.errorString()));
        return ErroArquivo;
    }
    std::printf(
        "Chave privada: %s (somente o dono; guarde-a fora do repositório e do banco)\n"
        "Para o Vostrel.ini das estações:\n%s\n",
        qPrintable(arquivoPrivado), qPrintable(linhaIni(par.publica)));
    return Ok;
}

// The private key, or the exit code that explains why there is none.
int lerChavePrivada(const QString& arquivo, QByteArray& chave) {
    struct stat st {};
    const QByteArray nome = QFile::encodeName(arquivo);
    if (::stat(nome.constData(), &st) != 0) {
        erro(QStringLiteral("chave privada não encontrada: %1").arg(arquivo));
        return ErroChave;
    }
    if (st.st_mode & 077) {
        erro(QStringLiteral("a chave privada %1 pode ser lida por outros usuários (permissões %2); "
                            "corrija com: chmod 600 %1")
                 .arg(arquivo, QString::number(st.st_mode & 0777, 8)));
        return ErroChave;
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("não foi possível ler a chave privada %1: %2").arg(arquivo, f.errorString()));
        return ErroChave;
    }
    QByteArray texto = f.read(1024);
    Apagar apagaTexto{texto};
    auto r = QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    Apagar apagaDecodificado{r.decoded};
    if (!f.atEnd() || !r || r.decoded.size() != kTamanhoChavePrivada) {
        erro(QStringLiteral("o arquivo %1 não contém uma chave privada (base64 de 64 bytes)").arg(arquivo));
        return ErroChave;
    }
    chave = r.decoded;
    chave.detach();
    return Ok;
}

// The executable's bytes and what its signature vouches for: this program's
// system code and the version marked inside it. False (said) when unreadable.
bool lerExecutavel(const QString& executavel, QByteArray& bytes, Selo& selo) {
    QFile f(executavel);
    if (!f.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("não foi possível ler o executável %1: %2").arg(executavel, f.errorString()));
        return false;
    }
    bytes = f.readAll();
    if (bytes.isEmpty()) {
        erro(QStringLiteral("o executável %1 está vazio").arg(executavel));
        return false;
    }
    selo.codigo = CodigoDoSistema(QStringLiteral("Brelmok"));
    selo.versao = brelmok::plataforma::versaoNosBytes(bytes);
    if (selo.versao.isEmpty()) {
        erro(QStringLiteral("o executável %1 não tem marca de versão; não é um Brelmok").arg(executavel));
        return false;
    }
    return true;
}

int assinarArquivo(const QString& arquivoPrivado, const QString& executavel) {
    QByteArray privada;
    Apagar apagaPrivada{privada};
    if (const int r = lerChavePrivada(arquivoPrivado, privada); r != Ok) return r;

    QByteArray bytes;
    Selo selo;
    if (!lerExecutavel(executavel, bytes, selo)) return ErroArquivo;
    const QByteArray assinatura = assinar(bytes, selo, privada);
    const QByteArray publica = chavePublicaDe(privada);
    if (!verificar(bytes, selo, assinatura, publica)) {  // a damaged key file would sign nothing useful
        erro(QStringLiteral("a assinatura gerada não confere; a chave privada %1 está danificada").arg(arquivoPrivado));
        return ErroChave;
    }
    try {
        gravarAssinaturaAoLado(executavel, assinatura);
    } catch (const std::exception& e) {
        erro(QString::fromUtf8(e.what()));
        return ErroArquivo;
    }
    std::printf("Assinatura de Brelmok %s gravada em %s\nConfere com a chave das estações:\n%s\n", qPrintable(selo.versao),
                qPrintable(caminhoAssinaturaAoLado(executavel)), qPrintable(linhaIni(publica)));
    return Ok;
}

int verificarArquivo(const QString& arquivoPublico, const QString& executavel) {
    QFile f(arquivoPublico);
    if (!f.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("não foi possível ler a chave pública %1: %2").arg(arquivoPublico, f.errorString()));
        return ErroChave;
    }
    const ChavePublica chave = lerChavePublica(QString::fromLatin1(f.read(256)));
    if (chave.estado != EstadoChave::Valida) {
        erro(QStringLiteral("o arquivo %1 não contém uma chave pública (base64 de 32 bytes)").arg(arquivoPublico));
        return ErroChave;
    }
    QByteArray bytes;
    Selo selo;
    if (!lerExecutavel(executavel, bytes, selo)) return ErroArquivo;
    const QByteArray assinatura = lerAssinaturaAoLado(executavel);
    if (assinatura.isEmpty()) {
        erro(QStringLiteral("%1 ausente ou sem uma assinatura (base64 de 64 bytes)").arg(caminhoAssinaturaAoLado(executavel)));
        return NaoConfere;
    }
    if (!verificar(bytes, selo, assinatura, chave.bytes)) {
        erro(QStringLiteral("%1 não confere com o executável, a versão %2 e a chave %3")
                 .arg(caminhoAssinaturaAoLado(executavel), selo.versao, arquivoPublico));
        return NaoConfere;
    }
    std::printf("Assinatura válida: Brelmok %s\n", qPrintable(selo.versao));
    return Ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        uso();
        return Ok;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--gerar-chaves")) return gerarChavesEm(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--verificar")) return verificarArquivo(args[1], args[2]);
    if (args.size() == 2 && !args[0].startsWith(QLatin1String("--"))) return assinarArquivo(args[0], args[1]);
    uso();
    return Uso;
}
