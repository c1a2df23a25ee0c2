// brelmok-confsql <folder>: writes ConfSQL.ini in the folder with the
// connection string read from standard input (one line), enciphered with the
// folder's key. The string is not taken from the command line, where other
// users of the machine could read it.
#include "app/cifra.h"
#include "app/conexaoconfig.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    const QString uso = QStringLiteral("uso: brelmok-confsql <pasta>   (string de conexão pela entrada padrão)\n");
    for (const QString& a : args.mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            QTextStream(stdout) << uso
                                << "Grava ConfSQL.ini na pasta com a string de conexão lida da entrada padrão,\n"
                                   "cifrada com a chave da pasta (Vostrel.ini, chaveCriptografia). O arquivo fica\n"
                                   "legível só pelo dono.\n";
            return 0;
        }
        if (a.startsWith(QLatin1Char('-'))) {
            err << "brelmok-confsql: opção desconhecida: " << a << " (veja brelmok-confsql --help)\n";
            return 2;
        }
    }
    if (args.size() != 2) {
        err << uso;
        return 2;
    }
    QTextStream in(stdin);
    const QString texto = in.readLine().trimmed();
    if (texto.isEmpty()) {
        err << "brelmok-confsql: string de conexão vazia\n";
        return 2;
    }
    try {
        brelmok::app::gravarConfSql(args.at(1), texto, brelmok::app::chaveCriptografia(args.at(1)));
    } catch (const std::exception& e) {
        err << "brelmok-confsql: não foi possível gravar " << brelmok::app::arquivoConfSql(args.at(1)) << ": "
            << e.what() << "\n";
        return 1;
    }
    return 0;
}
