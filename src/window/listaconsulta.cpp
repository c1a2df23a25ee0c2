#include "window/listaconsulta.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

#include "db/erro.h"

namespace brelmok::adjust {

void ModeloListaConsulta::trocar(std::vector<NomeDaLista> linhas, const QString& prefixo) {
    beginResetModel();
    carregado_ = true;
    fim_ = int(linhas.size()) < kPagina;
    linhas_ = std::move(linhas);
    prefixo_ = prefixo;
    linhaDaChave_.clear();
    indexadas_ = 0;
    endResetModel();
}

void ModeloListaConsulta::recarregar() {
    trocar({}, {});
    carregado_ = false;
    fim_ = !fonte_;
}

std::vector<NomeDaLista> ModeloListaConsulta::proximaPagina() const {
    return fonte_(prefixo_, linhas_.empty() ? std::nullopt : std::optional(linhas_.back()), kPagina);
}

void ModeloListaConsulta::acrescentar(std::vector<NomeDaLista> mais) {
    fim_ = int(mais.size()) < kPagina;
    if (mais.empty()) return;
    const int n = int(linhas_.size());
    beginInsertRows({}, n, n + int(mais.size()) - 1);
    linhas_.insert(linhas_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    endInsertRows();
}

void ModeloListaConsulta::carregar() {
    if (carregado_ || !fonte_) return;
    trocar(fonte_({}, std::nullopt, kPagina), {});
}

void ModeloListaConsulta::completar(int linhas) {
    carregar();
    while (!fim_ && fonte_ && int(linhas_.size()) < linhas) acrescentar(proximaPagina());
}

bool ModeloListaConsulta::filtrar(const QString& prefixo) {
    if (!fonte_) return false;
    std::vector<NomeDaLista> l = fonte_(prefixo, std::nullopt, kPagina);
    if (l.empty()) return false;
    trocar(std::move(l), prefixo);
    return true;
}

void ModeloListaConsulta::somente(const NomeDaLista& linha) {
    trocar({linha}, {});
    fim_ = !fonte_;
}

int ModeloListaConsulta::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

QVariant ModeloListaConsulta::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(linhas_.size())) return {};
    if (papel == Qt::DisplayRole || papel == Qt::EditRole) return linhas_[size_t(indice.row())].nome;
    if (papel == Qt::UserRole) return linhas_[size_t(indice.row())].chave;
    return {};
}

bool ModeloListaConsulta::canFetchMore(const QModelIndex& pai) const {
    return aberta_ && !pai.isValid() && !fim_ && fonte_;
}

void ModeloListaConsulta::fetchMore(const QModelIndex& pai) {
    if (!canFetchMore(pai)) return;
    std::vector<NomeDaLista> mais;
    try {
        mais = proximaPagina();
        carregado_ = true;
    } catch (const std::exception&) {
        fim_ = true;
        if (aoFalhar) aoFalhar(std::current_exception());
        return;
    }
    acrescentar(std::move(mais));
}

int ModeloListaConsulta::linhaDaChave(qint64 chave) {
    carregar();
    return linhaLida(chave);
}

int ModeloListaConsulta::linhaLida(qint64 chave) const {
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
    // Rows arriving in an empty list, or a page read, choose nothing: the
    // choice is the operator's (or setChave's, made after).
    setPlaceholderText(QStringLiteral(" "));
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { setCurrentIndex(-1); });
    modelo_->aoFalhar = [this](std::exception_ptr e) {
        QTimer::singleShot(0, this, [this, e] { executar([e] { std::rethrow_exception(e); }); });
    };
}

void ListaConsulta::executar(const std::function<void()>& f) {
    if (protegido) {
        protegido(f);
        return;
    }
    try {
        f();
    } catch (const std::exception&) {
    }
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

void ListaConsulta::showPopup() {
    // Opened: a screenful of names, read now; a failure is told and leaves
    // the list as it was.
    executar([this] { modelo_->completar(maxVisibleItems()); });
    modelo_->setAberta(true);
    QComboBox::showPopup();
}

void ListaConsulta::hidePopup() {
    modelo_->setAberta(false);
    QComboBox::hidePopup();
}

void ListaConsulta::setChave(qint64 chave) {
    const bool lida = modelo_->linhaLida(chave) >= 0;
    setChave(chave, lida || !nomeDe_ || chave == -1 ? QString() : nomeDe_(chave));
}

void ListaConsulta::setChave(qint64 chave, const QString& nome) {
    // The rows already read hold it, or it is shown alone (one row read,
    // whatever the list's size); the names after it follow as the list
    // scrolls. -1 ("<<Todos>>" where the list has it) only among the rows read.
    int linha = modelo_->linhaLida(chave);
    if (linha < 0 && chave != -1 && !nome.isEmpty()) {
        modelo_->somente({nome, chave});
        linha = 0;
    }
    setCurrentIndex(linha);
}

void ListaConsulta::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Backspace && !modelo_->prefixo().isEmpty()) {
        // One letter back; none left, the whole list again (the choice stays shown).
        digitado_ = modelo_->prefixo().chopped(1);
        ultimaTecla_.start();
        const qint64 escolhido = chave();
        executar([&] {
            if (digitado_.isEmpty() || !modelo_->filtrar(digitado_)) {
                digitado_.clear();
                modelo_->recarregar();
            }
            setChave(escolhido);
        });
        return;
    }
    const QString t = e->text();
    const bool letra = !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!letra) return QComboBox::keyPressEvent(e);
    if (!ultimaTecla_.isValid() || ultimaTecla_.elapsed() > QApplication::keyboardInputInterval()) digitado_.clear();
    ultimaTecla_.start();
    const QString prefixo = digitado_ + t;
    bool achou = false;
    executar([&] { achou = modelo_->filtrar(prefixo); });
    if (!achou) return;  // nothing starts so: the letter is dropped
    digitado_ = prefixo;
    setCurrentIndex(0);
    emit activated(0);
}

}  // namespace brelmok::adjust
