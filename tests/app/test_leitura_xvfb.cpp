// Counting by scanner on the real program under an X server: the scans typed
// as real key presses (xdotool) into the code field of the main window, as a
// scanner in keyboard mode would, then posted as a balance.
#include "access/pedesenh.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"
#include "app/cifra.h"
#include "app/conexaoconfig.h"
#include "app/inicializacao.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "platform/plataformateste.h"
#include "operador_teste.h"
#include "programa_real.h"
#include "support/bancoteste.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

// Texts in the failures as text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

using namespace brelmok;
using teste::EditorNunca;
using teste::executar;
using teste::janelaAtiva;
using teste::entrar;
using teste::Operador;
using teste::visivel;

namespace {

// EAN-13 check digit of the first twelve digits.
int digitoEan(const QString& doze) {
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += doze.at(i).digitValue() * (i % 2 ? 3 : 1);
    return (10 - soma % 10) % 10;
}

QString etiqueta(const QString& produto, int gramas, bool digitoCerto = true) {
    const QString doze = produto + QStringLiteral("%1").arg(gramas, 5, 10, QLatin1Char('0'));
    const int d = digitoEan(doze);
    return doze + QString::number(digitoCerto ? d : (d + 1 + gramas % 9) % 10);
}

// Not a scan: the operator's Ctrl+Z at that point of the stream.
const QString kDesfazer = QStringLiteral("^Z");

// Unknown, and the last scan: once it is listed every key typed has been read.
const QString kUltimaLeitura = QStringLiteral("9999999999999");
const QString kNaoEncontrado = QStringLiteral("produto não encontrado");
const QString kDigitoInvalido = QStringLiteral("etiqueta de balança com dígito verificador inválido");
const QString kFracionado = QStringLiteral("unidade UN não aceita quantidade fracionada (");

struct Recusa {
    QString codigo;
    QString motivo;  // the reason as listed, or its start for the fractional one
};

// The operator's scans, drawn with a fixed seed, with what the window must
// make of them: the count of each product in thousandths, and the scans it
// must refuse, in order.
struct Roteiro {
    QStringList leituras;  // the last one is kUltimaLeitura
    std::map<qint64, qint64> milesimos;
    std::vector<Recusa> recusas;
};

Roteiro montarRoteiro(const QString& banco, int total) {
    // Out of the window's lists: inactive (66, 67), no promotion row (68,
    // 69), no tax rate (70), no group (71).
    const QSet<qint64> foraDaLista{66, 67, 68, 69, 70, 71};
    // KG; 21 is registered by its whole label barcode, 32 (once the test
    // moves its barcode to the price prefix) is found by its code.
    const QList<qint64> etiquetados{21, 30, 32, 44, 47};
    const qint64 etiquetadoInteiro = 45;             // UN
    db::Conexao c;
    c.setStringConexao("Provider=SQLite;Data Source=" + banco);
    c.abrir();
    db::Consulta q(c);
    q.setSql("select cdProduto, cdFabricante from Produto order by cdProduto");
    q.abrir();
    std::vector<qint64> listados;
    std::vector<std::pair<QString, qint64>> barras;  // listed products' barcodes
    QStringList barrasFora;                          // barcodes of products left out
    QHash<QString, int> vezes;
    QSet<QString> todasBarras;
    for (; !q.eof(); q.proximo()) {
        const qint64 cd = q.campo(0).inteiro();
        const QString b = q.campo(1).texto().trimmed();
        if (!foraDaLista.contains(cd)) listados.push_back(cd);
        if (b.size() > 6) {
            ++vezes[b];
            todasBarras.insert(b);
        }
    }
    for (q.primeiro(); !q.eof(); q.proximo()) {
        const qint64 cd = q.campo(0).inteiro();
        const QString b = q.campo(1).texto().trimmed();
        if (b.size() <= 6 || vezes.value(b) != 1) continue;
        if (!foraDaLista.contains(cd))
            barras.emplace_back(b, cd);
        else if (b.startsWith(QLatin1String("789")))
            barrasFora << b;
    }
    if (listados.size() != 67 || barras.size() < 40 || barrasFora.isEmpty())
        throw std::runtime_error("demo database unlike the one this test knows");

    db::Consulta preco(c);
    preco.setSql("select vlPreco from Produto where cdProduto = 32");
    preco.abrir();
    const double preco32 = preco.campo(0).real();

    Roteiro r;
    std::mt19937 gerador(20261214);
    auto ate = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(gerador)); };
    std::vector<std::pair<qint64, qint64>> contadas;  // what an undo takes back, last first
    auto contar = [&](qint64 cd, qint64 milesimos) {
        r.milesimos[cd] += milesimos;
        contadas.emplace_back(cd, milesimos);
    };
    auto recusar = [&](const QString& codigo, const QString& motivo) { r.recusas.push_back({codigo, motivo}); };
    while (r.leituras.size() < total - 1) {
        const int sorte = ate(100);
        QString lido;
        if (sorte < 30) {  // the product's code
            const qint64 cd = listados[size_t(ate(int(listados.size())))];
            lido = QString::number(cd);
            contar(cd, 1000);
        } else if (sorte < 52) {  // its barcode
            const auto& [b, cd] = barras[size_t(ate(int(barras.size())))];
            lido = b;
            contar(cd, 1000);
        } else if (sorte < 60) {  // a pack: "12x" and a code or a barcode
            const int n = 2 + ate(23);
            if (ate(2) == 0) {
                const qint64 cd = listados[size_t(ate(int(listados.size())))];
                lido = QStringLiteral("%1x%2").arg(n).arg(cd);
                contar(cd, 1000 * n);
            } else {
                const auto& [b, cd] = barras[size_t(ate(int(barras.size())))];
                lido = QStringLiteral("%1X%2").arg(n).arg(b);
                contar(cd, 1000 * n);
            }
        } else if (sorte < 66) {  // a price label (prefix 25): cents over the sale price
            const int centavos = 10 + ate(99990);
            lido = etiqueta(QStringLiteral("2500032"), centavos);
            if (todasBarras.contains(lido)) continue;
            contar(32, std::llround(centavos / 100.0 / preco32 * 1000));
        } else if (sorte < 69) {  // Ctrl+Z: the last count taken back
            if (contadas.empty()) continue;
            const auto [cd, m] = contadas.back();
            contadas.pop_back();
            if ((r.milesimos[cd] -= m) == 0) r.milesimos.erase(cd);
            lido = kDesfazer;
        } else if (sorte < 86) {  // a weight label, 1 g to 99.999 kg
            const qint64 cd = etiquetados[ate(int(etiquetados.size()))];
            const int gramas = 1 + ate(99999);
            lido = etiqueta(QStringLiteral("20000%1").arg(cd), gramas);
            if (todasBarras.contains(lido)) continue;  // that would be read as the barcode
            contar(cd, gramas);
        } else if (sorte < 89) {  // a label on a whole unit: whole kilograms only
            const bool inteiro = ate(2) == 0;
            const int gramas = inteiro ? 1000 * (1 + ate(9)) : 1 + ate(99999);
            if (!inteiro && gramas % 1000 == 0) continue;
            lido = etiqueta(QStringLiteral("2000045"), gramas);
            if (todasBarras.contains(lido)) continue;
            if (inteiro)
                contar(etiquetadoInteiro, gramas);
            else
                recusar(lido, kFracionado);
        } else if (sorte < 93) {  // a misread label
            lido = etiqueta(QStringLiteral("20000%1").arg(etiquetados[ate(int(etiquetados.size()))]), 1 + ate(99999), false);
            if (todasBarras.contains(lido)) continue;
            recusar(lido, kDigitoInvalido);
        } else {  // unknown: no such code, barcode or labelled product; or a product left out
            const QStringList desconhecidos{QStringLiteral("999999"), QStringLiteral("7899999999999"),
                                            QStringLiteral("74"), etiqueta(QStringLiteral("2999999"), 1 + ate(99999)),
                                            QString::number(*std::next(foraDaLista.begin(), ate(int(foraDaLista.size())))),
                                            barrasFora.at(ate(int(barrasFora.size())))};
            lido = desconhecidos.at(ate(int(desconhecidos.size())));
            if (todasBarras.contains(lido)) continue;
            recusar(lido, kNaoEncontrado);
        }
        r.leituras << lido;
    }
    if (todasBarras.contains(kUltimaLeitura)) throw std::runtime_error("kUltimaLeitura is a barcode");
    r.leituras << kUltimaLeitura;
    recusar(kUltimaLeitura, kNaoEncontrado);
    return r;
}

