#pragma once
// Headless Chromium for the tests of the pages the program serves, driven
// through chromedriver's W3C WebDriver HTTP API. Every call waits on the
// event loop, so the test's own servers in this thread go on answering the
// browser meanwhile. A failure or a time-out throws ErroNavegador saying what
// was asked; the destructor ends the session and both processes, also when
// the test failed.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <stdexcept>

namespace brelmok::teste {

class ErroNavegador : public std::runtime_error {
public:
    explicit ErroNavegador(const QString& mensagem, QString codigoErro = {})
        : std::runtime_error(mensagem.toStdString()), codigo(std::move(codigoErro)) {}
    QString codigo;  // WebDriver's error code ("no such element", ...), empty for others
};

class Navegador {
public:
    struct Opcoes {
        QString video;          // .y4m or .mjpeg played as the camera; empty: no camera
        QString spkiConfiavel;  // base64 SHA-256 of the one server key (SPKI) to trust
        QSize tela{390, 844};   // the viewport, as a phone's
        double escala = 1;      // device pixels per CSS pixel
    };

    // Why browser tests cannot run on this machine; empty when they can.
    static QString ausente();

    explicit Navegador(const Opcoes& opcoes);
    ~Navegador();
    Navegador(const Navegador&) = delete;
    Navegador& operator=(const Navegador&) = delete;

    void abrir(const QUrl& endereco);
    void recarregar();
    QString elemento(const QString& css);  // WebDriver's element id; throws when none
    void clicar(const QString& css);
    // Keys typed into the element; '\n' is Enter.
    void digitar(const QString& css, const QString& texto);
    // The script's body: 'arguments' holds 'argumentos'; its return value back.
    QJsonValue executar(const QString& script, const QJsonArray& argumentos = {});
    // Until the JavaScript expression is true; throws after 'ms' with 'oQue'
    // and what the page shows. Survives a reload in the meantime.
    void esperar(const QString& condicao, const QString& oQue, int ms = 20000);
    QByteArray capturarTela();  // PNG
    void definirOffline(bool offline);
    QJsonValue cdp(const QString& comando, const QJsonObject& parametros = {});

private:
    QJsonValue pedir(const QByteArray& metodo, const QString& caminho, const QJsonObject& corpo = {},
                     int prazoMs = 60000);
    QString sessao(const QString& resto) const { return QStringLiteral("/session/") + sessao_ + resto; }

    QProcess driver_;
    QNetworkAccessManager rede_;
    QString base_;
    QString sessao_;
};

// Waits on the event loop until 'condicao' holds; false after 'ms'.
bool esperarAte(const std::function<bool()>& condicao, int ms);

}  // namespace brelmok::teste

// Skips the test, saying why, when Chromium or chromedriver is missing.
#define BRELMOK_PEDE_NAVEGADOR()                                                  \
    do {                                                                          \
        const QString _falta = ::brelmok::teste::Navegador::ausente();            \
        if (!_falta.isEmpty()) GTEST_SKIP() << _falta.toStdString();              \
    } while (false)
