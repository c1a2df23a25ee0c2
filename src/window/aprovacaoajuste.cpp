#include "window/aprovacaoajuste.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "adjust/aprovacao.h"
#include "adjust/lancamento.h"

namespace brelmok::adjust {

TFrmAprovacaoAjuste::TFrmAprovacaoAjuste(const PedidoAprovacao& p, const QString& recusa, int tentativa, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrmAprovacaoAjuste"));
    setWindowTitle(QStringLiteral("%1 (tentativa %2 de %3)").arg(mensagens::kAprovacao).arg(tentativa).arg(kTentativasAprovacao));
    LblMotivoAprovacao = new QLabel(p.motivo() + QStringLiteral("\nUm usuário com o direito de aprovar ajustes deve "
                                                                 "digitar seu nome e sua senha."),
                                    this);
    LblMotivoAprovacao->setObjectName(QStringLiteral("LblMotivoAprovacao"));
    LblMotivoAprovacao->setWordWrap(true);
    LblRecusaAprovacao = new QLabel(recusa, this);
    LblRecusaAprovacao->setObjectName(QStringLiteral("LblRecusaAprovacao"));
    LblRecusaAprovacao->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    LblRecusaAprovacao->setVisible(!recusa.isEmpty());
    LblRecusaAprovacao->setWordWrap(true);
    EdtUsuarioAprovador = new QLineEdit(this);
    EdtUsuarioAprovador->setObjectName(QStringLiteral("EdtUsuarioAprovador"));
    EdtUsuarioAprovador->setMaxLength(20);
    EdtSenhaAprovador = new QLineEdit(this);
    EdtSenhaAprovador->setObjectName(QStringLiteral("EdtSenhaAprovador"));
    EdtSenhaAprovador->setEchoMode(QLineEdit::Password);
    EdtSenhaAprovador->setMaxLength(6);
    BtnAprovar = new QPushButton(QStringLiteral("Aprovar"), this);
    BtnAprovar->setObjectName(QStringLiteral("BtnAprovar"));
    BtnAprovar->setDefault(true);
    BtnCancelarAprovacao = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelarAprovacao->setObjectName(QStringLiteral("BtnCancelarAprovacao"));
    BtnCancelarAprovacao->setAutoDefault(false);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Usuário aprovador:"), EdtUsuarioAprovador);
    campos->addRow(QStringLiteral("Senha:"), EdtSenhaAprovador);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnAprovar);
    botoes->addWidget(BtnCancelarAprovacao);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(LblMotivoAprovacao);
    raiz->addWidget(LblRecusaAprovacao);
    raiz->addLayout(campos);
    raiz->addLayout(botoes);
    resize(520, sizeHint().height());

    connect(BtnAprovar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelarAprovacao, &QPushButton::clicked, this, &QDialog::reject);
    EdtUsuarioAprovador->setFocus();
}

// The typed password goes with the dialog.
TFrmAprovacaoAjuste::~TFrmAprovacaoAjuste() { EdtSenhaAprovador->clear(); }

}  // namespace brelmok::adjust
