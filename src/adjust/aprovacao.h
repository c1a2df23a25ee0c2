#pragma once
// The second user who approves an adjustment over the approval limit: a
// user of Senha whose password is right and who holds the change right of
// option 611 ("X" in dsAlterar), never the one who posts it.

#include <QString>

namespace brelmok::db {
class Conexao;
}

namespace brelmok::adjust {

inline constexpr char kOpcaoAprovacao[] = "611";
inline constexpr int kTentativasAprovacao = 3;

struct Aprovador {
    QString nome;
    qint64 cdPessoa = 0;
};

struct ConferenciaAprovacao {
    enum class Resposta { Aprovado, SenhaIncorreta, SemDireito, ProprioOperador };
    Resposta resposta = Resposta::SenhaIncorreta;
    Aprovador aprovador;  // Aprovado
    QString mensagem() const;  // what the dialog says of a refusal; empty when approved
};

// 'senha' as typed; encoded with the workstation's base as the login does.
// 'operador' (cdPessoa) and 'usuarioLogado' (dsNome) post the adjustment:
// neither may approve it. Database errors (db::ErroBanco) reach the caller.
ConferenciaAprovacao conferirAprovador(db::Conexao& conexao, const QString& usuario, const QString& senha, int baseSenha,
                                       qint64 operador, const QString& usuarioLogado);

}  // namespace brelmok::adjust
