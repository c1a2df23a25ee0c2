// A workstation counting with its team, for the kill tests, run as its own
// process:
//
//   equipe_ajudante <banco> <pasta de dados> <porta>
//       opens the real main window on the database, logs MARIA in (taking
//       back the journal's lines when it offers them), starts "Contagem em
//       Equipe" on 127.0.0.1:<porta>, prints "endereco <page address>" and
//       serves the devices until it is killed.
#include <QApplication>
#include <QPushButton>
#include <cstdio>

#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "maos_operador.h"
#include "platform/plataformateste.h"

using namespace brelmok;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    db::Conexao conexao;
    conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + QString::fromLocal8Bit(argv[1]));
    conexao.abrir();
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaDados(QString::fromLocal8Bit(argv[2]));
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{conexao, plataforma, permissoes, QString::fromLocal8Bit(argv[2])};
    adjust::ConfiguracaoLocal local;
    local.contagemPorLeitura = QStringLiteral("S");
    local.equipeEndereco = QStringLiteral("127.0.0.1");
    local.equipePorta = QString::fromLocal8Bit(argv[3]);
    auto frm = teste::janelaAtiva(ctx, local);
    plataforma.responder(plataforma::Botao::Sim);  // the journal's lines, back
    teste::confirmarOperador(*frm, QStringLiteral("MARIA"), QStringLiteral("1234"));
    frm->BtnEquipe->click();
    if (!frm->equipe() || !frm->equipe()->ativa()) {
        std::fprintf(stderr, "the team count did not start: %s\n", qPrintable(plataforma.textos().join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("endereco %s\n", qPrintable(frm->equipe()->servidor().enderecoPagina()));
    std::fflush(stdout);
    return app.exec();
}
