// The main window driven by object name, with the platform double answering
// the boxes: creation and installation presets, product lists, pages,
// clearing, Enter-as-Tab, closing, and the operator confirmation.
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "window/listaconsulta.h"
#include "adjust/listasprodutos.h"
#include "common/contexto.h"
#include "common/filtroenter.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "platform/plataformateste.h"
#include "banco_demo_teste.h"
#include "maos_operador.h"
#include "support/bancoteste.h"
#include "report/previa.h"
#include "../report/leitura_planilha.h"

#include <QAbstractButton>
#include <QMap>
#include <QRegularExpression>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>

using namespace brelmok;
using common::GrupoOpcoes;
using adjust::TfrmSaida;
using plataforma::Botao;
using plataforma::TipoMensagem;

namespace {

// Decodes the literal as UTF-8, so that accented captions such as "versão" compare equal to the
// window's text.
QString S(const char* t) { return QString::fromUtf8(t); }

// Stands in for the login dialog: records the user name it was given and
// may play the operator's login.
class LoginFalso : public QDialog {
public:
    // The list is held by reference and has to outlive the dialog. The combo box has no entries,
    // so it is made editable: only then can a user name be set in it as the current text, which
    // exec() reads back.
    LoginFalso(QWidget* dono, QStringList& vistos, std::function<void()> operador)
        : QDialog(dono), vistos_(vistos), operador_(std::move(operador)) {
        auto* usuario = new QComboBox(this);
        usuario->setObjectName(QStringLiteral("editUsuario"));
        usuario->setEditable(true);
    }
    // Runs no event loop: it notes the user name, plays the operator's login if there is one and
    // returns at once. Whoever opens the dialog has to fill the name before calling it. The name
    // is noted first because the operator's login may open further dialogs, whose names must
    // follow this one.
    int exec() override {
        vistos_ << findChild<QComboBox*>(QStringLiteral("editUsuario"))->currentText();
        // The operator is taken out of the member before it runs, so a second exec() of the same
        // dialog does not play the login again.
        if (auto f = std::exchange(operador_, nullptr)) f();
        return Rejected;
    }

private:
    // Refers to the fixture's list, so names from successive dialogs gather in one place, in the
    // order in which they were executed.
    QStringList& vistos_;
    std::function<void()> operador_;
};

// Each test builds the window with criar(), shows it with mostrar() where focus or keys matter,
// and reaches its controls through w(). Answers are queued on the platform double before the
// action that raises a box, and the boxes are examined afterwards. Login dialogs are replaced
// through the window's factory: logins gathers the names they were opened with, and proximoLogin
// is handed to the next one created.
class Janela : public teste::BancoDemoTeste {
protected:
    // The window was built on ctx, which it does not own, so it is destroyed before the base
    // fixture takes its part down.
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }


