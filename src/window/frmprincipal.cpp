#include "window/frmprincipal.h"
#include "window/aprovacaoajuste.h"
#include "window/cancelamentoajuste.h"
#include "window/natela.h"
#include "adjust/cancelamento.h"
#include "window/revisaobalanco.h"
#include "window/revisaomovimentos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QHostAddress>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "access/pedesenh.h"
#include "common/configuracaoestacao.h"
#include "common/contexto.h"
#include "common/filtroenter.h"
#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "db/erro.h"
#include "entry/entradaitem.h"
#include "search/frmbuscaproduto.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "db/conexao.h"
#include "journal/diariodoajuste.h"
#include "window/telacontagem.h"
#include "report/listasfiltro.h"
#include "adjust/lancamento.h"
#include "window/listaconsulta.h"
#include "adjust/listasprodutos.h"
#include "adjust/operador.h"
#include "platform/plataforma.h"
#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

namespace {

// QLineEdit lays its text out again even when it is unchanged; an import
// shows thousands of products one after another.
void mudarTexto(QLineEdit* e, const QString& t) {
    if (e->text() != t || e->hasSelectedText()) e->setText(t);
}

// "<<Todos>>" appended and chosen; the code field beside the list emptied.
void comTodos(QComboBox* lista, QLineEdit* codigo) {
    const QSignalBlocker b(lista);
    lista->addItem(TfrmSaida::kTodos);
    lista->setCurrentIndex(lista->count() - 1);
    codigo->clear();
}

}  // namespace

// The login dialog's view of the window.
class TfrmSaida::Login : public access::JanelaLogin {
public:
    explicit Login(TfrmSaida& j) : j_(j) {}
    QWidget* janela() override { return &j_; }
    int& vqtd() override { return j_.vqtd; }
    void setJanelaHabilitada(bool h) override { j_.setEnabled(h); }
    void UltimoLancamento() override { j_.UltimoLancamento(); }
    void setCredenciais(const QString& usuario, const QString& senha) override {
        j_.edtUsuario->setEditText(usuario.toUpper());  // the field keeps capitals
        j_.EdtSenha->setText(senha);
    }
    void EdtSenhaExit() override { j_.EdtSenhaExit(); }
    void setLogin(const QString& usuarioMaiusculo) override { j_.edtLogin->setText(usuarioMaiusculo); }
    QString usuarioAtual() const override { return j_.edtUsuario->currentText(); }
    void solicitarFechamento() override { j_.close(); }
    common::GanchoEnter* ganchoEnter() override { return j_.ganchoEnter; }

private:
    TfrmSaida& j_;
};

TfrmSaida::TfrmSaida(common::Contexto& contexto, QWidget* parent)
    : QMainWindow(parent),
      ADOQuery1(contexto.conexao),
      ADOQryNome(contexto.conexao),
      ADOQryUltimo(contexto.conexao),
      ctx_(contexto),
      listas_(std::make_unique<ListasProdutos>(contexto.conexao)),
      janelaLogin_(std::make_unique<Login>(*this)) {
    setObjectName(QStringLiteral("frmSaida"));
    setWindowTitle(QString::fromUtf8(kLegendaDesenho));
    ganchoEnter = new common::GanchoEnter(this);
    ganchoEnter->setObjectName(QStringLiteral("ganchoEnter"));
    buscaProduto = [](TfrmSaida& f) {
        return TBuscaObjeto::BuscaProduto(f.ctx_, f.CodigoOperador, QString(), false, &f, f.contagemCega());
    };
    // Single border with system menu and minimise button; the size fits a
    // 1280 x 800 screen.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    filtros_ = std::make_unique<relatorio::ListasFiltro>(contexto.conexao);
    ajuste_ = std::make_unique<AjusteEmCurso>(contexto.conexao);
    // A line's count moment on the clock the journal stamps its records with.
    ajuste_->setRelogio([this] { return ctx_.plataforma.agora().toMSecsSinceEpoch(); });
    procura_ = std::make_unique<ProcuraProduto>(contexto.conexao, *listas_);
    procura_->copiarPrecoVenda = [this] { return ChkImpressora->isChecked(); };
    // Only a product the screen's lookup list holds becomes a line.
    ajuste_->setNaLista([this](qint64 cd) { return procura_->naLista(cd); });
    montarTela();
    // The name lists read the database a page at a time, as they are shown.
    dblDescricao->ligar(
        [this](const QString& prefixo, const std::optional<NomeDaLista>& depois, int limite) {
            return listas_->nomes(ListasProdutos::Lista::Descricao, prefixo, depois, limite);
        },
        [this](qint64 cd) { return listas_->nomeNaDescricao(cd); });
    CBnmProduto->ligar(
        [this](const QString& prefixo, const std::optional<NomeDaLista>& depois, int limite) {
            return listas_->nomes(ListasProdutos::Lista::Relatorio, prefixo, depois, limite);
        },
        [this](qint64 cd) { return listas_->nomeNaLista(ListasProdutos::Lista::Relatorio, cd); });
    for (ListaConsulta* l : {dblDescricao, CBnmProduto})
        l->protegido = [this](const std::function<void()>& f) { tratar(f); };
    entrada_ = std::make_unique<EntradaItem>(*ajuste_, contexto.plataforma);
    entrada_->setDono(this);
    TelaContagem::Controles tc;
    tc.codigo = EdtCodigo;
    tc.grade = SgDados;
    tc.leitura = LblEtiqueta;
    tc.situacao = LblContagemPorLeitura;
    tc.multiplicador = LblMultiplicador;
    tc.painel = PnlImportacao;
    tc.lista = MemoImportacao;
    tc.comprimentoQuantidade = EdtQtd->maxLength();
    tc.gancho = ganchoEnter;
    tela_ = new TelaContagem(tc, *ajuste_, *procura_, contexto.plataforma, this);
    tmrTotais_ = new QTimer(this);
    tmrTotais_->setSingleShot(true);
    tmrTotais_->setInterval(TelaContagem::kIntervalo);
    connect(tmrTotais_, &QTimer::timeout, this, [this] { tratar([this] { mostrarTotais(); }); });
    tela_->ativa = [this] { return contagemPorLeituraAtiva(); };
    tela_->aoLerTeclas = [this](const QString& lido) { EdtCodigoKeyPress(Qt::Key_Return, lido); };
    tela_->habilitados = [this] {
        CamposEntrada c;
        c.custoHabilitado = EdtValorCusto->isEnabled();
        c.vendaHabilitada = EdtValorVenda->isEnabled();
        c.referenciaHabilitada = EdtReferencia->isEnabled();
        c.barrasHabilitado = edtCodigoBarras->isEnabled();
        return c;
    };
    tela_->formatoQuantidade = [this] { return entrada_->formatoQuantidade(); };
    tela_->aoMostrar = [this](int linha) { mostrarLinhaLida(linha); };
    diario_ = new DiarioDoAjuste(*ajuste_, *procura_, contexto.conexao, contexto.plataforma, this);
    diario_->setDono(this, ganchoEnter);
    ligarEventos();
    // Laid out by its layouts: resizable and maximisable, never below what
    // the layouts need (within a 1024x768 screen); the grid takes the room.
    redimensionarNaTela(*this, QSize(1260, 740));
    // The file dialogs start in the operator's home folder.
    for (plataforma::FiltroArquivo* d : {&SaveDialog1, &OpenDialog1}) {
        d->filtro = QStringLiteral("Arquivo Texto (*.txt)|*.txt");
        d->pastaInicial = QDir::homePath();
    }
    SaveDialog1.nomeInicial = QStringLiteral("produtos.txt");
}

TfrmSaida::~TfrmSaida() {
    delete diario_;
    SgDados->setModel(nullptr);  // the lines go with ajuste_, before the grid
    if (login_) delete login_.data();
}

