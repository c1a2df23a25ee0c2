// The "Gerar Texto" export: the statement, the lines read over both SQLite
// paths (Qt's driver and ODBC) compared byte for byte with the file, the
// number texts, the file writing and the options dialog.
#include "textfiles/exportacaotexto.h"
#include "textfiles/frmopcoesgerartexto.h"
#include "common/grupoopcoes.h"
#include "banco_demo_teste.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <optional>
#include <memory>

namespace brelmok::teste {
namespace {

using adjust::OpcoesExportacao;

// Literals are read as UTF-8 so that accents, "€" and the emoji reach the code as real characters;
// the tests of bytes and titles depend on it.
QString S(const char* t) { return QString::fromUtf8(t); }

// Sets the three choices that most cases vary. The other fields keep their defaults, so an option
// added to OpcoesExportacao takes its default in each case built here.
OpcoesExportacao op(int todosAtivosInativos, bool somenteComCodigoDeBarras, bool comReferencia) {
    OpcoesExportacao o;
    o.todosAtivosInativos = todosAtivosInativos;
    o.somenteComCodigoDeBarras = somenteComCodigoDeBarras;
    o.comReferencia = comReferencia;
    return o;
}

// The statement comes back as a list of lines, and whole lists are compared: a filter in the wrong
// place, a missing one or an extra one fails as surely as a wrong word.
TEST(SqlExportacao, LinhasExatasPorOpcao) {
    // The runs of 6, 26 and 69 blanks are part of the expected text. Tidying the spaces in the
    // statement breaks this test even though the database would read the same query.
    const QString primeira = S("select p.cdproduto, p.cdFabricante, p.nmProduto, pe.nmPessoa fornecedor,") +
                             QString(6, ' ') + S("p.nrqtdReal, p.vlPreco, p.dsReferencia,P.CDCODIGODIC") +
                             QString(26, ' ') +
                             S("from produto p with (nolock) inner join pessoa pe on p.cdpessoa = pe.cdpessoa where 1=1") +
                             QString(69, ' ');
    // This filter drops NULL barcodes as well as empty ones, because in SQL a comparison with NULL
    // is not true. When both filters are chosen it comes before the one on dsAtivo.
    const QString codigo = S("and cdFabricante <> ''  ");
    const QString ativos = S("and p.dsAtivo = 'S' ");
    const QString inativos = S("and p.dsAtivo = 'N' ");
    struct Caso {
        OpcoesExportacao o;
        QStringList esperado;
    } casos[] = {
        {op(0, false, true), {primeira}},
        {op(0, false, false), {primeira}},  // the references change the lines, not the statement
        {op(1, false, true), {primeira, ativos}},
        {op(2, false, true), {primeira, inativos}},
        {op(0, true, true), {primeira, codigo}},
        {op(2, true, false), {primeira, codigo, inativos}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the three printed
    // options tell which case it was.
    for (const Caso& c : casos)
        EXPECT_EQ(adjust::sqlExportacao(c.o), c.esperado)
            << c.o.todosAtivosInativos << " " << c.o.somenteComCodigoDeBarras << " " << c.o.comReferencia;
}

// Pins two number formats side by side. The general one keeps 15 significant digits and turns to
// an exponent for very large or small values; the price one rounds to four decimals and has no
// exponent. So 1.23456 stays "1,23456" in the first and becomes "1,2346" in the second, while
// 1234567890123456 loses its last digit only in the first.
TEST(TextoNumero, GeralEPreco) {
    struct Caso {
        double v;
        const char* geral;
        const char* preco;
    } casos[] = {
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {12, "12", "12"},
        {9.90, "9,9", "9,9"},
        {2.5, "2,5", "2,5"},
        {0.001, "0,001", "0,001"},
        {-3.75, "-3,75", "-3,75"},
        {1234567.5, "1234567,5", "1234567,5"},  // no thousands separator
        {1.23456, "1,23456", "1,2346"},
        {0.00005, "5E-5", "0,0001"},
        {0.00001, "1E-5", "0"},
        {-0.00001, "-1E-5", "0"},  // rounds to zero: no sign left
        {0.0001, "0,0001", "0,0001"},
        {1e20, "1E20", "100000000000000000000"},
        {1.5e-7, "1,5E-7", "0"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890123456.0, "1,23456789012346E15", "1234567890123456"},
        {0.1 + 0.2, "0,3", "0,3"},  // 15 significant digits hide the binary tail
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(adjust::textoNumeroGeral(c.v), S(c.geral)) << c.v;
        EXPECT_EQ(adjust::textoPreco(c.v), S(c.preco)) << c.v;
    }
}

// Every line ends in CR LF, the last one included. That is why no lines give no bytes, while one
// empty line gives the two bytes of its terminator.
TEST(BytesArquivo, Windows1252ComCrLf) {
    EXPECT_TRUE(adjust::bytesArquivoExportacao({}).isEmpty());
    EXPECT_EQ(adjust::bytesArquivoExportacao({S("")}), QByteArray("\r\n"));
    // Latin-1 letters, the code page's own 0x80..0x9F and what it lacks.
    EXPECT_EQ(adjust::bytesArquivoExportacao({S("Ação €"), S("“x” – ŷ 中")}),
              QByteArray("A\xE7\xE3o \x80\r\n\x93x\x94 \x96 ? ?\r\n"));
    // A character beyond 16 bits is one "?", not one per half.
    EXPECT_EQ(adjust::bytesArquivoExportacao({S("a😀b")}), QByteArray("a?b\r\n"));
}

// ------------------------------------------------------------ the lines from the database

enum class Via { QtSqlite, OdbcSqlite };

// Each test of this fixture runs once per Via over the same rows, so a difference between the two
// drivers in how they hand over NULL, numbers or accents shows up as a byte difference.
class Exportacao : public BancoDemoTeste, public testing::WithParamInterface<Via> {
protected:
    // The base must run first, since it provides the open connection used here. The rows go in
    // before the ODBC connection is opened on the same database file.
    void SetUp() override {
        BancoDemoTeste::SetUp();
        executar(S("delete from Produto"));
        // Suppliers 1 and 2 are put back with known names. 99 is not, which leaves product 13
        // pointing at nobody, so the inner join drops it.
        executar(S("delete from Pessoa where cdPessoa in (1, 2, 99)"));
        executar(S("insert into Pessoa (cdPessoa, nmPessoa) values (1, 'Fornecedor Ágil'), (2, 'Distribuidora')"));
        // Values follow the column order of the insert below. Each row carries its own edge: 11
        // has the separator inside its name and an empty barcode, 12 has a NULL barcode, outer
        // blanks and a price of five decimals, 14 has NULL amounts and a NULL dsAtivo.
        const char* produtos[] = {
            "(10, '7891000100103', 'Caçarola €', 12, 9.90, 'REF-1', 'DIC1', 'S', 1)",
            "(11, '', 'Tubo 1|2 pol', 2.5, 12, 'R2', NULL, 'N', 1)",
            "(12, NULL, ' Espaço ', -3, 1.23456, NULL, NULL, 'X', 2)",
            "(13, '789', 'Sem fornecedor', 1, 1, 'R4', 'D4', 'S', 99)",  // no Pessoa row: never exported
            "(14, '0001', 'Nulo ativo', NULL, NULL, '', 'D5', NULL, 2)",
            "(15, '55', 'Inativo', 0.001, 0.5, 'RN', 'DN', 'N', 2)",
        };
        for (const char* p : produtos)
            executar(S("insert into Produto (cdProduto, cdFabricante, nmProduto, nrQtdReal, vlPreco, dsReferencia, "
                       "CDCODIGODIC, dsAtivo, cdPessoa) values ") + S(p));
        if (GetParam() == Via::OdbcSqlite) {
            // Takes everything after "Data Source=", so that string must end with the file's path:
            // a setting added behind it would end up in the ODBC path.
            const QString arquivo = conexao.stringConexao().section(S("Data Source="), 1);
            odbc = std::make_unique<db::Conexao>();
            odbc->setStringConexao(S("Provider=MSDASQL;Driver=SQLite3;Database=") + arquivo);
            odbc->abrir();
        }
    }
    // Tests read through this, so the same body serves both paths; the ODBC connection wins
    // whenever SetUp opened one.
    db::Conexao& banco() { return odbc ? *odbc : conexao; }
    // Joins the two steps, reading the lines and encoding them, so that the expectations can be
    // written as the file's own bytes.
    QByteArray exportar(const OpcoesExportacao& o) {
        return adjust::bytesArquivoExportacao(adjust::gerarLinhasExportacao(banco(), o));
    }

    // Null on the Qt path. As a member of the derived class it is destroyed before the members of
    // the base, so this second connection goes before the first.
    std::unique_ptr<db::Conexao> odbc;
};

// Each product's line, with references ('r') and without.
struct Linha {
    // Without references a line ends at the price; with them two more fields follow, dsReferencia
    // and CDCODIGODIC.
    QByteArray r, semRef;
};
// The literal is cut after \xE7 because a hexadecimal escape takes every hex digit that follows:
// the "a" of "arola" would be read as part of the number.
const Linha k10{"10|7891000100103|Ca\xE7" "arola \x80|Fornecedor \xC1gil|12|9,9|REF-1|DIC1",
                "10|7891000100103|Ca\xE7" "arola \x80|Fornecedor \xC1gil|12|9,9"};
// The "|" inside the name is written as it is, neither escaped nor quoted. The NULL CDCODIGODIC
// still gets its separator, hence the "|" at the end.
const Linha k11{"11||Tubo 1|2 pol|Fornecedor \xC1gil|2,5|12|R2|", "11||Tubo 1|2 pol|Fornecedor \xC1gil|2,5|12"};
// The blanks around the name survive, the NULL barcode is an empty field, and the price 1.23456 is
// rounded to "1,2346".
const Linha k12{"12|| Espa\xE7o |Distribuidora|-3|1,2346||", "12|| Espa\xE7o |Distribuidora|-3|1,2346"};
// NULL amounts come out as empty fields, not as "0". With references the four bars after the
// supplier enclose the missing quantity, price and reference, and D5 follows.
const Linha k14{"14|0001|Nulo ativo|Distribuidora||||D5", "14|0001|Nulo ativo|Distribuidora||"};
const Linha k15{"15|55|Inativo|Distribuidora|0,001|0,5|RN|DN", "15|55|Inativo|Distribuidora|0,001|0,5"};

// Builds the expected file from the chosen lines in the order given, so the comparison also covers
// the order of the rows.
QByteArray arquivo(std::initializer_list<const Linha*> linhas, bool comReferencia) {
    QByteArray b;
    for (const Linha* l : linhas) b += (comReferencia ? l->r : l->semRef) + "\r\n";
    return b;
}

TEST_P(Exportacao, ArquivoPorOpcao) {
    struct Caso {
        const char* nome;
        OpcoesExportacao o;
        // The arrays behind these lists live as long as casos, which is initialised as an
        // aggregate. A Caso copied out of it would keep pointing at the original arrays, so the
        // loop takes each one by reference.
        std::initializer_list<const Linha*> linhas;
    } casos[] = {
        {"todos", op(0, false, true), {&k10, &k11, &k12, &k14, &k15}},
        {"todos sem referencias", op(0, false, false), {&k10, &k11, &k12, &k14, &k15}},
        // 'X' and NULL are neither active nor inactive.
        {"ativos", op(1, false, true), {&k10}},
        {"inativos", op(2, false, false), {&k11, &k15}},
        // Empty and NULL barcodes stay out.
        {"com codigo de barras", op(0, true, true), {&k10, &k14, &k15}},
        {"inativos com codigo de barras", op(2, true, true), {&k15}},
    };
    for (const Caso& c : casos) EXPECT_EQ(exportar(c.o), arquivo(c.linhas, c.o.comReferencia)) << c.nome;
}

// With no products the export has no header or lone line end to write: the result is zero bytes.
TEST_P(Exportacao, SemProdutosArquivoVazio) {
    executar(S("delete from Produto"));
    EXPECT_TRUE(exportar({}).isEmpty());
}

TEST_P(Exportacao, ProgressoAteOTotal) {
    executar(S("delete from Produto"));
    // Makes products 1 to 600 with only a code, a name and a supplier; the columns not listed play
    // the part of missing data in the line checked below.
    executar(S("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
               "insert into Produto (cdProduto, nmProduto, cdPessoa) select i, 'P' || i, 1 from n"));
    QList<std::pair<int, int>> chamadas;
    const QStringList linhas =
        adjust::gerarLinhasExportacao(banco(), {}, [&](int feitas, int total) { chamadas.append({feitas, total}); });
    EXPECT_EQ(linhas.size(), 600);
    // value() gives an empty string if the list is short, so a wrong count fails here instead of
    // stopping the program. The four bars at the end stand for empty quantity, price, reference
    // and CDCODIGODIC.
    EXPECT_EQ(linhas.value(599), S("600||P600|Fornecedor Ágil||||"));
    // Progress is told at zero, after each 256 rows and at the end: 600 rows give 256 and 512,
    // then a last call at 600, which is no multiple of 256.
    const QList<std::pair<int, int>> esperadas{{0, 600}, {256, 600}, {512, 600}, {600, 600}};
    EXPECT_EQ(chamadas, esperadas);
}

// The file replaces the one that was there only when complete. Cut short by
// a cancel, a database failure or a folder that cannot take it, the file
// that was there stays whole and nothing else is left. 600 rows of a
// kilobyte run past the write buffer: the complete file is written in
// pieces, and the failure at the 500th row comes after part of it was.
TEST_P(Exportacao, ArquivoSubstituidoSoQuandoCompleto) {
    executar(S("delete from Produto"));
    // hex() of 500 zero bytes gives 1000 digits, which makes the kilobyte in each name. The
    // accents at the end also send every row through the code page conversion.
    executar(S("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
               "insert into Produto (cdProduto, nmProduto, cdPessoa) "
               "select i, 'P' || i || substr(hex(zeroblob(500)), 1, 1000) || ' Ação', 1 from n"));
    // abs() of the smallest integer is an error SQLite raises while stepping.
    auto falharNo500 = [this] {
        // A view takes the table's name, so the export runs its usual statement and meets the
        // error in the data.
        executar(S("alter table Produto rename to ProdutoReal"));
        // The smallest 64-bit integer is reached in two steps because 9223372036854775808 does not
        // fit an integer literal. The cdProduto * 0 ties the value to the row; the other 599 names
        // pass through unchanged.
        executar(S("create view Produto as select cdProduto, cdFabricante, case when cdProduto = 500 then "
                   "abs(cdProduto * 0 - 9223372036854775807 - 1) else nmProduto end nmProduto, nrQtdReal, vlPreco, "
                   "dsReferencia, CDCODIGODIC, dsAtivo, cdPessoa from ProdutoReal"));
    };
    // The view has to go first: the table cannot take its name back while the view holds it.
    auto voltar = [this] {
        executar(S("drop view Produto"));
        executar(S("alter table ProdutoReal rename to Produto"));
    };
    enum class Fim { Completa, Cancelada, ErroBanco, ErroArquivo };
    struct Caso {
        const char* nome;
        bool anterior;  // a file from an earlier export is there
        const char* arquivo;
        Fim fim;
        // With 256 the call at 0 rows is answered "go on" and the one at 256 "stop"; with 0 the
        // very first call already stops the export. The values must be ones at which progress is
        // called.
        int paraEm = 0;  // the progress answers "cancel" from these many rows on
        bool falhaDoBanco = false;
    } casos[] = {
        {"completa", true, "etiquetas.txt", Fim::Completa},
        {"cancelada sem arquivo anterior", false, "etiquetas.txt", Fim::Cancelada, 256},
        {"cancelada no inicio", true, "etiquetas.txt", Fim::Cancelada, 0},
        {"cancelada no meio", true, "etiquetas.txt", Fim::Cancelada, 512},
        {"falha do banco no meio", true, "etiquetas.txt", Fim::ErroBanco, 0, true},
        {"pasta inexistente", false, "nao existe/etiquetas.txt", Fim::ErroArquivo},
    };
    for (const Caso& c : casos) {
        // A new folder for each case, so the listing further down shows only what this case left.
        PastaTemporaria saida;
        const QString caminho = saida.arquivo(S(c.arquivo));
        const QByteArray anterior = "1|anterior\r\n";
        if (c.anterior) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(anterior);
        }
        if (c.falhaDoBanco) falharNo500();
        // Stays at -1 if progress was never called, which tells that apart from a call with 0
        // rows.
        int maisFeitas = -1;
        auto progresso = [&](int feitas, int) {
            maisFeitas = std::max(maisFeitas, feitas);
            return c.fim != Fim::Cancelada || feitas < c.paraEm;
        };
        // The earlier content is what must be found afterwards, unless the export completes and
        // replaces this value.
        QByteArray esperado = anterior;
        try {
            // Three endings: a count when the file is complete, no value when the progress
            // answered false, an exception when the database or the file fails.
            const std::optional<int> escritas = adjust::exportarArquivo(banco(), {}, caminho, -1, progresso);
            if (c.fim == Fim::Completa) {
                const QStringList linhas = adjust::gerarLinhasExportacao(banco(), {});
                EXPECT_EQ(escritas, std::optional<int>(600)) << c.nome;
                EXPECT_EQ(linhas.size(), 600) << c.nome;
                esperado = adjust::bytesArquivoExportacao(linhas);
            } else {
                // Also catches a case that should have thrown and did not: its Fim is not
                // Cancelada, so the message shows how many lines were written instead.
                EXPECT_EQ(c.fim, Fim::Cancelada) << c.nome << ": ended with " << escritas.value_or(-1) << " lines";
                EXPECT_FALSE(escritas.has_value()) << c.nome;
                // The highest count seen equals the point of refusal, so the export did not read
                // on to another progress call after being told to stop.
                EXPECT_EQ(maisFeitas, c.paraEm) << c.nome;
            }
        } catch (const db::ErroBanco& e) {
            EXPECT_EQ(c.fim, Fim::ErroBanco) << c.nome << ": " << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().contains(S("integer overflow"))) << e.mensagem().toStdString();
            // The SQLite ODBC driver steps through the whole result when the
            // statement executes: there the failure comes before any row.
            if (GetParam() == Via::QtSqlite) {
                // Row 500 lies between the progress calls at 256 and 512, so 256 is the last count
                // heard before the error.
                EXPECT_EQ(maisFeitas, 256) << c.nome << ": the failure came before any row";
            }
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.fim, Fim::ErroArquivo) << c.nome << ": " << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(S("Não foi possível gravar o arquivo ") + caminho + S(": ")))
                << e.what();
        }
        // Both handlers fall through to here, so the real table is back before the next case,
        // whatever the ending. Otherwise that case would read the failing view.
        if (c.falhaDoBanco) voltar();
        // Hidden files are listed too, so that a temporary file left behind under any name fails
        // the test.
        EXPECT_EQ(QDir(saida.caminho()).entryList(QDir::Files | QDir::Hidden),
                  c.anterior ? QStringList{S("etiquetas.txt")} : QStringList{})
            << c.nome;
        if (c.anterior) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), esperado) << c.nome;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, Exportacao, testing::Values(Via::QtSqlite, Via::OdbcSqlite),
                         [](const testing::TestParamInfo<Via>& i) {
                             // The names become part of the test names, so they must differ from
                             // each other and use only letters, digits or underscores.
                             return i.param == Via::QtSqlite ? "QtSqlite" : "OdbcSqlite";
                         });

