#pragma once

#include <QAbstractListModel>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "adjust/listasprodutos.h"

namespace brelmok::adjust {

// A name list read from the database a page at a time: nothing until it is
// looked at (opened, typed in, asked for a row), then the next pages as the
// view scrolls to them (canFetchMore, fetchMore), so that a list of a million
// names holds only what was looked at, and a product shown by its code costs
// one row. The rows come from 'fonte' in the list's order; a prefix narrows
// them to the names starting with it.
class ModeloListaConsulta : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kPagina = kPaginaNomes;
    using Fonte = std::function<std::vector<NomeDaLista>(const QString& prefixo, const std::optional<NomeDaLista>& depois,
                                                         int limite)>;

    using QAbstractListModel::QAbstractListModel;

    void setFonte(Fonte fonte) { fonte_ = std::move(fonte); }
    // A page the view asked for that the database could not give, for the
    // list to report once the view is done.
    std::function<void(std::exception_ptr)> aoFalhar;
    // From the first row again, every name (the prefix dropped), read when
    // next looked at.
    void recarregar();
    // The first page, when not read yet. Throws what the source throws.
    void carregar();
    // At least 'linhas' rows read, when the list has them. Throws.
    void completar(int linhas);
    // Whether the view may read more as it scrolls: only while it is open
    // (a hidden view lays itself out too, and would read for nobody).
    void setAberta(bool aberta) { aberta_ = aberta; }
    // The names starting with 'prefixo' from the first; false, and nothing
    // changed, when there is none.
    bool filtrar(const QString& prefixo);
    // The row alone, the names after it read as the list scrolls on.
    void somente(const NomeDaLista& linha);

    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    bool canFetchMore(const QModelIndex& pai) const override;
    // A failure of the database while the view asks for more ends the list
    // there (a view cannot show a box); the next reload tries again.
    void fetchMore(const QModelIndex& pai) override;

    qint64 chave(int linha) const { return linha >= 0 && linha < int(linhas_.size()) ? linhas_[size_t(linha)].chave : -1; }
    // Among the rows read (the first page read first); -1 when absent.
    int linhaDaChave(qint64 chave);
    // Among the rows read so far, reading nothing; -1 when absent.
    int linhaLida(qint64 chave) const;
    QString texto(int linha) const { return linha >= 0 && linha < int(linhas_.size()) ? linhas_[size_t(linha)].nome : QString(); }
    const QString& prefixo() const { return prefixo_; }

private:
    void trocar(std::vector<NomeDaLista> linhas, const QString& prefixo);
    std::vector<NomeDaLista> proximaPagina() const;  // the rows after the last read; throws
    void acrescentar(std::vector<NomeDaLista> mais);

    Fonte fonte_;
    std::vector<NomeDaLista> linhas_;
    QString prefixo_;
    bool fim_ = true;        // the last page came back short: nothing more to read
    bool carregado_ = false;  // the first rows were read (or set)
    bool aberta_ = false;
    mutable QHash<qint64, int> linhaDaChave_;
    mutable int indexadas_ = 0;  // rows linhaDaChave_ covers
};

// A drop-down list of product names, shown by name and keyed by code (the
// data-bound lookup combo of the screens). Not editable: the letters typed
// (within the keyboard's interval) become a prefix, the list holds the names
// starting with it and the first is chosen, as a choice of the operator;
// Backspace takes the last letter back (none left: the whole list).
class ListaConsulta : public QComboBox {
    Q_OBJECT
public:
    ListaConsulta(const QString& nome, int linhasVisiveis, QWidget* parent = nullptr);

    // The list's rows and, for setChave, a product's name in it ("" when it
    // leaves the product out).
    void ligar(ModeloListaConsulta::Fonte fonte, std::function<QString(qint64)> nomeDe);
    // The list from its first row again; nothing chosen.
    void recarregar();
    void showPopup() override;
    void hidePopup() override;

    // The chosen row's key; -1 when nothing is chosen.
    qint64 chave() const;
    // Chooses the row with this key; -1 (or a key not in the list) clears the choice.
    void setChave(qint64 chave);
    // The same for a product whose name in the list is known: nothing asked.
    void setChave(qint64 chave, const QString& nome);

    // Runs what typing asks of the database; the window sets it to its own
    // error handling. Unset, a failure leaves the list as it was.
    std::function<void(const std::function<void()>&)> protegido;

    ModeloListaConsulta* modelo() const { return modelo_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Through protegido; unset, a failure leaves the list as it was.
    void executar(const std::function<void()>& f);
    ModeloListaConsulta* modelo_;
    std::function<QString(qint64)> nomeDe_;
    QString digitado_;
    QElapsedTimer ultimaTecla_;
};

}  // namespace brelmok::adjust
