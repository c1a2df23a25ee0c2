/*
 * Keeps the operator's rights in a fixed table and answers whether a tag grants a right. preencher
 * copies the query's rows into the table; concede turns a letter into a pointer to one of the
 * entry's fields and tests it on the entries bearing the tag. VerificaPermissao adds the message
 * shown on refusal.
 */
#include "common/tabelapermissoes.h"

#include <stdexcept>

#include "db/consulta.h"
#include "platform/plataforma.h"

namespace brelmok::common {

namespace {

// The field a right letter tests; nullptr for "0" (the tag alone) and for
// letters that name no right.
const QString EntradaPermissao::*campoDaLetra(const QString& letra, bool& conhecida) {
    // Null has two meanings, so conhecida separates them. Letters are compared exactly: "n" is
    // unknown.
    conhecida = true;
    if (letra == QLatin1String("0")) return nullptr;
    if (letra == QLatin1String("N")) return &EntradaPermissao::dsIncluir;
    if (letra == QLatin1String("A")) return &EntradaPermissao::dsAlterar;
    if (letra == QLatin1String("E")) return &EntradaPermissao::dsExcluir;
    if (letra == QLatin1String("V")) return &EntradaPermissao::dsVisualizar;
    if (letra == QLatin1String("I")) return &EntradaPermissao::dsImprimir;
    if (letra == QLatin1String("B")) return &EntradaPermissao::dsBaixa;
    conhecida = false;
    return nullptr;
}

}  // namespace

void TabelaPermissoes::limpar() { entradas_.fill(EntradaPermissao{}); }

int TabelaPermissoes::preencher(db::Consulta& consulta) {
    // Cleared before opening, so a query that fails leaves no earlier rights behind and concede
    // refuses everything.
    limpar();
    consulta.abrir();
    int n = 0;
    // Rows beyond kEntradas are left out; n counts those stored. The query stays open for the
    // caller.
    for (consulta.primeiro(); !consulta.eof() && n < kEntradas; consulta.proximo()) {
        EntradaPermissao& e = entradas_[std::size_t(n++)];
        e.nrTag = consulta.campo(QStringLiteral("nrTag")).texto();
        e.dsIncluir = consulta.campo(QStringLiteral("dsIncluir")).texto();
        e.dsAlterar = consulta.campo(QStringLiteral("dsAlterar")).texto();
        e.dsExcluir = consulta.campo(QStringLiteral("dsExcluir")).texto();
        e.dsVisualizar = consulta.campo(QStringLiteral("dsVisualizar")).texto();
        e.dsImprimir = consulta.campo(QStringLiteral("dsImprimir")).texto();
        e.dsBaixa = consulta.campo(QStringLiteral("dsBaixa")).texto();
    }
    return n;
}

const EntradaPermissao& TabelaPermissoes::entrada(int numero) const {
    // Entries are numbered from 1: number 1 is index 0.
    if (numero < 1 || numero > kEntradas) throw std::out_of_range("TabelaPermissoes: entrada fora de 1..600");
    return entradas_[std::size_t(numero - 1)];
}

EntradaPermissao& TabelaPermissoes::entrada(int numero) {
    // The const version checks the range; casting const away is valid because this object is not
    // const here.
    return const_cast<EntradaPermissao&>(std::as_const(*this).entrada(numero));
}

bool TabelaPermissoes::concede(const QString& tag, const QString& letra) const {
    bool conhecida = false;
    const QString EntradaPermissao::*campo = campoDaLetra(letra, conhecida);
    // Empty entries hold an empty nrTag: an empty tag must not match them.
    if (!conhecida || tag.isEmpty()) return false;
    // Entries with the same tag add up: one "X" among them grants the right, and a later entry
    // without it does not take it back.
    bool concedido = false;
    // Every entry is looked at, as the table has always been read.
    for (const EntradaPermissao& e : entradas_) {
        if (e.nrTag != tag) continue;
        // For letter "0" campo is null, and the tag's presence is enough.
        if (!campo || e.*campo == QLatin1String("X")) concedido = true;
    }
    return concedido;
}

QString TabelaPermissoes::VerificaPermissao(const QString& tag, const QString& letra, plataforma::Plataforma& plataforma,
                                            QWidget* dono) const {
    if (concede(tag, letra)) return QStringLiteral("S");
    plataforma.informacao(QStringLiteral("Acesso Negado!"), dono);
    return QStringLiteral("N");
}

}  // namespace brelmok::common
