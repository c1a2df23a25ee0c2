// brelmok-devdb --sqlite FILE [--produtos N] [--semente S]
// brelmok-devdb --tsql FILE [--produtos N] [--semente S] [--sensivel-acentos]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "devdb.h"

namespace {

// Returns the exit status as well as printing, so that main can end with a plain return uso().
// Status 2 means a bad command line, while 1 is kept for a run that failed.
int uso() {
    std::fputs(
        "uso: brelmok-devdb --sqlite ARQUIVO [--produtos N] [--semente S]\n"
        "     brelmok-devdb --tsql ARQUIVO [--produtos N] [--semente S] [--sensivel-acentos]\n"
        "  --produtos 0 (padrão): dados de demonstração; N > 0: N produtos gerados\n"
        "  --sensivel-acentos: colunas de texto com Latin1_General_CI_AS, como em muitas lojas\n",
        stderr);
    return 2;
}

void erro(const QString& texto) { std::fprintf(stderr, "brelmok-devdb: %s\n", texto.toLocal8Bit().constData()); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    QString sqlite, tsql;
    brelmok::devdb::OpcoesDados opcoes;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Tested before the check for a following value because this switch takes none, so it may
        // be the last argument.
        if (a == QLatin1String("--sensivel-acentos")) {
            opcoes.sensivelAcentos = true;
            continue;
        }
        // From here on an option needs a value. An unknown name in last place also ends here,
        // before its name is compared.
        if (i + 1 >= args.size()) return uso();
        const QString valor = args.at(++i);
        bool ok = true;
        if (a == QLatin1String("--sqlite"))
            sqlite = valor;
        else if (a == QLatin1String("--tsql"))
            tsql = valor;
        else if (a == QLatin1String("--produtos"))
            opcoes.produtos = valor.toInt(&ok);
        else if (a == QLatin1String("--semente"))
            opcoes.semente = valor.toUInt(&ok);
        else
            return uso();
        // ok stays true for the two path options. The number conversions return 0 on failure,
        // which would pass for a real value, so "--produtos abc" is caught only through ok. A
        // negative seed fails in toUInt itself.
        if (!ok || opcoes.produtos < 0) return uso();
    }
    // The two sides are equal when both paths are given or neither is, so exactly one output must
    // be chosen.
    if (sqlite.isEmpty() == tsql.isEmpty()) return uso();

    try {
        QElapsedTimer t;
        t.start();
        if (!sqlite.isEmpty()) {
            brelmok::devdb::criarBancoSqlite(sqlite, opcoes);
            std::printf("%s criado em %lld ms\n", sqlite.toLocal8Bit().constData(), qint64(t.elapsed()));
        } else {
            // The whole script is built before the file is opened, so an exception during
            // generation leaves an existing file as it was.
            const QByteArray script = brelmok::devdb::scriptSqlServer(opcoes).toUtf8();
            QFile f(tsql);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script) != script.size()) {
                erro(QStringLiteral("não foi possível gravar %1: %2").arg(tsql, f.errorString()));
                return 1;
            }
            std::printf("%s gravado (%lld bytes)\n", tsql.toLocal8Bit().constData(), qint64(script.size()));
        }
    } catch (const std::exception& e) {
        erro(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
