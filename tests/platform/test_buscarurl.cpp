#include <gtest/gtest.h>

#include <QTcpServer>
#include <QThread>

#include "impressao.h"
#include "platform/plataformaqt.h"
#include "servidorhttp.h"

using namespace brelmok::plataforma;

namespace {

QByteArray resposta(const QByteArray& status, const QByteArray& corpo, const QByteArray& cabecalhos = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n" +
           cabecalhos + "\r\n" + corpo;
}

const QByteArray kCorpo = "conteúdo da imagem";

std::unique_ptr<ServidorHttp> novoServidor() {
    return std::make_unique<ServidorHttp>(QMap<QByteArray, ServidorHttp::Rota>{
        {"/ok", {resposta("200 OK", kCorpo)}},
        {"/redir", {resposta("302 Found", {}, "Location: /ok\r\n")}},
        {"/ausente", {resposta("404 Not Found", "nada aqui")}},
        {"/vazio", {resposta("200 OK", {})}},
        {"/exato", {resposta("200 OK", QByteArray(1000, 'x'))}},
        {"/grande", {resposta("200 OK", QByteArray(5000, 'x'))}},
        // No declared length and no end: only a cap enforced while reading
        // stops it before the time-out.
        {"/grande-sem-fim", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'x'), false}},
        // "/mudo" has no response: the server accepts and never answers.
    });
}

}  // namespace

class BuscarUrl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidor_ = novoServidor(); }
    static void TearDownTestSuite() { servidor_.reset(); }

    static QUrl endereco(const QString& caminho) {
        // Credentials in every address: they must never reach the error text.
        return QUrl(QStringLiteral("http://usuario:segredo@127.0.0.1:%1%2").arg(servidor_->porta()).arg(caminho));
    }

    static std::unique_ptr<ServidorHttp> servidor_;
};

std::unique_ptr<ServidorHttp> BuscarUrl::servidor_;

TEST_F(BuscarUrl, StatusRedirecionamentoLimiteETempo) {
    struct Caso {
        const char* caminho;
        bool ok;
        int status;
        QByteArray corpo;
        const char* erroContem;
        int tempoMs = 10000;
    };
    const Caso casos[] = {
        {"/ok", true, 200, kCorpo, ""},
        {"/redir", true, 200, kCorpo, ""},
        {"/ausente", false, 404, {}, "404"},
        {"/vazio", true, 200, {}, ""},
        {"/exato", true, 200, QByteArray(1000, 'x'), ""},
        {"/grande", false, 200, {}, "limite"},
        {"/grande-sem-fim", false, 200, {}, "limite"},
        {"/mudo", false, 0, {}, "tempo", 300},
    };
    PlataformaQt p;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        const RespostaHttp r = p.buscarUrl(endereco(QString::fromUtf8(c.caminho)), 1000, c.tempoMs);
        EXPECT_EQ(r.ok, c.ok) << r.erro.toStdString();
        if (c.status) {
            EXPECT_EQ(r.status, c.status);
        }
        EXPECT_EQ(r.corpo, c.corpo);
        EXPECT_TRUE(r.erro.contains(QString::fromUtf8(c.erroContem))) << r.erro.toStdString();
        EXPECT_FALSE(r.erro.contains(QStringLiteral("segredo"))) << r.erro.toStdString();
    }
}

TEST_F(BuscarUrl, ConexaoRecusadaNaoExpoeCredenciais) {
    quint16 fechada = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        fechada = s.serverPort();
    }
    PlataformaQt p;
    const RespostaHttp r = p.buscarUrl(QUrl(QStringLiteral("http://usuario:segredo@127.0.0.1:%1/x").arg(fechada)), 1000, 2000);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_FALSE(r.erro.contains(QStringLiteral("segredo"))) << r.erro.toStdString();
}

TEST_F(BuscarUrl, FuncionaNumaThreadSemLacoDeEventos) {
    PlataformaQt p;
    RespostaHttp r;
    const QUrl url = endereco(QStringLiteral("/redir"));
    std::unique_ptr<QThread> t(QThread::create([&] { r = p.buscarUrl(url, 1000, 2000); }));
    t->start();
    ASSERT_TRUE(t->wait(10000));
    EXPECT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.corpo, kCorpo);
}
