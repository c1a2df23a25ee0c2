// The three reports over a demo database: the adjustments they list come from
// the real posting code; what each report shows is read from its laid-out
// pages (the texts and colours the preview, printer and PDF paint).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "adjust/fixtures.h"
#include "adjust/lancamento.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "platform/plataformateste.h"
#include "report/planilha.h"
#include "report/relajuste.h"
#include "report/relentsai.h"
#include "report/listasfiltro.h"
#include "report/relestoque.h"
#include "support/bancoteste.h"
#include "leitura_planilha.h"

using namespace brelmok;
using namespace brelmok::relatorio;

// Gives each test a new demo database, changes it with SQL or the posting code through the
// connection c, and opens report forms over leitura(), which is c or an ODBC connection to the
// same file. A form is used in the order preparar, abrir, QRMdRel; imprimir() lays the resulting
// Relatorio out and sorts its bands into an Impresso that the tests compare. The Estoque fixture
// adds products with known quantities and keeps its last form alive for closer checks. Other tests
// save PDF or XLSX files and read them back with external tools, skipping those checks when the
// tool is not installed.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace {

// The server clock is fixed to this day, so the posted adjustments carry it and doDia() finds them
// whatever the real date is.
const QDate kDia(2026, 3, 10);

QString S(const char* t) { return QString::fromUtf8(t); }

// What a report printed: detail lines by their first column, in order.
struct Impresso {
    QStringList codigos;                  // first element of each detail line
    // A code printed twice keeps only its last line here and in cores, while codigos lists both.
    std::map<QString, QStringList> linha;  // code -> the line's texts
    std::map<QString, std::vector<QColor>> cores;
    QStringList grupos;                   // first text of each group line
    QStringList cabecalho;                // first page header's texts
    QStringList resumo;
    QStringList rodapes;                  // each group footer's texts, joined by " | "
    int paginas = 0;
};

// Turns the laid-out bands into lists that are easy to compare. The result holds its own copies of
// texts and colours, so it stays usable after the form that owned the report is gone.
Impresso imprimir(const Relatorio& r) {
    Impresso i;
    const Paginacao p(r);
    i.paginas = p.paginas();
    // The page header is read from page 0 only, since it repeats on later pages. Empty and hidden
    // texts are left out.
    for (const BandaImpressa& b : p.bandas(0))
        if (b.tipo == TipoBanda::CabecalhoPagina)
            for (size_t k = 0; k < b.itens.size(); ++k)
                if (!b.itens[k].oculto && !b.itens[k].texto.isEmpty()) i.cabecalho << b.itens[k].texto;
    p.paraCadaBanda([&](const BandaImpressa& b) {
        QStringList textos;
        std::vector<QColor> cores;
        for (const TextoImpresso& t : b.itens)
            if (!t.oculto) {
                // Text and colour are pushed together, so position n means the same item in linha
                // and cores. Empty texts stay, which keeps the positions of a detail line fixed,
                // but a hidden column is dropped and moves the later ones to the left.
                textos << t.texto;
                cores.push_back(t.cor);
            }
        if (b.tipo == TipoBanda::Detalhe) {
            // value(0) gives an empty string instead of failing when a band has no visible text.
            i.codigos << textos.value(0);
            i.linha[textos.value(0)] = textos;
            i.cores[textos.value(0)] = cores;
        } else if (b.tipo == TipoBanda::CabecalhoGrupo) {
            i.grupos << textos.value(0);
        } else if (b.tipo == TipoBanda::RodapeGrupo) {
            i.rodapes << textos.join(QStringLiteral(" | "));
        } else if (b.tipo == TipoBanda::Resumo) {
            for (const QString& t : textos)
                if (!t.isEmpty()) i.resumo << t;
        }
    });
    return i;
}

QString pdfTexto(const QString& caminho) {
    QProcess proc;
    proc.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", caminho, "-"});
    // A missing program, a timeout or a failing exit code gives an empty text, so the callers'
    // contains() checks fail instead of reading half an output.
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {};
    return QString::fromUtf8(proc.readAllStandardOutput());
}

