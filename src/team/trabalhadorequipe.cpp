/*
 * Accepts TLS connections, checks the HTTP requests on them and matches the workstation's later
 * answers to the sockets that asked. A socket enters through incomingConnection() and aoAceitar();
 * its bytes pass aoChegarBytes() before the HTTP parser reads them. A route handler then validates
 * the request, encaminhar() parks it in pendentes_ and signals the facade, and responder(), or
 * varrer() after the deadline, writes the answer. conexoes_ holds the state of each connection,
 * and its aguardando flag keeps a connection to one request at a time. The work stays in the
 * worker's thread, so the shared maps have no locks.
 */
#include "team/trabalhadorequipe.h"

#include <sodium.h>

#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

namespace brelmok::equipe::detalhe {

namespace {

using Cabecalhos = QList<std::pair<QByteArray, QByteArray>>;

// Sixteen random bytes become 32 hexadecimal digits, which need no escaping in a URL, a header or
// JSON. Both the pairing token and the device keys come from here.
QByteArray tokenAleatorio() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

// Constant time, so that the answer's timing tells nothing of how much of a
// guessed token was right.
bool tokenConfere(const QByteArray& dado, const QByteArray& esperado) {
    // An empty expected token matches nothing, so no request gets in while no team count is open.
    // The lengths must agree first because sodium_memcmp() reads the same number of bytes from
    // both sides.
    if (esperado.isEmpty() || dado.size() != esperado.size()) return false;
    return sodium_memcmp(dado.constData(), esperado.constData(), size_t(esperado.size())) == 0;
}

// The seven characters are the scheme name and its space, compared without regard to case. A
// missing or different scheme gives an empty array, which tokenConfere() then refuses.
QByteArray portador(const QHttpServerRequest& r) {
    const QByteArray a = r.value(QByteArrayLiteral("authorization")).trimmed();
    if (a.size() < 7 || qstrnicmp(a.constData(), "bearer ", 7) != 0) return {};
    return a.mid(7).trimmed();
}

// An IPv4 client may show up as an IPv4-mapped IPv6 address, depending on the listener. Reducing
// both forms to one text keeps the log and the pairing limit, which is keyed by this text,
// consistent.
QString textoDoEndereco(const QHostAddress& a) {
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : a.toString();
}

QByteArray frase(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        // responder() lets through any status from 200 to 599, so a number without an entry still
        // needs some phrase for the status line.
        default: return "Status";
    }
}

QByteArray tipoPorExtensao(const QString& nome) {
    const QString ext = QFileInfo(nome).suffix().toLower();
    if (ext == u"html" || ext == u"htm") return "text/html; charset=utf-8";
    if (ext == u"js" || ext == u"mjs") return "text/javascript; charset=utf-8";
    if (ext == u"css") return "text/css; charset=utf-8";
    if (ext == u"json" || ext == u"map") return "application/json";
    if (ext == u"webmanifest") return "application/manifest+json";
    if (ext == u"svg") return "image/svg+xml";
    if (ext == u"png") return "image/png";
    if (ext == u"ico") return "image/x-icon";
    if (ext == u"wasm") return "application/wasm";
    if (ext == u"woff2") return "font/woff2";
    if (ext == u"mp3") return "audio/mpeg";
    if (ext == u"txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool dispositivoValido(const QString& d) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
    return re.match(d).hasMatch();
}

// Counts Unicode code points and not UTF-16 units: an emoji stored as a surrogate pair counts as
// 1, not 2.
qsizetype caracteres(const QString& s) { return s.toUcs4().size(); }

// Expects a name already trimmed, as parear() passes it; otherwise a name of blanks alone would be
// accepted. Looking at single UTF-16 units is enough here, since control characters are never
// surrogate pairs.
bool nomeValido(const QString& nome) {
    const qsizetype n = caracteres(nome);
    if (n < 1 || n > 60) return false;
    for (const QChar ch : nome)
        if (ch.category() == QChar::Other_Control) return false;
    return true;
}

constexpr double kMaiorSeq = 9007199254740991.0;  // the largest integer a page's number holds exactly

// The checked entries of /api/leituras, or the reason they are refused.
QString lerLeituras(const QJsonValue& v, std::vector<LeituraPedida>* saida) {
    if (!v.isArray()) return QStringLiteral("Falta a lista \"leituras\".");
    const QJsonArray lista = v.toArray();
    if (lista.isEmpty() || lista.size() > 100) return QStringLiteral("Envie de 1 a 100 leituras por pedido.");
    qint64 anterior = 0;
    for (const QJsonValue& e : lista) {
        if (!e.isObject()) return QStringLiteral("Cada leitura deve ser um objeto.");
        const QJsonObject o = e.toObject();
        const QJsonValue seq = o.value(u"seq");
        // A value that is not a number becomes -1 and fails the range check. The upper limit keeps
        // the later cast to qint64 exact, and the floor test refuses fractions such as 1.5.
        const double d = seq.toDouble(-1);
        if (!seq.isDouble() || d < 1 || d > kMaiorSeq || std::floor(d) != d)
            return QStringLiteral("Número de sequência inválido: deve ser um inteiro a partir de 1.");
        LeituraPedida l;
        l.seq = qint64(d);
        // Strictly ascending within one request: 5, 7, 9 pass, while 5, 5 is refused. Gaps are
        // allowed, and nothing is compared with earlier requests here.
        if (l.seq <= anterior) return QStringLiteral("As leituras devem vir em ordem crescente de sequência.");
        anterior = l.seq;
        const QJsonValue acao = o.value(u"acao");
        // An entry without "acao" is a reading; a null or any other value is not taken as the
        // default and ends in the refusal below.
        if (acao.isUndefined() || acao == QJsonValue(QStringLiteral("ler"))) {
            const QJsonValue texto = o.value(u"texto");
            const qsizetype n = texto.isString() ? caracteres(texto.toString()) : 0;
            if (n < 1 || n > 64) return QStringLiteral("Cada leitura precisa de um texto de 1 a 64 caracteres.");
            l.texto = texto.toString();
        } else if (acao == QJsonValue(QStringLiteral("desfazer"))) {
            l.desfazer = true;
        } else {
            return QStringLiteral("Ação desconhecida: use \"ler\" ou \"desfazer\".");
        }
        // Entries before a bad one are already in the output when the error returns, so the caller
        // must drop the whole list on any error text.
        saida->push_back(std::move(l));
    }
    return {};
}

// The Content-Length of a header section, -1 when it has none that can be
// trusted (several, not a number, or a body in chunks).
qint64 tamanhoDoCorpo(const QByteArray& cabecalho, bool* valido) {
    *valido = true;
    // Stays 0 without a Content-Length line, which means a request with no body. Refusal is
    // reported through *valido, and the returned number must not be used when that is false.
    qint64 tamanho = 0;
    bool visto = false;
    for (const QByteArray& linha : cabecalho.split('\n')) {
        const qsizetype dois = linha.indexOf(':');
        // Skips lines without a name before a colon, among them an ordinary request line such as
        // "GET /api/estado HTTP/1.1".
        if (dois <= 0) continue;
        const QByteArray nome = linha.left(dois).trimmed().toLower();
        const QByteArray valor = linha.mid(dois + 1).trimmed();
        if (nome == "transfer-encoding") {
            *valido = false;
        } else if (nome == "content-length") {
            bool ok = false;
            // Eighteen digits always fit in a qint64; longer values leave ok false and are
            // refused. A repeated header passes only if it gives the same number again.
            const qint64 n = valor.size() <= 18 ? valor.toLongLong(&ok) : -1;
            if (!ok || n < 0 || (visto && n != tamanho)) *valido = false;
            tamanho = n;
            visto = true;
        }
    }
    return tamanho;
}

}  // namespace

// The socket is announced before its handshake, so that the worker can count it, time it and turn
// it away without spending any TLS work. It becomes pending, and so reaches the HTTP server, only
// once it is encrypted.
void ServidorTls::incomingConnection(qintptr descritor) {
    auto* s = new QSslSocket(this);
    if (!s->setSocketDescriptor(descritor)) {
        delete s;
        return;
    }
    s->setSslConfiguration(config_);
    // Bounds what one read takes in: a request allowed is at most 24 KiB.
    s->setReadBufferSize(64 * 1024);
    connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
    emit aceita(s);
    // aoAceitar() may have aborted the socket while the signal ran. The object still exists at
    // this point because deleteLater() waits for the event loop.
    if (s->state() != QAbstractSocket::ConnectedState) return;
    connect(s, &QSslSocket::encrypted, this, [this, s] { addPendingConnection(s); });
    s->startServerEncryption();
}

// A token bucket: each accepted call takes one token, and tokens flow back with time up to the
// capacity. At 20 per second, half a token left means a wait of 0.5 * 1000 / 20 = 25 ms. A refused
// call takes nothing, and the wait is written only then.
bool Balde::consumir(double capacidade, double porSegundo, qint64 agora, qint64* esperaMs) {
    // A negative count marks a bucket not used yet, which starts full.
    if (fichas < 0) {
        fichas = capacidade;
        quando = agora;
    }
    fichas = std::min(capacidade, fichas + double(agora - quando) * porSegundo / 1000.0);
    quando = agora;
    if (fichas >= 1) {
        fichas -= 1;
        return true;
    }
    *esperaMs = qint64(std::ceil((1 - fichas) * 1000.0 / porSegundo));
    return false;
}

TrabalhadorEquipe::TrabalhadorEquipe(ServidorEquipe* fachada) : fachada_(fachada) {
    relogio_.start();
    connect(&varredura_, &QTimer::timeout, this, &TrabalhadorEquipe::varrer);
}

TrabalhadorEquipe::~TrabalhadorEquipe() = default;

// The previous count's connections, token and keys go before the attempt to listen, so they are
// void even if it fails. The new token is made only after listening works; until then it stays
// empty, which retomar() reads as not open.
QString TrabalhadorEquipe::iniciar(const ConfiguracaoServidor& c, const QSslConfiguration& tls, QString* token,
                                   quint16* porta) {
    fecharTudo();
    config_ = c;
    configTls_ = tls;
    tokenPareamento_.clear();
    chaves_.clear();
    baldesDispositivo_.clear();
    baldesPareamento_.clear();
    portaEfetiva_ = c.porta;
    const QString erro = escutar(porta);
    if (!erro.isEmpty()) return erro;
    // With port 0 the system picks one. Keeping the real number lets retomar() listen there again,
    // so that the page address already handed out still holds.
    portaEfetiva_ = *porta;
    tokenPareamento_ = tokenAleatorio();
    *token = QString::fromLatin1(tokenPareamento_);
    return {};
}

QString TrabalhadorEquipe::retomar(quint16* porta) {
    if (tokenPareamento_.isEmpty()) return QStringLiteral("A Contagem em Equipe não está aberta.");
    // Already listening counts as success, and no second listener is made.
    if (tls_) {
        *porta = portaEfetiva_;
        return {};
    }
    return escutar(porta);
}

void TrabalhadorEquipe::pausar() { fecharTudo(); }

// Goes further than pausar(): without the token and the keys, every device has to pair again.
// Since the pending requests are dropped too, an answer that arrives later finds no id and is
// ignored.
void TrabalhadorEquipe::encerrar() {
    fecharTudo();
    sodium_memzero(tokenPareamento_.data(), size_t(tokenPareamento_.size()));
    tokenPareamento_.clear();
    chaves_.clear();
    baldesDispositivo_.clear();
    baldesPareamento_.clear();
}

// The HTTP server was created in the worker's thread and has to be destroyed there, so the facade
// calls this while that thread still runs.
void TrabalhadorEquipe::desmontar() {
    encerrar();
    http_.reset();
}

// Builds the HTTP server and its routes once and keeps them through pauses, while the listener is
// new each time. On failure it returns the message for the user and leaves *porta and tls_ alone.
QString TrabalhadorEquipe::escutar(quint16* porta) {
    if (!http_) {
        http_ = std::make_unique<QHttpServer>();
        // The handlers take only the socket from the responder and write to it through escrever(),
        // because the answer may come long after the handler has returned.
        auto soquete = [](QHttpServerResponder& r) { return qobject_cast<QSslSocket*>(r.socket()); };
        http_->route(QStringLiteral("/api/parear"), [this, soquete](const QHttpServerRequest& r, QHttpServerResponder&& resp) {
            parear(r, soquete(resp));
        });
        http_->route(QStringLiteral("/api/leituras"), [this, soquete](const QHttpServerRequest& r, QHttpServerResponder&& resp) {
            leituras(r, soquete(resp));
        });
        http_->route(QStringLiteral("/api/estado"), [this, soquete](const QHttpServerRequest& r, QHttpServerResponder&& resp) {
            estado(r, soquete(resp));
        });
        http_->setMissingHandler([this, soquete](const QHttpServerRequest& r, QHttpServerResponder&& resp) {
            pagina(r, soquete(resp));
        });
    }
    auto* t = new ServidorTls(configTls_, nullptr);
    connect(t, &ServidorTls::aceita, this, &TrabalhadorEquipe::aoAceitar);
    const QString host = config_.endereco.toString();
    if (!t->listen(config_.endereco, portaEfetiva_)) {
        QString msg;
        switch (t->serverError()) {
            case QAbstractSocket::AddressInUseError:
                msg = QStringLiteral("A porta %1 já está em uso por outro programa neste computador. "
                                     "Feche-o ou escolha outra porta em EquipePorta (Vostrel.ini).")
                          .arg(portaEfetiva_);
                break;
            case QAbstractSocket::SocketAddressNotAvailableError:
                msg = QStringLiteral("O endereço %1 não pertence a este computador. "
                                     "Confira EquipeEndereco (Vostrel.ini) e a conexão de rede.")
                          .arg(host);
                break;
            case QAbstractSocket::SocketAccessError:
                msg = QStringLiteral("Sem permissão para usar a porta %1; escolha uma porta acima de 1024 "
                                     "em EquipePorta (Vostrel.ini).")
                          .arg(portaEfetiva_);
                break;
            default:
                msg = QStringLiteral("Não foi possível abrir a Contagem em Equipe em %1, porta %2: %3")
                          .arg(host)
                          .arg(portaEfetiva_)
                          .arg(t->errorString());
        }
        // Nothing owns the listener before bind(), so it is deleted here, once its error text has
        // been read.
        delete t;
        return msg;
    }
    http_->bind(t);
    tls_ = t;
    *porta = t->serverPort();
    // Sweeps ten times per connection limit, kept between 20 and 1000 ms: 15000 ms would give 1500
    // and becomes 1000. A deadline can therefore be overrun by about one interval.
    varredura_.start(qBound(20, config_.prazoConexaoMs / 10, 1000));
    return {};
}

// Leaves the token and the keys alone, which is what lets pausar() be followed by retomar().
// Deleting the sockets can run the handlers that remove entries from conexoes_, so the map is
// cleared only afterwards. With no listener the delete does nothing.
void TrabalhadorEquipe::fecharTudo() {
    varredura_.stop();
    pendentes_.clear();
    // The sockets are the listener's children: they go with it, and with
    // them what the HTTP server kept of each.
    delete tls_.data();
    conexoes_.clear();
}

// Called from within incomingConnection(), before the handshake, so an abort here also keeps TLS
// from starting.
void TrabalhadorEquipe::aoAceitar(QSslSocket* s) {
    const QString endereco = textoDoEndereco(s->peerAddress());
    if (conexoes_.size() >= kMaxConexoes && !abrirEspaco()) {
        qWarning().noquote() << QStringLiteral("Contagem em Equipe: conexão de %1 recusada: %2 conexões aguardam resposta.")
                                    .arg(endereco)
                                    .arg(conexoes_.size());
        s->abort();
        return;
    }
    Conexao c;
    c.socket = s;
    c.endereco = endereco;
    // The clocks start at acceptance, so a client that connects and sends nothing still runs into
    // the limits in varrer().
    c.aceitaEm = c.ultimaAtividade = c.ultimoByte = agora();
    conexoes_.insert(s, c);
    // Connected before the HTTP server's own: it sees each byte first.
    connect(s, &QIODevice::readyRead, this, [this, s] { aoChegarBytes(s); });
    connect(s, &QAbstractSocket::disconnected, this, [this, s] { conexoes_.remove(s); });
    // Covers a socket destroyed without a disconnect. The pointer serves only as a key here, and
    // removing an entry already gone does nothing.
    connect(s, &QObject::destroyed, this, [this, s] { conexoes_.remove(s); });
}

// At most 64 connections: the one idle longest gives way to a new one, then
// one still in its handshake, then the slowest sender. One waiting for the
// workstation's answer never does.
bool TrabalhadorEquipe::abrirEspaco() {
    QSslSocket* vitima = nullptr;
    // The lowest class loses its place, and within a class the oldest time. An idle connection (1)
    // goes before one in its handshake (2) even if the latter is older; of two idle since 3000 and
    // 5000, the first goes. The starting 99 is above every class, so the first candidate is always
    // taken.
    int melhor = 99;
    qint64 desde = 0;
    for (auto it = conexoes_.begin(); it != conexoes_.end(); ++it) {
        const Conexao& c = it.value();
        if (!c.socket || c.aguardando) continue;
        int classe;
        qint64 t;
        // A connection already refused goes before all others, since no further request is read
        // from it.
        if (c.fase == Conexao::Fase::Recusada) {
            classe = 0, t = c.ultimoByte;
        } else if (!c.socket->isEncrypted()) {
            classe = 2, t = c.aceitaEm;
        } else if (c.inicioPedido < 0) {
            classe = 1, t = c.ultimaAtividade;
        } else {
            classe = 3, t = c.inicioPedido;
        }
        if (classe < melhor || (classe == melhor && t < desde)) {
            melhor = classe;
            desde = t;
            vitima = it.key();
        }
    }
    if (!vitima) return false;
    qWarning().noquote() << QStringLiteral("Contagem em Equipe: %1 conexões; a de %2 parada há mais tempo foi fechada.")
                                .arg(conexoes_.size())
                                .arg(conexoes_.value(vitima).endereco);
    // abort() emits disconnected, whose handler removes the entry. That is why it comes after the
    // loop and after the log line that still reads the address; the remove() below then finds
    // nothing.
    vitima->abort();
    conexoes_.remove(vitima);
    return true;
}

// Runs for each arrival ahead of the HTTP parser and tracks where a request's header and body end,
// keeping its place in the Conexao between calls. c refers to an entry of conexoes_ that abort()
// removes, so it must not be used after one.
void TrabalhadorEquipe::aoChegarBytes(QSslSocket* s) {
    auto it = conexoes_.find(s);
    if (it == conexoes_.end()) return;
    Conexao& c = it.value();
    c.ultimoByte = agora();
    if (c.fase == Conexao::Fase::Recusada) {
        // What still comes after a refusal is thrown away, or it would fill the read buffer. The
        // time noted above tells varrer() that the client is still sending.
        s->skip(s->bytesAvailable());
        return;
    }
    const qint64 n = s->bytesAvailable();
    if (n <= 0 || !s->isEncrypted()) return;
    if (c.aguardando) {
        // One request at a time: the answers would not know their order.
        qWarning().noquote() << QStringLiteral("Contagem em Equipe: conexão de %1 fechada: novo pedido antes da resposta.")
                                    .arg(c.endereco);
        // The parser's slot is next in line for this same signal; detaching it keeps the second
        // request from being handled.
        QObject::disconnect(s, &QIODevice::readyRead, http_.get(), nullptr);
        s->abort();
        return;
    }
    // Follows the request's framing on a copy of what the HTTP parser is
    // about to read, so that an oversized one never reaches it.
    const QByteArray novos = s->peek(n);
    qsizetype i = 0;
    while (i < novos.size()) {
        bool completo = false;
        if (c.fase == Conexao::Fase::Cabecalho) {
            if (c.inicioPedido < 0) {
                // Blank lines between requests are allowed and ignored.
                while (i < novos.size() && (novos[i] == '\r' || novos[i] == '\n') && c.cabecalho.isEmpty()) ++i;
                // Blank lines alone do not start a request, so the clock for slow requests is not
                // running yet.
                if (i == novos.size()) break;
                c.inicioPedido = agora();
            }
            const qsizetype antes = c.cabecalho.size();
            // Keeps at most four bytes more than the limit, enough to see that it was passed, so a
            // header without an end cannot grow in memory.
            c.cabecalho.append(novos.constData() + i, std::min<qsizetype>(novos.size() - i, kMaxCabecalho + 4 - antes));
            // Starts three bytes back because the blank line may be split between reads. With 100
            // bytes held, ending in "\r\n\r", and "\n" arriving, the search from 97 finds it at
            // 97, and i moves on by 97 + 4 - 100 = 1, the part of the header that belongs to this
            // read.
            const qsizetype fim = c.cabecalho.indexOf("\r\n\r\n", std::max<qsizetype>(0, antes - 3));
            if (fim < 0 || fim + 4 > kMaxCabecalho) {
                if (c.cabecalho.size() > kMaxCabecalho || fim >= 0) {
                    recusarNaEntrada(s, 413, QStringLiteral("O cabeçalho do pedido passa de 8 KiB."));
                    return;
                }
                // The header is not complete yet; what was kept waits for the next read.
                break;
            }
            i += fim + 4 - antes;
            bool valido = false;
            const qint64 corpo = tamanhoDoCorpo(c.cabecalho.left(fim), &valido);
            c.cabecalho.clear();
            if (!valido) {
                recusarNaEntrada(s, 400, QStringLiteral("O corpo do pedido precisa de um Content-Length válido."));
                return;
            }
            // Decided from the declared length alone, before the body has to arrive.
            if (corpo > kMaxCorpo) {
                recusarNaEntrada(s, 413, QStringLiteral("O corpo do pedido passa de 16 KiB."));
                return;
            }
            c.corpoRestante = corpo;
            if (corpo > 0)
                c.fase = Conexao::Fase::Corpo;
            else
                completo = true;
        } else {
            // The body is counted, not stored: with 100 bytes to come and 40 here, 60 remain and
            // the phase stays the same for the next read.
            const qint64 parte = std::min<qint64>(c.corpoRestante, novos.size() - i);
            c.corpoRestante -= parte;
            i += parte;
            if (c.corpoRestante == 0) {
                c.fase = Conexao::Fase::Cabecalho;
                completo = true;
            }
        }
        if (completo) {
            c.inicioPedido = -1;
            // Line ends after a complete request are tolerated, but any other byte is a second
            // request sent ahead. Refusing at this point stops the first one too, since the parser
            // has not read this arrival yet.
            qsizetype j = i;
            while (j < novos.size() && (novos[j] == '\r' || novos[j] == '\n')) ++j;
            if (j < novos.size()) {
                recusarNaEntrada(s, 400, QStringLiteral("Envie um pedido de cada vez, esperando a resposta."));
                return;
            }
        }
    }
}

void TrabalhadorEquipe::varrer() {
    const qint64 t = agora();
    // The ids are gathered first because take() changes the map, which would upset the iterator.
    QList<quint64> vencidos;
    for (auto it = pendentes_.cbegin(); it != pendentes_.cend(); ++it)
        if (t >= it->prazo) vencidos.push_back(it.key());
    for (quint64 id : vencidos) {
        // Taken out before the 503 is written, so a late responder() for this id finds nothing and
        // no second answer goes out.
        const Pendente p = pendentes_.take(id);
        if (p.socket && p.socket->state() == QAbstractSocket::ConnectedState)
            recusar(p.socket, 503, QStringLiteral("A estação não respondeu a tempo; tente de novo."));
    }

    const qint64 prazo = config_.prazoConexaoMs;
    // Closing a socket can remove its entry from conexoes_, so the loop only collects. The
    // QPointers turn null if closing one socket destroys another in the list.
    QList<QPointer<QSslSocket>> abortar, fechar;
    for (auto it = conexoes_.begin(); it != conexoes_.end(); ++it) {
        Conexao& c = it.value();
        QSslSocket* s = c.socket;
        if (!s) continue;
        if (!s->isEncrypted()) {
            if (t - c.aceitaEm > prazo) abortar.push_back(s);
        } else if (c.aguardando) {
            // The workstation's delay is not the client's fault; this wait is bounded by the
            // deadline in pendentes_.
            continue;
        } else if (c.fase == Conexao::Fase::Recusada) {
            // The refusal is written; the rest of the request is not wanted.
            if (t - c.ultimaAtividade > prazo)
                abortar.push_back(s);
            else if (s->bytesToWrite() == 0 && s->encryptedBytesToWrite() == 0 && t - c.ultimoByte >= 300)
                fechar.push_back(s);
        } else if (c.inicioPedido >= 0 && t - c.inicioPedido > prazo) {
            qWarning().noquote() << QStringLiteral("Contagem em Equipe: conexão de %1 fechada: pedido lento demais.")
                                        .arg(c.endereco);
            abortar.push_back(s);
        } else if (c.inicioPedido < 0 && t - c.ultimaAtividade > prazo) {
            // An idle connection is closed in an orderly way, whereas stuck or slow ones are
            // aborted without waiting for the other side.
            fechar.push_back(s);
        }
    }
    for (const QPointer<QSslSocket>& s : abortar)
        if (s) s->abort();
    for (const QPointer<QSslSocket>& s : fechar)
        if (s) s->disconnectFromHost();

    // Full buckets are the same as none.
    for (auto* baldes : {&baldesDispositivo_, &baldesPareamento_})
        for (auto it = baldes->begin(); it != baldes->end();)
            it = t - it->quando > 60000 ? baldes->erase(it) : std::next(it);
}

// Writes the whole response straight to the socket, and does nothing if that is null or no longer
// connected. Content-Length counts bytes, not characters, which lets the client find the end of
// the answer and reuse the connection.
void TrabalhadorEquipe::escrever(QSslSocket* s, int status, const QByteArray& tipo, const QByteArray& corpo,
                                 const Cabecalhos& extras, bool fechar) {
    if (!s || s->state() != QAbstractSocket::ConnectedState) return;
    QByteArray h;
    h.reserve(256 + corpo.size());
    h += "HTTP/1.1 " + QByteArray::number(status) + ' ' + frase(status) + "\r\n";
    h += "Content-Type: " + tipo + "\r\n";
    h += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    h += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    // Names and values go in unescaped, so callers must pass text without line breaks.
    for (const auto& [nome, valor] : extras) h += nome + ": " + valor + "\r\n";
    if (fechar) h += "Connection: close\r\n";
    h += "\r\n";
    h += corpo;
    s->write(h);
    auto it = conexoes_.find(s);
    if (it != conexoes_.end()) {
        it->ultimaAtividade = agora();
        // Opens the connection to its next request and, together with the time above, starts its
        // idle period.
        it->aguardando = false;
    }
}

// Sends motivo to the client as JSON and logs registro in its place when one is given, so that
// details such as a device id stay in the log.
void TrabalhadorEquipe::recusar(QSslSocket* s, int status, const QString& motivo, const QString& registro,
                                const Cabecalhos& extras) {
    const auto it = conexoes_.constFind(s);
    const QString endereco = it != conexoes_.cend() ? it->endereco : textoDoEndereco(s->peerAddress());
    // Only a refusal made while the bytes arrive ends the connection. After one from a route
    // handler the framing is intact, and the client may try again on the same socket.
    const bool fechar = it != conexoes_.cend() && it->fase == Conexao::Fase::Recusada;
    qWarning().noquote() << QStringLiteral("Contagem em Equipe: recusa %1 a %2: %3")
                                .arg(status)
                                .arg(endereco, registro.isEmpty() ? motivo : registro);
    const QByteArray corpo = QJsonDocument(QJsonObject{{QStringLiteral("erro"), motivo}}).toJson(QJsonDocument::Compact);
    escrever(s, status, "application/json; charset=utf-8", corpo, extras, fechar);
}

// Refuses before the parser has the whole request. The parser is detached first, then what it held
// and what is still unread is discarded. The caller must return at once, because the position in
// the request is lost.
void TrabalhadorEquipe::recusarNaEntrada(QSslSocket* s, int status, const QString& motivo) {
    QObject::disconnect(s, &QIODevice::readyRead, http_.get(), nullptr);
    if (s->isTransactionStarted()) s->commitTransaction();  // what the parser held is let go
    s->skip(s->bytesAvailable());
    Conexao& c = conexoes_[s];
    // Set before recusar(), which reads the phase to add "Connection: close", and kept so that
    // later bytes are discarded and varrer() closes the socket.
    c.fase = Conexao::Fase::Recusada;
    c.cabecalho = QByteArray();
    recusar(s, status, motivo);
}

// The map goes from device to key, so the sender is found by trying the keys in turn, each with
// the constant-time comparison. Empty means no key matched.
QString TrabalhadorEquipe::dispositivoDaChave(const QHttpServerRequest& r) const {
    const QByteArray dada = portador(r);
    if (dada.isEmpty()) return {};
    for (auto it = chaves_.cbegin(); it != chaves_.cend(); ++it)
        if (tokenConfere(dada, it.value())) return it.key();
    return {};
}

// Allows a burst of 20 requests and 20 per second after that. On false the 429 has already been
// written.
bool TrabalhadorEquipe::limiteDoDispositivo(const QString& dispositivo, QSslSocket* s) {
    qint64 espera = 0;
    if (baldesDispositivo_[dispositivo].consumir(20, 20, agora(), &espera)) return true;
    // Retry-After takes whole seconds, so the wait is rounded up: 50 ms gives (50 + 999) / 1000 =
    // 1, and 1001 ms gives 2.
    recusar(s, 429, QStringLiteral("Pedidos demais deste aparelho; aguarde um instante."),
            QStringLiteral("mais de 20 pedidos por segundo do dispositivo %1").arg(dispositivo),
            {{"Retry-After", QByteArray::number(std::max<qint64>(1, (espera + 999) / 1000))}});
    return false;
}

// Parks a validated request and passes it on. The entry in pendentes_ is made before the signal is
// queued, so an answer cannot arrive ahead of it. The flag set here makes a second request close
// the connection, and also protects it from abrirEspaco() and the idle limit.
void TrabalhadorEquipe::encaminhar(QSslSocket* s, PedidoEquipe p, QByteArray chaveNova) {
    p.id = proximoId_++;
    auto c = conexoes_.find(s);
    if (c != conexoes_.end()) c->aguardando = true;
    p.endereco = c != conexoes_.end() ? c->endereco : textoDoEndereco(s->peerAddress());
    Pendente pend;
    pend.socket = s;
    pend.tipo = p.tipo;
    pend.dispositivo = p.dispositivo;
    pend.nome = p.nome;
    pend.endereco = p.endereco;
    // The new key stays on this side and is not part of the request the facade receives.
    pend.chaveNova = std::move(chaveNova);
    pend.prazo = agora() + config_.prazoRespostaMs;
    pendentes_.insert(p.id, std::move(pend));
    ServidorEquipe* f = fachada_;
    // With the facade as context object, the signal is emitted in the facade's thread, and the
    // request travels by value.
    QMetaObject::invokeMethod(f, [f, p = std::move(p)] { emit f->pedido(p); }, Qt::QueuedConnection);
}

void TrabalhadorEquipe::responder(quint64 id, const RespostaEquipe& r) {
    auto it = pendentes_.find(id);
    if (it == pendentes_.end()) return;
    // Copied out before the erase, which would leave a reference dangling.
    const Pendente p = it.value();
    pendentes_.erase(it);
    // If the device has left, a pairing also ends here: its key is not stored, since nobody
    // received it.
    if (!p.socket || p.socket->state() != QAbstractSocket::ConnectedState) return;
    QJsonObject corpo = r.corpo;
    // A status outside 200 to 599 becomes 500, though the body is still sent as given.
    const int status = r.status >= 200 && r.status <= 599 ? r.status : 500;
    if (p.tipo == PedidoEquipe::Tipo::Parear && status == 200) {
        // The key starts to count only now, with the workstation's consent. A device that pairs
        // again replaces its earlier key, which stops working.
        chaves_.insert(p.dispositivo, p.chaveNova);
        corpo.insert(QStringLiteral("chave"), QString::fromLatin1(p.chaveNova));
        qInfo().noquote() << QStringLiteral("Contagem em Equipe: dispositivo %1 (\"%2\") pareado de %3.")
                                 .arg(p.dispositivo, p.nome, p.endereco);
    }
    escrever(p.socket, status, "application/json; charset=utf-8", QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}

// Serves the page's files from the program's resources. An unknown path gets 404 before method or
// token is looked at, and each file needs the token in its own URL, not just the first page.
void TrabalhadorEquipe::pagina(const QHttpServerRequest& r, QSslSocket* s) {
    const QString caminho = r.url().path();
    // No part of the path may be empty or begin with a dot, so "js/app.js" matches while "../x"
    // and "a//b" do not.
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*(/[A-Za-z0-9_-][A-Za-z0-9._-]*)*$"));
    const QString nome = caminho == u"/" ? QStringLiteral("index.html") : caminho.mid(1);
    const QString recurso = QStringLiteral(":/equipe/") + nome;
    if (caminho.startsWith(u"/api/") || !valido.match(nome).hasMatch() || !QFileInfo(recurso).isFile()) {
        // The path comes from the client, so the log takes only its first 80 characters.
        recusar(s, 404, QStringLiteral("Endereço desconhecido."), QStringLiteral("caminho desconhecido %1").arg(caminho.left(80)));
        return;
    }
    if (r.method() != QHttpServerRequest::Method::Get) {
        recusar(s, 405, QStringLiteral("Método não aceito aqui."), {}, {{"Allow", "GET"}});
        return;
    }
    const QByteArray t = QUrlQuery(r.url()).queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded).toLatin1();
    if (!tokenConfere(t, tokenPareamento_)) {
        recusar(s, 401, QStringLiteral("Código de acesso inválido ou vencido: leia de novo o QR code da estação."),
                QStringLiteral("página sem o código de pareamento atual"));
        return;
    }
    QFile f(recurso);
    if (!f.open(QIODevice::ReadOnly)) {
        recusar(s, 404, QStringLiteral("Endereço desconhecido."));
        return;
    }
    escrever(s, 200, tipoPorExtensao(nome), f.readAll());
}

void TrabalhadorEquipe::parear(const QHttpServerRequest& r, QSslSocket* s) {
    if (r.method() != QHttpServerRequest::Method::Post) {
        recusar(s, 405, QStringLiteral("Método não aceito aqui."), {}, {{"Allow", "POST"}});
        return;
    }
    const QString endereco = conexoes_.value(s).endereco;
    qint64 espera = 0;
    // Taken before the token is checked, so wrong tokens use up the allowance as well. Ten
    // attempts may come at once, then one every six seconds. An empty bucket is full again after
    // 60 seconds, which is why varrer() can drop those unused for longer.
    if (!baldesPareamento_[endereco].consumir(10, 10.0 / 60.0, agora(), &espera)) {
        recusar(s, 429, QStringLiteral("Tentativas de pareamento demais; aguarde um pouco."),
                QStringLiteral("mais de 10 pareamentos por minuto"),
                {{"Retry-After", QByteArray::number(std::max<qint64>(1, (espera + 999) / 1000))}});
        return;
    }
    if (!tokenConfere(portador(r), tokenPareamento_)) {
        recusar(s, 401, QStringLiteral("Código de pareamento inválido ou vencido: leia de novo o QR code da estação."),
                QStringLiteral("pareamento sem o código atual"));
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.body());
    if (!doc.isObject()) {
        recusar(s, 400, QStringLiteral("O corpo do pedido não é um objeto JSON."));
        return;
    }
    const QJsonObject o = doc.object();
    const QJsonValue disp = o.value(u"dispositivo");
    if (!disp.isString() || !dispositivoValido(disp.toString())) {
        recusar(s, 400, QStringLiteral("Identificação do dispositivo inválida."));
        return;
    }
    const QJsonValue nome = o.value(u"nome");
    // A value that is not a string gives an empty text here, and the test below refuses it. The
    // trimmed form is the one checked and passed on.
    const QString limpo = nome.toString().trimmed();
    if (!nome.isString() || !nomeValido(limpo)) {
        recusar(s, 400, QStringLiteral("Informe um nome de 1 a 60 caracteres, sem caracteres de controle."));
        return;
    }
    PedidoEquipe p;
    p.tipo = PedidoEquipe::Tipo::Parear;
    p.dispositivo = disp.toString();
    p.nome = limpo;
    // The key is made now but opens nothing until responder() sees status 200 for this request.
    encaminhar(s, std::move(p), tokenAleatorio());
}

// Finds the device from its key, then charges its rate limit, so a request without a known key
// uses up no device's allowance. An empty result means the refusal is already written and the
// caller must only return.
QString TrabalhadorEquipe::dispositivoAutorizado(const QHttpServerRequest& r, QSslSocket* s, const QString& pedido) {
    const QString dispositivo = dispositivoDaChave(r);
    if (dispositivo.isEmpty()) {
        recusar(s, 401, QStringLiteral("Chave do aparelho inválida ou vencida: leia de novo o QR code da estação."),
                QStringLiteral("%1 sem chave de dispositivo válida").arg(pedido));
        return {};
    }
    return limiteDoDispositivo(dispositivo, s) ? dispositivo : QString();
}

// The key alone decides who is asking; the id the client declares is only compared with it. This
// catches a page that sends one device's key under another's id.
bool TrabalhadorEquipe::chaveDeste(QSslSocket* s, const QString& dispositivo, const QString& declarado) {
    if (declarado == dispositivo) return true;
    recusar(s, 401, QStringLiteral("A chave enviada não é deste aparelho: leia de novo o QR code da estação."),
            QStringLiteral("chave do dispositivo %1 usada por %2").arg(dispositivo, declarado));
    return false;
}

void TrabalhadorEquipe::leituras(const QHttpServerRequest& r, QSslSocket* s) {
    if (r.method() != QHttpServerRequest::Method::Post) {
        recusar(s, 405, QStringLiteral("Método não aceito aqui."), {}, {{"Allow", "POST"}});
        return;
    }
    // Comes before the body is parsed, so a device over its limit costs no JSON work.
    const QString dispositivo = dispositivoAutorizado(r, s, QStringLiteral("leituras"));
    if (dispositivo.isEmpty()) return;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body());
    if (!doc.isObject()) {
        recusar(s, 400, QStringLiteral("O corpo do pedido não é um objeto JSON."));
        return;
    }
    const QJsonObject o = doc.object();
    const QJsonValue disp = o.value(u"dispositivo");
    if (!disp.isString() || !dispositivoValido(disp.toString())) {
        recusar(s, 400, QStringLiteral("Identificação do dispositivo inválida."));
        return;
    }
    if (!chaveDeste(s, dispositivo, disp.toString())) return;
    PedidoEquipe p;
    p.tipo = PedidoEquipe::Tipo::Leituras;
    // Taken from the key's owner, which the check above has shown equal to the id in the body.
    p.dispositivo = dispositivo;
    const QString erro = lerLeituras(o.value(u"leituras"), &p.leituras);
    // One bad entry refuses the whole request, and the entries already read go away with p; the
    // workstation never sees part of a list.
    if (!erro.isEmpty()) {
        recusar(s, 400, erro);
        return;
    }
    encaminhar(s, std::move(p));
}

void TrabalhadorEquipe::estado(const QHttpServerRequest& r, QSslSocket* s) {
    if (r.method() != QHttpServerRequest::Method::Get) {
        recusar(s, 405, QStringLiteral("Método não aceito aqui."), {}, {{"Allow", "GET"}});
        return;
    }
    const QString dispositivo = dispositivoAutorizado(r, s, QStringLiteral("estado"));
    if (dispositivo.isEmpty()) return;
    // A GET has no JSON body to carry the device id, so it comes in a header and passes the same
    // comparison as in leituras().
    const QString disp = QString::fromUtf8(r.value(QByteArrayLiteral("x-dispositivo")).trimmed());
    if (disp.isEmpty()) {
        recusar(s, 400, QStringLiteral("Falta o cabeçalho X-Dispositivo."));
        return;
    }
    if (!chaveDeste(s, dispositivo, disp)) return;
    PedidoEquipe p;
    p.tipo = PedidoEquipe::Tipo::Estado;
    p.dispositivo = dispositivo;
    encaminhar(s, std::move(p));
}

}  // namespace brelmok::equipe::detalhe
