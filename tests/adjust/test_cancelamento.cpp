// Cancelling a posted adjustment on the demo database: every movement code
// posted and cancelled with a sale in between, the refusals, a fault half-way.
#include <gtest/gtest.h>

#include "adjust/cancelamento.h"
#include "adjust/lancamento.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/transacao.h"
#include "fixtures.h"
#include "support/bancoteste.h"

using namespace brelmok;
using namespace brelmok::adjust;
using Situacao = ResultadoCancelamento::Situacao;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

class Cancelamento : public ::testing::Test {
protected:
    void SetUp() override {
        arquivo = teste::novoBancoDemo(pasta.caminho());
        c = teste::abrirBanco(arquivo);
        teste::fixarRelogioServidor(*c, QDateTime(QDate(2031, 7, 15), QTime(10, 0)));
        direitos.entrada(1).nrTag = S("611");
        direitos.entrada(1).dsExcluir = S("X");
    }
    // Posts product 3 x 5 and product 1 x 2 under these choices; the number.
    int postar(int balanco, int alterar, int tipo) {
        DadosLancamento d;
        d.escolhas = {balanco, alterar, tipo};
        d.CbCdFuncio = S("2");
        std::vector<LinhaAjuste> l = {teste::numeros(teste::linhaProduto(*c, 3, S("5,000"))),
                                      teste::numeros(teste::linhaProduto(*c, 1, S("2,000")))};
        return LancamentoAjuste(*c).postar(d, l).numero;
    }
    QVariant valor(const QString& sql) { return teste::valor(*c, sql); }
    void executar(const QString& sql) {
        db::Consulta q(*c);
        q.setSql(sql);
        q.executar();
    }
    ResultadoCancelamento cancelar(const QString& numero, const QString& bloq = S("N")) {
        return CancelamentoAjuste(*c).cancelar(numero, 1, direitos, bloq);
    }

    teste::PastaTemporaria pasta;
    QString arquivo;
    std::unique_ptr<db::Conexao> c;
    common::TabelaPermissoes direitos;
};

// Every code this program posts, cancelled after the tills sold 2 of product
// 3 (Estoque and Pedido): the stock is what it was less the sale; the header
// and every item are marked, nothing is deleted, the log says who.
TEST_F(Cancelamento, CadaCodigoVoltaOEstoqueEASaidaFica) {
    const struct {
        const char* nome;
        int balanco, alterar, tipo;
        const char* codigo;
    } casos[] = {
        {"entrada_estoque", kBalancoNao, kAlterarEstoque, kTipoSomar, "7"},
        {"saida_estoque", kBalancoNao, kAlterarEstoque, kTipoSubtrair, "6"},
        {"entrada_pedido", kBalancoNao, kAlterarPedido, kTipoSomar, "T"},
        {"saida_pedido", kBalancoNao, kAlterarPedido, kTipoSubtrair, "S"},
        {"entrada_estoque_pedido", kBalancoNao, kAlterarEstoquePedido, kTipoSomar, "+"},
        {"saida_estoque_pedido", kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair, "-"},
        {"balanco_estoque", kBalancoSim, kAlterarEstoque, kTipoSomar, "="},
        {"balanco_pedido", kBalancoSim, kAlterarPedido, kTipoSomar, "="},
        {"balanco_estoque_pedido", kBalancoSim, kAlterarEstoquePedido, kTipoSomar, "="},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        teste::definirQuantidades(*c, 3, 20, 30);
        teste::definirQuantidades(*c, 1, 10, 12);
        const int n = postar(k.balanco, k.alterar, k.tipo);
        const QString numero = LancamentoAjuste::numeroTexto(n);
        ASSERT_EQ(valor(S("select dsStatus from Lancto where dsLancamento = '%1'").arg(numero)).toString(), S(k.codigo));
        executar(S("update Produto set nrQtdContab = nrQtdContab - 2, nrQtdReal = nrQtdReal - 2 where cdProduto = 3"));
        const int linhas = valor(S("select count(*) from IteLcto")).toInt();

        const ResultadoCancelamento r = cancelar(QString::number(n));  // typed without the zeros
        ASSERT_EQ(r.situacao, Situacao::Cancelado) << r.mensagem.toStdString();
        EXPECT_EQ(r.mensagem, S("Ajuste %1 cancelado com sucesso!").arg(numero));
        EXPECT_EQ(teste::quantidades(*c, 3), std::make_pair(18.0, 28.0));
        EXPECT_EQ(teste::quantidades(*c, 1), std::make_pair(10.0, 12.0));
        EXPECT_EQ(valor(S("select dsCancelado from Lancto where dsLancamento = '%1'").arg(numero)).toString(), S("S"));
        EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '%1' and dsCancelado = 'S'").arg(numero)).toInt(), 2);
        EXPECT_EQ(valor(S("select count(*) from IteLcto")).toInt(), linhas);
        EXPECT_EQ(valor(S("select cdUsuario || '|' || cdOpcao from LogEventos where dsEvento = '%1'")
                            .arg(mensagens::eventoCancelamento(numero)))
                      .toString(),
                  S("1|15"));
    }
}

