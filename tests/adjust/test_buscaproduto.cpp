// "Pesquisar Produto" driven by object name on the demo database, and the
// "*" key of the real main window from the search to a posted adjustment.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "entry/entradaitem.h"
#include "search/frmbuscaproduto.h"
#include "search/frmespecificacao.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "window/listaconsulta.h"
#include "adjust/regrasentrada.h"
#include "common/contexto.h"
#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "maos_operador.h"
#include "platform/plataformaqt.h"
#include "platform/plataformateste.h"
#include "platform/servidorhttp.h"
#include "banco_demo_teste.h"
#include "support/bancoteste.h"

// Colours in the failures as #rrggbb.
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

using namespace brelmok;
using adjust::TDOMProduto;
using adjust::TFormBuscaProduto;
using plataforma::Botao;

namespace {

// Accented captions, SQL and search words are written as UTF-8 literals, so they are decoded as
// UTF-8 here before being compared or typed.
QString S(const char* t) { return QString::fromUtf8(t); }

// QRect's right() and bottom() are the last pixels inside the rectangle, hence the inclusive
// loops. Points outside the picture are skipped, so a cell partly scrolled away is judged by the
// part that was painted, and one wholly outside gives 0.
int contar(const QImage& img, const QRect& r, const std::function<bool(QColor)>& f) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y) && f(img.pixelColor(x, y))) ++n;
    return n;
}

// The colour most pixels of the rectangle have: a cell's background.
QColor predominante(const QImage& img, const QRect& r) {
    // A histogram by exact colour. A cell's letters, with their blended edges, spread over several
    // colours while the background stays one, so the highest count is the background. On a tie
    // max_element keeps the first, which is the smaller QRgb in the map's order.
    std::map<QRgb, int> n;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y)) ++n[img.pixel(x, y)];
    auto m = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; });
    // A rectangle wholly outside the picture leaves the map empty; the invalid QColor returned
    // then differs from the colours the tests expect, so the comparison fails instead of the end
    // iterator being read.
    return m == n.end() ? QColor() : QColor::fromRgb(m->first);
}

// The limit of 100 on the brightest channel takes in black text and its darker edges but leaves
// out the promotion green (0, 128, 0), so a green background does not count as ink.
bool escuro(QColor c) { return std::max({c.red(), c.green(), c.blue()}) < 100; }
// The sky blue of the current row has red 0xA6 = 166, below 180, so it is not taken for red; nor
// are black or the promotion green, whose red is 0.
bool vermelho(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }

// Keeps one search window at a time, together with the optional product it fills in. A test opens
// it with abrir(), drives it through the field by digitar() and tecla(), and reads back the model,
// the painted grid, the saved settings or produto. The window goes on existing after it hides, so
// its state can still be read once a product was chosen.
class BuscaProduto : public teste::BancoDemoTeste {
protected:
    // The window is destroyed before the base looks at the platform's failures, so one recorded
    // while it is being destroyed still fails the test.
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }
    // A new window, shown without waiting (the modal loop is the caller's).
    TFormBuscaProduto& abrir() {
        // The old window goes first, as it was built on produto. Emptying produto next means that
        // a value found in it later was put there by this opening and not by the one before.
        frm.reset();
        produto.reset();
        frm = std::make_unique<TFormBuscaProduto>(ctx, produto, S("2"), QString(), false);
        frm->show();
        QApplication::setActiveWindow(frm.get());
        // A fatal ASSERT needs a function returning void, and this one returns the window, so a
        // failed activation is recorded and the test goes on. The wait matters because shortcuts
        // and focusWidget() depend on an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        return *frm;
    }
    // Leaves by reject() before destroying, as an operator who cancels would; a bare reset() would
    // skip the dialog's own way out.
    void fechar() {
        frm->reject();
        frm.reset();
    }
    // findChild must match both the object name and the type, so a renamed control and a wrong T
    // give the same null. The failure prints the name, to tell which control it was.
    template <class T = QWidget>
    T* w(const char* nome) const {
        T* x = frm->findChild<T*>(S(nome));
        EXPECT_TRUE(x) << nome;
        return x;
    }
    // The codes come in the model's row order, so comparing with a vector checks the sorting as
    // well as the rows found. Tests that don't care about order must sort first.
    std::vector<qint64> codigos() const {
        std::vector<qint64> v;
        for (int i = 0; i < frm->modelo->rowCount(); ++i) v.push_back(frm->modelo->texto(i, "Código").toLongLong());
        return v;
    }
    // Goes through data(), so it gives the text as formatted for the grid, decimal comma included,
    // and not the database's value. Another role can be asked for.
    QString celula(int linha, int coluna, int papel = Qt::DisplayRole) const {
        return frm->modelo->data(frm->modelo->index(linha, coluna), papel).toString();
    }
    // Sends each character as the text of a key event with no key code, which lets accented
    // letters through. The text is added at the cursor, not put in place of the old one, so tests
    // first press a search key, which empties the field. Each letter is a change of its own and
    // can start a search of its own.
    void digitar(const QString& texto) {
        auto* e = w<QLineEdit>("EdtConsulta");
        e->setFocus();
        for (QChar c : texto) QTest::sendKeyEvent(QTest::KeyAction::Click, e, Qt::Key_unknown, c, Qt::NoModifier);
    }
    // Keys go to the text field even when they are meant for the list or the window: the tests
    // rely on arrows, Enter and the function keys working while the focus stays there.
    void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w("EdtConsulta"), Qt::Key(k), m); }
    // The marker passed last differs from the values the tests expect, so getting it back fails
    // the comparison.
    QString ini(const char* chave) { return common::LeIni(pasta.caminho(), S("FormBuscaProduto"), S(chave), S("<nada>")); }
    // The grid as painted, and where a cell of it is in that picture.
    QImage pintura() const { return w<QTableView>("DBGrid1")->grab().toImage(); }
    // visualRect() counts from the viewport, while pintura() grabs the whole view with its frame
    // and header. The shift joins the two: with a viewport starting at (1, 21) in the view, a cell
    // at (0, 0) is found at (1, 21) in the picture.
    QRect naPintura(int linha, int coluna) const {
        auto* g = w<QTableView>("DBGrid1");
        return g->visualRect(frm->modelo->index(linha, coluna)).translated(g->viewport()->mapTo(g, QPoint(0, 0)));
    }

    // Declared before frm on purpose: members are destroyed in reverse order, so the window goes
    // before the product it was built on.
    std::optional<TDOMProduto> produto;
    std::unique_ptr<TFormBuscaProduto> frm;
};

