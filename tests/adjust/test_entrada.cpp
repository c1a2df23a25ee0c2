// Item entry without a window: the grid model, the number texts, the checks
// on the quantity and the exits of the entry fields.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "adjust/entradaitem.h"
#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"
#include "db/erro.h"
#include "fixtures.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using namespace brelmok::adjust;
using brelmok::plataforma::Botao;
using brelmok::plataforma::TipoMensagem;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// Names the cases of a table by their "nome".
struct PorNome {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& i) const {
        return i.param.nome;
    }
};

LinhaGrade linha(const QString& codigo, const QString& qtd = S("1,000")) {
    LinhaGrade l;
    l[ColCodigo] = codigo;
    l[ColDescricao] = S("PRODUTO ") + codigo;
    l[ColQuantidade] = qtd;
    return l;
}

QStringList codigos(const ItensAjuste& g) {
    QStringList l;
    for (int i = 0; i < g.rowCount(); ++i) l << g.celula(i, ColCodigo);
    return l;
}

// ---------------------------------------------------------------- number texts

TEST(NumerosTela, FormatarELer) {
    const struct {
        double v;
        const char* padrao;
        const char* texto;
    } formatos[] = {
        {12.5, "0.000", "12,500"},      {0.125, "0.00", "0,13"}, {2.675, "0.00", "2,67"}, {42, "000000", "000042"},
        {1234567, "000000", "1234567"}, {12.5, "", "12,5"},      {-3, "0.000", "-3,000"}, {-0.0001, "0.000", "0,000"},
        {1.23456, "0.0000", "1,2346"},  {5.9, "0.00", "5,90"},
    };
    for (const auto& f : formatos) EXPECT_EQ(formatarNumero(f.v, S(f.padrao)), S(f.texto)) << f.v << " " << f.padrao;

    const struct {
        const char* texto;
        std::optional<double> v;
    } leituras[] = {{"1,500", 1.5},        {" 2,5 ", 2.5},          {"1.5", 1.5},           {"-3", -3.0}, {"", std::nullopt},
                    {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"1 000", std::nullopt}};
    for (const auto& l : leituras) EXPECT_EQ(numeroTela(S(l.texto)), l.v) << l.texto;
    EXPECT_EQ(numeroTelaOuZero(S("x")), 0.0);
    EXPECT_EQ(inteiroTela(S("12,000")), 12);
    EXPECT_THROW(inteiroTela(S("12,5")), db::ErroBanco);
    EXPECT_THROW(inteiroTela(S("")), db::ErroBanco);
}

TEST(NumerosTela, FormatoCasasDecimaisMudaOFormatoQuantidadeSoDe1A6) {
    QString formato;
    EXPECT_EQ(formatoCasasDecimais(0, formato), QString());  // empty at start: the general form
    const char* esperados[] = {"0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(formatoCasasDecimais(n, formato), S(esperados[n - 1]));
        EXPECT_EQ(formato, S(esperados[n - 1]));
    }
    formatoCasasDecimais(3, formato);
    EXPECT_EQ(formatoCasasDecimais(7, formato), S("0.000"));
    EXPECT_EQ(formatoCasasDecimais(-1, formato), S("0.000"));
    EXPECT_EQ(formato, S("0.000"));
}

// ---------------------------------------------------------------- rules

TEST(Regras, IsQtdAjustadaValida) {
    const struct {
        int tipo;
        double q, real, contab;
        const char* bloq;
        bool ok;
    } casos[] = {
        {kAlterarEstoque, 3, 0, 3, "N", true},        {kAlterarEstoque, 3, 100, 2.999, "N", false},
        {kAlterarPedido, 3, 3, 0, "N", true},         {kAlterarPedido, 3, 2, 100, "N", false},
        {kAlterarEstoquePedido, 3, 2, 5, "N", false}, {kAlterarEstoquePedido, 3, 5, 2, "N", false},
        {kAlterarEstoquePedido, 3, 3, 3, "N", true},  {kAlterarEstoquePedido, 3, 2, 5, "S", true},
        {kAlterarEstoquePedido, 3, 2, 5, "s", false}, {kAlterarEstoquePedido, 3, 2, 5, "", false},
    };
    for (const auto& k : casos)
        EXPECT_EQ(isQtdAjustadaValida(k.tipo, k.q, k.real, k.contab, S(k.bloq)), k.ok)
            << k.tipo << " " << k.q << " " << k.real << " " << k.contab << " " << k.bloq;
}

