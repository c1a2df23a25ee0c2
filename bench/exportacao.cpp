// "Gerar Texto" on a 100,000-product database: the lines read, converted to
// Windows-1252 and written to a file, against the same statement (after the
// SQLite dialect's rewrite) read on SQLite's C API in this process, the lines
// built with snprintf and written with fwrite.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString banco = bench::bancoGrande(100000);
    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(banco));
    c.abrir();
    QTemporaryDir pasta;
    const QString nosso = pasta.filePath(QStringLiteral("nosso.txt"));
    const QByteArray referencia = pasta.filePath(QStringLiteral("referencia.txt")).toUtf8();

    const adjust::OpcoesExportacao opcoes;  // every product, with the references
    // Translated once, outside the timed part, so the reference pays for no rewriting of the
    // statement.
    const QByteArray sql = db::criarDialetoSqlite()->traduzir(adjust::sqlExportacao(opcoes).join(QLatin1Char('\n'))).toUtf8();
    const QByteArray bancoUtf8 = banco.toUtf8();

    qsizetype linhasNossas = 0;
    auto exportar = [&] {
        const QStringList linhas = adjust::gerarLinhasExportacao(c, opcoes);
        adjust::gravarArquivoExportacao(nosso, adjust::bytesArquivoExportacao(linhas));
        linhasNossas = linhas.size();
    };
    size_t linhasApi = 0;
    auto ref = [&] { linhasApi = exportarPelaApiC(bancoUtf8, sql, referencia); };
    // The untimed rounds warm the caches and set both row counts for the check that follows.
    for (int i = 0; i < 2; ++i) {
        exportar();
        ref();
    }
    // Row counts are compared, not file contents; an empty export is refused because it would time
    // no real work.
    if (linhasApi != size_t(linhasNossas) || linhasApi == 0) {
        std::fprintf(stderr, "export-100k: rows differ: ours %lld, C API %zu\n", static_cast<long long>(linhasNossas), linhasApi);
        return 1;
    }
    const double r = bench::razaoMediana(
        9, [&] { return bench::medianaMs(3, exportar); }, [&] { return bench::medianaMs(3, ref); });
    std::fprintf(stderr, "export-100k: %zu rows, ours %.1f ms, C API %.1f ms\n", linhasApi, bench::medianaMs(3, exportar),
                 bench::medianaMs(3, ref));
    bench::figura("export-100k", r, "x", "<= 1.5x");
    return 0;
}
