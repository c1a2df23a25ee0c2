// The last stage of a self-update with a 30 MB program: the Ed25519 signature
// checked and the program replaced by substituirExecutavel (temporary file,
// fsync, set-aside link, rename, folder fsync), against the signature checked
// with libsodium and the bytes written, fsynced and renamed over the path.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "comum.h"
#include "update/assinatura.h"
#include "update/substituicao.h"

using namespace brelmok;

namespace {

constexpr qsizetype kTamanho = 30 * 1024 * 1024;

void sair(const char* motivo) {
    std::fprintf(stderr, "atualizacao: %s\n", motivo);
    std::exit(1);
}

void gravarERenomear(const QByteArray& temp, const QByteArray& destino, const QByteArray& bytes, bool sincronizar) {
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) sair("write");
    if (sincronizar && ::fsync(fd) != 0) sair("fsync");
    ::close(fd);
    if (::rename(temp.constData(), destino.constData()) != 0) sair("rename");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0) sair("sodium_init");

    // A real program of this machine (this one), padded to 30 MB: still an ELF
    // executable as far as the checks go.
    QFile proprio(QStringLiteral("/proc/self/exe"));
    if (!proprio.open(QIODevice::ReadOnly)) sair("/proc/self/exe");
    QByteArray programa = proprio.readAll();
    const qsizetype real = programa.size();
    if (real > kTamanho) programa.truncate(kTamanho);
    programa.resize(kTamanho);
    if (real < kTamanho) randombytes_buf(programa.data() + real, size_t(kTamanho - real));

    unsigned char publica[crypto_sign_PUBLICKEYBYTES], privada[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publica, privada);
    const atualizacao::Selo selo{6, QStringLiteral("2.0.2.91")};
    QByteArray assinatura =
        atualizacao::assinar(programa, selo, QByteArrayView(reinterpret_cast<const char*>(privada), sizeof privada));
    const QByteArrayView chave(reinterpret_cast<const char*>(publica), sizeof publica);
    // The signed message's head, as the library is fed it by hand below.
    QByteArray cabeca("BRELSIG2\x06\x00\x00\x00\x08\x00" "2.0.2.91", 8 + 6 + 8);

    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("Brelmok"));
    const QByteArray destinoBruto = QFile::encodeName(pasta.filePath(QStringLiteral("bruto")));
    const QByteArray tempBruto = QFile::encodeName(pasta.filePath(QStringLiteral(".bruto.tmp")));
    gravarERenomear(QFile::encodeName(caminho + QStringLiteral(".tmp")), QFile::encodeName(caminho), programa, true);

    auto nosso = [&] {
        if (!atualizacao::verificar(programa, selo, assinatura, chave)) sair("signature (ours)");
        atualizacao::substituirExecutavel(caminho, programa);
    };
    auto verificarBruto = [&] {
        crypto_sign_state st;
        crypto_sign_init(&st);
        crypto_sign_update(&st, reinterpret_cast<const unsigned char*>(cabeca.constData()), quint64(cabeca.size()));
        crypto_sign_update(&st, reinterpret_cast<const unsigned char*>(programa.constData()), quint64(programa.size()));
        if (crypto_sign_final_verify(&st, reinterpret_cast<unsigned char*>(assinatura.data()), publica) != 0)
            sair("signature (raw)");
    };
    auto bruto = [&] {
        verificarBruto();
        gravarERenomear(tempBruto, destinoBruto, programa, true);
    };
    auto brutoSemFsync = [&] {
        verificarBruto();
        gravarERenomear(tempBruto, destinoBruto, programa, false);
    };
    nosso();
    bruto();

    const double r = bench::razaoMediana(
        9, [&] { return bench::medianaMs(1, nosso); }, [&] { return bench::medianaMs(1, bruto); });
    std::fprintf(stderr, "update-verify-replace-30mb: ours %.1f ms, raw write+fsync+rename %.1f ms, raw without fsync %.1f ms\n",
                 bench::medianaMs(5, nosso), bench::medianaMs(5, bruto), bench::medianaMs(5, brutoSemFsync));
    bench::figura("update-verify-replace-30mb", r, "x", "<= 1.2x");
    return 0;
}
