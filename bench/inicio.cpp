// The real start on a chain's catalogue: from the process's start to the
// login dialog, and the memory resident once the operator is in, at 100,000,
// 500,000 and 1,000,000 products. Each start is a process of its own (this
// program run with "--filho <banco>"), so nothing of one start is counted in
// the next; the parent times it from the spawn to the child's word.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "access/pedesenh.h"
#include "app/cifra.h"
#include "app/conexaoconfig.h"
#include "app/editorconexao.h"
#include "app/inicializacao.h"
#include "comum.h"
#include "platform/plataformateste.h"
#include "window/frmprincipal.h"

using namespace brelmok;

namespace {

template <class T>
T* visivel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

class EditorNunca : public app::EditorConexao {
public:
    QString editar(const QString& semente, QWidget*) override {
        std::printf("erro editor\n");
        std::fflush(stdout);
        std::exit(2);
        return semente;
    }
};

// The child: the program's own start on the database, the login typed in,
// "login" said when the dialog shows and "rss <kB>" once the window is up.
int filho(int argc, char** argv, const QString& banco) {
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    app::gravarConfSql(pasta.path(), QStringLiteral("Provider=SQLite;Data Source=") + banco, app::chaveCriptografiaPadrao());
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    plataforma.usarRelogioReal();
    EditorNunca editor;
    int passo = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (passo == 0) {
            access::TFrmPedeSenha* d = visivel<access::TFrmPedeSenha>();
            if (!d) return;
            std::printf("login\n");
            std::fflush(stdout);
            passo = 1;
            auto* u = d->findChild<QComboBox*>(QStringLiteral("editUsuario"));
            auto* s = d->findChild<QLineEdit*>(QStringLiteral("EditSenha"));
            u->lineEdit()->setText(QStringLiteral("MARIA"));
            s->setFocus();
            s->setText(QStringLiteral("1234"));
            QTest::keyClick(s, Qt::Key_Return);
        } else if (passo == 1) {
            auto* j = visivel<adjust::TfrmSaida>();
            if (!j || visivel<access::TFrmPedeSenha>() || QApplication::activeModalWidget()) return;
            passo = 2;
            std::printf("rss %ld\n", bench::residenteKb());
            std::fflush(stdout);
            std::_Exit(0);  // measured: the rest of the session is not
        }
    });
    relogio.start(5);
    return app::executarPrograma(app, plataforma, editor);
}

struct Inicio {
    double ms = -1;
    long rssKb = -1;
};

Inicio medir(const QString& programa, const QString& banco) {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(programa, {QStringLiteral("--filho"), banco});
    Inicio r;
    QByteArray saida;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        if (!p.waitForReadyRead(120000) && p.state() == QProcess::NotRunning && p.bytesAvailable() == 0) break;
        saida += p.readAll();
        if (r.ms < 0 && saida.contains("login\n")) r.ms = double(t.nsecsElapsed()) / 1e6;
        const int i = saida.indexOf("rss ");
        if (i >= 0 && saida.indexOf('\n', i) > i) {
            r.rssKb = saida.mid(i + 4, saida.indexOf('\n', i) - i - 4).toLong();
            break;
        }
    }
    p.waitForFinished(30000);
    if (r.ms < 0 || r.rssKb < 0) std::fprintf(stderr, "start on %s: no login seen (%s)\n", qPrintable(banco), saida.constData());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--filho") == 0) return filho(argc, argv, QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QCoreApplication app(argc, argv);
    const QString programa = QCoreApplication::applicationFilePath();
    const struct {
        int produtos;
        const char* nome;
        double metaMs;
        long metaMb;
    } tamanhos[] = {{100000, "100k", 1000, 120}, {500000, "500k", 0, 0}, {1000000, "1m", 2000, 200}};
    double ms100k = 0;
    for (const auto& k : tamanhos) {
        const QString banco = bench::bancoGrande(k.produtos);
        (void)medir(programa, banco);  // the file in the page cache, as on a workstation that ran it before
        std::vector<double> tempos;
        long rss = 0;
        for (int i = 0; i < 5; ++i) {
            const Inicio r = medir(programa, banco);
            if (r.ms < 0) return 1;
            tempos.push_back(r.ms);
            rss = std::max(rss, r.rssKb);
        }
        std::sort(tempos.begin(), tempos.end());
        const double ms = tempos[tempos.size() / 2];
        if (k.produtos == 100000) ms100k = ms;
        char nome[64], meta[32];
        std::snprintf(nome, sizeof nome, "start-to-login-%s", k.nome);
        if (k.metaMs > 0) std::snprintf(meta, sizeof meta, "<= %.0f ms", k.metaMs); else std::snprintf(meta, sizeof meta, "shown for growth");
        bench::figura(nome, ms, " ms", meta);
        std::snprintf(nome, sizeof nome, "rss-after-login-%s", k.nome);
        if (k.metaMb > 0) std::snprintf(meta, sizeof meta, "<= %ld MB", k.metaMb); else std::snprintf(meta, sizeof meta, "shown for growth");
        bench::figura(nome, double(rss) / 1024.0, " MB", meta);
        if (k.produtos == 1000000) bench::figura("start-to-login-1m-vs-100k", ms / ms100k, "x", "<= 1.3x");
    }
    return 0;
}
