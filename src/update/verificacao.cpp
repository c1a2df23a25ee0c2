/*
 * Compares the version stored in the program's ProgramasVostrel row with the running one and, from
 * the result, publishes this executable or installs the stored one. VerificaAtualizacao drives it:
 * VersaoNoBanco comes first, an empty answer leads to EnviaPrograma, and otherwise
 * AtualizacaoLiberada must agree before ComparaVersao picks BaixaPrograma or ReenviaPrograma. Both
 * publishing paths obtain their bytes from conteudoPublicado before they write to the database.
 * Reads use queries local to the method, while the writes share adoThread_ and close it when done.
 * Checking, installing and messages are left to the callbacks in Ganchos.
 */
#include "update/verificacao.h"

#include <QFile>
#include <stdexcept>

#include "common/texto.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/transacao.h"

namespace brelmok::atualizacao {

namespace {

// Titles looked for in the application's title, in this order.
struct Programa {
    const char* titulo;
    int codigo;
    const char* nome;
};
// CodigoDoSistema stops at the first match, so a title that contains another one must stand before
// it here.
const Programa kProgramas[] = {{"Brelmok", 6, "Brelmok"}};

QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1: %2").arg(caminho, f.errorString()).toStdString());
    return f.readAll();
}

}  // namespace

int CodigoDoSistema(const QString& tituloAplicacao) {
    // A case-sensitive substring match: "Brelmok - Caixa" gives 6, "BRELMOK" gives 0.
    for (const Programa& p : kProgramas)
        if (tituloAplicacao.contains(QLatin1String(p.titulo))) return p.codigo;
    return 0;
}

QString NomeDoSistema(int codigo) {
    for (const Programa& p : kProgramas)
        if (p.codigo == codigo) return QString::fromLatin1(p.nome);
    return {};
}

Versao Versao::ler(const QString& texto) {
    Versao v;
    for (int i = 0; i < 4; ++i) {
        const QString campo = common::ExtraiCampo(texto, QStringLiteral("."), i + 1);
        bool ok = false;
        v.partes[i] = campo.toInt(&ok);
        if (campo.isEmpty() || !ok)
            throw std::runtime_error(QStringLiteral("Versão \"%1\" inválida.").arg(texto).toStdString());
    }
    return v;
}

int ComparaVersao(const QString& armazenada, const QString& atual) {
    const Versao a = Versao::ler(armazenada), r = Versao::ler(atual);
    for (int i = 0; i < 4; ++i)
        if (a.partes[i] != r.partes[i]) return a.partes[i] > r.partes[i] ? 1 : 0;
    return 2;
}

// Both references are kept, not owned, so the connection and the query must outlive this object.
// adoThread has to run on conexao, or the insert in EnviaPrograma would fall outside its
// transaction.
VerificacaoAtualizacao::VerificacaoAtualizacao(db::Conexao& conexao, db::Consulta& adoThread, int codigoSistema,
                                               QString nrVersao, Ganchos ganchos)
    : conexao_(conexao), adoThread_(adoThread), codigo_(codigoSistema), nrVersao_(std::move(nrVersao)), g_(std::move(ganchos)) {}

// isnull turns a null nrVersao into 0, so such a row is not mistaken for a missing one, which
// VerificaAtualizacao answers with an insert.
QString VerificacaoAtualizacao::VersaoNoBanco() {
    db::Consulta q(conexao_);
    q.setTempoLimite(0);
    q.setSql(QStringLiteral(
        "select isnull(nrVersao,0) as versao from ProgramasVostrel WITH(NOLOCK) Where cdSistema = :cdSistema"));
    q.parametro(QStringLiteral("cdSistema")).setInteiro(codigo_);
    q.abrir();
    return q.vazia() ? QString() : q.campo(QStringLiteral("versao")).texto();
}

bool VerificacaoAtualizacao::AtualizacaoLiberada() {
    db::Consulta q(conexao_);
    q.setSql(QStringLiteral("select isnull(Flag,0) as nrFlag from ProgramasVostrel WITH(NOLOCK) Where cdSistema = ") +
             QString::number(codigo_));
    q.abrir();
    // A null Flag reads as 0, and a row that has gone since VersaoNoBanco counts as switched off
    // too.
    return !q.vazia() && q.campo(QStringLiteral("nrFlag")).inteiro() > 0;
}

QByteArray VerificacaoAtualizacao::conteudoPublicado(const QString& executavel) const {
    const QByteArray bytes = lerArquivo(executavel);
    // Without the callback nothing can be published; this exception type makes VerificaAtualizacao
    // end in NaoPublicada instead of passing an error to its caller.
    if (!g_.conteudoPublicado) throw NaoPublicavel("nenhuma assinatura para publicar");
    return g_.conteudoPublicado(executavel, bytes);
}

bool VerificacaoAtualizacao::EnviaPrograma(const QString& executavel) {
    // Built before the transaction opens, so no lock is held while the file is read, and a refusal
    // to publish leaves nothing begun.
    const QByteArray conteudo = conteudoPublicado(executavel);
    // Read again under a lock inside the insert's transaction: two
    // workstations publishing at once leave one row.
    db::Transacao t(conexao_);
    db::Consulta existe(conexao_);
    // HoldLock keeps the range locked until the transaction ends even when no row matches. A
    // second workstation therefore waits here, then counts 1 and gives up.
    existe.setSql(QStringLiteral(
        "select count(*) as n from ProgramasVostrel With (UpdLock, HoldLock) Where cdSistema = :cdSistema"));
    existe.parametro(QStringLiteral("cdSistema")).setInteiro(codigo_);
    existe.abrir();
    if (existe.campo(QStringLiteral("n")).inteiro() > 0) return false;  // someone else published
    // There is no column list, so the values must follow the table's column order.
    adoThread_.setSql(QStringLiteral("INSERT INTO ProgramasVostrel VALUES(:cdSistema,:nrVersao,:dsBinary,1)"));
    adoThread_.parametro(QStringLiteral("cdSistema")).setInteiro(codigo_);
    adoThread_.parametro(QStringLiteral("nrVersao")).setTexto(nrVersao_);
    adoThread_.parametro(QStringLiteral("dsBinary")).setBytes(conteudo);
    adoThread_.executar();
    adoThread_.fechar();
    t.confirmar();
    return true;
}

