// The counters' page in a real headless Chromium, against a workstation
// that speaks the protocol over real TLS on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "estacao_teste.h"
#include "support/navegador.h"

using namespace brelmok::teste;

namespace {

// The first three codes must match entries in EstacaoTeste's catalogue, since the tests compare
// the product texts it returns.
const QString kSuco = QStringLiteral("7891234567895");
const QString kArroz = QStringLiteral("7891000000014");
const QString kCafe = QStringLiteral("7895550001231");
// Must stay out of the catalogue; the tests use it to provoke a refusal.
const QString kDesconhecido = QStringLiteral("7890000000000");

// Made on first use and shared by the whole run: the station serves it and the browser gets its
// key hash, so both must come from the same object.
const CertificadoTeste& certificado() {
    static const CertificadoTeste c = CertificadoTeste::fazer();
    return c;
}

QString js(const QString& s) {  // a JavaScript string literal
    // Serialises a one-element JSON array and cuts off the two brackets, which leaves a quoted
    // string with its quotes and control characters escaped.
    return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QString textoDe(const QString& css) {
    // The empty object stands in for a missing element, so the expression gives undefined instead
    // of throwing, and a wait on it can go on until the element appears.
    return QStringLiteral("(document.querySelector(%1) || {}).textContent").arg(js(css));
}

// Gives each test its own station and a browser that is opened on demand. Most tests start with
// parear, then scan with ler, wait on the status text and compare the station's log with what was
// typed.
class PaginaEquipe : public ::testing::Test {
protected:
    void SetUp() override {
        BRELMOK_PEDE_NAVEGADOR();
        estacao_ = std::make_unique<EstacaoTeste>(certificado());
    }

    void abrirNavegador(const QString& video = {}) {
        // The window size must agree with the 390 by 844 screenshot checked in the first test.
        nav_ = std::make_unique<Navegador>(Navegador::Opcoes{video, certificado().spki, {390, 844}, 1});
    }

    void parear(const QString& nome = QStringLiteral("Ana - corredor 3")) {
        // An already open browser is kept, so a test that needs a camera video opens its own
        // before pairing.
        if (!nav_) abrirNavegador();
        nav_->abrir(estacao_->endereco());
        nav_->esperar(QStringLiteral("!document.getElementById('tela-nome').hidden"), QStringLiteral("a tela do nome"));
        // The newline stands for Enter and submits the name.
        nav_->digitar(QStringLiteral("#nome"), nome + u'\n');
        nav_->esperar(QStringLiteral("!document.getElementById('tela-contagem').hidden"),
                      QStringLiteral("a tela da contagem depois de Começar"));
    }

    // Types the text and Enter as a scanner would, without waiting for a result; several calls in
    // a row therefore build up a queue.
    void ler(const QString& texto) { nav_->digitar(QStringLiteral("#leitura"), texto + u'\n'); }

    void esperarAguardando(const QString& texto) {
        // Compares the whole text, so waiting for "2 aguardando envio" is not satisfied by "12
        // aguardando envio".
        nav_->esperar(textoDe(QStringLiteral("#aguardando")) + QStringLiteral(" === ") + js(texto),
                      QStringLiteral("\"%1\" na situação do envio").arg(texto));
    }

    QString dispositivo() {
        // Removes the double quotes that surround the value when it is stored as JSON, so the id
        // can be compared with the station's.
        return nav_->executar(QStringLiteral("return localStorage.getItem('brelmok.equipe.dispositivo')"))
            .toString()
            .remove(u'"');
    }

    // The device's applied entries must be 1..n in order, with these texts.
    void conferirAplicadas(const QStringList& textos) {
        // The id is read from the page, so the check also shows that the page still uses the
        // device it was paired as.
        const QString id = dispositivo();
        QStringList vistos;
        qint64 esperado = 1;
        for (const auto& a : estacao_->aplicadas) {
            if (a.dispositivo != id) continue;
            EXPECT_EQ(a.seq, esperado) << "a leitura " << esperado << " fora de ordem, repetida ou pulada";
            ++esperado;
            // Undos are listed by a fixed word, as they have no scanned text; refused scans are
            // listed too, because the station logs them before judging them.
            vistos << (a.acao == QLatin1String("desfazer") ? QStringLiteral("desfazer") : a.texto);
        }
        EXPECT_EQ(vistos, textos);
    }

    // Declared before the browser, so it is destroyed after it: members go in reverse order, and
    // the page is gone before its station.
    std::unique_ptr<EstacaoTeste> estacao_;
    std::unique_ptr<Navegador> nav_;
};

// ---- pairing, scans, the pack, undo, a refusal ------------------------------

TEST_F(PaginaEquipe, ParearLerDesfazerERecusar) {
    parear();
    ASSERT_EQ(estacao_->pareamentos, 1);
    const QString id = dispositivo();
    // Stricter than the station, which accepts ids from 8 characters: the page's own must have at
    // least 22.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22,64}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(estacao_->nomeDe(id), QStringLiteral("Ana - corredor 3"));
    // The scan field has the focus: a wedge scanner types straight into it.
    EXPECT_TRUE(nav_->executar(QStringLiteral("return document.activeElement.id === 'leitura'")).toBool());

    // Refusals beep and vibrate: both counted where the page calls them.
    nav_->executar(QStringLiteral(
        "window.vibrou = 0; window.bipou = 0;"
        "navigator.vibrate = (p) => { if (Array.isArray(p)) window.vibrou++; return true; };"
        "const o = AudioContext.prototype.createOscillator;"
        "AudioContext.prototype.createOscillator = function () { window.bipou++; return o.call(this); };"));

    // The newest result is expected at the top of the list, so each step looks at the first item.
    const QString primeiro = QStringLiteral("#ultimas li:first-child");
    struct Passo {
        QString texto;  // empty: the Desfazer button
        // The class is compared as a whole, so "ok" and "ok negativa" are different outcomes.
        QString classe, produto, quantidade, totalProduto;
    };
    // The product total runs 1, then 1 + 12 = 13, then 13 - 12 = 1. The unknown code is refused
    // and has no total to compare.
    const std::vector<Passo> passos{
        {kSuco, QStringLiteral("ok"), QStringLiteral("123 - SUCO UVA 1L"), QStringLiteral("+1"), QStringLiteral("total 1")},
        {QStringLiteral("12x") + kSuco, QStringLiteral("ok"), QStringLiteral("123 - SUCO UVA 1L"), QStringLiteral("+12"),
         QStringLiteral("total 13")},
        {QString(), QStringLiteral("ok negativa"), QStringLiteral("123 - SUCO UVA 1L"), QStringLiteral("−12"),
         QStringLiteral("total 1")},
        {kDesconhecido, QStringLiteral("recusada"), QStringLiteral("Produto não encontrado: ") + kDesconhecido,
         QStringLiteral("Recusada"), QString()},
    };
    for (const Passo& p : passos) {
        if (p.texto.isEmpty())
            nav_->clicar(QStringLiteral("#botao-desfazer"));
        else
            ler(p.texto);
        // Waiting for the class first matters: the texts are read once without waiting, so they
        // must already belong to a finished result.
        nav_->esperar(QStringLiteral("document.querySelector('%1').className === %2").arg(primeiro, js(p.classe)),
                      QStringLiteral("o resultado de \"%1\"").arg(p.texto.isEmpty() ? QStringLiteral("Desfazer") : p.texto));
        EXPECT_EQ(nav_->executar(QStringLiteral("return ") + textoDe(primeiro + QStringLiteral(" .produto"))).toString(), p.produto);
        EXPECT_EQ(nav_->executar(QStringLiteral("return document.querySelector('%1 .qtd').firstChild.textContent").arg(primeiro))
                      .toString(),
                  p.quantidade);
        if (!p.totalProduto.isEmpty()) {
            EXPECT_EQ(nav_->executar(QStringLiteral("return ") + textoDe(primeiro + QStringLiteral(" .qtd small"))).toString(),
                      p.totalProduto);
        }
    }
    // The replaced functions live in the loaded document, so both counters are read before the
    // reload wipes them. Only vibrations given as an array are counted, and the one refused scan
    // must cause exactly one.
    EXPECT_EQ(nav_->executar(QStringLiteral("return window.vibrou")).toInt(), 1);
    EXPECT_GE(nav_->executar(QStringLiteral("return window.bipou")).toInt(), 1);
    EXPECT_EQ(nav_->executar(QStringLiteral("return ") + textoDe(QStringLiteral("#total-dispositivo"))).toString(), QStringLiteral("1"));
    // The scan, the pack and the undo are the 3 leituras; the unknown code is counted apart.
    EXPECT_EQ(nav_->executar(QStringLiteral("return ") + textoDe(QStringLiteral("#detalhe-dispositivo"))).toString(),
              QStringLiteral("3 leituras · 1 recusada"));
    conferirAplicadas({kSuco, QStringLiteral("12x") + kSuco, QStringLiteral("desfazer"), kDesconhecido});

    // A reload resumes without asking the name again, the last scans kept.
    nav_->recarregar();
    // All four results must come back, including the undo and the refusal, which shows the list is
    // restored and not just the total.
    nav_->esperar(QStringLiteral("!document.getElementById('tela-contagem').hidden && "
                                 "document.querySelectorAll('#ultimas li').length === 4"),
                  QStringLiteral("a contagem de volta depois de recarregar"));
    // Still one pairing, so the page kept its key over the reload.
    EXPECT_EQ(estacao_->pareamentos, 1);
    EXPECT_EQ(dispositivo(), id);
    // The next scan has to continue with sequence number 5; a page that lost its place would fail
    // the check below.
    ler(kArroz);
    esperarAguardando(QStringLiteral("Tudo enviado"));
    conferirAplicadas({kSuco, QStringLiteral("12x") + kSuco, QStringLiteral("desfazer"), kDesconhecido, kArroz});

    // The picture of the page at a phone's size, for the eye.
    const QImage tela = QImage::fromData(nav_->capturarTela(), "PNG");
    EXPECT_EQ(tela.size(), QSize(390, 844));
    // Empty when the variable is unset, and then no picture is written.
    const QString destino = qEnvironmentVariable("BRELMOK_RETRATO_EQUIPE");
    if (!destino.isEmpty()) {
        EXPECT_TRUE(tela.save(destino));
    }
}

TEST_F(PaginaEquipe, PareamentoRecusadoDizPorQue) {
    struct Caso {
        const char* nome;
        bool contagemRecomecada;  // a new pairing token between opening and Começar
        QString nomeDigitado, mensagem;
    };
    // The station would answer a blank name with "Nome inválido", so the text expected in the
    // first case is the page's own. The second case gets a 401 from the station, because the page
    // still holds the old token.
    const std::vector<Caso> casos{
        {"sem nome", false, QStringLiteral("   "), QStringLiteral("Digite seu nome para começar.")},
        {"contagem recomeçada", true, QStringLiteral("Bia"), QStringLiteral("Este código QR não vale mais")},
    };
    abrirNavegador();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The address is built anew in each round, so it carries the token current at that moment.
        nav_->abrir(estacao_->endereco());
        nav_->esperar(QStringLiteral("!document.getElementById('tela-nome').hidden"), QStringLiteral("a tela do nome"));
        // Must come after the page has loaded: the token changes under an open page, as when a
        // count is restarted while someone types a name.
        if (c.contagemRecomecada) estacao_->novaContagem();
        nav_->digitar(QStringLiteral("#nome"), c.nomeDigitado + u'\n');
        // Only the beginning is compared, which leaves the rest of the message free to change.
        nav_->esperar(textoDe(QStringLiteral("#msg-nome")) + QStringLiteral(".startsWith(") + js(c.mensagem) + u')',
                      QStringLiteral("a mensagem \"%1\"").arg(c.mensagem));
        EXPECT_TRUE(nav_->executar(QStringLiteral("return document.getElementById('tela-contagem').hidden")).toBool());
        // What was typed stays for another try.
        EXPECT_EQ(nav_->executar(QStringLiteral("return document.getElementById('nome').value")).toString(),
                  c.nomeDigitado.trimmed());
    }
    // Neither case may leave a device paired at the station.
    EXPECT_EQ(estacao_->pareamentos, 0);
}

// ---- the queue: nothing lost, nothing twice, in order ---------------------

struct CasoFila {
    const char* nome;
    // The two cuts differ for the page: offline mode acts inside the browser, while a stopped
    // station leaves the browser online with its connections failing.
    bool navegadorOffline;  // else the workstation stops listening
    int leituras;
};

class FilaSemConexao : public PaginaEquipe, public ::testing::WithParamInterface<CasoFila> {};

// One scan goes through first, so the queue builds up on a device that is already paired and
// numbered. The rest is scanned during the cut and must arrive afterwards as one unbroken
// sequence.
TEST_P(FilaSemConexao, TudoChegaUmaVezEmOrdem) {
    const CasoFila& c = GetParam();
    parear();
    ler(kSuco);
    esperarAguardando(QStringLiteral("Tudo enviado"));

    if (c.navegadorOffline)
        nav_->definirOffline(true);
    else
        estacao_->parar();
    QStringList textos{kSuco};
    for (int i = 0; i < c.leituras; ++i) {
        // Mixes the kinds of entry. In a run of 30, positions 3, 13 and 23 are unknown codes and
        // 5, 12, 19 and 26 are packs, such as "5x7891000000014". The unknown test goes first, so
        // 33, which fits both, is an unknown code.
        const QString t = i % 10 == 3 ? kDesconhecido : i % 7 == 5 ? QStringLiteral("%1x%2").arg(i).arg(kArroz) : kSuco;
        ler(t);
        textos << t;
    }
    esperarAguardando(QStringLiteral("%1 aguardando envio").arg(c.leituras));
    // The single entry is the scan sent before the cut.
    EXPECT_EQ(estacao_->aplicadas.size(), 1u) << "leituras chegaram com a conexão cortada";

    if (c.navegadorOffline)
        nav_->definirOffline(false);
    else
        estacao_->retomar();
    esperarAguardando(QStringLiteral("Tudo enviado"));
    conferirAplicadas(textos);
    // No batch reached the station during the cut, so nothing had to be answered a second time.
    EXPECT_EQ(estacao_->reenviadas, 0);
    EXPECT_LE(estacao_->maiorLote, 100);
    // The stored queue must be empty too, not just the text on screen; entries left there would be
    // sent again after a reload.
    EXPECT_EQ(nav_->executar(QStringLiteral("return JSON.parse(localStorage.getItem('brelmok.equipe.fila')).entradas.length"))
                  .toInt(),
              0);
}

// The 130 scans exceed the station's limit of 100 per request, so that queue has to go out in at
// least two batches. The lambda turns the case name into the test's suffix, which is why the names
// hold only letters and underscores.
INSTANTIATE_TEST_SUITE_P(Cortes, FilaSemConexao,
                         ::testing::Values(CasoFila{"estacao_parada", false, 30}, CasoFila{"navegador_offline", true, 130}),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// A reload while scans wait (the count refusing them for a while), then a
// reload while a batch is away: its answer is lost with the old page.
TEST_F(PaginaEquipe, RecarregarNoMeioDaFilaNaoPerdeNemRepete) {
    parear();
    QStringList textos;
    // emplaceBack returns a reference to the new element, so the text typed and the text expected
    // later are the same.
    for (int i = 0; i < 3; ++i) ler(textos.emplaceBack(kSuco));
    esperarAguardando(QStringLiteral("Tudo enviado"));

    // With 409 the station is reachable and the key valid, yet nothing is applied, so the page
    // must keep the scans.
    estacao_->recusarLeituras = true;
    for (int i = 0; i < 10; ++i) ler(textos.emplaceBack(i % 2 ? kSuco : kArroz));
    esperarAguardando(QStringLiteral("10 aguardando envio"));
    nav_->recarregar();
    nav_->esperar(QStringLiteral("!document.getElementById('tela-contagem').hidden"),
                  QStringLiteral("a contagem de volta depois de recarregar"));
    // The same number after the reload shows the queue was read back from storage and not held
    // only in memory.
    esperarAguardando(QStringLiteral("10 aguardando envio"));
    // Scans made after the reload must line up behind the ten older ones, giving 12.
    for (int i = 0; i < 2; ++i) ler(textos.emplaceBack(kArroz));
    esperarAguardando(QStringLiteral("12 aguardando envio"));
    // The test does nothing else here: the page has to try again by itself.
    estacao_->recusarLeituras = false;
    esperarAguardando(QStringLiteral("Tudo enviado"));
    conferirAplicadas(textos);
    // Refused batches applied nothing, so sending them again later does not count as a resend.
    EXPECT_EQ(estacao_->reenviadas, 0);

    estacao_->segurarRespostas = true;
    const size_t antes = estacao_->aplicadas.size();
    for (int i = 0; i < 4; ++i) ler(textos.emplaceBack(kSuco));
    // One new entry is enough: the four scans may be split over several batches. The check is
    // fatal because without an applied batch the reload below would prove nothing.
    ASSERT_TRUE(esperarAte([&] { return estacao_->aplicadas.size() > antes; }, 20000))
        << "nenhum lote chegou à estação";
    // Drops the old page with its request still open, so the new page cannot know that the station
    // applied those entries.
    nav_->recarregar();
    nav_->esperar(QStringLiteral("!document.getElementById('tela-contagem').hidden"),
                  QStringLiteral("a contagem de volta depois de recarregar"));
    // Affects later batches only; those already held get no answer.
    estacao_->segurarRespostas = false;
    esperarAguardando(QStringLiteral("Tudo enviado"));
    conferirAplicadas(textos);
    // At least one, since the number depends on how many entries the held batch carried. The
    // station answers them from its stored results, which keeps the log free of repeats.
    EXPECT_GE(estacao_->reenviadas, 1);
    EXPECT_EQ(estacao_->pareamentos, 1);
}

// The workstation applied a batch and its answer never came; or the device's
// key is no longer valid. Either way the scan counts once and is shown.
TEST_F(PaginaEquipe, RespostaPerdidaOuChaveVencidaContamUmaVez) {
    parear();
    // The station applies the scan and then cuts the connection, so the page sees a failure for
    // something that was counted.
    estacao_->perderRespostas = 1;
    ler(kSuco);
    // The result shown can only come from a resend, because the first answer was never written.
    nav_->esperar(QStringLiteral("document.querySelector('#ultimas li:first-child').className === 'ok'"),
                  QStringLiteral("o resultado da leitura cuja resposta se perdeu"));
    EXPECT_GE(estacao_->reenviadas, 1);
    conferirAplicadas({kSuco});
    // A scan counted twice would show 2 here.
    EXPECT_EQ(nav_->executar(QStringLiteral("return ") + textoDe(QStringLiteral("#total-dispositivo"))).toString(), QStringLiteral("1"));

    // Pairing again elsewhere with this device id gives it a new key: the
    // page's key is refused and it pairs again itself, the numbers going on.
    estacao_->renovarChave(dispositivo());
    // This scan is sent with the void key and gets a 401, which must lead the page to pair again
    // and keep the scan.
    ler(kArroz);
    esperarAguardando(QStringLiteral("Tudo enviado"));
    // Three in all: the first pairing, the one renovarChave counts and the page's own. The station
    // kept ultima at 1, so the new pairing answers proxima 2 and the log stays 1, 2.
    EXPECT_EQ(estacao_->pareamentos, 3);
    conferirAplicadas({kSuco, kArroz});
}

// A new team count (a new QR code): the old count's unsent scans must not
// land in it, and the counter is told; the name is not asked again.
TEST_F(PaginaEquipe, NovaContagemNaoRecebeLeiturasDaAnterior) {
    parear();
    ler(kSuco);
    esperarAguardando(QStringLiteral("Tudo enviado"));
    // Stopped first so that both scans stay in the page's queue and belong to the old count.
    estacao_->parar();
    ler(kArroz);
    ler(kArroz);
    esperarAguardando(QStringLiteral("2 aguardando envio"));

    // Changed while the station is down, so the page cannot send its two scans to the old count in
    // between.
    estacao_->novaContagem();
    estacao_->retomar();
    // Only the token in the address differs. The port is the same, hence the same origin, so the
    // page finds the old queue and name in its localStorage.
    nav_->abrir(estacao_->endereco());
    nav_->esperar(textoDe(QStringLiteral("#msg-contagem")) + QStringLiteral(".startsWith('2 leituras da contagem anterior')"),
                  QStringLiteral("o aviso das leituras da contagem anterior"));
    esperarAguardando(QStringLiteral("Tudo enviado"));
    ler(kCafe);
    esperarAguardando(QStringLiteral("Tudo enviado"));
    // The log survives novaContagem, so it holds the first scan of the old count and the new one;
    // the two queued scans must be absent. Fatal because the lines below read the last entry.
    ASSERT_EQ(estacao_->aplicadas.size(), 2u);
    EXPECT_EQ(estacao_->aplicadas.back().texto, kCafe);
    // The new count has no record of the device, so its numbering starts again at 1.
    EXPECT_EQ(estacao_->aplicadas.back().seq, 1);
    // The station had forgotten the name too, so the page must have sent it again without showing
    // the name screen.
    EXPECT_EQ(estacao_->nomeDe(dispositivo()), QStringLiteral("Ana - corredor 3"));
}

// ---- the camera -----------------------------------------------------------

TEST_F(PaginaEquipe, CameraLeUmCodigoUmaVez) {
    // Both tools are needed to make the camera picture, so the test is skipped where either is
    // absent.
    const QString zint = QStandardPaths::findExecutable(QStringLiteral("zint"));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (zint.isEmpty() || ffmpeg.isEmpty()) GTEST_SKIP() << "zint ou ffmpeg ausente";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // zint receives the first 12 digits and works out the EAN-13 check digit itself. For
    // 789555000123 the weighted sum is 23 + 3 x 22 = 89, which needs 1 to reach 90, and that is
    // the last digit of kCafe.
    const QString png = dir.filePath(QStringLiteral("codigo.png"));
    const QString video = dir.filePath(QStringLiteral("camera.y4m"));
    // Returns an empty string on success and otherwise the program's output, so comparing with an
    // empty QString prints the reason for a failure.
    auto rodar = [](const QString& programa, const QStringList& args) {
        QProcess p;
        // Joins standard error to standard output, so readAll also picks up the error messages.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return ok ? QString() : programa + QStringLiteral(": ") + QString::fromUtf8(p.readAll());
    };
    // The barcode as a phone sees it held up: centred on a white page.
    ASSERT_EQ(rodar(zint, {QStringLiteral("-b"), QStringLiteral("13"), QStringLiteral("-d"), kCafe.left(12),
                           QStringLiteral("--scale=3"), QStringLiteral("-o"), png}),
              QString());
    // Repeats the still picture for 3 seconds at 10 frames per second. The code is scaled to 520
    // pixels wide and padded to 640 by 480, which leaves 60 white pixels on either side as a quiet
    // zone.
    ASSERT_EQ(rodar(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-loop"),
                             QStringLiteral("1"), QStringLiteral("-i"), png, QStringLiteral("-t"), QStringLiteral("3"),
                             QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-vf"),
                             QStringLiteral("scale=520:-1,pad=640:480:(ow-iw)/2:(oh-ih)/2:white,format=yuv420p"), video}),
              QString());

    // Must precede parear, which would otherwise open a browser without the video.
    abrirNavegador(video);
    parear();
    nav_->clicar(QStringLiteral("#botao-camera"));
    // Seen many times over, counted once.
    nav_->esperar(QStringLiteral("Number(document.getElementById('camera').dataset.vistas) >= 8"),
                  QStringLiteral("o código visto pela câmera várias vezes"), 40000);
    // Closed only after at least 8 sightings, so the single entry expected below shows that
    // repeats are ignored and not that the camera saw the code once.
    nav_->clicar(QStringLiteral("#fechar-camera"));
    esperarAguardando(QStringLiteral("Tudo enviado"));
    conferirAplicadas({kCafe});
    EXPECT_EQ(nav_->executar(QStringLiteral("return ") + textoDe(QStringLiteral("#ultimas li:first-child .produto"))).toString(),
              QStringLiteral("789 - CAFÉ TORRADO 500G"));
    EXPECT_TRUE(nav_->executar(QStringLiteral("return document.getElementById('camera').hidden")).toBool());
}

}  // namespace
