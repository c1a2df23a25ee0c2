#pragma once
// Text routines that need nothing but Qt Core (no widgets, no database), so
// that pure readers can use them and be tested and fuzzed on their own:
// Windows-1252 bytes and field splitting. funcoespadrao.h includes this file.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace brelmok::common {

// Field n (from 1) of a text split by a one-character separator, with blanks
// and control characters removed at both ends. Empty when n < 1, when the
// separator is longer than one character or when the text has fewer fields.
// An empty separator leaves the whole text as field 1.
QString ExtraiCampo(const QString& texto, const QString& separador, int n);

// The character of a Windows-1252 byte (0..255). 0x80..0x9F follow the code
// page ("€" is 0x80); the five it leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) give, as on Windows, the C1 control of the same value. Any other
// value gives the character of that code.
QChar de1252(int byte);
// Every byte decoded as de1252 does: one character per byte, never fails.
QString de1252(const QByteArray& bytes);
// The Windows-1252 byte of a character; '?' for one outside the code page.
int para1252(QChar c);

}  // namespace brelmok::common
