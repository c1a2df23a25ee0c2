#include "atualizacao.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QSemaphore>
#include <memory>

#include "datamodulo.h"
#include "platform/plataforma.h"
#include "platform/versaoarquivo.h"
#include "update/assinatura.h"
#include "update/substituicao.h"
#include "update/verificacao.h"

namespace brelmok::app {

TAtualizacao::TAtualizacao(TDModulo& modulo, plataforma::Plataforma* plataforma, Ambiente ambiente)
    : modulo_(modulo), plataforma_(plataforma), ambiente_(std::move(ambiente)) {}

void TAtualizacao::noPrincipal(const std::function<void()>& f) {
    auto feito = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        &modulo_, [f, feito] {
            f();
            feito->release();
        },
        Qt::QueuedConnection);
    // The program may be closing, and then nobody will run it.
    while (!feito->tryAcquire(1, 100))
        if (modulo_.encerrando()) return;
}

void TAtualizacao::instalar(const QString& caminho, const QByteArray& dsBinary) {
    const atualizacao::Verificado v = atualizacao::executavelVerificado(dsBinary, ambiente_.chavePublica);
    if (!v.ok()) throw std::runtime_error(atualizacao::textoRecusa(v.recusa).toStdString());
    atualizacao::substituirExecutavel(caminho, v.executavel);
}

void TAtualizacao::run() {
    auto ligarTimer = [this](bool ligar) {
        QMetaObject::invokeMethod(
            &modulo_, [m = &modulo_, ligar] { ligar ? m->tmrAtualizacao.start() : m->tmrAtualizacao.stop(); },
            Qt::QueuedConnection);
    };
    if (!modulo_.iniciarVerificacao()) return;
    // A Qt SQL connection belongs to the thread that opened it, and each check
    // has a thread of its own: the worker's connection is opened here and
    // closed when the check ends, rather than kept for the next one.
    struct AoTerminar {
        TDModulo& m;
        ~AoTerminar() {
            m.ConexaoThread.fechar();
            m.terminarVerificacao();
        }
    } aoTerminar{modulo_};
    try {
        // 1. The worker's own connection.
        db::Conexao& c = modulo_.ConexaoThread;
        const QString cs = modulo_.Conexao.stringConexao();
        if (c.stringConexao() != cs) {
            c.fechar();
            c.setStringConexao(cs);
        }
        if (!c.aberta()) c.abrir();
        ligarTimer(false);  // 2.
        // 3.
        const QString nrVersao = plataforma::versaoDoArquivo(ambiente_.executavel);
        const int codigo = atualizacao::CodigoDoSistema(ambiente_.tituloAplicacao);
        const QString nome = atualizacao::NomeDoSistema(codigo);
        atualizacao::VerificacaoAtualizacao::Ganchos g;
        g.log = ambiente_.log;
        g.mostraAtualizado = [this, nome] {
            noPrincipal([this, nome] {
                if (plataforma_)
                    plataforma_->informacao(nome + QStringLiteral(" foi atualizado(a).\r") +
                                            QStringLiteral("As alterações terão efeito após sua reinicialização."));
            });
        };
        g.mostraErroAtualizacao = [this] {
            noPrincipal([this] {
                if (plataforma_)
                    plataforma_->erro(
                        QStringLiteral("Ocorreu um problema durante a atualização. O sistema não foi atualizado"),
                        nullptr, QStringLiteral("Erro"));
            });
        };
        g.instalar = [this](const QString& caminho, const QByteArray& bytes) { instalar(caminho, bytes); };
        // Published with the signature file found beside the build, if any.
        g.assinaturaPublicada = [](const QString& caminho, const QByteArray& executavel) {
            const QByteArray assinatura = atualizacao::lerAssinaturaAoLado(caminho);
            return assinatura.isEmpty() ? executavel : atualizacao::anexarAssinatura(executavel, assinatura);
        };
        atualizacao::VerificacaoAtualizacao v(c, modulo_.adoThread, codigo, nrVersao, g);
        // 4. A refused download would be refused again every minute, each time
        // with its message: it ends the checks for the run, as a failure does.
        if (v.VerificaAtualizacao(ambiente_.executavel) != atualizacao::Resultado::BaixaRecusada) ligarTimer(true);  // 5.
    } catch (const std::exception& e) {
        // Silent for the user; no more checks until the next start (also when
        // the connection failed before the timer was switched off).
        ligarTimer(false);
        if (ambiente_.log) ambiente_.log(QStringLiteral("Verificação de atualização encerrada: ") + QString::fromStdString(e.what()));
    } catch (...) {
        ligarTimer(false);
        if (ambiente_.log) ambiente_.log(QStringLiteral("Verificação de atualização encerrada."));
    }
}

}  // namespace brelmok::app
