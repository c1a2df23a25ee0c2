/*
 * Reads the arguments into one action or an error, and sends Qt's log messages to standard error
 * with connection details masked. Parsing works on plain strings and needs no application object.
 * For the log, instalarRegistro first decides which line format applies and then installs
 * registrar, which passes each message through semSegredos before writing it.
 */
#include "linhacomando.h"

#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <sys/stat.h>

#include "inicializacao.h"

namespace brelmok::app {

namespace {

// Qt's own options that take a value, and those that do not.
const QSet<QString>& opcoesQtComValor() {
    // Options are matched whole, so each one has to be listed with its single dash. An option put
    // in the wrong set would make the parser swallow the next argument or reject its value.
    static const QSet<QString> s = {
        QStringLiteral("-platform"),   QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),     QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-style"),            QStringLiteral("-stylesheet"),
        QStringLiteral("-session"),    QStringLiteral("-display"),            QStringLiteral("-geometry"),
        QStringLiteral("-name"),       QStringLiteral("-title"),              QStringLiteral("-visual")};
    return s;
}
const QSet<QString>& opcoesQtSemValor() {
    static const QSet<QString> s = {QStringLiteral("-reverse"), QStringLiteral("-nograb"), QStringLiteral("-dograb"),
                                    QStringLiteral("-sync"), QStringLiteral("-widgetcount")};
    return s;
}

}  // namespace

// Help wins over the other actions, while between --version and --verificar-banco the first one
// given stays. An error returns at once and beats them all: "--version --help" gives Ajuda, but
// "--help --xyz" gives Erro.
LinhaComando lerLinhaComando(const QStringList& args) {
    LinhaComando r;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--version")) {
            if (r.acao == LinhaComando::Acao::Executar) r.acao = LinhaComando::Acao::Versao;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            r.acao = LinhaComando::Acao::Ajuda;
        } else if (a == QLatin1String("--verificar-banco")) {
            if (r.acao == LinhaComando::Acao::Executar) r.acao = LinhaComando::Acao::VerificarBanco;
        } else if (opcoesQtSemValor().contains(a)) {
        } else if (opcoesQtComValor().contains(a)) {
            // Steps over the value without looking at it, so in "-style --help" the second word is
            // a style name and not a request for help. With "-platform" as the last argument there
            // is nothing to step over, which is an error.
            if (++i >= args.size()) return {LinhaComando::Acao::Erro, QStringLiteral("a opção %1 precisa de um valor").arg(a)};
        } else {
            return {LinhaComando::Acao::Erro,
                    a.startsWith(QLatin1Char('-')) ? QStringLiteral("opção desconhecida: %1").arg(a)
                                                   : QStringLiteral("argumento inesperado: %1").arg(a)};
        }
    }
    return r;
}

QString textoAjuda(const QString& programa) {
    return QStringLiteral(
               "Uso: %1 [opções]\n"
               "Ajuste de estoque dos produtos da loja no banco de dados compartilhado.\n"
               "\n"
               "Opções:\n"
               "  -h, --help     mostra esta ajuda e sai\n"
               "  --version      mostra a versão do programa e sai\n"
               "  --verificar-banco\n"
               "                 confere se o programa pode trabalhar no banco de dados da\n"
               "                 conexão desta estação (tabelas, colunas, procedimento,\n"
               "                 permissões, colação, índices), sem alterar nada, e sai;\n"
               "                 termina com 1 quando não pode\n"
               "\n"
               "As opções do Qt (-platform, -style, -reverse...) também são aceitas.\n"
               "A conexão fica em ConfSQL.ini e as configurações da estação em Vostrel.ini,\n"
               "na pasta do programa.\n")
        .arg(programa);
}

QString semSegredos(const QString& texto) {
    // A value is either a whole {...} group, which may contain semicolons, or everything up to the
    // next semicolon or line end. "PWD={a;b};Port=1433" becomes "PWD=***;Port=***".
    static const QRegularExpression chave(
        QStringLiteral(R"(\b(Provider|Driver|DSN|Server|Data Source|Initial Catalog|Database|User ID|UID|Password|PWD|)"
                       R"(Trusted_Connection|Port|Address|Addr)\s*=\s*(\{[^}]*\}|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString t = texto;
    // The key keeps the spelling it had in the text, while blanks around the equals sign are
    // dropped: "User ID = x" becomes "User ID=***".
    t.replace(chave, QStringLiteral("\\1=***"));
    return t;
}

namespace {

// The journal's stream is standard error's own file when JOURNAL_STREAM
// ("<device>:<inode>") names it.
bool erroPadraoNoJournal() {
    const QByteArray v = qgetenv("JOURNAL_STREAM");
    const int dois = v.indexOf(':');
    // Covers both an unset variable, where indexOf gives -1, and a text with nothing before the
    // colon.
    if (dois <= 0) return false;
    struct stat st {};
    if (fstat(2, &st) != 0) return false;
    // The variable is inherited by child processes, so its presence alone proves nothing. With
    // standard error redirected to a file, the device or inode differs and the plain format is
    // used.
    return v.left(dois).toULongLong() == static_cast<unsigned long long>(st.st_dev) &&
           v.mid(dois + 1).toULongLong() == static_cast<unsigned long long>(st.st_ino);
}

bool journal = false;

void registrar(QtMsgType tipo, const QMessageLogContext&, const QString& mensagem) {
    // The numbers are syslog priorities, where lower is more severe. The starting values serve
    // QtInfoMsg, whose case changes nothing.
    int prioridade = 6;
    const char* nivel = "info";
    switch (tipo) {
        case QtDebugMsg:
            prioridade = 7;
            nivel = "depuração";
            break;
        case QtInfoMsg:
            break;
        case QtWarningMsg:
            prioridade = 4;
            nivel = "aviso";
            break;
        case QtCriticalMsg:
            prioridade = 3;
            nivel = "erro";
            break;
        case QtFatalMsg:
            prioridade = 2;
            nivel = "fatal";
            break;
    }
    // Masking comes before the line breaks are flattened, because a line break ends a value. In
    // the other order, a masked value would swallow the following lines up to the next semicolon.
    const QByteArray texto = semSegredos(mensagem).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
    // A warning is written as "<4>text" for the journal and as "Brelmok: aviso: text" otherwise.
    if (journal)
        std::fprintf(stderr, "<%d>%s\n", prioridade, texto.constData());
    else
        std::fprintf(stderr, "%s: %s: %s\n", kTituloAplicacao, nivel, texto.constData());
    // Qt aborts the program after a fatal message's handler returns, so the line has to be out by
    // then.
    std::fflush(stderr);
}

}  // namespace

void instalarRegistro() {
    // Set before the handler is installed, so the first message registrar receives already uses
    // the right format.
    journal = erroPadraoNoJournal();
    qInstallMessageHandler(registrar);
}

}  // namespace brelmok::app
