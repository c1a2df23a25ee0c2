/*
 * Runs the main window's creation steps and its closing. FormCreate sets the caption and connects
 * first, because the clock step queries DModulo.Conexao; the later steps share one try block, so
 * the first error skips the rest yet still returns Conectado. Closing asks the user, cancels the
 * update worker's statement through ConexaoThread and then calls aoEncerrar_, which quits the
 * application unless it was replaced.
 */
#include "frmprincipal.h"

#include "datamodulo.h"
#include "db/erro.h"
#include "platform/plataforma.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <exception>

namespace brelmok::app {

TfrmSaida::TfrmSaida(TDModulo& dmodulo, plataforma::Plataforma& plataforma, QWidget* parent)
    : QMainWindow(parent), DModulo(dmodulo), plataforma_(plataforma), aoEncerrar_([] { QCoreApplication::quit(); }) {
    setObjectName(QStringLiteral("frmSaida"));
    setWindowTitle(QString::fromUtf8(kLegendaDesenho));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    resize(1000, 700);
}

ResultadoConexao TfrmSaida::FormCreate(EditorConexao& editor, const QString& pastaExecutavel) {
    setWindowTitle(legendaComVersao(QString::fromUtf8(kLegendaDesenho), obterVersaoArquivo(plataforma_)));

    if (conectarBanco(plataforma_, DModulo.Conexao, editor, pastaExecutavel, this) ==
        ResultadoConexao::EncerrarPrograma)
        return ResultadoConexao::EncerrarPrograma;

    try {
        lerConfiguracoes(pastaExecutavel);
        ajustarRelogioServidor();
        prepararTela();
    } catch (const db::ErroBanco& e) {
        plataforma_.relatarErro(e.mensagem(), this);
    } catch (const std::exception& e) {
        plataforma_.relatarErro(QString::fromUtf8(e.what()), this);
    }
    return ResultadoConexao::Conectado;
}

void TfrmSaida::lerConfiguracoes(const QString& pastaExecutavel) {
    configuracaoLocal_ = lerConfiguracaoLocal(pastaExecutavel);
}

void TfrmSaida::ajustarRelogioServidor() {
    const RelogioServidor r = lerRelogioServidor(DModulo.Conexao);
    ajustarRelogioSistema(r.data, r.hora);
}

void TfrmSaida::ajustarRelogioSistema(const QDate& dia, const QTime& hora, const QTimeZone& zona) {
    if (!relogioAjustavel(DModulo.Conexao)) return;
    const QDateTime utc = momentoUniversal(dia, hora, zona);
    // An invalid date gives an invalid moment, which must not reach the system clock.
    if (!utc.isValid()) return;
    (void)plataforma_.ajustarRelogio(utc);  // without the right nothing changes, and nothing is said
}

void TfrmSaida::closeEvent(QCloseEvent* event) {
    if (!plataforma_.pergunta(QString::fromUtf8(kPerguntaSair), this, {}, plataforma::Botao::Sim,
                              plataforma::TipoMensagem::Aviso)) {
        // Ignoring the event is what keeps the window open after a No.
        event->ignore();
        return;
    }
    // Do not wait for the update worker: stop its statement and go.
    DModulo.ConexaoThread.cancelar();
    event->accept();
    // setAoEncerrar accepts an empty function, and calling one would throw std::bad_function_call.
    if (aoEncerrar_) aoEncerrar_();
}

}  // namespace brelmok::app
