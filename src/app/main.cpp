/*
 * Picks what the process does from its arguments and turns the result into the exit code. Version,
 * help and argument errors are answered with no application object, the database check runs under
 * a QCoreApplication, and only the normal run creates a QApplication and enters executarPrograma.
 */
#include "app/datamodulo.h"
#include "app/editorconexao.h"
#include "app/inicializacao.h"
#include "app/linhacomando.h"
#include "app/verificacaobanco.h"
#include "platform/plataformaqt.h"
#include "platform/versaoarquivo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    using brelmok::app::LinhaComando;
    // Answered without a display: scripts, the technician and the
    // self-update's checks ask these.
    QStringList args;
    // Copied before any application object exists, because QApplication removes the options it
    // recognises from argv.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const LinhaComando linha = brelmok::app::lerLinhaComando(args);
    switch (linha.acao) {
        case LinhaComando::Acao::Versao:
            std::printf("%s %s\n", brelmok::app::kTituloAplicacao, brelmok::plataforma::versaoEmbutida().toUtf8().constData());
            return 0;
        case LinhaComando::Acao::Ajuda:
            std::fputs(brelmok::app::textoAjuda(QString::fromLatin1(brelmok::app::kTituloAplicacao)).toUtf8().constData(), stdout);
            return 0;
        case LinhaComando::Acao::Erro:
            std::fprintf(stderr, "%s: %s (veja %s --help)\n", brelmok::app::kTituloAplicacao, linha.erro.toUtf8().constData(),
                         brelmok::app::kTituloAplicacao);
            // Status 2 marks a wrong command line, apart from the 1 that executarPrograma returns
            // when no connection could be made.
            return 2;
        case LinhaComando::Acao::VerificarBanco: {
            brelmok::app::instalarRegistro();
            // Has to exist before applicationDirPath is asked for, and needs no display.
            QCoreApplication app(argc, argv);
            QString saida;
            const int status = brelmok::app::verificarBancoDaEstacao(QCoreApplication::applicationDirPath(), saida);
            // The report goes to standard output while log lines go to standard error, so a script
            // can separate them.
            std::fputs((saida + QLatin1Char('\n')).toUtf8().constData(), stdout);
            return status;
        }
        case LinhaComando::Acao::Executar:
            break;
    }
    brelmok::app::instalarRegistro();
    QApplication app(argc, argv);
    brelmok::plataforma::PlataformaQt plataforma;
    brelmok::app::EditorConexaoDialogo editor(plataforma);
    // Set before the start, since the editor can already be needed while the first connection is
    // being made.
    editor.opcoes = brelmok::app::TDModulo::opcoesEstacao(QCoreApplication::applicationDirPath());
    return brelmok::app::executarPrograma(app, plataforma, editor);
}
