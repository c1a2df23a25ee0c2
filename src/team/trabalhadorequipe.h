#pragma once
// The network side of ServidorEquipe, living in its own thread. Not for use
// outside src/team/.

#include <QElapsedTimer>
#include <QHash>
#include <QHttpServer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <memory>

#include "team/servidorequipe.h"

namespace brelmok::equipe::detalhe {

// Makes each connection's QSslSocket itself, so that the worker sees every
// socket, and watches its bytes, before the HTTP server does; a socket is
// handed on once its handshake is done.
class ServidorTls : public QTcpServer {
    Q_OBJECT
public:
    ServidorTls(const QSslConfiguration& c, QObject* parent) : QTcpServer(parent), config_(c) {}
signals:
    void aceita(QSslSocket* s);  // before the handshake; a receiver may abort it

protected:
    void incomingConnection(qintptr descritor) override;

private:
    QSslConfiguration config_;
};

// Token bucket: 'capacidade' at once, refilled at 'porSegundo'.
struct Balde {
    double fichas = -1;  // < 0: full, not used yet
    qint64 quando = 0;
    // True when a request may go; else 'esperaMs' says when one may.
    bool consumir(double capacidade, double porSegundo, qint64 agora, qint64* esperaMs);
};

class TrabalhadorEquipe : public QObject {
    Q_OBJECT
public:
    explicit TrabalhadorEquipe(ServidorEquipe* fachada);
    ~TrabalhadorEquipe() override;

    // Each returns an empty string or the reason, in Portuguese, why not.
    QString iniciar(const ConfiguracaoServidor& c, const QSslConfiguration& tls, QString* token, quint16* porta);
    QString retomar(quint16* porta);
    void pausar();
    void encerrar();
    void responder(quint64 id, const RespostaEquipe& r);
    void desmontar();  // before the thread ends: nothing of the network is left

    static constexpr int kMaxConexoes = 64;
    static constexpr qint64 kMaxCabecalho = 8 * 1024;
    static constexpr qint64 kMaxCorpo = 16 * 1024;

private:
    struct Conexao {
        QPointer<QSslSocket> socket;
        QString endereco;
        qint64 aceitaEm = 0;
        qint64 ultimaAtividade = 0;  // the last answer, or the connection
        qint64 ultimoByte = 0;
        qint64 inicioPedido = -1;    // the first byte of a request not yet whole
        enum class Fase { Cabecalho, Corpo, Recusada } fase = Fase::Cabecalho;
        QByteArray cabecalho;
        qint64 corpoRestante = 0;
        bool aguardando = false;     // forwarded, the answer not yet written
    };
    struct Pendente {
        QPointer<QSslSocket> socket;
        PedidoEquipe::Tipo tipo;
        QString dispositivo, nome, endereco;
        QByteArray chaveNova;
        qint64 prazo = 0;
    };

    QString escutar(quint16* porta);
    void fecharTudo();
    void aoAceitar(QSslSocket* s);
    void aoChegarBytes(QSslSocket* s);
    void varrer();
    bool abrirEspaco();

    // The HTTP side, called by QHttpServer with a whole request.
    void pagina(const QHttpServerRequest& r, QSslSocket* s);
    void parear(const QHttpServerRequest& r, QSslSocket* s);
    void leituras(const QHttpServerRequest& r, QSslSocket* s);
    void estado(const QHttpServerRequest& r, QSslSocket* s);

    QString dispositivoDaChave(const QHttpServerRequest& r) const;
    bool limiteDoDispositivo(const QString& dispositivo, QSslSocket* s);
    // The device whose key the request carries, within its rate; empty (and
    // the request refused) otherwise.
    QString dispositivoAutorizado(const QHttpServerRequest& r, QSslSocket* s, const QString& pedido);
    // The device the request names is the key's; refused (401) otherwise.
    bool chaveDeste(QSslSocket* s, const QString& dispositivo, const QString& declarado);
    void encaminhar(QSslSocket* s, PedidoEquipe p, QByteArray chaveNova = {});

    void escrever(QSslSocket* s, int status, const QByteArray& tipo, const QByteArray& corpo,
                  const QList<std::pair<QByteArray, QByteArray>>& extras = {}, bool fechar = false);
    void recusar(QSslSocket* s, int status, const QString& motivo, const QString& registro = {},
                 const QList<std::pair<QByteArray, QByteArray>>& extras = {});
    // Refuses before the HTTP parser has seen the request: the HTTP server
    // lets go of the socket and the rest of what the client sends is
    // discarded as it arrives.
    void recusarNaEntrada(QSslSocket* s, int status, const QString& motivo);

    qint64 agora() const { return relogio_.elapsed(); }

    ServidorEquipe* fachada_;
    std::unique_ptr<QHttpServer> http_;
    QPointer<ServidorTls> tls_;
    QSslConfiguration configTls_;
    ConfiguracaoServidor config_;
    QTimer varredura_{this};  // a child, so that it moves to the worker's thread with it
    QElapsedTimer relogio_;

    QByteArray tokenPareamento_;                 // hex; empty when no team count is open
    QHash<QString, QByteArray> chaves_;          // device id -> device key (hex)
    QHash<QString, Balde> baldesDispositivo_;
    QHash<QString, Balde> baldesPareamento_;      // per address
    QHash<QSslSocket*, Conexao> conexoes_;
    QHash<quint64, Pendente> pendentes_;
    quint64 proximoId_ = 1;
    quint16 portaEfetiva_ = 0;
};

}  // namespace brelmok::equipe::detalhe