// ---------------------------------------------------------------- the record

TEST_F(BuscaProduto, RegistroDoProdutoOuNada) {
    // The two references get different values, so reading the wrong column cannot pass unseen.
    executar(S("update Produto set dsReferencia = 'FAB-1', CDCODIGODIC = 'INT-X' where cdProduto = 1"));
    auto p = TDOMProduto::ler(conexao, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cdProduto, 1);
    EXPECT_EQ(p->dsReferencia, S("FAB-1"));  // the manufacturer's, not the internal one
    EXPECT_EQ(p->dsUnidade, S("UN"));
    EXPECT_EQ(p->cdFabricante, valor(S("select cdFabricante from Produto where cdProduto = 1")).toString());
    EXPECT_DOUBLE_EQ(p->vlPreco, 24.90);
    EXPECT_DOUBLE_EQ(p->nrQtdContab, 120);

    // Product 2 is left without its tax row and product 3 without its unit row by codes those
    // tables don't hold. The first makes the read fail; the second still gives a record, with an
    // empty unit.
    executar(S("update Produto set dsCodTributacao = 'ZZ' where cdProduto = 2"));
    executar(S("update Produto set dsUnidade = 'XX' where cdProduto = 3"));
    EXPECT_FALSE(TDOMProduto::ler(conexao, 68)) << "no ItePromocao row";
    EXPECT_FALSE(TDOMProduto::ler(conexao, 2)) << "no Aliquotas row";
    EXPECT_FALSE(TDOMProduto::ler(conexao, 99999));
    // Guards the next line, which reads the product again and uses the result without looking
    // whether it holds one.
    ASSERT_TRUE(TDOMProduto::ler(conexao, 3));
    EXPECT_EQ(TDOMProduto::ler(conexao, 3)->dsUnidade, QString()) << "no UNIDADE row: no unit";
}

// ---------------------------------------------------------------- searching

