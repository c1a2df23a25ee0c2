#include "common/progresso.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace brelmok::common {

namespace {
constexpr qint64 kEsperaMs = 500;
constexpr qint64 kIntervaloMs = 200;
}  // namespace

Progresso::Progresso(QWidget* dono, QString titulo, QString formato, int total, bool cancelavel)
    : dono_(dono), titulo_(std::move(titulo)), formato_(std::move(formato)), total_(total), cancelavel_(cancelavel) {
    relogio_.start();
}

Progresso::~Progresso() { delete dialogo_.data(); }

bool Progresso::avancar(int feitas, const QString& texto) {
    if (cancelado_) return false;
    const qint64 agora = relogio_.elapsed();
    if (agora < kEsperaMs || agora - ultimaPintura_ < kIntervaloMs) return true;
    ultimaPintura_ = agora;
    if (antesDePintar_) antesDePintar_();
    if (!dialogo_) mostrar();
    // Esc hides a progress dialog without a cancel button: it must stay, or
    // the window would take input.
    if (dialogo_->isHidden() && !cancelado_) dialogo_->show();
    dialogo_->setMaximum(qMax(total_, 1));
    dialogo_->setValue(qBound(0, feitas, qMax(total_, 1)));
    dialogo_->setLabelText(texto.isEmpty() ? formato_.arg(feitas).arg(total_) : texto);
    // Paints and keeps the desktop answered; the modal dialog keeps the
    // operator's clicks and keys away from the window meanwhile.
    QCoreApplication::processEvents();
    return !cancelado_;
}

void Progresso::mostrar() {
    dialogo_ = new QProgressDialog(dono_);
    dialogo_->setObjectName(QStringLiteral("DlgProgresso"));
    dialogo_->setWindowTitle(titulo_);
    if (cancelavel_) {
        dialogo_->setCancelButtonText(QStringLiteral("Cancelar"));
        QObject::connect(dialogo_, &QProgressDialog::canceled, dialogo_, [this] { cancelado_ = true; });
    } else {
        dialogo_->setCancelButton(nullptr);
    }
    dialogo_->setWindowModality(Qt::WindowModal);
    dialogo_->setMinimumDuration(0);
    dialogo_->setAutoReset(false);
    dialogo_->setAutoClose(false);
    dialogo_->setMinimumWidth(360);
    dialogo_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialogo_->show();
}

}  // namespace brelmok::common
