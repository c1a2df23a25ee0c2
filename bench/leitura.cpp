// Counting by scanner on a 100,000-product database: 1,000 scans (product
// codes, EAN barcodes, scale labels, repeats and unknown codes) keyed into the
// real main window's code field at scanner speed, against the two lookups each
// scan asks of the database (the product by code or barcode, then its detail
// row) done on SQLite's C API in this process. Every scan must be counted:
// the grid and the panel of refused scans are checked against what was read.
// The scans come back to back, as from a scanner unloading its memory: the
// window's time includes the screen's updates as the window makes them while
// scans stream in (20 a second at most). Printed beside the figure: the keys
// alone delivered the same way to a bare widget, the toolkit's own floor.
#include "entry/configuracaoprincipal.h"
#include "window/frmprincipal.h"
#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "adjust/regrasentrada.h"
#include "ambiente.h"
#include "comum.h"
#include "common/contexto.h"
#include "common/filtroenter.h"
#include "db/consulta.h"
#include "db/dialeto.h"
#include "platform/plataformateste.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

using namespace brelmok;

namespace {

constexpr int kLeituras = 1000;

enum class Tipo { Codigo, Barras, Etiqueta, Desconhecido };

struct Leitura {
    QString texto;     // what the scanner sends
    Tipo tipo;
    QByteArray chave;  // what the database is asked by: the code or the barcode (a label's seven digits)
    bool porCodigo;
    qint64 cdProduto;  // -1 for an unknown code
    double quantidade;
};

QString comDigito(const QString& doze) {
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (doze.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    return doze + QChar(u'0' + (10 - soma % 10) % 10);
}

bool soDigitos(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

// Marks the end of one scan's burst in the event queue: posted after its
// keys, it arrives once they have all been delivered.
class Marco : public QObject {
public:
    static QEvent::Type tipo() {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    bool chegou = false;
    bool event(QEvent* e) override {
        if (e->type() != tipo()) return QObject::event(e);
        chegou = true;
        return true;
    }
};

// The lookups alone: per scan the product by code or barcode and, when
// found, the detail row the window reads; statements prepared once.
void buscarPelaApiC(const QByteArray& arquivo, const QByteArray& sqlDetalhe, const std::vector<Leitura>& leituras) {
    sqlite3* db = nullptr;
    sqlite3_stmt* porCodigo = nullptr;
    sqlite3_stmt* porBarras = nullptr;
    sqlite3_stmt* detalhe = nullptr;
    sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (sqlite3_prepare_v2(db, "select cdProduto, nmProduto from produto where cdProduto = ?", -1, &porCodigo, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, "select cdProduto, nmProduto from produto where cdFabricante = ?", -1, &porBarras,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sqlDetalhe.constData(), int(sqlDetalhe.size()), &detalhe, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    std::int64_t soma = 0;
    for (const Leitura& l : leituras) {
        sqlite3_stmt* busca = l.porCodigo ? porCodigo : porBarras;
        sqlite3_bind_text(busca, 1, l.chave.constData(), int(l.chave.size()), SQLITE_TRANSIENT);
        const bool achou = sqlite3_step(busca) == SQLITE_ROW;
        if (achou != (l.cdProduto >= 0)) {
            std::fprintf(stderr, "lookup of %s: %s\n", l.chave.constData(), achou ? "found" : "not found");
            std::exit(1);
        }
        const std::int64_t cd = achou ? sqlite3_column_int64(busca, 0) : 0;
        if (achou) soma += sqlite3_column_bytes(busca, 1);
        sqlite3_reset(busca);
        if (!achou) continue;
        sqlite3_bind_int64(detalhe, 1, cd);
        while (sqlite3_step(detalhe) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(detalhe); ++i) soma += sqlite3_column_bytes(detalhe, i);
        sqlite3_reset(detalhe);
    }
    sqlite3_finalize(porCodigo);
    sqlite3_finalize(porBarras);
    sqlite3_finalize(detalhe);
    sqlite3_close(db);
    if (soma == 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Ambiente ambiente(argc, argv);
    const QByteArray banco8 = ambiente.banco.toUtf8();
    plataforma::PlataformaTeste& plataforma = ambiente.plataforma;
    adjust::TfrmSaida frm(ambiente.ctx);
    adjust::ConfiguracaoLocal local;
    local.contagemPorLeitura = QStringLiteral("S");
    local.etiquetaBalanca = QStringLiteral("peso");
    if (!frm.FormCreate(local) || !frm.contagemPorLeituraAtiva()) {
        std::fprintf(stderr, "window: counting by scanner is off\n");
        return 1;
    }
    frm.show();  // the operator's window is on the screen
    frm.activateWindow();
    QCoreApplication::processEvents();

    // The products the window lists, and of them the barcodes one product
    // alone holds in the whole table: a scan of those means that product.
    QSet<qint64> listados;
    // Every product the lookup list holds, read whole here only.
    db::Consulta lista(ambiente.conexao);
    lista.setSql(adjust::ListasProdutos::sqlProcura(true));
    lista.abrir();
    for (lista.primeiro(); !lista.eof(); lista.proximo()) listados.insert(lista.campo(QStringLiteral("cdProduto")).inteiro());
    std::vector<qint64> codigos;
    QHash<QString, qint64> donoBarras;  // -1: more than one product
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        sqlite3_open_v2(banco8.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (sqlite3_prepare_v2(db, "select cdProduto, cdFabricante from produto order by cdProduto", -1, &st, nullptr) !=
            SQLITE_OK)
            return 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint64 cd = sqlite3_column_int64(st, 0);
            if (listados.contains(cd) && cd <= 999999) codigos.push_back(cd);  // typed, a code has up to six digits
            const auto* b = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (!b || !*b) continue;
            const QString barras = QString::fromUtf8(b);
            auto i = donoBarras.find(barras);
            if (i == donoBarras.end())
                donoBarras.insert(barras, listados.contains(cd) ? cd : -1);
            else
                *i = -1;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    std::vector<std::pair<QString, qint64>> comEan, comBalanca;
    for (auto i = donoBarras.cbegin(); i != donoBarras.cend(); ++i) {
        if (i.value() < 0 || !soDigitos(i.key())) continue;
        if (i.key().size() == 13) comEan.emplace_back(i.key(), i.value());
        if (i.key().size() == 7 && i.key().startsWith(QLatin1Char('2'))) comBalanca.emplace_back(i.key(), i.value());
    }
    // The hash's order is no order: sort before the seeded draws.
    std::sort(comEan.begin(), comEan.end());
    std::sort(comBalanca.begin(), comBalanca.end());
    if (codigos.empty() || comEan.empty() || comBalanca.empty()) {
        std::fprintf(stderr, "database: %zu listed, %zu EAN, %zu scale barcodes (a stale cache?)\n", codigos.size(),
                     comEan.size(), comBalanca.size());
        return 1;
    }

    // The 1,000 scans: codes, barcodes, labels, the same product again, and
    // about one in twenty a code the store does not know.
    std::mt19937 aleatorio(20261214);
    auto ate = [&](int n) { return int(aleatorio() % unsigned(n)); };
    auto digitos = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar(u'0' + ate(10));
        return s;
    };
    std::vector<Leitura> leituras;
    QHash<QString, double> esperado;  // line code -> quantity counted
    int desconhecidas = 0;
    while (int(leituras.size()) < kLeituras) {
        const int r = ate(100);
        Leitura l;
        if (r < 5) {
            l.tipo = Tipo::Desconhecido;
            l.cdProduto = -1;
            l.quantidade = 0;
            if (ate(2)) {
                l.texto = QStringLiteral("0");  // no product has code 0
                l.porCodigo = true;
            } else {
                l.texto = comDigito(QStringLiteral("789") + digitos(9));
                l.porCodigo = false;
                if (donoBarras.contains(l.texto)) continue;
            }
            l.chave = l.texto.toLatin1();
        } else if (r < 20 && !leituras.empty()) {
            l = leituras[leituras.size() - 1 - size_t(ate(std::min<int>(10, int(leituras.size()))))];
            if (l.tipo == Tipo::Desconhecido) continue;
        } else if (r < 50) {
            l.tipo = Tipo::Codigo;
            l.cdProduto = codigos[size_t(ate(int(codigos.size())))];
            l.texto = QString::number(l.cdProduto);
            l.chave = l.texto.toLatin1();
            l.porCodigo = true;
            l.quantidade = 1;
        } else if (r < 80) {
            const auto& [barras, cd] = comEan[size_t(ate(int(comEan.size())))];
            l.tipo = Tipo::Barras;
            l.cdProduto = cd;
            l.texto = barras;
            l.chave = barras.toLatin1();
            l.porCodigo = false;
            l.quantidade = 1;
        } else {
            const auto& [barras, cd] = comBalanca[size_t(ate(int(comBalanca.size())))];
            const int gramas = 50 + ate(15000);
            l.tipo = Tipo::Etiqueta;
            l.cdProduto = cd;
            l.texto = comDigito(barras + QStringLiteral("%1").arg(gramas, 5, 10, QLatin1Char('0')));
            if (donoBarras.contains(l.texto)) continue;  // a barcode found whole is no label
            l.chave = barras.toLatin1();
            l.porCodigo = false;
            l.quantidade = gramas / 1000.0;
        }
        if (l.tipo == Tipo::Desconhecido)
            ++desconhecidas;
        else
            esperado[QString::number(l.cdProduto)] += l.quantidade;
        leituras.push_back(l);
    }

    // Every event the application delivers, counted: a pass of the event loop
    // that delivers none found the queue empty.
    struct Entregues : QObject {
        quint64 n = 0;
        bool eventFilter(QObject*, QEvent*) override {
            ++n;
            return false;
        }
    } entregues;
    qApp->installEventFilter(&entregues);

    // One scan: its keys posted at once, as the scanner's burst arrives,
    // then the queue worked off, what the scan itself posted (layouts,
    // repaints, one after another) too. Returns when the burst had been
    // delivered, in ns from the start.
    Marco marco;
    auto entregar = [&](QWidget* alvo, const QString& texto, QElapsedTimer& t) {
        for (QChar c : texto) {
            const int tecla = Qt::Key_0 + (c.unicode() - u'0');
            QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c)));
        }
        QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
        QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
        marco.chegou = false;
        QCoreApplication::postEvent(&marco, new QEvent(Marco::tipo()));
        while (!marco.chegou) QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 entregue = t.nsecsElapsed();
        for (quint64 antes = ~quint64(0); antes != entregues.n;) {
            antes = entregues.n;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return entregue;
    };
    int foraDoCampo = 0;
    qint64 nsTeclas = 0, nsDepois = 0;  // where a scan's time goes: its keys, then what they posted
    auto ler = [&](const QString& texto) {
        QElapsedTimer t;
        t.start();
        QWidget* alvo = QApplication::focusWidget();
        if (alvo != frm.EdtCodigo) {
            ++foraDoCampo;
            if (!alvo) alvo = frm.EdtCodigo;
        }
        nsTeclas += entregar(alvo, texto, t);
        nsDepois += t.nsecsElapsed();
    };

    // The grid and the panel against what was read, once the screen shows them.
    auto perdidas = [&] {
        int n = 0;
        if (!QTest::qWaitFor([&] { return !frm.contagemPendenteNaTela(); }, 5000)) {
            std::fprintf(stderr, "the screen never showed the count\n");
            ++n;
        }
        QHash<QString, double> grade;
        adjust::ItensAjuste& itens = *frm.ItensAjuste1;
        for (int i = 0; i < itens.linhas(); ++i)
            grade[itens.celula(i, adjust::ColCodigo)] += adjust::numeroTelaOuZero(itens.celula(i, adjust::ColQuantidade));
        for (auto i = esperado.cbegin(); i != esperado.cend(); ++i) {
            if (std::abs(grade.value(i.key()) - i.value()) > 0.0005) {
                std::fprintf(stderr, "product %s: counted %.3f, read %.3f\n", qPrintable(i.key()), grade.value(i.key()),
                             i.value());
                ++n;
            }
        }
        for (auto i = grade.cbegin(); i != grade.cend(); ++i)
            if (!esperado.contains(i.key())) {
                std::fprintf(stderr, "product %s counted, never read\n", qPrintable(i.key()));
                ++n;
            }
        const QStringList memo = frm.MemoImportacao->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int recusadas = frm.PnlImportacao->isVisible() ? int(memo.size()) - 1 : 0;
        if (recusadas != desconhecidas) {
            std::fprintf(stderr, "refused scans listed: %d, unknown codes read: %d\n", recusadas, desconhecidas);
            n += std::abs(recusadas - desconhecidas);
        }
        if (!plataforma.textos().isEmpty()) {
            std::fprintf(stderr, "boxes shown: %s\n", qPrintable(plataforma.textos().join(QLatin1Char('\n'))));
            n += int(plataforma.textos().size());
        }
        if (foraDoCampo) {
            std::fprintf(stderr, "scans that found the cursor out of the code field: %d\n", foraDoCampo);
            n += foraDoCampo;
        }
        return n;
    };

    auto contar = [&] {
        // A fresh count: the grid emptied, the panel closed, the cursor in the code field.
        frm.limparTela();
        frm.BtnFecharImportacao->click();
        frm.EdtCodigo->setFocus();
        QCoreApplication::processEvents();
        plataforma.limpar();
        foraDoCampo = 0;
        nsTeclas = nsDepois = 0;
        QElapsedTimer relogio;
        relogio.start();
        for (const Leitura& l : leituras) ler(l.texto);
        return double(relogio.nsecsElapsed()) / 1e6;
    };

    // The detail statement as SQLite runs it; its two uses of the code are one parameter.
    QString detalhe = db::criarDialetoSqlite()->traduzir(adjust::ListasProdutos::sqlDetalhe(true));
    const QByteArray sqlDetalhe = detalhe.replace(QStringLiteral(":CDPRODUTO"), QStringLiteral("?1")).toUtf8();
    buscarPelaApiC(banco8, sqlDetalhe, leituras);  // warm the page cache for both sides
    // The warm-up count, off the clock, also counts the widgets painted: a
    // scan that repaints the whole window pays for every control on it.
    struct Pinturas : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } pinturas;
    qApp->installEventFilter(&pinturas);
    contar();
    qApp->removeEventFilter(&pinturas);
    std::fprintf(stderr, "widgets painted per scan: %.1f\n", double(pinturas.n) / kLeituras);
    int perdidasTotal = perdidas();

    std::vector<double> janela, apiC;
    const double razao = bench::razaoMediana(
        5,
        [&] {
            janela.push_back(contar());
            perdidasTotal += perdidas();  // every count checked, off the clock
            return janela.back();
        },
        [&] {
            apiC.push_back(bench::medianaMs(1, [&] { buscarPelaApiC(banco8, sqlDetalhe, leituras); }));
            return apiC.back();
        });
    const double usTeclas = double(nsTeclas) / 1000.0 / kLeituras, usTudo = double(nsDepois) / 1000.0 / kLeituras;

    // The toolkit's own floor: the same keys, delivered the same way, to a
    // bare widget that only gathers them, the window's Enter hook off. No
    // window built on it can take less per scan than this plus the lookups.
    struct Nua : QWidget {
        QString texto;
        int leituras = 0;
        void keyPressEvent(QKeyEvent* e) override {
            if (e->key() == Qt::Key_Return) {
                ++leituras;
                texto.clear();
            } else {
                texto += e->text();
            }
        }
    } nua;
    nua.setFocusPolicy(Qt::StrongFocus);
    nua.show();
    nua.activateWindow();
    nua.setFocus();
    QCoreApplication::processEvents();
    auto teclasNua = [&] {
        QElapsedTimer t;
        t.start();
        for (const Leitura& l : leituras) entregar(&nua, l.texto, t);
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> chao;
    std::optional<common::SemEnterTab> semGancho(std::in_place, frm.ganchoEnter);
    const double razaoChao = bench::razaoMediana(
        5,
        [&] {
            chao.push_back(teclasNua());
            return chao.back();
        },
        [&] { return bench::medianaMs(1, [&] { buscarPelaApiC(banco8, sqlDetalhe, leituras); }); });
    std::sort(chao.begin(), chao.end());
    if (nua.leituras != 5 * kLeituras) {
        std::fprintf(stderr, "bare widget: %d scans of %d arrived\n", nua.leituras, 5 * kLeituras);
        ++perdidasTotal;
    }
    nua.hide();
    semGancho.reset();

    // The count alone, called straight with no keys and no event loop, by kind of scan.
    frm.limparTela();
    frm.BtnFecharImportacao->click();
    frm.EdtCodigo->setFocus();
    QCoreApplication::processEvents();
    plataforma.limpar();
    double nsPorTipo[4] = {};
    int nPorTipo[4] = {};
    for (const Leitura& l : leituras) {
        QElapsedTimer t;
        t.start();
        frm.lerContagem(l.texto);
        nsPorTipo[int(l.tipo)] += double(t.nsecsElapsed());
        ++nPorTipo[int(l.tipo)];
    }
    QCoreApplication::processEvents();
    perdidasTotal += perdidas();
    std::fprintf(stderr,
                 "per scan, last count: keys delivered and counted %.1f us, then what they posted (the screen's updates among it) %.1f us (%.1f us in all)\n",
                 usTeclas, usTudo - usTeclas, usTudo);
    std::fprintf(stderr, "lerContagem called straight, per scan: code %.1f us, barcode %.1f us, label %.1f us, unknown %.1f us\n",
                 nsPorTipo[0] / 1000.0 / std::max(1, nPorTipo[0]), nsPorTipo[1] / 1000.0 / std::max(1, nPorTipo[1]),
                 nsPorTipo[2] / 1000.0 / std::max(1, nPorTipo[2]), nsPorTipo[3] / 1000.0 / std::max(1, nPorTipo[3]));
    std::sort(janela.begin(), janela.end());
    std::sort(apiC.begin(), apiC.end());
    const int porTipo[] = {
        int(std::count_if(leituras.begin(), leituras.end(), [](const Leitura& l) { return l.tipo == Tipo::Codigo; })),
        int(std::count_if(leituras.begin(), leituras.end(), [](const Leitura& l) { return l.tipo == Tipo::Barras; })),
        int(std::count_if(leituras.begin(), leituras.end(), [](const Leitura& l) { return l.tipo == Tipo::Etiqueta; }))};
    std::fprintf(stderr,
                 "scans: %d codes, %d barcodes, %d labels, %d unknown; %lld lines\n"
                 "per scan: window %.1f us, lookups alone %.1f us (medians)\n",
                 porTipo[0], porTipo[1], porTipo[2], desconhecidas, static_cast<long long>(esperado.size()),
                 janela[janela.size() / 2] * 1000.0 / kLeituras, apiC[apiC.size() / 2] * 1000.0 / kLeituras);
    std::fprintf(stderr,
                 "the keys alone, delivered to a bare widget: %.1f us per scan, %.2fx the lookups alone; with the lookups "
                 "%.2fx, the least any window on this toolkit can reach\n",
                 chao[chao.size() / 2] * 1000.0 / kLeituras, razaoChao, razaoChao + 1.0);
    const std::string t = bench::tamanho(ambiente.produtos);
    std::printf("bench: scan-lost-%s %d (goal = 0)\n", t.c_str(), perdidasTotal);
    bench::figura(("scan-1000-on-" + t).c_str(), razao, "x", "<= 3x");
    const double ms = janela[janela.size() / 2];
    bench::figura(("scan-1000-ms-" + t).c_str(), ms, " ms", "shown");
    if (!bench::emOutroTamanho()) {
        // The same scans on a chain's catalogue: the lookups are the database's.
        const double ms1m = bench::figuraEmOutroTamanho(QCoreApplication::applicationFilePath(), "scan-1000-ms-1m", 1000000);
        if (ms1m < 0) return 1;
        bench::figura("scan-1000-1m-vs-100k", ms1m / ms, "x", "<= 1.2x");
    }
    return perdidasTotal == 0 ? 0 : 1;
}
