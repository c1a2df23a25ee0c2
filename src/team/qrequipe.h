#pragma once

#include <QImage>
#include <QString>

namespace brelmok::equipe {

// The QR code of 'texto' (UTF-8, error correction M), black on white, each
// module 'modulo' pixels square, with the quiet zone of four modules the
// phones' cameras need to find it. A null image when the text does not fit
// in a QR code.
QImage imagemQr(const QString& texto, int modulo);

}  // namespace brelmok::equipe
