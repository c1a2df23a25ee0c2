// The cases that need a real SQL Server, run against the one named in
// BRELMOK_TESTE_SQLSERVER (see support/servidorteste.h) and skipped,
// saying so, without it: what only a server does (transactions it ends, its
// collations, its locks), reached as the store's workstations reach it.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "adjust/cancelamento.h"
#include "adjust/lancamento.h"
#include "common/tabelapermissoes.h"
#include "app/verificacaobanco.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/procedimento.h"
#include "db/transacao.h"
#include "search/frmbuscaproduto.h"
#include "support/servidorteste.h"

using namespace brelmok;
using teste::ServidorTeste;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

std::unique_ptr<db::Conexao> conectar() {
    auto c = std::make_unique<db::Conexao>(ServidorTeste::obter()->opcoes());
    c->setStringConexao(ServidorTeste::obter()->stringConexao());
    c->abrir();
    return c;
}

QString valor(db::Conexao& c, const QString& sql) {
    db::Consulta q(c);
    q.setSql(sql);
    q.abrir();
    return q.vazia() ? QString() : q.campo(0).texto();
}

adjust::LinhaAjuste linha(qint64 produto, double quantidade) {
    adjust::LinhaAjuste l;
    l.cdProduto = produto;
    l.quantidade = quantidade;
    return l;
}

adjust::DadosLancamento somar() {
    adjust::DadosLancamento d;
    d.escolhas = {adjust::kBalancoNao, adjust::kAlterarEstoquePedido, adjust::kTipoSomar};
    d.CbCdFuncio = S("2");
    return d;
}

class SqlServer : public ::testing::Test {
protected:
    void SetUp() override {
        BRELMOK_PEDE_SQLSERVER();
        ServidorTeste::obter()->reiniciarDados();
        c = conectar();
    }
    std::unique_ptr<db::Conexao> c;
};

// Two workstations posting at once: every number once, the counter raised by each.
TEST_F(SqlServer, NumeracaoSobDuasConexoes) {
    constexpr int kPorEstacao = 40;
    const int antes = valor(*c, S("select nrPedidos from Sequencial")).toInt();
    std::vector<int> numeros[2];
    std::atomic<int> falhas{0};
    std::vector<std::thread> estacoes;
    for (int e = 0; e < 2; ++e)
        estacoes.emplace_back([&, e] {
            try {
                auto minha = conectar();
                adjust::LancamentoAjuste l(*minha);
                for (int i = 0; i < kPorEstacao; ++i) numeros[e].push_back(l.postar(somar(), {linha(1 + e, 1)}).numero);
            } catch (const std::exception& ex) {
                ++falhas;
                ADD_FAILURE() << ex.what();
            }
        });
    for (auto& t : estacoes) t.join();
    ASSERT_EQ(falhas.load(), 0);
    std::set<int> todos(numeros[0].begin(), numeros[0].end());
    todos.insert(numeros[1].begin(), numeros[1].end());
    EXPECT_EQ(int(todos.size()), 2 * kPorEstacao);
    EXPECT_EQ(*todos.begin(), antes + 1);
    EXPECT_EQ(*todos.rbegin(), antes + 2 * kPorEstacao);
    EXPECT_EQ(valor(*c, S("select nrPedidos from Sequencial")).toInt(), antes + 2 * kPorEstacao);
}

