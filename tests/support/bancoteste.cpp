/*
 * Gives tests their own SQLite files by building a model database once per product count and
 * copying it for each request. A request passes through modelo, which builds or finds the cached
 * file, and then copiar, which picks an unused name in the caller's folder. Each step holds its
 * own static mutex, so threads of one process can ask at once. Failures surface as exceptions.
 */
#include "bancoteste.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <map>
#include <stdexcept>

#include "devdb.h"

namespace brelmok::teste {

namespace {

// Templates live until the process ends; building one takes far longer than
// copying it, and tests copy it many times.
QString modelo(int produtos) {
    static QMutex mutex;
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/brelmok-modelo-XXXXXX"));
    static std::map<int, QString> prontos;
    QMutexLocker trava(&mutex);
    if (auto it = prontos.find(produtos); it != prontos.end()) return it->second;
    if (!dir.isValid()) throw std::runtime_error("não foi possível criar a pasta dos bancos-modelo");
    const QString arquivo = dir.filePath(QStringLiteral("modelo-%1.db").arg(produtos));
    devdb::OpcoesDados o;
    o.produtos = produtos;
    // criarBancoSqlite closes the file in rollback-journal mode: no -wal to copy.
    devdb::criarBancoSqlite(arquivo, o);
    // Registered only after the build returns, so a build that throws leaves no entry pointing to
    // a partial file.
    prontos.emplace(produtos, arquivo);
    return arquivo;
}

QString copiar(const QString& origem, const QString& pasta, const QString& prefixo) {
    if (!QDir().mkpath(pasta)) throw std::runtime_error("pasta de teste inacessível");
    static QMutex mutex;
    QMutexLocker trava(&mutex);
    // Takes the first free number: with demo-1.db and demo-2.db present, the result is demo-3.db.
    // The lock keeps two threads from choosing the same name between the check and the copy.
    for (int i = 1;; ++i) {
        const QString destino = QDir(pasta).filePath(QStringLiteral("%1-%2.db").arg(prefixo).arg(i));
        if (QFile::exists(destino)) continue;
        if (!QFile::copy(origem, destino))
            throw std::runtime_error(QStringLiteral("não foi possível copiar o banco para %1").arg(destino).toStdString());
        QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
        return destino;
    }
}

}  // namespace

QString novoBancoDemo(const QString& pasta) { return copiar(modelo(0), pasta, QStringLiteral("demo")); }

QString novoBancoGrande(const QString& pasta, int n) {
    // Zero is the key novoBancoDemo uses for its model.
    if (n <= 0) throw std::invalid_argument("novoBancoGrande: n deve ser positivo");
    return copiar(modelo(n), pasta, QStringLiteral("grande-%1").arg(n));
}

PastaTemporaria::PastaTemporaria()
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brelmok-teste-XXXXXX"))) {
    if (!dir_->isValid()) throw std::runtime_error("não foi possível criar uma pasta temporária");
}

// Defaulted here because unique_ptr needs the complete QTemporaryDir type to delete it.
PastaTemporaria::~PastaTemporaria() = default;

QString PastaTemporaria::caminho() const { return dir_->path(); }

QString PastaTemporaria::arquivo(const QString& nome) const { return dir_->filePath(nome); }

}  // namespace brelmok::teste