// The sheets of a PDF and the box of every word on them, in points, as
// pdftotext -bbox reads them.
struct FolhaPdf {
    QSizeF papel;
    std::vector<std::pair<QString, QRectF>> palavras;
};
std::vector<FolhaPdf> pdfFolhas(const QString& caminho) {
    QProcess proc;
    proc.start(QStandardPaths::findExecutable("pdftotext"), {"-bbox", caminho, "-"});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(proc.readAllStandardOutput());
    // One pattern matches either a page tag, filling captures 1 and 2, or a word, filling 3 to 7.
    // Scanning from the start therefore meets each page before its words. The text is kept as the
    // HTML has it, with entities undecoded.
    static const QRegularExpression marca(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                       "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<FolhaPdf> folhas;
    for (auto it = marca.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            // A page tag opens a new sheet; the words that follow are added to the last sheet
            // opened.
            folhas.push_back({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!folhas.empty()) {
            const QPointF a(m.captured(3).toDouble(), m.captured(4).toDouble()), b(m.captured(5).toDouble(), m.captured(6).toDouble());
            folhas.back().palavras.emplace_back(m.captured(7), QRectF(a, b));
        }
    }
    return folhas;
}

// Every case runs over Qt's SQLite driver and over the generic ODBC backend
// with the SQLite ODBC driver (the reports read what the ODBC driver hands
// back: decimals as text, dates as text). Posting and fixtures always write
// through SQLite, whose clock the tests fix.
class Relatorios : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const QString arquivo = teste::novoBancoDemo(pasta.caminho());
        c = teste::abrirBanco(arquivo);
        // Must come before anything is posted, because the adjustments are dated by this clock.
        teste::fixarRelogioServidor(*c, QDateTime(kDia, QTime(10, 0)));
        if (GetParam()) {
            odbc = std::make_unique<db::Conexao>();
            // Opens the same file that c has open, so what a test writes through c is what the
            // report reads here.
            odbc->setStringConexao("Provider=MSDASQL;Driver=SQLite3;Database=" + arquivo);
            odbc->abrir();
        }
    }
    // The connection the reports read through.
    db::Conexao& leitura() { return odbc ? *odbc : *c; }
    // Writes through c even in the ODBC run, and drops the statement's result.
    void executar(const QString& sql) {
        db::Consulta q(*c);
        q.setSql(sql);
        (void)q.executar();
    }
    QString valor(const QString& sql) { return teste::valor(*c, sql).toString(); }

    // One adjustment per line of this table, each with its own number, through
    // the posting code; every product starts at Estoque 10, Pedido 20.
    struct Postagem {
        int produto;
        int balanco, alterar, tipo;
        const char* quantidade;
    };
    void postarMovimentos() {
        using namespace adjust;
        // Both tables are emptied so that only the twelve adjustments below can be listed. The
        // numbering does not start again, though: product 1 gets 000042, product 2 gets 000043,
        // and so on up to 000053 for product 12. Tests that name an adjustment rely on this, so
        // adding or reordering rows shifts their numbers.
        executar(S("delete from IteLcto"));
        executar(S("delete from Lancto"));
        const Postagem postagens[] = {
            {1, kBalancoNao, kAlterarEstoque, kTipoSomar, "5"},          // 7
            {2, kBalancoNao, kAlterarEstoque, kTipoSubtrair, "3"},       // 6
            {3, kBalancoNao, kAlterarPedido, kTipoSomar, "4"},           // T
            {4, kBalancoNao, kAlterarPedido, kTipoSubtrair, "2"},        // S
            {5, kBalancoNao, kAlterarEstoquePedido, kTipoSomar, "1"},    // +
            {6, kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair, "1"}, // -
            {7, kBalancoSim, kAlterarEstoque, kTipoSomar, "12"},         // = stock up
            {8, kBalancoSim, kAlterarEstoque, kTipoSomar, "7"},          // = stock down
            {9, kBalancoSim, kAlterarPedido, kTipoSomar, "25"},          // = Pedido up
            {10, kBalancoSim, kAlterarPedido, kTipoSomar, "14"},         // = Pedido down
            {11, kBalancoSim, kAlterarEstoquePedido, kTipoSomar, "15"},  // = stock up, Pedido down
            {12, kBalancoSim, kAlterarEstoque, kTipoSomar, "10"},        // = unchanged
        };
        LancamentoAjuste lanc(*c);
        for (const Postagem& p : postagens) {
            teste::definirQuantidades(*c, p.produto, 10, 20);
            // Product 11 costs 10 and the others 2, so its stock and Pedido changes weigh
            // differently from the rest in the money totals.
            executar(QStringLiteral("update Produto set vlPreco = %1 where cdProduto = %2")
                         .arg(p.produto == 11 ? 10 : 2)
                         .arg(p.produto));
            DadosLancamento d;
            d.escolhas = {p.balanco, p.alterar, p.tipo};
            d.CbCdFuncio = S("2");
            // One item per call, which gives each product an adjustment number of its own.
            lanc.postar(d, {teste::numeros(teste::linhaProduto(*c, p.produto, S(p.quantidade)))});
        }
    }
    // Runs the whole path of the movement report for one filter. The form lives only inside this
    // call, so a test that needs the title passes a pointer to receive a copy.
    Impresso movimento(const FiltroMovimento& f, QString* titulo = nullptr) {
        TFrmRelEntSai form(leitura());
        form.preparar(f);
        form.abrir();
        if (titulo) *titulo = form.QRLblTitulo;
        return imprimir(form.QRMdRel());
    }
    static FiltroMovimento doDia() {
        FiltroMovimento f;
        f.inicio = f.fim = kDia;
        return f;
    }

    // Declared before the connections, so it is destroyed after them: the database file lies in
    // this folder and both connections are closed by then.
    teste::PastaTemporaria pasta;
    std::unique_ptr<db::Conexao> c;
    std::unique_ptr<db::Conexao> odbc;
};

// ------------------------------------------------------------- adjustment movements

struct CasoFiltro {
    int selecao, tipo;
    const char* titulo;
    QStringList produtos;
};

