#include "substituicao.h"

#include "platform/travaarquivo.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace brelmok::atualizacao {

namespace {

// What this build runs on; an update for anything else must never land.
constexpr unsigned char kClasse = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOrdem = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr Elf32_Half kMaquina = EM_X86_64;
#elif defined(__i386__)
constexpr Elf32_Half kMaquina = EM_386;
#elif defined(__aarch64__)
constexpr Elf32_Half kMaquina = EM_AARCH64;
#elif defined(__arm__)
constexpr Elf32_Half kMaquina = EM_ARM;
#elif defined(__riscv)
constexpr Elf32_Half kMaquina = EM_RISCV;
#elif defined(__powerpc64__)
constexpr Elf32_Half kMaquina = EM_PPC64;
#elif defined(__s390x__)
constexpr Elf32_Half kMaquina = EM_S390;
#elif defined(__loongarch__)
constexpr Elf32_Half kMaquina = EM_LOONGARCH;
#else
#error "e_machine desta arquitetura não cadastrado"
#endif
using Cabecalho = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;

QByteArray nativo(const QString& caminho) { return QFile::encodeName(caminho); }

[[noreturn]] void falhar(const QString& texto, int erro) {
    throw std::runtime_error(QStringLiteral("%1: %2").arg(texto, QString::fromLocal8Bit(std::strerror(erro))).toStdString());
}

// errno is taken before the message is built, which may allocate.
template <class Texto>
void exigir(bool ok, Texto texto) {
    if (ok) return;
    const int erro = errno;
    falhar(texto(), erro);
}

bool gravarTudo(int fd, const char* dados, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, dados, size_t(std::min<qsizetype>(n, 1 << 30)));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        dados += w;
        n -= w;
    }
    return true;
}

bool travar(int fd) { return plataforma::travarArquivo(fd) == 0; }

// A file created by mkostemp that goes away unless it was renamed into place.
class Temporario {
public:
    explicit Temporario(const QByteArray& modelo) : nome_(modelo) {
        fd_ = ::mkostemp(nome_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            nome_.clear();
            return;
        }
        // Held while the file is written and until it is renamed: a removal of
        // leftovers (removerSobras) leaves a file whose writer is alive.
        travar(fd_);
    }
    ~Temporario() {
        fechar();
        if (!nome_.isEmpty()) ::unlink(nome_.constData());
    }
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;

    bool valido() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QByteArray& nome() const { return nome_; }
    int fechar() {
        if (fd_ < 0) return 0;
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }
    void entregue() { nome_.clear(); }  // renamed: nothing left to remove

private:
    QByteArray nome_;
    int fd_ = -1;
};

// A hard link keeps the old program without a moment where the path is
// missing; on file systems without hard links the bytes are copied, synced and
// renamed in, so OLD_ is never a partial file.
void separarAntigo(const QByteArray& atual, const QByteArray& separado, const QByteArray& pasta, mode_t modo) {
    if (::link(atual.constData(), separado.constData()) == 0) return;
    const int erro = errno;
    if (erro != EPERM && erro != EMLINK && erro != ENOTSUP && erro != EOPNOTSUPP && erro != ENOSYS)
        falhar(QStringLiteral("Não foi possível guardar o executável atual em %1").arg(QFile::decodeName(separado)), erro);

    const int origem = ::open(atual.constData(), O_RDONLY | O_CLOEXEC);
    exigir(origem >= 0, [] { return QStringLiteral("Não foi possível ler o executável atual"); });
    Temporario copia(pasta + "/." + separado.mid(separado.lastIndexOf('/') + 1) + ".copia-XXXXXX");
    int falha = copia.valido() ? 0 : errno;
    char bloco[1 << 16];
    while (falha == 0) {
        const ssize_t r = ::read(origem, bloco, sizeof bloco);
        if (r == 0) break;
        if (r < 0) {
            if (errno != EINTR) falha = errno;
        } else if (!gravarTudo(copia.fd(), bloco, r)) {
            falha = errno;
        }
    }
    ::close(origem);
    if (falha == 0 && (::fchmod(copia.fd(), modo) != 0 || ::fsync(copia.fd()) != 0)) falha = errno;
    if (falha == 0 && ::rename(copia.nome().constData(), separado.constData()) != 0) falha = errno;
    if (falha != 0)
        falhar(QStringLiteral("Não foi possível copiar o executável atual para %1").arg(QFile::decodeName(separado)), falha);
    copia.entregue();
    copia.fechar();  // synced before the rename; the lock goes only now
}

}  // namespace

