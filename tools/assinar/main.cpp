// brelmok-assinar: signs builds for the self-update.
//
//   brelmok-assinar --gerar-chaves <arquivo-privado> <arquivo-publico>
//   brelmok-assinar <arquivo-privado> <executavel>
//
// Key files hold one base64 line (private: 64 bytes, public: 32 bytes). The
// signature goes to <executavel>.sig, which the program publishing the build
// appends to dsBinary. The private key never leaves the publisher's machine:
// it is created owner-only and refused when others could read it.
//
// Exit codes: 0 done, 1 wrong use, 2 private key problem, 3 executable or
// output file problem.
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
#include "update/assinatura.h"

using namespace brelmok::atualizacao;

namespace {

enum Saida { Ok = 0, Uso = 1, ErroChave = 2, ErroArquivo = 3 };

void erro(const QString& texto) { std::fprintf(stderr, "brelmok-assinar: %s\n", qPrintable(texto)); }

void uso() {
    std::fprintf(stderr,
                 "Uso:\n"
                 "  brelmok-assinar --gerar-chaves <arquivo-privado> <arquivo-publico>\n"
                 "  brelmok-assinar <arquivo-privado> <executavel>\n");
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

int assinarArquivo(const QString& arquivoPrivado, const QString& executavel) {
    QByteArray privada;
    Apagar apagaPrivada{privada};
    if (const int r = lerChavePrivada(arquivoPrivado, privada); r != Ok) return r;

    QFile f(executavel);
    if (!f.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("não foi possível ler o executável %1: %2").arg(executavel, f.errorString()));
        return ErroArquivo;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) {
        erro(QStringLiteral("o executável %1 está vazio").arg(executavel));
        return ErroArquivo;
    }
    const QByteArray assinatura = assinar(bytes, privada);
    const QByteArray publica = chavePublicaDe(privada);
    if (!verificar(bytes, assinatura, publica)) {  // a damaged key file would sign nothing useful
        erro(QStringLiteral("a assinatura gerada não confere; a chave privada %1 está danificada").arg(arquivoPrivado));
        return ErroChave;
    }

    const QString destino = caminhoAssinaturaAoLado(executavel);
    QSaveFile sig(destino);
    if (!sig.open(QIODevice::WriteOnly) || sig.write(assinatura.toBase64() + '\n') < 0 || !sig.commit()) {
        erro(QStringLiteral("não foi possível gravar %1: %2").arg(destino, sig.errorString()));
        return ErroArquivo;
    }
    std::printf("Assinatura gravada em %s\nConfere com a chave das estações:\n%s\n", qPrintable(destino),
                qPrintable(linhaIni(publica)));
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
    if (args.size() == 2 && !args[0].startsWith(QLatin1String("--"))) return assinarArquivo(args[0], args[1]);
    uso();
    return Uso;
}
