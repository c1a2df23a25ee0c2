#pragma once
// Helpers shared by the benchmarks: timing, the reference sqlite3 shell, the
// large database, resident memory. Every figure is a ratio against the raw
// database (or a bare container) doing the same work in the same run.

#include "devdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// Median of n runs, in milliseconds.
inline double medianaMs(int n, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer e;
        e.start();
        f();
        t.push_back(double(e.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Median time of the sqlite3 shell running 'sql' once, with the output
// discarded; the process start is measured apart and taken out.
inline double shellMs(const QString& banco, const QString& sql, int n = 5) {
    auto rodar = [&](const QString& script) {
        QProcess p;
        p.setProgram(QStringLiteral("sqlite3"));
        p.setArguments({banco});
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start();
        p.waitForStarted();
        p.write(script.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
    };
    const QString preparo = QStringLiteral(".output /dev/null\n");
    const double vazio = medianaMs(n, [&] { rodar(preparo + QStringLiteral("select 1;\n")); });
    const double cheio = medianaMs(n, [&] { rodar(preparo + sql + QStringLiteral(";\n")); });
    return std::max(0.001, cheio - vazio);
}

// Our side and the reference side run in turns and the figure is the median
// of the per-turn ratios: the machine's load drifts less within one turn than
// across a whole series.
inline double razaoMediana(int n, const std::function<double()>& nosso, const std::function<double()>& referencia) {
    std::vector<double> r;
    for (int i = 0; i < n; ++i) {
        const double a = nosso();
        r.push_back(a / referencia());
    }
    std::sort(r.begin(), r.end());
    return r[r.size() / 2];
}

// The file name carries the generator's data version: a database cached by an
// older generator (no seven-digit scale barcodes, say) is never reused.
inline QString bancoGrande(int produtos) {
    const QString arquivo = QDir::temp().filePath(QStringLiteral("brelmok-bench-%1-v2.db").arg(produtos));
    if (!QFile::exists(arquivo)) {
        std::fprintf(stderr, "creating %d-product database...\n", produtos);
        brelmok::devdb::OpcoesDados o;
        o.produtos = produtos;
        brelmok::devdb::criarBancoSqlite(arquivo, o);
    }
    return arquivo;
}

inline long residenteKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak resident memory of what 'f' does, over what the process held when
// it started: the kernel's peak is reset first (Linux's clear_refs), so what
// ran before does not count. -1 when the peak cannot be reset.
inline long picoResidenteKb(const std::function<void()>& f) {
    auto campo = [](const char* nome) {
        QFile s(QStringLiteral("/proc/self/status"));
        if (!s.open(QIODevice::ReadOnly)) return -1L;
        for (const QByteArray& l : s.readAll().split('\n'))
            if (l.startsWith(nome)) return l.mid(int(std::strlen(nome))).trimmed().split(' ').value(0).toLong();
        return -1L;
    };
    QFile zerar(QStringLiteral("/proc/self/clear_refs"));
    if (!zerar.open(QIODevice::WriteOnly) || zerar.write("5") != 1) return -1;
    zerar.close();
    const long antes = campo("VmRSS:");
    f();
    const long pico = campo("VmHWM:");
    return antes < 0 || pico < 0 ? -1 : pico - antes;
}

// The floor any reader of these rows meets: SQLite's C API in this process,
// on its own read-only connection, every column read into plain C++ values.
using Celula = std::variant<std::monostate, std::int64_t, double, std::string>;

inline size_t lerPelaApiC(const QByteArray& arquivo, const QByteArray& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    auto falhar = [&](const char* onde) {
        std::fprintf(stderr, "sqlite3 %s: %s\n", onde, db ? sqlite3_errmsg(db) : "no memory");
        std::exit(1);
    };
    if (sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) falhar("open");
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) falhar("prepare");
    const int ncol = sqlite3_column_count(st);
    std::vector<std::vector<Celula>> linhas;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Celula>& l = linhas.emplace_back();
        l.reserve(size_t(ncol));
        for (int i = 0; i < ncol; ++i) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: l.emplace_back(std::int64_t(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: l.emplace_back(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    l.emplace_back(std::string(t, size_t(sqlite3_column_bytes(st, i))));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i));
                    l.emplace_back(std::string(b ? b : "", size_t(sqlite3_column_bytes(st, i))));
                    break;
                }
                default: l.emplace_back(); break;
            }
        }
    }
    if (rc != SQLITE_DONE) falhar("step");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return linhas.size();
}

inline void figura(const char* nome, double valor, const char* unidade, const char* meta) {
    std::printf("bench: %s %.2f%s (goal %s)\n", nome, valor, unidade, meta);
    std::fflush(stdout);
}

// The products of the database a bench runs on: BRELMOK_BENCH_PRODUTOS, else
// 'padrao'; and its name in figures ("100k", "1m").
inline int produtosDoBanco(int padrao = 100000) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("BRELMOK_BENCH_PRODUTOS", &ok);
    return ok && n > 0 ? n : padrao;
}
inline std::string tamanho(int produtos) {
    return produtos % 1000000 == 0 ? std::to_string(produtos / 1000000) + "m" : std::to_string(produtos / 1000) + "k";
}

// Whether this run is the one a bench started for another size.
inline bool emOutroTamanho() { return qEnvironmentVariableIsSet("BRELMOK_BENCH_PRODUTOS"); }

// A figure of this same bench run on a database of 'produtos' products in a
// process of its own: the value of its line "bench: <nome> <valor>..."; -1
// when it printed none. Its other lines go on to this run's output.
inline double figuraEmOutroTamanho(const QString& programa, const std::string& nome, int produtos,
                                   const QStringList& argumentos = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRELMOK_BENCH_PRODUTOS"), QString::number(produtos));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(programa, argumentos);
    if (!p.waitForFinished(3600 * 1000)) return -1;
    double valor = -1;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
        if (l.isEmpty()) continue;
        std::printf("%s\n", l.constData());
        const QByteArray prefixo = QByteArray("bench: ") + nome.c_str() + ' ';
        if (l.startsWith(prefixo)) valor = l.mid(prefixo.size()).split(' ').value(0).toDouble();
    }
    std::fflush(stdout);
    return valor;
}

}  // namespace bench
