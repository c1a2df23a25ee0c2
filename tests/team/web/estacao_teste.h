/*
 * Serves as an in-process HTTPS station that a test drives directly: the test sets public flags
 * and reads public counters while a browser talks to the same object. A request enters through
 * handleRequest, which picks a route by path. Pairing creates or renews a device record and hands
 * out its key; batches of scans authenticate with that key and run through aplicar, which updates
 * the device, the general total and the log of applied entries. Flags, counters and records are
 * plain members without locks, so the test and the server must share one thread. The server needs
 * a certificate at construction, and the browser must be given the same certificate's key hash.
 */
#pragma once
// The workstation's side of the team count as the page sees it, for the
// page's tests: HTTPS on 127.0.0.1 with a certificate made here, the page and
// its files from the program's resources, and the three /api/ calls with the
// rules of docs/EQUIPE.md (tokens, the last sequence number per device,
// stored results, a batch stopped at a gap). A small catalogue stands for
// the products. It can stop listening and start again on the same port, and
// drop the answer of the next batches after applying them.
#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrlQuery>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

namespace brelmok::teste {

// A self-signed EC P-256 certificate for 127.0.0.1 and the base64 SHA-256 of
// its key's SubjectPublicKeyInfo, which the browser is told to trust.
struct CertificadoTeste {
    QSslCertificate certificado;
    QSslKey chave;
    // Hash of the public key alone, not of the whole certificate, so it depends on neither the
    // dates nor the serial number.
    QString spki;

    // Builds the certificate with OpenSSL, then carries it and its key over to Qt types as PEM
    // text. Throws when the key, the certificate or the conversion fails.
    static CertificadoTeste fazer() {
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        if (!pkey || !x) throw std::runtime_error("OpenSSL: a chave do certificado de teste");
        // X.509 counts versions from zero, so 2 means version 3, the one that allows the extension
        // added below.
        X509_set_version(x, 2);
        // The upper bound is exclusive: serials run from 1 to 2^30 - 1 and are never zero.
        ASN1_INTEGER_set(X509_get_serialNumber(x), long(QRandomGenerator::global()->bounded(1, 1 << 30)));
        // Starts one hour in the past, so a small clock difference does not make the certificate
        // not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24);
        X509_set_pubkey(x, pkey);
        X509_NAME* nome = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equal to subject, together with signing by its own key, is what makes the
        // certificate self-signed.
        X509_set_issuer_name(x, nome);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // Browsers match the host against the subject alternative name and ignore the CN, so the
        // address has to be here, and as an IP rather than a DNS entry.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        // X509_add_ext stores a copy, which is why the extension is freed right after.
        X509_add_ext(x, san, -1);
        X509_EXTENSION_free(san);
        // Signing comes last because the signature covers the fields set above; a later change
        // would invalidate it.
        X509_sign(x, pkey, EVP_sha256());

        CertificadoTeste c;
        c.certificado = QSslCertificate(pem([&](BIO* b) { PEM_write_bio_X509(b, x); }), QSsl::Pem);
        c.chave = QSslKey(pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr); }),
                          QSsl::Ec, QSsl::Pem);
        unsigned char* der = nullptr;
        // With a null output pointer i2d_PUBKEY allocates the buffer itself and returns its
        // length; the caller frees it with OPENSSL_free.
        const int n = i2d_PUBKEY(pkey, &der);
        unsigned char hash[SHA256_DIGEST_LENGTH];
        SHA256(der, size_t(n), hash);
        OPENSSL_free(der);
        c.spki = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toBase64());
        X509_free(x);
        EVP_PKEY_free(pkey);
        // Checked after both OpenSSL objects are freed, so this throw leaks neither of them.
        if (c.certificado.isNull() || c.chave.isNull()) throw std::runtime_error("certificado de teste inválido");
        return c;
    }