TEST_P(Relatorios, MovimentoFiltroEAjusteListamOsItensDeCadaClausula) {
    postarMovimentos();
    // The first number picks the direction, the second what was adjusted. Product 11 raised the
    // stock and lowered the Pedido, so it appears under directions 1 and 2. Product 12 was counted
    // at the quantity it already had, so it appears only when the direction is not filtered.
    const CasoFiltro casos[] = {
        {0, 0, "Ajuste (TODOS) ", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {0, 1, "Ajuste (ESTOQUE) ", {"1", "2", "7", "8", "12"}},
        {0, 2, "Ajuste (PEDIDO) ", {"3", "4", "9", "10"}},
        {0, 3, "Ajuste (ESTOQUE/PEDIDO) ", {"5", "6", "11"}},
        {1, 0, "Ajuste (TODOS) ", {"1", "3", "5", "7", "9", "11"}},
        {1, 1, "Ajuste (ESTOQUE) ", {"1", "7"}},
        {1, 2, "Ajuste (PEDIDO) ", {"3", "9"}},
        {1, 3, "Ajuste (ESTOQUE/PEDIDO) ", {"5", "11"}},
        {2, 0, "Ajuste (TODOS) ", {"2", "4", "6", "8", "10", "11"}},
        {2, 1, "Ajuste (ESTOQUE) ", {"2", "8"}},
        {2, 2, "Ajuste (PEDIDO) ", {"4", "10"}},
        {2, 3, "Ajuste (ESTOQUE/PEDIDO) ", {"6", "11"}},
    };
    for (const CasoFiltro& k : casos) {
        SCOPED_TRACE(testing::Message() << "Filtro " << k.selecao << " Ajuste " << k.tipo);
        FiltroMovimento f = doDia();
        f.selecao = k.selecao;
        f.tipo = k.tipo;
        QString titulo;
        const Impresso i = movimento(f, &titulo);
        EXPECT_EQ(titulo, S(k.titulo));
        EXPECT_TRUE(i.cabecalho.contains(S(k.titulo)));
        // The order counts too: items come as they were posted, with "10" after "9" and not after
        // "1".
        EXPECT_EQ(i.codigos, k.produtos);
        // One group per adjustment: each item was posted on its own number.
        EXPECT_EQ(i.grupos.size(), k.produtos.size());
    }
}

struct CasoLinha {
    const char* produto;
    const char* palavra;
    QColor estoque, pedido;  // colours of the two after-quantities
    const char* depoisEstoque;
    const char* depoisPedido;
};

TEST_P(Relatorios, MovimentoPalavraDoTipoECoresDeCadaItem) {
    postarMovimentos();
    const Impresso i = movimento(doDia());
    // V marks a quantity that went up, R one that went down and P one left as it was. Product 11
    // shows both: its stock goes from 10 to 15 in V and its Pedido from 20 to 15 in R.
    const QColor V(0, 128, 0), R(255, 0, 0), P(Qt::black);
    const CasoLinha casos[] = {
        {"1", "Entrada Estoque ", V, P, "15,00", "20,00"},   {"2", "Saída Estoque ", R, P, "7,00", "20,00"},
        {"3", "Entrada Pedido ", P, V, "10,00", "24,00"},    {"4", "Saída Pedido ", P, R, "10,00", "18,00"},
        {"5", "Entrada Est/Ped ", V, V, "11,00", "21,00"},   {"6", "Saída Est/Ped ", R, R, "9,00", "19,00"},
        {"7", "Entrada - BAL ", V, P, "12,00", "20,00"},     {"8", "Saída - BAL ", R, P, "7,00", "20,00"},
        {"9", "Entrada - BAL ", P, V, "10,00", "25,00"},     {"10", "Saída - BAL ", P, R, "10,00", "14,00"},
        {"11", "Entrada\\Saída - BAL ", V, R, "15,00", "15,00"}, {"12", "Saída - BAL ", P, P, "10,00", "20,00"},
    };
    for (const CasoLinha& k : casos) {
        SCOPED_TRACE(k.produto);
        ASSERT_TRUE(i.linha.count(S(k.produto)));
        const QStringList& l = i.linha.at(S(k.produto));
        // The positions used below rely on all eleven columns being visible: 8 and 9 are the
        // quantities after the adjustment, 10 is the kind word.
        ASSERT_EQ(l.size(), 11);
        EXPECT_EQ(l[10], S(k.palavra));
        EXPECT_EQ(l[8], S(k.depoisEstoque));
        EXPECT_EQ(l[9], S(k.depoisPedido));
        EXPECT_EQ(i.cores.at(S(k.produto))[8], k.estoque);
        EXPECT_EQ(i.cores.at(S(k.produto))[9], k.pedido);
    }
    // Before-quantities and amounts as posted; the price with three decimals.
    EXPECT_EQ(i.linha.at("11").mid(3, 5), (QStringList{"10,000", "10,00", "20,00", "5,00", "-5,00"}));
}

// Calls palavraTipo directly, so no adjustment is posted. With "=" and two differences of the same
// sign, one word is enough; two zeros leave only " - BAL ", and a missing or unknown third
// argument leaves "- BAL " without the leading space. Without the serie mark, "=" gives nothing at
// all.
TEST_P(Relatorios, MovimentoPalavraDoTipoSemLinhaPostada) {
    // Combinations the posting never writes, straight from the rule.
    struct {
        const char *status, *serie;
        QVariant fl;
        double de, dp;
        const char* esperado;
    } casos[] = {
        {"=", "X", 2, 0, 0, " - BAL "},
        {"=", "X", 2, -1, -1, "Saída - BAL "},
        {"=", "X", 2, 1, 1, "Entrada - BAL "},
        {"=", "X", 9, 1, 1, "- BAL "},
        {"=", "X", QVariant(), 1, 1, "- BAL "},
        {"=", "", QVariant(), 1, 1, ""},
        {"7", "X", 1, 1, 0, "Entrada Estoque - BAL "},
        {"Q", "", QVariant(), 1, 0, ""},
    };
    for (const auto& k : casos)
        EXPECT_EQ(palavraTipo(S(k.status), S(k.serie), k.fl, k.de, k.dp), S(k.esperado)) << k.status << k.fl.toString().toStdString();
}

TEST_P(Relatorios, MovimentoTotaisEDiferencasComSinais) {
    postarMovimentos();
    const Impresso i = movimento(doDia());
    // Each figure is quantity times price, added over the twelve items. Before: stock 11 x 10 x 2
    // + 10 x 10 = 320, Pedido 11 x 20 x 2 + 20 x 10 = 640. After: stock 222 = 111 x 2, plus 15 x
    // 10, gives 372; Pedido 442 = 221 x 2, plus 150, gives 592. The differences are after minus
    // before: 592 - 640 = -48 and 372 - 320 = 52.
    EXPECT_EQ(i.resumo,
              (QStringList{S("Quantidade x Preço em R$  ->"), "320,00", "640,00", "372,00", "592,00",
                           S("Diferença depois do ajuste em R$ do pedido  ->"), "-48,00",
                           S("Diferença depois do ajuste em R$ do estoque  ->"), "52,00"}));
}

TEST_P(Relatorios, MovimentoPeriodoCanceladosNumeroProdutoETipo) {
    postarMovimentos();
    // The last second of the day counts; the next day does not.
    executar(S("update Lancto set dtEmissao = '2026-03-10 23:59:59' where dsLancamento = '000042'"));
    // 000043 belongs to product 2, which therefore leaves the day and is the only one found on the
    // next.
    executar(S("update Lancto set dtEmissao = '2026-03-11 00:00:00' where dsLancamento = '000043'"));
    // Cancelled header or item: never listed.
    executar(S("update Lancto set dsCancelado = 'S' where dsLancamento = '000044'"));
    // Here only the item is marked, not its header. Together with the cancelled header above, this
    // takes products 3 and 4 out of the lists below.
    executar(S("update IteLcto set dsCancelado = 'S' where dsLancamento = '000045'"));
    executar(S("update Produto set dstipo_item = '04' where cdProduto = 6"));

    // Each case changes one filter on top of the single-day default. The adjustment number is
    // compared as text, so "46" does not find 000046, and naming a cancelled one does not bring it
    // back. A product code of "-1" stands for no product filter, and a period that ends before it
    // starts gives an empty list, not an error.
    struct Caso {
        const char* nome;
        std::function<void(FiltroMovimento&)> ajustar;
        QStringList produtos;
        const char* titulo;
    } casos[] = {
        {"dia", [](FiltroMovimento&) {}, {"1", "5", "6", "7", "8", "9", "10", "11", "12"}, "Ajuste (TODOS) "},
        {"dia seguinte", [](FiltroMovimento& f) { f.inicio = f.fim = kDia.addDays(1); }, {"2"}, "Ajuste (TODOS) "},
        {"início depois do fim", [](FiltroMovimento& f) { f.inicio = kDia.addDays(1); }, {}, "Ajuste (TODOS) "},
        {"número", [](FiltroMovimento& f) { f.lancamento = "000046"; }, {"5"}, "Ajuste (TODOS)  Lancto nº - > 000046"},
        {"número sem zeros", [](FiltroMovimento& f) { f.lancamento = "46"; }, {}, "Ajuste (TODOS)  Lancto nº - > 46"},
        {"número cancelado", [](FiltroMovimento& f) { f.lancamento = "000044"; }, {}, "Ajuste (TODOS)  Lancto nº - > 000044"},
        {"produto", [](FiltroMovimento& f) { f.cdProduto = "8"; f.nmProduto = "X"; }, {"8"}, "Ajuste (TODOS) "},
        {"<<Todos>>", [](FiltroMovimento& f) { f.cdProduto = "-1"; }, {"1", "5", "6", "7", "8", "9", "10", "11", "12"},
         "Ajuste (TODOS) "},
        {"tipo do item", [](FiltroMovimento& f) { f.tipoItem = 4; }, {"6"}, "Ajuste (TODOS) "},
        {"tipo 99", [](FiltroMovimento& f) { f.tipoItem = 11; }, {}, "Ajuste (TODOS) "},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        FiltroMovimento f = doDia();
        k.ajustar(f);
        QString titulo;
        EXPECT_EQ(movimento(f, &titulo).codigos, k.produtos);
        EXPECT_EQ(titulo, S(k.titulo));
    }
}

TEST_P(Relatorios, MovimentoRotulosDoCabecalho) {
    postarMovimentos();
    FiltroMovimento f = doDia();
    // The end is moved so that the period label has two different dates to show. The product name
    // is only printed; the filtering is done by the code.
    f.fim = kDia.addDays(2);
    f.cdProduto = "3";
    f.nmProduto = valor("select nmProduto from Produto where cdProduto = 3");
    const Impresso i = movimento(f);
    for (const QString& t : {S("Produto -> ") + f.nmProduto, S("10/03/2026 à 12/03/2026"), S("Pessoa"),
                             S("Tavo - v 2.0->"), valor("select nmEmpresa from Configuracao")})
        EXPECT_TRUE(i.cabecalho.contains(t)) << t.toStdString();
    EXPECT_FALSE(i.cabecalho.contains("Funcionário"));
    // Product 3 was the third one posted, after 000042 and 000043.
    EXPECT_EQ(i.grupos, QStringList{"000044"});
}

TEST_P(Relatorios, MovimentoErros) {
    FiltroMovimento f = doDia();
    f.cdProduto = "12a";
    TFrmRelEntSai form(leitura());
    // A product code that is not a number is refused while the filter is prepared, before the
    // report is opened.
    EXPECT_THROW(form.preparar(f), db::ErroBanco);
    // A failing statement: the error reaches the caller, nothing is laid out.
    executar(S("alter table IteLcto rename to IteLcto2"));
    TFrmRelEntSai outro(leitura());
    // Preparing still works with the table renamed; the error comes only when the report is
    // opened.
    outro.preparar(doDia());
    EXPECT_THROW(outro.abrir(), db::ErroBanco);
}

TEST_P(Relatorios, MovimentoVazioImprimeCabecalhoEResumo) {
    FiltroMovimento f = doDia();
    f.inicio = f.fim = QDate(1990, 1, 1);
    const Impresso i = movimento(f);
    EXPECT_EQ(i.paginas, 1);
    EXPECT_TRUE(i.codigos.isEmpty());
    EXPECT_TRUE(i.cabecalho.contains("Ajuste (TODOS) "));
    // The four totals and the two differences print as zeros instead of disappearing.
    EXPECT_EQ(i.resumo.count("0,00"), 6);
}

// ------------------------------------------------------------- stock position

class Estoque : public Relatorios {
protected:
    void SetUp() override {
        // The base set-up must run first, since it opens the connection the updates below use.
        Relatorios::SetUp();
        // Products 1 to 7 active with known quantities, the rest inactive;
        // product 6 has no active flag at all.
        executar(S("update Produto set dsAtivo = 'N'"));
        executar(S("update Produto set dsAtivo = 'S' where cdProduto between 1 and 7"));
        // Comes after the range update, which has just marked product 6 as active.
        executar(S("update Produto set dsAtivo = null where cdProduto = 6"));
        const struct {
            int cd;
            double pedido, estoque;
        } q[] = {{1, -2, 3}, {2, 4, -1}, {3, 0, 7}, {4, 6, 0}, {5, 1.5, 2.25}, {6, 9, 9}, {7, 3, 3}};
        // The table lists Pedido before Estoque, but definirQuantidades takes Estoque first.
        for (const auto& x : q) teste::definirQuantidades(*c, x.cd, x.estoque, x.pedido);
    }
    Impresso estoque(const FiltroEstoque& f, TFrmRelEstoque** guardar = nullptr) {
        // The form is kept in the fixture so that the pointer handed out through guardar stays
        // valid after the return. The next call replaces the form, and pointers or references from
        // the previous one are then dead.
        form = std::make_unique<TFrmRelEstoque>(leitura());
        form->preparar(f);
        form->abrir();
        if (guardar) *guardar = form.get();
        return imprimir(form->QRMdRel());
    }
    std::unique_ptr<TFrmRelEstoque> form;
};

TEST_P(Estoque, AsOnzeCondicoesDeQuantidade) {
    // The index is the value of opcao. Product 6, with 9 and 9, would satisfy several conditions
    // but never appears, because without an active flag the default filter leaves it out.
    const std::vector<QStringList> esperado = {
        {"1", "2", "3", "4", "5", "7"},  // independente
        {"1"},                           // pedido negativo
        {"2"},                           // estoque negativo
        {"2", "4", "5", "7"},            // pedido positivo
        {"1", "3", "5", "7"},            // estoque positivo
        {"3"},                           // pedido zerado
        {"4"},                           // estoque zerado
        {"1", "3", "5"},                 // pedido < estoque
        {"2", "4"},                      // estoque < pedido
        {"7"},                           // pedido = estoque
        {"1", "2", "3", "4", "5"},       // pedido # estoque
    };
    for (int opcao = 0; opcao < 11; ++opcao) {
        SCOPED_TRACE(opcao);
        FiltroEstoque f;
        f.opcao = opcao;
        QStringList codigos = estoque(f).codigos;
        // The report orders by group and name; this test is about which products are listed, so
        // both sides are sorted as text.
        codigos.sort();
        QStringList e = esperado[size_t(opcao)];
        e.sort();
        EXPECT_EQ(codigos, e);
    }
}

TEST_P(Estoque, AtivosInativosFiltrosEOrdem) {
    const QString fab = valor("select cdPessoa_1 from Produto where cdProduto = 1");
    const QString grupo = valor("select cdGrupo from Produto where cdProduto = 1");
    const QString sub = valor("select cdSubGrupo from Produto where cdProduto = 1");
    const QString nmFab = valor("select nmPessoa from Pessoa where cdPessoa = " + fab);
    const QString nmGrupo = valor("select nmGrupo from Grupo where cdGrupo = " + grupo);
    const QString nmSub = valor("select nmSubGrupo from SubGrupo where cdSubGrupo = " + sub);
    // Joins group and subgroup so that products lacking either one are not counted. Product 6 is
    // left out as well, since a null flag never equals 'N'.
    const int inativos = valor("select count(*) from Produto P join Grupo G on G.cdGrupo = P.cdGrupo join SubGrupo S "
                               "on S.cdSubGrupo = P.cdSubGrupo where dsAtivo = 'N'")
                             .toInt();

    FiltroEstoque todos;
    todos.ativos = 0;
    EXPECT_TRUE(estoque(todos).codigos.contains("6"));  // no flag: listed only with every product
    FiltroEstoque inat;
    inat.ativos = 2;
    const Impresso i = estoque(inat);
    EXPECT_EQ(i.codigos.size(), inativos);
    EXPECT_FALSE(i.codigos.contains("6"));
    EXPECT_EQ(i.resumo.mid(0, 2), (QStringList{"Listados ->", QString::number(inativos)}));

    FiltroEstoque f;
    f.ativos = 0;
    f.cdFabricante = fab;
    f.nmFabricante = nmFab;
    f.cdGrupo = grupo;
    f.nmGrupo = nmGrupo;
    f.cdSubGrupo = sub;
    f.nmSubGrupo = nmSub;
    TFrmRelEstoque* form = nullptr;
    const Impresso filtrado = estoque(f, &form);
    EXPECT_EQ(form->QRLblFiltro, "Filtro:- " + nmFab + "- " + nmGrupo + "- " + nmSub);
    EXPECT_TRUE(filtrado.cabecalho.contains(form->QRLblFiltro));
    EXPECT_TRUE(filtrado.codigos.contains("1"));
    // The active flag is not part of this count because the filter asks for every product with
    // ativos 0.
    const int esperados = valor(QStringLiteral("select count(*) from Produto where cdPessoa_1 = %1 and cdGrupo = %2 and "
                                               "cdSubGrupo = %3").arg(fab, grupo, sub)).toInt();
    EXPECT_EQ(filtrado.codigos.size(), esperados);

    // Default: active products by group name, then product name.
    const Impresso padrao = estoque(FiltroEstoque{});
    QStringList gruposOrdenados = padrao.grupos;
    // Sorting a copy and comparing it with the original shows that the groups were printed in name
    // order, ignoring case.
    gruposOrdenados.sort(Qt::CaseInsensitive);
    EXPECT_EQ(padrao.grupos, gruposOrdenados);
    EXPECT_TRUE(padrao.cabecalho.contains("Grupo"));
    FiltroEstoque porSub;
    porSub.ordenar = 1;
    TFrmRelEstoque* fs = nullptr;
    const Impresso s = estoque(porSub, &fs);
    EXPECT_EQ(fs->QRLblOrdem, "Subgrupo");
    EXPECT_TRUE(s.grupos.contains(nmSub));
}

TEST_P(Estoque, MostrarEscolheAsColunasDeQuantidade) {
    struct {
        int mostrar;
        bool pedido, estoque;
    } casos[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.mostrar);
        FiltroEstoque f;
        f.mostrar = k.mostrar;
        const Impresso i = estoque(f);
        // contains() on a list compares whole texts, so the title "Posição de Estoque" does not
        // pass for the "Estoque" heading, nor would "11,5" pass for "1,5" below.
        EXPECT_EQ(i.cabecalho.contains("Pedido"), k.pedido);
        EXPECT_EQ(i.cabecalho.contains("Estoque"), k.estoque);
        // Product 5: Pedido 1,5 and Estoque 2,25, as many decimals as they have.
        const QStringList l = i.linha.at("5");
        EXPECT_EQ(l.contains("1,5"), k.pedido);
        EXPECT_EQ(l.contains("2,25"), k.estoque);
    }
}

