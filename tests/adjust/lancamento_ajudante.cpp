// A second workstation for the reliability tests, run as its own process.
//
//   lancamento_ajudante concorrente <banco> <n> <semente> <saida>
//       posts n small adjustments ("Não", "Somar", "Estoque/Pedido") of 1 to 3
//       random products through the whole confirmation flow and writes one
//       line per posting to <saida>: "<number> <product>:<qty> ...".
//   lancamento_ajudante interrompido <banco> <linha>
//       begins a posting of products 1 to 5, prints "meio" once line <linha>
//       has been written inside the transaction, and waits to be killed.
//   lancamento_ajudante exportar <banco> <arquivo> <linhas>
//       writes the collector file of every product, prints "meio" once
//       <linhas> rows are written (-1: never) and "fim" once the file is in
//       place, and waits to be killed.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <random>
#include <set>

#include "adjust/lancamento.h"
#include "adjust/regrasentrada.h"
#include "textfiles/exportacaotexto.h"
#include "fixtures.h"
#include "platform/plataformateste.h"

using namespace brelmok;
using namespace brelmok::adjust;

namespace {

int concorrente(const QString& banco, int n, unsigned semente, const QString& saida) {
    auto c = teste::abrirBanco(banco);
    QFile arquivo(saida);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 2;
    QTextStream out(&arquivo);
    plataforma::PlataformaTeste p;
    AjusteEmCurso grade(*c);
    teste::TelaFalsa tela;
    tela.grade = &grade;
    LancamentoAjuste lanc(*c);
    std::mt19937 rnd(semente);
    // The window repaints EdtLancto after the number is read: a moment in
    // which the other workstation may post.
    tela.aoMostrarNumero = [&](const QString&) {
        if (tela.numeros.size() == 1) QThread::usleep(rnd() % 2000);
    };

    DadosLancamento d;
    d.escolhas = {kBalancoNao, kAlterarEstoquePedido, kTipoSomar};
    d.CbCdFuncio = QStringLiteral("2");
    for (int k = 0; k < n; ++k) {
        grade.limpar();
        tela.numeros.clear();
        std::set<int> usados;
        QStringList linhas;
        const int quantas = 1 + int(rnd() % 3);
        while (int(usados.size()) < quantas) {
            const int cd = 1 + int(rnd() % 73);
            if (!usados.insert(cd).second) continue;
            // Halves: sums stay exact in floating point.
            const double q = double(1 + rnd() % 20) / 2;
            grade.lancar(EntradaLinha::nova(teste::linhaProduto(*c, cd, formatarNumero(q, kPadraoQuantidade)), {}));
            linhas << QStringLiteral("%1:%2").arg(cd).arg(q);
        }
        p.responder(plataforma::Botao::Sim);
        const ResultadoLancamento r = lanc.BtnConfirmarClick(grade, d, tela, p);
        if (r.situacao != ResultadoLancamento::Situacao::Lancado) {
            std::fprintf(stderr, "posting %d failed: %s\n", k, qPrintable(r.erro));
            return 1;
        }
        out << r.numero << ' ' << linhas.join(QLatin1Char(' ')) << '\n';
        out.flush();
    }
    return 0;
}

int interrompido(const QString& banco, int linha) {
    auto c = teste::abrirBanco(banco);
    std::vector<LinhaAjuste> linhas;
    for (int cd = 1; cd <= 5; ++cd) linhas.push_back(teste::numeros(teste::linhaProduto(*c, cd, QStringLiteral("7,000"))));
    LancamentoAjuste lanc(*c);
    lanc.setAoGravarLinha([linha](int i) {
        if (i != linha) return;
        std::printf("meio\n");
        std::fflush(stdout);
        for (;;) QThread::sleep(60);
    });
    DadosLancamento d;
    d.escolhas = {kBalancoSim, kAlterarEstoquePedido, kTipoSomar};
    d.CbCdFuncio = QStringLiteral("2");
    lanc.postar(d, linhas);
    std::fprintf(stderr, "the posting ended without being stopped\n");
    return 1;
}

// The collector file of every product written to 'arquivo'; "meio" once
// 'linhas' rows are written (0: before the first), "fim" once the file is in
// place; then it waits to be killed.
int exportar(const QString& banco, const QString& arquivo, int linhas) {
    auto c = teste::abrirBanco(banco);
    auto parar = [](const char* onde) {
        std::printf("%s\n", onde);
        std::fflush(stdout);
        for (;;) QThread::sleep(60);
    };
    OpcoesExportacao o;
    exportarArquivo(*c, o, arquivo, -1, [&](int feitas, int) {
        if (linhas >= 0 && feitas >= linhas) parar("meio");
        return true;
    });
    parar("fim");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if (a.size() == 6 && a[1] == QLatin1String("concorrente")) return concorrente(a[2], a[3].toInt(), a[4].toUInt(), a[5]);
        if (a.size() == 4 && a[1] == QLatin1String("interrompido")) return interrompido(a[2], a[3].toInt());
        if (a.size() == 5 && a[1] == QLatin1String("exportar")) return exportar(a[2], a[3], a[4].toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: lancamento_ajudante concorrente <banco> <n> <semente> <saida> | interrompido <banco> <linha>\n");
    return 2;
}
