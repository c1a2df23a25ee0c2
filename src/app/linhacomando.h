#pragma once
// The program's command line, read before any window or display is needed,
// and its log: one line per message on standard error with a level, in the
// journal's form when standard error is the journal.

#include <QString>
#include <QStringList>

namespace brelmok::app {

struct LinhaComando {
    enum class Acao { Executar, Versao, Ajuda, VerificarBanco, Erro };
    Acao acao = Acao::Executar;
    QString erro;  // Erro: the one-line message
};

// args: the arguments after the program's name. "--version", "--help" ("-h")
// and "--verificar-banco" are the program's own; Qt's own options ("-platform xcb", "-style X",
// "-reverse"...) pass through to the application; anything else is an error.
LinhaComando lerLinhaComando(const QStringList& args);
QString textoAjuda(const QString& programa);

// A log line with every connection key's value masked (passwords, users,
// servers, files): errors may quote a connection string.
QString semSegredos(const QString& texto);

// Routes qDebug/qInfo/qWarning/qCritical/qFatal to standard error: one line
// "Brelmok: <nível>: <texto>" each, secrets masked; when standard error is
// the journal (JOURNAL_STREAM names it), the journal's "<N>" priority prefix
// instead, so the journal records the level.
void instalarRegistro();

}  // namespace brelmok::app
