// Construction of the main window's controls: names, captions, items, hints
// and start states. Behaviour lives in frmprincipal.cpp.
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "adjust/cancelamento.h"
#include "window/campodata.h"
#include "window/listaconsulta.h"
#include "adjust/regrasentrada.h"
#include "report/relestoque.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QResizeEvent>

namespace brelmok::adjust {

namespace {

// Sets the object name and hands back the same pointer with its own type, so a control can be
// created, named and stored in one expression. Ownership stays with the parent given to the
// constructor, since nothing here adopts the widget. The names go through fromLatin1, so they must
// stay within Latin-1; captions with accents take another route.
template <class W>
W* nomear(W* w, const char* nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Plain text always: a label may show what was scanned or read from the
// database, which must never be taken as markup (nor pay for looking like it).
QLabel* rotulo(const char* nome, const QString& texto, QWidget* pai) {
    auto* l = nomear(new QLabel(texto, pai), nome);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Leaves the field empty, enabled and without a length limit beyond the toolkit's own; the page
// builders add maximum length, alignment and read-only state where a field needs them.
QLineEdit* campo(const char* nome, QWidget* pai) { return nomear(new QLineEdit(pai), nome); }

QPushButton* botao(const char* nome, const QString& texto, QWidget* pai) {
    auto* b = nomear(new QPushButton(texto, pai), nome);
    // autoDefault is what lets a focused push button take Enter as a click, which would compete
    // with the window's use of Enter to walk through the fields. The mouse, Space and the
    // caption's mnemonic still press the button.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* caixa(const char* nome, const QString& texto, QWidget* pai) { return nomear(new QCheckBox(texto, pai), nome); }

// The grid's column titles. Every new line makes the table lay itself out
// again, and the stock header then measures all its titles anew (text
// shaping, the costliest part of a scan); their height only changes with the
// titles, the font or the style.
class CabecalhoGrade : public QHeaderView {
public:
    explicit CabecalhoGrade(QWidget* pai) : QHeaderView(Qt::Horizontal, pai) {}
    void setModel(QAbstractItemModel* modelo) override {
        // Drops the link to the previous model first. Otherwise a title change in a model no
        // longer shown would still discard the measured size, and repeated calls would pile up
        // connections.
        if (model()) disconnect(model(), &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(modelo);
        // A default QSize is (-1, -1), which isValid() reports as false; that is the mark for "not
        // measured yet". Whatever changes the titles, the font or the style has to put the field
        // back to this value.
        medida_ = {};
        if (modelo)
            connect(modelo, &QAbstractItemModel::headerDataChanged, this, [this] { medida_ = {}; });
    }
    QSize sizeHint() const override {
        // Measured at the first request after an invalidation and answered from the field
        // afterwards. sizeHint is const, hence the mutable member. Any new cause for a different
        // header height must clear medida_ too, or the table keeps laying itself out with the old
        // height.
        if (!medida_.isValid()) medida_ = QHeaderView::sizeHint();
        return medida_;
    }

protected:
    void changeEvent(QEvent* e) override {
        // Cleared before the base class handles the event, so that a size request made during that
        // handling already measures with the new font or style.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) medida_ = {};
        QHeaderView::changeEvent(e);
    }

private:
    mutable QSize medida_;
};

// Fields the operator reads but does not type into: the tooltip colours.
void fundoDica(QWidget* w) {
    // The tooltip colours are read at this moment and fixed in the widget's own palette. A later
    // corTexto call on the same widget replaces the text colour and keeps this background, so the
    // two must be called in this order when a field needs both.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::ToolTipText));
    w->setPalette(p);
}

void corTexto(QWidget* w, const QColor& cor) {
    // Labels draw with WindowText and line edits with Text. Setting both lets the one helper serve
    // either kind of widget, such as Label33 and EdtMensagem.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    p.setColor(QPalette::Disabled, QPalette::Text, cor);
    w->setPalette(p);
}

// Disabled fields that only show a value (the operator strip): their text
// keeps the normal colour, so it reads as well as an enabled field.
void legivelDesabilitado(QWidget* w) {
    // Changes the Disabled group alone, copying into it what the Active group uses. Text is the
    // role a line edit draws with, as does the editable combo box's inner field; ButtonText is the
    // one a plain combo box uses.
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, p.color(QPalette::Active, QPalette::ButtonText));
    w->setPalette(p);
}

// A product figure: a framed, right-aligned value.
QLabel* figura(const char* nome, const QString& texto, QWidget* pai) {
    // Built on rotulo, so a unit or figure read from the database is shown as plain text here as
    // well. The minimum width keeps the row of figures from shifting when a short value replaces a
    // long one; a caller may lower it afterwards, as LblUnidade does.
    auto* l = rotulo(nome, texto, pai);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    l->setMargin(2);
    return l;
}

QDateEdit* seletorData(const char* nome, QWidget* pai) {
    // Returned as a plain QDateEdit, so callers depend on nothing specific to CampoData. No date
    // is chosen here or by the page builders that call this; they only place the field.
    auto* d = nomear(new CampoData(pai), nome);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(120);
    return d;
}

QComboBox* lista(const char* nome, const QStringList& itens, int indice, QWidget* pai) {
    auto* c = nomear(new QComboBox(pai), nome);
    c->addItems(itens);
    // Must follow addItems: filling an empty combo box selects its first entry by itself. An index
    // of -1 leaves nothing chosen, as for CBxFornecedor, which starts with no entries. An index
    // past the end also clears the choice instead of failing.
    c->setCurrentIndex(indice);
    // Besides placing the popup under the field, this style makes setMaxVisibleItems count for a
    // list that is not editable; styles that open such a list as a menu ignore that limit.
    c->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));  // a list under the field
    return c;
}

// Holds one child at its own full size, without a layout.
class FaixaFixa : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent*) override {
        // Each direct child is stretched over the whole strip, so it is meant for a single child;
        // two would cover each other. The children get their geometry when the strip is resized,
        // and a child added later keeps its own until the next resize.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setGeometry(rect());
    }
};

// The tab widget answers any layout change inside a page by repainting
// itself and every page control. When neither its size nor its tab bar's
// changed, the page lays itself out and repaints only what moved; what the
// change means to the window's own size still goes up.
class Abas : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    bool event(QEvent* e) override {
        // While the widget is hidden the request goes to the base class and the remembered sizes
        // stay untouched, so a layout done unseen is never taken as the one on screen.
        if (e->type() == QEvent::LayoutRequest && isVisible()) {
            const QSize barra = tabBar()->sizeHint();
            // Both remembered sizes start invalid, so the first request while visible takes the
            // full path. If the bar then stays at, say, 400x28 and the widget at 900x600, the next
            // request stops here; a resize to 950x600 or a longer tab title makes one request go
            // the full way and be remembered again.
            if (barra == barraVista_ && size() == tamanhoVisto_) {
                // The base class is skipped on this path, so the notice to the parent layout has
                // to be given here. Without it, a page whose minimum size grew would not be able
                // to enlarge the window.
                updateGeometry();
                return true;
            }
            barraVista_ = barra;
            tamanhoVisto_ = size();
        }
        return QTabWidget::event(e);
    }

private:
    QSize barraVista_, tamanhoVisto_;
};

}  // namespace

