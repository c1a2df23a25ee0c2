#pragma once
// The stock position report: the products' two quantities with prices and
// shelf, grouped by group or sub-group, narrowed by the stock page's choices.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "report/relmodelo.h"

namespace brelmok::relatorio {

// "00".."10" and "99" for the item-type lists' first twelve entries; empty
// for the last ("<<Todos>>" / "(Todos)") or none.
QString codigoTipoItem(int indice);
// The item-type lists' entries, "00 - Mercadoria para Revenda" to
// "99 - Outras", then 'ultimo' (the list's "all" entry).
QStringList tiposItem(const QString& ultimo);

// The stock page's choices, by index as the page shows them.
struct FiltroEstoque {
    int ativos = 1;       // "Todos os produtos", "Somente os ativos", "Somente os inativos"
    int opcao = 0;        // the eleven quantity conditions
    int tipoItem = 12;    // 0..11: "00".."10", "99"; 12: "<<Todos>>"
    QString cdFabricante, nmFabricante;  // empty code: every supplier
    QString cdGrupo, nmGrupo;
    QString cdSubGrupo, nmSubGrupo;
    int ordenar = 0;      // 0 "Grupo", 1 "Subgrupo"
    int mostrar = 0;      // 0 "Pedido/Estoque", 1 "Pedido", 2 "Estoque"
    bool ordemQtdEstoque = false;  // the installation orders by stock and the box is ticked
    // The page's choices as the operator saw them (caption, value), for the
    // rows a spreadsheet starts with.
    std::vector<std::pair<QString, QString>> escolhas;
};

class TFrmRelEstoque : public TFrmMdRel {
public:
    explicit TFrmRelEstoque(db::Conexao& conexao);
    static constexpr char kLegenda[] = "Posição de Estoque";

    // The statement, its parameters and the labels for these choices.
    void preparar(const FiltroEstoque& f);

    QString QRLblFiltro = QStringLiteral("Filtro:");
    QString QRLblOrdem;

protected:
    void montar(Relatorio& r) override;

private:
    FiltroEstoque filtro_;
};

}  // namespace brelmok::relatorio