// ------------------------------------------------------------ the file written as it is read

class ArquivoDemo : public BancoDemoTeste, public testing::WithParamInterface<Via> {
protected:
    // The base opens the first connection, whose string then supplies the file for the ODBC one;
    // the order cannot be turned round.
    void SetUp() override {
        BancoDemoTeste::SetUp();
        if (GetParam() == Via::OdbcSqlite) {
            odbc = std::make_unique<db::Conexao>();
            odbc->setStringConexao(S("Provider=MSDASQL;Driver=SQLite3;Database=") +
                                   conexao.stringConexao().section(S("Data Source="), 1));
            odbc->abrir();
        }
    }
    db::Conexao& banco() { return odbc ? *odbc : conexao; }
    std::unique_ptr<db::Conexao> odbc;
};

// The file written row by row holds the bytes of the lines read whole, for
// every choice; the count before it gives the progress its total.
TEST_P(ArquivoDemo, MesmosBytesQueAsLinhasLidasInteiras) {
    std::vector<qint64> lista;  // three statements of codes, most of them no product
    for (qint64 c = 1200; c >= 1; --c) lista.push_back(c);
    // The list names products that yield no line, so the count announced to the progress has to
    // come from the rows the export can really write and not from the length of the list.
    const std::vector<qint64> poucos{21, 1, 56, 9999, 3};  // 56 has no supplier
    struct Caso {
        const char* nome;
        OpcoesExportacao o;
    } casos[] = {
        {"todos", op(0, false, true)},
        {"ativos", op(1, false, true)},
        {"inativos", op(2, false, true)},
        {"com codigo de barras", op(0, true, true)},
        {"sem referencias", op(0, false, false)},
        {"inativos com codigo sem referencias", op(2, true, false)},
        {"lista de produtos", {0, false, true, lista}},
        {"lista curta em contagem cega", {0, false, true, poucos, true}},
        {"contagem cega sem referencias", {0, false, false, lista, true}},
    };
    PastaTemporaria saida;
    const QString caminho = saida.arquivo(S("produtos.txt"));  // each case replaces the one before
    for (const Caso& c : casos) {
        // The lines read whole serve as the reference here; their own content is checked against
        // fixed bytes in the Exportacao tests.
        const QStringList linhas = adjust::gerarLinhasExportacao(banco(), c.o);
        // Two empty results would match and prove nothing, so each choice must find at least one
        // product in the demo data.
        ASSERT_FALSE(linhas.isEmpty()) << c.nome;
        QList<std::pair<int, int>> chamadas;
        const std::optional<int> escritas = adjust::exportarArquivo(banco(), c.o, caminho, -1, [&](int feitas, int total) {
            chamadas.append({feitas, total});
            return true;
        });
        EXPECT_EQ(escritas, std::optional<int>(int(linhas.size()))) << c.nome;
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), adjust::bytesArquivoExportacao(linhas)) << c.nome;
        const int n = int(linhas.size());
        // The total is right from the first call, before any row is written, and the last call
        // reports all of them.
        EXPECT_EQ(chamadas.front(), std::pair(0, n)) << c.nome;
        EXPECT_EQ(chamadas.back(), std::pair(n, n)) << c.nome;
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, ArquivoDemo, testing::Values(Via::QtSqlite, Via::OdbcSqlite),
                         [](const testing::TestParamInfo<Via>& i) {
                             return i.param == Via::QtSqlite ? "QtSqlite" : "OdbcSqlite";
                         });