// Builds the whole window once: operator strip on top, tabs in the middle, footer buttons below,
// then the shortcut actions. ajuste_ must already exist, because the first page takes the grid's
// model from it. The members assigned here and in the page builders are unset until this has run,
// so connections and start values that use them have to come after it.
void TfrmSaida::montarTela() {
    auto* central = nomear(new QWidget(this), "centralWidget");
    setCentralWidget(central);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(8, 6, 8, 8);
    v->setSpacing(6);

    v->addWidget(montarFaixaOperador());

    Pagecontrol = nomear(new Abas(central), "Pagecontrol");
    TabSheet1 = montarPaginaAjuste();
    TabSheet2 = nomear(new QWidget, "TabSheet2");
    TabSheet5 = nomear(new QWidget, "TabSheet5");
    TabSheet3 = montarPaginaDiario();
    TabSheet4 = montarPaginaEstoque();
    TabSheet6 = montarPaginaAjustes();
    // The pages are created without a parent and addTab takes them over. Tab positions do not
    // follow the numbers in the names: TabSheet1 is 0, TabSheet2 is 1, TabSheet5 is 2, TabSheet3
    // is 3, TabSheet4 is 4 and TabSheet6 is 5. Hidden tabs keep their position, so code that goes
    // by index must count them.
    Pagecontrol->addTab(TabSheet1, QStringLiteral("Brelmok / pedido"));
    Pagecontrol->addTab(TabSheet2, QString());
    Pagecontrol->addTab(TabSheet5, QString());
    Pagecontrol->addTab(TabSheet3, QStringLiteral("&Pesquisas dos Ajustes"));
    Pagecontrol->addTab(TabSheet4, QStringLiteral("Relatorio do Es&toque"));
    Pagecontrol->addTab(TabSheet6, QStringLiteral("Relatórios dos ajustes"));
    // Pages of other postings: created, their tabs never shown.
    Pagecontrol->setTabVisible(1, false);
    Pagecontrol->setTabVisible(2, false);
    // The stretch of 1 gives the tabs all the height left over by the strip and the footer.
    v->addWidget(Pagecontrol, 1);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    BtnImprimir = botao("BtnImprimir", QStringLiteral("&Imprimir"), central);
    BtnImprimir->setToolTip(QStringLiteral("Impressão dos ajuste"));
    BtnImprimir->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Starts disabled; printing has to be enabled by the code that knows the current page and what
    // there is to print.
    BtnImprimir->setEnabled(false);
    BtnSair = botao("BtnSair", QStringLiteral("Sai&r"), central);
    BtnSair->setToolTip(QStringLiteral("Saida"));
    BtnSair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    for (QPushButton* b : {BtnImprimir, BtnSair}) {
        b->setMinimumWidth(120);
        rodape->addWidget(b);
    }
    v->addLayout(rodape);

    AtualizaProdutos1 = nomear(new QAction(QStringLiteral("Atualiza Produtos"), this), "AtualizaProdutos1");
    AtualizaProdutos1->setShortcut(QKeySequence(Qt::Key_F5));
    AtualizaProdutos1->setShortcutContext(Qt::WindowShortcut);
    // A shortcut fires only when its action belongs to a widget of the active window. Being an
    // entry of PopupMenu1 is not enough for that, so F5 relies on this call; F1 below relies on
    // its own in the same way, and has no menu entry at all.
    addAction(AtualizaProdutos1);
    AjudaTeclas = nomear(new QAction(QStringLiteral("Teclas desta tela"), this), "AjudaTeclas");
    AjudaTeclas->setShortcut(QKeySequence(Qt::Key_F1));
    AjudaTeclas->setShortcutContext(Qt::WindowShortcut);
    addAction(AjudaTeclas);
    PopupMenu1 = nomear(new QMenu(this), "PopupMenu1");
    PopupMenu1->addAction(AtualizaProdutos1);
}

