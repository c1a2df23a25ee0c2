#pragma once
// A tiny HTTP server on 127.0.0.1 for the fetch tests, in a thread of its own
// so that callers on any thread (the test's included) may block on it.
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <memory>

class ServidorHttp {
public:
    struct Rota {
        QByteArray resposta;  // raw, sent back whole
        bool fechar = true;   // then close the connection (else it stays open)
    };

    // A path without a route gets no answer: the connection stays open, silent.
    explicit ServidorHttp(QMap<QByteArray, Rota> rotas) {
        servidor_ = new QTcpServer;
        servidor_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            servidor_,
            [this, rotas] {
                servidor_->listen(QHostAddress::LocalHost, 0);
                porta_ = servidor_->serverPort();
                QObject::connect(servidor_, &QTcpServer::newConnection, servidor_, [this, rotas] {
                    while (QTcpSocket* s = servidor_->nextPendingConnection()) atender(s, rotas);
                });
            },
            Qt::BlockingQueuedConnection);
    }

    ~ServidorHttp() {
        QMetaObject::invokeMethod(
            servidor_, [this] { delete servidor_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    quint16 porta() const { return porta_; }

private:
    static void atender(QTcpSocket* s, const QMap<QByteArray, Rota>& rotas) {
        auto pedido = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, pedido, rotas] {
            *pedido += s->readAll();
            const qsizetype fim = pedido->indexOf("\r\n\r\n");
            if (fim < 0) return;
            const QByteArray caminho = pedido->left(pedido->indexOf("\r\n")).split(' ').value(1);
            pedido->remove(0, fim + 4);
            const auto it = rotas.find(caminho);
            if (it == rotas.end()) return;
            s->write(it->resposta);
            if (it->fechar) s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    QThread thread_;
    QTcpServer* servidor_ = nullptr;
    quint16 porta_ = 0;
};
