#pragma once

#include <QString>
#include <optional>

namespace brelmok::db {
class Conexao;
}

namespace brelmok::adjust {

// The product record the search hands to the main window: only what item
// entry shows of it.
struct TDOMProduto {
    qint64 cdProduto = 0;
    QString nmProduto;
    double nrQtdContab = 0;
    double nrQtdReal = 0;
    double vlCompra = 0;
    double vlPreco = 0;
    QString dsUnidade;  // empty when the unit has no UNIDADE row
    QString dsCodTributacao;
    QString dsReferencia;  // the manufacturer's reference
    QString cdFabricante;  // the barcode

    // Reads the product of that code; nothing when the product, its tax rate
    // (Aliquotas) or its promotion row (ItePromocao) is missing. Database
    // errors reach the caller.
    static std::optional<TDOMProduto> ler(db::Conexao& conexao, qint64 cdProduto);
    static QString sqlLeitura();
};

}  // namespace brelmok::adjust
