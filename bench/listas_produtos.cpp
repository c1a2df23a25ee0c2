// The product lists of the main window on a 100,000-product database:
// opening the lookup list, lookups by code and barcode, resident memory.
#include "comum.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/dialeto.h"

#include <QCoreApplication>
#include <QHash>
#include <cstdint>
#include <random>
#include <sqlite3.h>
#include <string>
#include <variant>

using namespace brelmok::db;

namespace {

// The lookup list as the main window opens it with "active products only".
const QString kListaProdutos = QStringLiteral(
    "Select P.nmProduto,P.cdProduto,P.cdFabricante                                                      FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where  I.dspromocao <> 'S'                                                                                           \n"
    "and P.dsAtivo = 'S'\n"
    "union                                                                                                                                       Select P.nmProduto,P.cdProduto,P.cdFabricante                                                     FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where I.dspromocao = 'S' \n"
    "and P.dsAtivo = 'S'\n"
    "Order By P.nmproduto\n");

// No WHERE here: dsAtivo is selected so that main can narrow the open list with a filter on that
// column.
const QString kDescricao = QStringLiteral("Select nmProduto, cdProduto, dstipo_item, dsAtivo\nFrom Produto WITH (NOLOCK) \nOrder By nmProduto \n");
const QString kRelAjuste = QStringLiteral(
    "Select cdProduto, nmProduto, 1 as ordem \nFrom Produto WITH (NOLOCK) Where dsAtivo = 'S' \nunion\n"
    "select -1 as cdProduto, '<<Todos>>' as nmProduto, 2 as ordem\nOrder By 3, 2\n");

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString banco = bench::bancoGrande(100000);
    Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(banco));
    c.abrir();

    // Taken with the connection open but before a list is loaded. It is only printed for
    // comparison; the memory figure at the end is not reduced by it.
    const long rssAntes = bench::residenteKb();

    // 1. Opening the lookup list, against SQLite's C API reading the same
    // statement, as the dialect hands it over, from the same file.
    Consulta lista(c);
    // Sets the SQL again on each call, so a timed opening covers everything from the statement
    // text to the open list. The last call leaves lista open, and the lookups below walk and
    // search those rows.
    auto abrirLista = [&] {
        lista.setSql(kListaProdutos);
        lista.abrir();
    };
    // The C API and the shell need the translated text, because SQLite's parser does not accept
    // WITH (NOLOCK).
    const QString traduzido = criarDialetoSqlite()->traduzir(kListaProdutos);
    // Converted once, outside the timed lambda, so that the C API side is not charged for turning
    // QString into UTF-8.
    const QByteArray arquivoUtf8 = banco.toUtf8(), traduzidoUtf8 = traduzido.toUtf8();
    size_t linhasApi = 0;
    auto lerApi = [&] { linhasApi = bench::lerPelaApiC(arquivoUtf8, traduzidoUtf8); };
    for (int i = 0; i < 2; ++i) {  // warm the page cache, the allocator and our prepared statement
        abrirLista();
        lerApi();
    }
    // A ratio means something only if both sides read the same rows, so a differing count ends the
    // run before any figure is reported.
    if (linhasApi != size_t(lista.quantidade())) {
        std::fprintf(stderr, "row counts differ: ours %d, C API %zu\n", lista.quantidade(), linhasApi);
        return 1;
    }
    const double razaoLista = bench::razaoMediana(
        15, [&] { return bench::medianaMs(3, abrirLista); }, [&] { return bench::medianaMs(3, lerApi); });
    // The times printed here come from extra runs made after the ratio, so dividing one by the
    // other need not give exactly razaoLista.
    std::fprintf(stderr, "lookup list: %zu rows, ours %.1f ms, C API %.1f ms\n", linhasApi, bench::medianaMs(3, abrirLista),
                 bench::medianaMs(3, lerApi));
    bench::figura("lookup-list-open-100k", razaoLista, "x", "<= 1.3x");

    // The same against the sqlite3 shell, its process start taken out.
    const double razaoShell = bench::razaoMediana(
        9, [&] { return bench::medianaMs(1, abrirLista); }, [&] { return bench::shellMs(banco, traduzido, 1); });
    bench::figura("lookup-list-open-100k-vs-shell", razaoShell, "x", "<= 1.2x");

    // 2. Lookups by code and by barcode, against a bare hash map of the same rows.
    std::vector<QString> codigos, barras;
    // Fields are read by position in the select list: 0 is nmProduto, 1 is cdProduto, 2 is
    // cdFabricante. Reordering the columns of kListaProdutos would swap what is collected here.
    for (lista.primeiro(); !lista.eof(); lista.proximo()) {
        codigos.push_back(lista.campo(1).texto());
        barras.push_back(lista.campo(2).texto());
    }
    // The fixed seed makes mt19937 yield the same sequence on every run, so the lookups hit the
    // same rows in the same order. Both sides walk this one ordem.
    std::mt19937 rnd(7);
    std::vector<int> ordem(100000);
    for (int& i : ordem) i = int(rnd() % codigos.size());
    QHash<QString, int> porCodigo, porBarras;
    // Filled from the last row to the first because QHash::insert replaces the value of an
    // existing key: if rows 3 and 8 share a barcode, 8 goes in first and 3 overwrites it, so the
    // hash answers with the first row.
    for (int i = int(codigos.size()) - 1; i >= 0; --i) {
        porCodigo.insert(codigos[size_t(i)], i);
        porBarras.insert(barras[size_t(i)], i);
    }
    // Sums the hits of every run on both sides, warm-up included, so it is far larger than the
    // number of products. Printing it at the end keeps the lookups' results in use, so the
    // compiler cannot drop the hash loop as dead code.
    long achados = 0;
    auto nossasBuscas = [&] {
        for (int i : ordem) {
            achados += lista.localizar(QStringLiteral("cdProduto"), codigos[size_t(i)]);
            achados += lista.localizar(QStringLiteral("cdFabricante"), barras[size_t(i)]);
        }
    };
    auto buscasNoHash = [&] {
        for (int i : ordem) {
            // The stored value is a row index and 0 is a valid one, so -1 stands for a missing key
            // and the test is >= 0.
            achados += porCodigo.value(codigos[size_t(i)], -1) >= 0;
            achados += porBarras.value(barras[size_t(i)], -1) >= 0;
        }
    };
    nossasBuscas();  // the indexes are built on first use
    buscasNoHash();
    const double razaoLoc = bench::razaoMediana(
        15, [&] { return bench::medianaMs(3, nossasBuscas); }, [&] { return bench::medianaMs(3, buscasNoHash); });
    std::fprintf(stderr, "lookups: ours %.1f ms, hash %.1f ms\n", bench::medianaMs(3, nossasBuscas),
                 bench::medianaMs(3, buscasNoHash));
    bench::figura("lookups-100k-code-and-barcode", razaoLoc, "x", "<= 1.5x");

    // 3. Resident memory with the window's lists loaded.
    Consulta descricao(c), relAjuste(c);
    descricao.setSql(kDescricao);
    descricao.abrir();
    descricao.setFiltro(QStringLiteral("dsAtivo = 'S'"));
    relAjuste.setSql(kRelAjuste);
    relAjuste.abrir();
    // Read while all three lists are open. It is the whole process's resident memory, so the code
    // and barcode vectors and both hashes above count in it too.
    const long rss = bench::residenteKb();
    std::fprintf(stderr, "rows: list %d, descriptions %d, report list %d; rss before %ld kB; found %ld\n", lista.quantidade(),
                 descricao.quantidade(), relAjuste.quantidade(), rssAntes, achados);
    bench::figura("memory-lists-loaded-100k", double(rss) / 1024.0, " MB", "<= 150 MB");
    return 0;
}
