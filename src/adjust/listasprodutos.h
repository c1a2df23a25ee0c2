#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "db/consulta.h"

namespace brelmok::db {
class Conexao;
}

namespace brelmok::adjust {

// The product lists of the main window and their statements, on the main
// connection. The window shows them; item entry searches them.
//
//   ADOQryProcura        lookup list: name, code and barcode of every product
//                        with a promotion row, a tax rate and a group
//   adoDadosProduto      one product's detail row (parameter CDPRODUTO), not opened here
//   qryDescricao         description list behind dblDescricao
//   qryProdutoRelAjuste  product list of the adjustments-report page
//
// Each rebuild reads into new queries and takes them only when every one has
// opened: after a failure (the error propagates) the lists are those of
// before, so the screen goes on finding what it shows.
class ListasProdutos {
public:
    explicit ListasProdutos(db::Conexao& conexao);
    ~ListasProdutos();

    db::Consulta& ADOQryProcura() { return *procura_; }
    db::Consulta& adoDadosProduto() { return *detalhe_; }
    db::Consulta& qryDescricao() { return *descricao_; }
    db::Consulta& qryProdutoRelAjuste() { return *relatorio_; }

    // Rebuilds the lookup list and the detail statement, reopens the
    // description and report lists, and filters the description list on the
    // client to active products when asked.
    void montar(bool somenteAtivos);

    // Reopens qryDescricao and ADOQryProcura with their current statements
    // (F5). The description list keeps its filter.
    void reabrir();

    // Rebuilds qryProdutoRelAjuste for the item-type box of the report page:
    // index 0-10 types "00"-"10", 11 type "99", anything else every type.
    void filtrarRelatorio(int indiceTipo);

    // Statement texts, as the screens send them. 'colacao': the collation
    // the names sort by on SQLite (kColacaoSemAcento); empty, as sent to SQL
    // Server, whose own collation already ignores case and accents.
    static QString sqlProcura(bool somenteAtivos, const QString& colacao = {});
    static QString sqlDetalhe(bool somenteAtivos);
    static QString sqlDescricao(const QString& colacao = {});        // design statement, three lines
    static QString sqlRelatorioPadrao(const QString& colacao = {});  // design statement, five lines
    static QString sqlRelatorioPorTipo(int indiceTipo, const QString& colacao = {});

private:
    std::unique_ptr<db::Consulta> nova(const db::Consulta* como = nullptr) const;
    QString colacao() const;

    db::Conexao& conexao_;
    std::unique_ptr<db::Consulta> procura_, detalhe_, descricao_, relatorio_;
    std::optional<int> tipoRelatorio_;  // the item-type filter of the report list, once chosen
};

}  // namespace brelmok::adjust