access::JanelaLogin& TfrmSaida::janelaLogin() { return *janelaLogin_; }

void TfrmSaida::ligarEventos() {
    ligar(Pagecontrol, &QTabWidget::currentChanged, [this] { PagecontrolChange(); });
    ligar(AtualizaProdutos1, &QAction::triggered, [this] { AtualizaProdutos1Click(); });
    ligar(AjudaTeclas, &QAction::triggered, [this] {
        common::SemEnterTab semEnter(ganchoEnter);
        ctx_.plataforma.informacao(textoTeclas(), this, QStringLiteral("Teclas"));
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
    for (QWidget* w : std::initializer_list<QWidget*>{SgDados, dblDescricao, RgBalanco, RGAjustar, RGTipo, Pagecontrol}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PopupMenu1->popup(w->mapToGlobal(p)); });
    }

    // Esc anywhere in the window presses "Sair".
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("AtalhoSair"));
    esc->setContext(Qt::WindowShortcut);
    // Not while a dialog of its own is open: without a window manager the
    // keyboard may still reach this window, and Esc there closes the dialog.
    // An open drop-down or a cell being edited takes the Esc for itself.
    connect(esc, &QShortcut::activated, this, [this] {
        if (QApplication::activeModalWidget()) return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        // A cell's editor lives on its view's viewport.
        QWidget* foco = QApplication::focusWidget();
        QWidget* pai = foco ? foco->parentWidget() : nullptr;
        auto* vista = pai ? qobject_cast<QAbstractItemView*>(pai->parentWidget()) : nullptr;
        if (vista && pai == vista->viewport()) {
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(foco, &tecla);
            return;
        }
        BtnSair->click();
    });
    ligar(BtnSair, &QPushButton::clicked, [this] { BtnSairClick(); });
    ligar(BtnCancelar, &QPushButton::clicked, [this] { BtnCancelarClick(); });
    ligar(BtnConfirmar, &QPushButton::clicked, [this] { BtnConfirmarClick(); });
    ligar(btnLogoff, &QToolButton::clicked, [this] { btnLogoffClick(); });
    ligar(btnAtualizarProdutos, &QPushButton::clicked, [this] { montarListasProdutos(); });
    ligar(BtnGerarTexto, &QPushButton::clicked, [this] { BtnGerarTextoClick(); });
    ligar(BtnCancelarAjuste, &QPushButton::clicked, [this] { BtnCancelarAjusteClick(); });
    ligar(BtnEquipe, &QPushButton::clicked, [this] { BtnEquipeClick(); });
    ligar(btnImportarTexto, &QPushButton::clicked, [this] { btnImportarTextoClick(); });
    ligarPainelImportacao();
    ligarPaginasRelatorio();
    diario_->aplicarEscolhas = [this](const diario::Estado& e) {
        // The choices through their own handling (the grid is empty: nothing
        // is asked), then the options.
        if (e.temEscolhas) {
            if (e.RgBalanco >= 0) RgBalanco->setItemIndex(e.RgBalanco);
            if (e.RGAjustar >= 0) RGAjustar->setItemIndex(e.RGAjustar);
            if (e.RGTipo >= 0 && RGTipo->isVisibleTo(this)) RGTipo->setItemIndex(e.RGTipo);
        }
        if (e.temOpcoes) {
            ChBVlCusto->setChecked(e.opcoes & 1);
            ChBvlVenda->setChecked(e.opcoes & 2);
            CkbReferencia->setChecked(e.opcoes & 4);
            CkbCodigoBarras->setChecked(e.opcoes & 8);
        }
    };
    // Whatever sets a choice, the adjustment follows it.
    for (common::GrupoOpcoes* g : {RgBalanco, RGAjustar, RGTipo})
        connect(g, &common::GrupoOpcoes::itemIndexAlterado, this, [this] { sincronizarEscolhas(); });
    ligar(ChkBxProdutoAtivos, &QCheckBox::toggled, [this] { montarListasProdutos(); });
    ligar(cbxTipoProdutoRelatorio2, &QComboBox::currentIndexChanged, [this] { filtrarProdutosRelatorio(); });
    ligar(RgBalanco, &common::GrupoOpcoes::itemIndexAlterado, [this] { RgBalancoClick(); });
    ligar(RGAjustar, &common::GrupoOpcoes::itemIndexAlterado, [this] { RGAjustarClick(); });
    ligar(RGTipo, &common::GrupoOpcoes::itemIndexAlterado, [this] { RGTipoClick(); });

    common::FiltroTeclaDecimal::instalar(EdtQtd, ctx_.plataforma);
    common::FiltroTeclaDecimal::instalar(EdtValorCusto, ctx_.plataforma);
    common::FiltroTeclaDecimal::instalar(EdtValorVenda, ctx_.plataforma);
    common::FiltroTeclaInteiro::instalar(cbCodigo, ctx_.plataforma);

    // Item entry. The Enter hook follows each Enter with a Tab, so leaving a
    // field (focus-out) is the one trigger of the exits.
    EdtCodigo->installEventFilter(this);
    for (QLineEdit* e : {EdtQtd, EdtValorCusto, EdtValorVenda, EdtReferencia, edtCodigoBarras}) e->installEventFilter(this);
    ligar(dblDescricao, &QComboBox::activated, [this](int linha) { dblDescricaoClick(linha); });
    ligar(SgDados, &QTableView::doubleClicked, [this](const QModelIndex& i) { SgDadosDblClick(i.row()); });
    SgDados->installEventFilter(this);  // Delete removes the selected line
    SgDados->viewport()->installEventFilter(this);  // the description's width follows the grid's
    connect(ItensAjuste1, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& i) { acompanharGrade(i.row()); });
    connect(ItensAjuste1, &QAbstractItemModel::modelReset, this, [this] { acompanharGrade(-1); });
    connect(ItensAjuste1, &QAbstractItemModel::rowsRemoved, this, [this] { acompanharGrade(-1); });
    for (QCheckBox* c : {ChBVlCusto, ChBvlVenda, ChkImpressora, CkbReferencia, CkbCodigoBarras})
        ligar(c, &QCheckBox::toggled, [this] { habilitarOpcoes(); });
    // The choices as built: what a refused change returns to.
    balancoLembrado_ = RgBalanco->itemIndex();
    alterarLembrado_ = RGAjustar->itemIndex();
    tipoLembrado_ = RGTipo->itemIndex();
}

// ---------------------------------------------------------------- creation

