// The report engine (report/relatorio.h) on small in-memory rows: what each
// page shows after the layout, and one PDF read back as text.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <ostream>

#include "report/relatorio.h"
#include "report/tabelacompacta.h"

using namespace brelmok::relatorio;

// Builds small Relatorio descriptions in memory, lays them out with Paginacao and compares the
// resulting texts, bands and positions with fixed lists. The layout cases start from base(), may
// be grouped with porSecao() or stretched to 120 rows by longo(), and make their changes before
// the Paginacao is built. One case paints a page into an image, and another saves a PDF and reads
// it back through pdftotext. The number formatter and the TabelaCompacta row store are tested on
// their own, without a layout.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace {

// Two sections of stock lines; quantidade sums to 6,75 over 3 lines.
Relatorio base() {
    Relatorio r;
    r.colunas = {"secao", "produto", "quantidade"};
    r.linhas = {{"Bebidas", "Suco", 2.5}, {"Bebidas", "Agua", 1.25}, {"Limpeza", "Sabao", 3}};
    r.cabecalhoPagina.altura = 20;
    r.cabecalhoPagina.elementos = {rotulo("Ajustes", 0, 300), pagina(440, 100, Qt::AlignRight)};
    r.detalhe.elementos = {campo("produto", 10, 200), campo("quantidade", 220, 80, "0.00", Qt::AlignRight)};
    r.resumo.elementos = {rotulo("Total", 0, 100), soma("quantidade", Escopo::Relatorio, 220, 80, "0.00"),
                          contagem(Escopo::Relatorio, 310, 40)};
    return r;
}

Grupo porSecao() {
    Grupo g;
    g.coluna = "secao";
    // The count stands in the group header, above the lines it counts, so the expected texts ask
    // the layout to know a group's size before it prints the first line: "Bebidas", "2", then
    // "Suco".
    g.cabecalho.elementos = {campo("secao", 0, 200), contagem(Escopo::Grupo, 220, 40)};
    g.rodape = Banda{14, {soma("quantidade", Escopo::Grupo, 220, 80, "0.00")}};
    return g;
}

struct Caso {
    const char* nome;
    // Receives a fresh base() report and changes it in place before the layout.
    std::function<void(Relatorio&)> ajustar;
    QStringList esperado;  // every page's texts in order (all cases fit one page)
};

class Paginas : public ::testing::TestWithParam<Caso> {};

// Only page 0 is compared, so the page count is asserted first; a case that spilled onto a second
// page would otherwise lose texts unnoticed.
TEST_P(Paginas, MostraOsTextosEsperados) {
    Relatorio r = base();
    GetParam().ajustar(r);
    const Paginacao p(r);
    ASSERT_EQ(p.paginas(), 1);
    EXPECT_EQ(p.textos(0), GetParam().esperado);
}

