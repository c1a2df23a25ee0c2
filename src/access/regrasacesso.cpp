/*
 * Answers the database questions of login and password change, and rates and wipes password texts.
 * The database routines compare the encoded password inside the SQL, so a wrong password shows up
 * as no row found. For option 621, carregarPermissoes has to fill the table first, because
 * provisionarOpcao621 reads the user's rights from it. A password change asks senhaAtualConfere
 * before gravarNovaSenha.
 */
#include "regrasacesso.h"

#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "db/consulta.h"
#include "db/transacao.h"

namespace brelmok::access {

namespace {

// The parameter names are passed in because the statements spell them differently, down to
// dsSenhaAntiga in the updates. Callers set the SQL first, as these names belong to its text.
void usuarioESenha(db::Consulta& q, const char* nomeUsuario, const QString& usuario, const char* nomeSenha,
                   const QString& senha) {
    q.parametro(QString::fromLatin1(nomeUsuario)).setTexto(usuario);
    q.parametro(QString::fromLatin1(nomeSenha)).setTexto(senha);
}

}  // namespace

bool credenciaisConferem(db::Conexao& conexao, const QString& usuario, const QString& senhaCodificada) {
    db::Consulta q(conexao);
    q.setSql(QString::fromLatin1(sql::kSenhaComPermissao));
    usuarioESenha(q, "DSNOME", usuario, "DSSENHA", senhaCodificada);
    q.abrir();
    const bool achou = !q.eof();
    q.fechar();
    return achou;
}

int carregarPermissoes(db::Conexao& conexao, const QString& usuario, const QString& senhaCodificada,
                       common::TabelaPermissoes& permissoes) {
    db::Consulta q(conexao);
    q.setSql(QString::fromLatin1(sql::kPermissoesDoUsuario));
    usuarioESenha(q, "DSNOME", usuario, "DSSENHA", senhaCodificada);
    // The query is handed over with its parameters set but not opened here.
    const int n = permissoes.preencher(q);
    q.fechar();
    return n;
}

bool provisionarOpcao621(db::Conexao& conexao, const common::TabelaPermissoes& permissoes, const QString& usuario,
                         const QString& senhaCodificada, bool computadorExcluido) {
    if (usuario.toUpper() == QLatin1String("ADM") || computadorExcluido) return false;
    // This reads the table in memory, not the database, so the table must already hold this same
    // user's rights.
    if (!permissoes.concede(QStringLiteral("25"), QStringLiteral("0"))) return false;

    db::Transacao transacao(conexao);
    db::Consulta autorizar(conexao);  // ADOQryAutorizar
    autorizar.setSql(QString::fromLatin1(sql::kIncluiOpcao621));
    usuarioESenha(autorizar, "dsNome", usuario, "dsSenha", senhaCodificada);
    // When the row already exists, the insert's "not exists" selects nothing, the count is 0 and
    // the result is false.
    const int incluidas = autorizar.executar();
    transacao.confirmar();
    return incluidas != 0;
}

bool senhaAtualConfere(db::Conexao& conexao, const QString& usuario, const QString& senhaAtualCodificada) {
    db::Consulta q(conexao);
    q.setSql(QString::fromLatin1(sql::kConfereSenhaAtual));
    usuarioESenha(q, "DSNOME", usuario, "DSSENHA", senhaAtualCodificada);
    q.abrir();
    const bool achou = !q.eof();
    q.fechar();
    return achou;
}

void gravarNovaSenha(db::Conexao& conexao, const QString& usuario, const QString& senhaAtualCodificada,
                     const QString& senhaNovaCodificada) {
    db::Transacao transacao(conexao);
    db::Consulta q(conexao);
    // Both statements take the same three parameters, so one loop binds them. A wrong current
    // password matches no row, and the row counts are not reported.
    for (const char* texto : {sql::kTrocaSenha, sql::kTrocaSenhaPermissoes}) {
        q.setSql(QString::fromLatin1(texto));
        q.parametro(QStringLiteral("dsNovaSenha")).setTexto(senhaNovaCodificada);
        usuarioESenha(q, "dsNome", usuario, "dsSenhaAntiga", senhaAtualCodificada);
        q.executar();
    }
    transacao.confirmar();
}

// Length is judged before mixture: "abc1" has four characters and is Fraca. "abcde" and "12345"
// are Media, while "abc12", with 2 digits in 5 characters, is Forte.
ForcaSenha avaliarForcaSenha(const QString& senha) {
    if (senha.isEmpty()) return ForcaSenha::Nenhuma;
    if (senha.size() < 5) return ForcaSenha::Fraca;
    const qsizetype digitos = common::SomenteNumeros(senha).size();
    const bool misturada = digitos > 0 && digitos < senha.size();
    return misturada ? ForcaSenha::Forte : ForcaSenha::Media;
}

QString palavraForca(ForcaSenha forca) {
    switch (forca) {
        case ForcaSenha::Fraca:
            return QStringLiteral("Fraca");
        case ForcaSenha::Media:
            return QStringLiteral("Média");
        case ForcaSenha::Forte:
            return QStringLiteral("Forte");
        case ForcaSenha::Nenhuma:
            break;
    }
    return {};
}

void apagarTexto(QString& texto) {
    if (texto.isDetached() && !texto.isEmpty()) {
        // constData() does not detach; the buffer is ours alone here.
        QChar* p = const_cast<QChar*>(texto.constData());
        // Writing through volatile keeps the compiler from dropping the zeros as useless stores
        // just before the text is cleared.
        volatile char16_t* v = reinterpret_cast<volatile char16_t*>(p);
        for (qsizetype i = 0; i < texto.size(); ++i) v[i] = 0;
    }
    texto.clear();
}

}  // namespace brelmok::access
