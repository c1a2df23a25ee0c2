#include "assinatura.h"

#include <sodium.h>

#include <QFile>
#include <QtEndian>
#include <stdexcept>

#include "common/configuracaoestacao.h"
#include "common/funcoespadrao.h"

namespace brelmok::atualizacao {

static_assert(kTamanhoAssinatura == crypto_sign_BYTES);
static_assert(kTamanhoChavePublica == crypto_sign_PUBLICKEYBYTES);
static_assert(kTamanhoChavePrivada == crypto_sign_SECRETKEYBYTES);

namespace {

// A function-local static is initialised once even with several threads
// arriving together.
void iniciarSodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium não pôde ser iniciada");
}

const auto* bytes(QByteArrayView v) { return reinterpret_cast<const unsigned char*>(v.data()); }

// Where the executable ends inside dsBinary, by the trailer's own account.
struct Leitura {
    EstadoTrailer estado = EstadoTrailer::Sem;
    qsizetype fimExecutavel = 0;
};

Leitura lerTrailer(QByteArrayView d) {
    Leitura l;
    l.fimExecutavel = d.size();
    const QByteArrayView marca(kMarcaAssinatura, kTamanhoMarca);
    // The whole marker followed by fewer than 4 bytes is a trailer whose length
    // was cut off. Once the marker itself is cut, what is left cannot be told
    // from an executable's own last bytes: no trailer.
    for (qsizetype depois = 0; depois < 4; ++depois) {
        if (d.size() >= kTamanhoMarca + depois && d.chopped(depois).endsWith(marca)) {
            l.estado = EstadoTrailer::Corrompido;
            return l;
        }
    }
    if (d.size() < kTamanhoMarca + 4 || d.sliced(d.size() - kTamanhoMarca - 4, kTamanhoMarca) != marca) return l;
    const quint32 carga = qFromLittleEndian<quint32>(d.data() + d.size() - 4);
    if (carga != kTamanhoAssinatura || d.size() < kTamanhoTrailer) {
        l.estado = EstadoTrailer::Corrompido;
        return l;
    }
    l.estado = EstadoTrailer::Valido;
    l.fimExecutavel = d.size() - kTamanhoTrailer;
    return l;
}

Separado separarLido(QByteArray d, const Leitura& l) {
    Separado s;
    s.estado = l.estado;
    s.temTrailer = l.estado == EstadoTrailer::Valido;
    if (s.temTrailer) {
        s.assinatura = QByteArrayView(d).sliced(l.fimExecutavel, kTamanhoAssinatura).toByteArray();
        d.truncate(l.fimExecutavel);  // in place when d is not shared
    }
    s.executavel = std::move(d);
    return s;
}

}  // namespace

QByteArray anexarAssinatura(const QByteArray& executavel, const QByteArray& assinatura) {
    if (assinatura.size() != kTamanhoAssinatura) throw std::invalid_argument("assinatura Ed25519 deve ter 64 bytes");
    QByteArray r;
    r.reserve(executavel.size() + kTamanhoTrailer);
    r.append(executavel).append(assinatura).append(kMarcaAssinatura, kTamanhoMarca);
    char tamanho[4];
    qToLittleEndian<quint32>(quint32(kTamanhoAssinatura), tamanho);
    r.append(tamanho, 4);
    return r;
}

Separado separar(const QByteArray& dsBinary) { return separarLido(dsBinary, lerTrailer(dsBinary)); }

Separado separar(QByteArray&& dsBinary) {
    const Leitura l = lerTrailer(dsBinary);
    return separarLido(std::move(dsBinary), l);
}

bool verificar(QByteArrayView executavel, QByteArrayView assinatura, QByteArrayView chavePublica) {
    if (assinatura.size() != kTamanhoAssinatura || chavePublica.size() != kTamanhoChavePublica) return false;
    iniciarSodium();
    return crypto_sign_verify_detached(bytes(assinatura), bytes(executavel), quint64(executavel.size()), bytes(chavePublica)) ==
           0;
}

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
        case EstadoTrailer::Valido:
            break;
    }
    if (l.fimExecutavel == 0) {
        v.recusa = Recusa::Vazio;
        return v;
    }
    // Checked over the column's own bytes; only a good executable is cut out.
    const QByteArrayView d(dsBinary);
    if (!verificar(d.first(l.fimExecutavel), d.sliced(l.fimExecutavel, kTamanhoAssinatura), chavePublica)) {
        v.recusa = Recusa::AssinaturaInvalida;
        return v;
    }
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
            return QStringLiteral("assinatura do executável não confere com a chave");
    }
    return {};
}

// ------------------------------------------------------------ keys

ChavePublica lerChavePublica(const QString& texto) {
    ChavePublica c;
    const QByteArray t = texto.trimmed().toLatin1();
    if (t.isEmpty()) return c;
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
    p.publica.resize(kTamanhoChavePublica);
    p.privada.resize(kTamanhoChavePrivada);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(p.publica.data()), reinterpret_cast<unsigned char*>(p.privada.data()));
    return p;
}

QByteArray chavePublicaDe(QByteArrayView chavePrivada64) {
    if (chavePrivada64.size() != kTamanhoChavePrivada) return {};
    iniciarSodium();
    QByteArray pk(kTamanhoChavePublica, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(pk.data()), bytes(chavePrivada64));
    return pk;
}

QByteArray assinar(QByteArrayView executavel, QByteArrayView chavePrivada64) {
    if (chavePrivada64.size() != kTamanhoChavePrivada) return {};
    iniciarSodium();
    QByteArray sig(kTamanhoAssinatura, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr, bytes(executavel), quint64(executavel.size()),
                         bytes(chavePrivada64));
    return sig;
}

QString caminhoAssinaturaAoLado(const QString& executavel) { return executavel + QStringLiteral(".sig"); }

QByteArray lerAssinaturaAoLado(const QString& executavel) {
    QFile f(caminhoAssinaturaAoLado(executavel));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A base64 line of 64 bytes is 88 characters; anything much longer is not one.
    const QByteArray texto = f.read(256);
    if (!f.atEnd()) return {};
    const auto r = QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != kTamanhoAssinatura) return {};
    return r.decoded;
}

}  // namespace brelmok::atualizacao
