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

Elemento calculado(std::function<QVariant(const Registro&)> f, double x, double largura, const QString& formato,
                   Qt::Alignment a) {
    Elemento e = novo(Tipo::Campo, {}, x, largura, a);
    e.formato = formato;
    e.calculo = std::move(f);
    return e;
}

Elemento somaDe(std::function<QVariant(const Registro&)> f, Escopo es, double x, double largura,
                const QString& formato, Qt::Alignment a) {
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

QString formatarNumero(const QVariant& valor, const QString& formato) {
    if (formato.isEmpty()) return valor.toString();
    bool ok = false;
    double v = valor.toDouble(&ok);
    if (!ok) return valor.toString();
    const int ponto = formato.indexOf('.');
    // "0" after the point is a digit always shown, "#" one shown when not zero.
    const QString decimais = ponto < 0 ? QString() : formato.mid(ponto + 1);
    const int casas = static_cast<int>(decimais.size());
    const int minimo = static_cast<int>(decimais.count('0'));
    // Rounded first so that a tiny negative value does not print as "-0,00".
    const double escala = std::pow(10.0, casas);
    v = std::round(v * escala) / escala;
    if (v == 0) v = 0;
    // pt_BR gives the decimal comma and the "." thousands separator.
    QLocale local(QLocale::Portuguese, QLocale::Brazil);
    if (!formato.contains(',')) local.setNumberOptions(QLocale::OmitGroupSeparator);
    QString texto = local.toString(v, 'f', casas);
    for (int sobra = casas - minimo; sobra > 0 && texto.endsWith('0'); --sobra) texto.chop(1);
    if (texto.endsWith(local.decimalPoint())) texto.chop(local.decimalPoint().size());
    return texto;
}

}  // namespace brelmok::relatorio
