// The team count on a 100,000-product database: three devices scanning 1,000
// products each at once over loopback TLS, sending as the page does (one
// request in flight, carrying what was scanned meanwhile), its latency from
// send to answer; the whole against the same 3,000 scans
// fed to the workstation's scanner path in the same process. The devices run
// in a process of their own, as phones would: the window's thread serves
// them and nothing else.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "access/janelalogin.h"
#include "ambiente.h"
#include "comum.h"
#include "db/consulta.h"
#include "window/frmprincipal.h"

using namespace brelmok;

namespace {

// Both processes rely on these two: the parent writes 3 * 1000 = 3,000 scans and the child cuts
// them into slices by index. The 3000 and "3 x 1000" written out in the figures at the end have to
// change with them.
constexpr int kAparelhos = 3;
constexpr int kPorAparelho = 1000;

// The devices' side: pairs each, sends its scans, all three at once; prints
// "<whole ms> <p99 ms> <p50 ms> <refused> <failed>" (latency per request).
int aparelhos(const QString& endereco, const QString& certificado, const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    // One scan per line. The slices are taken by index with no bounds check, so the file must hold
    // at least kAparelhos * kPorAparelho non-empty lines.
    const QStringList textos = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QUrl url(endereco);
    // Everything after the first '=' of the query, later '=' signs included: "x=ab==" gives
    // "ab==". This holds only while the address carries a single parameter.
    const QString token = url.query().section(u'=', 1);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities for these requests, so the server is accepted only through
    // the certificate the parent names.
    conf.setCaCertificates(QSslCertificate::fromPath(certificado));
    QNetworkAccessManager nam;
    // 'chave' is the address's token while pairing and, after that, the key the pairing answered
    // with.
    auto pedido = [&](const QString& caminho, const QByteArray& chave) {
        QNetworkRequest r(QUrl(QStringLiteral("https://%1:%2%3").arg(url.host()).arg(url.port()).arg(caminho)));
        r.setSslConfiguration(conf);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        r.setRawHeader("Authorization", "Bearer " + chave);
        return r;
    };
    struct Aparelho {
        QString id;
        QByteArray chave;
        // Index of the next scan within the device's own slice, from 0 to kPorAparelho.
        int proximo = 0;
        // Restarted at each send; one clock per device is enough because only one of its requests
        // is ever in flight.
        QElapsedTimer relogio;
    };
    std::vector<Aparelho> as(kAparelhos);
    std::vector<double> latencias;
    int recusadas = 0, prontos = 0, falhas = 0;
    // Pairing goes one device at a time and ends before 'tudo' starts, so it counts in neither the
    // whole time nor the latencies.
    for (int d = 0; d < kAparelhos; ++d) {
        as[size_t(d)].id = QStringLiteral("bench-aparelho-%1").arg(d);
        QNetworkReply* r = nam.post(pedido(QStringLiteral("/api/parear"), token.toLatin1()),
                                    QJsonDocument(QJsonObject{{"dispositivo", as[size_t(d)].id}, {"nome", "Bench"}}).toJson());
        while (!r->isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        as[size_t(d)].chave = QJsonDocument::fromJson(r->readAll()).object().value("chave").toString().toLatin1();
        r->deleteLater();
        if (as[size_t(d)].chave.isEmpty()) return 1;
    }
    // As the page does: one request in flight per device, carrying every
    // scan queued meanwhile (all of them are queued at the start: the
    // scanners outrun the network), at most 100.
    std::function<void(int)> enviar = [&](int d) {
        Aparelho& a = as[size_t(d)];
        // Reached from the answer to the device's last batch, hence once per device. Failed
        // batches are not sent again, as 'proximo' has already moved on, so the wait below ends
        // even when requests fail.
        if (a.proximo >= kPorAparelho) {
            ++prontos;
            return;
        }
        QJsonArray lote;
        // 1,000 scans at 100 a batch make 10 requests per device, 30 latencies in all. Device 2's
        // first scan is textos[2000], yet its "seq" is 1: the sequence is counted per device.
        const int fim = std::min(kPorAparelho, a.proximo + 100);
        for (; a.proximo < fim; ++a.proximo)
            lote.append(QJsonObject{{"seq", double(a.proximo + 1)}, {"texto", textos[d * kPorAparelho + a.proximo]}});
        const int n = int(lote.size());
        // Started before the JSON is built, so the latency includes serializing the batch.
        a.relogio.start();
        QNetworkReply* r = nam.post(pedido(QStringLiteral("/api/leituras"), a.chave),
                                    QJsonDocument(QJsonObject{{"dispositivo", a.id}, {"leituras", lote}}).toJson());
        // 'r', 'd' and 'n' are locals of this call and must be copied; the rest, 'enviar'
        // included, lives in aparelhos(), which does not return before every device has had its
        // last answer.
        QObject::connect(r, &QNetworkReply::finished, [&, r, d, n] {
            latencias.push_back(double(as[size_t(d)].relogio.nsecsElapsed()) / 1e6);
            const QJsonArray res = QJsonDocument::fromJson(r->readAll()).object().value("resultados").toArray();
            // A failed or short answer counts once here, whatever the batch's size; only results
            // actually returned can count as refused.
            if (r->error() != QNetworkReply::NoError || res.size() != n) ++falhas;
            for (const QJsonValue v : res)
                if (!v.toObject().value("ok").toBool()) ++recusadas;
            r->deleteLater();
            enviar(d);
        });
    };
    QElapsedTimer tudo;
    tudo.start();
    for (int d = 0; d < kAparelhos; ++d) enviar(d);
    while (prontos < kAparelhos) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(tudo.nsecsElapsed()) / 1e6;
    std::sort(latencias.begin(), latencias.end());
    // With 30 latencies the index is size_t(29.7) = 29, the last one: the p99 is the slowest
    // request. The p50 is index 15.
    const double p99 = latencias[size_t(double(latencias.size()) * 0.99)];
    const double p50 = latencias[latencias.size() / 2];
    // The parent splits this line on spaces and expects exactly five fields in this order.
    std::printf("%.3f %.3f %.3f %d %d\n", ms, p99, p50, recusadas, falhas);
    return falhas ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before Ambiente is built, so the child opens neither window nor database and has a
    // single application object.
    if (argc == 5 && QByteArray(argv[1]) == "--aparelhos") {
        QCoreApplication app(argc, argv);
        return aparelhos(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]));
    }
    bench::Ambiente ambiente(argc, argv);
    QTemporaryDir pasta;
    ambiente.plataforma.setPastaDados(pasta.path());
    quint16 porta = 0;
    {
        // Port 0 lets the system pick a free port; the block's end closes the socket so that the
        // team's server can listen on that number.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        porta = s.serverPort();
    }
    adjust::TfrmSaida frm(ambiente.ctx);
    frm.fabricaLogin = [](adjust::TfrmSaida& f) { return new QDialog(&f); };
    adjust::ConfiguracaoLocal local;
    local.contagemPorLeitura = QStringLiteral("S");
    local.equipeEndereco = QStringLiteral("127.0.0.1");
    local.equipePorta = QString::number(porta);
    if (!frm.FormCreate(local) || !frm.contagemPorLeituraAtiva()) {
        std::fprintf(stderr, "window: counting by scanner is off\n");
        return 1;
    }
    frm.show();
    QCoreApplication::processEvents();
    frm.janelaLogin().setCredenciais(QStringLiteral("MARIA"), QStringLiteral("1234"));
    frm.janelaLogin().EdtSenhaExit();
    frm.janelaLogin().setLogin(QStringLiteral("MARIA"));
    QCoreApplication::processEvents();

