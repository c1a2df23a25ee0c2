#pragma once

#include <QString>

namespace brelmok::db {
class Conexao;
}
namespace brelmok::common {
class TabelaPermissoes;
}

namespace brelmok::access {

// Statements of the login and of the change of password, in the text the
// shared database expects. Each routine below makes its own query objects and
// frees them before returning, so no parameter value (the encoded password
// among them) outlives the call. Database errors (db::ErroBanco) reach the
// caller. User-interface thread.

namespace sql {
inline constexpr char kListaUsuarios[] = "select dsnome from senha WITH (NOLOCK) order by dsnome ";
inline constexpr char kSenhaComPermissao[] =
    "Select * From Senha S WITH (NOLOCK) INNER JOIN Permissao P WITH (NOLOCK) ON S.dsNome = P.dsNome "
    "Where P.dsnome = :DSNOME and S.dsSenha = :DSSENHA ";
inline constexpr char kPermissoesDoUsuario[] =
    "Select * From Permissao WITH (NOLOCK) Where dsnome = :DSNOME and dsSenha = :DSSENHA ";
// The check and the insert are one statement in a write transaction: logins
// of one user at once, on any number of workstations, insert the row once.
// The key-range lock (UPDLOCK, HOLDLOCK) holds "absent" until the commit.
inline constexpr char kIncluiOpcao621[] =
    "insert into permissao(dsNome, dsSenha, nrTag, dsIncluir, dsAlterar,  dsExcluir, dsBaixa, dsVisualizar, "
    "dsSemAcesso, dsImprimir) select :dsNome, :dsSenha, 621,null,null,null,null,'X',null,null "
    "where not exists (select 1 from permissao with (updlock, holdlock) where dsNome = :dsNome and nrTag = 621)";
inline constexpr char kConfereSenhaAtual[] =
    "Select S.dsSenha From Senha S WITH (NOLOCK) Where S.dsnome = :DSNOME and S.dsSenha = :DSSENHA ";
inline constexpr char kTrocaSenha[] =
    "update senha set dsSenha = :dsNovaSenha where dsNome = :dsNome and dsSenha = :dsSenhaAntiga";
// The user's rights are read from the Permissao rows that carry the typed
// password, so they follow the new one; otherwise the next login would load no
// rights and refuse the user.
inline constexpr char kTrocaSenhaPermissoes[] =
    "update permissao set dsSenha = :dsNovaSenha where dsNome = :dsNome and dsSenha = :dsSenhaAntiga";
}  // namespace sql

// Right password in Senha and at least one Permissao row of the user.
bool credenciaisConferem(db::Conexao& conexao, const QString& usuario, const QString& senhaCodificada);

// Clears the table and fills it with the user's Permissao rows that carry this
// encoded password. Returns the number of entries filled.
int carregarPermissoes(db::Conexao& conexao, const QString& usuario, const QString& senhaCodificada,
                       common::TabelaPermissoes& permissoes);

// Option 621 (view) for a user who holds option 25, once. Never for "ADM" (in
// any case) nor on an exempt computer. True when the row was inserted.
bool provisionarOpcao621(db::Conexao& conexao, const common::TabelaPermissoes& permissoes, const QString& usuario,
                         const QString& senhaCodificada, bool computadorExcluido);

// Whether the encoded current password is the user's.
bool senhaAtualConfere(db::Conexao& conexao, const QString& usuario, const QString& senhaAtualCodificada);

// Replaces the user's password in Senha and on the Permissao rows that carry
// the old one, in one transaction: both change or neither does.
void gravarNovaSenha(db::Conexao& conexao, const QString& usuario, const QString& senhaAtualCodificada,
                     const QString& senhaNovaCodificada);

// Strength of a new password, as the change-password dialog rates it.
enum class ForcaSenha { Nenhuma, Fraca, Media, Forte };
ForcaSenha avaliarForcaSenha(const QString& senha);
QString palavraForca(ForcaSenha forca);  // "", "Fraca", "Média", "Forte"

// Overwrites the characters of a text that no one else shares, then empties
// it. A text still shared (with a widget, say) is only emptied: its buffer
// belongs to the other holder too.
void apagarTexto(QString& texto);

}  // namespace brelmok::access