// The last argument names each case after its nome, so a nome must be unique and hold only
// characters GoogleTest accepts in a test name, without spaces or accents.
INSTANTIATE_TEST_SUITE_P(
    Relatorio, Paginas,
    ::testing::Values(
        Caso{"SemGrupo", [](Relatorio&) {},
             {"Ajustes", "Página 1", "Suco", "2,50", "Agua", "1,25", "Sabao", "3,00", "Total", "6,75", "3"}},
        Caso{"GrupoPorColuna", [](Relatorio& r) { r.grupo = porSecao(); },
             {"Ajustes", "Página 1", "Bebidas", "2", "Suco", "2,50", "Agua", "1,25", "3,75", "Limpeza", "1",
              "Sabao", "3,00", "3,00", "Total", "6,75", "3"}},
        // The key changes back and forth: each run of equal keys is a group.
        Caso{"GrupoPorChave",
             [](Relatorio& r) {
                 r.grupo = porSecao();
                 r.grupo->cabecalho.elementos = {contagem(Escopo::Grupo, 0, 40)};
                 // The column stays "secao", yet the key function decides. Quantities 2.5, 1.25
                 // and 3 give alto, baixo, alto, hence three groups of one line, where the column
                 // alone would give two groups.
                 r.grupo->chave = [](const Registro& l) { return l.numero("quantidade") >= 2 ? "alto" : "baixo"; };
             },
             {"Ajustes", "Página 1", "1", "Suco", "2,50", "2,50", "1", "Agua", "1,25", "1,25", "1", "Sabao", "3,00",
              "3,00", "Total", "6,75", "3"}},
        Caso{"GrupoSemRodape",
             [](Relatorio& r) {
                 r.grupo = porSecao();
                 r.grupo->rodape.reset();
             },
             {"Ajustes", "Página 1", "Bebidas", "2", "Suco", "2,50", "Agua", "1,25", "Limpeza", "1", "Sabao", "3,00",
              "Total", "6,75", "3"}},
        // A column turned off leaves the others and the totals as they were.
        Caso{"ColunaOculta", [](Relatorio& r) { r.detalhe.elementos[1].oculto = true; },
             {"Ajustes", "Página 1", "Suco", "Agua", "Sabao", "Total", "6,75", "3"}},
        Caso{"Vazio", [](Relatorio& r) { r.linhas.clear(); },
             {"Ajustes", "Página 1", "Total", "0,00", "0"}},
        Caso{"VazioComGrupo",
             [](Relatorio& r) {
                 r.linhas.clear();
                 // With no rows there is no group either: neither its header nor its footer
                 // prints, while the page header and the summary still do.
                 r.grupo = porSecao();
             },
             {"Ajustes", "Página 1", "Total", "0,00", "0"}},
        Caso{"DataDeImpressao",
             [](Relatorio& r) {
                 r.linhas.clear();
                 // A fixed print time keeps the expected text constant. The new element sits at x
                 // 300, left of the page number at 440, but its text comes after it: texts follow
                 // the order of the elements, not their position.
                 r.impressao = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
                 r.cabecalhoPagina.elementos.push_back(dataHora(300, 140));
             },
             {"Ajustes", "Página 1", "07/03/2026 09:05", "Total", "0,00", "0"}}),
    [](const ::testing::TestParamInfo<Caso>& caso) { return std::string(caso.param.nome); });

struct CasoNumero {
    QVariant valor;
    const char* formato;
    const char* esperado;
};

TEST(FormatarNumero, PadroesComVirgulaDecimal) {
    // The value is a QVariant because numbers and texts take the same path. In the patterns "0" is
    // a digit that is always printed and "#" one printed only when needed, so with "0.##" 1.5
    // gives "1,5" and 2.0 gives "2".
    const CasoNumero casos[] = {
        {2.5, "0.00", "2,50"},
        {1234.5, "#,##0.000", "1.234,500"},
        {1234.5, "0.00", "1234,50"},       // no "," in the pattern: no thousands separator
        {-1234567.891, "#,##0.00", "-1.234.567,89"},
        {2.345, "0", "2"},
        {-0.001, "0.00", "0,00"},          // never "-0,00"
        {1.5, "0.##", "1,5"},
        {2.0, "0.##", "2"},
        {QString("2.5"), "0.00", "2,50"},  // a number kept as text
        {QString("abc"), "0.00", "abc"},   // not a number: printed as is
        {QString("007"), "", "007"},       // no pattern: printed as is
    };
    for (const CasoNumero& c : casos)
        EXPECT_EQ(formatarNumero(c.valor, c.formato), QString(c.esperado)) << c.valor.toString().toStdString()
                                                                             << " " << c.formato;
}

// The hook sees each line and recolours or rewrites only that line.
TEST(Relatorio, GanchoMudaSoASuaLinha) {
    Relatorio r = base();
    r.aoImprimirDetalhe = [](const Registro& l, std::vector<TextoImpresso>& itens) {
        // The limit lies between 2.5 and 3, so of the three rows only Sabao passes. Items keep the
        // order of detalhe.elementos: 0 is the product, 1 the quantity, already formatted, which
        // is why the prefix gives "!3,00".
        if (l.numero("quantidade") > 2.6) {
            itens[0].cor = Qt::red;
            itens[1].texto = "!" + itens[1].texto;
        }
    };
    const Paginacao p(r);
    std::vector<QColor> cores;
    QStringList quantidades;
    for (const BandaImpressa& b : p.bandas(0))
        if (b.tipo == TipoBanda::Detalhe) {
            cores.push_back(b.itens[0].cor);
            quantidades << b.itens[1].texto;
        }
    EXPECT_EQ(cores, (std::vector<QColor>{Qt::black, Qt::black, Qt::red}));
    EXPECT_EQ(quantidades, (QStringList{"2,50", "1,25", "!3,00"}));
    // The totals come from the rows, not from the texts the hook changed.
    EXPECT_TRUE(p.textos(0).contains("6,75"));
}

