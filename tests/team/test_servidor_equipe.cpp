// The team count's server over real TLS on 127.0.0.1, with an aplicador in
// the user-interface thread answering as the workstation would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <stdexcept>

#include "clienteequipe.h"
#include "team/certificadoequipe.h"
#include "team/qrequipe.h"
#include "team/servidorequipe.h"

using namespace brelmok::equipe;
using namespace brelmok::equipe::teste;

namespace {

// Everything logged, from any thread: pairings and refusals are checked
// against it, and no token may ever show in it.
QMutex mutexRegistro;
QStringList registro;
void guardarRegistro(QtMsgType, const QMessageLogContext&, const QString& m) {
    QMutexLocker l(&mutexRegistro);
    registro.push_back(m);
}
QStringList registroAte() {
    QMutexLocker l(&mutexRegistro);
    return registro;
}

// The workstation's side, as EquipeContagem will do it: the next sequence
// number per device, each entry applied once and in order.
class Aplicador : public QObject {
public:
    explicit Aplicador(ServidorEquipe& s) : s_(s) {
        connect(&s, &ServidorEquipe::pedido, this, [this](const PedidoEquipe& p) { tratar(p); });
    }
    bool responde = true;
    int statusParear = 200;
    std::vector<PedidoEquipe> recebidos;

    void tratar(const PedidoEquipe& p) {
        recebidos.push_back(p);
        if (!responde) return;
        qint64& prox = proxima_[p.dispositivo];
        if (prox == 0) prox = 1;
        RespostaEquipe r;
        QJsonArray resultados;
        if (p.tipo == PedidoEquipe::Tipo::Parear) r.status = statusParear;
        for (const LeituraPedida& l : p.leituras) {
            if (l.seq < prox) {
                resultados.push_back(QJsonObject{{"seq", l.seq}, {"ok", true}, {"repetida", true}});
                continue;
            }
            if (l.seq > prox) break;
            ++prox;
            resultados.push_back(QJsonObject{{"seq", l.seq}, {"ok", true}, {"quantidade", l.desfazer ? -1 : 1}});
        }
        r.corpo.insert("proxima", prox);
        if (p.tipo == PedidoEquipe::Tipo::Leituras) r.corpo.insert("resultados", resultados);
        s_.responder(p.id, r);
    }
    qint64 proxima(const QString& d) const { return proxima_.value(d, 1); }

private:
    ServidorEquipe& s_;
    QHash<QString, qint64> proxima_;
};

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray bearer(const QString& t) { return "Bearer " + t.toLatin1(); }

class ServidorEquipeTeste : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        anterior_ = qInstallMessageHandler(guardarRegistro);
        iniciar(config());
    }
    void TearDown() override { qInstallMessageHandler(anterior_); }

    ConfiguracaoServidor config() const {
        ConfiguracaoServidor c;
        c.endereco = QHostAddress(QHostAddress::LocalHost);
        c.porta = 0;
        c.pastaDados = dir_.path();
        return c;
    }
    void iniciar(const ConfiguracaoServidor& c) {
        servidor_.iniciar(c);
        token_ = QUrlQuery(QUrl(servidor_.enderecoPagina())).queryItemValue("t");
        const QString cert = c.certificado.isEmpty() ? dir_.filePath(CertificadoEquipe::nomeCertificado()) : c.certificado;
        ca_ = QSslCertificate::fromPath(cert).value(0);
        cliente_ = std::make_unique<Cliente>(ca_, servidor_.porta());
    }

    // A device paired with the current token; its key.
    QString parear(const QString& dispositivo, const QString& nome = QStringLiteral("Ana - corredor 3")) {
        const Resposta r = cliente_->pedir("POST", "/api/parear", json({{"dispositivo", dispositivo}, {"nome", nome}}),
                                           {{"Authorization", bearer(token_)}});
        EXPECT_EQ(r.status, 200) << r.corpo.constData();
        return r.json.value("chave").toString();
    }
    Resposta leituras(const QString& chave, const QString& dispositivo, const QJsonArray& lista) {
        return cliente_->pedir("POST", "/api/leituras", json({{"dispositivo", dispositivo}, {"leituras", lista}}),
                               {{"Authorization", bearer(chave)}});
    }
    Resposta estado(const QString& chave, const QString& dispositivo) {
        return cliente_->pedir("GET", "/api/estado", {},
                               {{"Authorization", bearer(chave)}, {"X-Dispositivo", dispositivo.toLatin1()}});
    }

    QTemporaryDir dir_;
    QtMessageHandler anterior_ = nullptr;
    ServidorEquipe servidor_;
    Aplicador aplicador_{servidor_};
    QString token_;
    QSslCertificate ca_;
    std::unique_ptr<Cliente> cliente_;
};

const QString kDisp = QStringLiteral("aparelho-01");
const QString kOutro = QStringLiteral("aparelho-02");

