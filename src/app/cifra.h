#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace brelmok::app {

// A text the decipher cannot read (a pair that is not hexadecimal, nothing
// after the offset), a text the cipher cannot hold (see caracteresNaoCifraveis)
// or a key it cannot use. The message never carries the text itself.
class ErroCifra : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Draws the first offset of an encipherment; only the low eight bits are used.
using SorteioDeslocamento = std::function<int()>;

// The key compiled into the program (94 characters: letters, digits, one space).
QString chaveCriptografiaPadrao();

// The workstation's key: key "chaveCriptografia" of section "BRELMOK" of
// Vostrel.ini in that folder (its name matched without regard to case, see
// LeIni); the compiled key when missing or empty. A file
// enciphered with one key cannot be read with another.
QString chaveCriptografia(const QString& pastaExecutavel);

// The characters of the text that the cipher cannot hold, each once, in order
// of first appearance (a character outside the BMP stays whole): those
// Windows-1252 lacks, and NUL. Empty when the whole text can be enciphered.
QString caracteresNaoCifraveis(const QString& texto);

// The program's reversible scrambling of the connection string, over its
// Windows-1252 bytes (other programs read the same file on Windows).
// Mode "C" enciphers: two hexadecimal digits of a random offset, then two per
// byte of the source; it throws ErroCifra for a text with characters that
// caracteresNaoCifraveis names, never enciphering a changed text. Mode "D"
// deciphers that form, reading the bytes back as Windows-1252, and throws
// ErroCifra when it cannot. Any other mode, lower case included, and an empty
// source give an empty text. Every Windows-1252 character survives the round
// trip: byte 0xFF is lost behind an offset of 255, so when the drawn offset
// would lead to one, the cipher takes the next offset that does not.
// Without a sorteio the offset comes from the system's random generator.
QString criptografar(const QString& modo, const QString& origem,
                     const QString& chave = chaveCriptografiaPadrao(),
                     const SorteioDeslocamento& sorteio = {});

}  // namespace brelmok::app
