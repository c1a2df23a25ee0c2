#pragma once
// Rules of manual item entry that need no window: the three choices and their
// texts, number texts with the store's comma, the quantity checks and the
// questions asked while a line is entered.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace brelmok::db {
class Conexao;
class Consulta;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

// ---------------------------------------------------------------- the choices

// Item indexes of the radio groups RgBalanco, RGAjustar and RGTipo; -1 when
// the group has no item selected.
inline constexpr int kBalancoSim = 0, kBalancoNao = 1;
inline constexpr int kAlterarEstoque = 0, kAlterarPedido = 1, kAlterarEstoquePedido = 2;
inline constexpr int kTipoSomar = 0, kTipoSubtrair = 1;

struct Escolhas {
    int RgBalanco = kBalancoSim;
    int RGAjustar = kAlterarEstoque;
    int RGTipo = kTipoSomar;

    bool balanco() const { return RgBalanco == kBalancoSim; }
    bool subtrair() const { return RGTipo == kTipoSubtrair; }
    bool alteraEstoque() const { return RGAjustar == kAlterarEstoque || RGAjustar == kAlterarEstoquePedido; }
    bool alteraPedido() const { return RGAjustar == kAlterarPedido || RGAjustar == kAlterarEstoquePedido; }
};

// The update options as posting reads them (ChkImpressora changes no column).
struct OpcoesAtualizacao {
    bool ChBVlCusto = false;       // purchase price
    bool ChBvlVenda = false;       // sale and wholesale price
    bool CkbReferencia = false;    // factory reference
    bool CkbCodigoBarras = false;  // barcode
};

// Captions of the groups and their items, in index order.
QStringList itensBalanco();  // "Sim", "Não"
QStringList itensAlterar();  // "Estoque", "Pedido", "Estoque/Pedido"
QStringList itensTipo();     // "Somar", "Subtrair"

// Texts of the explanatory labels for an item index (empty for -1).
QString textoLabel33(int RgBalanco);  // the "Balanço" choice
QString textoLabel34(int RGAjustar);  // the "Alterar" choice
QString textoLabel35(int RGTipo);     // the "Tipo" choice

// State of ChkImpressora after a change of "Alterar" or "Tipo".
struct EstadoImpressora {
    bool visivel = true;
    bool habilitada = false;
    bool marcada = false;
};
// mostra: the workstation setting "Mostra" of Vostrel.ini.
EstadoImpressora atualizarOpcaoImpressora(const QString& mostra, int RGAjustar, int RGTipo);

// ---------------------------------------------------------------- messages

namespace mensagens {
inline const QString kProdutoNaoEncontrado = QStringLiteral("Produto não encontrado!");
inline const QString kFracionado =
    QStringLiteral("Incompatibilidade na quantidade digitada.  Este ítem não pode ser vendido fracionado!");
inline const QString kItemRepetido = QStringLiteral("Não é permitido ajustar dois produtos com o mesmo código no mesmo ajuste.");
inline const QString kQtdNegativa =
    QStringLiteral("A quantidade digitada é inválida! O sistema está configurado para não permitir ajustes negativos.");
inline const QString kExcluirLinha = QStringLiteral("Deseja excluir esta linha?");
inline const QString kDescartarItens =
    QStringLiteral("Esta alteração irá descartar os itens já lançados até o momento. Deseja continuar?");
inline const QString kTituloZerar = QStringLiteral("ATENÇÃO!");
inline const QString kMaisDeUmaReferencia =
    QStringLiteral("Existe mais de um produto com essa referência. Consulte pela descrição!");
inline const QString kReferenciaNaoEncontrada =
    QStringLiteral("Referência não encontrada. Pressione  *  para pesquisar o produto pela descrição!");
}  // namespace mensagens

// The question of confirmarZerarItem for the caption of the chosen "Alterar" item.
QString textoZerarItem(const QString& legendaAlterar);

// ---------------------------------------------------------------- number texts

// The number a screen text holds: comma (or point) as decimal separator, no
// thousands separator, blanks around allowed. nullopt when it holds none.
std::optional<double> numeroTela(const QString& texto);
// The same, 0 when the text is not a number ("the text becomes its number").
double numeroTelaOuZero(const QString& texto);
// A whole number from screen text ("12", "12,000"); throws db::ErroBanco
// with the conversion's text otherwise.
qint64 inteiroTela(const QString& texto);

// Formats with a pattern of the program: "0.00", "0.000", "000000" and the
// quantity patterns "0.0" .. "0.000000", "." standing for the decimal comma;
// digits before the point are the minimum of integer digits. An empty pattern
// gives the shortest general form ("12,5"). Halves round away from zero.
QString formatarNumero(double valor, const QString& padrao);
// Units as a counter says them, to the thousandth and no more: "12", "1,5".
QString formatarUnidades(double valor);

inline const QString kPadraoDinheiro = QStringLiteral("0.00");
inline const QString kPadraoQuantidade = QStringLiteral("0.000");
inline const QString kPadraoLancamento = QStringLiteral("000000");

// formatoCasasDecimais: the pattern for 1..6 decimals, which also becomes the
// program-wide formatoQuantidade; any other count leaves formatoQuantidade as
// it is and returns it.
QString formatoCasasDecimais(int casas, QString& formatoQuantidade);

// ---------------------------------------------------------------- checks

// True when a fractional quantity may be entered for the unit. Runs
// "Select fracionado From UNIDADE WITH (NOLOCK) Where dsUnidade = :UNIDADE"
// on the given (data module's) connection. A failing statement answers true,
// and so does a unit without a UNIDADE row: only a unit known to be sold
// whole refuses fractions.
bool validarQuantidadeItemFracionado(db::Conexao& conexao, const QString& unidade);
// The same on a query kept for it, so that a run of checks prepares its
// statement once.
bool validarQuantidadeItemFracionado(db::Consulta& consulta, const QString& unidade);

// True when subtracting qtdAjustar leaves the quantities that "Alterar"
// (tipo = RGAjustar index) changes at zero or above, or when
// dsBloqEstqNegativo is exactly "S" (negative stock allowed).
bool isQtdAjustadaValida(int tipo, double qtdAjustar, double qtdReal, double qtdContab, const QString& dsBloqEstqNegativo);

// The Yes/No question (question icon, No as default, title "ATENÇÃO!") before
// a zero line that also updates the product; true on Yes.
bool confirmarZerarItem(plataforma::Plataforma& plataforma, const QString& legendaAlterar, QWidget* dono = nullptr);

}  // namespace brelmok::adjust
