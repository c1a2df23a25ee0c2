#pragma once
// "Estoque alterado durante a contagem": the balance lines whose stock moved
// after they were counted, each with the rule its new stock follows; the
// operator keeps the difference (the default) or the count, line by line or
// for all, or cancels and goes back to the grid with nothing lost.

#include <QDialog>
#include <QStringList>
#include <vector>

#include "adjust/lancamento.h"

class QTableWidget;
class QPushButton;

namespace brelmok::adjust {

class TFrmEstoqueAlterado : public QDialog {
    Q_OBJECT
public:
    // 'descricoes': each moved line's product description, in the same order.
    TFrmEstoqueAlterado(const std::vector<MovimentoDesdeContagem>& movidos, const QStringList& descricoes,
                        QWidget* parent = nullptr);
    std::vector<RegraMovimento> regras() const;
    void definirTodas(RegraMovimento r);

private:
    QTableWidget* TblMovimentos;
    QPushButton* BtnManterDiferenca;
    QPushButton* BtnManterContagem;
    QPushButton* BtnConfirmarRevisao;
    QPushButton* BtnCancelarRevisao;
};

}  // namespace brelmok::adjust
