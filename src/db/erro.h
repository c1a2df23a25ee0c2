#pragma once

#include <QString>
#include <stdexcept>

namespace brelmok::db {

// Every failure of the database layer. The text is the server's (or the
// driver's) own message; it never carries the connection string or a password.
class ErroBanco : public std::runtime_error {
public:
    ErroBanco(QString operacao, QString textoServidor, QString codigoNativo = {});

    const QString& operacao() const { return operacao_; }
    const QString& textoServidor() const { return texto_; }
    const QString& codigoNativo() const { return codigo_; }
    // The message as a window shows it: the server's text.
    QString mensagem() const { return texto_; }
    // A deadlock victim or a lock that was not granted in time (SQL Server
    // 1205 and 1222, SQLite's BUSY and LOCKED): the work was not done and
    // may simply be tried again.
    bool transitoria() const;
    // The link to the server is gone (a restart, a network cut, a failover):
    // the connection must be opened again before anything else runs on it.
    bool conexaoPerdida() const;

private:
    QString operacao_;
    QString texto_;
    QString codigo_;
};

// A password this long or longer is replaced wherever it appears in a
// message; a shorter one only where a key names it (see ocultarSegredos).
inline constexpr int kTamanhoSenhaEmQualquerLugar = 3;

// The text with the secrets of the connection string replaced by "***":
// - the connection string itself;
// - the value after every key that ends in Password or Pwd, written key=value
//   (without regard to case; bare, quoted or in braces), whatever its length:
//   the string's own password when it stands there as a whole token, any
//   other value up to the next ";" or line end;
// - the string's password elsewhere, once it has kTamanhoSenhaEmQualquerLugar
//   characters. A shorter one is an ordinary letter or number of almost any
//   message: masking it there would garble the text and point at the password.
// The string's passwords are the values of its Password and Pwd keys, and any
// value after such a key inside another value (a ";" left out by mistake),
// which a driver may quote back.
QString ocultarSegredos(const QString& texto, const QString& stringConexao);

}  // namespace brelmok::db
