/*
 * Paints the backgrounds of the two access dialogs and makes the small pieces they share: strength
 * pictures, label style and exit menu. Both background painters call gradienteBase, so the dialogs
 * get the same colours, and each wraps its work in save and restore. No state is kept here: sizes
 * come from the caller, and the objects created belong to the window passed in.
 */
#include "aparencia.h"

#include <QAction>
#include <QMenu>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWidget>

namespace brelmok::access {

namespace {

const QColor kAzulEscuro(0x0c, 0x25, 0x44);
const QColor kAzulMedio(0x15, 0x4c, 0x79);
const QColor kPetroleo(0x1d, 0x71, 0x8c);

void gradienteBase(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, kAzulEscuro);
    g.setColorAt(0.55, kAzulMedio);
    g.setColorAt(1.0, kPetroleo);
    p.fillRect(r, g);

    // Light from the upper right.
    QRadialGradient luz(QPointF(r.right() - r.width() * 0.15, r.top() + r.height() * 0.05), r.width() * 0.6);
    luz.setColorAt(0.0, QColor(255, 255, 255, 46));
    luz.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(r, luz);

    // Two soft bands across the lower half.
    p.setPen(Qt::NoPen);
    // Each band is filled from its curve down to the bottom edge, so the second lies over the
    // first and brightens it. With a height of 363 the curves start at y 225.06 and 268.62, with
    // alpha 14 and 20.
    for (int i = 0; i < 2; ++i) {
        const qreal y = r.top() + r.height() * (0.62 + 0.12 * i);
        QPainterPath onda;
        onda.moveTo(r.left(), y);
        onda.cubicTo(r.left() + r.width() * 0.3, y - r.height() * 0.18, r.left() + r.width() * 0.65, y + r.height() * 0.16,
                     r.right(), y - r.height() * 0.06);
        onda.lineTo(r.right(), r.bottom());
        onda.lineTo(r.left(), r.bottom());
        onda.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 14 + 6 * i));
        p.drawPath(onda);
    }
}

}  // namespace

void desenharFundoLogin(QPainter& p, const QSize& tamanho, const QRect& painel) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(tamanho));
    gradienteBase(p, r);

    // A gold rule under the title.
    const qreal meio = r.width() / 2;
    // The gold is transparent at both ends, so the rule fades out. A width of 622 gives the middle
    // 311 and a rule from x 191 to 431.
    QLinearGradient regua(QPointF(meio - 120, 0), QPointF(meio + 120, 0));
    regua.setColorAt(0.0, QColor(242, 193, 78, 0));
    regua.setColorAt(0.5, QColor(242, 193, 78, 220));
    regua.setColorAt(1.0, QColor(242, 193, 78, 0));
    p.fillRect(QRectF(meio - 120, 92, 240, 2), regua);

    // The panel behind the fields keeps the white labels legible on the bands.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(QColor(0, 0, 0, 60));
    // The half-pixel inset puts the one-pixel pen on pixel centres; on whole coordinates
    // antialiasing would smear it over two rows.
    p.drawRoundedRect(QRectF(painel).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.restore();
}

void desenharFundoTroca(QPainter& p, const QSize& tamanho) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(tamanho));
    // The window is cut to the frame (a mask); what lies outside stays unpainted.
    QPainterPath moldura;
    moldura.addRoundedRect(r.adjusted(1, 1, -1, -1), 14, 14);
    p.setClipPath(moldura);
    gradienteBase(p, r);
    // The clip must go before the frame is stroked: the two-pixel pen is centred on the same path,
    // and the clip would cut off its outer half.
    p.setClipping(false);
    p.setPen(QPen(QColor(242, 193, 78, 200), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(moldura);
    p.restore();
}

QPixmap pixmapForca(const QColor& cor, const QString& palavra, const QSize& tamanho) {
    QPixmap px(tamanho);
    // A new pixmap has undefined contents, so it is cleared even for the blank slot, which returns
    // before a painter is opened.
    px.fill(Qt::transparent);
    if (cor.alpha() == 0) return px;
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawRoundedRect(QRectF(0.5, 0.5, tamanho.width() - 1, tamanho.height() - 1), 4, 4);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(qMax(9, tamanho.height() - 6));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(0, 0), tamanho), Qt::AlignCenter, palavra);
    return px;
}

void estiloRotulo(QWidget* rotulo, int tamanhoPixels, const QString& cor) {
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(tamanhoPixels);
    rotulo->setFont(f);
    rotulo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cor));
}

QAction* criarMenuSair(QWidget* janela, QMenu*& PopupMenu1) {
    PopupMenu1 = new QMenu(janela);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto* Cancelar1 = new QAction(QStringLiteral("Sair"), janela);
    Cancelar1->setObjectName(QStringLiteral("Cancelar1"));
    Cancelar1->setShortcut(QKeySequence(Qt::Key_Escape));
    Cancelar1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu1->addAction(Cancelar1);
    // The action is added to the window as well as to the menu, so that Esc works while the menu
    // is closed.
    janela->addAction(Cancelar1);
    janela->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda needs its own copy of the pointer, because PopupMenu1 is a reference to the
    // caller's variable.
    QMenu* menu = PopupMenu1;
    QObject::connect(janela, &QWidget::customContextMenuRequested, menu,
                     [janela, menu](const QPoint& pos) { menu->popup(janela->mapToGlobal(pos)); });
    return Cancelar1;
}

}  // namespace brelmok::access
