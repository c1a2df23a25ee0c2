#pragma once
// What the tests of the team count's server talk to it with: a browser-like
// client (QNetworkAccessManager) and a raw TLS connection for what no
// browser sends. Both trust the server's own certificate and nothing else.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <functional>
#include <memory>

namespace brelmok::equipe::teste {

// Runs the event loop until 'cond' holds; false, with a failure naming
// 'oque', when 'ms' pass first.
inline bool esperar(const std::function<bool()>& cond, int ms, const char* oque) {
    QDeadlineTimer prazo(ms);
    while (!cond()) {
        if (prazo.hasExpired()) {
            // ADD_FAILURE marks the test as failed but doesn't stop it, so a caller that can't go
            // on must check the result.
            ADD_FAILURE() << "esperou " << ms << " ms por: " << oque;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Resident memory of this process, in KiB.
inline qint64 memoriaResidenteKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // A line "VmRSS:   51200 kB" loses its six-character label and the blanks, and the first word
    // left gives 51200. Without such a line the result is -1.
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

inline QSslConfiguration confiandoEm(const QSslCertificate& ca) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    // This replaces the system's authorities instead of adding to them. VerifyPeer also checks the
    // host name, so the certificate has to cover 127.0.0.1.
    c.setCaCertificates({ca});
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return c;
}

struct Resposta {
    int status = 0;  // 0: no HTTP answer (the connection failed)
    QByteArray corpo;
    QJsonObject json;
    // Also set for HTTP errors: a 404 gives ContentNotFoundError with status 404, so it is status
    // that tells an answer from a failed connection.
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
    QList<QNetworkReply::RawHeaderPair> cabecalhos;
    QByteArray cabecalho(const QByteArray& nome) const {
        for (const auto& [n, v] : cabecalhos)
            if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
};

class Cliente {
public:
    Cliente(const QSslCertificate& ca, quint16 porta) : conf_(confiandoEm(ca)), porta_(porta) {}

    QNetworkReply* enviar(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo = {},
                          const QList<std::pair<QByteArray, QByteArray>>& cabecalhos = {}) {
        // The path goes in last, so that an escape such as %20 in it isn't taken for a placeholder
        // by a later arg().
        QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(porta_).arg(caminho)));
        r.setSslConfiguration(conf_);
        if (!corpo.isEmpty()) r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto& [n, v] : cabecalhos) r.setRawHeader(n, v);
        return nam_.sendCustomRequest(r, metodo, corpo);
    }

    // Call it once per reply, after it finished: readAll() empties the body, and the reply is
    // deleted when control is back in the event loop.
    static Resposta ler(QNetworkReply* rep) {
        Resposta r;
        r.status = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.corpo = rep->readAll();
        r.json = QJsonDocument::fromJson(r.corpo).object();
        r.erro = rep->error();
        r.cabecalhos = rep->rawHeaderPairs();
        rep->deleteLater();
        return r;
    }

    Resposta pedir(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo = {},
                   const QList<std::pair<QByteArray, QByteArray>>& cabecalhos = {}) {
        QNetworkReply* rep = enviar(metodo, caminho, corpo, cabecalhos);
        // A time-out is recorded as a failure by esperar(); ler() still runs, to free the reply,
        // and gives status 0 if no header had come.
        esperar([rep] { return rep->isFinished(); }, 15000, "a resposta do servidor");
        return ler(rep);
    }

    QNetworkAccessManager& nam() { return nam_; }

private:
    QNetworkAccessManager nam_;
    QSslConfiguration conf_;
    quint16 porta_;
};

// One TLS connection written to by hand.
class ConexaoCrua {
public:
    ConexaoCrua(const QSslCertificate& ca, quint16 porta) {
        s_.setSslConfiguration(confiandoEm(ca));
        QObject::connect(&s_, &QIODevice::readyRead, [this] { recebido_ += s_.readAll(); });
        s_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), porta);
    }
    bool cifrada(int ms = 10000) {
        // A refused handshake ends in UnconnectedState, so the wait stops there instead of using
        // up 'ms'; the second isEncrypted() tells the two outcomes apart.
        return esperar([this] { return s_.isEncrypted() || s_.state() == QAbstractSocket::UnconnectedState; }, ms,
                       "o handshake TLS") &&
               s_.isEncrypted();
    }
    void escrever(const QByteArray& b) { s_.write(b); }
    // Plain bytes not yet encrypted plus encrypted ones not yet handed to the system; it stays
    // above 0 while the peer doesn't read enough.
    qint64 aEnviar() const { return s_.bytesToWrite() + s_.encryptedBytesToWrite(); }
    bool conectada() const { return s_.state() == QAbstractSocket::ConnectedState; }
    const QByteArray& recebido() const { return recebido_; }
    int status() const {
        // "HTTP/1.1 " has nine characters, so "HTTP/1.1 413 ..." gives 413. recebido_ is never
        // cleared, so with several answers this remains the first one's status.
        return recebido_.startsWith("HTTP/1.1 ") ? recebido_.mid(9, 3).toInt() : 0;
    }
    QSslSocket& socket() { return s_; }

private:
    QSslSocket s_;
    QByteArray recebido_;
};

}  // namespace brelmok::equipe::teste