TEST_P(Estoque, OrdemPorEstoqueENenhumProduto) {
    FiltroEstoque f;
    f.ordemQtdEstoque = true;
    TFrmRelEstoque* form = nullptr;
    (void)estoque(f, &form);
    // Checks the statement and not the printed order. The collation is optional in the pattern, so
    // the check holds whether or not the connection gets one.
    EXPECT_TRUE(form->ADOQryRelDados.sql().contains(QRegularExpression("Order by G.nmGrupo( COLLATE CI_AI)?,P.nrQtdcontab Desc")));
    FiltroEstoque nenhum;
    nenhum.cdGrupo = "999999";  // no such group
    nenhum.nmGrupo = "X";
    const Impresso i = estoque(nenhum);
    EXPECT_TRUE(i.codigos.isEmpty());
    // With no product the count and both values are still printed as zeros.
    EXPECT_EQ(i.resumo, (QStringList{"Listados ->", "0", S("Valor total em R$ (Var R$ x quantidade) ->"), "0,00", "0,00"}));
    EXPECT_TRUE(i.cabecalho.contains(S("Posição de Estoque")));
}

// The report keeps its rows compact: every cell as the query itself reads
// it, type and nulls included, over both drivers; a report of no row still
// knows its columns.
TEST_P(Estoque, LinhasGuardadasSaoAsDaConsulta) {
    // These updates put the awkward values into the table: nulls, accented letters, an empty text
    // and a price with three decimals.
    executar(S("update Produto set dsPrateleira = null, vlAtacado = null where cdProduto = 2"));
    executar(S("update Produto set nmProduto = 'Pão de Açúcar ÉGUA', dsReferencia = '' where cdProduto = 3"));
    executar(S("update Produto set vlPreco = 12.345 where cdProduto = 4"));
    FiltroEstoque f;
    f.ativos = 0;
    TFrmRelEstoque* aberto = nullptr;
    (void)estoque(f, &aberto);
    // A reference into the form the fixture holds, good only until estoque() is called again.
    const Relatorio& r = aberto->QRMdRel();
    db::Consulta q(leitura());
    // Runs the report's own statement over the same connection, so both sides have passed through
    // the same driver and any difference comes from how the rows are stored.
    q.setSql(aberto->ADOQryRelDados.sql());
    q.abrir();
    ASSERT_EQ(r.quantidade(), q.quantidade());
    // Guards against a comparison over too few rows: more than the seven products with set
    // quantities must be there.
    ASSERT_GT(r.quantidade(), 7);
    ASSERT_EQ(r.colunas.size(), q.numeroColunas());
    for (int i = 0; i < q.quantidade(); ++i)
        for (int coluna = 0; coluna < q.numeroColunas(); ++coluna) {
            SCOPED_TRACE(testing::Message() << "linha " << i << " coluna " << q.nomeColuna(coluna).toStdString());
            const QVariant esperado = q.valor(i, coluna), lido = r.valor(i, coluna);
            EXPECT_EQ(lido.metaType(), esperado.metaType());
            EXPECT_EQ(lido.isNull(), esperado.isNull());
            EXPECT_EQ(lido, esperado);
        }
    // Copied, because the next estoque() call destroys the form r refers to.
    const QStringList colunas = r.colunas;
    FiltroEstoque nenhum;
    nenhum.cdGrupo = "999999";
    nenhum.nmGrupo = "X";
    (void)estoque(nenhum, &aberto);
    EXPECT_EQ(aberto->QRMdRel().quantidade(), 0);
    EXPECT_EQ(aberto->QRMdRel().colunas, colunas);
}

