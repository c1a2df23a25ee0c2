/*
 * Supplies the texts, option states and checks that manual item entry needs, without holding any
 * state. The choices arrive as radio group indexes and are compared with the constants of the
 * header, so captions, explanatory texts and checks all depend on the same numbering. Only the
 * fraction check reads the database, and only the zeroing question reaches the user.
 */
#include "adjust/regrasentrada.h"

#include <cmath>

#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/valor.h"
#include "platform/plataforma.h"

namespace brelmok::adjust {

// The position in each list is the item index, so the order must match the kBalanco, kAlterar and
// kTipo constants.
QStringList itensBalanco() { return {QStringLiteral("Sim"), QStringLiteral("Não")}; }
QStringList itensAlterar() { return {QStringLiteral("Estoque"), QStringLiteral("Pedido"), QStringLiteral("Estoque/Pedido")}; }
QStringList itensTipo() { return {QStringLiteral("Somar"), QStringLiteral("Subtrair")}; }

QString textoLabel33(int RgBalanco) {
    switch (RgBalanco) {
        case kBalancoSim:
            return QStringLiteral(
                "Balanço SIM -> A quantidade do estoque e ou pedido no cadastro do produto, será "
                "substituída pela quantidade digitada.");
        case kBalancoNao:
            return QStringLiteral(
                "NÃO -> A quantidade do estoque e ou pedido no cadastro do produto será incrementada "
                "ou decrementada de acordo com a combinação.");
        default:
            return {};
    }
}

QString textoLabel34(int RGAjustar) {
    switch (RGAjustar) {
        case kAlterarEstoque:
            return QStringLiteral(
                "Alterar ESTOQUE -> Será incrementada ou decrementada somente a quantidade em ESTOQUE do produto.");
        case kAlterarPedido:
            return QStringLiteral(
                "Alterar PEDIDO -> Será incrementada ou decrementada somente a quantidade em PEDIDO "
                "(saldo real) do produto.");
        case kAlterarEstoquePedido:
            return QStringLiteral(
                "Alterar ESTOQUE / PEDIDO -> Será incrementada ou decrementada somente a quantidade "
                "em ESTOQUE E PEDIDO (saldo real) do produto.");
        default:
            return {};
    }
}

QString textoLabel35(int RGTipo) {
    switch (RGTipo) {
        case kTipoSomar:
            return QStringLiteral(
                "Tipo SOMAR -> Será incrementado a quantidade digitada no campo ESTOQUE e ou PEDIDO do produto.");
        case kTipoSubtrair:
            return QStringLiteral(
                "Tipo SUBTRAIR -> Será decrementado a quantidade digitada no campo ESTOQUE e ou PEDIDO do produto.");
        default:
            return {};
    }
}

// The setting is compared by its first letter, case included: "Sim" shows the option, "sim" hides
// it. When shown, it is enabled and checked together, only for a subtraction that touches the
// stock: Estoque with Subtrair gives {true, true, true}, Pedido with Subtrair {true, false,
// false}.
EstadoImpressora atualizarOpcaoImpressora(const QString& mostra, int RGAjustar, int RGTipo) {
    if (!mostra.startsWith(QLatin1Char('S'))) return {false, false, false};
    const bool liga = (RGAjustar == kAlterarEstoque || RGAjustar == kAlterarEstoquePedido) && RGTipo == kTipoSubtrair;
    return {true, liga, liga};
}

QString textoZerarItem(const QString& legendaAlterar) {
    return QStringLiteral("Atenção: o ") + legendaAlterar +
           QStringLiteral(" será zerado e os valores selecionados serão atualizados. Confirma o lançamento deste produto?");
}

// ---------------------------------------------------------------- checks

bool validarQuantidadeItemFracionado(db::Conexao& conexao, const QString& unidade) {
    db::Consulta q(conexao);
    return validarQuantidadeItemFracionado(q, unidade);
}

bool validarQuantidadeItemFracionado(db::Consulta& q, const QString& unidade) {
    try {
        const QString sql = QStringLiteral("Select fracionado From UNIDADE WITH (NOLOCK) Where dsUnidade = :UNIDADE");
        // A query kept by the caller gets its text on the first check; later checks change only
        // the parameter.
        if (q.sql() != sql) q.setSql(sql);
        q.parametro(QStringLiteral("UNIDADE")).setTexto(unidade);
        q.abrir();
        if (q.vazia()) return true;
        return q.campo(QStringLiteral("fracionado")).logico();
    } catch (const db::ErroBanco&) {
        // Only database errors are turned into an answer; other exceptions reach the caller.
        return true;
    }
}

// No "Tipo" index is passed, so the quantity is always taken as one to subtract. With 5 to adjust,
// qtdContab 8 and qtdReal 3, Estoque passes (8 - 5 = 3) but Estoque/Pedido fails (3 - 5 = -2). A
// result of exactly zero passes.
bool isQtdAjustadaValida(int tipo, double qtdAjustar, double qtdReal, double qtdContab, const QString& dsBloqEstqNegativo) {
    if (dsBloqEstqNegativo == QLatin1String("S")) return true;
    switch (tipo) {
        case kAlterarEstoque:
            return qtdContab - qtdAjustar >= 0;
        case kAlterarPedido:
            return qtdReal - qtdAjustar >= 0;
        case kAlterarEstoquePedido:
            return qtdReal - qtdAjustar >= 0 && qtdContab - qtdAjustar >= 0;
        // An index outside the three choices, such as -1, changes no quantity known here and is
        // accepted.
        default:
            return true;
    }
}

bool confirmarZerarItem(plataforma::Plataforma& plataforma, const QString& legendaAlterar, QWidget* dono) {
    return plataforma.pergunta(textoZerarItem(legendaAlterar), dono, mensagens::kTituloZerar, plataforma::Botao::Nao,
                               plataforma::TipoMensagem::Pergunta);
}

}  // namespace brelmok::adjust
