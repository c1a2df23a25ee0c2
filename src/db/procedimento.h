#pragma once

#include "consulta.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace brelmok::db {

// A stored procedure with named parameters ("@OPCAO" or "OPCAO") whose rows
// are read like those of a Consulta. On SQL Server it runs the procedure; on
// the SQLite dialect it runs the embedded stand-in of the same name.
class Procedimento {
public:
    Procedimento(Conexao& c, const QString& nome);  // "VOS_ListaProdutosTAVO;1" accepted

    // The call as SQL Server receives it, each parameter by name.
    static QString chamadaSqlServer(const QString& nome);

    Parametro& parametro(const QString& nome);
    void setTempoLimite(int segundos) { consulta_.setTempoLimite(segundos); }
    void abrir();
    void fechar() { consulta_.fechar(); }
    Consulta& resultado() { return consulta_; }

private:
    QString nome_;
    QStringList nomes_;
    QString chamada_;  // the call as SQL Server receives it
    Consulta consulta_;
};

// The stand-in bodies of the stored procedures for SQLite: a statement with
// named parameters ":OPCAO" etc. Returns an empty text for an unknown name.
// 'colacao': the collation descriptions sort by (kColacaoSemAcento where the
// connection has it); empty, SQLite's own.
QString corpoProcedimentoSqlite(const QString& nome, const QString& colacao = {});
// The parameters of a stand-in, in the procedure's order, without "@".
QStringList parametrosProcedimento(const QString& nome);

}  // namespace brelmok::db