// What cancelling refuses, each leaving every table as it was: twice, a sale's
// number, a number nobody posted, no number, a user without the right, a
// stock the store keeps above zero, a product deleted since; and a fault of
// the database half-way.
TEST_F(Cancelamento, RecusasNaoMudamNada) {
    teste::definirQuantidades(*c, 3, 20, 30);
    teste::definirQuantidades(*c, 1, 10, 12);
    const QString cancelado = LancamentoAjuste::numeroTexto(postar(kBalancoNao, kAlterarEstoque, kTipoSomar));
    ASSERT_EQ(cancelar(cancelado).situacao, Situacao::Cancelado);
    const QString aberto = LancamentoAjuste::numeroTexto(postar(kBalancoNao, kAlterarEstoque, kTipoSomar));
    executar(S("insert into Lancto (dsFlag, dsLancamento, cdPessoa, dsStatus, dtEmissao) values (1, '000099', 301, 'V', "
               "'2031-07-15')"));
    struct Caso {
        const char* nome;
        QString numero;
        std::function<void()> antes;
        const char* bloq;
        Situacao situacao;
        QString mensagem;
    };
    common::TabelaPermissoes comDireito = direitos;
    const std::vector<Caso> casos = {
        {"duas_vezes", cancelado, {}, "N", Situacao::JaCancelado, S("O ajuste %1 já está cancelado.").arg(cancelado)},
        {"numero_de_uma_venda", S("99"), {}, "N", Situacao::NaoEhAjuste,
         S("O lançamento 000099 não é um ajuste de estoque deste programa e não pode ser cancelado aqui.")},
        {"numero_que_ninguem_lancou", S("777"), {}, "N", Situacao::NaoExiste, S("O ajuste 000777 não existe.")},
        {"sem_numero", S("4x"), {}, "N", Situacao::NaoExiste, S("\"4x\" não é um número de ajuste.")},
        {"sem_o_direito", aberto, [&] { direitos = common::TabelaPermissoes(); }, "N", Situacao::SemDireito,
         S("Esta senha não permite cancelar ajustes (opção 611, Excluir).")},
        {"estoque_ficaria_negativo", aberto,
         [&] {
             direitos = comDireito;
             executar(S("update Produto set nrQtdContab = 3 where cdProduto = 3"));  // sold 22 since
         },
         "N", Situacao::EstoqueNegativo,
         S("O cancelamento do ajuste %1 deixaria negativo o estoque dos produtos: 3. Nada foi cancelado.").arg(aberto)},
        {"produto_excluido", aberto, [&] { executar(S("delete from Produto where cdProduto = 1")); }, "S",
         Situacao::ProdutoExcluido,
         S("O ajuste %1 não foi cancelado. O produto 1 não existe mais no banco de dados.").arg(aberto)},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        if (k.antes) k.antes();
        const QStringList tabelas = teste::copiaTabelas(*c);
        const ResultadoCancelamento r = cancelar(k.numero, S(k.bloq));
        EXPECT_EQ(r.situacao, k.situacao);
        EXPECT_EQ(r.mensagem, k.mensagem);
        EXPECT_EQ(teste::copiaTabelas(*c), tabelas);
        EXPECT_FALSE(c->emTransacao());
    }

    // A fault of the database after the first item: nothing changed, and said so.
    executar(S("insert into Produto (cdProduto, nmProduto, nrQtdContab, nrQtdReal) values (1, 'ARROZ', 10, 12)"));
    const QStringList tabelas = teste::copiaTabelas(*c);
    CancelamentoAjuste cancela(*c);
    cancela.setAoDesfazerItem([](int i) {
        if (i == 0) throw db::ErroBanco(S("cancelar"), S("a conexão caiu"));
    });
    const ResultadoCancelamento r = cancela.cancelar(aberto, 1, direitos, S("S"));
    EXPECT_EQ(r.situacao, Situacao::Falhou);
    EXPECT_EQ(r.mensagem, S("Não foi possível cancelar o ajuste %1: a conexão caiu\nNada foi alterado.").arg(aberto));
    EXPECT_EQ(teste::copiaTabelas(*c), tabelas);

    // A negative stock the store allows ("S") does not stop it.
    EXPECT_EQ(cancelar(aberto, S("S")).situacao, Situacao::Cancelado);
    EXPECT_DOUBLE_EQ(teste::quantidades(*c, 3).first, -2);
}