// A line the server refuses (a quantity past numeric(15,4)) rolls the whole
// posting back; with XACT_ABORT the server has ended the transaction itself,
// and the client's rollback (3903) is no error and hides nothing.
TEST_F(SqlServer, TudoOuNadaMesmoQuandoOServidorEncerraATransacao) {
    for (const bool xactAbort : {false, true}) {
        SCOPED_TRACE(xactAbort ? "XACT_ABORT ON" : "XACT_ABORT OFF");
        db::Consulta set(*c);
        set.setSql(xactAbort ? S("SET XACT_ABORT ON") : S("SET XACT_ABORT OFF"));
        set.executar();
        const QString antes = valor(*c, S("select sum(nrQtdContab) from Produto")) + valor(*c, S("select nrPedidos from Sequencial"));
        adjust::LancamentoAjuste l(*c);
        try {
            l.postar(somar(), {linha(1, 1), linha(2, 1e15)});
            ADD_FAILURE() << "the server took a quantity past numeric(15,4)";
        } catch (const db::ErroBanco& e) {
            EXPECT_FALSE(e.mensagem().isEmpty());
            EXPECT_EQ(e.mensagem().contains(S("3903")), false) << "the rollback's error hid the first: " << e.mensagem().toStdString();
        }
        EXPECT_FALSE(c->emTransacao());
        EXPECT_FALSE(c->transacaoNoServidor());
        EXPECT_EQ(valor(*c, S("select sum(nrQtdContab) from Produto")) + valor(*c, S("select nrPedidos from Sequencial")), antes);
        // The connection commits each statement again.
        EXPECT_EQ(l.postar(somar(), {linha(1, 1)}).numero, valor(*c, S("select nrPedidos from Sequencial")).toInt());
    }
}

// The journal's question after a kill: the database says which postings are in.
TEST_F(SqlServer, ConferirUmLancamentoGravado) {
    struct Registro : adjust::RegistroLancamento {
        void emCurso(const adjust::LancamentoEmCurso& l) override { ultimo = l; }
        void desfecho(const adjust::LancamentoEmCurso&, bool) override {}
        std::optional<adjust::LancamentoEmCurso> pendente() const override { return {}; }
        adjust::LancamentoEmCurso ultimo;
    } registro;
    adjust::LancamentoAjuste l(*c);
    l.setRegistro(&registro);
    l.postar(somar(), {linha(1, 2), linha(3, 1.5)});
    EXPECT_EQ(l.conferir(registro.ultimo), adjust::LancamentoAjuste::Desfecho::Lancado);
    adjust::LancamentoEmCurso outro = registro.ultimo;
    outro.itens[1].vlPis = 2;
    EXPECT_EQ(l.conferir(outro), adjust::LancamentoAjuste::Desfecho::NaoLancado);
    outro = registro.ultimo;
    outro.numero += 1;
    EXPECT_EQ(l.conferir(outro), adjust::LancamentoAjuste::Desfecho::NaoLancado);
}

// The product search's procedure answers with the columns the list shows.
TEST_F(SqlServer, ProcedimentoDaPesquisa) {
    db::Procedimento p(*c, S("VOS_ListaProdutosTAVO;1"));
    adjust::parametrosPesquisaSimples(p, 1, S("a"));
    p.abrir();
    QStringList colunas;
    for (int i = 0; i < p.resultado().numeroColunas(); ++i) colunas << p.resultado().nomeColuna(i).toLower();
    for (const QString& esperada : adjust::colunasResultadoBusca()) EXPECT_TRUE(colunas.contains(esperada.toLower())) << esperada.toStdString();
    EXPECT_GT(p.resultado().quantidade(), 0);
}

