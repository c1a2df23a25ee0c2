// Printing through a real spooler: the preview's Imprimir on the CUPS queue
// "BrelmokPDF" (made by scripts/cups-teste.sh), whose cups-pdf backend writes
// the job as a PDF that is then read back. Skips when the queue is missing,
// except in CI with BRELMOK_CUPS=1, where it must be there.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>
#include <QUuid>

#include "platform/plataformateste.h"
#include "previa_teste.h"
#include "report/previa.h"

using namespace brelmok::relatorio;
using brelmok::plataforma::PlataformaTeste;

namespace {

const QString kFila = QStringLiteral("BrelmokPDF");

bool cupsExigido() { return qgetenv("CI") == "true" && qgetenv("BRELMOK_CUPS") == "1"; }

// Where cups-pdf puts this user's jobs: BRELMOK_CUPS_SAIDA, else the Out key
// of its configuration with the user's name and home filled in.
QString pastaSaida() {
    const QString env = qEnvironmentVariable("BRELMOK_CUPS_SAIDA");
    if (!env.isEmpty()) return env;
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QString saida;
    static const QRegularExpression chave(QStringLiteral("^\\s*Out\\s+(\\S.*?)\\s*$"));
    for (const QString& linha : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
        const auto m = chave.match(linha);
        if (m.hasMatch()) saida = m.captured(1);
    }
    const passwd* pw = getpwuid(geteuid());
    const QString usuario = pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
    const QString casa = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
    return saida.replace(QStringLiteral("${USER}"), usuario).replace(QStringLiteral("${HOME}"), casa);
}

// The PDFs of a folder with their times: cups-pdf names a file after the
// job's title and writes over one of the same name.
QMap<QString, QDateTime> pdfsEm(const QString& pasta) {
    QMap<QString, QDateTime> pdfs;
    for (const QFileInfo& f : QDir(pasta).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        pdfs.insert(f.fileName(), f.lastModified());
    return pdfs;
}

}  // namespace

TEST(Cups, ImprimeAPreviaNaFilaBrelmokPDF) {
    QString falta;
    if (QPrinterInfo::printerInfo(kFila).isNull())
        falta = QStringLiteral("fila %1 ausente: rode scripts/cups-teste.sh como root").arg(kFila);
    else if (previa_teste::pdftotext().isEmpty())
        falta = QStringLiteral("pdftotext não encontrado");
    const QString saida = pastaSaida();
    if (falta.isEmpty() && saida.isEmpty()) falta = QStringLiteral("pasta de saída do cups-pdf desconhecida");
    if (!falta.isEmpty()) {
        if (cupsExigido()) FAIL() << falta.toStdString();
        GTEST_SKIP() << falta.toStdString();
    }

    // A mark of this run, to tell its PDF from any other job's.
    const QString marca = QStringLiteral("Brelmok-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    Relatorio r;
    r.titulo = QStringLiteral("Teste de impressão ") + marca;
    r.colunas = {"produto", "quantidade"};
    for (int i = 1; i <= 60; ++i) r.linhas.push_back({QStringLiteral("Produto %1").arg(i), i * 0.25});
    r.cabecalhoPagina.altura = 20;
    r.cabecalhoPagina.elementos = {rotulo(marca, 0, 300), pagina(440, 100, Qt::AlignRight)};
    r.detalhe.elementos = {campo("produto", 10, 200), campo("quantidade", 220, 80, "0.00", Qt::AlignRight)};
    r.resumo.elementos = {rotulo("Total geral", 0, 100), soma("quantidade", Escopo::Relatorio, 220, 80, "0.00")};

    const QMap<QString, QDateTime> antes = pdfsEm(saida);
    PlataformaTeste pl;
    pl.responder(kFila);
    const previa_teste::AoMostrar gancho([](TFrmPrevia& f) {
        f.findChild<QToolButton*>(QStringLiteral("BtnImprimir"))->click();
        f.reject();
    });
    mostrarPrevia(r, pl);
    ASSERT_TRUE(pl.caixas().isEmpty()) << pl.textos().join('\n').toStdString();
    ASSERT_EQ(pl.dialogos().size(), 1);
    EXPECT_EQ(pl.dialogos()[0].resposta, kFila);

    // The spooler converts and writes the job in its own time; a file still
    // being written does not read yet, so it is tried again.
    QStringList paginas;
    QDeadlineTimer prazo(60000);
    while (paginas.isEmpty() && !prazo.hasExpired()) {
        const QMap<QString, QDateTime> agora = pdfsEm(saida);
        for (auto it = agora.cbegin(); it != agora.cend(); ++it) {
            if (antes.value(it.key()) == it.value()) continue;
            const QString& nome = it.key();
            bool lido = false;
            const QStringList texto = previa_teste::paginasDoPdf(QDir(saida).filePath(nome), &lido);
            if (lido && !texto.isEmpty() && texto.first().contains(marca) && texto.last().contains("Total geral")) {
                paginas = texto;
                QFile::remove(QDir(saida).filePath(nome));
                break;
            }
        }
        if (paginas.isEmpty()) QThread::msleep(200);
    }
    ASSERT_FALSE(paginas.isEmpty()) << "nenhum PDF com " << marca.toStdString() << " em " << saida.toStdString() << " em 60 s";
    ASSERT_EQ(paginas.size(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(paginas[k].contains(marca));
        EXPECT_TRUE(paginas[k].contains(QStringLiteral("Página %1").arg(k + 1)));
        EXPECT_TRUE(paginas[k].contains(QStringLiteral("Produto %1 ").arg(k * 50 + 1)));
    }
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("457,50")));  // 0,25 × (1 + … + 60)
}
