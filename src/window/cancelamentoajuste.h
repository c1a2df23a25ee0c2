#pragma once
// "Cancelar Ajuste": the adjustments of the last days, the lines of the one
// chosen with what cancelling does to today's stock, and the cancellation,
// asked "Sim"/"Não" first. The adjustment model decides and does everything.

#include <QDialog>
#include <vector>

#include "adjust/cancelamento.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

class TFrmCancelarAjuste : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDias = 30;  // how far back the list goes

    TFrmCancelarAjuste(CancelamentoAjuste& modelo, plataforma::Plataforma& plataforma, const common::TabelaPermissoes& direitos,
                       qint64 operador, const QString& bloqEstqNegativo, QWidget* parent = nullptr);

    // The list of the last days; a database error is reported.
    void carregarLista();
    // The lines of the adjustment typed in EdtNumeroAjuste.
    void mostrarAjuste();
    // "Cancelar ajuste": the question, then the cancellation.
    void cancelarAjuste();

    QLineEdit* EdtNumeroAjuste;
    QPushButton* BtnVerAjuste;
    QTableWidget* TblAjustes;
    QTableWidget* TblItensCancelamento;
    QLabel* LblSituacaoCancelamento;
    QPushButton* BtnConfirmarCancelamento;
    QPushButton* BtnFecharCancelamento;

private:
    CancelamentoAjuste& modelo_;
    plataforma::Plataforma& plataforma_;
    const common::TabelaPermissoes& direitos_;
    qint64 operador_;
    QString bloqEstqNegativo_;
    std::vector<AjusteLancado> lista_;
};

}  // namespace brelmok::adjust