TEST(Regras, AtualizarOpcaoImpressora) {
    const struct {
        const char* mostra;
        int alterar, tipo;
        bool visivel, liga;
    } casos[] = {
        {"N", kAlterarEstoque, kTipoSubtrair, false, false}, {"", kAlterarEstoque, kTipoSubtrair, false, false},
        {"S", kAlterarEstoque, kTipoSubtrair, true, true},   {"Sim", kAlterarEstoquePedido, kTipoSubtrair, true, true},
        {"S", kAlterarPedido, kTipoSubtrair, true, false},   {"S", kAlterarEstoque, kTipoSomar, true, false},
    };
    for (const auto& k : casos) {
        const EstadoImpressora e = atualizarOpcaoImpressora(S(k.mostra), k.alterar, k.tipo);
        EXPECT_EQ(e.visivel, k.visivel) << k.mostra << k.alterar << k.tipo;
        EXPECT_EQ(e.habilitada, k.liga) << k.mostra << k.alterar << k.tipo;
        EXPECT_EQ(e.marcada, k.liga) << k.mostra << k.alterar << k.tipo;
    }
}

TEST(Regras, ValidarQuantidadeItemFracionado) {
    teste::PastaTemporaria pasta;
    auto c = teste::abrirBanco(teste::novoBancoDemo(pasta.caminho()));
    EXPECT_TRUE(validarQuantidadeItemFracionado(*c, S("KG")));
    EXPECT_FALSE(validarQuantidadeItemFracionado(*c, S("UN")));
    EXPECT_FALSE(validarQuantidadeItemFracionado(*c, S("un")));  // codes compare without regard to case
    EXPECT_TRUE(validarQuantidadeItemFracionado(*c, S("DZ")));   // no UNIDADE row: not known to be whole
    c->fechar();
    EXPECT_TRUE(validarQuantidadeItemFracionado(*c, S("UN")));  // the statement fails
}

// ---------------------------------------------------------------- the grid

