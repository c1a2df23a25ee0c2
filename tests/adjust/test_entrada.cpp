// Item entry without a window: the grid model, the number texts, the checks
// on the quantity and the exits of the entry fields.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <cstring>
#include <random>

#include "adjust/ajusteemcurso.h"
#include "entry/entradaitem.h"
#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"
#include "db/erro.h"
#include "fixtures.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using namespace brelmok::adjust;
using brelmok::plataforma::Botao;
using brelmok::plataforma::TipoMensagem;

namespace {

// Decodes the literals as UTF-8 because headings and messages hold accented letters. An empty
// literal compares equal to QString(), so either form can stand for a blank cell in an
// expectation.
QString S(const char* t) { return QString::fromUtf8(t); }

// Names the cases of a table by their "nome".
struct PorNome {
    // Templated so that one functor can name the cases of any table whose struct has a nome.
    // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
    // within a suite, so a new row needs such a nome.
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& i) const {
        return i.param.nome;
    }
};

// Builds a grid line that the entry rules accept: the code must read as a number, and the prices
// and both differences hold a formatted zero because empty or non-numeric text in them would be
// refused or left undefined for the posting. Cells not set here stay empty.
LinhaGrade linha(const QString& codigo, const QString& qtd = S("1,000")) {
    LinhaGrade l;
    l[ColCodigo] = codigo;
    l[ColDescricao] = S("PRODUTO ") + codigo;
    l[ColQuantidade] = qtd;
    l[ColPrecoCompra] = l[ColPrecoVenda] = S("0,00");
    l[ColDifContab] = l[ColDifReal] = S("0,000");
    return l;
}

// The lines of an adjustment with no database behind it: every unit may take
// fractions (the check's statement fails), every product is in the list.
struct Linhas {
    // The order of these three members matters: ajuste is built on semBanco, and g is bound to the
    // items inside ajuste. Moving one above what it depends on would bind it to an object not yet
    // constructed.
    db::Conexao semBanco;
    AjusteEmCurso ajuste{semBanco};
    ItensAjuste& g = ajuste.itens();
    // Returns the row the line landed on, or -1 when a rule refused it. The unit is passed empty.
    int incluir(const LinhaGrade& l) {
        const ResultadoEntrada r = ajuste.lancar(EntradaLinha::nova(l, {}));
        return r.aceita() ? r.linha : -1;
    }
    // Lines that the entry rules would no longer let in (a repeated code).
    void incluirSemRegras(const LinhaGrade& l) {
        // The check is switched off for this one line and back on at once, so later calls to
        // incluir() and somar() meet the rules again. The result is dropped, so a refusal would
        // show only in the grid assertions that follow.
        ajuste.setVerificarRegras(false);
        incluir(l);
        ajuste.setVerificarRegras(true);
    }
    // Gives 1 when the quantity was merged into an existing line and 0 for every other outcome. A
    // 0 covers both a new line and a refusal, so a caller expecting a new line must check the grid
    // as well.
    int somar(const QString& codigo, const QString& qtd) {
        EntradaLinha e = EntradaLinha::nova(linha(codigo, qtd), {});
        e.forma = EntradaLinha::Forma::Soma;
        return ajuste.lancar(e).regra == ResultadoEntrada::Regra::Somada ? 1 : 0;
    }
};

// Walks rows, not lines, so blank rows appear as empty strings and the expected lists also pin how
// many blanks follow the lines.
QStringList codigos(const ItensAjuste& g) {
    QStringList l;
    for (int i = 0; i < g.rowCount(); ++i) l << g.celula(i, ColCodigo);
    return l;
}

// ---------------------------------------------------------------- number texts

TEST(NumerosTela, FormatarELer) {
    // The rounding rows depend on the binary value: 0.125 is an exact tie and goes up to 0,13,
    // while 2.675 is stored slightly below the tie and gives 2,67. A value that rounds to zero
    // loses its minus sign, as -0.0001 does, and a zero pattern pads but does not cut, so 1234567
    // keeps its seven digits under six zeros.
    const struct {
        double v;
        const char* padrao;
        const char* texto;
    } formatos[] = {
        {12.5, "0.000", "12,500"},      {0.125, "0.00", "0,13"}, {2.675, "0.00", "2,67"}, {42, "000000", "000042"},
        {1234567, "000000", "1234567"}, {12.5, "", "12,5"},      {-3, "0.000", "-3,000"}, {-0.0001, "0.000", "0,000"},
        {1.23456, "0.0000", "1,2346"},  {5.9, "0.00", "5,90"},
    };
    for (const auto& f : formatos) EXPECT_EQ(formatarNumero(f.v, S(f.padrao)), S(f.texto)) << f.v << " " << f.padrao;

    // Comma and point are both decimal separators, and spaces are forgiven only around the number.
    // There is no thousands separator, so "1 000" and "1,2,3" yield no value instead of a guess.
    const struct {
        const char* texto;
        std::optional<double> v;
    } leituras[] = {{"1,500", 1.5},        {" 2,5 ", 2.5},          {"1.5", 1.5},           {"-3", -3.0}, {"", std::nullopt},
                    {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"1 000", std::nullopt}};
    for (const auto& l : leituras) EXPECT_EQ(numeroTela(S(l.texto)), l.v) << l.texto;
    // Text that is no number becomes 0 here, whereas inteiroTela() below throws for a fraction or
    // an empty text. Callers choose between the two by whether a bad text may pass as zero.
    EXPECT_EQ(numeroTelaOuZero(S("x")), 0.0);
    EXPECT_EQ(inteiroTela(S("12,000")), 12);
    EXPECT_THROW(inteiroTela(S("12,5")), db::ErroBanco);
    EXPECT_THROW(inteiroTela(S("")), db::ErroBanco);
}

