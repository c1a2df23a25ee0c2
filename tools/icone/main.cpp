// brelmok-icone <folder>: draws the program's icon in the desktop's usual
// sizes, <folder>/<N>x<N>/apps/brelmok.png, for the package's menu entry.
// Shapes only (no text), so it needs no font and no display.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage desenhar(int n) {
    QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(n / 64.0, n / 64.0);
    // Tile.
    QLinearGradient fundo(0, 0, 0, 64);
    fundo.setColorAt(0, QColor(38, 110, 180));
    fundo.setColorAt(1, QColor(22, 70, 130));
    p.setPen(Qt::NoPen);
    p.setBrush(fundo);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // A carton with a label of bars.
    p.setBrush(QColor(236, 196, 128));
    p.drawRect(QRectF(12, 22, 40, 30));
    p.setBrush(QColor(206, 160, 92));
    QPainterPath tampa;
    tampa.moveTo(12, 22);
    tampa.lineTo(20, 12);
    tampa.lineTo(44, 12);
    tampa.lineTo(52, 22);
    tampa.closeSubpath();
    p.drawPath(tampa);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 30, 28, 16));
    p.setBrush(QColor(30, 30, 30));
    const double barras[][2] = {{20, 1.5}, {23, 1}, {25.5, 2}, {29, 1}, {31.5, 1.5}, {35, 1}, {37.5, 2.5}, {41.5, 1}, {43.5, 1}};
    for (const auto& b : barras) p.drawRect(QRectF(b[0], 32, b[1], 12));
    // A green tick: the count checked.
    QPen certo(QColor(60, 190, 90), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(certo);
    p.setBrush(Qt::NoBrush);
    QPainterPath tique;
    tique.moveTo(38, 50);
    tique.lineTo(44, 56);
    tique.lineTo(56, 42);
    p.drawPath(tique);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("uso: brelmok-icone <pasta>\n", stderr);
        return 2;
    }
    for (int n : {16, 24, 32, 48, 64, 128, 256}) {
        const QString pasta = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(n);
        if (!QDir().mkpath(pasta) || !desenhar(n).save(pasta + QStringLiteral("/brelmok.png"))) {
            std::fprintf(stderr, "brelmok-icone: não foi possível gravar em %s\n", pasta.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