// 120 lines of 14 pt under a 20 pt page header fill 50 lines a page: 3 pages.
Relatorio longo() {
    Relatorio r = base();
    r.linhas.clear();
    // Rows 0 to 69 are Bebidas and 70 to 119 Limpeza, each with quantity 1, so the sums are 70, 50
    // and 120. The numbered names let a test notice a lost, repeated or misplaced line.
    for (int i = 0; i < 120; ++i) r.linhas.push_back({i < 70 ? "Bebidas" : "Limpeza", QString("P%1").arg(i), 1});
    return r;
}

TEST(Relatorio, QuebraDePagina) {
    Relatorio r = longo();
    const Paginacao p(r);
    ASSERT_EQ(p.paginas(), 3);
    // Band positions count from the top margin, as the first band at y 0 shows, so the limit for a
    // band's bottom edge is the page height less both margins.
    const double util = alturaPagina - r.margemSuperior - r.margemInferior;
    int detalhes = 0;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto bandas = p.bandas(k);
        ASSERT_FALSE(bandas.empty());
        EXPECT_EQ(bandas.front().tipo, TipoBanda::CabecalhoPagina);
        EXPECT_EQ(bandas.front().y, 0);
        EXPECT_EQ(p.textos(k).mid(0, 2), (QStringList{"Ajustes", QString("Página %1").arg(k + 1)}));
        EXPECT_EQ(p.textos(k).contains("Total"), k == 2);
        for (size_t i = 0; i < bandas.size(); ++i) {
            EXPECT_LE(bandas[i].y + bandas[i].banda->altura, util);
            if (i > 0) {
                // Each band starts exactly where the previous one ends, with neither gap nor
                // overlap.
                EXPECT_EQ(bandas[i].y, bandas[i - 1].y + bandas[i - 1].banda->altura);
            }
            if (bandas[i].tipo == TipoBanda::Detalhe) {
                // The counter runs on across the pages: with 50 lines a page, page index 1 has to
                // begin at P50 and index 2 at P100.
                EXPECT_EQ(bandas[i].itens[0].texto, QString("P%1").arg(detalhes++));  // none lost or repeated
            }
        }
    }
    EXPECT_EQ(detalhes, 120);
    // The summary covers the whole report, not just the 20 lines of the last page.
    EXPECT_EQ(p.textos(2).mid(p.textos(2).size() - 3), (QStringList{"Total", "120,00", "120"}));
}

// The last page painted on its own, without the others before it.
TEST(Relatorio, PintaUmaPaginaSozinha) {
    const Relatorio r = longo();
    const Paginacao p(r);
    QImage imagem(612, 792, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends the painting, before the pixels are
        // read.
        QPainter pintor(&imagem);
        p.pintarPagina(pintor, 2);
    }
    bool escrito = false;
    // Both loops stop at the first pixel that is not white; one is proof enough that something was
    // painted.
    for (int y = 0; y < imagem.height() && !escrito; ++y)
        for (int x = 0; x < imagem.width() && !escrito; ++x) escrito = imagem.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(escrito);
}

