// The team count through the real main window: its button starts the real
// server, devices talk to it over TLS as the page does, and what they count
// lands in the grid, the journal and the posting once each.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTimer>
#include <QtTest/QTest>
#include <map>
#include <memory>
#include <set>

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include "banco_demo_teste.h"
#include "clienteequipe.h"
#include "maos_operador.h"
#include "support/navegador.h"
#include "window/equipejanela.h"
#include "window/revisaobalanco.h"
#include "window/frmprincipal.h"

using namespace brelmok;
using brelmok::equipe::teste::Cliente;
using brelmok::equipe::teste::Resposta;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }
using TFrmEquipeColunas = adjust::TFrmEquipe;

quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A phone as the page is one: its id, its key, its numbers.
struct Aparelho {
    Aparelho(const QSslCertificate& ca, quint16 porta, QString dispositivo) : cliente(ca, porta), id(std::move(dispositivo)) {}
    Cliente cliente;
    QString id, chave;
    qint64 proxima = 1;

    Resposta parear(const QString& token, const QString& nome) {
        const QByteArray corpo = QJsonDocument(QJsonObject{{"dispositivo", id}, {"nome", nome}}).toJson();
        Resposta r = cliente.pedir("POST", S("/api/parear"), corpo, {{"Authorization", "Bearer " + token.toLatin1()}});
        if (r.status == 200) {
            chave = r.json.value("chave").toString();
            proxima = qint64(r.json.value("proxima").toDouble());
        }
        return r;
    }
    static QByteArray corpo(const QString& dispositivo, const std::vector<std::pair<qint64, QString>>& leituras) {
        QJsonArray l;
        for (const auto& [seq, texto] : leituras)
            l.append(texto == QLatin1String("<desfazer>") ? QJsonObject{{"seq", double(seq)}, {"acao", "desfazer"}}
                                                           : QJsonObject{{"seq", double(seq)}, {"texto", texto}});
        return QJsonDocument(QJsonObject{{"dispositivo", dispositivo}, {"leituras", l}}).toJson();
    }
    QNetworkReply* enviar(const std::vector<std::pair<qint64, QString>>& leituras) {
        return cliente.enviar("POST", S("/api/leituras"), corpo(id, leituras), {{"Authorization", "Bearer " + chave.toLatin1()}});
    }
    Resposta ler(const std::vector<std::pair<qint64, QString>>& leituras) { return Cliente::ler(esperar(enviar(leituras))); }
    static QNetworkReply* esperar(QNetworkReply* r) {
        equipe::teste::esperar([r] { return r->isFinished(); }, 20000, "a resposta da estação");
        return r;
    }
};

class EquipeJanela : public teste::BancoDemoTeste {
protected:
    void SetUp() override {
        BancoDemoTeste::SetUp();
        plataforma.setPastaDados(pasta.caminho() + S("/dados"));
        porta = portaLivre();
        criar();
    }
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }
    void criar() {
        adjust::ConfiguracaoLocal local;
        local.contagemPorLeitura = S("S");
        local.equipeEndereco = S("127.0.0.1");
        local.equipePorta = QString::number(porta);
        frm = teste::janelaAtiva(ctx, local);
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
        plataforma.limpar();
    }
    // "Contagem em Equipe" clicked: the server's page address and certificate.
    void abrirEquipe() {
        ASSERT_TRUE(frm->BtnEquipe->isVisible());
        ASSERT_TRUE(frm->BtnEquipe->isEnabled());
        frm->BtnEquipe->click();
        ASSERT_NE(frm->equipe(), nullptr) << plataforma.textos().join('\n').toStdString();
        ASSERT_TRUE(frm->equipe()->ativa());
        endereco = frm->equipe()->servidor().enderecoPagina();
        token = QUrl(endereco).query().section('=', 1);
        const auto certs = QSslCertificate::fromPath(pasta.caminho() + S("/dados/equipe-certificado.pem"));
        ASSERT_FALSE(certs.isEmpty());
        ca = certs.first();
    }
    std::map<QString, QString> linhas() const {
        std::map<QString, QString> m;
        for (int i = 0; i < frm->ItensAjuste1->linhas(); ++i)
            m[frm->ItensAjuste1->celula(i, adjust::ColCodigo)] = frm->ItensAjuste1->celula(i, adjust::ColQuantidade);
        return m;
    }
    double parcela(const QString& codigo, const QString& dispositivo) const {
        const int l = frm->ItensAjuste1->primeiraLinha(codigo);
        if (l < 0) return 0;
        for (const adjust::Parcela& p : frm->ItensAjuste1->numeros(l).parcelas)
            if (p.dispositivo == dispositivo) return p.quantidade;
        return 0;
    }
    QString barras(int cd) { return valor(S("select cdFabricante from Produto where cdProduto = %1").arg(cd)).toString(); }

    quint16 porta = 0;
    QString endereco, token;
    QSslCertificate ca;
    std::unique_ptr<adjust::TfrmSaida> frm;
};

