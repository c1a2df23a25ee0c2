// The main window on a chain's catalogue (1,000,000 products): its creation,
// which reads no product list (the lists answer as they are looked at),
// against the sqlite3 shell running the statements it does run.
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
    bench::Ambiente ambiente(argc, argv, 1000000);
    const QString& banco = ambiente.banco;
    common::Contexto& ctx = ambiente.ctx;

    // The statements of the creation, in its order.
    QStringList criacao{QStringLiteral("select dsnome from senha WITH (NOLOCK) order by dsnome "),
                        adjust::ConfiguracaoPrograma::sqlConfiguracao(),
                        QStringLiteral("Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) ")};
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
    bench::figura("main-window-create-1m", razaoCriar, "x", "<= 1.5x");
    return 0;
}