TEST(Relatorio, PdfTemAsPaginasComSeusTextos) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext não encontrado";
    Relatorio r = longo();
    r.grupo = porSecao();
    r.detalhe.elementos.push_back(rotulo("ESCONDIDO", 320, 100));
    // A hidden element must not reach the file, which the search for its text on each page checks
    // below.
    r.detalhe.elementos.back().oculto = true;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.filePath("r.pdf");
    salvarPdf(r, caminho);

    QProcess proc;
    proc.start(pdftotext, {"-layout", caminho, "-"});
    ASSERT_TRUE(proc.waitForFinished(60000));
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    QStringList paginas = QString::fromUtf8(proc.readAllStandardOutput()).split('\f');
    // pdftotext ends each page with a form feed, the last one too, so the split leaves an empty
    // piece at the end that is not a page.
    if (!paginas.isEmpty() && paginas.back().trimmed().isEmpty()) paginas.removeLast();
    ASSERT_EQ(paginas.size(), Paginacao(r).paginas());
    // The group bands take room of their own, so only a minimum of three pages is fixed here; the
    // exact number comes from the layout above.
    ASSERT_GE(paginas.size(), 3);
    for (int k = 0; k < paginas.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(paginas[k].contains("Ajustes"));
        EXPECT_TRUE(paginas[k].contains(QString("Página %1").arg(k + 1)));
        EXPECT_EQ(paginas[k].contains("Total"), k == paginas.size() - 1);
        EXPECT_FALSE(paginas[k].contains("ESCONDIDO"));
    }
    // Group sums and the report's, with the decimal comma.
    const QString tudo = paginas.join('\n');
    EXPECT_TRUE(tudo.contains("70,00"));
    EXPECT_TRUE(tudo.contains("50,00"));
    EXPECT_TRUE(tudo.contains("120,00"));
    EXPECT_TRUE(tudo.contains("P119"));
}

}  // namespace

// The compact rows a report keeps give back each cell as it came, type
// included: columns that start with nulls, that mix kinds, repeat a text,
// hold a text too long to pack, or run over many text blocks.
TEST(TabelaCompacta, DevolveCadaCelulaComoVeio) {
    const QString longo(300000, QChar(u'ç'));
    // Read by column: the first starts with nulls and then takes text and a number, the second
    // mixes integer types with a null and a decimal, the fourth starts with a null that still
    // carries the QString type. The byte array gets its length explicitly because its first byte
    // is zero.
    const std::vector<std::vector<QVariant>> linhas = {
        {QVariant(), QVariant(qlonglong(7)), QStringLiteral("Água"), QVariant(QMetaType::fromType<QString>()), 1.5},
        {QVariant(), QVariant(int(-3)), QStringLiteral("Água"), QStringLiteral("UN"), QVariant(qlonglong(2))},
        {QStringLiteral("depois de nulos"), QVariant(), QStringLiteral(""), QStringLiteral("UN"), QStringLiteral("x")},
        {QVariant(qlonglong(5)), 2.25, longo, QDate(2024, 3, 5), QVariant(QByteArray("\0\1", 2))},
        {QStringLiteral("Água"), QVariant(qlonglong(std::numeric_limits<qint64>::min())), QStringLiteral("Água"),
         QVariant(true), QVariant()},
    };
    TabelaCompacta t(5);
    // Only a pointer to the first value is passed, so each row must hold as many values as the
    // table has columns, five here.
    for (const auto& l : linhas) t.acrescentar(l.data());
    // Enough distinct texts to fill several blocks.
    std::vector<QString> muitos;
    for (int i = 0; i < 60000; ++i) {
        muitos.push_back(QStringLiteral("Produto %1 ação").arg(i).repeated(2));
        const std::vector<QVariant> l = {muitos.back(), i, QVariant(), QVariant(), QVariant()};
        t.acrescentar(l.data());
    }
    ASSERT_EQ(t.quantidade(), int(linhas.size() + muitos.size()));
    for (size_t i = 0; i < linhas.size(); ++i)
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(testing::Message() << "linha " << i << " coluna " << c);
            const QVariant v = t.valor(int(i), c);
            // QVariant's == can treat an int and a qlonglong of the same value as equal, so the
            // type and the null flag are compared separately.
            EXPECT_EQ(v.metaType(), linhas[i][size_t(c)].metaType());
            EXPECT_EQ(v.isNull(), linhas[i][size_t(c)].isNull());
            EXPECT_EQ(v, linhas[i][size_t(c)]);
        }
    // A sample is enough: the step of 997 picks 61 rows, from 0 to 59820. Their table index is
    // shifted by the five mixed rows stored first.
    for (size_t i = 0; i < muitos.size(); i += 997) {
        EXPECT_EQ(t.valor(int(linhas.size() + i), 0).toString(), muitos[i]);
        EXPECT_EQ(t.valor(int(linhas.size() + i), 1), QVariant(int(i)));
    }
    // Valid columns are 0 to 4, so both calls ask for a cell outside the table and get an invalid
    // QVariant.
    EXPECT_FALSE(t.valor(-1, 0).isValid());
    EXPECT_FALSE(t.valor(0, 5).isValid());
}
