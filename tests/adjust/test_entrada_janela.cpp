// Item entry and posting through the real main window, driven by object name
// on the demo database, with the platform double answering the boxes.
#include <gtest/gtest.h>

#include <functional>

#include <QDeadlineTimer>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTableView>
#include <QtTest/QTest>
#include <map>
#include <memory>

#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "window/listaconsulta.h"
#include "adjust/regrasentrada.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "platform/plataformateste.h"
#include "maos_operador.h"
#include "banco_demo_teste.h"
#include "report/previa.h"
#include "report/previa_teste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using common::GrupoOpcoes;
using adjust::ItensAjuste;
using adjust::TfrmSaida;
using plataforma::Botao;

namespace {

// Decodes literals as UTF-8, so accented names and messages compare equal to what the window
// shows; object names are looked up through fromLatin1 instead.
QString S(const char* t) { return QString::fromUtf8(t); }

// Base SetUp runs first because the window is built on ctx, and each test then drives that window
// through the helpers below. A test that changes the configuration or swaps the database calls
// criar() again, which replaces frm.
class EntradaJanela : public teste::BancoDemoTeste {
protected:
    void SetUp() override {
        BancoDemoTeste::SetUp();
        criar();
    }
    // A new window, reading the configuration as the database holds it now.
    void criar() {
        // The reset comes first because a plain assignment would build the new window while the
        // old one was still alive, leaving two main windows at once to compete for focus.
        frm.reset();
        frm = teste::janelaAtiva(ctx);
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, since it was built on ctx and
        // would otherwise outlive it.
        frm.reset();
        BancoDemoTeste::TearDown();
    }

    // The default type is enough for focus, enabled and hidden checks; name the class to use its
    // own methods. An unknown name is recorded as a non-fatal failure, because ASSERT_TRUE cannot
    // be used in a function that returns a value, and null comes back, so a caller that
    // dereferences the result still crashes after the message.
    template <class T = QWidget>
    T* w(const char* nome) const {
        T* x = frm->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_TRUE(x) << nome;
        return x;
    }
    // Labels are tried first and anything else is taken for a line edit, so one helper reads both
    // the figures shown and the entry fields. Another kind of widget fails inside w().
    QString texto(const char* nome) const {
        if (auto* l = frm->findChild<QLabel*>(QString::fromLatin1(nome))) return l->text();
        return w<QLineEdit>(nome)->text();
    }
    // The reference is taken from the current window, so do not keep it across criar().
    ItensAjuste& grade() const { return *frm->ItensAjuste1; }
    // Clicks the option as a hand would, so the window's own reaction runs, with its question
    // about discarding lines and its clearing of the page.
    void escolher(const char* grupo, int indice) { w<common::GrupoOpcoes>(grupo)->item(indice)->click(); }

    void confirmarOperador(const QString& usuario, const QString& senha) { teste::confirmarOperador(*frm, usuario, senha); }
    void digitarCodigo(const QString& codigo) { teste::digitarCodigo(*frm, codigo); }
    void digitarQuantidade(const QString& qtd) { teste::digitarQuantidade(*frm, qtd); }
    void lancarLinha(const QString& codigo, const QString& qtd) { teste::lancarLinha(*frm, codigo, qtd); }
    QWidget* foco() const { return QApplication::focusWidget(); }

