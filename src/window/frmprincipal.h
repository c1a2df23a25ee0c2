#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "access/janelalogin.h"
#include "entry/configuracaoprincipal.h"
#include "adjust/ajusteemcurso.h"
#include "entry/contagemleitura.h"
#include "entry/procuraproduto.h"
#include "window/equipejanela.h"
#include "window/telacontagem.h"
#include "window/gradeajuste.h"
#include "db/consulta.h"
#include "adjust/lancamento.h"
#include "adjust/produto.h"
#include "common/contexto.h"
#include "platform/guarda.h"
#include "adjust/regrasentrada.h"
#include "report/listasfiltro.h"
#include "report/relentsai.h"
#include "report/relestoque.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QPlainTextEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTabWidget;
class QKeyEvent;
class QTimer;
class QToolButton;

namespace brelmok::common {
struct Contexto;
class GanchoEnter;
class GrupoOpcoes;
}  // namespace brelmok::common

namespace brelmok::adjust {

class DiarioDoAjuste;
class EntradaItem;
struct ResumoImportacao;
struct CamposEntrada;
enum class AcaoEntrada;
class ItensAjuste;
class ListaConsulta;
class ListasProdutos;

// The program's only main window (instance frmSaida): the operator strip
// along the top, the page control with the entry page and the report pages,
// and "Imprimir"/"Sair" at the bottom right.
//
// Construction builds every control with its start state; FormCreate runs the
// window's own creation steps once the start-up has connected, read
// Vostrel.ini and set the clock. Controls are public, as the screens' forms
// expose their fields; tests and the other parts of the entry page reach them
// by these names or by object name.
//
// The window shows and wires. The adjustment being typed (its lines,
// choices and options, and the entry point every line goes through) is
// ajuste(); the grid SgDados shows its lines, ItensAjuste1: the header is
// the title row, so model row i is grid row i + 1; it starts with one empty
// row. The capabilities' logic lives in their own classes (entry, textfiles,
// search, journal); the window presents what they answer.
//
// User-interface thread only.
class TfrmSaida : public QMainWindow, public TelaLancamento {
    Q_OBJECT
public:
    static constexpr char kLegendaDesenho[] = "Brelmok versão 2.1";
    // The entry appended to the report pages' lists: no filter.
    static inline const QString kTodos = relatorio::ListasFiltro::kTodos;

    explicit TfrmSaida(common::Contexto& contexto, QWidget* parent = nullptr);
    ~TfrmSaida() override;

    // Creation steps after connection, settings and clock, in order. An error
    // is shown with its own text and ends the steps; the window still opens.
    // Returns false then.
    bool FormCreate(const ConfiguracaoLocal& local);

    // ---- hooks set by the start-up
    // Creates the login dialog that ExibeLogin shows modally; when empty, an
    // access::TFrmPedeSenha. Tests put a stand-in here. A dialog with a child
    // "editUsuario" (combo box) receives the current user name.
    std::function<QDialog*(TfrmSaida&)> fabricaLogin;
    // Closing with Yes: stop the update worker's statements, then end.
    std::function<void()> aoCancelarAtualizacao;
    std::function<void()> aoEncerrar;
    // The product search of the "*" key: the chosen product, or nothing when
    // the operator chose none. The window sets it to "Pesquisar Produto"
    // (TBuscaObjeto::BuscaProduto); tests put a stand-in here.
    std::function<std::optional<TDOMProduto>(TfrmSaida&)> buscaProduto;
    // Sees each posting before it runs; tests stop it at one of its steps.
    std::function<void(LancamentoAjuste&)> prepararLancamento;

    // ---- state shared with the login and the entry page
    int vqtd = 0;            // attempt counter of the login dialog
    QString CodigoOperador;  // cdPessoa of the confirmed operator, at most six characters
    const ConfiguracaoPrograma& configuracao() const { return configuracao_; }
    // The login dialog's view of this window.
    access::JanelaLogin& janelaLogin();
    // The Enter-as-Tab hook, on from creation; boxes shown over this window
    // switch it off meanwhile (common::SemEnterTab).
    common::GanchoEnter* ganchoEnter = nullptr;

