#pragma once
// The adjustment movement report: the posted adjustments of a period, one
// group per adjustment number, each item with its quantities before, the
// amounts adjusted and the quantities after, and value totals at the end.

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

#include "report/relmodelo.h"

namespace brelmok::relatorio {

// The adjustments page's choices, by index as the page shows them.
struct FiltroMovimento {
    int selecao = 0;  // "Filtro": "Todos", "Entrada", "Saída"
    int tipo = 0;     // "Ajuste": "Todos", "Estoque", "Pedido", "Estoque / Pedido"
    QString lancamento;         // as typed; compared as text
    QString cdProduto;          // empty or "-1": every product
    QString nmProduto;          // the name shown for it
    int tipoItem = 12;          // 0..11: "00".."10", "99"; 12: "(Todos)"
    QDate inicio, fim;
    // The page's choices as the operator saw them (caption, value), for the
    // rows a spreadsheet starts with.
    std::vector<std::pair<QString, QString>> escolhas;
};

// The kind word of one item line and the colours of its two after-quantities.
QString palavraTipo(const QString& status, const QString& numSerie, const QVariant& flEstoque, double ajusteEstoque,
                    double ajustePedido);

class TFrmRelEntSai : public TFrmMdRel {
public:
    explicit TFrmRelEntSai(db::Conexao& conexao);
    static constexpr char kLegenda[] = "Relatório do Movimento ";

    // The statement, its parameters, the title and the labels.
    void preparar(const FiltroMovimento& f);

    QString QRLblSelecao, QRLblSelec, QRLblPeriodo;
    QString QRLabel2 = QStringLiteral("Funcionário");  // heading over the operator's name

protected:
    void montar(Relatorio& r) override;
};

}  // namespace brelmok::relatorio