struct Saldo {
    double contab = 0, real = 0;
};

std::map<qint64, Saldo> saldos(db::Conexao& c) {
    db::Consulta q(c);
    q.setSql("select cdProduto, nrQtdContab, nrQtdReal from Produto");
    q.abrir();
    std::map<qint64, Saldo> r;
    for (; !q.eof(); q.proximo()) r[q.campo(0).inteiro()] = {q.campo(1).real(), q.campo(2).real()};
    return r;
}

QSet<QString> lancamentos(db::Conexao& c) {
    db::Consulta q(c);
    q.setSql("select distinct dsLancamento from Lancto");
    q.abrir();
    QSet<QString> r;
    for (; !q.eof(); q.proximo()) r.insert(q.campo(0).texto());
    return r;
}

constexpr double kTolerancia = 0.0005;

// One line per product whose figure differs from its count, counted or not:
// "product 30: expected 12.345, got 12.300".
QStringList diferencas(const std::map<qint64, qint64>& milesimos, const std::map<qint64, double>& obtido) {
    auto n = [](double v) { return QString::number(v, 'f', 3); };
    QStringList r;
    for (const auto& [cd, m] : milesimos) {
        const auto i = obtido.find(cd);
        if (i == obtido.end())
            r << QStringLiteral("product %1: expected %2, got nothing").arg(cd).arg(n(m / 1000.0));
        else if (std::abs(i->second - m / 1000.0) > kTolerancia)
            r << QStringLiteral("product %1: expected %2, got %3").arg(cd).arg(n(m / 1000.0), n(i->second));
    }
    for (const auto& [cd, q] : obtido)
        if (!milesimos.count(cd)) r << QStringLiteral("product %1: never scanned, got %2").arg(cd).arg(n(q));
    return r;
}

