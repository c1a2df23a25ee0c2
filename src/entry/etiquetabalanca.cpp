/*
 * Decides which codes are scale labels, takes them apart and turns their value into a quantity.
 * RegrasEtiqueta::ler parses the setting into a table with one mode for each prefix from 20 to 29,
 * and modo looks a code up in it. lerEtiqueta then splits the code and checks its last digit, and
 * quantidadeEtiqueta applies the mode to the value. Nothing is kept between calls except the table
 * inside RegrasEtiqueta.
 */
#include "entry/etiquetabalanca.h"

#include <cmath>

#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

ModoEtiqueta modoEtiqueta(const QString& configuracao) {
    const QString v = configuracao.trimmed().toLower();
    if (v == QLatin1String("peso") || v == QLatin1String("peso3")) return ModoEtiqueta::Peso;
    if (v == QLatin1String("preco") || v == QStringLiteral("preço")) return ModoEtiqueta::Preco;
    return ModoEtiqueta::Desligada;
}

bool configuracaoLigada(const QString& configuracao) {
    const QString v = configuracao.trimmed().toLower();
    return v == QLatin1String("s") || v == QLatin1String("sim") || v == QLatin1String("1") || v == QLatin1String("true");
}

namespace {

// Expects twelve ASCII digits; callers must ensure that. Weights alternate 1, 3 from the left, so
// 200000101234 sums to 2+1+1+6+3+12 = 25 and gives 5.
int digitoEan(QStringView doze) {
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (doze.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    // The outer remainder matters when the sum is a multiple of ten: 10 - 0 would give 10, which
    // is no digit.
    return (10 - soma % 10) % 10;
}

// "20".."29" as 0..9; -1 for anything else.
int indicePrefixo(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.size() != 2 || t.at(0) != QLatin1Char('2') || t.at(1) < QLatin1Char('0') || t.at(1) > QLatin1Char('9')) return -1;
    return t.at(1).unicode() - u'0';
}

}  // namespace

// The table is built in a local object, so an error in a later rule returns nullopt and never a
// half-filled table.
std::optional<RegrasEtiqueta> RegrasEtiqueta::ler(const QString& configuracao, QString* erro) {
    auto falha = [&](const QString& motivo) -> std::optional<RegrasEtiqueta> {
        if (erro)
            *erro = QStringLiteral("A configuração EtiquetaBalanca (seção BRELMOK de Vostrel.ini) é inválida: %1. "
                                   "Use peso, preco ou regras como 20-24:peso,25-27:preco,28:peso3. "
                                   "As etiquetas de balança não serão lidas.")
                        .arg(motivo);
        return std::nullopt;
    };
    RegrasEtiqueta r;
    const QString texto = configuracao.trimmed();
    if (texto.isEmpty()) return r;
    // Without a colon the text is a single word that applies to all ten prefixes.
    if (!texto.contains(QLatin1Char(':'))) {
        const ModoEtiqueta m = modoEtiqueta(texto);
        if (m == ModoEtiqueta::Desligada) return falha(QStringLiteral("\"%1\" não é peso nem preco").arg(texto));
        for (ModoEtiqueta& x : r.porPrefixo_) x = m;
        return r;
    }
    // Empty pieces are kept by split, so a trailing comma yields a rule without a colon and is
    // refused.
    for (const QString& regra : texto.split(QLatin1Char(','))) {
        const qsizetype doisPontos = regra.indexOf(QLatin1Char(':'));
        if (doisPontos < 0) return falha(QStringLiteral("a regra \"%1\" não tem \":tipo\"").arg(regra.trimmed()));
        const QString faixa = regra.left(doisPontos), tipo = regra.mid(doisPontos + 1).trimmed().toLower();
        const ModoEtiqueta m = tipo == QLatin1String("preço") ? ModoEtiqueta::Preco : modoEtiqueta(tipo);
        if (m == ModoEtiqueta::Desligada)
            return falha(QStringLiteral("o tipo \"%1\" não é peso, peso3 nem preco").arg(tipo));
        const QStringList pontas = faixa.split(QLatin1Char('-'));
        // A single prefix is a range of one: "28" gives de = ate = 8, while "20-24" gives 0 and 4.
        // "20-" has an empty second end, which becomes -1 and is refused below.
        const int de = indicePrefixo(pontas.value(0)), ate = pontas.size() == 2 ? indicePrefixo(pontas[1]) : de;
        if (pontas.size() > 2 || de < 0 || ate < 0)
            return falha(QStringLiteral("\"%1\" não é um prefixo de 20 a 29 nem uma faixa deles").arg(faixa.trimmed()));
        if (ate < de) return falha(QStringLiteral("a faixa \"%1\" está invertida").arg(faixa.trimmed()));
        for (int i = de; i <= ate; ++i) {
            // Desligada doubles as "not yet named", which works because a rule can't assign it:
            // that type was refused above. With "20-24:peso,22:preco" the second rule stops at
            // index 2.
            if (r.porPrefixo_[i] != ModoEtiqueta::Desligada)
                return falha(QStringLiteral("o prefixo 2%1 aparece em mais de uma regra").arg(i));
            r.porPrefixo_[i] = m;
        }
    }
    return r;
}

