#pragma once
// The "Gerar Texto" export: every product with its supplier, one line each,
// fields joined by "|", in a Windows-1252 text file that the barcode label
// programs read. No window here: the main window asks the options
// (TformOpcoesGerarTexto) and the file name and calls these in turn.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace brelmok::db {
class Conexao;
}

namespace brelmok::adjust {

struct OpcoesExportacao {
    int todosAtivosInativos = 0;  // 0 all, 1 active only, 2 inactive only
    bool somenteComCodigoDeBarras = false;
    bool comReferencia = true;
    // A recount: only these products (empty: every one), and under a blind
    // count with the stock field left empty, so the counters never see it.
    std::vector<qint64> produtos;
    bool semQuantidade = false;
};

// The statement, line by line; 'bloco' narrows it to those products.
QStringList sqlExportacao(const OpcoesExportacao& o, const std::vector<qint64>& bloco = {});
// The count of its rows: the same tables and conditions.
QStringList sqlContagemExportacao(const OpcoesExportacao& o, const std::vector<qint64>& bloco = {});

// The rows the export will write, by the count statement (one per block of a
// recount's products). Database errors (ErroBanco) reach the caller.
int contarExportacao(db::Conexao& conexao, const OpcoesExportacao& o);

// Writes the export's file as its rows arrive: the bytes of
// bytesArquivoExportacao(gerarLinhasExportacao(...)), in the memory of one
// row and a write buffer, whatever the number of products. The file is
// written beside 'caminho' under another name and put in its place only when
// complete: a database error (ErroBanco), a write failure
// (std::runtime_error, as gravarArquivoExportacao's) or a cancel leaves the
// file that was there. 'total' is the rows expected (contarExportacao; -1:
// counted here first). 'progresso' (may be empty) is called with (rows done,
// total) at the start, every few hundred rows and at the end, and answers
// false to cancel. Returns the lines written; nothing when cancelled.
std::optional<int> exportarArquivo(db::Conexao& conexao, const OpcoesExportacao& o, const QString& caminho, int total = -1,
                                   const std::function<bool(int feitas, int total)>& progresso = {});

// Reads the export's rows into the file's lines (no line ends), all of them
// in memory: exportarArquivo is the way for a whole catalogue. Creates and
// frees its own query on 'conexao'. 'progresso' (may be empty) is called with
// (rows done, total rows) at the start, every few hundred rows and at the end.
// Database errors (ErroBanco) reach the caller.
QStringList gerarLinhasExportacao(db::Conexao& conexao, const OpcoesExportacao& o,
                                  const std::function<void(int feitas, int total)>& progresso = {});

// The file's bytes: each line in Windows-1252 followed by CR LF; no lines ->
// empty. A character outside the code page becomes "?".
QByteArray bytesArquivoExportacao(const QStringList& linhas);

// Writes the bytes, replacing an existing file; a failure never leaves half a
// file. Throws std::runtime_error naming the path and the system's reason.
void gravarArquivoExportacao(const QString& caminho, const QByteArray& bytes);

// Number texts of the file, decimal comma and no thousands separator.
// General format: up to 15 significant digits, no trailing zeros ("12", "2,5",
// "0,001"); beyond that range an exponent ("1E20", "1E-5").
QString textoNumeroGeral(double v);
// The price: at most 4 decimals, trailing zeros dropped ("9,9", "12", "1,2346").
QString textoPreco(double v);

}  // namespace brelmok::adjust
