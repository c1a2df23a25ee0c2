/*
 * Shows the lines of a balance review in a dialog and lets the operator confirm, cancel or ask for
 * a recount. The table model copies no lines: it keeps a reference to the review and a list of the
 * line indexes now visible, which the check box rebuilds. The review must therefore outlive the
 * dialog and keep its lines unchanged meanwhile. The recount button hands the chosen products to
 * the caller's function and leaves the dialog open. Confirming or cancelling only sets the
 * dialog's result; the posting itself is not done here.
 */
#include "window/revisaobalanco.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include "adjust/lancamento.h"
#include "window/natela.h"

namespace brelmok::adjust {

namespace {
QString quantidade(double v) { return formatarNumero(v, kPadraoQuantidade); }
QString dinheiro(double v) { return formatarNumero(v, kPadraoDinheiro); }
// Only a value above zero gets the plus; zero and negative values keep their text as formatted.
// With 3 and "3" the result is "+3".
QString comSinal(double v, const QString& texto) { return v > 0 ? QLatin1Char('+') + texto : texto; }
}  // namespace

// Stores the reference, not a copy. The call below fills the visible list for the first time;
// without it the table would start with no rows.
ModeloRevisaoBalanco::ModeloRevisaoBalanco(const RevisaoAjuste& r, QObject* parent) : QAbstractTableModel(parent), r_(r) {
    setSomenteDivergencias(false);
}

// A full reset, since any row may now stand for another line. Views drop their selection on a
// reset, so after a toggle produtosEscolhidos() takes every row shown until something is selected
// again.
void ModeloRevisaoBalanco::setSomenteDivergencias(bool s) {
    beginResetModel();
    visiveis_.clear();
    const auto& ls = r_.linhas();
    visiveis_.reserve(ls.size());
    for (size_t i = 0; i < ls.size(); ++i)
        if (!s || ls[i].divergente() || ls[i].excluido) visiveis_.push_back(int(i));
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children, hence zero here and in
// columnCount().
int ModeloRevisaoBalanco::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(visiveis_.size()); }
int ModeloRevisaoBalanco::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : kColunas; }

QVariant ModeloRevisaoBalanco::data(const QModelIndex& i, int papel) const {
    // linha() indexes both vectors unchecked, so the row has to be tested before it is called.
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const LinhaRevisao& l = linha(i.row());
    if (papel == Qt::TextAlignmentRole)
        return i.column() == ColProduto || i.column() == ColPorContador ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                         : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (papel == Qt::ForegroundRole && l.excluido) return QColor(Qt::darkRed);
    if (papel != Qt::DisplayRole) return {};
    switch (i.column()) {
        case ColCodigo:
            return QString::number(l.cdProduto);
        case ColProduto:
            return l.excluido ? l.descricao + QStringLiteral(" (excluído do cadastro: não será lançado)") : l.descricao;
        case ColAntes:
            return quantidade(l.antes);
        case ColContado:
            return quantidade(l.contado);
        case ColDiferenca:
            // The sign is decided by the number and then put before the text, which is already
            // formatted.
            return comSinal(l.diferenca, quantidade(l.diferenca));
        case ColValorCusto:
            return comSinal(l.valorCusto, dinheiro(l.valorCusto));
        case ColValorVenda:
            return comSinal(l.valorVenda, dinheiro(l.valorVenda));
        case ColContadoEm:
            // Zero means no time was recorded and leaves the cell empty; otherwise the value is
            // milliseconds since the epoch, shown in local time.
            return l.contadoEm ? QDateTime::fromMSecsSinceEpoch(l.contadoEm).toLocalTime().toString(QStringLiteral("dd/MM HH:mm"))
                               : QString();
        case ColPorContador:
            return l.porContador;
    }
    return {};
}

QVariant ModeloRevisaoBalanco::headerData(int secao, Qt::Orientation o, int papel) const {
    if (papel != Qt::DisplayRole || o != Qt::Horizontal) return {};
    // The titles follow the order of the Coluna enum: a column added or moved there must be moved
    // here too, and in 'larguras' below.
    static const char* const t[kColunas] = {"Código",    "Produto",         "Antes",           "Contado",
                                            "Diferença", "Valor custo R$", "Valor venda R$", "Contado em",
                                            "Por contador"};
    return secao >= 0 && secao < kColunas ? QString::fromUtf8(t[secao]) : QVariant();
}

