#pragma once
// Routines that several screens share: the server's date, filling a list from
// a query, keystroke filters for numeric fields, field splitting, password
// encoding, rights, file dates, Vostrel.ini, product pictures from the web and
// the promotion refresh. Everything runs on the user-interface thread; no
// routine keeps state between calls.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <stdexcept>

#include "common/configuracaoestacao.h"
#include "common/texto.h"

class QLabel;
class QTableWidget;
class QWidget;

namespace brelmok::db {
class Conexao;
class Consulta;
}  // namespace brelmok::db
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::common {

struct Contexto;

// ------------------------------------------------------------ database

// The server's current date as "dd/mm/yyyy" text (style 103), never the
// workstation's clock. Database errors (ErroBanco) reach the caller.
QString RetornaDataServidor(db::Conexao& conexao);

// nmEmpresa of the first Configuracao row; empty when there is none.
// Database errors reach the caller.
QString NomeEmpresa(db::Conexao& conexao);

// A QListWidget with this dynamic property set to true is a check-list box:
// PreencheLista adds its items checkable and unchecked.
inline constexpr char kPropriedadeListaMarcavel[] = "listaMarcavel";

// Empties the control (QComboBox or QListWidget; any other widget, or none, is
// left alone), opens the query (its text and parameters set by the caller) and
// appends the first column of every row, as text, in order. Returns true when
// the query returned rows. The query is closed afterwards; its text and
// parameters stay. A combo box is left with no item selected, and the control
// emits no signals while it is filled (programmatic changes are not the
// operator's). When opening fails the control stays empty and the ErroBanco
// reaches the caller.
bool PreencheLista(db::Consulta& consulta, QWidget* controle);

// Switches promotion items on and off for the day, in a transaction of its
// own on the connection (which must not be in one already): items whose period
// covers the day are switched on; items whose dtFim is before the day are
// switched off with their period and promotional prices cleared. Any failure
// is rolled back and swallowed (the login goes on); returns true when
// committed.
bool AtualizaPromocoes(db::Conexao& conexao, const QDate& dia);

// ------------------------------------------------------------ keystrokes

inline constexpr char16_t kTeclaBackspace = u'\b';

// The key being typed, in and out: unchanged when it passes, "." turned into
// ",", or the null character when it is cancelled. Returns true when the key
// was cancelled (the caller sounds the beep).
// Decimal fields (quantities, money): backspace, "," and "0".."9" pass.
bool ValidaTeclaDecimal(QChar& tecla);
// Code fields: backspace and "0".."9" pass.
bool ValidaTeclaInteiro(QChar& tecla);
// The same, sounding the platform's beep for a cancelled key.
void ValidaTeclaDecimal(QChar& tecla, plataforma::Plataforma& plataforma);
void ValidaTeclaInteiro(QChar& tecla, plataforma::Plataforma& plataforma);

// A keystroke filter on a real field (QLineEdit, or any widget that takes
// typed text): every typed character goes through the validator; a changed
// character is typed in its new form, a cancelled one is not typed and beeps.
// Editing and navigation keys (Backspace, Delete, arrows, Home, End, Tab,
// Enter, Esc) and shortcuts with Ctrl, Alt or Meta pass untouched. The
// platform must outlive the filter.
class FiltroTecla : public QObject {
    Q_OBJECT
public:
    using Validador = bool (*)(QChar&);
    FiltroTecla(Validador validador, plataforma::Plataforma& plataforma, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    Validador validar_;
    plataforma::Plataforma& plataforma_;
};

class FiltroTeclaDecimal : public FiltroTecla {
    Q_OBJECT
public:
    explicit FiltroTeclaDecimal(plataforma::Plataforma& plataforma, QObject* parent = nullptr);
    // Creates the filter as a child of the field and installs it there.
    static FiltroTeclaDecimal* instalar(QWidget* campo, plataforma::Plataforma& plataforma);
};

class FiltroTeclaInteiro : public FiltroTecla {
    Q_OBJECT
public:
    explicit FiltroTeclaInteiro(plataforma::Plataforma& plataforma, QObject* parent = nullptr);
    static FiltroTeclaInteiro* instalar(QWidget* campo, plataforma::Plataforma& plataforma);
};

// ------------------------------------------------------------ text

// ExtraiCampo (field splitting) and the Windows-1252 routines: texto.h.

// The password encoding of the dsSenha columns. Mode "C" encodes; any other
// mode decodes. Only the first six characters count and the result has at
// most six. Characters are taken as Windows-1252 bytes (a character outside
// that code page counts as "?"); the k-th byte (from 0) is shifted by
// base + k up ("C") or down, going round the 255 codes 1..255 (0, which a text
// column cannot hold, is skipped: 255 + 1 gives 1, 1 - 1 gives 255). The
// result is those bytes read back as Windows-1252 characters, so decoding an
// encoded text gives back its first six characters. base: the workstation's
// BaseSenha (ConfiguracaoEstacao), kBaseSenhaPadrao when unset.
QString CodificaSenha(const QString& texto, const QString& modo, int base = kBaseSenhaPadrao);

// The text as Windows-1252 bytes, one per character; a character outside the
// code page (a pair of surrogates counting as one) becomes "?".
QByteArray para1252(const QString& texto);

QString TrocaPontoPorVirgula(const QString& texto);   // every "." becomes ","
QString SomenteNumeroEVirgula(const QString& texto);  // only "0".."9", "," and "."
QString SomenteNumeros(const QString& texto);         // only "0".."9"

// ------------------------------------------------------------ rights

// ctx.permissoes.VerificaPermissao(tag, letra, ctx.plataforma, dono): "S", or
// "N" after the information box "Acesso Negado!".
QString VerificaPermissao(const Contexto& ctx, const QString& tag, const QString& letra, QWidget* dono = nullptr);

// ------------------------------------------------------------ files

// Last-modified moment of the file; 01/01/1999 00:00 when it does not exist,
// is not a file or has no readable time. Never throws.
QDateTime DataArquivo(const QString& nome);

inline constexpr char kNomeVostrelIni[] = "Vostrel.ini";

// The path of the file, or of an existing file in the same folder whose name
// differs only in case (Windows names ignore case; the first in name order
// when there are several). The path itself when none exists.
QString CaminhoSemCaixa(const QString& caminho);
// Vostrel.ini in the program's folder, found as CaminhoSemCaixa does.
QString CaminhoVostrelIni(const QString& pastaPrograma);

// A value of Vostrel.ini in the program's folder (sections and keys without
// regard to case); the default when the file, section or key is missing or the
// file cannot be read.
QString LeIni(const QString& pastaPrograma, const QString& secao, const QString& chave, const QString& padrao = {});
// Writes the value into the INI file at the path (its name matched without
// regard to case), creating file, section and key as needed. Throws
// std::runtime_error when the file cannot be written, std::invalid_argument
// for a line break in any of the texts.
void GravaIni(const QString& secao, const QString& chave, const QString& valor, const QString& caminho);

// ------------------------------------------------------------ pictures

inline constexpr qint64 kLimiteImagemBytes = 10 * 1024 * 1024;  // a product photo, with room to spare
inline constexpr int kTempoImagemMs = 15000;                    // the whole fetch, redirects included
inline constexpr char kTextoErroImagem[] = "Erro ao carregar o link da imagem";

// The one failure of CarregaImagemLink; what() is kTextoErroImagem.
class ErroImagem : public std::runtime_error {
public:
    ErroImagem() : std::runtime_error(kTextoErroImagem) {}
    QString mensagem() const { return QString::fromUtf8(kTextoErroImagem); }
};

// Shows the JPEG picture at a web address in the label. An empty (or blank)
// address clears the label and returns true. Otherwise, with the wait cursor
// shown, the address (http or https; without a scheme, http) is fetched
// through the platform, following redirects with TLS verified, at most
// limiteBytes within tempoMs; an empty body leaves the label as it was; a body
// is decoded as JPEG and shown. Every failure (address, network, error status,
// size, time, decoding) clears the label and throws ErroImagem. Returns true.
// imagem may be null (the fetch and decoding still happen).
bool CarregaImagemLink(QLabel* imagem, const QString& endereco, plataforma::Plataforma& plataforma,
                       qint64 limiteBytes = kLimiteImagemBytes, int tempoMs = kTempoImagemMs);

// ------------------------------------------------------------ desktop

// The computer's network name, or empty text.
QString NomeComputador(plataforma::Plataforma& plataforma);

// Empties a string grid: its columns and header (the horizontal header) stay,
// and it is left with one empty data row.
void LimpaStringGrid(QTableWidget* grade);

}  // namespace brelmok::common