TEST_F(ServidorEquipeTeste, PareiaDaUmaChaveEAsLeiturasChegamUmaVezEmOrdem) {
    EXPECT_TRUE(servidor_.enderecoPagina().startsWith(QStringLiteral("https://127.0.0.1:%1/?t=").arg(servidor_.porta())));
    EXPECT_EQ(token_.size(), 32);
    const QString chave = parear(kDisp, "  Ana - corredor 3  ");
    EXPECT_EQ(chave.size(), 32);
    EXPECT_NE(chave, token_);
    ASSERT_EQ(aplicador_.recebidos.size(), 1u);
    EXPECT_EQ(aplicador_.recebidos[0].tipo, PedidoEquipe::Tipo::Parear);
    EXPECT_EQ(aplicador_.recebidos[0].nome, "Ana - corredor 3");
    EXPECT_EQ(aplicador_.recebidos[0].endereco, "127.0.0.1");

    Resposta r = leituras(chave, kDisp,
                          {QJsonObject{{"seq", 1}, {"texto", "7891234567895"}},
                           QJsonObject{{"seq", 2}, {"texto", "12x7891234567895"}},
                           QJsonObject{{"seq", 3}, {"acao", "desfazer"}}});
    ASSERT_EQ(r.status, 200) << r.corpo.constData();
    EXPECT_EQ(r.json.value("proxima").toInt(), 4);
    EXPECT_EQ(r.json.value("resultados").toArray().size(), 3);
    const PedidoEquipe& p = aplicador_.recebidos.back();
    ASSERT_EQ(p.leituras.size(), 3u);
    EXPECT_EQ(p.leituras[1].texto, "12x7891234567895");
    EXPECT_TRUE(p.leituras[2].desfazer);
    // A resend after a lost answer is answered, not applied again.
    r = leituras(chave, kDisp, {QJsonObject{{"seq", 2}, {"texto", "12x7891234567895"}}});
    EXPECT_TRUE(r.json.value("resultados").toArray().at(0).toObject().value("repetida").toBool());
    EXPECT_EQ(estado(chave, kDisp).json.value("proxima").toInt(), 4);

    // Pairing again renames and gives a new key; the old one is void.
    const QString nova = parear(kDisp, "Ana - depósito");
    EXPECT_NE(nova, chave);
    EXPECT_EQ(estado(chave, kDisp).status, 401);
    EXPECT_EQ(estado(nova, kDisp).json.value("proxima").toInt(), 4);

    // A pairing the workstation refuses gives no key.
    aplicador_.statusParear = 409;
    const Resposta recusada = cliente_->pedir("POST", "/api/parear", json({{"dispositivo", kOutro}, {"nome", "Bia"}}),
                                              {{"Authorization", bearer(token_)}});
    EXPECT_EQ(recusada.status, 409);
    EXPECT_FALSE(recusada.json.contains("chave"));

    const QStringList log = registroAte();
    EXPECT_TRUE(log.filter("aparelho-01").filter("Ana - depósito").filter("127.0.0.1").size() == 1) << log.join('\n').toStdString();
    for (const QString& m : log) {
        EXPECT_FALSE(m.contains(token_)) << m.toStdString();
        EXPECT_FALSE(m.contains(chave) || m.contains(nova)) << m.toStdString();
    }
}

TEST_F(ServidorEquipeTeste, APaginaEOsRecursosSoComOCodigoDePareamento) {
    QFile pagina(":/equipe/index.html");
    ASSERT_TRUE(pagina.open(QIODevice::ReadOnly));
    struct Caso {
        const char* metodo;
        QString caminho;
        int status;
        const char* tipo;
    };
    const Caso casos[] = {
        {"GET", "/?t=" + token_, 200, "text/html"},
        {"GET", "/index.html?t=" + token_, 200, "text/html"},
        {"GET", "/teste-recurso.css?t=" + token_, 200, "text/css"},
        {"GET", "/", 401, "application/json"},
        {"GET", "/teste-recurso.css", 401, "application/json"},
        {"GET", "/?t=" + QString(32, '0'), 401, "application/json"},
        {"GET", "/?t=" + token_.left(31), 401, "application/json"},
        {"GET", "/nada.js?t=" + token_, 404, "application/json"},
        {"GET", "/.oculto?t=" + token_, 404, "application/json"},
        {"GET", "/api/outra", 404, "application/json"},
        {"POST", "/?t=" + token_, 405, "application/json"},
        {"GET", "/api/parear", 405, "application/json"},
        {"DELETE", "/api/leituras", 405, "application/json"},
        {"POST", "/api/estado", 405, "application/json"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.metodo) + " " + c.caminho.toStdString());
        const Resposta r = cliente_->pedir(c.metodo, c.caminho);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.cabecalho("Content-Type").startsWith(c.tipo)) << r.cabecalho("Content-Type").constData();
        EXPECT_EQ(r.cabecalho("Cache-Control"), "no-store");
        if (c.status != 200) {
            EXPECT_FALSE(r.json.value("erro").toString().isEmpty());
        }
    }
    EXPECT_EQ(cliente_->pedir("GET", "/?t=" + token_).corpo, pagina.readAll());
    EXPECT_TRUE(aplicador_.recebidos.empty());
}

