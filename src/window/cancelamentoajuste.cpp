#include "window/cancelamentoajuste.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "adjust/regrasentrada.h"
#include "db/erro.h"
#include "platform/plataforma.h"
#include "window/natela.h"

namespace brelmok::adjust {

namespace {
QString quantidade(double v) { return formatarNumero(v, kPadraoQuantidade); }
QString comSinal(double v) { return v > 0 ? QLatin1Char('+') + quantidade(v) : quantidade(v); }

QTableWidget* tabela(QWidget* pai, const char* nome, const QStringList& titulos) {
    auto* t = new QTableWidget(0, int(titulos.size()), pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(titulos);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

void celula(QTableWidget* t, int l, int c, const QString& texto, bool numero) {
    auto* it = new QTableWidgetItem(texto);
    if (numero) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(l, c, it);
}
}  // namespace

TFrmCancelarAjuste::TFrmCancelarAjuste(CancelamentoAjuste& modelo, plataforma::Plataforma& plataforma,
                                       const common::TabelaPermissoes& direitos, qint64 operador, const QString& bloqEstqNegativo,
                                       QWidget* parent)
    : QDialog(parent),
      modelo_(modelo),
      plataforma_(plataforma),
      direitos_(direitos),
      operador_(operador),
      bloqEstqNegativo_(bloqEstqNegativo) {
    setObjectName(QStringLiteral("FrmCancelarAjuste"));
    setWindowTitle(QStringLiteral("Cancelar Ajuste"));
    EdtNumeroAjuste = new QLineEdit(this);
    EdtNumeroAjuste->setObjectName(QStringLiteral("EdtNumeroAjuste"));
    EdtNumeroAjuste->setMaxLength(6);
    EdtNumeroAjuste->setMaximumWidth(110);
    BtnVerAjuste = new QPushButton(QStringLiteral("&Ver"), this);
    BtnVerAjuste->setObjectName(QStringLiteral("BtnVerAjuste"));
    BtnVerAjuste->setAutoDefault(false);
    TblAjustes = tabela(this, "TblAjustes",
                        {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("Operador"),
                         QStringLiteral("Linhas"), QStringLiteral("Valor R$"), QStringLiteral("Situação")});
    TblItensCancelamento =
        tabela(this, "TblItensCancelamento",
               {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Ajuste Estoque"),
                QStringLiteral("Ajuste Pedido"), QStringLiteral("Estoque hoje"), QStringLiteral("Pedido hoje"),
                QStringLiteral("Estoque depois"), QStringLiteral("Pedido depois")});
    TblItensCancelamento->setSelectionMode(QAbstractItemView::NoSelection);
    TblAjustes->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    LblSituacaoCancelamento = new QLabel(this);
    LblSituacaoCancelamento->setObjectName(QStringLiteral("LblSituacaoCancelamento"));
    LblSituacaoCancelamento->setWordWrap(true);
    LblSituacaoCancelamento->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    BtnConfirmarCancelamento = new QPushButton(QStringLiteral("Cancelar &ajuste"), this);
    BtnConfirmarCancelamento->setObjectName(QStringLiteral("BtnConfirmarCancelamento"));
    BtnConfirmarCancelamento->setEnabled(false);
    BtnConfirmarCancelamento->setAutoDefault(false);
    BtnFecharCancelamento = new QPushButton(QStringLiteral("&Fechar"), this);
    BtnFecharCancelamento->setObjectName(QStringLiteral("BtnFecharCancelamento"));
    BtnFecharCancelamento->setAutoDefault(false);

    auto* numero = new QHBoxLayout;
    numero->addWidget(new QLabel(QStringLiteral("Número do ajuste:"), this));
    numero->addWidget(EdtNumeroAjuste);
    numero->addWidget(BtnVerAjuste);
    numero->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnConfirmarCancelamento);
    botoes->addWidget(BtnFecharCancelamento);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(numero);
    raiz->addWidget(new QLabel(QStringLiteral("Ajustes dos últimos %1 dias:").arg(kDias), this));
    raiz->addWidget(TblAjustes, 1);
    raiz->addWidget(new QLabel(QStringLiteral("O que o cancelamento faz com o estoque de hoje:"), this));
    raiz->addWidget(TblItensCancelamento, 2);
    raiz->addWidget(LblSituacaoCancelamento);
    raiz->addLayout(botoes);
    redimensionarNaTela(*this, QSize(940, 620));

    connect(EdtNumeroAjuste, &QLineEdit::returnPressed, this, [this] { mostrarAjuste(); });
    connect(BtnVerAjuste, &QPushButton::clicked, this, [this] { mostrarAjuste(); });
    connect(TblAjustes, &QTableWidget::itemSelectionChanged, this, [this] {
        const int l = TblAjustes->currentRow();
        if (l < 0 || l >= int(lista_.size())) return;
        EdtNumeroAjuste->setText(lista_[size_t(l)].numero);
        mostrarAjuste();
    });
    connect(BtnConfirmarCancelamento, &QPushButton::clicked, this, [this] { cancelarAjuste(); });
    connect(BtnFecharCancelamento, &QPushButton::clicked, this, &QDialog::reject);
    EdtNumeroAjuste->setFocus();
}

void TFrmCancelarAjuste::carregarLista() {
    try {
        lista_ = modelo_.recentes(kDias);
    } catch (const db::ErroBanco& e) {
        plataforma_.relatarErro(e.mensagem(), this);
        lista_.clear();
    }
    const QSignalBlocker semSinal(TblAjustes);
    TblAjustes->setRowCount(int(lista_.size()));
    for (int l = 0; l < int(lista_.size()); ++l) {
        const AjusteLancado& a = lista_[size_t(l)];
        celula(TblAjustes, l, 0, a.numero, true);
        celula(TblAjustes, l, 1, a.data.toString(QStringLiteral("dd/MM/yyyy")), false);
        celula(TblAjustes, l, 2, descricaoMovimento(a.codigo, a.flag), false);
        celula(TblAjustes, l, 3, a.nomeOperador.isEmpty() ? QString::number(a.operador) : a.nomeOperador, false);
        celula(TblAjustes, l, 4, QString::number(a.linhas), true);
        celula(TblAjustes, l, 5, formatarNumero(a.valor, kPadraoDinheiro), true);
        celula(TblAjustes, l, 6, a.cancelado ? QStringLiteral("Cancelado") : QString(), false);
    }
    for (int c = 0; c < 6; ++c) TblAjustes->resizeColumnToContents(c);
}

void TFrmCancelarAjuste::mostrarAjuste() {
    TblItensCancelamento->setRowCount(0);
    BtnConfirmarCancelamento->setEnabled(false);
    ResultadoCancelamento recusa;
    PlanoCancelamento p;
    try {
        p = modelo_.ler(EdtNumeroAjuste->text(), &recusa);
    } catch (const db::ErroBanco& e) {
        plataforma_.relatarErro(e.mensagem(), this);
        return;
    }
    const bool pode = recusa.situacao == ResultadoCancelamento::Situacao::Cancelado;
    // Cancelled already: there is no "after" to show.
    const bool semDepois = p.ajuste.cancelado;
    LblSituacaoCancelamento->setText(pode ? QString() : recusa.mensagem);
    TblItensCancelamento->setRowCount(int(p.itens.size()));
    for (int l = 0; l < int(p.itens.size()); ++l) {
        const ItemCancelamento& i = p.itens[size_t(l)];
        celula(TblItensCancelamento, l, 0, QString::number(i.cdProduto), true);
        celula(TblItensCancelamento, l, 1,
               i.produtoExiste ? i.descricao : QStringLiteral("(excluído do cadastro)"), false);
        celula(TblItensCancelamento, l, 2, comSinal(i.vlPis), true);
        celula(TblItensCancelamento, l, 3, comSinal(i.nrQtd), true);
        celula(TblItensCancelamento, l, 4, quantidade(i.estoqueAgora), true);
        celula(TblItensCancelamento, l, 5, quantidade(i.pedidoAgora), true);
        celula(TblItensCancelamento, l, 6, semDepois ? QString() : quantidade(i.estoqueDepois()), true);
        celula(TblItensCancelamento, l, 7, semDepois ? QString() : quantidade(i.pedidoDepois()), true);
    }
    TblItensCancelamento->resizeColumnsToContents();
    TblItensCancelamento->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    BtnConfirmarCancelamento->setEnabled(pode && !p.itens.empty());
}

void TFrmCancelarAjuste::cancelarAjuste() {
    const QString numero = CancelamentoAjuste::numeroDe(EdtNumeroAjuste->text());
    if (!plataforma_.pergunta(QStringLiteral("Cancelar o ajuste %1? O estoque de cada produto volta pelo que este ajuste "
                                             "mudou; as vendas feitas desde então continuam descontadas.")
                                  .arg(numero.isEmpty() ? EdtNumeroAjuste->text().trimmed() : numero),
                              this, {}, plataforma::Botao::Nao))
        return;
    const ResultadoCancelamento r = modelo_.cancelar(EdtNumeroAjuste->text(), operador_, direitos_, bloqEstqNegativo_);
    if (r.situacao == ResultadoCancelamento::Situacao::Cancelado)
        plataforma_.informacao(r.mensagem, this);
    else
        plataforma_.erro(r.mensagem, this);
    carregarLista();
    mostrarAjuste();
}

}  // namespace brelmok::adjust
