/*
 * Holds the grid of an adjustment as a table model, with two parallel vectors: the cell texts and
 * the numbers read from them. The filled lines are the leading rows, linhas_ of them, and empty
 * rows follow. Adding, removing, merging or changing a quantity updates both vectors, a count of
 * lines per code and a lazily built index from code to rows, then reports the change through
 * aoMudar_. While origem_ is set, quantity changes are also credited to that device as a share of
 * the line.
 */
#include "adjust/itensajuste.h"

#include "adjust/regrasentrada.h"

#include <algorithm>
#include <cmath>

namespace brelmok::adjust {

// Accepts whole values from 1 to 2147483647, the largest 32-bit integer. Unreadable text, zero,
// negatives and fractions give no code.
std::optional<qint64> LinhaAjuste::codigoDe(const QString& texto) {
    const std::optional<double> cd = numeroTela(texto);
    if (!cd || *cd != qint64(*cd) || *cd <= 0 || *cd > 2147483647.0) return std::nullopt;
    return qint64(*cd);
}

// Turns a row of texts into numbers, or stops at the first cell that cannot be read and reports
// its column through coluna, which may be null.
std::optional<LinhaAjuste> LinhaAjuste::deCelulas(const LinhaGrade& c, int* coluna) {
    auto falha = [coluna](int col) {
        if (coluna) *coluna = col;
        return std::nullopt;
    };
    LinhaAjuste l;
    const std::optional<qint64> cd = codigoDe(c[ColCodigo]);
    if (!cd) return falha(ColCodigo);
    l.cdProduto = *cd;
    // Pairs each numeric column with the field it fills. The order decides which column is
    // reported when several are wrong. The two Dif columns supply the stock and order figures from
    // before the adjustment.
    const std::pair<int, double LinhaAjuste::*> numericas[] = {{ColQuantidade, &LinhaAjuste::quantidade},
                                                              {ColPrecoCompra, &LinhaAjuste::precoCompra},
                                                              {ColPrecoVenda, &LinhaAjuste::precoVenda},
                                                              {ColDifContab, &LinhaAjuste::estoqueAntes},
                                                              {ColDifReal, &LinhaAjuste::pedidoAntes}};
    for (const auto& [col, campo] : numericas) {
        const std::optional<double> v = numeroTela(c[size_t(col)]);
        if (!v) return falha(col);
        l.*campo = *v;
    }
    l.referencia = c[ColReferencia];
    l.codigoBarras = c[ColCodigoBarras];
    return l;
}

// Starts with one empty row. The other methods keep at least one row beyond the lines, and incluir
// and remover rely on it.
ItensAjuste::ItensAjuste(QObject* parent) : QAbstractTableModel(parent) {
    rows_.resize(1);
    numeros_.resize(1);
}

const QStringList& ItensAjuste::titulos() {
    static const QStringList t = {QStringLiteral("Código"),       QStringLiteral("Descrição"),   QStringLiteral("Quantidade"),
                                  QStringLiteral("Preço Compra"), QStringLiteral("Preço Venda"), QStringLiteral("Alíquota"),
                                  QStringLiteral("Desc. R$"),     QStringLiteral("Valor R$"),    QStringLiteral("Referencia"),
                                  QStringLiteral("Dif Contab"),   QStringLiteral("Dif Real"),    QStringLiteral("C.Barras")};
    return t;
}

// A table has no children, so a valid parent has no rows; the column count follows the same rule.
int ItensAjuste::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(rows_.size()); }

int ItensAjuste::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : kColunasGrade; }

QVariant ItensAjuste::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(rows_.size()) || indice.column() >= kColunasGrade) return {};
    const size_t linha = size_t(indice.row());
    const QString& celula = rows_[linha][size_t(indice.column())];
    // Editing gets the stored text unformatted; only the display goes through the pattern.
    if (papel == Qt::EditRole) return celula;
    // A pattern also marks the column as numeric, which is what the alignment below tests.
    const QString* padrao = padraoDaColuna(indice.column());
    if (papel == Qt::TextAlignmentRole)  // figures line up
        return padrao ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (papel != Qt::DisplayRole) return {};
    // Text columns, the empty rows after the lines and blank cells are shown as stored, so a blank
    // does not turn into a formatted zero.
    if (!padrao || indice.row() >= linhas_ || celula.isEmpty()) return celula;
    // From the cell's own text, which is what gets posted.
    const std::optional<double> v = numeroTela(celula);
    return v ? formatarNumero(*v, *padrao) : celula;
}

