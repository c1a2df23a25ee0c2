// The embedded database's own locks (open-file-description locks held on
// the connection's descriptors) against SQLite's stock POSIX locks, on the
// same work in the same run: 20,000 single-row reads, each its own
// transaction, and 2,000 single-row write transactions, in WAL mode. Sync is
// off so that the disk does not hide what the locks cost.
#include "comum.h"
#include "db/vfstravas.h"

#include <QTemporaryDir>

namespace {

constexpr int kLeituras = 20000;
constexpr int kEscritas = 2000;

void exec(sqlite3* db, const char* sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, erro);
        std::exit(1);
    }
}

double trabalho(const QString& banco, const char* vfs) {
    sqlite3* db = nullptr;
    const QByteArray nome = QFile::encodeName(banco);
    if (sqlite3_open_v2(nome.constData(), &db, SQLITE_OPEN_READWRITE, vfs) != SQLITE_OK) {
        std::fprintf(stderr, "open %s: %s\n", vfs ? vfs : "unix", sqlite3_errmsg(db));
        std::exit(1);
    }
    exec(db, "pragma journal_mode=wal; pragma synchronous=off");
    sqlite3_stmt* ler = nullptr;
    sqlite3_stmt* gravar = nullptr;
    sqlite3_prepare_v2(db, "select v from t where k = ?", -1, &ler, nullptr);
    sqlite3_prepare_v2(db, "update t set v = v + 1 where k = ?", -1, &gravar, nullptr);
    const double ms = bench::medianaMs(5, [&] {
        for (int i = 0; i < kLeituras; ++i) {
            sqlite3_bind_int(ler, 1, i % 1000);
            sqlite3_step(ler);
            sqlite3_reset(ler);
        }
        for (int i = 0; i < kEscritas; ++i) {
            sqlite3_bind_int(gravar, 1, i % 1000);
            if (sqlite3_step(gravar) != SQLITE_DONE) std::exit(1);
            sqlite3_reset(gravar);
        }
    });
    sqlite3_finalize(ler);
    sqlite3_finalize(gravar);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main() {
    QTemporaryDir pasta;
    const QString banco = pasta.filePath(QStringLiteral("travas.db"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(banco).constData(), &db);
    exec(db, "create table t(k integer primary key, v integer); pragma journal_mode=wal");
    exec(db, "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999) "
             "insert into t select i, 0 from n");
    sqlite3_close(db);
    const char* nosso = brelmok::db::vfsTravasProprias();
    if (!nosso) return 1;
    // Alternated, the median of three pairs: a drifting machine weighs on both.
    std::vector<double> razoes;
    for (int i = 0; i < 3; ++i) {
        const double estoque = trabalho(banco, nullptr);
        razoes.push_back(trabalho(banco, nosso) / estoque);
    }
    std::sort(razoes.begin(), razoes.end());
    bench::figura("sqlite-locks-own-vs-stock", razoes[1], "x", "<= 1.1x");
    return 0;
}