TEST_F(ServidorEquipeTeste, TokenErradoVelhoOuDeOutroAparelhoDa401ENadaChegaAEstacao) {
    const QString chaveA = parear(kDisp);
    const QString chaveB = parear(kOutro, "Bia");
    const QString tokenVelho = token_;
    const auto umaLeitura = QJsonArray{QJsonObject{{"seq", 1}, {"texto", "789"}}};
    const QString nuncaPareada = QString(32, 'a');

    struct Caso {
        const char* nome;
        std::function<Resposta()> pedir;
    };
    const std::vector<Caso> casos = {
        {"parear sem token",
         [&] { return cliente_->pedir("POST", "/api/parear", json({{"dispositivo", "aparelho-09"}, {"nome", "Caio"}})); }},
        {"parear com token errado",
         [&] {
             return cliente_->pedir("POST", "/api/parear", json({{"dispositivo", "aparelho-09"}, {"nome", "Caio"}}),
                                    {{"Authorization", bearer(QString(32, 'f'))}});
         }},
        {"parear com a chave de um aparelho",
         [&] {
             return cliente_->pedir("POST", "/api/parear", json({{"dispositivo", "aparelho-09"}, {"nome", "Caio"}}),
                                    {{"Authorization", bearer(chaveA)}});
         }},
        {"leituras sem chave",
         [&] { return cliente_->pedir("POST", "/api/leituras", json({{"dispositivo", kDisp}, {"leituras", umaLeitura}})); }},
        {"leituras com o token de pareamento", [&] { return leituras(token_, kDisp, umaLeitura); }},
        {"leituras com a chave de outro aparelho", [&] { return leituras(chaveB, kDisp, umaLeitura); }},
        {"leituras de aparelho nunca pareado", [&] { return leituras(nuncaPareada, "aparelho-77", umaLeitura); }},
        {"estado com a chave de outro aparelho", [&] { return estado(chaveA, kOutro); }},
        {"estado sem Bearer", [&] {
             return cliente_->pedir("GET", "/api/estado", {}, {{"Authorization", chaveA.toLatin1()}, {"X-Dispositivo", kDisp.toLatin1()}});
         }},
    };
    const size_t antes = aplicador_.recebidos.size();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Resposta r = c.pedir();
        EXPECT_EQ(r.status, 401);
        EXPECT_FALSE(r.json.value("erro").toString().isEmpty());
    }
    EXPECT_EQ(aplicador_.recebidos.size(), antes);
    EXPECT_GE(registroAte().filter("recusa 401 a 127.0.0.1").size(), qsizetype(casos.size()));

    // A new team count: the old QR code and every old key are void.
    servidor_.encerrar();
    iniciar(config());
    EXPECT_NE(token_, tokenVelho);
    EXPECT_EQ(cliente_->pedir("GET", "/?t=" + tokenVelho).status, 401);
    EXPECT_EQ(cliente_->pedir("POST", "/api/parear", json({{"dispositivo", kDisp}, {"nome", "Ana"}}),
                              {{"Authorization", bearer(tokenVelho)}})
                  .status,
              401);
    EXPECT_EQ(estado(chaveA, kDisp).status, 401);
    EXPECT_EQ(leituras(chaveB, kOutro, umaLeitura).status, 401);
    EXPECT_EQ(aplicador_.recebidos.size(), antes);
    EXPECT_EQ(cliente_->pedir("GET", "/?t=" + token_).status, 200);
}

