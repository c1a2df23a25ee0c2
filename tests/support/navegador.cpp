/*
 * Starts chromedriver on a loopback port, opens one headless Chromium session through it and turns
 * page actions into WebDriver requests. The constructor sets base_, which pedir() needs, and then
 * sessao_, which each path built by sessao() needs; only the request for the session itself may go
 * out before that. pedir() carries all the traffic and makes any answer other than status 200 an
 * ErroNavegador. Waits are nested event loops, so slots of the calling thread can run during a
 * call.
 */
#include "support/navegador.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace brelmok::teste {

namespace {

// Debian's /usr/bin/chromium is a shell wrapper; its binary is started
// directly, so that no local flags file changes what the tests run.
QString chromium() {
    // A set BRELMOK_CHROMIUM is final: when it names no executable the result is empty and
    // ausente() reports Chromium as missing, instead of another browser being used unnoticed.
    const QString env = qEnvironmentVariable("BRELMOK_CHROMIUM");
    if (!env.isEmpty()) return QFileInfo(env).isExecutable() ? env : QString();
    if (QFileInfo(QStringLiteral("/usr/lib/chromium/chromium")).isExecutable())
        return QStringLiteral("/usr/lib/chromium/chromium");
    for (const char* nome : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString c = QStandardPaths::findExecutable(QString::fromLatin1(nome));
        if (!c.isEmpty()) return c;
    }
    return {};
}

QString chromedriver() { return QStandardPaths::findExecutable(QStringLiteral("chromedriver")); }

// A port nobody listens on now; chromedriver takes it at once.
quint16 portaLivre() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) throw ErroNavegador(QStringLiteral("nenhuma porta livre para o chromedriver"));
    return s.serverPort();
}

// Waits on the event loop for 'ms' or until 'sair' is emitted.
template <typename Emissor, typename Sinal>
void esperarSinal(Emissor* emissor, Sinal sinal, int ms) {
    // The signal must still be to come: one emitted before the connect below is missed and the
    // full 'ms' pass. So pedir() looks at isFinished() first, and the start-up loop waits in steps
    // of 200 ms.
    QEventLoop laco;
    QTimer prazo;
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, &laco, &QEventLoop::quit);
    QObject::connect(emissor, sinal, &laco, &QEventLoop::quit);
    prazo.start(ms);
    laco.exec();
}

}  // namespace

// The condition is tested before the deadline, so one that already holds gives true even with ms =
// 0. Each lap runs the event loop for about 20 ms, and the return may come that much late.
bool esperarAte(const std::function<bool()>& condicao, int ms) {
    const QDeadlineTimer prazo(ms);
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        // Wakes for any event (a socket, a timer), else after 20 ms.
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
    return true;
}

QString Navegador::ausente() {
    if (chromium().isEmpty()) return QStringLiteral("Chromium não encontrado (pacote chromium)");
    if (chromedriver().isEmpty()) return QStringLiteral("chromedriver não encontrado (pacote chromium-driver)");
    return {};
}