TFrmRevisaoBalanco::TFrmRevisaoBalanco(const RevisaoAjuste& r, std::function<void(const std::vector<qint64>&)> gerarRecontagem,
                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrmRevisaoBalanco"));
    setWindowTitle(mensagens::kRevisaoBalanco);
    auto* explicacao = new QLabel(
        QStringLiteral("Confira as diferenças antes de lançar: as maiores em valor vêm primeiro. As linhas sem diferença "
                       "também são lançadas, como registro de que o produto foi contado."),
        this);
    explicacao->setWordWrap(true);

    modelo_ = new ModeloRevisaoBalanco(r, this);
    TblRevisao = new QTableView(this);
    TblRevisao->setObjectName(QStringLiteral("TblRevisao"));
    TblRevisao->setModel(modelo_);
    TblRevisao->verticalHeader()->hide();
    TblRevisao->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    TblRevisao->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblRevisao->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TblRevisao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixed widths: measuring thousands of rows would hold the page up.
    const int digito = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths in digits, by column; 0 marks the product column, which gets no width because it
    // stretches over the space left. With a digit 7 pixels wide, 8 digits give 8 * 7 + 12 = 68
    // pixels.
    const int larguras[ModeloRevisaoBalanco::kColunas] = {8, 0, 10, 10, 10, 13, 13, 11, 24};
    for (int c = 0; c < ModeloRevisaoBalanco::kColunas; ++c)
        if (larguras[c]) TblRevisao->setColumnWidth(c, larguras[c] * digito + 12);
    TblRevisao->horizontalHeader()->setSectionResizeMode(ModeloRevisaoBalanco::ColProduto, QHeaderView::Stretch);
    TblRevisao->setColumnHidden(ModeloRevisaoBalanco::ColPorContador, !r.temContadores());

    ChkSomenteDivergencias = new QCheckBox(mensagens::kSomenteDivergencias, this);
    ChkSomenteDivergencias->setObjectName(QStringLiteral("ChkSomenteDivergencias"));
    // Read once, for the whole review: the check box changes the rows shown but not these totals.
    const TotaisRevisao& t = r.totais();
    LblTotaisRevisao = new QLabel(
        QStringLiteral("Linhas: %1    Divergências: %2    Unidades: +%3 / -%4    Valor a custo: +R$ %5 / -R$ %6    "
                       "Líquido: R$ %7")
            .arg(t.linhas)
            .arg(t.divergentes)
            .arg(quantidade(t.unidadesMais), quantidade(t.unidadesMenos), dinheiro(t.valorMais), dinheiro(t.valorMenos),
                 comSinal(t.liquido(), dinheiro(t.liquido()))),
        this);
    LblTotaisRevisao->setObjectName(QStringLiteral("LblTotaisRevisao"));
    LblTotaisRevisao->setWordWrap(true);

    BtnGerarRecontagem = new QPushButton(mensagens::kGerarRecontagem, this);
    BtnGerarRecontagem->setObjectName(QStringLiteral("BtnGerarRecontagem"));
    BtnGerarRecontagem->setToolTip(
        QStringLiteral("Grava o arquivo de produtos do coletor com as linhas selecionadas (ou todas as mostradas)."));
    BtnConfirmarBalanco = new QPushButton(QStringLiteral("Confirmar"), this);
    BtnConfirmarBalanco->setObjectName(QStringLiteral("BtnConfirmarBalanco"));
    BtnConfirmarBalanco->setDefault(true);
    BtnCancelarBalanco = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelarBalanco->setObjectName(QStringLiteral("BtnCancelarBalanco"));
    // Dialog buttons are auto-default unless told otherwise, and the focused one would then take
    // Enter. With this off, Enter stays with "Confirmar".
    for (QPushButton* b : {BtnGerarRecontagem, BtnCancelarBalanco}) b->setAutoDefault(false);

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(ChkSomenteDivergencias);
    filtro->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtnGerarRecontagem);
    botoes->addStretch();
    botoes->addWidget(BtnConfirmarBalanco);
    botoes->addWidget(BtnCancelarBalanco);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(explicacao);
    raiz->addLayout(filtro);
    raiz->addWidget(TblRevisao, 1);
    raiz->addWidget(LblTotaisRevisao);
    raiz->addLayout(botoes);
    redimensionarNaTela(*this, QSize(1000, 640));  // within a 1024x768 screen

    connect(ChkSomenteDivergencias, &QCheckBox::toggled, this, [this](bool s) { modelo_->setSomenteDivergencias(s); });
    // The lambda holds its own copy of the function, which may be empty: the click then does
    // nothing. The products are gathered at the click, so they follow the current selection and
    // filter.
    connect(BtnGerarRecontagem, &QPushButton::clicked, this, [this, gerarRecontagem] {
        if (gerarRecontagem) gerarRecontagem(produtosEscolhidos());
    });
    connect(BtnConfirmarBalanco, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelarBalanco, &QPushButton::clicked, this, &QDialog::reject);
    TblRevisao->setFocus();
}

std::vector<qint64> TFrmRevisaoBalanco::produtosEscolhidos() const {
    std::vector<qint64> p;
    // Whole rows only, each given once, as indexes into the visible list and not into the review.
    const QModelIndexList sel = TblRevisao->selectionModel()->selectedRows();
    if (!sel.isEmpty()) {
        QList<int> linhas;
        for (const QModelIndex& i : sel) linhas << i.row();
        // Qt promises no order for the selection, which may follow the clicks. Sorting puts the
        // products in the order shown: rows 5 and 2 picked in that order come out as 2, 5.
        std::sort(linhas.begin(), linhas.end());
        for (const int l : linhas) p.push_back(modelo_->linha(l).cdProduto);
        return p;
    }
    for (int l = 0; l < modelo_->rowCount(); ++l) p.push_back(modelo_->linha(l).cdProduto);
    return p;
}

}  // namespace brelmok::adjust
