#pragma once

#include <QString>

class QWidget;

namespace brelmok::db {
class Conexao;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::app {

// Offered to the user on the first start of a workstation.
inline constexpr char kModeloStringConexao[] =
    "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=;Initial Catalog=;Data Source=";

inline constexpr char kMsgConfigureConexao[] = "Configure a Conexão com o Banco SQL Server";
inline constexpr char kMsgErroArquivoInicializacao[] =
    "Erro ao carregar o arquivo de Inicialização. \rEntre em contato com o Suporte do Sistema!";
inline constexpr char kMsgFalhaConexao[] =
    "Não foi possível conectar com o banco de dados.\r   Entre em contato com o suporte do sistema";

// The editor of a connection string, seeded with a text; returns the edited
// string, or the seed unchanged when the user cancels.
class EditorConexao {
public:
    virtual ~EditorConexao() = default;
    virtual QString editar(const QString& semente, QWidget* dono) = 0;
};

enum class ResultadoConexao {
    Conectado,        // the connection is open
    EncerrarPrograma  // the user was told; the caller ends the program
};

// Path of ConfSQL.ini in that folder.
QString arquivoConfSql(const QString& pasta);

// Enciphers the string with the key and writes it to key Path of section BD of
// ConfSQL.ini in the folder, readable by its owner only. Throws on failure,
// ErroCifra (nothing written) for a string that would not decipher back equal.
void gravarConfSql(const QString& pasta, const QString& stringConexao, const QString& chave);

// The connection string ConfSQL.ini in that folder holds, deciphered with the
// workstation's key. Throws std::runtime_error when there is none to read.
QString lerStringConexao(const QString& pasta);

// Reads or creates ConfSQL.ini in the folder of the executable and opens the
// connection with the string it holds (enciphered with the workstation's key,
// see chaveCriptografia). On the first start the user composes the string in
// the editor; a string the cipher cannot carry unchanged is not written (the
// file error is told and the connection fails). Every failure is told to the
// user through the platform; when the connection cannot be opened the result
// asks the caller to end the program (the main window is not shown). The file
// is written only when it is missing.
ResultadoConexao conectarBanco(plataforma::Plataforma& plataforma, db::Conexao& conexao,
                               EditorConexao& editor, const QString& pastaExecutavel,
                               QWidget* dono = nullptr);

}  // namespace brelmok::app
