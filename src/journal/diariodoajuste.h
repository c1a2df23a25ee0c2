#pragma once
// The journal bound to the adjustment being typed: every change the
// adjustment accepts is appended as it happens; at the operator's login a
// journal left unposted is offered back and replayed through the
// adjustment's entry point, so a restored line meets every rule a keyed one
// does. Emptied by a posting or a confirmed "Cancelar", closed at logoff.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "journal/diarioajuste.h"

class QTimer;
class QWidget;

namespace brelmok::common {
class GanchoEnter;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

class AjusteEmCurso;
class ProcuraProduto;
struct Mudanca;

class DiarioDoAjuste : public QObject {
public:
    DiarioDoAjuste(AjusteEmCurso& ajuste, ProcuraProduto& procura, plataforma::Plataforma& plataforma, QObject* pai);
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
    void fechar();
    bool aberto() const { return escritor_.aberto(); }

private:
    void gravar(const Mudanca& m);
    void gravarRegistro(diario::Registro r);
    void gravarEstado(bool comLinhas);  // the choices, the options (and every line) as they are now
    void falhar(const QString& erro);
    QStringList restaurar(const diario::Estado& e);
    bool produtosExistem(const diario::Estado& e);

    AjusteEmCurso& ajuste_;
    ProcuraProduto& procura_;
    plataforma::Plataforma& plataforma_;
    QPointer<QWidget> dono_;
    QPointer<common::GanchoEnter> gancho_;
    diario::Escritor escritor_;
    QTimer* tmrSincronizar_ = nullptr;
    bool restaurando_ = false;
};

}  // namespace brelmok::adjust
