#pragma once
// A grid's cells of plain text painted as the style paints them, but the
// text from a cache of laid-out texts instead of being laid out (itemized,
// shaped, measured, elided) again at every repaint: the grid of a count
// repaints the same codes and figures over and over.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace brelmok::adjust {

class DelegadoTexto : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;

private:
    const QStaticText& pronto(const QString& texto, int largura, const QFont& fonte, Qt::TextElideMode modo) const;

    struct Chave {
        QString texto;
        int largura;
        Qt::TextElideMode modo;
        bool operator==(const Chave&) const = default;
    };
    friend size_t qHash(const Chave& c, size_t semente) { return qHashMulti(semente, c.texto, c.largura, int(c.modo)); }
    mutable QHash<Chave, QStaticText> prontos_;
    mutable QFont fonte_;
};

}  // namespace brelmok::adjust