// ------------------------------------------------------------ the file

TEST(GravarArquivo, SubstituiArquivoMaiorPorInteiro) {
    PastaTemporaria pasta;
    const QString caminho = pasta.arquivo(S("etiquetas.txt"));
    {
        // The inner block closes the file, so its 5000 bytes are on disk before the export
        // replaces them. Were the old file only overwritten from its start, 4995 of them would
        // remain behind the new five.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    adjust::gravarArquivoExportacao(caminho, "1|2\r\n");
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1|2\r\n"));
}

TEST(GravarArquivo, PastaInexistenteExplicaOMotivo) {
    PastaTemporaria pasta;
    const QString caminho = pasta.arquivo(S("nao existe/etiquetas.txt"));
    try {
        adjust::gravarArquivoExportacao(caminho, "1\r\n");
        // Reached only if the call returned normally; without it a missing exception would let the
        // test pass.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const QString t = QString::fromUtf8(e.what());
        EXPECT_TRUE(t.startsWith(S("Não foi possível gravar o arquivo ") + caminho + S(": "))) << t.toStdString();
        // At least four characters must follow the prefix, so an empty or token reason after the
        // colon is not enough.
        EXPECT_GT(t.size(), (S("Não foi possível gravar o arquivo ") + caminho + S(": ")).size() + 3) << t.toStdString();
    }
    EXPECT_FALSE(QFile::exists(caminho));
}

// ------------------------------------------------------------ the options dialog

struct Valores {
    // Each value differs from what the dialog starts with (0, false, true), so a dialog that took
    // its state from them would show it at once.
    int todos = -7;  // the dialog must not read them
    bool somente = true;
    bool comRef = false;
};

TEST(OpcoesGerarTexto, ControlesTextosEPadroes) {
    QWidget dono;
    Valores v;
    adjust::TformOpcoesGerarTexto f(&dono, v.todos, v.somente, v.comRef);
    EXPECT_EQ(f.objectName(), S("formOpcoesGerarTexto"));
    EXPECT_EQ(f.windowTitle(), S("Opções"));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed border";

    auto* grupo = f.findChild<QGroupBox*>(S("GroupBox1"));
    auto* rg = f.findChild<common::GrupoOpcoes*>(S("rgAtivos"));
    auto* codigo = f.findChild<QCheckBox*>(S("chkComCodigoBarras"));
    auto* referencia = f.findChild<QCheckBox*>(S("chkbxReferencia"));
    auto* ok = f.findChild<QPushButton*>(S("Button1"));
    // Stops the test here if a control is missing or renamed, since the lines below use all five
    // pointers.
    ASSERT_TRUE(grupo && rg && codigo && referencia && ok);
    EXPECT_EQ(grupo->title(), S("Produtos"));
    EXPECT_TRUE(grupo->isAncestorOf(rg) && grupo->isAncestorOf(codigo) && grupo->isAncestorOf(referencia));
    EXPECT_FALSE(grupo->isAncestorOf(ok));
    ASSERT_EQ(rg->quantidade(), 3);
    EXPECT_EQ(rg->textoItem(0), S("Todos"));
    EXPECT_EQ(rg->textoItem(1), S("Somente os ativos"));
    EXPECT_EQ(rg->textoItem(2), S("Somente os não ativos"));
    EXPECT_EQ(rg->itemIndex(), 0);
    EXPECT_EQ(codigo->text(), S("Somente produtos que possuem código de barras"));
    EXPECT_FALSE(codigo->isChecked());
    EXPECT_EQ(referencia->text(), S("Imprimir com as referências"));
    EXPECT_TRUE(referencia->isChecked());
    EXPECT_EQ(ok->text(), S("Ok"));
    EXPECT_TRUE(ok->isDefault());

    // Centred on the owner; tab order: the chosen radio button, the two boxes, Ok.
    dono.setGeometry(300, 200, 900, 700);
    dono.show();
    f.show();
    // The frame's position is reliable only once the window is on screen, and the focus checks
    // need it there too.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Two pixels of slack in all, for the rounding when a width or height is odd.
    EXPECT_LE((f.frameGeometry().center() - dono.frameGeometry().center()).manhattanLength(), 2);
    QStringList ordem;
    QWidget* w = rg->item(0);
    w->setFocus();
    // Each turn notes who has the focus and then sends Tab to that same widget, so the list is the
    // path a user would walk.
    for (int i = 0; i < 4; ++i) {
        ordem << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(ordem, (QStringList{S("rgAtivos_0"), S("chkComCodigoBarras"), S("chkbxReferencia"), S("Button1")}));
    f.close();
}

// No way of closing the dialog discards the choices: Ok, the close box and Esc all hand back what
// is on screen.
TEST(OpcoesGerarTexto, FecharDeQualquerModoDevolveAsEscolhas) {
    enum class Modo { Ok, CaixaFechar, Esc };
    for (Modo modo : {Modo::Ok, Modo::CaixaFechar, Modo::Esc}) {
        QWidget dono;
        Valores v;
        adjust::TformOpcoesGerarTexto f(&dono, v.todos, v.somente, v.comRef);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // Moves every control off its default: the third radio button, references off, barcode
        // filter on.
        f.rgAtivos->item(2)->click();
        f.chkbxReferencia->click();
        f.chkComCodigoBarras->click();
        switch (modo) {
            case Modo::Ok: f.Button1->click(); break;
            case Modo::CaixaFechar: f.close(); break;
            case Modo::Esc: QTest::keyClick(&f, Qt::Key_Escape); break;
        }
        EXPECT_FALSE(f.isVisible()) << int(modo);
        EXPECT_EQ(v.todos, 2) << int(modo);
        EXPECT_TRUE(v.somente) << int(modo);
        EXPECT_FALSE(v.comRef) << int(modo);
    }
}

// All three results differ from the starting values in Valores (-7 to 0, true to false, false to
// true), so each must have been written on closing.
TEST(OpcoesGerarTexto, PadroesDevolvidosSemMexer) {
    QWidget dono;
    Valores v;
    adjust::TformOpcoesGerarTexto f(&dono, v.todos, v.somente, v.comRef);
    f.close();  // never shown: the close box's event alone
    EXPECT_EQ(v.todos, 0);
    EXPECT_FALSE(v.somente);
    EXPECT_TRUE(v.comRef);
}

}  // namespace
}  // namespace brelmok::teste