    std::unique_ptr<TfrmSaida> frm;
};

// ---------------------------------------------------------------- lookups

TEST_F(EntradaJanela, BuscaPorCodigoEPorCodigoDeBarras) {
    const QString barras = valor(S("select cdFabricante from Produto where cdProduto = 1")).toString();
    // The second case needs a real barcode in the demo data; with an empty or short value it would
    // prove nothing about barcodes.
    ASSERT_GT(barras.size(), 6);
    // The figures as the detail row holds them (the promotion's price).
    auto figura = [this](const char* coluna, int cd, const QString& padrao) {
        return adjust::formatarNumero(
            valor(S("select %1 from Produto P join ItePromocao I on I.cdProduto = P.cdProduto where I.dsPromocao = 'S' and "
                    "P.cdProduto = %2")
                      .arg(S(coluna))
                      .arg(cd))
                .toDouble(),
            padrao);
    };
    struct Caso {
        QString digitado;
        int codigo;
        // Pattern of the two quantities only; the prices are compared with two decimals in every
        // case.
        QString padraoQtd;
        const char* unidade;
    } casos[] = {
        {S("1"), 1, S("0.000"), "UN"},
        {barras, 1, S("0.00"), "UN"},  // a barcode shows two decimals
        {S("21"), 21, S("0.000"), "KG"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        // Drops the boxes recorded so far, so the check for no messages speaks of this case alone.
        plataforma.limpar();
        digitarCodigo(c.digitado);
        EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
        // After a barcode the field holds the product's own code: typing the barcode of product 1
        // leaves "1".
        EXPECT_EQ(texto("EdtCodigo"), QString::number(c.codigo));
        EXPECT_EQ(texto("LblEstoque"), figura("P.nrQtdContab", c.codigo, c.padraoQtd));
        EXPECT_EQ(texto("LblPedido"), figura("P.nrQtdReal", c.codigo, c.padraoQtd));
        EXPECT_EQ(texto("LblUnidade"), S(c.unidade));
        EXPECT_EQ(texto("LblDesconto"), figura("I.vlPreco", c.codigo, S("0.00")));
        EXPECT_EQ(texto("lblPrecoCompra"), figura("P.vlCompra", c.codigo, S("0.00")));
        EXPECT_EQ(w<adjust::ListaConsulta>("dblDescricao")->chave(), c.codigo);
    }

    // Not found: the message, the product shown stays, the code selected.
    for (const char* desconhecido : {"999", "7890000000000"}) {
        SCOPED_TRACE(desconhecido);
        plataforma.limpar();
        digitarCodigo(S(desconhecido));
        EXPECT_EQ(plataforma.textos(), QStringList{S("Produto não encontrado!")});
        EXPECT_EQ(foco(), w("EdtCodigo"));
        EXPECT_EQ(w<QLineEdit>("EdtCodigo")->selectedText(), S(desconhecido));
        // KG belongs to product 21, the last case of the loop above. The order of that table
        // matters: with a UN product at its end this line would fail.
        EXPECT_EQ(texto("LblUnidade"), S("KG"));
    }
}

TEST_F(EntradaJanela, DescricaoEscolhidaMostraOProduto) {
    auto* d = w<adjust::ListaConsulta>("dblDescricao");
    const int linha = d->modelo()->linhaDaChave(21);
    ASSERT_GE(linha, 0);
    d->setCurrentIndex(linha);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it to make the window react.
    emit d->activated(linha);
    EXPECT_EQ(texto("EdtCodigo"), S("21"));
    EXPECT_EQ(texto("LblUnidade"), S("KG"));
    EXPECT_TRUE(plataforma.textos().isEmpty());

    // Letters typed on the list choose the first name starting with them,
    // case and accents ignored; a letter that continues no name is dropped.
    const QString nome = valor(S("select nmProduto from Produto where cdProduto = 21")).toString();
    d->setFocus();
    // Another product may share these three letters and come first, so the checks compare the
    // prefix and the chosen key, not product 21 itself.
    QTest::keyClicks(d, nome.left(3).toLower());
    EXPECT_TRUE(d->currentText().startsWith(nome.left(3), Qt::CaseInsensitive)) << d->currentText().toStdString();
    EXPECT_EQ(texto("EdtCodigo"), QString::number(d->chave()));
    const QString escolhido = d->currentText();
    QTest::keyClick(d, Qt::Key_AsciiTilde);
    EXPECT_EQ(d->currentText(), escolhido);
    // Backspace, letter by letter, back to the whole list; the choice stays.
    for (int i = 0; i < 3; ++i) QTest::keyClick(d, Qt::Key_Backspace);
    // Three backspaces undo exactly the three letters typed. The tilde was dropped and needs none,
    // so an empty prefix here also proves that it was never stored.
    EXPECT_TRUE(d->modelo()->prefixo().isEmpty());
    EXPECT_EQ(d->currentText(), escolhido);
    d->modelo()->completar(1000);  // the names from the one chosen on, as the list scrolls
    EXPECT_EQ(d->itemText(0), escolhido);
    EXPECT_GT(d->count(), 1);
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
}

TEST_F(EntradaJanela, AsteriscoChamaABuscaSemDigitar) {
    int chamadas = 0;
    std::optional<adjust::TDOMProduto> resposta;
    // Stands in for the search and captures by reference, so assigning resposta between the two
    // key presses changes what the next search returns: first no product, then product 21.
    frm->buscaProduto = [&](TfrmSaida&) {
        ++chamadas;
        return resposta;
    };
    auto* e = w<QLineEdit>("EdtCodigo");
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Asterisk);
    EXPECT_EQ(chamadas, 1);
    // The field is empty too, so the asterisk itself was taken as a command and not typed.
    EXPECT_EQ(e->text(), QString());  // no product: nothing changes
    resposta = adjust::TDOMProduto::ler(conexao, 21);
    ASSERT_TRUE(resposta);
    QTest::keyClick(e, Qt::Key_Asterisk);
    EXPECT_EQ(e->text(), S("21"));
    EXPECT_EQ(texto("LblUnidade"), S("KG"));
    EXPECT_EQ(foco(), e);
}

// Reference mode: the typed text is a product's internal reference
// (CDCODIGODIC). A line, and what its posting writes, is always the product
// found and shown, even when the text is another product's dsReferencia.
TEST_F(EntradaJanela, ModoReferenciaLancaOProdutoMostrado) {
    executar(S("update Configuracao set campo_19 = 'korvan'"));
    executar(S("update Produto set CDCODIGODIC = 'REF-UM', dsReferencia = 'REF-UM' where cdProduto = 1"));
    executar(S("update Produto set CDCODIGODIC = 'REF-DOIS' where cdProduto in (2, 4)"));
    // REF-X is product 7's own reference and product 5's dsReferencia.
    executar(S("update Produto set CDCODIGODIC = 'REF-X', dsReferencia = 'OUTRA' where cdProduto = 7"));
    executar(S("update Produto set CDCODIGODIC = 'P5', dsReferencia = 'REF-X' where cdProduto = 5"));
    // The window made in SetUp read the configuration before these updates, so a new one is needed
    // for reference mode to take effect.
    criar();
    ASSERT_EQ(frm->configuracao().modoReferencia, S("S"));
    confirmarOperador(S("MARIA"), S("1234"));
    plataforma.limpar();
    // Gives nrQtdContab as first and nrQtdReal as second, the order the final checks rely on.
    auto quantidades = [this](int cd) {
        return std::pair{valor(S("select nrQtdContab from Produto where cdProduto = %1").arg(cd)).toDouble(),
                         valor(S("select nrQtdReal from Produto where cdProduto = %1").arg(cd)).toDouble()};
    };
    std::map<int, std::pair<double, double>> antes;
    for (int cd : {1, 2, 4, 5, 7}) antes[cd] = quantidades(cd);

    const QString naoEncontrada = S("Referência não encontrada. Pressione  *  para pesquisar o produto pela descrição!");
    // A case with a message stops after the focus check, so its produto and unidade are never
    // read. A case without one never reads foco, and a null unidade skips the unit check.
    struct Caso {
        const char* digitado;
        QString mensagem;     // shown on Enter; empty: the product is shown
        const char* foco;     // after the message
        int produto;          // the line's product
        const char* unidade;  // of the product shown
    };
    const Caso casos[] = {
        {"REF-UM", {}, nullptr, 1, "UN"},
        {"REF-DOIS", S("Existe mais de um produto com essa referência. Consulte pela descrição!"), "dblDescricao", 0, ""},
        {"REF-NADA", naoEncontrada, "EdtCodigo", 0, ""},
        {"REF-X", {}, nullptr, 7, nullptr},
    };
    // Counts only the cases that add a line: REF-UM makes it 1 and REF-X makes it 2, while the two
    // refused references leave it alone. The line just added is therefore at linhas - 1.
    int linhas = 0;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.digitado);
        plataforma.limpar();
        digitarCodigo(S(k.digitado));
        if (!k.mensagem.isEmpty()) {
            EXPECT_EQ(plataforma.textos(), QStringList{k.mensagem});
            EXPECT_EQ(foco(), w(k.foco));
            continue;
        }
        EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
        EXPECT_EQ(texto("EdtCodigo"), S(k.digitado));  // the reference stays typed
        EXPECT_EQ(frm->dblDescricao->chave(), k.produto);
        if (k.unidade) {
            EXPECT_EQ(texto("LblUnidade"), S(k.unidade));
        }
        // Takes what follows the first comma: "5,00" gives "00", size 2. A reference thus shows
        // two decimals, as a barcode does, and not the three of a plain code.
        EXPECT_EQ(texto("LblEstoque").section(QLatin1Char(','), 1).size(), 2);  // two decimals
        digitarQuantidade(S("5"));
        ASSERT_EQ(grade().linhas(), ++linhas);
        EXPECT_EQ(grade().celula(linhas - 1, adjust::ColCodigo), QString::number(k.produto));
        EXPECT_EQ(grade().celula(linhas - 1, adjust::ColDescricao),
                  valor(S("select nmProduto from Produto where cdProduto = %1").arg(k.produto)).toString());
    }

    // A reference changed after its product was shown names no product shown:
    // nothing is added, and the same product cannot come in twice.
    plataforma.limpar();
    digitarCodigo(S("REF-UM"));
    // setText changes the text without Enter, so no lookup runs and product 1 is still the one
    // shown. REF-X is a valid reference of product 7, yet leaving the quantity must refuse it,
    // because the text and the product shown no longer agree.
    w<QLineEdit>("EdtCodigo")->setText(S("REF-X"));
    digitarQuantidade(S("3"));
    EXPECT_EQ(plataforma.textos(), QStringList{naoEncontrada});
    EXPECT_EQ(foco(), w("EdtCodigo"));
    plataforma.limpar();
    // REF-UM is product 1, which already has a line from the first case, so the duplicate rule
    // must hold for references as well as for codes.
    digitarCodigo(S("REF-UM"));
    digitarQuantidade(S("3"));
    EXPECT_EQ(plataforma.textos(), QStringList{S("Não é permitido ajustar dois produtos com o mesmo código no mesmo ajuste.")});
    ASSERT_EQ(grade().linhas(), 2);

    plataforma.limpar();
    // The only scripted answer goes to the confirmation; a question that came after it would get
    // its default button.
    plataforma.responder(Botao::Sim);
    QTest::mouseClick(w("BtnConfirmar"), Qt::LeftButton);
    ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    db::Consulta itens(conexao);
    itens.setSql(S("select cdProduto from IteLcto where dsLancamento = '000042' order by cdProduto"));
    itens.abrir();
    QList<qint64> postados;
    for (itens.primeiro(); !itens.eof(); itens.proximo()) postados << itens.campo(0).inteiro();
    // REF-X posts product 7, whose own reference it is, and not product 5, which only has it as
    // dsReferencia.
    EXPECT_EQ(postados, (QList<qint64>{1, 7}));
    // "Balanço" "Sim" on Estoque: the counted 5 replaces the stock of the
    // products shown; the others are untouched.
    for (int cd : {1, 7}) {
        EXPECT_DOUBLE_EQ(quantidades(cd).first, 5) << cd;
        EXPECT_DOUBLE_EQ(quantidades(cd).second, antes[cd].second) << cd;
    }
    for (int cd : {2, 4, 5}) EXPECT_EQ(quantidades(cd), antes[cd]) << cd;
}

