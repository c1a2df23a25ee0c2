/*
 * Asks, for each counted line whose stock has since moved, which rule its new stock follows. Each
 * row holds a combo box, and those combos are the only place the choices are kept: the buttons for
 * all rows write to them and regras() reads them back. Row i stands for the i-th movement given,
 * so the rules come out in the caller's order. The movements and descriptions are read only during
 * construction. The caller should read the rules only after the dialog is accepted, since
 * cancelling does not reset them.
 */
#include "window/revisaomovimentos.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

namespace {
// The order must match the header labels set in the constructor, which are placed by position.
enum Coluna { ColCodigoR, ColProdutoR, ColContadoR, ColNaContagemR, ColAgoraR, ColMovimentoR, ColRegraR, kColunasR };
// Positions in each row's combo. They must follow the order of its addItems() call, because
// definirTodas() and regras() compare indexes, not texts.
const int kIndiceDiferenca = 0, kIndiceContagem = 1;
}  // namespace

TFrmEstoqueAlterado::TFrmEstoqueAlterado(const std::vector<MovimentoDesdeContagem>& movidos, const QStringList& descricoes,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrmEstoqueAlterado"));
    setWindowTitle(mensagens::kEstoqueAlterado);
    auto* explicacao = new QLabel(
        QStringLiteral("O estoque destes produtos mudou depois que foram contados (vendas ou entradas de outros programas). "
                       "\"%1\" desconta do contado o que se movimentou desde a contagem; \"%2\" grava o contado.")
            .arg(mensagens::kManterDiferenca, mensagens::kManterContagem),
        this);
    // Keeps the label from guessing a format, so the text is shown exactly as written.
    explicacao->setTextFormat(Qt::PlainText);
    explicacao->setWordWrap(true);

    // All rows exist from the start; setItem() and setCellWidget() need the row to be there.
    TblMovimentos = new QTableWidget(int(movidos.size()), kColunasR, this);
    TblMovimentos->setObjectName(QStringLiteral("TblMovimentos"));
    TblMovimentos->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Contado"),
                                              QStringLiteral("Na contagem"), QStringLiteral("Agora"),
                                              QStringLiteral("Movimento"), QStringLiteral("Regra")});
    TblMovimentos->verticalHeader()->hide();
    TblMovimentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblMovimentos->setSelectionMode(QAbstractItemView::NoSelection);
    for (int i = 0; i < int(movidos.size()); ++i) {
        const MovimentoDesdeContagem& m = movidos[size_t(i)];
        // The table takes ownership of each item it is given, so nothing here is deleted by hand.
        const auto celula = [&](int col, const QString& t, bool numero) {
            auto* it = new QTableWidgetItem(t);
            if (numero) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            TblMovimentos->setItem(i, col, it);
        };
        celula(ColCodigoR, QString::number(m.cdProduto), true);
        // A description list shorter than the movements leaves the cell empty instead of reading
        // past its end.
        celula(ColProdutoR, i < descricoes.size() ? descricoes[i] : QString(), false);
        celula(ColContadoR, formatarNumero(m.contado, kPadraoQuantidade), true);
        celula(ColNaContagemR, formatarNumero(m.naContagem, kPadraoQuantidade), true);
        celula(ColAgoraR, formatarNumero(m.agora, kPadraoQuantidade), true);
        // The stock now less the stock at the count, so sales show as negative: 8 now and 10 then
        // give -2.
        celula(ColMovimentoR, formatarNumero(m.agora - m.naContagem, kPadraoQuantidade), true);
        auto* regra = new QComboBox(TblMovimentos);
        regra->setObjectName(QStringLiteral("CbxRegra%1").arg(i));
        regra->addItems({mensagens::kManterDiferenca, mensagens::kManterContagem});
        // Every row starts by keeping the difference, so confirming untouched gives that rule for
        // all lines.
        regra->setCurrentIndex(kIndiceDiferenca);
        TblMovimentos->setCellWidget(i, ColRegraR, regra);
    }
    TblMovimentos->horizontalHeader()->setSectionResizeMode(ColProdutoR, QHeaderView::Stretch);
    // Done after the rows are filled, because it measures their contents; the product column still
    // stretches.
    TblMovimentos->resizeColumnsToContents();

    BtnManterDiferenca = new QPushButton(mensagens::kManterDiferenca, this);
    BtnManterDiferenca->setObjectName(QStringLiteral("BtnManterDiferenca"));
    BtnManterContagem = new QPushButton(mensagens::kManterContagem, this);
    BtnManterContagem->setObjectName(QStringLiteral("BtnManterContagem"));
    BtnConfirmarRevisao = new QPushButton(QStringLiteral("Confirmar"), this);
    BtnConfirmarRevisao->setObjectName(QStringLiteral("BtnConfirmarRevisao"));
    BtnConfirmarRevisao->setDefault(true);
    BtnCancelarRevisao = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelarRevisao->setObjectName(QStringLiteral("BtnCancelarRevisao"));
    // Without this a focused button would take Enter in place of "Confirmar", as dialog buttons do
    // by default.
    for (QPushButton* b : {BtnManterDiferenca, BtnManterContagem, BtnCancelarRevisao}) b->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtnManterDiferenca);
    botoes->addWidget(BtnManterContagem);
    botoes->addStretch();
    botoes->addWidget(BtnConfirmarRevisao);
    botoes->addWidget(BtnCancelarRevisao);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(explicacao);
    raiz->addWidget(TblMovimentos);
    raiz->addLayout(botoes);
    resize(760, 320);

    // These two only set the combos and leave the dialog open, so single rows can still be changed
    // before confirming.
    connect(BtnManterDiferenca, &QPushButton::clicked, this, [this] { definirTodas(RegraMovimento::ManterDiferenca); });
    connect(BtnManterContagem, &QPushButton::clicked, this, [this] { definirTodas(RegraMovimento::ManterContagem); });
    connect(BtnConfirmarRevisao, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelarRevisao, &QPushButton::clicked, this, &QDialog::reject);
}

// Overwrites every row, including those already chosen one by one.
void TFrmEstoqueAlterado::definirTodas(RegraMovimento r) {
    for (int i = 0; i < TblMovimentos->rowCount(); ++i)
        if (auto* c = qobject_cast<QComboBox*>(TblMovimentos->cellWidget(i, ColRegraR)))
            c->setCurrentIndex(r == RegraMovimento::ManterContagem ? kIndiceContagem : kIndiceDiferenca);
}

// Gives exactly one rule per row. Combo indexes 0, 1, 0 give difference, count, difference; a row
// without a combo would count as keeping the difference.
std::vector<RegraMovimento> TFrmEstoqueAlterado::regras() const {
    std::vector<RegraMovimento> r;
    for (int i = 0; i < TblMovimentos->rowCount(); ++i) {
        const auto* c = qobject_cast<const QComboBox*>(TblMovimentos->cellWidget(i, ColRegraR));
        r.push_back(c && c->currentIndex() == kIndiceContagem ? RegraMovimento::ManterContagem
                                                               : RegraMovimento::ManterDiferenca);
    }
    return r;
}

}  // namespace brelmok::adjust