TEST_F(ServidorEquipeTeste, PedidoMalFormadoDa400ENadaChegaAEstacao) {
    QString chave;
    QJsonArray cento1;
    for (int i = 1; i <= 101; ++i) cento1.push_back(QJsonObject{{"seq", i}, {"texto", "789"}});
    const auto leitura = [](const QJsonObject& o) { return QJsonArray{o}; };
    struct Caso {
        const char* nome;
        const char* caminho;
        QByteArray corpo;
    };
    const auto ler = [&](const QJsonValue& lista) { return json({{"dispositivo", kDisp}, {"leituras", lista}}); };
    const std::vector<Caso> casos = {
        {"parear: não é JSON", "/api/parear", "{dispositivo: 1"},
        {"parear: é uma lista", "/api/parear", "[]"},
        {"parear: sem dispositivo", "/api/parear", json({{"nome", "Ana"}})},
        {"parear: dispositivo curto", "/api/parear", json({{"dispositivo", "abc1234"}, {"nome", "Ana"}})},
        {"parear: dispositivo com espaço", "/api/parear", json({{"dispositivo", "aparelho 01"}, {"nome", "Ana"}})},
        {"parear: dispositivo longo", "/api/parear", json({{"dispositivo", QString(65, 'a')}, {"nome", "Ana"}})},
        {"parear: nome em branco", "/api/parear", json({{"dispositivo", kOutro}, {"nome", "   "}})},
        {"parear: nome longo", "/api/parear", json({{"dispositivo", kOutro}, {"nome", QString(61, 'x')}})},
        {"parear: nome com controle", "/api/parear", json({{"dispositivo", kOutro}, {"nome", "Ana\nBia"}})},
        {"leituras: não é JSON", "/api/leituras", "nada"},
        {"leituras: sem lista", "/api/leituras", json({{"dispositivo", kDisp}})},
        {"leituras: lista vazia", "/api/leituras", ler(QJsonArray{})},
        {"leituras: 101 entradas", "/api/leituras", ler(cento1)},
        {"leituras: seq 0", "/api/leituras", ler(leitura({{"seq", 0}, {"texto", "789"}}))},
        {"leituras: seq texto", "/api/leituras", ler(leitura({{"seq", "1"}, {"texto", "789"}}))},
        {"leituras: seq fracionário", "/api/leituras", ler(leitura({{"seq", 1.5}, {"texto", "789"}}))},
        {"leituras: sem seq", "/api/leituras", ler(leitura({{"texto", "789"}}))},
        {"leituras: texto vazio", "/api/leituras", ler(leitura({{"seq", 1}, {"texto", ""}}))},
        {"leituras: texto de 65", "/api/leituras", ler(leitura({{"seq", 1}, {"texto", QString(65, '7')}}))},
        {"leituras: ação desconhecida", "/api/leituras", ler(leitura({{"seq", 1}, {"acao", "apagar"}}))},
        {"leituras: fora de ordem", "/api/leituras",
         ler(QJsonArray{QJsonObject{{"seq", 2}, {"texto", "1"}}, QJsonObject{{"seq", 1}, {"texto", "1"}}})},
        {"leituras: entrada não objeto", "/api/leituras", ler(QJsonArray{7})},
    };
    size_t antes = aplicador_.recebidos.size();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool pareamento = QString::fromLatin1(c.caminho) == "/api/parear";
        if (!pareamento && chave.isEmpty()) {
            // Paired only now: one address has ten pairing attempts a minute,
            // and this one, at the longest name allowed, is the tenth.
            chave = parear(kDisp, QString(60, 'x'));
            ASSERT_EQ(chave.size(), 32);
            ++antes;
        }
        const QString portador = pareamento ? token_ : chave;
        const Resposta r = cliente_->pedir("POST", c.caminho, c.corpo, {{"Authorization", bearer(portador)}});
        EXPECT_EQ(r.status, 400) << r.corpo.constData();
        EXPECT_FALSE(r.json.value("erro").toString().isEmpty());
    }
    EXPECT_EQ(cliente_->pedir("GET", "/api/estado", {}, {{"Authorization", bearer(chave)}}).status, 400);
    EXPECT_EQ(aplicador_.recebidos.size(), antes);
    // The edges that are allowed.
    QJsonArray cem;
    for (int i = 1; i <= 100; ++i) cem.push_back(QJsonObject{{"seq", i}, {"texto", QString(64, '7')}});
    EXPECT_EQ(leituras(chave, kDisp, cem).status, 200);
}

TEST_F(ServidorEquipeTeste, CorpoOuCabecalhoGrandeDemaisDa413SemGuardarOResto) {
    const QString chave = parear(kDisp);
    const size_t antes = aplicador_.recebidos.size();
    // A body just over the limit, from a browser-like client.
    const QByteArray grande = json({{"dispositivo", kDisp}, {"leituras", QJsonArray{}}, {"x", QString(16 * 1024, 'a')}});
    EXPECT_EQ(cliente_->pedir("POST", "/api/leituras", grande, {{"Authorization", bearer(chave)}}).status, 413);

    // A header section that never ends.
    {
        ConexaoCrua c(ca_, servidor_.porta());
        ASSERT_TRUE(c.cifrada());
        c.escrever("GET /api/estado HTTP/1.1\r\nHost: x\r\nX-Grande: " + QByteArray(9000, 'a'));
        ASSERT_TRUE(esperar([&] { return c.status() != 0; }, 10000, "a resposta a um cabeçalho de 9 KB"));
        EXPECT_EQ(c.status(), 413);
        EXPECT_TRUE(c.recebido().contains("Connection: close"));
    }

    // A client that announces a gigabyte and keeps sending: the answer comes
    // at once and what follows is thrown away as it arrives.
    ConexaoCrua c(ca_, servidor_.porta());
    ASSERT_TRUE(c.cifrada());
    c.escrever("POST /api/leituras HTTP/1.1\r\nHost: x\r\nAuthorization: " + bearer(chave) +
               "\r\nContent-Type: application/json\r\nContent-Length: 1000000000\r\n\r\n");
    const QByteArray pedaco(64 * 1024, 'a');
    qint64 enviado = 0;
    const qint64 memoriaAntes = memoriaResidenteKiB();
    esperar(
        [&] {
            while (c.conectada() && c.aEnviar() < 256 * 1024 && enviado < 48 * 1024 * 1024) {
                c.escrever(pedaco);
                enviado += pedaco.size();
            }
            return enviado >= 48 * 1024 * 1024 || !c.conectada();
        },
        60000, "enviar 48 MB a um servidor que recusou o pedido");
    const qint64 memoriaDepois = memoriaResidenteKiB();
    EXPECT_EQ(c.status(), 413) << c.recebido().left(200).constData();
    EXPECT_GE(enviado, 32 * 1024 * 1024) << "o servidor fechou a conexão cedo demais para a medida";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine holds freed memory back: the resident size says nothing there.
    (void)memoriaAntes;
    (void)memoriaDepois;
#else
    EXPECT_LT(memoriaDepois - memoriaAntes, 12 * 1024) << "KiB a mais depois de " << enviado << " bytes";
#endif
    EXPECT_EQ(aplicador_.recebidos.size(), antes);
    // The refused connection is closed once the client stops.
    EXPECT_TRUE(esperar([&] { return !c.conectada(); }, 20000, "o fim da conexão recusada"));
    EXPECT_EQ(estado(chave, kDisp).status, 200);
}

