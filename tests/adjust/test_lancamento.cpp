// Posting a manual adjustment on the demo database: every combination of the
// three choices, the edge cases of the counts, the update options, failures
// and the postings that must write nothing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <thread>

#include "adjust/lancamento.h"
#include "db/conexao.h"
#include "db/erro.h"
#include "db/transacao.h"
#include "fixtures.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using namespace brelmok::adjust;
using brelmok::plataforma::Botao;
using brelmok::plataforma::TipoMensagem;
using Situacao = ResultadoLancamento::Situacao;

namespace {

// Going through fromUtf8 keeps the accented letters of texts such as "BALANÇO" intact when they
// are compared with what the database returns.
QString S(const char* t) { return QString::fromUtf8(t); }

// Names the cases of a table by their "nome".
struct PorNome {
    // A template so that one functor serves the parameter type of each table in this file; the
    // type only needs a "nome" member.
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& i) const {
        // googletest accepts only letters, digits and underscores in a parameter name and requires
        // it to be unique within its suite, so new rows must keep "nome" to that form.
        return i.param.nome;
    }
};

// The server's clock in these tests: a day the workstation never has.
const QDateTime kServidor(QDate(2031, 7, 15), QTime(23, 58, 7));

class Lancamento : public ::testing::Test {
protected:
    void SetUp() override {
        arquivo = teste::novoBancoDemo(pasta.caminho());
        c = teste::abrirBanco(arquivo);
        // Server and workstation clocks are set thirty years apart, so a date taken from the wrong
        // one cannot pass the date checks by coincidence.
        teste::fixarRelogioServidor(*c, kServidor);
        plataforma.setAgora(QDateTime(QDate(2001, 1, 1), QTime(8, 0)));
        ajuste = std::make_unique<AjusteEmCurso>(*c);
        // The fake screen holds a plain pointer to the adjustment and does not own it. If ajuste
        // is ever replaced within a test, this pointer must be set again.
        tela.grade = ajuste.get();
        lanc = std::make_unique<LancamentoAjuste>(*c);
    }

    // The line is built with the connection at hand, so the tests set a product's quantities
    // before they add its line. The entry result is dropped here; use incluirLinha when it
    // matters.
    void incluir(int cd, const QString& qtd) { incluirLinha(teste::linhaProduto(*c, cd, qtd)); }
    // Through the adjustment's entry point, as every way of entering does.
    ResultadoEntrada incluirLinha(const LinhaGrade& l) {
        AjusteEmCurso& a = *ajuste;
        // Lines already merged or typed by hand under other choices: the
        // posting takes whatever the grid holds.
        a.setVerificarRegras(false);
        const ResultadoEntrada r = a.lancar(EntradaLinha::nova(l, {}));
        // Switched back on before the posting, so that confirmar runs with the rules in force and
        // only the entry itself is exempt.
        a.setVerificarRegras(true);
        return r;
    }

    // The answer is queued before the click because the question is asked and answered inside
    // BtnConfirmarClick. Pass nullopt for a posting that stops before the question; otherwise the
    // queued answer would be left over.
    ResultadoLancamento confirmar(const DadosLancamento& d, std::optional<Botao> resposta = Botao::Sim) {
        if (resposta) plataforma.responder(*resposta);
        return lanc->BtnConfirmarClick(*ajuste, d, tela, plataforma);
    }

    // The three numbers go in the same order as the columns of the tables below. Operator "2" is
    // the code that the log check later expects in cdUsuario.
    static DadosLancamento dados(int balanco, int alterar, int tipo, OpcoesAtualizacao o = {}) {
        DadosLancamento d;
        d.escolhas = {balanco, alterar, tipo};
        d.opcoes = o;
        d.CbCdFuncio = S("2");
        return d;
    }

    QVariant valor(const QString& sql) { return teste::valor(*c, sql); }
    // Column 'coluna' of the item of product 'cdProduto' in adjustment 'numero'.
    double item(int numero, const char* coluna, int cdProduto = 3) {
        return valor(S("select %1 from IteLcto where dsLancamento = '%2' and cdProduto = %3")
                         .arg(S(coluna), LancamentoAjuste::numeroTexto(numero))
                         .arg(cdProduto))
            .toDouble();
    }
    // The tills, on a connection of their own, sell product 3.
    void vender(double estoque, double pedido = 0) {
        auto outra = teste::abrirBanco(arquivo);
        db::Consulta venda(*outra);
        venda.setSql(S("update Produto set nrQtdContab = nrQtdContab - %1, nrQtdReal = nrQtdReal - %2 where cdProduto = 3")
                         .arg(estoque)
                         .arg(pedido));
        venda.executar();
    }
    // The review of what moved keeps the count on every line it is shown.
    void manterContagemNaRevisao() {
        tela.aoRevisar = [](const std::vector<MovimentoDesdeContagem>& m) {
            return std::optional(std::vector<RegraMovimento>(m.size(), RegraMovimento::ManterContagem));
        };
    }
    void executarSql(const QString& sql) {
        db::Consulta q(*c);
        q.setSql(sql);
        q.executar();
    }

    // Declared first so that it is destroyed last: members go in reverse order, so the posting,
    // the adjustment and the connection are gone before the folder that holds the database file.
    teste::PastaTemporaria pasta;
    QString arquivo;
    std::unique_ptr<db::Conexao> c;
    plataforma::PlataformaTeste plataforma;
    std::unique_ptr<AjusteEmCurso> ajuste;
    teste::TelaFalsa tela;
    std::unique_ptr<LancamentoAjuste> lanc;
};

// ---------------------------------------------------------------- every combination

struct Item {
    // Signed changes of one item: nrQtd is the change in Pedido and vlPis the change in Estoque,
    // which the column names do not suggest. A count of 12 against Estoque 15 gives vlPis -3, and
    // against Pedido 10 gives nrQtd 2.
    double nrQtd, vlPis;
};
// One row holds the three choices and what the posting must leave behind for them. The expected
// figures rest on the starting quantities that the test sets, so the two must be changed together.
struct Combinacao {
    const char* nome;
    int balanco, alterar, tipo;
    const char* status;
    const char* evento;
    // dsFlag depends only on what is altered: 1 for Pedido, 2 for both, 3 for Estoque. In these
    // rows cdTipo is 36 for an increase and 37 for a decrease.
    int dsFlag, cdTipo;
    // On a balance the numbering runs opposite to dsFlag: 1 for Estoque, 2 for both, 3 for Pedido.
    int flEstoque;  // 0: NULL (not a balance)
    Item i1, i2;
    std::pair<double, double> p2, p3;  // Estoque, Pedido after
    // On a balance this agrees with the sign of the last line, while cdTipo agrees with the first.
    // In sim_pedido_somar the first line raises Pedido by 2, giving 36, and the second lowers it
    // by 15, leaving SUB.
    int tipoDepois;                    // RGTipo after the posting
};

