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

void TAtualizacao::instalar(const QString& caminho, const QByteArray& dsBinary, const QString& versaoBanco,
                            const QString& atual, int codigo) {
    using atualizacao::RecusaAtualizacao;
    atualizacao::Verificado v = atualizacao::executavelVerificado(dsBinary, ambiente_.chavePublica);
    if (!v.ok()) {
        const QString motivo = v.recusa == atualizacao::Recusa::SemChave ? QStringLiteral("Estação sem chave de atualização.")
                               : v.recusa == atualizacao::Recusa::Vazio  ? QStringLiteral("Arquivo vazio.")
                                                                         : QStringLiteral("Assinatura inválida.");
        throw RecusaAtualizacao(motivo, atualizacao::textoRecusa(v.recusa));
    }
    if (v.selo.codigo != codigo)
        throw RecusaAtualizacao(QStringLiteral("Assinatura de outro programa."),
                                QStringLiteral("assinado para o sistema %1, este é o %2").arg(v.selo.codigo).arg(codigo));
    // What the signature vouches for, the version inside the verified bytes
    // and the row's version must be one and the same, and newer than this one.
    const QString embutida = plataforma::versaoNosBytes(v.executavel);
    if (v.selo.versao != versaoBanco || embutida != versaoBanco)
        throw RecusaAtualizacao(QStringLiteral("Versão do arquivo não confere."),
                                QStringLiteral("versão na tabela %1, na assinatura %2, no executável %3")
                                    .arg(versaoBanco, v.selo.versao, embutida.isEmpty() ? QStringLiteral("(nenhuma)") : embutida));
    if (atualizacao::ComparaVersao(embutida, atual) != 1)
        throw RecusaAtualizacao(QStringLiteral("Versão do arquivo não é mais nova."),
                                QStringLiteral("versão %1 não é mais nova que a %2 em execução").arg(embutida, atual));
    TDModulo::MemoriaAtualizacao& memoria = modulo_.memoriaAtualizacao();
    if (memoria.instaladas.contains(embutida))
        throw RecusaAtualizacao(QStringLiteral("Versão já instalada."),
                                QStringLiteral("a versão %1 já foi instalada nesta execução").arg(embutida));
    atualizacao::substituirExecutavel(caminho, v.executavel);
    memoria.instaladas.insert(embutida);
    // The signature goes along, so that this copy can publish the build again.
    try {
        atualizacao::gravarAssinaturaAoLado(caminho, v.assinatura);
    } catch (const std::exception& e) {
        if (ambiente_.log) ambiente_.log(QStringLiteral("Atualização: ") + QString::fromStdString(e.what()));
    }
}

QByteArray TAtualizacao::conteudoPublicado(const QString& caminho, const QByteArray& executavel, const QString& versao,
                                           int codigo) const {
    using atualizacao::NaoPublicavel;
    if (ambiente_.chavePublica.isEmpty())
        throw NaoPublicavel("estação sem chavePublicaAtualizacao para conferir a assinatura");
    const QByteArray assinatura = atualizacao::lerAssinaturaAoLado(caminho);
    if (assinatura.isEmpty())
        throw NaoPublicavel(
            QStringLiteral("sem assinatura válida em %1").arg(atualizacao::caminhoAssinaturaAoLado(caminho)).toStdString());
    const atualizacao::Selo selo{codigo, versao};
    // A stale or foreign .sig would be refused by every other workstation.
    if (!atualizacao::verificar(executavel, selo, assinatura, ambiente_.chavePublica))
        throw NaoPublicavel(QStringLiteral("%1 não confere com este executável, a versão %2 e a chave da estação")
                                .arg(atualizacao::caminhoAssinaturaAoLado(caminho), versao)
                                .toStdString());
    return atualizacao::anexarAssinatura(executavel, selo, assinatura);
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
        // Each line once a run: a build that cannot be published would say so every check.
        g.log = [this](const QString& linha) {
            if (!ambiente_.log || modulo_.memoriaAtualizacao().avisos.contains(linha)) return;
            modulo_.memoriaAtualizacao().avisos.insert(linha);
            ambiente_.log(linha);
        };
        if (ambiente_.limiteBytes > 0) g.limiteBytes = ambiente_.limiteBytes;
        g.mostraAtualizado = [this, nome] {
            noPrincipal([this, nome] {
                if (plataforma_)
                    plataforma_->informacao(nome + QStringLiteral(" foi atualizado(a).\r") +
                                            QStringLiteral("As alterações terão efeito após sua reinicialização."));
            });
        };
        g.mostraErroAtualizacao = [this](const QString& motivo) {
            noPrincipal([this, motivo] {
                if (plataforma_)
                    plataforma_->erro(
                        QStringLiteral("Ocorreu um problema durante a atualização. O sistema não foi atualizado") +
                            (motivo.isEmpty() ? QString() : QStringLiteral("\n") + motivo),
                        nullptr, QStringLiteral("Erro"));
            });
        };
        g.instalar = [this, nrVersao, codigo](const QString& caminho, const QByteArray& bytes, const QString& versaoBanco) {
            instalar(caminho, bytes, versaoBanco, nrVersao, codigo);
        };
        // Published only with the signature beside the build, once it checks.
        g.conteudoPublicado = [this, nrVersao, codigo](const QString& caminho, const QByteArray& executavel) {
            return conteudoPublicado(caminho, executavel, nrVersao, codigo);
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
