#pragma once

#include <QAbstractListModel>
#include <QComboBox>
#include <QHash>
#include <QString>
#include <vector>

namespace brelmok::db {
class Consulta;
}

namespace brelmok::adjust {

// The rows of a query as a list: a shown text and a whole-number key per row.
// A copy, so the query's own position is never moved by painting.
class ModeloListaConsulta : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Takes the query's visible rows (after its filter), in order.
    void carregar(db::Consulta& consulta, const QString& colunaTexto, const QString& colunaChave);
    void limpar();

    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;

    qint64 chave(int linha) const { return linha >= 0 && linha < int(chaves_.size()) ? chaves_[size_t(linha)] : -1; }
    int linhaDaChave(qint64 chave) const;  // -1 when absent
    void indexar() const;                  // linhaDaChave's index, built now
    QString texto(int linha) const { return linha >= 0 && linha < int(textos_.size()) ? textos_[size_t(linha)] : QString(); }

private:
    std::vector<QString> textos_;
    std::vector<qint64> chaves_;
    // key -> its first row, built at the first lookup after a load: an import
    // shows thousands of products one after another in a 100,000-row list.
    mutable QHash<qint64, int> linhaDaChave_;
    mutable bool indexado_ = false;
};

// A drop-down list over a query, shown by one column and keyed by another
// (the data-bound lookup combo of the screens). Not editable; typing a
// letter moves to the next name that starts with it.
class ListaConsulta : public QComboBox {
    Q_OBJECT
public:
    ListaConsulta(const QString& nome, int linhasVisiveis, QWidget* parent = nullptr);

    void carregar(db::Consulta& consulta, const QString& colunaTexto, const QString& colunaChave);

    // The chosen row's key; -1 when nothing is chosen.
    qint64 chave() const;
    // Chooses the row with this key; -1 (or a key not in the list) clears the choice.
    void setChave(qint64 chave);

    ModeloListaConsulta* modelo() const { return modelo_; }

private:
    ModeloListaConsulta* modelo_;
};

}  // namespace brelmok::adjust
