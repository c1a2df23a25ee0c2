#pragma once

#include <QString>

namespace brelmok::db {
class Consulta;
}
namespace brelmok::common {
class TabelaPermissoes;
}

namespace brelmok::adjust {

// The statements of the operator confirmation of the main window. The window
// shows the messages; these only read.
class ConfirmacaoOperador {
public:
    static QString sqlCredenciais();  // Senha joined with Permissao, by :DSNOME and :DSSENHA
    static QString sqlPermissoes();   // the user's Permissao rows, same parameters
    static QString sqlNomes();        // operators' names (ADOQryNome)

    // The Senha row's person code, cut to six characters, when user and
    // encoded password match a Senha row that has at least one Permissao row;
    // std::nullopt-like: 'encontrado' false otherwise. Leaves the query open.
    struct Credenciais {
        bool encontrado = false;
        QString codigoOperador;
    };
    static Credenciais verificarCredenciais(db::Consulta& q, const QString& usuario, const QString& senhaCodificada);

    // Fills the rights table with the user's rows; the query is closed after.
    static void carregarPermissoes(db::Consulta& q, common::TabelaPermissoes& tabela, const QString& usuario,
                                   const QString& senhaCodificada);

    // The name of the person with this code in the names query (opened and
    // closed here); empty when there is none.
    static QString nomeOperador(db::Consulta& ADOQryNome, const QString& codigo);
};

}  // namespace brelmok::adjust
