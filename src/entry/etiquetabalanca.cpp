#include "entry/etiquetabalanca.h"

#include <cmath>

#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

ModoEtiqueta modoEtiqueta(const QString& configuracao) {
    const QString v = configuracao.trimmed().toLower();
    if (v == QLatin1String("peso")) return ModoEtiqueta::Peso;
    if (v == QLatin1String("preco") || v == QStringLiteral("preço")) return ModoEtiqueta::Preco;
    return ModoEtiqueta::Desligada;
}

bool configuracaoLigada(const QString& configuracao) {
    const QString v = configuracao.trimmed().toLower();
    return v == QLatin1String("s") || v == QLatin1String("sim") || v == QLatin1String("1") || v == QLatin1String("true");
}

std::optional<Etiqueta> lerEtiqueta(const QString& codigo) {
    if (codigo.size() != 13 || codigo.at(0) != QLatin1Char('2')) return std::nullopt;
    int soma = 0;
    for (int i = 0; i < 13; ++i) {
        const char16_t ch = codigo.at(i).unicode();
        if (ch < u'0' || ch > u'9') return std::nullopt;
        if (i < 12) soma += (ch - u'0') * (i % 2 ? 3 : 1);
    }
    Etiqueta e;
    e.produto = codigo.left(7);
    e.valor = codigo.mid(7, 5).toInt();
    e.digitoValido = codigo.at(12).unicode() - u'0' == (10 - soma % 10) % 10;
    return e;
}

std::optional<double> quantidadeEtiqueta(ModoEtiqueta modo, int valor, double precoVenda, int casas) {
    switch (modo) {
        case ModoEtiqueta::Peso:
            return valor / 1000.0;
        case ModoEtiqueta::Preco: {
            if (!(precoVenda > 0)) return std::nullopt;
            const double escala = std::pow(10.0, casas);
            return std::round(valor / 100.0 / precoVenda * escala) / escala;
        }
        case ModoEtiqueta::Desligada:
            break;
    }
    return std::nullopt;
}

QString textoEtiqueta(ModoEtiqueta modo, int valor, double precoVenda, double quantidade, int casas) {
    QString padrao = kPadraoQuantidade;
    formatoCasasDecimais(casas, padrao);
    if (modo == ModoEtiqueta::Peso)
        return QStringLiteral("Etiqueta de balança: %1 kg").arg(formatarNumero(valor / 1000.0, kPadraoQuantidade));
    return QStringLiteral("Etiqueta de balança: R$ %1 ÷ R$ %2 = %3")
        .arg(formatarNumero(valor / 100.0, kPadraoDinheiro), formatarNumero(precoVenda, kPadraoDinheiro),
             formatarNumero(quantidade, padrao));
}

}  // namespace brelmok::adjust