bool executavelDestaPlataforma(QByteArrayView bytes) {
    Cabecalho c;
    if (bytes.size() < qsizetype(sizeof c)) return false;
    std::memcpy(&c, bytes.data(), sizeof c);  // same byte order as ours, or refused below
    return std::memcmp(c.e_ident, ELFMAG, SELFMAG) == 0 && c.e_ident[EI_CLASS] == kClasse &&
           c.e_ident[EI_DATA] == kOrdem && c.e_ident[EI_VERSION] == EV_CURRENT && c.e_machine == kMaquina &&
           (c.e_type == ET_EXEC || c.e_type == ET_DYN);
}

int removerSobras(const QString& caminho) {
    QString alvo = QFileInfo(caminho).canonicalFilePath();
    if (alvo.isEmpty()) alvo = caminho;
    const QFileInfo info(alvo);
    const QDir pasta(info.path());
    const QString nome = info.fileName();
    const QStringList modelos{QStringLiteral(".%1.novo-*").arg(nome), QStringLiteral(".OLD_%1.copia-*").arg(nome)};
    int removidas = 0;
    for (const QString& e : pasta.entryList(modelos, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray arquivo = nativo(pasta.filePath(e));
        const int fd = ::open(arquivo.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);  // a write lock needs a writer
        if (fd < 0) continue;
        struct stat st {};
        // A file a live writer still holds stays; so does anything but a plain file.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && travar(fd) && ::unlink(arquivo.constData()) == 0) ++removidas;
        ::close(fd);
    }
    return removidas;
}

QString nomeSeparado(const QString& caminho) {
    const QFileInfo info(caminho);
    return info.path() + QStringLiteral("/OLD_") + info.fileName();
}

void substituirExecutavel(const QString& caminho, QByteArrayView novo, const GanchoPasso& antesDe) {
    if (novo.isEmpty()) throw std::runtime_error("A atualização está vazia; o executável não foi substituído.");
    if (!executavelDestaPlataforma(novo))
        throw std::runtime_error(
            "A atualização não é um executável para este sistema e processador; o executável não foi substituído.");

    // Replace the file a symbolic link points to, not the link.
    QString alvo = QFileInfo(caminho).canonicalFilePath();
    if (alvo.isEmpty()) alvo = caminho;
    const QByteArray atual = nativo(alvo);
    struct stat st {};
    exigir(::stat(atual.constData(), &st) == 0, [&] { return QStringLiteral("Executável %1 não encontrado").arg(alvo); });
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error(QStringLiteral("%1 não é um arquivo comum; não foi substituído.").arg(alvo).toStdString());

    const QFileInfo info(alvo);
    const QByteArray pasta = nativo(info.path());
    const auto passo = [&](Passo p) {
        if (antesDe) antesDe(p);
    };
    removerSobras(alvo);  // a download killed earlier left its partial file

    passo(Passo::EscreverTemporario);
    Temporario temp(pasta + "/." + nativo(info.fileName()) + ".novo-XXXXXX");
    exigir(temp.valido(), [&] { return QStringLiteral("Não foi possível criar um arquivo temporário em %1").arg(info.path()); });
    exigir(gravarTudo(temp.fd(), novo.data(), novo.size()),
           [&] { return QStringLiteral("Não foi possível gravar a atualização em %1").arg(info.path()); });

    // The mode before the fsync, so that it is as durable as the bytes.
    passo(Passo::Permissoes);
    exigir(::fchmod(temp.fd(), st.st_mode & 07777) == 0,
           [] { return QStringLiteral("Não foi possível dar ao novo executável as permissões do atual"); });

    passo(Passo::Sincronizar);
    exigir(::fsync(temp.fd()) == 0, [] { return QStringLiteral("Não foi possível gravar a atualização em disco"); });

    const QByteArray separado = nativo(nomeSeparado(alvo));
    passo(Passo::RemoverSobra);
    exigir(::unlink(separado.constData()) == 0 || errno == ENOENT, [&] {
        return QStringLiteral("Não foi possível remover %1, de uma atualização anterior").arg(QFile::decodeName(separado));
    });

    passo(Passo::SepararAntigo);
    separarAntigo(atual, separado, pasta, st.st_mode & 07777);

    passo(Passo::Renomear);
    exigir(::rename(temp.nome().constData(), atual.constData()) == 0,
           [&] { return QStringLiteral("Não foi possível pôr a atualização no lugar de %1").arg(alvo); });
    temp.entregue();
    temp.fechar();  // synced before the rename; the lock goes only now

    passo(Passo::SincronizarPasta);
    const int dir = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int erro = dir < 0 || ::fsync(dir) != 0 ? errno : 0;
    if (dir >= 0) ::close(dir);
    if (erro != 0)
        falhar(QStringLiteral("O executável foi substituído, mas a pasta %1 não pôde ser gravada em disco").arg(info.path()),
               erro);
}

}  // namespace brelmok::atualizacao
