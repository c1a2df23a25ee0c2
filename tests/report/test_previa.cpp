// The report preview (report/previa.h) on a three-page report: paging,
// zoom, saving and printing through the scripted platform, and a long
// report that opens painting only its first page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageRanges>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <ostream>

#include "platform/plataformateste.h"
#include "previa_teste.h"
#include "report/previa.h"

using namespace brelmok::relatorio;
using brelmok::plataforma::Botao;
using brelmok::plataforma::PlataformaTeste;
using previa_teste::AoMostrar;
using previa_teste::paginasDoPdf;

// Kept in the global namespace, QString's own, because gtest finds PrintTo through the argument's
// namespace; failures then show the text itself.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// 120 lines of 14 pt under a 20 pt header: 50 lines a page, so three pages.
Relatorio tresPaginas() {
    Relatorio r;
    r.titulo = QStringLiteral("Ajustes do dia");
    r.colunas = {"produto", "quantidade"};
    // Page k starts at Produto (k - 1) * 50 + 1, so at 1, 51 and 101; the third page holds the
    // last 20 lines and the total. The page checks further down count on these numbers.
    for (int i = 1; i <= 120; ++i) r.linhas.push_back({QStringLiteral("Produto %1").arg(i), i * 0.5});
    r.cabecalhoPagina.altura = 20;
    r.cabecalhoPagina.elementos = {rotulo("Ajustes", 0, 300), pagina(440, 100, Qt::AlignRight)};
    r.detalhe.elementos = {campo("produto", 10, 200), campo("quantidade", 220, 80, "0.00", Qt::AlignRight)};
    r.resumo.elementos = {rotulo("Total geral", 0, 100), soma("quantidade", Escopo::Relatorio, 220, 80, "0.00")};
    return r;
}

QToolButton* botao(TFrmPrevia& f, const char* nome) {
    auto* b = f.findChild<QToolButton*>(QLatin1String(nome));
    // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value; the message
    // names the button looked for.
    EXPECT_NE(b, nullptr) << nome;
    return b;
}

// text() and not value(): it takes in the spin box's prefix and suffix, so the total is compared
// along with the number, as in "2 de 3".
QString rotuloPagina(TFrmPrevia& f) { return f.findChild<QSpinBox*>(QStringLiteral("EdtPagina"))->text(); }

}  // namespace

