/*
 * Turns scanned text into counted quantities in the adjustment in progress, and takes readings
 * back. A reading is split into pack and code, looked up through procura_ and posted through
 * ajuste_, which may refuse it. Accepted readings without an origin are also remembered in
 * contadas_, from which the undo works newest first; the others are undone from a list the caller
 * passes. An undo lowers the line by way of a correction, or removes it when nothing is left. A
 * refusal comes back as a result with motivo set and contada not set.
 */
#include "entry/contagemleitura.h"

#include <QRegularExpression>

namespace brelmok::adjust {

namespace {

// A pack: up to four digits and "x" before the code ("12x7890201000014").
const QRegularExpression& padraoPacote() {
    // The code is optional, so "12x" alone matches with an empty second group. Five digits before
    // the "x" do not match, and such text is looked up whole as a code.
    static const QRegularExpression p(QStringLiteral("^\\s*(\\d{1,4})\\s*[xX]\\s*(\\S.*)?$"));
    return p;
}

}  // namespace

// Gives 12 for "12x", but 0 for "12x789", where the code is already there. "0x" gives 0 as well,
// the same as no multiplier.
int ContagemPorLeitura::multiplicadorDigitado(const QString& texto) {
    const auto m = padraoPacote().match(texto);
    return m.hasMatch() && m.captured(2).isEmpty() ? m.captured(1).toInt() : 0;
}

ContagemPorLeitura::ContagemPorLeitura(AjusteEmCurso& ajuste, ProcuraProduto& procura) : ajuste_(ajuste), procura_(procura) {}

// The line is searched by code at each call, because a stored line number would go stale once
// lines are removed.
int ContagemPorLeitura::ultimaLinhaLida() const {
    return ultimoCodigo_.isEmpty() ? -1 : ajuste_.itens().primeiraLinha(ultimoCodigo_);
}

QString ContagemPorLeitura::textoLeitura(int linha) const {
    const ItensAjuste& l = ajuste_.itens();
    return QStringLiteral("Última leitura: %1 %2 = %3")
        .arg(l.celula(linha, ColCodigo), l.celula(linha, ColDescricao), l.celula(linha, ColQuantidade));
}

ContagemPorLeitura::Resultado ContagemPorLeitura::ler(const QString& texto, const CamposEntrada& campos,
                                                      const QString& formatoQuantidade, const OrigemEquipe& origem) {
    Resultado r;
    // "12x" and a code: the pack counts twelve.
    int multiplicador = 0;
    QString codigo = texto;
    // Most scans carry no "x": they skip the pattern.
    if (const auto m = texto.contains(QLatin1Char('x'), Qt::CaseInsensitive) ? padraoPacote().match(texto)
                                                                              : QRegularExpressionMatch();
        m.hasMatch() && !m.captured(2).isEmpty()) {
        multiplicador = m.captured(1).toInt();
        codigo = m.captured(2).trimmed();
        // Further down 0 stands for "no pack typed", so "0x789" has to stop here or it would count
        // as one.
        if (multiplicador < 1) {
            r.motivo = QStringLiteral("multiplicador zero");
            return r;
        }
    }
    // Only the enabled flags are copied: the lookup fills its own set of fields, and figures the
    // caller has on screen do not get into the counted line.
    CamposEntrada c;
    c.custoHabilitado = campos.custoHabilitado;
    c.vendaHabilitada = campos.vendaHabilitada;
    c.referenciaHabilitada = campos.referenciaHabilitada;
    c.barrasHabilitado = campos.barrasHabilitado;
    const Leitura l = procura_.localizar(codigo, c, formatoQuantidade, &ajuste_.itens());
    if (l.situacao != Leitura::Situacao::Achado) {
        r.motivo = l.motivo();
        return r;
    }
    // A label carries its own quantity: a pack of it is no count.
    if (l.etiqueta && multiplicador > 0) {
        r.motivo = QStringLiteral("multiplicador em etiqueta de balança");
        return r;
    }
    // The label's own quantity comes first, then the pack, then one: "12x789" gives 12 and "789"
    // gives 1.
    const double q = l.etiqueta ? l.quantidade : multiplicador > 0 ? multiplicador : 1.0;
    // From here on the product's own code replaces the text that was read, so the line and the
    // undo list share one key whichever code was scanned.
    c.EdtCodigo = QString::number(l.cdProduto);
    c.EdtQtd = formatarNumero(q, kPadraoQuantidade);
    EntradaLinha e;
    e.forma = EntradaLinha::Forma::Contagem;
    e.achadaNaLista = l.naLista;
    e.origem = origem;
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
    // Reached only after the posting was accepted. Readings with an origin stay out, so desfazer()
    // does not take back someone else's count. The quantity kept is this reading's, not the line's
    // total.
    if (origem.vazia()) {
        ultimoCodigo_ = c.EdtCodigo;
        contadas_.push_back({c.EdtCodigo, q});
    }
    r.contada = true;
    r.linha = re.linha;
    r.quantidade = q;
    r.produto = c.EdtCodigo + QStringLiteral(" - ") + ajuste_.itens().celula(re.linha, ColDescricao).trimmed();
    // Read back after the posting: this is what the line now holds, while r.quantidade is this
    // reading alone.
    const QString quantidade = ajuste_.itens().celula(re.linha, ColQuantidade);
    r.leitura = l.etiqueta         ? l.figura + QStringLiteral("  →  %1 %2").arg(c.EdtCodigo, quantidade)
                : multiplicador > 0 ? QStringLiteral("%1 × ").arg(multiplicador) + textoLeitura(re.linha)
                                    : textoLeitura(re.linha);
    return r;
}

ContagemPorLeitura::Resultado ContagemPorLeitura::tirar(const QString& codigo, double quantidade, const OrigemEquipe& origem) {
    const ItensAjuste& itens = ajuste_.itens();
    const int linha = itens.primeiraLinha(codigo);
    if (linha < 0) {
        Resultado r;
        r.motivo = QStringLiteral("o produto %1 não está mais na contagem").arg(codigo);
        return r;
    }
    // Copied now because the line may be removed below, and the message still needs it.
    const QString descricao = itens.celula(linha, ColDescricao);
    const double resta = itens.numeros(linha).quantidade - quantidade;
    // The margin absorbs rounding in doubles: 0.1 + 0.2 - 0.3 leaves about 5.5e-17, which must
    // count as nothing left. Taking 2 from a line of 5 goes on to correct it to 3; taking 2 from a
    // line of 2 removes it.
    if (resta <= 1e-9) {
        ajuste_.remover(linha, origem);
        Resultado r;
        r.contada = true;
        r.quantidade = -quantidade;
        r.produto = codigo + QStringLiteral(" - ") + descricao.trimmed();
        r.leitura = QStringLiteral("Leitura desfeita: %1 %2 saiu da contagem").arg(codigo, descricao);
        return r;
    }
    Resultado r = corrigir(linha, formatarNumero(resta, kPadraoQuantidade), origem);
    if (!r.contada) return r;
    // Negative, so the caller sees how much left the count.
    r.quantidade = -quantidade;
    // Drops the text up to the first ": " and keeps the rest, so "Última leitura: 10 Café = 3"
    // becomes "Leitura desfeita: 10 Café = 3".
    r.leitura = QStringLiteral("Leitura desfeita: ") + r.leitura.section(QStringLiteral(": "), 1);
    return r;
}

ContagemPorLeitura::Resultado ContagemPorLeitura::desfazerDe(std::vector<Contada>& contadas, const OrigemEquipe& origem,
                                                             const QString& semLeitura) {
    // Readings whose product has left the list are dropped for good on the way to one that can be
    // undone.
    while (!contadas.empty()) {
        const Contada u = contadas.back();
        contadas.pop_back();
        if (ajuste_.itens().primeiraLinha(u.codigo) < 0) continue;  // removed or posted since
        if (origem.vazia()) ultimoCodigo_ = u.codigo;
        Resultado r = tirar(u.codigo, u.quantidade, origem);
        // A refused undo goes back on top of the list, so it can be tried again.
        if (!r.contada) contadas.push_back(u);
        return r;
    }
    Resultado r;
    r.motivo = semLeitura;
    return r;
}

ContagemPorLeitura::Resultado ContagemPorLeitura::desfazer() {
    return desfazerDe(contadas_, {}, QStringLiteral("nenhuma leitura para desfazer"));
}

// Sets the line's quantity to the text instead of adding to it, which is why tirar passes the
// remainder. The list of readings is not touched: after a correction to 10, undoing a reading of 1
// leaves 9.
ContagemPorLeitura::Resultado ContagemPorLeitura::corrigir(int linha, const QString& texto, const OrigemEquipe& origem) {
    Resultado r;
    EntradaLinha e;
    e.forma = EntradaLinha::Forma::Correcao;
    e.linha = linha;
    e.origem = origem;
    e.celulas[ColQuantidade] = texto.trimmed();
    const ResultadoEntrada re = ajuste_.lancar(e);
    if (!re.aceita()) {
        r.motivo = re.motivo();
        return r;
    }
    r.contada = true;
    r.linha = linha;
    const ItensAjuste& itens = ajuste_.itens();
    r.produto = itens.celula(linha, ColCodigo) + QStringLiteral(" - ") + itens.celula(linha, ColDescricao).trimmed();
    r.leitura = textoLeitura(linha);
    return r;
}

}  // namespace brelmok::adjust