// ------------------------------------------------------------- daily automatic adjustments

TEST_P(Relatorios, AjusteDoDiaSomaComSinaisAoPrecoDeHoje) {
    executar(S("delete from AjusteEstoque"));
    executar(S("update Produto set vlPreco = 2 where cdProduto = 1"));
    executar(S("update Produto set vlPreco = 4 where cdProduto = 2"));
    // The total is quantity times today's price: -5 x 2 + 3 x 4 = 2,00. The stored Valor column
    // would give 1,50 instead. The third row falls on the next day and the fourth names a product
    // that does not exist, so neither is listed.
    executar(S("insert into AjusteEstoque (cdProduto, Data, Estoque_Old, Pedido, Valor, Qtd_Ajuste, Estoque_New) values "
               "(1, '2026-03-10', 20, 5, -7.5, -5, 15), (2, '2026-03-10', 1, 0, 9, 3, 4), "
               "(3, '2026-03-11', 1, 1, 1, 1, 2), (99999, '2026-03-10', 1, 1, 1, 1, 2)"));
    struct {
        QDate dia;
        QStringList produtos;
        QStringList resumo;
    } casos[] = {
        {kDia, {"1", "2"}, {"Listados -->", "2", "Ajuste ->", "2,00"}},
        {kDia.addDays(-1), {}, {"Listados -->", "0", "Ajuste ->", "0,00"}},
    };
    for (const auto& k : casos) {
        TFrmAjuste form(leitura());
        form.preparar(k.dia);
        form.abrir();
        EXPECT_EQ(form.QRLblTitulo, "Relatório do Brelmok no dia " + k.dia.toString("dd/MM/yyyy"));
        const Impresso i = imprimir(form.QRMdRel());
        QStringList codigos = i.codigos;
        codigos.sort();
        EXPECT_EQ(codigos, k.produtos);
        EXPECT_EQ(i.resumo, k.resumo);
        EXPECT_TRUE(i.cabecalho.contains(form.QRLblTitulo));
        EXPECT_TRUE(i.cabecalho.contains("Tavo - v 7.4->"));
        if (!k.produtos.isEmpty()) {
            // After the first two texts come old stock, Pedido, today's price, the stored value,
            // the adjusted quantity and the new stock.
            EXPECT_EQ(i.linha.at("1").mid(2), (QStringList{"20,00", "5,00", "2,00", "-7,50", "-5,00", "15,00"}));
        }
    }
}