    TfrmSaida& criar(const adjust::ConfiguracaoLocal& local = {}) {
        frm = std::make_unique<TfrmSaida>(ctx);
        // proximoLogin is emptied as the dialog is created, so it serves one dialog only and later
        // ones merely record their user name.
        frm->fabricaLogin = [this](TfrmSaida& f) { return new LoginFalso(&f, logins, std::exchange(proximoLogin, nullptr)); };
        frm->FormCreate(local);
        return *frm;
    }
    // Shown and active, so that focus and keys behave as on a desktop.
    void mostrar() {
        frm->show();
        QApplication::setActiveWindow(frm.get());
        // A failed ASSERT leaves only this helper. The calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    }

    // Looks up by both name and type: a control that has the name but is of another class counts
    // as not found. The expectation prints the name, which tells apart the many lookups made
    // inside one test.
    template <class T = QWidget>
    T* w(const char* nome) const {
        T* x = frm->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_TRUE(x) << nome;
        return x;
    }
    // Uses isHidden() rather than isVisible(), because a control on a page that is not current is
    // not visible although nobody has hidden it. Only a control hidden itself counts as not
    // appearing.
    bool aparece(const char* nome) const { return !w(nome)->isHidden(); }
    // A hidden tab keeps its page and its index in the tab widget, so indexOf() still finds it and
    // the page count does not change with the presets.
    bool abaVisivel(const char* pagina) const {
        auto* p = w<QTabWidget>("Pagecontrol");
        return p->isTabVisible(p->indexOf(w(pagina)));
    }
    QWidget* foco() const { return QApplication::focusWidget(); }

    // The login dialog's hand-over; a refusal's new login comes after it.
    void login(const QString& usuario, const QString& senha) {
        // The credentials are passed as the test wrote them, and leaving the password field is
        // what sets off the confirmation. The login name follows last, in capitals.
        frm->janelaLogin().setCredenciais(usuario, senha);
        frm->janelaLogin().EdtSenhaExit();
        frm->janelaLogin().setLogin(usuario.toUpper());
        // Runs what the confirmation left queued, among it the new login that follows a refusal.
        // On return, logins and the window's fields can be checked at once.
        QCoreApplication::processEvents();
    }

    // Null until criar() and again after a reset; w() and login() need it set.
    std::unique_ptr<TfrmSaida> frm;
    // Declared after frm and therefore destroyed before it, while a login dialog owned by the
    // window refers to this list. TearDown() avoids that order by resetting frm first.
    QStringList logins;
    std::function<void()> proximoLogin;  // what the operator does in the next login dialog
};

// ---------------------------------------------------------------- creation

TEST_F(Janela, CriacaoPreparaAsListasEOsControles) {
    // The clock is fixed before the window is created, because the three date fields of the report
    // pages take their starting date from it, here 5 March 2024.
    plataforma.setAgora(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    TfrmSaida& f = criar();
    // A creation step that fails shows a box, so an empty list of texts means that the steps ran
    // through. The texts are printed to tell which one did not.
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(f.objectName(), "frmSaida");
    EXPECT_EQ(f.windowTitle(), S("Brelmok versão 2.1"));

    auto* pc = w<QTabWidget>("Pagecontrol");
    ASSERT_EQ(pc->count(), 6);
    // The order is that of the tabs, not of the numbers in the names: TabSheet5 sits at index 2,
    // ahead of TabSheet3 at index 3.
    const char* paginas[] = {"TabSheet1", "TabSheet2", "TabSheet5", "TabSheet3", "TabSheet4", "TabSheet6"};
    const char* titulos[] = {"Brelmok / pedido", "", "", "&Pesquisas dos Ajustes", "Relatorio do Es&toque",
                             "Relatórios dos ajustes"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pc->widget(i)->objectName(), paginas[i]);
        EXPECT_EQ(pc->tabText(i), S(titulos[i]));
    }
    EXPECT_EQ(pc->currentWidget(), w("TabSheet1"));

    // Strip, hidden hand-over fields, lists.
    EXPECT_FALSE(w("edtLogin")->isEnabled());
    EXPECT_FALSE(w("CBnmFuncio")->isEnabled());
    EXPECT_EQ(w("btnLogoff")->toolTip(), S("Clique aqui para trocar de usuário"));
    EXPECT_EQ(w("EdtMensagem")->toolTip(), S("Mensagem para o usuário"));
    EXPECT_TRUE(w("edtUsuario")->isHidden() && w("EdtSenha")->isHidden() && w("Label10")->isHidden());
    EXPECT_EQ(w<QLineEdit>("EdtSenha")->maxLength(), 6);
    EXPECT_EQ(w<QComboBox>("edtUsuario")->count(), 5);
    EXPECT_EQ(w<QComboBox>("CBnmFuncio")->count(), 5);
    for (const char* lista : {"CbxGrupo", "CbxSubGrupo", "CBxFornecedor"}) {
        auto* c = w<QComboBox>(lista);
        EXPECT_EQ(c->currentText(), S("<<Todos>>")) << lista;
        EXPECT_EQ(c->currentIndex(), c->count() - 1) << lista;
    }
    EXPECT_EQ(w<QComboBox>("CbxGrupo")->count(), 13);
    EXPECT_EQ(w<QComboBox>("CBxFornecedor")->count(), 14);

    // First page at start.
    EXPECT_EQ(w<QLineEdit>("EdtLancto")->text(), S("000042"));
    EXPECT_EQ(w<QPushButton>("BtnConfirmar")->text(), S("Con&firmar"));
    EXPECT_FALSE(w("BtnImprimir")->isEnabled());
    EXPECT_FALSE(w("BtnGerarTexto")->isEnabled());
    EXPECT_FALSE(w("btnImportarTexto")->isEnabled());
    EXPECT_FALSE(w("BtnLista")->isEnabled());
    EXPECT_TRUE(w<QCheckBox>("ChkBxProdutoAtivos")->isChecked());
    EXPECT_EQ(w<QLineEdit>("EdtCodigo")->maxLength(), 20);
    EXPECT_EQ(w<QLineEdit>("EdtQtd")->text(), S("0,000"));
    EXPECT_EQ(w<adjust::ListaConsulta>("dblDescricao")->maxVisibleItems(), 20);
    // The name lists read nothing until looked at, then their first page.
    for (const auto& [nome, linhas] : {std::pair{"dblDescricao", 71}, std::pair{"CBnmProduto", 72}}) {  // and <<Todos>>
        auto* lista = w<adjust::ListaConsulta>(nome);
        EXPECT_EQ(lista->count(), 0) << nome;
        lista->modelo()->carregar();
        EXPECT_EQ(lista->count(), linhas) << nome;
        EXPECT_EQ(lista->chave(), -1) << nome;  // nothing chosen by the reading
    }
    auto* grade = w<QTableView>("SgDados");
    ASSERT_EQ(grade->model()->columnCount(), 12);
    // The grid shows one row even while the adjustment has no items, so the model's row count is
    // not the number of items.
    EXPECT_EQ(grade->model()->rowCount(), 1);
    EXPECT_EQ(grade->model()->headerData(0, Qt::Horizontal).toString(), S("Código"));
    EXPECT_EQ(grade->model()->headerData(11, Qt::Horizontal).toString(), S("C.Barras"));
    for (const char* g : {"RgBalanco", "RGAjustar", "RGTipo"}) EXPECT_EQ(w<common::GrupoOpcoes>(g)->itemIndex(), 0) << g;

    // Report pages.
    for (const char* d : {"DateTimePicker1", "DTinicial", "DTfinal"})
        EXPECT_EQ(w<QDateEdit>(d)->date(), QDate(2024, 3, 5)) << d;
    EXPECT_EQ(w<common::GrupoOpcoes>("rgAtivos")->itemIndex(), 1);
    EXPECT_EQ(w<common::GrupoOpcoes>("RadioGroup2")->quantidade(), 11);
    EXPECT_EQ(w<common::GrupoOpcoes>("RDGTipo")->textoItem(3), S("Estoque / Pedido"));
    EXPECT_EQ(w<QComboBox>("cbxTipoProdutoRelatorio")->currentText(), S("<<Todos>>"));
    EXPECT_EQ(w<QComboBox>("cbxTipoProdutoRelatorio2")->currentText(), S("(Todos)"));
    EXPECT_FALSE(w("EdtCdFAb")->isEnabled());

    // Enter-as-Tab is on.
    EXPECT_TRUE(f.ganchoEnter->ativo());
}

TEST_F(Janela, ErroDeUmPassoEMostradoEOsSeguintesNaoRodam) {
    // The table goes before criar(), so the creation step that reads it fails. The checks then fix
    // where the creation stopped: one error box, Enter-as-Tab already on and the group list still
    // empty.
    executar(S("drop table Sequencial"));
    TfrmSaida& f = criar();
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_EQ(plataforma.caixas().at(0).tipo, TipoMensagem::Erro);
    // Only the table's name is looked for, in either case, since the rest of the message depends
    // on the database.
    EXPECT_TRUE(plataforma.ultimoTexto().contains(S("Sequencial"), Qt::CaseInsensitive))
        << plataforma.ultimoTexto().toStdString();
    EXPECT_TRUE(f.ganchoEnter->ativo());                              // step 6 ran
    EXPECT_EQ(w<adjust::ListaConsulta>("dblDescricao")->count(), 0);  // step 8 did not
    // After a complete creation this list has 13 entries, so 0 shows that its filling was not
    // reached.
    EXPECT_EQ(w<QComboBox>("CbxGrupo")->count(), 0);
}

// Installation code (Configuracao.campo_19) x "Mostra" x "flag" -> what the window shows.
TEST_F(Janela, PresetsDaInstalacao) {
    // The rows also fix how each value is matched. INICIOLOJA, PLAZKO, KORVAN and FENOLAGRIS are
    // accepted in either case, DELTORIMA only in capitals. For "Mostra", "Sim" works like "S" but
    // "s" does not. For the flag only the exact "S" counts: "s" and "SIM" leave the window as if
    // it were empty.
    struct Caso {
        const char* codigo;
        const char* mostra;
        const char* flag;
        // expected
        bool barras;      // GroupBox1 and CkbCodigoBarras
        bool cadastro;    // ChBVlCusto, ChBvlVenda, CkbReferencia
        bool impressora;  // ChkImpressora
        // Needs "Mostra" and no flag in effect: with both at "S" the tab is hidden, as locking the
        // window to its first page wins.
        bool diario;      // tab of TabSheet3
        // 0 is the choice the group has at creation. Index 2 is set by DELTORIMA and by the flag,
        // each on its own.
        int alterar;      // RGAjustar
        bool estoque;     // Label11 and LblEstoque
        bool travada;     // only the first page; Não / Estoque/Pedido / Somar, disabled
        bool ordemQtd;    // CkBOrdemQtdEstoque
        // "S" in the KORVAN rows and "N" in the others. It shows in no control checked here, so it
        // is read from configuracao().
        const char* referencia;
    } casos[] = {
        {"", "", "", false, false, false, false, 0, true, false, false, "N"},
        {"", "S", "", false, false, false, true, 0, true, false, false, "N"},
        {"INICIOLOJA", "S", "", true, true, true, true, 0, true, false, false, "N"},
        {"inicioloja", "Sim", "", true, true, true, true, 0, true, false, false, "N"},
        {"IncioLoja", "S", "", false, false, false, true, 0, true, false, false, "N"},
        {"INICIOLOJA", "s", "", true, true, false, false, 0, true, false, false, "N"},
        {"INICIOLOJA", "", "", true, true, false, false, 0, true, false, false, "N"},
        {"PLAZKO", "S", "", true, false, false, true, 0, true, false, false, "N"},
        {"plazko", "S", "", true, false, false, true, 0, true, false, false, "N"},
        {"DELTORIMA", "S", "", false, false, false, true, 2, false, false, false, "N"},
        {"deltorima", "S", "", false, false, false, true, 0, true, false, false, "N"},
        {"KORVAN", "S", "", false, false, false, true, 0, true, false, false, "S"},
        {"korvan", "S", "", false, false, false, true, 0, true, false, false, "S"},
        {"FENOLAGRIS", "S", "", false, false, false, true, 0, true, false, true, "N"},
        {"FenolaGris", "", "", false, false, false, false, 0, true, false, true, "N"},
        {"", "S", "S", false, false, false, false, 2, true, true, false, "N"},
        {"DELTORIMA", "S", "S", false, false, false, false, 2, false, true, false, "N"},
        {"", "S", "s", false, false, false, true, 0, true, false, false, "N"},
        {"", "S", "SIM", false, false, false, true, 0, true, false, false, "N"},
    };
    for (const Caso& c : casos) {
        const std::string nome = std::string(c.codigo) + " / Mostra=" + c.mostra + " / flag=" + c.flag;
        SCOPED_TRACE(nome);
        db::Consulta q(conexao);
        // The code is stored before criar(), because the window takes it from the table while it
        // is being created. A change made afterwards would not reach this pass.
        q.setSql(S("update Configuracao set campo_19 = :C"));
        q.parametro(S("C")).setTexto(S(c.codigo));
        (void)q.executar();
        // Forgets the boxes of the previous pass, so that the check for no texts below speaks of
        // this case alone.
        plataforma.limpar();
        TfrmSaida& f = criar({S(c.mostra), S(c.flag)});
        f.show();  // FormShow applies the "Balanço" choice once
        EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();

        EXPECT_EQ(aparece("GroupBox1"), c.barras);
        EXPECT_EQ(aparece("CkbCodigoBarras"), c.barras);
        for (const char* x : {"ChBVlCusto", "ChBvlVenda", "CkbReferencia"}) EXPECT_EQ(aparece(x), c.cadastro) << x;
        EXPECT_EQ(aparece("ChkImpressora"), c.impressora);
        EXPECT_EQ(abaVisivel("TabSheet3"), c.diario);
        EXPECT_FALSE(abaVisivel("TabSheet2"));
        EXPECT_FALSE(abaVisivel("TabSheet5"));
        EXPECT_EQ(w<common::GrupoOpcoes>("RGAjustar")->itemIndex(), c.alterar);
        EXPECT_EQ(aparece("Label11"), c.estoque);
        EXPECT_EQ(aparece("LblEstoque"), c.estoque);
        EXPECT_EQ(abaVisivel("TabSheet4"), !c.travada);
        EXPECT_EQ(abaVisivel("TabSheet6"), !c.travada);
        EXPECT_TRUE(abaVisivel("TabSheet1"));
        // Index 0 is "Sim" and 1 is "Não". The flag moves the choice to "Não" and then disables
        // the group, so the operator cannot move it back.
        EXPECT_EQ(w<common::GrupoOpcoes>("RgBalanco")->itemIndex(), c.travada ? 1 : 0);
        EXPECT_EQ(w<common::GrupoOpcoes>("RGTipo")->itemIndex(), 0);
        for (const char* g : {"RgBalanco", "RGAjustar", "RGTipo"}) EXPECT_EQ(w(g)->isEnabled(), !c.travada) << g;
        // "Tipo" is shown only under "Não".
        EXPECT_EQ(aparece("RGTipo"), c.travada);
        EXPECT_EQ(aparece("CkBOrdemQtdEstoque"), c.ordemQtd);
        EXPECT_EQ(f.configuracao().modoReferencia, S(c.referencia));
        // The explanation in Label34 is checked only where a preset moved RGAjustar to index 2.
        // That it changes along with the index shows that the preset goes through the same update
        // as the choice itself.
        if (c.alterar == 2) {
            EXPECT_EQ(w<QLabel>("Label34")->text(),
                      S("Alterar ESTOQUE / PEDIDO -> Será incrementada ou decrementada somente a quantidade em ESTOQUE E "
                        "PEDIDO (saldo real) do produto."));
        }
        EXPECT_EQ(w<QLabel>("Label33")->text(),
                  c.travada ? S("NÃO -> A quantidade do estoque e ou pedido no cadastro do produto será incrementada ou "
                                "decrementada de acordo com a combinação.")
                            : S("Balanço SIM -> A quantidade do estoque e ou pedido no cadastro do produto, será "
                                "substituída pela quantidade digitada."));
        // Ends this window before the next criar(), which would otherwise construct a second one
        // while this one still exists.
        frm.reset();
    }
}

TEST_F(Janela, ConfiguracaoSemLinhasNaoAplicaPreset) {
    // An empty table differs from a row with an empty code: there is nothing to read at all. The
    // code and casasQtd stay empty, modoReferencia still falls back to "N", and the creation
    // raises no box.
    executar(S("delete from Configuracao"));
    TfrmSaida& f = criar({S("S"), QString()});
    EXPECT_TRUE(plataforma.textos().isEmpty());
    EXPECT_TRUE(f.configuracao().codigoInstalacao.isEmpty());
    EXPECT_TRUE(f.configuracao().casasQtd.isEmpty());
    EXPECT_EQ(f.configuracao().modoReferencia, S("N"));
    EXPECT_FALSE(aparece("GroupBox1"));
}

// ---------------------------------------------------------------- product lists

TEST_F(Janela, SomenteAtivosTiraInativosDasDuasListas) {
    TfrmSaida& f = criar();
    auto* descricao = w<adjust::ListaConsulta>("dblDescricao");
    // Two separate paths are compared: the search by typed code, and the rows behind the
    // description list. The box has to filter both alike.
    auto naProcura = [&](int cd) { return f.listas().procurarCodigo(cd).has_value(); };
    // A negative row means that the key is not in the list. No carregar() has been called when
    // this is first used, so the answer does not depend on the caller having loaded a page.
    auto naDescricao = [&](int cd) { return descricao->modelo()->linhaDaChave(cd) >= 0; };

    // 66 inactive, 67 inactive and on promotion; 68 has no promotion row.
    for (int cd : {66, 67}) {
        EXPECT_FALSE(naProcura(cd)) << cd;
        EXPECT_FALSE(naDescricao(cd)) << cd;
    }
    // Product 68 is active, as the description list shows, yet the search by code does not find
    // it. The same holds after the click below, so the box has no part in its absence.
    EXPECT_FALSE(naProcura(68));
    EXPECT_TRUE(naDescricao(68));

    // A code is left in the field so that the clearing that comes with the rebuilt lists can be
    // seen further down.
    w<QLineEdit>("EdtCodigo")->setText(S("12"));
    w<QCheckBox>("ChkBxProdutoAtivos")->click();
    for (int cd : {66, 67}) {
        EXPECT_TRUE(naProcura(cd)) << cd;
        EXPECT_TRUE(naDescricao(cd)) << cd;
    }
    EXPECT_FALSE(naProcura(68));
    EXPECT_TRUE(naDescricao(68));
    descricao->modelo()->carregar();
    // The 71 rows of the list at creation plus products 66 and 67.
    EXPECT_EQ(descricao->count(), 73);
    EXPECT_TRUE(w<QLineEdit>("EdtCodigo")->text().isEmpty());
    EXPECT_EQ(descricao->chave(), -1);
    // The detail statement follows the box.
    EXPECT_FALSE(f.listas().adoDadosProduto().sql().contains(S("dsAtivo")));

    w<QCheckBox>("ChkBxProdutoAtivos")->click();
    EXPECT_FALSE(naProcura(66));
    EXPECT_FALSE(naDescricao(67));
    EXPECT_TRUE(f.listas().adoDadosProduto().sql().contains(S("and P.dsAtivo = 'S'")));
}

TEST_F(Janela, F5RelêAsListasEFiltroDoRelatorio) {
    TfrmSaida& f = criar();
    mostrar();
    auto* descricao = w<adjust::ListaConsulta>("dblDescricao");
    descricao->setChave(5);
    // The product is added behind the window's back. It is active and of type '00', so it passes
    // the filter on active products but belongs to none of the single types tried below.
    executar(S("insert into Produto (cdProduto, nmProduto, dsAtivo, dstipo_item) values (900, 'PRODUTO NOVO', 'S', '00')"));
    QTest::keyClick(w("EdtCodigo"), Qt::Key_F5);
    EXPECT_EQ(descricao->chave(), 5);  // the choice survives the reload
    descricao->modelo()->recarregar();
    EXPECT_GE(descricao->modelo()->linhaDaChave(900), 0);  // read from the database as it is

    // Item type of the adjustments report: one type, then all again.
    auto* tipo = w<QComboBox>("cbxTipoProdutoRelatorio2");
    auto* produtos = w<adjust::ListaConsulta>("CBnmProduto");
    struct {
        int indice;
        int linhas;
    } casos[] = {{1, 2}, {4, 4}, {11, 2}, {12, 73}};
    for (auto c : casos) {
        tipo->setCurrentIndex(c.indice);
        produtos->modelo()->carregar();
        EXPECT_EQ(produtos->count(), c.linhas) << c.indice;
        EXPECT_EQ(produtos->itemText(produtos->count() - 1), S("<<Todos>>")) << c.indice;
    }
    // The report's filter keeps the index last chosen in the combo box, here the one for all
    // types.
    EXPECT_EQ(f.listas().tipoRelatorio(), 12);
}

// ---------------------------------------------------------------- pages, clearing, cancelling

TEST_F(Janela, TrocaDePaginaMudaOsBotoes) {
    // "Mostra" is set to "S" because the cases visit TabSheet3, whose tab is hidden without it.
    TfrmSaida& f = criar({S("S"), QString()});
    auto* pc = w<QTabWidget>("Pagecontrol");
    struct {
        const char* pagina;
        bool imprimir;
        // Cancelling and confirming belong to the first page and printing to the report pages, so
        // the two expectations are opposite in each case. TabSheet1 is visited twice to show that
        // the buttons also change back.
        bool primeira;
    } casos[] = {{"TabSheet4", true, false}, {"TabSheet1", false, true}, {"TabSheet6", true, false},
                 {"TabSheet3", true, false}, {"TabSheet1", false, true}};
    EXPECT_EQ(w<QPushButton>("BtnConfirmar")->text(), S("Con&firmar"));
    for (auto c : casos) {
        pc->setCurrentWidget(w(c.pagina));
        EXPECT_EQ(w("BtnImprimir")->isEnabled(), c.imprimir) << c.pagina;
        EXPECT_EQ(w("BtnCancelar")->isEnabled(), c.primeira) << c.pagina;
        EXPECT_EQ(w("BtnConfirmar")->isEnabled(), c.primeira) << c.pagina;
        EXPECT_FALSE(w("BtnLista")->isEnabled()) << c.pagina;
    }
    EXPECT_EQ(w<QPushButton>("BtnConfirmar")->text(), S("Con&firmar"));  // Alt+C stays "Cancelar"'s

    // On every page, no two controls of the window share an Alt key.
    mostrar();
    int vistos = 0;
    for (int i = 0; i < pc->count(); ++i) {
        // The pages whose tabs are hidden cannot be reached by the operator, so their keys clash
        // with nothing.
        if (!pc->isTabVisible(i)) continue;
        pc->setCurrentIndex(i);
        QMap<QChar, QStringList> teclas;
        const auto anotar = [&](const QString& texto, const QString& quem) {
            // Finds the ampersand that marks the shortcut letter. In "Con&firmar" it is at
            // position 3, so the letter at 4 is taken and noted as Alt+F. The pattern needs a
            // character after the ampersand, which keeps e + 1 inside the text.
            const qsizetype e = texto.indexOf(QRegularExpression(S("&[^&]")));
            // Lower case brings "&C" and "&c" together, since both answer to the same key.
            if (e >= 0) teclas[texto.at(e + 1).toLower()] << quem;
        };
        // The captions of the visible tabs answer to their keys whichever page is current, so they
        // are counted again for each page.
        for (int t = 0; t < pc->count(); ++t)
            if (pc->isTabVisible(t)) anotar(pc->tabText(t), S("aba ") + pc->tabText(t));
        // isVisible() leaves out buttons on the other pages, which is why the window has to be
        // shown first and each page made current. The comparison with window() leaves out buttons
        // of dialogs that the window owns.
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
            if (b->isVisible() && b->window() == &f) {
                anotar(b->text(), b->objectName());
                ++vistos;
            }
        for (auto it = teclas.cbegin(); it != teclas.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << "Alt+" << QString(it.key()).toStdString() << " on page " << i << ": "
                                           << it.value().join(S(", ")).toStdString();
    }
    EXPECT_GT(vistos, 20);  // the buttons were there to be seen
}

// A date typed at once, as a clerk types it: "ddmmyyyy" or "dd/mm/yyyy".
TEST_F(Janela, DataDigitadaDeUmaVez) {
    criar();
    mostrar();
    for (const char* nome : {"DateTimePicker1", "DTinicial", "DTfinal"}) {
        for (const char* texto : {"05032027", "05/03/2027"}) {
            SCOPED_TRACE(std::string(nome) + " " + texto);
            auto* d = w<QDateEdit>(nome);
            // A field takes the focus only when its page is current. setCurrentWidget() needs the
            // page itself, so the date field has to be a direct child of it.
            w<QTabWidget>("Pagecontrol")->setCurrentWidget(d->parentWidget());
            // Day, month and year all differ from the date typed, so a section that the typing
            // does not reach shows in the comparison.
            d->setDate(QDate(2026, 12, 14));
            d->setFocus();
            // Typing goes into the current section and moves on from there, so it has to begin at
            // the day.
            d->setCurrentSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(d, S(texto));
            EXPECT_EQ(d->date(), QDate(2027, 3, 5)) << d->text().toStdString();
        }
    }
}

TEST_F(Janela, LimparTelaECancelar) {
    TfrmSaida& f = criar();
    mostrar();
    // Puts one item in the grid and a value other than the cleared one in the fields, so that
    // limpa() cannot pass on a screen that was already empty.
    auto encher = [&] {
        adjust::LinhaGrade l;
        l[adjust::ColCodigo] = S("1");
        l[adjust::ColQuantidade] = S("2,000");
        ASSERT_TRUE(teste::incluirLinha(f, l).aceita());
        w<QLineEdit>("EdtCodigo")->setText(S("1"));
        w<QLineEdit>("EdtReferencia")->setText(S("REF"));
        w<QLineEdit>("edtCodigoBarras")->setText(S("789"));
        w<QLineEdit>("EdtQtd")->setText(S("3,000"));
        w<QLabel>("LblEstoque")->setText(S("120,000"));
        w<QLabel>("LblUnidade")->setText(S("UN"));
        w<adjust::ListaConsulta>("dblDescricao")->setChave(1);
        // The focus is moved away from EdtCodigo, so that finding it there afterwards proves that
        // clearing put it back.
        w("BtnSair")->setFocus();
    };
    auto limpa = [&] {
        EXPECT_EQ(f.ItensAjuste1->linhas(), 0);
        EXPECT_EQ(w<QTableView>("SgDados")->model()->rowCount(), 1);
        EXPECT_EQ(w<adjust::ListaConsulta>("dblDescricao")->chave(), -1);
        EXPECT_TRUE(w<QLineEdit>("EdtCodigo")->text().isEmpty());
        EXPECT_TRUE(w<QLineEdit>("EdtReferencia")->text().isEmpty());
        // EdtQtd is cleared to the same two-decimal text as the money fields, whereas at creation
        // it reads "0,000".
        for (const char* e : {"EdtQtd", "EdtValorVenda", "EdtValorCusto", "EdtTotal"})
            EXPECT_EQ(w<QLineEdit>(e)->text(), S("0,00")) << e;
        EXPECT_EQ(w<QLabel>("LblEstoque")->text(), S("0,000"));
        EXPECT_EQ(w<QLabel>("LblPedido")->text(), S("0,000"));
        EXPECT_EQ(w<QLabel>("LblDesconto")->text(), S("0,00"));
        EXPECT_TRUE(w<QLabel>("LblUnidade")->text().isEmpty());
        EXPECT_EQ(foco(), w("EdtCodigo"));
    };

    encher();
    f.limparTela();
    limpa();
    EXPECT_EQ(w<QLineEdit>("edtCodigoBarras")->text(), S("789"));  // not among the fields cleared

    // Cancelling asks first.
    encher();
    // The answer has to be queued before the click, because the box is raised and answered while
    // the click is still being handled.
    plataforma.responder(Botao::Nao);
    QTest::mouseClick(w("BtnCancelar"), Qt::LeftButton);
    EXPECT_EQ(f.ItensAjuste1->linhas(), 1);
    plataforma.responder(Botao::Sim);
    QTest::mouseClick(w("BtnCancelar"), Qt::LeftButton);
    limpa();
    // One box for each click on BtnCancelar. The direct call to limparTela() above asked nothing.
    ASSERT_EQ(plataforma.caixas().size(), 2);
    for (const auto& c : plataforma.caixas()) {
        EXPECT_EQ(c.texto, S("Deseja realmente cancelar o ajuste?"));
        EXPECT_EQ(c.tipo, TipoMensagem::Aviso);
        EXPECT_EQ(c.botoes, (QList<Botao>{Botao::Sim, Botao::Nao}));
    }

    // On another page only the product lists are rebuilt.
    encher();
    w<QTabWidget>("Pagecontrol")->setCurrentWidget(w("TabSheet4"));
    f.limparTela();
    EXPECT_EQ(f.ItensAjuste1->linhas(), 1);
    EXPECT_EQ(w<QLineEdit>("EdtReferencia")->text(), S("REF"));
    // The code and the chosen description go because rebuilding the lists resets them, just as
    // when ChkBxProdutoAtivos is clicked. The item and the reference, which the rebuilding does
    // not touch, stay.
    EXPECT_TRUE(w<QLineEdit>("EdtCodigo")->text().isEmpty());
    EXPECT_EQ(w<adjust::ListaConsulta>("dblDescricao")->chave(), -1);
    // No answer is left over, so both questions were really asked.
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
}

// ---------------------------------------------------------------- keyboard and closing

TEST_F(Janela, EnterPassaAoProximoCampoMenosComCaixaAberta) {
    TfrmSaida& f = criar();
    mostrar();
    w("EdtCodigo")->setFocus();
    QTest::keyClick(w("EdtCodigo"), Qt::Key_Return);
    EXPECT_EQ(foco(), w("dblDescricao"));

    // A box framed by the window (wrong password): Enter does not move the focus.
    w("EdtCodigo")->setFocus();
    // Starts with the value that would fail the check below, so the test cannot pass if the box
    // never appears.
    bool ganchoDuranteCaixa = true;
    QWidget* focoDuranteCaixa = nullptr;
    // The double calls this while the box is up, which is the only moment at which the hook's
    // state and the effect of Enter can be seen. The results are kept in locals and checked once
    // login() has returned.
    plataforma.aoMostrar([&](const plataforma::Caixa&) {
        ganchoDuranteCaixa = f.ganchoEnter->ativo();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focoDuranteCaixa = QApplication::focusWidget();
    });
    login(S("MARIA"), S("errada"));
    EXPECT_FALSE(ganchoDuranteCaixa);
    EXPECT_EQ(focoDuranteCaixa, w("EdtCodigo"));
    EXPECT_TRUE(f.ganchoEnter->ativo());  // back on after the box
    EXPECT_EQ(plataforma.textos(), QStringList{S("Acesso Negado!")});
}

TEST_F(Janela, FecharPerguntaEEscPressionaSair) {
    TfrmSaida& f = criar();
    // Counts rather than flags, so that a handler called twice on one closing would also be
    // noticed.
    int cancelou = 0, encerrou = 0;
    f.aoCancelarAtualizacao = [&] { ++cancelou; };
    f.aoEncerrar = [&] { ++encerrou; };
    mostrar();

    plataforma.responder(Botao::Nao);
    QTest::keyClick(w("EdtCodigo"), Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    plataforma.responder(Botao::Nao);
    QTest::mouseClick(w("BtnSair"), Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    // Two refusals, one by key and one by button, have left the window open without telling either
    // handler.
    EXPECT_EQ(cancelou + encerrou, 0);

    plataforma.responder(Botao::Sim);
    w<QTabWidget>("Pagecontrol")->setCurrentWidget(w("TabSheet4"));
    // This time Escape is pressed in a control of another page, so the key must not depend on the
    // first page being current.
    QTest::keyClick(w("rgAtivos_0"), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(cancelou, 1);
    EXPECT_EQ(encerrou, 1);
    // Escape, the button and Escape again: each raised the question once, also the time that
    // closed the window.
    ASSERT_EQ(plataforma.caixas().size(), 3);
    for (const auto& c : plataforma.caixas()) {
        EXPECT_EQ(c.texto, S("Deseja realmente sair do sistema?"));
        EXPECT_EQ(c.tipo, TipoMensagem::Aviso);
    }
}

// ---------------------------------------------------------------- operator

TEST_F(Janela, ConfirmacaoDoOperador) {
    // ADM's person code is longer than six characters; JOAO's has no operator name.
    executar(S("update Senha set cdPessoa = '12345678' where dsNome = 'ADM'"));
    // ADM's eight-character code is cut to its first six, "123456", and this row gives the name
    // expected for it.
    executar(S("insert into Pessoa (cdPessoa, nmPessoa, ser) values (123456, 'OPERADOR DE CÓDIGO LONGO', 'U')"));
    // With this and the next update JOAO is accepted. The tests below leave his rows as they are,
    // and there the same login is refused.
    executar(S("update Permissao set dsIncluir = 'X' where dsNome = 'JOAO' and nrTag = 611"));
    executar(S("update Senha set cdPessoa = '77' where dsNome = 'JOAO'"));

    struct Caso {
        // Capitals do not matter in the user name: "maria" is confirmed as MARIA, and edtLogin
        // shows the name in capitals.
        const char* usuario;
        const char* senha;
        // expected
        const char* mensagem;
        QStringList caixas;
        bool ganchoNaCaixa;  // Enter-as-Tab still on while the box is up
        const char* codigo;
        const char* nome;
        bool textos;  // BtnGerarTexto / btnImportarTexto enabled
        // Follows a denial at either stage. ANA shows the difference: her password is right and
        // the text buttons are enabled, but without rights there is no operator code and a new
        // login is asked for.
        bool novoLogin;
    } casos[] = {
        {"maria", "1234", "Usuário Autorizado...", {}, true, "2", "MARIA DE LOURDES SANTOS", true, false},
        {"ADM", "1234", "Usuário Autorizado...", {}, true, "123456", "OPERADOR DE CÓDIGO LONGO", true, false},
        {"JOAO", "1234", "Usuário Autorizado...", {}, true, "77", "", true, false},
        {"MARIA", "4321", "Usuário não autorizado...", {S("Acesso Negado!")}, false, "", "", false, true},
        {"PEDRO", "1234", "Usuário não autorizado...", {S("Acesso Negado!")}, false, "", "", false, true},
        // Rows under an old password: confirmed credentials, no rights loaded.
        {"ANA", "1234", "Usuário Autorizado...", {S("Acesso Negado!")}, true, "", "", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario + std::string("/") + c.senha);
        plataforma.limpar();
        logins.clear();
        TfrmSaida& f = criar();
        mostrar();
        bool gancho = false;
        // The lambda refers to gancho and the window of this pass, so it is set anew each time,
        // before login() can raise a box.
        plataforma.aoMostrar([&](const plataforma::Caixa&) { gancho = f.ganchoEnter->ativo(); });
        login(S(c.usuario), S(c.senha));

        EXPECT_EQ(w<QLineEdit>("EdtMensagem")->text(), S(c.mensagem));
        EXPECT_EQ(plataforma.textos(), c.caixas);
        for (const auto& cx : plataforma.caixas()) EXPECT_EQ(cx.tipo, TipoMensagem::Informacao);
        // With no box expected, gancho keeps its initial false and says nothing about the hook.
        if (!c.caixas.isEmpty()) {
            EXPECT_EQ(gancho, c.ganchoNaCaixa);
        }
        EXPECT_EQ(w<QLineEdit>("CbCdFuncio")->text(), S(c.codigo));
        EXPECT_EQ(w<QComboBox>("CBnmFuncio")->currentText(), S(c.nome));
        EXPECT_EQ(w("BtnGerarTexto")->isEnabled(), c.textos);
        EXPECT_EQ(w("btnImportarTexto")->isEnabled(), c.textos);
        EXPECT_EQ(logins, c.novoLogin ? QStringList{S(c.usuario).toUpper()} : QStringList{});
        EXPECT_EQ(w<QLineEdit>("edtLogin")->text(), S(c.usuario).toUpper());
        EXPECT_TRUE(w<QLineEdit>("EdtSenha")->text().isEmpty());  // the password is not kept
        // An accepted operator's code is also kept in CodigoOperador, and the focus goes to the
        // first field of the adjustment. After a denial the new login dialog comes in between, so
        // neither is checked.
        if (!c.novoLogin) {
            EXPECT_EQ(f.CodigoOperador, S(c.codigo));
            EXPECT_EQ(foco(), w("EdtCodigo"));
        }
        frm.reset();
    }
}

TEST_F(Janela, LogoffESegundoUsuarioSubstituemTudo) {
    TfrmSaida& f = criar();
    mostrar();
    login(S("MARIA"), S("1234"));
    ASSERT_EQ(w<QLineEdit>("CbCdFuncio")->text(), S("2"));
    EXPECT_TRUE(permissoes.concede(S("611"), S("N")));
    // 612 is the right that tells the users apart: MARIA lacks it and ADM has it. It shows below
    // that a second login replaces the rights, and that a refused one takes them away.
    EXPECT_FALSE(permissoes.concede(S("612"), S("N")));

    // One item is put in the grid so that the clearing done by the logoff can be seen.
    adjust::LinhaGrade l;
    l[adjust::ColCodigo] = S("1");
    ASSERT_TRUE(teste::incluirLinha(f, l).aceita());
    QTest::mouseClick(w("btnLogoff"), Qt::LeftButton);
    EXPECT_EQ(f.ItensAjuste1->linhas(), 0);     // screen cleared
    EXPECT_EQ(logins, QStringList{S("MARIA")});  // new login offered with the last user
    EXPECT_EQ(w<QLineEdit>("CbCdFuncio")->text(), S("2"));  // kept until the next confirmation

    login(S("ADM"), S("1234"));
    EXPECT_EQ(w<QLineEdit>("edtLogin")->text(), S("ADM"));
    EXPECT_EQ(w<QLineEdit>("CbCdFuncio")->text(), S("1"));
    EXPECT_EQ(w<QComboBox>("CBnmFuncio")->currentText(), S("ADMINISTRADOR DO SISTEMA"));
    EXPECT_TRUE(permissoes.concede(S("612"), S("N")));
    EXPECT_TRUE(plataforma.textos().isEmpty());

    // A refused second user leaves no operator behind.
    login(S("JOAO"), S("1234"));
    EXPECT_TRUE(w<QLineEdit>("CbCdFuncio")->text().isEmpty());
    EXPECT_TRUE(w<QComboBox>("CBnmFuncio")->currentText().isEmpty());
    EXPECT_FALSE(permissoes.concede(S("612"), S("N")));
}

// A refused confirmation asks for the new login after the refused one has
// finished its hand-over, so the strip ends with the user who logged in next.
TEST_F(Janela, NovoLoginDepoisDaRecusa) {
    criar();
    mostrar();
    // The logins are nested. JOAO is refused, the dialog that follows records "JOAO", and its
    // exec() then plays ADM's whole login before returning to the first one.
    proximoLogin = [this] { login(S("ADM"), S("1234")); };
    login(S("JOAO"), S("1234"));
    // A single entry: ADM's login was accepted and asked for no further dialog.
    EXPECT_EQ(logins, QStringList{S("JOAO")});
    EXPECT_EQ(w<QLineEdit>("edtLogin")->text(), S("ADM"));
    EXPECT_EQ(w<QLineEdit>("CbCdFuncio")->text(), S("1"));
    EXPECT_EQ(plataforma.textos(), QStringList{S("Acesso Negado!")});
}

TEST_F(Janela, PortaoDoLancamento) {
    criar();
    mostrar();
    // The focus starts elsewhere, so that the refusal can be seen to move it to EdtCodigo.
    w("BtnSair")->setFocus();
    QTest::mouseClick(w("BtnConfirmar"), Qt::LeftButton);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_EQ(plataforma.caixas().at(0).texto, S("Esta Senha não permite ajustar o estoque!"));
    EXPECT_EQ(plataforma.caixas().at(0).tipo, TipoMensagem::Simples);
    EXPECT_EQ(foco(), w("EdtCodigo"));

    // A confirmed operator passes the gate: the posting goes on to find the
    // grid empty.
    login(S("MARIA"), S("1234"));
    // Drops the refusal recorded above, so that the message about the empty grid is the only text
    // left to compare.
    plataforma.limpar();
    QTest::mouseClick(w("BtnConfirmar"), Qt::LeftButton);
    EXPECT_EQ(plataforma.textos(), QStringList{S("Não há itens para lançar.")});
}

}  // namespace

// ---------------------------------------------------------------- report pages

// Each list puts the code of the name chosen in its code field: the code read
// by name, which is not the entry's position in the list.
TEST_F(Janela, ListasDosRelatoriosPreenchemOsCodigos) {
    criar();
    mostrar();
    struct {
        // %1 takes the name as the list shows it, and the code expected comes straight from the
        // database. Suppliers are narrowed by Ser = 'F', since Pessoa holds other kinds of people
        // too.
        const char *lista, *codigo, *sql;
    } casos[] = {
        {"CbxGrupo", "EdtCdGrupo", "select cdGrupo from Grupo where nmGrupo = '%1'"},
        {"CbxSubGrupo", "EdtSubGrupo", "select cdSubGrupo from SubGrupo where nmSubGrupo = '%1'"},
        {"CBxFornecedor", "EdtCdFAb", "select cdPessoa from Pessoa where nmPessoa = '%1' and Ser = 'F'"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.lista);
        auto* lista = w<QComboBox>(k.lista);
        auto* codigo = w<QLineEdit>(k.codigo);
        ASSERT_GE(lista->count(), 3);
        EXPECT_EQ(lista->currentText(), S("<<Todos>>"));
        EXPECT_TRUE(codigo->text().isEmpty());
        // Takes the last real name first and then the first two: with 13 entries, indexes 11, 0
        // and 1. Each step changes the index, so the code field has to be filled anew each time.
        for (int i : {lista->count() - 2, 0, 1}) {
            lista->setCurrentIndex(i);
            EXPECT_EQ(codigo->text(), valor(QString::fromLatin1(k.sql).arg(lista->itemText(i))).toString())
                << lista->itemText(i).toStdString();
        }
        lista->setCurrentIndex(lista->count() - 1);  // <<Todos>>
        EXPECT_TRUE(codigo->text().isEmpty());
    }
    // A group name typed wrong and left: no group code, so no group filter.
    auto* grupo = w<QComboBox>("CbxGrupo");
    grupo->setCurrentIndex(1);
    ASSERT_FALSE(w<QLineEdit>("EdtCdGrupo")->text().isEmpty());
    grupo->setFocus();
    // Selecting the text first makes the typing replace the current group name instead of adding
    // to it.
    grupo->lineEdit()->selectAll();
    QTest::keyClicks(grupo->lineEdit(), "Nenhum grupo assim");
    w("RGOrdenar")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w<QLineEdit>("EdtCdGrupo")->text().isEmpty());
    EXPECT_TRUE(frm->filtroEstoque().cdGrupo.isEmpty());
}

TEST_F(Janela, ProdutoDoRelatorioDeAjustesPorListaOuCodigo) {
    criar();
    mostrar();
    frm->Pagecontrol->setCurrentWidget(frm->TabSheet6);
    auto* lista = frm->CBnmProduto;
    auto* codigo = frm->cbCodigo;
    // Translates the product code 13 into its row, as the two differ. It has to be above 0 so that
    // choosing it is not confused with the first row.
    const int linha13 = lista->modelo()->linhaDaChave(13);
    ASSERT_GT(linha13, 0);
    lista->setCurrentIndex(linha13);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it itself.
    emit lista->activated(linha13);
    EXPECT_EQ(codigo->text(), S("13"));
    const int todos = lista->modelo()->linhaDaChave(-1);
    ASSERT_EQ(todos, lista->count() - 1);  // "<<Todos>>" comes last
    lista->setCurrentIndex(todos);
    emit lista->activated(todos);
    EXPECT_TRUE(codigo->text().isEmpty());

    // A code typed and left selects its product; one not in the list, none.
    struct {
        const char* texto;
        qint64 chave;
    } casos[] = {{"21", 21}, {"99999", -1}, {"-1", -1}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        // Product 13 is chosen again before each code. Otherwise the third case would pass on the
        // -1 left by the second.
        lista->setChave(13);
        codigo->setFocus();
        codigo->setText(S(k.texto));
        // Leaving the field is what makes the window look the code up; setting the text alone is
        // not enough of a signal.
        frm->DTinicial->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(lista->chave(), k.chave);
        if (k.chave > 0) {
            // The query can name product 21 outright, because it is the only case with a positive
            // key.
            EXPECT_EQ(lista->currentText(), valor(S("select nmProduto from Produto where cdProduto = 21")).toString());
        }
    }
}

namespace {

// The report page's choices, as the operator set them, head the spreadsheet
// saved from its preview.
TEST_F(Janela, PlanilhaDoRelatorioDizAsEscolhasDaPagina) {
    // An .xlsx file is a zip archive and is opened here with the unzip program, so without it the
    // test is skipped rather than failed.
    if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip não encontrado";
    criar();
    const struct {
        const char* pagina;
        std::function<void()> escolher;
        std::vector<std::pair<QString, QString>> esperado;  // after company and title
    } casos[] = {
        {"TabSheet6",
         [this] {
             // Item indexes start at 0: 1 is expected back as "Entrada" and, for RDGTipo, 2 as
             // "Pedido".
             w<GrupoOpcoes>("RDGSelecao")->setItemIndex(1);
             w<GrupoOpcoes>("RDGTipo")->setItemIndex(2);
             w<QLineEdit>("EdtLancamento")->setText(S("000042"));
             w<QComboBox>("cbxTipoProdutoRelatorio2")->setCurrentIndex(0);
             w<QDateEdit>("DTinicial")->setDate(QDate(2026, 3, 1));
             w<QDateEdit>("DTfinal")->setDate(QDate(2026, 3, 10));
         },
         {{S("Período"), S("01/03/2026 à 10/03/2026")},
          {S("Filtro"), S("Entrada")},
          {S("Ajuste"), S("Pedido")},
          {S("Número do Ajuste"), S("000042")},
          {S("Tipo do item"), S("00 - Mercadoria para Revenda")}}},
        {"TabSheet4",
         [this] {
             w<GrupoOpcoes>("rgAtivos")->setItemIndex(0);
             w<GrupoOpcoes>("RadioGroup2")->setItemIndex(4);
             w<GrupoOpcoes>("RGOrdenar")->setItemIndex(1);
             w<GrupoOpcoes>("RGMostrar")->setItemIndex(2);
         },
         {{S("Selecionar"), S("Todos os produtos")},
          {S("Opções"), S("Produtos com estoque positivo")},
          {S("Tipo do item"), S("<<Todos>>")},
          {S("Fabricante"), S("<<Todos>>")},
          {S("Grupo"), S("<<Todos>>")},
          {S("SubGrupo"), S("<<Todos>>")},
          {S("Ordernar por:"), S("Subgrupo")},
          {S("Mostrar"), S("Estoque")}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pagina);
        w<QTabWidget>("Pagecontrol")->setCurrentWidget(w(c.pagina));
        c.escolher();
        const QString arquivo = pasta.caminho() + S("/relatorio-%1.xlsx").arg(QLatin1String(c.pagina));
        // This is the answer to the request for a file name, queued before the printing that leads
        // to it.
        plataforma.responder(arquivo);
        // The preview calls this once it is shown. It saves through the preview's own button and
        // then closes it with reject(), so that the click on BtnImprimir can return.
        relatorio::TFrmPrevia::aoMostrar = [](relatorio::TFrmPrevia& p) {
            p.findChild<QToolButton*>(QStringLiteral("BtnSalvar"))->click();
            p.reject();
        };
        w<QPushButton>("BtnImprimir")->click();
        // The hook is static and would otherwise act on previews opened by later tests.
        relatorio::TFrmPrevia::aoMostrar = nullptr;
        const auto g = celulasPlanilha(arquivo);
        // g[1] is the company line and the rest is read from g[2] on. With five choices expected,
        // at least eight entries are needed: g[0], the company, the title and the five.
        ASSERT_GT(g.size(), c.esperado.size() + 2);
        EXPECT_EQ(g[1].value("A"), S("Empresa"));
        std::vector<std::pair<QString, QString>> lidas;
        // The title line is skipped wherever it stands among the rows. One row more than expected
        // may be collected, and the resize below cuts it off: for five choices, up to six are read
        // and five compared. If too few were found, the resize adds empty pairs and the comparison
        // fails.
        for (size_t i = 2; i < g.size() && lidas.size() < c.esperado.size() + 1; ++i)
            if (g[i].value("A") != S("Relatório")) lidas.emplace_back(g[i].value("A"), g[i].value("B"));
        lidas.resize(c.esperado.size());
        EXPECT_EQ(lidas, c.esperado);
    }
    // Both file names were used, so each page really went as far as saving.
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
}

}  // namespace
