/*
 * Copies a query's text and key columns into a list model and shows it in a combo box that is read
 * and set by key. A load resets both arrays together, so row i of one always belongs to row i of
 * the other. The key index is rebuilt only when a key is first looked up after that.
 */
#include "window/listaconsulta.h"

#include "db/consulta.h"

#include <QListView>

namespace brelmok::adjust {

void ModeloListaConsulta::carregar(db::Consulta& q, const QString& colunaTexto, const QString& colunaChave) {
    beginResetModel();
    textos_.clear();
    chaves_.clear();
    indexado_ = false;
    const int n = q.quantidade();
    textos_.reserve(size_t(n));
    chaves_.reserve(size_t(n));
    // The loop runs the query to its end, so its place is put back afterwards; a query standing
    // past the last of 3 rows (position 3) goes to row 2.
    const int posicao = q.posicao();
    for (q.primeiro(); !q.eof(); q.proximo()) {
        textos_.push_back(q.campo(colunaTexto).texto());
        chaves_.push_back(q.campo(colunaChave).inteiro());
    }
    if (n > 0) q.irPara(qMin(posicao, n - 1));
    endResetModel();
}

void ModeloListaConsulta::limpar() {
    beginResetModel();
    textos_.clear();
    chaves_.clear();
    indexado_ = false;
    endResetModel();
}

int ModeloListaConsulta::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(textos_.size()); }

QVariant ModeloListaConsulta::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(textos_.size())) return {};
    if (papel == Qt::DisplayRole || papel == Qt::EditRole) return textos_[size_t(indice.row())];
    if (papel == Qt::UserRole) return chaves_[size_t(indice.row())];
    return {};
}

void ModeloListaConsulta::indexar() const {
    if (indexado_) return;
    linhaDaChave_.clear();
    linhaDaChave_.reserve(qsizetype(chaves_.size()));
    // With keys 7, 9, 7 the rows are written 2, 1, 0, so key 7 ends at row 0.
    for (size_t i = chaves_.size(); i-- > 0;) linhaDaChave_[chaves_[i]] = int(i);  // backwards: the first row wins
    indexado_ = true;
}

int ModeloListaConsulta::linhaDaChave(qint64 chave) const {
    indexar();
    return linhaDaChave_.value(chave, -1);
}

ListaConsulta::ListaConsulta(const QString& nome, int linhasVisiveis, QWidget* parent)
    : QComboBox(parent), modelo_(new ModeloListaConsulta(this)) {
    setObjectName(nome);
    setModel(modelo_);
    setMaxVisibleItems(linhasVisiveis);
    // A drop-down of that many rows under the field, not a menu over the screen.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // Sizing to the contents would measure every row of a 100,000-row list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    auto* vista = new QListView(this);
    vista->setUniformItemSizes(true);
    setView(vista);
}

void ListaConsulta::carregar(db::Consulta& consulta, const QString& colunaTexto, const QString& colunaChave) {
    // Listeners of the combo box hear nothing of the reload or of the cleared choice.
    const QSignalBlocker bloqueio(this);
    modelo_->carregar(consulta, colunaTexto, colunaChave);
    setCurrentIndex(-1);
}

qint64 ListaConsulta::chave() const { return modelo_->chave(currentIndex()); }

// -1 is answered before the lookup, so clearing the choice never builds the index.
void ListaConsulta::setChave(qint64 chave) { setCurrentIndex(chave == -1 ? -1 : modelo_->linhaDaChave(chave)); }

}  // namespace brelmok::adjust