TEST_F(EntradaJanela, OpcoesDeAtualizacaoHabilitamCampos) {
    auto* custo = w<QCheckBox>("ChBVlCusto");
    auto* venda = w<QCheckBox>("ChBvlVenda");
    EXPECT_FALSE(w("EdtValorCusto")->isEnabled());
    EXPECT_FALSE(w("EdtValorVenda")->isEnabled());
    custo->setChecked(true);
    EXPECT_TRUE(w("EdtValorCusto")->isEnabled());
    // isHidden tells whether the widget itself was hidden, whatever its parents do; isVisible
    // would also be false when a parent is not showing.
    EXPECT_FALSE(w("Label32")->isHidden());
    EXPECT_FALSE(w("lblPrecoCompra")->isHidden());
    venda->setChecked(true);
    EXPECT_TRUE(w("EdtValorVenda")->isEnabled());
    custo->setChecked(false);
    venda->setChecked(false);
    EXPECT_FALSE(w("EdtValorCusto")->isEnabled());
    EXPECT_TRUE(w("Label32")->isHidden());
    EXPECT_FALSE(w("EdtValorVenda")->isEnabled());
    w<QCheckBox>("CkbReferencia")->setChecked(true);
    EXPECT_TRUE(w("EdtReferencia")->isEnabled());
}

