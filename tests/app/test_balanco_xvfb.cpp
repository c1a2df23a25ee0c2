// A balance counted blind while the tills sell, on the real program under X:
// the stock never shows while entering, a sale lands between the count and
// "Confirmar", the review page (painted, within a 1024x768 screen) shows the
// figures, the moved line keeps the difference, the adjustment over the
// limit waits for a second user, and every item adds up. Then a posting
// cancelled from the real key press.
#include "adjust/itensajuste.h"
#include "adjust/lancamento.h"
#include "common/grupoopcoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "maos_operador.h"
#include "platform/plataformateste.h"
#include "programa_real.h"
#include "app/inicializacao.h"
#include <QAbstractButton>
#include <QDialog>
#include <QScreen>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>

using namespace brelmok;
using teste::EditorNunca;
using teste::entrar;
using teste::janelaAtiva;
using teste::Operador;
using teste::visivel;

namespace {

// The sources are UTF-8, so accented literals such as "lançado" go through fromUtf8 before they
// are compared with widget texts or put into SQL.
QString S(const char* t) { return QString::fromUtf8(t); }

// Finds the dialog by object name among the top-level widgets. It must also be visible, so one
// already closed but not yet destroyed does not count. Null means it is not on screen, which the
// step waiting for it uses as its "not yet".
QDialog* movido() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FrmEstoqueAlterado") && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Adds direct database access to the fixture, beside the running program. Each test gets its own
// folder and demo database, so both posting tests see their first posting numbered 000042.
class BalancoReal : public teste::ProgramaReal {
protected:
    QVariant valor(const QString& sql) {
        db::Conexao c;
        c.setStringConexao("Provider=SQLite;Data Source=" + banco);
        c.abrir();
        db::Consulta q(c);
        q.setSql(sql);
        q.abrir();
        return q.eof() ? QVariant() : q.campo(0).variante();
    }
    // Writes through a separate connection as well. Called before the program starts it sets up
    // the stock; called from a step it plays another till selling while the window is open.
    void executarSql(const QString& sql) {
        db::Conexao c;
        c.setStringConexao("Provider=SQLite;Data Source=" + banco);
        c.abrir();
        db::Consulta q(c);
        q.setSql(sql);
        q.executar();
    }
};

TEST_F(BalancoReal, ContagemCegaComVendaNoMeioEAprovacao) {
    {
        // Replaces the file the fixture wrote, so counting by scanner and labels by weight are off
        // in this test. The block closes the file, and so flushes it, before the program starts
        // and reads it.
        QFile ini(pasta.filePath("Vostrel.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[BRELMOK]\r\nContagemCega=S\r\nLimiteAprovacaoAjuste=50\r\n");
    }
    // Counting 6 against 20 gives -14, worth -140 at a cost of 10, which is beyond the limit of 50
    // and calls for the second user. nrQtdReal differs on purpose: a difference taken from 30
    // would be -24 and show up in the figures checked below.
    executarSql(S("update Produto set nrQtdContab = 20, nrQtdReal = 30, vlCompra = 10 where cdProduto = 3"));
    // Counting 13 against 10 gives +3, worth +6 at a cost of 2. No sale touches this product, so
    // it is the unmoved line next to product 3.
    executarSql(S("update Produto set nrQtdContab = 10, nrQtdReal = 10, vlCompra = 2 where cdProduto = 1"));

    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    bool cega = false, lancado = false, paginaVista = false, movidoVisto = false;
    QStringList pagina;
    QSize tamanhoPagina;
    int corDoTexto = 0;
    // Runs in place of the dialog's own wait for the user, and the value returned is the dialog's
    // result. The page has to be shown and exposed first, or its frame size and painted pixels
    // would mean nothing.
    plataforma.aoDialogo(S("FrmRevisaoBalanco"), [&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        tamanhoPagina = d.frameGeometry().size();
        auto* t = d.findChild<QTableView*>(S("TblRevisao"));
        for (int l = 0; l < t->model()->rowCount(); ++l)
            pagina << t->model()->index(l, 0).data().toString() + ' ' + t->model()->index(l, 2).data().toString() + ' ' +
                          t->model()->index(l, 4).data().toString() + ' ' + t->model()->index(l, 5).data().toString();
        // Painted: the table's first row holds dark text on a light ground.
        const QImage img = t->viewport()->grab(t->visualRect(t->model()->index(0, 5))).toImage();
        // Counts the pixels darker than mid-grey. A cell whose model holds the value but which
        // draws nothing on its light ground leaves the count at 0, which reading the model alone
        // would not reveal.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) corDoTexto += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
        paginaVista = true;
        d.hide();
        return int(QDialog::Accepted);
    });
    // MARIA is the one logged in, so the approval is given with ADM's user and password.
    plataforma.aoDialogo(S("FrmAprovacaoAjuste"), [&](QDialog& d) {
        d.findChild<QLineEdit*>(S("EdtUsuarioAprovador"))->setText(S("ADM"));
        d.findChild<QLineEdit*>(S("EdtSenhaAprovador"))->setText(S("1234"));
        return int(QDialog::Accepted);
    });
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };

    Operador op(
        {
            {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
            janelaAtiva(),
            {"contar e confirmar",
             [&] { return principal() && principal()->isActiveWindow(); },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 // The mode and the action are chosen before any line is entered, by clicking the
                 // real radio buttons so that their handlers run.
                 j.RgBalanco->item(adjust::kBalancoSim)->click();
                 j.RGAjustar->item(adjust::kAlterarEstoque)->click();
                 teste::lancarLinha(j, S("3"), S("6"));
                 teste::lancarLinha(j, S("1"), S("13"));
                 // A failed ASSERT inside a step leaves only that step's function, not the test.
                 // Here "Confirmar" is then never clicked, and the check on op.feitos() stops the
                 // test later.
                 ASSERT_EQ(j.ItensAjuste1->linhas(), 2);
                 // Read after both lines are in, when there is a stock and a difference that could
                 // show. Both labels and both difference columns must be hidden.
                 cega = !j.LblEstoque->isVisible() && !j.LblPedido->isVisible() &&
                        j.SgDados->isColumnHidden(adjust::ColDifContab) && j.SgDados->isColumnHidden(adjust::ColDifReal);
                 // The tills sell 2 of product 3 meanwhile.
                 executarSql(S("update Produto set nrQtdContab = nrQtdContab - 2 where cdProduto = 3"));
                 // The answer is set before the click, because the question comes up while the
                 // click is still being handled.
                 plataforma.responder(plataforma::Botao::Sim);
                 // From the event loop: the steps below run while it waits.
                 QTimer::singleShot(0, j.BtnConfirmar, &QPushButton::click);
             }},
            {"estoque alterado",
             [] {
                 return movido() != nullptr;
             },
             [&] {
                 QDialog& d = *movido();
                 auto* t = d.findChild<QTableWidget*>(S("TblMovimentos"));
                 // Only product 3 may be listed: its stock went from 20 to 18 after the count,
                 // hence -2,000. Product 1 did not move and must not appear.
                 movidoVisto = t->rowCount() == 1 && t->item(0, 0)->text() == S("3") && t->item(0, 5)->text() == S("-2,000");
                 d.findChild<QPushButton*>(S("BtnConfirmarRevisao"))->click();
             }},
            {"lançado",
             [&] {
                 // The message alone is not enough: leaving while a modal dialog is still up would
                 // find the main window blocked.
                 return plataforma.mostrou(S("Lançamento efetuado com sucesso!")) && !QApplication::activeModalWidget();
             },
             [&] {
                 lancado = true;
                 teste::sair(*principal(), plataforma);
             }},
        },
        120000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    // Checked before the rest, since a step that never ran leaves its variables at their starting
    // values. An unset QSize is -1 by -1, for instance, and would pass the size limits below.
    ASSERT_EQ(op.feitos(), 5u) << plataforma.textos().join('\n').toStdString() << " | "
                               << plataforma.dialogosProprios().join(' ').toStdString();
    EXPECT_TRUE(cega) << "a stock figure showed while counting";
    EXPECT_TRUE(paginaVista);
    EXPECT_TRUE(movidoVisto);
    EXPECT_TRUE(lancado) << plataforma.textos().join('\n').toStdString();
    // Code, stock, difference and value of each line. The stock is still 20,000 although the tills
    // have sold 2 by then: the sale comes up in the next dialog, not on this page.
    EXPECT_EQ(pagina, (QStringList{S("3 20,000 -14,000 -140,00"), S("1 10,000 +3,000 +6,00")}));
    EXPECT_LE(tamanhoPagina.width(), 1024);
    EXPECT_LE(tamanhoPagina.height(), 768);
    EXPECT_GT(corDoTexto, 10) << "the review's first value cell painted no text";
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();

    // Sold 2 after the count: the count less the sale stays; each item adds up.
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 3")).toDouble(), 4);
    // Nothing sold, so the stock is exactly the count: 10 + 3 = 13. For product 3 the same sum is
    // 18 - 14 = 4.
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 1")).toDouble(), 13);
    for (const int cd : {1, 3}) {
        SCOPED_TRACE(cd);
        // The column names do not tell what is read here: nrBaseCalculoIcms is taken as the stock
        // before the posting and vlPis as the signed change. Their sum must be the stock now, 13
        // for product 1 and 4 for product 3.
        const double antes =
            valor(S("select nrBaseCalculoIcms from IteLcto where dsLancamento = '000042' and cdProduto = %1").arg(cd)).toDouble();
        const double mudanca =
            valor(S("select vlPis from IteLcto where dsLancamento = '000042' and cdProduto = %1").arg(cd)).toDouble();
        EXPECT_DOUBLE_EQ(antes + mudanca,
                         valor(S("select nrQtdContab from Produto where cdProduto = %1").arg(cd)).toDouble());
    }
    EXPECT_EQ(valor(S("select count(*) from LogEventos where dsLancamento = '000042' and dsEvento = '%1'")
                        .arg(adjust::mensagens::kRevisaoDiferenca))
                  .toInt(),
              1);
    // The approval is logged under user 1, the code the cancellation test also expects after
    // logging in as ADM, and not under MARIA, who posted.
    EXPECT_EQ(valor(S("select cdUsuario from LogEventos where dsLancamento = '000042' and cdOpcao = '611'")).toInt(), 1);
}

// Posted, then cancelled from the real key press (Ctrl+F9 through X) on the
// real program: the stock is back less what the tills sold meanwhile, the
// header and the item are marked cancelled, nothing is deleted, the log says
// who cancelled.
TEST_F(BalancoReal, CancelamentoPelaTeclaDoX) {
    // The stock goes 20, then 25 with the posting of 5, 23 after a sale of 2, and 18 once the
    // posting is cancelled. Ending at 20 would mean the old figure was restored and the sale lost.
    executarSql(S("update Produto set nrQtdContab = 20, nrQtdReal = 30 where cdProduto = 3"));
    // The demo database may already hold items, so the final count is compared with this one.
    const int itensAntes = valor(S("select count(*) from IteLcto")).toInt();
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    QStringList previa;
    bool dialogo = false;
    plataforma.aoDialogo(S("FrmCancelarAjuste"), [&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_LE(d.frameGeometry().width(), 1024);
        EXPECT_LE(d.frameGeometry().height(), 768);
        auto* numero = d.findChild<QLineEdit*>(S("EdtNumeroAjuste"));
        numero->setFocus();
        // Typed without the leading zeros; the program's message later names the posting as
        // 000042. Return is what loads the items read next.
        QTest::keyClicks(numero, S("42"));
        QTest::keyClick(numero, Qt::Key_Return);
        auto* itens = d.findChild<QTableWidget*>(S("TblItensCancelamento"));
        for (int l = 0; l < itens->rowCount(); ++l)
            previa << itens->item(l, 0)->text() + ' ' + itens->item(l, 4)->text() + ' ' + itens->item(l, 6)->text();
        plataforma.responder(plataforma::Botao::Sim);
        d.findChild<QPushButton*>(S("BtnConfirmarCancelamento"))->click();
        dialogo = true;
        d.hide();
        // The button has already done the cancelling, so the checks on stock and marks hold even
        // though the dialog ends as rejected.
        return int(QDialog::Rejected);
    });
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    bool postado = false;
    Operador op(
        {
            {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("ADM", "1234"); }},
            janelaAtiva(),
            {"lançar",
             [&] { return principal() && principal()->isActiveWindow(); },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 j.RgBalanco->item(adjust::kBalancoNao)->click();
                 j.RGAjustar->item(adjust::kAlterarEstoque)->click();
                 j.RGTipo->item(adjust::kTipoSomar)->click();
                 teste::lancarLinha(j, S("3"), S("5"));
                 postado = teste::confirmarLancamento(j, plataforma);
                 ASSERT_TRUE(postado) << plataforma.textos().join('\n').toStdString();
                 executarSql(S("update Produto set nrQtdContab = nrQtdContab - 2 where cdProduto = 3"));  // a sale
                 // Posting may have moved the focus. The next step waits until the window is
                 // active with the cursor in the code field, so both are set again here.
                 j.activateWindow();
                 j.EdtCodigo->setFocus();
             }},
            {"Ctrl+F9",
             [&] { return principal()->isActiveWindow() && principal()->EdtCodigo->hasFocus(); },
             [&] {
                 // xdotool sends the key to whichever window holds the X focus. Comparing ids
                 // first makes a lost focus fail here with both values, instead of as a timeout in
                 // the next step.
                 ASSERT_EQ(teste::executar(xdotool, {"getwindowfocus"}), QString::number(principal()->winId()));
                 // Not waited for: the step has to return to the event loop, which is what
                 // receives the key and opens the dialog.
                 QProcess::startDetached(xdotool, {S("key"), S("ctrl+F9")});
             }},
            {"cancelado",
             [&] { return plataforma.textos().contains(S("Ajuste 000042 cancelado com sucesso!")); },
             [&] { teste::sair(*principal(), plataforma); }},
        },
        120000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    ASSERT_EQ(op.feitos(), 5u) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(dialogo);
    // Code, stock now and stock after cancelling: 25 - 2 = 23, then 23 - 5 = 18.
    EXPECT_EQ(previa, QStringList{S("3 23,000 18,000")});
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 3")).toDouble(), 18);
    EXPECT_EQ(valor(S("select dsCancelado from Lancto where dsLancamento = '000042'")).toString(), S("S"));
    EXPECT_EQ(valor(S("select dsCancelado from IteLcto where dsLancamento = '000042'")).toString(), S("S"));
    // The one item posted is still there, and cancelling adds no reversing item.
    EXPECT_EQ(valor(S("select count(*) from IteLcto")).toInt(), itensAntes + 1);
    EXPECT_EQ(valor(S("select cdUsuario from LogEventos where dsEvento = 'Cancelamento do ajuste 000042'")).toInt(), 1);
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();
}

}  // namespace

