/*
 * Builds a SQLite database file from scratch: old files are removed, then the schema and the
 * generated rows go in under a single transaction, and statistics are gathered at the end.
 * gerarDados is handed a writer that turns each table into one prepared INSERT, run once per row.
 * The writer expects comecar, then any number of linha calls, then terminar, for one table at a
 * time. SQLite failures are raised as std::runtime_error, and a failure while filling closes the
 * connection and deletes the partial file.
 */
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <stdexcept>

#include "dados.h"
#include "devdb.h"

namespace brelmok::devdb {

namespace {

// sqlite3_errmsg describes the latest call on this connection, so call this right after the
// failing one, before anything else touches db.
[[noreturn]] void falhar(sqlite3* db, const QString& oque) {
    throw std::runtime_error(QStringLiteral("%1: %2").arg(oque, QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

// Runs one or more statements separated by semicolons and ignores result rows. The error text
// belongs to SQLite, so it is copied and freed before the throw.
void executar(sqlite3* db, const QString& sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(erro ? erro : "?");
        sqlite3_free(erro);
        throw std::runtime_error(QStringLiteral("SQLite: %1").arg(msg).toStdString());
    }
}

class GravadorSqlite final : public Gravador {
public:
    GravadorSqlite(sqlite3* db, QDate hoje) : db_(db), hoje_(hoje) {}
    // Covers an exception between comecar and terminar. After a normal terminar the pointer is
    // null, which sqlite3_finalize ignores.
    ~GravadorSqlite() override { sqlite3_finalize(stmt_); }

    void comecar(const QString& tabela, const QStringList& colunas) override {
        tabela_ = tabela;
        QStringList nomes, marcas;
        for (const QString& c : colunas) {
            nomes << QStringLiteral("\"%1\"").arg(c);
            marcas << QStringLiteral("?");
        }
        // For table T with columns A and B this gives INSERT INTO "T" ("A","B") VALUES (?,?).
        const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                   .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')))
                                   .toUtf8();
        // stmt_ is overwritten here, so the previous table must have gone through terminar or its
        // statement leaks.
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            falhar(db_, QStringLiteral("preparando a inclusão em %1").arg(tabela));
    }

    void linha(const std::vector<ValorDado>& valores) override {
        int i = 0;
        for (const ValorDado& v : valores) {
            // SQLite numbers parameters from 1, hence the increment before binding.
            ++i;
            int rc = SQLITE_OK;
            if (std::holds_alternative<Nulo>(v))
                rc = sqlite3_bind_null(stmt_, i);
            else if (auto n = std::get_if<qint64>(&v))
                rc = sqlite3_bind_int64(stmt_, i, *n);
            else if (auto r = std::get_if<double>(&v))
                rc = sqlite3_bind_double(stmt_, i, *r);
            else if (auto t = std::get_if<QString>(&v))
                rc = bindTexto(i, *t);
            else if (auto b = std::get_if<QByteArray>(&v))
                rc = sqlite3_bind_blob(stmt_, i, b->constData(), int(b->size()), SQLITE_TRANSIENT);
            else if (auto d = std::get_if<DiaRelativo>(&v))
                // Days as the database layer binds them for SQLite.
                rc = bindTexto(i, hoje_.addDays(d->dias).toString(QStringLiteral("yyyy-MM-dd")));
            if (rc != SQLITE_OK) falhar(db_, QStringLiteral("inclusão em %1").arg(tabela_));
        }
        if (sqlite3_step(stmt_) != SQLITE_DONE) falhar(db_, QStringLiteral("inclusão em %1").arg(tabela_));
        // Reset readies the statement for the next row but keeps its bindings. Each row must
        // therefore supply a value for every column: a shorter one would repeat the tail of the
        // row before.
        sqlite3_reset(stmt_);
    }

    void terminar() override {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

private:
    int bindTexto(int i, const QString& t) {
        const QByteArray u = t.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because u is gone when this
        // returns, before the step runs.
        return sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    sqlite3* db_;
    // Fixed once per run, so relative days stay consistent even if midnight passes while filling.
    QDate hoje_;
    sqlite3_stmt* stmt_ = nullptr;
    QString tabela_;
};

}  // namespace

void criarBancoSqlite(const QString& arquivo, const OpcoesDados& opcoes) {
    // Side files left from an earlier database go too, since SQLite could try to apply an old
    // journal or log to the new file.
    for (const char* sufixo : {"", "-journal", "-wal", "-shm"}) {
        const QString f = arquivo + QLatin1String(sufixo);
        if (QFile::exists(f) && !QFile::remove(f))
            throw std::runtime_error(QStringLiteral("Não foi possível substituir %1").arg(f).toStdString());
    }

    sqlite3* db = nullptr;
    const QByteArray caminho = arquivo.toUtf8();
    if (sqlite3_open_v2(caminho.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : "sem memória");
        // A failed open can still hand back a handle, which carries the message and must be
        // closed. Closing null does nothing.
        sqlite3_close(db);
        throw std::runtime_error(QStringLiteral("Não foi possível criar %1: %2").arg(arquivo, msg).toStdString());
    }
    try {
        // A fresh file: nothing to protect while it is being filled.
        executar(db, QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA cache_size=-131072;"));
        executar(db, QStringLiteral("BEGIN"));
        executar(db, ddlSqlite());
        {
            // The inner block destroys the writer before COMMIT. Its statement must be finalized
            // by the time of sqlite3_close, which otherwise refuses with SQLITE_BUSY.
            GravadorSqlite g(db, QDate::currentDate());
            gerarDados(g, opcoes);
        }
        executar(db, QStringLiteral("COMMIT"));
        executar(db, QStringLiteral("ANALYZE"));
        // Leave no side files: copies of a closed database are then complete.
        executar(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    } catch (...) {
        // Unwinding has already destroyed the writer, so the close can succeed. It comes before
        // the removal because some systems refuse to delete an open file.
        sqlite3_close(db);
        QFile::remove(arquivo);
        throw;
    }
    if (sqlite3_close(db) != SQLITE_OK) throw std::runtime_error("SQLite: falha ao fechar o banco");
}

}  // namespace brelmok::devdb
