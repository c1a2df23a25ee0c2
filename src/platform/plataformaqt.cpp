/*
 * Carries out the desktop requests with Qt widgets, the system clock and a blocking HTTP fetch.
 * Dialogs follow one path: naInterface moves the call to the user-interface thread and waits,
 * DevolverAtivacao remembers the active window, paiDe picks the parent, and the answer comes back
 * to the caller's thread. buscarUrl stays out of that path and runs its own event loop on the
 * calling thread, so a download on another thread leaves the windows responsive. The program's
 * path and folder are read once, in the constructor, which therefore needs the application object
 * to exist already.
 */
#include "plataformaqt.h"

#include <QStandardPaths>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <ctime>
#include <type_traits>

#include "versaoarquivo.h"

namespace brelmok::plataforma {

namespace {

// Runs f on the user-interface thread and waits for it.
template <class F>
auto naInterface(F&& f) -> decltype(f()) {
    using R = decltype(f());
    QCoreApplication* app = QCoreApplication::instance();
    // The thread test is required: a blocking queued call to the thread already running would wait
    // for itself forever. With no application object there is no thread to move to, so f runs in
    // place.
    if (!app || QThread::currentThread() == app->thread()) return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
    } else {
        // R must be default-constructible, as the other thread assigns the result. Capturing by
        // reference holds because this frame waits for the call.
        R r{};
        QMetaObject::invokeMethod(
            app, [&] { r = f(); }, Qt::BlockingQueuedConnection);
        return r;
    }
}

// Without an owner the active window becomes the parent; with none active either, this is null and
// the dialog stands on its own.
QWidget* paiDe(QWidget* dono) { return dono ? dono : QApplication::activeWindow(); }

QMessageBox::Icon iconeDe(TipoMensagem tipo) {
    switch (tipo) {
        case TipoMensagem::Simples:
            return QMessageBox::NoIcon;
        case TipoMensagem::Informacao:
            return QMessageBox::Information;
        case TipoMensagem::Aviso:
            return QMessageBox::Warning;
        case TipoMensagem::Pergunta:
            return QMessageBox::Question;
        case TipoMensagem::Erro:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The store's desktop is Portuguese whatever translations Qt has installed.
QString legendaPadrao(Botao b) {
    switch (b) {
        case Botao::Ok:
            return QStringLiteral("OK");
        case Botao::Sim:
            return QStringLiteral("&Sim");
        case Botao::Nao:
            return QStringLiteral("&Não");
        case Botao::Cancelar:
            return QStringLiteral("Cancelar");
        case Botao::Nenhum:
            break;
    }
    return {};
}

QString pastaSemBarra(QString pasta) {
    while (pasta.size() > 1 && pasta.endsWith(QLatin1Char('/'))) pasta.chop(1);
    return pasta;
}

QString caminhoInicial(const FiltroArquivo& f) {
    if (f.pastaInicial.isEmpty()) return f.nomeInicial;
    if (f.nomeInicial.isEmpty()) return f.pastaInicial;
    return QDir(f.pastaInicial).filePath(f.nomeInicial);
}

// Keeps user and password of an address out of a text meant for logs.
QString semCredenciais(QString texto, const QUrl& url) {
    if (url.userInfo().isEmpty()) return texto;
    const QString limpo = url.toString(QUrl::RemoveUserInfo);
    for (const auto formato : {QUrl::FullyEncoded, QUrl::PrettyDecoded, QUrl::FullyDecoded})
        texto.replace(url.toString(formato), limpo);
    // Passwords go before user names: with user "loja" and password "loja123", the reverse order
    // would turn the password into "***123" and leave part of it readable.
    for (const QString& segredo : {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded),
                                   url.userName(QUrl::FullyDecoded), url.userName(QUrl::FullyEncoded)}) {
        if (!segredo.isEmpty()) texto.replace(segredo, QStringLiteral("***"));
    }
    return texto;
}

// "HTTP 404 Not Found": Qt's own error text would quote the address.
QString textoStatus(QNetworkReply* rp) {
    const int status = rp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString frase = rp->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return frase.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QStringLiteral("HTTP %1 %2").arg(status).arg(frase);
}

}  // namespace

QString filtroQt(const QString& filtro) {
    if (!filtro.contains(QLatin1Char('|'))) return filtro;
    const QStringList partes = filtro.split(QLatin1Char('|'));
    static const QRegularExpression parentesesFinal(QStringLiteral("\\s*\\(([^()]*)\\)\\s*$"));
    QStringList saida;
    // A description without its pattern (an odd last part) is dropped.
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QString descricao = partes[i].trimmed();
        QStringList padroes;
        for (const QString& p : partes[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            if (!t.isEmpty()) padroes << t;
        }
        if (padroes.isEmpty()) padroes << QStringLiteral("*");
        // The description usually repeats the patterns in parentheses; Qt
        // reads the patterns from there, so the list is written once, converted.
        const auto m = parentesesFinal.match(descricao);
        if (m.hasMatch()) {
            QStringList entre = m.captured(1).split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
            // Compared before "*.*" is rewritten below, so "(*.*)" still equals its pattern list
            // and is cut. Parentheses holding anything else stay part of the description.
            if (entre == padroes) descricao.truncate(m.capturedStart());
        }
        // As a wildcard "*.*" asks for a dot in the name, which leaves out files without an
        // extension. Duplicates are removed afterwards because "*.*;*" becomes "*" twice.
        for (QString& p : padroes)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        padroes.removeDuplicates();
        const QString lista = padroes.join(QLatin1Char(' '));
        saida << (descricao.isEmpty() ? lista : descricao + QStringLiteral(" (") + lista + QLatin1Char(')'));
    }
    return saida.join(QStringLiteral(";;"));
}

PlataformaQt::PlataformaQt()
    : caminho_(QCoreApplication::applicationFilePath()), pasta_(pastaSemBarra(QCoreApplication::applicationDirPath())) {}

// Must stay the inverse of botaoDe: mostrar builds the box through this mapping and reads the
// click through the other, so a button added here alone would come back as Botao::Nenhum.
QMessageBox::StandardButton PlataformaQt::botaoQt(Botao b) {
    switch (b) {
        case Botao::Ok:
            return QMessageBox::Ok;
        case Botao::Sim:
            return QMessageBox::Yes;
        case Botao::Nao:
            return QMessageBox::No;
        case Botao::Cancelar:
            return QMessageBox::Cancel;
        case Botao::Nenhum:
            break;
    }
    return QMessageBox::NoButton;
}

Botao PlataformaQt::botaoDe(QMessageBox::StandardButton b) {
    switch (b) {
        case QMessageBox::Ok:
            return Botao::Ok;
        case QMessageBox::Yes:
            return Botao::Sim;
        case QMessageBox::No:
            return Botao::Nao;
        case QMessageBox::Cancel:
            return Botao::Cancelar;
        default:
            return Botao::Nenhum;
    }
}

std::unique_ptr<QMessageBox> PlataformaQt::construirCaixa(const Caixa& caixa, QWidget* dono) {
    auto box = std::make_unique<QMessageBox>(paiDe(dono));
    box->setObjectName(QStringLiteral("CaixaMensagem"));
    box->setIcon(iconeDe(caixa.tipo));
    box->setWindowTitle(caixa.titulo.isEmpty() ? QGuiApplication::applicationDisplayName() : caixa.titulo);
    box->setTextFormat(Qt::PlainText);
    // Texts break lines with a lone CR as well; a label only knows LF.
    QString texto = caixa.texto;
    // Pairs first: replacing CR alone beforehand would turn one CR LF into two line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box->setText(texto);

    QMessageBox::StandardButtons botoes;
    for (Botao b : caixa.botoes) botoes |= botaoQt(b);
    if (botoes == QMessageBox::NoButton) botoes = QMessageBox::Ok;
    box->setStandardButtons(botoes);
    // The buttons exist once setStandardButtons has run, so captions come after it, with those in
    // rotulos last to override the Portuguese defaults.
    for (Botao b : caixa.botoes)
        if (QAbstractButton* bt = box->button(botaoQt(b))) bt->setText(legendaPadrao(b));
    for (const auto& [b, rotulo] : caixa.rotulos)
        if (QAbstractButton* bt = box->button(botaoQt(b))) bt->setText(rotulo);
    if (caixa.padrao != Botao::Nenhum && box->button(botaoQt(caixa.padrao))) box->setDefaultButton(botaoQt(caixa.padrao));
    return box;
}

namespace {

// Gives the keyboard back to the window that had it before a dialog. Window
// managers do it themselves; without one, the window stays inactive and its
// fields get no focus events (so no field exit would run).
class DevolverAtivacao {
public:
    // Must be built before the dialog opens, while the window to return to is still the active
    // one; the destructor then runs when the dialog is done.
    DevolverAtivacao() : janela_(QApplication::activeWindow()) {}
    ~DevolverAtivacao() {
        if (janela_ && janela_->isVisible() && QApplication::activeWindow() != janela_) janela_->activateWindow();
    }

private:
    QPointer<QWidget> janela_;
};

}  // namespace

Botao PlataformaQt::mostrar(const Caixa& caixa, QWidget* dono) {
    return naInterface([&] {
        const DevolverAtivacao devolver;
        // A QPointer: the owner may be destroyed while the box is open, and
        // takes the box with it.
        QPointer<QMessageBox> box = construirCaixa(caixa, dono).release();
        box->exec();
        Botao r = Botao::Nenhum;
        // Null here means the owner took the box with it, so there is no click to read and nothing
        // left to delete.
        if (box) {
            if (QAbstractButton* clicado = box->clickedButton()) r = botaoDe(box->standardButton(clicado));
            delete box.data();
        }
        // With {Sim, Nao} and no click, the loop below passes over Cancelar and returns Nao, so
        // pergunta gives false.
        if (r != Botao::Nenhum) return r;
        // Closed some other way: the answer a dismissal stands for.
        for (Botao b : {Botao::Cancelar, Botao::Nao, Botao::Ok})
            if (caixa.botoes.contains(b)) return b;
        return caixa.botoes.isEmpty() ? Botao::Ok : caixa.botoes.first();
    });
}

QString PlataformaQt::entrada(const QString& titulo, const QString& rotulo, const QString& proposta, QWidget* dono) {
    return naInterface([&] {
        const DevolverAtivacao devolver;
        bool ok = false;
        const QString texto = QInputDialog::getText(paiDe(dono), titulo, rotulo, QLineEdit::Normal, proposta, &ok);
        // ok tells a cancel from an accepted empty text: the first returns the proposal, the
        // second the empty text.
        return ok ? texto : proposta;
    });
}

QString PlataformaQt::abrirArquivo(const FiltroArquivo& f, QWidget* dono) {
    return naInterface([&] {
        const DevolverAtivacao devolver;
        return QFileDialog::getOpenFileName(paiDe(dono), f.titulo, caminhoInicial(f), filtroQt(f.filtro));
    });
}

QString PlataformaQt::salvarArquivo(const FiltroArquivo& f, QWidget* dono) {
    // The callers replace a chosen file that exists; they ask nothing more.
    return naInterface([&] {
        const DevolverAtivacao devolver;
        return QFileDialog::getSaveFileName(paiDe(dono), f.titulo, caminhoInicial(f), filtroQt(f.filtro), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    });
}

bool PlataformaQt::escolherImpressora(QPrinter& impressora, QWidget* dono) {
    return naInterface([&] {
        const DevolverAtivacao devolver;
        // Qt's own dialog lists the system's (CUPS) printers.
        QPrintDialog dialogo(&impressora, paiDe(dono));
        dialogo.setWindowTitle(QStringLiteral("Imprimir"));
        dialogo.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialogo.exec() == QDialog::Accepted;
    });
}

void PlataformaQt::bipe() {
    naInterface([] { QApplication::beep(); });
}

bool PlataformaQt::ajustarRelogio(const QDateTime& utc) {
    if (!utc.isValid()) return false;
    const qint64 ms = utc.toMSecsSinceEpoch();
    timespec ts{};
    // The moment is split into whole seconds and nanoseconds: 1500 ms gives tv_sec 1 and tv_nsec
    // 500000000.
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

QDateTime PlataformaQt::agora() const { return QDateTime::currentDateTime(); }

QString PlataformaQt::nomeComputador() const { return QSysInfo::machineHostName(); }

QString PlataformaQt::versaoPrograma() const {
    // Read from the file each time: after a self-update the file at the
    // program's path is the new version, which is what the next check compares.
    const QString v = versaoDoArquivo(caminho_);
    return v.isEmpty() ? versaoEmbutida() : v;
}

QString PlataformaQt::caminhoExecutavel() const { return caminho_; }

QString PlataformaQt::pastaExecutavel() const { return pasta_; }

// Qt derives this folder from the organization and application names, so changing either points to
// another folder and leaves existing data behind.
QString PlataformaQt::pastaDados() const { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); }

RespostaHttp PlataformaQt::buscarUrl(const QUrl& url, qint64 limiteBytes, int tempoMs) {
    RespostaHttp r;
    // Everything lives on this thread for this call: the manager, the reply
    // and the loop that waits for them.
    QNetworkAccessManager rede;
    QNetworkRequest pedido(url);
    // Redirects may go from http to https but not back, so a fetch begun over TLS stays on it.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Declared after the manager so that it is destroyed first; the manager owns its replies and
    // would otherwise delete this one before the pointer does.
    std::unique_ptr<QNetworkReply> resposta(rede.get(pedido));

    QEventLoop laco;
    QTimer relogio;
    relogio.setSingleShot(true);
    bool expirou = false;
    bool excedeu = false;
    const bool comLimite = limiteBytes > 0;
    QNetworkReply* rp = resposta.get();

    QObject::connect(&relogio, &QTimer::timeout, &laco, [&] {
        expirou = true;
        rp->abort();
    });
    auto excede = [&](qint64 n) { return comLimite && n > limiteBytes; };
    QObject::connect(rp, &QNetworkReply::metaDataChanged, &laco, [&] {
        // A declared length above the cap ends the transfer before any body.
        const QVariant tamanho = rp->header(QNetworkRequest::ContentLengthHeader);
        const int status = rp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Limited to 2xx answers, so the declared length of a redirect or an error page does not
        // end the fetch here.
        if (status >= 200 && status < 300 && tamanho.isValid() && excede(tamanho.toLongLong())) {
            excedeu = true;
            rp->abort();
        }
    });
    QObject::connect(rp, &QNetworkReply::readyRead, &laco, [&] {
        if (excedeu) return;
        // Checked before reading, which bounds the stored body even when no length was declared:
        // with a cap of 1000, 800 bytes stored and 300 waiting give 1100 and abort, while exactly
        // 1000 passes.
        if (excede(r.corpo.size() + rp->bytesAvailable())) {
            excedeu = true;
            rp->abort();
            return;
        }
        r.corpo += rp->readAll();
    });
    QObject::connect(rp, &QNetworkReply::finished, &laco, &QEventLoop::quit);

    // A reply already finished must skip the loop below: its finished signal has come and gone, so
    // nothing would be left to quit the loop.
    if (tempoMs > 0) relogio.start(tempoMs);
    // No user input while waiting: the caller's window must not act meanwhile.
    if (!rp->isFinished()) laco.exec(QEventLoop::ExcludeUserInputEvents);
    relogio.stop();

    // Bytes still unread when the reply finished are collected here and held to the same cap;
    // after an abort or an error the body is dropped anyway.
    if (!excedeu && !expirou && rp->error() == QNetworkReply::NoError) {
        const QByteArray resto = rp->readAll();
        if (excede(r.corpo.size() + resto.size()))
            excedeu = true;
        else
            r.corpo += resto;
    }
    r.status = rp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // The two flags are tested before the reply's own error, because abort() leaves a
    // cancelled-operation error that would hide the real cause.
    if (expirou) {
        r.erro = QStringLiteral("tempo esgotado após %1 ms").arg(tempoMs);
    } else if (excedeu) {
        r.erro = QStringLiteral("resposta maior que o limite de %1 bytes").arg(limiteBytes);
    } else if (rp->error() != QNetworkReply::NoError) {
        r.erro = r.status != 0 ? textoStatus(rp) : semCredenciais(rp->errorString(), url);
    } else if (r.status < 200 || r.status > 299) {
        r.erro = textoStatus(rp);
    }
    r.ok = r.erro.isEmpty();
    // A failed fetch keeps its status but gives up the body, so partial data or an error page is
    // not mistaken for the answer.
    if (!r.ok) r.corpo.clear();
    return r;
}

}  // namespace brelmok::plataforma