    // ---- routines
    void montarListasProdutos();
    void filtrarProdutosRelatorio();
    void AtualizaProdutos1Click();  // F5
    void PagecontrolChange();
    void limparTela() override;
    void BtnCancelarClick();
    void BtnSairClick();
    void UltimoLancamento();
    void RgBalancoClick();
    void RGAjustarClick();
    void RGTipoClick();
    // Operator confirmation, logoff and login.
    // A refusal asks for a new login once the current event has finished
    // (the login dialog's hand-over that called EdtSenhaExit).
    void EdtSenhaExit();
    void btnLogoffClick();
    void ExibeLogin();
    void BtnConfirmarClick();
    // "Cancelar Ajuste...": a posted adjustment undone, for an operator who
    // holds option 611 "Excluir" (the cancellation itself checks it too).
    void BtnCancelarAjusteClick();
    // "Contagem em Equipe": the team count's server and window; its window
    // again when it is open.
    void BtnEquipeClick();
    // The team count over (posted, cancelled, logoff, closing, the balance
    // off); 'contagemAcabou' when the lines are gone too (posted, cancelled,
    // the balance off), so the devices' numbers start again.
    void encerrarEquipe(bool contagemAcabou = false);
    EquipeJanela* equipe() const { return equipe_.get(); }
    // The server's settings from Vostrel.ini; throws std::runtime_error naming a bad one.
    equipe::ConfiguracaoServidor configuracaoEquipe() const;

    // ---- report pages
    // Previews the report of the page shown; an error opening its data is
    // the caller's to report, and then no preview opens.
    void BtnImprimirClick();
    // After a posting: the offer to preview (and print) that adjustment's
    // movement report; "Não" is the default, Enter prints nothing.
    void oferecerRelatorio(int numero);
    void CBnmProdutoClick();
    void cbCodigoExit();
    void CbxGrupoChange();
    void CbxGrupoExit();
    void CbxSubGrupoChange();
    void CbxSubGrupoExit();
    void CBxFornecedorChange();
    relatorio::FiltroEstoque filtroEstoque() const;
    relatorio::FiltroMovimento filtroMovimento() const;

    // ---- item entry
    Escolhas escolhas() const;
    OpcoesAtualizacao opcoes() const;
    // Enter in EdtCodigo: the lookup by code, barcode or reference; "*": the search.
    // 'lido': a scan's text that never went through the field (counting
    // mode); empty reads EdtCodigo.
    void EdtCodigoKeyPress(int tecla, const QString& lido = {});
    void dblDescricaoClick(int linha);
    // Shows the product of that code from the detail statement, quantities
    // with the pattern given; false when absent. The product shown is the one
    // a line of the reference mode is made of.
    bool mostrarProduto(qint64 cdProduto, const QString& padraoQuantidade);
    // The same figures into entry texts, the screen untouched; false when absent.
    bool lerProduto(qint64 cdProduto, const QString& padraoQuantidade, CamposEntrada& campos);
    // Shows the product chosen in the search, its figures from the record;
    // false (and "Produto não encontrado!") when the lookup list lacks it.
    bool mostrarProdutoBuscado(const TDOMProduto& p);
    void SgDadosDblClick(int linhaModelo);
    EntradaItem& entrada() { return *entrada_; }
    AjusteEmCurso& ajuste() { return *ajuste_; }

    // ---- counting by scanner (its screen is TelaContagem) and scale labels
    // Counting by scanner is configured and "Balanço" is "Sim": each code
    // entered counts one unit (or a scale label's quantity) on its line.
    bool contagemPorLeituraAtiva() const;
    // One scan in that mode. Never shows a box: a code it cannot count
    // beeps, flashes EdtCodigo and is listed in PnlImportacao.
    void lerContagem(const QString& texto);
    // F2 in EdtCodigo while counting: edits the quantity of the last line
    // counted, in the grid; the cursor comes back to EdtCodigo after.
    void corrigirUltimaLinha();
    // The grid editor's text for a counted line's quantity, through the
    // adjustment's rules: refused, it beeps and is listed as a refused scan.
    void corrigirQuantidade(int linha, const QString& texto);
    // The grid line of the product counted last; -1 when none (or removed).
    int ultimaLinhaLida() const;
    // The grid's selection and the reading's line follow the count at most
    // every kIntervaloTelaContagem ms: scans streaming in repaint the screen
    // once per interval, not once each. This shows what is pending at once.
    void mostrarContagem();
    bool contagemPendenteNaTela() const;
    static constexpr int kIntervaloTelaContagem = TelaContagem::kIntervalo;

