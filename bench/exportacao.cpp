// "Gerar Texto" on 100,000 and 1,000,000 products as the window runs it (the
// count, then the lines read, converted to Windows-1252 and written to the
// file as they arrive), against the same statement (after the SQLite
// dialect's rewrite) read on SQLite's C API in this process, the lines built
// with snprintf and written with fwrite. At 1,000,000 also the peak memory
// the export adds to a process of its own, where nothing freed before it
// (the C API's whole file, the other runs) lends it pages.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <optional>

#include "textfiles/exportacaotexto.h"
#include "comum.h"
#include "db/conexao.h"
#include "db/dialeto.h"

using namespace brelmok;

namespace {

// UTF-8 as stored to Windows-1252 the plain way: Latin-1 letters pass, the
// rest (rare in the data) becomes '?'.
size_t copiar1252(char* o, const unsigned char* s, int n) {
    // Each pass writes one byte and consumes at least one, so the output takes at most n bytes.
    size_t k = 0;
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            o[k++] = char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n) {
            // Five bits come from the lead byte and six from the next: C3 A9 gives (3 << 6) | 0x29
            // = 0xE9, the letter é.
            const unsigned u = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            // From A0 to FF the code point equals the Windows-1252 byte. Below that, 80 to 9F are
            // control codes in Unicode but mostly printable characters in Windows-1252, so they
            // cannot pass unchanged.
            o[k++] = u >= 0xA0 && u <= 0xFF ? char(u) : '?';
            i += 2;
        } else {
            o[k++] = '?';
            // The lead byte tells the length to skip, so a three-byte character yields one '?' and
            // not three. A stray or cut-off byte advances by one, which keeps the loop moving.
            i += (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        }
    }
    return k;
}

size_t exportarPelaApiC(const QByteArray& banco, const QByteArray& sql, const QByteArray& saida) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(banco.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    std::string arquivo;
    std::vector<char> linha(64 * 1024);
    size_t linhas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        char* o = linha.data();
        // A 64-bit integer takes at most 20 characters, so 32 bytes are enough. The count returned
        // leaves out the terminating zero, which the first separator then overwrites.
        size_t k = size_t(std::snprintf(o, 32, "%lld", static_cast<long long>(sqlite3_column_int64(st, 0))));
        for (int i = 1; i < 8; ++i) {
            o[k++] = '|';
            // The separator is already written, so a NULL leaves an empty field and the later
            // columns keep their positions.
            if (sqlite3_column_type(st, i) == SQLITE_NULL) continue;
            // Column 4 drops trailing zeros and column 5 has four fixed decimals: 2.5 comes out as
            // 2.5 in the first and 2.5000 in the second.
            if (i == 4 || i == 5) {
                k += size_t(std::snprintf(o + k, 400, i == 4 ? "%.15g" : "%.4f", sqlite3_column_double(st, i)));
            } else {
                const auto* t = sqlite3_column_text(st, i);
                k += copiar1252(o + k, t, sqlite3_column_bytes(st, i));
            }
        }
        o[k++] = '\r';
        o[k++] = '\n';
        arquivo.append(o, k);
        ++linhas;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    FILE* f = std::fopen(saida.constData(), "wb");
    // The order matters: fclose runs once all bytes are accepted, and its result counts because
    // buffered data may fail to reach the file only then.
    if (!f || std::fwrite(arquivo.data(), 1, arquivo.size(), f) != arquivo.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "fwrite failed\n");
        std::exit(1);
    }
    return linhas;
}

// The child's part: one export, its peak over the process opened and
// connected, in kB on the standard output.
int picoDoFilho(const QString& banco, const QString& saida) {
    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(banco));
    c.abrir();
    int linhas = 0;
    const long kb = bench::picoResidenteKb([&] { linhas = adjust::exportarArquivo(c, {}, saida).value_or(-1); });
    if (kb < 0 || linhas <= 0) return 1;
    std::printf("%ld\n", kb);
    return 0;
}

long picoEmOutroProcesso(const QString& banco, const QString& saida) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--pico"), banco, saida});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    bool ok = false;
    const long kb = p.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? kb : -1;
}

// One catalogue: our export against the C API's, in turns; at 1,000,000 the
// memory figure too.
int medir(int produtos, const char* nome, int turnos, const char* nomeMemoria = nullptr) {
    const QString banco = bench::bancoGrande(produtos);
    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(banco));
    c.abrir();
    QTemporaryDir pasta;
    const QString nosso = pasta.filePath(QStringLiteral("nosso.txt"));
    const QByteArray referencia = pasta.filePath(QStringLiteral("referencia.txt")).toUtf8();

    const adjust::OpcoesExportacao opcoes;  // every product, with the references
    const QByteArray sql = db::criarDialetoSqlite()->traduzir(adjust::sqlExportacao(opcoes).join(QLatin1Char('\n'))).toUtf8();
    const QByteArray bancoUtf8 = banco.toUtf8();

    int linhasNossas = 0;
    auto exportar = [&] { linhasNossas = adjust::exportarArquivo(c, opcoes, nosso).value_or(-1); };
    size_t linhasApi = 0;
    auto ref = [&] { linhasApi = exportarPelaApiC(bancoUtf8, sql, referencia); };

    const long picoKb = nomeMemoria ? picoEmOutroProcesso(banco, nosso) : -1;
    for (int i = 0; i < 2; ++i) {
        exportar();
        ref();
    }
    if (linhasApi != size_t(linhasNossas) || linhasApi == 0) {
        std::fprintf(stderr, "%s: rows differ: ours %d, C API %zu\n", nome, linhasNossas, linhasApi);
        return 1;
    }
    const int porTurno = produtos >= 1000000 ? 1 : 3;
    const double r = bench::razaoMediana(
        turnos, [&] { return bench::medianaMs(porTurno, exportar); }, [&] { return bench::medianaMs(porTurno, ref); });
    std::fprintf(stderr, "%s: %zu rows, ours %.1f ms, C API %.1f ms\n", nome, linhasApi, bench::medianaMs(porTurno, exportar),
                 bench::medianaMs(porTurno, ref));
    bench::figura(nome, r, "x", "<= 1.5x");
    if (nomeMemoria) {
        if (picoKb < 0) {
            std::fprintf(stderr, "%s: no figure from the child process\n", nomeMemoria);
            return 1;
        }
        bench::figura(nomeMemoria, double(picoKb) / 1024.0, " MB", "<= 250 MB");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--pico") == 0)
        return picoDoFilho(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (const int rc = medir(100000, "export-100k", 9)) return rc;
    return medir(1000000, "export-1m", 5, "export-1m-peak-memory");
}
