// The product lists of the main window on a 1,000,000-product database, as
// the database answers them: lookups by code and by barcode, and a keystroke
// of the description list (its first page of names starting with what was
// typed), each against the same statement, as the dialect hands it over,
// prepared once and stepped on SQLite's C API in this process.
#include "adjust/listasprodutos.h"
#include "comum.h"
#include "db/conexao.h"
#include "db/dialeto.h"
#include "db/semacento.h"

#include <QCoreApplication>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace brelmok;
using adjust::ListasProdutos;

namespace {

// Owns one read-only connection for the C API side, apart from the db::Conexao that main opens on
// the same database. Each statement made by preparar must be finalized before this object goes,
// because sqlite3_close refuses with SQLITE_BUSY and leaves the connection open while a statement
// remains.
struct ApiC {
    sqlite3* db = nullptr;
    explicit ApiC(const QString& banco) {
        // SQLite keeps registered functions and collations per connection, so this one needs its
        // own registration before preparar compiles a statement that relies on them. It is tried
        // only after the open succeeded.
        if (sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            !db::registrarSemAcento(db)) {
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~ApiC() { sqlite3_close(db); }
    // Translates with the SQLite dialect first, then compiles. The caller owns the returned
    // statement and has to finalize it. A failure prints the translated text, which is what SQLite
    // actually parsed, and ends the process.
    sqlite3_stmt* preparar(const QString& tsql) const {
        const QByteArray sql = db::criarDialetoSqlite()->traduzir(tsql).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n%s\n", sqlite3_errmsg(db), sql.constData());
            std::exit(1);
        }
        return st;
    }
};

// Every row of the statement read into plain values; the row count.
size_t passos(sqlite3_stmt* st) {
    size_t n = 0;
    std::string texto;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Asking for text makes SQLite convert numeric columns too, and the copy goes into one
        // reused string. A NULL column gives a null pointer and is skipped.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            if (const unsigned char* t = sqlite3_column_text(st, c)) texto.assign(reinterpret_cast<const char*>(t));
        ++n;
    }
    // Without the reset the next sqlite3_bind call on this statement would fail with
    // SQLITE_MISUSE. The statement stays compiled for the next key.
    sqlite3_reset(st);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString banco = bench::bancoGrande(1000000);
    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(banco));
    c.abrir();
    ListasProdutos listas(c);
    listas.montar(true);
    ApiC api(banco);

