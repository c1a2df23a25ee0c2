#pragma once

#include "entry/configuracaoprincipal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <functional>

class QApplication;

namespace brelmok::db {
class Conexao;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {
class TfrmSaida;
class TformOpcoesGerarTexto;
}

namespace brelmok::app {

class EditorConexao;
class TDModulo;

inline constexpr char kTituloAplicacao[] = "Brelmok";

// The version of the running program, "major.minor.release.build".
QString obterVersaoArquivo(const plataforma::Plataforma& plataforma);

// The main window's caption: the design caption, four spaces, "Compilação: "
// and the version.
QString legendaComVersao(const QString& legendaDesenho, const QString& versao);

// Workstation settings of Vostrel.ini read by the main window; a missing file,
// section or key reads as empty.
using ConfiguracaoLocal = adjust::ConfiguracaoLocal;
ConfiguracaoLocal lerConfiguracaoLocal(const QString& pastaExecutavel);

// The server's date and time, as read at start.
struct RelogioServidor {
    QDate data;
    QTime hora;
};
// Texts of the server ("dd/MM/yyyy", "HH:mm:ss", blanks around allowed).
// Throws std::runtime_error with the text it cannot read.
RelogioServidor converterRelogioServidor(const QString& data, const QString& hora);
// Runs the two statements of the server's date and time on the connection.
// Throws db::ErroBanco, or std::runtime_error for an unreadable answer.
RelogioServidor lerRelogioServidor(db::Conexao& conexao);

// The server's local time as universal time, with the zone's real rules
// (daylight saving included). Invalid when the zone cannot place the moment.
QDateTime momentoUniversal(const QDate& data, const QTime& hora, const QTimeZone& zona);

// The workstation clock is set from the server only when the database is on a
// server: an SQLite file on this machine shares this machine's clock.
bool relogioAjustavel(const db::Conexao& conexao);

// Steps of the start that belong to other windows; each runs once, in order.
struct EtapasInicio {
    // Creates the options dialog of the text export and the login dialog,
    // before the main window is shown; by default criarOpcoesGerarTexto (the
    // login dialog comes with ExibeLogin).
    std::function<void(adjust::TfrmSaida&)> criarDialogos;
    // Shows the login dialog modally, with the main window visible behind it;
    // by default the window's ExibeLogin.
    std::function<void(adjust::TfrmSaida&)> mostrarLogin;
};

// The options dialog of the text export as the start creates it: once, owned
// by the main window, hidden, writing into values that live as long as the
// window. The export itself asks with a dialog of its own each time.
adjust::TformOpcoesGerarTexto* criarOpcoesGerarTexto(adjust::TfrmSaida& janela);

// The whole start and the message loop: title, data module, main window and
// its creation, the other dialogs, the loop. Returns the process exit code,
// non-zero when the connection could not be made.
// The data module's timer starts a TAtualizacao for each tick, with the
// program's file, title and the workstation's trusted update key.
void ligarAtualizacao(TDModulo& modulo, plataforma::Plataforma& plataforma, const QString& pasta);

// Seconds between update checks: IntervaloAtualizacao of Vostrel.ini, 60
// unless set, never under 10 (a lower value is raised, and that is logged),
// at most a day.
inline constexpr int kIntervaloAtualizacaoPadrao = 60;
inline constexpr int kIntervaloAtualizacaoMinimo = 10;
inline constexpr int kIntervaloAtualizacaoMaximo = 86400;
int intervaloAtualizacaoSegundos(const QString& pasta, const std::function<void(const QString&)>& log);

int executarPrograma(QApplication& app, plataforma::Plataforma& plataforma, EditorConexao& editor,
                     const EtapasInicio& etapas = {});

}  // namespace brelmok::app
