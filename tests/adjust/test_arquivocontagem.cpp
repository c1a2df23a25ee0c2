// The count-file reader (adjust/arquivocontagem.h): byte strings in, lines out.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <ostream>
#include <vector>

#include "textfiles/arquivocontagem.h"

using brelmok::adjust::LinhaContagem;
using brelmok::adjust::lerArquivoContagem;
using Tipo = LinhaContagem::Tipo;

// GoogleTest finds this overload by argument-dependent lookup. QString belongs to the global
// namespace, so the function must stay there too, outside the anonymous namespace below, for
// failed comparisons to show the text in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Lets LeAsLinhas compare types as words, so a failure reads "Valida" against "SemCampos" instead
// of two numbers. A new Tipo needs its own case: two types without one would both give "?" and
// compare equal.
const char* nome(Tipo t) {
    switch (t) {
        case Tipo::Vazia: return "Vazia";
        case Tipo::Valida: return "Valida";
        case Tipo::SemCampos: return "SemCampos";
        case Tipo::QuantidadeInvalida: return "QuantidadeInvalida";
    }
    return "?";
}

// One expected line. texto is compared as given (UTF-16 via QString::fromUtf8
// of a C++ UTF-8 literal); quantidade only for Valida lines.
struct Esperada {
    int numero;
    Tipo tipo;
    QString texto;
    // Checked for the refused types too, since such a line keeps what could be read: with "|" as
    // separator, "123;4" gives campo1 "123;4" and an empty campo2, while "|4" gives an empty
    // campo1 and "4".
    QString campo1;
    QString campo2;
    // The default lets the rows of other types leave the number out.
    double quantidade = 0;
};

struct Caso {
    const char* descricao;
    QByteArray bytes;
    QString separador;
    std::vector<Esperada> linhas;
};

QString u8(const char* s) { return QString::fromUtf8(s); }
// The explicit length is needed for input holding NUL bytes, because the one-argument form stops
// at the first zero. The NUL case passes 10, counting both zeros inside its first line and the one
// on its second.
QByteArray b(const char* s, qsizetype n) { return QByteArray(s, n); }
QByteArray b(const char* s) { return QByteArray(s); }

const QString kBarra = QStringLiteral("|");