// Product 2 holds Estoque 15 and Pedido 10 and is counted or moved by 12;
// product 3 holds 8 and 20 and is counted or moved by 5.
const int E = kAlterarEstoque, P = kAlterarPedido, EP = kAlterarEstoquePedido;
// The balance rows come in pairs that differ only in "Tipo" and expect identical results: the sign
// comes from the count, not from the choice.
const int SIM = kBalancoSim, NAO = kBalancoNao, SOMA = kTipoSomar, SUB = kTipoSubtrair;
// clang-format off
const Combinacao kCombinacoes[] = {
    // Balance: the count replaces the quantity; cdTipo follows the first line (Pedido's whenever Pedido is counted).
    {"sim_estoque_somar", SIM, E, SOMA, "=", "Ajuste Estq BALANÇO ESTOQUE", 3, 37, 1, {0, -3}, {0, -3}, {12, 10}, {5, 20}, SUB},
    {"sim_estoque_subtrair", SIM, E, SUB, "=", "Ajuste Estq BALANÇO ESTOQUE", 3, 37, 1, {0, -3}, {0, -3}, {12, 10}, {5, 20}, SUB},
    {"sim_pedido_somar", SIM, P, SOMA, "=", "Ajuste Estq BALANÇO PEDIDO", 1, 36, 3, {2, 0}, {-15, 0}, {15, 12}, {8, 5}, SUB},
    {"sim_pedido_subtrair", SIM, P, SUB, "=", "Ajuste Estq BALANÇO PEDIDO", 1, 36, 3, {2, 0}, {-15, 0}, {15, 12}, {8, 5}, SUB},
    {"sim_ambos_somar", SIM, EP, SOMA, "=", "Ajuste Estq BALANÇO ESTOQ PEDIDO", 2, 36, 2, {2, -3}, {-15, -3}, {12, 12}, {5, 5}, SUB},
    {"sim_ambos_subtrair", SIM, EP, SUB, "=", "Ajuste Estq BALANÇO ESTOQ PEDIDO", 2, 36, 2, {2, -3}, {-15, -3}, {12, 12}, {5, 5}, SUB},
    // Add or subtract: the typed quantity with the sign of "Tipo"; nothing checks the result here.
    {"nao_estoque_somar", NAO, E, SOMA, "7", "Ajuste Estq ENTRADA ESTOQ", 3, 36, 0, {0, 12}, {0, 5}, {27, 10}, {13, 20}, SOMA},
    {"nao_estoque_subtrair", NAO, E, SUB, "6", "Ajuste Estq SAIDA ESTOQ", 3, 37, 0, {0, -12}, {0, -5}, {3, 10}, {3, 20}, SUB},
    {"nao_pedido_somar", NAO, P, SOMA, "T", "Ajuste Estq ENTRADA PEDIDO", 1, 36, 0, {12, 0}, {5, 0}, {15, 22}, {8, 25}, SOMA},
    {"nao_pedido_subtrair", NAO, P, SUB, "S", "Ajuste Estq SAIDA PEDIDO", 1, 37, 0, {-12, 0}, {-5, 0}, {15, -2}, {8, 15}, SUB},
    {"nao_ambos_somar", NAO, EP, SOMA, "+", "Ajuste Estq ENTRADA ESTOQ PEDIDO", 2, 36, 0, {12, 12}, {5, 5}, {27, 22}, {13, 25}, SOMA},
    {"nao_ambos_subtrair", NAO, EP, SUB, "-", "Ajuste Estq SAIDA ESTOQ PEDIDO", 2, 37, 0, {-12, -12}, {-5, -5}, {3, -2}, {3, 15}, SUB},
};
// clang-format on

class Combinacoes : public Lancamento, public ::testing::WithParamInterface<Combinacao> {};

TEST_P(Combinacoes, GravaProdutosCabecalhoItensELogComAsDatasDoServidor) {
    const Combinacao& k = GetParam();
    teste::definirQuantidades(*c, 2, 15, 10);
    teste::definirQuantidades(*c, 3, 8, 20);
    incluir(2, S("12,000"));
    incluir(3, S("5,000"));
    const int logAntes = valor(S("select count(*) from LogEventos")).toInt();

    const ResultadoLancamento r = confirmar(dados(k.balanco, k.alterar, k.tipo));

    ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
    EXPECT_EQ(r.numero, 42);
    EXPECT_EQ(r.RGTipo, k.tipoDepois);
    ASSERT_EQ(plataforma.textos().size(), 2);
    EXPECT_EQ(plataforma.textos().at(0), mensagens::kConfirmarAjuste);
    // The fixed message, then the number, the lines and the net change written.
    const double estoque = item(42, "vlPis", 2) + item(42, "vlPis", 3), pedido = item(42, "nrQtd", 2) + item(42, "nrQtd", 3);
    const QString resultado = plataforma.textos().at(1);
    EXPECT_TRUE(resultado.startsWith(mensagens::kSucesso + S("\n\nAjuste 000042: 2 linhas. Variação: "))) << resultado.toStdString();
    const auto figura = [](double v) { return (v > 0 ? S("+") : QString()) + formatarNumero(v, kPadraoQuantidade); };
    const Escolhas e = dados(k.balanco, k.alterar, k.tipo).escolhas;
    EXPECT_EQ(resultado.contains(S("Estoque ") + figura(estoque)), e.alteraEstoque()) << resultado.toStdString();
    EXPECT_EQ(resultado.contains(S("Pedido ") + figura(pedido)), e.alteraPedido()) << resultado.toStdString();
    EXPECT_EQ(plataforma.caixas().at(1).tipo, TipoMensagem::Simples);
    // The number read after Yes, the number written, then the next one after clearing.
    EXPECT_EQ(tela.numeros, (QStringList{S("000042"), S("000042"), S("000043")}));
    EXPECT_EQ(tela.limpezas, 1);
    EXPECT_TRUE(ajuste->itens().vazia());
    EXPECT_EQ(valor(S("select nrPedidos from Sequencial")).toInt(), 42);

    EXPECT_EQ(teste::quantidades(*c, 2), k.p2);
    EXPECT_EQ(teste::quantidades(*c, 3), k.p3);

    db::Consulta h(*c);
    h.setSql(S("select * from Lancto where dsLancamento = '000042' and cdPessoa = 2"));
    h.abrir();
    ASSERT_EQ(h.quantidade(), 1);
    EXPECT_EQ(h.campo(S("dsStatus")).texto(), S(k.status));
    EXPECT_EQ(h.campo(S("dsFlag")).inteiro(), k.dsFlag);
    EXPECT_EQ(h.campo(S("cdTipo")).inteiro(), k.cdTipo);
    EXPECT_EQ(h.campo(S("dtEmissao")).data(), kServidor.date());
    EXPECT_EQ(h.campo(S("Dt_Efefiva_E_S")).data(), kServidor.date());
    EXPECT_EQ(h.campo(S("nrParcelas")).real(), 1.0);
    EXPECT_EQ(h.campo(S("vlValor")).real(), 0.0);
    EXPECT_EQ(h.campo(S("dsUf")).texto(), S("SE"));
    EXPECT_EQ(h.campo(S("vlDesconto")).real(), 0.0);
    EXPECT_EQ(h.campo(S("vlAcrescimo")).real(), 0.0);

    db::Consulta i(*c);
    i.setSql(S("select * from IteLcto where dsLancamento = '000042' order by cdIteLcto"));
    i.abrir();
    ASSERT_EQ(i.quantidade(), 2);
    const struct {
        int cd;
        Item q;
        double e0, p0;
    } esperados[] = {{2, k.i1, 15, 10}, {3, k.i2, 8, 20}};
    for (int n = 0; n < 2; ++n, i.proximo()) {
        SCOPED_TRACE(n);
        EXPECT_EQ(i.campo(S("cdIteLcto")).inteiro(), n + 1);
        EXPECT_EQ(i.campo(S("cdProduto")).inteiro(), esperados[n].cd);
        EXPECT_EQ(i.campo(S("cdPessoa")).inteiro(), 2);
        EXPECT_EQ(i.campo(S("dsStatus")).texto(), S(k.status));
        EXPECT_EQ(i.campo(S("vlUnitario")).real(), 0.0);
        EXPECT_DOUBLE_EQ(i.campo(S("nrQtd")).real(), esperados[n].q.nrQtd);
        EXPECT_DOUBLE_EQ(i.campo(S("vlPis")).real(), esperados[n].q.vlPis);
        EXPECT_EQ(i.campo(S("nrBaseCalculoIcms")).real(), esperados[n].e0);
        EXPECT_EQ(i.campo(S("nrBaseIcmsSub")).real(), esperados[n].p0);
        if (k.flEstoque) {
            EXPECT_EQ(i.campo(S("dsNumSerie")).texto(), S("X"));
            EXPECT_EQ(i.campo(S("fl_Estoque")).inteiro(), k.flEstoque);
        } else {
            EXPECT_TRUE(i.campo(S("dsNumSerie")).nulo());
            EXPECT_TRUE(i.campo(S("fl_Estoque")).nulo());
        }
    }

    EXPECT_EQ(valor(S("select count(*) from LogEventos")).toInt(), logAntes + 1);
    db::Consulta g(*c);
    g.setSql(S("select * from LogEventos where dsLancamento = '000042'"));
    g.abrir();
    ASSERT_EQ(g.quantidade(), 1);
    EXPECT_EQ(g.campo(S("dsEvento")).texto(), S(k.evento));
    EXPECT_EQ(g.campo(S("dtEvento")).data(), kServidor.date());
    EXPECT_EQ(g.campo(S("hrEvento")).texto(), S("23:58:07"));
    EXPECT_FALSE(g.campo(S("dsDocumento")).nulo());
    EXPECT_EQ(g.campo(S("dsDocumento")).texto(), QString());
    EXPECT_EQ(g.campo(S("vlValor")).real(), 0.0);
    EXPECT_EQ(g.campo(S("cdUsuario")).inteiro(), 2);
    EXPECT_EQ(g.campo(S("cdOpcao")).texto(), S("15"));
}

INSTANTIATE_TEST_SUITE_P(Lancamento, Combinacoes, ::testing::ValuesIn(kCombinacoes), PorNome());

// ---------------------------------------------------------------- one line against known figures