    // 3,000 scans of products the window lists: codes and barcodes.
    db::Consulta lista(ambiente.conexao);
    // The fixed order matters: with the fixed seed below, the same database gives the same scans
    // on every run.
    lista.setSql(QStringLiteral(
        "select P.cdProduto, P.cdFabricante from Produto P where P.dsAtivo <> 'N' and P.cdProduto <= 999999 "
        "and exists (Select 1 From ItePromocao I Where I.cdProduto = P.cdProduto and I.dspromocao is not null) "
        "and exists (Select 1 From Aliquotas A Where A.dsCodtributacao = P.dsCodtributacao) "
        "and exists (Select 1 From Grupo G Where G.cdgrupo = P.cdgrupo) order by P.cdProduto"));
    lista.abrir();
    std::vector<std::pair<QString, QString>> produtos;
    for (lista.primeiro(); !lista.eof(); lista.proximo())
        produtos.emplace_back(lista.campo(0).texto(), lista.campo(1).texto());
    if (produtos.size() < 1000) {
        std::fprintf(stderr, "database: only %zu products listed\n", produtos.size());
        return 1;
    }
    std::mt19937 aleatorio(20270102);
    QStringList textos;
    for (int i = 0; i < kAparelhos * kPorAparelho; ++i) {
        const auto& p = produtos[aleatorio() % produtos.size()];
        // Odd positions use the barcode when it has 13 characters, the others the product code: i
        // = 3 with an 8-character barcode falls back to the code.
        textos << (i % 2 && p.second.size() == 13 ? p.second : p.first);
    }
    const QString arquivo = pasta.filePath(QStringLiteral("leituras.txt"));
    {
        // The block closes the file, which flushes it before the child reads it.
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(textos.join(u'\n').toUtf8());
    }