class LeituraReal : public teste::ProgramaReal {};

// 500 scans typed in one go, 3 ms a key: product codes, barcodes, scale
// labels (good and misread), unknown codes. Each found one adds to its line,
// each other beeps and is listed, never a box; the count posted replaces the
// stock.
TEST_F(LeituraReal, QuinhentasLeiturasDigitadasNoTecladoDoX) {
    // Weight labels under prefix 20, price labels under 25; product 32's
    // barcode moves to the price prefix, so its weight labels find it by code.
    {
        QFile ini(pasta.filePath("Vostrel.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[BRELMOK]\r\nContagemPorLeitura=S\r\nEtiquetaBalanca=20:peso,25:preco\r\n");
    }
    db::Conexao conexao;
    conexao.setStringConexao("Provider=SQLite;Data Source=" + banco);
    conexao.abrir();
    {
        db::Consulta q(conexao);
        q.setSql("update Produto set cdFabricante = '2500032' where cdProduto = 32");
        (void)q.executar();
    }
    const Roteiro roteiro = montarRoteiro(banco, 500);
    // The scans typed from files, each Ctrl+Z as a key between them. Each
    // scan ends in CR, as a scanner's suffix: xdotool types "\r" as Return,
    // while "\n" goes as the Linefeed key, which is no Enter.
    QStringList comandos, trecho;
    auto digitarTrecho = [&] {
        if (trecho.isEmpty()) return;
        const QString arquivo = pasta.filePath(QStringLiteral("leituras-%1.txt").arg(comandos.size()));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write((trecho.join('\r') + '\r').toLatin1());
        comandos << QStringLiteral("%1 type --delay 3 --file '%2'").arg(xdotool, arquivo);
        trecho.clear();
    };
    int desfeitas = 0;
    for (const QString& l : roteiro.leituras) {
        if (l != kDesfazer) {
            trecho << l;
            continue;
        }
        digitarTrecho();
        comandos << QStringLiteral("%1 key ctrl+z").arg(xdotool);
        ++desfeitas;
    }
    digitarTrecho();
    ASSERT_GT(desfeitas, 5);
    const std::map<qint64, Saldo> antes = saldos(conexao);
    const QSet<QString> lancamentosAntes = lancamentos(conexao);
    conexao.fechar();

    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };

    // The typing, its end, and the last moment the grid or the list changed.
    QProcess digitacao;
    bool digitado = false;
    QElapsedTimer mudanca;
    int caixasAntes = 0, bipesAntes = 0, ajustar = -1;
    bool lancado = false;

    Operador op(
        {
            {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
            janelaAtiva([](adjust::TfrmSaida& j) {
                ASSERT_EQ(j.RgBalanco->itemIndex(), adjust::kBalancoSim);
                ASSERT_TRUE(j.ChkBxProdutoAtivos->isChecked());
                ASSERT_TRUE(j.LblContagemPorLeitura->isVisible());
                ASSERT_EQ(j.ItensAjuste1->linhas(), 0);
            }),
            {"digitar",
             [&] {
                 adjust::TfrmSaida* j = principal();
                 return j && j->isActiveWindow() && j->EdtCodigo->hasFocus();
             },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 ASSERT_EQ(executar(xdotool, {"getwindowfocus"}), QString::number(j.winId()))
                     << "the X input focus is not on the main window";
                 caixasAntes = int(plataforma.textos().size());
                 bipesAntes = plataforma.bipes();
                 const auto mudou = [&] { mudanca.restart(); };
                 QObject::connect(j.ItensAjuste1, &QAbstractItemModel::dataChanged, &j, mudou);
                 QObject::connect(j.ItensAjuste1, &QAbstractItemModel::rowsInserted, &j, mudou);
                 QObject::connect(j.MemoImportacao, &QPlainTextEdit::textChanged, &j, mudou);
                 QObject::connect(j.EdtCodigo, &QLineEdit::textChanged, &j, mudou);
                 QObject::connect(&digitacao, &QProcess::finished, &j, [&] {
                     digitado = true;
                     mudanca.restart();
                 });
                 QObject::connect(&digitacao, &QProcess::errorOccurred, &j, [&](QProcess::ProcessError e) {
                     if (e != QProcess::FailedToStart) return;
                     ADD_FAILURE() << "xdotool did not start: " << digitacao.errorString().toStdString();
                     QCoreApplication::exit(99);
                 });
                 mudanca.start();
                 digitacao.start(QStringLiteral("sh"), {QStringLiteral("-ec"), comandos.join(QStringLiteral(" && "))});
             }},
            {"conferir e lançar",
             // Typed, the last scan listed and nothing changed for a while.
             [&] {
                 // Without it (a key lost) the checks say what went wrong.
                 const bool listada =
                     principal()->MemoImportacao->toPlainText().endsWith(kUltimaLeitura + " (" + kNaoEncontrado + ")");
                 return digitado && mudanca.elapsed() > (listada ? 1000 : 10000);
             },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 ASSERT_EQ(digitacao.exitStatus(), QProcess::NormalExit);
                 ASSERT_EQ(digitacao.exitCode(), 0) << digitacao.readAllStandardError().toStdString();
                 EXPECT_EQ(j.EdtCodigo->text(), QString()) << "a scan left in the code field";
                 EXPECT_TRUE(j.EdtCodigo->hasFocus()) << "the cursor left the code field";
                 EXPECT_EQ(plataforma.textos().mid(caixasAntes), QStringList()) << "a box was shown while scanning";
                 EXPECT_EQ(plataforma.bipes() - bipesAntes, int(roteiro.recusas.size()));

                 std::map<qint64, double> grade;
                 for (int i = 0; i < j.ItensAjuste1->linhas(); ++i) {
                     const qint64 cd = j.ItensAjuste1->celula(i, adjust::ColCodigo).toLongLong();
                     EXPECT_EQ(grade.count(cd), 0u) << "product " << cd << " on two lines";
                     grade[cd] += adjust::numeroTelaOuZero(j.ItensAjuste1->celula(i, adjust::ColQuantidade));
                 }
                 EXPECT_EQ(diferencas(roteiro.milesimos, grade), QStringList()) << "the grid's counts";

                 const QStringList memo = j.MemoImportacao->toPlainText().split('\n');
                 ASSERT_FALSE(memo.isEmpty());
                 EXPECT_EQ(memo.first(), QStringLiteral("Leituras não contadas (contagem por leitura): %1").arg(roteiro.recusas.size()));
                 static const QRegularExpression linha(QStringLiteral("^    \\d\\d:\\d\\d:\\d\\d  (\\S+) \\((.*)\\)$"));
                 const qsizetype listadas = memo.size() - 1;
                 EXPECT_EQ(listadas, qsizetype(roteiro.recusas.size()));
                 for (qsizetype i = 0; i < std::min(listadas, qsizetype(roteiro.recusas.size())); ++i) {
                     const Recusa& r = roteiro.recusas[size_t(i)];
                     const QRegularExpressionMatch m = linha.match(memo.at(i + 1));
                     ASSERT_TRUE(m.hasMatch()) << "line " << i + 1 << ": " << memo.at(i + 1).toStdString();
                     EXPECT_EQ(m.captured(1), r.codigo) << "refused scan " << i + 1;
                     EXPECT_TRUE((m.captured(2) + ')').startsWith(r.motivo))
                         << "refused scan " << i + 1 << " " << r.codigo.toStdString() << ": " << m.captured(2).toStdString();
                 }

                 ajustar = j.RGAjustar->itemIndex();
                 lancado = teste::confirmarLancamento(j, plataforma);
                 teste::sair(j, plataforma);
             }},
        },
        300000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    if (digitacao.state() != QProcess::NotRunning) {
        digitacao.kill();
        digitacao.waitForFinished(5000);
    }
    ASSERT_EQ(op.feitos(), 4u);
    EXPECT_TRUE(lancado) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();
    EXPECT_EQ(plataforma.respostasPendentes(), 0);

    // The posting: one new adjustment, an item per product counted whose
    // signed change takes the stock to the count; the stock is the count.
    conexao.abrir();
    const QSet<QString> novos = lancamentos(conexao) - lancamentosAntes;
    ASSERT_EQ(novos.size(), 1);
    const QString numero = *novos.begin();
    db::Consulta itens(conexao);
    itens.setSql("select cdProduto, nrQtd, vlPis from IteLcto where dsLancamento = :N");
    itens.parametro("N").setTexto(numero);
    itens.abrir();
    std::map<qint64, std::pair<double, double>> postados;
    for (; !itens.eof(); itens.proximo()) {
        const qint64 cd = itens.campo(0).inteiro();
        EXPECT_EQ(postados.count(cd), 0u) << "product " << cd << " posted twice";
        postados[cd] = {itens.campo(1).real(), itens.campo(2).real()};
    }
    const bool estoque = ajustar == adjust::kAlterarEstoque || ajustar == adjust::kAlterarEstoquePedido;
    const bool pedido = ajustar == adjust::kAlterarPedido || ajustar == adjust::kAlterarEstoquePedido;
    ASSERT_TRUE(estoque || pedido) << "Alterar " << ajustar;
    const std::map<qint64, Saldo> depois = saldos(conexao);
    // The count each item takes the stock (Pedido) to, and the stock now.
    std::map<qint64, double> itemEstoque, itemPedido, estoqueDepois, pedidoDepois;
    for (const auto& [cd, v] : postados) {
        itemPedido[cd] = v.first + antes.at(cd).real;
        itemEstoque[cd] = v.second + antes.at(cd).contab;
    }
    for (const auto& [cd, m] : roteiro.milesimos) {
        estoqueDepois[cd] = depois.at(cd).contab;
        pedidoDepois[cd] = depois.at(cd).real;
    }
    if (estoque) {
        EXPECT_EQ(diferencas(roteiro.milesimos, itemEstoque), QStringList()) << "stock before + IteLcto.vlPis";
        EXPECT_EQ(diferencas(roteiro.milesimos, estoqueDepois), QStringList()) << "Produto.nrQtdContab";
    }
    if (pedido) {
        EXPECT_EQ(diferencas(roteiro.milesimos, itemPedido), QStringList()) << "Pedido before + IteLcto.nrQtd";
        EXPECT_EQ(diferencas(roteiro.milesimos, pedidoDepois), QStringList()) << "Produto.nrQtdReal";
    }
    // Nothing else moved.
    for (const auto& [cd, s] : antes) {
        if (roteiro.milesimos.count(cd)) continue;
        EXPECT_NEAR(depois.at(cd).contab, s.contab, kTolerancia) << "product " << cd << " not counted";
        EXPECT_NEAR(depois.at(cd).real, s.real, kTolerancia) << "product " << cd << " not counted";
    }
}

