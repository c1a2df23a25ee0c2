#pragma once

#include <QString>

#include "adjust/ajusteemcurso.h"
#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"

class QWidget;

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

// The entry fields of the first page as the window shows them. The window
// fills one from its controls, calls EntradaItem, and copies the texts back.
struct CamposEntrada {
    QString EdtCodigo;
    QString descricao;  // the name shown in dblDescricao
    QString EdtQtd = QStringLiteral("0,000");
    QString EdtValorCusto = QStringLiteral("0,00");
    QString EdtValorVenda = QStringLiteral("0,00");
    QString EdtReferencia;
    QString edtCodigoBarras;
    QString LblEstoque = QStringLiteral("0,000");
    QString LblPedido = QStringLiteral("0,000");
    QString LblUnidade;
    QString LblAliquota;
    QString LblDesconto = QStringLiteral("0,00");  // current sale price
    QString lblPrecoCompra = QStringLiteral("0,00");
    // The product whose figures the fields show, when EdtCodigo still holds
    // the text it was shown for; -1 otherwise.
    qint64 produtoMostrado = -1;
    // Enabled state of the optional fields.
    bool custoHabilitado = false;       // EdtValorCusto
    bool vendaHabilitada = false;       // EdtValorVenda
    bool referenciaHabilitada = false;  // EdtReferencia
    bool barrasHabilitado = false;      // edtCodigoBarras
};

// What the window does after leaving a field.
enum class AcaoEntrada {
    Nenhuma,           // nothing more: the focus moves on as usual
    FocoQuantidade,    // EdtQtd gets the focus with its text selected (fraction refused)
    FocoCodigo,        // EdtCodigo gets the focus (code already among the lines)
    Incluida,          // line added; entry fields cleared (copy them back), focus on EdtCodigo
    Descartada,        // zero line not confirmed; entry fields cleared, focus on EdtCodigo, no line
    Recusada,          // negative result refused; focus on EdtQtd, no line
    CodigoSelecionado  // no product shown for the reference; EdtCodigo focused with its text selected, no line
};

// Keyed entry of the first page: the exits of the entry fields and
// incluirItemGrid, over the adjustment's entry point. Messages and questions
// go through the platform; the window applies the returned focus and the
// changed texts.
class EntradaItem {
public:
    EntradaItem(AjusteEmCurso& ajuste, plataforma::Plataforma& plataforma);

    // Reference mode (installation code KORVAN): EdtCodigo holds a reference;
    // the line takes the code of the product shown for it.
    void setModoReferencia(bool ligado) { modoReferencia_ = ligado; }
    void setDono(QWidget* dono) { dono_ = dono; }

    // formatoCasasDecimais on the program-wide formatoQuantidade.
    QString formatoCasasDecimais(int casas) { return adjust::formatoCasasDecimais(casas, formatoQuantidade_); }
    const QString& formatoQuantidade() const { return formatoQuantidade_; }

    // confirmarAlteracaoOpcoes: with lines in the grid, asks whether to
    // discard them; true on Yes, or when there are none.
    bool confirmarAlteracaoOpcoes();

    // Leaving the fields, under the adjustment's choices and options. Each
    // may change the texts of 'campos' (the field left is reformatted; after
    // Incluida/Descartada all are cleared). With no code in EdtCodigo the
    // field is reformatted and nothing else happens.
    AcaoEntrada EdtQtdExit(CamposEntrada& campos);
    AcaoEntrada EdtValorCustoExit(CamposEntrada& campos);
    AcaoEntrada EdtValorVendaExit(CamposEntrada& campos);
    // For EdtReferencia and edtCodigoBarras.
    AcaoEntrada EdtReferenciaExit(CamposEntrada& campos);

    // incluirItemGrid: the line through the adjustment's entry point, its
    // zero-line question asked, its refusal shown.
    AcaoEntrada incluirItemGrid(CamposEntrada& campos);

    // The request for the fields as they are: the line's texts, the unit,
    // in reference mode the code of the product shown.
    EntradaLinha pedido(const CamposEntrada& campos) const;
    // The cells of the line for the fields as they are (no checks).
    static LinhaGrade montarLinha(const CamposEntrada& campos);
    // The entry fields as incluirItemGrid leaves them (enabled states kept).
    static void limparCampos(CamposEntrada& campos);

private:
    // A refusal as keyed entry shows it: the box, and where the focus goes.
    AcaoEntrada recusa(ResultadoEntrada::Regra regra);

    AjusteEmCurso& ajuste_;
    plataforma::Plataforma& plataforma_;
    QWidget* dono_ = nullptr;
    bool modoReferencia_ = false;
    QString formatoQuantidade_;
};

}  // namespace brelmok::adjust
