/*
 * Takes one typed item from the entry fields to the grid. The exit handlers tidy the text of their
 * field, and those of quantity, cost and sale price call incluirItemGrid only when no later
 * optional field is enabled. That method makes the final checks, builds the row, adds it and
 * clears the fields. CamposEntrada belongs to the caller and is changed in place, while the
 * returned AcaoEntrada tells the caller what happened or where the focus should go.
 */
#include "entradaitem.h"

#include <cmath>

#include "db/consulta.h"
#include "db/erro.h"
#include "itensajuste.h"
#include "platform/plataforma.h"

namespace brelmok::adjust {

// grade_ refers to the caller's grid, as a QObject cannot be copied, so the grid has to outlive
// this object.
EntradaItem::EntradaItem(ItensAjuste& grade, db::Conexao& conexao, plataforma::Plataforma& plataforma)
    : grade_(grade), conexao_(conexao), plataforma_(plataforma) {}

// An empty grid has nothing to lose and needs no question. Only the answer is returned; discarding
// the lines is left to the caller.
bool EntradaItem::confirmarAlteracaoOpcoes() {
    if (grade_.vazia()) return true;
    return plataforma_.pergunta(mensagens::kDescartarItens, dono_);
}

AcaoEntrada EntradaItem::EdtQtdExit(CamposEntrada& campos, const Escolhas& escolhas, const OpcoesAtualizacao& opcoes) {
    // Rewritten even when no product is entered; text that is not a number becomes zero.
    campos.EdtQtd = formatarNumero(numeroTelaOuZero(campos.EdtQtd), kPadraoQuantidade);
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;

    // Read back from the rewritten text, so the checks see the quantity the line will carry. With
    // three decimals, a typed 0.0004 counts as 0 from here on.
    const double q = numeroTelaOuZero(campos.EdtQtd);
    // A whole quantity such as 3 skips the unit check and its use of the connection; 2.5 differs
    // from its truncated value 2 and needs a unit that allows fractions.
    if (q != std::trunc(q) && !validarQuantidadeItemFracionado(conexao_, campos.LblUnidade)) {
        plataforma_.mensagem(mensagens::kFracionado, dono_);
        return AcaoEntrada::FocoQuantidade;
    }
    // In reference mode the line will carry the product's code, not the reference.
    const QString codigo =
        modoReferencia_ && campos.produtoMostrado >= 0 ? QString::number(campos.produtoMostrado) : campos.EdtCodigo;
    // incluirItemGrid does not repeat this test, so a code already entered has to be caught here,
    // before the optional fields are filled in.
    if (grade_.isItemjaLancado(codigo, plataforma_, dono_)) return AcaoEntrada::FocoCodigo;
    // With an optional field enabled the line is added when the last of them is left.
    if (campos.custoHabilitado || campos.vendaHabilitada || campos.referenciaHabilitada || campos.barrasHabilitado)
        return AcaoEntrada::Nenhuma;
    // Zero is a valid result only when taking a balance; in other modes it leaves the fields
    // waiting, as a negative quantity does in every mode.
    if (q > 0 || (q == 0 && escolhas.balanco())) return incluirItemGrid(campos, escolhas, opcoes);
    return AcaoEntrada::Nenhuma;
}

AcaoEntrada EntradaItem::EdtValorCustoExit(CamposEntrada& campos, const Escolhas& escolhas, const OpcoesAtualizacao& opcoes) {
    campos.EdtValorCusto = formatarNumero(numeroTelaOuZero(campos.EdtValorCusto), kPadraoDinheiro);
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;
    // Looks only at the fields that come after the cost; the first enabled one takes over the duty
    // of adding the line.
    if (!campos.vendaHabilitada && !campos.referenciaHabilitada && !campos.barrasHabilitado)
        return incluirItemGrid(campos, escolhas, opcoes);
    return AcaoEntrada::Nenhuma;
}

AcaoEntrada EntradaItem::EdtValorVendaExit(CamposEntrada& campos, const Escolhas& escolhas, const OpcoesAtualizacao& opcoes) {
    campos.EdtValorVenda = formatarNumero(numeroTelaOuZero(campos.EdtValorVenda), kPadraoDinheiro);
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;
    if (!campos.referenciaHabilitada && !campos.barrasHabilitado) return incluirItemGrid(campos, escolhas, opcoes);
    return AcaoEntrada::Nenhuma;
}

// The reference is free text, so nothing is reformatted, and with a code present the line is added
// without looking at other fields.
AcaoEntrada EntradaItem::EdtReferenciaExit(CamposEntrada& campos, const Escolhas& escolhas, const OpcoesAtualizacao& opcoes) {
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;
    return incluirItemGrid(campos, escolhas, opcoes);
}

namespace {
// The two checks of incluirItemGrid that may stop to ask or warn.
bool verificaNegativo(const Escolhas& e) { return !e.balanco() && e.subtrair(); }
// True when a balance would set an item to zero while cost, sale price or reference is also to be
// updated.
bool perguntaZerar(double q, const Escolhas& e, const OpcoesAtualizacao& o) {
    return e.balanco() && q == 0 && (o.ChBVlCusto || o.ChBvlVenda || o.CkbReferencia);
}
}  // namespace

// Tells in advance whether incluirItemGrid might show a message for the same input. It errs
// towards true: a subtraction counts even if the stock turns out to suffice. A new question in
// incluirItemGrid needs its condition here too.
bool EntradaItem::incluirPodePerguntar(const CamposEntrada& campos, const Escolhas& escolhas,
                                       const OpcoesAtualizacao& opcoes) const {
    return verificaNegativo(escolhas) || perguntaZerar(numeroTelaOuZero(campos.EdtQtd), escolhas, opcoes) ||
           (modoReferencia_ && campos.produtoMostrado < 0);
}

// Recusada and CodigoSelecionado leave the typed fields for correction; Descartada and Incluida
// clear them.
AcaoEntrada EntradaItem::incluirItemGrid(CamposEntrada& campos, const Escolhas& escolhas, const OpcoesAtualizacao& opcoes) {
    const double q = numeroTelaOuZero(campos.EdtQtd);
    if (verificaNegativo(escolhas) &&
        !isQtdAjustadaValida(escolhas.RGAjustar, q, numeroTelaOuZero(campos.LblPedido), numeroTelaOuZero(campos.LblEstoque),
                             bloqEstqNegativo_)) {
        plataforma_.aviso(mensagens::kQtdNegativa, dono_);
        return AcaoEntrada::Recusada;
    }
    // Declining gives up the whole item, not just the zero: the fields are cleared and no line is
    // added.
    if (perguntaZerar(q, escolhas, opcoes) && !confirmarZerarItem(plataforma_, itensAlterar().value(escolhas.RGAjustar), dono_)) {
        limparCampos(campos);
        return AcaoEntrada::Descartada;
    }
    if (modoReferencia_) {
        // The line is the product whose figures it carries: the one shown for
        // this reference. Converting the reference again (by another column)
        // could name a different product and post these figures against it.
        if (campos.produtoMostrado < 0) {
            plataforma_.mensagem(mensagens::kReferenciaNaoEncontrada, dono_);
            return AcaoEntrada::CodigoSelecionado;
        }
        // Must precede montarLinha, which copies EdtCodigo into the code column. If the product
        // shown is 152, the typed reference gives way to "152".
        campos.EdtCodigo = QString::number(campos.produtoMostrado);
    }
    grade_.incluir(montarLinha(campos));
    limparCampos(campos);
    return AcaoEntrada::Incluida;
}

LinhaGrade EntradaItem::montarLinha(const CamposEntrada& campos) {
    const double atual = numeroTelaOuZero(campos.LblDesconto);
    const double novo = numeroTelaOuZero(campos.EdtValorVenda);
    LinhaGrade l;
    l[ColCodigo] = campos.EdtCodigo;
    l[ColDescricao] = campos.descricao;
    l[ColQuantidade] = campos.EdtQtd;
    l[ColPrecoCompra] = campos.EdtValorCusto;
    l[ColPrecoVenda] = campos.EdtValorVenda;
    l[ColAliquota] = campos.LblAliquota;
    // The discount is the drop from the price in LblDesconto to the new one, never below zero:
    // from 10.00 to 8.50 gives 1.50, from 10.00 to 12.00 gives 0.00.
    l[ColDesconto] = formatarNumero(novo < atual ? atual - novo : 0.0, kPadraoDinheiro);
    l[ColValor] = campos.LblDesconto;
    l[ColReferencia] = campos.EdtReferencia;
    // Despite their titles, these two columns carry the figures shown at entry, not differences;
    // LinhaAjuste::deCelulas reads them as estoqueAntes and pedidoAntes.
    l[ColDifContab] = campos.LblEstoque;
    l[ColDifReal] = campos.LblPedido;
    l[ColCodigoBarras] = campos.edtCodigoBarras;
    return l;
}

void EntradaItem::limparCampos(CamposEntrada& campos) {
    // Starting from a fresh value resets the whole item, produtoMostrado included. The four
    // enabled flags belong to the form, not the item, so they are carried over; a new flag of that
    // kind has to be copied here too.
    CamposEntrada limpo;
    limpo.custoHabilitado = campos.custoHabilitado;
    limpo.vendaHabilitada = campos.vendaHabilitada;
    limpo.referenciaHabilitada = campos.referenciaHabilitada;
    limpo.barrasHabilitado = campos.barrasHabilitado;
    campos = limpo;
}

}  // namespace brelmok::adjust
