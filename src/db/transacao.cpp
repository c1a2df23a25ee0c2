#include "transacao.h"

#include "conexao.h"
#include "erro.h"

namespace brelmok::db {

Transacao::Transacao(Conexao& c) : c_(c) { c_.iniciarTransacao(); }

Transacao::~Transacao() {
    if (!ativa_) return;
    try {
        c_.desfazerTransacao();
    } catch (const ErroBanco&) {
        // The failure that brought us here is the one the caller reports.
    }
}

void Transacao::confirmar() {
    c_.confirmarTransacao();
    ativa_ = false;
}

}  // namespace brelmok::db