// One session of the modal preview, as the operator would go through it.
TEST(Previa, PaginaEAmpliaPorBotoesETeclasEFechaComEsc) {
    const Relatorio r = tresPaginas();
    PlataformaTeste pl;
    // The steps run in order on one open preview, each starting from the page, zoom and scroll
    // position the one before left. A step added or moved in the middle changes what the later
    // ones must expect.
    struct Passo {
        const char* nome;
        std::function<void(TFrmPrevia&)> acao;
        QString pagina;  // the page field afterwards
        // Null when the page field alone tells whether the step worked.
        std::function<void(TFrmPrevia&)> verificar;
    };
    auto clicar = [](const char* nome) { return [nome](TFrmPrevia& f) { botao(f, nome)->click(); }; };
    auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // The key goes to the scroll area, which by default scrolls on PgUp and PgDown, so this
        // also shows that turning the page takes precedence there.
        return [k, m](TFrmPrevia& f) { QTest::keyClick(f.findChild<QScrollArea*>(QStringLiteral("AreaPagina")), k, m); };
    };
    // One notch of the wheel over the page; down when negative.
    auto roda = [](int passo) {
        return [passo](TFrmPrevia& f) {
            QWidget* vista = f.findChild<QScrollArea*>(QStringLiteral("AreaPagina"))->viewport();
            const QPointF meio = QRectF(vista->rect()).center();
            // The step is the vertical angle in eighths of a degree, so 120 is one usual notch of
            // 15 degrees. The event goes to the viewport, the widget that gets the wheel in a Qt
            // scroll area.
            QWheelEvent e(meio, vista->mapToGlobal(meio), {}, {0, passo}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(vista, &e);
        };
    };
    auto barra = [](TFrmPrevia& f) { return f.findChild<QScrollArea*>(QStringLiteral("AreaPagina"))->verticalScrollBar(); };
    // The page as wide as the viewport, with no sideways scrolling.
    auto naLargura = [](TFrmPrevia& f) {
        auto* area = f.findChild<QScrollArea*>(QStringLiteral("AreaPagina"));
        // Resizes and layout changes may still be queued; they must run before the sizes are
        // measured.
        QCoreApplication::processEvents();
        // One pixel of tolerance, as a scaled page width is rounded to whole pixels.
        EXPECT_NEAR(area->widget()->width(), area->viewport()->width(), 1);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    };
    // Written by a zoom step's action and read by its check, so the steps compare before and after
    // without fixing any zoom factor.
    double zoomAntes = 0;
    const Passo passos[] = {
        {"abre na primeira página, na largura", [](TFrmPrevia&) {}, "1 de 3", naLargura},
        {"próxima", clicar("BtnProxima"), "2 de 3", [](TFrmPrevia& f) { EXPECT_TRUE(botao(f, "BtnAnterior")->isEnabled()); }},
        {"última", clicar("BtnUltima"), "3 de 3", [](TFrmPrevia& f) { EXPECT_FALSE(botao(f, "BtnProxima")->isEnabled()); }},
        {"próxima na última fica", tecla(Qt::Key_PageDown), "3 de 3", nullptr},
        {"anterior", clicar("BtnAnterior"), "2 de 3", nullptr},
        {"primeira", clicar("BtnPrimeira"), "1 de 3", [](TFrmPrevia& f) { EXPECT_FALSE(botao(f, "BtnAnterior")->isEnabled()); }},
        {"PgDown", tecla(Qt::Key_PageDown), "2 de 3", nullptr},
        {"PgUp", tecla(Qt::Key_PageUp), "1 de 3", nullptr},
        {"End", tecla(Qt::Key_End), "3 de 3", nullptr},
        {"Home", tecla(Qt::Key_Home), "1 de 3", nullptr},
        {"roda para baixo no topo rola a página", roda(-120), "1 de 3", [&](TFrmPrevia& f) { EXPECT_GT(barra(f)->value(), 0); }},
        {"roda para baixo no fim da página vai à próxima",
         [&](TFrmPrevia& f) {
             // With the bar already at its end there is nothing left to scroll, so the notch turns
             // the page. Without this it would only scroll, as in the step before. The new page
             // then starts at the top, which is where the next step's upward notch needs it.
             barra(f)->setValue(barra(f)->maximum());
             roda(-120)(f);
         },
         "2 de 3", [&](TFrmPrevia& f) { EXPECT_EQ(barra(f)->value(), 0); }},
        {"roda para cima no topo volta ao fim da anterior", roda(120), "1 de 3",
         [&](TFrmPrevia& f) { EXPECT_EQ(barra(f)->value(), barra(f)->maximum()); }},
        {"número digitado", [](TFrmPrevia& f) { f.findChild<QSpinBox*>(QStringLiteral("EdtPagina"))->setValue(3); }, "3 de 3",
         nullptr},
        {"ampliar",
         [&](TFrmPrevia& f) {
             zoomAntes = f.zoom();
             botao(f, "BtnZoomMais")->click();
         },
         "3 de 3", [&](TFrmPrevia& f) { EXPECT_GT(f.zoom(), zoomAntes); }},
        {"tecla -",
         [&](TFrmPrevia& f) {
             zoomAntes = f.zoom();
             tecla(Qt::Key_Minus)(f);
         },
         "3 de 3", [&](TFrmPrevia& f) { EXPECT_LT(f.zoom(), zoomAntes); }},
        {"tecla +",
         [&](TFrmPrevia& f) {
             zoomAntes = f.zoom();
             tecla(Qt::Key_Plus)(f);
         },
         "3 de 3", [&](TFrmPrevia& f) { EXPECT_GT(f.zoom(), zoomAntes); }},
        {"reduzir",
         [&](TFrmPrevia& f) {
             zoomAntes = f.zoom();
             botao(f, "BtnZoomMenos")->click();
         },
         "3 de 3", [&](TFrmPrevia& f) { EXPECT_LT(f.zoom(), zoomAntes); }},
        {"página inteira", clicar("BtnPaginaInteira"), "3 de 3",
         [](TFrmPrevia& f) {
             auto* area = f.findChild<QScrollArea*>(QStringLiteral("AreaPagina"));
             QCoreApplication::processEvents();
             // Both dimensions must fit, whichever of them limits the zoom. Fitting the width
             // alone is the next step, which leaves the height free.
             EXPECT_LE(area->widget()->height(), area->viewport()->height());
             EXPECT_LE(area->widget()->width(), area->viewport()->width());
             EXPECT_FALSE(area->verticalScrollBar()->isVisible());
         }},
        {"largura da página", clicar("BtnLarguraPagina"), "3 de 3", naLargura},
    };

    // The session's checks sit inside the hook, and a hook that never ran would fail none of them;
    // this flag shows that it did.
    bool viu = false;
    // The hook is a static member and this lambda refers to local variables, so AoMostrar has to
    // clear it before they go out of scope.
    const AoMostrar gancho([&](TFrmPrevia& f) {
        viu = true;
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.isModal());
        EXPECT_TRUE(f.isMaximized());
        EXPECT_EQ(f.objectName(), QStringLiteral("TFrmPrevia"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Ajustes do dia"));
        for (const Passo& p : passos) {
            SCOPED_TRACE(p.nome);
            p.acao(f);
            // EXPECT and not ASSERT: a fatal failure would return from the hook before the Esc
            // below, and mostrarPrevia would go on waiting for the preview to close.
            EXPECT_EQ(rotuloPagina(f), p.pagina);
            if (p.verificar) p.verificar(f);
        }
        tecla(Qt::Key_Escape)(f);
        EXPECT_FALSE(f.isVisible());
    });
    mostrarPrevia(r, pl);  // returns only once the hook has closed it
    EXPECT_TRUE(viu);
    // No modal window may be left behind, as it would block the input of the tests that follow.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(pl.caixas().isEmpty()) << pl.textos().join('\n').toStdString();
}

// Saving and printing from the preview: what the platform is asked, what is
// written and what the operator sees.
TEST(Previa, SalvaEImprimeConformeODialogo) {
    struct Caso {
        const char* nome;
        bool planilha;  // Relatorio::exportaPlanilha
        // Scripts the platform and acts on the preview; paths inside pasta.
        std::function<void(TFrmPrevia&, PlataformaTeste&, const QDir& pasta)> agir;
        QString arquivo;     // the file expected in pasta ("" = none)
        // Left empty beside a file name, it marks the spreadsheet cases, whose content is checked
        // only by its first bytes.
        QList<int> paginas;  // the pages it holds (PDF)
        int erros;           // error boxes shown
    };
    auto salvarComo = [](const QString& nome) {
        return [nome](TFrmPrevia& f, PlataformaTeste& pl, const QDir& pasta) {
            // The answer is queued before the click, because the click opens the dialog that takes
            // it. A name starting with a slash is used as it stands, which lets a case point to a
            // folder that does not exist; other names go inside the case's own folder.
            pl.responder(nome.startsWith('/') ? nome : pasta.filePath(nome));
            botao(f, "BtnSalvar")->click();
        };
    };
    // The printer's output redirected to a file, as a test can: the scripted
    // name belongs to no queue, so the printer stays on that file.
    // faixas: the pages chosen in the print dialog, as the operator types them.
    auto imprimirEm = [](const QString& nome, const char* faixas, std::function<void(TFrmPrevia&)> disparar) {
        // Captured by copy, since the returned function runs from the table after nome and
        // disparar are gone.
        return [=](TFrmPrevia& f, PlataformaTeste& pl, const QDir& pasta) {
            f.impressora().setOutputFormat(QPrinter::PdfFormat);
            f.impressora().setOutputFileName(nome.startsWith('/') ? nome : pasta.filePath(nome));
            // Set before the dialog is answered, as the printer carries the ranges into the job.
            // "1,3" leaves a gap, and "3-9" reaches past the end of a three-page report, where
            // only page 3 is expected.
            f.impressora().setPageRanges(QPageRanges::fromString(QLatin1String(faixas)));
            pl.responder(QStringLiteral("Caixa-01"));
            disparar(f);
        };
    };
    auto btnImprimir = [](TFrmPrevia& f) { botao(f, "BtnImprimir")->click(); };
    auto ctrlP = [](TFrmPrevia& f) {
        QTest::keyClick(f.findChild<QScrollArea*>(QStringLiteral("AreaPagina")), Qt::Key_P, Qt::ControlModifier);
    };
    const Caso casos[] = {
        {"PDF", false, salvarComo("ajustes.pdf"), "ajustes.pdf", {1, 2, 3}, 0},
        {"nome sem extensão vira PDF", false, salvarComo("ajustes"), "ajustes.pdf", {1, 2, 3}, 0},
        {"outra extensão também", false, salvarComo("ajustes.txt"), "ajustes.txt.pdf", {1, 2, 3}, 0},
        {"xlsx sem planilha oferecida é PDF", false, salvarComo("ajustes.xlsx"), "ajustes.xlsx.pdf", {1, 2, 3}, 0},
        {"planilha", true, salvarComo("ajustes.XLSX"), "ajustes.XLSX", {}, 0},
        {"PDF com planilha oferecida", true, salvarComo("ajustes.pdf"), "ajustes.pdf", {1, 2, 3}, 0},
        {"salvar cancelado",
         true,
         [](TFrmPrevia& f, PlataformaTeste& pl, const QDir&) {
             pl.responder(Botao::Cancelar);
             botao(f, "BtnSalvar")->click();
         },
         "",
         {},
         0},
        {"pasta que não existe", false, salvarComo("/nao/existe/ajustes.pdf"), "", {}, 1},
        {"imprimir", false, imprimirEm("impresso.pdf", "", btnImprimir), "impresso.pdf", {1, 2, 3}, 0},
        {"imprimir de 2 a 3 com Ctrl+P", false, imprimirEm("impresso.pdf", "2-3", ctrlP), "impresso.pdf", {2, 3}, 0},
        {"imprimir só a última", false, imprimirEm("impresso.pdf", "3-9", btnImprimir), "impresso.pdf", {3}, 0},
        {"imprimir 1 e 3", false, imprimirEm("impresso.pdf", "1,3", btnImprimir), "impresso.pdf", {1, 3}, 0},
        {"imprimir cancelado",
         false,
         [](TFrmPrevia& f, PlataformaTeste& pl, const QDir& pasta) {
             // Gives the printer a target inside the watched folder, so that a job sent in spite
             // of the cancel would show up there as a file.
             f.impressora().setOutputFileName(pasta.filePath(QStringLiteral("impresso.pdf")));
             pl.responder(Botao::Cancelar);
             botao(f, "BtnImprimir")->click();
         },
         "",
         {},
         0},
        {"impressora que não abre", false, imprimirEm("/nao/existe/impresso.pdf", "", btnImprimir), "", {}, 1},
    };
    // Without pdftotext the dialogs, file names and first bytes are still checked; only the
    // reading of the pages is left out.
    const bool temPdftotext = !previa_teste::pdftotext().isEmpty();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Relatorio r = tresPaginas();
        r.exportaPlanilha = c.planilha;
        PlataformaTeste pl;
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QDir pasta(tmp.path());
        // Shown directly rather than through mostrarPrevia, so no modal loop runs and the test
        // acts on it in a straight line. r and pl are declared first and therefore outlive it.
        TFrmPrevia f(r, pl);
        f.show();
        c.agir(f, pl, pasta);

        // Success, cancel and error alike leave the preview open for another try.
        EXPECT_TRUE(f.isVisible());
        // An answer left over would mean that a dialog the case counts on never opened.
        EXPECT_EQ(pl.respostasPendentes(), 0);
        EXPECT_TRUE(pl.falhas().isEmpty()) << pl.falhas().join('\n').toStdString();
        ASSERT_EQ(pl.dialogos().size(), 1);
        const auto d = pl.dialogos()[0];
        // Only a save dialog has a file filter to check; the print cases pass this by. The
        // spreadsheet is offered exactly when the report allows it, and PDF comes first either
        // way.
        if (d.salvar) {
            EXPECT_EQ(d.filtro.filtro.contains(QStringLiteral("*.xlsx")), c.planilha) << d.filtro.filtro.toStdString();
            EXPECT_TRUE(d.filtro.filtro.startsWith(QStringLiteral("Arquivo PDF (*.pdf)|*.pdf")));
        }
        EXPECT_EQ(pl.caixas().size(), c.erros) << pl.textos().join('\n').toStdString();
        for (const auto& caixa : pl.caixas()) EXPECT_FALSE(caixa.texto.isEmpty());

        const QStringList gravados = pasta.entryList(QDir::Files);
        // The whole listing is compared, so a second visible file beside the expected one fails
        // too.
        EXPECT_EQ(gravados, c.arquivo.isEmpty() ? QStringList() : QStringList{c.arquivo});
        if (c.arquivo.isEmpty() || gravados.isEmpty()) continue;
        QFile arquivo(pasta.filePath(c.arquivo));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QByteArray inicio = arquivo.read(4);
        if (c.paginas.isEmpty()) {
            EXPECT_EQ(inicio, QByteArray("PK\x03\x04"));  // a spreadsheet is a zip
            continue;
        }
        EXPECT_EQ(inicio, QByteArray("%PDF"));
        if (!temPdftotext) continue;
        bool lido = false;
        const QStringList texto = paginasDoPdf(arquivo.fileName(), &lido);
        EXPECT_TRUE(lido);
        // Fatal, because the loop below indexes c.paginas by the pages read from the file.
        ASSERT_EQ(texto.size(), c.paginas.size());
        for (int i = 0; i < texto.size(); ++i) {
            // The number printed is the page's place in the report, not in the file: for "2-3" the
            // first page of the PDF reads "Página 2" and starts with Produto 51.
            const int k = c.paginas[i];
            EXPECT_TRUE(texto[i].contains(QStringLiteral("Página %1").arg(k))) << texto[i].toStdString();
            // The space after the number keeps "Produto 1" from being found in "Produto 10" or
            // "Produto 101".
            EXPECT_TRUE(texto[i].contains(QStringLiteral("Produto %1 ").arg((k - 1) * 50 + 1)));
            EXPECT_EQ(texto[i].contains(QStringLiteral("Total geral")), k == 3);
        }
    }
    // Comes last so that the checks above have run; gtest still reports the test as failed if one
    // of them did.
    if (!temPdftotext) GTEST_SKIP() << "pdftotext não encontrado: os PDFs não foram lidos";
}