bool TfrmSaida::FormCreate(const ConfiguracaoLocal& local) {
    const QScopedValueRollback criando(criando_, true);
    try {
        // 1. Hidden user list of the login hand-over.
        preencherUsuarios();
        // 2. Configuration row and reference mode.
        configuracao_ = ConfiguracaoPrograma::ler(listas_->ADOQryProcura(), local);
        procura_->setConfiguracao(configuracao_);
        ajuste_->setBloqEstqNegativo(configuracao_.bloqEstqNegativo);
        entrada_->setModoReferencia(configuracao_.modoReferencia == QLatin1String("S"));
        entrada_->formatoCasasDecimais(configuracao_.casasQtd.toInt());
        ItensAjuste1->setPadraoQuantidade(entrada_->formatoQuantidade());
        tela_->configurada = configuracao_.contagemPorLeitura;
        tela_->atualizar();
        // A label setting that does not parse reads no labels, and says why.
        if (!configuracao_.erroEtiquetas.isEmpty()) ctx_.plataforma.erro(configuracao_.erroEtiquetas, this);
        // An approval limit that does not read asks approval of everything, and says so.
        if (!configuracao_.erroLimiteAprovacao.isEmpty()) ctx_.plataforma.erro(configuracao_.erroLimiteAprovacao, this);
        aplicarContagemCega();
        // 3-4. Installation presets of the first page; print option.
        const PresetsInstalacao p = PresetsInstalacao::de(configuracao_);
        GroupBox1->setVisible(p.atualizarCodigoBarras);
        CkbCodigoBarras->setVisible(p.atualizarCodigoBarras);
        for (QCheckBox* c : {ChBVlCusto, ChBvlVenda, ChkImpressora, CkbReferencia}) c->setVisible(p.atualizarCadastro);
        if (p.semImpressao) {
            ChkImpressora->setVisible(false);
            Pagecontrol->setTabVisible(Pagecontrol->indexOf(TabSheet2), false);
            Pagecontrol->setTabVisible(Pagecontrol->indexOf(TabSheet3), false);
        }
        // 5. Date of the daily report; the first page.
        const QDate hoje = ctx_.plataforma.agora().date();
        DateTimePicker1->setDate(hoje);
        Pagecontrol->setCurrentWidget(TabSheet1);
        // 6. Enter moves to the next field.
        ganchoEnter->ProcessaMsg();
        // 7. Next adjustment number.
        UltimoLancamento();
        // 8. Product lists.
        montarListasProdutos();
        // 9. Lookup lists.
        preencherListasConsulta();
        // 10. Grid titles.
        titulosGrade();
        // 11. Period of the adjustments report.
        DTinicial->setDate(hoje);
        DTfinal->setDate(hoje);
        // 12. DELTORIMA, exactly as stored.
        if (p.estoquePedido) {
            RGAjustar->setItemIndex(2);
            Label11->setVisible(false);
            LblEstoque->setVisible(false);
        }
        // 13. Locked first page.
        if (p.primeiraPaginaTravada) {
            RGAjustar->setItemIndex(2);
            RGTipo->setItemIndex(0);
            RgBalanco->setItemIndex(1);
            for (common::GrupoOpcoes* g : {RGAjustar, RGTipo, RgBalanco}) g->setEnabled(false);
            for (int i = 1; i < Pagecontrol->count(); ++i) Pagecontrol->setTabVisible(i, false);
        }
        // 14. Stock ordering of the stock report.
        CkBOrdemQtdEstoque->setVisible(p.ordemQtdEstoque);
        return true;
    } catch (const db::ErroBanco& e) {
        ctx_.plataforma.relatarErro(e.mensagem(), this);
    } catch (const std::exception& e) {
        ctx_.plataforma.relatarErro(QString::fromUtf8(e.what()), this);
    }
    return false;
}

void TfrmSaida::preencherUsuarios() {
    ADOQuery1.setSql(QStringLiteral("select dsnome from senha WITH (NOLOCK) order by dsnome "));
    common::PreencheLista(ADOQuery1, edtUsuario);
}

void TfrmSaida::preencherListasConsulta() {
    ADOQryNome.setSql(ConfirmacaoOperador::sqlNomes());
    common::PreencheLista(ADOQryNome, CBnmFuncio);

    common::PreencheLista(filtros_->QryGrupo(), CbxGrupo);
    comTodos(CbxGrupo, EdtCdGrupo);
    common::PreencheLista(filtros_->QrySubGrupo(), CbxSubGrupo);
    comTodos(CbxSubGrupo, EdtSubGrupo);
    common::PreencheLista(filtros_->ADOQryCombFone(), CBxFornecedor);
    comTodos(CBxFornecedor, EdtCdFAb);
}

void TfrmSaida::titulosGrade() {
    // The titles are the model's header; here they get their widths: every
    // column as wide as its title or its usual content, the description the rest.
    QHeaderView* h = SgDados->horizontalHeader();
    const QFontMetrics fm(h->font());
    const char* conteudo[] = {"000000", "",        "00000,000", "0000,00",   "0000,00",   "T00",
                              "000,00", "0000,00", "REF-00000", "00000,000", "00000,000", "0000000000000"};
    for (int c = 0; c < 12; ++c) {
        const QString titulo = SgDados->model()->headerData(c, Qt::Horizontal).toString();
        const int largura = qMax(fm.horizontalAdvance(titulo), fm.horizontalAdvance(QString::fromLatin1(conteudo[c])));
        h->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (c != 1) SgDados->setColumnWidth(c, largura + 16);
    }
}

QString TfrmSaida::arquivoJanela() const { return QDir(ctx_.plataforma.pastaDados()).filePath(QStringLiteral("janela.ini")); }

void TfrmSaida::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (mostrada_) return;
    mostrada_ = true;
    // Where this workstation's operator left it; the first time, centred.
    const QByteArray geometria = QSettings(arquivoJanela(), QSettings::IniFormat).value(QStringLiteral("principal/geometria")).toByteArray();
    if (geometria.isEmpty() || !restoreGeometry(geometria)) {
        if (QScreen* tela = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(tela->availableGeometry().center());
            move(r.topLeft());
        }
    }
    tratar([this] { FormShow(); });
}

void TfrmSaida::FormShow() {
    // The "Balanço" handling once, for the choice the presets left.
    RgBalancoClick();
}

// ---------------------------------------------------------------- choices

// A change of choice with lines in the grid asks first; No puts the choice
// back (without running this handling again) and keeps the lines. A change
// that goes on clears the page, lines or not. Returns false when the change
// was undone.
bool TfrmSaida::trocarEscolha(common::GrupoOpcoes* grupo, int& lembrado) {
    if (restaurando_) return false;
    const int anterior = lembrado;
    lembrado = grupo->itemIndex();
    if (anterior == -1 || anterior == grupo->itemIndex()) return true;
    if (!entrada_->confirmarAlteracaoOpcoes()) {
        const QScopedValueRollback r(restaurando_, true);
        grupo->setItemIndex(anterior);
        lembrado = anterior;
        return false;
    }
    // A change made by another change's handling ("Sim" sets "Somar"), or by
    // the presets of a fresh screen, finds the page already clear.
    if (criando_ || trocando_) return true;
    const QScopedValueRollback t(trocando_, true);
    // The other groups keep their choices through the clearing.
    const int b = RgBalanco->itemIndex(), a = RGAjustar->itemIndex(), tp = RGTipo->itemIndex();
    // The choice is made: a failure to rebuild the lists is shown and the
    // choice's own handling still runs.
    tratar([this] { limparTela(); });
    const QScopedValueRollback r(restaurando_, true);
    if (grupo != RgBalanco) RgBalanco->setItemIndex(b);
    if (grupo != RGAjustar) RGAjustar->setItemIndex(a);
    if (grupo != RGTipo) RGTipo->setItemIndex(tp);
    return true;
}

void TfrmSaida::RgBalancoClick() {
    if (!trocarEscolha(RgBalanco, balancoLembrado_)) return;
    const QScopedValueRollback t(trocando_, true);
    if (RgBalanco->itemIndex() == kBalancoSim) {
        // No lines are left to confirm: a change from "Subtrair" runs the
        // "Tipo" handling, which recomputes the print option.
        RGTipo->setItemIndex(kTipoSomar);
        RGTipo->setVisible(false);
        Label35->setVisible(false);
    } else {
        RGTipo->setVisible(true);
        Label35->setVisible(true);
    }
    Label33->setText(textoLabel33(RgBalanco->itemIndex()));
    tela_->atualizar();
    sincronizarEscolhas();
    if (!contagemPorLeituraAtiva()) encerrarEquipe(true);
    atualizarBotaoEquipe();
}

void TfrmSaida::RGAjustarClick() {
    if (!trocarEscolha(RGAjustar, alterarLembrado_)) return;
    Label34->setText(textoLabel34(RGAjustar->itemIndex()));
    atualizarImpressora();
    UltimoLancamento();
    sincronizarEscolhas();
}

void TfrmSaida::RGTipoClick() {
    if (!trocarEscolha(RGTipo, tipoLembrado_)) return;
    sincronizarEscolhas();
    atualizarImpressora();
    if (!RGTipo->isVisibleTo(this)) return;
    Label35->setVisible(true);
    Label35->setText(textoLabel35(RGTipo->itemIndex()));
}

