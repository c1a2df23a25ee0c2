#include "procedimento.h"

#include "conexao.h"
#include "erro.h"
#include "semacento.h"

namespace brelmok::db {

namespace {
QString semVersao(const QString& nome) {
    const int p = int(nome.indexOf(QLatin1Char(';')));
    return (p < 0 ? nome : nome.left(p)).trimmed();
}
QString semArroba(const QString& nome) { return nome.startsWith(QLatin1Char('@')) ? nome.mid(1) : nome; }
}  // namespace

Procedimento::Procedimento(Conexao& c, const QString& nome) : nome_(semVersao(nome)), consulta_(c) {
    nomes_ = parametrosProcedimento(nome_);
    if (nomes_.isEmpty())
        throw ErroBanco(QStringLiteral("procedimento"), QStringLiteral("Procedimento '%1' desconhecido.").arg(nome_));
    chamada_ = chamadaSqlServer(nome_);
    if (c.ehSqlite()) {
        consulta_.setSql(corpoProcedimentoSqlite(nome_, c.semAcento() ? kColacaoSemAcento : QString()));
        // With the flag off, abrir() itself passes the EXEC text to observarComando before
        // opening.
        consulta_.observada_ = false;
    } else {
        consulta_.setSql(chamada_);
    }
    // Every parameter may be NULL: start them so.
    for (const QString& n : nomes_)
        if (consulta_.temParametro(n)) consulta_.parametro(n).setNulo();
}

QString Procedimento::chamadaSqlServer(const QString& nome) {
    QStringList args;
    for (const QString& n : parametrosProcedimento(semVersao(nome))) args << QStringLiteral("@%1 = :%1").arg(n);
    return QStringLiteral("EXEC %1 %2").arg(semVersao(nome), args.join(QStringLiteral(", ")));
}

Parametro& Procedimento::parametro(const QString& nome) {
    const QString n = semArroba(nome);
    if (!consulta_.temParametro(n)) {
        for (const QString& conhecido : nomes_)
            if (conhecido.compare(n, Qt::CaseInsensitive) == 0) {
                // The stand-in may not use every parameter; a value for it is harmless.
                static thread_local Parametro descartavel{QString()};
                // One object per thread serves all such names, so it is reset here to shed the
                // previous value; the returned reference is good only until the next such call.
                descartavel = Parametro(conhecido);
                return descartavel;
            }
    }
    return consulta_.parametro(n);
}

void Procedimento::abrir() {
    if (!consulta_.observada_) observarComando(chamada_);
    consulta_.abrir();
}

}  // namespace brelmok::db