// Gives the address of the pattern in use, so a new quantity pattern applies at the next paint.
// Null means a text column.
const QString* ItensAjuste::padraoDaColuna(int coluna) const {
    switch (coluna) {
        case ColQuantidade:
        case ColDifContab:
        case ColDifReal:
            return &padraoQuantidade_;
        case ColPrecoCompra:
        case ColPrecoVenda:
        case ColDesconto:
        case ColValor:
            return &kPadraoDinheiro;
        default:
            return nullptr;
    }
}

// An empty pattern is ignored and the current one stays. Only the display role is signalled, since
// the stored texts do not change.
void ItensAjuste::setPadraoQuantidade(const QString& padrao) {
    if (padrao.isEmpty() || padrao == padraoQuantidade_) return;
    padraoQuantidade_ = padrao;
    if (linhas_ > 0) emit dataChanged(index(0, 0), index(linhas_ - 1, kColunasGrade - 1), {Qt::DisplayRole});
}

QVariant ItensAjuste::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (papel != Qt::DisplayRole) return {};
    if (orientacao == Qt::Horizontal) return titulos().value(secao);
    return {};  // the grid has no fixed column
}

Qt::ItemFlags ItensAjuste::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Quantity is the only editable column, and only on real lines: the empty rows have no product
    // to count.
    if (quantidadeEditavel_ && indice.column() == ColQuantidade && indice.row() < linhas_) return f | Qt::ItemIsEditable;
    return f;
}

// Writes nothing itself. The text goes to aoEditar_, whose answer is returned; without that
// callback the edit is refused.
bool ItensAjuste::setData(const QModelIndex& indice, const QVariant& valor, int papel) {
    if (papel != Qt::EditRole || !(flags(indice) & Qt::ItemIsEditable) || !aoEditar_) return false;
    return aoEditar_(indice.row(), valor.toString());
}

// Copies the lines alone, leaving out the empty rows at the end.
std::vector<LinhaGrade> ItensAjuste::itens() const { return {rows_.begin(), rows_.begin() + linhas_}; }

// Keeps the number of lines per code and drops a code that reaches zero, so the size of the map is
// the number of distinct codes. agruparItensRepetidos depends on that.
void ItensAjuste::contar(const QString& codigo, int delta) {
    if (codigo.isEmpty()) return;
    auto it = contagem_.find(codigo);
    if (it == contagem_.end()) {
        if (delta > 0) contagem_.insert(codigo, delta);
        return;
    }
    *it += delta;
    if (*it <= 0) contagem_.erase(it);
}

// Adds an empty row at the end, then writes the line into the first empty row. With 3 lines in 4
// rows, the grid grows to 5 and the line goes into row 3, so an empty row is still left below it.
int ItensAjuste::incluir(const LinhaGrade& celulas, const LinhaAjuste& numeros) {
    const int nova = int(rows_.size());
    beginInsertRows({}, nova, nova);
    rows_.emplace_back();
    numeros_.emplace_back();
    endInsertRows();

    const int alvo = linhas_;  // lines are the leading rows: the first empty code is right after them
    rows_[size_t(alvo)] = celulas;
    numeros_[size_t(alvo)] = numeros;
    ++linhas_;
    // Credited before the notice is built, so the shares sent with it already include this device.
    if (!origem_.vazia()) somarParcela(alvo, origem_.dispositivo, numeros_[size_t(alvo)].quantidade);
    contar(celulas[ColCodigo], +1);
    indexar(alvo);
    emit dataChanged(index(alvo, 0), index(alvo, kColunasGrade - 1));
    if (aoMudar_) {
        Mudanca m;
        m.tipo = Mudanca::Tipo::Incluida;
        m.celulas = celulas;
        m.contadoEm = numeros.contadoEm;
        m.parcelas = numeros_[size_t(alvo)].parcelas;
        m.origem = origem_;
        // Taken from the stored number; with no origin set, the share of the notice keeps its
        // default.
        if (!origem_.vazia()) m.parcela = numeros_[size_t(alvo)].quantidade;
        aoMudar_(m);
    }
    return alvo;
}

