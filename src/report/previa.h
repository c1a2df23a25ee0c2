#pragma once
// The report on screen: a preview window that pages through a laid-out
// report, zooms, prints and saves it as PDF (or XLSX when the report offers
// it). Only the page on screen is ever painted, so a report of any length
// opens at once.

#include <QDialog>
#include <QImage>
#include <QList>
#include <functional>
#include <memory>

#include "report/relatorio.h"

class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace brelmok::plataforma {
class Plataforma;
}
namespace brelmok::common {
class Progresso;
}

namespace brelmok::relatorio {

// The progress of laying out, printing or saving a report shown in p: the
// pages and rows so far; false once the operator pressed "Cancelar".
Acompanhamento acompanharCom(common::Progresso& p);

// Prints the laid-out report on a printer already chosen: portrait on the
// printer's paper (A4 when it tells none), each page fitted to it, the whole sheet (the report keeps its own margins), only the pages of the
// printer's page ranges when any were chosen (pageRanges(), from 1, which
// fromPage/toPage also set; none = every page). Throws std::runtime_error
// when the printer cannot be opened, Cancelado (the job dropped) when
// acompanhar says stop.
void imprimir(const Paginacao& p, QPrinter& impressora, const Acompanhamento& acompanhar = {});

// The preview. Buttons (object names): BtnPrimeira, BtnAnterior, BtnProxima,
// BtnUltima, BtnZoomMais, BtnZoomMenos, BtnLarguraPagina, BtnPaginaInteira,
// BtnImprimir, BtnSalvar, BtnFechar; the page field EdtPagina shows "N de M".
// Keys: PgDown/PgUp, Home/End, +/-, Ctrl+P, Esc. The wheel scrolls the page
// and, past its end or its top, turns to the next or previous page.
class TFrmPrevia : public QDialog {
    Q_OBJECT

public:
    // Lays the report out once; r must outlive the window.
    TFrmPrevia(const Relatorio& r, plataforma::Plataforma& pl, QWidget* dono = nullptr);
    ~TFrmPrevia() override;

    // Called by mostrarPrevia once the window is up, from inside its modal
    // loop; empty in the program. Tests set it to press buttons and must close
    // the window there (BtnFechar, reject()), or mostrarPrevia never returns.
    static std::function<void(TFrmPrevia&)> aoMostrar;

    int pagina() const { return pagina_; }  // from 0
    int paginas() const { return paginacao_->paginas(); }
    void irPara(int pagina);  // clamped to the report's pages

    double zoom() const { return zoom_; }  // screen pixels per point
    void setZoom(double zoom);             // leaves page-width and whole-page modes
    void ajustarLargura();                 // the page as wide as the window, and kept so on resizing
    void paginaInteira();                  // the whole page in the window, likewise

    // Asks for a printer through the platform and prints, the header dated
    // now.
    void imprimir();
    // Asks for a file through the platform; its extension picks PDF or XLSX.
    // An existing file is replaced only when the operator says so.
    void salvar();

    // The printer the preview prints on, made on first use and kept while the
    // window lives, so a second print offers the last choice.
    QPrinter& impressora();

    // Every page painted for the screen, in order (a page repainted at another
    // zoom counts again): tests check that only the page shown was painted.
    const QList<int>& paginasPintadas() const { return pintadas_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    class Folha;
    enum class Ajuste { Livre, Largura, Inteira };

    bool tecla(QKeyEvent* e);  // true when the key was the preview's own
    void aplicarAjuste();
    void mudarZoom(double zoom);
    QSize tamanhoPagina() const;  // in screen pixels at the current zoom
    void pintarFolha(QWidget& folha);
    void atualizar();

    const Relatorio& r_;
    plataforma::Plataforma& pl_;
    std::unique_ptr<Paginacao> paginacao_;
    int pagina_ = 0;
    double zoom_ = 1;
    Ajuste ajuste_ = Ajuste::Largura;

    QScrollArea* area_ = nullptr;
    Folha* folha_ = nullptr;
    QSpinBox* edtPagina_ = nullptr;
    QToolButton* btnPrimeira_ = nullptr;
    QToolButton* btnAnterior_ = nullptr;
    QToolButton* btnProxima_ = nullptr;
    QToolButton* btnUltima_ = nullptr;

    // The page on screen, painted once for its page and zoom.
    QImage imagem_;
    int imagemPagina_ = -1;
    QSize imagemTamanho_;
    QList<int> pintadas_;

    std::unique_ptr<QPrinter> impressora_;
};

// Shows the preview maximised and modal, zoomed to the page's width, and
// deletes it once closed. A report that takes long to lay out shows its
// progress, and the operator may cancel it: then no preview opens.
void mostrarPrevia(const Relatorio& r, plataforma::Plataforma& pl, QWidget* dono = nullptr);

}  // namespace brelmok::relatorio
