#pragma once
// Store-made scale labels: EAN-13 codes starting with "2" that the store's
// scales print. Digits 1-7 name the product (its barcode is those seven
// digits, or those digits followed by "00000" and a check digit, or its code
// is digits 2-7), digits 8-12 carry a weight in grams or a price in cents,
// digit 13 is the EAN check digit. Pure: no widgets, no database.

#include <QString>
#include <optional>

namespace brelmok::adjust {

// What the label's value carries: a weight in grams or a price in cents.
// modoEtiqueta reads one word: "peso" (also "peso3"), "preco" ("preço");
// anything else is Desligada.
enum class ModoEtiqueta { Desligada, Peso, Preco };
ModoEtiqueta modoEtiqueta(const QString& configuracao);

// Which two-digit prefixes ("20" to "29") are scale labels, and of which
// kind: the workstation setting EtiquetaBalanca. Grammar:
//   empty                     no labels
//   peso | preco              every "2" prefix, that kind (as before)
//   regra {"," regra}         regra = prefixo ["-" prefixo] ":" tipo,
//                             prefixo = "20".."29", tipo = peso | peso3 | preco
// for example "20-24:peso,25-27:preco,28:peso3". Blanks around the parts and
// case do not matter. A prefix named twice, a range backwards or any other
// text is an error; unlisted prefixes are not labels.
class RegrasEtiqueta {
public:
    // nullopt and 'erro' (for the operator) when the text does not follow the
    // grammar.
    static std::optional<RegrasEtiqueta> ler(const QString& configuracao, QString* erro = nullptr);
    // The kind of label a code is: by its first two digits, for a code of
    // thirteen digits starting with "2"; Desligada for any other.
    ModoEtiqueta modo(const QString& codigo) const;
    bool ligada() const;

private:
    ModoEtiqueta porPrefixo_[10] = {};
};

// The whole thirteen-digit barcode of a label's product part: the seven
// digits, "00000" and the EAN check digit.
QString barrasCompletas(const QString& produto);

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
