/*
 * Decodes the whole file once, cuts it into lines and classifies each one, reporting a bad line
 * through its tipo instead of stopping the read.
 */
#include "textfiles/arquivocontagem.h"

#include <optional>
#include <utility>

#include "common/texto.h"
#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

namespace {

// The first check that fails sets tipo; the fields read so far stay filled, and quantidade stays 0
// unless the line is Valida.
LinhaContagem lerLinha(int numero, QString texto, const QString& separador) {
    LinhaContagem l;
    l.numero = numero;
    l.texto = std::move(texto);
    if (l.texto.isEmpty()) return l;  // Vazia
    l.campo1 = common::ExtraiCampo(l.texto, separador, 1);
    l.campo2 = common::ExtraiCampo(l.texto, separador, 2);
    if (l.campo1.isEmpty() || l.campo2.isEmpty()) {
        l.tipo = LinhaContagem::Tipo::SemCampos;
        return l;
    }
    const std::optional<double> q = numeroTela(l.campo2);
    if (!q) {
        l.tipo = LinhaContagem::Tipo::QuantidadeInvalida;
        return l;
    }
    l.tipo = LinhaContagem::Tipo::Valida;
    l.quantidade = *q;
    return l;
}

}  // namespace

std::vector<LinhaContagem> lerArquivoContagem(const QByteArray& bytes, const QString& separador) {
    std::vector<LinhaContagem> linhas;
    const QString texto = common::de1252(bytes);  // one decoded copy
    const qsizetype n = texto.size();
    qsizetype inicio = 0;
    int numero = 0;
    // Each line is copied once from where the previous one ended: linear.
    while (inicio < n) {
        qsizetype lf = texto.indexOf(QLatin1Char('\n'), inicio);
        qsizetype fim = lf < 0 ? n : lf;
        const qsizetype proximo = lf < 0 ? n : lf + 1;
        // The test against inicio keeps an empty line from looking at the character before it. For
        // "A;1\r\n", lf is 4, fim drops to 3 and proximo is 5, the text's size, so the loop ends
        // after one line.
        if (lf >= 0 && fim > inicio && texto.at(fim - 1) == QLatin1Char('\r')) --fim;
        linhas.push_back(lerLinha(++numero, texto.mid(inicio, fim - inicio), separador));
        inicio = proximo;
    }
    return linhas;
}

}  // namespace brelmok::adjust