void VerificacaoAtualizacao::ReenviaPrograma(const QString& executavel) {
    const QByteArray conteudo = conteudoPublicado(executavel);
    // Flag is not in the SET list, so a new version leaves the switch as it was.
    adoThread_.setSql(QStringLiteral(
        "UPDATE ProgramasVostrel SET nrVersao = :nrVersao,dsBinary = :dsBinary WHERE cdSistema = :cdSistema"));
    adoThread_.parametro(QStringLiteral("nrVersao")).setTexto(nrVersao_);
    adoThread_.parametro(QStringLiteral("dsBinary")).setBytes(conteudo);
    adoThread_.parametro(QStringLiteral("cdSistema")).setInteiro(codigo_);
    adoThread_.executar();
    adoThread_.fechar();
}

Resultado VerificacaoAtualizacao::BaixaPrograma(const QString& executavel, const QString& versaoBanco) {
    // The shared way out for refusals: the full detail goes to the log, the short reason to the
    // user. Either callback may be unset.
    const auto recusar = [&](const QString& motivo, const QString& detalhe) {
        if (g_.log) g_.log(QStringLiteral("Atualização recusada: ") + detalhe);
        if (g_.mostraErroAtualizacao) g_.mostraErroAtualizacao(motivo);
        return Resultado::BaixaRecusada;
    };
    // The size first: a row too big for the limit is never read.
    db::Consulta tamanho(conexao_);
    tamanho.setTempoLimite(0);
    tamanho.setSql(QStringLiteral("select datalength(dsBinary) as n from ProgramasVostrel WITH(NOLOCK) Where cdSistema = :cdSistema"));
    tamanho.parametro(QStringLiteral("cdSistema")).setInteiro(codigo_);
    tamanho.abrir();
    // A missing row or a null dsBinary counts as 0 and passes the limit; what to do with empty
    // bytes is left to instalar.
    const qint64 n = tamanho.vazia() || tamanho.campo(QStringLiteral("n")).nulo() ? 0 : tamanho.campo(QStringLiteral("n")).inteiro();
    tamanho.fechar();
    // The limit itself is still accepted: with the default of 256 << 20, 268435456 bytes pass and
    // one more is refused.
    if (n > g_.limiteBytes)
        return recusar(QStringLiteral("Arquivo grande demais."),
                       QStringLiteral("dsBinary tem %1 bytes, acima do limite de %2").arg(n).arg(g_.limiteBytes));

    db::Consulta q(conexao_);
    q.setTempoLimite(0);
    q.setSql(QStringLiteral("select dsBinary from ProgramasVostrel WITH(NOLOCK) Where cdSistema = ") +
             QString::number(codigo_));
    q.abrir();
    QByteArray bytes = q.vazia() ? QByteArray() : q.campo(QStringLiteral("dsBinary")).bytes();
    q.fechar();
    // Replaced between the two reads: the limit still holds.
    if (bytes.size() > g_.limiteBytes)
        return recusar(QStringLiteral("Arquivo grande demais."),
                       QStringLiteral("dsBinary tem %1 bytes, acima do limite de %2").arg(bytes.size()).arg(g_.limiteBytes));
    try {
        // Thrown inside the try so that a missing installer is logged and shown like other
        // refusals.
        if (!g_.instalar) throw RecusaAtualizacao(QStringLiteral("Atualização desligada."), QStringLiteral("sem instalação"));
        g_.instalar(executavel, bytes, versaoBanco);
    } catch (const RecusaAtualizacao& e) {
        // This handler must precede the std::exception one, which would also catch
        // RecusaAtualizacao and replace its reason with the general text.
        return recusar(e.motivo(), QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        return recusar(QStringLiteral("Não foi possível gravar o novo executável."), QString::fromStdString(e.what()));
    }
    // Outside the try: the executable is already in place, so an error from this callback must not
    // be reported as a failed installation.
    if (g_.mostraAtualizado) g_.mostraAtualizado();
    return Resultado::Baixada;
}

Resultado VerificacaoAtualizacao::VerificaAtualizacao(const QString& executavel) {
    try {
        const QString armazenada = VersaoNoBanco();
        // Tested before the flag, since without a row there is no flag to read.
        if (armazenada.isEmpty()) {
            return EnviaPrograma(executavel) ? Resultado::Inserida : Resultado::OutroPublicou;
        }
        if (!AtualizacaoLiberada()) return Resultado::Desligada;
        switch (ComparaVersao(armazenada, nrVersao_)) {
            case 1: return BaixaPrograma(executavel, armazenada);
            case 0: ReenviaPrograma(executavel); return Resultado::Reenviada;
            default: return Resultado::Nada;
        }
    } catch (const NaoPublicavel& e) {
        // Nothing written; downloads still come.
        if (g_.log) g_.log(QStringLiteral("Atualização: esta versão não foi publicada: ") + QString::fromStdString(e.what()));
        return Resultado::NaoPublicada;
    }
}

}  // namespace brelmok::atualizacao
