#pragma once

#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace brelmok::equipe {

// The certificate and key the team count's server presents.
//
// With no configured files, a self-signed EC P-256 certificate is made on
// first use and kept in the data folder as equipe-certificado.pem and
// equipe-chave.pem (the key readable by its owner only); it is reused while
// it is valid and still names the address, and made again otherwise, so a
// workstation that moved to another address needs no manual step.
//
// Configured files (EquipeCertificado, EquipeChave) are used as they are:
// both or neither. Every failure throws std::runtime_error with a Portuguese
// sentence that names the file and never carries the key's content.
struct CertificadoEquipe {
    QList<QSslCertificate> cadeia;  // the server's own first, then any intermediates
    QSslKey chave;

    static CertificadoEquipe obter(const QString& pastaDados, const QHostAddress& endereco,
                                   const QString& arquivoCertificado = {}, const QString& arquivoChave = {});

    // Ready for a TLS server: no client certificates asked, TLS 1.2 or later.
    QSslConfiguration configuracao() const;

    static QString nomeCertificado() { return QStringLiteral("equipe-certificado.pem"); }
    static QString nomeChave() { return QStringLiteral("equipe-chave.pem"); }
};

}  // namespace brelmok::equipe
