#pragma once

#include "conexaoconfig.h"
#include "db/conexao.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::app {

// The fields the editor lets the user fill. Other keys of a string pass through.
struct CamposConexao {
    QString provedor;    // Provider
    QString fonteDados;  // Data Source: server, or the SQLite file
    QString catalogo;    // Initial Catalog
    QString usuario;     // User ID
    QString senha;       // Password
    QString driver;      // Driver (MSDASQL only)
};

// Providers offered in the editor, in that order.
QStringList provedoresConexao();
bool provedorSqlite(const QString& provedor);
bool provedorOdbcGenerico(const QString& provedor);

CamposConexao lerCamposConexao(const QString& stringConexao);
// The seed with the fields written over it: keys of the seed keep their place
// and spelling, unknown keys (Persist Security Info...) stay, a field is added
// only when it has a value; Driver is written only for MSDASQL.
QString comporStringConexao(const QString& semente, const CamposConexao& campos);

inline constexpr char kMsgCaracteresNaoGravaveis[] = "A cadeia de conexão contém caracteres que não podem ser gravados: ";
inline constexpr char kMsgSenhaNaoGravavel[] = "A senha contém caracteres que não podem ser gravados.";

// The warning for fields the connection file could not hold unchanged (see
// caracteresNaoCifraveis), empty when it can: kMsgCaracteresNaoGravaveis
// followed by those characters separated by spaces, or kMsgSenhaNaoGravavel
// when the password has any, whose characters are never shown.
QString avisoCaracteresConexao(const QString& semente, const CamposConexao& campos);

// The connection-string editor. Thin: composition is comporStringConexao.
// OK with characters the file cannot hold shows the warning and keeps the
// dialog open on the field to correct.
class TFrmEditorConexao : public QDialog {
    Q_OBJECT
public:
    TFrmEditorConexao(plataforma::Plataforma& plataforma, const QString& semente, QWidget* parent = nullptr);

    CamposConexao campos() const;
    QString stringConexao() const;  // the seed composed with the fields
    // The workstation's settings the check of the database connects with.
    void setOpcoes(const db::OpcoesConexao& o) { opcoes_ = o; }

private:
    void CbxProvedorChange();
    // "Verificar banco": the pre-flight check of the database the fields
    // name, shown in a box; nothing is stored.
    void BtnVerificarClick();
    void BtnProcurarClick();
    void BtnOkClick();

    plataforma::Plataforma& plataforma_;
    QString semente_;
    db::OpcoesConexao opcoes_;
    QComboBox* CbxProvedor;
    QLabel* LblFonteDados;
    QLineEdit* EdtFonteDados;
    QPushButton* BtnProcurar;
    QLineEdit* EdtCatalogo;
    QLineEdit* EdtUsuario;
    QLineEdit* EdtSenha;
    QLabel* LblDriver;
    QLineEdit* EdtDriver;
    QPushButton* BtnVerificar;
    QPushButton* BtnOk;
    QPushButton* BtnCancelar;
};

// The editor shown as a modal dialog.
class EditorConexaoDialogo : public EditorConexao {
public:
    explicit EditorConexaoDialogo(plataforma::Plataforma& plataforma) : plataforma_(plataforma) {}
    QString editar(const QString& semente, QWidget* dono) override;
    db::OpcoesConexao opcoes;  // the workstation's, for "Verificar banco"

private:
    plataforma::Plataforma& plataforma_;
};

}  // namespace brelmok::app
