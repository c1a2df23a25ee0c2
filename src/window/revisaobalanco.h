#pragma once
// "Revisão do balanço": every line of the balance with what it changes, in
// units and in money, the largest value first; the totals; "Somente
// divergências"; "Gerar recontagem" for the lines a team should count again.
// The stock figures show here even in a blind count.

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

#include "adjust/revisaoajuste.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace brelmok::adjust {

// The review's lines as a table; only the rows shown are formatted.
class ModeloRevisaoBalanco : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        ColCodigo, ColProduto, ColAntes, ColContado, ColDiferenca, ColValorCusto, ColValorVenda, ColContadoEm,
        ColPorContador,  // a team count's shares; shown only when the count had devices
        kColunas
    };
    explicit ModeloRevisaoBalanco(const RevisaoAjuste& r, QObject* parent = nullptr);
    void setSomenteDivergencias(bool s);
    const LinhaRevisao& linha(int row) const { return r_.linhas()[size_t(visiveis_[size_t(row)])]; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;

private:
    const RevisaoAjuste& r_;
    std::vector<int> visiveis_;
};

class TFrmRevisaoBalanco : public QDialog {
    Q_OBJECT
public:
    // 'gerarRecontagem' writes the collector file of the products given.
    TFrmRevisaoBalanco(const RevisaoAjuste& r, std::function<void(const std::vector<qint64>&)> gerarRecontagem,
                       QWidget* parent = nullptr);
    // The products "Gerar recontagem" takes: the rows selected, or every row shown.
    std::vector<qint64> produtosEscolhidos() const;

    QTableView* TblRevisao;
    QCheckBox* ChkSomenteDivergencias;
    QLabel* LblTotaisRevisao;
    QPushButton* BtnGerarRecontagem;
    QPushButton* BtnConfirmarBalanco;
    QPushButton* BtnCancelarBalanco;

private:
    ModeloRevisaoBalanco* modelo_;
};

}  // namespace brelmok::adjust
