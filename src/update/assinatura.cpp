/*
 * Signs executables and checks them before they are handed out to run. On the publisher's side
 * assinar produces a signature and anexarAssinatura packs it behind the executable; on the
 * workstation executavelVerificado locates the trailer with lerTrailer, has verificar check it and
 * only then cuts the executable out. Both sides build the signed message through prepararMensagem
 * and selado, so a change to either invalidates the signatures already issued. iniciarSodium has
 * to run before the libsodium calls.
 */
#include "assinatura.h"

#include <sodium.h>

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <stdexcept>

#include "common/configuracaoestacao.h"
#include "common/funcoespadrao.h"

namespace brelmok::atualizacao {

// libsodium reads and writes these buffers through bare pointers, so a size that differs from its
// own must stop the build.
static_assert(kTamanhoAssinatura == crypto_sign_BYTES);
static_assert(kTamanhoChavePublica == crypto_sign_PUBLICKEYBYTES);
static_assert(kTamanhoChavePrivada == crypto_sign_SECRETKEYBYTES);

namespace {

// A function-local static is initialised once even with several threads
// arriving together.
void iniciarSodium() {
    // sodium_init gives 0 the first time, 1 when already started and -1 on failure, so 0 and 1
    // both pass. The result is kept: after a failure later calls throw without trying again.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium não pôde ser iniciada");
}

const auto* bytes(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }

// One to 64 printable ASCII characters, no blanks. This makes toLatin1 in selado lossless, one
// byte per character, and keeps the length within its 16-bit field.
bool versaoValida(const QString& v) {
    if (v.isEmpty() || v.size() > kMaxVersaoSelo) return false;
    for (const QChar c : v)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    return true;
}

// code (4) | version length (2) | version: the seal as it is signed and stored.
QByteArray selado(const Selo& selo) {
    const QByteArray v = selo.versao.toLatin1();
    QByteArray r(6, '\0');
    qToLittleEndian<quint32>(quint32(selo.codigo), r.data());
    qToLittleEndian<quint16>(quint16(v.size()), r.data() + 4);
    return r + v;
}

// Ed25519ph over "BRELSIG2" | seal | executable, fed in pieces: no copy of
// the executable is made.
void prepararMensagem(crypto_sign_state& st, QByteArrayView executavel, const Selo& selo) {
    crypto_sign_init(&st);
    // The length inside the seal fixes where the version ends. Without it, version "1.0" before an
    // executable starting with "5" would give the same message as version "1.05".
    const QByteArray cabeca = QByteArray(kMarcaAssinatura, kTamanhoMarca) + selado(selo);
    crypto_sign_update(&st, bytes(cabeca), quint64(cabeca.size()));
    crypto_sign_update(&st, bytes(executavel), quint64(executavel.size()));
}

// Where the executable ends inside dsBinary, by the trailer's own account.
struct Leitura {
    // Positions are kept instead of views, so they still hold after the array is moved. selo and
    // inicioAssinatura count only when estado is Valido.
    EstadoTrailer estado = EstadoTrailer::Sem;
    qsizetype fimExecutavel = 0;
    Selo selo;
    qsizetype inicioAssinatura = 0;
};

Leitura lerTrailer(QByteArrayView d) {
    Leitura l;
    l.fimExecutavel = d.size();
    const QByteArrayView marca(kMarcaAssinatura, kTamanhoMarca);
    const QByteArrayView antiga(kMarcaAssinaturaAntiga, kTamanhoMarca);
    // The whole marker followed by fewer than 4 bytes is a trailer whose length
    // was cut off. Once the marker itself is cut, what is left cannot be told
    // from an executable's own last bytes: no trailer.
    for (qsizetype depois = 0; depois < 4; ++depois) {
        // With depois = 2, two bytes follow the marker where four belong. A complete trailer
        // cannot match here: its marker ends 4 bytes before the end, and no second copy could
        // overlap it at these distances.
        if (d.size() >= kTamanhoMarca + depois && (d.chopped(depois).endsWith(marca) || d.chopped(depois).endsWith(antiga))) {
            l.estado = EstadoTrailer::Corrompido;
            return l;
        }
    }
    // Fewer than 12 bytes cannot hold marker and length, and the slice below would start before
    // the data.
    if (d.size() < kTamanhoMarca + 4) return l;
    const QByteArrayView m = d.sliced(d.size() - kTamanhoMarca - 4, kTamanhoMarca);
    if (m == antiga) {
        l.estado = EstadoTrailer::Antigo;
        return l;
    }
    if (m != marca) return l;
    const quint32 carga = qFromLittleEndian<quint32>(d.data() + d.size() - 4);
    // The marker is there, so from here each early return means a damaged trailer; only passing
    // all the checks changes this.
    l.estado = EstadoTrailer::Corrompido;
    // The payload may run from 70 to 134 bytes. The comparison with the bytes before the marker
    // keeps inicio from going negative.
    if (carga < 6 + kTamanhoAssinatura || carga > 6 + kMaxVersaoSelo + kTamanhoAssinatura ||
        qsizetype(carga) > d.size() - kTamanhoMarca - 4)
        return l;
    const qsizetype inicio = d.size() - kTamanhoMarca - 4 - qsizetype(carga);
    const char* p = d.data() + inicio;
    const quint16 tamanhoVersao = qFromLittleEndian<quint16>(p + 4);
    // Both stored lengths must agree, 6 + 8 + 64 = 78 in that example, before the version is read;
    // otherwise the read could run past the payload.
    if (6 + qsizetype(tamanhoVersao) + kTamanhoAssinatura != qsizetype(carga)) return l;
    l.selo.codigo = int(qFromLittleEndian<quint32>(p));
    l.selo.versao = QString::fromLatin1(p + 6, tamanhoVersao);
    if (!versaoValida(l.selo.versao)) return l;
    l.estado = EstadoTrailer::Valido;
    l.fimExecutavel = inicio;
    l.inicioAssinatura = inicio + 6 + tamanhoVersao;
    return l;
}

Separado separarLido(QByteArray d, const Leitura& l) {
    Separado s;
    s.estado = l.estado;
    s.temTrailer = l.estado == EstadoTrailer::Valido;
    if (s.temTrailer) {
        // Copied before the truncate below, which drops the trailer from d.
        s.assinatura = QByteArrayView(d).sliced(l.inicioAssinatura, kTamanhoAssinatura).toByteArray();
        s.selo = l.selo;
        d.truncate(l.fimExecutavel);  // in place when d is not shared
    }
    s.executavel = std::move(d);
    return s;
}

}  // namespace

// Only packs the parts: whether the signature matches is not checked here. The version is held to
// the rule lerTrailer applies, so the trailer written can be read back.
QByteArray anexarAssinatura(const QByteArray& executavel, const Selo& selo, const QByteArray& assinatura) {
    if (assinatura.size() != kTamanhoAssinatura) throw std::invalid_argument("assinatura Ed25519 deve ter 64 bytes");
    if (!versaoValida(selo.versao)) throw std::invalid_argument("versão do selo vazia, longa demais ou fora do ASCII");
    const QByteArray carga = selado(selo) + assinatura;
    QByteArray r;
    r.reserve(executavel.size() + carga.size() + kTamanhoMarca + 4);
    r.append(executavel).append(carga).append(kMarcaAssinatura, kTamanhoMarca);
    char tamanho[4];
    qToLittleEndian<quint32>(quint32(carga.size()), tamanho);
    r.append(tamanho, 4);
    return r;
}

Separado separar(const QByteArray& dsBinary) { return separarLido(dsBinary, lerTrailer(dsBinary)); }

Separado separar(QByteArray&& dsBinary) {
    // Read in a statement of its own: within a single call the array could be moved away before
    // lerTrailer saw it.
    const Leitura l = lerTrailer(dsBinary);
    return separarLido(std::move(dsBinary), l);
}

bool verificar(QByteArrayView executavel, const Selo& selo, QByteArrayView assinatura, QByteArrayView chavePublica) {
    // libsodium takes no lengths for the signature and the key, so the sizes are settled before it
    // gets their pointers.
    if (assinatura.size() != kTamanhoAssinatura || chavePublica.size() != kTamanhoChavePublica || !versaoValida(selo.versao))
        return false;
    iniciarSodium();
    crypto_sign_state st;
    prepararMensagem(st, executavel, selo);
    // The pointer passed on is not const, so the signature gets its own buffer and the caller's
    // bytes stay out of reach.
    QByteArray sig = assinatura.toByteArray();
    return crypto_sign_final_verify(&st, reinterpret_cast<unsigned char*>(sig.data()), bytes(chavePublica)) == 0;
}

// The first obstacle found decides the refusal: empty column, key size, trailer state, empty
// executable, then the signature itself. The signature is computed last because it hashes the
// whole executable.
Verificado executavelVerificado(QByteArray dsBinary, QByteArrayView chavePublica) {
    Verificado v;
    if (dsBinary.isEmpty()) {
        v.recusa = Recusa::Vazio;
        return v;
    }
    if (chavePublica.size() != kTamanhoChavePublica) {
        v.recusa = Recusa::SemChave;
        return v;
    }
    const Leitura l = lerTrailer(dsBinary);
    switch (l.estado) {
        case EstadoTrailer::Sem:
            v.recusa = Recusa::SemAssinatura;
            return v;
        case EstadoTrailer::Corrompido:
            v.recusa = Recusa::AssinaturaCorrompida;
            return v;
        case EstadoTrailer::Antigo:
            v.recusa = Recusa::AssinaturaAntiga;
            return v;
        case EstadoTrailer::Valido:
            break;
    }
    if (l.fimExecutavel == 0) {
        v.recusa = Recusa::Vazio;
        return v;
    }
    // Checked over the column's own bytes; only a good executable is cut out.
    const QByteArrayView d(dsBinary);
    const QByteArrayView assinatura = d.sliced(l.inicioAssinatura, kTamanhoAssinatura);
    if (!verificar(d.first(l.fimExecutavel), l.selo, assinatura, chavePublica)) {
        v.recusa = Recusa::AssinaturaInvalida;
        return v;
    }
    // assinatura is a view into dsBinary, so it is copied before that buffer is cut and given
    // away.
    v.assinatura = assinatura.toByteArray();
    v.selo = l.selo;
    dsBinary.truncate(l.fimExecutavel);
    v.executavel = std::move(dsBinary);
    return v;
}

QString textoRecusa(Recusa recusa) {
    switch (recusa) {
        case Recusa::Nenhuma:
            return QStringLiteral("assinatura válida");
        case Recusa::Vazio:
            return QStringLiteral("executável vazio no banco");
        case Recusa::SemChave:
            return QStringLiteral("estação sem chave pública de atualização");
        case Recusa::SemAssinatura:
            return QStringLiteral("executável sem assinatura");
        case Recusa::AssinaturaCorrompida:
            return QStringLiteral("assinatura do executável corrompida");
        case Recusa::AssinaturaInvalida:
            return QStringLiteral("assinatura do executável não confere com a chave, o programa e a versão");
        case Recusa::AssinaturaAntiga:
            return QStringLiteral("assinatura no formato antigo (BRELSIG1), que não garante a versão: assine o "
                                  "executável de novo com brelmok-assinar");
    }
    // Reached only by a value outside the enumeration; the switch has no default, which lets
    // compilers warn about an enumerator left out.
    return {};
}

// ------------------------------------------------------------ keys

ChavePublica lerChavePublica(const QString& texto) {
    ChavePublica c;
    const QByteArray t = texto.trimmed().toLatin1();
    if (t.isEmpty()) return c;
    // By default Qt skips characters that are not base64; aborting makes a mistyped key Invalida
    // instead of decoding what remains.
    const auto r = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (r && r.decoded.size() == kTamanhoChavePublica) {
        c.bytes = r.decoded;
        c.estado = EstadoChave::Valida;
    } else {
        c.estado = EstadoChave::Invalida;
    }
    return c;
}

QString textoChavePublica(QByteArrayView chavePublica) { return QString::fromLatin1(chavePublica.toByteArray().toBase64()); }

ChavePublica chavePublicaDaEstacao(const QString& pastaPrograma) {
    return lerChavePublica(common::ConfiguracaoEstacao::ler(pastaPrograma).chavePublicaAtualizacao);
}

// ------------------------------------------------------------ publisher

ParDeChaves gerarChaves() {
    iniciarSodium();
    ParDeChaves p;
    // Both buffers get their full size first, since libsodium writes straight into them.
    p.publica.resize(kTamanhoChavePublica);
    p.privada.resize(kTamanhoChavePrivada);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(p.publica.data()), reinterpret_cast<unsigned char*>(p.privada.data()));
    return p;
}

