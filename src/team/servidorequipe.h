#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <vector>

class QThread;

namespace brelmok::equipe {

struct ConfiguracaoServidor {
    QHostAddress endereco;
    quint16 porta = 8443;  // 0: any free port (porta() says which)
    QString pastaDados, certificado, chave;
    // How long a request may wait for the workstation's answer before the
    // server answers 503, and how long a connection may stay idle or take to
    // send one request. Only tests shorten them.
    int prazoRespostaMs = 10000;
    int prazoConexaoMs = 15000;
};

struct LeituraPedida {
    qint64 seq = 0;
    bool desfazer = false;
    QString texto;
};

// A valid, authenticated request for the user-interface thread.
struct PedidoEquipe {
    enum class Tipo { Parear, Leituras, Estado } tipo = Tipo::Estado;
    quint64 id = 0;                         // to answer it
    QString dispositivo, nome, endereco;    // nome only for Parear; endereco: the client's IP
    std::vector<LeituraPedida> leituras;    // only for Leituras, already checked
};

// The server adds "chave" to a Parear answer of status 200.
struct RespostaEquipe {
    int status = 200;
    QJsonObject corpo;
};

namespace detalhe {
class TrabalhadorEquipe;
}

// The team count's HTTPS server, seen from the user-interface thread. The
// network side (TLS, HTTP, tokens, limits) runs in a thread of its own; a
// valid request arrives here as pedido() and is answered with responder(),
// whenever the workstation is done with it. Neither thread waits for the
// other on a request.
class ServidorEquipe : public QObject {
    Q_OBJECT
public:
    explicit ServidorEquipe(QObject* parent = nullptr);
    ~ServidorEquipe() override;

    // A new pairing token and no device keys; listens. Throws
    // std::runtime_error with a Portuguese message (port taken, no such
    // address, certificate). A team count already open is ended first.
    void iniciar(const ConfiguracaoServidor&);
    // Stops listening and drops every connection; the tokens and device keys
    // are kept (a network drop: the devices resend what they queued).
    void pausar();
    // Listens again on the same address and port. Throws like iniciar().
    void retomar();
    // Stops; voids the pairing token and every device key.
    void encerrar();

    bool ativo() const { return escutando_; }       // listening now
    bool iniciado() const { return iniciado_; }     // between iniciar() and encerrar(), paused or not
    quint16 porta() const { return porta_; }
    QString enderecoPagina() const;  // https://<address>:<port>/?t=<pairing token>

    // From the user-interface thread, any time later; an id whose
    // connection is gone, or already answered, is ignored.
    void responder(quint64 id, const RespostaEquipe&);

signals:
    void pedido(const brelmok::equipe::PedidoEquipe&);

private:
    friend class detalhe::TrabalhadorEquipe;
    QThread* linha_;
    detalhe::TrabalhadorEquipe* trabalhador_;
    ConfiguracaoServidor config_;
    QString token_;
    quint16 porta_ = 0;
    bool escutando_ = false;
    bool iniciado_ = false;
};

// The first non-loopback IPv4 address of an interface that is up; 127.0.0.1
// when there is none.
QHostAddress enderecoPadrao();

}  // namespace brelmok::equipe

Q_DECLARE_METATYPE(brelmok::equipe::PedidoEquipe)
Q_DECLARE_METATYPE(brelmok::equipe::RespostaEquipe)
