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

private:
    QString operacao_;
    QString texto_;
    QString codigo_;
};

}  // namespace brelmok::db