void TfrmSaida::atualizarImpressora() {
    const EstadoImpressora e = atualizarOpcaoImpressora(configuracao_.mostra, RGAjustar->itemIndex(), RGTipo->itemIndex());
    // Only hides: whether the option is offered at all is the installation's.
    if (!e.visivel) ChkImpressora->setVisible(false);
    ChkImpressora->setEnabled(e.habilitada);
    ChkImpressora->setChecked(e.marcada);
    habilitarOpcoes();
}

void TfrmSaida::habilitarOpcoes() {
    EdtValorCusto->setEnabled(ChBVlCusto->isChecked());
    Label32->setVisible(ChBVlCusto->isChecked());
    lblPrecoCompra->setVisible(ChBVlCusto->isChecked());
    EdtValorVenda->setEnabled(ChBvlVenda->isChecked() || ChkImpressora->isChecked());
    EdtReferencia->setEnabled(CkbReferencia->isChecked());
    edtCodigoBarras->setEnabled(CkbCodigoBarras->isChecked());
    ajuste_->setOpcoes(opcoes());
}

void TfrmSaida::sincronizarEscolhas() { ajuste_->setEscolhas(escolhas()); }

// ---------------------------------------------------------------- lists

void TfrmSaida::montarListasProdutos() {
    listas_->montar(ChkBxProdutoAtivos->isChecked());
    recarregarListasNaTela();
    EdtCodigo->clear();
    dblDescricao->setChave(-1);
}

void TfrmSaida::recarregarListasNaTela() {
    dblDescricao->recarregar();
    CBnmProduto->recarregar();
}

void TfrmSaida::filtrarProdutosRelatorio() {
    listas_->filtrarRelatorio(cbxTipoProdutoRelatorio2->currentIndex());
    CBnmProduto->recarregar();
}

void TfrmSaida::AtualizaProdutos1Click() {
    const qint64 escolhido = dblDescricao->chave();
    listas_->reabrir();
    dblDescricao->recarregar();
    dblDescricao->setChave(escolhido);
}

// ---------------------------------------------------------------- pages

void TfrmSaida::PagecontrolChange() {
    const bool primeira = Pagecontrol->currentWidget() == TabSheet1;
    BtnLista->setEnabled(false);
    BtnImprimir->setEnabled(!primeira);
    BtnCancelar->setEnabled(primeira);
    BtnConfirmar->setEnabled(primeira);
    // Its own Alt key: Alt+C is "Cancelar"'s, and two buttons on one key
    // would only move the focus between them.
    if (primeira) BtnConfirmar->setText(QStringLiteral("Con&firmar"));
}

void TfrmSaida::limparTela() {
    if (Pagecontrol->currentWidget() == TabSheet1) {
        // Nothing of the count left to show: the grid is emptied below. The
        // refused scans stay listed.
        tela_->limpar();
        produtoMostrado_ = -1;
        lidoMostrado_ = -1;
        codigoMostrado_.clear();
        ajuste_->limpar();
        dblDescricao->setChave(-1);
        EdtCodigo->clear();
        EdtReferencia->clear();
        for (QLineEdit* e : {EdtQtd, EdtValorVenda, EdtValorCusto, EdtTotal}) e->setText(QStringLiteral("0,00"));
        LblEstoque->setText(QStringLiteral("0,000"));
        LblPedido->setText(QStringLiteral("0,000"));
        lblPrecoCompra->setText(QStringLiteral("0,00"));
        LblDesconto->setText(QStringLiteral("0,00"));
        LblUnidade->clear();
        LblAliquota->clear();
        LblEtiqueta->clear();
        EdtCodigo->setFocus();
    }
    montarListasProdutos();
}

void TfrmSaida::BtnCancelarClick() {
    // Destructive: "Não" is the default, so an Enter too many loses nothing.
    if (ctx_.plataforma.pergunta(QStringLiteral("Deseja realmente cancelar o ajuste?"), this, {}, plataforma::Botao::Nao,
                                 plataforma::TipoMensagem::Aviso)) {
        encerrarEquipe(true);
        limparTela();
        diario_->esvaziar();
    }
}

void TfrmSaida::BtnSairClick() { close(); }

void TfrmSaida::closeEvent(QCloseEvent* event) {
    event->ignore();
    bool sair = false;
    tratar([&] {
        QString texto = QStringLiteral("Deseja realmente sair do sistema?");
        const int linhas = ItensAjuste1->linhas();
        if (linhas > 0)
            texto += linhas == 1 ? QStringLiteral("\n\nHá 1 linha ainda não lançada neste ajuste.")
                                 : QStringLiteral("\n\nHá %1 linhas ainda não lançadas neste ajuste.").arg(linhas);
        sair = ctx_.plataforma.pergunta(texto, this, {}, plataforma::Botao::Nao, plataforma::TipoMensagem::Aviso);
    });
    if (!sair) return;
    tratar([&] { encerrarEquipe(); });
    {
        QSettings s(arquivoJanela(), QSettings::IniFormat);
        s.setValue(QStringLiteral("principal/geometria"), saveGeometry());
    }
    // Do not wait for the update worker: stop its statement and go.
    if (aoCancelarAtualizacao) tratar(aoCancelarAtualizacao);
    event->accept();
    if (aoEncerrar) tratar(aoEncerrar);
}

// ---------------------------------------------------------------- adjustment number

void TfrmSaida::UltimoLancamento() {
    // Read in a short transaction of its own: the lock on the counter lasts only for the read.
    EdtLancto->setText(LancamentoAjuste::numeroTexto(LancamentoAjuste(ctx_.conexao).UltimoLancamento()));
    EdtLancto->repaint();
}

// ---------------------------------------------------------------- operator

void TfrmSaida::EdtSenhaExit() {
    CBnmFuncio->setEditText(QString());
    CbCdFuncio->clear();
    ctx_.permissoes.limpar();
    EdtMensagem->setText(QStringLiteral("Verificando permissão..."));

    // The typed password lives only for this check.
    struct Esquecer {
        QLineEdit* senha;
        ~Esquecer() { senha->clear(); }
    } esquecer{EdtSenha};
    const int base = common::ConfiguracaoEstacao::ler(ctx_.pastaPrograma).baseSenha;
    const QString senha = common::CodificaSenha(EdtSenha->text(), QStringLiteral("C"), base);
    const QString usuario = edtUsuario->currentText();

    const auto cred = ConfirmacaoOperador::verificarCredenciais(ADOQuery1, usuario, senha);
    if (!cred.encontrado) {
        ADOQuery1.fechar();
        EdtMensagem->setText(QStringLiteral("Usuário não autorizado..."));
        {
            common::SemEnterTab semEnter(ganchoEnter);
            ctx_.plataforma.informacao(QStringLiteral("Acesso Negado!"), this);
        }
        pedirNovoLogin();
        return;
    }
    CodigoOperador = cred.codigoOperador;
    EdtMensagem->setText(QStringLiteral("Usuário Autorizado..."));

    ConfirmacaoOperador::carregarPermissoes(ADOQuery1, ctx_.permissoes, usuario, senha);
    BtnGerarTexto->setEnabled(true);
    BtnCancelarAjuste->setEnabled(podeCancelarAjuste(ctx_.permissoes));
    btnImportarTexto->setEnabled(true);

    if (ctx_.permissoes.VerificaPermissao(QStringLiteral("611"), QStringLiteral("N"), ctx_.plataforma, this) !=
        QLatin1String("S")) {
        pedirNovoLogin();
        return;
    }
    CbCdFuncio->setText(CodigoOperador);
    CBnmFuncio->setEditText(ConfirmacaoOperador::nomeOperador(ADOQryNome, CbCdFuncio->text()));
    abrirDiario();
    atualizarBotaoEquipe();
    EdtCodigo->setFocus();
}