// Takes out any row, line or empty, and leaves the row count as it was. Only removing a real line
// updates the count and sends a notice.
void ItensAjuste::remover(int i) {
    if (i < 0 || i >= int(rows_.size())) return;
    const bool eraLinha = i < linhas_;
    // The rows below move up, so the row numbers kept in the index no longer hold.
    indiceValido_ = false;
    if (eraLinha) {
        contar(rows_[size_t(i)][ColCodigo], -1);
        --linhas_;
        // Sent before the row is erased: the quantity is still there to be read, and i is the
        // row's number before the removal.
        avisar(Mudanca::Tipo::Removida, i, {}, -numeros_[size_t(i)].quantidade);
    }
    // The last row is cleared in place, which gives the same grid as removing it and appending an
    // empty one.
    if (i == int(rows_.size()) - 1) {
        rows_[size_t(i)] = LinhaGrade{};
        numeros_[size_t(i)] = LinhaAjuste{};
        emit dataChanged(index(i, 0), index(i, kColunasGrade - 1));
        return;
    }
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    numeros_.erase(numeros_.begin() + i);
    endRemoveRows();
    const int fim = int(rows_.size());
    // Replaces the removed row with an empty one at the end, in its own insert notice, as views
    // require for each structural change.
    beginInsertRows({}, fim, fim);
    rows_.emplace_back();
    numeros_.emplace_back();
    endInsertRows();
}

// Merges lines with the same code into the first of them, keeping that line's other cells and
// adding up quantities and device shares. Lines of 1.5 and 2.25 of one code become a single line
// of 3.750.
void ItensAjuste::agruparItensRepetidos() {
    // As many distinct codes as lines means there is nothing to merge, and the views are spared a
    // reset.
    if (contagem_.size() == linhas_) return;  // no code repeats

    // One pass: merged lines drop out, the rest (empty rows included) move up
    // by the number of lines removed above them, and as many empty rows as
    // lines removed end the grid.
    QHash<QString, int> primeira;  // code -> its row in the new grid
    std::vector<LinhaGrade> novas;
    std::vector<LinhaAjuste> novosNumeros;
    novas.reserve(rows_.size());
    novosNumeros.reserve(rows_.size());
    int removidas = 0;
    for (int i = 0; i < linhas_; ++i) {
        LinhaGrade& r = rows_[size_t(i)];
        const auto it = primeira.constFind(r[ColCodigo]);
        if (it == primeira.constEnd()) {
            primeira.insert(r[ColCodigo], int(novas.size()));
            novas.push_back(std::move(r));
            novosNumeros.push_back(std::move(numeros_[size_t(i)]));
            continue;
        }
        // The sum is written with "0.000" after each merge, as the grid shows it.
        const size_t alvo = size_t(*it);
        // Shares of the same device are added together; a device new to the surviving line is
        // appended, so the origin of each quantity is not lost.
        for (const Parcela& p : numeros_[size_t(i)].parcelas) {
            auto& destino = novosNumeros[alvo].parcelas;
            auto d = std::find_if(destino.begin(), destino.end(), [&](const Parcela& x) { return x.dispositivo == p.dispositivo; });
            if (d == destino.end()) destino.push_back(p);
            else d->quantidade += p.quantidade;
        }
        const double soma = novosNumeros[alvo].quantidade + numeros_[size_t(i)].quantidade;
        novas[alvo][ColQuantidade] = formatarNumero(soma, kPadraoQuantidade);
        // Read back from the rounded text, so number and cell agree before the next merge adds to
        // them.
        novosNumeros[alvo].quantidade = numeroTelaOuZero(novas[alvo][ColQuantidade]);
        ++removidas;
    }
    for (size_t i = size_t(linhas_); i < rows_.size(); ++i) {
        novas.push_back(std::move(rows_[i]));
        novosNumeros.push_back(std::move(numeros_[i]));
    }
    // Makes up for the merged lines with empty rows, so the grid keeps its height.
    novas.resize(novas.size() + size_t(removidas));
    novosNumeros.resize(novas.size());

    beginResetModel();
    indiceValido_ = false;
    rows_ = std::move(novas);
    numeros_ = std::move(novosNumeros);
    linhas_ -= removidas;
    contagem_.clear();
    // After merging, each remaining code has exactly one line.
    for (auto it = primeira.constBegin(); it != primeira.constEnd(); ++it) contagem_.insert(it.key(), 1);
    endResetModel();
    if (aoMudar_) {
        // The merge is reported as a clear followed by one inclusion per line. No origin or share
        // goes with them: the quantities were not counted anew, and the accumulated shares travel
        // in parcelas.
        avisar(Mudanca::Tipo::Limpa);
        for (int i = 0; i < linhas_; ++i) {
            Mudanca m;
            m.tipo = Mudanca::Tipo::Incluida;
            m.celulas = rows_[size_t(i)];
            m.contadoEm = numeros_[size_t(i)].contadoEm;
            m.parcelas = numeros_[size_t(i)].parcelas;
            aoMudar_(m);
        }
    }
}

