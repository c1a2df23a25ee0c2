// Postings from several processes on one database file: numbers never
// shared, quantities never lost, and a posting killed half-way leaves nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <set>

#include "fixtures.h"
#include "textfiles/exportacaotexto.h"
#include "support/bancoteste.h"

using namespace brelmok;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// BRELMOK_AJUDANTE has to be a string literal defined by the build. Both tests start this program
// as a separate process, and its first argument picks the scenario to run.
const QString kAjudante = QStringLiteral(BRELMOK_AJUDANTE);

TEST(Confiabilidade, DoisProcessosPostandoAoMesmoTempo) {
    constexpr int kPorProcesso = 200;
    teste::PastaTemporaria pasta;
    const QString banco = teste::novoBancoDemo(pasta.caminho());
    auto c = teste::abrirBanco(banco);  // leaves the file in WAL mode before the others open it
    const int contador = teste::valor(*c, S("select nrPedidos from Sequencial")).toInt();
    QMap<int, std::pair<double, double>> inicial;
    for (int cd = 1; cd <= 73; ++cd) inicial[cd] = teste::quantidades(*c, cd);
    const int logAntes = teste::valor(*c, S("select count(*) from LogEventos")).toInt();

    // Both processes are started before either is waited for, so their postings overlap. Waiting
    // inside this loop would run them one after the other and test nothing about sharing.
    QProcess processos[2];
    QString saidas[2];
    for (int i = 0; i < 2; ++i) {
        saidas[i] = pasta.arquivo(QStringLiteral("saida-%1.txt").arg(i));
        processos[i].setProgram(kAjudante);
        processos[i].setArguments({S("concorrente"), banco, QString::number(kPorProcesso), QString::number(17 + i), saidas[i]});
        processos[i].start();
    }
    for (auto& p : processos) {
        ASSERT_TRUE(p.waitForFinished(600000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    std::set<int> numeros;
    QMap<int, double> somas;
    int postagens = 0;
    for (const QString& s : saidas) {
        QFile f(s);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& l : f.readAll().split('\n')) {
            // The newline that ends the last line makes split() return an empty final piece, which
            // must not count as a posting.
            if (l.isEmpty()) continue;
            const QStringList partes = QString::fromUtf8(l).split(QLatin1Char(' '));
            ++postagens;
            numeros.insert(partes[0].toInt());
            // A line is the posting's number followed by product:quantity pairs. "50 1:2 5:0.5"
            // puts 50 in numeros and adds 2 to product 1 and 0.5 to product 5.
            for (qsizetype k = 1; k < partes.size(); ++k) {
                const QStringList pq = partes[k].split(QLatin1Char(':'));
                somas[pq[0].toInt()] += pq[1].toDouble();
            }
        }
    }
    EXPECT_EQ(postagens, 2 * kPorProcesso);
    EXPECT_EQ(int(numeros.size()), 2 * kPorProcesso);
    // With 400 distinct numbers, a smallest of contador + 1 and a largest of contador + 400 leave
    // no room for a gap.
    EXPECT_EQ(*numeros.begin(), contador + 1);
    EXPECT_EQ(*numeros.rbegin(), contador + 2 * kPorProcesso);
    EXPECT_EQ(teste::valor(*c, S("select nrPedidos from Sequencial")).toInt(), contador + 2 * kPorProcesso);
    // One header per posting, each under its own number (the demo's own end at 000041).
    const QString novos = QStringLiteral(" from Lancto where dsLancamento > '%1'").arg(contador, 6, 10, QLatin1Char('0'));
    // The filter compares text. Zero padding to six digits makes text order match number order, so
    // a counter of 41 selects what sorts after '000041'.
    EXPECT_EQ(teste::valor(*c, S("select count(*)") + novos).toInt(), 2 * kPorProcesso);
    EXPECT_EQ(teste::valor(*c, S("select count(distinct dsLancamento)") + novos).toInt(), 2 * kPorProcesso);
    EXPECT_EQ(teste::valor(*c, S("select count(*) from LogEventos")).toInt(), logAntes + 2 * kPorProcesso);
    for (int cd = 1; cd <= 73; ++cd) {
        const auto [e, p] = teste::quantidades(*c, cd);
        // value() gives 0 for a product that no posting touched, so its quantities must not have
        // moved. The comparison is exact, with no tolerance for rounding.
        EXPECT_EQ(e, inicial[cd].first + somas.value(cd)) << "product " << cd;
        EXPECT_EQ(p, inicial[cd].second + somas.value(cd)) << "product " << cd;
    }
}

class Interrompido : public ::testing::TestWithParam<int> {};

TEST_P(Interrompido, ProcessoMortoNoMeioNaoDeixaRastro) {
    teste::PastaTemporaria pasta;
    const QString banco = teste::novoBancoDemo(pasta.caminho());
    auto c = teste::abrirBanco(banco);
    const QStringList antes = teste::copiaTabelas(*c);

    QProcess p;
    p.setProgram(kAjudante);
    p.setArguments({S("interrompido"), banco, QString::number(GetParam())});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    QByteArray saida;
    // Output can arrive in pieces, so it is accumulated until the whole word is there. A helper
    // that ends or stays silent for a minute fails the test here.
    while (!saida.contains("meio")) {
        ASSERT_TRUE(p.waitForReadyRead(60000)) << p.readAllStandardError().toStdString();
        saida += p.readAllStandardOutput();
    }
    // Readers never see the open transaction's writes.
    EXPECT_EQ(teste::copiaTabelas(*c), antes);
    p.kill();  // SIGKILL
    ASSERT_TRUE(p.waitForFinished(60000));
    // A normal exit would mean that the helper had finished before the kill, and the checks below
    // would prove nothing.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(teste::copiaTabelas(*c), antes);
    EXPECT_EQ(teste::valor(*c, S("PRAGMA integrity_check")).toString(), S("ok"));
    // The lock died with the process: the next posting goes through with the same number.
    adjust::LancamentoAjuste lanc(*c);
    adjust::DadosLancamento d;
    d.escolhas = {adjust::kBalancoNao, adjust::kAlterarEstoque, adjust::kTipoSomar};
    d.CbCdFuncio = S("2");
    // 42 follows the demo's last number, 41. Had the killed posting used up a number, this would
    // be 43.
    EXPECT_EQ(lanc.postar(d, {teste::numeros(teste::linhaProduto(*c, 1, S("1,000")))}).numero, 42);
}

// After the first, a middle and the last line of five.
INSTANTIATE_TEST_SUITE_P(Confiabilidade, Interrompido, ::testing::Values(0, 2, 4));

// The collector file written while its process is killed: before any row,
// half-way, and once in place. The file under its name is always the old one
// or the whole new one; written again, it is the whole new one.
TEST(Confiabilidade, ExportacaoMortaNoMeio) {
    teste::PastaTemporaria pasta;
    const QString banco = teste::novoBancoGrande(pasta.caminho(), 3000);
    const QString arquivo = pasta.caminho() + S("/PRODUTOS.TXT");
    auto c = teste::abrirBanco(banco);
    const QString referencia = pasta.caminho() + S("/referencia.txt");
    ASSERT_EQ(adjust::exportarArquivo(*c, adjust::OpcoesExportacao{}, referencia).value_or(-1), 3000);
    QFile r(referencia);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QByteArray inteiro = r.readAll();
    const QByteArray antigo = "ARQUIVO ANTERIOR\r\n";
    const struct {
        const char* nome;
        int linhas;
        const char* sinal;
        bool novo;  // the whole new file under the name after the kill
    } casos[] = {{"before any row", 0, "meio", false}, {"half-way", 1500, "meio", false}, {"once in place", -1, "fim", true}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(antigo);
        }
        QProcess p;
        p.start(kAjudante, {S("exportar"), banco, arquivo, QString::number(k.linhas)});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray saida;
        while (!saida.contains(k.sinal)) {
            ASSERT_TRUE(p.waitForReadyRead(60000)) << "no \"" << k.sinal << "\" from the export: " << p.readAllStandardError().toStdString();
            saida += p.readAllStandardOutput();
        }
        p.kill();  // SIGKILL
        ASSERT_TRUE(p.waitForFinished(60000));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), k.novo ? inteiro : antigo);
        f.close();
        EXPECT_EQ(adjust::exportarArquivo(*c, adjust::OpcoesExportacao{}, arquivo).value_or(-1), 3000);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), inteiro);
    }
}

}  // namespace