// The figures a count reads at every scan take a short way; it must give
// what the full parse gives, to the last bit, and refuse what it refuses.
TEST(NumerosTela, CaminhoCurtoIgualAoCompleto) {
    // The reference parse: trim, turn commas into points, then let Qt convert in the C locale.
    // numeroTela() must agree with it on each text below, so a change in what the screen accepts
    // has to be made in both places.
    auto completo = [](const QString& texto) -> std::optional<double> {
        QString t = texto.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = t.toDouble(&ok);
        // After the trim a remaining space lies inside the text and makes it invalid. The finite
        // check keeps infinities and NaN from counting as numbers.
        if (!ok || t.contains(QLatin1Char(' ')) || !std::isfinite(v)) return std::nullopt;
        return v;
    };
    // Picked for the edges of a digit-by-digit reading: signed zeros, a separator with no digit on
    // one side, doubled signs, an exponent, a non-ASCII digit and leading zeros. Fifteen digits
    // fit a double exactly as an integer; 9999999999999999 is above 2^53 and has to be rounded.
    QStringList textos = {S("0,1"), S("0,3"), S("2,675"), S("-0"), S("-0,000"), S("999999999999999"),
                          S("9999999999999999"), S("0,000000000000001"), S("123456789012345,"), S("1,"), S(",5"),
                          S("-,5"), S("--1"), S("+1"), S("1e5"), S("\u0663"), S("\t7,25\n"), S("1 ,5"), S("0001,2500"),
                          S("12345678,9012345"), S("1.234,5"), S("-"), S(" ")};
    // A fixed seed makes a failure repeatable. The generator's sequence is set by the C++
    // standard, and plain modulo is used below because the results of the standard distributions
    // may differ between libraries.
    std::mt19937 aleatorio(15122026);
    const QString letras = S("0123456789,.- ");
    for (int i = 0; i < 20000; ++i) {
        QString t;
        // Lengths run from 1 to 18 characters, so the random texts fall on both sides of the 15 to
        // 16 digit limit of a double's precision.
        const int n = 1 + int(aleatorio() % 18);
        for (int k = 0; k < n; ++k) t += letras.at(int(aleatorio() % unsigned(letras.size())));
        textos << t;
    }
    for (const QString& t : textos) {
        const std::optional<double> esperado = completo(t), lido = numeroTela(t);
        // Both must accept or both refuse. This has to hold before the values are dereferenced,
        // and ASSERT stops at the first differing text instead of reporting thousands.
        ASSERT_EQ(lido.has_value(), esperado.has_value()) << t.toStdString();
        if (lido) {
            // Compares the bytes because == treats -0.0 and 0.0 as equal; "-0" must keep its sign
            // bit just as the full parse does.
            ASSERT_EQ(std::memcmp(&*lido, &*esperado, sizeof(double)), 0) << t.toStdString() << " " << *lido;
        }
    }
}

// The format is passed by reference and serves as both state and result: a count from 1 to 6
// replaces it, and any other count tried here returns it untouched.
TEST(NumerosTela, FormatoCasasDecimaisMudaOFormatoQuantidadeSoDe1A6) {
    QString formato;
    EXPECT_EQ(formatoCasasDecimais(0, formato), QString());  // empty at start: the general form
    const char* esperados[] = {"0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(formatoCasasDecimais(n, formato), S(esperados[n - 1]));
        EXPECT_EQ(formato, S(esperados[n - 1]));
    }
    // Sets a known format first, so that the calls with 7 and -1 can be seen to return "0.000"
    // unchanged.
    formatoCasasDecimais(3, formato);
    EXPECT_EQ(formatoCasasDecimais(7, formato), S("0.000"));
    EXPECT_EQ(formatoCasasDecimais(-1, formato), S("0.000"));
    EXPECT_EQ(formato, S("0.000"));
}

// ---------------------------------------------------------------- rules

TEST(Regras, IsQtdAjustadaValida) {
    // The quantity is held against contab when only the stock changes, against real when only the
    // order changes, and against both otherwise. Equality passes: 3 against 3 is valid, 3 against
    // 2.999 is not. In the combined mode 3 fails on 2 and 5 whichever side holds the 2. Only an
    // exact "S" lifts the limit; "s" and an empty text do not.
    const struct {
        int tipo;
        double q, real, contab;
        const char* bloq;
        bool ok;
    } casos[] = {
        {kAlterarEstoque, 3, 0, 3, "N", true},        {kAlterarEstoque, 3, 100, 2.999, "N", false},
        {kAlterarPedido, 3, 3, 0, "N", true},         {kAlterarPedido, 3, 2, 100, "N", false},
        {kAlterarEstoquePedido, 3, 2, 5, "N", false}, {kAlterarEstoquePedido, 3, 5, 2, "N", false},
        {kAlterarEstoquePedido, 3, 3, 3, "N", true},  {kAlterarEstoquePedido, 3, 2, 5, "S", true},
        {kAlterarEstoquePedido, 3, 2, 5, "s", false}, {kAlterarEstoquePedido, 3, 2, 5, "", false},
    };
    for (const auto& k : casos)
        EXPECT_EQ(isQtdAjustadaValida(k.tipo, k.q, k.real, k.contab, S(k.bloq)), k.ok)
            << k.tipo << " " << k.q << " " << k.real << " " << k.contab << " " << k.bloq;
}

