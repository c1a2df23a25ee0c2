#include "erro.h"

#include "stringconexao.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace brelmok::db {

ErroBanco::ErroBanco(QString operacao, QString textoServidor, QString codigoNativo)
    : std::runtime_error(textoServidor.toStdString()),
      operacao_(std::move(operacao)),
      texto_(std::move(textoServidor)),
      codigo_(std::move(codigoNativo)) {}

namespace {
// A driver may join several diagnostics' codes in one text.
QStringList codigos(const QString& codigo) {
    static const QRegularExpression separador(QStringLiteral("[^0-9A-Za-z]+"));
    return codigo.split(separador, Qt::SkipEmptyParts);
}
}  // namespace

bool ErroBanco::transitoria() const {
    for (const QString& parte : codigos(codigo_)) {
        const int n = parte.toInt();
        if (n == 1205 || n == 1222) return true;
        if (n < 1024 && ((n & 0xff) == 5 || (n & 0xff) == 6)) return true;  // SQLITE_BUSY, SQLITE_LOCKED and their extended codes
    }
    return false;
}

bool ErroBanco::conexaoPerdida() const {
    // SQLSTATE class 08 (connection exception) and FreeTDS's own numbers for a
    // dead link: read or write failed, unexpected end, a dead process.
    for (const QString& parte : codigos(codigo_)) {
        if (parte.startsWith(QLatin1String("08")) && parte.size() == 5) return true;
        const int n = parte.toInt();
        if (n == 20004 || n == 20006 || n == 20017 || n == 20047) return true;
    }
    return texto_.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive);
}

namespace {

const QString kMascara = QStringLiteral("***");

// "Password=", "PWD =", and keys that end so ("Database Password="); blanks
// after "=" belong to the key, a line break does not.
const QRegularExpression& chaveSenha() {
    static const QRegularExpression re(QStringLiteral("(?:password|pwd)\\s*=[ \\t]*"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool parteDePalavra(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// End of the value that starts at i. Braces (ODBC, "}}" inside) and quotes
// (ADO) close themselves; a known password ends where it ends, if a word does
// not go on after it; anything else runs to ";" or the line end, since what
// it is cannot be told.
qsizetype fimDoValor(const QString& t, qsizetype i, const QStringList& senhas) {
    const qsizetype n = t.size();
    if (i >= n) return i;
    const QChar c = t.at(i);
    if (c == u'{') {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (t.at(j) != u'}') continue;
            if (j + 1 < n && t.at(j + 1) == u'}') {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    if (c == u'"' || c == u'\'') {
        const qsizetype fecha = t.indexOf(c, i + 1);
        return fecha < 0 ? n : fecha + 1;
    }
    for (const QString& s : senhas) {  // longest first
        const qsizetype fim = i + s.size();
        if (QStringView(t).mid(i).startsWith(s) && (fim == n || !parteDePalavra(t.at(fim)))) return fim;
    }
    qsizetype fim = i;
    while (fim < n && t.at(fim) != u';' && t.at(fim) != u'\r' && t.at(fim) != u'\n') ++fim;
    return fim;
}

QString mascararValores(const QString& t, const QStringList& senhas) {
    QString r;
    qsizetype copiado = 0;
    auto it = chaveSenha().globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < copiado) continue;  // inside a value already masked
        const qsizetype inicio = m.capturedEnd();
        const qsizetype fim = fimDoValor(t, inicio, senhas);
        if (fim == inicio) continue;  // an empty value hides nothing
        r += QStringView(t).mid(copiado, inicio - copiado);
        r += kMascara;
        copiado = fim;
    }
    if (copiado == 0) return t;
    r += QStringView(t).mid(copiado);
    return r;
}

QStringList senhasDaString(const QString& stringConexao) {
    QStringList senhas;
    const StringConexao sc(stringConexao);
    for (const char* k : {"Password", "Pwd"}) senhas << sc.valor(QString::fromLatin1(k));
    // A value that swallowed a password key: "Data Source=x.db Password=ab".
    auto it = chaveSenha().globalMatch(stringConexao);
    while (it.hasNext()) {
        const qsizetype inicio = it.next().capturedEnd();
        qsizetype fim = stringConexao.indexOf(QLatin1Char(';'), inicio);
        if (fim < 0) fim = stringConexao.size();
        const QString v = stringConexao.mid(inicio, fim - inicio).trimmed();
        // A quoted value is the parser's to read: cut at ";" it would be a fragment.
        if (!v.startsWith(u'"') && !v.startsWith(u'\'')) senhas << v;
    }
    senhas.removeAll(QString());
    senhas.removeDuplicates();
    std::sort(senhas.begin(), senhas.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return senhas;
}

}  // namespace

QString ocultarSegredos(const QString& texto, const QString& stringConexao) {
    QString r = texto;
    if (!stringConexao.isEmpty()) r.replace(stringConexao, kMascara);
    const QStringList senhas = senhasDaString(stringConexao);
    r = mascararValores(r, senhas);
    for (const QString& s : senhas)
        if (s.size() >= kTamanhoSenhaEmQualquerLugar) r.replace(s, kMascara);
    return r;
}

}  // namespace brelmok::db
