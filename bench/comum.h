#pragma once
// Helpers shared by the benchmarks: timing, the reference sqlite3 shell, the
// large database, resident memory. Every figure is a ratio against the raw
// database (or a bare container) doing the same work in the same run.

#include "devdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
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

inline QString bancoGrande(int produtos) {
    const QString arquivo = QDir::temp().filePath(QStringLiteral("brelmok-bench-%1.db").arg(produtos));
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

inline void figura(const char* nome, double valor, const char* unidade, const char* meta) {
    std::printf("bench: %s %.2f%s (goal %s)\n", nome, valor, unidade, meta);
    std::fflush(stdout);
}

}  // namespace bench
