#include "itensajuste.h"

#include "db/erro.h"
#include "db/valor.h"
#include "platform/plataforma.h"
#include "regrasentrada.h"

namespace brelmok::adjust {

ItensAjuste::ItensAjuste(QObject* parent) : QAbstractTableModel(parent) { rows_.resize(1); }

const QStringList& ItensAjuste::titulos() {
    static const QStringList t = {QStringLiteral("Código"),       QStringLiteral("Descrição"),   QStringLiteral("Quantidade"),
                                  QStringLiteral("Preço Compra"), QStringLiteral("Preço Venda"), QStringLiteral("Alíquota"),
                                  QStringLiteral("Desc. R$"),     QStringLiteral("Valor R$"),    QStringLiteral("Referencia"),
                                  QStringLiteral("Dif Contab"),   QStringLiteral("Dif Real"),    QStringLiteral("C.Barras")};
    return t;
}

int ItensAjuste::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(rows_.size()); }

int ItensAjuste::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : kColunasGrade; }

QVariant ItensAjuste::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(rows_.size()) || indice.column() >= kColunasGrade) return {};
    if (papel == Qt::DisplayRole || papel == Qt::EditRole) return rows_[size_t(indice.row())][size_t(indice.column())];
    return {};
}

QVariant ItensAjuste::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (papel != Qt::DisplayRole) return {};
    if (orientacao == Qt::Horizontal) return titulos().value(secao);
    return {};  // the grid has no fixed column
}

Qt::ItemFlags ItensAjuste::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (quantidadeEditavel_ && indice.column() == ColQuantidade && indice.row() < linhas_) return f | Qt::ItemIsEditable;
    return f;
}

bool ItensAjuste::setData(const QModelIndex& indice, const QVariant& valor, int papel) {
    if (papel != Qt::EditRole || !(flags(indice) & Qt::ItemIsEditable)) return false;
    const std::optional<double> q = numeroTela(valor.toString());
    if (!q || *q < 0) return false;
    rows_[size_t(indice.row())][ColQuantidade] = formatarNumero(*q, kPadraoQuantidade);
    emit dataChanged(indice, indice);
    contarMudanca(diario::Registro::Tipo::Quantidade, indice.row(), rows_[size_t(indice.row())][ColQuantidade]);
    return true;
}

std::vector<LinhaGrade> ItensAjuste::itens() const { return {rows_.begin(), rows_.begin() + linhas_}; }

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

int ItensAjuste::incluir(const LinhaGrade& celulas) {
    const int nova = int(rows_.size());
    beginInsertRows({}, nova, nova);
    rows_.emplace_back();
    endInsertRows();

    const int alvo = linhas_;  // lines are the leading rows: the first empty code is right after them
    rows_[size_t(alvo)] = celulas;
    if (!celulas[ColCodigo].isEmpty()) {
        ++linhas_;
        contar(celulas[ColCodigo], +1);
        indexar(alvo);
    }
    emit dataChanged(index(alvo, 0), index(alvo, kColunasGrade - 1));
    if (aoMudar && !celulas[ColCodigo].isEmpty()) {
        diario::Registro r;
        r.tipo = diario::Registro::Tipo::Incluida;
        for (int c = 0; c < kColunasGrade; ++c) r.celulas[size_t(c)] = celulas[size_t(c)];
        aoMudar(r);
    }
    return alvo;
}

void ItensAjuste::remover(int i) {
    if (i < 0 || i >= int(rows_.size())) return;
    const bool eraLinha = i < linhas_;
    indiceValido_ = false;
    if (eraLinha) {
        contar(rows_[size_t(i)][ColCodigo], -1);
        --linhas_;
        contarMudanca(diario::Registro::Tipo::Removida, i);
    }
    if (i == int(rows_.size()) - 1) {
        rows_[size_t(i)] = LinhaGrade{};
        emit dataChanged(index(i, 0), index(i, kColunasGrade - 1));
        return;
    }
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
    const int fim = int(rows_.size());
    beginInsertRows({}, fim, fim);
    rows_.emplace_back();
    endInsertRows();
}

bool ItensAjuste::SgDadosDblClick(int i, plataforma::Plataforma& plataforma, QWidget* dono) {
    if (!plataforma.pergunta(mensagens::kExcluirLinha, dono)) return false;
    remover(i);
    return true;
}

bool ItensAjuste::isItemjaLancado(const QString& codigo, plataforma::Plataforma& plataforma, QWidget* dono) const {
    const int n = ocorrencias(codigo);
    for (int k = 0; k < n; ++k) plataforma.aviso(mensagens::kItemRepetido, dono);
    return n > 0;
}

