#include "adjust/regrasentrada.h"

#include <cmath>

#include "db/erro.h"
#include "db/valor.h"

// The number texts of regrasentrada.h: parsing and formatting with the
// store's comma. Apart from the rest of the entry rules because they need no
// database or window (pure readers such as arquivocontagem.cpp use them, and
// the fuzz target compiles this file on its own).

namespace brelmok::adjust {

// ---------------------------------------------------------------- number texts

std::optional<double> numeroTela(const QString& texto) {
    try {
        const double v = db::numeroDeTexto(texto);
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    } catch (const db::ErroBanco&) {
        return std::nullopt;
    }
}

double numeroTelaOuZero(const QString& texto) { return numeroTela(texto).value_or(0.0); }

qint64 inteiroTela(const QString& texto) {
    const double v = db::numeroDeTexto(texto);  // throws with its own text
    if (!std::isfinite(v) || v != std::trunc(v) || std::abs(v) > 9e15)
        throw db::ErroBanco(QStringLiteral("converter"), QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
    return qint64(v);
}

QString formatarNumero(double valor, const QString& padrao) {
    if (padrao.isEmpty()) {
        QString s = QString::number(valor, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    const qsizetype ponto = padrao.indexOf(QLatin1Char('.'));
    const int inteiros = int(ponto < 0 ? padrao.size() : ponto);
    const int decimais = ponto < 0 ? 0 : int(padrao.size() - ponto - 1);
    // Qt converts the exact binary value and rounds true halves up, as
    // FormatFloat does: 0,125 shows as "0,13", 2,675 (stored just below) as "2,67".
    const double absoluto = std::abs(valor);
    QString s = QString::number(absoluto, 'f', decimais);
    const qsizetype p = s.indexOf(QLatin1Char('.'));
    const qsizetype digitos = p < 0 ? s.size() : p;
    if (digitos < inteiros) s.prepend(QString(inteiros - digitos, QLatin1Char('0')));
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    bool zero = true;
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0')) {
            zero = false;
            break;
        }
    if (valor < 0 && !zero) s.prepend(QLatin1Char('-'));
    return s;
}

QString formatoCasasDecimais(int casas, QString& formatoQuantidade) {
    if (casas >= 1 && casas <= 6) formatoQuantidade = QStringLiteral("0.") + QString(casas, QLatin1Char('0'));
    return formatoQuantidade;
}

QString formatarUnidades(double valor) {
    const double milesimos = std::round(valor * 1000.0) / 1000.0;
    return formatarNumero(milesimos == 0 ? 0.0 : milesimos, QString());
}

}  // namespace brelmok::adjust
