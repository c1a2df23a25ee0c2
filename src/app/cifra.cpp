#include "cifra.h"

#include "common/funcoespadrao.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

namespace brelmok::app {

namespace {

// The fixed key. Changing it makes every ConfSQL.ini already written unreadable.
constexpr char kChaveCriptografia[] =
    "ZNGEE4RJBJE1U0DOG09UBU4LZT AWUACOX637RIQ5Z2B511GTB4YGAQMZ2YF0UN5IDR23R8CYISTNOB9KD8F3I6GFU7CJJ";

int valorHex(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Two characters from index i (0-based) as one byte; a short or non-hex pair
// is an error, as the original's string-to-integer conversion was.
int parHex(const QString& texto, qsizetype i) {
    if (i + 2 > texto.size()) throw ErroCifra("texto cifrado incompleto");
    const int alto = valorHex(texto.at(i));
    const int baixo = valorHex(texto.at(i + 1));
    if (alto < 0 || baixo < 0) throw ErroCifra("texto cifrado não hexadecimal");
    return alto * 16 + baixo;
}

void hex2(QString& saida, int v) {
    static constexpr char digitos[] = "0123456789abcdef";
    saida += QLatin1Char(digitos[(v >> 4) & 0xF]);
    saida += QLatin1Char(digitos[v & 0xF]);
}

// Key positions count from 1 and wrap to 1 after the last character.
int proximaPosicao(int posicao, qsizetype tamanho) {
    return posicao < tamanho ? posicao + 1 : 1;
}

constexpr char kCodificacao[] = "windows-1252";

QStringEncoder codificador() {
    // Stateless: a high surrogate at the end is an error, not kept for more input.
    QStringEncoder e(kCodificacao, QStringConverter::Flag::Stateless);
    if (!e.isValid()) throw ErroCifra("codificação windows-1252 indisponível");
    return e;
}

bool cabeEm1252(QStringView caractere) {
    // Latin-1 letters are the same code in Windows-1252; the rest asks the codec.
    if (caractere.size() == 1) {
        const char16_t u = caractere.at(0).unicode();
        if (u == 0) return false;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return true;
    }
    QStringEncoder e = codificador();
    const QByteArray bytes = e.encode(caractere);
    return !e.hasError() && !bytes.isEmpty();
}

// The source as the bytes the cipher works on; a character that would come
// back changed is an error, not a "?".
QByteArray bytes1252(const QString& texto) {
    QStringEncoder e = codificador();
    const QByteArray bytes = e.encode(texto);
    if (e.hasError() || bytes.contains('\0')) throw ErroCifra("texto com caracteres fora do Windows-1252");
    return bytes;
}

// Byte 0xFF enciphered behind an offset of 255 gives the same pair as NUL
// would, and deciphers as NUL: that offset cannot carry it. Empty then.
QString cifrarBytes(const QByteArray& bytes, int deslocamento, const QString& chave) {
    QString saida;
    saida.reserve(2 + 2 * bytes.size());
    hex2(saida, deslocamento);
    int posChave = 0;
    for (const char byte : bytes) {
        const int codigo = static_cast<unsigned char>(byte);
        if (codigo == 0xFF && deslocamento == 0xFF) return {};
        int v = (codigo + deslocamento) % 255;
        posChave = proximaPosicao(posChave, chave.size());
        v ^= chave.at(posChave - 1).unicode();
        hex2(saida, v & 0xFF);
        deslocamento = v & 0xFF;
    }
    return saida;
}

}  // namespace

QString caracteresNaoCifraveis(const QString& texto) {
    QString fora;
    for (qsizetype i = 0; i < texto.size();) {
        const qsizetype n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QStringView c = QStringView(texto).mid(i, n);
        if (!cabeEm1252(c) && !fora.contains(c)) fora += c;
        i += n;
    }
    return fora;
}

QString chaveCriptografiaPadrao() { return QString::fromLatin1(kChaveCriptografia); }

QString chaveCriptografia(const QString& pastaExecutavel) {
    const QString chave = common::LeIni(pastaExecutavel, QString::fromLatin1(common::kSecaoEstacao),
                                        QStringLiteral("chaveCriptografia"));
    return chave.isEmpty() ? chaveCriptografiaPadrao() : chave;
}

QString criptografar(const QString& modo, const QString& origem, const QString& chave,
                     const SorteioDeslocamento& sorteio) {
    const bool cifrar = modo == QLatin1String("C");
    const bool decifrar = modo == QLatin1String("D");
    if ((!cifrar && !decifrar) || origem.isEmpty()) return {};
    if (chave.isEmpty()) throw ErroCifra("chave de criptografia vazia");
    // Two hex digits per value: the key's codes must stay within a byte.
    for (QChar c : chave)
        if (c.unicode() > 0xFF) throw ErroCifra("chave de criptografia inválida");

    if (cifrar) {
        const QByteArray bytes = bytes1252(origem);
        const int sorteado = (sorteio ? sorteio() : int(QRandomGenerator::global()->bounded(256))) & 0xFF;
        for (int i = 0; i < 256; ++i) {
            const QString saida = cifrarBytes(bytes, (sorteado + i) & 0xFF, chave);
            if (!saida.isEmpty()) return saida;
        }
        throw ErroCifra("texto sem deslocamento que o decifre");
    }

    QByteArray bytes;
    int posChave = 0;
    int deslocamento = parHex(origem, 0);
    qsizetype pos = 2;  // 0-based: the original's read position 3
    bytes.reserve(origem.size() / 2);
    do {
        const int b = parHex(origem, pos);
        posChave = proximaPosicao(posChave, chave.size());
        int t = chave.at(posChave - 1).unicode() ^ b;
        t = t <= deslocamento ? t + 255 - deslocamento : t - deslocamento;
        bytes += char(t);
        deslocamento = b;
        pos += 2;
    } while (pos + 1 < origem.size());  // original: until position >= length (1-based)
    QStringDecoder d(kCodificacao);
    if (!d.isValid()) throw ErroCifra("codificação windows-1252 indisponível");
    return d.decode(bytes);
}

}  // namespace brelmok::app
