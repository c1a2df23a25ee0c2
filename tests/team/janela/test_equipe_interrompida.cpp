// The workstation's process killed (SIGKILL) while a device counts into it:
// before a batch is sent, once a batch has reached it (applied or not, its
// answer never sent), and right after an answer. Each time the program
// starts again on the same database and journal, the operator takes the
// lines back and opens a new team count, and the device pairs again and
// sends what it has no answer for. In the end every scan counted once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QUrl>
#include <map>

#include "clienteequipe.h"
#include "journal/diarioajuste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using brelmok::equipe::teste::Cliente;
using brelmok::equipe::teste::Resposta;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

TEST(EquipeInterrompida, CadaLeituraUmaVezDepoisDeMortes) {
    teste::PastaTemporaria pasta;
    const QString banco = teste::novoBancoDemo(pasta.caminho());
    const QString dados = pasta.caminho() + S("/dados");
    QDir().mkpath(dados);
    quint16 porta = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        porta = s.serverPort();
    }
    // The device's scans: codes 1 to 5 over and over, a pack now and then.
    constexpr int kLeituras = 120;
    std::vector<QString> leituras;
    std::map<QString, double> esperado;
    for (int i = 0; i < kLeituras; ++i) {
        const QString codigo = QString::number(1 + i % 5);
        const bool pacote = i % 7 == 3;
        leituras.push_back(pacote ? S("4x") + codigo : codigo);
        esperado[codigo] += pacote ? 4 : 1;
    }
    const QString id = S("aparelho-morte-xxxx");
    qint64 confirmada = 0;  // answered up to here: the device sends from the next one

    enum class Morte { AntesDeEnviar, ComOLoteNaEstacao, DepoisDaResposta, Nenhuma };
    const Morte mortes[] = {Morte::ComOLoteNaEstacao, Morte::DepoisDaResposta, Morte::AntesDeEnviar,
                            Morte::ComOLoteNaEstacao, Morte::ComOLoteNaEstacao, Morte::DepoisDaResposta, Morte::Nenhuma};
    for (const Morte morte : mortes) {
        SCOPED_TRACE(int(morte));
        QProcess estacao;
        estacao.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        estacao.start(S(BRELMOK_EQUIPE_AJUDANTE), {banco, dados, QString::number(porta)});
        ASSERT_TRUE(estacao.waitForStarted());
        QByteArray saida;
        while (!saida.contains('\n')) {
            ASSERT_TRUE(estacao.waitForReadyRead(60000)) << "the workstation never opened its team count";
            saida += estacao.readAllStandardOutput();
        }
        ASSERT_TRUE(saida.startsWith("endereco ")) << saida.toStdString();
        const QString token = QUrl(QString::fromUtf8(saida.mid(9).trimmed())).query().section('=', 1);
        const auto certs = QSslCertificate::fromPath(dados + S("/equipe-certificado.pem"));
        ASSERT_FALSE(certs.isEmpty());
        Cliente cliente(certs.first(), porta);

        // Pairing again: the workstation says where it goes on; below it
        // every scan was applied (the journal held them), whatever answer was lost.
        const Resposta p = cliente.pedir("POST", S("/api/parear"),
                                         QJsonDocument(QJsonObject{{"dispositivo", id}, {"nome", "Ana"}}).toJson(),
                                         {{"Authorization", "Bearer " + token.toLatin1()}});
        ASSERT_EQ(p.status, 200) << p.corpo.toStdString();
        const qint64 proxima = qint64(p.json.value("proxima").toDouble());
        ASSERT_GE(proxima, confirmada + 1) << "the workstation forgot scans it had answered";
        confirmada = proxima - 1;
        const QByteArray chave = "Bearer " + p.json.value("chave").toString().toLatin1();

        auto lote = [&](qint64 inicio, int n) {
            QJsonArray l;
            for (qint64 s = inicio; s < inicio + n && s <= kLeituras; ++s)
                l.append(QJsonObject{{"seq", double(s)}, {"texto", leituras[size_t(s - 1)]}});
            return QJsonDocument(QJsonObject{{"dispositivo", id}, {"leituras", l}}).toJson();
        };
        // Some batches answered, then the kill.
        for (int k = 0; k < 3 && confirmada < kLeituras; ++k) {
            const Resposta r = cliente.pedir("POST", S("/api/leituras"), lote(confirmada + 1, 7), {{"Authorization", chave}});
            ASSERT_EQ(r.status, 200) << r.corpo.toStdString();
            for (const QJsonValue v : r.json.value("resultados").toArray()) {
                EXPECT_TRUE(v.toObject().value("ok").toBool());
                confirmada = std::max(confirmada, qint64(v.toObject().value("seq").toDouble()));
            }
        }
        if (morte == Morte::Nenhuma) {
            while (confirmada < kLeituras) {
                const Resposta r = cliente.pedir("POST", S("/api/leituras"), lote(confirmada + 1, 20), {{"Authorization", chave}});
                ASSERT_EQ(r.status, 200);
                for (const QJsonValue v : r.json.value("resultados").toArray())
                    confirmada = std::max(confirmada, qint64(v.toObject().value("seq").toDouble()));
            }
        } else if (morte == Morte::ComOLoteNaEstacao) {
            // The batch is on its way and the answer is never read.
            QNetworkReply* rep = cliente.enviar("POST", S("/api/leituras"), lote(confirmada + 1, 9), {{"Authorization", chave}});
            bool enviado = false;
            QObject::connect(rep, &QNetworkReply::uploadProgress, [&](qint64 feito, qint64 total) {
                if (total > 0 && feito == total) enviado = true;
            });
            equipe::teste::esperar([&] { return enviado || rep->isFinished(); }, 20000, "the batch sent");
        }
        if (morte != Morte::Nenhuma) estacao.kill();  // SIGKILL
        else estacao.kill();  // the journal on the disk is what the end is read from
        ASSERT_TRUE(estacao.waitForFinished(60000));
    }
    ASSERT_EQ(confirmada, kLeituras);

    // What the journal holds now: each line's quantity and the device's share.
    QStringList diarios = QDir(dados).entryList({S("*.diario")}, QDir::Files);
    ASSERT_EQ(diarios.size(), 1) << diarios.join(' ').toStdString();
    QFile f(dados + u'/' + diarios.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const adjust::diario::Leitura l = adjust::diario::ler(f.readAll());
    ASSERT_EQ(l.situacao, adjust::diario::Leitura::Situacao::Ok) << l.erro.toStdString();
    const adjust::diario::Estado e = adjust::diario::reproduzir(l.registros);
    std::map<QString, double> linhas, parcelas;
    for (size_t i = 0; i < e.linhas.size(); ++i) {
        linhas[e.linhas[i][0]] += QString(e.linhas[i][2]).replace(u',', u'.').toDouble();
        for (const auto& p : e.parcelas[i]) {
            EXPECT_EQ(p.dispositivo, id);
            parcelas[e.linhas[i][0]] += p.quantidade;
        }
    }
    EXPECT_EQ(linhas, esperado);
    EXPECT_EQ(parcelas, esperado);
    ASSERT_EQ(e.dispositivos.count(id), 1u);
    EXPECT_EQ(e.dispositivos.at(id).ultimaSeq, kLeituras);
}

}  // namespace
