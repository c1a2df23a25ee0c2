#include "conexaoconfig.h"

#include "cifra.h"
#include "common/ini.h"
#include "db/conexao.h"
#include "platform/plataforma.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <stdexcept>

namespace brelmok::app {

namespace {

const QString kSecao = QStringLiteral("BD");
const QString kChave = QStringLiteral("Path");

QString lerCifrado(const QString& arquivo) {
    // An existing file we cannot read is an error to tell, not an empty
    // setting (ArquivoIni::ler would answer the default).
    if (!QFileInfo(arquivo).isFile()) throw std::runtime_error("ConfSQL.ini não é um arquivo");
    const common::ArquivoIni ini(arquivo);  // throws when unreadable
    return ini.valor(kSecao, kChave);
}

// Deciphered again before it is stored: a string that would come back changed
// would fail every later start, so it is refused instead.
QString cifrarParaGravar(const QString& stringConexao, const QString& chave) {
    const QString cifrado = criptografar(QStringLiteral("C"), stringConexao, chave);
    if (criptografar(QStringLiteral("D"), cifrado, chave) != stringConexao)
        throw ErroCifra("a string de conexão não volta igual da cifra");
    return cifrado;
}

}  // namespace

QString arquivoConfSql(const QString& pasta) { return QDir(pasta).filePath(QStringLiteral("ConfSQL.ini")); }

void gravarConfSql(const QString& pasta, const QString& stringConexao, const QString& chave) {
    const QString arquivo = arquivoConfSql(pasta);
    common::ArquivoIni::gravar(arquivo, kSecao, kChave, cifrarParaGravar(stringConexao, chave), /*somenteDono=*/true);
    if (!QFileInfo(arquivo).isFile()) throw std::runtime_error("ConfSQL.ini não gravado");
}

QString lerStringConexao(const QString& pasta) {
    const QString arquivo = arquivoConfSql(pasta);
    if (!QFileInfo::exists(arquivo)) throw std::runtime_error("não há ConfSQL.ini na pasta do programa");
    return criptografar(QStringLiteral("D"), lerCifrado(arquivo), chaveCriptografia(pasta));
}

ResultadoConexao conectarBanco(plataforma::Plataforma& plataforma, db::Conexao& conexao, EditorConexao& editor,
                               const QString& pastaExecutavel, QWidget* dono) {
    const QString arquivo = arquivoConfSql(pastaExecutavel);
    QString cifrado;
    try {
        const QString chave = chaveCriptografia(pastaExecutavel);
        if (QFileInfo::exists(arquivo)) {
            cifrado = lerCifrado(arquivo);
        } else {
            plataforma.mensagem(QString::fromUtf8(kMsgConfigureConexao), dono);
            const QString composta = editor.editar(QString::fromLatin1(kModeloStringConexao), dono);
            conexao.setStringConexao(composta);
            // What the connection kept is what gets stored.
            const QString lida = conexao.stringConexao();
            // Kept before writing: a failed write still lets this start connect.
            cifrado = cifrarParaGravar(lida, chave);
            common::ArquivoIni::gravar(arquivo, kSecao, kChave, cifrado, /*somenteDono=*/true);
            if (!QFileInfo(arquivo).isFile()) throw std::runtime_error("ConfSQL.ini não gravado");
        }
    } catch (...) {
        plataforma.mensagem(QString::fromUtf8(kMsgErroArquivoInicializacao), dono);
    }

    try {
        conexao.fechar();
        const QString chave = chaveCriptografia(pastaExecutavel);
        conexao.setStringConexao(criptografar(QStringLiteral("D"), cifrado, chave));
        conexao.abrir();
        return ResultadoConexao::Conectado;
    } catch (...) {
        plataforma.mensagem(QString::fromUtf8(kMsgFalhaConexao), dono);
        return ResultadoConexao::EncerrarPrograma;
    }
}

}  // namespace brelmok::app
