#pragma once
// The stage of the access tests: a fresh demo database, the desktop double,
// the rights table, and a main window that only records what the login asks
// of it.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <ostream>

#include "access/janelalogin.h"
#include "common/contexto.h"
#include "common/filtroenter.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

// Test output shows texts as text (found by argument-dependent lookup).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace brelmok::teste {

class JanelaFalsa : public access::JanelaLogin {
public:
    explicit JanelaFalsa(plataforma::Plataforma& plataforma) : plataforma_(plataforma) {}

    QWidget* janela() override { return &widget; }
    int& vqtd() override { return qtd; }
    void setJanelaHabilitada(bool b) override;
    void UltimoLancamento() override { chamadas << QStringLiteral("UltimoLancamento"); }
    void setCredenciais(const QString& u, const QString& s) override;
    void EdtSenhaExit() override;
    void setLogin(const QString& u) override { chamadas << QStringLiteral("setLogin(%1)").arg(u); }
    QString usuarioAtual() const override { return edtUsuario; }
    // The main window's closing question.
    void solicitarFechamento() override;
    common::GanchoEnter* ganchoEnter() override { return gancho; }

    QWidget widget;
    int qtd = 0;
    bool habilitada = true;
    QString edtUsuario;
    QString edtSenha;  // compared, never printed
    bool encerrou = false;
    common::GanchoEnter* gancho = nullptr;
    std::function<void()> aoEdtSenhaExit;
    QStringList chamadas;

private:
    plataforma::Plataforma& plataforma_;
};

struct Ambiente {
    Ambiente();

    // Runs a statement on the test's database (fixtures and checks).
    void executar(const QString& sql);
    QString valor(const QString& sql);  // first column of the first row; "" when none
    int contar(const QString& sql);

    PastaTemporaria pasta;
    db::Conexao conexao;
    plataforma::PlataformaTeste plataforma;
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{conexao, plataforma, permissoes, {}};
    common::GanchoEnter gancho;
    JanelaFalsa principal{plataforma};
};

// The encoded form as the tables hold it (default base).
QString codificada(const QString& senha);

}  // namespace brelmok::teste