namespace {

// Rows computed on demand: a long report without holding its values.
class Numerada : public Fonte {
public:
    explicit Numerada(int n) : n_(n) {}
    int quantidade() const override { return n_; }
    QVariant valor(int linha, int coluna) const override {
        // Rows count from 0 and names from 1: row 99999 gives "Produto 100000" and 99999 % 7 + 0.5
        // = 4.5.
        return coluna == 0 ? QVariant(QStringLiteral("Produto %1").arg(linha + 1)) : QVariant(linha % 7 + 0.5);
    }

private:
    int n_;
};

}  // namespace

TEST(Previa, RelatorioLongoAbrePintandoSoAPaginaVisivel) {
    Relatorio r = tresPaginas();
    // The rows come from the source set below instead of this list.
    r.linhas.clear();
    // At 50 lines a page, 100000 rows fill exactly 2000 pages, which pushes the total onto page
    // 2001.
    r.fonte = std::make_shared<Numerada>(100000);
    PlataformaTeste pl;
    TFrmPrevia f(r, pl);
    f.showMaximized();
    auto* folha = f.findChild<QScrollArea*>(QStringLiteral("AreaPagina"))->widget();
    folha->grab();                 // makes sure the page on screen has been painted
    ASSERT_EQ(f.paginas(), 2001);  // the total falls on a page of its own
    EXPECT_EQ(rotuloPagina(f), QStringLiteral("1 de 2001"));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(f.paginasPintadas().isEmpty());
    // Painted pages are recorded by index from 0, while the page field counts from 1.
    for (int k : f.paginasPintadas()) EXPECT_EQ(k, 0);

    const auto antes = f.paginasPintadas().size();
    QTest::keyClick(f.findChild<QScrollArea*>(QStringLiteral("AreaPagina")), Qt::Key_End);
    folha->grab();
    // Index 2000 is page 2001. Jumping to the end paints that page alone, none of the 1999 passed
    // over.
    EXPECT_EQ(f.paginasPintadas().mid(antes), QList<int>{2000});
    folha->grab();  // the same page at the same zoom comes from the cache
    EXPECT_EQ(f.paginasPintadas().size(), antes + 1);
    EXPECT_TRUE(pl.caixas().isEmpty()) << pl.textos().join('\n').toStdString();
}

