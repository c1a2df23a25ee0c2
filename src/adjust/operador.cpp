/*
 * Checks an operator's name and encoded password, loads that user's rights and finds a person's
 * name from a code. No state is kept here: the caller passes in each query, and the methods set
 * its text and parameters, except for the names query, which must arrive with its statement
 * already set.
 */
#include "adjust/operador.h"

#include "common/tabelapermissoes.h"
#include "db/consulta.h"

namespace brelmok::adjust {

QString ConfirmacaoOperador::sqlCredenciais() {
    // The run of blanks before Where is part of the statement as sent.
    return QStringLiteral(
        "Select * From Senha S WITH (NOLOCK) INNER JOIN Permissao P ON S.dsNome = P.dsNome                            "
        "Where P.dsnome = :DSNOME and S.dsSenha = :DSSENHA ");
}

QString ConfirmacaoOperador::sqlPermissoes() {
    return QStringLiteral("Select * From Permissao WITH (NOLOCK) Where dsnome = :DSNOME and dsSenha = :DSSENHA ");
}

QString ConfirmacaoOperador::sqlNomes() {
    return QStringLiteral("Select nmPessoa,cdPessoa From Pessoa WITH (NOLOCK) Where ser = 'U' Order by nmPessoa ");
}

// The join gives one row for each matching Permissao row, so a user with several rights yields
// several rows; the first is enough, as only the person code is taken.
ConfirmacaoOperador::Credenciais ConfirmacaoOperador::verificarCredenciais(db::Consulta& q, const QString& usuario,
                                                                           const QString& senhaCodificada) {
    q.setSql(sqlCredenciais());
    q.parametro(QStringLiteral("DSNOME")).setTexto(usuario);
    q.parametro(QStringLiteral("DSSENHA")).setTexto(senhaCodificada);
    q.abrir();
    Credenciais c;
    if (q.vazia()) return c;
    q.primeiro();
    c.encontrado = true;
    // Both tables of the join have the column; the Senha row's comes first.
    c.codigoOperador = q.campo(QStringLiteral("cdPessoa")).texto().left(6);
    return c;
}

void ConfirmacaoOperador::carregarPermissoes(db::Consulta& q, common::TabelaPermissoes& tabela, const QString& usuario,
                                             const QString& senhaCodificada) {
    q.setSql(sqlPermissoes());
    q.parametro(QStringLiteral("DSNOME")).setTexto(usuario);
    q.parametro(QStringLiteral("DSSENHA")).setTexto(senhaCodificada);
    q.abrir();
    // The table is filled from the open query, so the close must stay after this call.
    tabela.preencher(q);
    q.fechar();
}

QString ConfirmacaoOperador::nomeOperador(db::Consulta& ADOQryNome, const QString& codigo) {
    ADOQryNome.abrir();
    QString nome;
    // Without a match nome stays empty, and the query is closed either way.
    if (ADOQryNome.localizar(QStringLiteral("cdPessoa"), codigo)) nome = ADOQryNome.campo(QStringLiteral("nmPessoa")).texto();
    ADOQryNome.fechar();
    return nome;
}

}  // namespace brelmok::adjust
