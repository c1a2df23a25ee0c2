/*
 * Builds the elements that report bands are made of and turns values into pt_BR number text. The
 * builders all go through novo, directly or by way of soma, and then set only the fields their
 * kind needs, so the rest keep the defaults of Elemento. Number patterns are read here at
 * formatting time: formatarNumero first calls arredondarAoFormato, so both agree on how many
 * decimals a pattern has.
 */
#include "report/relatorio.h"

#include <QLocale>
#include <cmath>

namespace brelmok::relatorio {

namespace {

Elemento novo(Tipo t, const QString& texto, double x, double largura, Qt::Alignment a) {
    Elemento e;
    e.tipo = t;
    e.texto = texto;
    e.x = x;
    e.largura = largura;
    e.alinhamento = a;
    return e;
}

}  // namespace

Elemento rotulo(const QString& texto, double x, double largura, Qt::Alignment a) {
    return novo(Tipo::Rotulo, texto, x, largura, a);
}

Elemento campo(const QString& coluna, double x, double largura, const QString& formato, Qt::Alignment a) {
    Elemento e = novo(Tipo::Campo, coluna, x, largura, a);
    e.formato = formato;
    return e;
}

Elemento pagina(double x, double largura, Qt::Alignment a) { return novo(Tipo::Pagina, {}, x, largura, a); }

Elemento dataHora(double x, double largura, Qt::Alignment a) { return novo(Tipo::DataHora, {}, x, largura, a); }

Elemento soma(const QString& coluna, Escopo es, double x, double largura, const QString& formato,
              Qt::Alignment a) {
    Elemento e = novo(Tipo::Soma, coluna, x, largura, a);
    e.formato = formato;
    e.escopo = es;
    return e;
}

Elemento contagem(Escopo es, double x, double largura, Qt::Alignment a) {
    Elemento e = novo(Tipo::Contagem, {}, x, largura, a);
    e.escopo = es;
    return e;
}

// Shares Tipo::Campo with campo but leaves the column name empty; calculo being set is what marks
// the value as computed from the row.
Elemento calculado(std::function<QVariant(const Registro&)> f, double x, double largura, const QString& formato,
                   Qt::Alignment a) {
    Elemento e = novo(Tipo::Campo, {}, x, largura, a);
    e.formato = formato;
    e.calculo = std::move(f);
    return e;
}

Elemento somaDe(std::function<QVariant(const Registro&)> f, Escopo es, double x, double largura,
                const QString& formato, Qt::Alignment a) {
    // The empty column name goes with calculo, which supplies each row's amount in place of a
    // column.
    Elemento e = soma({}, es, x, largura, formato, a);
    e.calculo = std::move(f);
    return e;
}

Elemento traco(double x, double largura, double y) {
    Elemento e = novo(Tipo::Traco, {}, x, largura, Qt::AlignLeft);
    e.y = y;
    return e;
}

Elemento caixa(double x, double y, double largura, double altura, const QColor& cor) {
    Elemento e = novo(Tipo::Caixa, {}, x, largura, Qt::AlignLeft);
    e.y = y;
    e.altura = altura;
    e.cor = cor;
    return e;
}

Elemento em(Elemento e, double y, double altura) {
    e.y = y;
    e.altura = altura;
    return e;
}

double arredondarAoFormato(double v, const QString& formato) {
    const qsizetype ponto = formato.indexOf('.');
    // Every character after the point counts as one decimal, so "#,##0.000" gives 3 and a pattern
    // without a point gives 0.
    const int casas = ponto < 0 ? 0 : static_cast<int>(formato.size() - ponto - 1);
    static constexpr double potencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double escala = casas < 16 ? potencias[casas] : std::pow(10.0, casas);
    const double r = std::round(v * escala) / escala;
    // Scaling a huge value can overflow to infinity, and NaN or infinity passes through the
    // rounding; in these cases the input goes back unchanged.
    if (!std::isfinite(r)) return v;
    return r == 0 ? 0 : r;  // no "-0"
}

QString formatarNumero(const QVariant& valor, const QString& formato) {
    if (formato.isEmpty()) return valor.toString();
    bool ok = false;
    double v = valor.toDouble(&ok);
    if (!ok) return valor.toString();
    const qsizetype ponto = formato.indexOf('.');
    // "0" after the point is a digit always shown, "#" one shown when not zero.
    const int casas = ponto < 0 ? 0 : static_cast<int>(formato.size() - ponto - 1);
    const int minimo = ponto < 0 ? 0 : static_cast<int>(QStringView(formato).mid(ponto + 1).count('0'));
    // Rounded first so that a tiny negative value does not print as "-0,00".
    v = arredondarAoFormato(v, formato);
    const bool milhar = formato.contains(',');
    QString texto;
    if (std::isfinite(v)) {
        // pt_BR's decimal comma and "." thousands separator put in by hand on
        // the digits QLocale would make: through the locale, the marks cost
        // more than the digits, on every number of a report.
        texto = QString::number(v, 'f', casas);
        // Index of the decimal mark, or the text's length when there are no decimals. With
        // "#,##0.00", 1234.5 becomes "1234.50" and the mark is at 4; the loop then inserts one "."
        // at 1, giving "1.234,50". Working from right to left keeps the smaller positions valid,
        // and stopping at 1 for negatives prevents "-.123,00".
        const qsizetype fimInteiro = casas > 0 ? texto.size() - casas - 1 : texto.size();
        if (casas > 0) texto[fimInteiro] = QLatin1Char(',');
        if (milhar)
            for (qsizetype i = fimInteiro - 3; i > (texto.startsWith('-') ? 1 : 0); i -= 3) texto.insert(i, QLatin1Char('.'));
    } else {
        QLocale local(QLocale::Portuguese, QLocale::Brazil);
        if (!milhar) local.setNumberOptions(QLocale::OmitGroupSeparator);
        texto = local.toString(v, 'f', casas);
    }
    // Drops at most as many zeros as the pattern has "#" decimals, so fixed ones stay:
    // "0.##########" turns "2,5000000000" into "2,5". For 10 all ten decimals go, and the next
    // line removes the comma left behind.
    for (int sobra = casas - minimo; sobra > 0 && texto.endsWith('0'); --sobra) texto.chop(1);
    if (texto.endsWith(QLatin1Char(','))) texto.chop(1);
    return texto;
}

}  // namespace brelmok::relatorio
