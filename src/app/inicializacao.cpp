/*
 * Starts the application and keeps it running until the main window closes, with the helpers that
 * the start relies on. executarPrograma drives it: the data module comes first, ligarAtualizacao
 * gives it a check interval and an update factory, and then the main window is built over the
 * module's connection, created, shown and handed to the login. A connection that cannot be made
 * ends the run before anything is shown. Separately, lerRelogioServidor fetches the server's clock
 * as two texts that converterRelogioServidor parses, and momentoUniversal turns a date and time
 * into universal time.
 */
#include "inicializacao.h"

#include "atualizacao.h"
#include "app/traducoes.h"
#include "update/assinatura.h"
#include "update/substituicao.h"
#include "update/verificacao.h"

#include "textfiles/exportacaotexto.h"
#include "textfiles/frmopcoesgerartexto.h"
#include "window/frmprincipal.h"
#include "common/configuracaoestacao.h"
#include "common/contexto.h"
#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "criacaoprincipal.h"
#include "datamodulo.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "platform/plataforma.h"

#include <QApplication>
#include <QDebug>
#include <stdexcept>

namespace brelmok::app {

QString obterVersaoArquivo(const plataforma::Plataforma& plataforma) { return plataforma.versaoPrograma(); }

QString legendaComVersao(const QString& legendaDesenho, const QString& versao) {
    return legendaDesenho + QStringLiteral("    Compilação: ") + versao;
}

ConfiguracaoLocal lerConfiguracaoLocal(const QString& pastaExecutavel) {
    const QString estacao = QString::fromLatin1(common::kSecaoEstacao);
    // The values fill the struct by position, not by name, so this order has to match the member
    // order of ConfiguracaoLocal. Since they are all read the same way, a swapped pair would
    // compile and silently exchange two settings.
    return {common::LeIni(pastaExecutavel, QStringLiteral("AJUSTE_IMP"), QStringLiteral("Mostra")),
            common::LeIni(pastaExecutavel, QStringLiteral("AJUSTE_QUINTAVERELOS"), QStringLiteral("flag")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("EtiquetaBalanca")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("ContagemPorLeitura")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("LimiteAprovacaoAjuste")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("ContagemCega")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("EquipeEndereco")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("EquipePorta")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("EquipeCertificado")),
            common::LeIni(pastaExecutavel, estacao, QStringLiteral("EquipeChave"))};
}

RelogioServidor converterRelogioServidor(const QString& data, const QString& hora) {
    RelogioServidor r{QDate::fromString(data.trimmed(), QStringLiteral("dd/MM/yyyy")),
                      QTime::fromString(hora.trimmed(), QStringLiteral("HH:mm:ss"))};
    // QDate::fromString and QTime::fromString report failure only through an invalid value, so
    // both are tested here. When both texts are bad, the date is the one named in the error.
    if (!r.data.isValid())
        throw std::runtime_error(QStringLiteral("'%1' não é uma data válida").arg(data.trimmed()).toStdString());
    if (!r.hora.isValid())
        throw std::runtime_error(QStringLiteral("'%1' não é uma hora válida").arg(hora.trimmed()).toStdString());
    return r;
}

RelogioServidor lerRelogioServidor(db::Conexao& conexao) {
    db::Consulta q(conexao);
    // Style 103 gives dd/MM/yyyy and style 8 gives HH:mm:ss, the two formats
    // converterRelogioServidor parses. Changing a style means changing the format there as well.
    q.setSql(QStringLiteral("Select CONVERT(CHAR(10),GETDATE(),103) as Data "));
    q.abrir();
    const QString data = q.campo(QStringLiteral("data")).texto();
    // The date text is already held in its own variable, so the same query object can be given the
    // second statement.
    q.setSql(QStringLiteral("Select CONVERT(CHAR(10),GETDATE(),8) as data "));
    q.abrir();
    const QString hora = q.campo(QStringLiteral("data")).texto();
    q.fechar();
    return converterRelogioServidor(data, hora);
}

QDateTime momentoUniversal(const QDate& data, const QTime& hora, const QTimeZone& zona) {
    // Rebuilding the time from hour, minute and second drops the milliseconds: 14:30:05.750 in a
    // zone three hours behind UTC becomes 17:30:05 UTC.
    return QDateTime(data, QTime(hora.hour(), hora.minute(), hora.second()), zona).toUTC();
}

bool relogioAjustavel(const db::Conexao& conexao) { return !conexao.ehSqlite(); }

adjust::TformOpcoesGerarTexto* criarOpcoesGerarTexto(adjust::TfrmSaida& janela) {
    // The dialog works on these option values after this function returns, so they live on the
    // heap. Deriving from QObject lets the window own and free them as a child.
    struct Valores : QObject {
        adjust::OpcoesExportacao o;
    };
    auto* valores = new Valores;
    auto* dialogo = new adjust::TformOpcoesGerarTexto(&janela, valores->o.todosAtivosInativos,
                                                      valores->o.somenteComCodigoDeBarras, valores->o.comReferencia);
    // Given to the window after the dialog, so the window frees them after it.
    valores->setParent(&janela);
    return dialogo;
}

int intervaloAtualizacaoSegundos(const QString& pasta, const std::function<void(const QString&)>& log) {
    // An absent or blank setting gives the default without a log line. Text that is no number also
    // gives the default, but is logged.
    const QString texto =
        common::LeIni(pasta, QString::fromLatin1(common::kSecaoEstacao), QStringLiteral("IntervaloAtualizacao")).trimmed();
    if (texto.isEmpty()) return kIntervaloAtualizacaoPadrao;
    bool ok = false;
    // Parsed as 64 bits so that a large number reaches the limits below instead of failing or
    // wrapping as an int. "5" becomes 10 and "100000" becomes 86400; only the raise to the minimum
    // is logged.
    const qlonglong segundos = texto.toLongLong(&ok);
    if (!ok) {
        log(QStringLiteral("Atualização: IntervaloAtualizacao \"%1\" não é um número de segundos; usando %2.")
                .arg(texto)
                .arg(kIntervaloAtualizacaoPadrao));
        return kIntervaloAtualizacaoPadrao;
    }
    // Every check opens a connection: a few seconds between them would load
    // the server for nothing.
    if (segundos < kIntervaloAtualizacaoMinimo) {
        log(QStringLiteral("Atualização: IntervaloAtualizacao=%1 abaixo do mínimo; usando %2 segundos.")
                .arg(segundos)
                .arg(kIntervaloAtualizacaoMinimo));
        return kIntervaloAtualizacaoMinimo;
    }
    // The upper limit also keeps the caller's conversion to milliseconds within an int: 86400 *
    // 1000 is 86,400,000.
    return int(std::min<qlonglong>(segundos, kIntervaloAtualizacaoMaximo));
}

void ligarAtualizacao(TDModulo& modulo, plataforma::Plataforma& plataforma, const QString& pasta) {
    // Captures nothing, so the copy kept by the update factory stays valid after this function
    // returns.
    auto log = [](const QString& linha) { qWarning().noquote() << linha; };
    const atualizacao::ChavePublica chave = atualizacao::chavePublicaDaEstacao(pasta);
    // Said once: without a trusted key no downloaded executable is ever put in place.
    if (chave.estado == atualizacao::EstadoChave::Ausente)
        log(QStringLiteral("Atualização: sem chavePublicaAtualizacao em Vostrel.ini; executáveis baixados não serão aplicados."));
    else if (chave.estado == atualizacao::EstadoChave::Invalida)
        log(QStringLiteral("Atualização: chavePublicaAtualizacao inválida em Vostrel.ini; executáveis baixados não serão aplicados."));
    modulo.tmrAtualizacao.setInterval(intervaloAtualizacaoSegundos(pasta, log) * 1000);
    // A download killed part-way leaves its partial file beside the program.
    try {
        // Runs before the factory is set, so no download started through that factory can lose its
        // partial file here. A failed cleanup is swallowed because it must not stop the start.
        if (const int n = atualizacao::removerSobras(plataforma.caminhoExecutavel()))
            log(QStringLiteral("Atualização: %1 arquivo(s) de uma atualização interrompida removido(s).").arg(n));
    } catch (const std::exception&) {
    }
    // The largest download, in MB (TamanhoMaximoAtualizacao, 256 unless set).
    qint64 limite = atualizacao::kLimiteAtualizacaoPadrao;
    bool ok = false;
    const qlonglong mb = common::LeIni(pasta, QString::fromLatin1(common::kSecaoEstacao),
                                       QStringLiteral("TamanhoMaximoAtualizacao")).trimmed().toLongLong(&ok);
    // Shifting by 20 turns MB into bytes, so 256 becomes 268,435,456. The widening to qint64 comes
    // first because 4096 MB does not fit in 32 bits. Absent, unreadable, zero, negative or larger
    // values leave the default in place, without a log line.
    if (ok && mb > 0 && mb <= 4096) limite = qint64(mb) << 20;
    // The key, log and limit are copied, but the module and the platform are held by reference and
    // must outlive every call of the factory. Each call makes a new thread object and hands its
    // pointer to the caller.
    modulo.setFabricaAtualizacao([&modulo, &plataforma, chave, log, limite]() -> QThread* {
        return new TAtualizacao(modulo, &plataforma,
                                {plataforma.caminhoExecutavel(), QString::fromLatin1(kTituloAplicacao), chave.bytes, log, limite});
    });
}

int executarPrograma(QApplication& app, plataforma::Plataforma& plataforma, EditorConexao& editor,
                     const EtapasInicio& etapas) {
    // 1. The title message boxes and the update check go by; Qt's own dialogs speak Portuguese.
    QApplication::setApplicationName(QString::fromLatin1(kTituloAplicacao));
    instalarTraducoes(app, [](const QString& linha) { qWarning().noquote() << linha; });
    const QString pasta = plataforma.pastaExecutavel();

    // 2. The data module; its timer starts counting now.
    TDModulo DModulo(TDModulo::opcoesEstacao(pasta));
    DModulo.setPlataforma(&plataforma);
    ligarAtualizacao(DModulo, plataforma, pasta);

    // 3. The main window and its creation.
    common::TabelaPermissoes permissoes;
    // These locals are destroyed in reverse order, so the window goes before the context, the
    // permissions and the data module it was built on. Keep the declarations in this sequence.
    common::Contexto contexto{DModulo.Conexao, plataforma, permissoes, pasta};
    adjust::TfrmSaida frmSaida(contexto);
    ligarJanelaAoModulo(frmSaida, DModulo);
    CriacaoPrincipal criacao(DModulo, plataforma);
    if (criacao.FormCreate(frmSaida, editor, pasta) == ResultadoConexao::EncerrarPrograma) return 1;

    // 4-5. Options dialog of the text export, login dialog.
    if (etapas.criarDialogos)
        etapas.criarDialogos(frmSaida);
    else
        criarOpcoesGerarTexto(frmSaida);

    // Shown before the login because the login is modal over it, and because the visibility test
    // below reads a hidden window as one the user closed.
    frmSaida.show();
    // 6. The login dialog, modal over the main window.
    if (etapas.mostrarLogin)
        etapas.mostrarLogin(frmSaida);
    else
        frmSaida.ExibeLogin();
    // Closed from the login (Esc, then Yes): the program ends here.
    if (!frmSaida.isVisible()) return 0;

    // 7. Until the main window closes.
    return app.exec();
}

}  // namespace brelmok::app
