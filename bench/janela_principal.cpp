// The main window on a 100,000-product database: its creation with every list
// built, and the rebuild of the product lists that clearing the screen does,
// each against the sqlite3 shell running the same statements.
#include "window/frmprincipal.h"
#include "window/listaconsulta.h"
#include "adjust/listasprodutos.h"
#include "entry/configuracaoprincipal.h"
#include "adjust/operador.h"
#include "ambiente.h"
#include "comum.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/dialeto.h"
#include "platform/plataformateste.h"

#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

using namespace brelmok;

namespace {

double tempoMs(const std::function<void()>& f) { return bench::medianaMs(1, f); }

QString shell(const QStringList& sqls) {
    const auto dialeto = db::criarDialetoSqlite();
    QStringList t;
    for (const QString& s : sqls) t << dialeto->traduzir(s);
    return t.join(QStringLiteral(";\n"));
}

}  // namespace

int main(int argc, char** argv) {
    bench::Ambiente ambiente(argc, argv);
    const QString& banco = ambiente.banco;
    common::Contexto& ctx = ambiente.ctx;

    // The statements of the creation, in its order. Ours sort names by CI_AI;
    // the reference by SQLite's nearest built-in, NOCASE.
    const QString nocase = QStringLiteral("NOCASE");
    const QStringList listasProdutos{adjust::ListasProdutos::sqlProcura(true, nocase),
                                     adjust::ListasProdutos::sqlDescricao(nocase),
                                     adjust::ListasProdutos::sqlRelatorioPadrao(nocase)};
    QStringList criacao{QStringLiteral("select dsnome from senha WITH (NOLOCK) order by dsnome "),
                        adjust::ConfiguracaoPrograma::sqlConfiguracao(),
                        QStringLiteral("Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) ")};
    criacao << listasProdutos;
    criacao << adjust::ConfirmacaoOperador::sqlNomes()
            << QStringLiteral("Select nmGrupo,cdGrupo From Grupo Order By nmGrupo")
            << QStringLiteral("Select nmSubGrupo,cdSubGrupo From SubGrupo Order By nmSubGrupo")
            << QStringLiteral(
                   "Select distinct P.nmPessoa, P.cdPessoa as cdPessoa From Pessoa P WITH (NOLOCK) Inner Join Fornecedor "
                   "F WITH (NOLOCK) On P.cdPessoa = F.cdPessoa Where P.Ser = 'F'  Order By P.nmPessoa ");

    int linhas = 0;
    auto criar = [&] {
        adjust::TfrmSaida frm(ctx);
        if (!frm.FormCreate({})) std::exit(1);
        linhas = frm.dblDescricao->count() + frm.CBnmProduto->count();
    };
    criar();  // warm the page cache for both sides
    const QString sqlCriacao = shell(criacao);
    const double razaoCriar =
        bench::razaoMediana(7, [&] { return tempoMs(criar); }, [&] { return bench::shellMs(banco, sqlCriacao, 1); });
    std::fprintf(stderr, "creation: %d list rows\n", linhas);
    bench::figura("main-window-create-100k", razaoCriar, "x", "<= 1.5x");

    adjust::TfrmSaida frm(ctx);
    if (!frm.FormCreate({})) return 1;
    frm.limparTela();
    // Against the same three lists read on SQLite's C API in this process:
    // the floor any reader meets, steadier than a shell process whose start
    // has to be taken out.
    const auto dialeto = db::criarDialetoSqlite();
    std::vector<QByteArray> traduzidas;
    for (const QString& s : listasProdutos) traduzidas.push_back(dialeto->traduzir(s).toUtf8());
    const QByteArray arquivo = banco.toUtf8();
    auto lerApiC = [&] {
        size_t n = 0;
        for (const QByteArray& s : traduzidas) n += bench::lerPelaApiC(arquivo, s);
        return n;
    };
    lerApiC();
    const double razaoLimpar = bench::razaoMediana(
        9, [&] { return bench::medianaMs(3, [&] { frm.limparTela(); }); },
        [&] { return bench::medianaMs(3, [&] { lerApiC(); }); });
    bench::figura("clear-screen-lists-100k", razaoLimpar, "x", "<= 1.2x");
    const QString sqlListas = shell(listasProdutos);
    const double razaoShell = bench::razaoMediana(
        7, [&] { return tempoMs([&] { frm.limparTela(); }); }, [&] { return bench::shellMs(banco, sqlListas, 1); });
    bench::figura("clear-screen-lists-100k-vs-shell", razaoShell, "x", "<= 1.2x");
    return 0;
}