// The option is visible according to mostra alone. It is enabled and ticked together, hence the
// single column liga, and that needs a visible option, a subtraction and a change that touches the
// stock: "S" with kAlterarPedido or with kTipoSomar shows it switched off.
TEST(Regras, AtualizarOpcaoImpressora) {
    const struct {
        const char* mostra;
        int alterar, tipo;
        bool visivel, liga;
    } casos[] = {
        {"N", kAlterarEstoque, kTipoSubtrair, false, false}, {"", kAlterarEstoque, kTipoSubtrair, false, false},
        {"S", kAlterarEstoque, kTipoSubtrair, true, true},   {"Sim", kAlterarEstoquePedido, kTipoSubtrair, true, true},
        {"S", kAlterarPedido, kTipoSubtrair, true, false},   {"S", kAlterarEstoque, kTipoSomar, true, false},
    };
    for (const auto& k : casos) {
        const EstadoImpressora e = atualizarOpcaoImpressora(S(k.mostra), k.alterar, k.tipo);
        EXPECT_EQ(e.visivel, k.visivel) << k.mostra << k.alterar << k.tipo;
        EXPECT_EQ(e.habilitada, k.liga) << k.mostra << k.alterar << k.tipo;
        EXPECT_EQ(e.marcada, k.liga) << k.mostra << k.alterar << k.tipo;
    }
}

TEST(Regras, ValidarQuantidadeItemFracionado) {
    // Declared before the connection so that it is destroyed after it: the database file lives in
    // this folder and must be closed before the folder goes.
    teste::PastaTemporaria pasta;
    auto c = teste::abrirBanco(teste::novoBancoDemo(pasta.caminho()));
    EXPECT_TRUE(validarQuantidadeItemFracionado(*c, S("KG")));
    EXPECT_FALSE(validarQuantidadeItemFracionado(*c, S("UN")));
    EXPECT_FALSE(validarQuantidadeItemFracionado(*c, S("un")));  // codes compare without regard to case
    EXPECT_TRUE(validarQuantidadeItemFracionado(*c, S("DZ")));   // no UNIDADE row: not known to be whole
    // Closing the connection makes the next query fail. The answer for "UN" then turns from false
    // to true, which shows that a failed lookup lets fractions through; the Linhas helper leans on
    // this.
    c->fechar();
    EXPECT_TRUE(validarQuantidadeItemFracionado(*c, S("UN")));  // the statement fails
}

// ---------------------------------------------------------------- the grid