// ------------------------------------------------------------- files

TEST_P(Relatorios, PdfDeCadaRelatorio) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext não encontrado";
    postarMovimentos();
    TFrmRelEntSai mov(leitura());
    mov.preparar(doDia());
    mov.abrir();
    TFrmRelEstoque est(leitura());
    est.preparar(FiltroEstoque{});
    est.abrir();
    TFrmAjuste aj(leitura());
    aj.preparar(QDate::currentDate().addDays(-1));  // the demo's automatic adjustments
    aj.abrir();
    const struct {
        const TFrmMdRel* form;
        // The daily report is dated relative to the real clock, so only the fixed start of its
        // title is searched for.
        QStringList textos;
    } casos[] = {
        {&mov, {"Ajuste (TODOS)", "000053", "Entrada\\Saída - BAL", "592,00", "-48,00", "52,00", "Quantidade x Preço em R$"}},
        {&est, {S("Posição de Estoque"), "Listados ->", "Cod Barras", "Prateleira"}},
        {&aj, {S("Relatório do Brelmok no dia"), "Listados -->", "Estq Ajustado", "Ajuste ->"}},
    };
    int n = 0;
    for (const auto& k : casos) {
        const QString caminho = pasta.arquivo(QStringLiteral("r%1.pdf").arg(n++));
        salvarPdf(k.form->QRMdRel(), caminho);
        const QString texto = pdfTexto(caminho);
        for (const QString& t : k.textos) EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        // A4, the store's paper, with every word on the sheet clear of its
        // edges (a layout for a wider sheet is fitted, never cut).
        const auto folhas = pdfFolhas(caminho);
        // Without this check, a PDF that could not be read would give no sheets and the loop below
        // would pass without testing anything.
        ASSERT_FALSE(folhas.empty()) << caminho.toStdString();
        for (const FolhaPdf& f : folhas) {
            EXPECT_NEAR(f.papel.width(), 595.3, 0.5);
            EXPECT_NEAR(f.papel.height(), 841.9, 0.5);
            // The sheet less 10 points on each side; a word's whole box has to lie inside.
            const QRectF dentro(10, 10, f.papel.width() - 20, f.papel.height() - 20);
            for (const auto& [palavra, caixa] : f.palavras)
                EXPECT_TRUE(dentro.contains(caixa)) << palavra.toStdString() << " em " << caixa.left() << "," << caixa.top() << " - "
                                                    << caixa.right() << "," << caixa.bottom();
        }
    }
}

TEST_P(Estoque, PlanilhaGuardaNumerosComoNumeros) {
    if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip não encontrado";
    FiltroEstoque f;
    f.mostrar = 1;
    TFrmRelEstoque* form = nullptr;
    (void)estoque(f, &form);
    const QString caminho = pasta.arquivo("estoque.xlsx");
    salvarXlsx(form->QRMdRel(), caminho);
    QProcess proc;
    // With -p, unzip writes the file to its standard output and extracts nothing to disk.
    proc.start("unzip", {"-p", caminho, "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(proc.waitForFinished(30000));
    const QString xml = QString::fromUtf8(proc.readAllStandardOutput());
    // Product 5's Pedido 1,5 is a number cell; the hidden stock column is gone.
    EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"[A-Z]+\\d+\"( s=\"\\d+\")?><v>1.5</v></c>"))) << xml.left(3000).toStdString();
    // 2.25 is the stock of product 5, which must be absent from the file and not merely hidden in
    // it.
    EXPECT_FALSE(xml.contains(">2.25<"));
    EXPECT_TRUE(xml.contains("Listados"));
}

