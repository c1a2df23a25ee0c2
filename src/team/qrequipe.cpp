/*
 * Encodes the text with libqrencode and paints the symbol into a grayscale image, one square block
 * of black pixels for each dark module.
 */
#include "team/qrequipe.h"

#include <qrencode.h>

#include <cstring>
#include <memory>

namespace brelmok::equipe {

namespace {

struct LiberaQr {
    void operator()(QRcode* q) const { QRcode_free(q); }
};

constexpr int kMargem = 4;

}  // namespace

QImage imagemQr(const QString& texto, int modulo) {
    modulo = qMax(1, modulo);
    const QByteArray utf8 = texto.toUtf8();
    // Version 0 leaves the symbol size to the library, which takes the smallest that holds the
    // data.
    std::unique_ptr<QRcode, LiberaQr> qr(QRcode_encodeData(int(utf8.size()),
                                                           reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                           0, QR_ECLEVEL_M));
    if (!qr) return {};
    // The margin counts on both sides: 21 modules at 4 pixels give (21 + 8) * 4 = 116.
    const int lado = (qr->width + 2 * kMargem) * modulo;
    QImage img(lado, lado, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            if (!(qr->data[y * qr->width + x] & 1)) continue;  // bit 0: a dark module
            const int px = (x + kMargem) * modulo;
            const int py = (y + kMargem) * modulo;
            // scanLine() finds each row, since QImage pads rows to 32 bits.
            for (int dy = 0; dy < modulo; ++dy) memset(img.scanLine(py + dy) + px, 0, size_t(modulo));
        }
    }
    return img;
}

}  // namespace brelmok::equipe
