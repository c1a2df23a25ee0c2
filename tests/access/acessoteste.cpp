/*
 * Builds the surroundings the access tests run in. Ambiente creates a demo database in its
 * temporary folder, opens it and gives the recording window its Enter hook. JanelaFalsa notes the
 * login's requests in chamadas, in order of arrival, and tests then read that list. The SQL
 * helpers share the one open connection.
 */
#include "acessoteste.h"

#include "common/funcoespadrao.h"
#include "db/consulta.h"

namespace brelmok::teste {

void JanelaFalsa::setJanelaHabilitada(bool b) {
    habilitada = b;
    chamadas << QStringLiteral("setJanelaHabilitada(%1)").arg(b ? "true" : "false");
}

void JanelaFalsa::setCredenciais(const QString& u, const QString& s) {
    edtUsuario = u;
    edtSenha = s;
    // The record names the user but leaves the password out.
    chamadas << QStringLiteral("setCredenciais(%1)").arg(u);
}

void JanelaFalsa::EdtSenhaExit() {
    chamadas << QStringLiteral("EdtSenhaExit");
    if (aoEdtSenhaExit) aoEdtSenhaExit();
}

void JanelaFalsa::solicitarFechamento() {
    chamadas << QStringLiteral("solicitarFechamento");
    if (plataforma_.pergunta(QStringLiteral("Deseja realmente sair do sistema?"), &widget)) encerrou = true;
}

Ambiente::Ambiente() {
    ctx.pastaPrograma = pasta.caminho();
    conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + novoBancoDemo(pasta.caminho()));
    conexao.abrir();
    principal.gancho = &gancho;
    gancho.ProcessaMsg();  // as the main window leaves it when the login shows
}

void Ambiente::executar(const QString& sql) {
    db::Consulta q(conexao);
    q.setSql(sql);
    q.executar();
}

QString Ambiente::valor(const QString& sql) {
    db::Consulta q(conexao);
    q.setSql(sql);
    q.abrir();
    return q.eof() ? QString() : q.campo(0).texto();
}

// A query without rows, or a value that is not a number, gives 0.
int Ambiente::contar(const QString& sql) { return valor(sql).toInt(); }

QString codificada(const QString& senha) { return common::CodificaSenha(senha, QStringLiteral("C")); }

}  // namespace brelmok::teste
