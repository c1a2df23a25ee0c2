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

enum class Resultado { Nada, Inserida, OutroPublicou, Reenviada, Baixada, BaixaRecusada, Desligada };

class VerificacaoAtualizacao {
public:
    struct Ganchos {
        std::function<void()> mostraAtualizado;       // MostraAtualizado, on the main thread, waited for
        std::function<void()> mostraErroAtualizacao;  // MostraErroAtualizacao, likewise
        std::function<void(const QString&)> log;      // one line of the program's log
        // The downloaded bytes put at the executable's path; throws on failure.
        std::function<void(const QString& caminho, const QByteArray& dsBinary)> instalar;
        // The signature file's contents to publish with the executable (empty: unsigned).
        std::function<QByteArray(const QString& caminho, const QByteArray& executavel)> assinaturaPublicada;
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
    // Downloads and installs; a refused or failed download shows the failure
    // message and returns BaixaRecusada, never throws for it.
    Resultado BaixaPrograma(const QString& executavel);
    // The whole decision. Errors other than a failed download are thrown for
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
