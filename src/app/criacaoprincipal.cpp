/*
 * Takes the main window through its start in a fixed order: title, database connection, local
 * settings, server clock, then the window's own setup. The clock is read through the connection
 * just opened, and the settings wait in configuracaoLocal_ for the last step. A failed connection
 * is the one case that returns EncerrarPrograma.
 */
#include "criacaoprincipal.h"

#include "window/frmprincipal.h"
#include "datamodulo.h"
#include "db/erro.h"
#include "platform/plataforma.h"

#include <QCoreApplication>
#include <exception>

namespace brelmok::app {

CriacaoPrincipal::CriacaoPrincipal(TDModulo& dmodulo, plataforma::Plataforma& plataforma)
    : DModulo(dmodulo), plataforma_(plataforma) {}

ResultadoConexao CriacaoPrincipal::FormCreate(adjust::TfrmSaida& frmSaida, EditorConexao& editor,
                                              const QString& pastaExecutavel) {
    frmSaida.setWindowTitle(
        legendaComVersao(QString::fromUtf8(adjust::TfrmSaida::kLegendaDesenho), obterVersaoArquivo(plataforma_)));

    // conectarBanco has already told the user of the failure, so no second message is shown here.
    if (conectarBanco(plataforma_, DModulo.Conexao, editor, pastaExecutavel, &frmSaida) ==
        ResultadoConexao::EncerrarPrograma)
        return ResultadoConexao::EncerrarPrograma;

    try {
        lerConfiguracoes(pastaExecutavel);
        ajustarRelogioServidor();
    } catch (const db::ErroBanco& e) {
        // The connection is open by now, so the program goes on, but prepararTela is skipped and
        // the window's FormCreate does not run.
        plataforma_.relatarErro(e.mensagem(), &frmSaida);
        return ResultadoConexao::Conectado;
    } catch (const std::exception& e) {
        plataforma_.relatarErro(QString::fromUtf8(e.what()), &frmSaida);
        return ResultadoConexao::Conectado;
    }
    prepararTela(frmSaida);  // shows its own error, if any
    return ResultadoConexao::Conectado;
}

void CriacaoPrincipal::lerConfiguracoes(const QString& pastaExecutavel) {
    configuracaoLocal_ = lerConfiguracaoLocal(pastaExecutavel);
}

void CriacaoPrincipal::ajustarRelogioServidor() {
    const RelogioServidor r = lerRelogioServidor(DModulo.Conexao);
    ajustarRelogioSistema(r.data, r.hora);
}

void CriacaoPrincipal::prepararTela(adjust::TfrmSaida& frmSaida) { frmSaida.FormCreate(configuracaoLocal_); }

void CriacaoPrincipal::ajustarRelogioSistema(const QDate& dia, const QTime& hora, const QTimeZone& zona) {
    if (!relogioAjustavel(DModulo.Conexao)) return;
    // A date, time or zone that gives no valid moment leaves the system clock as it is, without a
    // message.
    const QDateTime utc = momentoUniversal(dia, hora, zona);
    if (!utc.isValid()) return;
    (void)plataforma_.ajustarRelogio(utc);  // without the right nothing changes, and nothing is said
}

void ligarJanelaAoModulo(adjust::TfrmSaida& frmSaida, TDModulo& dmodulo) {
    // Holds the module by reference, so dmodulo must outlive any call of this handler.
    // ConexaoThread is the update worker's connection, not the main one.
    frmSaida.aoCancelarAtualizacao = [&dmodulo] { dmodulo.ConexaoThread.cancelar(); };
    // exit(), not quit(): the closing may come from a modal login shown before
    // the main loop runs, and every running loop has to end.
    frmSaida.aoEncerrar = [] { QCoreApplication::exit(0); };
}

}  // namespace brelmok::app