// Another workstation holding the database's write lock (an open posting):
// the cancellation waits its time, then gives up saying nothing changed; once
// the lock is gone it cancels.
TEST_F(Cancelamento, OutraConexaoComOBancoTravado) {
    teste::definirQuantidades(*c, 3, 20, 30);
    const QString numero = LancamentoAjuste::numeroTexto(postar(kBalancoNao, kAlterarEstoque, kTipoSomar));
    db::OpcoesConexao opcoes;
    opcoes.esperaBloqueioMs = 200;
    db::Conexao minha(opcoes);
    minha.setStringConexao(c->stringConexao());
    minha.abrir();
    const QStringList tabelas = teste::copiaTabelas(*c);
    {
        auto outra = teste::abrirBanco(arquivo);
        db::Transacao travada(*outra);
        db::Consulta q(*outra);
        q.setSql(S("update Sequencial set nrPedidos = nrPedidos"));
        q.executar();
        const ResultadoCancelamento r = CancelamentoAjuste(minha).cancelar(numero, 1, direitos, S("N"));
        EXPECT_EQ(r.situacao, Situacao::Falhou);
        EXPECT_TRUE(r.mensagem.endsWith(S("Nada foi alterado."))) << r.mensagem.toStdString();
        EXPECT_FALSE(minha.emTransacao());
    }
    EXPECT_EQ(teste::copiaTabelas(*c), tabelas);
    EXPECT_EQ(CancelamentoAjuste(minha).cancelar(numero, 1, direitos, S("N")).situacao, Situacao::Cancelado);
    EXPECT_EQ(teste::quantidades(*c, 3).first, 20);
}

// A number two programs share (the suite's sale 000040 and this program's
// balance 000040): the balance is cancelled, the sale left as it was.
TEST_F(Cancelamento, NumeroDeUmaVendaEDeUmAjuste) {
    const QString venda = S("select ifnull(dsCancelado, '-') from Lancto where dsLancamento = '000040' and dsStatus = 'V'");
    ASSERT_EQ(valor(venda).toString(), S("-"));
    const ResultadoCancelamento r = cancelar(S("000040"), S("S"));
    ASSERT_EQ(r.situacao, Situacao::Cancelado) << r.mensagem.toStdString();
    EXPECT_EQ(valor(venda).toString(), S("-"));
    EXPECT_EQ(valor(S("select dsCancelado from Lancto where dsLancamento = '000040' and dsStatus = '='")).toString(), S("S"));
}

// The list of recent adjustments and the preview of one: what it changed,
// today's stock, and the stock after cancelling.
TEST_F(Cancelamento, ListaEPrevia) {
    teste::definirQuantidades(*c, 3, 20, 30);
    teste::definirQuantidades(*c, 1, 10, 12);
    const QString numero = LancamentoAjuste::numeroTexto(postar(kBalancoNao, kAlterarEstoquePedido, kTipoSubtrair));
    executar(S("update Produto set nrQtdContab = nrQtdContab - 2 where cdProduto = 3"));
    CancelamentoAjuste cancela(*c);
    const std::vector<AjusteLancado> lista = cancela.recentes(30);
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista.front().numero, numero);
    EXPECT_EQ(lista.front().linhas, 2);
    EXPECT_EQ(lista.front().codigo, S("-"));
    EXPECT_EQ(descricaoMovimento(lista.front().codigo, lista.front().flag), S("Saída Estoque/Pedido"));
    EXPECT_EQ(lista.front().nomeOperador, valor(S("select nmPessoa from Pessoa where cdPessoa = 2")).toString());
    // Lines posted without a price are valued at the product's cost.
    EXPECT_NEAR(lista.front().valor,
                -5 * valor(S("select vlCompra from Produto where cdProduto = 3")).toDouble() -
                    2 * valor(S("select vlCompra from Produto where cdProduto = 1")).toDouble(),
                0.005);
    for (const AjusteLancado& a : lista) EXPECT_TRUE(codigoDeAjuste(a.codigo)) << a.numero.toStdString();

    ResultadoCancelamento recusa;
    const PlanoCancelamento p = cancela.ler(numero, &recusa);
    EXPECT_EQ(recusa.situacao, Situacao::Cancelado);
    ASSERT_EQ(p.itens.size(), 2u);
    EXPECT_EQ(p.itens[0].cdProduto, 3);
    EXPECT_DOUBLE_EQ(p.itens[0].vlPis, -5);
    EXPECT_DOUBLE_EQ(p.itens[0].nrQtd, -5);
    EXPECT_DOUBLE_EQ(p.itens[0].estoqueAgora, 13);
    EXPECT_DOUBLE_EQ(p.itens[0].estoqueDepois(), 18);
    EXPECT_DOUBLE_EQ(p.itens[0].pedidoDepois(), 30);
    ASSERT_EQ(cancela.cancelar(numero, 1, direitos, S("N")).situacao, Situacao::Cancelado);
    cancela.ler(numero, &recusa);
    EXPECT_EQ(recusa.situacao, Situacao::JaCancelado);
}

}  // namespace