TEST_F(ServidorEquipeTeste, RajadaDa429ComRetryAfter) {
    const QString chave = parear(kDisp);
    std::vector<QNetworkReply*> reps;
    for (int i = 0; i < 100; ++i)
        reps.push_back(cliente_->enviar("GET", "/api/estado", {},
                                        {{"Authorization", bearer(chave)}, {"X-Dispositivo", kDisp.toLatin1()}}));
    esperar([&] { return std::all_of(reps.begin(), reps.end(), [](auto* r) { return r->isFinished(); }); }, 30000,
            "as 100 respostas da rajada");
    int ok = 0, limitadas = 0;
    for (QNetworkReply* rep : reps) {
        const Resposta r = Cliente::ler(rep);
        if (r.status == 200) ++ok;
        if (r.status == 429) {
            ++limitadas;
            EXPECT_GE(r.cabecalho("Retry-After").toInt(), 1);
        }
    }
    EXPECT_EQ(ok + limitadas, 100);
    EXPECT_GE(ok, 20);
    EXPECT_GE(limitadas, 1);

    // Pairing: ten attempts a minute from one address, right token or not.
    int recusas = 0;
    Resposta ultima;
    for (int i = 0; i < 11; ++i) {
        ultima = cliente_->pedir("POST", "/api/parear", json({{"dispositivo", kOutro}, {"nome", "Bia"}}),
                                 {{"Authorization", bearer(QString(32, 'e'))}});
        if (ultima.status == 401) ++recusas;
    }
    EXPECT_EQ(recusas, 10 - 1);  // the first pairing above took one of the ten
    EXPECT_EQ(ultima.status, 429);
    EXPECT_GE(ultima.cabecalho("Retry-After").toInt(), 1);
    EXPECT_EQ(cliente_->pedir("POST", "/api/parear", json({{"dispositivo", kOutro}, {"nome", "Bia"}}),
                              {{"Authorization", bearer(token_)}})
                  .status,
              429);
}

TEST_F(ServidorEquipeTeste, PausarERetomarGuardaTokenEChaves) {
    const QString chave = parear(kDisp);
    const QString endereco = servidor_.enderecoPagina();
    const quint16 porta = servidor_.porta();
    servidor_.pausar();
    EXPECT_FALSE(servidor_.ativo());
    EXPECT_TRUE(servidor_.iniciado());
    {
        ConexaoCrua c(ca_, porta);
        EXPECT_TRUE(esperar([&] { return c.socket().state() == QAbstractSocket::UnconnectedState; }, 10000,
                            "a conexão recusada com o servidor pausado"));
        EXPECT_FALSE(c.socket().isEncrypted());
    }
    servidor_.retomar();
    EXPECT_TRUE(servidor_.ativo());
    EXPECT_EQ(servidor_.porta(), porta);
    EXPECT_EQ(servidor_.enderecoPagina(), endereco);
    cliente_ = std::make_unique<Cliente>(ca_, porta);  // a phone's connections do not survive a network drop either
    EXPECT_EQ(estado(chave, kDisp).status, 200);
    EXPECT_EQ(cliente_->pedir("GET", "/?t=" + token_).status, 200);
}

TEST_F(ServidorEquipeTeste, PortaOcupadaOuEnderecoAlheioDaoMensagemClara) {
    ConfiguracaoServidor c = config();
    c.porta = servidor_.porta();
    ServidorEquipe outro;
    try {
        outro.iniciar(c);
        FAIL() << "a porta já estava em uso";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::number(c.porta))) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("em uso")) << e.what();
    }
    c.porta = 0;
    c.endereco = QHostAddress(QStringLiteral("192.0.2.45"));  // a documentation address no machine has
    try {
        outro.iniciar(c);
        FAIL() << "o endereço não é desta máquina";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("192.0.2.45")) << e.what();
    }
    EXPECT_FALSE(outro.ativo());
}