    // The keys: codes and barcodes of products the list holds, at random.
    std::vector<qint64> codigos;
    std::vector<QString> barras;
    {
        // The comparison with '' also drops NULL barcodes, since a comparison with NULL is not
        // true, so the text read below can be used without a null check.
        sqlite3_stmt* st = api.preparar(QStringLiteral("Select cdProduto, cdFabricante From Produto Where dsAtivo = 'S' and cdFabricante <> ''"));
        std::vector<std::pair<qint64, QString>> todos;
        while (sqlite3_step(st) == SQLITE_ROW)
            todos.emplace_back(sqlite3_column_int64(st, 0), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
        // The seed is fixed and the standard defines the generator's sequence, so runs over the
        // same rows in the same order draw the same keys. Draws are with replacement, so a product
        // may come up twice.
        std::mt19937 rnd(7);
        for (int i = 0; i < 2000; ++i) {
            const auto& p = todos[rnd() % todos.size()];
            codigos.push_back(p.first);
            barras.push_back(p.second);
        }
    }

    // 1. Lookups by code and by barcode.
    const QString col = c.colacaoNomes();
    sqlite3_stmt* porCodigo = api.preparar(ListasProdutos::sqlProcuraPor(QStringLiteral("cdProduto"), true, col));
    sqlite3_stmt* porBarras = api.preparar(ListasProdutos::sqlProcuraPor(QStringLiteral("cdFabricante"), true, col));
    // Converted ahead of the clock, and kept because the bindings below point into these buffers.
    std::vector<QByteArray> barrasUtf8;
    for (const QString& b : barras) barrasUtf8.push_back(b.toUtf8());
    long achados = 0, achadosApi = 0;
    // Adds at most 1 per lookup, while naApi adds the rows stepped. A key giving two rows there
    // would count 1 here and 2 there, and the comparison after the first pass would stop the run.
    auto nossas = [&] {
        for (size_t i = 0; i < codigos.size(); ++i) {
            achados += listas.procurarCodigo(codigos[i]).has_value();
            achados += listas.procurarBarras(barras[i]).has_value();
        }
    };
    auto naApi = [&] {
        for (size_t i = 0; i < codigos.size(); ++i) {
            sqlite3_bind_int64(porCodigo, 1, codigos[i]);
            achadosApi += long(passos(porCodigo));
            // SQLITE_STATIC means SQLite keeps the pointer without copying, so the byte array must
            // stay unchanged until the statement has been stepped.
            sqlite3_bind_text(porBarras, 1, barrasUtf8[i].constData(), int(barrasUtf8[i].size()), SQLITE_STATIC);
            achadosApi += long(passos(porBarras));
        }
    };
    // One untimed pass on each side fills the caches and gives the counts to compare. The counters
    // go on growing in the timed passes, so they are comparable only here.
    nossas();
    naApi();
    // With 2,000 keys of each kind the total can reach 4,000. Fewer than 2,000 stops the run even
    // when both sides agree, so that two sides finding next to nothing cannot pass.
    if (achados != achadosApi || achados < long(codigos.size())) {
        std::fprintf(stderr, "lookups differ: ours %ld, C API %ld\n", achados, achadosApi);
        return 1;
    }
    const double razaoBuscas =
        bench::razaoMediana(9, [&] { return bench::medianaMs(1, nossas); }, [&] { return bench::medianaMs(1, naApi); });
    // These times come from new runs made after the ratio, so dividing them need not give the
    // figure reported.
    std::fprintf(stderr, "lookups (%zu codes + %zu barcodes): ours %.1f ms, C API %.1f ms\n", codigos.size(), barras.size(),
                 bench::medianaMs(1, nossas), bench::medianaMs(1, naApi));
    bench::figura("lookups-1m-code-and-barcode", razaoBuscas, "x", "<= 2x");

    // 2. A keystroke of the description list: the first page of names
    // starting with a name's first letters.
    const QStringList prefixos = {QStringLiteral("ar"), QStringLiteral("caf"), QStringLiteral("s"), QStringLiteral("leite c")};
    const bool faixa = !col.isEmpty();
    sqlite3_stmt* pagina = api.preparar(ListasProdutos::sqlNomes(ListasProdutos::Lista::Descricao, true, -1, true, faixa,
                                                                 false, adjust::kPaginaNomes, col));
    size_t linhasNossas = 0, linhasApi = 0;
    auto teclar = [&] {
        for (const QString& p : prefixos)
            linhasNossas += listas.nomes(ListasProdutos::Lista::Descricao, p, std::nullopt, adjust::kPaginaNomes).size();
    };
    std::vector<std::pair<QByteArray, QByteArray>> faixas;
    for (const QString& p : prefixos) {
        // The upper bound is the lower one followed by the highest Unicode code point: a lower
        // bound of "caf" gives "caf" plus U+10FFFF, which in code point order lies after "caf"
        // followed by any lower character.
        const QString de = ListasProdutos::inicioDaFaixa(p);
        faixas.emplace_back(de.toUtf8(), (de + QString::fromUcs4(U"\U0010FFFF", 1)).toUtf8());
    }
    auto teclarApi = [&] {
        for (const auto& [de, ate] : faixas) {
            sqlite3_bind_text(pagina, 1, de.constData(), int(de.size()), SQLITE_STATIC);
            sqlite3_bind_text(pagina, 2, ate.constData(), int(ate.size()), SQLITE_STATIC);
            linhasApi += passos(pagina);
        }
    };
    teclar();
    teclarApi();
    // Compares the rows summed over the four prefixes after one pass each, not the names
    // themselves.
    if (linhasNossas != linhasApi) {
        std::fprintf(stderr, "pages differ: ours %zu rows, C API %zu\n", linhasNossas, linhasApi);
        return 1;
    }
    const double razaoTecla =
        bench::razaoMediana(7, [&] { return bench::medianaMs(1, teclar); }, [&] { return bench::medianaMs(1, teclarApi); });
    std::fprintf(stderr, "keystroke: ours %.1f ms, C API %.1f ms for %lld prefixes\n", bench::medianaMs(1, teclar),
                 bench::medianaMs(1, teclarApi), static_cast<long long>(prefixos.size()));
    bench::figura("description-keystroke-1m", razaoTecla, "x", "<= 1.3x");
    // Divided by the number of prefixes to give the time of one keystroke: 8 ms for the four is
    // shown as 2 ms.
    bench::figura("description-keystroke-1m-ms", bench::medianaMs(3, teclar) / double(prefixos.size()), " ms", "shown");
    // The statements go before api's destructor closes their connection.
    sqlite3_finalize(porCodigo);
    sqlite3_finalize(porBarras);
    sqlite3_finalize(pagina);
    return 0;
}
