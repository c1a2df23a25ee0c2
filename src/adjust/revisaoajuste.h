#pragma once
// What an adjustment changes, line by line and in money, before it posts:
// the review page of a balance (ranked by the value of each difference) and
// the threshold over which a second user must approve it. No widgets, no
// database: built from the lines as the grid holds them.

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"

namespace brelmok::adjust {

// A product as the database holds it when the adjustment is reviewed.
struct ProdutoAtual {
    double estoque = 0;  // nrQtdContab
    double pedido = 0;   // nrQtdReal
    double custo = 0;    // vlCompra
    double venda = 0;    // vlPreco
};

struct LinhaRevisao {
    int linha = -1;  // index among the lines
    qint64 cdProduto = 0;
    QString descricao;
    double antes = 0;      // the stock the line was counted against (Pedido when only Pedido is adjusted)
    double contado = 0;    // what the stock becomes by this line: the count, or before ± the quantity
    double diferenca = 0;  // contado - antes
    double valorCusto = 0;  // diferenca x the line's "Preço Compra", or the product's vlCompra when it has none
    double valorVenda = 0;  // diferenca x the line's "Preço Venda", or the product's vlPreco
    qint64 contadoEm = 0;   // ms since the epoch, UTC; 0 unknown
    bool excluido = false;  // the product is no longer in the database: not posted, kept on the screen
    // What a team count's devices counted of it ("Ana - corredor 3: 12; Beto: 3"), by name.
    QString porContador;
    bool divergente() const;
};

struct TotaisRevisao {
    int linhas = 0;
    int divergentes = 0;
    double unidadesMais = 0, unidadesMenos = 0;  // both positive
    double valorMais = 0, valorMenos = 0;        // at cost, both positive
    double liquido() const { return valorMais - valorMenos; }
};

// Why an adjustment needs a second user's approval.
struct PedidoAprovacao {
    double limite = 0;             // R$ at cost
    double liquido = 0;            // net value at cost
    double maiorLinha = 0;         // the largest absolute line value
    qint64 produtoMaior = 0;       // its product
    bool configuracaoInvalida = false;  // the limit's setting did not read: every adjustment asks
    QString motivo() const;
};

class RevisaoAjuste {
public:
    // Every line of the adjustment, largest absolute value at cost first
    // (then the largest absolute difference, then grid order). 'produtos':
    // the products as they stand; a line's product absent from it (when it
    // is given) is gone from the database: listed, left out of the totals.
    // 'nomes': a team device's name by its id (the id when absent).
    static RevisaoAjuste de(const Escolhas& e, const ItensAjuste& itens, const QHash<qint64, ProdutoAtual>* produtos = nullptr,
                            const QHash<QString, QString>* nomes = nullptr);
    // Whether any line has a team device's share.
    bool temContadores() const { return temContadores_; }

    const std::vector<LinhaRevisao>& linhas() const { return linhas_; }
    const TotaisRevisao& totais() const { return totais_; }

    // Over the limit (R$ at cost, 0 = off) by the absolute net value or by
    // one line's absolute value; equal is not over. With 'invalido' (the
    // setting did not read) every adjustment asks.
    std::optional<PedidoAprovacao> aprovacao(double limite, bool invalido = false) const;

private:
    std::vector<LinhaRevisao> linhas_;
    TotaisRevisao totais_;
    bool temContadores_ = false;
};

// The setting LimiteAprovacaoAjuste: empty or 0 is off; a number of reais
// ("1500", "1500,50", "1.500,50"); nullopt for anything else (negative too).
std::optional<double> lerLimiteAprovacao(const QString& texto);

}  // namespace brelmok::adjust