// Three phones at once, 300 scans each, in batches whose answers are lost
// now and then (the page sends them again), with the server stopped and
// started in the middle: every scan counted exactly once, on its line and in
// its device's share, and the window never stalls.
TEST_F(EquipeJanela, TresAparelhosContamCadaLeituraUmaVez) {
    abrirEquipe();
    const QStringList codigos = {S("1"), S("2"), S("3"), barras(4), barras(5), S("7")};
    const QStringList linhaDe = {S("1"), S("2"), S("3"), S("4"), S("5"), S("7")};
    constexpr int kLeituras = 300;
    struct Fila {
        std::unique_ptr<Aparelho> a;
        std::vector<std::pair<qint64, QString>> leituras;  // all its scans, seq 1..300
        qint64 confirmada = 0;                             // answered up to here
        QNetworkReply* emVoo = nullptr;
        std::map<QString, double> esperado;                // line code -> units
    };
    std::vector<Fila> filas(3);
    QRandomGenerator gerador(7);
    for (int d = 0; d < 3; ++d) {
        Fila& f = filas[size_t(d)];
        f.a = std::make_unique<Aparelho>(ca, porta, S("aparelho-%1-xxxxxxxx").arg(d));
        ASSERT_EQ(f.a->parear(token, S("Contador %1").arg(d)).status, 200);
        ASSERT_EQ(f.a->proxima, 1);
        for (int i = 1; i <= kLeituras; ++i) {
            const int k = int(gerador.bounded(codigos.size()));
            const bool pacote = gerador.bounded(10) == 0;
            f.leituras.push_back({i, pacote ? S("3x") + codigos[k] : codigos[k]});
            f.esperado[linhaDe[k]] += pacote ? 3 : 1;
        }
    }
    // The event loop's longest pause while it all goes on.
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = 0, maiorPausa = 0;
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        if (ultimo) maiorPausa = std::max(maiorPausa, agora - ultimo);
        ultimo = agora;
    });
    sonda.start(5);

    bool pausou = false, retomou = false;
    int perdidas = 0;
    auto terminou = [&] {
        for (const Fila& f : filas)
            if (f.confirmada < kLeituras) return false;
        return true;
    };
    QElapsedTimer prazo;
    prazo.start();
    while (!terminou() && prazo.elapsed() < 120000) {
        for (Fila& f : filas) {
            if (f.emVoo && !f.emVoo->isFinished()) continue;
            if (f.emVoo) {
                const Resposta r = Cliente::ler(f.emVoo);
                f.emVoo = nullptr;
                // Now and then the answer is lost on the way: the batch goes again.
                if (r.status == 200 && gerador.bounded(5) != 0) {
                    for (const QJsonValue v : r.json.value("resultados").toArray()) {
                        const QJsonObject o = v.toObject();
                        EXPECT_TRUE(o.value("ok").toBool()) << QJsonDocument(o).toJson().toStdString();
                        f.confirmada = std::max(f.confirmada, qint64(o.value("seq").toDouble()));
                    }
                } else {
                    ++perdidas;
                }
            }
            if (f.confirmada >= kLeituras) continue;
            const qint64 inicio = f.confirmada;  // the page sends from its first unanswered scan
            const qint64 n = std::min<qint64>(1 + gerador.bounded(25), kLeituras - inicio);
            f.emVoo = f.a->enviar({f.leituras.begin() + inicio, f.leituras.begin() + inicio + n});
        }
        const qint64 feitas = filas[0].confirmada + filas[1].confirmada + filas[2].confirmada;
        if (!pausou && feitas > 3 * kLeituras / 2) {
            frm->equipe()->servidor().pausar();
            pausou = true;
            relogio.restart();
        } else if (pausou && !retomou && relogio.elapsed() > 300) {
            frm->equipe()->servidor().retomar();
            retomou = true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    sonda.stop();
    ASSERT_TRUE(terminou()) << "as leituras não foram todas confirmadas";
    EXPECT_TRUE(pausou && retomou);
    EXPECT_GT(perdidas, 10);
    EXPECT_LE(maiorPausa, 100) << "the window stalled " << maiorPausa << " ms";

    std::map<QString, double> total;
    for (const Fila& f : filas) {
        for (const auto& [codigo, q] : f.esperado) {
            total[codigo] += q;
            EXPECT_DOUBLE_EQ(parcela(codigo, f.a->id), q) << f.a->id.toStdString() << " no produto " << codigo.toStdString();
        }
        const adjust::EquipeContagem::Totais t = frm->equipe()->modelo().totais(f.a->id);
        double soma = 0;
        for (const auto& [codigo, q] : f.esperado) soma += q;
        EXPECT_DOUBLE_EQ(t.dispositivo, soma);
        EXPECT_EQ(t.leituras, kLeituras);
        EXPECT_EQ(frm->equipe()->modelo().proxima(f.a->id), kLeituras + 1);
    }
    std::map<QString, QString> esperadas;
    for (const auto& [codigo, q] : total) esperadas[codigo] = adjust::formatarNumero(q, S("0.000"));
    EXPECT_EQ(linhas(), esperadas);
}

// A device's scan meets every rule a scan at the workstation meets, with the
// same reason: the same texts through both, one after the other.
TEST_F(EquipeJanela, RegrasDaLeituraComoNaEstacao) {
    abrirEquipe();
    Aparelho a(ca, porta, S("aparelho-regras-xx"));
    ASSERT_EQ(a.parear(token, S("Ana")).status, 200);
    const QStringList textos = {S("1"), S("3x1"), S("0x1"), S("999999"), S("66"), barras(2), S("12x") + barras(2),
                                S("7899999999999"), S("  2  ")};
    qint64 seq = 0;
    for (const QString& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        const std::map<QString, QString> antes = linhas();
        const Resposta r = a.ler({{++seq, texto}});
        ASSERT_EQ(r.status, 200);
        const QJsonObject o = r.json.value("resultados").toArray().first().toObject();
        const std::map<QString, QString> depoisAparelho = linhas();
        // The same at the workstation, on the lines as the device left them.
        frm->lerContagem(texto.trimmed());
        frm->mostrarContagem();
        const std::map<QString, QString> depoisEstacao = linhas();
        const bool contadaNaEstacao = depoisEstacao != depoisAparelho;
        EXPECT_EQ(o.value("ok").toBool(), contadaNaEstacao);
        EXPECT_EQ(o.value("ok").toBool(), depoisAparelho != antes);
        if (!o.value("ok").toBool()) {
            EXPECT_TRUE(frm->MemoImportacao->toPlainText().contains(S("(") + o.value("motivo").toString() + S(")")))
                << o.value("motivo").toString().toStdString() << " / " << frm->MemoImportacao->toPlainText().toStdString();
        } else {
            // Both added the same to the same line.
            for (const auto& [codigo, q] : depoisAparelho) {
                const double porAparelho = adjust::numeroTelaOuZero(q) - adjust::numeroTelaOuZero(antes.count(codigo) ? antes.at(codigo) : QString());
                const double porEstacao = adjust::numeroTelaOuZero(depoisEstacao.at(codigo)) - adjust::numeroTelaOuZero(q);
                EXPECT_DOUBLE_EQ(porAparelho, porEstacao) << codigo.toStdString();
            }
        }
    }
    EXPECT_EQ(plataforma.bipes() > 0, true);
}

// Undo takes back the device's own last scan; "Retirar leituras" takes back
// all it counted and leaves the workstation's own; the journal brings the
// shares and the numbers back after the window closes, so scans sent again
// to the next team count are answered as counted, not counted again.
TEST_F(EquipeJanela, DesfazerRetirarEDiario) {
    abrirEquipe();
    Aparelho ana(ca, porta, S("aparelho-ana-xxxx")), beto(ca, porta, S("aparelho-beto-xxx"));
    ASSERT_EQ(ana.parear(token, S("Ana")).status, 200);
    ASSERT_EQ(beto.parear(token, S("Beto")).status, 200);
    frm->lerContagem(S("1"));  // the workstation's own
    frm->mostrarContagem();
    ASSERT_EQ(ana.ler({{1, S("1")}, {2, S("2")}, {3, S("2")}, {4, S("<desfazer>")}}).status, 200);
    const Resposta rb = beto.ler({{1, S("5x1")}, {2, S("3")}});
    ASSERT_EQ(rb.status, 200);
    EXPECT_EQ(rb.json.value("totais").toObject().value("dispositivo").toDouble(), 6);
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("7,000")}, {S("2"), S("1,000")}, {S("3"), S("1,000")}}));
    EXPECT_DOUBLE_EQ(parcela(S("1"), ana.id), 1);
    EXPECT_DOUBLE_EQ(parcela(S("2"), ana.id), 1);
    EXPECT_DOUBLE_EQ(parcela(S("1"), beto.id), 5);

    // Beto's scans taken back at the workstation, after a question.
    QTableWidget* grade = frm->equipe()->janela()->GrdDispositivos;
    ASSERT_TRUE(equipe::teste::esperar([&] { return grade->rowCount() == 2 && grade->item(1, 2) && grade->item(1, 2)->text() == S("2"); },
                                       5000, "os dois contadores na janela da equipe"));
    EXPECT_EQ(grade->item(0, TFrmEquipeColunas::ColNome)->text(), S("Ana"));
    EXPECT_EQ(grade->item(0, TFrmEquipeColunas::ColLeituras)->text(), S("4"));
    EXPECT_EQ(grade->item(0, TFrmEquipeColunas::ColUnidades)->text(), S("2"));
    EXPECT_EQ(grade->item(1, TFrmEquipeColunas::ColUnidades)->text(), S("6"));
    grade->setCurrentCell(1, 0);
    ASSERT_EQ(grade->item(1, 0)->text(), S("Beto"));
    plataforma.responder(plataforma::Botao::Sim);
    frm->equipe()->janela()->BtnRetirar->click();
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("2,000")}, {S("2"), S("1,000")}}));
    EXPECT_DOUBLE_EQ(frm->equipe()->modelo().totais(beto.id).dispositivo, 0);

    // "Encerrar Equipe" and a new team count for the same lines: the
    // device's numbers go on, what it sends again is answered as counted.
    frm->equipe()->janela()->BtnEncerrarEquipe->click();
    EXPECT_FALSE(frm->equipe()->ativa());
    abrirEquipe();
    ASSERT_EQ(ana.parear(token, S("Ana")).status, 200);
    EXPECT_EQ(ana.proxima, 5);

    // The window goes (a logoff, a crash): the journal keeps it all.
    frm.reset();
    criar();
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("2,000")}, {S("2"), S("1,000")}}));
    EXPECT_DOUBLE_EQ(parcela(S("1"), ana.id), 1);
    EXPECT_DOUBLE_EQ(parcela(S("2"), ana.id), 1);
    abrirEquipe();
    // A new team count for the same balance: Ana's numbers go on.
    ASSERT_EQ(ana.parear(token, S("Ana")).status, 200);
    EXPECT_EQ(ana.proxima, 5);
    const Resposta de = ana.ler({{3, S("2")}, {4, S("<desfazer>")}, {5, S("7")}});
    ASSERT_EQ(de.status, 200);
    const QJsonArray res = de.json.value("resultados").toArray();
    ASSERT_EQ(res.size(), 3);
    EXPECT_TRUE(res[0].toObject().value("repetida").toBool());
    EXPECT_TRUE(res[1].toObject().value("repetida").toBool());
    EXPECT_TRUE(res[2].toObject().value("ok").toBool());
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("2,000")}, {S("2"), S("1,000")}, {S("7"), S("1,000")}}));
}

