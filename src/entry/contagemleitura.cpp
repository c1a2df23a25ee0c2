#include "entry/contagemleitura.h"

namespace brelmok::adjust {

ContagemPorLeitura::ContagemPorLeitura(AjusteEmCurso& ajuste, ProcuraProduto& procura) : ajuste_(ajuste), procura_(procura) {}

int ContagemPorLeitura::ultimaLinhaLida() const {
    return ultimoCodigo_.isEmpty() ? -1 : ajuste_.itens().primeiraLinha(ultimoCodigo_);
}

QString ContagemPorLeitura::textoLeitura(int linha) const {
    const ItensAjuste& l = ajuste_.itens();
    return QStringLiteral("Última leitura: %1 %2 = %3")
        .arg(l.celula(linha, ColCodigo), l.celula(linha, ColDescricao), l.celula(linha, ColQuantidade));
}

ContagemPorLeitura::Resultado ContagemPorLeitura::ler(const QString& texto, const CamposEntrada& campos,
                                                      const QString& formatoQuantidade) {
    Resultado r;
    CamposEntrada c;
    c.custoHabilitado = campos.custoHabilitado;
    c.vendaHabilitada = campos.vendaHabilitada;
    c.referenciaHabilitada = campos.referenciaHabilitada;
    c.barrasHabilitado = campos.barrasHabilitado;
    const Leitura l = procura_.localizar(texto, c, formatoQuantidade, &ajuste_.itens());
    if (l.situacao != Leitura::Situacao::Achado) {
        r.motivo = l.motivo();
        return r;
    }
    const double q = l.etiqueta ? l.quantidade : 1.0;
    c.EdtCodigo = QString::number(l.cdProduto);
    c.EdtQtd = formatarNumero(q, kPadraoQuantidade);
    EntradaLinha e;
    e.forma = EntradaLinha::Forma::Contagem;
    if (c.produtoMostrado >= 0) {
        e.celulas = EntradaItem::montarLinha(c);  // a new line, with the figures just read
        e.unidade = c.LblUnidade;
    } else {
        // One more of a product counted before: its line has the rest.
        e.celulas[ColCodigo] = c.EdtCodigo;
        e.celulas[ColQuantidade] = c.EdtQtd;
    }
    const ResultadoEntrada re = ajuste_.lancar(e);
    if (!re.aceita()) {
        r.motivo = l.etiqueta && re.regra == ResultadoEntrada::Regra::SemQuantidade
                       ? QStringLiteral("etiqueta de balança sem quantidade")
                       : re.motivo();
        return r;
    }
    ultimoCodigo_ = c.EdtCodigo;
    r.contada = true;
    r.linha = re.linha;
    const QString quantidade = ajuste_.itens().celula(re.linha, ColQuantidade);
    r.leitura = l.etiqueta ? l.figura + QStringLiteral("  →  %1 %2").arg(c.EdtCodigo, quantidade) : textoLeitura(re.linha);
    return r;
}

ContagemPorLeitura::Resultado ContagemPorLeitura::corrigir(int linha, const QString& texto) {
    Resultado r;
    EntradaLinha e;
    e.forma = EntradaLinha::Forma::Correcao;
    e.linha = linha;
    e.celulas[ColQuantidade] = texto.trimmed();
    const ResultadoEntrada re = ajuste_.lancar(e);
    if (!re.aceita()) {
        r.motivo = re.motivo();
        return r;
    }
    r.contada = true;
    r.linha = linha;
    r.leitura = textoLeitura(linha);
    return r;
}

}  // namespace brelmok::adjust
