#include "datamodulo.h"

#include "common/funcoespadrao.h"
#include "platform/guarda.h"

#include <QThread>

namespace brelmok::app {

TDModulo::TDModulo(const db::OpcoesConexao& opcoes, QObject* parent)
    : QObject(parent), Conexao(opcoes), ConexaoThread(opcoes), ADOQuery1(Conexao), adoThread(ConexaoThread) {
    setObjectName(QStringLiteral("DModulo"));
    adoThread.setTempoLimite(0);
    tmrAtualizacao.setObjectName(QStringLiteral("tmrAtualizacao"));
    tmrAtualizacao.setInterval(60000);
    connect(&tmrAtualizacao, &QTimer::timeout, this, [this] {
        // A tick is an entry point of the event loop: its error must not end the program.
        if (plataforma_)
            plataforma::tratarEvento(*plataforma_, nullptr, [this] { tmrAtualizacaoTimer(); });
        else
            try {
                tmrAtualizacaoTimer();
            } catch (...) {
            }
    });
    tmrAtualizacao.start();
}

TDModulo::~TDModulo() {
    tmrAtualizacao.stop();
    encerrando_ = true;
    ConexaoThread.cancelar();
    // A worker still running uses ConexaoThread and adoThread, members of this
    // object: it must end before they go.
    for (QThread* t : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) t->wait();
}

db::OpcoesConexao TDModulo::opcoesEstacao(const QString& pastaExecutavel) {
    db::OpcoesConexao o;
    const QString driver = common::LeIni(pastaExecutavel, QString::fromLatin1(common::kSecaoEstacao),
                                         QStringLiteral("DriverOdbc"));
    if (!driver.trimmed().isEmpty()) o.driverOdbcSqlServer = driver.trimmed();
    return o;
}

void TDModulo::tmrAtualizacaoTimer() {
    if (!fabrica_) return;
    QThread* t = fabrica_();
    if (!t) return;
    t->setParent(this);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
}

}  // namespace brelmok::app