    // ---- text file operations of the first page
    // "Gerar Texto": the options, the product file, the save dialog.
    void BtnGerarTextoClick();
    // "Importar Texto": a count file into the grid in balance mode, as keyed
    // in; the panel under the grid then says what each line became.
    void btnImportarTextoClick();
    // A message box whose Yes, No and Cancel read "Cód Produto", "Cód Barras"
    // and "Cancelar"; returns the button pressed. There is no help file here.
    plataforma::Botao dialogoCodigoOuBarras(const QString& mensagem, const QString& titulo,
                                            plataforma::TipoMensagem tipo, const QList<plataforma::Botao>& botoes,
                                            plataforma::Botao padrao, int contextoAjuda);
    // The window's file dialogs; each keeps the last name chosen.
    plataforma::FiltroArquivo SaveDialog1;
    plataforma::FiltroArquivo OpenDialog1;

    // TelaLancamento
    void mostrarLancamento(const QString& numero) override;
    void focarCodigo() override;
    QWidget* dono() override { return this; }
    std::optional<std::vector<RegraMovimento>> revisarMovimentos(const std::vector<MovimentoDesdeContagem>& m) override;
    bool revisarBalanco(const RevisaoAjuste& r) override;
    std::optional<Credenciais> pedirAprovacao(const PedidoAprovacao& p, const QString& recusa, int tentativa) override;
    // "Gerar recontagem": the collector's product file of these products
    // only, in the format of "Gerar Texto", through the save dialog.
    void gerarRecontagem(const std::vector<qint64>& produtos);
    // A blind count: the stock figures hidden on the entry page (fields and
    // grid columns) and in the search.
    bool contagemCega() const { return configuracao_.contagemCega; }

    ListasProdutos& listas() { return *listas_; }
    QDialog* dialogoLogin() const { return login_; }

    // ---- queries of the window, all on the main connection
    db::Consulta ADOQuery1;
    db::Consulta ADOQryNome;
    db::Consulta ADOQryUltimo;

    // ---- operator strip
    QLabel* Label25;
    QLineEdit* edtLogin;
    QToolButton* btnLogoff;
    QLabel* Label4;
    QComboBox* CBnmFuncio;
    QLabel* Label7;
    QLineEdit* CbCdFuncio;
    QLabel* Label26;
    QLineEdit* EdtMensagem;
    QComboBox* edtUsuario;  // hidden
    QLineEdit* EdtSenha;    // hidden
    QLabel* Label10;        // hidden

    // ---- pages and shared buttons
    QTabWidget* Pagecontrol;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet5;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QWidget* TabSheet6;
    QPushButton* BtnImprimir;
    QPushButton* BtnSair;
    QMenu* PopupMenu1;
    QAction* AtualizaProdutos1;
    QAction* AjudaTeclas;  // F1: the keys of the screen in front
    // The keys of the page shown (and of counting by scanner when it is on).
    QString textoTeclas() const;

