#include "window/listaconsulta.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>

#include "db/erro.h"

namespace brelmok::adjust {

void ModeloListaConsulta::trocar(std::vector<NomeDaLista> linhas, const QString& prefixo) {
    beginResetModel();
    fim_ = int(linhas.size()) < kPagina;
    linhas_ = std::move(linhas);
    prefixo_ = prefixo;
    linhaDaChave_.clear();
    indexadas_ = 0;
    endResetModel();
}

void ModeloListaConsulta::recarregar() {
    if (!fonte_) return limpar();
    trocar(fonte_({}, std::nullopt, kPagina), {});
}

bool ModeloListaConsulta::filtrar(const QString& prefixo) {
    if (!fonte_) return false;
    std::vector<NomeDaLista> l = fonte_(prefixo, std::nullopt, kPagina);
    if (l.empty()) return false;
    trocar(std::move(l), prefixo);
    return true;
}

bool ModeloListaConsulta::aPartirDe(const NomeDaLista& linha) {
    if (!fonte_) return false;
    // Right after the row before it in the list's order: the same name, a code less.
    std::vector<NomeDaLista> l = fonte_({}, NomeDaLista{linha.nome, linha.chave - 1}, kPagina);
    if (l.empty() || l.front().chave != linha.chave) return false;
    trocar(std::move(l), {});
    return true;
}

void ModeloListaConsulta::limpar() { trocar({}, {}); }

int ModeloListaConsulta::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

QVariant ModeloListaConsulta::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(linhas_.size())) return {};
    if (papel == Qt::DisplayRole || papel == Qt::EditRole) return linhas_[size_t(indice.row())].nome;
    if (papel == Qt::UserRole) return linhas_[size_t(indice.row())].chave;
    return {};
}

bool ModeloListaConsulta::canFetchMore(const QModelIndex& pai) const {
    return !pai.isValid() && !fim_ && fonte_ && !linhas_.empty();
}

void ModeloListaConsulta::fetchMore(const QModelIndex& pai) {
    if (!canFetchMore(pai)) return;
    std::vector<NomeDaLista> mais;
    try {
        mais = fonte_(prefixo_, linhas_.back(), kPagina);
    } catch (const std::exception&) {
        fim_ = true;
        return;
    }
    fim_ = int(mais.size()) < kPagina;
    if (mais.empty()) return;
    const int n = int(linhas_.size());
    beginInsertRows({}, n, n + int(mais.size()) - 1);
    linhas_.insert(linhas_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    endInsertRows();
}

int ModeloListaConsulta::linhaDaChave(qint64 chave) const {
    for (; indexadas_ < int(linhas_.size()); ++indexadas_)
        if (!linhaDaChave_.contains(linhas_[size_t(indexadas_)].chave))  // the first row wins
            linhaDaChave_.insert(linhas_[size_t(indexadas_)].chave, indexadas_);
    return linhaDaChave_.value(chave, -1);
}

ListaConsulta::ListaConsulta(const QString& nome, int linhasVisiveis, QWidget* parent)
    : QComboBox(parent), modelo_(new ModeloListaConsulta(this)) {
    setObjectName(nome);
    setModel(modelo_);
    setMaxVisibleItems(linhasVisiveis);
    // A drop-down of that many rows under the field, not a menu over the screen.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // Sizing to the contents would measure every row read.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    auto* vista = new QListView(this);
    vista->setUniformItemSizes(true);
    setView(vista);
}

void ListaConsulta::ligar(ModeloListaConsulta::Fonte fonte, std::function<QString(qint64)> nomeDe) {
    modelo_->setFonte(std::move(fonte));
    nomeDe_ = std::move(nomeDe);
}

void ListaConsulta::recarregar() {
    const QSignalBlocker bloqueio(this);
    modelo_->recarregar();
    setCurrentIndex(-1);
}

qint64 ListaConsulta::chave() const { return modelo_->chave(currentIndex()); }

void ListaConsulta::setChave(qint64 chave) {
    if (chave == -1 && modelo_->linhaDaChave(-1) < 0) {
        setCurrentIndex(-1);
        return;
    }
    int linha = modelo_->linhaDaChave(chave);
    if (linha < 0 && nomeDe_ && chave != -1) {
        // Not read yet: the list moves to it.
        const QString nome = nomeDe_(chave);
        if (!nome.isEmpty() && modelo_->aPartirDe({nome, chave})) linha = 0;
    }
    setCurrentIndex(linha);
}

void ListaConsulta::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool letra = !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!letra) return QComboBox::keyPressEvent(e);
    if (!ultimaTecla_.isValid() || ultimaTecla_.elapsed() > QApplication::keyboardInputInterval()) digitado_.clear();
    ultimaTecla_.start();
    const QString prefixo = digitado_ + t;
    bool achou = false;
    const auto procurar = [&] { achou = modelo_->filtrar(prefixo); };
    if (protegido) {
        protegido(procurar);
    } else {
        try {
            procurar();
        } catch (const std::exception&) {
        }
    }
    if (!achou) return;  // nothing starts so: the letter is dropped
    digitado_ = prefixo;
    setCurrentIndex(0);
    emit activated(0);
}

}  // namespace brelmok::adjust