// ---------------------------------------------------------------- lines

TEST_F(EntradaJanela, LinhaIncluidaRepetidaEFracionada) {
    lancarLinha(S("1"), S("5"));
    ASSERT_EQ(grade().linhas(), 1);
    EXPECT_EQ(grade().celula(0, adjust::ColCodigo), S("1"));
    // The typed "5" is kept in the three-decimal pattern with a decimal comma.
    EXPECT_EQ(grade().celula(0, adjust::ColQuantidade), S("5,000"));
    EXPECT_EQ(texto("EdtCodigo"), QString());  // entry cleared
    EXPECT_EQ(foco(), w("EdtCodigo"));
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();

    lancarLinha(S("1"), S("2"));
    EXPECT_EQ(plataforma.textos(), QStringList{S("Não é permitido ajustar dois produtos com o mesmo código no mesmo ajuste.")});
    EXPECT_EQ(grade().linhas(), 1);
    EXPECT_EQ(foco(), w("EdtCodigo"));

    plataforma.limpar();
    QString qtdNaCaixa;  // the quantity in its pattern while the message shows
    // Runs while the box is up, which is the only moment to see the field as the operator sees it
    // behind the message. It captures a local by reference, so it is taken off right after the
    // call; left in place, it could write to a variable that no longer exists.
    plataforma.aoMostrar([&](const plataforma::Caixa&) { qtdNaCaixa = texto("EdtQtd"); });
    lancarLinha(S("2"), S("1,5"));  // "UN" is sold whole
    plataforma.aoMostrar({});
    EXPECT_EQ(qtdNaCaixa, S("1,500"));
    EXPECT_EQ(plataforma.textos(),
              QStringList{S("Incompatibilidade na quantidade digitada.  Este ítem não pode ser vendido fracionado!")});
    EXPECT_EQ(grade().linhas(), 1);
    EXPECT_EQ(foco(), w("EdtQtd"));
    // The refused text is selected: the next key replaces it. Leaving again
    // checks again, and a whole quantity is taken.
    plataforma.limpar();
    QTest::keyClicks(w("EdtQtd"), S("2"));
    EXPECT_EQ(texto("EdtQtd"), S("2"));
    // Moving the focus away is what adds the line. BtnCancelar serves only as a place to go and is
    // not clicked.
    w("BtnCancelar")->setFocus();
    ASSERT_EQ(grade().linhas(), 2);
    EXPECT_EQ(grade().celula(1, adjust::ColQuantidade), S("2,000"));

    lancarLinha(S("21"), S("1,5"));  // "KG" is not
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(grade().linhas(), 3);
    EXPECT_EQ(grade().celula(2, adjust::ColQuantidade), S("1,500"));
}

// A field left with no code is still reformatted; no line comes of it.
TEST_F(EntradaJanela, CampoDeixadoSemCodigoEReformatado) {
    // The cost and sale price fields are disabled until these boxes are checked, and a disabled
    // field cannot take the focus that the loop gives it.
    w<QCheckBox>("ChBVlCusto")->setChecked(true);
    w<QCheckBox>("ChBvlVenda")->setChecked(true);
    // Quantities end with three decimals and prices with two. Text that is no number, and an empty
    // field, both become zero: "abc" gives "0,000" and "" gives "0,00".
    const struct {
        const char* campo;
        const char* digitado;
        const char* mostrado;
    } casos[] = {
        {"EdtQtd", "2,5", "2,500"},  {"EdtQtd", "7", "7,000"},           {"EdtQtd", "abc", "0,000"},
        {"EdtValorCusto", "3,1", "3,10"}, {"EdtValorVenda", "", "0,00"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.campo) + " " + k.digitado);
        auto* e = w<QLineEdit>(k.campo);
        e->setFocus();
        // An earlier case leaves its result in the same field: without this, the "7" typed second
        // would join the "2,500" left by the first.
        e->clear();
        QTest::keyClicks(e, S(k.digitado));
        w("BtnCancelar")->setFocus();
        EXPECT_EQ(e->text(), S(k.mostrado));
    }
    EXPECT_EQ(grade().linhas(), 0);
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
}