QByteArray chavePublicaDe(QByteArrayView chavePrivada64) {
    if (chavePrivada64.size() != kTamanhoChavePrivada) return {};
    iniciarSodium();
    QByteArray pk(kTamanhoChavePublica, '\0');
    // libsodium's private key carries the public key in its second half; this copies it out.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(pk.data()), bytes(chavePrivada64));
    return pk;
}

QByteArray assinar(QByteArrayView executavel, const Selo& selo, QByteArrayView chavePrivada64) {
    // An empty result means refused input, so callers must test for it before storing the
    // signature.
    if (chavePrivada64.size() != kTamanhoChavePrivada || !versaoValida(selo.versao)) return {};
    iniciarSodium();
    crypto_sign_state st;
    prepararMensagem(st, executavel, selo);
    QByteArray sig(kTamanhoAssinatura, '\0');
    // The null pointer declines the signature's length, which is fixed at 64.
    crypto_sign_final_create(&st, reinterpret_cast<unsigned char*>(sig.data()), nullptr, bytes(chavePrivada64));
    return sig;
}

QString caminhoAssinaturaAoLado(const QString& executavel) { return executavel + QStringLiteral(".sig"); }

QByteArray lerAssinaturaAoLado(const QString& executavel) {
    QFile f(caminhoAssinaturaAoLado(executavel));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A base64 line of 64 bytes is 88 characters; anything much longer is not one.
    const QByteArray texto = f.read(256);
    // Bytes left after 256 mean the file is too long; the 89 bytes gravarAssinaturaAoLado writes
    // fit in one read.
    if (!f.atEnd()) return {};
    // Trimming comes first because the strict decoding would refuse the final line break.
    const auto r = QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != kTamanhoAssinatura) return {};
    return r.decoded;
}

void gravarAssinaturaAoLado(const QString& executavel, const QByteArray& assinatura) {
    if (assinatura.size() != kTamanhoAssinatura) throw std::invalid_argument("assinatura Ed25519 deve ter 64 bytes");
    QSaveFile f(caminhoAssinaturaAoLado(executavel));
    const QByteArray linha = assinatura.toBase64() + '\n';
    // The order matters: permissions are narrowed before the content is written, and commit comes
    // last. If an earlier step fails, QSaveFile discards its temporary file and an existing .sig
    // stays as it was.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(linha) != linha.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2")
                                     .arg(caminhoAssinaturaAoLado(executavel), f.errorString())
                                     .toStdString());
}

}  // namespace brelmok::atualizacao