struct UmaLinha {
    // Each row starts from product 2 with Estoque 15 and Pedido 10, so its figures can be checked
    // by hand.
    const char* nome;
    int balanco, alterar, tipo;
    const char* quantidade;
    // Estoque first, Pedido second, whereas the Item beside it has the Pedido change first.
    std::pair<double, double> depois;
    Item item;
    const char* status;
    int cdTipo, tipoDepois;
};

// clang-format off
const UmaLinha kUmaLinha[] = {
    {"balanco_12_contra_15", SIM, E, SOMA, "12,000", {12, 10}, {0, -3}, "=", 37, SUB},
    {"balanco_20_contra_15", SIM, E, SOMA, "20,000", {20, 10}, {0, 5}, "=", 36, SOMA},
    {"subtrair_3_estoque_pedido", NAO, EP, SUB, "3,000", {12, 7}, {-3, -3}, "-", 37, SUB},
    {"balanco_fracionado", SIM, EP, SOMA, "12,345", {12.345, 12.345}, {2.345, -2.655}, "=", 36, SOMA},
};
// clang-format on

class UmaLinhaTeste : public Lancamento, public ::testing::WithParamInterface<UmaLinha> {};

// With a single line, the first and the last line are the same, so cdTipo and RGTipo must agree in
// direction. A count of 20 against 15 gives +5, hence 36 and SOMA; a count of 12 gives -3, hence
// 37 and SUB.
TEST_P(UmaLinhaTeste, QuantidadesItemECodigos) {
    const UmaLinha& k = GetParam();
    teste::definirQuantidades(*c, 2, 15, 10);
    // The quantity is grid text with a decimal comma: "12,345" is twelve and a fraction, not
    // twelve thousand.
    incluir(2, S(k.quantidade));
    const ResultadoLancamento r = confirmar(dados(k.balanco, k.alterar, k.tipo));
    ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
    EXPECT_EQ(r.RGTipo, k.tipoDepois);
    const auto [e, p] = teste::quantidades(*c, 2);
    EXPECT_DOUBLE_EQ(e, k.depois.first);
    EXPECT_DOUBLE_EQ(p, k.depois.second);
    // A tolerance is needed because the change comes from a subtraction of binary fractions:
    // 12.345 - 10 need not equal the literal 2.345 to the last bit.
    EXPECT_NEAR(valor(S("select nrQtd from IteLcto where dsLancamento = '000042'")).toDouble(), k.item.nrQtd, 1e-9);
    EXPECT_NEAR(valor(S("select vlPis from IteLcto where dsLancamento = '000042'")).toDouble(), k.item.vlPis, 1e-9);
    EXPECT_EQ(valor(S("select dsStatus from IteLcto where dsLancamento = '000042'")).toString(), S(k.status));
    // In balanco_fracionado Estoque falls by 2.655 while Pedido rises by 2.345; the expected 36
    // shows that Pedido decides when both are counted.
    EXPECT_EQ(valor(S("select cdTipo from Lancto where dsLancamento = '000042'")).toInt(), k.cdTipo);
}

INSTANTIATE_TEST_SUITE_P(Lancamento, UmaLinhaTeste, ::testing::ValuesIn(kUmaLinha), PorNome());

// ---------------------------------------------------------------- merging before a balance

TEST_F(Lancamento, BalancoJuntaLinhasRepetidasAntesDaPergunta) {
    teste::definirQuantidades(*c, 2, 15, 10);
    incluir(2, S("4,000"));
    incluir(2, S("6,000"));
    QStringList quantidadesNaPergunta;
    // The grid has to be sampled while the question is on screen, because a successful posting
    // clears it. This also proves that the merge comes before the operator answers.
    plataforma.aoMostrar([&](const plataforma::Caixa& cx) {
        // The hook runs for the success box too, which must not add to the sample.
        if (cx.texto != mensagens::kConfirmarAjuste) return;
        for (int i = 0; i < ajuste->itens().rowCount(); ++i) quantidadesNaPergunta << ajuste->itens().celula(i, ColQuantidade);
    });
    const ResultadoLancamento r = confirmar(dados(SIM, E, SOMA));
    ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
    // Three rows before (two lines and the empty one); the merged line moved nothing but the row count stays.
    EXPECT_EQ(quantidadesNaPergunta, (QStringList{S("10,000"), QString(), QString()}));
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 1);
    EXPECT_EQ(valor(S("select cdIteLcto from IteLcto where dsLancamento = '000042'")).toInt(), 1);
    // The two lines make one count, 4 + 6 = 10, set against Estoque 15: a change of -5.
    EXPECT_EQ(valor(S("select vlPis from IteLcto where dsLancamento = '000042'")).toDouble(), -5.0);
    EXPECT_EQ(teste::quantidades(*c, 2), std::make_pair(10.0, 10.0));
}

// Movements add up, so repeated lines need no merging: each becomes an item of its own and Estoque
// ends at 15 + 4 + 6 = 25.
TEST_F(Lancamento, SemBalancoLinhasRepetidasNaoSeJuntam) {
    teste::definirQuantidades(*c, 2, 15, 10);
    incluir(2, S("4,000"));
    incluir(2, S("6,000"));
    ASSERT_EQ(confirmar(dados(NAO, E, SOMA)).situacao, Situacao::Lancado);
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 2);
    EXPECT_EQ(teste::quantidades(*c, 2), std::make_pair(25.0, 10.0));
}

// ---------------------------------------------------------------- update options

TEST_F(Lancamento, OpcoesDeAtualizacaoSoGravamCelulasPreenchidas) {
    // Returns the five columns as text in the order of the select; the checks below index into
    // that order. The barcode cell is stored in cdFabricante, the last one.
    auto precos = [&](int cd) {
        db::Consulta q(*c);
        q.setSql(S("select vlCompra, vlPreco, vlAtacado, dsReferencia, cdFabricante from Produto where cdProduto = :CD"));
        q.parametro(S("CD")).setInteiro(cd);
        q.abrir();
        return QStringList{q.campo(0).texto(), q.campo(1).texto(), q.campo(2).texto(), q.campo(3).texto(), q.campo(4).texto()};
    };
    // The two lines mirror each other: a price, reference or barcode filled in one is blank or
    // "0,00" in the other. One posting thus shows both that a filled cell is written and that an
    // unfilled one leaves the product alone. The grid is rebuilt for each posting because a
    // successful one empties it.
    auto montar = [&] {
        ajuste->limpar();
        LinhaGrade a = teste::linhaProduto(*c, 2, S("1,000"));
        a[ColPrecoCompra] = S("3,25");
        a[ColPrecoVenda] = S("0,00");  // "0,00": the sale price stays
        a[ColReferencia] = QString();
        a[ColCodigoBarras] = S("7890000000019");
        LinhaGrade b = teste::linhaProduto(*c, 3, S("1,000"));
        b[ColPrecoCompra] = S("0,00");
        b[ColPrecoVenda] = S("5,90");
        b[ColReferencia] = S("RF-NOVA");
        b[ColCodigoBarras] = QString();
        incluirLinha(a);
        incluirLinha(b);
    };
    const QStringList antes2 = precos(2), antes3 = precos(3);

    // Options off: the cells change nothing but the quantities.
    montar();
    ASSERT_EQ(confirmar(dados(NAO, E, SOMA)).situacao, Situacao::Lancado);
    EXPECT_EQ(precos(2), antes2);
    EXPECT_EQ(precos(3), antes3);

    montar();
    // The same lines with the four options on, so any difference from the first posting is due to
    // the options.
    ASSERT_EQ(confirmar(dados(NAO, E, SOMA, {true, true, true, true})).situacao, Situacao::Lancado);
    // The cell text "3,25" comes back as "3.25" because the database holds a number, not the typed
    // text.
    EXPECT_EQ(precos(2), (QStringList{S("3.25"), antes2[1], antes2[2], antes2[3], S("7890000000019")}));
    // A new sale price goes to vlPreco and vlAtacado alike.
    EXPECT_EQ(precos(3), (QStringList{antes3[0], S("5.9"), S("5.9"), S("RF-NOVA"), antes3[4]}));
    // The purchase price cell is the item's unit price either way.
    EXPECT_EQ(valor(S("select vlUnitario from IteLcto where dsLancamento = '000043' and cdIteLcto = 1")).toDouble(), 3.25);
}

// ---------------------------------------------------------------- the number