// F2 and a count file on the real program, as an operator at the counter:
// product 2 (sold by the unit) scanned, F2 keyed with "2,5" (refused with the
// beep, the count kept), then with "4" (the reading shows it); a count file
// whose line for product 1 holds a fraction, listed and left out; the posting
// takes what the grid shows.
TEST_F(LeituraReal, F2EImportacaoSeguemAsRegrasDaDigitacao) {
    const QString contagem = pasta.filePath("contagem.txt");
    {
        QFile f(contagem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1|1,5\r\n21|2,5\r\n");
    }
    db::Conexao conexao;
    conexao.setStringConexao("Provider=SQLite;Data Source=" + banco);
    conexao.abrir();
    const std::map<qint64, Saldo> antes = saldos(conexao);
    conexao.fechar();

    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    EditorNunca editor;
    auto principal = [] { return visivel<adjust::TfrmSaida>(); };
    auto quantidade = [&](const char* cd) {
        adjust::TfrmSaida& j = *principal();
        const int i = j.ItensAjuste1->primeiraLinha(QString::fromLatin1(cd));
        return i < 0 ? QString() : j.ItensAjuste1->celula(i, adjust::ColQuantidade);
    };
    auto teclar = [&](const QStringList& argumentos) { executar(xdotool, argumentos); };
    int bipes = 0;
    bool lancado = false;

    Operador op(
        {
            {"login", [] { return visivel<access::TFrmPedeSenha>() != nullptr; }, [] { entrar("MARIA", "1234"); }},
            janelaAtiva(),
            {"ler e corrigir com fração",
             [&] { return principal()->isActiveWindow() && principal()->EdtCodigo->hasFocus(); },
             [&] {
                 bipes = plataforma.bipes();
                 // The keys queue up in the X server; the window reads them in order.
                 teclar({"type", "--delay", "20", "2\r"});
                 teclar({"key", "--delay", "100", "F2"});
                 teclar({"type", "--delay", "20", "2,5\r"});
             }},
            {"fração recusada",
             [&] {
                 return plataforma.bipes() > bipes && principal()->EdtCodigo->hasFocus() &&
                        !principal()->contagemPendenteNaTela();
             },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 EXPECT_EQ(quantidade("2"), QStringLiteral("1,000"));
                 EXPECT_TRUE(j.MemoImportacao->toPlainText().contains(kFracionado + "2,500)"))
                     << j.MemoImportacao->toPlainText().toStdString();
                 EXPECT_EQ(plataforma.textos(), QStringList()) << "a box while counting";
                 teclar({"key", "--delay", "100", "F2"});
                 teclar({"type", "--delay", "20", "4\r"});
             }},
            {"correção aceita",
             [&] {
                 return quantidade("2") == QStringLiteral("4,000") && principal()->EdtCodigo->hasFocus() &&
                        !principal()->contagemPendenteNaTela();
             },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 EXPECT_TRUE(j.LblEtiqueta->text().endsWith(QStringLiteral(" = 4,000"))) << j.LblEtiqueta->text().toStdString();
                 plataforma.responder(QStringLiteral("|"));
                 plataforma.responder(plataforma::Botao::Sim);
                 plataforma.responder(contagem);
                 j.btnImportarTexto->click();
             }},
            {"importação conferida e lançada",
             [&] { return quantidade("21") == QStringLiteral("2,5"); },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 EXPECT_EQ(quantidade("1"), QString()) << "a fraction of a unit sold whole imported";
                 EXPECT_TRUE(j.MemoImportacao->toPlainText().contains(
                     QStringLiteral("    linha 1: 1 (unidade UN não aceita quantidade fracionada (1,500))")))
                     << j.MemoImportacao->toPlainText().toStdString();
                 lancado = teste::confirmarLancamento(j, plataforma);
                 teste::sair(j, plataforma);
             }},
        },
        120000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    ASSERT_EQ(op.feitos(), 6u);
    EXPECT_TRUE(lancado) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();

    conexao.abrir();
    const std::map<qint64, Saldo> depois = saldos(conexao);
    EXPECT_NEAR(depois.at(2).contab, 4, kTolerancia);
    EXPECT_NEAR(depois.at(21).contab, 2.5, kTolerancia);
    EXPECT_NEAR(depois.at(1).contab, antes.at(1).contab, kTolerancia) << "product 1's fraction posted";
}

}  // namespace