void TfrmSaida::btnLogoffClick() {
    encerrarEquipe();
    // The operator's unposted lines stay in the journal for the next login.
    diario_->fechar();
    limparTela();
    ExibeLogin();
}

// EdtSenhaExit usually runs inside the login dialog's own hand-over, which
// still writes edtLogin after it: the new login comes once that has finished,
// so the user who logs in next is the one edtLogin shows.
void TfrmSaida::pedirNovoLogin() {
    QTimer::singleShot(0, this, [this] { ExibeLogin(); });
}

void TfrmSaida::ExibeLogin() {
    // Also the start-up's and a timer's entry point: a dialog that cannot be
    // made (its user list failing) is reported and the window stays as it was.
    tratar([this] {
        // The old dialog may be the one whose code called us: let it finish first.
        if (login_) {
            login_->hide();
            login_->deleteLater();
        }
        if (fabricaLogin) {
            login_ = fabricaLogin(*this);
        } else {
            auto* d = new access::TFrmPedeSenha(ctx_, janelaLogin());
            login_ = d;
        }
        if (!login_) return;
        const QString usuario = edtUsuario->currentText();
        if (auto* d = qobject_cast<access::TFrmPedeSenha*>(login_.data()))
            d->setUsuario(usuario);
        else if (auto* c = login_->findChild<QComboBox*>(QStringLiteral("editUsuario")))
            c->setEditText(usuario);
        login_->exec();
        // The keyboard comes back here once the login is done with.
        if (isVisible()) activateWindow();
    });
}

void TfrmSaida::BtnConfirmarClick() {
    DadosLancamento dados;
    dados.escolhas = escolhas();
    dados.opcoes = opcoes();
    dados.CbCdFuncio = CbCdFuncio->text();
    dados.EdtTotal = EdtTotal->text();
    dados.limiteAprovacao = configuracao_.limiteAprovacao;
    dados.limiteInvalido = configuracao_.limiteAprovacaoInvalido;
    dados.baseSenha = common::ConfiguracaoEstacao::ler(ctx_.pastaPrograma).baseSenha;
    dados.usuarioLogado = edtLogin->text();
    // Screen and model agree on what is posted.
    tela_->mostrar();
    sincronizarEscolhas();
    LancamentoAjuste lancamento(ctx_.conexao);
    lancamento.setRegistro(diario_);  // the journal follows the posting, exactly once
    if (prepararLancamento) prepararLancamento(lancamento);
    // The devices' scans wait while the lines are reviewed and posted.
    struct Pausa {
        EquipeJanela* e;
        ~Pausa() {
            if (e) e->setAceitando(true);
        }
    } pausa{equipe_ && equipe_->ativa() ? equipe_.get() : nullptr};
    if (pausa.e) pausa.e->setAceitando(false);
    const ResultadoLancamento r = lancamento.BtnConfirmarClick(*ajuste_, dados, *this, ctx_.plataforma);
    if (r.situacao == ResultadoLancamento::Situacao::Lancado) {
        pausa.e = nullptr;
        encerrarEquipe(true);
    }
    if (r.situacao == ResultadoLancamento::Situacao::Lancado && dados.escolhas.balanco() && r.RGTipo >= 0) {
        // The direction of the count, shown without the change handling.
        const QScopedValueRollback restaurando(restaurando_, true);
        RGTipo->setItemIndex(r.RGTipo);
        tipoLembrado_ = r.RGTipo;
        sincronizarEscolhas();
    }
    if (r.situacao == ResultadoLancamento::Situacao::Lancado && r.numero > 0) oferecerRelatorio(r.numero);
}

// ---------------------------------------------------------------- team count

equipe::ConfiguracaoServidor TfrmSaida::configuracaoEquipe() const {
    equipe::ConfiguracaoServidor c;
    c.pastaDados = ctx_.plataforma.pastaDados();
    const QString secao = QStringLiteral("(seção BRELMOK de Vostrel.ini)");
    if (!configuracao_.equipeEndereco.isEmpty()) {
        c.endereco = QHostAddress(configuracao_.equipeEndereco);
        if (c.endereco.isNull() || c.endereco.protocol() != QAbstractSocket::IPv4Protocol)
            throw std::runtime_error(QStringLiteral("A configuração EquipeEndereco %1 não é um endereço IPv4: \"%2\".")
                                         .arg(secao, configuracao_.equipeEndereco)
                                         .toStdString());
    }
    if (!configuracao_.equipePorta.isEmpty()) {
        bool ok = false;
        const uint porta = configuracao_.equipePorta.toUInt(&ok);
        if (!ok || porta < 1 || porta > 65535)
            throw std::runtime_error(QStringLiteral("A configuração EquipePorta %1 não é uma porta (1 a 65535): \"%2\".")
                                         .arg(secao, configuracao_.equipePorta)
                                         .toStdString());
        c.porta = quint16(porta);
    }
    // Files named relative to the settings' folder.
    const QDir pasta(ctx_.pastaPrograma);
    if (!configuracao_.equipeCertificado.isEmpty()) c.certificado = pasta.absoluteFilePath(configuracao_.equipeCertificado);
    if (!configuracao_.equipeChave.isEmpty()) c.chave = pasta.absoluteFilePath(configuracao_.equipeChave);
    return c;
}

void TfrmSaida::atualizarBotaoEquipe() {
    BtnEquipe->setVisible(configuracao_.contagemPorLeitura);
    BtnEquipe->setEnabled(!CbCdFuncio->text().isEmpty() && contagemPorLeituraAtiva());
}

void TfrmSaida::BtnEquipeClick() {
    if (CbCdFuncio->text().isEmpty()) {
        ctx_.plataforma.mensagem(mensagens::kSemOperador, this);
        return;
    }
    if (!contagemPorLeituraAtiva()) return;
    if (equipe_ && equipe_->ativa()) {
        equipe_->janela()->show();
        equipe_->janela()->raise();
        return;
    }
    const equipe::ConfiguracaoServidor c = configuracaoEquipe();
    // Made afresh: the journal is the one of this login.
    equipe_.reset();
    {
        equipe_ = std::make_unique<EquipeJanela>(EquipeJanela::Ligacoes{
            *ajuste_, tela_->contagem(), diario_, ctx_.plataforma, [this] { return camposEntrada(); },
            [this] { return entrada_->formatoQuantidade(); }, this, [this] { acompanharGrade(-1); },
            [this] { BtnEquipe->setText(QStringLiteral("Contagem em &Equipe")); }});
    }
    equipe_->iniciar(c);
    BtnEquipe->setText(QStringLiteral("Equipe (aberta)"));
    EdtCodigo->setFocus();
}

void TfrmSaida::encerrarEquipe(bool contagemAcabou) {
    if (!equipe_ || !equipe_->ativa()) {
        if (contagemAcabou) ajuste_->esquecerDispositivos();
        return;
    }
    equipe_->encerrar(contagemAcabou);
    BtnEquipe->setText(QStringLiteral("Contagem em &Equipe"));
}

void TfrmSaida::mostrarLancamento(const QString& numero) {
    EdtLancto->setText(numero);
    EdtLancto->repaint();
}

void TfrmSaida::focarCodigo() { EdtCodigo->setFocus(); }

std::optional<std::vector<RegraMovimento>> TfrmSaida::revisarMovimentos(const std::vector<MovimentoDesdeContagem>& m) {
    QStringList descricoes;
    for (const MovimentoDesdeContagem& x : m) descricoes << ItensAjuste1->celula(x.linha, ColDescricao);
    common::SemEnterTab semEnter(ganchoEnter);
    TFrmEstoqueAlterado d(m, descricoes, this);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.regras();
}