TEST_F(BuscaProduto, ControlesEJanela) {
    abrir();
    EXPECT_EQ(frm->windowTitle(), S("Pesquisar Produto"));
    EXPECT_EQ(w<QLineEdit>("EdtConsulta")->maxLength(), 35);
    EXPECT_EQ(w("EdtConsulta")->toolTip(), S("Digite aqui o texto para filtro"));
    EXPECT_EQ(w<QCheckBox>("CheckBox1")->text(), S("&Listar somente produtos ativos"));
    EXPECT_TRUE(w<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(w<common::GrupoOpcoes>("RadioGroup1")->itemIndex(), 1);
    EXPECT_EQ(w<common::GrupoOpcoes>("RadioGroup1")->textoItem(7), S("Prateleira - Ctrl + P"));
    EXPECT_EQ(w<QComboBox>("CBxTpItem")->currentText(), S("<<Todos>>"));
    // The entry for all types is one of the 13, so there are 12 types to choose from.
    EXPECT_EQ(w<QComboBox>("CBxTpItem")->count(), 13);
    EXPECT_EQ(w("DBGrid1")->toolTip(), S("Resultado da pesquisa"));
    // The texts are compared with their ampersands, so the access keys are checked too: "Pró&ximo"
    // answers to Alt+X and "Últi&mo" to Alt+M.
    const std::pair<const char*, const char*> botoes[] = {{"BtnMdPrimeiro", "&Primeiro"}, {"BtnMdProximo", "Pró&ximo"},
                                                          {"BtnMdAnterior", "An&terior"}, {"BtnMdUltimo", "Últi&mo"},
                                                          {"BtnMdSair", "Sai&r"},         {"BtnMdCancelar", "&Calcula"}};
    for (auto [nome, texto] : botoes) EXPECT_EQ(w<QPushButton>(nome)->text(), S(texto)) << nome;
    EXPECT_FALSE(w("BtnMdCancelar")->isEnabled());
    EXPECT_EQ(w("BtnMdCancelar")->toolTip(), S("Calcula a quantidade nas pré-vendas"));
    // Every active product is listed at creation; "Pedido" is hidden.
    EXPECT_EQ(w<QLabel>("LblListados")->text(),
              S("Listados--> ") + valor(S("select count(*) from Produto where dsAtivo = 'S'")).toString());
    // These are the columns for the demo's own settings: bar code shown, internal reference
    // hidden. PrecosColunasECores covers the company for which the two change places.
    auto* grade = w<QTableView>("DBGrid1");
    EXPECT_TRUE(grade->isColumnHidden(adjust::kColPedido));
    EXPECT_TRUE(grade->isColumnHidden(adjust::kColRefInterna));
    EXPECT_FALSE(grade->isColumnHidden(adjust::kColBarras));
    EXPECT_EQ(frm->modelo->headerData(adjust::kColVarejo, Qt::Horizontal, Qt::DisplayRole).toString(), S("Varejo"));
}

// Runs a table of search keys in one window, one after the other, so it also checks that a key
// leaves nothing of the previous search behind.
TEST_F(BuscaProduto, CadaChavePorAtalho) {
    const QString barras21 = valor(S("select cdFabricante from Produto where cdProduto = 21")).toString();
    // The store-made case below needs a bar code that begins with 2. If the demo data ceased to
    // have one there, the test stops here rather than fail later for a reason hard to see.
    ASSERT_TRUE(barras21.startsWith(QLatin1Char('2')));
    struct Caso {
        int tecla;
        Qt::KeyboardModifiers mod;
        int indice;
        QString texto;
        std::vector<qint64> esperado;
    };
    // Shortcut, expected radio index, text typed and the codes wanted in order. In the store-made
    // case the first 7 digits of product 21's code are kept and the rest replaced by 012345, so a
    // comparison of the full code would find nothing.
    const Caso casos[] = {
        {Qt::Key_F2, Qt::NoModifier, 0, S("1"), {1}},
        {Qt::Key_F3, Qt::NoModifier, 1, S("ARROZ"), {1, 2}},
        {Qt::Key_F4, Qt::NoModifier, 2, S("7890201000014"), {1}},
        {Qt::Key_F4, Qt::NoModifier, 2, barras21.left(7) + S("012345"), {21}},  // store-made: its first 7
        {Qt::Key_F5, Qt::NoModifier, 3, S("RF0037"), {1}},
        {Qt::Key_F6, Qt::NoModifier, 4, S("COLA2L"), {13}},
        {Qt::Key_F7, Qt::NoModifier, 5, S("MINERAL"), {16, 17}},
        {Qt::Key_F9, Qt::NoModifier, 6, S("INT-0001"), {1}},
        {Qt::Key_P, Qt::ControlModifier, 7, S("A01"), {1, 2, 3, 4}},
    };
    abrir();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // Junk is typed first so that the check for an empty field proves the shortcut emptied it;
        // without it the field might have been empty already.
        digitar(S("xyz"));
        tecla(c.tecla, c.mod);
        EXPECT_EQ(w<common::GrupoOpcoes>("RadioGroup1")->itemIndex(), c.indice);
        EXPECT_EQ(w<QLineEdit>("EdtConsulta")->text(), QString());  // a new key empties the text
        EXPECT_EQ(QApplication::focusWidget(), w("EdtConsulta"));
        digitar(c.texto);
        EXPECT_EQ(codigos(), c.esperado);
        EXPECT_EQ(w<QLabel>("LblListados")->text(), S("Listados--> %1").arg(c.esperado.size()));
    }
    // The active-only box and the item type filter too.
    tecla(Qt::Key_F3);
    // With the box ticked the word finds nothing and without it product 66, so 66 is an inactive
    // one. The box is ticked again afterwards because the type filter's expected list depends on
    // it.
    digitar(S("BISCOITO"));
    EXPECT_TRUE(codigos().empty());
    w<QCheckBox>("CheckBox1")->click();
    EXPECT_EQ(codigos(), std::vector<qint64>{66});
    w<QCheckBox>("CheckBox1")->click();
    tecla(Qt::Key_F7);
    // F7 has just emptied the text, so the list is narrowed by the item type and the active box
    // alone.
    w<QComboBox>("CBxTpItem")->setCurrentIndex(4);
    EXPECT_EQ(codigos(), (std::vector<qint64>{46, 59, 44}));
    // Alt+Backspace empties the text.
    digitar(S("x"));
    tecla(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(w<QLineEdit>("EdtConsulta")->text(), QString());
}

// Follows one search from the choice with Enter, through the settings it saves, to a second window
// that must come up in the same state.
TEST_F(BuscaProduto, EnterEscEEstadoLembrado) {
    abrir();
    digitar(S("ZZZZ"));
    ASSERT_TRUE(codigos().empty());
    tecla(Qt::Key_Return);  // no row: nothing
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(produto);

    tecla(Qt::Key_F7);
    digitar(S("LEITE"));
    ASSERT_EQ(codigos(), (std::vector<qint64>{20, 19, 62}));
    // From row 0, two steps down and one up end on row 1, which shows that both arrows move the
    // list although the focus is in the text field.
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Up);
    EXPECT_EQ(frm->modelo->linhaAtual(), 1);
    // The type and the box both change the list, from 20, 19, 62 to 67, 20, 19. The choice below
    // is made from the new list.
    w<QComboBox>("CBxTpItem")->setCurrentIndex(0);
    w<QCheckBox>("CheckBox1")->click();  // inactive ones too
    ASSERT_EQ(codigos(), (std::vector<qint64>{67, 20, 19}));
    // The new list starts at its first row again, so one step reaches row 1, product 20. Had row 1
    // been kept from the old list, the step would end on product 19.
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    EXPECT_FALSE(frm->isVisible());
    ASSERT_TRUE(produto);
    EXPECT_EQ(produto->cdProduto, 20);
    EXPECT_EQ(ini("RadioGroup1.ItemIndex"), S("5"));
    EXPECT_EQ(ini("CBxTpItem.ItemIndex"), S("0"));
    EXPECT_EQ(ini("CmbConsulta.ItemIndex"), S("-1"));
    EXPECT_EQ(ini("EdtConsulta.Text"), S("LEITE"));
    EXPECT_EQ(ini("CheckBox1.checked"), S("False"));
    EXPECT_EQ(ini("cdproduto.setado"), S("20"));

    // The second opening shows the last search, with its row current.
    abrir();
    EXPECT_EQ(w<common::GrupoOpcoes>("RadioGroup1")->itemIndex(), 5);
    EXPECT_EQ(w<QComboBox>("CBxTpItem")->currentIndex(), 0);
    EXPECT_EQ(w<QLineEdit>("EdtConsulta")->text(), S("LEITE"));
    // The remembered text comes back wholly selected, so the next letter typed replaces it instead
    // of being added to it.
    EXPECT_EQ(w<QLineEdit>("EdtConsulta")->selectedText(), S("LEITE"));
    EXPECT_FALSE(w<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(codigos(), (std::vector<qint64>{67, 20, 19}));
    // Row 1 is product 20, the one saved under cdproduto.setado; a window that merely reopened on
    // its first row would give 0.
    EXPECT_EQ(frm->modelo->linhaAtual(), 1);
    // abrir() emptied produto, so this shows that restoring the last row does not by itself hand a
    // product back.
    EXPECT_FALSE(produto);
    tecla(Qt::Key_Escape);  // leaves without a product
    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(produto);
}

// Price format, visible columns and the active-only box all depend on the Configuracao row, so
// each case changes that row before a new window is made.
TEST_F(BuscaProduto, PrecosColunasECores) {
    // Company, casasPreco and the price pattern wanted. 3 gives three decimals, while 0, 2 and 9
    // all come to two. The order counts: the case with the locked box is last, so that it follows
    // openings that left the box unticked.
    struct Caso {
        const char* empresa;
        int casas;
        const char* padrao;
    } casos[] = {{"", 3, "0.000"}, {"", 0, "0.00"}, {"ostevin", 9, "0.00"}, {"RAFELIQ", 6, ""}, {"BRUXANT", 2, "0.00"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.empresa + std::to_string(c.casas));
        executar(S("update Configuracao set casasPreco = %1, campo_19 = '%2'").arg(c.casas).arg(S(c.empresa)));
        abrir();
        tecla(Qt::Key_F2);
        digitar(S("2"));
        ASSERT_EQ(codigos(), std::vector<qint64>{2});
        // The expected text is made by the same formatting function, so what is checked is which
        // pattern the window chose for 7.49, not how numbers are written.
        EXPECT_EQ(celula(0, adjust::kColVarejo), adjust::formatarNumero(7.49, S(c.padrao)));
        EXPECT_EQ(celula(0, adjust::kColEstoque), S("45,000"));
        // One case gives the company in lower case, so the name must be recognised whatever its
        // case. For that company the bar code column is hidden and the internal reference shown,
        // the reverse of the others.
        const bool ostevin = QString::fromUtf8(c.empresa).toUpper() == S("OSTEVIN");
        EXPECT_EQ(w<QTableView>("DBGrid1")->isColumnHidden(adjust::kColBarras), ostevin);
        EXPECT_EQ(w<QTableView>("DBGrid1")->isColumnHidden(adjust::kColRefInterna), !ostevin);
        EXPECT_EQ(w<QCheckBox>("CheckBox1")->isEnabled(), S(c.empresa) != S("BRUXANT"));
        if (S(c.empresa) == S("BRUXANT")) {
            // Locked ticked, whatever the last opening left.
            EXPECT_TRUE(w<QCheckBox>("CheckBox1")->isChecked());
        } else {
            // Left unticked for the next opening to remember; this is what gives the locked case
            // something to override.
            w<QCheckBox>("CheckBox1")->setChecked(false);
        }
        if (S(c.empresa) == S("RAFELIQ")) {
            EXPECT_EQ(w<QTableView>("DBGrid1")->columnWidth(adjust::kColRefFabrica), 100);
        }
        fechar();
    }
}

// The current row as the operator sees it: sky blue, bold black text, and
// still the red of no stock and the green of a promotion's prices; never the
// style's selection colour.
TEST_F(BuscaProduto, LinhaAtualPintada) {
    abrir();
    const QColor ceu(0xA6, 0xCA, 0xF0), verde(0, 128, 0);
    auto* grade = w<QTableView>("DBGrid1");
    // Both palette groups are taken, since the style may paint a selection differently when the
    // grid lacks the focus, as it does here with the focus in the text field.
    const QColor realces[] = {grade->palette().color(QPalette::Active, QPalette::Highlight),
                              grade->palette().color(QPalette::Inactive, QPalette::Highlight)};
    tecla(Qt::Key_F2);
    // Products 4 and 6 have no stock, 1 is on promotion and 2 is neither. So for product 1 the
    // price cells must be green under dark text, and for product 4 blue under red text.
    struct Caso {
        qint64 cd;
        bool semEstoque, promocao;
    } casos[] = {{4, true, false}, {6, true, false}, {1, false, true}, {2, false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cd);
        // setText() replaces the previous code in one go, so the code needs no search key in
        // between. It finds a single row, which is then the current one.
        w<QLineEdit>("EdtConsulta")->setText(QString::number(c.cd));
        ASSERT_EQ(codigos(), std::vector<qint64>{c.cd});
        const QImage img = pintura();
        const QRect descricao = naPintura(0, adjust::kColDescricao);
        EXPECT_EQ(predominante(img, descricao), ceu);
        EXPECT_EQ(predominante(img, naPintura(0, adjust::kColCodigo)), ceu);
        // The text is either red or dark: finding ink of the wrong kind fails as much as finding
        // none of the right kind.
        EXPECT_EQ(contar(img, descricao, vermelho) > 0, c.semEstoque);
        EXPECT_EQ(contar(img, descricao, escuro) > 0, !c.semEstoque);
        for (int col : {int(adjust::kColVarejo), int(adjust::kColAtacado)}) {
            EXPECT_EQ(predominante(img, naPintura(0, col)), c.promocao ? verde : ceu) << col;
            EXPECT_GT(contar(img, naPintura(0, col), c.semEstoque ? vermelho : escuro), 0) << col;
        }
        // The comparison is exact and covers the whole picture, so a single pixel in the style's
        // selection colour is enough to fail.
        for (const QColor& r : realces) EXPECT_EQ(contar(img, img.rect(), [&](QColor p) { return p == r; }), 0) << r.name().toStdString();
    }
    // Bold: the same text has more ink on the current row than off it.
    tecla(Qt::Key_F3);
    digitar(S("ARROZ"));
    ASSERT_EQ(codigos(), (std::vector<qint64>{1, 2}));
    // Row 1 is measured while row 0 is current and again after one step down, so the same words in
    // the same column are compared. The margin allows for small differences in smoothing: with 200
    // dark pixels before, more than 220 are needed after.
    const int fora = contar(pintura(), naPintura(1, adjust::kColDescricao), escuro);
    tecla(Qt::Key_Down);
    const int atual = contar(pintura(), naPintura(1, adjust::kColDescricao), escuro);
    EXPECT_GT(atual, fora + fora / 10);
    EXPECT_EQ(predominante(pintura(), naPintura(0, adjust::kColDescricao)), QColor(255, 255, 225));  // clInfoBk off it
}

// A listed product the product read cannot find: the reason, the window
// open on the same row, nothing handed back; another row then goes back.
TEST_F(BuscaProduto, EscolhaQueNaoSeLeDizPorque) {
    abrir();
    // The fourth column is a statement run after the product is listed and before Enter. It is how
    // product 69 can be on the list and yet be gone when it is read.
    struct Caso {
        int chave;
        const char* texto;
        qint64 cd;
        const char* entreListaEEscolha;
        const char* mensagem;
    } casos[] = {
        {Qt::Key_F3, "VINAGRE", 68, nullptr, "Produto sem promoção cadastrada"},
        {Qt::Key_F3, "ERVILHA", 70, nullptr, "Produto sem alíquota cadastrada"},
        {Qt::Key_F2, "69", 69, "delete from Produto where cdProduto = 69", "Produto não encontrado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        tecla(c.chave);
        digitar(S(c.texto));
        ASSERT_EQ(codigos(), std::vector<qint64>{c.cd});
        if (c.entreListaEEscolha) executar(S(c.entreListaEEscolha));
        // Drops what the platform recorded so far, so that the exact comparison below speaks for
        // Enter alone.
        plataforma.limpar();
        tecla(Qt::Key_Return);
        EXPECT_EQ(plataforma.textos(), QStringList{S(c.mensagem)});
        EXPECT_TRUE(frm->isVisible());
        EXPECT_FALSE(produto);
        EXPECT_EQ(frm->modelo->linhaAtual(), 0);
        EXPECT_EQ(QApplication::focusWidget(), w("EdtConsulta"));
    }
    // The same window, after three refusals, must still accept a choice: this time no message, the
    // window closed and product 2 handed back.
    plataforma.limpar();
    tecla(Qt::Key_F2);
    digitar(S("2"));
    tecla(Qt::Key_Return);
    EXPECT_TRUE(plataforma.textos().isEmpty());
    EXPECT_FALSE(frm->isVisible());
    ASSERT_TRUE(produto);
    EXPECT_EQ(produto->cdProduto, 2);
}

// Descriptions match and sort without regard to case and accents, as on the
// store's SQL Server: in the search and in the main window's lists.
TEST_F(BuscaProduto, DescricoesSemCaixaNemAcento) {
    // The new products mix upper and lower case and have accents on first and inner letters. They
    // are inserted as active, because the search starts with the active-only box ticked.
    const std::pair<int, const char*> novos[] = {{901, "AÇÚCAR CRISTAL"}, {902, "açúcar mascavo"}, {903, "ÁGUA MINERAL"},
                                                 {904, "Água de coco"},   {905, "ABACAXI"},        {906, "ZEBRA"}};
    for (auto [cd, nome] : novos)
        executar(S("insert into Produto (cdProduto, nmProduto, dsAtivo, dsUnidade, nrQtdContab) values (%1, '%2', 'S', 'UN', 1)")
                     .arg(cd)
                     .arg(S(nome)));
    abrir();
    tecla(Qt::Key_F3);
    // In the order of the descriptions, not of the codes: 904 comes before 903 because "de coco"
    // sorts before "MINERAL", and the demo's product 9 falls between the two new sugars.
    const std::vector<qint64> acucar{901, 9, 902}, agua{904, 903, 16, 17, 37};
    struct Caso {
        const char* texto;
        std::vector<qint64> esperado;
    } casos[] = {{"açúcar", acucar}, {"ACUCAR", acucar}, {"água", agua}, {"Água", agua}, {"AGUA MINERAL SEM", {16, 17}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        w<QLineEdit>("EdtConsulta")->setText(S(c.texto));
        EXPECT_EQ(codigos(), c.esperado);
    }
    tecla(Qt::Key_F7);
    digitar(S("mascavo"));
    EXPECT_EQ(codigos(), std::vector<qint64>{902});

    // Whole lists: the accented initials among the A's, before ALCATRA (26); ZEBRA last.
    const std::vector<qint64> ordem{905, 901, 902, 904, 903, 26, 906};
    // Keeps just the codes in ordem, in the order the list has them, so the demo's other products
    // need not be spelled out. A code missing from the list makes the result shorter, and the
    // comparison fails.
    auto naOrdem = [&](const std::vector<qint64>& lista) {
        std::vector<qint64> v;
        for (qint64 cd : lista)
            if (std::find(ordem.begin(), ordem.end(), cd) != ordem.end()) v.push_back(cd);
        return v;
    };
    // The search key leaves the text empty, so codigos() gives the whole list of active products.
    tecla(Qt::Key_F3);
    EXPECT_EQ(naOrdem(codigos()), ordem);
    EXPECT_EQ(codigos().back(), 906);
    // The main window's lists are built apart from the search, by a class of their own, so the
    // same order has to be checked there again.
    adjust::ListasProdutos listas(conexao);
    listas.montar(true);
    for (const auto lista : {adjust::ListasProdutos::Lista::Descricao, adjust::ListasProdutos::Lista::Relatorio}) {
        std::vector<qint64> v;
        for (const adjust::NomeDaLista& n : listas.nomes(lista, {}, std::nullopt, 100000)) v.push_back(n.chave);
        EXPECT_EQ(naOrdem(v), ordem) << int(lista);
    }
}

// F8 replaces the list with the products similar to the current row, and that product is itself
// among the six. The second half makes a search fail in the database.
TEST_F(BuscaProduto, SimilaresEErroDoBanco) {
    abrir();
    tecla(Qt::Key_F2);
    digitar(S("13"));
    tecla(Qt::Key_F8);
    auto similares = codigos();
    // Sorted here because what is checked is which products come, not in what order.
    std::sort(similares.begin(), similares.end());
    EXPECT_EQ(similares, (std::vector<qint64>{13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(w<QLabel>("LblListados")->text(), S("Listados--> 6"));
    EXPECT_TRUE(plataforma.textos().isEmpty());

    // A failing search: the error's own text, an empty list, the window open.
    executar(S("alter table CodAdicional rename to CodAdicional_x"));
    // With the table renamed, the search behind F6 fails in the database itself, which is why the
    // reports are expected to carry the table's name.
    tecla(Qt::Key_F6);
    digitar(S("C"));
    // One report for the key's empty search and one for the letter.
    ASSERT_EQ(plataforma.textos().size(), 2);
    for (const QString& t : plataforma.textos()) EXPECT_TRUE(t.contains(S("CodAdicional"))) << t.toStdString();
    EXPECT_TRUE(codigos().empty());
    EXPECT_TRUE(frm->isVisible());
    tecla(Qt::Key_Return);
    EXPECT_FALSE(produto);
}

// F10 asks for a quantity and records it as a lost sale of the current row's product. The number
// of rows is followed from a starting count, so rows the demo already has don't matter.
TEST_F(BuscaProduto, VendaPerdida) {
    auto perdidas = [this] { return valor(S("select count(*) from VendasPerdidas")).toInt(); };
    const int antes = perdidas();
    abrir();
    // An empty list: no question.
    digitar(S("ZZZZ"));
    tecla(Qt::Key_F10);
    EXPECT_TRUE(plataforma.entradas().isEmpty());
    w<QLineEdit>("EdtConsulta")->setText(S("ARROZ INT"));
    ASSERT_EQ(codigos(), std::vector<qint64>{2});

    // The reply is free text from which a number is taken. "x3,25y" loses its letters and its
    // comma counts as the decimal mark, giving 3.25; "abc" leaves no number, so nothing is written
    // and no message is shown.
    struct Caso {
        const char* resposta;
        const char* gravado;  // nullptr: nothing recorded
    } casos[] = {{"abc", nullptr}, {"2.5", "2.5"}, {"x3,25y", "3.25"}};
    int n = antes;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        plataforma.limpar();
        // The answer must be waiting before the key is pressed, because the question is asked and
        // answered while F10 is being handled.
        plataforma.responder(S(c.resposta));
        tecla(Qt::Key_F10);
        ASSERT_EQ(plataforma.entradas().size(), 1);
        EXPECT_EQ(plataforma.entradas().first().titulo, S("Registro de venda perdida"));
        EXPECT_EQ(plataforma.entradas().first().rotulo, S("Entre com a quantidade que o cliente solicitou do produto?"));
        EXPECT_TRUE(plataforma.textos().isEmpty());
        if (c.gravado) ++n;
        EXPECT_EQ(perdidas(), n);
        // The highest rowid is taken as the row just written, so an older row with the same
        // quantity cannot pass for it.
        if (c.gravado) {
            EXPECT_EQ(
                valor(S("select nrQtd from VendasPerdidas where rowid = (select max(rowid) from VendasPerdidas)")).toDouble(),
                QString::fromLatin1(c.gravado).toDouble());
            EXPECT_EQ(valor(S("select cdProduto || '/' || cdPessoa from VendasPerdidas where rowid = (select max(rowid) "
                              "from VendasPerdidas)")),
                      S("2/2"));
        }
    }
    // A failing insert rolls back and says so.
    executar(S("create trigger falha before insert on VendasPerdidas begin select raise(abort, 'recusado'); end"));
    // The trigger now refuses the insert. The reply is a good number on purpose, so that the
    // database is what stops it.
    plataforma.limpar();
    plataforma.responder(S("4"));
    tecla(Qt::Key_F10);
    EXPECT_EQ(plataforma.textos(), QStringList{S("Não foi possível salvar!")});
    EXPECT_EQ(perdidas(), n);
    // An unchanged count would not reveal a transaction still open on the connection, so that is
    // asked separately.
    EXPECT_FALSE(conexao.emTransacao());
}

// Walks the specification window through its picture sources: a web address, a file, no path at
// all, and an address that answers 404.
TEST_F(BuscaProduto, EspecificacaoCodigosEFoto) {
    // A photo served by a local server, one in a file, none for product 2.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    // The JPEG is encoded in memory first, because the server's reply needs its bytes and their
    // exact length for Content-Length.
    QByteArray foto;
    QBuffer buf(&foto);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "JPEG"));
    ASSERT_TRUE(img.save(pasta.arquivo(S("foto.jpg")), "JPEG"));
    ServidorHttp servidor({{"/foto.jpg",
                            {"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(foto.size()) + "\r\n\r\n" + foto}},
                           {"/nada.jpg", {"HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"}}});
    // A real platform object does the fetching, while messages and questions still go to the
    // double. The hook holds rede by reference, so nothing may fetch through it once this test's
    // body has ended.
    plataforma::PlataformaQt rede;
    plataforma.setBuscarUrl([&rede](const QUrl& u, qint64 l, int t) { return rede.buscarUrl(u, l, t); });
    // The address is put together here because the port is known only once the server is running.
    executar(S("update Produto set dsCaminho = 'http://127.0.0.1:%1/foto.jpg' where cdProduto = 1").arg(servidor.porta()));
    executar(S("update Produto set dsCaminho = '%1', dsEspecificacao = 'Grão longo' where cdProduto = 2")
                 .arg(pasta.arquivo(S("foto.jpg"))));

    abrir();
    tecla(Qt::Key_F3);
    digitar(S("ARROZ"));
    ASSERT_EQ(codigos(), (std::vector<qint64>{1, 2}));
    // Reads the first row of the codes' grid. A cell may have no item at all, and that counts as
    // an empty text, so the list is always as long as the grid is wide.
    auto extras = [](adjust::TFrmEspecificacao2& e) {
        QStringList l;
        for (int c = 0; c < e.SgCodigos->columnCount(); ++c)
            l << (e.SgCodigos->item(0, c) ? e.SgCodigos->item(0, c)->text() : QString());
        return l;
    };
    tecla(Qt::Key_F12);
    auto* e = frm->especificacao();
    ASSERT_TRUE(e);
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->LblCod->text(), S("1"));
    EXPECT_EQ(e->LblProduto->text(), S("ARROZ BRANCO TIPO 1 BOA MESA 5KG"));
    EXPECT_EQ(extras(*e), (QStringList{S("ARZ5"), S("10001"), "", "", "", "", ""}));
    EXPECT_FALSE(e->Image1->pixmap().isNull());
    EXPECT_EQ(e->SgCodigos->horizontalHeaderItem(6)->text(), S("Código 7"));
    // The codes' row is whole on screen, under no scroll bar.
    const QRect linha = e->SgCodigos->visualRect(e->SgCodigos->model()->index(0, 0))
                            .united(e->SgCodigos->visualRect(e->SgCodigos->model()->index(0, 6)));
    // linha spans the first to the seventh cell, so a row cut off at either end fails here.
    EXPECT_TRUE(e->SgCodigos->viewport()->rect().contains(linha));
    EXPECT_FALSE(e->SgCodigos->horizontalScrollBar()->isVisible());
    EXPECT_EQ(e->btnNext->toolTip(), S("Próximo"));

    // Next: the window opens again for product 2, its picture from a file.
    QTest::mouseClick(e->btnNext, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Moving to another product opens the window anew, so the pointer is asked for again after the
    // pending events have run; the one taken before must not be used any more.
    e = frm->especificacao();
    ASSERT_TRUE(e);
    EXPECT_EQ(frm->modelo->linhaAtual(), 1);
    EXPECT_EQ(e->LblCod->text(), S("2"));
    EXPECT_EQ(e->Memo1->toPlainText(), S("Grão longo"));
    EXPECT_EQ(extras(*e), QStringList(7, QString()));
    EXPECT_FALSE(e->Image1->pixmap().isNull());
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();

    // No picture path, then a picture that cannot be fetched: the message,
    // and the window without a picture.
    for (const QString& caminho : {QString(), S("http://127.0.0.1:%1/nada.jpg").arg(servidor.porta())}) {
        SCOPED_TRACE(caminho.toStdString());
        // The path is changed while the window is open, so the picture has to be read again on the
        // next move.
        executar(S("update Produto set dsCaminho = '%1' where cdProduto = 1").arg(caminho));
        plataforma.limpar();
        // The first time this goes from product 2 to 1. The second time product 1 is already the
        // first row, and the button must show it again, with its new path.
        QTest::mouseClick(e->btnPrior, Qt::LeftButton);
        QCoreApplication::processEvents();
        e = frm->especificacao();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->LblCod->text(), S("1"));
        EXPECT_EQ(plataforma.textos(), QStringList{S("Erro ao buscar a foto!")});
        EXPECT_TRUE(e->Image1->pixmap().isNull());
        EXPECT_TRUE(e->isVisible());
    }
    QTest::keyClick(e, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm->especificacao());
}

// ---------------------------------------------------------------- main window

// A blind count hides every stock figure while entering: the entry page's
// fields, the grid's columns (whatever way a line came in: keyed, searched,
// imported, scanned, all land there) and the search's stock columns; the
// review page shows them, and the line still carries them for the posting.
TEST_F(BuscaProduto, ContagemCegaEscondeOEstoque) {
    adjust::ConfiguracaoLocal local;
    // This one setting is what makes the count blind; the rest of the preparation is that of an
    // ordinary main window.
    local.contagemCega = S("S");
    auto principal = std::make_unique<adjust::TfrmSaida>(ctx);
    // An empty dialog takes the login's place and is set before FormCreate; confirmarOperador()
    // below does the hand-over instead.
    principal->fabricaLogin = [](adjust::TfrmSaida& f) { return new QDialog(&f); };
    principal->FormCreate(local);
    principal->show();
    QApplication::setActiveWindow(principal.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    teste::confirmarOperador(*principal, S("MARIA"), S("1234"));
    principal->RgBalanco->item(adjust::kBalancoSim)->click();
    principal->RGAjustar->item(adjust::kAlterarEstoque)->click();
    plataforma.limpar();

    auto* codigo = principal->EdtCodigo;
    codigo->setFocus();
    codigo->setText(S("3"));
    QTest::keyClick(codigo, Qt::Key_Return);
    // Formatted with the window's own quantity pattern, so the comparisons below don't depend on
    // how many decimals it uses.
    const QString estoque = adjust::formatarNumero(valor(S("select nrQtdContab from Produto where cdProduto = 3")).toDouble(),
                                                   principal->entrada().formatoQuantidade());
    EXPECT_EQ(principal->LblEstoque->text(), estoque);  // read, for the line, but not shown
    for (const char* nome : {"Label11", "LblEstoque", "LblTitPedido", "LblPedido"}) {
        SCOPED_TRACE(nome);
        auto* w = principal->findChild<QWidget*>(S(nome));
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_TRUE(principal->SgDados->isColumnHidden(adjust::ColDifContab));
    EXPECT_TRUE(principal->SgDados->isColumnHidden(adjust::ColDifReal));

    // The search, from the main window's "*".
    bool vista = false;
    // The search window runs its own event loop inside the key press further down, so nothing
    // after that line runs until it closes. A timer started beforehand does the work from within
    // that loop.
    auto* relogio = new QTimer;
    relogio->setInterval(10);
    QObject::connect(relogio, &QTimer::timeout, [relogio, &vista] {
        auto* b = qobject_cast<TFormBuscaProduto*>(QApplication::activeModalWidget());
        // Until the search is the active modal window and visible, the timer just tries again at
        // the next tick.
        if (!b || !b->isVisible()) return;
        // Stopped before anything else, so events handled during the steps below cannot start them
        // a second time. It is deleted later because this is its own signal being handled.
        relogio->stop();
        relogio->deleteLater();
        QApplication::setActiveWindow(b);
        QTest::keyClick(b->EdtConsulta, Qt::Key_F2);
        QTest::keyClicks(b->EdtConsulta, S("2"));
        b->executarConsulta();
        // Shows that the driver ran and that there were rows; without it, a search that stayed
        // empty would let the hidden columns pass for nothing.
        vista = b->modelo->rowCount() > 0;
        EXPECT_TRUE(b->DBGrid1->isColumnHidden(adjust::kColEstoque));
        EXPECT_TRUE(b->DBGrid1->isColumnHidden(adjust::kColPedido));
        // Closes the search, which lets the key press that opened it return.
        b->reject();
    });
    relogio->start();
    codigo->setFocus();
    codigo->clear();
    QTest::keyClick(codigo, Qt::Key_Asterisk);
    EXPECT_TRUE(vista);

    // The review page shows the figure the line was counted against.
    QApplication::setActiveWindow(principal.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    teste::lancarLinha(*principal, S("3"), S("6"));
    ASSERT_EQ(principal->ItensAjuste1->linhas(), 1) << plataforma.textos().join('\n').toStdString();
    // The column is hidden from the operator, but the cell still holds the stock figure the line
    // was made with.
    EXPECT_EQ(principal->ItensAjuste1->celula(0, adjust::ColDifContab), estoque);
    QString antes;
    // Set up before the click because the review is shown while the click is handled. It copies
    // the figure out of the table's third column and answers Rejected, so the confirmation goes no
    // further.
    plataforma.aoDialogo(S("FrmRevisaoBalanco"), [&](QDialog& d) {
        antes = d.findChild<QTableView*>(S("TblRevisao"))->model()->index(0, 2).data().toString();
        return int(QDialog::Rejected);
    });
    principal->BtnConfirmar->click();
    EXPECT_EQ(antes, estoque);
}

// Opens the search four times from one main window: left without a product, a product taken, a
// product refused, and an inactive one. The adjustment is posted between the last two.
TEST_F(BuscaProduto, AsteriscoDaJanelaPrincipalAteOAjusteGravado) {
    executar(S("update Produto set dsReferencia = 'FAB-21', CDCODIGODIC = 'INT-21' where cdProduto = 21"));
    auto principal = std::make_unique<adjust::TfrmSaida>(ctx);
    principal->fabricaLogin = [](adjust::TfrmSaida& f) { return new QDialog(&f); };
    principal->FormCreate({});
    principal->show();
    QApplication::setActiveWindow(principal.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    teste::confirmarOperador(*principal, S("MARIA"), S("1234"));
    // Not a balance, stock alone, and adding: with these choices the quantity typed later must
    // raise the stock by itself.
    principal->RgBalanco->item(adjust::kBalancoNao)->click();
    principal->RGAjustar->item(adjust::kAlterarEstoque)->click();
    principal->RGTipo->item(adjust::kTipoSomar)->click();
    plataforma.limpar();

    // The search window is modal: it is driven once it is up.
    auto naBusca = [](std::function<void(TFormBuscaProduto&)> f) {
        // The timer and its copy of f must outlive this call, since the search opens after
        // naBusca() has returned. That is why the timer is on the heap and the lambda captures by
        // value.
        auto* relogio = new QTimer;
        relogio->setInterval(10);
        QObject::connect(relogio, &QTimer::timeout, [relogio, f] {
            auto* b = qobject_cast<TFormBuscaProduto*>(QApplication::activeModalWidget());
            if (!b || !b->isVisible()) return;
            relogio->stop();
            relogio->deleteLater();
            QApplication::setActiveWindow(b);  // its shortcuts need it active
            f(*b);
            // As long as the search is open, the key press that opened it doesn't return, so a
            // step that failed to close it would hang the test.
            if (b->isVisible()) {  // a step that went wrong must not leave the test waiting
                ADD_FAILURE() << "the search window stayed open";
                b->reject();
            }
        });
        relogio->start();
    };
    auto* codigo = principal->EdtCodigo;
    // Leaving without a product changes nothing.
    naBusca([](TFormBuscaProduto& b) { QTest::keyClick(b.EdtConsulta, Qt::Key_Escape); });
    codigo->setFocus();
    // Returns when the search has closed, so the check that follows sees the final state.
    QTest::keyClick(codigo, Qt::Key_Asterisk);
    EXPECT_EQ(codigo->text(), QString());

    naBusca([](TFormBuscaProduto& b) {
        QTest::keyClick(b.EdtConsulta, Qt::Key_F7);
        QTest::keyClicks(b.EdtConsulta, S("MUSSARELA"));
        QTest::keyClick(b.EdtConsulta, Qt::Key_Return);
    });
    codigo->setFocus();
    QTest::keyClick(codigo, Qt::Key_Asterisk);
    ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));  // the keyboard is back
    EXPECT_EQ(QApplication::focusWidget(), codigo);
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(codigo->text(), S("21"));
    // The code comes back selected, so typing another one replaces it.
    EXPECT_EQ(codigo->selectedText(), S("21"));
    EXPECT_EQ(principal->LblUnidade->text(), S("KG"));
    EXPECT_EQ(principal->LblEstoque->text(),
              adjust::formatarNumero(valor(S("select nrQtdContab from Produto where cdProduto = 21")).toDouble(),
                                     principal->entrada().formatoQuantidade()));
    EXPECT_EQ(principal->LblDesconto->text(), S("49,90"));
    EXPECT_EQ(principal->EdtReferencia->text(), S("FAB-21"));
    EXPECT_EQ(principal->edtCodigoBarras->text(), valor(S("select cdFabricante from Produto where cdProduto = 21")).toString());
    EXPECT_EQ(principal->dblDescricao->chave(), 21);

    // A product the read cannot find: the reason, and the screen keeps product 21.
    auto tela = [&] {
        // The figures that belong to the product on screen, taken before and after the refused
        // choice and compared as one list.
        return QStringList{codigo->text(), principal->LblEstoque->text(), principal->LblDesconto->text(),
                           principal->LblUnidade->text(), principal->EdtReferencia->text()};
    };
    const QStringList antes21 = tela();
    naBusca([](TFormBuscaProduto& b) {
        QTest::keyClick(b.EdtConsulta, Qt::Key_F3);
        QTest::keyClicks(b.EdtConsulta, S("VINAGRE"));
        QTest::keyClick(b.EdtConsulta, Qt::Key_Return);
        // The refusal leaves the search open, so it takes an Escape to get back to the main
        // window.
        EXPECT_TRUE(b.isVisible());
        QTest::keyClick(b.EdtConsulta, Qt::Key_Escape);
    });
    codigo->setFocus();
    QTest::keyClick(codigo, Qt::Key_Asterisk);
    ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    EXPECT_EQ(plataforma.textos(), QStringList{S("Produto sem promoção cadastrada")});
    EXPECT_EQ(tela(), antes21);
    EXPECT_EQ(principal->dblDescricao->chave(), 21);
    plataforma.limpar();

    teste::digitarQuantidade(*principal, S("2,5"));
    ASSERT_EQ(principal->ItensAjuste1->linhas(), 1) << plataforma.textos().join('\n').toStdString();
    // The reply to the confirmation must be waiting before the button is clicked.
    plataforma.responder(Botao::Sim);
    // Read just before the posting, so the check is on the difference of 2.5 and not on the demo's
    // own figure.
    const double antes = valor(S("select nrQtdContab from Produto where cdProduto = 21")).toDouble();
    QTest::mouseClick(principal->BtnConfirmar, Qt::LeftButton);
    ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!")))
        << plataforma.textos().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 21")).toDouble(), antes + 2.5);
    // The number can be written out because the fixture starts each test on a fresh demo database.
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042' and cdProduto = 21")).toInt(), 1);

    // A product the window's lookup list leaves out is reported.
    plataforma.limpar();
    naBusca([](TFormBuscaProduto& b) {
        QTest::keyClick(b.EdtConsulta, Qt::Key_F3);
        // The product is inactive, so the box has to be off for the search to list it. click()
        // toggles, and so relies on the earlier searches having left the box ticked.
        b.CheckBox1->click();
        QTest::keyClicks(b.EdtConsulta, S("BISCOITO"));
        QTest::keyClick(b.EdtConsulta, Qt::Key_Return);
    });
    codigo->setFocus();
    QTest::keyClick(codigo, Qt::Key_Asterisk);
    EXPECT_EQ(plataforma.textos(), QStringList{S("Produto não encontrado!")});
    EXPECT_EQ(codigo->text(), QString());
    principal.reset();
}

}  // namespace
