#pragma once

namespace brelmok::db {

class Conexao;

// Begins a transaction on construction and rolls it back on destruction unless
// confirmar() was called. Errors of the rollback in the destructor are dropped:
// the original failure is the one worth reporting.
class Transacao {
public:
    explicit Transacao(Conexao& c);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    void confirmar();  // throws ErroBanco; after a failure the destructor rolls back

private:
    Conexao& c_;
    bool ativa_ = true;
};

}  // namespace brelmok::db
