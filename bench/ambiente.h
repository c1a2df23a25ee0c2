#pragma once
// The application (off screen unless a platform is named), the large
// database opened as the program opens it, the platform double and the
// context the windows are built on.

#include <QApplication>
#include <QDir>
#include <QString>

#include "comum.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "platform/plataformateste.h"

namespace bench {

inline int& foraDaTela(int& argc) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

struct Ambiente {
    Ambiente(int& argc, char** argv, int n = produtosDoBanco())
        : app(foraDaTela(argc), argv), produtos(n), banco(bancoGrande(n)) {
        conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(banco));
        conexao.abrir();
    }
    QApplication app;
    int produtos;
    QString banco;
    brelmok::db::Conexao conexao;
    brelmok::plataforma::PlataformaTeste plataforma;
    brelmok::common::TabelaPermissoes permissoes;
    brelmok::common::Contexto ctx{conexao, plataforma, permissoes, QDir::tempPath()};
};

}  // namespace bench