private:
    // Runs the given PEM writer against a memory BIO and returns what it wrote, so that one helper
    // serves both the certificate and the key.
    template <typename F>
    static QByteArray pem(F escrever) {
        BIO* b = BIO_new(BIO_s_mem());
        escrever(b);
        char* dados = nullptr;
        // The pointer refers to memory owned by the BIO; the QByteArray below copies it before
        // BIO_free releases it.
        const long n = BIO_get_mem_data(b, &dados);
        QByteArray r(dados, n);
        BIO_free(b);
        return r;
    }
};

class EstacaoTeste : public QAbstractHttpServer {
public:
    // One log entry. It is written before the outcome is known, so refused scans appear here as
    // well.
    struct Aplicada {
        QString dispositivo;
        qint64 seq;
        QString texto;  // empty for an undo
        QString acao;
    };

    // Every entry applied, in the order applied: each (device, seq) must
    // appear once, the seqs of a device 1, 2, 3...
    std::vector<Aplicada> aplicadas;
    int reenviadas = 0;      // entries at or below the last, answered again
    // Counts successful pairings by the page and also calls to renovarChave.
    int pareamentos = 0;
    // Batches whose answer is held or dropped are not counted, although their entries were
    // applied.
    int lotes = 0;           // /api/leituras requests answered with 200
    // Largest answered batch, by the number of entries sent, including resent ones and those after
    // a gap.
    int maiorLote = 0;
    int perderRespostas = 0; // the next N batches: applied, then the connection dropped unanswered
    bool recusarLeituras = false;  // 409: the count is not taking scans (being posted)
    bool segurarRespostas = false; // batches applied, their answers never written

    // sslSetup has to precede listen, since it is the next listen call that takes up the TLS
    // settings. Port 0 lets the system choose a free port, so parallel runs do not collide.
    explicit EstacaoTeste(const CertificadoTeste& c) {
        sslSetup(c.certificado, c.chave);
        porta_ = listen(QHostAddress::LocalHost, 0);
        if (!porta_) throw std::runtime_error("a estação de teste não abriu uma porta");
        token_ = hex(16);
    }

    QUrl endereco() const { return enderecoCom(token_); }
    // Builds the page's address with a given token, so a test can also ask with one that is not
    // current.
    QUrl enderecoCom(const QString& token) const {
        QUrl u(QStringLiteral("https://127.0.0.1:%1/").arg(porta_));
        u.setQuery(QStringLiteral("t=") + token);
        return u;
    }
    const QString& token() const { return token_; }
    // A new team count: new pairing token, every device key void.
    void novaContagem() {
        // The log and the public counters survive a new count, which lets a test compare what
        // arrived before and after it. Only the token, the devices and the general total start
        // again.
        token_ = hex(16);
        dispositivos_.clear();
        geral_ = 0;
    }

    // The listener closed and every open connection dropped, tokens kept.
    void parar() {
        // Cleared before the sockets are touched, so a request still arriving on an accepted
        // connection is dropped in handleRequest instead of answered.
        ouvindo_ = false;
        // The server objects are closed but kept, and retomar makes the same ones listen again.
        for (QTcpServer* s : servers()) s->close();
        for (const QPointer<QTcpSocket>& s : conexoes_)
            if (s) s->abort();
        conexoes_.clear();
    }
    // Listens on the original port because the page's address, and with it the origin that owns
    // its localStorage, includes the port. Servers already listening are skipped, so a second call
    // does no harm.
    void retomar() {
        for (QTcpServer* s : servers())
            if (!s->isListening() && !s->listen(QHostAddress::LocalHost, porta_))
                throw std::runtime_error("a estação de teste não voltou a ouvir");
        ouvindo_ = true;
    }

    // The device paired again elsewhere: the key the page holds is void.
    void renovarChave(const QString& dispositivo) {
        // Only the key changes: the last sequence number, stored results and totals stay, so the
        // numbering goes on. An unknown device makes at() throw.
        dispositivos_.at(dispositivo).chave = hex(16);
        ++pareamentos;
    }