TEST_F(ServidorEquipeTeste, ConexoesParadasOuLentasSaoFechadasEAEstacaoMudaDa503) {
    servidor_.encerrar();
    ConfiguracaoServidor c = config();
    c.prazoConexaoMs = 600;
    c.prazoRespostaMs = 300;
    iniciar(c);
    const QString chave = parear(kDisp);

    ConexaoCrua parada(ca_, servidor_.porta());
    ConexaoCrua lenta(ca_, servidor_.porta());
    ASSERT_TRUE(parada.cifrada());
    ASSERT_TRUE(lenta.cifrada());
    QTimer gotejar;
    int gotas = 0;
    QObject::connect(&gotejar, &QTimer::timeout, [&] { lenta.escrever(gotas++ ? "a" : "GET /api/estado HTTP/1.1\r\nX: "); });
    gotejar.start(50);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_TRUE(esperar([&] { return !parada.conectada() && !lenta.conectada(); }, 5000,
                        "o fim das conexões parada e lenta"));
    EXPECT_GE(relogio.elapsed(), 500);
    EXPECT_EQ(lenta.status(), 0);
    EXPECT_FALSE(registroAte().filter("lento demais").isEmpty());

    aplicador_.responde = false;
    const Resposta r = estado(chave, kDisp);
    EXPECT_EQ(r.status, 503);
    EXPECT_FALSE(r.json.value("erro").toString().isEmpty());
    // The answer that comes too late is dropped, and the next request is served.
    servidor_.responder(aplicador_.recebidos.back().id, RespostaEquipe{});
    aplicador_.responde = true;
    EXPECT_EQ(estado(chave, kDisp).status, 200);
}

TEST_F(ServidorEquipeTeste, ComSessentaEQuatroConexoesAParadaHaMaisTempoDaLugar) {
    std::vector<std::unique_ptr<ConexaoCrua>> conexoes;
    for (int i = 0; i < 64; ++i) {
        conexoes.push_back(std::make_unique<ConexaoCrua>(ca_, servidor_.porta()));
        ASSERT_TRUE(conexoes.back()->cifrada()) << "conexão " << i;
    }
    ConexaoCrua nova(ca_, servidor_.porta());
    ASSERT_TRUE(nova.cifrada());
    EXPECT_TRUE(esperar([&] { return !conexoes.front()->conectada(); }, 5000, "o fim da conexão mais antiga"));
    nova.escrever("GET /?t=" + token_.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(esperar([&] { return nova.status() != 0; }, 10000, "a página na conexão nova"));
    EXPECT_EQ(nova.status(), 200);
    for (size_t i = 1; i < conexoes.size(); ++i) EXPECT_TRUE(conexoes[i]->conectada()) << "conexão " << i;
}

// A hostile phone on the network, in a thread of its own so that its work
// is not counted against the user-interface thread: slow connections that
// trickle a header, and a device that sends as fast as it can.
class Agressor : public QObject {
public:
    QAtomicInt lentas = 0, respostas = 0, limitadas = 0;

    void comecar(const QSslCertificate& ca, quint16 porta, const QString& chave) {
        for (int i = 0; i < 48; ++i) {
            auto* s = new QSslSocket(this);
            s->setSslConfiguration(confiandoEm(ca));
            connect(s, &QSslSocket::encrypted, this, [this, s] {
                s->write("POST /api/leituras HTTP/1.1\r\nHost: x\r\n");
                lentas.ref();
            });
            s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), porta);
            socks_.push_back(s);
        }
        auto* gotas = new QTimer(this);
        connect(gotas, &QTimer::timeout, this, [this] {
            for (QSslSocket* s : socks_)
                if (s->isEncrypted()) s->write("X");
        });
        gotas->start(100);
        nam_ = new QNetworkAccessManager(this);
        QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1/api/estado").arg(porta)));
        r.setSslConfiguration(confiandoEm(ca));
        r.setRawHeader("Authorization", bearer(chave));
        r.setRawHeader("X-Dispositivo", "agressor-01");
        for (int i = 0; i < 6; ++i) enviar(r);
    }
    void parar() { parado_ = true; }

private:
    void enviar(const QNetworkRequest& r) {
        if (parado_) return;
        QNetworkReply* rep = nam_->get(r);
        connect(rep, &QNetworkReply::finished, this, [this, rep, r] {
            respostas.ref();
            if (rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 429) limitadas.ref();
            rep->deleteLater();
            enviar(r);
        });
    }
    std::vector<QSslSocket*> socks_;
    QNetworkAccessManager* nam_ = nullptr;
    bool parado_ = false;
};

