// A workstation that crashes, for the journal's recovery test, run as its
// own process:
//
//   diario_ajudante <banco> <pasta de dados>
//       opens the real main window on the database, logs MARIA in, types the
//       lines of teste::linhasDiario() one by one and prints the number of
//       lines in the grid after each ("3\n"); then waits to be killed.
#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <cstdio>

#include "adjust/itensajuste.h"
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
    if (argc != 3) return 2;
    db::Conexao conexao;
    conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + QString::fromLocal8Bit(argv[1]));
    conexao.abrir();
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaDados(QString::fromLocal8Bit(argv[2]));
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{conexao, plataforma, permissoes, QString::fromLocal8Bit(argv[2])};
    auto frm = teste::janelaAtiva(ctx);
    teste::confirmarOperador(*frm, QStringLiteral("MARIA"), QStringLiteral("1234"));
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