// The database failing under a device's scans: one error box at the
// workstation however many requests it refuses, the device told to send
// again, nothing counted or lost; once the database is back the same scans
// count once. The port taken when the button is clicked: one box, the
// lines kept, the program going on.
TEST_F(EquipeJanela, FalhasDoBancoEDaPortaUmaCaixaENadaPerdido) {
    frm->lerContagem(S("1"));
    frm->mostrarContagem();
    {
        QTcpServer ocupante;
        ASSERT_TRUE(ocupante.listen(QHostAddress::LocalHost, porta));
        frm->BtnEquipe->click();
        QStringList erros;
        for (const auto& cx : plataforma.caixas())
            if (cx.tipo == plataforma::TipoMensagem::Erro) erros << cx.texto;
        ASSERT_EQ(erros.size(), 1) << plataforma.textos().join('\n').toStdString();
        EXPECT_TRUE(erros.first().contains(S("em uso"))) << erros.first().toStdString();
        EXPECT_FALSE(frm->equipe() && frm->equipe()->ativa());
        EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("1,000")}}));
    }
    plataforma.limpar();
    abrirEquipe();
    Aparelho a(ca, porta, S("aparelho-falha-xx"));
    ASSERT_EQ(a.parear(token, S("Ana")).status, 200);
    executar(S("ALTER TABLE ItePromocao RENAME TO ItePromocao_fora"));
    for (int i = 0; i < 3; ++i) {
        const Resposta r = a.ler({{1, S("2")}, {2, S("3")}});
        EXPECT_EQ(r.status, 503) << r.corpo.toStdString();
    }
    ASSERT_TRUE(equipe::teste::esperar([&] { return !plataforma.caixas().isEmpty(); }, 5000, "a caixa de erro"));
    QCoreApplication::processEvents();
    QStringList erros;
    for (const auto& cx : plataforma.caixas())
        if (cx.tipo == plataforma::TipoMensagem::Erro) erros << cx.texto;
    ASSERT_EQ(erros.size(), 1) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(erros.first().contains(S("no such table"))) << erros.first().toStdString();
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("1,000")}}));
    executar(S("ALTER TABLE ItePromocao_fora RENAME TO ItePromocao"));
    const Resposta r = a.ler({{1, S("2")}, {2, S("3")}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("1,000")}, {S("2"), S("1,000")}, {S("3"), S("1,000")}}));
    frm->lerContagem(S("1"));  // the workstation goes on counting
    frm->mostrarContagem();
    EXPECT_EQ(linhas().at(S("1")), S("2,000"));
}

