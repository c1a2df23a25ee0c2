#pragma once
// Cancelling a posted adjustment as the suite cancels a movement: the
// opposite of each item's recorded changes applied to the stock as it is now
// (so the sales made since stay counted), dsCancelado set on the header and
// every item, a log row. No row is ever deleted. One transaction.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace brelmok::db {
class Conexao;
}
namespace brelmok::common {
class TabelaPermissoes;
}

namespace brelmok::adjust {

namespace mensagens {
inline const QString kCancelarAjuste = QStringLiteral("Cancelar Ajuste...");
inline QString eventoCancelamento(const QString& numero) { return QStringLiteral("Cancelamento do ajuste %1").arg(numero); }
}  // namespace mensagens

// The right to cancel: option 611 with "X" in dsExcluir.
bool podeCancelarAjuste(const common::TabelaPermissoes& direitos);
// The movement codes this program posts: "=", "7", "6", "T", "S", "+", "-".
bool codigoDeAjuste(const QString& dsStatus);
// "Balanço Estoque", "Entrada Pedido", "Saída Estoque/Pedido"...
QString descricaoMovimento(const QString& dsStatus, int dsFlag);

// One of this program's adjustments, as the list shows it.
struct AjusteLancado {
    QString numero;
    QDate data;
    QString codigo;  // dsStatus
    int flag = 0;    // Lancto.dsFlag
    qint64 operador = 0;
    QString nomeOperador;
    int linhas = 0;
    double valor = 0;  // the changes at the items' unit prices (the product's cost where an item has none)
    bool cancelado = false;
};

// An item and what cancelling does to its product today.
struct ItemCancelamento {
    qint64 cdProduto = 0;
    QString descricao;
    double nrQtd = 0;  // the change the adjustment made to Pedido
    double vlPis = 0;  // and to Estoque
    double estoqueAgora = 0, pedidoAgora = 0;
    bool produtoExiste = true;
    double estoqueDepois() const { return estoqueAgora - vlPis; }
    double pedidoDepois() const { return pedidoAgora - nrQtd; }
};

struct PlanoCancelamento {
    AjusteLancado ajuste;
    std::vector<ItemCancelamento> itens;
};

struct ResultadoCancelamento {
    enum class Situacao {
        Cancelado,
        SemDireito,       // the user lacks option 611 "Excluir"
        NaoExiste,        // no movement of that number
        NaoEhAjuste,      // the number is another program's movement (a sale...)
        Ambiguo,          // two of this program's adjustments share the number
        JaCancelado,
        EstoqueNegativo,  // a product would go below zero, which the store forbids
        ProdutoExcluido,  // an item's product is no longer in the database
        Falhou,           // the database failed: nothing changed
    };
    Situacao situacao = Situacao::Falhou;
    QString mensagem;  // what the operator is told
    QStringList produtos;  // EstoqueNegativo, ProdutoExcluido
};

class CancelamentoAjuste {
public:
    explicit CancelamentoAjuste(db::Conexao& conexao);

    // This program's adjustments of the last 'dias' days (by the server's
    // date), newest first. Throws db::ErroBanco.
    std::vector<AjusteLancado> recentes(int dias);
    // What cancelling the adjustment would do, read without locks; the
    // refusals a cancellation would give (not there, not ours, cancelled,
    // two of ours) come back in 'recusa'. Throws db::ErroBanco.
    PlanoCancelamento ler(const QString& numero, ResultadoCancelamento* recusa = nullptr);
    // The day one of this program's adjustments bears (the server's);
    // invalid when there is none, or two. Throws db::ErroBanco.
    QDate dataDe(const QString& numero);

    // The cancellation. 'numero' as typed ("42" is "000042"); 'operador' the
    // confirmed operator's person; 'bloqEstqNegativo' Configuracao's
    // dsBloqEstqNegativo ("S" lets a stock go below zero). Never throws:
    // a database failure rolls back and says so.
    ResultadoCancelamento cancelar(const QString& numero, qint64 operador, const common::TabelaPermissoes& direitos,
                                   const QString& bloqEstqNegativo);

    // The number as the database holds it: six digits; empty when the text is none.
    static QString numeroDe(const QString& texto);

    // Called after each item's product has been updated, inside the
    // transaction. For tests that need a failure half-way.
    void setAoDesfazerItem(std::function<void(int)> f) { aoDesfazerItem_ = std::move(f); }

private:
    db::Conexao& c_;
    std::function<void(int)> aoDesfazerItem_;
};

}  // namespace brelmok::adjust