    // Returns 0 for an unknown device, the same as for one that has paired and sent nothing.
    qint64 ultimaDe(const QString& dispositivo) const {
        const auto it = dispositivos_.find(dispositivo);
        return it == dispositivos_.end() ? 0 : it->second.ultima;
    }
    QString nomeDe(const QString& dispositivo) const {
        const auto it = dispositivos_.find(dispositivo);
        return it == dispositivos_.end() ? QString() : it->second.nome;
    }
    // Ids come in the map's key order, not in the order of pairing.
    QStringList dispositivos() const {
        QStringList r;
        for (const auto& [id, d] : dispositivos_) r << id;
        return r;
    }

protected:
    // Routes by path first and method second, so a known path with the wrong method gets 405.
    // Paths other than the three calls are taken as page files. It returns true on every route,
    // telling the base class the request is dealt with, even when the socket is dropped or left
    // without an answer.
    bool handleRequest(const QHttpServerRequest& pedido, QTcpSocket* socket) override {
        // A connection can carry several requests, so the socket is stored only the first time it
        // is seen; parar needs the list to abort them.
        if (!conexoes_.contains(socket)) conexoes_.append(socket);
        if (!ouvindo_) {
            // Queued so the abort runs from the event loop after this call returns, not while the
            // server is still handling the socket.
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
            return true;
        }
        const QString caminho = pedido.url().path();
        const auto metodo = pedido.method();
        using M = QHttpServerRequest::Method;
        if (caminho == QLatin1String("/api/parear")) {
            if (metodo != M::Post) return responder(pedido, socket, 405, erro("Método não permitido"));
            return parear(pedido, socket);
        }
        if (caminho == QLatin1String("/api/leituras")) {
            if (metodo != M::Post) return responder(pedido, socket, 405, erro("Método não permitido"));
            return leituras(pedido, socket);
        }
        if (caminho == QLatin1String("/api/estado")) {
            if (metodo != M::Get) return responder(pedido, socket, 405, erro("Método não permitido"));
            // A GET has no body to name the device, so the id comes in a header here, while a
            // batch carries it in its JSON.
            Dispositivo* d = autenticado(pedido, QString::fromUtf8(cabecalho(pedido, "x-dispositivo")));
            if (!d) return responder(pedido, socket, 401, erro("Não autorizado"));
            return responder(pedido, socket, 200,
                             {{QStringLiteral("proxima"), d->ultima + 1}, {QStringLiteral("totais"), totais(*d)}});
        }
        if (metodo != M::Get) return responder(pedido, socket, 405, erro("Método não permitido"));
        return arquivo(pedido, socket, caminho);
    }

    void missingHandler(const QHttpServerRequest& pedido, QTcpSocket* socket) override {
        responder(pedido, socket, 404, erro("Não encontrado"));
    }

private:
    // An accepted scan: the catalogue's product text and its quantity, which aplicar turns
    // negative for an undo.
    struct Leitura {
        QString produto;
        double quantidade = 0;
    };
    struct Dispositivo {
        QString nome, chave;
        // Sequence number of the newest applied entry; 0 means none, so the first one expected is
        // 1.
        qint64 ultima = 0;
        // Answers by sequence number, kept so that a resent entry gets its first result again
        // without being counted twice.
        std::map<qint64, QJsonObject> resultados;
        std::vector<Leitura> pilha;  // what an undo takes back, newest last
        double unidades = 0;
        // Successful undos count as leituras too: a scan, a pack, an undo and a refusal give 3
        // leituras and 1 recusada.
        int leituras = 0, recusadas = 0;
    };

    // The catalogue: code -> product.
    static const std::map<QString, QString>& catalogo() {
        static const std::map<QString, QString> c{
            {QStringLiteral("7891234567895"), QStringLiteral("123 - SUCO UVA 1L")},
            {QStringLiteral("7891000000014"), QStringLiteral("456 - ARROZ TIPO 1 5KG")},
            {QStringLiteral("7895550001231"), QStringLiteral("789 - CAFÉ TORRADO 500G")},
        };
        return c;
    }