    // ---- first page
    common::GrupoOpcoes* RgBalanco;
    common::GrupoOpcoes* RGAjustar;
    common::GrupoOpcoes* RGTipo;
    QLabel* Label33;
    QLabel* Label34;
    QLabel* Label35;
    QGroupBox* GroupBox1;
    QCheckBox* CkbCodigoBarras;
    QCheckBox* ChBVlCusto;
    QCheckBox* ChBvlVenda;
    QCheckBox* ChkImpressora;
    QCheckBox* CkbReferencia;
    QLineEdit* EdtCodigo;
    ListaConsulta* dblDescricao;
    QLineEdit* EdtQtd;
    QLineEdit* EdtValorCusto;
    QLineEdit* EdtValorVenda;
    QLineEdit* EdtReferencia;
    QLineEdit* edtCodigoBarras;
    QLabel* Label11;  // "Estoque"
    QLabel* LblEstoque;
    QLabel* LblPedido;
    QLabel* LblUnidade;
    QLabel* LblTitAliquota;
    QLabel* LblAliquota;
    QLabel* LblDesconto;
    QLabel* Label32;  // "P. Compra"
    QLabel* lblPrecoCompra;
    QCheckBox* ChkBxProdutoAtivos;
    QLabel* LblEtiqueta;            // the scale label read last; empty otherwise
    QLabel* LblContagemPorLeitura;  // shown when counting by scanner is configured
    QLabel* LblMultiplicador;       // "× 12": a pack typed before the scan, beside EdtCodigo
    GradeAjuste* SgDados;
    ItensAjuste* ItensAjuste1;  // the grid's rows
    QLineEdit* EdtLancto;
    QLabel* LblTotaisGrade;  // "Linhas: N    Unidades: X" of the grid
    QLineEdit* EdtTotal;
    QPushButton* BtnGerarTexto;
    QPushButton* btnImportarTexto;
    QPushButton* btnAtualizarProdutos;
    QPushButton* BtnLista;
    QPushButton* BtnCancelarAjuste;  // "Cancelar Ajuste...", Ctrl+F9
    // "Contagem em Equipe": phones count into this balance; enabled while
    // counting by scanner under "Balanço" "Sim" for a logged-in operator.
    QPushButton* BtnEquipe;
    QPushButton* BtnConfirmar;
    QPushButton* BtnCancelar;
    // What the last import did; hidden until then.
    QFrame* PnlImportacao;
    QPlainTextEdit* MemoImportacao;
    QPushButton* BtnCopiarImportacao;
    QPushButton* BtnSalvarImportacao;
    QPushButton* BtnFecharImportacao;

    // ---- "Pesquisas dos Ajustes" (daily report)
    QLabel* Label19;
    QLabel* Label20;
    QDateEdit* DateTimePicker1;

    // ---- "Relatorio do Estoque"
    common::GrupoOpcoes* rgAtivos;
    common::GrupoOpcoes* RadioGroup2;
    QLabel* Label36;
    QComboBox* cbxTipoProdutoRelatorio;
    QLabel* Label31;
    QComboBox* CBxFornecedor;
    QLabel* Label87;
    QLineEdit* EdtCdFAb;
    QLabel* Label38;
    QComboBox* CbxGrupo;
    QLabel* Label40;
    QLineEdit* EdtCdGrupo;
    QLabel* Label39;
    QComboBox* CbxSubGrupo;
    QLabel* Label41;
    QLineEdit* EdtSubGrupo;
    common::GrupoOpcoes* RGOrdenar;
    common::GrupoOpcoes* RGMostrar;
    QCheckBox* CkBOrdemQtdEstoque;

    // ---- "Relatórios dos ajustes"
    common::GrupoOpcoes* RDGSelecao;
    common::GrupoOpcoes* RDGTipo;
    QLabel* Label27;
    QLineEdit* EdtLancamento;
    QLabel* Label37;
    QComboBox* cbxTipoProdutoRelatorio2;
    QLabel* LblGruProd;
    ListaConsulta* CBnmProduto;
    QLabel* LblCodigo;
    QLineEdit* cbCodigo;
    QLabel* Label28;
    QDateEdit* DTinicial;
    QLabel* Label29;
    QDateEdit* DTfinal;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
    void showEvent(QShowEvent* event) override;    // FormShow, once

private:
    class Login;

    // connect() for the window's handlers: an error ends the event with the
    // default error report, never the program.
    template <class Emissor, class Sinal, class F>
    void ligar(Emissor* emissor, Sinal sinal, F f) {
        plataforma::conectar(emissor, sinal, this, ctx_.plataforma, this, std::move(f));
    }
    template <class F>
    bool tratar(F&& f) {
        return plataforma::tratarEvento(ctx_.plataforma, this, std::forward<F>(f));
    }

    // Building the controls (paginas.cpp).
    void montarTela();
    QWidget* montarFaixaOperador();
    QWidget* montarPaginaAjuste();
    QWidget* montarPaginaDiario();
    QWidget* montarPaginaEstoque();
    QWidget* montarPaginaAjustes();
    void ligarEventos();