TEST_F(Lancamento, NumeroGravadoEhODoContadorQueEsteLancamentoSobe) {
    incluir(2, S("1,000"));
    // Another workstation posts between the number shown after Yes and this posting.
    auto outra = teste::abrirBanco(arquivo);
    // Showing the number after Yes is the last moment before this posting takes its own. The
    // second connection can write here only because the posting does not yet hold the database's
    // write lock.
    tela.aoMostrarNumero = [&](const QString&) {
        // The posting shows a number three times, and the list already contains the current one
        // when the hook runs. Without this test the counter would be raised again at each later
        // showing.
        if (tela.numeros.size() != 1) return;
        db::Consulta q(*outra);
        q.setSql(S("Update Sequencial Set nrPedidos = nrPedidos + 1 "));
        q.executar();
    };
    const ResultadoLancamento r = confirmar(dados(NAO, E, SOMA));
    ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
    // The counter went from 41 to 42 through the other connection, so this posting raises it to 43
    // even though 000042 was on screen.
    EXPECT_EQ(r.numero, 43);
    EXPECT_EQ(tela.numeros, (QStringList{S("000042"), S("000043"), S("000044")}));
    EXPECT_EQ(valor(S("select nrPedidos from Sequencial")).toInt(), 43);
    // Header, item and log must carry the same final number; if one kept the number shown earlier,
    // the posting would be split over two numbers.
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento = '000043'")).toInt(), 1);
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000043'")).toInt(), 1);
    EXPECT_EQ(valor(S("select count(*) from LogEventos where dsLancamento = '000043'")).toInt(), 1);
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento = '000042'")).toInt(), 0);
}

// ---------------------------------------------------------------- failures roll everything back

struct Falha {
    // A row fails in one of two ways: a trigger that makes the database refuse the fifth product,
    // or a spoiled cell in the fifth line. The fields of the other way hold nullptr or -1.
    const char* nome;
    const char* gatilho;  // SQL run before posting, or nullptr
    int coluna;           // cell of the fifth line to spoil, or -1
    const char* texto;
};

// clang-format off
const Falha kFalhas[] = {
    {"gatilho_no_quinto_produto",
     "CREATE TRIGGER falha BEFORE UPDATE ON Produto WHEN NEW.cdProduto = 5 BEGIN SELECT RAISE(ABORT, 'falha injetada'); END",
     -1, nullptr},
    {"quantidade_que_nao_e_numero", nullptr, ColQuantidade, "1,2,3"},
    {"estoque_mostrado_que_nao_e_numero", nullptr, ColDifContab, "abc"},
    {"codigo_que_nao_e_numero", nullptr, ColCodigo, "5A"},
};
// clang-format on

class Falhas : public Lancamento, public ::testing::WithParamInterface<Falha> {};

// The fault sits on the fifth line so that there are four good lines ahead of it. The trigger row
// runs the whole posting and its rollback; the spoiled cell rows end inside the loop, when the
// line is refused.
TEST_P(Falhas, NaQuintaLinhaNadaMudaEAMensagemEhDeErro) {
    const Falha& k = GetParam();
    // RAISE(ABORT) in SQLite undoes only the statement that failed and leaves the transaction
    // open, so what was written earlier disappears only if the posting itself rolls back.
    if (k.gatilho) {
        db::Consulta q(*c);
        q.setSql(S(k.gatilho));
        q.executar();
    }
    for (int cd = 1; cd <= 5; ++cd) {
        LinhaGrade l = teste::linhaProduto(*c, cd, S("1,000"));
        if (cd == 5 && k.coluna >= 0) {
            // A cell that holds no number never reaches the posting: the
            // adjustment refuses the line when it is entered.
            l[size_t(k.coluna)] = S(k.texto);
            // Calls lancar directly because incluirLinha would switch the rule check off for this
            // line.
            const ResultadoEntrada r = ajuste->lancar(EntradaLinha::nova(l, {}));
            EXPECT_EQ(r.regra, ResultadoEntrada::Regra::TextoInvalido);
            EXPECT_EQ(r.coluna, k.coluna);
            return;
        }
        incluirLinha(l);
    }
    // Taken after the trigger and the lines are in place, so the only thing between the two copies
    // is the failed posting.
    const QStringList antes = teste::copiaTabelas(*c);
    // A copy by value, not a reference, or it would be compared with itself.
    const std::vector<LinhaGrade> linhasAntes = ajuste->itens().itens();

    const ResultadoLancamento r = confirmar(dados(NAO, EP, SOMA));

    EXPECT_EQ(r.situacao, Situacao::Falhou);
    EXPECT_FALSE(r.erro.isEmpty());
    ASSERT_EQ(plataforma.textos(), (QStringList{mensagens::kConfirmarAjuste, mensagens::kFalhaLancamento}));
    EXPECT_EQ(plataforma.caixas().at(1).tipo, TipoMensagem::Erro);
    EXPECT_EQ(teste::copiaTabelas(*c), antes);
    EXPECT_EQ(ajuste->itens().itens(), linhasAntes);
    // The number was shown once, after Yes; no written number follows, because the posting never
    // completed.
    EXPECT_EQ(tela.numeros, QStringList{S("000042")});
    // The grid is kept on failure so the operator can try again without retyping the lines.
    EXPECT_EQ(tela.limpezas, 0);
    // A transaction left open would swallow the statements that follow on this connection,
    // starting with the DROP TRIGGER below.
    EXPECT_FALSE(c->emTransacao());

    // Nothing was consumed: once the fault is gone the same number is posted.
    if (k.gatilho) {
        db::Consulta q(*c);
        q.setSql(S("DROP TRIGGER falha"));
        q.executar();
    } else {
        ajuste->remover(4);
        incluir(5, S("1,000"));
    }
    const ResultadoLancamento r2 = confirmar(dados(NAO, EP, SOMA));
    ASSERT_EQ(r2.situacao, Situacao::Lancado) << r2.erro.toStdString();
    // The raised counter was rolled back with the rest, so the failure leaves no gap in the
    // numbering.
    EXPECT_EQ(r2.numero, 42);
}

INSTANTIATE_TEST_SUITE_P(Lancamento, Falhas, ::testing::ValuesIn(kFalhas), PorNome());

// ---------------------------------------------------------------- postings that write nothing

struct NadaLancado {
    // Each row gives one reason to stop, with the single box it must show.
    const char* nome;
    bool comLinha;
    const char* operador;
    int balanco;
    // Set only for the row that gets as far as the question; the others stop earlier and must not
    // find an answer waiting.
    std::optional<Botao> resposta;
    Situacao situacao;
    QStringList textos;
    int focos;
};

// clang-format off
const NadaLancado kNadaLancado[] = {
    {"grade_vazia", false, "2", NAO, std::nullopt, Situacao::SemItens, {mensagens::kSemItens}, 0},
    {"grade_vazia_em_balanco", false, "2", SIM, std::nullopt, Situacao::SemItens, {mensagens::kSemItens}, 0},
    {"sem_operador", true, "", NAO, std::nullopt, Situacao::SemOperador, {mensagens::kSemOperador}, 1},
    {"escolha_sem_item", true, "2", -1, std::nullopt, Situacao::OpcoesIncompletas, {mensagens::kOpcoesIncompletas}, 0},
    {"resposta_nao", true, "2", NAO, Botao::Nao, Situacao::NaoConfirmado, {mensagens::kConfirmarAjuste}, 0},
};
// clang-format on

class NadaLancadoTeste : public Lancamento, public ::testing::WithParamInterface<NadaLancado> {};

