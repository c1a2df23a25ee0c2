#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace brelmok::teste {

// A fresh copy of the demo database (built once per process from the
// development schema) in 'pasta'; returns the new file's path. Each call gives
// a new file, so a test may change it freely. Throws std::runtime_error.
QString novoBancoDemo(const QString& pasta);

// The same with n generated products (built once per process for each n).
QString novoBancoGrande(const QString& pasta, int n);

// The two ways the tests reach an SQLite file: the embedded driver, and the
// ODBC path (the SQLite ODBC driver) that SQL Server is reached by.
struct CaminhoBanco {
    const char* nome;
    const char* formato;  // %1: the database file
    QString stringConexao(const QString& arquivo) const { return QString::fromLatin1(formato).arg(arquivo); }
};
inline constexpr CaminhoBanco kCaminhosBanco[] = {
    {"SQLite", "Provider=SQLite;Data Source=%1"},
    {"ODBC", "Provider=MSDASQL;Driver=SQLite3;Database=%1"},
};

// A temporary folder removed with everything in it when the object goes.
class PastaTemporaria {
public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    QString caminho() const;
    QString arquivo(const QString& nome) const;  // caminho() + "/" + nome

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace brelmok::teste