void ItensAjuste::agruparItensRepetidos() {
    if (contagem_.size() == linhas_) return;  // no code repeats

    // Read every quantity first, so that a bad cell changes nothing.
    std::vector<double> qtd(static_cast<size_t>(linhas_));
    for (int i = 0; i < linhas_; ++i) qtd[size_t(i)] = db::numeroDeTexto(rows_[size_t(i)][ColQuantidade]);

    // One pass: merged lines drop out, the rest (empty rows included) move up
    // by the number of lines removed above them, and as many empty rows as
    // lines removed end the grid.
    QHash<QString, int> primeira;  // code -> its row in the new grid
    std::vector<LinhaGrade> novas;
    novas.reserve(rows_.size());
    int removidas = 0;
    for (int i = 0; i < linhas_; ++i) {
        LinhaGrade& r = rows_[size_t(i)];
        const auto it = primeira.constFind(r[ColCodigo]);
        if (it == primeira.constEnd()) {
            primeira.insert(r[ColCodigo], int(novas.size()));
            novas.push_back(std::move(r));
            continue;
        }
        // The sum is written with "0.000" after each merge, as the grid shows it.
        LinhaGrade& alvo = novas[size_t(*it)];
        const double soma = numeroTelaOuZero(alvo[ColQuantidade]) + qtd[size_t(i)];
        alvo[ColQuantidade] = formatarNumero(soma, kPadraoQuantidade);
        ++removidas;
    }
    for (size_t i = size_t(linhas_); i < rows_.size(); ++i) novas.push_back(std::move(rows_[i]));
    novas.resize(novas.size() + size_t(removidas));

    beginResetModel();
    indiceValido_ = false;
    rows_ = std::move(novas);
    linhas_ -= removidas;
    contagem_.clear();
    for (const auto& [codigo, linhaNova] : primeira.asKeyValueRange()) {
        Q_UNUSED(linhaNova);
        contagem_.insert(codigo, 1);
    }
    endResetModel();
    if (aoMudar) {
        contarMudanca(diario::Registro::Tipo::Limpa);
        for (int i = 0; i < linhas_; ++i) {
            diario::Registro r;
            r.tipo = diario::Registro::Tipo::Incluida;
            for (int c = 0; c < kColunasGrade; ++c) r.celulas[size_t(c)] = rows_[size_t(i)][size_t(c)];
            aoMudar(r);
        }
    }
}

void ItensAjuste::indexar(int linha) {
    if (indiceValido_) linhasDoCodigo_[rows_[size_t(linha)][ColCodigo]].append(linha);
}

void ItensAjuste::contarMudanca(diario::Registro::Tipo tipo, int linha, const QString& texto) {
    if (!aoMudar) return;
    diario::Registro r;
    r.tipo = tipo;
    r.a = linha;
    r.texto = texto;
    aoMudar(r);
}

const QList<int>& ItensAjuste::linhasDo(const QString& codigo) {
    if (!indiceValido_) {
        linhasDoCodigo_.clear();
        indiceValido_ = true;
        for (int i = 0; i < linhas_; ++i) indexar(i);
    }
    static const QList<int> nenhuma;
    const auto it = linhasDoCodigo_.constFind(codigo);
    return it == linhasDoCodigo_.constEnd() ? nenhuma : *it;
}

int ItensAjuste::primeiraLinha(const QString& codigo) const {
    if (ocorrencias(codigo) == 0) return -1;
    if (indiceValido_) return linhasDoCodigo_.value(codigo).value(0, -1);
    for (int i = 0; i < linhas_; ++i)
        if (rows_[size_t(i)][ColCodigo] == codigo) return i;
    return -1;
}

int ItensAjuste::acrescentarQuantidade(const QString& codigo, double quantidade) {
    if (ocorrencias(codigo) == 0) return -1;
    const int i = linhasDo(codigo).value(0, -1);
    if (i < 0) return -1;
    QString& celula = rows_[size_t(i)][ColQuantidade];
    celula = formatarNumero(numeroTelaOuZero(celula) + quantidade, kPadraoQuantidade);
    emit dataChanged(index(i, ColQuantidade), index(i, ColQuantidade));
    contarMudanca(diario::Registro::Tipo::Quantidade, i, celula);
    return i;
}

int ItensAjuste::somarQuantidade(const QString& codigo, double quantidade) {
    if (ocorrencias(codigo) == 0) return 0;
    const QList<int> linhas = linhasDo(codigo);
    double soma = quantidade;
    for (const int i : linhas) {
        QString& celula = rows_[size_t(i)][ColQuantidade];
        celula = formatarNumero(numeroTelaOuZero(celula) + soma, QString());
        soma = 0;
        emit dataChanged(index(i, ColQuantidade), index(i, ColQuantidade));
        contarMudanca(diario::Registro::Tipo::Quantidade, i, celula);
    }
    return int(linhas.size());
}

void ItensAjuste::limpar() {
    beginResetModel();
    rows_.assign(1, LinhaGrade{});
    linhas_ = 0;
    contagem_.clear();
    linhasDoCodigo_.clear();
    indiceValido_ = false;
    endResetModel();
    contarMudanca(diario::Registro::Tipo::Limpa);
}

}  // namespace brelmok::adjust