// The report pages' lists: what the operator picks becomes the code filtered
// by, over both connections.
TEST_P(Relatorios, ListasDosFiltrosDaoOCodigoEscolhido) {
    ListasFiltro l(leitura());
    // The second argument says whether the text was picked from the list. The answer has three
    // forms: a code, an empty string for no filter, or no value at all when a picked name is not
    // found.
    EXPECT_EQ(l.codigoGrupo(S("BEBIDAS"), true), std::optional<QString>(S("2")));
    EXPECT_EQ(l.codigoGrupo(S("LATICÍNIOS"), true), std::optional<QString>(S("3")));
    EXPECT_EQ(l.codigoGrupo(ListasFiltro::kTodos, true), std::optional<QString>(QString()));
    EXPECT_EQ(l.codigoGrupo(S("BEB"), false), std::optional<QString>(QString()));  // typed, not picked
    EXPECT_EQ(l.codigoGrupo(S("SUMIU"), true), std::nullopt);                        // the field keeps its code
    EXPECT_EQ(l.codigoSubGrupo(S("QUEIJOS"), true), std::optional<QString>(S("7")));
    const QString fornecedor = valor(S("select P.nmPessoa from Pessoa P join Fornecedor F on P.cdPessoa = F.cdPessoa "
                                       "where P.Ser = 'F' order by P.cdPessoa limit 1"));
    const QString cdFornecedor = valor(S("select P.cdPessoa from Pessoa P join Fornecedor F on P.cdPessoa = F.cdPessoa "
                                         "where P.Ser = 'F' order by P.cdPessoa limit 1"));
    ASSERT_FALSE(fornecedor.isEmpty());
    EXPECT_EQ(l.codigoFornecedor(fornecedor, true), cdFornecedor);
    EXPECT_EQ(l.codigoFornecedor(fornecedor, false), QString());
    EXPECT_EQ(l.codigoFornecedor(ListasFiltro::kTodos, true), QString());
    // Spaces around a number are accepted. A typed "-1" gives -2 like any unreadable text, so it
    // cannot be taken for the -1 that switches the product filter off.
    for (const auto& [texto, chave] : std::vector<std::pair<const char*, qint64>>{
             {"12", 12}, {" 7 ", 7}, {"-1", -2}, {"abc", -2}, {"1,5", -2}})
        EXPECT_EQ(ListasFiltro::chaveProduto(S(texto)), chave) << texto;
}

// ------------------------------------------------------------- what the files say

// The sheet's rows under the headings row (the one holding 'titulo'): each
// row's cells by the heading of their column.
struct Folha {
    std::vector<std::pair<QString, QString>> identificacao;  // rows above the headings: A, B
    std::vector<QMap<QString, QString>> linhas;              // heading -> cell
};

Folha lerFolha(const QString& caminho, const QString& titulo) {
    const auto g = celulasPlanilha(caminho);
    Folha f;
    // Row 0 holds the sheet's title, so the search for the headings starts at row 1. If no row
    // holds titulo, linhas stays empty and the rows passed over remain in identificacao.
    size_t h = 1;
    for (; h < g.size() && !g[h].values().contains(titulo); ++h) f.identificacao.emplace_back(g[h].value("A"), g[h].value("B"));
    if (h >= g.size()) return f;
    for (size_t i = h + 1; i < g.size(); ++i) {
        QMap<QString, QString> linha;
        // A cell in a column without a heading is kept under its column letter, so it still counts
        // in the size of the row.
        for (auto it = g[i].cbegin(); it != g[i].cend(); ++it) linha[g[h].value(it.key(), it.key())] = it.value();
        f.linhas.push_back(linha);
    }
    return f;
}

// The row where some cell holds 'texto'.
QMap<QString, QString> linhaCom(const Folha& f, const QString& texto) {
    // The whole cell must match and the first such row wins; with no match the caller gets an
    // empty map.
    for (const auto& l : f.linhas)
        if (l.values().contains(texto)) return l;
    return {};
}

TEST_P(Relatorios, MovimentoPlanilhaDizOQueContemEPoeCadaTotalSobSeuTitulo) {
    if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip não encontrado";
    postarMovimentos();
    FiltroMovimento f = doDia();
    // These pairs do no filtering; they are printed as they stand, as the last rows above the
    // headings.
    f.escolhas = {{S("Filtro"), S("Todos")}, {S("Ajuste"), S("Todos")}};
    TFrmRelEntSai form(leitura());
    form.preparar(f);
    form.abrir();
    const QString caminho = pasta.arquivo("movimento.xlsx");
    salvarXlsx(form.QRMdRel(), caminho);
    // The sheet's title has no trailing space, unlike QRLblTitulo, which ends in one.
    const QString titulo = S("Relatório do Movimento - Ajuste (TODOS)");
    EXPECT_EQ(celulasPlanilha(caminho).at(0).value("A"), titulo);
    EXPECT_EQ(tituloPlanilha(caminho), titulo);
    const Folha folha = lerFolha(caminho, S("Estoque antes"));
    const std::vector<std::pair<QString, QString>> identificacao = {
        {S("Empresa"), valor("select nmEmpresa from Configuracao")},
        {S("Relatório"), S("Ajuste (TODOS)")},
        {S("Período"), S("10/03/2026 à 10/03/2026")},
        {S("Filtro"), S("Todos")},
        {S("Ajuste"), S("Todos")}};
    EXPECT_EQ(folha.identificacao, identificacao);
    // Each summary line on its own row, its figures under their columns.
    const struct {
        const char* rotulo;
        std::map<QString, QString> figuras;  // heading -> value
    } casos[] = {
        {"Quantidade x Preço em R$  ->",
         {{"Estoque antes", "320"}, {"Pedido antes", "640"}, {"Estoque depois", "372"}, {"Pedido depois", "592"}}},
        {"Diferença depois do ajuste em R$ do pedido  ->", {{"Pedido depois", "-48"}}},
        {"Diferença depois do ajuste em R$ do estoque  ->", {{"Estoque depois", "52"}}},
    };
    for (const auto& c : casos) {
        const auto linha = linhaCom(folha, S(c.rotulo));
        // One cell for the label plus one for each figure: a value placed in any other column
        // makes the row longer and fails here.
        EXPECT_EQ(linha.size(), static_cast<qsizetype>(c.figuras.size() + 1)) << c.rotulo;
        for (const auto& [coluna, v] : c.figuras) EXPECT_EQ(linha.value(coluna), v) << c.rotulo << " " << coluna.toStdString();
    }
    // A detail line: the kind word under its heading.
    EXPECT_EQ(linhaCom(folha, S("Entrada\\Saída - BAL ")).value(S("Tipo do Ajuste")), S("Entrada\\Saída - BAL "));
}