// A full copy of the tables is compared instead of counting rows, so a changed value or a raised
// counter would be noticed as well as an added row.
TEST_P(NadaLancadoTeste, NaoGravaNemOLog) {
    const NadaLancado& k = GetParam();
    if (k.comLinha) incluir(2, S("1,000"));
    const QStringList antes = teste::copiaTabelas(*c);
    DadosLancamento d = dados(k.balanco, E, SOMA);
    // Replaces the operator that dados fills in by default.
    d.CbCdFuncio = S(k.operador);

    const ResultadoLancamento r = confirmar(d, k.resposta);

    EXPECT_EQ(r.situacao, k.situacao);
    EXPECT_EQ(plataforma.textos(), k.textos);
    for (const auto& cx : plataforma.caixas()) {
        if (cx.texto != mensagens::kConfirmarAjuste) {
            EXPECT_EQ(cx.tipo, TipoMensagem::Simples);
        }
    }
    // Shows that a queued answer was really used, so the question was asked in the row that
    // expects it.
    EXPECT_EQ(plataforma.respostasPendentes(), 0);
    EXPECT_EQ(tela.focos, k.focos);
    // The number is read only after Yes, so no refusal, not even a No, may show one.
    EXPECT_TRUE(tela.numeros.isEmpty());
    EXPECT_EQ(teste::copiaTabelas(*c), antes);
    // linhas() counts filled lines, unlike rowCount(), which includes the empty row at the end.
    // The operator's line survives the refusal.
    EXPECT_EQ(ajuste->itens().linhas(), k.comLinha ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lancamento, NadaLancadoTeste, ::testing::ValuesIn(kNadaLancado), PorNome());

// ---------------------------------------------------------------- a commit that goes unanswered

// The journal as the posting sees it: what it was told, and what stays pending.
struct RegistroFalso : RegistroLancamento {
    void emCurso(const LancamentoEmCurso& l) override {
        chamadas << QStringLiteral("emCurso %1").arg(l.numero);
        emVoo = l;
    }
    void desfecho(const LancamentoEmCurso& l, bool lancado) override {
        chamadas << QStringLiteral("desfecho %1 %2").arg(l.numero).arg(lancado ? "lançado" : "desfeito");
        emVoo.reset();
    }
    std::optional<LancamentoEmCurso> pendente() const override { return emVoo; }
    QStringList chamadas;
    std::optional<LancamentoEmCurso> emVoo;
};

struct SemResposta {
    const char* nome;
    const char* fim;      // how the transaction really ended, behind the commit's back
    bool caiConexao;      // ... and the connection lost with it
    Situacao primeira;    // what the first "Confirmar" answers
    QStringList chamadas;  // what the journal was told by then
    Situacao segunda;     // the second "Confirmar", on the connection back
};

// clang-format off
const SemResposta kSemResposta[] = {
    {"gravou_e_a_resposta_se_perdeu", "COMMIT", false, Situacao::Lancado,
     {S("emCurso 42"), S("desfecho 42 lançado")}, Situacao::SemItens},
    {"desfez_e_a_resposta_se_perdeu", "ROLLBACK", false, Situacao::Falhou,
     {S("emCurso 42"), S("desfecho 42 desfeito")}, Situacao::Lancado},
    {"gravou_e_a_conexao_caiu", "COMMIT", true, Situacao::Falhou, {S("emCurso 42")}, Situacao::JaLancado},
    {"desfez_e_a_conexao_caiu", "ROLLBACK", true, Situacao::Falhou, {S("emCurso 42")}, Situacao::Lancado},
};
// clang-format on

class SemRespostaTeste : public Lancamento, public ::testing::WithParamInterface<SemResposta> {};

// Whatever the commit's error hid, the lines are in the database once: the
// database is asked under the counter's lock, at once or, when it cannot
// answer, at the next "Confirmar", which then posts nothing twice.
TEST_P(SemRespostaTeste, OBancoDizSeOLancamentoFicou) {
    const SemResposta& k = GetParam();
    RegistroFalso registro;
    lanc->setRegistro(&registro);
    for (int cd = 1; cd <= 3; ++cd) incluir(cd, S("2,000"));
    const auto estoque1 = teste::quantidades(*c, 1);
    bool feito = false;
    lanc->setAoPasso([&](LancamentoAjuste::Passo p) {
        if (p != LancamentoAjuste::Passo::EmCursoGravado || feito) return;
        feito = true;
        db::Consulta q(*c);
        q.setSql(S(k.fim));
        q.executar();
        if (k.caiConexao) c->fechar();
    });

    const ResultadoLancamento r = confirmar(dados(NAO, EP, SOMA));
    EXPECT_EQ(r.situacao, k.primeira) << r.erro.toStdString();
    EXPECT_EQ(registro.chamadas, k.chamadas);
    EXPECT_EQ(plataforma.textos().contains(mensagens::kFalhaLancamento), k.primeira == Situacao::Falhou);
    EXPECT_EQ(ajuste->vazia(), k.primeira == Situacao::Lancado);
    if (!c->aberta()) c->abrir();

    plataforma.limpar();
    const ResultadoLancamento r2 = confirmar(dados(NAO, EP, SOMA));
    EXPECT_EQ(r2.situacao, k.segunda) << r2.erro.toStdString();
    if (k.segunda == Situacao::JaLancado) {
        EXPECT_EQ(plataforma.textos(), (QStringList{mensagens::kConfirmarAjuste, S("O ajuste 000042 já foi lançado.")}));
        EXPECT_TRUE(ajuste->vazia());
        EXPECT_EQ(tela.numeros.last(), S("000043"));
    }
    EXPECT_FALSE(registro.pendente());

    // One posting of the three lines, whatever happened.
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento > '000041'")).toInt(), 1);
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 3);
    EXPECT_EQ(valor(S("select nrPedidos from Sequencial")).toInt(), 42);
    const auto [e, p] = teste::quantidades(*c, 1);
    EXPECT_EQ(e, estoque1.first + 2);
    EXPECT_EQ(p, estoque1.second + 2);
    EXPECT_FALSE(c->emTransacao());
}

INSTANTIATE_TEST_SUITE_P(Lancamento, SemRespostaTeste, ::testing::ValuesIn(kSemResposta), PorNome());

// The database's answer for a posting recorded in flight: its number, its
// operator and movement code, and exactly its items.
TEST_F(Lancamento, ConferirPedeNumeroOperadorCodigoEItensExatos) {
    for (int cd = 1; cd <= 2; ++cd) incluir(cd, S("1,500"));
    LancamentoEmCurso gravado;
    RegistroFalso registro;
    lanc->setRegistro(&registro);
    lanc->setAoPasso([&](LancamentoAjuste::Passo p) {
        if (p == LancamentoAjuste::Passo::EmCursoGravado) gravado = *registro.emVoo;
    });
    ASSERT_EQ(confirmar(dados(NAO, E, SUB)).situacao, Situacao::Lancado);
    ASSERT_EQ(gravado.itens.size(), 2u);
    EXPECT_EQ(gravado.codigo, S("6"));
    EXPECT_EQ(gravado.itens[0], (LancamentoEmCurso::Item{1, 0, -1.5}));

    using D = LancamentoAjuste::Desfecho;
    const auto com = [&](auto mudar) {
        LancamentoEmCurso x = gravado;
        mudar(x);
        return lanc->conferir(x);
    };
    EXPECT_EQ(lanc->conferir(gravado), D::Lancado);
    EXPECT_EQ(com([](auto& x) { x.numero = 43; }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.operador = 3; }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.codigo = S("7"); }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.itens.pop_back(); }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.itens.push_back({3, 0, -1.5}); }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.itens[1].cdProduto = 9; }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.itens[1].vlPis = -1.25; }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { std::swap(x.itens[0], x.itens[1]); }), D::NaoLancado);
    EXPECT_EQ(com([](auto& x) { x.itens[1].vlPis += 0.0001; }), D::Lancado);  // three decimals kept
    EXPECT_FALSE(c->emTransacao());
}