    // Gives two hex digits per byte, so 16 bytes make a 32-character token or key.
    static QString hex(int bytes) {
        QByteArray b(bytes, Qt::Uninitialized);
        for (char& c : b) c = char(QRandomGenerator::global()->bounded(256));
        return QString::fromLatin1(b.toHex());
    }
    static QJsonObject erro(const QString& texto) { return {{QStringLiteral("erro"), texto}}; }

    // Compares names without regard to case, as HTTP requires, and returns the first match or an
    // empty array.
    static QByteArray cabecalho(const QHttpServerRequest& pedido, const QByteArray& nome) {
        for (const auto& [k, v] : pedido.headers())
            if (k.compare(nome, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
    // Gives the text after the seven characters of "Bearer ", or an empty string when the header
    // is absent or has another scheme.
    static QString portador(const QHttpServerRequest& pedido) {
        const QByteArray a = cabecalho(pedido, "authorization");
        return a.startsWith("Bearer ") ? QString::fromLatin1(a.mid(7)) : QString();
    }

    // Returns the device only when its id is known and the bearer key matches, else null. The
    // empty-key test matters because a request without the header yields an empty string, which
    // would equal an empty key. The pointer goes into the map and holds until novaContagem clears
    // it.
    Dispositivo* autenticado(const QHttpServerRequest& pedido, const QString& id) {
        const auto it = dispositivos_.find(id);
        if (it == dispositivos_.end() || it->second.chave.isEmpty() || portador(pedido) != it->second.chave) return nullptr;
        return &it->second;
    }

    // 'dispositivo' is this device's net units, while 'geral' sums the units of all devices in the
    // count.
    QJsonObject totais(const Dispositivo& d) const {
        return {{QStringLiteral("dispositivo"), d.unidades},
                {QStringLiteral("leituras"), d.leituras},
                {QStringLiteral("recusadas"), d.recusadas},
                {QStringLiteral("geral"), geral_}};
    }

    // Returns true so that a route can answer and finish in one return statement. no-store keeps
    // the browser from reusing an old reply.
    bool responder(const QHttpServerRequest& pedido, QTcpSocket* socket, int status, const QJsonObject& corpo) {
        makeResponder(pedido, socket)
            .write(QJsonDocument(corpo).toJson(QJsonDocument::Compact),
                   {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
                   QHttpServerResponder::StatusCode(status));
        return true;
    }

    bool arquivo(const QHttpServerRequest& pedido, QTcpSocket* socket, const QString& caminho) {
        // The token is asked for on every file, so the page's scripts and styles must be requested
        // with it too.
        if (pedido.query().queryItemValue(QStringLiteral("t")) != token_)
            return responder(pedido, socket, 401, erro("Não autorizado"));
        const QString nome = caminho == QLatin1String("/") ? QStringLiteral("index.html") : caminho.mid(1);
        QFile f(QStringLiteral(":/equipe/") + nome);
        // Names with a further slash are refused before opening, which limits the route to files
        // directly under :/equipe/.
        if (nome.contains(u'/') || !f.open(QIODevice::ReadOnly)) return responder(pedido, socket, 404, erro("Não encontrado"));
        const QByteArray tipo = nome.endsWith(QLatin1String(".html"))  ? "text/html; charset=utf-8"
                                : nome.endsWith(QLatin1String(".js"))  ? "text/javascript; charset=utf-8"
                                : nome.endsWith(QLatin1String(".css")) ? "text/css; charset=utf-8"
                                                                       : "application/octet-stream";
        makeResponder(pedido, socket).write(f.readAll(), {{"Content-Type", tipo}, {"Cache-Control", "no-store"}});
        return true;
    }

    // Gives nothing for malformed JSON and also for valid JSON whose top level is not an object,
    // such as a bare array.
    static std::optional<QJsonObject> corpoJson(const QHttpServerRequest& pedido) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(pedido.body(), &e);
        if (e.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
        return doc.object();
    }

    bool parear(const QHttpServerRequest& pedido, QTcpSocket* socket) {
        // Pairing is authorised by the count's token; the other two calls need the device key
        // handed out here.
        if (portador(pedido) != token_) return responder(pedido, socket, 401, erro("Código de pareamento inválido"));
        const auto corpo = corpoJson(pedido);
        if (!corpo) return responder(pedido, socket, 400, erro("Pedido inválido"));
        const QString id = (*corpo)[QStringLiteral("dispositivo")].toString();
        const QString nome = (*corpo)[QStringLiteral("nome")].toString().trimmed();
        static const QRegularExpression idValido(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
        if (!idValido.match(id).hasMatch()) return responder(pedido, socket, 400, erro("Identificação do aparelho inválida"));
        if (nome.isEmpty() || nome.size() > 60) return responder(pedido, socket, 400, erro("Nome inválido"));
        // Reached only after validation, so a refused request creates no device. A known id keeps
        // its record: with ultima at 1, pairing again answers proxima 2. The fresh key below voids
        // the previous one.
        Dispositivo& d = dispositivos_[id];
        d.nome = nome;
        d.chave = hex(16);
        ++pareamentos;
        return responder(pedido, socket, 200,
                         {{QStringLiteral("chave"), d.chave},
                          {QStringLiteral("proxima"), d.ultima + 1},
                          {QStringLiteral("totais"), totais(d)}});
    }

    // Applies one entry and builds its result. The caller must have checked that seq is ultima +
    // 1, since this method does not.
    QJsonObject aplicar(const QString& id, Dispositivo& d, qint64 seq, const QString& texto, const QString& acao) {
        aplicadas.push_back({id, seq, texto, acao});
        // Advanced before the outcome is decided, so a refused scan uses up its number; otherwise
        // the device would stay stuck on it.
        d.ultima = seq;
        QJsonObject r{{QStringLiteral("seq"), seq}};
        // A refusal raises only the refused count; units, general total and undo stack stay as
        // they were.
        auto recusar = [&](const QString& motivo) {
            ++d.recusadas;
            r[QStringLiteral("ok")] = false;
            r[QStringLiteral("motivo")] = motivo;
            return r;
        };
        Leitura l;
        if (acao == QLatin1String("desfazer")) {
            if (d.pilha.empty()) return recusar(QStringLiteral("Nada para desfazer"));
            l = d.pilha.back();
            d.pilha.pop_back();
            // Negated so the same sums below serve both cases: undoing a pack of 12 takes a device
            // total of 13 back to 1.
            l.quantidade = -l.quantidade;
        } else {
            // Reads a pack as digits, x or X, then the code: "12x7891234567895" is 12 units of
            // 7891234567895. Text without this form is taken whole as a code with quantity 1.
            static const QRegularExpression pacote(QStringLiteral("^(\\d+)[xX](.+)$"));
            QString codigo = texto;
            double quantidade = 1;
            if (const auto m = pacote.match(texto); m.hasMatch()) {
                quantidade = m.captured(1).toDouble();
                codigo = m.captured(2);
            }
            const auto it = catalogo().find(codigo);
            if (it == catalogo().end()) return recusar(QStringLiteral("Produto não encontrado: ") + codigo);
            l = {it->second, quantidade};
            d.pilha.push_back(l);
        }
        ++d.leituras;
        d.unidades += l.quantidade;
        geral_ += l.quantidade;
        // Summed from the stack after the change, so an undone scan is already gone: 1 and 12 give
        // 13, and after the undo 1.
        double doProduto = 0;
        for (const Leitura& p : d.pilha)
            if (p.produto == l.produto) doProduto += p.quantidade;
        r[QStringLiteral("ok")] = true;
        r[QStringLiteral("produto")] = l.produto;
        r[QStringLiteral("quantidade")] = l.quantidade;
        r[QStringLiteral("totalProduto")] = doProduto;
        r[QStringLiteral("totalDispositivo")] = d.unidades;
        r[QStringLiteral("totalGeral")] = geral_;
        return r;
    }

    bool leituras(const QHttpServerRequest& pedido, QTcpSocket* socket) {
        const auto corpo = corpoJson(pedido);
        if (!corpo) return responder(pedido, socket, 400, erro("Pedido inválido"));
        const QString id = (*corpo)[QStringLiteral("dispositivo")].toString();
        Dispositivo* d = autenticado(pedido, id);
        if (!d) return responder(pedido, socket, 401, erro("Não autorizado"));
        // Refused after the key check but before anything is applied, so the device can send the
        // same entries again later.
        if (recusarLeituras) return responder(pedido, socket, 409, erro("A contagem não está recebendo leituras"));
        const QJsonValue lista = (*corpo)[QStringLiteral("leituras")];
        if (!lista.isArray() || lista.toArray().isEmpty() || lista.toArray().size() > 100)
            return responder(pedido, socket, 400, erro("De 1 a 100 leituras por pedido"));
        // The whole batch is validated before the second loop applies any of it, so a 400 leaves
        // no half-applied batch behind.
        for (const QJsonValue& v : lista.toArray()) {
            const QJsonObject e = v.toObject();
            const QString texto = e[QStringLiteral("texto")].toString();
            const QString acao = e[QStringLiteral("acao")].toString(QStringLiteral("ler"));
            // toInteger gives 0 for a number that is not whole, so 1.5 fails the same test as 0.
            // The text limits apply to scans only, as an undo needs no text.
            if (!e[QStringLiteral("seq")].isDouble() || e[QStringLiteral("seq")].toInteger() < 1 ||
                (acao == QLatin1String("ler") && (texto.isEmpty() || texto.size() > 64)) ||
                (acao != QLatin1String("ler") && acao != QLatin1String("desfazer")))
                return responder(pedido, socket, 400, erro("Leitura inválida"));
        }
        QJsonArray resultados;
        for (const QJsonValue& v : lista.toArray()) {
            const QJsonObject e = v.toObject();
            const qint64 seq = e[QStringLiteral("seq")].toInteger();
            // Compared with ultima as it moves during the loop. With ultima at 4, a batch of 5, 6,
            // 8 applies 5 and 6, stops at 8 and answers proxima 7.
            if (seq <= d->ultima) {
                ++reenviadas;
                const auto it = d->resultados.find(seq);
                resultados.append(it != d->resultados.end()
                                      ? it->second
                                      : QJsonObject{{QStringLiteral("seq"), seq}, {QStringLiteral("ok"), true},
                                                    {QStringLiteral("repetida"), true}});
            } else if (seq == d->ultima + 1) {
                const QJsonObject r = aplicar(id, *d, seq, e[QStringLiteral("texto")].toString(),
                                              e[QStringLiteral("acao")].toString(QStringLiteral("ler")));
                d->resultados[seq] = r;
                resultados.append(r);
            } else {
                break;  // a gap: 'proxima' says where to go on
            }
        }
        // The entries are already applied and stored, but nothing is written and the connection
        // stays open. This test comes first, so held batches do not use up perderRespostas.
        if (segurarRespostas) return true;
        if (perderRespostas > 0) {
            --perderRespostas;
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
            return true;
        }
        ++lotes;
        maiorLote = std::max(maiorLote, int(lista.toArray().size()));
        return responder(pedido, socket, 200,
                         {{QStringLiteral("resultados"), resultados},
                          {QStringLiteral("proxima"), d->ultima + 1},
                          {QStringLiteral("totais"), totais(*d)}});
    }

    // Chosen once in the constructor and reused by retomar.
    quint16 porta_ = 0;
    QString token_;
    // Kept apart from the listeners' own state because connections accepted earlier can still
    // deliver requests after they close.
    bool ouvindo_ = true;
    double geral_ = 0;
    std::map<QString, Dispositivo> dispositivos_;
    // The sockets belong to the server; a QPointer turns null when one is destroyed, so parar can
    // skip it.
    QList<QPointer<QTcpSocket>> conexoes_;
};

}  // namespace brelmok::teste