// Input is written as raw Windows-1252 bytes and the expected text as UTF-8 through u8(), so each
// row also checks the decoding. Literals such as "\xa6" "3" are split on purpose: a hex escape
// takes every hex digit after it, and "\xa63" would be a different character. Line numbers count
// blank lines, so a row after one skips a number.
std::vector<Caso> casos() {
    return {
        {"empty input: no lines", b(""), kBarra, {}},
        {"a lone LF: one empty line", b("\n"), kBarra, {{1, Tipo::Vazia, u8(""), u8(""), u8("")}}},
        {"CR LF CR LF: two empty lines",
         b("\r\n\r\n"),
         kBarra,
         {{1, Tipo::Vazia, u8(""), u8(""), u8("")}, {2, Tipo::Vazia, u8(""), u8(""), u8("")}}},
        {"CR LF ends, the last end adds no line",
         b("123|4\r\n456|5\r\n"),
         kBarra,
         {{1, Tipo::Valida, u8("123|4"), u8("123"), u8("4"), 4}, {2, Tipo::Valida, u8("456|5"), u8("456"), u8("5"), 5}}},
        {"LF ends",
         b("123|4\n456|5\n"),
         kBarra,
         {{1, Tipo::Valida, u8("123|4"), u8("123"), u8("4"), 4}, {2, Tipo::Valida, u8("456|5"), u8("456"), u8("5"), 5}}},
        {"last line without an end still counts",
         b("123|4\r\n456|5"),
         kBarra,
         {{1, Tipo::Valida, u8("123|4"), u8("123"), u8("4"), 4}, {2, Tipo::Valida, u8("456|5"), u8("456"), u8("5"), 5}}},
        {"blank line between data lines: Vazia, numbers go on",
         b("123|4\r\n\r\n456|5\r\n"),
         kBarra,
         {{1, Tipo::Valida, u8("123|4"), u8("123"), u8("4"), 4},
          {2, Tipo::Vazia, u8(""), u8(""), u8("")},
          {3, Tipo::Valida, u8("456|5"), u8("456"), u8("5"), 5}}},
        {"a line of blanks is SemCampos, not Vazia", b("   \n"), kBarra, {{1, Tipo::SemCampos, u8("   "), u8(""), u8("")}}},
        {"a lone CR stays in the text; the line is SemCampos", b("\r"), kBarra, {{1, Tipo::SemCampos, u8("\r"), u8(""), u8("")}}},
        {"only the CR just before LF is removed",
         b("1|2\r\r\n"),
         kBarra,
         {{1, Tipo::Valida, u8("1|2\r"), u8("1"), u8("2"), 2}}},
        {"no separator: SemCampos", b("1234567\n"), kBarra, {{1, Tipo::SemCampos, u8("1234567"), u8("1234567"), u8("")}}},
        {"separator of another operator: SemCampos", b("123;4\n"), kBarra, {{1, Tipo::SemCampos, u8("123;4"), u8("123;4"), u8("")}}},
        {"empty field 2", b("123|\n"), kBarra, {{1, Tipo::SemCampos, u8("123|"), u8("123"), u8("")}}},
        {"blank field 2", b("123|  \t\n"), kBarra, {{1, Tipo::SemCampos, u8("123|  \t"), u8("123"), u8("")}}},
        {"empty field 1", b("|4\n"), kBarra, {{1, Tipo::SemCampos, u8("|4"), u8(""), u8("4")}}},
        {"a third field is ignored",
         b("123|4|lixo|mais\n"),
         kBarra,
         {{1, Tipo::Valida, u8("123|4|lixo|mais"), u8("123"), u8("4"), 4}}},
        {"fields are trimmed", b("  123 |\t 7 \r\n"), kBarra, {{1, Tipo::Valida, u8("  123 |\t 7 "), u8("123"), u8("7"), 7}}},
        {"decimal comma", b("123|2,5\n"), kBarra, {{1, Tipo::Valida, u8("123|2,5"), u8("123"), u8("2,5"), 2.5}}},
        {"decimal point", b("123|2.5\n"), kBarra, {{1, Tipo::Valida, u8("123|2.5"), u8("123"), u8("2.5"), 2.5}}},
        {"negative quantity", b("123|-3\n"), kBarra, {{1, Tipo::Valida, u8("123|-3"), u8("123"), u8("-3"), -3}}},
        {"quantity not a number", b("123|abc\n"), kBarra, {{1, Tipo::QuantidadeInvalida, u8("123|abc"), u8("123"), u8("abc")}}},
        {"quantity with a blank inside", b("123|2 5\n"), kBarra, {{1, Tipo::QuantidadeInvalida, u8("123|2 5"), u8("123"), u8("2 5")}}},
        {"quantity infinite is refused", b("123|inf\n"), kBarra, {{1, Tipo::QuantidadeInvalida, u8("123|inf"), u8("123"), u8("inf")}}},
        {"Windows-1252 accents and euro",
         b("CAL\xc7\xc3O \x80|1\r\n"),
         kBarra,
         {{1, Tipo::Valida, u8("CALÇÃO €|1"), u8("CALÇÃO €"), u8("1"), 1}}},
        {"Windows-1252 0x80..0x9F and the undefined bytes",
         b("\x8a\x9c\x99\x81\x8d\x8f\x90\x9d|1\n"),
         kBarra,
         {{1, Tipo::Valida, u8("Šœ™\u0081\u008d\u008f\u0090\u009d|1"), u8("Šœ™\u0081\u008d\u008f\u0090\u009d"), u8("1"), 1}}},
        {"a UTF-8 BOM is three Windows-1252 characters",
         b("\xef\xbb\xbf" "123|4\n"),
         kBarra,
         {{1, Tipo::Valida, u8("ï»¿123|4"), u8("ï»¿123"), u8("4"), 4}}},
        {"separator ;",
         b("789;12,75\r\n"),
         QStringLiteral(";"),
         {{1, Tipo::Valida, u8("789;12,75"), u8("789"), u8("12,75"), 12.75}}},
        {"separator \xc2\xa6 (byte 0xA6)",
         b("789\xa6" "3\n789|3\n"),
         u8("¦"),
         {{1, Tipo::Valida, u8("789¦3"), u8("789"), u8("3"), 3}, {2, Tipo::SemCampos, u8("789|3"), u8("789|3"), u8("")}}},
        {"separator \xe2\x82\xac (byte 0x80)",
         b("789\x80" "3\n"),
         u8("€"),
         {{1, Tipo::Valida, u8("789€3"), u8("789"), u8("3"), 3}}},
        {"NUL bytes inside a line",
         b("12\0" "3|4\0\n\0\n", 10),
         kBarra,
         {{1, Tipo::Valida, QString::fromLatin1("12\0" "3|4\0", 7), QString::fromLatin1("12\0" "3", 4), u8("4"), 4},
          {2, Tipo::SemCampos, QString(QChar(0)), u8(""), u8("")}}},
    };
}

