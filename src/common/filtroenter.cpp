#include "common/filtroenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace brelmok::common {

GanchoEnter::GanchoEnter(QObject* parent) : QObject(parent) {}

GanchoEnter::~GanchoEnter() {
    if (ativo_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void GanchoEnter::ProcessaMsg() {
    if (ativo_) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    ativo_ = true;
}

void GanchoEnter::NaoProcessaMsg() {
    ++desligamentos_;
    if (!ativo_) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    ativo_ = false;
}

bool GanchoEnter::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(evento);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (entregando_.contains(evento)) return false;  // our own delivery of this press
    if (!alvo->isWidgetType()) return false;         // the window object: the widget gets it next
    auto* widget = static_cast<QWidget*>(alvo);
    // Only the press as it reaches the focused widget: the copies propagated
    // to its parents, and presses sent to some other widget, are left alone.
    if (widget != QApplication::focusWidget() && widget->window()->focusWidget() != widget) return false;
    // An open popup (a combo box's list) takes Enter as its choice.
    if (QApplication::activePopupWidget()) return false;

    // Deliver the Enter first, as if the hook were not there; then the Tab.
    const quint64 desligamentosAntes = desligamentos_;
    const QPointer<QWidget> janela = widget->window();
    const QPointer<GanchoEnter> vivo = this;
    entregando_.append(evento);
    QApplication::instance()->notify(alvo, evento);
    if (!vivo) return true;
    entregando_.removeOne(evento);
    // Nobody else may see this press again: it has been delivered whole.
    k->accept();

    if (!ativo_ || desligamentos_ != desligamentosAntes) return true;
    QWidget* foco = QApplication::focusWidget();
    if (!foco && janela) foco = janela->focusWidget();
    if (foco) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(foco, &tab);
    }
    return true;
}

SemEnterTab::SemEnterTab(GanchoEnter* gancho) : gancho_(gancho), estavaAtivo_(gancho && gancho->ativo()) {
    if (gancho_) gancho_->NaoProcessaMsg();
}

SemEnterTab::~SemEnterTab() {
    if (gancho_ && estavaAtivo_) gancho_->ProcessaMsg();
}

}  // namespace brelmok::common
