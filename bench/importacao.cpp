// "Importar Texto" of a 10,000-line count file on a 100,000-product database,
// through the real main window: whether the time per line stays flat as the
// grid grows, and the whole import against the database work of its 10,000
// product lookups (the product by code, then its detail row) done on SQLite's
// C API in this process.
#include "window/frmprincipal.h"
#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "ambiente.h"
#include "comum.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/dialeto.h"
#include "platform/plataformateste.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <vector>

using namespace brelmok;

namespace {

constexpr int kLinhas = 10000;
constexpr int kTrecho = 1000;

// The lookups alone: what the import asks the database for each line, the
// product by its code and the detail row the entry fields show, each
// statement prepared once and bound and read for every line.
void buscarPelaApiC(const QByteArray& arquivo, const QByteArray& sqlDetalhe, const std::vector<QByteArray>& codigos) {
    sqlite3* db = nullptr;
    sqlite3_stmt* busca = nullptr;
    sqlite3_stmt* detalhe = nullptr;
    sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* sql = "select cdProduto, nmProduto from produto where 1 = 1 and cdProduto = ?";
    if (sqlite3_prepare_v2(db, sql, -1, &busca, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sqlDetalhe.constData(), int(sqlDetalhe.size()), &detalhe, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    std::int64_t soma = 0;
    for (const QByteArray& c : codigos) {
        sqlite3_bind_text(busca, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(busca) != SQLITE_ROW) std::exit(1);
        const std::int64_t cd = sqlite3_column_int64(busca, 0);
        soma += sqlite3_column_bytes(busca, 1);
        sqlite3_reset(busca);
        sqlite3_bind_int64(detalhe, 1, cd);
        while (sqlite3_step(detalhe) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(detalhe); ++i) soma += sqlite3_column_bytes(detalhe, i);
        sqlite3_reset(detalhe);
    }
    sqlite3_finalize(busca);
    sqlite3_finalize(detalhe);
    sqlite3_close(db);
    if (soma == 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Ambiente ambiente(argc, argv);
    const QString& banco = ambiente.banco;
    plataforma::PlataformaTeste& plataforma = ambiente.plataforma;
    common::Contexto& ctx = ambiente.ctx;
    adjust::TfrmSaida frm(ctx);
    if (!frm.FormCreate({})) return 1;
    frm.show();  // the operator's window is on the screen

    // A count of 10,000 products the screen lists, in shelf (random) order.
    std::vector<QByteArray> codigos;
    // Every product the lookup list holds, read whole here only.
    db::Consulta lista(ambiente.conexao);
    lista.setSql(adjust::ListasProdutos::sqlProcura(true));
    lista.abrir();
    for (lista.primeiro(); !lista.eof(); lista.proximo()) codigos.push_back(lista.campo(QStringLiteral("cdProduto")).texto().toLatin1());
    std::mt19937 aleatorio(42);
    std::shuffle(codigos.begin(), codigos.end(), aleatorio);
    codigos.resize(kLinhas);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("contagem.txt"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        for (size_t i = 0; i < codigos.size(); ++i) f.write(codigos[i] + "|" + QByteArray::number(int(i % 50) + 1) + "\r\n");
    }

    // Each line added stamps the clock.
    std::vector<qint64> marcas;
    marcas.reserve(kLinhas + 1);
    QElapsedTimer relogio;
    QObject::connect(frm.ItensAjuste1, &QAbstractItemModel::dataChanged, [&] { marcas.push_back(relogio.nsecsElapsed()); });
    auto importar = [&] {
        frm.limparTela();
        marcas.clear();
        plataforma.limpar();
        plataforma.responder(QStringLiteral("|"));
        plataforma.responder(plataforma::Botao::Sim);
        plataforma.responder(arquivo);
        relogio.start();
        marcas.push_back(0);
        frm.btnImportarTextoClick();
        const double ms = double(relogio.nsecsElapsed()) / 1e6;
        if (frm.ItensAjuste1->linhas() != kLinhas || marcas.size() != size_t(kLinhas) + 1 || !plataforma.textos().filter(QStringLiteral("Erro")).isEmpty()) {
            std::fprintf(stderr, "import: %d lines, boxes: %s\n", frm.ItensAjuste1->linhas(),
                         qPrintable(plataforma.textos().join(QLatin1Char('\n'))));
            std::exit(1);
        }
        return ms;
    };
    const QByteArray banco8 = banco.toUtf8();
    // The detail statement as SQLite runs it; its two uses of the code are one parameter.
    QString detalhe = db::criarDialetoSqlite()->traduzir(adjust::ListasProdutos::sqlDetalhe(true));
    const QByteArray sqlDetalhe = detalhe.replace(QStringLiteral(":CDPRODUTO"), QStringLiteral("?1")).toUtf8();
    buscarPelaApiC(banco8, sqlDetalhe, codigos);  // warm the page cache for both sides
    importar();

    std::vector<double> crescimento;
    const double razaoTotal = bench::razaoMediana(
        5,
        [&] {
            const double ms = importar();
            // dataChanged comes once per line added: the first and the last thousand.
            const qint64 primeiras = marcas[kTrecho] - marcas[0];
            const qint64 ultimas = marcas[kLinhas] - marcas[kLinhas - kTrecho];
            crescimento.push_back(double(ultimas) / double(primeiras));
            return ms;
        },
        [&] { return bench::medianaMs(1, [&] { buscarPelaApiC(banco8, sqlDetalhe, codigos); }); });
    std::sort(crescimento.begin(), crescimento.end());
    const std::string t = bench::tamanho(ambiente.produtos);
    bench::figura(("import-10k-lines-last-vs-first-1000-" + t).c_str(), crescimento[crescimento.size() / 2], "x", "<= 1.2x");
    bench::figura(("import-10k-lines-vs-lookups-" + t).c_str(), razaoTotal, "x", "<= 2x");
    const double ms = bench::medianaMs(3, [&] { importar(); });
    bench::figura(("import-10k-ms-" + t).c_str(), ms, " ms", "shown");
    if (!bench::emOutroTamanho()) {
        const double ms1m = bench::figuraEmOutroTamanho(QCoreApplication::applicationFilePath(), "import-10k-ms-1m", 1000000);
        if (ms1m < 0) return 1;
        bench::figura("import-10k-1m-vs-100k", ms1m / ms, "x", "<= 1.3x");
    }
    return 0;
}
