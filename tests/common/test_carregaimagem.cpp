/*
 * Runs CarregaImagemLink against a small HTTP server on the local machine and checks what is left
 * in the label. The server answers fixed paths with ready-made responses, and a table of cases
 * pairs an address with one of four outcomes. Each case starts from a label that already holds a
 * picture of another size, so the size afterwards tells whether the new picture came, the old one
 * stayed or the label was emptied.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <memory>

#include "common/funcoespadrao.h"
#include "platform/plataformaqt.h"
#include "platform/servidorhttp.h"

using brelmok::common::CarregaImagemLink;
using brelmok::common::ErroImagem;

namespace {

// Content-Length is counted from the body, so the two agree. Extra headers must each end in CRLF,
// because the blank line that ends the header block follows them directly.
QByteArray resposta(const QByteArray& status, const QByteArray& corpo, const QByteArray& cabecalhos = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n" +
           cabecalhos + "\r\n" + corpo;
}

// An empty result means that Qt could not write JPEG; the test stops on that before using it.
QByteArray jpeg(int largura, int altura) {
    QImage img(largura, altura, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG");
    return bytes;
}

}  // namespace

TEST(CarregaImagemLink, ServidorLocal) {
    const QByteArray foto = jpeg(40, 30);
    ASSERT_FALSE(foto.isEmpty());
    const QByteArray jpegHeader = "Content-Type: image/jpeg\r\n";
    // The space in "/foto nova.jpg" must reach the server as %20, the key used here.
    ServidorHttp servidor({
        {"/foto.jpg", {resposta("200 OK", foto, jpegHeader)}},
        {"/foto%20nova.jpg", {resposta("200 OK", foto, jpegHeader)}},
        {"/redir", {resposta("302 Found", {}, "Location: /foto.jpg\r\n")}},
        {"/ausente", {resposta("404 Not Found", "nada aqui")}},
        {"/erro", {resposta("500 Internal Server Error", foto, jpegHeader)}},
        {"/vazio", {resposta("200 OK", {})}},
        {"/grande", {resposta("200 OK", QByteArray(5000, 'x'))}},
        {"/texto", {resposta("200 OK", "<html>não é imagem</html>", "Content-Type: text/html\r\n")}},
        {"/png", {[] {
             // A valid picture in the wrong format: it must fail just as the HTML text does.
             QImage img(4, 4, QImage::Format_RGB32);
             img.fill(Qt::red);
             QByteArray b;
             QBuffer buf(&b);
             buf.open(QIODevice::WriteOnly);
             img.save(&buf, "PNG");
             return resposta("200 OK", b);
         }()}},
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(servidor.porta());

    enum Resultado { Mostra, Mantem, Limpa, Falha };
    struct Caso {
        const char* nome;
        QString endereco;
        Resultado resultado;
        // Largest body accepted, in bytes, the limit itself included: "dentro do limite" passes
        // foto.size() and still shows the picture, while 5000 bytes against 1000 fail.
        qint64 limite = brelmok::common::kLimiteImagemBytes;
    };
    const Caso casos[] = {
        {"jpeg", base + "/foto.jpg", Mostra},
        {"redirecionamento", base + "/redir", Mostra},
        {"espaço no endereço", base + "/foto nova.jpg", Mostra},
        {"dentro do limite", base + "/foto.jpg", Mostra, foto.size()},
        {"endereço vazio", QString(), Limpa},
        {"endereço em branco", QStringLiteral("   "), Limpa},
        {"corpo vazio", base + "/vazio", Mantem},
        {"status 404", base + "/ausente", Falha},
        {"status 500 com imagem", base + "/erro", Falha},
        {"grande demais", base + "/grande", Falha, 1000},
        {"não é imagem", base + "/texto", Falha},
        {"não é jpeg", base + "/png", Falha},
        {"porta fechada", QStringLiteral("http://127.0.0.1:1/foto.jpg"), Falha},
        {"não é da web", QStringLiteral("file:///etc/hostname"), Falha},
    };

    brelmok::plataforma::PlataformaQt plataforma;
    QPixmap anterior(3, 2);
    anterior.fill(Qt::blue);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QLabel imagem;
        imagem.setPixmap(anterior);
        QString erro;
        // Stays false when the call throws. An empty address or an empty body is no failure: both
        // return true.
        bool ok = false;
        try {
            ok = CarregaImagemLink(&imagem, c.endereco, plataforma, c.limite, 10000);
        } catch (const ErroImagem& e) {
            erro = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the pointer is back
        const QPixmap mostrada = imagem.pixmap();
        switch (c.resultado) {
            case Mostra:
                EXPECT_TRUE(ok);
                EXPECT_EQ(mostrada.size(), QSize(40, 30));
                break;
            // An empty body counts as success and leaves the 3 by 2 picture in place.
            case Mantem:
                EXPECT_TRUE(ok);
                EXPECT_EQ(mostrada.size(), anterior.size());
                break;
            case Limpa:
                EXPECT_TRUE(ok);
                EXPECT_TRUE(mostrada.isNull());
                break;
            // A failure also empties the label, and one message covers bad status codes, sizes,
            // formats, schemes and refused connections.
            case Falha:
                EXPECT_FALSE(ok);
                EXPECT_EQ(erro.toStdString(), "Erro ao carregar o link da imagem");
                EXPECT_TRUE(mostrada.isNull());
                break;
        }
        if (c.resultado != Falha) {
            EXPECT_TRUE(erro.isEmpty());
        }
    }
}