// Posting ends the team count: its token void, the server gone.
TEST_F(EquipeJanela, LancarEncerraAEquipe) {
    abrirEquipe();
    Aparelho a(ca, porta, S("aparelho-lanca-xx"));
    ASSERT_EQ(a.parear(token, S("Ana")).status, 200);
    ASSERT_EQ(a.ler({{1, S("1")}, {2, S("2")}, {3, S("2")}}).status, 200);
    frm->lerContagem(S("2"));  // one of product 2 counted at the workstation
    frm->mostrarContagem();
    // The review shows what each device counted of each line.
    std::map<QString, QString> porContador;
    bool colunaVisivel = false;
    plataforma.aoDialogo(S("FrmRevisaoBalanco"), [&](QDialog& d) {
        auto* t = d.findChild<QTableView*>(S("TblRevisao"));
        colunaVisivel = !t->isColumnHidden(adjust::ModeloRevisaoBalanco::ColPorContador);
        for (int r = 0; r < t->model()->rowCount(); ++r)
            porContador[t->model()->index(r, adjust::ModeloRevisaoBalanco::ColCodigo).data().toString()] =
                t->model()->index(r, adjust::ModeloRevisaoBalanco::ColPorContador).data().toString();
        return int(QDialog::Accepted);
    });
    plataforma.responder(plataforma::Botao::Sim);  // post it
    plataforma.responder(plataforma::Botao::Nao);  // no report after posting
    frm->BtnConfirmar->click();
    EXPECT_TRUE(colunaVisivel);
    EXPECT_EQ(porContador, (std::map<QString, QString>{{S("1"), S("Ana: 1")}, {S("2"), S("Ana: 2")}}));
    EXPECT_FALSE(frm->equipe()->ativa());
    EXPECT_TRUE(frm->ItensAjuste1->vazia());
    EXPECT_EQ(a.ler({{3, S("1")}}).status, 0);  // nobody listens
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = (select max(dsLancamento) from Lancto)")).toInt(), 2);
    EXPECT_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 2")).toDouble(), 3);  // the balance: counted 3
    // The next team count is another: the device starts from 1 again.
    abrirEquipe();
    ASSERT_EQ(a.parear(token, S("Ana")).status, 200);
    EXPECT_EQ(a.proxima, 1);
}

}  // namespace

