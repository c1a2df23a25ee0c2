#pragma once
// "Aprovação do ajuste": a second user's name and password for an adjustment
// over the approval limit. The adjustment checks them; this only asks.

#include <QDialog>

#include "adjust/revisaoajuste.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace brelmok::adjust {

class TFrmAprovacaoAjuste : public QDialog {
    Q_OBJECT
public:
    TFrmAprovacaoAjuste(const PedidoAprovacao& p, const QString& recusa, int tentativa, QWidget* parent = nullptr);
    ~TFrmAprovacaoAjuste() override;

    QLabel* LblMotivoAprovacao;
    QLabel* LblRecusaAprovacao;
    QLineEdit* EdtUsuarioAprovador;
    QLineEdit* EdtSenhaAprovador;
    QPushButton* BtnAprovar;
    QPushButton* BtnCancelarAprovacao;
};

}  // namespace brelmok::adjust