    // Creation steps.
    void preencherUsuarios();
    void aplicarPresets();
    void preencherListasConsulta();
    void titulosGrade();
    void aplicarContagemCega();
    void larguraDescricao();
    // The grid after its lines change: the line changed last shown and
    // selected, the totals under it; once per trip through the event loop.
    void acompanharGrade(int linha);
    // "Linhas", "Unidades" under the grid, and "Recusadas" while counting by scanner.
    void mostrarTotais();
    // Counting by scanner: the fields above the grid show the line counted last.
    void mostrarLinhaLida(int linha);
    int linhaParaMostrar_ = -1;
    bool acompanhamentoPendente_ = false;
    QTimer* tmrTotais_ = nullptr;  // the totals' next update while counting by scanner
    void recarregarListasNaTela();
    void FormShow();
    void pedirNovoLogin();
    // The window's size and place on this workstation, kept in the user's data folder.
    QString arquivoJanela() const;

    common::Contexto& ctx_;
    std::unique_ptr<ListasProdutos> listas_;
    std::unique_ptr<Login> janelaLogin_;
    ConfiguracaoPrograma configuracao_;
    QPointer<QDialog> login_;
    bool mostrada_ = false;

    // Item entry.
    CamposEntrada camposEntrada() const;
    void aplicarEntrada(const CamposEntrada& c, AcaoEntrada acao);
    // The entry fields show 'c', the product it names selected in the list;
    // a selection in a field whose text stays is kept.
    void sincronizarEntrada(const CamposEntrada& c);
    void escreverEntrada(const CamposEntrada& c, bool manterSelecao);
    void saidaCampo(QObject* campo);
    void produtoNaoEncontrado();
    bool trocarEscolha(common::GrupoOpcoes* grupo, int& lembrado);
    void atualizarImpressora();
    void habilitarOpcoes();
    void sincronizarEscolhas();  // the adjustment takes the radio groups' choices
    std::unique_ptr<AjusteEmCurso> ajuste_;
    std::unique_ptr<ProcuraProduto> procura_;
    std::unique_ptr<EntradaItem> entrada_;

    // Report pages (relatoriosprincipal.cpp).
    void ligarPaginasRelatorio();
    bool saidaPaginaRelatorio(QObject* alvo);  // true when alvo is one of their fields
    std::unique_ptr<relatorio::ListasFiltro> filtros_;

    // The journal of unposted work: opened for the operator at login, where
    // a grid left unposted is offered back.
    void abrirDiario();
    DiarioDoAjuste* diario_ = nullptr;

    // Scale labels keyed in; counting by scanner's screen.
    // Enter on a scale label outside counting mode: the product shown and
    // the label's quantity proposed in EdtQtd. False when 'texto' is no
    // label (or labels are off): the usual "not found" applies.
    bool lerEtiquetaDigitada(const QString& texto);
    TelaContagem* tela_ = nullptr;
    std::unique_ptr<EquipeJanela> equipe_;
    void atualizarBotaoEquipe();

    // Text file operations (textoprincipal.cpp).
    QWidget* montarPainelImportacao(QWidget* pai);
    void ligarPainelImportacao();
    void salvarResumoImportacao();
    void mostrarResumoImportacao(const ResumoImportacao& r);
    bool operacaoTexto_ = false;  // an export or import is running
    int balancoLembrado_ = -1, alterarLembrado_ = -1, tipoLembrado_ = -1;
    bool restaurando_ = false;  // a choice being put back: no handling
    bool criando_ = false;      // FormCreate: the screen is fresh, presets need no clearing
    bool trocando_ = false;                  // inside a choice change that has cleared the screen
    bool selecionarCodigoAoVoltar_ = false;  // the search chose a product while the window was inactive
    // The product the entry fields show and the EdtCodigo text it was shown
    // with (-1: none).
    qint64 produtoMostrado_ = -1;
    QString codigoMostrado_;
    // Counting by scanner: the product of the line the fields show (-1: none).
    qint64 lidoMostrado_ = -1;
};

}  // namespace brelmok::adjust