// Builds the strip that shows who is working. Its fields are filled by code and not typed into:
// edtLogin, CBnmFuncio and CbCdFuncio are disabled, while EdtMensagem stays enabled but read-only.
// Extra width is shared equally between the employee's name and the message, both with stretch 2.
QWidget* TfrmSaida::montarFaixaOperador() {
    auto* faixa = nomear(new QFrame(this), "pnlOperador");
    faixa->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(faixa);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(6);

    Label25 = rotulo("Label25", QStringLiteral("Usuário"), faixa);
    edtLogin = campo("edtLogin", faixa);
    edtLogin->setReadOnly(true);
    edtLogin->setEnabled(false);
    edtLogin->setFixedWidth(130);
    legivelDesabilitado(edtLogin);

    btnLogoff = nomear(new QToolButton(faixa), "btnLogoff");
    btnLogoff->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnLogoff->setToolTip(QStringLiteral("Clique aqui para trocar de usuário"));
    btnLogoff->setAutoRaise(false);

    Label4 = rotulo("Label4", QStringLiteral("Funcionário"), faixa);
    CBnmFuncio = nomear(new QComboBox(faixa), "CBnmFuncio");
    CBnmFuncio->setEditable(true);  // shows any name set by the confirmation
    CBnmFuncio->setEnabled(false);
    CBnmFuncio->setMinimumWidth(280);
    // The width follows the minimum set above and not the longest name in the list, so loading
    // employees does not push the rest of the strip aside.
    CBnmFuncio->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    legivelDesabilitado(CBnmFuncio);

    Label7 = rotulo("Label7", QStringLiteral("Código"), faixa);
    CbCdFuncio = campo("CbCdFuncio", faixa);
    CbCdFuncio->setReadOnly(true);
    CbCdFuncio->setEnabled(false);
    CbCdFuncio->setFixedWidth(80);
    fundoDica(CbCdFuncio);

    Label26 = rotulo("Label26", QStringLiteral("Mensagem"), faixa);
    EdtMensagem = campo("EdtMensagem", faixa);
    EdtMensagem->setToolTip(QStringLiteral("Mensagem para o usuário"));
    EdtMensagem->setReadOnly(true);
    // The field is enabled, so without this it would be a stop for Tab and for the Enter that acts
    // as Tab. The disabled fields beside it are skipped anyway.
    EdtMensagem->setFocusPolicy(Qt::NoFocus);
    fundoDica(EdtMensagem);
    // Has to come after fundoDica, which sets the same text role to the tooltip colour and would
    // undo the red.
    corTexto(EdtMensagem, Qt::red);

    // Hand-over fields of the login: never shown.
    edtUsuario = nomear(new QComboBox(faixa), "edtUsuario");
    edtUsuario->setEditable(true);
    // This combo box, EdtSenha and Label10 are children of the strip but are not added to its
    // layout. They need the explicit hiding, because a child without a layout would otherwise
    // appear at the strip's top left corner, over the first label.
    edtUsuario->setVisible(false);
    EdtSenha = campo("EdtSenha", faixa);
    // The limit also holds for text set by code: setText cuts a longer value to its first 6
    // characters.
    EdtSenha->setMaxLength(6);
    EdtSenha->setEchoMode(QLineEdit::Password);
    EdtSenha->setVisible(false);
    Label10 = rotulo("Label10", QStringLiteral("Senha"), faixa);
    Label10->setVisible(false);

    h->addWidget(Label25);
    h->addWidget(edtLogin);
    h->addWidget(btnLogoff);
    h->addSpacing(12);
    h->addWidget(Label4);
    h->addWidget(CBnmFuncio, 2);
    h->addSpacing(12);
    h->addWidget(Label7);
    h->addWidget(CbCdFuncio);
    h->addSpacing(12);
    h->addWidget(Label26);
    h->addWidget(EdtMensagem, 2);
    return faixa;
}

