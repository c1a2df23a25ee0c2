/*
 * Turns the entry fields into lines of the adjustment as the operator leaves them. The quantity,
 * cost and sale price exits reformat their text and add the line when no later optional field is
 * enabled. A CamposEntrada is changed in place: pedido builds the request from it, ajuste_ accepts
 * or refuses, and the returned AcaoEntrada steers the focus. The enabled states decide which exit
 * adds the line, so they must be current at the call.
 */
#include "entry/entradaitem.h"

#include "platform/plataforma.h"

namespace brelmok::adjust {

EntradaItem::EntradaItem(AjusteEmCurso& ajuste, plataforma::Plataforma& plataforma)
    : ajuste_(ajuste), plataforma_(plataforma) {}

bool EntradaItem::confirmarAlteracaoOpcoes() {
    if (ajuste_.vazia()) return true;
    // Destructive: "Não" is the default.
    return plataforma_.pergunta(mensagens::kDescartarItens, dono_, {}, plataforma::Botao::Nao);
}

// With product 345 shown in reference mode, the code cell becomes "345". With none shown the typed
// reference stays there, so callers check produtoMostrado first.
EntradaLinha EntradaItem::pedido(const CamposEntrada& campos) const {
    LinhaGrade l = montarLinha(campos);
    // In reference mode the line carries the product's code, not the reference.
    if (modoReferencia_ && campos.produtoMostrado >= 0) l[ColCodigo] = QString::number(campos.produtoMostrado);
    return EntradaLinha::nova(l, campos.LblUnidade);
}

AcaoEntrada EntradaItem::EdtQtdExit(CamposEntrada& campos) {
    campos.EdtQtd = formatarNumero(numeroTelaOuZero(campos.EdtQtd), kPadraoQuantidade);
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;

    // No optional field is left to visit, so the line goes in now. With the sale price enabled,
    // this waits for that exit or a later one.
    if (!campos.custoHabilitado && !campos.vendaHabilitada && !campos.referenciaHabilitada && !campos.barrasHabilitado)
        return incluirItemGrid(campos);
    // The line waits for the last enabled field; leaving the quantity still
    // tells at once what is wrong with it or with the product.
    if (!modoReferencia_ || campos.produtoMostrado >= 0) {
        using R = ResultadoEntrada::Regra;
        // A check ahead of the real entry through lancar; refusals other than these two wait for
        // incluirItemGrid.
        const R regra = ajuste_.verificar(pedido(campos)).regra;
        if (regra == R::Fracionada || regra == R::Repetida) return recusa(regra);
    }
    return AcaoEntrada::Nenhuma;
}

AcaoEntrada EntradaItem::EdtValorCustoExit(CamposEntrada& campos) {
    campos.EdtValorCusto = formatarNumero(numeroTelaOuZero(campos.EdtValorCusto), kPadraoDinheiro);
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;
    if (!campos.vendaHabilitada && !campos.referenciaHabilitada && !campos.barrasHabilitado) return incluirItemGrid(campos);
    return AcaoEntrada::Nenhuma;
}

AcaoEntrada EntradaItem::EdtValorVendaExit(CamposEntrada& campos) {
    campos.EdtValorVenda = formatarNumero(numeroTelaOuZero(campos.EdtValorVenda), kPadraoDinheiro);
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;
    if (!campos.referenciaHabilitada && !campos.barrasHabilitado) return incluirItemGrid(campos);
    return AcaoEntrada::Nenhuma;
}

AcaoEntrada EntradaItem::EdtReferenciaExit(CamposEntrada& campos) {
    if (campos.EdtCodigo.trimmed().isEmpty()) return AcaoEntrada::Nenhuma;
    // Reference and barcode share this exit, so with both enabled the first one left adds the
    // line. Success clears EdtCodigo, and the other exit then stops at the blank code.
    return incluirItemGrid(campos);
}

AcaoEntrada EntradaItem::incluirItemGrid(CamposEntrada& campos) {
    using R = ResultadoEntrada::Regra;
    if (modoReferencia_ && campos.produtoMostrado < 0) {
        // The line is the product whose figures it carries: the one shown for
        // this reference. Converting the reference again (by another column)
        // could name a different product and post these figures against it.
        plataforma_.mensagem(mensagens::kReferenciaNaoEncontrada, dono_);
        return AcaoEntrada::CodigoSelecionado;
    }
    // One request serves the whole method, so zeroConfirmado set below stays on it for lancar.
    // Checking the rules before asking about a zero means a line due for refusal gets its refusal,
    // not the question.
    EntradaLinha e = pedido(campos);
    // A zero typed in a balance sets the stock to zero: an Enter on the
    // proposed 0,000 must not do it unasked. "Não" goes back to the quantity.
    if (ajuste_.escolhas().balanco() && numeroTelaOuZero(campos.EdtQtd) == 0.0 && ajuste_.verificar(e).regra == R::Aceita) {
        if (!plataforma_.pergunta(QStringLiteral("Zerar o estoque de %1?").arg(campos.descricao.trimmed()), dono_, {},
                                  plataforma::Botao::Nao))
            return AcaoEntrada::FocoQuantidade;
        e.zeroConfirmado = true;
    }
    ResultadoEntrada r = ajuste_.lancar(e);
    // Declining here clears the fields and drops the line, unlike "Não" above, which keeps them so
    // the quantity can be typed again.
    if (r.regra == R::ConfirmarZero) {
        if (!confirmarZerarItem(plataforma_, itensAlterar().value(ajuste_.escolhas().RGAjustar), dono_)) {
            limparCampos(campos);
            return AcaoEntrada::Descartada;
        }
        e.zeroConfirmado = true;
        r = ajuste_.lancar(e);
    }
    if (r.aceita()) {
        limparCampos(campos);
        return AcaoEntrada::Incluida;
    }
    return recusa(r.regra);
}

AcaoEntrada EntradaItem::recusa(ResultadoEntrada::Regra regra) {
    using R = ResultadoEntrada::Regra;
    switch (regra) {
        case R::Fracionada:
            plataforma_.mensagem(mensagens::kFracionado, dono_);
            return AcaoEntrada::FocoQuantidade;
        case R::Repetida:
            plataforma_.aviso(mensagens::kItemRepetido, dono_);
            return AcaoEntrada::FocoCodigo;
        case R::SaldoNegativo:
            plataforma_.aviso(mensagens::kQtdNegativa, dono_);
            return AcaoEntrada::Recusada;
        case R::QuantidadeNegativa:
        case R::ZeroSemBalanco:
            return AcaoEntrada::Nenhuma;  // nothing to add: the focus moves on
        case R::Aceita:
        case R::Somada:
        case R::ForaDaLista:
        case R::TextoInvalido:
        case R::SemLinha:
        case R::SemQuantidade:
        case R::ConfirmarZero:
            break;
    }
    // The rules that break out of the switch, ForaDaLista among them, share the not-found message
    // and leave the code selected.
    plataforma_.mensagem(mensagens::kProdutoNaoEncontrado, dono_);
    return AcaoEntrada::CodigoSelecionado;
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
    // The drop from the current price: 10,00 changed to 8,50 gives 1,50, while 12,00 gives 0,00,
    // so a rise is not stored as a negative discount.
    l[ColDesconto] = formatarNumero(novo < atual ? atual - novo : 0.0, kPadraoDinheiro);
    l[ColValor] = campos.LblDesconto;
    l[ColReferencia] = campos.EdtReferencia;
    l[ColDifContab] = campos.LblEstoque;
    l[ColDifReal] = campos.LblPedido;
    l[ColCodigoBarras] = campos.edtCodigoBarras;
    return l;
}

// The fresh struct restores the zero texts and sets produtoMostrado to -1, so the last product's
// figures can't reach the next line. Enabled states are carried over because the exits depend on
// them.
void EntradaItem::limparCampos(CamposEntrada& campos) {
    CamposEntrada limpo;
    limpo.custoHabilitado = campos.custoHabilitado;
    limpo.vendaHabilitada = campos.vendaHabilitada;
    limpo.referenciaHabilitada = campos.referenciaHabilitada;
    limpo.barrasHabilitado = campos.barrasHabilitado;
    campos = limpo;
}

}  // namespace brelmok::adjust