// The kind word is whole on screen, on paper and in a saved PDF: painted at
// the preview's resolutions it looks as it does with all the room it wants,
// and the PDFs (saved at 300 dpi, printed at the printer's) hold it whole.
TEST_P(Relatorios, MovimentoPalavraDoTipoInteiraEmQualquerResolucao) {
    postarMovimentos();
    TFrmRelEntSai form(leitura());
    form.preparar(doDia());
    form.abrir();
    const Relatorio& r = form.QRMdRel();
    Relatorio largo = r;
    Elemento& tipo = largo.detalhe.elementos.back();
    // Position and width are read before the element is widened, because the column to compare is
    // the original one. tipo is the last detail element, the kind word.
    const double x0 = r.margemEsquerda + tipo.x, largura = tipo.largura;
    tipo.largura = 400;
    auto pintar = [](const Relatorio& rel, int dpi) {
        // A page is measured in points, 72 to the inch, so at 144 dpi the image is twice as many
        // pixels wide and high as the page is in points. The dots per metre tell the painter the
        // same resolution.
        QImage img(qRound(larguraPagina * dpi / 72), qRound(alturaPagina * dpi / 72), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Paginacao(rel).pintarPagina(p, 0);
        return img;
    };
    for (const int dpi : {60, 72, 96, 110, 144}) {
        const QRect coluna(qRound(x0 * dpi / 72), 0, qRound(largura * dpi / 72), qRound(alturaPagina * dpi / 72));
        // Only the strip of the original column is compared. If the normal width cut, shrank or
        // wrapped the word, its pixels would differ from those of the 400-point version.
        EXPECT_EQ(pintar(r, dpi).copy(coluna), pintar(largo, dpi).copy(coluna)) << dpi << " dpi";
    }
    // Placed after the image checks so that these run even where pdftotext is missing.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext não encontrado";
    for (const int dpi : {72, 300, 1200}) {
        const QString caminho = pasta.arquivo(QStringLiteral("tipo%1.pdf").arg(dpi));
        salvarPdf(r, caminho, {}, dpi);
        const QString texto = pdfTexto(caminho);
        for (const char* palavra : {"Entrada\\Saída - BAL", "Saída Est/Ped", "Entrada Estoque", "Saída Pedido"})
            EXPECT_TRUE(texto.contains(S(palavra))) << dpi << " dpi: " << palavra << "\n" << texto.toStdString();
    }
}

TEST_P(Estoque, ValorDoEstoqueEDoPedidoPorGrupoENoTotal) {
    if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip não encontrado";
    // Price equals product code, so the totals can be worked out by hand. Pedido: -2 + 8 + 0 + 24
    // + 7.5 + 21 = 58.50. Estoque: 3 - 2 + 21 + 0 + 11.25 + 21 = 54.25. Product 6 would add 54 to
    // each if it were wrongly included.
    executar(S("update Produto set vlPreco = cdProduto"));
    // By hand: the active products 1-5 and 7 (6 has no active flag).
    const QString porGrupo = S(
        "select G.nmGrupo, sum(P.nrQtdreal * P.vlPreco), sum(P.nrQtdcontab * P.vlPreco) from Produto P "
        "join Grupo G on G.cdGrupo = P.cdGrupo join SubGrupo SG on SG.cdSubGrupo = P.cdSubGrupo "
        "where P.dsAtivo <> 'N' group by G.nmGrupo order by G.nmGrupo");
    db::Consulta q(*c);
    q.setSql(porGrupo);
    q.abrir();
    // Writes the expected amounts the Brazilian way, with a decimal comma and two places.
    auto brl = [](double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); };
    QStringList esperados;
    for (int i = 0; i < q.quantidade(); ++i)
        esperados << S("Valor do grupo em R$ (Var R$ x quantidade) -> | ") + brl(q.valor(i, 1).toDouble()) +
                         S(" | ") + brl(q.valor(i, 2).toDouble());
    ASSERT_FALSE(esperados.isEmpty());
    TFrmRelEstoque* form = nullptr;
    const Impresso i = estoque(FiltroEstoque{}, &form);
    // The expected query is ordered by group name, so the footers must match in order as well as
    // in value.
    EXPECT_EQ(i.rodapes, esperados);
    EXPECT_EQ(i.resumo, (QStringList{"Listados ->", "6", S("Valor total em R$ (Var R$ x quantidade) ->"), "58,50", "54,25"}));
    const QString caminho = pasta.arquivo("estoque.xlsx");
    salvarXlsx(form->QRMdRel(), caminho);
    const auto total = linhaCom(lerFolha(caminho, S("Estoque")), S("Valor total em R$ (Var R$ x quantidade) ->"));
    // In the sheet the figure is a plain number, 58.5, without the two fixed places of the printed
    // page.
    EXPECT_EQ(total.value(S("Pedido")), "58.5");
    EXPECT_EQ(total.value(S("Estoque")), "54.25");
    // Only the quantity shown is valued.
    FiltroEstoque soPedido;
    soPedido.mostrar = 1;
    EXPECT_EQ(estoque(soPedido).resumo, (QStringList{"Listados ->", "6", S("Valor total em R$ (Var R$ x quantidade) ->"), "58,50"}));
}

// On the embedded database names sort as the store's server sorts them,
// without regard to case and accents (Qt's SQLite driver only: over ODBC the
// driver offers no handle to teach SQLite the collation).
TEST_P(Estoque, NomesOrdenadosSemCaixaNemAcento) {
    if (GetParam()) GTEST_SKIP() << "SQLite pelo ODBC ordena por bytes";
    const char* nomes[] = {"ZEBRA", "água mineral", "ABACAXI", "Açúcar", "AVEIA"};
    // The five products move into the same group and subgroup, so only the name can decide their
    // order. By bytes, "Açúcar" would come after "AVEIA" and "água mineral" after "ZEBRA".
    for (int i = 0; i < 5; ++i)
        executar(S("update Produto set nmProduto = '%1', cdGrupo = (select cdGrupo from Produto where cdProduto = 1), "
                   "cdSubGrupo = (select cdSubGrupo from Produto where cdProduto = 1) where cdProduto = %2")
                     .arg(S(nomes[i]))
                     .arg(i + 1));
    // Leaves only the five renamed products active, so no other name enters the list.
    executar(S("update Produto set dsAtivo = 'N' where cdProduto > 5"));
    TFrmRelEstoque* form = nullptr;
    const Impresso i = estoque(FiltroEstoque{}, &form);
    QStringList ordem;
    for (const QString& cd : i.codigos) ordem << i.linha.at(cd).value(3);
    EXPECT_EQ(ordem, (QStringList{"ABACAXI", S("Açúcar"), S("água mineral"), "AVEIA", "ZEBRA"}));
}

std::string via(const testing::TestParamInfo<bool>& i) { return i.param ? "Odbc" : "Sqlite"; }
INSTANTIATE_TEST_SUITE_P(Vias, Relatorios, ::testing::Bool(), via);
// GoogleTest instantiates each fixture class separately; the line for Relatorios does not cover
// Estoque, although it derives from it.
INSTANTIATE_TEST_SUITE_P(Vias, Estoque, ::testing::Bool(), via);

}  // namespace