// An existing file is replaced only when the operator says so; the question
// is asked on the name that will be written, extension added included.
TEST(Previa, SubstituiArquivoExistenteSoComOSimDoOperador) {
    const struct {
        const char* nome;
        bool planilha;
        const char* digitado;
        const char* gravado;  // the file the preview writes
        Botao resposta;       // Nenhum: no question expected
    } casos[] = {
        {"Não mantém o arquivo", false, "a.pdf", "a.pdf", Botao::Nao},
        {"Sim substitui", false, "a.pdf", "a.pdf", Botao::Sim},
        {"extensão acrescentada ao nome", false, "a", "a.pdf", Botao::Nao},
        {"planilha, Sim", true, "a.xlsx", "a.xlsx", Botao::Sim},
        {"planilha, Não", true, "a.xlsx", "a.xlsx", Botao::Nao},
        {"arquivo novo não pergunta", false, "b.pdf", "b.pdf", Botao::Nenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir tmp;
        const QDir pasta(tmp.path());
        // Both files exist in every case, so the question depends on the name being written and a
        // new name raises the count at the end from two to three.
        for (const char* existente : {"a.pdf", "a.xlsx"}) {
            QFile f(pasta.filePath(QLatin1String(existente)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("antigo");
        }
        Relatorio r = tresPaginas();
        r.exportaPlanilha = c.planilha;
        PlataformaTeste pl;
        pl.responder(pasta.filePath(QLatin1String(c.digitado)));
        // Answers are taken in order: first the file name for the save dialog, then the button for
        // the question. Where no question is expected none is queued.
        if (c.resposta != Botao::Nenhum) pl.responder(c.resposta);
        TFrmPrevia f(r, pl);
        f.show();
        botao(f, "BtnSalvar")->click();
        EXPECT_EQ(pl.respostasPendentes(), 0);
        if (c.resposta == Botao::Nenhum) {
            EXPECT_TRUE(pl.caixas().isEmpty());
        } else {
            ASSERT_EQ(pl.caixas().size(), 1);
            EXPECT_EQ(pl.caixas()[0].texto, QStringLiteral("O arquivo já existe. Deseja substituí-lo?"));
            // The default keeps the file, so an Enter pressed without reading destroys nothing.
            EXPECT_EQ(pl.caixas()[0].padrao, Botao::Nao);
        }
        QFile gravado(pasta.filePath(QLatin1String(c.gravado)));
        ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
        // True for Sim and also for the new file, which never held the old text.
        const bool substituido = c.resposta != Botao::Nao;
        EXPECT_EQ(gravado.readAll() != "antigo", substituido);
        // Hidden files count as well, so a temporary file left by the save would be noticed.
        EXPECT_EQ(pasta.entryList(QDir::Files | QDir::Hidden).size(), c.resposta == Botao::Nenhum ? 3 : 2);
    }
}

// The header's date and time are those of printing or saving; the preview
// keeps the time it was opened.
TEST(Previa, CabecalhoComAHoraDeImprimirOuSalvar) {
    // Skipped at the start, unlike the saving and printing test, because here everything to check
    // is inside the PDFs' text.
    if (previa_teste::pdftotext().isEmpty()) GTEST_SKIP() << "pdftotext não encontrado";
    Relatorio r = tresPaginas();
    r.cabecalhoPagina.elementos.push_back(dataHora(300, 130, Qt::AlignRight));
    QTemporaryDir tmp;
    const QDir pasta(tmp.path());
    PlataformaTeste pl;
    // The scripted clock shows a different time at each moment: 09:15 on opening, 11:40 on saving
    // and 12:05 on printing. Each file can then be traced to the moment its header was taken from.
    pl.setAgora(QDateTime(QDate(2026, 3, 10), QTime(9, 15)));
    TFrmPrevia f(r, pl);
    f.show();
    // Moved only after the preview was built, so 09:15 remains the time of opening.
    pl.setAgora(QDateTime(QDate(2026, 3, 10), QTime(11, 40)));
    pl.responder(pasta.filePath(QStringLiteral("salvo.pdf")));
    botao(f, "BtnSalvar")->click();
    f.impressora().setOutputFormat(QPrinter::PdfFormat);
    f.impressora().setOutputFileName(pasta.filePath(QStringLiteral("impresso.pdf")));
    pl.setAgora(QDateTime(QDate(2026, 3, 10), QTime(12, 5)));
    pl.responder(QStringLiteral("Caixa-01"));
    botao(f, "BtnImprimir")->click();
    EXPECT_EQ(pl.respostasPendentes(), 0);
    for (const auto& [arquivo, hora] : {std::pair{"salvo.pdf", "10/03/2026 11:40"}, std::pair{"impresso.pdf", "10/03/2026 12:05"}}) {
        const QStringList paginas = paginasDoPdf(pasta.filePath(QLatin1String(arquivo)));
        ASSERT_EQ(paginas.size(), 3) << arquivo;
        // Each page is checked, as the header is repeated and one page could still carry the
        // opening time.
        for (const QString& p : paginas) {
            EXPECT_TRUE(p.contains(QLatin1String(hora))) << arquivo << p.toStdString();
            EXPECT_FALSE(p.contains(QLatin1String("09:15"))) << arquivo;
        }
    }
}

namespace {

// A group key that takes its time: laying out a long report takes seconds.
QString chaveLenta(const Registro& l) {
    // At 20 microseconds or more a call, one call for each of 100000 rows already takes at least 2
    // seconds, well past the half second after which progress appears.
    QThread::usleep(20);
    // Integer division gives a new key every 40 lines, so 100000 rows make 2500 groups.
    return QString::number(l.linha() / 40);
}

}  // namespace

// Laying out, saving and printing a long report show their progress after
// half a second, with "Cancelar"; cancelling leaves no file and no preview.
TEST(Previa, TrabalhoLongoMostraProgressoECancelarNaoDeixaNada) {
    struct Caso {
        const char* nome;
        bool lento;  // the layout itself is slow
        int linhas;
        // Empty for the slow layout, which is cancelled before there is a preview to act on; that
        // case goes through mostrarPrevia instead.
        std::function<void(TFrmPrevia*, PlataformaTeste&, const QDir&)> agir;
        // A regular expression, as the count reached when the dialog is first seen varies between
        // runs. The totals are fixed and carry a dot for thousands.
        const char* rotulo;  // what the progress shows
    };
    auto salvar = [](const char* nome) {
        return [nome](TFrmPrevia* f, PlataformaTeste& pl, const QDir& pasta) {
            pl.responder(pasta.filePath(QLatin1String(nome)));
            botao(*f, "BtnSalvar")->click();
        };
    };
    const Caso casos[] = {
        {"PDF", false, 100000, salvar("longo.pdf"), "^Página [\\d.]+ de 2\\.001 \\(100\\.000 linhas\\)$"},
        // A sheet's rows are quick: a million of them.
        {"planilha", false, 1000000, salvar("longo.xlsx"), "^Linha [\\d.]+ de 1\\.000\\.000$"},
        {"impressão", false, 100000,
         [](TFrmPrevia* f, PlataformaTeste& pl, const QDir& pasta) {
             f->impressora().setOutputFormat(QPrinter::PdfFormat);
             f->impressora().setOutputFileName(pasta.filePath(QStringLiteral("impresso.pdf")));
             pl.responder(QStringLiteral("Caixa-01"));
             botao(*f, "BtnImprimir")->click();
         },
         "^(Montando as páginas|Página [\\d.]+ de 2\\.001)"},
        {"montagem da prévia", true, 100000, {}, "^Montando as páginas: [\\d.]+ páginas, linha [\\d.]+ de 100\\.000$"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Relatorio r = tresPaginas();
        r.exportaPlanilha = true;
        r.linhas.clear();
        r.fonte = std::make_shared<Numerada>(c.linhas);
        if (c.lento) r.grupo = Grupo{{}, chaveLenta, Banda{}, {}};
        QTemporaryDir tmp;
        const QDir pasta(tmp.path());
        PlataformaTeste pl;
        QStringList rotulos;
        bool temCancelar = false;
        QTimer vigia;
        // Saving, printing and layout do not return until they finish or are cancelled, so the
        // click has to come from a timer that fires while the work lets events through.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // The cast gives null when no window is modal or it is of another kind. A progress
            // dialog that is not yet visible is ignored too, since the operator could not cancel
            // it.
            if (!d || d->objectName() != QLatin1String("DlgProgresso") || !d->isVisible()) return;
            // Noted before the click, because cancelling may take the dialog away; only the first
            // text is compared afterwards.
            rotulos << d->labelText();
            for (auto* b : d->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Cancelar")) {
                    temCancelar = true;
                    b->click();
                }
        });
        // Started before the work and at intervals far shorter than half a second, so the dialog
        // is caught soon after it appears.
        vigia.start(50);
        bool abriu = false;
        if (c.lento) {
            AoMostrar ao([&](TFrmPrevia& f) {
                abriu = true;
                // Reached only if the layout was not cancelled; closing the preview lets the test
                // fail on abriu instead of waiting for ever.
                f.reject();
            });
            mostrarPrevia(r, pl);
        } else {
            TFrmPrevia f(r, pl);
            f.show();
            c.agir(&f, pl, pasta);
            abriu = true;
        }
        vigia.stop();
        EXPECT_EQ(abriu, !c.lento);  // a cancelled layout opens no preview
        EXPECT_TRUE(temCancelar);
        ASSERT_FALSE(rotulos.isEmpty());
        EXPECT_TRUE(rotulos[0].contains(QRegularExpression(QString::fromUtf8(c.rotulo)))) << rotulos[0].toStdString();
        // Converted to std::string because == between two const char* would compare addresses, not
        // text.
        if (std::string(c.nome) != "impressão") {  // a file printer's half file is the spooler's
            // Hidden files are listed too, so a partly written temporary file would also count as
            // something left behind.
            EXPECT_EQ(pasta.entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        // Cancelling is the operator's choice and not an error, so no message box may follow it.
        EXPECT_TRUE(pl.caixas().isEmpty()) << pl.textos().join('\n').toStdString();
    }
}
