// A workstation that crashes, for the journal's recovery test, run as its
// own process:
//
//   diario_ajudante <banco> <pasta de dados>
//       opens the real main window on the database, logs MARIA in, types the
//       lines of teste::linhasDiario() one by one and prints the number of
//       lines in the grid after each ("3\n"); then waits to be killed.
//   diario_ajudante <banco> <pasta de dados> lancar <passo>
//       types the first five of those lines and posts them, stopping at one
//       step of the posting ("inicio", "linha1", "emcurso", "confirmado",
//       "concluido", or "fim" once the posting is done): prints "parado" and
//       waits to be killed there.
//   <banco> is an SQLite file, or a whole connection string.
#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <cstdio>

#include "adjust/itensajuste.h"
#include "adjust/lancamento.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "diario_linhas.h"
#include "maos_operador.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3 && !(argc == 5 && QByteArray(argv[3]) == "lancar")) return 2;
    const QString banco = QString::fromLocal8Bit(argv[1]);
    db::Conexao conexao;
    conexao.setStringConexao(banco.contains(QLatin1Char('=')) ? banco : QStringLiteral("Provider=SQLite;Data Source=") + banco);
    conexao.abrir();
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaDados(QString::fromLocal8Bit(argv[2]));
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{conexao, plataforma, permissoes, QString::fromLocal8Bit(argv[2])};
    auto frm = teste::janelaAtiva(ctx);
    teste::confirmarOperador(*frm, QStringLiteral("MARIA"), QStringLiteral("1234"));
    const auto parar = [] {
        std::printf("parado\n");
        std::fflush(stdout);
        for (;;) QThread::sleep(1);
    };
    if (argc == 5) {
        const QByteArray passo = argv[4];
        const auto linhas = teste::linhasDiario();
        for (size_t i = 0; i < 5; ++i) teste::lancarLinha(*frm, linhas[i].first, linhas[i].second);
        using P = adjust::LancamentoAjuste::Passo;
        frm->prepararLancamento = [&](adjust::LancamentoAjuste& l) {
            l.setAoPasso([&](P p) {
                if ((p == P::Inicio && passo == "inicio") || (p == P::EmCursoGravado && passo == "emcurso") ||
                    (p == P::Confirmado && passo == "confirmado") || (p == P::Concluido && passo == "concluido"))
                    parar();
            });
            l.setAoGravarLinha([&](int i) {
                if (i == 1 && passo == "linha1") parar();
            });
        };
        plataforma.responder(plataforma::Botao::Sim);
        frm->BtnConfirmar->click();
        if (passo == "fim") parar();
        std::fprintf(stderr, "the posting passed step %s without stopping: %s\n", passo.constData(),
                     qPrintable(plataforma.textos().join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("0\n");
    std::fflush(stdout);
    for (const auto& [codigo, quantidade] : teste::linhasDiario()) {
        teste::lancarLinha(*frm, codigo, quantidade);
        std::printf("%d\n", frm->ItensAjuste1->linhas());
        std::fflush(stdout);
        QThread::msleep(2);  // an operator's pace, compressed
    }
    for (;;) QThread::sleep(1);
}
