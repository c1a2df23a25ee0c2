/*
 * Checks a second user's name and password in two queries that share the trimmed name and the
 * encoded password. The first finds the person in Senha; that person is compared with whoever
 * posts the adjustment; the second looks for the option among the Permissao rows. The result is
 * filled in step by step, and an early return is a refusal.
 */
#include "adjust/aprovacao.h"

#include "common/funcoespadrao.h"
#include "db/conexao.h"
#include "db/consulta.h"

namespace brelmok::adjust {

namespace {
// Committed rows only: a right being revoked is not read half-way.
const QString kSenhaAprovador =
    QStringLiteral("Select cdPessoa From Senha Where dsNome = :DSNOME and dsSenha = :DSSENHA");
const QString kDireitosAprovador =
    QStringLiteral("Select nrTag, dsAlterar From Permissao Where dsNome = :DSNOME and dsSenha = :DSSENHA");
}  // namespace

QString ConferenciaAprovacao::mensagem() const {
    switch (resposta) {
        case Resposta::Aprovado:
            return {};
        case Resposta::SenhaIncorreta:
            return QStringLiteral("Usuário ou senha do aprovador incorretos.");
        case Resposta::SemDireito:
            return QStringLiteral("Este usuário não tem o direito de aprovar ajustes (opção 611, Alterar).");
        case Resposta::ProprioOperador:
            return QStringLiteral("Quem lança o ajuste não pode aprová-lo: chame outro usuário.");
    }
    // Reached only by a value outside the enum; the switch has no default, so a new answer needs
    // its own case above.
    return {};
}

ConferenciaAprovacao conferirAprovador(db::Conexao& conexao, const QString& usuario, const QString& senha, int baseSenha,
                                       qint64 operador, const QString& usuarioLogado) {
    using R = ConferenciaAprovacao::Resposta;
    // Starts as SenhaIncorreta, so a blank name, an unknown user and a wrong password all give the
    // same answer.
    ConferenciaAprovacao c;
    const QString nome = usuario.trimmed();
    if (nome.isEmpty()) return c;
    QString codificada = common::CodificaSenha(senha, QStringLiteral("C"), baseSenha);
    db::Consulta q(conexao);
    q.setSql(kSenhaAprovador);
    q.parametro(QStringLiteral("DSNOME")).setTexto(nome);
    q.parametro(QStringLiteral("DSSENHA")).setTexto(codificada);
    q.abrir();
    if (q.eof()) return c;
    const qint64 cdPessoa = q.campo(QStringLiteral("cdPessoa")).texto().trimmed().toLongLong();
    q.fechar();
    // Tested after the password, so a poster who mistypes it is told SenhaIncorreta. An operador
    // of 0 skips the comparison by person; the login name, compared without regard to case, still
    // decides.
    if ((operador != 0 && cdPessoa == operador) || nome.compare(usuarioLogado.trimmed(), Qt::CaseInsensitive) == 0) {
        c.resposta = R::ProprioOperador;
        return c;
    }
    // The rights are those of the rows that carry this password, as the
    // login reads them; granted only by exactly "X".
    q.setSql(kDireitosAprovador);
    q.parametro(QStringLiteral("DSNOME")).setTexto(nome);
    q.parametro(QStringLiteral("DSSENHA")).setTexto(codificada);
    q.abrir();
    bool direito = false;
    // One granting row is enough and ends the loop. The tag is trimmed before comparing, dsAlterar
    // is not.
    for (; !q.eof() && !direito; q.proximo())
        direito = q.campo(QStringLiteral("nrTag")).texto().trimmed() == QLatin1String(kOpcaoAprovacao) &&
                  q.campo(QStringLiteral("dsAlterar")).texto() == QLatin1String("X");
    q.fechar();
    codificada.fill(QLatin1Char(' '));
    if (!direito) {
        c.resposta = R::SemDireito;
        return c;
    }
    // The only path that fills aprovador; in a refusal it keeps its defaults.
    c.resposta = R::Aprovado;
    c.aprovador = {nome, cdPessoa};
    return c;
}

}  // namespace brelmok::adjust