Navegador::Navegador(const Opcoes& opcoes) {
    // A system proxy must not get the requests meant for 127.0.0.1.
    rede_.setProxy(QNetworkProxy::NoProxy);
    const QString falta = ausente();
    if (!falta.isEmpty()) throw ErroNavegador(falta);

    const quint16 porta = portaLivre();
    base_ = QStringLiteral("http://127.0.0.1:%1").arg(porta);
    driver_.setProgram(chromedriver());
    driver_.setArguments({QStringLiteral("--port=%1").arg(porta), QStringLiteral("--allowed-ips=127.0.0.1")});
    driver_.setProcessChannelMode(QProcess::MergedChannels);
    // A test process that dies takes chromedriver with it.
    driver_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The modifier has to be set before start(): it runs in the child between fork and exec, where
    // only async-signal-safe calls are allowed. Linux sends the signal when the thread that
    // started the child ends, so that thread must outlive the browser's use.
    driver_.start();
    if (!driver_.waitForStarted(10000))
        throw ErroNavegador(QStringLiteral("o chromedriver não iniciou: %1").arg(driver_.errorString()));
    QByteArray saida;
    const QDeadlineTimer prazo(20000);
    // A started process may not be listening yet. The output is gathered over the laps because the
    // phrase can arrive in pieces.
    while (!saida.contains("started successfully")) {
        if (driver_.state() != QProcess::Running)
            throw ErroNavegador(QStringLiteral("o chromedriver terminou ao iniciar: %1").arg(QString::fromUtf8(saida)));
        if (prazo.hasExpired())
            throw ErroNavegador(QStringLiteral("o chromedriver não ficou pronto em 20 s: %1").arg(QString::fromUtf8(saida)));
        esperarSinal(&driver_, &QProcess::readyRead, 200);
        saida += driver_.readAll();
    }

    QJsonArray args{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                    QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                    QStringLiteral("--disable-quic"), QStringLiteral("--disable-dev-shm-usage"),
                    QStringLiteral("--autoplay-policy=no-user-gesture-required"),
                    QStringLiteral("--window-size=%1,%2").arg(opcoes.tela.width()).arg(opcoes.tela.height())};
    // acceptInsecureCerts below stays false, so a certificate error still blocks a page unless the
    // server's key has this hash.
    if (!opcoes.spkiConfiavel.isEmpty())
        args.append(QStringLiteral("--ignore-certificate-errors-spki-list=") + opcoes.spkiConfiavel);
    if (!opcoes.video.isEmpty()) {
        args.append(QStringLiteral("--use-fake-ui-for-media-stream"));
        args.append(QStringLiteral("--use-fake-device-for-media-stream"));
        args.append(QStringLiteral("--use-file-for-fake-video-capture=") + opcoes.video);
    }
    // The script limit of 120000 ms also bounds each request of esperar(); a longer wait there
    // ends in chromedriver's script timeout, which is thrown on.
    const QJsonObject capacidades{
        {QStringLiteral("browserName"), QStringLiteral("chrome")},
        {QStringLiteral("acceptInsecureCerts"), false},
        {QStringLiteral("timeouts"), QJsonObject{{QStringLiteral("script"), 120000}}},
        {QStringLiteral("goog:chromeOptions"),
         QJsonObject{{QStringLiteral("binary"), chromium()}, {QStringLiteral("args"), args}}}};
    const QJsonValue v = pedir("POST", QStringLiteral("/session"),
                               {{QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("alwaysMatch"), capacidades}}}});
    sessao_ = v[QStringLiteral("sessionId")].toString();
    if (sessao_.isEmpty()) throw ErroNavegador(QStringLiteral("o chromedriver não abriu uma sessão"));

    // The window size doesn't fix the page's viewport; this does, with its pixel ratio: 390 x 844
    // with escala 2 is 780 x 1688 device pixels. It needs the session, hence comes after sessao_
    // is set.
    cdp(QStringLiteral("Emulation.setDeviceMetricsOverride"),
        {{QStringLiteral("width"), opcoes.tela.width()},
         {QStringLiteral("height"), opcoes.tela.height()},
         {QStringLiteral("deviceScaleFactor"), opcoes.escala},
         {QStringLiteral("mobile"), true}});
}

Navegador::~Navegador() {
    // The browser is closed while chromedriver is still there to do it. An exception leaving a
    // destructor would end the whole test program, so it is swallowed.
    if (!sessao_.isEmpty()) {
        try {
            pedir("DELETE", sessao(QString()), {}, 15000);
        } catch (const std::exception&) {
            // The processes are ended below all the same.
        }
    }
    if (driver_.state() != QProcess::NotRunning) {
        driver_.terminate();
        if (!driver_.waitForFinished(5000)) {
            driver_.kill();
            driver_.waitForFinished(5000);
        }
    }
}

// Returns the 'value' member of the JSON answer. It throws on no answer within prazoMs, on no HTTP
// status at all and on a status other than 200; only the last carries WebDriver's code, which
// esperar() uses to decide on another try.
QJsonValue Navegador::pedir(const QByteArray& metodo, const QString& caminho, const QJsonObject& corpo, int prazoMs) {
    QNetworkRequest pedido(QUrl(base_ + caminho));
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    // A WebDriver POST needs a JSON object even without parameters, so an empty corpo goes out as
    // {}; GET and DELETE have no body.
    const QByteArray dados = metodo == "POST" ? QJsonDocument(corpo).toJson(QJsonDocument::Compact) : QByteArray();
    QNetworkReply* resposta = rede_.sendCustomRequest(pedido, metodo, dados);
    if (!resposta->isFinished()) esperarSinal(resposta, &QNetworkReply::finished, prazoMs);
    const QString oQue = QString::fromLatin1(metodo) + u' ' + caminho;
    if (!resposta->isFinished()) {
        resposta->abort();
        resposta->deleteLater();
        throw ErroNavegador(QStringLiteral("o chromedriver não respondeu a %1 em %2 s").arg(oQue).arg(prazoMs / 1000));
    }
    const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray texto = resposta->readAll();
    const QString erroRede = resposta->errorString();
    resposta->deleteLater();
    if (status == 0) throw ErroNavegador(QStringLiteral("%1: %2").arg(oQue, erroRede));
    const QJsonValue valor = QJsonDocument::fromJson(texto).object().value(QStringLiteral("value"));
    if (status != 200) {
        const QString codigo = valor[QStringLiteral("error")].toString();
        throw ErroNavegador(QStringLiteral("%1: %2 (%3): %4")
                                .arg(oQue, codigo)
                                .arg(status)
                                .arg(valor[QStringLiteral("message")].toString().left(2000)),
                            codigo);
    }
    return valor;
}

