#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace brelmok::app {

// A text the decipher cannot read (a pair that is not hexadecimal, nothing
// after the offset) or a key it cannot use. The message never carries the
// text being deciphered.
class ErroCifra : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Draws the first offset of an encipherment; only the low eight bits are used.
using SorteioDeslocamento = std::function<int()>;

// The key compiled into the program (94 characters: letters, digits, one space).
QString chaveCriptografiaPadrao();

// The workstation's key: key "chaveCriptografia" of section "BRELMOK" of
// Vostrel.ini in that folder; the compiled key when missing or empty. A file
// enciphered with one key cannot be read with another.
QString chaveCriptografia(const QString& pastaExecutavel);

// The program's reversible scrambling of the connection string.
// Mode "C" enciphers: two hexadecimal digits of a random offset, then two per
// character of the source. Mode "D" deciphers that form and throws ErroCifra
// when it cannot. Any other mode, lower case included, and an empty source give
// an empty text. Character codes 1 to 254 survive the round trip.
// Without a sorteio the offset comes from the system's random generator.
QString criptografar(const QString& modo, const QString& origem,
                     const QString& chave = chaveCriptografiaPadrao(),
                     const SorteioDeslocamento& sorteio = {});

}  // namespace brelmok::app
