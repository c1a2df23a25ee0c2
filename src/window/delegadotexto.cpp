#include "window/delegadotexto.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace brelmok::adjust {

namespace {

// Enough for every cell a screen shows many times over; beyond it the cache
// starts again rather than grow with every text ever shown.
constexpr qsizetype kProntosMax = 4096;

}  // namespace

const QStaticText& DelegadoTexto::pronto(const QString& texto, int largura, const QFont& fonte,
                                         Qt::TextElideMode modo) const {
    if (fonte != fonte_) {
        prontos_.clear();
        fonte_ = fonte;
    }
    const Chave chave{texto, largura, modo};
    if (auto i = prontos_.constFind(chave); i != prontos_.constEnd()) return *i;
    if (prontos_.size() >= kProntosMax) prontos_.clear();
    const QFontMetrics medida(fonte);
    QStaticText st(modo != Qt::ElideNone && medida.horizontalAdvance(texto) > largura
                       ? medida.elidedText(texto, modo, largura)
                       : texto);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), fonte);
    return *prontos_.insert(chave, st);
}

void DelegadoTexto::paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
    QStyleOptionViewItem o = opcao;
    initStyleOption(&o, indice);
    // Icons, check boxes and text of many lines take the style's own way.
    if (!(o.features & QStyleOptionViewItem::HasDisplay) ||
        (o.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                       QStyleOptionViewItem::WrapText)) ||
        o.text.contains(QChar::LineSeparator) || o.text.contains(QLatin1Char('\n'))) {
        QStyledItemDelegate::paint(pintor, opcao, indice);
        return;
    }
    const QWidget* w = o.widget;
    const QStyle* estilo = w ? w->style() : QApplication::style();
    const QPalette::ColorGroup grupo = !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (o.state & QStyle::State_Active)  ? QPalette::Normal
                                                                           : QPalette::Inactive;
    // With nothing but text the cell is all text: its background, the
    // selection and the focus frame as the style draws them for an item.
    if ((o.state & QStyle::State_Selected) || o.backgroundBrush.style() != Qt::NoBrush)
        estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, pintor, w);
    if (o.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect foco;
        foco.QStyleOption::operator=(o);
        foco.rect = o.rect;
        foco.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        foco.backgroundColor =
            o.palette.color(grupo, (o.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        estilo->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, pintor, w);
    }
    const QString& texto = o.text;
    if (texto.isEmpty()) return;

    // The text where the style puts it: inside the focus margins, aligned,
    // cut with an ellipsis when it does not fit.
    const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect r = o.rect.adjusted(margem, 0, -margem, 0);
    const QStaticText& st = pronto(texto, r.width(), o.font, o.textElideMode);
    const QSize tamanho = st.size().toSize();
    const QRect onde = QStyle::alignedRect(o.direction, o.displayAlignment, tamanho, r);
    // Pen and font put back by hand: the painter's whole state need not be.
    const QPen pena = pintor->pen();
    const QFont fonte = pintor->font();
    pintor->setFont(o.font);
    pintor->setPen(o.palette.color(grupo, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    pintor->drawStaticText(onde.topLeft(), st);
    pintor->setPen(pena);
    pintor->setFont(fonte);
}

}  // namespace brelmok::adjust
