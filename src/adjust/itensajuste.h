#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace brelmok::adjust {

class AjusteEmCurso;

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

// The twelve cell texts of one row, as the grid shows them.
using LinhaGrade = std::array<QString, kColunasGrade>;

// One line as the posting reads it: numbers, read once from the texts the
// line was entered with, so that what is posted is what was checked.
// What one device of a team count counted on a line, in units.
struct Parcela {
    QString dispositivo;
    double quantidade = 0;
    bool operator==(const Parcela&) const = default;
};

// A change made for a device of a team count: the device, its name, and the
// number it gave the scan (0: the workstation's own doing for that device,
// such as taking its scans back).
struct OrigemEquipe {
    QString dispositivo, nome;
    qint64 seq = 0;
    bool vazia() const { return dispositivo.isEmpty(); }
};

struct LinhaAjuste {
    qint64 cdProduto = 0;
    double quantidade = 0;
    double precoCompra = 0;   // "Preço Compra": the item's unit price; 0 leaves vlCompra
    double precoVenda = 0;    // "Preço Venda": 0 leaves vlPreco
    QString referencia;       // empty leaves dsReferencia
    QString codigoBarras;     // empty leaves cdFabricante
    double estoqueAntes = 0;  // "Dif Contab"
    double pedidoAntes = 0;   // "Dif Real"
    QString unidade;          // the product's dsUnidade, for the fraction rule
    // When the product was first counted on this line (ms since the epoch,
    // UTC): the moment "Dif Contab" and "Dif Real" were read. 0: unknown.
    qint64 contadoEm = 0;
    // A team count's share of the quantity, by device (the rest was counted
    // at the workstation).
    std::vector<Parcela> parcelas;

    // A product code as a line carries it: a whole number within int, above
    // zero ("02" is 2); nullopt otherwise.
    static std::optional<qint64> codigoDe(const QString& texto);
    // The numbers of a line's texts; nullopt when a numeric cell (code,
    // quantity, prices, the two figures) holds no number, 'coluna' then
    // naming the first such cell.
    static std::optional<LinhaAjuste> deCelulas(const LinhaGrade& celulas, int* coluna = nullptr);
};

// One change of the adjustment being typed, as a journal records it: a
// line added, removed, its quantity rewritten, all gone, or the choices or
// update options set. A grouping is told as all gone and the lines it
// leaves added again.
struct Mudanca {
    enum class Tipo : quint8 {
        Escolhas = 1,    // a, b, c: RgBalanco, RGAjustar, RGTipo item indexes
        Opcoes = 2,      // opcoes: bit 0 ChBVlCusto, 1 ChBvlVenda, 2 CkbReferencia, 3 CkbCodigoBarras
        Incluida = 3,    // celulas: a line added after the last line
        Removida = 4,    // a: the line removed; the lines below move up
        Quantidade = 5,  // a: the line; texto: its new "Quantidade" cell
        Limpa = 6,       // every line gone
    };
    Tipo tipo = Tipo::Limpa;
    int a = 0, b = 0, c = 0;
    quint8 opcoes = 0;
    QString texto;
    LinhaGrade celulas;
    qint64 contadoEm = 0;  // Incluida: the line's count moment (LinhaAjuste::contadoEm)
    std::vector<Parcela> parcelas;  // Incluida: the line's shares by device
    // Incluida, Quantidade, Removida made for a team device: which, and the
    // units the change gave it on that line (negative when taken back).
    OrigemEquipe origem;
    double parcela = 0;
};

// The rows of the adjustment grid SgDados, as a table model: the window shows
// it in a QTableView named "SgDados" (column titles are the horizontal
// header, the fixed title row of the grid). Row i of the model is row i + 1
// of the grid; the grid row number is what an item's cdIteLcto records.
//
// Read-only to everyone but AjusteEmCurso, whose entry point applies the
// entry rules before any row changes.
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
    // An edit of a line's "Quantidade" (counting by scanner): handed to the
    // adjustment's entry point, which may refuse it.
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;

    int linhas() const { return linhas_; }  // rows that hold a line: 0 .. linhas() - 1
    bool vazia() const { return linhas_ == 0; }
    const LinhaGrade& linha(int i) const { return rows_.at(size_t(i)); }
    const LinhaAjuste& numeros(int i) const { return numeros_.at(size_t(i)); }
    QString celula(int i, int coluna) const { return rows_.at(size_t(i)).at(size_t(coluna)); }
    // The first row whose code is empty: the grid's current row after an
    // addition, a removal or a merge.
    int linhaAtual() const { return linhas_; }
    // The lines, in grid order (line i is grid row i + 1).
    std::vector<LinhaGrade> itens() const;

    // Number of lines holding the code.
    int ocorrencias(const QString& codigo) const { return contagem_.value(codigo, 0); }
    // The first line holding the code; -1 when none does.
    int primeiraLinha(const QString& codigo) const;
    // The lines holding the code, in grid order.
    const QList<int>& linhasDo(const QString& codigo) const;

    // Whether the operator may correct a line's "Quantidade" in the grid
    // (counting by scanner); off by default.
    bool quantidadeEditavel() const { return quantidadeEditavel_; }

    // What the grid shows of its figures: the quantities ("Quantidade", "Dif
    // Contab", "Dif Real") with this pattern (the configured decimals), the
    // money with "0.00", whatever way each line came in (typed, imported,
    // scanned, restored). The cells themselves, which the posting and the
    // journal read, keep their text.
    void setPadraoQuantidade(const QString& padrao);
    const QString& padraoQuantidade() const { return padraoQuantidade_; }

private:
    friend class AjusteEmCurso;

    // Placing a line: the grid grows by one row and the first row whose code
    // is empty receives the cells. Returns that row.
    int incluir(const LinhaGrade& celulas, const LinhaAjuste& numeros);
    // The last row is emptied; any other row is overwritten by the rows
    // below it moving up. The row count is kept.
    void remover(int i);
    // Each later line of a code adds its quantity to the first line of that
    // code (written with "0.000") and is removed, the rows below moving up.
    void agruparItensRepetidos();
    // The line's quantity becomes q, its cell written with the pattern.
    void definirQuantidade(int i, double q, const QString& padrao);
    void limpar();
    void setQuantidadeEditavel(bool editavel) { quantidadeEditavel_ = editavel; }

    void contar(const QString& codigo, int delta);
    void indexar(int linha) const;
    void avisar(Mudanca::Tipo tipo, int linha = 0, const QString& texto = {}, double parcela = 0);
    // Adds q to the device's share of line i (dropping a share that comes to nothing).
    void somarParcela(int i, const QString& dispositivo, double q);
    // Set by AjusteEmCurso around a change made for a team device: the
    // changes made meanwhile are that device's.
    OrigemEquipe origem_;
    // The pattern a column's figures show with; none for a text column.
    const QString* padraoDaColuna(int coluna) const;
    bool quantidadeEditavel_ = false;
    QString padraoQuantidade_ = QStringLiteral("0.000");
    std::function<void(const Mudanca&)> aoMudar_;
    std::function<bool(int, const QString&)> aoEditar_;

    // code -> its lines in grid order, built at the first merge that needs
    // it, then kept while lines are only added; built again after a removal
    // or a grouping moves rows.
    mutable QHash<QString, QList<int>> linhasDoCodigo_;
    mutable bool indiceValido_ = false;

    std::vector<LinhaGrade> rows_;
    std::vector<LinhaAjuste> numeros_;
    int linhas_ = 0;
    QHash<QString, int> contagem_;  // code -> lines holding it
};

}  // namespace brelmok::adjust