namespace {

// The base64 SHA-256 of the certificate's public key, the one key the browser trusts.
QString spkiDe(const QString& pem) {
    QFile f(pem);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    BIO* bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!x) return {};
    EVP_PKEY* chave = X509_get_pubkey(x);
    unsigned char* der = nullptr;
    const int n = i2d_PUBKEY(chave, &der);
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(der, size_t(n), hash);
    OPENSSL_free(der);
    EVP_PKEY_free(chave);
    X509_free(x);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toBase64());
}

// The program's own page in headless Chromium: the counter pairs from the
// page's address, scans by typing (a pack too) and by the camera (an EAN-13
// drawn by zint, played as the camera by ffmpeg's video), undoes one, and
// the workstation's grid holds exactly that, the device's share beside it.
TEST_F(EquipeJanela, PaginaDoProgramaNoNavegador) {
    BRELMOK_PEDE_NAVEGADOR();
    const QString zint = QStandardPaths::findExecutable(S("zint")), ffmpeg = QStandardPaths::findExecutable(S("ffmpeg"));
    if (zint.isEmpty() || ffmpeg.isEmpty()) GTEST_SKIP() << "zint ou ffmpeg ausente";
    abrirEquipe();
    const QString cafe = barras(3);
    ASSERT_EQ(cafe.size(), 13) << "o produto 3 do banco de demonstração tem um EAN-13";
    const QString png = pasta.caminho() + S("/codigo.png"), video = pasta.caminho() + S("/camera.y4m");
    auto rodar = [](const QString& programa, const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return ok ? QString() : programa + S(": ") + QString::fromUtf8(p.readAll());
    };
    ASSERT_EQ(rodar(zint, {S("-b"), S("13"), S("-d"), cafe.left(12), S("--scale=3"), S("-o"), png}), QString());
    ASSERT_EQ(rodar(ffmpeg, {S("-loglevel"), S("error"), S("-y"), S("-loop"), S("1"), S("-i"), png, S("-t"), S("3"), S("-r"),
                             S("10"), S("-vf"), S("scale=520:-1,pad=640:480:(ow-iw)/2:(oh-ih)/2:white,format=yuv420p"), video}),
              QString());

    // The QR code as the window paints it reads back as the address the page opens.
    if (const QString zbar = QStandardPaths::findExecutable(S("zbarimg")); !zbar.isEmpty()) {
        const QString qr = pasta.caminho() + S("/qr.png");
        ASSERT_TRUE(frm->equipe()->janela()->LblQr->grab().save(qr));
        QProcess p;
        p.start(zbar, {S("--raw"), S("-q"), qr});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), endereco);
    }
    teste::Navegador nav({video, spkiDe(pasta.caminho() + S("/dados/equipe-certificado.pem")), {390, 844}, 1});
    nav.abrir(QUrl(endereco));
    nav.esperar(S("!document.getElementById('tela-nome').hidden"), S("a tela do nome"));
    nav.digitar(S("#nome"), S("Ana - corredor 3\n"));
    nav.esperar(S("!document.getElementById('tela-contagem').hidden"), S("a tela da contagem"));
    const QString id =
        nav.executar(S("return localStorage.getItem('brelmok.equipe.dispositivo')")).toString().remove(u'"');
    for (const QString& t : {S("1"), S("12x1"), S("2"), S("999999")}) nav.digitar(S("#leitura"), t + u'\n');
    nav.clicar(S("#botao-desfazer"));  // the "2"
    nav.esperar(S("document.querySelectorAll('#ultimas li').length === 5 && ") +
                    S("(document.getElementById('aguardando') || {}).textContent === 'Tudo enviado'"),
                S("os cinco resultados de volta"));
    nav.clicar(S("#botao-camera"));
    nav.esperar(S("Number(document.getElementById('camera').dataset.vistas) >= 8"), S("o código visto pela câmera várias vezes"), 40000);
    nav.clicar(S("#fechar-camera"));
    nav.esperar(S("(document.getElementById('aguardando') || {}).textContent === 'Tudo enviado'"), S("a leitura da câmera enviada"));
    EXPECT_EQ(nav.executar(S("return (document.querySelector('#ultimas li:first-child .produto') || {}).textContent")).toString(),
              S("3 - ") + frm->ItensAjuste1->celula(frm->ItensAjuste1->primeiraLinha(S("3")), adjust::ColDescricao).trimmed());
    EXPECT_EQ(nav.executar(S("return (document.querySelector('#ultimas li.recusada .produto') || {}).textContent")).toString(),
              S("produto não encontrado"));

    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("13,000")}, {S("3"), S("1,000")}}));
    EXPECT_DOUBLE_EQ(parcela(S("1"), id), 13);
    EXPECT_DOUBLE_EQ(parcela(S("3"), id), 1);
    ASSERT_TRUE(equipe::teste::esperar(
        [&] { return frm->equipe()->janela()->GrdDispositivos->rowCount() == 1 &&
                     frm->equipe()->janela()->GrdDispositivos->item(0, 0)->text() == S("Ana - corredor 3"); },
        5000, "o contador na janela da equipe"));
    if (const QString retrato = qEnvironmentVariable("BRELMOK_RETRATO_EQUIPE_ESTACAO"); !retrato.isEmpty())
        frm->equipe()->janela()->grab().save(retrato);
}

}  // namespace