TEST_F(EntradaJanela, TrocarEscolhaComLinhasPergunta) {
    lancarLinha(S("1"), S("5"));
    ASSERT_EQ(grade().linhas(), 1);
    const QString descartar = S("Esta alteração irá descartar os itens já lançados até o momento. Deseja continuar?");

    plataforma.responder(Botao::Nao);
    escolher("RGAjustar", adjust::kAlterarPedido);
    EXPECT_EQ(plataforma.textos(), QStringList{descartar});
    // The click has already moved the option when the question comes, so "Não" must put it back.
    // Both the group's index and the button's own state are checked, since one could be restored
    // without the other.
    EXPECT_EQ(w<common::GrupoOpcoes>("RGAjustar")->itemIndex(), adjust::kAlterarEstoque);
    EXPECT_TRUE(w<QRadioButton>("RGAjustar_0")->isChecked());
    EXPECT_EQ(grade().linhas(), 1);

    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    escolher("RGAjustar", adjust::kAlterarPedido);
    EXPECT_EQ(plataforma.textos(), QStringList{descartar});
    EXPECT_EQ(w<common::GrupoOpcoes>("RGAjustar")->itemIndex(), adjust::kAlterarPedido);
    EXPECT_EQ(w<QLabel>("Label34")->text(), adjust::textoLabel34(adjust::kAlterarPedido));
    EXPECT_EQ(grade().linhas(), 0);

    // Without lines no question, and the page is cleared all the same: a
    // product shown but not yet added goes.
    plataforma.limpar();
    // The product is shown but no quantity is given, so the grid stays empty and the next choice
    // has no lines to ask about.
    digitarCodigo(S("21"));
    ASSERT_EQ(texto("LblUnidade"), S("KG"));
    escolher("RgBalanco", adjust::kBalancoNao);
    EXPECT_TRUE(plataforma.textos().isEmpty());
    for (const char* vazio : {"EdtCodigo", "LblUnidade", "LblAliquota", "EdtReferencia"}) EXPECT_EQ(texto(vazio), QString()) << vazio;
    EXPECT_EQ(texto("LblEstoque"), S("0,000"));
    EXPECT_EQ(texto("LblDesconto"), S("0,00"));
    // -1 is the key of the list with no product chosen.
    EXPECT_EQ(frm->dblDescricao->chave(), -1);
    EXPECT_FALSE(w("RGTipo")->isHidden());
    // RGTipo shows only while "Balanço" is "Não". Choosing "Subtrair" and then going back to "Sim"
    // must hide the group and return it to "Somar", so that a hidden choice does not linger.
    escolher("RGTipo", adjust::kTipoSubtrair);
    escolher("RgBalanco", adjust::kBalancoSim);
    EXPECT_EQ(w<common::GrupoOpcoes>("RGTipo")->itemIndex(), adjust::kTipoSomar);
    EXPECT_TRUE(w("RGTipo")->isHidden());
    EXPECT_TRUE(w("Label35")->isHidden());
}

// Every destructive question has "Não" as its default: Enter on it (the
// unscripted answer is the default button) loses nothing. Leaving says how
// many lines are not posted. Esc in an open drop-down closes the drop-down.
TEST_F(EntradaJanela, PerguntasDestrutivasTemNaoComoPadrao) {
    lancarLinha(S("1"), S("5"));
    lancarLinha(S("2"), S("3"));
    ASSERT_EQ(grade().linhas(), 2);
    // inicio is only the beginning of the expected text, because the question about deleting a
    // line goes on to name the line. nome labels the case in a failure.
    const struct {
        const char* nome;
        std::function<void()> fazer;
        const char* inicio;
    } casos[] = {
        {"sair", [&] { frm->BtnSair->click(); }, "Deseja realmente sair do sistema?\n\nHá 2 linhas ainda não lançadas neste ajuste."},
        {"cancelar_o_ajuste", [&] { frm->BtnCancelar->click(); }, "Deseja realmente cancelar o ajuste?"},
        {"excluir_a_linha", [&] { frm->SgDadosDblClick(1); }, "Deseja excluir esta linha?"},
        {"trocar_escolha", [&] { escolher("RGAjustar", adjust::kAlterarPedido); },
         "Esta alteração irá descartar os itens já lançados até o momento. Deseja continuar?"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        plataforma.limpar();
        k.fazer();
        // Stops the test when no box was shown, since first() must not be called on an empty list.
        ASSERT_EQ(plataforma.caixas().size(), 1);
        EXPECT_TRUE(plataforma.caixas().first().texto.startsWith(S(k.inicio))) << plataforma.caixas().first().texto.toStdString();
        EXPECT_EQ(plataforma.caixas().first().padrao, Botao::Nao);
        // Each refusal must leave both lines and the window as they were. The later cases depend
        // on this too, because the loop never enters the lines again.
        EXPECT_EQ(grade().linhas(), 2);
        EXPECT_TRUE(frm->isVisible());
    }

    plataforma.limpar();
    frm->dblDescricao->setFocus();
    frm->dblDescricao->showPopup();
    ASSERT_TRUE(QApplication::activePopupWidget());
    // The key goes to the popup itself, which holds the keyboard while it is open. The window must
    // not take the same Esc as a wish to leave, so no question may follow.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(frm->isVisible());
}

// The keyboard alone: the line just added is selected and shown, the totals
// under the grid follow, Delete on a line asks naming it and removes it.
TEST_F(EntradaJanela, TecladoSelecionaEApagaLinhas) {
    lancarLinha(S("1"), S("5"));
    lancarLinha(S("2"), S("3"));
    auto* g = w<QTableView>("SgDados");
    // Polls for up to five seconds, with the event loop running between tries, since selection,
    // totals and edits may be finished only after the call that caused them returns. The condition
    // is evaluated once more at the end, so a change during the last wait still counts.
    const auto esperar = [&](const std::function<bool()>& condicao) {
        QDeadlineTimer prazo(5000);
        while (!condicao() && !prazo.hasExpired()) QTest::qWait(5);
        return condicao();
    };
    ASSERT_TRUE(esperar([&] { return g->currentIndex().row() == 1; })) << "the line added last was never selected";
    // 5 of product 1 plus 3 of product 2 give 8,000.
    EXPECT_EQ(w<QLabel>("LblTotaisGrade")->text(), S("Linhas: 2    Unidades: 8,000"));

    g->setFocus();
    // Row 0 holds product 1, while the selection was on the last line added. Delete must follow
    // the current row and leave product 2.
    g->setCurrentIndex(grade().index(0, 0));
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    QTest::keyClick(g, Qt::Key_Delete);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_TRUE(plataforma.caixas().first().texto.startsWith(S("Deseja excluir esta linha?\n\n1 - ")))
        << plataforma.caixas().first().texto.toStdString();
    ASSERT_EQ(grade().linhas(), 1);
    EXPECT_EQ(grade().celula(0, adjust::ColCodigo), S("2"));
    EXPECT_TRUE(esperar([&] { return w<QLabel>("LblTotaisGrade")->text() == S("Linhas: 1    Unidades: 3,000"); }))
        << w<QLabel>("LblTotaisGrade")->text().toStdString();

    // F2 on a line edits its quantity in place, under the rules of a typed
    // line: a fraction of a unit sold whole is refused and told.
    {
        g->setFocus();
        // The current cell is in the description column here and in the code column further down;
        // in both cases F2 must open the editor on the line's quantity.
        g->setCurrentIndex(grade().index(0, adjust::ColDescricao));
        QTest::keyClick(g, Qt::Key_F2);
        // The grid creates its editor on demand, so it is reached through the focus and has to be
        // fetched again after the second F2.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "F2 opened no editor";
        editor->selectAll();
        QTest::keyClicks(editor, S("7"));
        QTest::keyClick(editor, Qt::Key_Return);  // the editor commits from the event loop
        EXPECT_TRUE(esperar([&] { return grade().celula(0, adjust::ColQuantidade) == S("7,000"); }))
            << grade().celula(0, adjust::ColQuantidade).toStdString();
        plataforma.limpar();
        g->setFocus();
        g->setCurrentIndex(grade().index(0, adjust::ColCodigo));
        QTest::keyClick(g, Qt::Key_F2);
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, S("1,5"));  // product 2 is sold by the unit
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit is deferred, so the refusal is waited for. Only once it has been told does an
        // unchanged 7,000 prove that the fraction was rejected and not merely still pending.
        ASSERT_TRUE(esperar([&] { return !plataforma.caixas().isEmpty(); })) << "the refusal was never told";
        EXPECT_EQ(grade().celula(0, adjust::ColQuantidade), S("7,000"));
        ASSERT_EQ(plataforma.caixas().size(), 1);
        EXPECT_TRUE(plataforma.caixas().first().texto.startsWith(S("Quantidade não corrigida: unidade UN")))
            << plataforma.caixas().first().texto.toStdString();
    }

    // F1 from the code field: the keys of this page.
    plataforma.limpar();
    frm->EdtCodigo->setFocus();
    QTest::keyClick(frm->EdtCodigo, Qt::Key_F1);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    EXPECT_EQ(plataforma.caixas().first().titulo, S("Teclas"));
    for (const char* tecla : {"pesquisar o produto", "Delete", "Ctrl+F9", "F5"})
        EXPECT_TRUE(plataforma.caixas().first().texto.contains(S(tecla))) << tecla;
}