void TfrmSaida::BtnCancelarAjusteClick() {
    if (CbCdFuncio->text().isEmpty()) {
        ctx_.plataforma.mensagem(mensagens::kSemOperador, this);
        return;
    }
    common::SemEnterTab semEnter(ganchoEnter);
    CancelamentoAjuste modelo(ctx_.conexao);
    TFrmCancelarAjuste d(modelo, ctx_.plataforma, ctx_.permissoes, CbCdFuncio->text().toLongLong(),
                         configuracao_.bloqEstqNegativo, this);
    d.carregarLista();
    ctx_.plataforma.executar(d);
    // What was cancelled shows in the next number's neighbours and the reports.
    UltimoLancamento();
}

bool TfrmSaida::revisarBalanco(const RevisaoAjuste& r) {
    common::SemEnterTab semEnter(ganchoEnter);
    TFrmRevisaoBalanco d(r, [this](const std::vector<qint64>& p) { tratar([&] { gerarRecontagem(p); }); }, this);
    return ctx_.plataforma.executar(d) == QDialog::Accepted;
}

std::optional<TelaLancamento::Credenciais> TfrmSaida::pedirAprovacao(const PedidoAprovacao& p, const QString& recusa,
                                                                     int tentativa) {
    common::SemEnterTab semEnter(ganchoEnter);
    TFrmAprovacaoAjuste d(p, recusa, tentativa, this);
    if (ctx_.plataforma.executar(d) != QDialog::Accepted) return std::nullopt;
    return Credenciais{d.EdtUsuarioAprovador->text(), d.EdtSenhaAprovador->text()};
}

void TfrmSaida::aplicarContagemCega() {
    const bool cega = configuracao_.contagemCega;
    for (const char* nome : {"Label11", "LblEstoque", "LblTitPedido", "LblPedido"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(nome))) w->setVisible(!cega);
    SgDados->setColumnHidden(ColDifContab, cega);
    SgDados->setColumnHidden(ColDifReal, cega);
    larguraDescricao();
}

// ---------------------------------------------------------------- item entry

Escolhas TfrmSaida::escolhas() const { return {RgBalanco->itemIndex(), RGAjustar->itemIndex(), RGTipo->itemIndex()}; }

OpcoesAtualizacao TfrmSaida::opcoes() const {
    return {ChBVlCusto->isChecked(), ChBvlVenda->isChecked(), CkbReferencia->isChecked(), CkbCodigoBarras->isChecked()};
}

CamposEntrada TfrmSaida::camposEntrada() const {
    CamposEntrada c;
    c.EdtCodigo = EdtCodigo->text();
    c.descricao = dblDescricao->currentIndex() >= 0 ? dblDescricao->currentText() : QString();
    c.EdtQtd = EdtQtd->text();
    c.EdtValorCusto = EdtValorCusto->text();
    c.EdtValorVenda = EdtValorVenda->text();
    c.EdtReferencia = EdtReferencia->text();
    c.edtCodigoBarras = edtCodigoBarras->text();
    c.LblEstoque = LblEstoque->text();
    c.LblPedido = LblPedido->text();
    c.LblUnidade = LblUnidade->text();
    c.LblAliquota = LblAliquota->text();
    c.LblDesconto = LblDesconto->text();
    c.lblPrecoCompra = lblPrecoCompra->text();
    if (produtoMostrado_ >= 0 && codigoMostrado_ == c.EdtCodigo) c.produtoMostrado = produtoMostrado_;
    c.custoHabilitado = EdtValorCusto->isEnabled();
    c.vendaHabilitada = EdtValorVenda->isEnabled();
    c.referenciaHabilitada = EdtReferencia->isEnabled();
    c.barrasHabilitado = edtCodigoBarras->isEnabled();
    return c;
}

void TfrmSaida::escreverEntrada(const CamposEntrada& c, bool manterSelecao) {
    auto escrever = [manterSelecao](QLineEdit* e, const QString& t) {
        if (!manterSelecao || e->text() != t) mudarTexto(e, t);
    };
    escrever(EdtCodigo, c.EdtCodigo);
    if (c.descricao.isEmpty()) dblDescricao->setChave(-1);
    escrever(EdtQtd, c.EdtQtd);
    escrever(EdtValorCusto, c.EdtValorCusto);
    escrever(EdtValorVenda, c.EdtValorVenda);
    escrever(EdtReferencia, c.EdtReferencia);
    escrever(edtCodigoBarras, c.edtCodigoBarras);
    LblEstoque->setText(c.LblEstoque);
    LblPedido->setText(c.LblPedido);
    LblUnidade->setText(c.LblUnidade);
    LblAliquota->setText(c.LblAliquota);
    LblDesconto->setText(c.LblDesconto);
    lblPrecoCompra->setText(c.lblPrecoCompra);
}

void TfrmSaida::aplicarEntrada(const CamposEntrada& c, AcaoEntrada acao) {
    if (acao == AcaoEntrada::Incluida || acao == AcaoEntrada::Descartada) {
        produtoMostrado_ = -1;
        lidoMostrado_ = -1;
        LblEtiqueta->clear();
    }
    escreverEntrada(c, false);
    switch (acao) {
        case AcaoEntrada::Nenhuma:
            break;
        case AcaoEntrada::FocoQuantidade:
        case AcaoEntrada::Recusada:
            EdtQtd->setFocus();
            EdtQtd->selectAll();
            break;
        case AcaoEntrada::CodigoSelecionado:
            EdtCodigo->setFocus();
            EdtCodigo->selectAll();
            break;
        case AcaoEntrada::FocoCodigo:
        case AcaoEntrada::Incluida:
        case AcaoEntrada::Descartada:
            EdtCodigo->setFocus();
            break;
    }
}

void TfrmSaida::saidaCampo(QObject* campo) {
    // The number left in the field shows in its pattern before any message.
    if (campo == EdtQtd)
        EdtQtd->setText(formatarNumero(numeroTelaOuZero(EdtQtd->text()), kPadraoQuantidade));
    else if (campo == EdtValorCusto || campo == EdtValorVenda)
        static_cast<QLineEdit*>(campo)->setText(formatarNumero(numeroTelaOuZero(static_cast<QLineEdit*>(campo)->text()), kPadraoDinheiro));
    CamposEntrada c = camposEntrada();
    AcaoEntrada a = AcaoEntrada::Nenhuma;
    {
        common::SemEnterTab semEnter(ganchoEnter);
        if (campo == EdtQtd)
            a = entrada_->EdtQtdExit(c);
        else if (campo == EdtValorCusto)
            a = entrada_->EdtValorCustoExit(c);
        else if (campo == EdtValorVenda)
            a = entrada_->EdtValorVendaExit(c);
        else
            a = entrada_->EdtReferenciaExit(c);
    }
    aplicarEntrada(c, a);
}

QString TfrmSaida::textoTeclas() const {
    QStringList t{QStringLiteral("Teclas desta tela:"), QString()};
    if (Pagecontrol->currentWidget() == TabSheet1) {
        t << QStringLiteral("*  (no código)   pesquisar o produto")
          << QStringLiteral("Enter   passa ao próximo campo; no último, inclui a linha")
          << QStringLiteral("Delete   exclui a linha selecionada da grade")
          << QStringLiteral("F5   atualiza as listas de produtos");
        if (configuracao_.contagemPorLeitura)
            t << QStringLiteral("F2   corrige a quantidade da última linha lida")
              << QStringLiteral("Ctrl+Z   desfaz a última leitura")
              << QStringLiteral("12x + leitura   conta uma embalagem de 12");
        t << QStringLiteral("Ctrl+F9   cancelar um ajuste já lançado");
    } else {
        t << QStringLiteral("F5   atualiza as listas de produtos");
    }
    t << QStringLiteral("Alt + letra sublinhada   aciona o botão") << QStringLiteral("Esc   sair do sistema")
      << QStringLiteral("F1   esta lista");
    return t.join(QLatin1Char('\n'));
}