// Builds the entry page from top to bottom: options, entry fields, figures of the product, last
// reading, counting notice, grid, import panel and totals, with the buttons in a column on the
// right. The rows are added to one vertical layout, so the order of the blocks in this method is
// the order on the screen.
QWidget* TfrmSaida::montarPaginaAjuste() {
    auto* p = nomear(new QWidget, "TabSheet1");
    auto* h = new QHBoxLayout(p);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(10);
    auto* principal = new QVBoxLayout;
    principal->setSpacing(6);
    h->addLayout(principal, 1);

    // The three choices, their explanations and the update options.
    auto* opcoes = new QHBoxLayout;
    RgBalanco = new common::GrupoOpcoes(QStringLiteral("RgBalanco"), QStringLiteral("Balanço"), itensBalanco(), 1, p);
    RgBalanco->setToolTip(QStringLiteral("Se deseja zerar a quantidade dos produtos antes de fazer o ajuste."));
    RGAjustar = new common::GrupoOpcoes(QStringLiteral("RGAjustar"), QStringLiteral("Alterar"), itensAlterar(), 1, p);
    RGTipo = new common::GrupoOpcoes(QStringLiteral("RGTipo"), QStringLiteral("Tipo"), itensTipo(), 1, p);
    for (common::GrupoOpcoes* g : {RgBalanco, RGAjustar, RGTipo}) {
        // Index 0 is the start state of the three groups. Whether counting by scanner is active
        // depends on RgBalanco's index being kBalancoSim, so the order of the texts from
        // itensBalanco() has a meaning beyond display.
        g->setItemIndex(0);
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        opcoes->addWidget(g, 0, Qt::AlignTop);
    }

    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    Label33 = rotulo("Label33", QStringLiteral("Observação:"), p);
    Label34 = rotulo("Label34", QStringLiteral("Observação:"), p);
    Label35 = rotulo("Label35", QStringLiteral("Observação:"), p);
    corTexto(Label33, QColor(0, 0, 128));
    corTexto(Label34, Qt::black);
    corTexto(Label35, Qt::red);
    for (QLabel* l : {Label33, Label34, Label35}) {
        l->setWordWrap(true);
        // Ignored leaves the text's natural width out of the layout's sums. The explanations then
        // wrap within whatever the stretch of 1 gives them, and a long one cannot widen the page.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        textos->addWidget(l);
    }
    textos->addStretch(1);
    opcoes->addLayout(textos, 1);

    auto* atualizar = new QVBoxLayout;
    atualizar->setSpacing(2);
    GroupBox1 = nomear(new QGroupBox(QStringLiteral("Atualizar"), p), "GroupBox1");
    auto* gb = new QVBoxLayout(GroupBox1);
    gb->setContentsMargins(8, 2, 8, 2);
    CkbCodigoBarras = caixa("CkbCodigoBarras", QStringLiteral("Cod. Barras"), GroupBox1);
    CkbCodigoBarras->setToolTip(QStringLiteral("Atualiza a referencia no cadastro dos produtos"));
    // This box is not hidden itself; it appears and disappears with GroupBox1, which contains it.
    gb->addWidget(CkbCodigoBarras);
    ChBVlCusto = caixa("ChBVlCusto", QStringLiteral("Preço de Compra"), p);
    ChBVlCusto->setToolTip(QStringLiteral("Atualizar o preço de custo no cadastro dos produtos"));
    ChBvlVenda = caixa("ChBvlVenda", QStringLiteral("Preço de Venda"), p);
    ChBvlVenda->setToolTip(QStringLiteral("Atualizar o preço de venda no cadastro dos produtos"));
    ChkImpressora = caixa("ChkImpressora", QStringLiteral("Enviar p\\ impressora"), p);
    ChkImpressora->setToolTip(QStringLiteral("Atualizar o preço de venda no cadastro dos produtos"));
    CkbReferencia = caixa("CkbReferencia", QStringLiteral("Referência"), p);
    CkbReferencia->setToolTip(QStringLiteral("Atualiza a referencia no cadastro dos produtos"));
    // A hidden widget takes no room in a layout, yet keeps its place in the order. A preset can
    // therefore show any of these by itself and the column closes up around it.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, ChBVlCusto, ChBvlVenda, ChkImpressora, CkbReferencia}) {
        w->setVisible(false);  // shown by an installation preset only
        atualizar->addWidget(w);
    }
    atualizar->addStretch(1);
    opcoes->addLayout(atualizar);
    principal->addLayout(opcoes);

    // Entry fields, their captions above them.
    auto* entrada = new QGridLayout;
    entrada->setHorizontalSpacing(6);
    entrada->setVerticalSpacing(2);
    EdtCodigo = campo("EdtCodigo", p);
    // Keys held back during counting reach the field through insert(), which respects this limit
    // too: with 18 characters in the field, 5 waiting keys add only their first 2.
    EdtCodigo->setMaxLength(20);
    EdtCodigo->setToolTip(QStringLiteral("Entre com o código do produto (manual ou com o leitor de código de barras)"));
    dblDescricao = new ListaConsulta(QStringLiteral("dblDescricao"), 20, p);
    EdtQtd = campo("EdtQtd", p);
    // The grid's quantity editor uses this same limit to tell a count from a barcode. Its trimmed
    // text may have up to 10 characters; a 13-digit code scanned into it is refused with a beep.
    // Changing the value here moves that boundary as well.
    EdtQtd->setMaxLength(10);
    EdtQtd->setToolTip(QStringLiteral("Entre com a quantidade do produto"));
    EdtQtd->setText(QStringLiteral("0,000"));
    EdtValorCusto = campo("EdtValorCusto", p);
    EdtValorCusto->setText(QStringLiteral("0,00"));
    // The enabled state of this field and of the sale price, reference and barcode fields is more
    // than appearance: lerContagem passes the four states on to the counting of each scan.
    // Enabling one changes what the counting is told, not just what can be typed.
    EdtValorCusto->setEnabled(false);
    EdtValorVenda = campo("EdtValorVenda", p);
    EdtValorVenda->setText(QStringLiteral("0,00"));
    EdtValorVenda->setEnabled(false);
    EdtReferencia = campo("EdtReferencia", p);
    EdtReferencia->setEnabled(false);
    edtCodigoBarras = campo("edtCodigoBarras", p);
    edtCodigoBarras->setEnabled(false);
    for (QLineEdit* e : {EdtQtd, EdtValorCusto, EdtValorVenda}) e->setAlignment(Qt::AlignRight);
    // Codes and figures need no text shaping, which is most of the cost of
    // changing a field's text: an import changes them thousands of times.
    for (QLineEdit* e : {EdtCodigo, EdtQtd, EdtValorCusto, EdtValorVenda, EdtReferencia, edtCodigoBarras}) {
        QFont f = e->font();
        f.setStyleStrategy(QFont::PreferNoShaping);
        e->setFont(f);
    }
    // One entry per column of the entry row, in screen order; the loop below puts the caption in
    // grid row 0 and the field in row 1. A new field needs an entry here and a place in the tab
    // order at the end of this method.
    struct Coluna {
        const char* nome;
        const char* titulo;
        QWidget* campo;
        int largura;  // 0: stretches
    } colunas[] = {
        {"LblTitCodigo", "Código", EdtCodigo, 150},
        {"LblTitDescricao", "Descrição", dblDescricao, 0},
        {"LblTitQtd", "Quantidade", EdtQtd, 100},
        {"LblTitValorCusto", "R$ Compra", EdtValorCusto, 90},
        {"LblTitValorVenda", "R$ Venda", EdtValorVenda, 90},
        {"LblTitReferencia", "Referência", EdtReferencia, 110},
        {"LblTitCodigoBarras", "C.Barras", edtCodigoBarras, 130},
    };
    // The pack typed before a scan, over the code field's right end.
    LblMultiplicador = rotulo("LblMultiplicador", QString(), p);
    corTexto(LblMultiplicador, QColor(150, 0, 0));
    {
        QFont f = LblMultiplicador->font();
        f.setBold(true);
        LblMultiplicador->setFont(f);
    }
    // Shares its grid cell with the caption of EdtCodigo, which the loop adds at row 0, column 0.
    // This label is held to the right edge, so both can be read as long as its text stays short.
    entrada->addWidget(LblMultiplicador, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    LblMultiplicador->setVisible(false);
    int c = 0;
    for (const Coluna& col : colunas) {
        // The captions contain accented letters stored as UTF-8, so they need fromUtf8; the
        // fromLatin1 used for object names would garble them.
        auto* l = rotulo(col.nome, QString::fromUtf8(col.titulo), p);
        l->setBuddy(col.campo);
        entrada->addWidget(l, 0, c);
        entrada->addWidget(col.campo, 1, c);
        // Narrower on a small screen, never wider than their usual width.
        if (col.largura) {
            // The field may shrink to four fifths of its usual width: 150 gives 120 to 150, and 90
            // gives 72 to 90. The multiplication comes first, so the integer division loses at
            // most a fraction of a pixel.
            col.campo->setMinimumWidth(col.largura * 4 / 5);
            col.campo->setMaximumWidth(col.largura);
        }
        // The description has width 0 in the table and gets the stretch, so it takes the spare
        // width; the other columns stop at their maximum.
        entrada->setColumnStretch(c, col.largura ? 0 : 1);
        ++c;
    }
    principal->addLayout(entrada);

    // Figures of the product found.
    auto* figuras = new QHBoxLayout;
    figuras->setSpacing(6);
    Label11 = rotulo("Label11", QStringLiteral("Estoque"), p);
    LblEstoque = figura("LblEstoque", QStringLiteral("0,000"), p);
    corTexto(LblEstoque, Qt::red);
    corTexto(Label11, Qt::red);
    auto* tPedido = rotulo("LblTitPedido", QStringLiteral("Pedido"), p);
    LblPedido = figura("LblPedido", QStringLiteral("0,000"), p);
    auto* tUnidade = rotulo("LblTitUnidade", QStringLiteral("UND"), p);
    LblUnidade = figura("LblUnidade", QString(), p);
    // Overrides the 90 pixels and the right alignment given by figura: a unit is a short text, not
    // a figure.
    LblUnidade->setMinimumWidth(50);
    LblUnidade->setAlignment(Qt::AlignCenter);
    LblTitAliquota = rotulo("LblTitAliquota", QStringLiteral("Alíq."), p);
    LblAliquota = figura("LblAliquota", QString(), p);
    // Caption and value are separate widgets, so each is hidden here and whoever shows the tax
    // rate must switch both. The same holds for Label32 and lblPrecoCompra below.
    LblTitAliquota->setVisible(false);
    LblAliquota->setVisible(false);
    auto* tDesconto = rotulo("LblTitDesconto", QStringLiteral("Outros"), p);
    LblDesconto = figura("LblDesconto", QStringLiteral("0,00"), p);
    Label32 = rotulo("Label32", QStringLiteral("P. Compra"), p);
    lblPrecoCompra = figura("lblPrecoCompra", QStringLiteral("0,00"), p);
    Label32->setVisible(false);
    lblPrecoCompra->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Label11, LblEstoque, tPedido, LblPedido, tUnidade, LblUnidade,
                                                      LblTitAliquota, LblAliquota, tDesconto, LblDesconto, Label32,
                                                      lblPrecoCompra})
        figuras->addWidget(w);
    figuras->addStretch(1);
    ChkBxProdutoAtivos = caixa("ChkBxProdutoAtivos", QStringLiteral("Listar somente produtos ativos"), p);
    // Set while the page is being built, so the product lists start out limited to active products
    // as far as they follow this box.
    ChkBxProdutoAtivos->setChecked(true);
    figuras->addWidget(ChkBxProdutoAtivos);
    principal->addLayout(figuras);

    // The last reading changes at every scan: its label sits in a holder of
    // fixed height and no layout, so a new text repaints the label alone
    // instead of laying the whole page out again.
    auto* faixaLeitura = new FaixaFixa(p);
    LblEtiqueta = rotulo("LblEtiqueta", QString(), faixaLeitura);
    corTexto(LblEtiqueta, QColor(0, 0, 128));
    {
        // Read at arm's length, from the scanner.
        QFont f = LblEtiqueta->font();
        // Scales whatever size the label inherited: 9 points become 14.4. It counts on a font
        // sized in points, since a font sized in pixels reports -1 here.
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        LblEtiqueta->setFont(f);
    }
    // Measured once, after the larger bold font is set; taken earlier, the strip would be too low
    // and cut the text. Later texts do not change the height, so the label has room for one line.
    faixaLeitura->setFixedHeight(LblEtiqueta->sizeHint().height());
    principal->addWidget(faixaLeitura);

    LblContagemPorLeitura = rotulo("LblContagemPorLeitura", QString(), p);
    LblContagemPorLeitura->setMargin(4);
    // A label does not paint its Window colour by default. Without this, the yellow and grey
    // backgrounds that atualizarContagemPorLeitura puts in its palette would not be seen.
    LblContagemPorLeitura->setAutoFillBackground(true);
    LblContagemPorLeitura->setVisible(false);  // shown when the workstation counts by scanner
    // A long explanation wraps: it must never widen the window past a small screen.
    LblContagemPorLeitura->setWordWrap(true);
    principal->addWidget(LblContagemPorLeitura);

    // The model belongs to ajuste_ and the grid merely displays it; a table view does not take
    // over its model. ajuste_ must therefore outlive the grid's use of it, and ItensAjuste1 is a
    // shortcut to be used but not deleted.
    ItensAjuste1 = &ajuste_->itens();
    ItensAjuste1->setObjectName(QStringLiteral("ItensAjuste1"));
    SgDados = nomear(new GradeAjuste(p), "SgDados");
    // Installed before horizontalHeader() is used below, because the table deletes the header it
    // replaces and settings made on that one would be lost. The model set next reaches the new
    // header through its own setModel.
    SgDados->setHorizontalHeader(new CabecalhoGrade(SgDados));
    SgDados->setModel(ItensAjuste1);
    // Start state. atualizarContagemPorLeitura switches editing by key and by click on while
    // counting by scanner is active, and back to this when it is not.
    SgDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SgDados->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The operator selects single cells or a block of them. Code that wants the whole line marked,
    // as after a scan, has to ask for it with the Rows flag.
    SgDados->setSelectionBehavior(QAbstractItemView::SelectItems);
    SgDados->verticalHeader()->setVisible(false);
    // The vertical header still governs the height of the rows while it is hidden, so this is
    // where the 22 pixels per line are set.
    SgDados->verticalHeader()->setDefaultSectionSize(22);
    SgDados->horizontalHeader()->setHighlightSections(false);
    SgDados->setAlternatingRowColors(true);
    {
        // Codes, names and figures need no text shaping: most of the cost of
        // repainting the grid as it grows line by line.
        QFont f = SgDados->font();
        f.setStyleStrategy(QFont::PreferNoShaping);
        SgDados->setFont(f);
    }
    // The grid has the only stretch among the blocks of this column, so it takes the spare height
    // and gives it up again when the import panel below becomes visible.
    principal->addWidget(SgDados, 1);
    principal->addWidget(montarPainelImportacao(p));

    auto* base = new QHBoxLayout;
    auto* tLancto = rotulo("LblTitLancto", QStringLiteral("Lançamento"), p);
    EdtLancto = campo("EdtLancto", p);
    EdtLancto->setReadOnly(true);
    EdtLancto->setFixedWidth(100);
    EdtLancto->setAlignment(Qt::AlignCenter);
    QFont negrito = EdtLancto->font();
    negrito.setBold(true);
    EdtLancto->setFont(negrito);
    auto* tTotal = rotulo("LblTitTotal", QStringLiteral("Total"), p);
    EdtTotal = campo("EdtTotal", p);
    EdtTotal->setReadOnly(true);
    EdtTotal->setText(QStringLiteral("0,00"));
    EdtTotal->setAlignment(Qt::AlignRight);
    EdtTotal->setFixedWidth(110);
    base->addWidget(tLancto);
    base->addWidget(EdtLancto);
    // How far the count has got: lines and units, kept with the grid.
    LblTotaisGrade = rotulo("LblTotaisGrade", QStringLiteral("Linhas: 0    Unidades: 0,000"), p);
    base->addSpacing(16);
    base->addWidget(LblTotaisGrade);
    base->addStretch(1);
    base->addWidget(tTotal);
    base->addWidget(EdtTotal);
    principal->addLayout(base);

    // Right-hand column.
    auto* direita = new QVBoxLayout;
    direita->setSpacing(6);
    BtnGerarTexto = botao("BtnGerarTexto", QStringLiteral("Gerar Texto"), p);
    BtnGerarTexto->setToolTip(QStringLiteral("Gerar arquivo texto com o código de barras para dispositivos externos"));
    // Starts disabled, like the import, list, cancellation and team buttons of this column;
    // enabling them is left to the code that knows the operator's rights and the state of the
    // adjustment.
    BtnGerarTexto->setEnabled(false);
    btnImportarTexto = botao("btnImportarTexto", QStringLiteral("Importar Te&xto"), p);
    btnImportarTexto->setToolTip(QStringLiteral("Importar arquivo texto para atualização do estoque"));
    btnImportarTexto->setEnabled(false);
    btnAtualizarProdutos = botao("btnAtualizarProdutos", QStringLiteral("&Atualizar"), p);
    btnAtualizarProdutos->setToolTip(QStringLiteral("Atualizar lista de produtos."));
    btnAtualizarProdutos->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    BtnLista = botao("BtnLista", QStringLiteral("&Monta Lista"), p);
    BtnLista->setEnabled(false);
    // Enabled for an operator who holds the right to cancel.
    BtnCancelarAjuste = botao("BtnCancelarAjuste", mensagens::kCancelarAjuste, p);
    // A function key: the code field keeps every editing key to itself.
    BtnCancelarAjuste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    BtnCancelarAjuste->setToolTip(QStringLiteral("Cancelar um ajuste já lançado (Ctrl+F9)"));
    BtnCancelarAjuste->setEnabled(false);
    BtnEquipe = botao("BtnEquipe", QStringLiteral("Contagem em &Equipe"), p);
    BtnEquipe->setToolTip(QStringLiteral("Celulares da equipe contam neste balanço pela rede da loja"));
    BtnEquipe->setEnabled(false);
    BtnConfirmar = botao("BtnConfirmar", QStringLiteral("Con&firmar"), p);
    BtnConfirmar->setToolTip(QStringLiteral("Confirma ajuste"));
    BtnConfirmar->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BtnCancelar = botao("BtnCancelar", QStringLiteral("&Cancelar"), p);
    BtnCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    for (QPushButton* b : {BtnGerarTexto, btnImportarTexto, btnAtualizarProdutos, BtnLista, BtnCancelarAjuste, BtnEquipe}) {
        b->setMinimumWidth(140);
        direita->addWidget(b);
    }
    // Separates the two groups of buttons: the six tools stay at the top, while confirm and cancel
    // go to the bottom edge and are made taller.
    direita->addStretch(1);
    for (QPushButton* b : {BtnConfirmar, BtnCancelar}) {
        b->setMinimumWidth(140);
        b->setMinimumHeight(34);
        direita->addWidget(b);
    }
    h->addLayout(direita);

    // Enter walks the entry fields first.
    QWidget::setTabOrder(EdtCodigo, dblDescricao);
    QWidget::setTabOrder(dblDescricao, EdtQtd);
    QWidget::setTabOrder(EdtQtd, EdtValorCusto);
    QWidget::setTabOrder(EdtValorCusto, EdtValorVenda);
    QWidget::setTabOrder(EdtValorVenda, EdtReferencia);
    QWidget::setTabOrder(EdtReferencia, edtCodigoBarras);
    return p;
}

