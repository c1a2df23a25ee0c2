/*
 * Lets the operator search products by a typed text and a search key, and hands the chosen one
 * back to the caller. Changing the text, key, item type or active-only box leads to
 * executarConsulta(), which sets the stored procedure's parameters and lets abrirProcedimento()
 * run it. The model reads straight from the procedure's open result, so it is detached before that
 * result is closed or replaced. The current row lives in the model and moves through irPara(), not
 * through Qt's selection. The caller's optional is filled only by selecionarProduto(), and the
 * filters are saved on closing and restored at the first show.
 */
#include "search/frmbuscaproduto.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/contexto.h"
#include "common/filtroenter.h"
#include "common/funcoespadrao.h"
#include "db/consulta.h"
#include "db/procedimento.h"
#include "db/transacao.h"
#include "search/frmespecificacao.h"
#include "common/grupoopcoes.h"
#include "platform/guarda.h"
#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

namespace {

// The literals are UTF-8 with accents, and some are result column names such as "Código", so
// decoding them rightly matters for lookups as well as for display.
QString S(const char* t) { return QString::fromUtf8(t); }

const char kSecao[] = "FormBuscaProduto";
const QColor kInfoBk(255, 255, 225);        // clInfoBk
const QColor kSkyBlue(166, 202, 240);       // clSkyBlue
const QColor kBtnHighlight(255, 255, 255);  // clBtnHighlight
const QColor kVerde(0, 128, 0);             // clGreen

// Result column shown in each grid column, and its title.
struct DefColuna {
    const char* coluna;
    const char* titulo;
};
// The position in this table is the grid column, so its order must agree with the kCol constants.
// "Estoque" feeds two grid columns, Pedido and Estoque.
const DefColuna kColunas[kColunasBusca] = {
    {"Código", "Código"},
    {"Código_Barras", "Código Barras"},
    {"cdcodigodic", "Ref. Interna"},
    {"Referência", "Ref. Fábrica"},
    {"Descrição", "Descrição"},
    {"Fabricante", "Fabricante"},
    {"Preco", "Varejo"},
    {"Valor", "Atacado"},
    {"Estoque", "Pedido"},
    {"Estoque", "Estoque"},
    {"Unidade", "Unidade"},
    {"Embalagem", "Embalagem"},
    {"Prateleira", "Prateleira"},
    {"Grupo", "Grupo"},
};

}  // namespace

// Sets the same nine parameters as executarConsulta(), with the values the window sends when its
// filters are off: "%" for active state and item type, null for the flag. A parameter added to one
// belongs in the other too.
void parametrosPesquisaSimples(db::Procedimento& p, int chave, const QString& pesquisa) {
    p.parametro(S("@DESCONTO")).setInteiro(1);
    p.parametro(S("@IS_INVENTARIO")).setLogico(false);
    p.parametro(S("@ANO_INVENTARIO")).setInteiro(1);
    p.parametro(S("@DSATIVO")).setTexto(S("%"));
    p.parametro(S("@OPCAO")).setInteiro(TFormBuscaProduto::opcaoDaChave(chave));
    p.parametro(S("@PESQUISA")).setTexto(pesquisa);
    p.parametro(S("@DSFLAG_S")).setNulo();
    p.parametro(S("@TIPO_PRODUTO")).setTexto(S("%"));
    p.parametro(S("@SOMENTE_EM_PREVENDA")).setTexto(S("0"));
}

// Names come in grid order without repeats: fourteen grid columns give thirteen names, because
// "Estoque" appears twice. The model also looks for dsPromocao, which has no grid column and so is
// not listed.
QStringList colunasResultadoBusca() {
    QStringList r;
    for (const DefColuna& c : kColunas)
        if (!r.contains(S(c.coluna))) r << S(c.coluna);
    return r;
}

namespace {

const char* const kChaves[] = {
    "Código - F2",        "Descrição - F3",          "Código de Barras - F4",   "Referência Fábrica - F5",
    "Cod Adicional - F6", "Descrição Contendo - F7", "Referência Interna - F9", "Prateleira - Ctrl + P"};
// Runs parallel to kChaves: the radio button's position picks the @OPCAO value. Positions 0 to 5
// map to themselves, 6 to 7 and 7 to 8; option 6 is left out because produtosSimilares() sends it.
const int kOpcoes[] = {0, 1, 2, 3, 4, 5, 7, 8};

// The first two characters of an entry are sent as the type code, so they are data and not just
// display text.
const char* const kTiposItem[] = {"00 - Mercadoria para Revenda",
                                  "01 - Matéria-Prima",
                                  "02 - Embalagem",
                                  "03 - Produto em Processo",
                                  "04 - Produto Acabado",
                                  "05 - Subproduto",
                                  "06 - Produto Intermediário",
                                  "07 - Material de Uso e Consumo",
                                  "08 - Ativo Imobilizado",
                                  "09 - Serviços",
                                  "10 - Outros insumos",
                                  "99 - Outras",
                                  "<<Todos>>"};
constexpr int kTodos = 12;

// Cells are painted only from the model's colours and font: the style's
// selection, focus and hover would cover the current row's red and green.
class DelegadoBusca : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        o->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    }
};

