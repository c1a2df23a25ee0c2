#pragma once
// Ed25519 signatures of the executables kept in ProgramasVostrel.dsBinary.
//
// The signature travels inside dsBinary, after the executable, so the table
// keeps its four columns and a program that knows nothing of it still finds
// the executable at the start of the column. Read from the end:
//
//   <executable, n bytes>
//   <payload: system code (4 bytes LE) | version length (2 bytes LE) |
//             version text (ASCII, "2.0.2.90") | signature (64 bytes)>
//   <marker "BRELSIG2", 8 ASCII bytes>
//   <payload length, 4 bytes little-endian>
//
// The signature (Ed25519ph: Ed25519 over the SHA-512 of the message, so a
// large executable is hashed as it streams) covers the message
//   "BRELSIG2" | system code | version length | version text | executable
// so what it vouches for is the program, its version and its bytes together:
// a signed build stored under another version or program no longer checks.
// A dsBinary that does not end in a marker has no trailer. One that has the
// marker but a length that does not fit, or is too short to hold its
// payload, has a damaged trailer and is never run. The first trailer form
// ("BRELSIG1", a signature of the bytes alone) bound no version and is
// refused: such builds must be signed again.
//
// Keys: the workstation trusts one public key, written in Vostrel.ini,
// section BRELMOK, as chavePublicaAtualizacao=<base64 of the 32 bytes>. The
// private key (64 bytes, libsodium's layout) stays with the publisher.
//
// Every function may be called from any thread. Those using libsodium throw
// std::runtime_error should the library fail to start.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brelmok::atualizacao {

inline constexpr char kMarcaAssinatura[] = "BRELSIG2";
inline constexpr char kMarcaAssinaturaAntiga[] = "BRELSIG1";
inline constexpr qsizetype kTamanhoMarca = 8;
inline constexpr qsizetype kTamanhoAssinatura = 64;
inline constexpr qsizetype kTamanhoChavePublica = 32;
inline constexpr qsizetype kTamanhoChavePrivada = 64;
inline constexpr qsizetype kMaxVersaoSelo = 64;

// What a signature vouches for besides the bytes: the program's system code
// and its version text.
struct Selo {
    int codigo = 0;
    QString versao;
    bool operator==(const Selo&) const = default;
};

// The executable followed by the trailer holding the seal and 'assinatura'
// (64 bytes). Throws std::invalid_argument for a signature of any other size
// or a version text that is not short ASCII.
QByteArray anexarAssinatura(const QByteArray& executavel, const Selo& selo, const QByteArray& assinatura);

enum class EstadoTrailer { Sem, Valido, Corrompido, Antigo };

struct Separado {
    QByteArray executavel;    // the whole dsBinary unless the trailer is valid
    QByteArray assinatura;    // 64 bytes when the trailer is valid, else empty
    Selo selo;                // the trailer's code and version when valid
    bool temTrailer = false;  // estado == Valido
    EstadoTrailer estado = EstadoTrailer::Sem;
};

// Splits dsBinary. Given an rvalue, the executable keeps dsBinary's buffer
// (cut in place); given an lvalue that stays shared, the executable is copied.
Separado separar(const QByteArray& dsBinary);
Separado separar(QByteArray&& dsBinary);

// True when 'assinatura' is a valid signature of the seal and 'executavel' by
// the owner of 'chavePublica' (32 bytes). Wrong sizes are simply false.
bool verificar(QByteArrayView executavel, const Selo& selo, QByteArrayView assinatura, QByteArrayView chavePublica);

enum class Recusa { Nenhuma, Vazio, SemChave, SemAssinatura, AssinaturaCorrompida, AssinaturaInvalida, AssinaturaAntiga };

struct Verificado {
    QByteArray executavel;  // empty unless recusa == Nenhuma
    QByteArray assinatura;  // the signature that checked
    Selo selo;              // what it vouches for
    Recusa recusa = Recusa::Nenhuma;
    bool ok() const { return recusa == Recusa::Nenhuma; }
};

// The executable inside dsBinary, once its signature checks against the
// trusted key, or why it may not run. Vazio: no bytes, or a trailer with no
// executable before it. SemChave: the key is not 32 bytes. Pass dsBinary with
// std::move to have the executable keep its buffer instead of a copy.
Verificado executavelVerificado(QByteArray dsBinary, QByteArrayView chavePublica);

// A short Portuguese text for the log.
QString textoRecusa(Recusa recusa);

// ------------------------------------------------------------ keys

enum class EstadoChave { Ausente, Invalida, Valida };

struct ChavePublica {
    QByteArray bytes;  // 32 bytes when estado == Valida, else empty
    EstadoChave estado = EstadoChave::Ausente;
};

// The Vostrel.ini form: base64 of the 32 bytes, blanks around ignored. Empty
// text is Ausente; anything not decoding to exactly 32 bytes is Invalida.
ChavePublica lerChavePublica(const QString& texto);
QString textoChavePublica(QByteArrayView chavePublica);

// chavePublicaAtualizacao of the Vostrel.ini in the program's folder.
ChavePublica chavePublicaDaEstacao(const QString& pastaPrograma);

// ------------------------------------------------------------ publisher

struct ParDeChaves {
    QByteArray publica;  // 32 bytes
    QByteArray privada;  // 64 bytes; the caller wipes it when done
};
ParDeChaves gerarChaves();

// The public half of a private key; empty when the key is not 64 bytes.
QByteArray chavePublicaDe(QByteArrayView chavePrivada64);

// The 64-byte signature of the seal and the executable; empty when the key
// is not 64 bytes or the seal's version is not short ASCII.
QByteArray assinar(QByteArrayView executavel, const Selo& selo, QByteArrayView chavePrivada64);

// "<executavel>.sig" beside the file: one line, base64 of the 64-byte
// signature (a final line break allowed). Empty when the file is missing,
// unreadable or does not hold exactly that.
QByteArray lerAssinaturaAoLado(const QString& executavel);
QString caminhoAssinaturaAoLado(const QString& executavel);
// Writes it, owner-only, replacing any earlier one in one step; throws
// std::runtime_error on failure.
void gravarAssinaturaAoLado(const QString& executavel, const QByteArray& assinatura);

}  // namespace brelmok::atualizacao
