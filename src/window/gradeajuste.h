#pragma once
// The adjustment's grid. While frozen it neither repaints nor lays itself
// out again: scans streaming into the model cost no more than the model's
// own work, and the grid catches up in one go when it thaws.
#include <QHeaderView>
#include <QList>
#include <QTableView>

#include "window/delegadotexto.h"

namespace brelmok::adjust {

class GradeAjuste : public QTableView {
public:
    explicit GradeAjuste(QWidget* pai = nullptr) : QTableView(pai), linhas_(new CabecalhoLinhas(this)) {
        setVerticalHeader(linhas_);
        // One line a row: a text too long is cut with an ellipsis.
        setWordWrap(false);
        setItemDelegate(new DelegadoTexto(this));
    }

    bool congelada() const { return congelada_; }
    void congelar() {
        if (congelada_) return;
        congelada_ = true;
        viewport()->setUpdatesEnabled(false);
        linhas_->suspender();
    }
    // Lays itself out again, still not painting, lets 'antes' act on the
    // fresh layout (select, scroll), then paints once.
    template <class F>
    void descongelar(F&& antes) {
        if (congelada_) {
            congelada_ = false;
            linhas_->retomar();
            QTableView::doItemsLayout();
        }
        antes();
        viewport()->setUpdatesEnabled(true);
    }
    // Frozen, the layout waits for the thaw, which always lays out.
    void doItemsLayout() override {
        if (!congelada_) QTableView::doItemsLayout();
    }

private:
    // The row header (hidden) answers each line added by arming a timer
    // for itself and one for the grid, two more trips through the event
    // loop per scan. While the grid is frozen it leaves the lines added to
    // be counted in one go when it thaws; any other change of the lines
    // finds it counted first.
    class CabecalhoLinhas : public QHeaderView {
    public:
        explicit CabecalhoLinhas(QWidget* pai) : QHeaderView(Qt::Vertical, pai) {}

        void setModel(QAbstractItemModel* modelo) override {
            retomar();
            for (const QMetaObject::Connection& c : std::as_const(antesDeMudar_)) disconnect(c);
            antesDeMudar_.clear();
            if (modelo) {
                // Connected before the header's own handlers, so they run on a
                // header that has counted every line.
                auto contar = [this] { retomar(); };
                antesDeMudar_ << connect(modelo, &QAbstractItemModel::rowsAboutToBeRemoved, this, contar)
                              << connect(modelo, &QAbstractItemModel::rowsAboutToBeMoved, this, contar)
                              << connect(modelo, &QAbstractItemModel::layoutAboutToBeChanged, this, contar)
                              << connect(modelo, &QAbstractItemModel::modelAboutToBeReset, this, contar);
            }
            QHeaderView::setModel(modelo);
        }
        void suspender() {
            if (suspenso_ || !model()) return;
            // However the toolkit connected it; if neither matches, the lines
            // are simply counted as they come.
            suspenso_ = disconnect(model(), &QAbstractItemModel::rowsInserted, this, &CabecalhoLinhas::sectionsInserted) ||
                        disconnect(model(), SIGNAL(rowsInserted(QModelIndex, int, int)), this,
                                   SLOT(sectionsInserted(QModelIndex, int, int)));
        }
        void retomar() {
            if (!suspenso_) return;
            suspenso_ = false;
            connect(model(), &QAbstractItemModel::rowsInserted, this, &CabecalhoLinhas::sectionsInserted);
            if (const int n = model()->rowCount(rootIndex()); n > count()) initializeSections(count(), n - 1);
        }

    private:
        QList<QMetaObject::Connection> antesDeMudar_;
        bool suspenso_ = false;
    };

    CabecalhoLinhas* linhas_;
    bool congelada_ = false;
};

}  // namespace brelmok::adjust