TEST(Grade, ComecaComUmaLinhaVaziaEDozeColunasComTitulos) {
    ItensAjuste g;
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.columnCount(), 12);
    EXPECT_TRUE(g.vazia());
    QStringList titulos;
    for (int i = 0; i < g.columnCount(); ++i) titulos << g.headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titulos,
              (QStringList{S("Código"), S("Descrição"), S("Quantidade"), S("Preço Compra"), S("Preço Venda"), S("Alíquota"),
                           S("Desc. R$"), S("Valor R$"), S("Referencia"), S("Dif Contab"), S("Dif Real"), S("C.Barras")}));
    EXPECT_FALSE(g.flags(g.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(Grade, IncluirPreencheAPrimeiraLinhaVaziaECresce) {
    ItensAjuste g;
    QSignalSpy inseridas(&g, &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(g.incluir(linha(S("1"))), 0);
    EXPECT_EQ(g.incluir(linha(S("2"))), 1);
    EXPECT_EQ(codigos(g), (QStringList{S("1"), S("2"), QString()}));
    EXPECT_EQ(g.data(g.index(1, ColDescricao)).toString(), S("PRODUTO 2"));
    EXPECT_EQ(inseridas.count(), 2);
    EXPECT_EQ(g.linhaAtual(), 2);
}

TEST(Grade, RemoverUltimaEDoMeioMantemONumeroDeLinhas) {
    ItensAjuste g;
    for (const char* cd : {"1", "2", "3"}) g.incluir(linha(S(cd)));
    ASSERT_EQ(g.rowCount(), 4);

    g.remover(1);  // a middle line: the rows below move up
    EXPECT_EQ(codigos(g), (QStringList{S("1"), S("3"), QString(), QString()}));
    EXPECT_EQ(g.celula(1, ColDescricao), S("PRODUTO 3"));
    g.remover(1);  // the last line
    EXPECT_EQ(codigos(g), (QStringList{S("1"), QString(), QString(), QString()}));
    g.remover(3);  // the last row of the grid: emptied in place
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.linhas(), 1);
    EXPECT_EQ(g.linhaAtual(), 1);

    // The removed codes may be entered again; the one left may not.
    plataforma::PlataformaTeste p;
    EXPECT_FALSE(g.isItemjaLancado(S("2"), p));
    EXPECT_FALSE(g.isItemjaLancado(S("3"), p));
    EXPECT_TRUE(p.textos().isEmpty());
    EXPECT_TRUE(g.isItemjaLancado(S("1"), p));
    EXPECT_EQ(p.textos(), QStringList{mensagens::kItemRepetido});
    EXPECT_EQ(p.caixas().at(0).tipo, TipoMensagem::Aviso);

    // The next line fills the first empty row.
    EXPECT_EQ(g.incluir(linha(S("4"))), 1);
    EXPECT_EQ(g.rowCount(), 5);
}

TEST(Grade, DuploCliquePerguntaAntes) {
    ItensAjuste g;
    g.incluir(linha(S("1")));
    g.incluir(linha(S("2")));
    plataforma::PlataformaTeste p;
    p.responder(Botao::Nao);
    EXPECT_FALSE(g.SgDadosDblClick(0, p));
    EXPECT_EQ(g.linhas(), 2);
    p.responder(Botao::Sim);
    EXPECT_TRUE(g.SgDadosDblClick(0, p));
    EXPECT_EQ(codigos(g), (QStringList{S("2"), QString(), QString()}));
    EXPECT_EQ(p.textos(), (QStringList{mensagens::kExcluirLinha, mensagens::kExcluirLinha}));
}

TEST(Grade, AgruparSomaAsQuantidadesNaPrimeiraLinhaDoCodigo) {
    ItensAjuste g;
    g.incluir(linha(S("7"), S("4,000")));
    g.incluir(linha(S("8"), S("1,000")));
    g.incluir(linha(S("7"), S("6,000")));
    g.incluir(linha(S("9"), S("2,000")));
    g.incluir(linha(S("7"), S("0,5")));
    g.incluir(linha(S("8"), S("1,25")));
    ASSERT_EQ(g.rowCount(), 7);
    g.agruparItensRepetidos();
    EXPECT_EQ(codigos(g), (QStringList{S("7"), S("8"), S("9"), QString(), QString(), QString(), QString()}));
    EXPECT_EQ(g.celula(0, ColQuantidade), S("10,500"));
    EXPECT_EQ(g.celula(1, ColQuantidade), S("2,250"));
    EXPECT_EQ(g.celula(2, ColQuantidade), S("2,000"));  // a line without repeats is left as it was
    EXPECT_EQ(g.linhas(), 3);
    EXPECT_EQ(g.ocorrencias(S("7")), 1);
    EXPECT_EQ(g.incluir(linha(S("10"))), 3);
}

TEST(Grade, AgruparComQuantidadeInvalidaNaoMudaNada) {
    ItensAjuste g;
    g.incluir(linha(S("7"), S("4,000")));
    g.incluir(linha(S("7"), S("x")));
    const auto antes = g.itens();
    EXPECT_THROW(g.agruparItensRepetidos(), db::ErroBanco);
    EXPECT_EQ(g.itens(), antes);
}

// The import's merge finds the lines of a code wherever removals, groupings
// and additions have moved them.
TEST(Grade, SomarQuantidadeSegueAsLinhasDoCodigo) {
    ItensAjuste g;
    g.incluir(linha(S("7"), S("4,000")));
    g.incluir(linha(S("8"), S("1,000")));
    EXPECT_EQ(g.somarQuantidade(S("9"), 3), 0);
    EXPECT_EQ(g.somarQuantidade(S("8"), 2), 1);  // the index is made here
    EXPECT_EQ(g.celula(1, ColQuantidade), S("3"));
    g.incluir(linha(S("7"), S("x")));  // kept up as lines are added
    EXPECT_EQ(g.somarQuantidade(S("7"), 2.5), 2);
    EXPECT_EQ(g.celula(0, ColQuantidade), S("6,5"));
    EXPECT_EQ(g.celula(2, ColQuantidade), S("0"));  // not a number: 0, plus nothing for a second line
    g.remover(0);  // rows move up
    EXPECT_EQ(g.somarQuantidade(S("8"), 1), 1);
    EXPECT_EQ(g.celula(0, ColQuantidade), S("4"));
    g.incluir(linha(S("8"), S("1")));
    g.agruparItensRepetidos();
    g.incluir(linha(S("5"), S("1")));
    EXPECT_EQ(g.somarQuantidade(S("5"), 1), 1);
    EXPECT_EQ(codigos(g).mid(0, 3), (QStringList{S("8"), S("7"), S("5")}));
    EXPECT_EQ(g.celula(2, ColQuantidade), S("2"));
}

TEST(Grade, LimparVoltaAUmaLinhaVazia) {
    ItensAjuste g;
    g.incluir(linha(S("1")));
    g.limpar();
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_TRUE(g.vazia());
    EXPECT_EQ(g.ocorrencias(S("1")), 0);
}

// ---------------------------------------------------------------- leaving the entry fields

class Entrada : public ::testing::Test {
protected:
    void SetUp() override {
        c = teste::abrirBanco(teste::novoBancoDemo(pasta.caminho()));
        entrada = std::make_unique<EntradaItem>(grade, *c, plataforma);
        entrada->setBloqEstqNegativo(S("N"));
    }

    // The fields after a product lookup, with a typed quantity.
    CamposEntrada produto(int cd, const QString& qtd) {
        const LinhaGrade l = teste::linhaProduto(*c, cd, qtd);
        CamposEntrada f;
        f.EdtCodigo = l[ColCodigo];
        f.descricao = l[ColDescricao];
        f.EdtQtd = qtd;
        f.LblEstoque = l[ColDifContab];
        f.LblPedido = l[ColDifReal];
        f.LblAliquota = l[ColAliquota];
        f.LblDesconto = l[ColValor];
        f.EdtReferencia = l[ColReferencia];
        f.edtCodigoBarras = l[ColCodigoBarras];
        f.LblUnidade = teste::valor(*c, QStringLiteral("select dsUnidade from Produto where cdProduto = %1").arg(cd)).toString();
        return f;
    }

    teste::PastaTemporaria pasta;
    std::unique_ptr<db::Conexao> c;
    plataforma::PlataformaTeste plataforma;
    ItensAjuste grade;
    std::unique_ptr<EntradaItem> entrada;
};

struct SaidaQtd {
    const char* nome;
    int produto;  // 21 and 25 are sold by KG, 2 by UN
    const char* qtd;
    int balanco, alterar, tipo;
    const char* bloq;
    std::pair<double, double> figuras;  // Estoque, Pedido shown; {-1, -1}: the demo's
    AcaoEntrada acao;
    const char* mensagem;    // nullptr: none
    const char* qtdNaGrade;  // nullptr: no line
};

// clang-format off
const SaidaQtd kSaidas[] = {
    {"inteiro_em_un", 2, "3", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida, nullptr, "3,000"},
    {"fracao_em_un_recusada", 2, "1,5", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::FocoQuantidade,
     "Incompatibilidade na quantidade digitada.  Este ítem não pode ser vendido fracionado!", nullptr},
    {"fracao_em_kg", 21, "1,5", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida, nullptr, "1,500"},
    {"fracao_sem_unidade_cadastrada", 72, "1,5", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida,
     nullptr, "1,500"},
    {"zero_em_balanco", 2, "0", kBalancoSim, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida, nullptr, "0,000"},
    {"zero_sem_balanco", 2, "0", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Nenhuma, nullptr, nullptr},
    {"negativa", 2, "-2", kBalancoNao, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Nenhuma, nullptr, nullptr},
    {"texto_vira_zero", 2, "abc", kBalancoSim, kAlterarEstoque, kTipoSomar, "N", {-1, -1}, AcaoEntrada::Incluida, nullptr, "0,000"},
    {"negativo_proibido", 2, "3", kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair, "N", {5, 2}, AcaoEntrada::Recusada,
     "A quantidade digitada é inválida! O sistema está configurado para não permitir ajustes negativos.", nullptr},
    {"negativo_permitido", 2, "3", kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair, "S", {5, 2}, AcaoEntrada::Incluida, nullptr,
     "3,000"},
    {"subtrair_dentro_do_estoque", 2, "3", kBalancoNao, kAlterarEstoque, kTipoSubtrair, "N", {5, 2}, AcaoEntrada::Incluida,
     nullptr, "3,000"},
};
// clang-format on

class SaidaQtdTeste : public Entrada, public ::testing::WithParamInterface<SaidaQtd> {};

TEST_P(SaidaQtdTeste, EdtQtdExit) {
    const SaidaQtd& k = GetParam();
    entrada->setBloqEstqNegativo(S(k.bloq));
    CamposEntrada f = produto(k.produto, S(k.qtd));
    if (k.figuras.first >= 0) {
        f.LblEstoque = formatarNumero(k.figuras.first, kPadraoQuantidade);
        f.LblPedido = formatarNumero(k.figuras.second, kPadraoQuantidade);
    }
    const QString codigo = f.EdtCodigo;

    const AcaoEntrada a = entrada->EdtQtdExit(f, {k.balanco, k.alterar, k.tipo}, {});

    EXPECT_EQ(a, k.acao);
    EXPECT_EQ(plataforma.textos(), k.mensagem ? QStringList{S(k.mensagem)} : QStringList{});
    if (k.qtdNaGrade) {
        ASSERT_EQ(grade.linhas(), 1);
        EXPECT_EQ(grade.celula(0, ColCodigo), codigo);
        EXPECT_EQ(grade.celula(0, ColQuantidade), S(k.qtdNaGrade));
        EXPECT_EQ(f.EdtCodigo, QString());  // entry cleared
        EXPECT_EQ(f.EdtQtd, S("0,000"));
    } else {
        EXPECT_EQ(grade.linhas(), 0);
        EXPECT_EQ(f.EdtCodigo, codigo);  // entry kept, quantity reformatted
        EXPECT_EQ(f.EdtQtd, formatarNumero(numeroTelaOuZero(S(k.qtd)), kPadraoQuantidade));
    }
}

INSTANTIATE_TEST_SUITE_P(Entrada, SaidaQtdTeste, ::testing::ValuesIn(kSaidas), PorNome());

TEST_F(Entrada, CodigoRepetidoRecusadoAoSairDaQuantidade) {
    CamposEntrada f = produto(2, S("1"));
    ASSERT_EQ(entrada->EdtQtdExit(f, {kBalancoNao, kAlterarEstoque, kTipoSomar}, {}), AcaoEntrada::Incluida);
    f = produto(2, S("2"));
    EXPECT_EQ(entrada->EdtQtdExit(f, {kBalancoNao, kAlterarEstoque, kTipoSomar}, {}), AcaoEntrada::FocoCodigo);
    EXPECT_EQ(plataforma.textos(), QStringList{mensagens::kItemRepetido});
    EXPECT_EQ(grade.linhas(), 1);
}

TEST_F(Entrada, SemCodigoNadaAcontece) {
    CamposEntrada f;
    f.EdtCodigo = S("  ");
    f.EdtQtd = S("2");
    EXPECT_EQ(entrada->EdtQtdExit(f, {}, {}), AcaoEntrada::Nenhuma);
    EXPECT_EQ(f.EdtQtd, S("2,000"));
    EXPECT_EQ(grade.linhas(), 0);
}

TEST_F(Entrada, CamposOpcionaisAdiamALinhaAteOUltimo) {
    CamposEntrada f = produto(2, S("2"));
    f.custoHabilitado = f.vendaHabilitada = true;
    const Escolhas e{kBalancoNao, kAlterarEstoque, kTipoSomar};
    const OpcoesAtualizacao o{true, true, false, false};
    EXPECT_EQ(entrada->EdtQtdExit(f, e, o), AcaoEntrada::Nenhuma);
    f.EdtValorCusto = S("3,2");
    EXPECT_EQ(entrada->EdtValorCustoExit(f, e, o), AcaoEntrada::Nenhuma);  // sale price still enabled
    EXPECT_EQ(f.EdtValorCusto, S("3,20"));
    f.EdtValorVenda = S("20");
    EXPECT_EQ(entrada->EdtValorVendaExit(f, e, o), AcaoEntrada::Incluida);
    ASSERT_EQ(grade.linhas(), 1);
    EXPECT_EQ(grade.celula(0, ColPrecoCompra), S("3,20"));
    EXPECT_EQ(grade.celula(0, ColPrecoVenda), S("20,00"));
    EXPECT_TRUE(f.custoHabilitado);  // clearing keeps the enabled states
}

TEST_F(Entrada, ColunaDescontoEhOPrecoAtualMenosONovoQuandoMenor) {
    CamposEntrada f;
    f.EdtCodigo = S("2");
    f.LblDesconto = S("7,49");
    const struct {
        const char* novo;
        const char* desconto;
    } casos[] = {{"0,00", "7,49"}, {"5,00", "2,49"}, {"7,49", "0,00"}, {"9,00", "0,00"}};
    for (const auto& k : casos) {
        f.EdtValorVenda = S(k.novo);
        const LinhaGrade l = EntradaItem::montarLinha(f);
        EXPECT_EQ(l[ColDesconto], S(k.desconto)) << k.novo;
        EXPECT_EQ(l[ColValor], S("7,49"));
    }
}

TEST_F(Entrada, ZeroComAtualizacaoPerguntaAntes) {
    const Escolhas e{kBalancoSim, kAlterarEstoquePedido, kTipoSomar};
    const OpcoesAtualizacao venda{false, true, false, false};
    for (Botao resposta : {Botao::Nao, Botao::Sim}) {
        plataforma.limpar();
        grade.limpar();
        CamposEntrada f = produto(2, S("0"));
        plataforma.responder(resposta);
        const AcaoEntrada a = entrada->incluirItemGrid(f, e, venda);
        EXPECT_EQ(a, resposta == Botao::Sim ? AcaoEntrada::Incluida : AcaoEntrada::Descartada);
        EXPECT_EQ(grade.linhas(), resposta == Botao::Sim ? 1 : 0);
        EXPECT_EQ(f.EdtCodigo, QString());
        ASSERT_EQ(plataforma.caixas().size(), 1);
        const auto cx = plataforma.caixas().at(0);
        EXPECT_EQ(cx.titulo, S("ATENÇÃO!"));
        EXPECT_EQ(cx.texto, S("Atenção: o Estoque/Pedido será zerado e os valores selecionados serão atualizados. "
                              "Confirma o lançamento deste produto?"));
        EXPECT_EQ(cx.tipo, TipoMensagem::Pergunta);
        EXPECT_EQ(cx.padrao, Botao::Nao);
    }
    // Only the barcode option: no question.
    plataforma.limpar();
    CamposEntrada f = produto(3, S("0"));
    EXPECT_EQ(entrada->incluirItemGrid(f, e, {false, false, false, true}), AcaoEntrada::Incluida);
    EXPECT_TRUE(plataforma.textos().isEmpty());
}

TEST_F(Entrada, ConfirmarAlteracaoOpcoesSoPerguntaComLinhas) {
    EXPECT_TRUE(entrada->confirmarAlteracaoOpcoes());
    EXPECT_TRUE(plataforma.textos().isEmpty());
    grade.incluir(linha(S("2")));
    plataforma.responder(Botao::Nao);
    EXPECT_FALSE(entrada->confirmarAlteracaoOpcoes());
    EXPECT_EQ(grade.linhas(), 1);
    plataforma.responder(Botao::Sim);
    EXPECT_TRUE(entrada->confirmarAlteracaoOpcoes());
    EXPECT_EQ(plataforma.textos(), (QStringList{mensagens::kDescartarItens, mensagens::kDescartarItens}));
}

// The line is the product shown for the reference; with none shown for the
// text in EdtCodigo nothing is added.
TEST_F(Entrada, ModoReferenciaLancaOProdutoMostrado) {
    entrada->setModoReferencia(true);
    const Escolhas e{kBalancoNao, kAlterarEstoque, kTipoSomar};
    CamposEntrada f = produto(1, S("2"));
    f.EdtCodigo = S("RF0037");
    f.produtoMostrado = 1;
    EXPECT_EQ(entrada->incluirItemGrid(f, e, {}), AcaoEntrada::Incluida);
    ASSERT_EQ(grade.linhas(), 1);
    EXPECT_EQ(grade.celula(0, ColCodigo), S("1"));

    f = produto(2, S("2"));
    f.EdtCodigo = S("RF0037");
    EXPECT_EQ(entrada->incluirItemGrid(f, e, {}), AcaoEntrada::CodigoSelecionado);
    EXPECT_EQ(plataforma.textos(),
              QStringList{S("Referência não encontrada. Pressione  *  para pesquisar o produto pela descrição!")});
    EXPECT_EQ(grade.rowCount(), 2);
    EXPECT_EQ(f.EdtCodigo, S("RF0037"));
}

}  // namespace