TEST_F(EntradaJanela, DuploCliqueRemoveALinha) {
    lancarLinha(S("1"), S("5"));
    lancarLinha(S("2"), S("3"));
    ASSERT_EQ(grade().linhas(), 2);
    auto* g = w<QTableView>("SgDados");
    auto duploClique = [&](int linha) {
        // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to
        // the table.
        const QPoint p = g->visualRect(grade().index(linha, 0)).center();
        // The single click makes this cell the pressed one; an item view treats a double click on
        // a cell not pressed before as a mere press.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    };

    plataforma.responder(Botao::Nao);
    duploClique(0);
    ASSERT_EQ(plataforma.caixas().size(), 1);
    // The question names the line, and "Não" is its default.
    EXPECT_EQ(plataforma.caixas().first().texto,
              S("Deseja excluir esta linha?\n\n1 - %1 (%2)").arg(grade().celula(0, adjust::ColDescricao), grade().celula(0, adjust::ColQuantidade)));
    EXPECT_EQ(plataforma.caixas().first().padrao, Botao::Nao);
    EXPECT_EQ(grade().linhas(), 2);
    EXPECT_EQ(foco(), w("EdtCodigo"));

    plataforma.responder(Botao::Sim);
    // With row 0 gone, product 2 moves up to it, which is what the check on row 0 below sees.
    duploClique(0);
    ASSERT_EQ(grade().linhas(), 1);
    EXPECT_EQ(grade().celula(0, adjust::ColCodigo), S("2"));
}

// ---------------------------------------------------------------- end to end

TEST_F(EntradaJanela, DoOperadorAoAjusteGravado) {
    EXPECT_EQ(texto("EdtLancto"), S("000042"));
    confirmarOperador(S("MARIA"), S("1234"));
    ASSERT_EQ(texto("CbCdFuncio"), S("2"));
    // The three choices are made explicitly so that the quantities are added to the stock; under
    // "Balanço" "Sim" they would replace it.
    escolher("RgBalanco", adjust::kBalancoNao);
    escolher("RGAjustar", adjust::kAlterarEstoque);
    escolher("RGTipo", adjust::kTipoSomar);
    plataforma.limpar();

    // The figures are read before posting, so the test checks the change and does not depend on
    // the stock of the demo data.
    const double antes1 = valor(S("select nrQtdContab from Produto where cdProduto = 1")).toDouble();
    const double antes21 = valor(S("select nrQtdContab from Produto where cdProduto = 21")).toDouble();
    const int logAntes = valor(S("select count(*) from LogEventos")).toInt();
    lancarLinha(S("1"), S("5"));
    lancarLinha(S("21"), S("2,5"));
    ASSERT_EQ(grade().linhas(), 2);
    ASSERT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();

    // The posting, then the offer of its movement report: the preview holds
    // this adjustment alone, and its PDF reads so.
    const QString pdf = pasta.arquivo(S("ajuste42.pdf"));
    // All answers are queued before the click because the boxes open, and are answered, while it
    // is being handled. They are used in order: confirm the adjustment, print the report, then the
    // path under which the preview saves its PDF.
    plataforma.responder(Botao::Sim);
    plataforma.responder(Botao::Sim);
    plataforma.responder(pdf);
    // Acts for the operator when the preview appears: saves through its button, which takes the
    // queued path, and closes it.
    relatorio::TFrmPrevia::aoMostrar = [](relatorio::TFrmPrevia& p) {
        p.findChild<QToolButton*>(QStringLiteral("BtnSalvar"))->click();
        p.reject();
    };
    QTest::mouseClick(w("BtnConfirmar"), Qt::LeftButton);
    // The hook is static and would otherwise act on the previews of later tests in the same
    // process.
    relatorio::TFrmPrevia::aoMostrar = nullptr;
    ASSERT_GE(plataforma.textos().size(), 1);
    EXPECT_EQ(plataforma.textos().first(), S("Confirmar o ajuste digitado?"));
    EXPECT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!")))
        << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.mostrou(S("Imprimir o relatório do movimento do ajuste 000042?")));
    // No answer may be left over: one still waiting would mean that an expected question or file
    // box never appeared.
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
    // The text of the PDF is read only where pdftotext is found; elsewhere this part is skipped
    // and the database checks still run.
    if (!previa_teste::pdftotext().isEmpty()) {
        const QString impresso = previa_teste::paginasDoPdf(pdf).join('\n');
        EXPECT_TRUE(impresso.contains(S("Lancto nº - > 000042"))) << impresso.toStdString();
        // Keeps the lines that start with code 1 or 21 followed by a space. Exactly two means one
        // detail row for each line of the adjustment.
        const QStringList detalhe = impresso.split('\n').filter(QRegularExpression(S("^\\s*(1|21)\\s")));
        EXPECT_EQ(detalhe.size(), 2) << impresso.toStdString();
    }

    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento = '000042' and cdPessoa = 2")).toInt(), 1);
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 2);
    EXPECT_NEAR(valor(S("select nrQtdContab from Produto where cdProduto = 1")).toDouble(), antes1 + 5, 1e-9);
    EXPECT_NEAR(valor(S("select nrQtdContab from Produto where cdProduto = 21")).toDouble(), antes21 + 2.5, 1e-9);
    // One more row in all and one row for this number: the two lines share a single log entry.
    EXPECT_EQ(valor(S("select count(*) from LogEventos")).toInt(), logAntes + 1);
    EXPECT_EQ(valor(S("select count(*) from LogEventos where dsLancamento = '000042'")).toInt(), 1);
    // Posting stores 42, the number it used, and the cleared page already offers 000043.
    EXPECT_EQ(valor(S("select nrPedidos from Sequencial")).toInt(), 42);

    EXPECT_EQ(grade().linhas(), 0);
    EXPECT_EQ(texto("EdtCodigo"), QString());
    EXPECT_EQ(texto("EdtLancto"), S("000043"));
}