TEST_F(ServidorEquipeTeste, SobAtaqueAInterfaceNaoParaEUmBomAparelhoESeguidoAtendido) {
    const QString chaveAgressor = parear("agressor-01", "Intruso");
    const QString chave = parear(kDisp);
    QThread linha;
    auto* agressor = new Agressor;
    agressor->moveToThread(&linha);
    QObject::connect(&linha, &QThread::finished, agressor, &QObject::deleteLater);
    linha.start();
    const quint16 porta = servidor_.porta();
    const QSslCertificate ca = ca_;
    QMetaObject::invokeMethod(agressor, [=] { agressor->comecar(ca, porta, chaveAgressor); });

    // The probe: the gap between two ticks of a 10 ms timer.
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = 0, maiorPausa = 0;
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        const qint64 t = relogio.elapsed();
        maiorPausa = std::max(maiorPausa, t - ultimo);
        ultimo = t;
    });
    ASSERT_TRUE(esperar([&] { return agressor->lentas.loadRelaxed() == 48 && agressor->limitadas.loadRelaxed() >= 20; },
                        30000, "48 conexões lentas abertas e a rajada limitada"));
    ultimo = relogio.elapsed();
    sonda.start(10);
    int seq = 1, atendidos = 0;
    for (int i = 0; i < 20; ++i) {
        const Resposta r = leituras(chave, kDisp, {QJsonObject{{"seq", seq}, {"texto", "7891234567895"}}});
        if (r.status == 200 && r.json.value("proxima").toInt() == seq + 1) ++atendidos, ++seq;
    }
    sonda.stop();
    QMetaObject::invokeMethod(agressor, [agressor] { agressor->parar(); }, Qt::BlockingQueuedConnection);
    // Read before the thread ends: its end deletes the attacker.
    const int lentas = agressor->lentas.loadRelaxed();
    linha.quit();
    linha.wait();
    EXPECT_EQ(atendidos, 20);
    EXPECT_LT(maiorPausa, 100) << "ms parado no laço de eventos da interface";
    EXPECT_GE(lentas, 48);
}

TEST_F(ServidorEquipeTeste, CertificadoConfiguradoEOQueOServidorApresenta) {
    QTemporaryDir outra;
    const CertificadoEquipe proprio = CertificadoEquipe::obter(outra.path(), QHostAddress::LocalHost);
    servidor_.encerrar();
    ConfiguracaoServidor c = config();
    c.certificado = outra.filePath(CertificadoEquipe::nomeCertificado());
    c.chave = outra.filePath(CertificadoEquipe::nomeChave());
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    iniciar(c);
    EXPECT_EQ(ca_, proprio.cadeia.front());
    EXPECT_EQ(cliente_->pedir("GET", "/?t=" + token_).status, 200);
    EXPECT_FALSE(QFile::exists(dir_.filePath(CertificadoEquipe::nomeCertificado())));

    // A client that trusts another certificate does not get through.
    Cliente estranho(CertificadoEquipe::obter(dir_.path(), QHostAddress::LocalHost).cadeia.front(), servidor_.porta());
    const Resposta r = estranho.pedir("GET", "/?t=" + token_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erro, QNetworkReply::SslHandshakeFailedError);
}

// The certificate alone, on real files.
class CertificadoTeste : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString arquivo(const QString& nome) const { return dir_.filePath(nome); }
    static unsigned modo(const QString& caminho) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
        return st.st_mode & 0777;
    }
    QTemporaryDir dir_;
};

TEST_F(CertificadoTeste, FeitoUmaVezReusadoEFeitoDeNovoQuandoOEnderecoMuda) {
    const QHostAddress endereco(QStringLiteral("192.168.50.7"));
    const CertificadoEquipe a = CertificadoEquipe::obter(dir_.path(), endereco);
    const QSslCertificate& cert = a.cadeia.front();
    EXPECT_EQ(cert.subjectInfo(QSslCertificate::CommonName).value(0), "Brelmok Contagem em Equipe");
    EXPECT_EQ(a.chave.algorithm(), QSsl::Ec);
    EXPECT_EQ(a.chave.length(), 256);
    const auto nomes = cert.subjectAlternativeNames();
    EXPECT_TRUE(nomes.values(QSsl::IpAddressEntry).contains("192.168.50.7"));
    EXPECT_TRUE(nomes.values(QSsl::IpAddressEntry).contains("127.0.0.1"));
    EXPECT_TRUE(nomes.values(QSsl::DnsEntry).contains("localhost"));
    EXPECT_GE(cert.effectiveDate().daysTo(cert.expiryDate()), 3649);
    EXPECT_EQ(modo(arquivo(CertificadoEquipe::nomeChave())), 0600u);
    QFile pemCert(arquivo(CertificadoEquipe::nomeCertificado()));
    ASSERT_TRUE(pemCert.open(QIODevice::ReadOnly));
    EXPECT_FALSE(pemCert.readAll().contains("PRIVATE"));

    const CertificadoEquipe b = CertificadoEquipe::obter(dir_.path(), endereco);
    EXPECT_EQ(b.cadeia.front(), cert);
    EXPECT_EQ(b.chave.toPem(), a.chave.toPem());
    EXPECT_EQ(CertificadoEquipe::obter(dir_.path(), QHostAddress::LocalHost).cadeia.front(), cert);

    const CertificadoEquipe c = CertificadoEquipe::obter(dir_.path(), QHostAddress(QStringLiteral("10.1.2.3")));
    EXPECT_NE(c.cadeia.front(), cert);
    EXPECT_TRUE(c.cadeia.front().subjectAlternativeNames().values(QSsl::IpAddressEntry).contains("10.1.2.3"));
    EXPECT_EQ(modo(arquivo(CertificadoEquipe::nomeChave())), 0600u);

    // Our own files damaged: made again, not refused.
    QFile danificado(arquivo(CertificadoEquipe::nomeChave()));
    ASSERT_TRUE(danificado.open(QIODevice::WriteOnly | QIODevice::Truncate));
    danificado.write("-----BEGIN PRIVATE KEY-----\nlixo\n");
    danificado.close();
    EXPECT_NE(CertificadoEquipe::obter(dir_.path(), QHostAddress(QStringLiteral("10.1.2.3"))).cadeia.front(), c.cadeia.front());
}