// Why the product read found nothing for a listed product: it joins the
// promotion row and the tax rate, and the row may have gone since the list.
QString motivoSemProduto(db::Conexao& conexao, qint64 codigo) {
    db::Consulta q(conexao);
    q.setSql(sqlMotivoSemProduto());
    q.parametro(S("CDPRODUTO")).setInteiro(codigo);
    q.abrir();
    // The promotion is tested first, so a product lacking both is reported as lacking the
    // promotion. No row, or a row with both counts above zero, ends in the general "not found"
    // message.
    if (!q.vazia()) {
        if (q.campo(S("promocoes")).inteiro() == 0) return S("Produto sem promoção cadastrada");
        if (q.campo(S("aliquotas")).inteiro() == 0) return S("Produto sem alíquota cadastrada");
    }
    return mensagens::kProdutoNaoEncontrado;
}

// For example 3 gives "0.000", while 0 (also what a missing setting is read as) and 8 both give
// "0.00".
QString padraoPreco(int casas) {
    if (casas == 0 || casas > 7) casas = 2;
    if (casas >= 1 && casas <= 5) return QStringLiteral("0.") + QString(casas, QLatin1Char('0'));
    return {};  // 6, 7 (and any negative value): the general form
}

}  // namespace

// Counting in subqueries rather than joining keeps the product's row when a count is zero. An
// empty result therefore means that the product itself is gone.
QString sqlMotivoSemProduto() {
    return S("Select (Select count(*) From ItePromocao I WITH (NOLOCK) Where I.cdProduto = P.cdProduto) as promocoes, "
             "(Select count(*) From Aliquotas A WITH (NOLOCK) Where A.dsCodtributacao = P.dsCodtributacao) as aliquotas "
             "From Produto P WITH (NOLOCK) Where P.cdProduto = :CDPRODUTO");
}

// ------------------------------------------------------------ model

ModeloBuscaProduto::ModeloBuscaProduto(QObject* parent) : QAbstractTableModel(parent) {}

// The query is borrowed, not owned: it must stay open until another call replaces it or passes
// null. Columns are matched by name without regard to case, so the procedure may return them in
// any order, and one it lacks stays at -1 and shows as blank.
void ModeloBuscaProduto::setResultado(db::Consulta* q) {
    beginResetModel();
    q_ = (q && q->ativa()) ? q : nullptr;
    atual_ = 0;
    colPromocao_ = -1;
    for (int& c : colunas_) c = -1;
    if (q_) {
        for (int i = 0; i < q_->numeroColunas(); ++i) {
            const QString n = q_->nomeColuna(i);
            // No break after a match: the single "Estoque" column has to fill two grid positions.
            for (int c = 0; c < kColunasBusca; ++c)
                if (n.compare(S(kColunas[c].coluna), Qt::CaseInsensitive) == 0) colunas_[c] = i;
            if (n.compare(QLatin1String("dsPromocao"), Qt::CaseInsensitive) == 0) colPromocao_ = i;
        }
    }
    endResetModel();
}

// Bold type and the blue background depend on atual_, so both the row left and the row entered are
// announced for repainting. A row outside the list is stored but announces nothing.
void ModeloBuscaProduto::setLinhaAtual(int linha) {
    const int antiga = atual_;
    atual_ = linha;
    if (antiga >= 0 && antiga < rowCount()) emit dataChanged(index(antiga, 0), index(antiga, kColunasBusca - 1));
    if (linha >= 0 && linha < rowCount()) emit dataChanged(index(linha, 0), index(linha, kColunasBusca - 1));
}

// Moves the cursor of the shared query even though the method is const, as data() does too; code
// using the same result must position it again before reading. Without a result, or for a row
// outside it, the text is empty.
QString ModeloBuscaProduto::texto(int linha, const char* coluna) const {
    if (!q_ || linha < 0 || linha >= q_->quantidade()) return {};
    q_->irPara(linha);
    return q_->campo(S(coluna)).texto();
}

// A table has no child rows, so a valid parent gives zero, as Qt expects of a flat model.
int ModeloBuscaProduto::rowCount(const QModelIndex& parent) const { return parent.isValid() || !q_ ? 0 : q_->quantidade(); }

int ModeloBuscaProduto::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColunasBusca; }

QVariant ModeloBuscaProduto::data(const QModelIndex& index, int role) const {
    if (!q_ || !index.isValid() || index.row() >= q_->quantidade()) return {};
    const int linha = index.row(), c = index.column();
    // The view asks for cells in whatever order it paints them, so the cursor is placed for each
    // request.
    q_->irPara(linha);
    // A column missing from the result counts as 0, which in the stock test below means out of
    // stock.
    auto numero = [this](int coluna) { return colunas_[coluna] < 0 ? 0.0 : q_->campo(colunas_[coluna]).real(); };
    switch (role) {
        case Qt::DisplayRole: {
            if (colunas_[c] < 0) return {};
            const db::Campo campo = q_->campo(colunas_[c]);
            // A null shows as blank, so an absent price is not mistaken for 0.00.
            if (campo.nulo()) return QString();
            if (c == kColVarejo || c == kColAtacado) return formatarNumero(campo.real(), padraoPreco_);
            if (c == kColEstoque || c == kColPedido) return formatarNumero(campo.real(), kPadraoQuantidade);
            return campo.texto();
        }
        case Qt::TextAlignmentRole:
            if (c == kColCodigo || c == kColVarejo || c == kColAtacado || c == kColEstoque || c == kColPedido)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole:
            if (linha == atual_) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::ForegroundRole:
            // The whole row turns red at zero or negative stock, not just the stock cell.
            return numero(kColEstoque) <= 0 ? QColor(Qt::red) : QColor(Qt::black);
        case Qt::BackgroundRole:
            // Tested before the current row, so promotional prices stay green on it while its
            // other cells turn blue. Only products in stock get the green.
            if (numero(kColEstoque) > 0 && (c == kColVarejo || c == kColAtacado) && colPromocao_ >= 0 &&
                q_->campo(colPromocao_).texto().trimmed() == QLatin1String("S"))
                return kVerde;
            if (linha == atual_) return kSkyBlue;
            return {};
        default:
            return {};
    }
}