void TfrmSaida::mostrarTotais() {
    const int n = ItensAjuste1->linhas();
    double unidades = 0;
    for (int i = 0; i < n; ++i) unidades += ItensAjuste1->numeros(i).quantidade;
    QString t = QStringLiteral("Linhas: %1    Unidades: %2").arg(n).arg(formatarNumero(unidades, ItensAjuste1->padraoQuantidade()));
    if (contagemPorLeituraAtiva() && tela_->painelDeLeituras()) t += QStringLiteral("    Recusadas: %1").arg(tela_->recusadas());
    if (LblTotaisGrade->text() != t) LblTotaisGrade->setText(t);
}

void TfrmSaida::mostrarLinhaLida(int linha) {
    mostrarTotais();
    if (linha < 0 || linha >= ItensAjuste1->linhas()) return;
    const LinhaAjuste& l = ItensAjuste1->numeros(linha);
    if (lidoMostrado_ == l.cdProduto) return;
    // The code field stays empty for the next scan, and nothing here is an
    // entry to post: the fields only show the product's line as counted.
    const QString& fq = entrada_->formatoQuantidade();
    dblDescricao->setChave(l.cdProduto, ItensAjuste1->celula(linha, ColDescricao));  // the line has its name
    LblUnidade->clear();  // the line keeps no unit
    LblAliquota->setText(ItensAjuste1->celula(linha, ColAliquota));
    LblEstoque->setText(formatarNumero(l.estoqueAntes, fq));
    LblPedido->setText(formatarNumero(l.pedidoAntes, fq));
    lblPrecoCompra->setText(formatarNumero(l.precoCompra, kPadraoDinheiro));
    LblDesconto->setText(formatarNumero(l.precoVenda, kPadraoDinheiro));
    EdtReferencia->setText(l.referencia);
    edtCodigoBarras->setText(l.codigoBarras);
    lidoMostrado_ = l.cdProduto;
}

void TfrmSaida::acompanharGrade(int linha) {
    linhaParaMostrar_ = linha;
    if (acompanhamentoPendente_) return;
    acompanhamentoPendente_ = true;
    QTimer::singleShot(0, this, [this] {
        acompanhamentoPendente_ = false;
        const int n = ItensAjuste1->linhas();
        // While counting by scanner the totals follow at the screen's pace:
        // a label changed at each scan lays the whole window out again.
        if (!contagemPorLeituraAtiva())
            mostrarTotais();
        else if (!tmrTotais_->isActive())
            tmrTotais_->start();
        // While counting by scanner the grid follows at its own pace.
        if (linhaParaMostrar_ >= 0 && linhaParaMostrar_ < n && !SgDados->congelada() && !contagemPorLeituraAtiva()) {
            const QModelIndex i = ItensAjuste1->index(linhaParaMostrar_, ColCodigo);
            SgDados->scrollTo(i);
            SgDados->selectRow(linhaParaMostrar_);
        }
    });
}

void TfrmSaida::larguraDescricao() {
    // The description takes the room the other columns leave, but never
    // shrinks below a readable width: on a narrow window the grid scrolls.
    constexpr int kMinima = 220;
    QHeaderView* h = SgDados->horizontalHeader();
    int outras = 0;
    for (int c = 0; c < kColunasGrade; ++c)
        if (c != ColDescricao && !h->isSectionHidden(c)) outras += h->sectionSize(c);
    const int livre = SgDados->viewport()->width() - outras;
    if (livre >= kMinima) {
        h->setSectionResizeMode(ColDescricao, QHeaderView::Stretch);
    } else {
        h->setSectionResizeMode(ColDescricao, QHeaderView::Interactive);
        h->resizeSection(ColDescricao, kMinima);
    }
}

bool TfrmSaida::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == SgDados->viewport() && evento->type() == QEvent::Resize) larguraDescricao();
    // F2 on any cell of a line edits that line's quantity.
    if (alvo == SgDados && evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F2 &&
        SgDados->currentIndex().row() >= 0 && SgDados->currentIndex().row() < ItensAjuste1->linhas()) {
        const QModelIndex q = ItensAjuste1->index(SgDados->currentIndex().row(), ColQuantidade);
        SgDados->setCurrentIndex(q);
        SgDados->edit(q);
        return true;
    }
    if (alvo == SgDados && evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Delete) {
        const int linha = SgDados->currentIndex().row();
        if (linha >= 0 && linha < ItensAjuste1->linhas()) tratar([&] { SgDadosDblClick(linha); });
        return true;
    }
    if (alvo == EdtCodigo && evento->type() == QEvent::FocusIn && selecionarCodigoAoVoltar_) {
        // Back from the search window: the activation's focus drops the
        // selection the search left, so it is made again after it.
        selecionarCodigoAoVoltar_ = false;
        alvo->event(evento);
        EdtCodigo->selectAll();
        return true;
    }
    // Counting by scanner takes the code field's keys first.
    if (alvo == EdtCodigo && tela_->filtrarCodigo(evento)) return true;
    if (alvo == EdtCodigo && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Asterisk) {
            tratar([&] { EdtCodigoKeyPress(tecla); });
            return true;  // the "*" is never typed into the code
        }
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) tratar([&] { EdtCodigoKeyPress(tecla); });
        return false;
    }
    if (evento->type() == QEvent::FocusOut && alvo != EdtCodigo) {
        // A box shown by an exit takes the focus too: that is no exit.
        const auto motivo = static_cast<QFocusEvent*>(evento)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            if (alvo == cbCodigo || alvo == CbxGrupo || alvo == CbxSubGrupo) {
                alvo->event(evento);
                saidaPaginaRelatorio(alvo);
                return true;
            }
            // The field finishes losing the focus first (it drops its
            // selection then); only after that may the exit give it back
            // with the text selected.
            alvo->event(evento);
            tratar([&] { saidaCampo(alvo); });
            return true;
        }
    }
    return QMainWindow::eventFilter(alvo, evento);
}

void TfrmSaida::produtoNaoEncontrado() {
    {
        common::SemEnterTab semEnter(ganchoEnter);
        ctx_.plataforma.mensagem(mensagens::kProdutoNaoEncontrado, this);
    }
    EdtCodigo->setFocus();
    EdtCodigo->selectAll();
}

void TfrmSaida::EdtCodigoKeyPress(int tecla, const QString& lido) {
    if (tecla == Qt::Key_Asterisk) {
        if (!buscaProduto) return;
        std::optional<TDOMProduto> p;
        {
            common::SemEnterTab semEnter(ganchoEnter);
            p = buscaProduto(*this);
        }
        // The keyboard comes back here once the search is done with.
        if (isVisible()) activateWindow();
        if (!p || !mostrarProdutoBuscado(*p)) return;
        EdtCodigo->setFocus();
        EdtCodigo->selectAll();
        selecionarCodigoAoVoltar_ = !isActiveWindow();
        return;
    }
    entrada_->formatoCasasDecimais(int(inteiroTela(configuracao_.casasQtd)));
    const QString texto = (lido.isEmpty() ? EdtCodigo->text() : lido).trimmed();
    if (texto.isEmpty()) return;
    if (contagemPorLeituraAtiva()) {
        lerContagem(texto);
        return;
    }
    LblEtiqueta->clear();
    if (configuracao_.modoReferencia == QLatin1String("S")) {
        // Reference mode: the typed text is the internal reference
        // CDCODIGODIC, the column the detail row shows as dsReferencia.
        // Exactly one product must carry it; that product is shown, and a
        // line made now is made of it (incluirItemGrid).
        const ProcuraProduto::Referencia ref = procura_->produtosDaReferencia(texto);
        if (ref.quantidade > 1) {
            {
                common::SemEnterTab semEnter(ganchoEnter);
                ctx_.plataforma.mensagem(mensagens::kMaisDeUmaReferencia, this);
            }
            dblDescricao->setFocus();
            return;
        }
        if (ref.quantidade == 0 || !mostrarProduto(ref.cdProduto, kPadraoDinheiro)) {
            {
                common::SemEnterTab semEnter(ganchoEnter);
                ctx_.plataforma.mensagem(mensagens::kReferenciaNaoEncontrada, this);
            }
            EdtCodigo->setFocus();
            EdtCodigo->selectAll();
            return;
        }
        EdtCodigo->setText(texto);
        codigoMostrado_ = texto;
        return;
    }
    // Up to six characters is a code; longer is a barcode, whose
    // quantities are shown with two decimals whatever casasQtd says.
    const bool porCodigo = texto.size() <= 6;
    const std::optional<ProdutoDaLista> achado = porCodigo ? listas_->procurarCodigo(texto) : listas_->procurarBarras(texto);
    if (!achado && !porCodigo && lerEtiquetaDigitada(texto)) return;
    if (!achado || !mostrarProduto(achado->cdProduto, porCodigo ? entrada_->formatoQuantidade() : kPadraoDinheiro))
        produtoNaoEncontrado();
}

