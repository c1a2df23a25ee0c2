/*
 * Exercises shared routines of the program: splitting fields, filtering keystrokes, coding
 * passwords, reading settings, granting rights, filling lists and switching promotions. Routines
 * without a database mostly run from tables of inputs and expected outputs. Those that need one
 * use a fixture that gives each test its own temporary database, open connection and test
 * platform, so a test may change rows freely. Beeps and message boxes go to the test platform,
 * where the tests count them and read their texts.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include "common/configuracaoestacao.h"
#include "common/contexto.h"
#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/transacao.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using namespace brelmok::common;
using plataforma::Botao;
using plataforma::PlataformaTeste;
using plataforma::TipoMensagem;

// Lets googletest show a QString as quoted text when a comparison fails. It stands in the global
// namespace because that is where QString lives and where argument-dependent lookup searches;
// inside the unnamed namespace below it might not be found.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A fresh demo database, open.
class BancoDemo : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so rows inserted by one test are never seen by
    // another.
    void SetUp() override {
        conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + teste::novoBancoDemo(pasta.caminho()));
        conexao.abrir();
    }

    int executar(const QString& sql) {
        db::Consulta q(conexao);
        q.setSql(sql);
        return q.executar();
    }

    // Declared before the connection on purpose to be destroyed after it: members go in reverse
    // order, so the database is let go before its folder is removed.
    teste::PastaTemporaria pasta;
    db::Conexao conexao;
    PlataformaTeste plataforma;
};

// Writes the bytes as given, without text mode, so "\r\n" arrives unchanged on each platform. A
// failed ASSERT leaves this function but not the test that called it.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// ------------------------------------------------------------ ExtraiCampo

TEST(ExtraiCampo, Tabela) {
    struct Caso {
        const char* texto;
        const char* separador;
        // Counted from 1. Zero, negative numbers and numbers past the last field give an empty
        // text, not an error.
        int n;
        const char* esperado;
    };
    // Blanks and tabs around a field are cut off, but an empty field still counts: in "a;;c" field
    // 2 is empty and field 3 is "c". A trailing separator opens one more empty field.
    const Caso casos[] = {
        {"abc;def", ";", 1, "abc"},
        {"abc;def", ";", 2, "def"},
        {"abc;def", ";", 3, ""},  // beyond the last field
        {"abc;def", ";", 0, ""},
        {"abc;def", ";", -1, ""},
        {"abc;def", ";;", 1, ""},  // separator of two characters
        {"  abc ;\t def  ", ";", 1, "abc"},
        {"  abc ;\t def  ", ";", 2, "def"},
        {"a;;c", ";", 2, ""},
        {"a;;c", ";", 3, "c"},
        {"a;b;", ";", 3, ""},
        {"789123|PÃO FRANCÊS|12,500", "|", 2, "PÃO FRANCÊS"},
        {"789123|PÃO FRANCÊS|12,500", "|", 3, "12,500"},
        {"abc;def", "", 1, "abc;def"},  // no separator: one field
        {"abc;def", "", 2, ""},
        {"", ";", 1, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3")
                         .arg(QString::fromUtf8(c.texto), QString::fromUtf8(c.separador))
                         .arg(c.n)
                         .toStdString());
        EXPECT_EQ(ExtraiCampo(QString::fromUtf8(c.texto), QString::fromUtf8(c.separador), c.n), QString::fromUtf8(c.esperado));
    }
}

// ------------------------------------------------------------ keystrokes

TEST(ValidaTecla, FuncaoPura) {
    enum Tipo { Decimal, Inteiro };
    struct Caso {
        Tipo tipo;
        char16_t tecla;
        char16_t esperada;  // 0: cancelled
        // A refused key gives both signs, the zero and the beep. A point turned into a comma is
        // accepted, so it stays silent.
        bool bipe;
    };
    // The decimal rule accepts ASCII digits, comma and backspace, and turns a point into a comma.
    // The integer rule refuses both point and comma.
    const Caso casos[] = {
        {Decimal, u'0', u'0', false}, {Decimal, u'9', u'9', false},   {Decimal, u',', u',', false},
        {Decimal, u'.', u',', false}, {Decimal, u'\b', u'\b', false}, {Decimal, u'a', 0, true},
        {Decimal, u' ', 0, true},     {Decimal, u'-', 0, true},       {Decimal, u'٣', 0, true},  // a digit of another script
        {Inteiro, u'7', u'7', false}, {Inteiro, u'\b', u'\b', false}, {Inteiro, u'.', 0, true},
        {Inteiro, u',', 0, true},     {Inteiro, u'x', 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 U+%2")
                         .arg(c.tipo == Decimal ? "decimal" : "inteiro")
                         .arg(int(c.tecla), 4, 16, QLatin1Char('0'))
                         .toStdString());
        // The routine changes the character in place and returns whether to beep, so it needs a
        // fresh variable for each call.
        QChar tecla(c.tecla);
        const bool bipe = c.tipo == Decimal ? ValidaTeclaDecimal(tecla) : ValidaTeclaInteiro(tecla);
        EXPECT_EQ(tecla.unicode(), c.esperada);
        EXPECT_EQ(bipe, c.bipe);

        // The overload with a platform makes the beep itself. It starts again from the original
        // key, and both forms must reach the same character and the same decision.
        PlataformaTeste p;
        QChar outra(c.tecla);
        if (c.tipo == Decimal)
            ValidaTeclaDecimal(outra, p);
        else
            ValidaTeclaInteiro(outra, p);
        EXPECT_EQ(outra.unicode(), c.esperada);
        EXPECT_EQ(p.bipes(), c.bipe ? 1 : 0);
    }
}

// The same rules seen through a real field. Each refused key beeps once and the rest still gets
// in: "R$ 3" loses the R, the dollar sign and the blank, leaving "3" and three beeps.
TEST(ValidaTecla, FiltroNoCampo) {
    enum Tipo { Decimal, Inteiro };
    struct Caso {
        Tipo tipo;
        const char* digitado;
        const char* texto;
        int bipes;
    };
    const Caso casos[] = {
        {Decimal, "12.5", "12,5", 0}, {Decimal, "1,250", "1,250", 0}, {Decimal, "1a2", "12", 1},  {Decimal, "R$ 3", "3", 3},
        {Inteiro, "0042", "0042", 0}, {Inteiro, "12.3", "123", 1},    {Inteiro, "4,5x", "45", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        PlataformaTeste p;
        QLineEdit campo;
        if (c.tipo == Decimal)
            FiltroTeclaDecimal::instalar(&campo, p);
        else
            FiltroTeclaInteiro::instalar(&campo, p);
        campo.show();
        QTest::keyClicks(&campo, QString::fromLatin1(c.digitado));
        EXPECT_EQ(campo.text(), QString::fromLatin1(c.texto));
        EXPECT_EQ(p.bipes(), c.bipes);
    }
}

// The filter must judge typed characters and let editing keys through. The steps build on one
// another, since each starts from the text and cursor the last one left.
TEST(ValidaTecla, TeclasDeEdicaoPassam) {
    PlataformaTeste p;
    QLineEdit campo;
    FiltroTeclaDecimal::instalar(&campo, p);
    campo.show();

    QTest::keyClicks(&campo, QStringLiteral("123"));
    QTest::keyClick(&campo, Qt::Key_Backspace);
    EXPECT_EQ(campo.text(), QStringLiteral("12"));
    // Puts the cursor between 1 and 2, so the point typed next, turned into a comma, gives "1,2".
    // This shows that the replacement enters at the cursor and not at the end.
    QTest::keyClick(&campo, Qt::Key_Left);
    QTest::keyClick(&campo, Qt::Key_Period);  // the key, with its text "."
    EXPECT_EQ(campo.text(), QStringLiteral("1,2"));
    // Delete takes away the "1" and leaves ",2": the filter looks at single keys and does not
    // require the whole text to be a number.
    QTest::keyClick(&campo, Qt::Key_Home);
    QTest::keyClick(&campo, Qt::Key_Delete);
    EXPECT_EQ(campo.text(), QStringLiteral(",2"));
    // A plain "a" would be refused with a beep, but with Control held it must reach the field. The
    // "7" then replaces the selection, which proves that the selection took place.
    QTest::keyClick(&campo, Qt::Key_A, Qt::ControlModifier);  // select all
    QTest::keyClicks(&campo, QStringLiteral("7"));
    EXPECT_EQ(campo.text(), QStringLiteral("7"));
    // None of these may change the text or count as a refused character; the beep count at the end
    // covers the whole sequence.
    QTest::keyClick(&campo, Qt::Key_Return);
    QTest::keyClick(&campo, Qt::Key_Escape);
    QTest::keyClick(&campo, Qt::Key_Shift);
    EXPECT_EQ(campo.text(), QStringLiteral("7"));
    EXPECT_EQ(p.bipes(), 0);
}

// ------------------------------------------------------------ CodificaSenha

// Passwords never reach the output: cases are named, values compared quietly.
TEST(CodificaSenha, Tabela) {
    struct Caso {
        const char* nome;
        QString texto;
        // Exactly "C" encodes. The other values tried here, "D", a lower-case "c" and an empty
        // text, decode.
        QString modo;
        int base;
        QString esperado;
    };
    // Each character moves by the base plus its position counted from 0. With base 5, "a" (97)
    // moves by 5 to "f" (102), "b" (98) by 6 to "h" (104), and so on to "f" (102), which moves by
    // 10 to "p" (112). The seventh character is dropped. Decoding subtracts the same amounts: code
    // 1 minus 5 is -4, which comes round to 251, "û".
    const Caso casos[] = {
        {"demo", QStringLiteral("1234"), QStringLiteral("C"), 5, QStringLiteral("68:<")},
        {"outra base", QStringLiteral("1234"), QStringLiteral("C"), 7, QStringLiteral("8:<>")},
        {"vazia", QString(), QStringLiteral("C"), 5, QString()},
        {"vazia decodificada", QString(), QStringLiteral("D"), 5, QString()},
        {"decodifica a demo", QStringLiteral("68:<"), QStringLiteral("D"), 5, QStringLiteral("1234")},
        {"modo minúsculo decodifica", QStringLiteral("1234"), QStringLiteral("c"), 5, QStringLiteral(",,,,")},
        {"modo vazio decodifica", QStringLiteral("68:<"), QString(), 5, QStringLiteral("1234")},
        {"sete caracteres ficam seis", QStringLiteral("abcdefg"), QStringLiteral("C"), 5, QStringLiteral("fhjlnp")},
        // 255 + 5 goes round 1..255 to 5, skipping 0.
        {"passa de 255", QStringLiteral("ÿ"), QStringLiteral("C"), 5, QString(QChar(5))},
        {"abaixo de 1", QString(QChar(1)), QStringLiteral("D"), 5, QStringLiteral("û")},
        // Windows-1252: "€" is 0x80; 0x85 is "…".
        {"código 1252", QStringLiteral("€"), QStringLiteral("C"), 5, QStringLiteral("…")},
        {"fora do 1252 conta como ?", QStringLiteral("ā"), QStringLiteral("C"), 5, QStringLiteral("D")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts when they differ.
        EXPECT_TRUE(CodificaSenha(c.texto, c.modo, c.base) == c.esperado);
    }
}

TEST(CodificaSenha, SeisCaracteresEIdaEVolta) {
    // The last entry uses 0x9D and 0x81, codes to which Windows-1252 assigns no character. They
    // must survive the trip as well, since coding can produce them from ordinary letters.
    const QString senhas[] = {QStringLiteral("senha"), QStringLiteral("abcdef"), QStringLiteral("ÇãoÿÀ€"),
                              QStringLiteral("Zz9~ ü"), QString(QChar(0xFB)) + QChar(0x9D) + QChar(0x81)};
    // From the smallest shift to nearly the full circle of 255 codes, so the wrap past 255 is met
    // as well as the plain addition.
    for (int base : {1, kBaseSenhaPadrao, 200, 254}) {
        for (const QString& s : senhas) {
            // Names the base and the length, enough to find the failing entry without showing it.
            SCOPED_TRACE(QStringLiteral("base %1, %2 caracteres").arg(base).arg(s.size()).toStdString());
            const QString codificada = CodificaSenha(s, QStringLiteral("C"), base);
            EXPECT_LE(codificada.size(), 6);
            // Codes run from 1 to 255, so a zero, which could end the text early in other
            // programs, must not appear.
            EXPECT_FALSE(codificada.contains(QChar(0)));
            EXPECT_TRUE(CodificaSenha(codificada, QStringLiteral("D"), base) == s.left(6));
            // A seventh character does not count.
            EXPECT_TRUE(CodificaSenha(s.leftJustified(6, QLatin1Char('x')) + QStringLiteral("7"), QStringLiteral("C"), base) ==
                        CodificaSenha(s.leftJustified(6, QLatin1Char('x')), QStringLiteral("C"), base));
        }
    }
}

// Ties the demo data to the routine. The base is left to its default here, so a change of that
// default without new demo rows shows up in this test.
TEST_F(BancoDemo, SenhasDaDemoSaoAsDeCodificaSenha) {
    db::Consulta q(conexao);
    q.setSql(QStringLiteral("select dsSenha from Senha where dsNome = 'ADM'"));
    q.abrir();
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(q.campo(QStringLiteral("dsSenha")).texto() == CodificaSenha(QStringLiteral("1234"), QStringLiteral("C")));
}

// ------------------------------------------------------------ small text routines

TEST(RotinasDeTexto, Tabela) {
    // The routines share one signature, so a pointer in the table picks the one to run, and the
    // name beside it serves the trace.
    struct Caso {
        QString (*rotina)(const QString&);
        const char* nome;
        const char* entrada;
        const char* saida;
    };
    // SomenteNumeroEVirgula also keeps the point, so "R$ 1.234,50 " becomes "1.234,50" with its
    // thousands separator. SomenteNumeros drops comma and point alike, and counts ASCII digits
    // alone as digits.
    const Caso casos[] = {
        {TrocaPontoPorVirgula, "TrocaPontoPorVirgula", "1.234.5", "1,234,5"},
        {TrocaPontoPorVirgula, "TrocaPontoPorVirgula", "12,50", "12,50"},
        {SomenteNumeroEVirgula, "SomenteNumeroEVirgula", "R$ 1.234,50 ", "1.234,50"},
        {SomenteNumeroEVirgula, "SomenteNumeroEVirgula", "abc", ""},
        {SomenteNumeros, "SomenteNumeros", "(79) 9 8888-7777", "79988887777"},
        {SomenteNumeros, "SomenteNumeros", "1,5 ٣", "15"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + " " + c.entrada);
        EXPECT_EQ(c.rotina(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida));
    }
}

// ------------------------------------------------------------ files

TEST(DataArquivo, ArquivoExistenteOuData1999) {
    teste::PastaTemporaria pasta;
    // The answer for a missing file, an empty path and a folder alike. Callers get a valid old
    // date instead of an error or an invalid one.
    const QDateTime fallback(QDate(1999, 1, 1), QTime(0, 0));
    EXPECT_EQ(DataArquivo(pasta.arquivo("nao-existe.exe")), fallback);
    EXPECT_EQ(DataArquivo(QString()), fallback);
    EXPECT_EQ(DataArquivo(pasta.caminho()), fallback);  // a folder is not a file

    const QString arquivo = pasta.arquivo("Brelmok.exe");
    escrever(arquivo, "MZ");
    const QDateTime quando(QDate(2023, 7, 14), QTime(9, 30, 15));
    QFile f(arquivo);
    // Setting a file time needs an open file. It is done after the content was written and closed,
    // because writing would set the modification time anew.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(DataArquivo(arquivo), quando);
}

// File name, section and key are matched without regard to case. The steps depend on their order:
// first an empty folder, then a file in capitals, then a write under the conventional name.
TEST(Ini, NomeDoArquivoSemCaixa) {
    teste::PastaTemporaria pasta;
    // No file: defaults, and the conventional name.
    EXPECT_EQ(LeIni(pasta.caminho(), "AJUSTE_IMP", "Mostra", "N"), QStringLiteral("N"));
    EXPECT_EQ(CaminhoVostrelIni(pasta.caminho()), pasta.arquivo("Vostrel.ini"));

    // Name, section and key all differ in case from what the calls below ask for, and the lines
    // end as on Windows.
    escrever(pasta.arquivo("VOSTREL.INI"), "[Ajuste_Imp]\r\nmostra=S\r\n");
    EXPECT_EQ(CaminhoVostrelIni(pasta.caminho()), pasta.arquivo("VOSTREL.INI"));
    EXPECT_EQ(LeIni(pasta.caminho(), "AJUSTE_IMP", "Mostra", "N"), QStringLiteral("S"));
    EXPECT_EQ(LeIni(pasta.caminho(), "AJUSTE_IMP", "Outra", "padrão"), QStringLiteral("padrão"));

    // The product search writes to "Vostrel.ini" in the folder: the same file.
    GravaIni("FormBuscaProduto", "RadioGroup1.ItemIndex", "1", pasta.arquivo("Vostrel.ini"));
    // On a file system that tells case apart, a write that took the name literally would leave a
    // second file here, and later reads could miss the new value.
    EXPECT_EQ(QDir(pasta.caminho()).entryList(QDir::Files), QStringList{"VOSTREL.INI"});
    // Read without a default, so the "1" can come only from the file. The next line shows that the
    // write kept the older section.
    EXPECT_EQ(LeIni(pasta.caminho(), "formbuscaproduto", "radiogroup1.itemindex"), QStringLiteral("1"));
    EXPECT_EQ(LeIni(pasta.caminho(), "AJUSTE_IMP", "Mostra"), QStringLiteral("S"));
}

TEST(ConfiguracaoEstacao, Tabela) {
    struct Caso {
        const char* nome;
        const char* arquivo;  // nullptr: no Vostrel.ini
        int base;
        QStringList excluidos;
    };
    // A base that is missing, not a number, 0 or 300 falls back to 5. The excluded names are split
    // at commas and trimmed, and empty ones dropped, so " CAIXA01 , ,GERENCIA" gives two names and
    // not three.
    const Caso casos[] = {
        {"sem arquivo", nullptr, 5, {}},
        {"sem chaves", "[BRELMOK]\nDriverOdbc=FreeTDS\n", 5, {}},
        {"valores", "[brelmok]\nbasesenha = 7\nComputadoresExcluidos= CAIXA01 , ,GERENCIA\n", 7, {"CAIXA01", "GERENCIA"}},
        {"base não numérica", "[BRELMOK]\nBaseSenha=abc\n", 5, {}},
        {"base zero", "[BRELMOK]\nBaseSenha=0\n", 5, {}},
        {"base grande demais", "[BRELMOK]\nBaseSenha=300\n", 5, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::PastaTemporaria pasta;
        if (c.arquivo) escrever(pasta.arquivo("Vostrel.ini"), c.arquivo);
        const ConfiguracaoEstacao e = ConfiguracaoEstacao::ler(pasta.caminho());
        EXPECT_EQ(e.baseSenha, c.base);
        EXPECT_EQ(e.computadoresExcluidos, c.excluidos);
    }

    ConfiguracaoEstacao e;
    e.computadoresExcluidos = {"CAIXA01", "GERENCIA"};
    // Whole names are compared: a prefix such as "CAIXA0" does not match, and neither does the
    // empty name of a station that could not be identified.
    EXPECT_TRUE(e.computadorExcluido("CAIXA01"));
    EXPECT_FALSE(e.computadorExcluido("caixa01"));  // exactly, case included
    EXPECT_FALSE(e.computadorExcluido("CAIXA0"));
    EXPECT_FALSE(e.computadorExcluido(QString()));
}

// ------------------------------------------------------------ rights

namespace {

// Ordered by nrTag so that, when there are more rows than the table holds, it is the highest
// options that are left out. WITH (NOLOCK) is SQL Server syntax, kept in the text although the
// fixture's database is SQLite.
const char* kSqlPermissoes =
    "select nrTag, dsIncluir, dsAlterar, dsExcluir, dsVisualizar, dsImprimir, dsBaixa from Permissao WITH (NOLOCK) "
    "where dsNome = :NOME order by nrTag";

struct CasoPermissao {
    const char* tag;
    const char* letra;
    const char* esperado;
};

void conferir(const TabelaPermissoes& tabela, const std::vector<CasoPermissao>& casos) {
    for (const CasoPermissao& c : casos) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.letra);
        // A new platform for each question, so the number of boxes belongs to that question alone.
        // A refusal must show exactly one box and a grant none.
        PlataformaTeste p;
        EXPECT_EQ(tabela.VerificaPermissao(QString::fromUtf8(c.tag), QString::fromUtf8(c.letra), p),
                  QString::fromUtf8(c.esperado));
        if (QString::fromUtf8(c.esperado) == "N") {
            ASSERT_EQ(p.caixas().size(), 1);
            EXPECT_EQ(p.caixas().at(0).texto, QStringLiteral("Acesso Negado!"));
            EXPECT_EQ(p.caixas().at(0).tipo, TipoMensagem::Informacao);
            EXPECT_EQ(p.caixas().at(0).botoes, QList<Botao>{Botao::Ok});
        } else {
            EXPECT_TRUE(p.caixas().isEmpty());
        }
        EXPECT_TRUE(p.falhas().isEmpty());
    }
}

}  // namespace

TEST_F(BancoDemo, VerificaPermissaoComAsLinhasDeMaria) {
    TabelaPermissoes tabela;
    db::Consulta q(conexao);
    q.setSql(QString::fromUtf8(kSqlPermissoes));
    q.parametro("NOME").setTexto("MARIA");
    EXPECT_EQ(tabela.preencher(q), 2);
    // MARIA: 611 with include, view, print (not change: she approves no adjustment); 25 with view only.
    conferir(tabela, {
                         {"611", "N", "S"},
                         {"611", "A", "N"},
                         {"611", "E", "N"},
                         {"611", "V", "S"},
                         {"611", "I", "S"},
                         {"611", "B", "N"},
                         {"611", "0", "S"},
                         {"25", "V", "S"},
                         {"25", "N", "N"},
                         {"25", "0", "S"},
                         {"621", "0", "N"},
                         {"621", "V", "N"},
                     });

    // A refill replaces everything: PEDRO has no rows.
    q.parametro("NOME").setTexto("PEDRO");
    // The same query with a new parameter value. Option 611, granted to MARIA above, must now be
    // refused, or one user would keep the rights of the one before.
    EXPECT_EQ(tabela.preencher(q), 0);
    conferir(tabela, {{"611", "N", "N"}, {"25", "0", "N"}});
}

TEST_F(BancoDemo, VerificaPermissaoComLinhasFeitasAMao) {
    // Option 700 twice, the include right only in the second row; 701 with a
    // lower-case "x"; 702 with nothing granted; 703 with a blank.
    executar(
        "insert into Permissao (dsNome, dsSenha, nrTag, dsIncluir, dsAlterar, dsExcluir, dsVisualizar, dsImprimir, dsBaixa) "
        "values ('TESTE', 'x', 700, null, 'X', null, null, null, null), ('TESTE', 'x', 700, 'X', null, null, null, null, null), "
        "('TESTE', 'x', 701, 'x', 'x', 'x', 'x', 'x', 'x'), ('TESTE', 'x', 702, null, null, null, null, null, null), "
        "('TESTE', 'x', 703, ' ', 'X ', null, null, null, null)");
    TabelaPermissoes tabela;
    db::Consulta q(conexao);
    q.setSql(QString::fromUtf8(kSqlPermissoes));
    q.parametro("NOME").setTexto("TESTE");
    // Rows are counted, not options: 700 comes twice and both entries are stored, since the right
    // may stand in either.
    EXPECT_EQ(tabela.preencher(q), 5);
    conferir(tabela, {
                         {"700", "N", "S"},  // "X" in any one entry
                         {"700", "A", "S"},
                         {"700", "E", "N"},
                         {"701", "N", "N"},  // case-sensitive
                         {"701", "0", "S"},
                         {"702", "0", "S"},  // "0": any row, whatever it holds
                         {"702", "B", "N"},
                         {"703", "N", "N"},
                         {"703", "A", "N"},  // exactly "X"
                         {"999", "0", "N"},  // option absent
                         {"700", "n", "N"},  // letters are exact too
                         {"700", "Z", "N"},  // unknown letter
                         {"700", "", "N"},
                         {"", "0", "N"},  // empty entries must not answer for an empty tag
                     });
}

TEST_F(BancoDemo, PermissoesAlemDe600SaoIgnoradas) {
    {
        // One transaction for the 601 inserts, committed in full before the block ends, so the
        // query below finds the rows in place.
        db::Transacao t(conexao);
        db::Consulta q(conexao);
        q.setSql("insert into Permissao (dsNome, dsSenha, nrTag, dsIncluir) values ('MUITAS', 'x', :TAG, 'X')");
        // 1001 to 1601 is 601 rows, one more than the table holds.
        for (int tag = 1001; tag <= 1601; ++tag) {
            q.parametro("TAG").setInteiro(tag);
            q.executar();
        }
        t.confirmar();
    }
    TabelaPermissoes tabela;
    db::Consulta q(conexao);
    q.setSql(QString::fromUtf8(kSqlPermissoes));
    q.parametro("NOME").setTexto("MUITAS");
    EXPECT_EQ(tabela.preencher(q), 600);
    // Entries count from 1, so entry 600 holds option 1001 + 599 = 1600. The row for 1601 is left
    // out without an error, and that option is then refused even for "0".
    EXPECT_EQ(tabela.entrada(600).nrTag, QStringLiteral("1600"));
    EXPECT_TRUE(tabela.concede("1001", "N"));
    EXPECT_TRUE(tabela.concede("1600", "N"));
    EXPECT_FALSE(tabela.concede("1601", "0"));
    // Valid positions are 1 to 600. Both neighbours must throw, so that a loop starting at 0 is
    // noticed at once.
    EXPECT_THROW(tabela.entrada(601), std::out_of_range);
    EXPECT_THROW(tabela.entrada(0), std::out_of_range);

    // After clearing, not even the question "0" finds a row, which shows that the tags go as well
    // as the rights.
    tabela.limpar();
    EXPECT_FALSE(tabela.concede("1001", "0"));
}

// Entries are filled by hand through the reference that entrada returns, without a query. The
// context carries the fixture's own platform, so the single box seen at the end comes from the
// refused "A" and not from the granted "N".
TEST_F(BancoDemo, VerificaPermissaoPeloContexto) {
    TabelaPermissoes tabela;
    tabela.entrada(1).nrTag = "611";
    tabela.entrada(1).dsIncluir = "X";
    Contexto ctx{conexao, plataforma, tabela, pasta.caminho()};
    EXPECT_EQ(VerificaPermissao(ctx, "611", "N"), QStringLiteral("S"));
    EXPECT_EQ(VerificaPermissao(ctx, "611", "A"), QStringLiteral("N"));
    EXPECT_EQ(plataforma.textos(), QStringList{"Acesso Negado!"});
}

// ------------------------------------------------------------ lists

TEST_F(BancoDemo, PreencheLista) {
    enum Controle { Combo, Lista, ListaMarcavel };
    struct Caso {
        const char* nome;
        Controle controle;
        const char* sql;
        // True when the query gave at least one row.
        bool resultado;
        QStringList itens;
    };
    const QStringList usuarios{"ADM", "ANA", "JOAO", "MARIA", "PEDRO"};
    // The first column supplies the items; the second column in the checkable case must not show
    // up in them. The number case shows that values which aren't text are converted.
    const Caso casos[] = {
        {"combo", Combo, "select dsnome from senha WITH (NOLOCK) order by dsnome ", true, usuarios},
        {"lista", Lista, "select dsnome from senha WITH (NOLOCK) order by dsnome ", true, usuarios},
        {"lista de marcar", ListaMarcavel, "select dsnome, cdPessoa from senha WITH (NOLOCK) order by dsnome ", true, usuarios},
        {"combo sem linhas", Combo, "select dsnome from senha WITH (NOLOCK) where dsnome = 'NINGUEM'", false, {}},
        {"lista sem linhas", Lista, "select dsnome from senha WITH (NOLOCK) where dsnome = 'NINGUEM'", false, {}},
        {"número como texto",
         Combo,
         "select cdPessoa * 10 from senha WITH (NOLOCK) order by 1",
         true,
         {"10", "20", "30", "40", "50"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QComboBox combo;
        QListWidget lista;
        // The cast gives both branches a common type, since a combo box and a list widget share no
        // pointer type the conditional could pick by itself.
        QWidget* w = c.controle == Combo ? static_cast<QWidget*>(&combo) : &lista;
        // Set before filling, because it is what makes the routine give each new item a check
        // state.
        if (c.controle == ListaMarcavel) lista.setProperty(kPropriedadeListaMarcavel, true);
        // Leftover items show that the old content goes away even when the query finds nothing.
        combo.addItems({"velho", "antigo"});
        lista.addItems({"velho"});

        db::Consulta q(conexao);
        q.setSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(PreencheLista(q, w), c.resultado);
        // The query is returned closed and with its text untouched, so the caller can run it
        // again.
        EXPECT_FALSE(q.ativa());
        EXPECT_EQ(q.sql(), QString::fromUtf8(c.sql));

        QStringList itens;
        if (c.controle == Combo) {
            for (int i = 0; i < combo.count(); ++i) itens << combo.itemText(i);
            // Qt selects the first item added to an empty combo box, so the routine has to take
            // the selection back. Otherwise the first user would look chosen.
            EXPECT_EQ(combo.currentIndex(), -1);
        } else {
            for (int i = 0; i < lista.count(); ++i) {
                itens << lista.item(i)->text();
                // A check box shows only for items that carry a check state.
                const QVariant marca = lista.item(i)->data(Qt::CheckStateRole);
                EXPECT_EQ(marca.isValid(), c.controle == ListaMarcavel);
                if (marca.isValid()) {
                    EXPECT_EQ(lista.item(i)->checkState(), Qt::Unchecked);
                    EXPECT_TRUE(lista.item(i)->flags() & Qt::ItemIsUserCheckable);
                }
            }
        }
        EXPECT_EQ(itens, c.itens);
    }
}

// One query object serves the whole test: its parameter must last through a second filling, and a
// database error must reach the caller instead of turning into an empty result.
TEST_F(BancoDemo, PreencheListaParametrosFicamEErroPassa) {
    QComboBox combo;
    db::Consulta q(conexao);
    q.setSql("select dsnome from senha WITH (NOLOCK) where dsnome <> :NOME order by dsnome");
    q.parametro("NOME").setTexto("ADM");
    EXPECT_TRUE(PreencheLista(q, &combo));
    // Five users in the demo less ADM.
    EXPECT_EQ(combo.count(), 4);
    // Filled again with the same query: the list is replaced, not appended to.
    EXPECT_TRUE(PreencheLista(q, &combo));
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("ANA"));

    q.setSql("select dsnome from TabelaQueNaoExiste");
    EXPECT_THROW(PreencheLista(q, &combo), db::ErroBanco);
    // The list stays empty after the error: the old names must not pass for the answer to a query
    // that failed.
    EXPECT_EQ(combo.count(), 0);

    // Anything else is not emptied, but the query still answers.
    QLineEdit outro("fica");
    // The result tells whether the query found rows, not whether a control was filled.
    q.setSql("select dsnome from senha WITH (NOLOCK)");
    EXPECT_TRUE(PreencheLista(q, &outro));
    EXPECT_EQ(outro.text(), QStringLiteral("fica"));
}

// ------------------------------------------------------------ server

TEST_F(BancoDemo, DataDoServidorENomeDaEmpresa) {
    const QString data = RetornaDataServidor(conexao);
    // Checks the form first. The pattern alone would accept 99/99/2024, so the text is then parsed
    // into a real date.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")).match(data).hasMatch()) << data.toStdString();
    const QDate dia = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
    ASSERT_TRUE(dia.isValid());
    // One day of tolerance, because the server's clock may run in another time zone and midnight
    // may fall between the two readings.
    EXPECT_LE(qAbs(dia.daysTo(QDate::currentDate())), 1);

    EXPECT_EQ(NomeEmpresa(conexao), QStringLiteral("Mercado Modelo Ltda"));
}

// ------------------------------------------------------------ promotions

namespace {

// Defaults double as the result for a product without a promotion: the flag is then empty, which
// matches neither "S" nor "N" in the tests.
struct Promocao {
    QString flag;
    QDate inicio;
    QDate fim;
    double preco = 0;
    double atacado = 0;
    // Read from the fields themselves, and true only when both are null, since an invalid QDate
    // alone would not tell null from text that can't be read as a date.
    bool datasNulas = false;
};

Promocao lerPromocao(db::Conexao& c, int produto) {
    db::Consulta q(c);
    q.setSql("select dsPromocao, dtInicio, dtFim, vlPreco, vlAtacado from ItePromocao where cdProduto = :CD");
    q.parametro("CD").setInteiro(produto);
    q.abrir();
    Promocao p;
    if (q.eof()) return p;
    p.flag = q.campo("dsPromocao").texto();
    p.inicio = q.campo("dtInicio").data();
    p.fim = q.campo("dtFim").data();
    p.preco = q.campo("vlPreco").real();
    p.atacado = q.campo("vlAtacado").real();
    p.datasNulas = q.campo("dtInicio").nulo() && q.campo("dtFim").nulo();
    return p;
}

}  // namespace

TEST_F(BancoDemo, AtualizaPromocoesNoUltimoDiaENoSeguinte) {
    // Demo: 1 in force (ends in 4 days); 3 flagged but ended yesterday;
    // 6 not yet flagged, covering today.
    const Promocao antes = lerPromocao(conexao, 1);
    // The demo's own state is asserted first, so a change in the demo data fails here rather than
    // looking like an error in the routine.
    ASSERT_EQ(antes.flag, QStringLiteral("S"));
    ASSERT_TRUE(antes.fim.isValid());
    ASSERT_GT(antes.preco, 0);
    ASSERT_EQ(lerPromocao(conexao, 6).flag, QStringLiteral("N"));

    // On its last day it stays on; the one that covers the day is switched on;
    // the one that ended is switched off.
    EXPECT_TRUE(AtualizaPromocoes(conexao, antes.fim));
    Promocao p = lerPromocao(conexao, 1);
    EXPECT_EQ(p.flag, QStringLiteral("S"));
    EXPECT_EQ(p.fim, antes.fim);
    EXPECT_EQ(p.preco, antes.preco);
    EXPECT_EQ(p.atacado, antes.atacado);
    EXPECT_EQ(lerPromocao(conexao, 6).flag, QStringLiteral("S"));
    // Product 3 loses its dates and price together with the flag, although its period had ended
    // before this call.
    p = lerPromocao(conexao, 3);
    EXPECT_EQ(p.flag, QStringLiteral("N"));
    EXPECT_TRUE(p.datasNulas);
    EXPECT_EQ(p.preco, 0);

    // The next day it is off, its period and prices cleared.
    EXPECT_TRUE(AtualizaPromocoes(conexao, antes.fim.addDays(1)));
    p = lerPromocao(conexao, 1);
    EXPECT_EQ(p.flag, QStringLiteral("N"));
    EXPECT_TRUE(p.datasNulas);
    EXPECT_EQ(p.preco, 0);
    EXPECT_EQ(p.atacado, 0);
    // Both calls above must have closed their transaction; one left open would hold back the work
    // that follows on the same connection.
    EXPECT_FALSE(conexao.emTransacao());
}

// The routine updates in several statements inside a transaction. A trigger makes a later one
// fail, and the earlier ones must be undone: the failure is reported as false, not as an
// exception.
TEST_F(BancoDemo, AtualizaPromocoesDesfazTudoQuandoFalha) {
    // The second statement fails after the first has switched 6 on.
    executar(
        "CREATE TRIGGER falhaPromocao BEFORE UPDATE OF vlAtacado ON ItePromocao "
        "BEGIN SELECT RAISE(ABORT, 'falha provocada'); END");
    // The first day of product 6's period, so the switching on is due whatever the date on which
    // the test runs.
    const QDate hoje = lerPromocao(conexao, 6).inicio;
    ASSERT_TRUE(hoje.isValid());

    // Starts as true, so the false expected below has to come from the routine and not from the
    // initial value.
    bool resultado = true;
    EXPECT_NO_THROW(resultado = AtualizaPromocoes(conexao, hoje));
    EXPECT_FALSE(resultado);
    EXPECT_FALSE(conexao.emTransacao());
    EXPECT_EQ(lerPromocao(conexao, 6).flag, QStringLiteral("N"));  // rolled back
    // Still flagged, as in the demo: the expired promotion was not switched off by half of the
    // work.
    EXPECT_EQ(lerPromocao(conexao, 3).flag, QStringLiteral("S"));

    // The connection is usable afterwards.
    executar("DROP TRIGGER falhaPromocao");
    // The same day again without the trigger. Both changes now take place, which shows that the
    // trigger alone caused the failure and that the rollback left nothing in the way.
    EXPECT_TRUE(AtualizaPromocoes(conexao, hoje));
    EXPECT_EQ(lerPromocao(conexao, 6).flag, QStringLiteral("S"));
    EXPECT_EQ(lerPromocao(conexao, 3).flag, QStringLiteral("N"));
}

// ------------------------------------------------------------ grid

TEST(LimpaStringGrid, FicaOCabecalhoEUmaLinhaVazia) {
    // Starts with more rows than may remain, each cell filled, so both the removal of rows and the
    // emptying of the last one are put to the test.
    QTableWidget grade(5, 3);
    grade.setHorizontalHeaderLabels({"Código", "Descrição", "Quantidade"});
    for (int l = 0; l < 5; ++l)
        for (int c = 0; c < 3; ++c) grade.setItem(l, c, new QTableWidgetItem(QStringLiteral("%1.%2").arg(l).arg(c)));
    LimpaStringGrid(&grade);
    // Column titles are kept apart from the rows in a QTableWidget, so the one remaining row is an
    // empty data row and not the header.
    EXPECT_EQ(grade.rowCount(), 1);
    EXPECT_EQ(grade.columnCount(), 3);
    EXPECT_EQ(grade.horizontalHeaderItem(1)->text(), QStringLiteral("Descrição"));
    // A cell without an item gives null. An item with empty text would fail here, so the cell must
    // be cleared and not just blanked.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(grade.item(0, c), nullptr);
}
