#pragma once
// The fixture the window tests share: a fresh demo database, the platform
// double and the context a window is built on.

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

namespace brelmok::teste {

class BancoDemoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + novoBancoDemo(pasta.caminho()));
        conexao.abrir();
    }
    // Derived fixtures free their windows first.
    void TearDown() override {
        EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();
    }
    void executar(const QString& sql) {
        db::Consulta q(conexao);
        q.setSql(sql);
        (void)q.executar();
    }
    // First column of the first row as text; NULL or no row: an empty QVariant.
    QVariant valor(const QString& sql) {
        db::Consulta q(conexao);
        q.setSql(sql);
        q.abrir();
        return q.vazia() || q.campo(0).nulo() ? QVariant() : QVariant(q.campo(0).texto());
    }

    PastaTemporaria pasta;
    db::Conexao conexao;
    plataforma::PlataformaTeste plataforma;
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{conexao, plataforma, permissoes, pasta.caminho()};
};

}  // namespace brelmok::teste
