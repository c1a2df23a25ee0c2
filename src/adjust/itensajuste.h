#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "diarioajuste.h"

class QWidget;

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

// Columns of the grid SgDados.
enum ColunaGrade : int {
    ColCodigo = 0,    // "Código"
    ColDescricao,     // "Descrição"
    ColQuantidade,    // "Quantidade", "0.000"
    ColPrecoCompra,   // "Preço Compra", "0.00"
    ColPrecoVenda,    // "Preço Venda", "0.00"
    ColAliquota,      // "Alíquota"
    ColDesconto,      // "Desc. R$", "0.00"
    ColValor,         // "Valor R$", "0.00"
    ColReferencia,    // "Referencia"
    ColDifContab,     // "Dif Contab": Estoque as shown at entry
    ColDifReal,       // "Dif Real": Pedido as shown at entry
    ColCodigoBarras,  // "C.Barras"
    kColunasGrade
};

// The twelve cell texts of one row.
using LinhaGrade = std::array<QString, kColunasGrade>;

// The rows of the adjustment grid SgDados, as a table model: the window shows
// it in a QTableView named "SgDados" (column titles are the horizontal
// header, the fixed title row of the grid). Row i of the model is row i + 1
// of the grid; the grid row number is what an item's cdIteLcto records.
//
// A row is a line when its code cell is not empty. Lines always occupy the
// first rows, and at least one empty row follows them. Removing a line keeps
// the number of rows (the rows below move up), so empty rows may accumulate
// until the grid is cleared. Lookups of a code use a hash kept in step with
// the rows, so adding a line costs the same however long the grid is.
//
// User-interface thread only.
class ItensAjuste : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ItensAjuste(QObject* parent = nullptr);

    static const QStringList& titulos();

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    int linhas() const { return linhas_; }  // rows that hold a line: 0 .. linhas() - 1
    bool vazia() const { return linhas_ == 0; }
    const LinhaGrade& linha(int i) const { return rows_.at(size_t(i)); }
    QString celula(int i, int coluna) const { return rows_.at(size_t(i)).at(size_t(coluna)); }
    // The first row whose code is empty: the grid's current row after an
    // addition, a removal or a merge.
    int linhaAtual() const { return linhas_; }
    // The lines, in grid order (line i is grid row i + 1).
    std::vector<LinhaGrade> itens() const;

    // incluirItemGrid, placing: the grid grows by one row and the first row
    // whose code is empty receives the cells. Returns that row.
    int incluir(const LinhaGrade& celulas);

    // SgDadosDblClick after Yes: the last row is emptied; any other row is
    // overwritten by the rows below it moving up. The row count is kept.
    void remover(int i);
    // The whole of SgDadosDblClick: asks "Deseja excluir esta linha?" and
    // removes the row on Yes. False on No (the window then focuses EdtCodigo).
    bool SgDadosDblClick(int i, plataforma::Plataforma& plataforma, QWidget* dono = nullptr);

    // Number of lines holding the code.
    int ocorrencias(const QString& codigo) const { return contagem_.value(codigo, 0); }
    // isItemjaLancado: for every line with the code, the warning
    // "Não é permitido ajustar dois produtos com o mesmo código no mesmo
    // ajuste."; true when there was one.
    bool isItemjaLancado(const QString& codigo, plataforma::Plataforma& plataforma, QWidget* dono = nullptr) const;

    // agruparItensRepetidos: each later line of a code adds its quantity to the
    // first line of that code (written with "0.000") and is removed, the rows
    // below moving up. Only the quantity is summed. A quantity that is not a
    // number throws db::ErroBanco before anything changes.
    void agruparItensRepetidos();

    // The count-file import's merge: every line holding the code gets its
    // "Quantidade" rewritten in the general form ("5", "2,5") as the number it
    // holds (0 when it holds none) plus 'quantidade' for the first such line
    // and plus 0 for the others. Returns the number of lines changed.
    int somarQuantidade(const QString& codigo, double quantidade);

    // The first line holding the code; -1 when none does.
    int primeiraLinha(const QString& codigo) const;
    // Counting by scanner: the first line holding the code gets 'quantidade'
    // added to its "Quantidade" (written "0.000"). Returns that line, or -1
    // when no line holds the code.
    int acrescentarQuantidade(const QString& codigo, double quantidade);

    // Whether the operator may correct a line's "Quantidade" in the grid
    // (counting by scanner); off by default. setData then takes a number of
    // zero or more, written "0.000", and refuses anything else.
    void setQuantidadeEditavel(bool editavel) { quantidadeEditavel_ = editavel; }
    bool quantidadeEditavel() const { return quantidadeEditavel_; }
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;

    // The grid of limparTela: one empty row.
    void limpar();

    // Every change of the lines, as the journal records it (momento left
    // 0): a line added, removed, its quantity rewritten, or all gone. A
    // grouping is told as all gone and the lines it leaves added again.
    std::function<void(const diario::Registro&)> aoMudar;

private:
    void contar(const QString& codigo, int delta);
    void indexar(int linha);
    void contarMudanca(diario::Registro::Tipo tipo, int linha = 0, const QString& texto = {});
    const QList<int>& linhasDo(const QString& codigo);
    bool quantidadeEditavel_ = false;

    // code -> its lines in grid order, built at the first merge that needs
    // it, then kept while lines are only added; built again after a removal
    // or a grouping moves rows.
    QHash<QString, QList<int>> linhasDoCodigo_;
    bool indiceValido_ = false;

    std::vector<LinhaGrade> rows_;
    int linhas_ = 0;
    QHash<QString, int> contagem_;  // code -> lines holding it
};

}  // namespace brelmok::adjust
