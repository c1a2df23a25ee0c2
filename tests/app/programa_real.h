#pragma once
// The real program under an X server, shared by the tests that type into it
// with xdotool: its folder (a demo database, the connection file, a
// workstation counting by scanner), the main window's activation, and a
// fixture that skips without X (fails under CI=true).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "access/pedesenh.h"
#include "app/cifra.h"
#include "app/conexaoconfig.h"
#include "operador_teste.h"
#include "support/bancoteste.h"
#include "window/frmprincipal.h"

namespace brelmok::teste {

// A program's standard output, trimmed.
inline QString executar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000)) return QStringLiteral("(sem resposta)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A condition polled until it holds or 'ms' pass; true when it held.
inline bool esperar(const std::function<bool()>& condicao, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (condicao()) return true;
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
}

// The X windows of another process, by the title they show: the ids of the
// visible ones whose title matches the pattern (none: empty).
inline QStringList janelasX(const QString& xdotool, const QString& titulo) {
    const QString saida = executar(xdotool, {"search", "--onlyvisible", "--name", titulo});
    return saida.isEmpty() || saida == QLatin1String("(sem resposta)") ? QStringList() : saida.split(QLatin1Char('\n'));
}
inline QString focoX(const QString& xdotool) { return executar(xdotool, {"getwindowfocus"}); }

// Another process's window made ready for keys: shown alone under that title,
// given the X focus, and keeping it (a window of the program mapped later
// may take it). Empty when it never is within 'ms'; otherwise its id.
inline QString focarJanelaX(const QString& xdotool, const QString& titulo, int ms = 60000) {
    QString id;
    const bool ok = esperar(
        [&] {
            const QStringList ids = janelasX(xdotool, titulo);
            if (ids.size() != 1) return false;
            id = ids.first();
            if (focoX(xdotool) != id) executar(xdotool, {"windowfocus", "--sync", id});
            return focoX(xdotool) == id;
        },
        ms);
    return ok ? id : QString();
}

// Why this machine cannot run the real program under X; empty when it can.
inline std::string semX(const QString& xdotool) {
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !xdotool.isEmpty()) return {};
    return "needs an X server (xvfb-run, QT_QPA_PLATFORM=xcb) and xdotool; platform " +
           QGuiApplication::platformName().toStdString() + ", xdotool " + (xdotool.isEmpty() ? "missing" : "found");
}

// The program's folder: a demo database, its connection file, and a
// workstation that counts by scanner and reads scale labels by weight.
// Returns the database's path.
inline QString pastaDoPrograma(const QTemporaryDir& pasta) {
    const QString banco = novoBancoDemo(pasta.path());
    app::gravarConfSql(pasta.path(), "Provider=SQLite;Data Source=" + banco, app::chaveCriptografiaPadrao());
    QFile ini(pasta.filePath("Vostrel.ini"));
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[BRELMOK]\r\nContagemPorLeitura=S\r\nEtiquetaBalanca=peso\r\n");
    return banco;
}

// The main window up after the login, given the X focus (there is no window
// manager: the program's own activation does it), the cursor in the code field.
inline Operador::Passo janelaAtiva(std::function<void(adjust::TfrmSaida&)> conferir = {}) {
    return {"janela ativa",
            [] {
                auto* j = visivel<adjust::TfrmSaida>();
                return j && j->isEnabled() && !visivel<access::TFrmPedeSenha>() && !QApplication::activeModalWidget();
            },
            [conferir] {
                adjust::TfrmSaida& j = *visivel<adjust::TfrmSaida>();
                if (conferir) conferir(j);
                j.raise();
                QApplication::setActiveWindow(&j);
                j.activateWindow();
                j.EdtCodigo->setFocus();
            }};
}

// The real program's folder, and xdotool to type into it.
class ProgramaReal : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string falta = semX(xdotool); !falta.empty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << falta;
            GTEST_SKIP() << falta;
        }
        ASSERT_TRUE(pasta.isValid());
        banco = pastaDoPrograma(pasta);
    }
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    QTemporaryDir pasta;
    QString banco;
};

}  // namespace brelmok::teste
