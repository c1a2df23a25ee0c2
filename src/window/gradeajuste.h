#pragma once
// The adjustment's grid. While frozen it neither repaints nor lays itself
// out again: scans streaming into the model cost no more than the model's
// own work, and the grid catches up in one go when it thaws.
#include <QTableView>

namespace brelmok::adjust {

class GradeAjuste : public QTableView {
public:
    using QTableView::QTableView;

    bool congelada() const { return congelada_; }
    void congelar() {
        if (congelada_) return;
        congelada_ = true;
        setUpdatesEnabled(false);
    }
    // Lays itself out again, still not painting, lets 'antes' act on the
    // fresh layout (select, scroll), then paints once.
    template <class F>
    void descongelar(F&& antes) {
        if (congelada_) {
            congelada_ = false;
            if (layoutPendente_) {
                layoutPendente_ = false;
                QTableView::doItemsLayout();
            }
        }
        antes();
        setUpdatesEnabled(true);
    }
    void doItemsLayout() override {
        if (congelada_) {
            layoutPendente_ = true;
            return;
        }
        QTableView::doItemsLayout();
    }

private:
    bool congelada_ = false;
    bool layoutPendente_ = false;
};

}  // namespace brelmok::adjust
