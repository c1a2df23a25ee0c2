#pragma once
// Store-made scale labels: EAN-13 codes starting with "2" that the store's
// scales print. Digits 1-7 name the product (its barcode is those seven
// digits), digits 8-12 carry a weight in grams or a price in cents, digit 13
// is the EAN check digit. Pure: no widgets, no database.

#include <QString>
#include <optional>

namespace brelmok::adjust {

// What the label's value carries: the workstation setting EtiquetaBalanca
// ("peso", "preco"; anything else, empty included, leaves labels unread).
enum class ModoEtiqueta { Desligada, Peso, Preco };
ModoEtiqueta modoEtiqueta(const QString& configuracao);

// A yes/no workstation setting: "S", "Sim", "1", "True" (any case, blanks
// around) are yes; anything else, empty included, is no.
bool configuracaoLigada(const QString& configuracao);

struct Etiqueta {
    QString produto;  // digits 1-7
    int valor = 0;    // digits 8-12
    bool digitoValido = false;
};
// The parts of a code of exactly 13 digits starting with "2"; nullopt for
// any other text.
std::optional<Etiqueta> lerEtiqueta(const QString& codigo);

// The quantity a label's value stands for: grams in kilograms, or the price
// divided by the product's sale price, rounded to 'casas' decimals. nullopt
// when a price label meets a product with no positive sale price.
std::optional<double> quantidadeEtiqueta(ModoEtiqueta modo, int valor, double precoVenda, int casas);

// The label read, for the operator: "Etiqueta de balança: 1,234 kg" or
// "Etiqueta de balança: R$ 12,34 ÷ R$ 9,87 = 1,250".
QString textoEtiqueta(ModoEtiqueta modo, int valor, double precoVenda, double quantidade, int casas);

namespace mensagens {
inline const QString kEtiquetaDigitoInvalido =
    QStringLiteral("Etiqueta de balança inválida: o dígito verificador não confere. Leia a etiqueta novamente.");
inline const QString kEtiquetaSemPreco =
    QStringLiteral("O produto desta etiqueta não tem preço de venda: a quantidade não pode ser calculada.");
}  // namespace mensagens

}  // namespace brelmok::adjust
