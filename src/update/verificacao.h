#pragma once
// One update check against the database: the stored version of this program
// compared with the running one; the program's row inserted, replaced or its
// executable downloaded and put in place.
//
// Runs on the update worker's thread, on the worker's own connection; the
// messages and the log reach the user-interface thread through the callbacks.

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace brelmok::db {
class Conexao;
class Consulta;
}  // namespace brelmok::db

namespace brelmok::atualizacao {

// The program's system code found by the known titles inside the
// application's title (the first found wins); 0 when none is there.
int CodigoDoSistema(const QString& tituloAplicacao);
// The file-name part of a system code; empty for an unknown code.
QString NomeDoSistema(int codigo);

// The four whole numbers of a version text ("2.0.2.90"); throws
// std::runtime_error when a part is missing or is not a whole number.
struct Versao {
    int partes[4] = {0, 0, 0, 0};
    static Versao ler(const QString& texto);
};

// 1 when 'armazenada' is newer than 'atual', 0 when older, 2 when equal.
int ComparaVersao(const QString& armazenada, const QString& atual);

enum class Resultado { Nada, Inserida, OutroPublicou, Reenviada, NaoPublicada, Baixada, BaixaRecusada, Desligada };

// A download refused: 'motivo' is the short line the failure message shows
// (no path, no secret); what() is the whole story for the log.
class RecusaAtualizacao : public std::runtime_error {
public:
    RecusaAtualizacao(QString motivo, const QString& detalhe)
        : std::runtime_error(detalhe.toStdString()), motivo_(std::move(motivo)) {}
    const QString& motivo() const { return motivo_; }

private:
    QString motivo_;
};

// This workstation's build may not be published (no signature that checks).
class NaoPublicavel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest dsBinary a download reads: anything bigger is refused before a
// byte of it is fetched.
inline constexpr qint64 kLimiteAtualizacaoPadrao = qint64(256) << 20;

class VerificacaoAtualizacao {
public:
    struct Ganchos {
        std::function<void()> mostraAtualizado;       // MostraAtualizado, on the main thread, waited for
        // MostraErroAtualizacao, likewise, with the reason under its text.
        std::function<void(const QString& motivo)> mostraErroAtualizacao;
        std::function<void(const QString&)> log;      // one line of the program's log
        // The downloaded bytes, stored under 'versaoBanco', checked and put at
        // the executable's path; throws (RecusaAtualizacao with its reason) on failure.
        std::function<void(const QString& caminho, const QByteArray& dsBinary, const QString& versaoBanco)> instalar;
        // What is published for the executable: its bytes with their signature;
        // throws NaoPublicavel when there is none that checks.
        std::function<QByteArray(const QString& caminho, const QByteArray& executavel)> conteudoPublicado;
        qint64 limiteBytes = kLimiteAtualizacaoPadrao;
    };

    // conexao: the worker's ConexaoThread, open; adoThread a query on it.
    VerificacaoAtualizacao(db::Conexao& conexao, db::Consulta& adoThread, int codigoSistema, QString nrVersao,
                           Ganchos ganchos);

    QString VersaoNoBanco();      // "" when the program has no row
    bool AtualizacaoLiberada();   // Flag > 0
    // Inserts the program's row; false when another workstation's row came
    // first (nothing written). Throws on failure.
    bool EnviaPrograma(const QString& executavel);
    void ReenviaPrograma(const QString& executavel);  // throws
    // Downloads and installs the row stored under 'versaoBanco'; a refused or
    // failed download shows the failure message with its reason and returns
    // BaixaRecusada, never throws for it. A row over the size limit is refused
    // before it is read.
    Resultado BaixaPrograma(const QString& executavel, const QString& versaoBanco);
    // The whole decision. A build that may not be published is logged and
    // gives NaoPublicada. Errors other than a failed download are thrown for
    // the worker, which then stops checking for the run.
    Resultado VerificaAtualizacao(const QString& executavel);

private:
    QByteArray conteudoPublicado(const QString& executavel) const;

    db::Conexao& conexao_;
    db::Consulta& adoThread_;
    int codigo_;
    QString nrVersao_;
    Ganchos g_;
};

}  // namespace brelmok::atualizacao
