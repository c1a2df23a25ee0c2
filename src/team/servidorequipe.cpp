/*
 * Passes calls from the owner's thread to a worker object that lives in a second thread, and keeps
 * the outcome here so that the getters need no access across threads. Starting, pausing, resuming
 * and ending block until the worker is done, while answers to requests are only queued. The
 * blocking calls rest on one rule: the worker must never wait for this thread, or both would stand
 * still.
 */
#include "team/servidorequipe.h"

#include <sodium.h>

#include <QNetworkInterface>
#include <QThread>
#include <stdexcept>

#include "team/certificadoequipe.h"
#include "team/trabalhadorequipe.h"

namespace brelmok::equipe {

ServidorEquipe::ServidorEquipe(QObject* parent)
    : QObject(parent), linha_(new QThread(this)), trabalhador_(new detalhe::TrabalhadorEquipe(this)) {
    qRegisterMetaType<PedidoEquipe>();
    qRegisterMetaType<RespostaEquipe>();
    // sodium_init() returns 1 when the library was already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) throw std::runtime_error("Não foi possível iniciar a biblioteca de criptografia (libsodium).");
    linha_->setObjectName(QStringLiteral("ContagemEquipe"));
    trabalhador_->moveToThread(linha_);
    linha_->start();
}

ServidorEquipe::~ServidorEquipe() {
    auto* t = trabalhador_;
    // The worker's sockets and timer must be torn down in their own thread, and before quit():
    // without a running event loop this blocking call would never return.
    QMetaObject::invokeMethod(t, [t] { t->desmontar(); }, Qt::BlockingQueuedConnection);
    linha_->quit();
    linha_->wait();
    delete trabalhador_;
}

void ServidorEquipe::iniciar(const ConfiguracaoServidor& pedida) {
    if (iniciado_) encerrar();
    ConfiguracaoServidor c = pedida;
    if (c.endereco.isNull()) c.endereco = enderecoPadrao();
    // Obtained before the worker is touched: if this throws, the server simply stays ended.
    const CertificadoEquipe cert = CertificadoEquipe::obter(c.pastaDados, c.endereco, c.certificado, c.chave);
    const QSslConfiguration tls = cert.configuracao();
    QString erro, token;
    quint16 porta = 0;
    auto* t = trabalhador_;
    // A short wait on the worker, which never waits for this thread: the
    // caller needs to know whether it listens.
    QMetaObject::invokeMethod(
        t,
        [&] {
            try {
                erro = t->iniciar(c, tls, &token, &porta);
            } catch (const std::exception& e) {
                // An exception must not pass through Qt's event loop, so its text crosses over and
                // is thrown again on this side.
                erro = QString::fromUtf8(e.what());
            }
        },
        Qt::BlockingQueuedConnection);
    if (!erro.isEmpty()) throw std::runtime_error(erro.toStdString());
    config_ = c;
    token_ = token;
    porta_ = porta;
    escutando_ = iniciado_ = true;
}

void ServidorEquipe::pausar() {
    if (!escutando_) return;
    auto* t = trabalhador_;
    QMetaObject::invokeMethod(t, [t] { t->pausar(); }, Qt::BlockingQueuedConnection);
    escutando_ = false;
}

void ServidorEquipe::retomar() {
    if (!iniciado_ || escutando_) return;
    QString erro;
    quint16 porta = 0;
    auto* t = trabalhador_;
    QMetaObject::invokeMethod(t, [&] { erro = t->retomar(&porta); }, Qt::BlockingQueuedConnection);
    // The port reported is not stored, because the worker listens again on the one iniciar()
    // obtained and porta_ still holds it.
    if (!erro.isEmpty()) throw std::runtime_error(erro.toStdString());
    escutando_ = true;
}

void ServidorEquipe::encerrar() {
    auto* t = trabalhador_;
    QMetaObject::invokeMethod(t, [t] { t->encerrar(); }, Qt::BlockingQueuedConnection);
    token_.clear();
    escutando_ = iniciado_ = false;
}

QString ServidorEquipe::enderecoPagina() const {
    if (!iniciado_) return {};
    QString host = config_.endereco.toString();
    // A URL needs brackets around an IPv6 address, or its colons would run into the port's.
    if (config_.endereco.protocol() == QAbstractSocket::IPv6Protocol) host = u'[' + host + u']';
    return QStringLiteral("https://%1:%2/?t=%3").arg(host).arg(porta_).arg(token_);
}

void ServidorEquipe::responder(quint64 id, const RespostaEquipe& r) {
    auto* t = trabalhador_;
    // The answer is captured by value, since the caller's object may be gone when the queued call
    // runs.
    QMetaObject::invokeMethod(t, [t, id, r] { t->responder(id, r); }, Qt::QueuedConnection);
}

QHostAddress enderecoPadrao() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) || (f & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback()) return e.ip();
    }
    return QHostAddress(QHostAddress::LocalHost);
}

}  // namespace brelmok::equipe