void Navegador::abrir(const QUrl& endereco) {
    pedir("POST", sessao(QStringLiteral("/url")), {{QStringLiteral("url"), endereco.toString()}});
}

void Navegador::recarregar() { pedir("POST", sessao(QStringLiteral("/refresh"))); }

QString Navegador::elemento(const QString& css) {
    const QJsonValue v = pedir("POST", sessao(QStringLiteral("/element")),
                               {{QStringLiteral("using"), QStringLiteral("css selector")}, {QStringLiteral("value"), css}});
    // W3C's fixed key of an element reference.
    return v[QStringLiteral("element-6066-11e4-a52e-4f735466cecf")].toString();
}

void Navegador::clicar(const QString& css) { pedir("POST", sessao(QStringLiteral("/element/%1/click").arg(elemento(css)))); }

void Navegador::digitar(const QString& css, const QString& texto) {
    QString teclas = texto;
    teclas.replace(u'\n', QChar(0xE007));  // WebDriver's Enter
    pedir("POST", sessao(QStringLiteral("/element/%1/value").arg(elemento(css))), {{QStringLiteral("text"), teclas}});
}

QJsonValue Navegador::executar(const QString& script, const QJsonArray& argumentos) {
    return pedir("POST", sessao(QStringLiteral("/execute/sync")),
                 {{QStringLiteral("script"), script}, {QStringLiteral("args"), argumentos}});
}

// An async script ends by calling its last argument, here 'pronto'. A condition that throws, such
// as one reading a node not there yet, counts as false. condicao is pasted into !!(...), so it
// must be one expression, not statements.
void Navegador::esperar(const QString& condicao, const QString& oQue, int ms) {
    // The browser polls the condition itself: one request a wait, no polling
    // over HTTP. A navigation drops the script; it is asked again.
    const QString script = QStringLiteral(
                               "const fim = Date.now() + arguments[0], pronto = arguments[arguments.length - 1];"
                               "const passo = () => { let v = false; try { v = !!(%1); } catch (e) {}"
                               "  if (v) pronto(true); else if (Date.now() > fim) pronto(false);"
                               "  else setTimeout(passo, 20); };"
                               "passo();")
                               .arg(condicao);
    const QDeadlineTimer prazo(ms);
    for (;;) {
        // Each try gets only the time left: with ms = 20000 and a navigation after 5 s, the next
        // script polls for 15000 ms and its request may take 45000. The extra 30 s let the page's
        // own 'false' arrive before the HTTP wait gives up.
        const qint64 resta = std::max<qint64>(prazo.remainingTime(), 0);
        try {
            const QJsonValue v = pedir("POST", sessao(QStringLiteral("/execute/async")),
                                       {{QStringLiteral("script"), script}, {QStringLiteral("args"), QJsonArray{resta}}},
                                       int(resta) + 30000);
            if (v.toBool()) return;
        } catch (const ErroNavegador& e) {
            // A page lost under the script can show up as one of these codes, so the loop asks
            // again. Other codes, and the empty one of a failed connection or an unanswered
            // request, leave at once.
            if (e.codigo != QLatin1String("javascript error") && e.codigo != QLatin1String("unknown error") &&
                e.codigo != QLatin1String("no such execution context"))
                throw;
        }
        if (prazo.hasExpired()) break;
    }
    QString tela;
    // The page's text is only an extra for the message; failing to get it must not hide the
    // time-out itself.
    try {
        tela = executar(QStringLiteral("return document.body ? document.body.innerText : ''")).toString().left(1500);
    } catch (const std::exception&) {
    }
    // The three texts go in by a single arg() call, so a % with a digit in the condition or the
    // page isn't taken for a placeholder.
    throw ErroNavegador(QStringLiteral("tempo esgotado (%1 s) esperando %2 [%3]; a página mostra:\n%4")
                            .arg(ms / 1000)
                            .arg(oQue, condicao, tela));
}

QByteArray Navegador::capturarTela() {
    return QByteArray::fromBase64(pedir("GET", sessao(QStringLiteral("/screenshot"))).toString().toLatin1());
}

QJsonValue Navegador::cdp(const QString& comando, const QJsonObject& parametros) {
    return pedir("POST", sessao(QStringLiteral("/goog/cdp/execute")),
                 {{QStringLiteral("cmd"), comando}, {QStringLiteral("params"), parametros}});
}

void Navegador::definirOffline(bool offline) {
    // In the conditions below -1 means no limit on the rate, so offline = false gives back an
    // unthrottled network.
    cdp(QStringLiteral("Network.enable"));
    cdp(QStringLiteral("Network.emulateNetworkConditions"),
        {{QStringLiteral("offline"), offline},
         {QStringLiteral("latency"), 0},
         {QStringLiteral("downloadThroughput"), -1},
         {QStringLiteral("uploadThroughput"), -1}});
}

}  // namespace brelmok::teste