namespace {

// The main window on the screen the test runs on (1024x768, or 1366x768 at
// 125% scaling, as ctest starts it): maximised, every button and field of
// the first page lies inside the screen and shows whole; the window can
// shrink to fit the screen; a screenshot is left in the build folder. A
// window that cannot shrink that far stays larger than the screen, and the
// geometry asked for is never reached.
TEST_F(BalancoReal, JanelaCabeNaTela) {
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    QStringList foraDaTela;
    QSize minimo, tela;
    Operador op(
        {
            {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
            janelaAtiva(),
            // As a maximised window is, without a window manager to do it.
            {"maximizar",
             [] { return visivel<adjust::TfrmSaida>() != nullptr; },
             [&] {
                 adjust::TfrmSaida& j = *visivel<adjust::TfrmSaida>();
                 // The resize goes through the X server, so the next step polls the geometry
                 // instead of trusting it at once.
                 j.setGeometry(j.screen()->availableGeometry());
             }},
            {"conferir",
             [] {
                 auto* j = visivel<adjust::TfrmSaida>();
                 return j && j->screen() && j->geometry() == j->screen()->availableGeometry();
             },
             [&] {
                 adjust::TfrmSaida& j = *visivel<adjust::TfrmSaida>();
                 const QRect area = j.screen()->availableGeometry();
                 tela = area.size();
                 // The smallest size the layout accepts, compared with the screen at the end.
                 minimo = j.minimumSizeHint();
                 for (QWidget* w : j.findChildren<QWidget*>()) {
                     // Hidden widgets, such as those on pages not in front, have no place on the
                     // screen to check.
                     if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w))) continue;
                     // findChildren also goes into dialogs owned by the main window; their widgets
                     // belong to another window and are left out.
                     if (w->window() != &j) continue;
                     // Global coordinates, to compare with the screen area. A button 100 wide
                     // whose parent cuts it at 80 has a visible region 80 wide and is listed, even
                     // though its own rectangle lies inside the screen.
                     const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
                     // Inside the screen, and not cut by the widgets around it.
                     if (!area.contains(r) || w->visibleRegion().boundingRect().size() != w->size())
                         foraDaTela << w->objectName();
                 }
                 // The size in the name keeps the runs on different screens from overwriting each
                 // other. It is taken before leaving, while the window is still up.
                 j.grab().save(QStringLiteral("janela-%1x%2.png").arg(area.width()).arg(area.height()));
                 teste::sair(j, plataforma);
             }},
        },
        60000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    ASSERT_EQ(op.feitos(), 4u);
    EXPECT_LE(minimo.width(), tela.width());
    EXPECT_LE(minimo.height(), tela.height());
    EXPECT_TRUE(foraDaTela.isEmpty()) << foraDaTela.join(' ').toStdString() << " on " << tela.width() << "x" << tela.height();
}

}  // namespace
