#include "app/editorconexao.h"
#include "app/inicializacao.h"
#include "platform/plataformaqt.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brelmok::plataforma::PlataformaQt plataforma;
    brelmok::app::EditorConexaoDialogo editor(plataforma);
    return brelmok::app::executarPrograma(app, plataforma, editor);
}