    // The same scans at the workstation, in-process, one after another.
    auto naEstacao = [&] {
        frm.limparTela();
        QElapsedTimer t;
        t.start();
        for (const QString& s : textos) frm.lerContagem(s);
        // Kept inside the timing, so the workstation pays for showing the count as well as for
        // reading it.
        frm.mostrarContagem();
        QCoreApplication::processEvents();
        return double(t.nsecsElapsed()) / 1e6;
    };
    naEstacao();  // warm
    std::vector<double> estacao;
    for (int i = 0; i < 3; ++i) estacao.push_back(naEstacao());
    std::sort(estacao.begin(), estacao.end());
    // The line count the same scans must give again in each team round.
    const int linhasEstacao = frm.ItensAjuste1->linhas();

    // The team: the window's button, the devices in their own process.
    std::vector<double> inteiros, p99s, p50s;
    int recusadas = 0;
    for (int rodada = 0; rodada < 3; ++rodada) {
        frm.limparTela();
        frm.BtnEquipe->click();
        if (!frm.equipe() || !frm.equipe()->ativa()) {
            std::fprintf(stderr, "the team count did not start: %s\n", qPrintable(ambiente.plataforma.textos().join(u'\n')));
            return 1;
        }
        QProcess p;
        // The child is this same executable. It starts only once the team is active, since the
        // address it gets comes from the running server.
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--aparelhos"), frm.equipe()->servidor().enderecoPagina(),
                 pasta.filePath(QStringLiteral("equipe-certificado.pem")), arquivo});
        p.waitForStarted();
        while (p.state() != QProcess::NotRunning) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const QList<QByteArray> campos = p.readAllStandardOutput().trimmed().split(' ');
        // Any failed request makes the child exit with 1, so the fifth field needs no reading
        // here; refused scans do not stop the bench.
        if (p.exitCode() != 0 || campos.size() != 5) {
            std::fprintf(stderr, "devices failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        inteiros.push_back(campos[0].toDouble());
        p99s.push_back(campos[1].toDouble());
        p50s.push_back(campos[2].toDouble());
        recusadas = campos[3].toInt();
        // Compares the number of grid lines, not their quantities, before the round's times are
        // used.
        if (frm.ItensAjuste1->linhas() != linhasEstacao) {
            std::fprintf(stderr, "the team made %d lines, the workstation %d\n", frm.ItensAjuste1->linhas(), linhasEstacao);
            return 1;
        }
        // Ends this round's team so that the next click on the button starts a new one.
        frm.encerrarEquipe();
    }
    // Each series is sorted by itself, so the three medians, at index 1, may come from different
    // rounds.
    std::sort(inteiros.begin(), inteiros.end());
    std::sort(p99s.begin(), p99s.end());
    std::sort(p50s.begin(), p50s.end());
    const double inteiro = inteiros[1], estacaoMs = estacao[1];
    std::fprintf(stderr,
                 "team: 3 x 1000 scans in %.0f ms (%.0f scans/s), latency p50 %.2f ms p99 %.2f ms, %d refused; "
                 "the workstation's scanner path %.0f ms\n",
                 inteiro, 3000.0 / inteiro * 1000.0, p50s[1], p99s[1], recusadas, estacaoMs);
    bench::figura("team-3x1000-p99-ms", p99s[1], " ms", "<= 50 ms");
    bench::figura("team-3x1000-vs-scanner", inteiro / estacaoMs, "x", "<= 2x");
    // Scans per millisecond times 1,000: a 1,500 ms round gives 2,000 scans/s.
    bench::figura("team-3x1000-scans-per-s", 3000.0 / inteiro * 1000.0, "", "shown");
    frm.hide();
    return 0;
}