// A posting still open on another workstation when this one settles: the
// answer waits for that commit instead of reading around it.
TEST_F(Lancamento, ConferirEsperaOLancamentoAbertoEmOutraConexao) {
    for (const teste::CaminhoBanco& caminho : teste::kCaminhosBanco) {
        SCOPED_TRACE(caminho.nome);
        const QString texto = caminho.stringConexao(teste::novoBancoDemo(pasta.caminho()));
        std::optional<LancamentoEmCurso> gravado;
        std::latch aberto(1);
        std::thread outra([&] {
            db::Conexao c2;
            c2.setStringConexao(texto);
            c2.abrir();
            LancamentoAjuste l(c2);
            RegistroFalso registro;
            l.setRegistro(&registro);
            l.setAoPasso([&](LancamentoAjuste::Passo p) {
                if (p != LancamentoAjuste::Passo::EmCursoGravado) return;
                gravado = registro.emVoo;
                aberto.count_down();
                // Held open a moment, as a slow network would.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            });
            std::vector<LinhaAjuste> linhas{teste::numeros(teste::linhaProduto(c2, 1, S("3,000")))};
            l.postar(dados(NAO, EP, SOMA), linhas);
        });
        aberto.wait();
        db::Conexao c1;
        c1.setStringConexao(texto);
        c1.abrir();
        const LancamentoAjuste::Desfecho d = LancamentoAjuste(c1).conferir(*gravado);
        outra.join();
        EXPECT_EQ(d, LancamentoAjuste::Desfecho::Lancado);
    }
}

// A posting that meets a lock not granted in time (another workstation's long
// transaction; on SQL Server also a deadlock victim) is tried again, up to
// three more times after short random pauses; past them nothing is written.
TEST_F(Lancamento, BloqueioNaoConcedidoTentaDeNovo) {
    struct Caso {
        const char* nome;
        bool soltaNaTerceira;  // the other workstation commits once the third try starts
        int esperaMs;          // how long each try waits for the lock
        Situacao situacao;
        int tentativas;
    };
    const Caso casos[] = {
        {"solto_durante_as_tentativas", true, 2000, Situacao::Lancado, 3},
        {"preso_o_tempo_todo", false, 100, Situacao::Falhou, 1 + LancamentoAjuste::kNovasTentativas},
    };
    // The embedded driver only: the SQLite ODBC driver waits for a lock as
    // long as it likes, whatever busy time-out the connection sets.
    const teste::CaminhoBanco& caminho = teste::kCaminhosBanco[0];
    {
        for (const Caso& k : casos) {
            SCOPED_TRACE(k.nome);
            const QString texto = caminho.stringConexao(teste::novoBancoDemo(pasta.caminho()));
            db::OpcoesConexao opcoes;
            opcoes.esperaBloqueioMs = k.esperaMs;
            db::Conexao minha(opcoes);
            minha.setStringConexao(texto);
            minha.abrir();
            AjusteEmCurso grade(minha);
            grade.setVerificarRegras(false);
            grade.lancar(EntradaLinha::nova(teste::linhaProduto(minha, 1, S("2,000")), {}));
            std::atomic<int> tentativas{0};
            std::atomic<bool> acabou{false};
            std::latch preso(1);
            std::thread outra([&] {
                db::Conexao c2;
                c2.setStringConexao(texto);
                c2.abrir();
                db::Transacao t(c2);
                db::Consulta q(c2);
                q.setSql(S("update Sequencial set nrPedidos = nrPedidos"));
                q.executar();
                preso.count_down();
                QDeadlineTimer prazo(30000);
                while (!acabou && !(k.soltaNaTerceira && tentativas >= 3) && !prazo.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
            preso.wait();
            LancamentoAjuste l(minha);
            l.setAoPasso([&](LancamentoAjuste::Passo p) {
                if (p == LancamentoAjuste::Passo::Inicio) ++tentativas;
            });
            std::optional<LancamentoAjuste::Postado> postado;
            QString erro;
            try {
                postado = l.postar(dados(NAO, EP, SOMA), grade.linhasParaLancar());
            } catch (const db::ErroBanco& e) {
                EXPECT_TRUE(e.transitoria()) << e.codigoNativo().toStdString();
                erro = e.mensagem();
            }
            acabou = true;
            outra.join();
            EXPECT_EQ(postado.has_value(), k.situacao == Situacao::Lancado) << erro.toStdString();
            EXPECT_EQ(tentativas.load(), k.tentativas);
            EXPECT_EQ(teste::valor(minha, S("select count(*) from Lancto where dsLancamento > '000041'")).toInt(),
                      k.situacao == Situacao::Lancado ? 1 : 0);
            EXPECT_EQ(teste::valor(minha, S("select nrPedidos from Sequencial")).toInt(), k.situacao == Situacao::Lancado ? 42 : 41);
            EXPECT_FALSE(minha.emTransacao());
        }
    }
}

// The tills sell while the shelf is counted: another connection takes 2 units
// of Estoque and Pedido between the count and "Confirmar". Every item then
// says what the posting found (read under its lock) and what it changed, and
// the two add up to what the product holds after, balance or not.
TEST_F(Lancamento, VendaEntreAContagemEOLancamento) {
    struct Caso {
        const char* nome;
        int balanco, alterar, tipo;
        double depoisE, depoisP;  // counted or moved 6 on stock 20 / 30 that fell to 18 / 28
    };
    const Caso casos[] = {
        {"balanco_estoque", SIM, E, SOMA, 6, 28},
        {"balanco_estoque_pedido", SIM, EP, SOMA, 6, 6},
        {"somar_estoque", NAO, E, SOMA, 24, 28},
        {"subtrair_estoque_pedido", NAO, EP, SUB, 12, 22},
    };
    manterContagemNaRevisao();  // what moved since is the next test's
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ajuste->limpar();
        teste::definirQuantidades(*c, 3, 20, 30);
        incluir(3, S("6,000"));  // shown (and counted) against 20 / 30
        vender(2, 2);
        const ResultadoLancamento r = confirmar(dados(k.balanco, k.alterar, k.tipo));
        ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
        const auto [e, p] = teste::quantidades(*c, 3);
        EXPECT_DOUBLE_EQ(e, k.depoisE);
        EXPECT_DOUBLE_EQ(p, k.depoisP);
        EXPECT_DOUBLE_EQ(item(r.numero, "nrBaseCalculoIcms"), 18);
        EXPECT_DOUBLE_EQ(item(r.numero, "nrBaseIcmsSub"), 28);
        EXPECT_DOUBLE_EQ(item(r.numero, "nrBaseCalculoIcms") + item(r.numero, "vlPis"), e);
        EXPECT_DOUBLE_EQ(item(r.numero, "nrBaseIcmsSub") + item(r.numero, "nrQtd"), p);
    }
}

// A product another program deleted after it was counted: the review lists
// it, the rest posts, and its line stays on the cleared screen (with the
// moment it was counted) for the operator to see to. Deleted between the
// review and the transaction, the posting refuses as a whole.
TEST_F(Lancamento, ProdutoApagadoDepoisDeContado) {
    tela.grade = ajuste.get();
    const struct {
        const char* nome;
        int balanco;
        int apagado;
    } casos[] = {{"balanco", SIM, 4}, {"somar", NAO, 5}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ajuste->limpar();
        incluir(1, S("1,000"));
        incluir(k.apagado, S("2,000"));
        const qint64 contado = ajuste->itens().numeros(1).contadoEm;
        executarSql(S("delete from Produto where cdProduto = %1").arg(k.apagado));
        tela.balancos.clear();
        if (k.balanco == NAO) plataforma.responder(Botao::Sim);  // "Lançar os demais itens?"
        const ResultadoLancamento r = confirmar(dados(k.balanco, E, SOMA));
        ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
        EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '%1'").arg(LancamentoAjuste::numeroTexto(r.numero)))
                      .toInt(),
                  1);
        ASSERT_EQ(ajuste->itens().linhas(), 1);
        EXPECT_EQ(ajuste->itens().numeros(0).cdProduto, k.apagado);
        EXPECT_EQ(ajuste->itens().numeros(0).contadoEm, contado);
        EXPECT_TRUE(plataforma.textos().join(S("\n")).contains(S("O produto %1 não existe mais no banco de dados.").arg(k.apagado)));
        if (k.balanco == SIM) {
            ASSERT_EQ(tela.balancos.size(), 1u);
            const auto& ls = tela.balancos[0].linhas();
            EXPECT_TRUE(std::any_of(ls.begin(), ls.end(), [&](const LinhaRevisao& l) { return l.cdProduto == k.apagado && l.excluido; }));
            EXPECT_EQ(tela.balancos[0].totais().linhas, 1);
        }
    }

    // Gone after the review: nothing posted, every line kept.
    ajuste->limpar();
    incluir(1, S("1,000"));
    incluir(6, S("2,000"));
    tela.aoRevisarBalanco = [this](const RevisaoAjuste&) {
        executarSql(S("delete from Produto where cdProduto = 6"));
        return true;
    };
    const int ajustes = valor(S("select count(*) from Lancto")).toInt();
    const ResultadoLancamento r = confirmar(dados(SIM, E, SOMA));
    EXPECT_EQ(r.situacao, Situacao::Falhou);
    EXPECT_TRUE(r.erro.contains(S("O produto 6 não existe mais no banco de dados."))) << r.erro.toStdString();
    EXPECT_EQ(ajuste->itens().linhas(), 2);
    EXPECT_EQ(valor(S("select count(*) from Lancto")).toInt(), ajustes);
}

// A balance whose stock moved after the count: the review finds the line,
// and the rule chosen applies to what the posting reads under its lock, even
// when the tills sell again between the review and the transaction.
TEST_F(Lancamento, RegraDoQueMoveuDesdeAContagem) {
    struct Caso {
        const char* nome;
        std::vector<RegraMovimento> regras;
        double depoisE;  // counted 6 against 20; 2 sold before the review, 1 after it
    };
    const Caso casos[] = {
        {"manter_a_contagem", {RegraMovimento::ManterContagem}, 6},
        {"manter_a_diferenca", {RegraMovimento::ManterDiferenca}, 3},
        {"sem_regra_mantem_a_contagem", {}, 6},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ajuste->limpar();
        teste::definirQuantidades(*c, 3, 20, 30);
        incluir(3, S("6,000"));
        incluir(1, S("1,000"));  // a line whose stock did not move
        vender(2);
        const std::vector<LinhaAjuste> linhas = ajuste->linhasParaLancar();
        const auto movidos = lanc->movimentosDesdeContagem({SIM, E, SOMA}, linhas);
        ASSERT_EQ(movidos.size(), 1u);
        EXPECT_EQ(movidos[0], (MovimentoDesdeContagem{0, 3, 6, 20, 18}));
        EXPECT_TRUE(lanc->movimentosDesdeContagem({NAO, E, SOMA}, linhas).empty());

        vender(1);  // between the review and the transaction
        DadosLancamento d = dados(SIM, E, SOMA);
        d.regras = k.regras;
        if (!d.regras.empty()) d.regras.push_back(RegraMovimento::ManterDiferenca);
        const LancamentoAjuste::Postado p = lanc->postar(d, linhas);
        EXPECT_DOUBLE_EQ(teste::quantidades(*c, 3).first, k.depoisE);
        EXPECT_DOUBLE_EQ(item(p.numero, "nrBaseCalculoIcms"), 17);
        EXPECT_DOUBLE_EQ(item(p.numero, "nrBaseCalculoIcms") + item(p.numero, "vlPis"), k.depoisE);
        // The line whose stock did not move: either rule, the count.
        EXPECT_DOUBLE_EQ(teste::quantidades(*c, 1).first, 1);
    }
}

// "Confirmar" on a balance whose stock moved since the count: the review
// comes before the question; its rule is posted and logged; "Cancelar" posts
// nothing and keeps the lines. A balance whose stock did not move is not
// reviewed.
TEST_F(Lancamento, RevisaoAntesDeConfirmar) {
    using R = RegraMovimento;
    struct Caso {
        const char* nome;
        bool vendeu;
        std::optional<std::vector<R>> resposta;
        Situacao situacao;
        double depoisE;
        QString log;  // the review's event, empty when none
    };
    const Caso casos[] = {
        {"manter_a_diferenca", true, std::vector<R>{R::ManterDiferenca}, Situacao::Lancado, 4, mensagens::kRevisaoDiferenca},
        {"manter_a_contagem", true, std::vector<R>{R::ManterContagem}, Situacao::Lancado, 6, mensagens::kRevisaoContagem},
        {"cancelar", true, std::nullopt, Situacao::NaoConfirmado, 18, {}},
        {"nada_moveu", false, std::vector<R>{R::ManterContagem}, Situacao::Lancado, 6, {}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ajuste->limpar();
        tela.revisoes.clear();
        plataforma.limpar();
        teste::definirQuantidades(*c, 3, 20, 30);
        incluir(3, S("6,000"));
        if (k.vendeu) vender(2);
        tela.aoRevisar = [&](const std::vector<MovimentoDesdeContagem>&) { return k.resposta; };
        const int logsAntes = valor(S("select count(*) from LogEventos")).toInt();

        const ResultadoLancamento r = confirmar(dados(SIM, E, SOMA), k.situacao == Situacao::Lancado ? std::optional(Botao::Sim) : std::nullopt);

        EXPECT_EQ(r.situacao, k.situacao) << r.erro.toStdString();
        ASSERT_EQ(tela.revisoes.size(), k.vendeu ? 1u : 0u);
        if (k.vendeu) {
            EXPECT_EQ(tela.revisoes[0], (std::vector<MovimentoDesdeContagem>{{0, 3, 6, 20, 18}}));
        }
        EXPECT_DOUBLE_EQ(teste::quantidades(*c, 3).first, k.depoisE);
        // Cancelled before the question: no box at all.
        EXPECT_EQ(plataforma.textos().contains(mensagens::kConfirmarAjuste), k.situacao == Situacao::Lancado);
        EXPECT_EQ(ajuste->vazia(), k.situacao == Situacao::Lancado);
        const int logs = valor(S("select count(*) from LogEventos")).toInt() - logsAntes;
        EXPECT_EQ(logs, k.situacao != Situacao::Lancado ? 0 : k.log.isEmpty() ? 1 : 2);
        if (!k.log.isEmpty()) {
            EXPECT_EQ(valor(S("select count(*) from LogEventos where dsEvento = '%1' and dsLancamento = '%2'")
                                .arg(k.log, LancamentoAjuste::numeroTexto(r.numero)))
                          .toInt(),
                      1);
        }
    }
    EXPECT_EQ(LancamentoAjuste::textoRevisao({R::ManterDiferenca, R::ManterContagem}), mensagens::kRevisaoPorLinha);
    for (const QString& t : {mensagens::kRevisaoDiferenca, mensagens::kRevisaoContagem, mensagens::kRevisaoPorLinha})
        EXPECT_LE(t.size(), 50);
}

// A stock another program left NULL counts as zero: the posting's change is
// not lost, and before + change = after still holds.
TEST_F(Lancamento, EstoqueNuloContaComoZero) {
    struct Caso {
        const char* nome;
        int balanco, alterar, tipo;
        double depoisE, depoisP;
    };
    const Caso casos[] = {
        {"somar_estoque_pedido", NAO, EP, SOMA, 5, 5},
        {"somar_estoque", NAO, E, SOMA, 5, 0},
        {"balanco_estoque_pedido", SIM, EP, SOMA, 5, 5},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ajuste->limpar();
        incluir(3, S("5,000"));
        executarSql(S("update Produto set nrQtdContab = NULL, nrQtdReal = NULL where cdProduto = 3"));
        manterContagemNaRevisao();
        const ResultadoLancamento r = confirmar(dados(k.balanco, k.alterar, k.tipo));
        ASSERT_EQ(r.situacao, Situacao::Lancado) << r.erro.toStdString();
        const auto [e, p] = teste::quantidades(*c, 3);
        EXPECT_DOUBLE_EQ(e, k.depoisE);
        EXPECT_DOUBLE_EQ(p, k.depoisP);
        EXPECT_DOUBLE_EQ(item(r.numero, "nrBaseCalculoIcms") + item(r.numero, "vlPis"), e);
    }
}

// The review's own read fails (the database refuses it): one error box with
// the database's text, nothing posted, the lines kept.
TEST_F(Lancamento, RevisaoQueNaoLeOBanco) {
    incluir(3, S("6,000"));
    executarSql(S("ALTER TABLE Produto RENAME COLUMN nrQtdReal TO nrQtdRealFora"));
    const ResultadoLancamento r = confirmar(dados(SIM, E, SOMA), std::nullopt);
    EXPECT_EQ(r.situacao, Situacao::Falhou);
    ASSERT_EQ(plataforma.caixas().size(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_EQ(plataforma.caixas().first().tipo, TipoMensagem::Erro);
    EXPECT_TRUE(plataforma.caixas().first().texto.contains(S("nrQtdReal"))) << plataforma.caixas().first().texto.toStdString();
    EXPECT_TRUE(tela.revisoes.empty());
    EXPECT_EQ(ajuste->itens().linhas(), 1);
    EXPECT_EQ(valor(S("select count(*) from Lancto where dsLancamento > '000041'")).toInt(), 0);
}

// A line at a cost, for what its difference is worth.
LinhaGrade comCusto(LinhaGrade l, const char* custo, const char* venda = "0,00") {
    l[ColPrecoCompra] = S(custo);
    l[ColPrecoVenda] = S(venda);
    return l;
}

// The review of a balance: the largest value first, the totals over the
// lines it posts, each line's count moment, kept through a grouping.
TEST_F(Lancamento, RevisaoDoBalancoOrdenaPeloValorESoma) {
    qint64 agora = 1000;
    ajuste->setRelogio([&] { return agora; });
    teste::definirQuantidades(*c, 1, 10, 10);
    teste::definirQuantidades(*c, 2, 4, 4);
    teste::definirQuantidades(*c, 3, 20, 30);
    incluirLinha(comCusto(teste::linhaProduto(*c, 3, S("6,000")), "2,00", "3,00"));  // -14 units, -28,00
    agora = 2000;
    incluirLinha(comCusto(teste::linhaProduto(*c, 1, S("10,000")), "5,00"));  // no difference
    agora = 3000;
    incluirLinha(comCusto(teste::linhaProduto(*c, 2, S("7,000")), "50,00", "80,00"));  // +3 units, +150,00
    agora = 4000;
    incluirLinha(comCusto(teste::linhaProduto(*c, 3, S("1,000")), "2,00", "3,00"));  // a second count of 3
    ajuste->agruparItensRepetidos();  // 3 counted 7: -13 units, -26,00

    const RevisaoAjuste r = RevisaoAjuste::de({SIM, E, SOMA}, ajuste->itens());
    ASSERT_EQ(r.linhas().size(), 3u);
    const std::vector<qint64> ordem = {r.linhas()[0].cdProduto, r.linhas()[1].cdProduto, r.linhas()[2].cdProduto};
    EXPECT_EQ(ordem, (std::vector<qint64>{2, 3, 1}));
    EXPECT_DOUBLE_EQ(r.linhas()[1].antes, 20);
    EXPECT_DOUBLE_EQ(r.linhas()[1].diferenca, -13);
    EXPECT_DOUBLE_EQ(r.linhas()[1].valorCusto, -26);
    EXPECT_DOUBLE_EQ(r.linhas()[1].valorVenda, -39);
    EXPECT_EQ(r.linhas()[1].contadoEm, 1000);  // the first count's moment
    EXPECT_EQ(r.linhas()[0].contadoEm, 3000);
    EXPECT_FALSE(r.linhas()[2].divergente());
    const TotaisRevisao& t = r.totais();
    EXPECT_EQ(t.linhas, 3);
    EXPECT_EQ(t.divergentes, 2);
    EXPECT_DOUBLE_EQ(t.unidadesMais, 3);
    EXPECT_DOUBLE_EQ(t.unidadesMenos, 13);
    EXPECT_DOUBLE_EQ(t.valorMais, 150);
    EXPECT_DOUBLE_EQ(t.valorMenos, 26);
    EXPECT_DOUBLE_EQ(t.liquido(), 124);

    // Only Pedido adjusted: the difference is against the Pedido counted.
    const RevisaoAjuste p = RevisaoAjuste::de({SIM, 1, SOMA}, ajuste->itens());
    const auto l3 = std::find_if(p.linhas().begin(), p.linhas().end(), [](const LinhaRevisao& l) { return l.cdProduto == 3; });
    ASSERT_NE(l3, p.linhas().end());
    EXPECT_DOUBLE_EQ(l3->antes, 30);  // 7 against 30
    EXPECT_DOUBLE_EQ(l3->diferenca, -23);
}

TEST(LimiteAprovacao, LeOValorComoALojaEscreve) {
    const struct {
        const char* texto;
        std::optional<double> valor;
    } casos[] = {{"", 0.0},          {"  ", 0.0},         {"0", 0.0},         {"1500", 1500.0},     {"1500,5", 1500.5},
                 {"1.500,00", 1500}, {"1.500", 1500.0},   {"1500.50", 1500.5}, {"12.345.678", 12345678.0},
                 {"abc", std::nullopt}, {"-10", std::nullopt}, {"1,2,3", std::nullopt}, {"1.50.0", std::nullopt},
                 {"R$ 100", std::nullopt}, {"1e9", std::nullopt}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        const std::optional<double> v = lerLimiteAprovacao(S(k.texto));
        ASSERT_EQ(v.has_value(), k.valor.has_value());
        if (v) EXPECT_DOUBLE_EQ(*v, *k.valor);
    }
}

// Over the limit a second user approves: the limit off, under, equal, over by
// the net value or by one line; the setting unreadable; a wrong password three
// times; the operator, or the user logged in, as their own approver; a user
// without the right; the operator giving up. The approver is logged.
TEST_F(Lancamento, AprovacaoAcimaDoLimite) {
    using C = TelaLancamento::Credenciais;
    const C adm{S("ADM"), S("1234")}, joao{S("JOAO"), S("1234")}, maria{S("MARIA"), S("1234")}, errada{S("ADM"), S("4321")};
    struct Caso {
        const char* nome;
        const char* contado1;  // product 1 against 10 at 20,00: "15" +100,00, "5" -100,00
        double limite;
        bool invalido;
        const char* operador;
        const char* logado;
        std::vector<C> aprovadores;
        Situacao esperada;
        int pedidos;       // times the approval was asked
        QStringList recusas;
        const char* aprovador;  // the name logged; "" none
    };
    const QString semDireito = ConferenciaAprovacao{ConferenciaAprovacao::Resposta::SemDireito, {}}.mensagem();
    const QString proprio = ConferenciaAprovacao{ConferenciaAprovacao::Resposta::ProprioOperador, {}}.mensagem();
    const QString senha = ConferenciaAprovacao{ConferenciaAprovacao::Resposta::SenhaIncorreta, {}}.mensagem();
    // Product 3 counted 6 against 20 at 10,00: -140,00.
    const std::vector<Caso> casos = {
        {"desligado", "15", 0, false, "2", "MARIA", {}, Situacao::Lancado, 0, {}, ""},
        {"abaixo", "15", 200, false, "2", "MARIA", {}, Situacao::Lancado, 0, {}, ""},
        {"igual_a_maior_linha", "15", 140, false, "2", "MARIA", {}, Situacao::Lancado, 0, {}, ""},
        {"acima_por_uma_linha", "15", 139.99, false, "2", "MARIA", {adm}, Situacao::Lancado, 1, {}, "ADM"},
        {"acima_pelo_liquido", "5", 200, false, "2", "MARIA", {adm}, Situacao::Lancado, 1, {}, "ADM"},
        {"configuracao_invalida", "15", 0, true, "2", "MARIA", {adm}, Situacao::Lancado, 1, {}, "ADM"},
        {"senha_errada_tres_vezes", "15", 100, false, "2", "MARIA", {errada, errada, errada}, Situacao::NaoAprovado, 3,
         {senha, senha}, ""},
        {"operador_aprova_a_si_mesmo", "15", 100, false, "2", "MARIA", {maria, adm}, Situacao::Lancado, 2, {proprio}, "ADM"},
        {"usuario_logado_aprova_a_si_mesmo", "15", 100, false, "7", "ADM", {adm, joao}, Situacao::Lancado, 2, {proprio},
         "JOAO"},
        {"usuario_sem_o_direito", "15", 100, false, "1", "ADM", {maria, joao}, Situacao::Lancado, 2, {semDireito}, "JOAO"},
        {"operador_desiste", "15", 100, false, "2", "MARIA", {}, Situacao::NaoConfirmado, 1, {}, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ajuste->limpar();
        teste::definirQuantidades(*c, 1, 10, 10);
        teste::definirQuantidades(*c, 3, 20, 30);
        incluirLinha(comCusto(teste::linhaProduto(*c, 3, S("6,000")), "10,00"));
        incluirLinha(comCusto(teste::linhaProduto(*c, 1, S(k.contado1)), "20,00"));
        tela.aprovadores = k.aprovadores;
        tela.recusas.clear();
        tela.pedidos.clear();
        DadosLancamento d = dados(SIM, E, SOMA);
        d.limiteAprovacao = k.limite;
        d.limiteInvalido = k.invalido;
        d.CbCdFuncio = S(k.operador);
        d.usuarioLogado = S(k.logado);
        const int ajustes = valor(S("select count(*) from Lancto")).toInt();
        const ResultadoLancamento r = confirmar(d);
        ASSERT_EQ(r.situacao, k.esperada) << r.erro.toStdString();
        EXPECT_EQ(int(tela.pedidos.size()), k.pedidos);
        EXPECT_EQ(tela.recusas, k.recusas);
        if (k.esperada != Situacao::Lancado) {
            EXPECT_EQ(valor(S("select count(*) from Lancto")).toInt(), ajustes);
            EXPECT_EQ(ajuste->itens().linhas(), 2);
            if (k.esperada == Situacao::NaoAprovado) EXPECT_TRUE(plataforma.textos().contains(mensagens::kNaoAprovado));
            continue;
        }
        const QString numero = LancamentoAjuste::numeroTexto(r.numero);
        const int aprovacoes =
            valor(S("select count(*) from LogEventos where dsLancamento = '%1' and cdOpcao = '611'").arg(numero)).toInt();
        if (!*k.aprovador) {
            EXPECT_EQ(aprovacoes, 0);
            continue;
        }
        ASSERT_EQ(aprovacoes, 1);
        const auto campo = [&](const char* col) {
            return valor(S("select %1 from LogEventos where dsLancamento = '%2' and cdOpcao = '611'").arg(S(col), numero));
        };
        EXPECT_EQ(campo("dsEvento").toString(), mensagens::eventoAprovacao(S(k.aprovador)));
        EXPECT_EQ(campo("cdUsuario").toInt(), QString::fromLatin1(k.aprovador) == QLatin1String("ADM") ? 1 : 3);
        EXPECT_DOUBLE_EQ(campo("vlValor").toDouble(), QString::fromLatin1(k.contado1) == QLatin1String("15") ? -40 : -240);
        ASSERT_FALSE(tela.pedidos.empty());
        EXPECT_EQ(tela.pedidos[0].configuracaoInvalida, k.invalido);
    }
}

// Two calls in a row give the same 42: the method reads the counter, adds one and stores nothing.
// It must also leave no transaction open, since it can be called outside a posting.
TEST_F(Lancamento, UltimoLancamentoMostraOProximoSemSubirOContador) {
    EXPECT_EQ(lanc->UltimoLancamento(), 42);
    EXPECT_EQ(lanc->UltimoLancamento(), 42);
    EXPECT_EQ(LancamentoAjuste::numeroTexto(42), S("000042"));
    EXPECT_FALSE(c->emTransacao());
}

}  // namespace
