#pragma once
// The journal bound to the adjustment being typed: every change the
// adjustment accepts is appended as it happens; at the operator's login a
// journal left unposted is offered back and replayed through the
// adjustment's entry point, so a restored line meets every rule a keyed one
// does. Emptied by a posting or a confirmed "Cancelar", closed at logoff.
//
// A posting goes through it exactly once: the posting records itself here,
// synced, just before its commit, and its outcome right after. A journal
// found with a posting in flight is settled against the database before
// anything is offered: posted, it is discarded and the operator told so;
// rolled back, its lines are offered as any unposted work.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "adjust/lancamento.h"
#include "journal/diarioajuste.h"

class QTimer;
class QWidget;

namespace brelmok::common {
class GanchoEnter;
}
namespace brelmok::db {
class Conexao;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

class AjusteEmCurso;
class ProcuraProduto;
struct Mudanca;

class DiarioDoAjuste : public QObject, public RegistroLancamento {
public:
    // 'conexao': where a posting in flight is looked for.
    DiarioDoAjuste(AjusteEmCurso& ajuste, ProcuraProduto& procura, db::Conexao& conexao, plataforma::Plataforma& plataforma,
                   QObject* pai);
    ~DiarioDoAjuste() override;

    // The window whose boxes ask and warn, and its Enter hook, off meanwhile.
    void setDono(QWidget* dono, common::GanchoEnter* gancho);
    // Puts the journal's choices and update options back on the screen,
    // through the screen's own handling (the lines are still empty then).
    std::function<void(const diario::Estado&)> aplicarEscolhas;

    // At login: the journal of this operator, workstation and database
    // ('banco', Conexao::identidadeBanco) reserved and opened, a grid left
    // unposted offered back. Held by another window: that is said, and this
    // session keeps no journal. Returns the restored lines the adjustment
    // refused, one text each (empty when none).
    QStringList abrir(const QString& codigoOperador, const QString& banco);
    // A posting or "Cancelar": back to the choices and options alone.
    void esvaziar();
    // On the disk now, not within the interval: before a team device is told
    // its scans are counted.
    void sincronizar();
    void fechar();
    bool aberto() const { return escritor_.aberto(); }

    // RegistroLancamento
    void emCurso(const LancamentoEmCurso& l) override;
    void desfecho(const LancamentoEmCurso& l, bool lancado) override;
    std::optional<LancamentoEmCurso> pendente() const override { return pendente_; }

private:
    // A journal's posting in flight settled: true when it is in the database
    // (the operator told). Throws db::ErroBanco when the database cannot say.
    bool assentar(const diario::Lancamento& l);
    void gravar(const Mudanca& m);
    void gravarRegistro(diario::Registro r);
    void gravarEstado(bool comLinhas);  // the choices, the options (and every line) as they are now
    // The file emptied (nothing stale is offered later) and closed, the
    // operator told: now, or 'depois' from the event loop.
    void falhar(const QString& erro, bool depois = false);
    QStringList restaurar(const diario::Estado& e);
    bool produtosExistem(const diario::Estado& e);

    AjusteEmCurso& ajuste_;
    ProcuraProduto& procura_;
    db::Conexao& conexao_;
    plataforma::Plataforma& plataforma_;
    QPointer<QWidget> dono_;
    QPointer<common::GanchoEnter> gancho_;
    diario::Escritor escritor_;
    QTimer* tmrSincronizar_ = nullptr;
    bool restaurando_ = false;
    std::optional<LancamentoEmCurso> pendente_;  // recorded in flight, outcome not yet recorded
};

}  // namespace brelmok::adjust