TEST_F(CertificadoTeste, ArquivosConfiguradosRuinsSaoRecusadosComOArquivoNaMensagem) {
    QTemporaryDir a, b;
    CertificadoEquipe::obter(a.path(), QHostAddress::LocalHost);
    CertificadoEquipe::obter(b.path(), QHostAddress::LocalHost);
    const QString certA = a.filePath(CertificadoEquipe::nomeCertificado());
    const QString chaveA = a.filePath(CertificadoEquipe::nomeChave());
    const QString chaveB = b.filePath(CertificadoEquipe::nomeChave());
    QFile lixo(arquivo("lixo.pem"));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("isto não é PEM\n");
    lixo.close();
    QFile chaveLida(chaveA);
    ASSERT_TRUE(chaveLida.open(QIODevice::ReadOnly));
    const QByteArray segredo = chaveLida.readAll().split('\n').value(1);

    struct Caso {
        const char* nome;
        QString cert, chave, nomeado;
    };
    const std::vector<Caso> casos = {
        {"só o certificado", certA, "", "EquipeChave"},
        {"só a chave", "", chaveA, "EquipeCertificado"},
        {"certificado que não existe", arquivo("nao-existe.pem"), chaveA, arquivo("nao-existe.pem")},
        {"chave que não existe", certA, arquivo("nao-existe.pem"), arquivo("nao-existe.pem")},
        {"certificado que não é PEM", arquivo("lixo.pem"), chaveA, arquivo("lixo.pem")},
        {"chave que não é PEM", certA, arquivo("lixo.pem"), arquivo("lixo.pem")},
        {"a chave no lugar do certificado", chaveA, chaveA, chaveA},
        {"chave de outro certificado", certA, chaveB, chaveB},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            CertificadoEquipe::obter(dir_.path(), QHostAddress::LocalHost, c.cert, c.chave);
            ADD_FAILURE() << "aceito";
        } catch (const std::runtime_error& e) {
            const QString m = QString::fromUtf8(e.what());
            EXPECT_TRUE(m.contains(c.nomeado)) << e.what();
            EXPECT_FALSE(m.contains(QString::fromLatin1(segredo))) << e.what();
        }
    }
    EXPECT_TRUE(QDir(dir_.path()).entryList({"equipe-*"}).isEmpty()) << "nada feito no lugar dos configurados";
    const CertificadoEquipe bom = CertificadoEquipe::obter(dir_.path(), QHostAddress::LocalHost, certA, chaveA);
    EXPECT_EQ(bom.cadeia.front(), QSslCertificate::fromPath(certA).value(0));
}

TEST(QrEquipe, AImagemLidaPorUmLeitorDevolveOTexto) {
    const QString texto = QStringLiteral("https://192.168.0.10:8443/?t=0123456789abcdef0123456789abcdef");
    const QImage img = imagemQr(texto, 4);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), img.height());
    EXPECT_EQ(img.width() % 4, 0);
    for (int i = 0; i < 16; ++i) {  // the quiet zone: four modules of white on every side
        EXPECT_EQ(qGray(img.pixel(i, img.height() / 2)), 255);
        EXPECT_EQ(qGray(img.pixel(img.width() - 1 - i, img.height() / 2)), 255);
        EXPECT_EQ(qGray(img.pixel(img.width() / 2, i)), 255);
    }
    EXPECT_EQ(qGray(img.pixel(16, 16)), 0);  // a finder pattern's corner
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) ausente: o QR não foi decodificado";
    QTemporaryDir dir;
    const QString png = dir.filePath("qr.png");
    ASSERT_TRUE(img.save(png));
    QProcess p;
    p.start(zbar, {"--raw", "-q", png});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), texto);
}

}  // namespace
