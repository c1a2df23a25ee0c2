#include "app/editorconexao.h"
#include "app/inicializacao.h"
#include "platform/plataformaqt.h"
#include "platform/versaoarquivo.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered without a display: scripts and the self-update's checks ask it.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", brelmok::app::kTituloAplicacao,
                    brelmok::plataforma::versaoEmbutida().toUtf8().constData());
        return 0;
    }
    QApplication app(argc, argv);
    brelmok::plataforma::PlataformaQt plataforma;
    brelmok::app::EditorConexaoDialogo editor(plataforma);
    return brelmok::app::executarPrograma(app, plataforma, editor);
}
