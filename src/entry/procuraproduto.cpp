/*
 * Turns one typed or scanned text into a product and its figures for the entry fields. localizar()
 * picks the way: internal reference in reference mode, otherwise code or barcode from the lists,
 * and last a scale label. Where figures are needed it goes through ler(), which answers from the
 * rows anteciparDetalhes() has read ahead or, for a product not asked for there, runs the detail
 * query the lists own. The outcome travels in Leitura, while the texts for the screen are written
 * into the caller's CamposEntrada.
 */
#include "entry/procuraproduto.h"

#include <algorithm>

#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "db/consulta.h"
#include "entry/etiquetabalanca.h"

namespace brelmok::adjust {

QString Leitura::motivo() const {
    switch (situacao) {
        // Achado leaves the switch for the empty text at the end. With no default, a compiler that
        // warns about unhandled enum values points here when a Situacao is added.
        case Situacao::Achado:
            break;
        case Situacao::NaoEncontrado:
            return QStringLiteral("produto não encontrado");
        case Situacao::DigitoInvalido:
            return QStringLiteral("etiqueta de balança com dígito verificador inválido");
        case Situacao::SemPreco:
            return QStringLiteral("produto da etiqueta sem preço de venda");
        case Situacao::MaisDeUmaReferencia:
            return QStringLiteral("mais de um produto com essa referência");
    }
    return {};
}

ProcuraProduto::ProcuraProduto(db::Conexao& conexao, ListasProdutos& listas) : conexao_(conexao), listas_(listas) {}

int ProcuraProduto::casasQuantidade() const {
    // toInt() gives 0 for empty or non-numeric text, so "", "abc" and "0" end at 3 just as "7"
    // does, while " 4 " gives 4.
    const int casas = configuracao_.casasQtd.trimmed().toInt();
    return casas >= 1 && casas <= 6 ? casas : 3;
}

bool ProcuraProduto::naLista(qint64 cdProduto) { return listas_.procurarCodigo(cdProduto).has_value(); }

ProcuraProduto::Detalhe ProcuraProduto::detalheDe(const db::Consulta& d) {
    // Column names as literals: this runs once per scan when counting.
    Detalhe r;
    r.cdProduto = d.campo(QStringLiteral("cdProduto")).texto();
    r.nmProduto = d.campo(QStringLiteral("nmProduto")).texto();
    r.dsReferencia = d.campo(QStringLiteral("dsReferencia")).texto();
    r.cdFabricante = d.campo(QStringLiteral("cdFabricante")).texto();
    r.dsUnidade = d.campo(QStringLiteral("dsUnidade")).texto();
    r.dsCodTributacao = d.campo(QStringLiteral("dsCodTributacao")).texto();
    r.nrQtdContab = d.campo(QStringLiteral("nrQtdContab")).real();
    r.nrQtdReal = d.campo(QStringLiteral("nrQtdReal")).real();
    r.vlCompra = d.campo(QStringLiteral("vlCompra")).real();
    r.vlPreco = d.campo(QStringLiteral("vlPreco")).real();
    return r;
}

void ProcuraProduto::preencher(const Detalhe& d, const QString& fq, CamposEntrada& c) {
    c.LblEstoque = formatarNumero(d.nrQtdContab, fq);
    c.LblPedido = formatarNumero(d.nrQtdReal, fq);
    c.lblPrecoCompra = formatarNumero(d.vlCompra, kPadraoDinheiro);
    c.LblUnidade = d.dsUnidade;
    c.LblAliquota = d.dsCodTributacao;
    c.EdtReferencia = d.dsReferencia;
    c.edtCodigoBarras = d.cdFabricante;
    c.LblDesconto = formatarNumero(d.vlPreco, kPadraoDinheiro);
    // The function may be unset, and calling an empty std::function throws, hence the first test.
    // The proposed price reuses the text just formatted, so LblDesconto has to be filled before
    // this line.
    if (copiarPrecoVenda && copiarPrecoVenda()) c.EdtValorVenda = c.LblDesconto;
    // The description list's name of the product: the detail row has it
    // under the same condition (every product, or the active ones), one
    // question fewer for each line typed, scanned or imported.
    c.descricao = d.nmProduto;
    c.EdtCodigo = d.cdProduto;
}

bool ProcuraProduto::ler(qint64 cdProduto, const QString& padraoQuantidade, CamposEntrada& c) {
    // Three answers are possible: a row read ahead, an entry without a row (the batch asked and
    // nothing came, so false without a new query), or no entry at all, which falls through to the
    // query below.
    if (const auto it = antecipados_.find(cdProduto); it != antecipados_.end()) {
        const std::optional<Detalhe>& d = *it;
        if (!d) return false;
        preencher(*d, padraoQuantidade, c);
        c.produtoMostrado = cdProduto;
        return true;
    }
    db::Consulta& d = listas_.adoDadosProduto();
    // This query object belongs to the lists and is reused, so it is closed before its parameter
    // changes. When no row comes back, 'c' is left as it was.
    d.fechar();
    d.parametro(QStringLiteral("CDPRODUTO")).setInteiro(cdProduto);
    d.abrir();
    if (d.vazia()) return false;
    preencher(detalheDe(d), padraoQuantidade, c);
    c.produtoMostrado = cdProduto;
    return true;
}

void ProcuraProduto::anteciparDetalhes(const std::vector<qint64>& codigos) {
    if (codigos.empty()) return;
    const QString sql = ListasProdutos::sqlDetalheVarios(listas_.somenteAtivos());
    // The batch statement is kept between calls and rebuilt when its text changes, which happens
    // when the lists switch between all products and the active ones.
    if (!varios_ || varios_->sql() != sql) {
        varios_ = std::make_unique<db::Consulta>(conexao_);
        varios_->setSql(sql);
    }
    // One round per kLote codes. If kLote were 100, 250 codes would go as 0-99, 100-199 and
    // 200-249, the last round passing a count of 50.
    for (size_t i = 0; i < codigos.size(); i += ListasProdutos::kLote) {
        const size_t fim = std::min(codigos.size(), i + ListasProdutos::kLote);
        varios_->fechar();
        ListasProdutos::preencherLote(*varios_, fim - i, [&](db::Parametro& p, size_t k) { p.setInteiro(codigos[i + k]); });
        varios_->abrir();
        // Every code asked for is first entered as having no row, and the rows that arrive then
        // replace those entries, since QHash::insert overwrites. Without this step ler() would
        // query again for each product that has no detail row.
        for (size_t k = i; k < fim; ++k) antecipados_.insert(codigos[k], std::nullopt);
        for (varios_->primeiro(); !varios_->eof(); varios_->proximo()) {
            const Detalhe d = detalheDe(*varios_);
            antecipados_.insert(d.cdProduto.toLongLong(), d);
        }
        varios_->fechar();
    }
}

ProcuraProduto::Referencia ProcuraProduto::produtosDaReferencia(const QString& referencia) {
    db::Consulta ref(conexao_);
    ref.setSql(QStringLiteral("Select cdproduto from Produto WITH (NOLOCK) where CDCODIGODIC = :REFER"));
    ref.parametro(QStringLiteral("REFER")).setTexto(referencia);
    ref.abrir();
    // The query has no ORDER BY, so with several matches the code is just whichever row came
    // first. localizar() uses it when the count is exactly 1.
    return {ref.quantidade(), ref.vazia() ? -1 : ref.campo(QStringLiteral("cdproduto")).inteiro()};
}

Leitura ProcuraProduto::localizar(const QString& texto, CamposEntrada& c, const QString& formatoQuantidade,
                                  const ItensAjuste* linhas) {
    // Starts as NaoEncontrado, so a plain "return r" further down reports a miss. lerAchado
    // changes it only after the figures were really read.
    Leitura r;
    auto lerAchado = [&](qint64 cd, const QString& padrao) {
        if (!ler(cd, padrao, c)) return false;
        r.situacao = Leitura::Situacao::Achado;
        r.cdProduto = cd;
        r.naLista = true;
        return true;
    };
    if (modoReferencia()) {
        // The reference mode's key is the internal reference, as typed.
        const Referencia ref = produtosDaReferencia(texto);
        if (ref.quantidade > 1) {
            r.situacao = Leitura::Situacao::MaisDeUmaReferencia;
            return r;
        }
        // Only a product the window's lists hold can become a line.
        if (ref.quantidade == 1 && naLista(ref.cdProduto)) lerAchado(ref.cdProduto, kPadraoDinheiro);
        return r;
    }
    const bool porCodigo = texto.size() <= 6;
    if (const std::optional<ProdutoDaLista> p = porCodigo ? listas_.procurarCodigo(texto) : listas_.procurarBarras(texto)) {
        const qint64 cd = p->cdProduto;
        // 'c' is not touched on this path. The caller gets the product code but no figures, which
        // saves the detail read on repeated scans.
        if (linhas && linhas->ocorrencias(QString::number(cd)) > 0) {
            // One more of a product already counted: its line holds its figures.
            r.situacao = Leitura::Situacao::Achado;
            r.cdProduto = cd;
            r.naLista = true;
            return r;
        }
        // A hit in the lists ends the search even if its detail row is missing; the text is then
        // not tried as a label.
        lerAchado(cd, porCodigo ? formatoQuantidade : kPadraoDinheiro);
        return r;
    }
    const ModoEtiqueta modo = configuracao_.etiquetas.modo(texto);
    // Labels come after the barcode list, so a barcode registered exactly as scanned wins over its
    // reading as a label.
    if (porCodigo || modo == ModoEtiqueta::Desligada) return r;
    const std::optional<Etiqueta> e = lerEtiqueta(texto);
    if (!e) return r;
    r.etiqueta = true;
    if (!e->digitoValido) {
        r.situacao = Leitura::Situacao::DigitoInvalido;
        return r;
    }
    // The product as the store registered it: barcode of the seven digits,
    // the whole label barcode with a zero value, or its code in digits 2-7.
    std::optional<ProdutoDaLista> p = listas_.procurarBarras(e->produto);
    if (!p) p = listas_.procurarBarras(barrasCompletas(e->produto));
    // Dropping the first of the seven digits leaves the code: "2000123" becomes "000123" and then
    // 123.
    if (!p) p = listas_.procurarCodigo(e->produto.mid(1).toLongLong());
    if (!p) return r;
    const qint64 cd = p->cdProduto;
    if (!lerAchado(cd, kPadraoDinheiro)) return r;
    const int casas = casasQuantidade();
    // The price is read back from the text lerAchado has just filled in, so the figures derived
    // from it agree with the price on display. This must stay after that call.
    const double preco = numeroTelaOuZero(c.LblDesconto);
    const std::optional<double> q = quantidadeEtiqueta(modo, e->valor, preco, casas);
    if (!q) {
        // The product itself was found: cdProduto and the fields in 'c' remain filled although the
        // reading is refused.
        r.situacao = Leitura::Situacao::SemPreco;
        return r;
    }
    r.quantidade = *q;
    r.figura = textoEtiqueta(modo, e->valor, preco, *q, casas);
    return r;
}

}  // namespace brelmok::adjust