// The self-update's executable in and out of varbinary(max), byte for byte.
TEST_F(SqlServer, BinarioDaAtualizacaoIdaEVolta) {
    QByteArray executavel(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < executavel.size(); ++i) executavel[i] = char((i * 2654435761u) >> 13);
    db::Consulta q(*c);
    q.setSql(S("delete from ProgramasVostrel where cdSistema = 77"));
    q.executar();
    q.setSql(S("insert into ProgramasVostrel values (:CD, :VERSAO, :BIN, 0)"));
    q.parametro(S("CD")).setInteiro(77);
    q.parametro(S("VERSAO")).setTexto(S("9.9.9.9"));
    q.parametro(S("BIN")).setBytes(executavel);
    q.executar();
    q.setSql(S("select dsBinary from ProgramasVostrel where cdSistema = 77"));
    q.abrir();
    EXPECT_EQ(QCryptographicHash::hash(q.campo(0).bytes(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(executavel, QCryptographicHash::Sha256));
}

// An accent-sensitive database: the connection learns it and the program's
// own orderings say how names compare; the pre-flight check says so too.
TEST_F(SqlServer, BancoQueDistingueAcentos) {
    c.reset();
    ServidorTeste::obter()->reiniciarDados(true);
    c = conectar();
    EXPECT_EQ(c->colacaoNomes(), db::kColacaoSqlServerSemAcento);
    const app::Verificacao v = app::verificarBanco(*c);
    EXPECT_TRUE(v.podeTrabalhar()) << v.texto().toStdString();
    EXPECT_TRUE(v.texto().contains(S("o banco distingue maiúsculas ou acentos"))) << v.texto().toStdString();
    c.reset();
    ServidorTeste::obter()->reiniciarDados(false);
    c = conectar();
    EXPECT_TRUE(c->colacaoNomes().isEmpty() || c->colacaoNomes() == db::kColacaoSqlServerSemAcento);
}

// The pre-flight check on the development database: the program can work there.
TEST_F(SqlServer, VerificacaoDoBanco) {
    const app::Verificacao v = app::verificarBanco(*c);
    EXPECT_TRUE(v.podeTrabalhar()) << v.texto().toStdString();
}

// A dropped link: the next statement reconnects.
TEST_F(SqlServer, ConexaoPerdidaReconecta) {
    c->simularQueda();
    EXPECT_THROW(valor(*c, S("select 1")), db::ErroBanco);
    EXPECT_EQ(valor(*c, S("select 1")), S("1"));
}

// Cancelling while a till's sale of the same product is still open: the
// cancellation waits on the product's row and then keeps the sale; two
// workstations cancelling the same adjustment at once cancel it once.
TEST_F(SqlServer, CancelamentoEsperaAVendaEAconteceUmaVez) {
    const auto q = [&](int cd) { return valor(*c, S("select nrQtdContab from Produto where cdProduto = %1").arg(cd)).toDouble(); };
    const double antes = q(1);
    const QString numero = adjust::LancamentoAjuste::numeroTexto(adjust::LancamentoAjuste(*c).postar(somar(), {linha(1, 5)}).numero);
    common::TabelaPermissoes direitos;
    direitos.entrada(1).nrTag = S("611");
    direitos.entrada(1).dsExcluir = S("X");

    auto caixa = conectar();
    std::optional<db::Transacao> venda(std::in_place, *caixa);
    {
        db::Consulta v(*caixa);
        v.setSql(S("update Produto set nrQtdContab = nrQtdContab - 2 where cdProduto = 1"));
        v.executar();
    }
    std::atomic<bool> terminou{false};
    adjust::ResultadoCancelamento r;
    std::thread estacao([&] {
        auto minha = conectar();
        r = adjust::CancelamentoAjuste(*minha).cancelar(numero, 1, direitos, S("S"));
        terminou = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the cancellation is waiting on the row, or failed
    EXPECT_FALSE(terminou.load()) << r.mensagem.toStdString();
    venda->confirmar();
    venda.reset();
    estacao.join();
    ASSERT_EQ(r.situacao, adjust::ResultadoCancelamento::Situacao::Cancelado) << r.mensagem.toStdString();
    EXPECT_DOUBLE_EQ(q(1), antes - 2);

    // Twice at once: one cancels, the other finds it cancelled.
    const QString outro = adjust::LancamentoAjuste::numeroTexto(adjust::LancamentoAjuste(*c).postar(somar(), {linha(2, 3)}).numero);
    const double antes2 = q(2) - 3;
    std::vector<adjust::ResultadoCancelamento::Situacao> s(2);
    std::vector<std::thread> duas;
    for (int e = 0; e < 2; ++e)
        duas.emplace_back([&, e] {
            auto minha = conectar();
            s[size_t(e)] = adjust::CancelamentoAjuste(*minha).cancelar(outro, 1, direitos, S("S")).situacao;
        });
    for (auto& t : duas) t.join();
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, (std::vector{adjust::ResultadoCancelamento::Situacao::Cancelado, adjust::ResultadoCancelamento::Situacao::JaCancelado}));
    EXPECT_DOUBLE_EQ(q(2), antes2);
}

}  // namespace