// Expects i to be an existing row. The text is written first and the number derived from it, then
// the difference goes to the current device.
void ItensAjuste::definirQuantidade(int i, double q, const QString& padrao) {
    QString& celula = rows_[size_t(i)][ColQuantidade];
    const double antes = numeros_[size_t(i)].quantidade;
    celula = formatarNumero(q, padrao);
    // The number is the one the cell shows: what the operator sees is posted.
    numeros_[size_t(i)].quantidade = numeroTelaOuZero(celula);
    // The change, not the new total: going from 2 to 5 credits 3, and going from 5 to 4 credits
    // -1.
    const double parcela = origem_.vazia() ? 0.0 : numeros_[size_t(i)].quantidade - antes;
    if (!origem_.vazia()) somarParcela(i, origem_.dispositivo, parcela);
    emit dataChanged(index(i, ColQuantidade), index(i, ColQuantidade));
    avisar(Mudanca::Tipo::Quantidade, i, celula, parcela);
}

// Adds q to the device's share of the line, creating the share at zero when that device has none.
void ItensAjuste::somarParcela(int i, const QString& dispositivo, double q) {
    auto& ps = numeros_[size_t(i)].parcelas;
    auto it = std::find_if(ps.begin(), ps.end(), [&](const Parcela& p) { return p.dispositivo == dispositivo; });
    if (it == ps.end()) it = ps.insert(ps.end(), Parcela{dispositivo, 0});
    it->quantidade += q;
    // A share that comes back to zero is dropped; the small tolerance absorbs the residue of
    // adding and subtracting doubles.
    if (std::abs(it->quantidade) < 1e-9) ps.erase(it);
}

// Does nothing while the index is stale, since the next lookup rebuilds it from all the lines.
void ItensAjuste::indexar(int linha) const {
    if (indiceValido_) linhasDoCodigo_[rows_[size_t(linha)][ColCodigo]].append(linha);
}

void ItensAjuste::avisar(Mudanca::Tipo tipo, int linha, const QString& texto, double parcela) {
    if (!aoMudar_) return;
    Mudanca m;
    m.tipo = tipo;
    m.a = linha;
    m.texto = texto;
    // Only these two kinds take their origin and share here; incluir fills its own notice, and a
    // clear carries neither.
    if (tipo == Mudanca::Tipo::Quantidade || tipo == Mudanca::Tipo::Removida) {
        m.origem = origem_;
        if (!origem_.vazia()) m.parcela = parcela;
    }
    aoMudar_(m);
}

// Gives the rows of a code in ascending order. The reference points into the index, so do not keep
// it across a change to the grid.
const QList<int>& ItensAjuste::linhasDo(const QString& codigo) const {
    if (!indiceValido_) {
        linhasDoCodigo_.clear();
        // Set before the loop, because indexar adds nothing while the flag is false.
        indiceValido_ = true;
        for (int i = 0; i < linhas_; ++i) indexar(i);
    }
    // Static because a reference is returned: it must outlive the call when the code has no lines.
    static const QList<int> nenhuma;
    const auto it = linhasDoCodigo_.constFind(codigo);
    return it == linhasDoCodigo_.constEnd() ? nenhuma : *it;
}

int ItensAjuste::primeiraLinha(const QString& codigo) const {
    // The index is made at the first lookup of a code with lines, then kept:
    // a count's lookup costs the same however long the grid is.
    if (ocorrencias(codigo) == 0) return -1;
    return linhasDo(codigo).value(0, -1);
}

// Goes back to the initial state of one empty row and no lines, with the count and the index
// emptied as well.
void ItensAjuste::limpar() {
    beginResetModel();
    rows_.assign(1, LinhaGrade{});
    numeros_.assign(1, LinhaAjuste{});
    linhas_ = 0;
    contagem_.clear();
    linhasDoCodigo_.clear();
    indiceValido_ = false;
    endResetModel();
    // Sent after the reset has ended, so a listener that reads the model finds it already empty.
    avisar(Mudanca::Tipo::Limpa);
}

}  // namespace brelmok::adjust
