// Option 621 given once when one user logs in on several workstations at the
// same moment: each login on a connection of its own, all let go together,
// on the embedded database and over ODBC.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "access/regrasacesso.h"
#include "acessoteste.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"

using namespace brelmok;

namespace {


// Runs 15 rounds of 8 logins, 120 per database path. A round starts with no 621 row for the user
// and must end with exactly one, reported as included by exactly one login.
TEST(Opcao621, LoginsSimultaneosDoMesmoUsuarioIncluemUmaVez) {
    constexpr int kEstacoes = 8;
    constexpr int kRodadas = 15;
    for (const teste::CaminhoBanco& caminho : teste::kCaminhosBanco) {
        SCOPED_TRACE(caminho.nome);
        // Declared before the connection, so the folder outlives it: locals are destroyed in
        // reverse order.
        teste::PastaTemporaria pasta;
        const QString texto = caminho.stringConexao(teste::novoBancoDemo(pasta.caminho()));
        db::Conexao verificar;
        verificar.setStringConexao(texto);
        verificar.abrir();
        const auto contar = [&verificar] {
            db::Consulta q(verificar);
            q.setSql(QStringLiteral("select count(*) from Permissao where dsNome = 'MARIA' and nrTag = 621"));
            q.abrir();
            return int(q.campo(0).inteiro());
        };
        const QString senha = teste::codificada(QStringLiteral("1234"));
        for (int rodada = 0; rodada < kRodadas; ++rodada) {
            SCOPED_TRACE(rodada);
            {
                // The inner block ends this query before the threads start. Without the delete,
                // the row left by one round would leave the next nothing to include.
                db::Consulta q(verificar);
                q.setSql(QStringLiteral("delete from Permissao where dsNome = 'MARIA' and nrTag = 621"));
                q.executar();
            }
            ASSERT_EQ(contar(), 0);
            std::latch prontas(kEstacoes);
            std::atomic<int> incluiram{0};
            std::atomic<int> falharam{0};
            std::vector<std::thread> estacoes;
            for (int i = 0; i < kEstacoes; ++i) {
                estacoes.emplace_back([&] {
                    // An exception leaving a thread's function would end the whole process, so it
                    // is counted and reported here.
                    try {
                        db::Conexao c;
                        c.setStringConexao(texto);
                        c.abrir();
                        common::TabelaPermissoes permissoes;
                        access::carregarPermissoes(c, QStringLiteral("MARIA"), senha, permissoes);
                        // Permissions are loaded before the wait, so all 8 logins hold a table
                        // read while 621 was still absent.
                        prontas.arrive_and_wait();
                        if (access::provisionarOpcao621(c, permissoes, QStringLiteral("MARIA"), senha, false)) ++incluiram;
                    } catch (const std::exception& e) {
                        ++falharam;
                        ADD_FAILURE() << e.what();
                    }
                });
            }
            // Joined before any assertion: a fatal one returns at once, and destroying a joinable
            // thread terminates the program.
            for (std::thread& t : estacoes) t.join();
            ASSERT_EQ(falharam.load(), 0);
            EXPECT_EQ(contar(), 1);
            // The row count alone would miss a second login that reports an inclusion without
            // adding a row.
            EXPECT_EQ(incluiram.load(), 1);
        }
    }
}

}  // namespace