// Every choice of "Balanço" × "Alterar" × "Tipo" posted through the window,
// one line of product 2 (sold whole) on a fresh database each; a count goes
// both above and below what is stored, since it decides the header's type.
TEST_F(EntradaJanela, CadaCombinacaoGravadaPelaJanela) {
    // These must equal the 15 and 10 that the update in the loop writes to product 2. A count of
    // 20 lies above both and one of 5 below both, so each count moves everything it changes in one
    // direction.
    constexpr double E0 = 15, P0 = 10;
    const int E = adjust::kAlterarEstoque, P = adjust::kAlterarPedido, EP = adjust::kAlterarEstoquePedido;
    const int SIM = adjust::kBalancoSim, NAO = adjust::kBalancoNao;
    const int SOMA = adjust::kTipoSomar, SUB = adjust::kTipoSubtrair;
    struct Caso {
        const char* nome;
        // In the "Sim" cases tipo is never clicked, only checked, and has to be the "Somar" a new
        // window starts with.
        int balanco, alterar, tipo;
        double q;
        const char* status;
        // dsFlag tells what is changed: 1 Pedido, 2 both, 3 Estoque. cdTipo is 36 when the
        // quantity rises and 37 when it falls, so a count of 5 over a stock of 15 gives 37
        // although tipo is still "Somar".
        int dsFlag, cdTipo;
        // Signed changes: nrQtd for Pedido and vlPis for Estoque, with 0 for the one not touched.
        // A count stores the difference, not the count: 5 over a stock of 15 gives vlPis 5 - 15 =
        // -10.
        double nrQtd, vlPis;
        // Numbered differently from dsFlag: here 1 is Estoque, 2 both and 3 Pedido.
        int flEstoque;  // 0: NULL (not a balance)
        double eDepois, pDepois;
        const char* evento;
    };
    // clang-format off
    const Caso casos[] = {
        {"sim_estoque_acima",  SIM, E,  SOMA, 20, "=", 3, 36, 0,       20 - E0, 1, 20, P0, "Ajuste Estq BALANÇO ESTOQUE"},
        {"sim_estoque_abaixo", SIM, E,  SOMA,  5, "=", 3, 37, 0,        5 - E0, 1,  5, P0, "Ajuste Estq BALANÇO ESTOQUE"},
        {"sim_pedido_acima",   SIM, P,  SOMA, 20, "=", 1, 36, 20 - P0, 0,       3, E0, 20, "Ajuste Estq BALANÇO PEDIDO"},
        {"sim_pedido_abaixo",  SIM, P,  SOMA,  5, "=", 1, 37,  5 - P0, 0,       3, E0,  5, "Ajuste Estq BALANÇO PEDIDO"},
        {"sim_ambos_acima",    SIM, EP, SOMA, 20, "=", 2, 36, 20 - P0, 20 - E0, 2, 20, 20, "Ajuste Estq BALANÇO ESTOQ PEDIDO"},
        {"sim_ambos_abaixo",   SIM, EP, SOMA,  5, "=", 2, 37,  5 - P0,  5 - E0, 2,  5,  5, "Ajuste Estq BALANÇO ESTOQ PEDIDO"},
        {"nao_estoque_somar",    NAO, E,  SOMA, 5, "7", 3, 36,  0,  5, 0, E0 + 5, P0,     "Ajuste Estq ENTRADA ESTOQ"},
        {"nao_estoque_subtrair", NAO, E,  SUB,  5, "6", 3, 37,  0, -5, 0, E0 - 5, P0,     "Ajuste Estq SAIDA ESTOQ"},
        {"nao_pedido_somar",     NAO, P,  SOMA, 5, "T", 1, 36,  5,  0, 0, E0,     P0 + 5, "Ajuste Estq ENTRADA PEDIDO"},
        {"nao_pedido_subtrair",  NAO, P,  SUB,  5, "S", 1, 37, -5,  0, 0, E0,     P0 - 5, "Ajuste Estq SAIDA PEDIDO"},
        {"nao_ambos_somar",      NAO, EP, SOMA, 5, "+", 2, 36,  5,  5, 0, E0 + 5, P0 + 5, "Ajuste Estq ENTRADA ESTOQ PEDIDO"},
        {"nao_ambos_subtrair",   NAO, EP, SUB,  5, "-", 2, 37, -5, -5, 0, E0 - 5, P0 - 5, "Ajuste Estq SAIDA ESTOQ PEDIDO"},
    };
    // clang-format on
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // The window is destroyed before the connection is closed, so that it never lives on a
        // closed database.
        frm.reset();
        conexao.fechar();
        // A new file for each case restarts the numbering, which is why every case can look for
        // 000042 and finds only its own rows.
        conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + teste::novoBancoDemo(pasta.caminho()));
        conexao.abrir();
        executar(S("update Produto set nrQtdContab = 15, nrQtdReal = 10 where cdProduto = 2"));
        criar();
        confirmarOperador(S("MARIA"), S("1234"));
        ASSERT_EQ(texto("CbCdFuncio"), S("2"));
        escolher("RgBalanco", k.balanco);
        escolher("RGAjustar", k.alterar);
        // Under "Sim" the group is hidden, so an operator could not choose it.
        if (k.balanco == NAO) escolher("RGTipo", k.tipo);
        ASSERT_EQ(w<common::GrupoOpcoes>("RgBalanco")->itemIndex(), k.balanco);
        ASSERT_EQ(w<common::GrupoOpcoes>("RGAjustar")->itemIndex(), k.alterar);
        ASSERT_EQ(w<common::GrupoOpcoes>("RGTipo")->itemIndex(), k.tipo);
        plataforma.limpar();

        lancarLinha(S("2"), QString::number(k.q));
        ASSERT_EQ(grade().linhas(), 1);
        ASSERT_TRUE(plataforma.textos().isEmpty()) << plataforma.textos().join('\n').toStdString();
        plataforma.responder(Botao::Sim);
        QTest::mouseClick(w("BtnConfirmar"), Qt::LeftButton);
        ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!")))
            << plataforma.textos().join('\n').toStdString();

        db::Consulta h(conexao);
        h.setSql(S("select * from Lancto where dsLancamento = '000042' and cdPessoa = 2"));
        h.abrir();
        ASSERT_EQ(h.quantidade(), 1);
        EXPECT_EQ(h.campo(S("dsStatus")).texto(), S(k.status));
        EXPECT_EQ(h.campo(S("dsFlag")).inteiro(), k.dsFlag);
        EXPECT_EQ(h.campo(S("cdTipo")).inteiro(), k.cdTipo);

        db::Consulta i(conexao);
        i.setSql(S("select * from IteLcto where dsLancamento = '000042'"));
        i.abrir();
        ASSERT_EQ(i.quantidade(), 1);
        EXPECT_EQ(i.campo(S("cdProduto")).inteiro(), 2);
        EXPECT_EQ(i.campo(S("dsStatus")).texto(), S(k.status));
        EXPECT_DOUBLE_EQ(i.campo(S("nrQtd")).real(), k.nrQtd);
        EXPECT_DOUBLE_EQ(i.campo(S("vlPis")).real(), k.vlPis);
        // Whatever the case changes, the line keeps both quantities as they stood before the
        // posting, 15 and 10.
        EXPECT_DOUBLE_EQ(i.campo(S("nrBaseCalculoIcms")).real(), E0);
        EXPECT_DOUBLE_EQ(i.campo(S("nrBaseIcmsSub")).real(), P0);
        // Only a balance marks its line, with "X" and the number of its target; for a plain entry
        // or exit both columns must be NULL, not merely empty or zero.
        if (k.flEstoque) {
            EXPECT_EQ(i.campo(S("dsNumSerie")).texto(), S("X"));
            EXPECT_EQ(i.campo(S("fl_Estoque")).inteiro(), k.flEstoque);
        } else {
            EXPECT_TRUE(i.campo(S("dsNumSerie")).nulo());
            EXPECT_TRUE(i.campo(S("fl_Estoque")).nulo());
        }

        EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 2")).toDouble(), k.eDepois);
        EXPECT_DOUBLE_EQ(valor(S("select nrQtdReal from Produto where cdProduto = 2")).toDouble(), k.pDepois);
        EXPECT_EQ(valor(S("select count(*) from LogEventos where dsLancamento = '000042'")).toInt(), 1);
        EXPECT_EQ(valor(S("select dsEvento from LogEventos where dsLancamento = '000042'")).toString(), S(k.evento));
    }
}

}  // namespace