// Builds the page that asks for the date of the adjustments to report. It sets no date, so the
// picker's start value has to come from CampoData or from code run after the page is built.
QWidget* TfrmSaida::montarPaginaDiario() {
    auto* p = nomear(new QWidget, "TabSheet3");
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(24, 24, 24, 24);
    Label19 = rotulo("Label19", QStringLiteral("Relatório de Brelmok"), p);
    QFont grande = Label19->font();
    grande.setPointSizeF(grande.pointSizeF() * 2);
    grande.setBold(true);
    Label19->setFont(grande);
    v->addWidget(Label19);
    v->addSpacing(16);
    auto* linha = new QHBoxLayout;
    Label20 = rotulo("Label20", QStringLiteral("Data do Ajuste"), p);
    DateTimePicker1 = seletorData("DateTimePicker1", p);
    DateTimePicker1->setToolTip(QStringLiteral("Data em que o ajuste foi realizado"));
    Label20->setBuddy(DateTimePicker1);
    linha->addWidget(Label20);
    linha->addWidget(DateTimePicker1);
    linha->addStretch(1);
    v->addLayout(linha);
    v->addStretch(1);
    return p;
}

// Builds the filters of the stock report: choices by radio group on the left; item type,
// manufacturer, group and subgroup on the right, with order and columns beneath them.
QWidget* TfrmSaida::montarPaginaEstoque() {
    auto* p = nomear(new QWidget, "TabSheet4");
    auto* h = new QHBoxLayout(p);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(16);

    auto* esquerda = new QVBoxLayout;
    rgAtivos = new common::GrupoOpcoes(QStringLiteral("rgAtivos"), QStringLiteral("Selecionar"),
                               {QStringLiteral("Todos os produtos"), QStringLiteral("Somente os ativos"),
                                QStringLiteral("Somente os inativos")},
                               1, p);
    rgAtivos->setItemIndex(1);
    // An option is known by its position, from 0 for "independente da quantidade" to 10 for
    // "pedido # estoque". Inserting or moving a text shifts the numbers after it, so code reading
    // itemIndex() must change along with this list.
    RadioGroup2 = new common::GrupoOpcoes(QStringLiteral("RadioGroup2"), QStringLiteral("Opções"),
                                  {QStringLiteral("Produtos independente da quantidade"),
                                   QStringLiteral("Produtos com pedido negativo"),
                                   QStringLiteral("Produtos com estoque negativos"),
                                   QStringLiteral("Produtos com pedido positivo"),
                                   QStringLiteral("Produtos com estoque positivo"),
                                   QStringLiteral("Produtos com pedido zerado"),
                                   QStringLiteral("Produtos com estoque zerado"),
                                   QStringLiteral("Produtos com pedido < estoque"),
                                   QStringLiteral("Produtos com estoque < pedido"),
                                   QStringLiteral("Produtos com pedido = estoque"),
                                   QStringLiteral("Produtos com pedido # estoque")},
                                  1, p);
    RadioGroup2->setItemIndex(0);
    esquerda->addWidget(rgAtivos);
    esquerda->addWidget(RadioGroup2);
    esquerda->addStretch(1);
    h->addLayout(esquerda);

    auto* direita = new QVBoxLayout;
    auto* filtros = new QGridLayout;
    filtros->setHorizontalSpacing(8);
    filtros->setVerticalSpacing(8);
    Label36 = rotulo("Label36", QStringLiteral("Tipo do item"), p);
    cbxTipoProdutoRelatorio = lista("cbxTipoProdutoRelatorio", relatorio::tiposItem(QStringLiteral("<<Todos>>")), 12, p);
    Label31 = rotulo("Label31", QStringLiteral("Fabricante"), p);
    CBxFornecedor = lista("CBxFornecedor", {}, -1, p);
    Label87 = rotulo("Label87", QStringLiteral("Código"), p);
    EdtCdFAb = campo("EdtCdFAb", p);
    EdtCdFAb->setEnabled(false);
    fundoDica(EdtCdFAb);
    Label38 = rotulo("Label38", QStringLiteral("Grupo"), p);
    CbxGrupo = nomear(new QComboBox(p), "CbxGrupo");
    CbxGrupo->setEditable(true);
    // The box accepts typed text, and by default Enter would add that text to the list as a new
    // entry. NoInsert keeps the list to the groups loaded into it; the subgroup box does the same.
    CbxGrupo->setInsertPolicy(QComboBox::NoInsert);
    Label40 = rotulo("Label40", QStringLiteral("Código"), p);
    EdtCdGrupo = campo("EdtCdGrupo", p);
    EdtCdGrupo->setEnabled(false);
    Label39 = rotulo("Label39", QStringLiteral("SubGrupo"), p);
    CbxSubGrupo = nomear(new QComboBox(p), "CbxSubGrupo");
    CbxSubGrupo->setEditable(true);
    CbxSubGrupo->setInsertPolicy(QComboBox::NoInsert);
    Label41 = rotulo("Label41", QStringLiteral("Código"), p);
    EdtSubGrupo = campo("EdtSubGrupo", p);
    EdtSubGrupo->setEnabled(false);
    for (QComboBox* cb : {cbxTipoProdutoRelatorio, CBxFornecedor, CbxGrupo, CbxSubGrupo}) {
        cb->setMinimumWidth(340);
        cb->setMaximumWidth(520);
        cb->setMaxVisibleItems(20);
    }
    for (QLineEdit* e : {EdtCdFAb, EdtCdGrupo, EdtSubGrupo}) e->setFixedWidth(80);
    // One entry per filter row, from top to bottom. The item type has no code field, so its last
    // two pointers are null; the loop tests codigo and then uses rotuloCodigo, so both must be
    // given or both left null.
    struct Linha {
        QLabel* rotulo;
        QWidget* campo;
        QLabel* rotuloCodigo;
        QLineEdit* codigo;
    } linhas[] = {{Label36, cbxTipoProdutoRelatorio, nullptr, nullptr},
                  {Label31, CBxFornecedor, Label87, EdtCdFAb},
                  {Label38, CbxGrupo, Label40, EdtCdGrupo},
                  {Label39, CbxSubGrupo, Label41, EdtSubGrupo}};
    int r = 0;
    for (const Linha& l : linhas) {
        l.rotulo->setBuddy(l.campo);
        filtros->addWidget(l.rotulo, r, 0);
        filtros->addWidget(l.campo, r, 1);
        if (l.codigo) {
            filtros->addWidget(l.rotuloCodigo, r, 2);
            filtros->addWidget(l.codigo, r, 3);
        }
        ++r;
    }
    // Column 4 holds no widget. Its stretch collects the spare width, so the filters stay together
    // on the left instead of drifting apart.
    filtros->setColumnStretch(4, 1);
    direita->addLayout(filtros);
    direita->addSpacing(8);

    auto* ordem = new QHBoxLayout;
    RGOrdenar = new common::GrupoOpcoes(QStringLiteral("RGOrdenar"), QStringLiteral("Ordernar por:"),
                                {QStringLiteral("Grupo"), QStringLiteral("Subgrupo")}, 1, p);
    RGOrdenar->setItemIndex(0);
    RGMostrar = new common::GrupoOpcoes(QStringLiteral("RGMostrar"), QStringLiteral("Mostrar "),
                                {QStringLiteral("Pedido/Estoque"), QStringLiteral("Pedido"), QStringLiteral("Estoque")}, 1, p);
    RGMostrar->setItemIndex(0);
    ordem->addWidget(RGOrdenar, 0, Qt::AlignTop);
    ordem->addWidget(RGMostrar, 0, Qt::AlignTop);
    ordem->addStretch(1);
    direita->addLayout(ordem);
    CkBOrdemQtdEstoque = caixa("CkBOrdemQtdEstoque", QStringLiteral("Classificar por Qtd Estoque"), p);
    CkBOrdemQtdEstoque->setToolTip(QStringLiteral("Ordena por quantidade de estoque"));
    CkBOrdemQtdEstoque->setVisible(false);
    direita->addWidget(CkBOrdemQtdEstoque);
    direita->addStretch(1);
    h->addLayout(direita, 1);

    // Tab order: creation order (rgAtivos, RadioGroup2, then the boxes).
    QWidget::setTabOrder(cbxTipoProdutoRelatorio, CBxFornecedor);
    QWidget::setTabOrder(CBxFornecedor, CbxGrupo);
    QWidget::setTabOrder(CbxGrupo, CbxSubGrupo);
    return p;
}