bool TfrmSaida::lerProduto(qint64 cdProduto, const QString& padraoQuantidade, CamposEntrada& c) {
    return procura_->ler(cdProduto, padraoQuantidade, c);
}

bool TfrmSaida::mostrarProduto(qint64 cdProduto, const QString& padraoQuantidade) {
    CamposEntrada c = camposEntrada();
    if (!lerProduto(cdProduto, padraoQuantidade, c)) return false;
    sincronizarEntrada(c);
    return true;
}

void TfrmSaida::sincronizarEntrada(const CamposEntrada& c) {
    escreverEntrada(c, true);
    if (c.produtoMostrado >= 0) {
        dblDescricao->setChave(c.produtoMostrado);
        produtoMostrado_ = c.produtoMostrado;
        lidoMostrado_ = -1;
        codigoMostrado_ = c.EdtCodigo;
    }
}

bool TfrmSaida::mostrarProdutoBuscado(const TDOMProduto& p) {
    // A product the window's lists leave out (inactive, no promotion row)
    // could not be posted as the lookup finds it: say so rather than drop it.
    const QString codigo = QString::number(p.cdProduto);
    if (!listas_->procurarCodigo(p.cdProduto)) {
        produtoNaoEncontrado();
        return false;
    }
    db::Consulta& d = listas_->adoDadosProduto();
    d.fechar();
    d.parametro(QStringLiteral("CDPRODUTO")).setInteiro(p.cdProduto);
    d.abrir();
    const QString& fq = entrada_->formatoQuantidade();
    EdtCodigo->setText(codigo);
    dblDescricao->setChave(p.cdProduto);
    LblEstoque->setText(formatarNumero(p.nrQtdContab, fq));
    LblPedido->setText(formatarNumero(p.nrQtdReal, fq));
    lblPrecoCompra->setText(formatarNumero(p.vlCompra, kPadraoDinheiro));
    LblUnidade->setText(p.dsUnidade);
    LblAliquota->setText(p.dsCodTributacao);
    EdtReferencia->setText(p.dsReferencia);
    edtCodigoBarras->setText(p.cdFabricante);
    LblDesconto->setText(formatarNumero(p.vlPreco, kPadraoDinheiro));
    if (ChkImpressora->isChecked()) EdtValorVenda->setText(formatarNumero(p.vlPreco, kPadraoDinheiro));
    produtoMostrado_ = p.cdProduto;
    lidoMostrado_ = -1;
    codigoMostrado_ = codigo;
    return true;
}

void TfrmSaida::dblDescricaoClick(int linha) {
    if (linha < 0) return;
    entrada_->formatoCasasDecimais(int(inteiroTela(configuracao_.casasQtd)));
    const QString nome = dblDescricao->itemText(linha);
    // A name missing from the lookup list changes nothing.
    if (const std::optional<ProdutoDaLista> p = listas_->procurarNome(nome))
        mostrarProduto(p->cdProduto, entrada_->formatoQuantidade());
}

void TfrmSaida::SgDadosDblClick(int linhaModelo) {
    if (linhaModelo < 0 || linhaModelo >= ItensAjuste1->linhas()) return;
    bool removida = false;
    {
        common::SemEnterTab semEnter(ganchoEnter);
        // The line named, "Não" the default: a slip of the mouse removes nothing.
        removida = ctx_.plataforma.pergunta(mensagens::kExcluirLinha + QStringLiteral("\n\n%1 - %2 (%3)")
                                                                           .arg(ItensAjuste1->celula(linhaModelo, ColCodigo),
                                                                                ItensAjuste1->celula(linhaModelo, ColDescricao),
                                                                                ItensAjuste1->celula(linhaModelo, ColQuantidade)),
                                            this, {}, plataforma::Botao::Nao);
    }
    if (removida)
        ajuste_->remover(linhaModelo);
    else
        EdtCodigo->setFocus();
}

}  // namespace brelmok::adjust

namespace brelmok::adjust {

void TfrmSaida::abrirDiario() {
    const QStringList recusadas = diario_->abrir(CodigoOperador, ctx_.conexao.identidadeBanco());
    if (recusadas.isEmpty()) return;
    // Lines typed by an older build, or of products since changed: the
    // operator sees which were left out, as for a refused scan.
    tela_->listarRecusadas();
    MemoImportacao->setPlainText(QStringLiteral("Linhas recuperadas que não entraram no ajuste:\n") +
                                 recusadas.join(QLatin1Char('\n')));
    tela_->painelTomado();
    PnlImportacao->setVisible(true);
}

// ---------------------------------------------------------------- counting by scanner and scale labels

bool TfrmSaida::contagemPorLeituraAtiva() const {
    return configuracao_.contagemPorLeitura && RgBalanco->itemIndex() == kBalancoSim;
}

void TfrmSaida::lerContagem(const QString& texto) { tela_->ler(texto); }
void TfrmSaida::corrigirUltimaLinha() { tela_->corrigirUltimaLinha(); }
void TfrmSaida::corrigirQuantidade(int linha, const QString& texto) { tela_->corrigir(linha, texto); }
int TfrmSaida::ultimaLinhaLida() const { return tela_->ultimaLinhaLida(); }
void TfrmSaida::mostrarContagem() { tela_->mostrar(); }
bool TfrmSaida::contagemPendenteNaTela() const { return tela_->pendente(); }

bool TfrmSaida::lerEtiquetaDigitada(const QString& texto) {
    if (configuracao_.etiquetas.modo(texto) == ModoEtiqueta::Desligada || !lerEtiqueta(texto)) return false;
    // The label's quantity waits in EdtQtd for the operator: Enter must not
    // also walk on and leave it.
    common::SemEnterTab semEnter(ganchoEnter);
    CamposEntrada c = camposEntrada();
    const Leitura l = procura_->localizar(texto, c, entrada_->formatoQuantidade());
    switch (l.situacao) {
        case Leitura::Situacao::Achado:
            break;
        case Leitura::Situacao::DigitoInvalido:
        case Leitura::Situacao::SemPreco:
            ctx_.plataforma.mensagem(l.situacao == Leitura::Situacao::DigitoInvalido ? mensagens::kEtiquetaDigitoInvalido
                                                                                      : mensagens::kEtiquetaSemPreco,
                                     this);
            EdtCodigo->setFocus();
            EdtCodigo->selectAll();
            return true;
        default:
            produtoNaoEncontrado();
            return true;
    }
    // "As if typed": the figure in the field's own form, checked when it is left.
    QString padrao = kPadraoQuantidade;
    c.EdtQtd = formatarNumero(l.quantidade, formatoCasasDecimais(procura_->casasQuantidade(), padrao));
    sincronizarEntrada(c);
    LblEtiqueta->setText(l.figura);
    EdtQtd->setFocus();
    EdtQtd->selectAll();
    return true;
}

}  // namespace brelmok::adjust
