// The report pages of the main window: their lists and code fields, and
// "Imprimir", which previews the report of the page shown.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "adjust/cancelamento.h"
#include "common/filtroenter.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "window/listaconsulta.h"
#include "report/listasfiltro.h"
#include "report/previa.h"
#include "report/relajuste.h"
#include "report/relentsai.h"
#include "report/relestoque.h"

namespace brelmok::adjust {

namespace {


// The list entry the text names, as a lookup combo sees it: -1 when the text
// typed is no entry.
int entradaEscolhida(const QComboBox* c) {
    return c->currentText().isEmpty() ? -1 : c->findText(c->currentText(), Qt::MatchExactly);
}

// A choice as the page shows it: the group's caption and the item chosen.
std::pair<QString, QString> escolha(const common::GrupoOpcoes* g) {
    return {g->title().trimmed(), g->textoItem(g->itemIndex()).remove(QLatin1Char('&'))};
}

std::pair<QString, QString> escolha(QString rotulo, const QString& valor) {
    return {rotulo.remove(QLatin1Char('&')).trimmed(), valor.trimmed()};
}

}  // namespace

// Three signals with different reach are used: activated comes only from the user's own choice in
// the list, while currentTextChanged and currentIndexChanged also come when code changes the
// combo. The event filter goes on the same three fields that saidaPaginaRelatorio() tests for, so
// a field added to one needs the other too.
void TfrmSaida::ligarPaginasRelatorio() {
    ligar(BtnImprimir, &QPushButton::clicked, [this] { BtnImprimirClick(); });
    ligar(CBnmProduto, &QComboBox::activated, [this] { CBnmProdutoClick(); });
    ligar(CbxGrupo, &QComboBox::currentTextChanged, [this] { CbxGrupoChange(); });
    ligar(CbxSubGrupo, &QComboBox::currentTextChanged, [this] { CbxSubGrupoChange(); });
    ligar(CBxFornecedor, &QComboBox::currentIndexChanged, [this] { CBxFornecedorChange(); });
    for (QWidget* w : std::initializer_list<QWidget*>{cbCodigo, CbxGrupo, CbxSubGrupo}) w->installEventFilter(this);
}

// Runs the exit handler of the field given. True says only that the field is one of these three,
// whatever its handler did; false leaves any other object to the caller.
bool TfrmSaida::saidaPaginaRelatorio(QObject* alvo) {
    if (alvo == cbCodigo) {
        tratar([this] { cbCodigoExit(); });
        return true;
    }
    if (alvo == CbxGrupo) {
        tratar([this] { CbxGrupoExit(); });
        return true;
    }
    if (alvo == CbxSubGrupo) {
        tratar([this] { CbxSubGrupoExit(); });
        return true;
    }
    return false;
}

// A key of -1 means no product is chosen and empties the code field; any other key is written as
// its digits, so 152 gives "152".
void TfrmSaida::CBnmProdutoClick() {
    const qint64 chave = CBnmProduto->chave();
    if (chave == -1)
        cbCodigo->clear();
    else
        cbCodigo->setText(QString::number(chave));
}

// The way back from code to name. An empty code leaves the combo as it stands, and the spaces
// around the code go before it is turned into a key.
void TfrmSaida::cbCodigoExit() {
    const QString texto = cbCodigo->text().trimmed();
    if (texto.isEmpty()) return;
    CBnmProduto->setChave(relatorio::ListasFiltro::chaveProduto(texto));
}

// codigoGrupo() may return nothing, and then the code field keeps what it had, even if that
// belongs to an earlier text. CbxGrupoExit() settles such a leftover when the field is left.
void TfrmSaida::CbxGrupoChange() {
    if (const auto cd = filtros_->codigoGrupo(CbxGrupo->currentText(), entradaEscolhida(CbxGrupo) >= 0)) EdtCdGrupo->setText(*cd);
}

void TfrmSaida::CbxSubGrupoChange() {
    if (const auto cd = filtros_->codigoSubGrupo(CbxSubGrupo->currentText(), entradaEscolhida(CbxSubGrupo) >= 0))
        EdtSubGrupo->setText(*cd);
}

// Text that names no list entry loses its code here. Otherwise filtroEstoque() would pair the name
// typed with the code of another group.
void TfrmSaida::CbxGrupoExit() {
    if (entradaEscolhida(CbxGrupo) < 0 || EdtCdGrupo->text().isEmpty()) EdtCdGrupo->clear();
}

void TfrmSaida::CbxSubGrupoExit() {
    if (entradaEscolhida(CbxSubGrupo) < 0 || EdtSubGrupo->text().isEmpty()) EdtSubGrupo->clear();
}

// Unlike the two group fields, the code is overwritten at every change, and the test is on the
// current index, not on a search for the text.
void TfrmSaida::CBxFornecedorChange() {
    EdtCdFAb->setText(filtros_->codigoFornecedor(CBxFornecedor->currentText(), CBxFornecedor->currentIndex() >= 0));
}

// Carries each choice twice: as indexes, codes and names in the fields, and as caption and text
// pairs in 'escolhas'. A new filter on the page needs both.
relatorio::FiltroEstoque TfrmSaida::filtroEstoque() const {
    relatorio::FiltroEstoque f;
    f.ativos = rgAtivos->itemIndex();
    f.opcao = RadioGroup2->itemIndex();
    f.tipoItem = cbxTipoProdutoRelatorio->currentIndex();
    f.cdFabricante = EdtCdFAb->text();
    f.nmFabricante = CBxFornecedor->currentText();
    f.cdGrupo = EdtCdGrupo->text();
    f.nmGrupo = CbxGrupo->currentText();
    f.cdSubGrupo = EdtSubGrupo->text();
    f.nmSubGrupo = CbxSubGrupo->currentText();
    f.ordenar = RGOrdenar->itemIndex();
    f.mostrar = RGMostrar->itemIndex();
    // The box counts only where the installation's preset allows it; ticked without the preset, it
    // still gives false.
    f.ordemQtdEstoque = PresetsInstalacao::de(configuracao_).ordemQtdEstoque && CkBOrdemQtdEstoque->isChecked();
    f.escolhas = {escolha(rgAtivos), escolha(RadioGroup2), escolha(Label36->text(), cbxTipoProdutoRelatorio->currentText()),
                  escolha(Label31->text(), CBxFornecedor->currentText()), escolha(Label38->text(), CbxGrupo->currentText()),
                  escolha(Label39->text(), CbxSubGrupo->currentText()), escolha(RGOrdenar), escolha(RGMostrar)};
    // Listed only when on, so its absence from the choices means the usual order.
    if (f.ordemQtdEstoque) f.escolhas.push_back(escolha(CkBOrdemQtdEstoque->text(), QStringLiteral("Sim")));
    return f;
}

// The two dates travel only as 'inicio' and 'fim'; they are not repeated in 'escolhas'.
relatorio::FiltroMovimento TfrmSaida::filtroMovimento() const {
    relatorio::FiltroMovimento f;
    f.selecao = RDGSelecao->itemIndex();
    f.tipo = RDGTipo->itemIndex();
    f.lancamento = EdtLancamento->text();
    f.cdProduto = cbCodigo->text();
    f.nmProduto = CBnmProduto->currentText();
    f.tipoItem = cbxTipoProdutoRelatorio2->currentIndex();
    f.inicio = DTinicial->date();
    f.fim = DTfinal->date();
    f.escolhas = {escolha(RDGSelecao), escolha(RDGTipo)};
    if (!f.lancamento.trimmed().isEmpty()) f.escolhas.push_back(escolha(Label27->text(), f.lancamento));
    // An empty code and "-1" both stand for no product and add no line. A code "45" with the name
    // "Arroz" is listed as "45 - Arroz".
    if (const QString cd = f.cdProduto.trimmed(); !cd.isEmpty() && cd != QLatin1String("-1"))
        f.escolhas.push_back(escolha(LblGruProd->text(), cd + QStringLiteral(" - ") + f.nmProduto));
    f.escolhas.push_back(escolha(Label37->text(), cbxTipoProdutoRelatorio2->currentText()));
    return f;
}

void TfrmSaida::oferecerRelatorio(int numero) {
    const QString n = LancamentoAjuste::numeroTexto(numero);
    // Held until the method returns, so the Enter hook stays off through the question and the
    // preview alike.
    common::SemEnterTab semEnter(ganchoEnter);
    if (!ctx_.plataforma.pergunta(QStringLiteral("Imprimir o relatório do movimento do ajuste %1?").arg(n), this, {},
                                  plataforma::Botao::Nao))
        return;
    // The posting is done: a report that fails says so and leaves it posted.
    tratar([&] {
        relatorio::FiltroMovimento f;
        f.lancamento = n;
        // The day the header bears (the server's), not this machine's.
        QDate dia = CancelamentoAjuste(ctx_.conexao).dataDe(n);
        // With no valid date from the posting, the platform's current day stands in, so the filter
        // is never left without a period.
        if (!dia.isValid()) dia = ctx_.plataforma.agora().date();
        // The same day at both ends makes a period of one day.
        f.inicio = dia;
        f.fim = dia;
        f.escolhas = {escolha(Label27->text(), n)};
        relatorio::TFrmRelEntSai form(ctx_.conexao);
        form.preparar(f);
        form.abrir();
        relatorio::mostrarPrevia(form.QRMdRel(), ctx_.plataforma, this);
    });
}

// The page shown picks the form; a page with no report returns without a word. The forms share one
// base, so opening and previewing are written once, but preparar() takes something different in
// each and has to be called before the concrete type is given up.
void TfrmSaida::BtnImprimirClick() {
    QWidget* pagina = Pagecontrol->currentWidget();
    // Owns the form until the method ends, because the preview works on the report that belongs to
    // it.
    std::unique_ptr<relatorio::TFrmMdRel> form;
    if (pagina == TabSheet6) {
        auto f = std::make_unique<relatorio::TFrmRelEntSai>(ctx_.conexao);
        f->preparar(filtroMovimento());
        form = std::move(f);
    } else if (pagina == TabSheet4) {
        auto f = std::make_unique<relatorio::TFrmRelEstoque>(ctx_.conexao);
        f->preparar(filtroEstoque());
        form = std::move(f);
    } else if (pagina == TabSheet3) {
        auto f = std::make_unique<relatorio::TFrmAjuste>(ctx_.conexao);
        f->preparar(DateTimePicker1->date());
        form = std::move(f);
    } else {
        return;
    }
    // An error opening the data ends here, before any preview.
    form->abrir();
    common::SemEnterTab semEnter(ganchoEnter);
    relatorio::mostrarPrevia(form->QRMdRel(), ctx_.plataforma, this);
}

}  // namespace brelmok::adjust