QWidget* TfrmSaida::montarPaginaAjustes() {
    auto* p = nomear(new QWidget, "TabSheet6");
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(12);

    auto* grupos = new QHBoxLayout;
    RDGSelecao = new common::GrupoOpcoes(QStringLiteral("RDGSelecao"), QStringLiteral("Filtro"),
                                 {QStringLiteral("Todos"), QStringLiteral("Entrada"), QStringLiteral("Saída")}, 1, p);
    RDGSelecao->setItemIndex(0);
    RDGTipo = new common::GrupoOpcoes(QStringLiteral("RDGTipo"), QStringLiteral("Ajuste"),
                              {QStringLiteral("Todos"), QStringLiteral("Estoque"), QStringLiteral("Pedido"),
                               QStringLiteral("Estoque / Pedido")},
                              1, p);
    RDGTipo->setItemIndex(0);
    grupos->addWidget(RDGSelecao, 0, Qt::AlignTop);
    grupos->addWidget(RDGTipo, 0, Qt::AlignTop);
    grupos->addStretch(1);
    v->addLayout(grupos);

    auto* filtros = new QGridLayout;
    filtros->setHorizontalSpacing(8);
    filtros->setVerticalSpacing(8);
    Label27 = rotulo("Label27", QStringLiteral("Número do Ajuste"), p);
    EdtLancamento = campo("EdtLancamento", p);
    EdtLancamento->setToolTip(QStringLiteral("Digite o número do lançamento"));
    EdtLancamento->setFixedWidth(120);
    Label37 = rotulo("Label37", QStringLiteral("Tipo do item"), p);
    cbxTipoProdutoRelatorio2 = lista("cbxTipoProdutoRelatorio2", relatorio::tiposItem(QStringLiteral("(Todos)")), 12, p);
    cbxTipoProdutoRelatorio2->setMaxVisibleItems(20);
    LblGruProd = rotulo("LblGruProd", QStringLiteral("Produto"), p);
    CBnmProduto = new ListaConsulta(QStringLiteral("CBnmProduto"), 10, p);
    // Overrides the 20 characters ListaConsulta sets for itself. That class sizes by this minimum
    // and not by its rows, so the width stays the same however many product names are read.
    CBnmProduto->setMinimumContentsLength(40);
    LblCodigo = rotulo("LblCodigo", QStringLiteral("Código"), p);
    cbCodigo = campo("cbCodigo", p);
    cbCodigo->setFixedWidth(100);
    Label28 = rotulo("Label28", QStringLiteral("Período"), p);
    DTinicial = seletorData("DTinicial", p);
    Label29 = rotulo("Label29", QStringLiteral("à"), p);
    DTfinal = seletorData("DTfinal", p);

    Label27->setBuddy(EdtLancamento);
    Label37->setBuddy(cbxTipoProdutoRelatorio2);
    LblGruProd->setBuddy(CBnmProduto);
    LblCodigo->setBuddy(cbCodigo);
    Label28->setBuddy(DTinicial);
    Label29->setBuddy(DTfinal);
    filtros->addWidget(Label27, 0, 0);
    // The field has a fixed width in a column that stretches. Without the alignment the grid would
    // centre it in its cell, out of line with the boxes below.
    filtros->addWidget(EdtLancamento, 0, 1, Qt::AlignLeft);
    filtros->addWidget(Label37, 1, 0);
    filtros->addWidget(cbxTipoProdutoRelatorio2, 1, 1);
    filtros->addWidget(LblGruProd, 2, 0);
    filtros->addWidget(CBnmProduto, 2, 1);
    filtros->addWidget(LblCodigo, 2, 2);
    filtros->addWidget(cbCodigo, 2, 3);
    // The two dates and the "à" between them share one grid cell through a layout of their own. As
    // separate cells they would be pulled apart by the width of the product list in the same
    // column.
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(DTinicial);
    periodo->addWidget(Label29);
    periodo->addWidget(DTfinal);
    periodo->addStretch(1);
    filtros->addWidget(Label28, 3, 0);
    filtros->addLayout(periodo, 3, 1);
    filtros->setColumnStretch(1, 1);
    // Column 4 is empty and shares the spare width equally with column 1, so the product list
    // grows with the window without taking all of it.
    filtros->setColumnStretch(4, 1);
    v->addLayout(filtros);
    v->addStretch(1);

    // Tab order: creation order (RDGSelecao, RDGTipo, then the fields).
    QWidget::setTabOrder(EdtLancamento, cbxTipoProdutoRelatorio2);
    QWidget::setTabOrder(cbxTipoProdutoRelatorio2, CBnmProduto);
    QWidget::setTabOrder(CBnmProduto, cbCodigo);
    QWidget::setTabOrder(cbCodigo, DTinicial);
    QWidget::setTabOrder(DTinicial, DTfinal);
    return p;
}

}  // namespace brelmok::adjust
