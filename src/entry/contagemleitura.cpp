#include "entry/contagemleitura.h"

#include <QRegularExpression>

namespace brelmok::adjust {

namespace {

// A pack: up to four digits and "x" before the code ("12x7890201000014").
const QRegularExpression& padraoPacote() {
    static const QRegularExpression p(QStringLiteral("^\\s*(\\d{1,4})\\s*[xX]\\s*(\\S.*)?$"));
    return p;
}

}  // namespace

int ContagemPorLeitura::multiplicadorDigitado(const QString& texto) {
    const auto m = padraoPacote().match(texto);
    return m.hasMatch() && m.captured(2).isEmpty() ? m.captured(1).toInt() : 0;
}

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
        if (multiplicador < 1) {
            r.motivo = QStringLiteral("multiplicador zero");
            return r;
        }
    }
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
    const double q = l.etiqueta ? l.quantidade : multiplicador > 0 ? multiplicador : 1.0;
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
    if (origem.vazia()) {
        ultimoCodigo_ = c.EdtCodigo;
        contadas_.push_back({c.EdtCodigo, q});
    }
    r.contada = true;
    r.linha = re.linha;
    r.quantidade = q;
    const QString quantidade = ajuste_.itens().celula(re.linha, ColQuantidade);
    r.leitura = l.etiqueta         ? l.figura + QStringLiteral("  →  %1 %2").arg(c.EdtCodigo, quantidade)
                : multiplicador > 0 ? QStringLiteral("%1 × ").arg(multiplicador) + textoLeitura(re.linha)
                                    : textoLeitura(re.linha);
    return r;
}

ContagemPorLeitura::Resultado ContagemPorLeitura::tirar(const QString& codigo, double quantidade, const OrigemEquipe& origem) {
    Resultado r;
    const ItensAjuste& itens = ajuste_.itens();
    const int linha = itens.primeiraLinha(codigo);
    if (linha < 0) {
        r.motivo = QStringLiteral("o produto %1 não está mais na contagem").arg(codigo);
        return r;
    }
    const QString descricao = itens.celula(linha, ColDescricao);
    const double resta = itens.numeros(linha).quantidade - quantidade;
    if (resta <= 1e-9) {
        ajuste_.remover(linha, origem);
        r.contada = true;
        r.leitura = QStringLiteral("Leitura desfeita: %1 %2 saiu da contagem").arg(codigo, descricao);
        return r;
    }
    EntradaLinha e;
    e.forma = EntradaLinha::Forma::Correcao;
    e.linha = linha;
    e.origem = origem;
    e.celulas[ColQuantidade] = formatarNumero(resta, kPadraoQuantidade);
    const ResultadoEntrada re = ajuste_.lancar(e);
    if (!re.aceita()) {
        r.motivo = re.motivo();
        return r;
    }
    r.contada = true;
    r.linha = linha;
    r.leitura = QStringLiteral("Leitura desfeita: ") + textoLeitura(linha).section(QStringLiteral(": "), 1);
    return r;
}

ContagemPorLeitura::Resultado ContagemPorLeitura::desfazer() {
    while (!contadas_.empty()) {
        const Contada u = contadas_.back();
        contadas_.pop_back();
        if (ajuste_.itens().primeiraLinha(u.codigo) < 0) continue;  // removed or posted since
        ultimoCodigo_ = u.codigo;
        Resultado r = tirar(u.codigo, u.quantidade);
        if (!r.contada) contadas_.push_back(u);
        return r;
    }
    Resultado r;
    r.motivo = QStringLiteral("nenhuma leitura para desfazer");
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