TEST(Grade, ComecaComUmaLinhaVaziaEDozeColunasComTitulos) {
    // A fresh model already shows one blank row, so rowCount() is 1 while vazia() is true:
    // emptiness is judged by lines, not by rows.
    ItensAjuste g;
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.columnCount(), 12);
    EXPECT_TRUE(g.vazia());
    QStringList titulos;
    for (int i = 0; i < g.columnCount(); ++i) titulos << g.headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titulos,
              (QStringList{S("Código"), S("Descrição"), S("Quantidade"), S("Preço Compra"), S("Preço Venda"), S("Alíquota"),
                           S("Desc. R$"), S("Valor R$"), S("Referencia"), S("Dif Contab"), S("Dif Real"), S("C.Barras")}));
    EXPECT_FALSE(g.flags(g.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(Grade, IncluirPreencheAPrimeiraLinhaVaziaECresce) {
    Linhas a;
    // Attached before the first entry so that it counts every insertion. Each accepted line fills
    // the blank row and adds a new blank below, so two entries give two insertions and leave the
    // current row at 2.
    QSignalSpy inseridas(&a.g, &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(a.incluir(linha(S("1"))), 0);
    EXPECT_EQ(a.incluir(linha(S("2"))), 1);
    EXPECT_EQ(codigos(a.g), (QStringList{S("1"), S("2"), QString()}));
    EXPECT_EQ(a.g.data(a.g.index(1, ColDescricao)).toString(), S("PRODUTO 2"));
    EXPECT_EQ(inseridas.count(), 2);
    EXPECT_EQ(a.g.linhaAtual(), 2);
    // The posting's numbers are the cells' as entered.
    EXPECT_EQ(a.ajuste.linhasParaLancar().at(1).cdProduto, 2);
    EXPECT_EQ(a.ajuste.linhasParaLancar().at(1).quantidade, 1.0);
}

TEST(Grade, RemoverUltimaEDoMeioMantemONumeroDeLinhas) {
    Linhas a;
    ItensAjuste& g = a.g;
    for (const char* cd : {"1", "2", "3"}) a.incluir(linha(S(cd)));
    // Three lines plus the blank row that follows them. Removal keeps this count of 4 throughout,
    // because each removed row comes back as a blank at the bottom.
    ASSERT_EQ(g.rowCount(), 4);

    a.ajuste.remover(1);  // a middle line: the rows below move up
    EXPECT_EQ(codigos(g), (QStringList{S("1"), S("3"), QString(), QString()}));
    EXPECT_EQ(g.celula(1, ColDescricao), S("PRODUTO 3"));
    EXPECT_EQ(a.ajuste.linhasParaLancar().at(1).cdProduto, 3);
    a.ajuste.remover(1);  // the last line
    EXPECT_EQ(codigos(g), (QStringList{S("1"), QString(), QString(), QString()}));
    a.ajuste.remover(3);  // the last row of the grid: emptied in place
    EXPECT_EQ(g.rowCount(), 4);
    // linhas() counts filled lines while rowCount() still includes the three blanks; linhaAtual()
    // points to the first blank, where the next entry goes.
    EXPECT_EQ(g.linhas(), 1);
    EXPECT_EQ(g.linhaAtual(), 1);

    // The removed codes may be entered again; the one left may not.
    EXPECT_EQ(a.incluir(linha(S("2"))), 1);
    EXPECT_EQ(a.ajuste.lancar(EntradaLinha::nova(linha(S("1")), {})).regra, ResultadoEntrada::Regra::Repetida);
    // Codes are compared as numbers, so "01" is the product already entered as "1".
    EXPECT_EQ(a.ajuste.lancar(EntradaLinha::nova(linha(S("01")), {})).regra, ResultadoEntrada::Regra::Repetida);
    // The accepted line took blank row 1 and still added a row at the end, from 4 to 5, although
    // other blanks were there. The two refused ones added nothing.
    EXPECT_EQ(g.rowCount(), 5);
}

TEST(Grade, AgruparSomaAsQuantidadesNaPrimeiraLinhaDoCodigo) {
    Linhas a;
    ItensAjuste& g = a.g;
    // Repeated codes can only get in with the rules off. The six lines interleave three codes, so
    // the grouping has to gather repeats that are not adjacent.
    a.incluirSemRegras(linha(S("7"), S("4,000")));
    a.incluirSemRegras(linha(S("8"), S("1,000")));
    a.incluirSemRegras(linha(S("7"), S("6,000")));
    a.incluirSemRegras(linha(S("9"), S("2,000")));
    a.incluirSemRegras(linha(S("7"), S("0,5")));
    a.incluirSemRegras(linha(S("8"), S("1,25")));
    ASSERT_EQ(g.rowCount(), 7);
    a.ajuste.agruparItensRepetidos();
    EXPECT_EQ(codigos(g), (QStringList{S("7"), S("8"), S("9"), QString(), QString(), QString(), QString()}));
    // 4 + 6 + 0.5 = 10.5, written back with three decimals on the first line of the code, row 0.
    // Likewise 1 + 1.25 = 2.25 on row 1, even though the parts were typed with differing decimals.
    EXPECT_EQ(g.celula(0, ColQuantidade), S("10,500"));
    EXPECT_EQ(g.celula(1, ColQuantidade), S("2,250"));
    EXPECT_EQ(g.celula(2, ColQuantidade), S("2,000"));  // a line without repeats is left as it was
    EXPECT_EQ(a.ajuste.linhasParaLancar().at(0).quantidade, 10.5);
    EXPECT_EQ(g.linhas(), 3);
    EXPECT_EQ(g.ocorrencias(S("7")), 1);
    // The next line lands on row 3, right after the three grouped ones, and is not refused as a
    // repeat.
    EXPECT_EQ(a.incluir(linha(S("10"))), 3);
}

// A cell that holds no number never becomes a line: the posting reads numbers.
TEST(Grade, TextoQueNaoEhNumeroNaoEntra) {
    Linhas a;
    for (int coluna : {int(ColCodigo), int(ColQuantidade), int(ColPrecoCompra), int(ColPrecoVenda), int(ColDifContab),
                       int(ColDifReal)}) {
        // Starts from a valid line each time and spoils a single cell, so the column reported in
        // the result can be tied to that cell.
        LinhaGrade l = linha(S("7"), S("4,000"));
        l[size_t(coluna)] = S("x");
        const ResultadoEntrada r = a.ajuste.lancar(EntradaLinha::nova(l, {}));
        EXPECT_EQ(r.regra, ResultadoEntrada::Regra::TextoInvalido) << coluna;
        EXPECT_EQ(r.coluna, coluna);
    }
    EXPECT_TRUE(a.g.vazia());
}

// The import's merge finds the lines of a code wherever removals, groupings
// and additions have moved them.
TEST(Grade, SomarQuantidadeSegueAsLinhasDoCodigo) {
    Linhas a;
    ItensAjuste& g = a.g;
    a.incluir(linha(S("7"), S("4,000")));
    a.incluir(linha(S("8"), S("1,000")));
    EXPECT_EQ(a.somar(S("8"), S("2")), 1);  // the index is made here
    // 1 + 2 is written in the general form, "3" and not "3,000": a merge does not apply the
    // quantity pattern, unlike the grouping above.
    EXPECT_EQ(g.celula(1, ColQuantidade), S("3"));
    a.incluirSemRegras(linha(S("7"), S("0")));  // kept up as lines are added
    EXPECT_EQ(a.somar(S("7"), S("2,5")), 1);
    EXPECT_EQ(g.celula(0, ColQuantidade), S("6,5"));
    EXPECT_EQ(g.celula(2, ColQuantidade), S("0"));  // plus nothing for a second line
    a.ajuste.remover(0);  // rows move up
    // Product 8 has moved from row 1 to row 0. A stale position would add to product 7's line
    // instead; the right one gives 3 + 1 = 4.
    EXPECT_EQ(a.somar(S("8"), S("1")), 1);
    EXPECT_EQ(g.celula(0, ColQuantidade), S("4"));
    a.incluirSemRegras(linha(S("8"), S("1")));
    a.ajuste.agruparItensRepetidos();
    // After the grouping rows 0 and 1 hold products 8 and 7, so product 5 lands on row 2 and the
    // next merge must find it there.
    a.incluir(linha(S("5"), S("1")));
    EXPECT_EQ(a.somar(S("5"), S("1")), 1);
    EXPECT_EQ(codigos(g).mid(0, 3), (QStringList{S("8"), S("7"), S("5")}));
    EXPECT_EQ(g.celula(2, ColQuantidade), S("2"));
    // The helper's 0 does not tell a new line from a refused one, so the cell on row 3 is checked
    // too.
    EXPECT_EQ(a.somar(S("9"), S("3")), 0);  // a product without a line gets one
    EXPECT_EQ(g.celula(3, ColQuantidade), S("3"));
}

TEST(Grade, LimparVoltaAUmaLinhaVazia) {
    Linhas a;
    a.incluir(linha(S("1")));
    a.ajuste.limpar();
    EXPECT_EQ(a.g.rowCount(), 1);
    EXPECT_TRUE(a.g.vazia());
    // The lookup by code must be emptied along with the rows, or product 1 would be refused as a
    // repeat in the next adjustment.
    EXPECT_EQ(a.g.ocorrencias(S("1")), 0);
}

// ---------------------------------------------------------------- leaving the entry fields

class Entrada : public ::testing::Test {
protected:
    // Built in order of dependency: the adjustment needs an open connection, and the entry object
    // needs the adjustment and the platform that receives its messages. The block on negative
    // stock starts as "N", so overdrawing is refused unless a case sets "S".
    void SetUp() override {
        c = teste::abrirBanco(teste::novoBancoDemo(pasta.caminho()));
        ajuste = std::make_unique<AjusteEmCurso>(*c);
        ajuste->setBloqEstqNegativo(S("N"));
        entrada = std::make_unique<EntradaItem>(*ajuste, plataforma);
    }

    // The fields after a product lookup, with a typed quantity.
    CamposEntrada produto(int cd, const QString& qtd) {
        // The figures come from the same line builder the grid uses, with the cells mapped back to
        // labels. LblEstoque takes ColDifContab and LblPedido ColDifReal; LblDesconto takes
        // ColValor, the current price, which montarLinha() later uses as the base of the discount.
        const LinhaGrade l = teste::linhaProduto(*c, cd, qtd);
        CamposEntrada f;
        f.EdtCodigo = l[ColCodigo];
        f.descricao = l[ColDescricao];
        f.EdtQtd = qtd;
        f.LblEstoque = l[ColDifContab];
        f.LblPedido = l[ColDifReal];
        f.LblAliquota = l[ColAliquota];
        f.LblDesconto = l[ColValor];
        f.EdtReferencia = l[ColReferencia];
        f.edtCodigoBarras = l[ColCodigoBarras];
        f.LblUnidade = teste::valor(*c, QStringLiteral("select dsUnidade from Produto where cdProduto = %1").arg(cd)).toString();
        return f;
    }

    // The order of the members sets their lifetime. They are destroyed from the bottom up, so the
    // entry object goes before the adjustment, that one before the connection, and the folder with
    // the database file last.
    teste::PastaTemporaria pasta;
    std::unique_ptr<db::Conexao> c;
    plataforma::PlataformaTeste plataforma;
    std::unique_ptr<AjusteEmCurso> ajuste;
    std::unique_ptr<EntradaItem> entrada;
    const ItensAjuste& grade() const { return ajuste->itens(); }
    // Under these choices and options.
    void escolher(const Escolhas& e, const OpcoesAtualizacao& o = {}) {
        ajuste->setEscolhas(e);
        ajuste->setOpcoes(o);
    }
};

// One row of the table for leaving the quantity field. The integers are in the order of Escolhas,
// to which they are handed as an aggregate, so swapping two of them would still compile and
// quietly test other choices.
struct SaidaQtd {
    const char* nome;
    int produto;  // 21 and 25 are sold by KG, 2 by UN
    const char* qtd;
    int balanco, alterar, tipo;
    const char* bloq;
    std::pair<double, double> figuras;  // Estoque, Pedido shown; {-1, -1}: the demo's
    AcaoEntrada acao;
    const char* mensagem;    // nullptr: none
    const char* qtdNaGrade;  // nullptr: no line
};

// clang-format off
const SaidaQtd kSaidas[] = {
    {"inteiro_em_un", 2, "3", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida, nullptr, "3,000"},
    {"fracao_em_un_recusada", 2, "1,5", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::FocoQuantidade,
     "Incompatibilidade na quantidade digitada.  Este ítem não pode ser vendido fracionado!", nullptr},
    {"fracao_em_kg", 21, "1,5", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida, nullptr, "1,500"},
    {"fracao_sem_unidade_cadastrada", 72, "1,5", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida,
     nullptr, "1,500"},
    // A zero in a balance is asked ("Não" the default, taken here): the quantity again.
    {"zero_em_balanco", 2, "0", kBalancoSim, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::FocoQuantidade,
     "Zerar o estoque de ARROZ INTEGRAL BOA MESA 1KG?", nullptr},
    {"zero_sem_balanco", 2, "0", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Nenhuma, nullptr, nullptr},
    {"negativa", 2, "-2", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Nenhuma, nullptr, nullptr},
    {"texto_vira_zero", 2, "abc", kBalancoSim, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::FocoQuantidade,
     "Zerar o estoque de ARROZ INTEGRAL BOA MESA 1KG?", nullptr},
    {"negativo_proibido", 2, "3", kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair, "N", {5, 2}, AcaoEntrada::Recusada,
     "A quantidade digitada é inválida! O sistema está configurado para não permitir ajustes negativos.", nullptr},
    {"negativo_permitido", 2, "3", kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair, "S", {5, 2}, AcaoEntrada::Incluida, nullptr,
     "3,000"},
    {"subtrair_dentro_do_estoque", 2, "3", kBalancoNao, kAlterarEstoque, kTipoSubtrair, "N", {5, 2}, AcaoEntrada::Incluida,
     nullptr, "3,000"},
};
// clang-format on

class SaidaQtdTeste : public Entrada, public ::testing::WithParamInterface<SaidaQtd> {};

TEST_P(SaidaQtdTeste, EdtQtdExit) {
    const SaidaQtd& k = GetParam();
    ajuste->setBloqEstqNegativo(S(k.bloq));
    CamposEntrada f = produto(k.produto, S(k.qtd));
    // A negative first figure keeps the demo's values. The pair {5, 2} shows 5 in stock and 2 on
    // order, so subtracting 3 from both is refused under "N" because 3 > 2, while subtracting it
    // from the stock alone passes because 3 <= 5.
    if (k.figuras.first >= 0) {
        f.LblEstoque = formatarNumero(k.figuras.first, kPadraoQuantidade);
        f.LblPedido = formatarNumero(k.figuras.second, kPadraoQuantidade);
    }
    // Copied before the call, since an accepted entry clears the fields and the code is still
    // needed to check the grid.
    const QString codigo = f.EdtCodigo;

    escolher({k.balanco, k.alterar, k.tipo});
    const AcaoEntrada a = entrada->EdtQtdExit(f);

    EXPECT_EQ(a, k.acao);
    // Compares the whole list of messages, so a superfluous box fails the case as surely as a
    // missing one.
    EXPECT_EQ(plataforma.textos(), k.mensagem ? QStringList{S(k.mensagem)} : QStringList{});
    if (k.qtdNaGrade) {
        ASSERT_EQ(grade().linhas(), 1);
        EXPECT_EQ(grade().celula(0, ColCodigo), codigo);
        EXPECT_EQ(grade().celula(0, ColQuantidade), S(k.qtdNaGrade));
        EXPECT_EQ(f.EdtCodigo, QString());  // entry cleared
        EXPECT_EQ(f.EdtQtd, S("0,000"));
    } else {
        EXPECT_EQ(grade().linhas(), 0);
        EXPECT_EQ(f.EdtCodigo, codigo);  // entry kept, quantity reformatted
        // The kept quantity is shown as the program read it: "abc" becomes "0,000" and "-2"
        // becomes "-2,000", even though neither made a line.
        EXPECT_EQ(f.EdtQtd, formatarNumero(numeroTelaOuZero(S(k.qtd)), kPadraoQuantidade));
    }
}

// Expands the table into one test per row, named by its nome, such as
// Entrada/SaidaQtdTeste.EdtQtdExit/fracao_em_kg, which is also the form a test filter takes.
INSTANTIATE_TEST_SUITE_P(Entrada, SaidaQtdTeste, ::testing::ValuesIn(kSaidas), PorNome());

TEST_F(Entrada, CodigoRepetidoRecusadoAoSairDaQuantidade) {
    CamposEntrada f = produto(2, S("1"));
    escolher({kBalancoNao, kAlterarEstoque, kTipoSomar});
    ASSERT_EQ(entrada->EdtQtdExit(f), AcaoEntrada::Incluida);
    // The fields are built again because the accepted entry cleared them. A different quantity
    // shows that the repeat is judged by the code alone, and the focus goes back to the code, not
    // the quantity.
    f = produto(2, S("2"));
    EXPECT_EQ(entrada->EdtQtdExit(f), AcaoEntrada::FocoCodigo);
    EXPECT_EQ(plataforma.textos(), QStringList{mensagens::kItemRepetido});
    EXPECT_EQ(grade().linhas(), 1);
}

TEST_F(Entrada, SemCodigoNadaAcontece) {
    CamposEntrada f;
    // Spaces alone count as no code. The quantity is still reformatted, so that step comes ahead
    // of the point where the entry is given up.
    f.EdtCodigo = S("  ");
    f.EdtQtd = S("2");
    EXPECT_EQ(entrada->EdtQtdExit(f), AcaoEntrada::Nenhuma);
    EXPECT_EQ(f.EdtQtd, S("2,000"));
    EXPECT_EQ(grade().linhas(), 0);
}

TEST_F(Entrada, CamposOpcionaisAdiamALinhaAteOUltimo) {
    CamposEntrada f = produto(2, S("2"));
    // With price fields enabled, leaving the quantity must not make the line yet, since the prices
    // have still to be typed. The exit of the last enabled field adds it.
    f.custoHabilitado = f.vendaHabilitada = true;
    escolher({kBalancoNao, kAlterarEstoque, kTipoSomar}, {true, true, false, false});
    EXPECT_EQ(entrada->EdtQtdExit(f), AcaoEntrada::Nenhuma);
    f.EdtValorCusto = S("3,2");
    EXPECT_EQ(entrada->EdtValorCustoExit(f), AcaoEntrada::Nenhuma);  // sale price still enabled
    EXPECT_EQ(f.EdtValorCusto, S("3,20"));
    f.EdtValorVenda = S("20");
    EXPECT_EQ(entrada->EdtValorVendaExit(f), AcaoEntrada::Incluida);
    ASSERT_EQ(grade().linhas(), 1);
    EXPECT_EQ(grade().celula(0, ColPrecoCompra), S("3,20"));
    EXPECT_EQ(grade().celula(0, ColPrecoVenda), S("20,00"));
    EXPECT_TRUE(f.custoHabilitado);  // clearing keeps the enabled states
}

// With a current price of 7,49, a new price of 5,00 gives 2,49 and a higher one gives 0,00, not a
// negative discount. A new price of zero yields the full 7,49. ColValor keeps the current price in
// each case.
TEST_F(Entrada, ColunaDescontoEhOPrecoAtualMenosONovoQuandoMenor) {
    CamposEntrada f;
    f.EdtCodigo = S("2");
    f.LblDesconto = S("7,49");
    const struct {
        const char* novo;
        const char* desconto;
    } casos[] = {{"0,00", "7,49"}, {"5,00", "2,49"}, {"7,49", "0,00"}, {"9,00", "0,00"}};
    for (const auto& k : casos) {
        f.EdtValorVenda = S(k.novo);
        const LinhaGrade l = EntradaItem::montarLinha(f);
        EXPECT_EQ(l[ColDesconto], S(k.desconto)) << k.novo;
        EXPECT_EQ(l[ColValor], S("7,49"));
    }
}

TEST_F(Entrada, ZeroComAtualizacaoPerguntaAntes) {
    escolher({kBalancoSim, kAlterarEstoquePedido, kTipoSomar}, {false, true, false, false});
    for (Botao resposta : {Botao::Nao, Botao::Sim}) {
        // Both the recorded boxes and the lines are reset per answer. Otherwise the count of one
        // box would fail on the second pass.
        plataforma.limpar();
        ajuste->limpar();
        CamposEntrada f = produto(2, S("0"));
        // The answer has to be set before the call, because incluirItemGrid() asks and acts on the
        // reply within the same call.
        plataforma.responder(resposta);
        const AcaoEntrada a = entrada->incluirItemGrid(f);
        EXPECT_EQ(a, resposta == Botao::Sim ? AcaoEntrada::Incluida : AcaoEntrada::Descartada);
        EXPECT_EQ(grade().linhas(), resposta == Botao::Sim ? 1 : 0);
        // The entry is cleared for either answer: a "Não" here discards the product, whereas in
        // the quantity exit a refused zero keeps the fields and returns to the quantity.
        EXPECT_EQ(f.EdtCodigo, QString());
        ASSERT_EQ(plataforma.caixas().size(), 1);
        const auto cx = plataforma.caixas().at(0);
        EXPECT_EQ(cx.titulo, S("ATENÇÃO!"));
        EXPECT_EQ(cx.texto, S("Atenção: o Estoque/Pedido será zerado e os valores selecionados serão atualizados. "
                              "Confirma o lançamento deste produto?"));
        EXPECT_EQ(cx.tipo, TipoMensagem::Pergunta);
        EXPECT_EQ(cx.padrao, Botao::Nao);
    }
    // Only the barcode option: the zero's own question, "Não" its default.
    plataforma.limpar();
    // Product 2 is still in the grid from the "Sim" pass, so another product is used to avoid the
    // refusal of a repeated code.
    CamposEntrada f = produto(3, S("0"));
    escolher({kBalancoSim, kAlterarEstoquePedido, kTipoSomar}, {false, false, false, true});
    plataforma.responder(Botao::Sim);
    EXPECT_EQ(entrada->incluirItemGrid(f), AcaoEntrada::Incluida);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_TRUE(plataforma.caixas().first().texto.startsWith(S("Zerar o estoque de "))) << plataforma.caixas().first().texto.toStdString();
    EXPECT_EQ(plataforma.caixas().first().padrao, Botao::Nao);
}

TEST_F(Entrada, ConfirmarAlteracaoOpcoesSoPerguntaComLinhas) {
    // With no lines there is nothing to lose, so the change is confirmed without a box.
    EXPECT_TRUE(entrada->confirmarAlteracaoOpcoes());
    EXPECT_TRUE(plataforma.textos().isEmpty());
    ASSERT_TRUE(ajuste->lancar(EntradaLinha::nova(linha(S("2")), {})).aceita());
    plataforma.responder(Botao::Nao);
    EXPECT_FALSE(entrada->confirmarAlteracaoOpcoes());
    // A "Não" leaves the line in place, which is also what makes the next call ask again.
    EXPECT_EQ(grade().linhas(), 1);
    plataforma.responder(Botao::Sim);
    EXPECT_TRUE(entrada->confirmarAlteracaoOpcoes());
    // Two texts for three calls: the first call, on an empty grid, asked nothing.
    EXPECT_EQ(plataforma.textos(), (QStringList{mensagens::kDescartarItens, mensagens::kDescartarItens}));
}

// The adjustment's entry point over every form of request: the rule each
// answers and the product's quantity after it. Product 2 is sold by the unit
// (UN), 21 by weight (KG).
TEST_F(Entrada, RegrasDoAjustePorFormaDeEntrada) {
    using F = EntradaLinha::Forma;
    using R = ResultadoEntrada::Regra;
    // The members from balanco on have defaults so that most rows can stop early. They are filled
    // by position, so a new member belongs at the end or every row must be revised.
    struct Caso {
        const char* nome;
        F forma;
        int produto;
        const char* qtd;
        const char* unidade;       // the request's; "" as a scan sends for a counted product
        const char* antes;         // the product's line first ("UN"/"KG" unit), nullptr: none
        bool balanco = true;       // false: "Não", "Estoque", "Subtrair", Estoque shown 3
        OpcoesAtualizacao opcoes = {};
        bool zeroConfirmado = false;
        R regra = R::Aceita;
        std::optional<double> depois = std::nullopt;  // the line's quantity after; nullopt: no line
    };
    // Outside a balance the limit applies to the resulting quantity, not to the amount sent. From
    // a stock of 3 with a line of 1, adding 3 would give 4 and is refused, while adding 2 gives 3
    // and passes. A correction replaces instead of adding, so 3 passes and 4 does not. A refused
    // request must leave the quantity as it was, hence a value in depois for those rows too.
    const Caso casos[] = {
        {"correcao_de_linha_inexistente", F::Correcao, 21, "2", "", nullptr, true, {}, false, R::SemLinha},
        {"correcao_negativa", F::Correcao, 21, "-1", "", "2", true, {}, false, R::QuantidadeNegativa, 2.0},
        {"correcao_texto", F::Correcao, 21, "abc", "", "2", true, {}, false, R::TextoInvalido, 2.0},
        {"correcao_fracao_em_kg", F::Correcao, 21, "2,5", "", "2", true, {}, false, R::Aceita, 2.5},
        {"correcao_fracao_em_un", F::Correcao, 2, "2,5", "", "2", true, {}, false, R::Fracionada, 2.0},
        // Outside a balance ("Subtrair" from Estoque 3): the rules of a typed line.
        {"correcao_que_deixa_o_estoque_negativo", F::Correcao, 2, "4", "", "1", false, {}, false, R::SaldoNegativo, 1.0},
        {"correcao_dentro_do_estoque", F::Correcao, 2, "3", "", "1", false, {}, false, R::Aceita, 3.0},
        {"correcao_para_zero_fora_do_balanco", F::Correcao, 2, "0", "", "1", false, {}, false, R::ZeroSemBalanco, 1.0},
        {"contagem_de_nada", F::Contagem, 2, "0", "UN", nullptr, true, {}, false, R::SemQuantidade},
        {"contagem_soma_na_linha", F::Contagem, 2, "1", "", "2", true, {}, false, R::Somada, 3.0},
        // The unit is the line's, whatever the request says.
        {"contagem_fracao_na_linha_em_un", F::Contagem, 2, "0,5", "", "2", true, {}, false, R::Fracionada, 2.0},
        {"soma_que_deixa_o_estoque_negativo", F::Soma, 2, "3", "UN", "1", false, {}, false, R::SaldoNegativo, 1.0},
        {"soma_dentro_do_estoque", F::Soma, 2, "2", "UN", "1", false, {}, false, R::Somada, 3.0},
        {"nova_repetida", F::Nova, 2, "1", "UN", "2", true, {}, false, R::Repetida, 2.0},
        {"nova_zero_fora_do_balanco", F::Nova, 2, "0", "UN", nullptr, false, {}, false, R::ZeroSemBalanco},
        {"nova_zero_que_atualiza_preco", F::Nova, 2, "0", "UN", nullptr, true, {false, true, false, false}, false,
         R::ConfirmarZero},
        {"nova_zero_confirmada", F::Nova, 2, "0", "UN", nullptr, true, {false, true, false, false}, true, R::Aceita, 0.0},
        {"soma_zero_na_linha_nao_pergunta", F::Soma, 2, "0", "UN", "2", true, {false, true, false, false}, false, R::Somada,
         2.0},
    };
    auto linhaDe = [](int cd, const char* qtd) {
        LinhaGrade l = linha(QString::number(cd), S(qtd));
        // Both differences are set to 3 so that the stock limit in the cases outside a balance has
        // a known figure to work against.
        l[ColDifContab] = l[ColDifReal] = S("3,000");
        return l;
    };
    // The same requests from a team device: the same rules, and what an
    // accepted one changed is that device's share of the line.
    for (const OrigemEquipe& origem : {OrigemEquipe{}, OrigemEquipe{S("aparelho-1"), S("Ana"), 1}})
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        SCOPED_TRACE(origem.vazia() ? "da estação" : "de um aparelho da equipe");
        // Each case starts from an empty grid; a line left by the previous one would turn a new
        // entry into a repeat or a sum into a merge.
        ajuste->limpar();
        escolher(k.balanco ? Escolhas{kBalancoSim, kAlterarEstoque, kTipoSomar}
                           : Escolhas{kBalancoNao, kAlterarEstoque, kTipoSubtrair},
                 k.opcoes);
        if (k.antes) {
            // The prior line carries no device origin, so its quantity belongs to no device and
            // only the request under test can create a share. It also sets the unit that later
            // requests on this line are judged by.
            const EntradaLinha antes = EntradaLinha::nova(linhaDe(k.produto, k.antes), k.produto == 2 ? S("UN") : S("KG"));
            ASSERT_TRUE(ajuste->lancar(antes).aceita());
        }
        EntradaLinha e = EntradaLinha::nova(linhaDe(k.produto, k.qtd), S(k.unidade));
        e.forma = k.forma;
        e.origem = origem;
        e.zeroConfirmado = k.zeroConfirmado;
        if (k.forma == F::Correcao) e.linha = grade().primeiraLinha(QString::number(k.produto));
        // A correction addresses a row, not a code. Where the product has no line, row 5 is used,
        // past the single blank row of the cleared grid, to reach the SemLinha rule.
        if (k.forma == F::Correcao && e.linha < 0) e.linha = 5;
        const bool aceita = ajuste->lancar(e).aceita();
        EXPECT_EQ(aceita, k.regra == R::Aceita || k.regra == R::Somada);
        const int i = grade().primeiraLinha(QString::number(k.produto));
        // A missing line becomes nullopt, so one comparison covers both the absence of a line and
        // its quantity.
        EXPECT_EQ(i < 0 ? std::nullopt : std::optional<double>(grade().numeros(i).quantidade), k.depois);
        if (i >= 0) {
            const auto& ps = grade().numeros(i).parcelas;
            const double antes = k.antes ? numeroTelaOuZero(S(k.antes)) : 0;
            // The device's share is the change it caused, not the line's total: a count of 1 on a
            // line of 2 leaves 3 and a share of 1, and a correction from 2 to 2,5 a share of 0.5.
            // A refused request, or one from the station, must leave a share of 0.
            const double esperada = !origem.vazia() && aceita ? grade().numeros(i).quantidade - antes : 0;
            // A line without shares counts as 0, so it does not matter whether a zero change is
            // stored as an entry or not at all.
            EXPECT_DOUBLE_EQ(ps.empty() ? 0.0 : ps.front().quantidade, esperada);
            if (!ps.empty()) EXPECT_EQ(ps.front().dispositivo, origem.dispositivo);
        }
    }
}

// The line is the product shown for the reference; with none shown for the
// text in EdtCodigo nothing is added.
TEST_F(Entrada, ModoReferenciaLancaOProdutoMostrado) {
    entrada->setModoReferencia(true);
    escolher({kBalancoNao, kAlterarEstoque, kTipoSomar});
    CamposEntrada f = produto(1, S("2"));
    // The text now holds a reference and no longer a product code. The line must take its code
    // from produtoMostrado, which is why cell 0 reads "1" and not "RF0037".
    f.EdtCodigo = S("RF0037");
    f.produtoMostrado = 1;
    EXPECT_EQ(entrada->incluirItemGrid(f), AcaoEntrada::Incluida);
    ASSERT_EQ(grade().linhas(), 1);
    EXPECT_EQ(grade().celula(0, ColCodigo), S("1"));

    // Fresh fields with no product shown. The same reference that worked before is refused now, so
    // the entry relies on the product on display and does not look the text up again.
    f = produto(2, S("2"));
    f.EdtCodigo = S("RF0037");
    EXPECT_EQ(entrada->incluirItemGrid(f), AcaoEntrada::CodigoSelecionado);
    EXPECT_EQ(plataforma.textos(),
              QStringList{S("Referência não encontrada. Pressione  *  para pesquisar o produto pela descrição!")});
    // Still one line and its blank row, and the typed reference stays in the field for the user to
    // correct.
    EXPECT_EQ(grade().rowCount(), 2);
    EXPECT_EQ(f.EdtCodigo, S("RF0037"));
}

}  // namespace
