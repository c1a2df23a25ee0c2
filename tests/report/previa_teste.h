#pragma once
// Shared by the preview's tests: driving the modal preview and reading a PDF
// back as text.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <functional>
#include <utility>

#include "report/previa.h"

namespace previa_teste {

// TFrmPrevia::aoMostrar set for one test and cleared however it ends.
struct AoMostrar {
    explicit AoMostrar(std::function<void(brelmok::relatorio::TFrmPrevia&)> f) {
        brelmok::relatorio::TFrmPrevia::aoMostrar = std::move(f);
    }
    ~AoMostrar() { brelmok::relatorio::TFrmPrevia::aoMostrar = nullptr; }
};

inline QString pdftotext() { return QStandardPaths::findExecutable(QStringLiteral("pdftotext")); }

// The pages of a PDF as pdftotext -layout reads them; empty (with ok false)
// when the file cannot be read, as while it is still being written.
inline QStringList paginasDoPdf(const QString& caminho, bool* ok = nullptr) {
    QProcess proc;
    proc.start(pdftotext(), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
    const bool lido = proc.waitForFinished(60000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    if (ok) *ok = lido;
    if (!lido) return {};
    QStringList paginas = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.back().trimmed().isEmpty()) paginas.removeLast();
    return paginas;
}

}  // namespace previa_teste