// Sits in the anonymous namespace beside Caso, where the lookup by argument type finds it. A
// failing case is then reported by its description.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.descricao; }

class ArquivoContagem : public ::testing::TestWithParam<Caso> {};

// Runs the reader once for each row of casos() and compares the lines pairwise, in file order.
TEST_P(ArquivoContagem, LeAsLinhas) {
    const Caso& c = GetParam();
    const std::vector<LinhaContagem> lidas = lerArquivoContagem(c.bytes, c.separador);
    // Stops the test on a different count, because the loop uses the index of lidas on c.linhas as
    // well.
    ASSERT_EQ(lidas.size(), c.linhas.size());
    for (size_t i = 0; i < lidas.size(); ++i) {
        // This index starts at 0 while numero starts at 1, so "line index 2" is the line numbered
        // 3.
        SCOPED_TRACE(testing::Message() << "line index " << i);
        const LinhaContagem& l = lidas[i];
        const Esperada& e = c.linhas[i];
        EXPECT_EQ(l.numero, e.numero);
        EXPECT_STREQ(nome(l.tipo), nome(e.tipo));
        EXPECT_EQ(l.texto, e.texto);
        EXPECT_EQ(l.campo1, e.campo1);
        EXPECT_EQ(l.campo2, e.campo2);
        if (e.tipo == Tipo::Valida) {
            EXPECT_DOUBLE_EQ(l.quantidade, e.quantidade);
        }
    }
}

// Test names may hold only letters, digits and underscores, so the descriptions cannot serve and
// the position is used: "caso0" is the empty input. A row inserted in the middle renames those
// after it.
INSTANTIATE_TEST_SUITE_P(Casos, ArquivoContagem, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<Caso>& p) { return "caso" + std::to_string(p.index); });

// Every byte value decodes to one character, the way common::de1252 says.
TEST(ArquivoContagemBytes, TodoByteDecodifica) {
    for (int v = 1; v < 256; ++v) {
        // These two bytes would end the line or split the field, and the text would no longer be
        // five characters long. CR stays in the loop, since it is dropped only just before an LF.
        if (v == '\n' || v == '|') continue;
        // Five bytes go in, the letter a, the byte, then "b|1", so five characters must come out
        // whatever the byte is.
        const QByteArray bytes = QByteArray("a") + char(v) + "b|1";
        const auto lidas = lerArquivoContagem(bytes, QStringLiteral("|"));
        ASSERT_EQ(lidas.size(), 1u) << v;
        ASSERT_EQ(lidas[0].texto.size(), 5) << v;
    }
    // 0x80 tells Windows-1252 from Latin-1: the first gives the euro sign U+20AC, the second would
    // give the control character U+0080. 0xE7 has the same code in both.
    EXPECT_EQ(lerArquivoContagem(QByteArray("\x80|1"), QStringLiteral("|"))[0].campo1, QString(QChar(0x20AC)));
    EXPECT_EQ(lerArquivoContagem(QByteArray("\xe7|1"), QStringLiteral("|"))[0].campo1, QString(QChar(0xE7)));
}

// Many lines read in linear time: a quadratic split of 200 000 lines would
// take minutes.
TEST(ArquivoContagemBytes, MuitasLinhas) {
    QByteArray bytes;
    const int n = 200000;
    // Each line is 19 bytes with its CR LF, so the input comes to 3.8 million bytes.
    for (int i = 0; i < n; ++i) bytes += "7891234567890|1,5\r\n";
    const auto lidas = lerArquivoContagem(bytes, QStringLiteral("|"));
    ASSERT_EQ(lidas.size(), size_t(n));
    // The last number equals the count only if no line was skipped and the final CR LF opened no
    // further one.
    EXPECT_EQ(lidas.back().numero, n);
    EXPECT_EQ(lidas.back().tipo, Tipo::Valida);
    EXPECT_DOUBLE_EQ(lidas.back().quantidade, 1.5);
}

}  // namespace
