#include "window/progresso.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace brelmok::adjust {

namespace {
constexpr qint64 kEsperaMs = 500;
constexpr qint64 kIntervaloMs = 200;
}  // namespace

Progresso::Progresso(QWidget* dono, QString titulo, QString formato, int total)
    : dono_(dono), titulo_(std::move(titulo)), formato_(std::move(formato)), total_(total) {
    relogio_.start();
}

Progresso::~Progresso() { delete dialogo_.data(); }

void Progresso::avancar(int feitas) {
    const qint64 agora = relogio_.elapsed();
    if (agora < kEsperaMs || agora - ultimaPintura_ < kIntervaloMs) return;
    ultimaPintura_ = agora;
    if (antesDePintar_) antesDePintar_();
    if (!dialogo_) mostrar();
    // Esc hides a progress dialog: it must stay, or the window would take input.
    if (dialogo_->isHidden()) dialogo_->show();
    dialogo_->setMaximum(qMax(total_, 1));
    dialogo_->setValue(qBound(0, feitas, qMax(total_, 1)));
    dialogo_->setLabelText(formato_.arg(feitas).arg(total_));
    // Paints and keeps the desktop answered; the modal dialog keeps the
    // operator's clicks and keys away from the window meanwhile.
    QCoreApplication::processEvents();
}

void Progresso::mostrar() {
    dialogo_ = new QProgressDialog(dono_);
    dialogo_->setObjectName(QStringLiteral("DlgProgresso"));
    dialogo_->setWindowTitle(titulo_);
    dialogo_->setCancelButton(nullptr);
    dialogo_->setWindowModality(Qt::WindowModal);
    dialogo_->setMinimumDuration(0);
    dialogo_->setAutoReset(false);
    dialogo_->setAutoClose(false);
    dialogo_->setMinimumWidth(360);
    dialogo_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialogo_->show();
}

}  // namespace brelmok::adjust