QVariant ModeloBuscaProduto::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColunasBusca)
        return S(kColunas[section].titulo);
    return QAbstractTableModel::headerData(section, o, role);
}

// ------------------------------------------------------------ window

template <class F>
bool TFormBuscaProduto::tratar(F&& f) {
    // Qt does not support exceptions leaving its event handlers, so code that Qt calls directly
    // goes through this guard.
    return plataforma::tratarEvento(ctx_.plataforma, this, std::forward<F>(f));
}

// An index outside the eight keys, such as -1 for no button chosen, falls back to option 1, the
// search by description.
int TFormBuscaProduto::opcaoDaChave(int indice) { return indice >= 0 && indice < 8 ? kOpcoes[indice] : 1; }

TFormBuscaProduto::TFormBuscaProduto(common::Contexto& ctx, std::optional<TDOMProduto>& produto, const QString& cdOperador,
                                     const QString& tipoComposicao, bool somenteProdutos, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      produto_(produto),
      cdOperador_(cdOperador),
      tipoComposicao_(tipoComposicao),
      somenteProdutos_(somenteProdutos) {
    // The member refers to the caller's own optional. Emptying it first means that closing without
    // a choice gives the caller no product, whatever it held before.
    produto_.reset();
    montar();
    tratar([&] {
        db::Consulta q(ctx_.conexao);
        q.setSql(S("select CasasPreco from configuracao with(nolock)"));
        q.abrir();
        // A missing row or a null becomes 0, which padraoPreco() turns into two decimal places.
        vCasasPreco = q.vazia() || q.campo(0).nulo() ? 0 : int(q.campo(0).inteiro());
        q.setSql(S("select campo_19 from configuracao with(nolock)"));
        q.abrir();
        // Trimmed and upper-cased because it is compared with upper-case literals here and in
        // executarConsulta().
        nomeEmpresa = q.vazia() ? QString() : q.campo(0).texto().trimmed().toUpper();
    });
    // For this customer the box is locked in the checked state montar() gave it, so the list is
    // held to active products.
    if (nomeEmpresa == QLatin1String("BRUXANT")) CheckBox1->setEnabled(false);
    tratar([&] { executarConsulta(); });
}

// The model is a child object, deleted by the QObject base class after this window's members, sp_
// and its result among them, have been destroyed.
TFormBuscaProduto::~TFormBuscaProduto() {
    // The view lets go of the result before it goes.
    modelo->setResultado(nullptr);
}

// Creates the widgets first and connects their reactions last, so that setting the initial key,
// type and check box starts no search.
void TFormBuscaProduto::montar() {
    setObjectName(S("FormBuscaProduto"));
    setWindowTitle(S("Pesquisar Produto"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* paginas = new QTabWidget(this);
    paginas->setObjectName(S("PageControl1"));
    auto* pagina = new QWidget;
    pagina->setObjectName(S("TabSheet1"));
    paginas->addTab(pagina, S("Consulta em &Lista"));

    auto* rotulo = new QLabel(S("Texto para Pesquisa"), pagina);
    rotulo->setObjectName(S("Label1"));
    EdtConsulta = new QLineEdit(pagina);
    EdtConsulta->setObjectName(S("EdtConsulta"));
    EdtConsulta->setMaxLength(35);
    EdtConsulta->setToolTip(S("Digite aqui o texto para filtro"));
    rotulo->setBuddy(EdtConsulta);
    CheckBox1 = new QCheckBox(S("&Listar somente produtos ativos"), pagina);
    CheckBox1->setObjectName(S("CheckBox1"));
    CheckBox1->setChecked(true);
    QStringList chaves;
    for (const char* c : kChaves) chaves << S(c);
    RadioGroup1 = new common::GrupoOpcoes(S("RadioGroup1"), S("Pesquisar por"), chaves, 2, pagina);
    RadioGroup1->setItemIndex(1);
    auto* rotuloTipo = new QLabel(S("Tipo do Item"), pagina);
    rotuloTipo->setObjectName(S("Label2"));
    CBxTpItem = new QComboBox(pagina);
    CBxTpItem->setObjectName(S("CBxTpItem"));
    for (const char* t : kTiposItem) CBxTpItem->addItem(S(t));
    CBxTpItem->setCurrentIndex(kTodos);
    CmbConsulta = new QComboBox(pagina);
    CmbConsulta->setObjectName(S("CmbConsulta"));
    CmbConsulta->setVisible(false);
    LblListados = new QLabel(S("Listados--> "), pagina);
    LblListados->setObjectName(S("LblListados"));

    modelo = new ModeloBuscaProduto(this);
    DBGrid1 = new QTableView(pagina);
    DBGrid1->setObjectName(S("DBGrid1"));
    // The model has to be set before columns are hidden or sized: until then the header has no
    // sections to apply that to.
    DBGrid1->setModel(modelo);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The model paints the current row itself (sky blue, bold): a selection
    // highlight would hide its red and green.
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->setItemDelegate(new DelegadoBusca(DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setToolTip(S("Resultado da pesquisa"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // This column repeats the stock figure, so it stays hidden.
    DBGrid1->setColumnHidden(kColPedido, true);
    DBGrid1->setColumnWidth(kColDescricao, 260);
    grade(false);

    auto* topo = new QGridLayout;
    topo->addWidget(rotulo, 0, 0);
    topo->addWidget(EdtConsulta, 1, 0);
    topo->addWidget(CheckBox1, 2, 0);
    topo->addWidget(rotuloTipo, 3, 0);
    topo->addWidget(CBxTpItem, 4, 0);
    topo->addWidget(RadioGroup1, 0, 1, 5, 1);
    auto* lp = new QVBoxLayout(pagina);
    lp->addLayout(topo);
    lp->addWidget(LblListados);
    lp->addWidget(DBGrid1, 1);
    lp->addWidget(CmbConsulta);

    auto botao = [this](const char* nome, const char* texto) {
        auto* b = new QPushButton(S(texto), this);
        b->setObjectName(S(nome));
        // In a QDialog push buttons are auto-default, and Enter could press one of them; here
        // Enter is meant to choose the current product.
        b->setAutoDefault(false);
        return b;
    };
    BtnMdPrimeiro = botao("BtnMdPrimeiro", "&Primeiro");
    BtnMdProximo = botao("BtnMdProximo", "Pró&ximo");
    BtnMdAnterior = botao("BtnMdAnterior", "An&terior");
    BtnMdUltimo = botao("BtnMdUltimo", "Últi&mo");
    BtnMdCancelar = botao("BtnMdCancelar", "&Calcula");
    BtnMdCancelar->setToolTip(S("Calcula a quantidade nas pré-vendas"));
    BtnMdCancelar->setEnabled(false);
    BtnMdSair = botao("BtnMdSair", "Sai&r");
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {BtnMdPrimeiro, BtnMdProximo, BtnMdAnterior, BtnMdUltimo, BtnMdCancelar}) barra->addWidget(b);
    barra->addStretch();
    barra->addWidget(BtnMdSair);
    auto* l = new QVBoxLayout(this);
    l->addWidget(paginas, 1);
    l->addLayout(barra);
    resize(900, 560);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(S("PopupMenu1"));
    struct Item {
        const char* nome;
        const char* texto;
        QKeySequence atalho;
        std::function<void()> acao;
    };
    // The number is a position in kChaves, not an @OPCAO value: F9 passes 6, which is sent as
    // option 7. The shortcuts below must agree with the keys printed in the kChaves labels.
    auto chave = [this](int i) { return [this, i] { escolherChave(i); }; };
    const Item itens[] = {
        {"Ajuda1", "Ajuda...", QKeySequence(Qt::Key_F1), {}},
        {"Codigo1", "Código", QKeySequence(Qt::Key_F2), chave(0)},
        {"Descricao1", "Descrição", QKeySequence(Qt::Key_F3), chave(1)},
        {"CodigoBarras1", "Código de Barras", QKeySequence(Qt::Key_F4), chave(2)},
        {"ReferenciaInterna1", "Referência Interna", QKeySequence(Qt::Key_F5), chave(3)},
        {"Grupo1", "Grupo", QKeySequence(Qt::Key_F6), chave(4)},
        {"DescricaoContendo1", "Descrição Contendo", QKeySequence(Qt::Key_F7), chave(5)},
        {"ProdutosSimilares1", "Produtos similares", QKeySequence(Qt::Key_F8), [this] { produtosSimilares(); }},
        {"ReferenciaFabrica1", "Referencia de Fábrica", QKeySequence(Qt::Key_F9), chave(6)},
        {"Prateleira1", "Prateleira", QKeySequence(Qt::CTRL | Qt::Key_P), chave(7)},
        {"PerdaVenda1", "Registra perda de venda por estoque insuficiente", QKeySequence(Qt::Key_F10),
         [this] { registrarPerdaVenda(); }},
        {"ProcuraVendas1", "ProcuraVendas", QKeySequence(Qt::Key_F11), {}},
        {"ConsultaEspecificacao1", "Consulta Especificação", QKeySequence(Qt::Key_F12), [this] { consultarEspecificacao(); }},
        {"LimpaTexto1", "Limpa texto para pesquisa", QKeySequence(Qt::ALT | Qt::Key_Backspace),
         [this] {
             EdtConsulta->clear();
             EdtConsulta->selectAll();
             EdtConsulta->setFocus();
         }},
    };
    for (const Item& it : itens) {
        auto* a = PopupMenu1->addAction(S(it.texto));
        a->setObjectName(S(it.nome));
        a->setShortcut(it.atalho);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);  // the shortcuts work anywhere in the window
        if (it.acao) plataforma::conectar(a, &QAction::triggered, this, ctx_.plataforma, this, it.acao);
    }

    // Reactions.
    plataforma::conectar(EdtConsulta, &QLineEdit::textChanged, this, ctx_.plataforma, this, [this] {
        // Typing leaves a list of similar products, so the background returns to the ordinary
        // search colour.
        grade(false);
        executarConsulta();
    });
    plataforma::conectar(CBxTpItem, &QComboBox::currentIndexChanged, this, ctx_.plataforma, this, [this] {
        grade(false);
        EdtConsulta->setFocus();
        executarConsulta();
    });
    plataforma::conectar(CheckBox1, &QCheckBox::toggled, this, ctx_.plataforma, this, [this] {
        executarConsulta();
        EdtConsulta->selectAll();
        EdtConsulta->setFocus();
    });
    plataforma::conectar(RadioGroup1, &common::GrupoOpcoes::itemIndexAlterado, this, ctx_.plataforma, this, [this] {
        // An empty text already: no change of text to set off the search.
        const bool vazio = EdtConsulta->text().isEmpty();
        // Clearing a text that was there emits textChanged, whose reaction searches with the new
        // key; the flag taken beforehand keeps that from happening twice.
        EdtConsulta->clear();
        if (vazio) executarConsulta();
        EdtConsulta->selectAll();
        EdtConsulta->setFocus();
    });
    plataforma::conectar(DBGrid1, &QTableView::clicked, this, ctx_.plataforma, this, [this](const QModelIndex& i) {
        irPara(i.row());
        // The arrow and Enter keys are handled on the text field, so focus goes back there after a
        // click.
        EdtConsulta->setFocus();
    });
    plataforma::conectar(DBGrid1, &QTableView::doubleClicked, this, ctx_.plataforma, this, [this](const QModelIndex& i) {
        irPara(i.row());
        selecionarProduto();
    });
    plataforma::conectar(BtnMdPrimeiro, &QPushButton::clicked, this, ctx_.plataforma, this, [this] { irPara(0); });
    // Stepping past either end needs no test here, because irPara() brings the row back into
    // range.
    plataforma::conectar(BtnMdProximo, &QPushButton::clicked, this, ctx_.plataforma, this,
                         [this] { irPara(modelo->linhaAtual() + 1); });
    plataforma::conectar(BtnMdAnterior, &QPushButton::clicked, this, ctx_.plataforma, this,
                         [this] { irPara(modelo->linhaAtual() - 1); });
    // On an empty list this passes -1, and irPara() returns before using it.
    plataforma::conectar(BtnMdUltimo, &QPushButton::clicked, this, ctx_.plataforma, this,
                         [this] { irPara(modelo->rowCount() - 1); });
    plataforma::conectar(BtnMdSair, &QPushButton::clicked, this, ctx_.plataforma, this, [this] { reject(); });
    // Comes last, once the grid and model that the filter's key handling uses exist.
    EdtConsulta->installEventFilter(this);
}

// The background tells the two kinds of list apart: pale yellow for a typed search, white for the
// products similar to one.
void TFormBuscaProduto::grade(bool destacada) {
    QPalette p = DBGrid1->palette();
    p.setColor(QPalette::Base, destacada ? kBtnHighlight : kInfoBk);
    DBGrid1->setPalette(p);
}

// The one way to change the current row: it keeps the model's row, which drives the colours,
// together with the view's current index and scrolling. With 10 rows, 12 becomes 9 and -1 becomes
// 0.
void TFormBuscaProduto::irPara(int linha) {
    const int n = modelo->rowCount();
    // std::clamp needs its lower bound not above the upper one, and an empty list would give it 0
    // and -1.
    if (n == 0) return;
    linha = std::clamp(linha, 0, n - 1);
    modelo->setLinhaAtual(linha);
    const QModelIndex i = modelo->index(linha, kColCodigo);
    // Current for the keyboard and scrolling only: nothing becomes selected.
    DBGrid1->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    DBGrid1->scrollTo(i);
}

// Expects sp_ to exist, to be closed and to have its parameters set. Shared by the typed search
// and the search for similar products.
void TFormBuscaProduto::abrirProcedimento() {
    // A failing search leaves an empty list; the error goes on to the guard.
    modelo->setResultado(nullptr);
    LblListados->setText(S("Listados--> 0"));
    sp_->abrir();
    modelo->setResultado(&sp_->resultado());
    // The model already counts row 0 as current after the reset; this brings the view's own index
    // and scroll position into line.
    if (modelo->rowCount() > 0) irPara(0);
    LblListados->setText(S("Listados--> ") + QString::number(modelo->rowCount()));
}

// Detaches the model, closes the procedure, sets its parameters, adjusts the columns and runs it.
// The model must let go first, since closing ends the result it reads from.
void TFormBuscaProduto::executarConsulta() {
    modelo->setResultado(nullptr);
    // Made once and reused by later searches. Parameters keep their values between runs, and
    // produtosSimilares() relies on that.
    if (!sp_) {
        sp_ = std::make_unique<db::Procedimento>(ctx_.conexao, S("VOS_ListaProdutosTAVO;1"));
        sp_->setTempoLimite(180);
    }
    sp_->fechar();
    // The parameters are all set again because produtosSimilares() may have left its own values
    // for four of them in the same object.
    sp_->parametro(S("@DESCONTO")).setInteiro(1);
    sp_->parametro(S("@IS_INVENTARIO")).setLogico(false);
    sp_->parametro(S("@ANO_INVENTARIO")).setInteiro(1);
    sp_->parametro(S("@DSATIVO")).setTexto(CheckBox1->isChecked() ? S("S") : S("%"));
    const int chave = RadioGroup1->itemIndex();
    sp_->parametro(S("@OPCAO")).setInteiro(opcaoDaChave(chave));
    // Only this copy is shortened: under the barcode key "2001234005001" is sent as "2001234",
    // while the field keeps what was typed.
    QString pesquisa = EdtConsulta->text();
    // A store-made barcode: the product is its first seven characters.
    if (chave == 2 && pesquisa.startsWith(QLatin1Char('2'))) pesquisa = pesquisa.left(7);
    sp_->parametro(S("@PESQUISA")).setTexto(pesquisa);
    if (somenteProdutos_)
        sp_->parametro(S("@DSFLAG_S")).setTexto(S("C"));
    else
        sp_->parametro(S("@DSFLAG_S")).setNulo();
    const int tipo = CBxTpItem->currentIndex();
    sp_->parametro(S("@TIPO_PRODUTO")).setTexto(tipo < 0 || tipo == kTodos ? S("%") : CBxTpItem->currentText().left(2));
    sp_->parametro(S("@SOMENTE_EM_PREVENDA")).setTexto(S("0"));

    modelo->setPadraoPreco(padraoPreco(vCasasPreco));
    // For this customer the internal reference takes the place of the barcode column; for the rest
    // it is the other way round.
    const bool ostevin = nomeEmpresa == QLatin1String("OSTEVIN");
    DBGrid1->setColumnHidden(kColBarras, ostevin);
    DBGrid1->setColumnHidden(kColRefInterna, !ostevin);
    if (semEstoque_) ocultarEstoque();
    if (nomeEmpresa == QLatin1String("RAFELIQ")) {
        DBGrid1->setColumnWidth(kColDescricao, DBGrid1->fontMetrics().averageCharWidth() * 100);
        DBGrid1->setColumnWidth(kColRefFabrica, 100);
    }
    abrirProcedimento();
}

// Replaces the list with the products similar to the current one. The typed text stays in its
// field, and the next search through executarConsulta() brings the ordinary list back.
void TFormBuscaProduto::produtosSimilares() {
    grade(true);
    // Must be read before the model is detached, since texto() returns an empty text without a
    // result.
    const QString codigo = modelo->texto(modelo->linhaAtual(), "Código");
    modelo->setResultado(nullptr);
    if (!sp_) return;
    sp_->fechar();
    // Only four parameters change; the item type and the others stay as the last
    // executarConsulta() set them. Active products are asked for whatever the check box says.
    sp_->parametro(S("@PESQUISA")).setTexto(codigo);
    sp_->parametro(S("@DSFLAG_S")).setNulo();
    sp_->parametro(S("@DSATIVO")).setTexto(S("S"));
    sp_->parametro(S("@OPCAO")).setInteiro(6);
    abrirProcedimento();
}

// Asks for the quantity a customer wanted and stores it with the current product, the day and the
// operator. An empty list or an answer with nothing usable in it records nothing.
void TFormBuscaProduto::registrarPerdaVenda() {
    if (modelo->rowCount() == 0) return;
    QString resposta;
    {
        common::SemEnterTab semEnter(ganchoEnter_);
        resposta = ctx_.plataforma.entrada(S("Registro de venda perdida"),
                                           S("Entre com a quantidade que o cliente solicitou do produto?"), QString(), this);
    }
    // Made on first use and kept for later calls, with this window as its parent.
    if (!ganchoEnter_) ganchoEnter_ = new common::GanchoEnter(this);
    ganchoEnter_->ProcessaMsg();
    // Cut to 14 characters before and after the filter, which bounds the text handed to the number
    // conversion below.
    QString qtd = common::SomenteNumeroEVirgula(resposta.left(14)).left(14);
    if (qtd.isEmpty()) return;
    qtd = common::TrocaPontoPorVirgula(qtd).left(14);
    const qint64 codigo = modelo->texto(modelo->linhaAtual(), "Código").toLongLong();
    try {
        db::Transacao t(ctx_.conexao);
        db::Consulta dia(ctx_.conexao);
        // The day comes from the database server, so a wrong clock on a workstation does not
        // affect the record. Style 103 is dd/mm/yyyy, which fills the ten characters.
        dia.setSql(S("Select CONVERT(CHAR(10),GETDATE(),103) as data"));
        dia.abrir();
        db::Consulta ins(ctx_.conexao);
        ins.setSql(
            S("Insert Into VendasPerdidas (cdProduto,nrQtd,data,cdPessoa) Values "
              "(:CODIGO,:QUANTD,:DATA,:CDPESSOA)                   "));
        ins.parametro(S("CODIGO")).setInteiro(codigo);
        // Screen text becomes a number and a date before binding: a decimal
        // comma in text would fail SQL Server's conversion, and a day-first
        // text would not compare as a date on SQLite.
        ins.parametro(S("QUANTD")).setNumeroTela(qtd);
        ins.parametro(S("DATA")).setDataTela(dia.campo(S("data")).texto().trimmed());
        bool ok = false;
        // An operator code that is empty or not a whole number is stored as null rather than
        // stopping the record.
        const qint64 operador = cdOperador_.trimmed().toLongLong(&ok);
        if (ok)
            ins.parametro(S("CDPESSOA")).setInteiro(operador);
        else
            ins.parametro(S("CDPESSOA")).setNulo();
        ins.executar();
        // Confirmed only after the insert has succeeded; an exception before this point skips it.
        t.confirmar();
    } catch (...) {
        // The transaction rolled back when it went out of scope.
        common::SemEnterTab semEnter(ganchoEnter_);
        // The transaction was local to the try block, so none is held open while the message waits
        // for the operator.
        ctx_.plataforma.erro(S("Não foi possível salvar!"), this);
    }
}

// Choosing another key goes through the radio group's reaction, which also searches. Choosing the
// same key searches only if there was a text to clear; with an empty field the list stays as it
// is.
void TFormBuscaProduto::escolherChave(int indice) {
    if (RadioGroup1->itemIndex() != indice) {
        RadioGroup1->setItemIndex(indice);  // its reaction empties the text
        return;
    }
    // The key it already has: the text is emptied all the same.
    EdtConsulta->clear();
    EdtConsulta->selectAll();
    EdtConsulta->setFocus();
}

// Shows the current product's specification, additional codes and picture in a separate window.
// The product fields come from the row already listed; the codes, specification and picture path
// are read from the database.
void TFormBuscaProduto::consultarEspecificacao() {
    const int linha = modelo->linhaAtual();
    if (modelo->rowCount() == 0) return;
    const qint64 codigo = modelo->texto(linha, "Código").toLongLong();
    // Read everything before the window exists: a database error shows no window.
    QStringList extras;
    db::Consulta q(ctx_.conexao);
    // The code is bound, not pasted into the text.
    q.setSql(S("Select * from CodAdicional WITH (NOLOCK) where cdproduto = :CDPRODUTO"));
    q.parametro(S("CDPRODUTO")).setInteiro(codigo);
    q.abrir();
    for (q.primeiro(); !q.eof(); q.proximo()) extras << q.campo(S("cdAdicional")).texto();
    q.setSql(S("Select dsEspecificacao, dsCaminho From Produto WITH (NOLOCK) Where cdProduto = :CDPRODUTO                  "));
    q.parametro(S("CDPRODUTO")).setInteiro(codigo);
    q.abrir();
    const QString especificacao = q.vazia() ? QString() : q.campo(S("dsEspecificacao")).texto();
    const QString caminho = q.vazia() ? QString() : q.campo(S("dsCaminho")).texto().trimmed();

    // Only one specification window is kept, so the earlier one is closed before the pointer is
    // replaced.
    if (especificacao_) especificacao_->close();
    auto* e = new TFrmEspecificacao2(this);
    especificacao_ = e;
    // Codes beyond the grid's columns are not shown. setItem() hands the new item over to the
    // table, which deletes it.
    for (int i = 0; i < extras.size() && i < e->SgCodigos->columnCount(); ++i)
        e->SgCodigos->setItem(0, i, new QTableWidgetItem(extras.at(i)));
    e->Memo1->setPlainText(especificacao);
    e->LblProduto->setText(modelo->texto(linha, "Descrição"));
    e->LblCdBarras->setText(modelo->texto(linha, "Código_Barras"));
    e->LblFab->setText(modelo->texto(linha, "Fabricante"));
    e->LblRefer->setText(modelo->texto(linha, "Referência"));
    e->LblCod->setText(modelo->texto(linha, "Código"));
    // The buttons call back into this window, which owns the list: a step moves the row here and
    // builds a new specification window.
    plataforma::conectar(e->btnNext, &QPushButton::clicked, this, ctx_.plataforma, this, [this] { passoEspecificacao(1); });
    plataforma::conectar(e->btnPrior, &QPushButton::clicked, this, ctx_.plataforma, this, [this] { passoEspecificacao(-1); });

    e->Image1->clear();
    bool ok = false;
    // A path containing "http" is loaded as a link, anything else as a local file. An empty path
    // takes the local branch, loads nothing and ends in the message below.
    if (!caminho.contains(QLatin1String("http"))) {
        ok = !caminho.isEmpty() && e->mostrarFoto(QImage(caminho));
    } else {
        try {
            // The loader puts the picture in the label; it is then taken from there and passed to
            // mostrarFoto(), as a local file is.
            ok = common::CarregaImagemLink(e->Image1, caminho, ctx_.plataforma);
            const QPixmap foto = e->Image1->pixmap();
            if (ok && !foto.isNull()) e->mostrarFoto(foto.toImage());
        } catch (const common::ErroImagem&) {
            // A picture that cannot be loaded only leads to the message, and the product's texts
            // are still shown. Other exceptions go on to the caller's guard.
            ok = false;
        }
    }
    if (!ok) ctx_.plataforma.informacao(S("Erro ao buscar a foto!"), this);
    // Tested again because the picture loading and the message come between creating the window
    // and showing it.
    if (especificacao_) especificacao_->show();
}

TFrmEspecificacao2* TFormBuscaProduto::especificacao() const { return especificacao_.data(); }

// The row is clamped, so stepping past either end opens the same product again.
void TFormBuscaProduto::passoEspecificacao(int delta) {
    irPara(modelo->linhaAtual() + delta);
    if (especificacao_) especificacao_->close();
    consultarEspecificacao();
}

// Reads the whole product by its code, since the list holds only the columns shown. The window
// closes only if that read finds it.
void TFormBuscaProduto::selecionarProduto() {
    if (modelo->rowCount() == 0) return;
    const qint64 codigo = modelo->texto(modelo->linhaAtual(), "Código").toLongLong();
    std::optional<TDOMProduto> p = TDOMProduto::ler(ctx_.conexao, codigo);
    if (!p) {
        // Say why and stay on the row: the operator picks another, and the
        // caller's fields stay as they were.
        const QString motivo = motivoSemProduto(ctx_.conexao, codigo);
        {
            common::SemEnterTab semEnter(ganchoEnter_);
            ctx_.plataforma.mensagem(motivo, this);
        }
        EdtConsulta->setFocus();
        return;
    }
    // Filled before accept(), so the caller's optional holds the product when exec() returns.
    produto_ = std::move(p);
    accept();
}

// A window can get more than one show event, for instance after being minimised. The flag restores
// the remembered state once, so later ones do not undo what the operator typed.
void TFormBuscaProduto::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (mostrada_) return;
    mostrada_ = true;
    tratar([&] { FormShow(); });
}

// Puts back the filters saved by gravarEstado(), then looks for the remembered product. The order
// matters: a change of key empties the text, so the key has to come before the text.
void TFormBuscaProduto::FormShow() {
    auto ler = [this](const char* chave, const QString& padrao) {
        return common::LeIni(ctx_.pastaPrograma, S(kSecao), S(chave), padrao);
    };
    bool ok = false;
    int chave = ler("RadioGroup1.ItemIndex", S("1")).toInt(&ok);
    // A value that is not a number or is out of range leaves the key set in montar().
    if (ok && chave >= 0 && chave < RadioGroup1->quantidade()) RadioGroup1->setItemIndex(chave);
    const int tipo = ler("CBxTpItem.ItemIndex", S("12")).toInt(&ok);
    // -1 is accepted because a combo box with nothing chosen is saved that way.
    if (ok && tipo >= -1 && tipo < CBxTpItem->count()) {
        // Blocked so that restoring the type does not set off its reaction, which would search and
        // move the focus.
        const QSignalBlocker b(CBxTpItem);
        CBxTpItem->setCurrentIndex(tipo);
    }
    {
        const QSignalBlocker b(CmbConsulta);
        CmbConsulta->setCurrentIndex(ler("CmbConsulta.ItemIndex", S("12")).toInt());
    }
    // A text different from the current one emits textChanged and so searches with the key and
    // type restored above.
    EdtConsulta->setText(ler("EdtConsulta.Text", QString()));
    // Locked ("BRUXANT"): the box keeps its design state whatever was remembered.
    if (CheckBox1->isEnabled())
        CheckBox1->setChecked(ler("CheckBox1.checked", S("True")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    // Comes after the filters, so the code is looked for in the list they produced. If no row has
    // it, the current row stays where the last search put it.
    const QString cd = ler("cdproduto.setado", S("-1"));
    for (int i = 0; i < modelo->rowCount(); ++i)
        if (modelo->texto(i, "Código") == cd) {
            irPara(i);
            break;
        }
    EdtConsulta->setFocus();
    EdtConsulta->selectAll();
}

// Writes what FormShow() reads back. It needs the result still attached to the model, because the
// product code comes from the current row.
void TFormBuscaProduto::gravarEstado() {
    const QString arq = common::CaminhoVostrelIni(ctx_.pastaPrograma);
    auto gravar = [&](const char* chave, const QString& valor) { common::GravaIni(S(kSecao), S(chave), valor, arq); };
    gravar("RadioGroup1.ItemIndex", QString::number(RadioGroup1->itemIndex()));
    gravar("CBxTpItem.ItemIndex", QString::number(CBxTpItem->currentIndex()));
    gravar("CmbConsulta.ItemIndex", QString::number(CmbConsulta->currentIndex()));
    gravar("EdtConsulta.Text", EdtConsulta->text());
    gravar("CheckBox1.checked", CheckBox1->isChecked() ? S("True") : S("False"));
    gravar("Cdproduto.setado", modelo->texto(modelo->linhaAtual(), "Código"));
}

// accept() and reject() both end here, so the state is saved whether a product was chosen or not.
// The flag keeps a second call from saving again.
void TFormBuscaProduto::done(int r) {
    if (!fechada_) {
        fechada_ = true;
        tratar([&] { gravarEstado(); });
    }
    QDialog::done(r);
}

// Lets the operator move through the list and choose while the cursor stays in the text field. The
// handled keys return true so that neither the field nor the dialog acts on them as well.
bool TFormBuscaProduto::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == EdtConsulta && e->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Down:
                tratar([&] { irPara(modelo->linhaAtual() + 1); });
                return true;
            case Qt::Key_Up:
                tratar([&] { irPara(modelo->linhaAtual() - 1); });
                return true;
            // Key_Return is the main key and Key_Enter the one on the numeric keypad.
            case Qt::Key_Return:
            case Qt::Key_Enter:
                tratar([&] { selecionarProduto(); });
                return true;
            case Qt::Key_Escape:
                reject();
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TFormBuscaProduto::contextMenuEvent(QContextMenuEvent* e) { PopupMenu1->popup(e->globalPos()); }

// Hides Pedido as well, because it shows the same stock figure. The flag lets executarConsulta()
// hide both again at later searches.
void TFormBuscaProduto::ocultarEstoque() {
    semEstoque_ = true;
    DBGrid1->setColumnHidden(kColPedido, true);
    DBGrid1->setColumnHidden(kColEstoque, true);
}

// Runs the search as a modal dialog and returns the product, or an empty optional if the operator
// left without choosing.
std::optional<TDOMProduto> TBuscaObjeto::BuscaProduto(common::Contexto& ctx, const QString& cdOperador,
                                                      const QString& tipoComposicao, bool somenteProdutos, QWidget* dono,
                                                      bool semEstoque) {
    // Declared outside the inner block because the window keeps a reference to it; the window is
    // gone before the value is returned.
    std::optional<TDOMProduto> produto;
    {
        TFormBuscaProduto frm(ctx, produto, cdOperador, tipoComposicao, somenteProdutos, dono);
        // The constructor has already run the first search, but nothing is on screen until exec(),
        // so the stock columns are never seen.
        if (semEstoque) frm.ocultarEstoque();
        frm.exec();
    }
    return produto;
}

}  // namespace brelmok::adjust