// Looks at the length and the first two characters; the other eleven may still be non-digits,
// which lerEtiqueta rejects.
ModoEtiqueta RegrasEtiqueta::modo(const QString& codigo) const {
    if (codigo.size() != 13) return ModoEtiqueta::Desligada;
    const int i = indicePrefixo(codigo.left(2));
    return i < 0 ? ModoEtiqueta::Desligada : porPrefixo_[i];
}

bool RegrasEtiqueta::ligada() const {
    for (const ModoEtiqueta m : porPrefixo_)
        if (m != ModoEtiqueta::Desligada) return true;
    return false;
}

// Needs exactly seven digits, so that the check digit is computed over twelve: "2000001" becomes
// "2000001000007".
QString barrasCompletas(const QString& produto) {
    const QString doze = produto + QStringLiteral("00000");
    return doze + QChar(u'0' + digitoEan(doze));
}

std::optional<Etiqueta> lerEtiqueta(const QString& codigo) {
    if (codigo.size() != 13 || codigo.at(0) != QLatin1Char('2')) return std::nullopt;
    // Compares with '0' to '9' directly because the check digit is computed by subtracting '0',
    // which other Unicode digits would upset.
    for (const QChar c : codigo)
        if (c.unicode() < u'0' || c.unicode() > u'9') return std::nullopt;
    Etiqueta e;
    e.produto = codigo.left(7);
    e.valor = codigo.mid(7, 5).toInt();
    // A wrong check digit still returns the parts, with digitoValido false, so the caller can tell
    // a misread label from a code that is no label. For 2000001012345 the value is 1234 and the
    // digit 5 matches.
    e.digitoValido = codigo.at(12).unicode() - u'0' == digitoEan(QStringView(codigo).left(12));
    return e;
}

std::optional<double> quantidadeEtiqueta(ModoEtiqueta modo, int valor, double precoVenda, int casas) {
    switch (modo) {
        case ModoEtiqueta::Peso:
            return valor / 1000.0;
        case ModoEtiqueta::Preco: {
            // Written as a negation so that NaN is refused along with zero and negative prices,
            // before the division.
            if (!(precoVenda > 0)) return std::nullopt;
            // Scaling before rounding keeps the wanted decimals: 1000 cents at 3,00 with 3
            // decimals is 3.3333, scaled to 3333.3, rounded to 3333 and returned as 3.333.
            const double escala = std::pow(10.0, casas);
            return std::round(valor / 100.0 / precoVenda * escala) / escala;
        }
        case ModoEtiqueta::Desligada:
            break;
    }
    return std::nullopt;
}

// A weight is shown with the standard quantity pattern whatever casas says; for a price label the
// pattern follows casas, so the result appears with the decimals it was rounded to.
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
