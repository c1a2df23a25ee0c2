#include "report/previa.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "common/progresso.h"
#include "platform/guarda.h"
#include "report/planilha.h"

namespace brelmok::relatorio {

namespace {

constexpr int kBorda = 12;  // grey around the page, in pixels
constexpr int kSombra = 4;
// Zoom in screen pixels per point; the cap keeps the page image within some
// tens of megabytes.
constexpr double kZoomMinimo = 0.2, kZoomMaximo = 4, kPasso = 1.25;

std::unique_ptr<Paginacao> montarPaginas(const Relatorio& r, plataforma::Plataforma& pl, QWidget* dono) {
    common::Progresso progresso(dono, QStringLiteral("Relatório"), {}, r.quantidade(), true);
    return std::make_unique<Paginacao>(r, acompanharCom(progresso), pl.agora());
}

}  // namespace

// The progress of laying out, printing or saving a report: nothing for half
// a second, then a dialog with the pages and rows so far and "Cancelar".
Acompanhamento acompanharCom(common::Progresso& p) {
    return [&p](const Andamento& a) {
        const QLocale l(QLocale::Portuguese, QLocale::Brazil);
        QString texto;
        int feitas = 0;
        switch (a.etapa) {
            case Etapa::Montagem:
                p.setTotal(a.totalLinhas);
                feitas = a.linhas;
                texto = QStringLiteral("Montando as páginas: %1 páginas, linha %2 de %3")
                            .arg(l.toString(a.paginas), l.toString(a.linhas), l.toString(a.totalLinhas));
                break;
            case Etapa::Paginas:
                p.setTotal(a.totalPaginas);
                feitas = a.paginas;
                texto = QStringLiteral("Página %1 de %2 (%3 linhas)")
                            .arg(l.toString(a.paginas + 1), l.toString(a.totalPaginas), l.toString(a.totalLinhas));
                break;
            case Etapa::Linhas:
                p.setTotal(a.totalLinhas);
                feitas = a.linhas;
                texto = QStringLiteral("Linha %1 de %2").arg(l.toString(a.linhas), l.toString(a.totalLinhas));
                break;
        }
        return p.avancar(feitas, texto);
    };
}

std::function<void(TFrmPrevia&)> TFrmPrevia::aoMostrar;

// The sheet: grey around a white page with a shadow. Sized by the preview to
// the zoomed page; paints through the preview.
class TFrmPrevia::Folha : public QWidget {
public:
    Folha(TFrmPrevia& previa, QWidget* pai) : QWidget(pai), previa_(previa) {
        setObjectName(QStringLiteral("FolhaPagina"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        plataforma::tratarEvento(previa_.pl_, &previa_, [&] { previa_.pintarFolha(*this); });
    }

private:
    TFrmPrevia& previa_;
};

TFrmPrevia::TFrmPrevia(const Relatorio& r, plataforma::Plataforma& pl, QWidget* dono)
    : QDialog(dono), r_(r), pl_(pl), paginacao_(montarPaginas(r, pl, dono)) {
    setObjectName(QStringLiteral("TFrmPrevia"));
    setWindowTitle(r.titulo.isEmpty() ? QStringLiteral("Visualização do relatório") : r.titulo);
    setWindowFlags((windowFlags() | Qt::WindowMinMaxButtonsHint) & ~Qt::WindowContextHelpButtonHint);
    resize(900, 700);

    auto* barra = new QToolBar(this);
    // Icons from the desktop's theme, Qt's own where the theme has none.
    auto botao = [&](const char* nome, const QString& texto, const char* tema, QStyle::StandardPixmap icone, const QString& dica,
                     auto acao) {
        auto* b = new QToolButton(barra);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        b->setToolTip(dica);
        QIcon i = QIcon::fromTheme(QLatin1String(tema));
        if (i.isNull() && icone != QStyle::SP_CustomBase) i = style()->standardIcon(icone);
        b->setIcon(i);
        b->setToolButtonStyle(i.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
        b->setFocusPolicy(Qt::NoFocus);  // the keys stay with the page
        b->setAutoRaise(true);
        barra->addWidget(b);
        plataforma::conectar(b, &QToolButton::clicked, this, pl_, this, acao);
        return b;
    };
    btnPrimeira_ = botao("BtnPrimeira", QStringLiteral("Primeira"), "go-first", QStyle::SP_MediaSkipBackward,
                         QStringLiteral("Primeira página (Home)"), [this] { irPara(0); });
    btnAnterior_ = botao("BtnAnterior", QStringLiteral("Anterior"), "go-previous", QStyle::SP_MediaSeekBackward,
                         QStringLiteral("Página anterior (PgUp)"), [this] { irPara(pagina_ - 1); });
    edtPagina_ = new QSpinBox(barra);
    edtPagina_->setObjectName(QStringLiteral("EdtPagina"));
    edtPagina_->setRange(1, paginas());
    edtPagina_->setSuffix(QStringLiteral(" de %1").arg(paginas()));
    edtPagina_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtPagina_->setAlignment(Qt::AlignCenter);
    edtPagina_->setKeyboardTracking(false);
    edtPagina_->setToolTip(QStringLiteral("Página"));
    barra->addWidget(edtPagina_);
    plataforma::conectar(edtPagina_, &QSpinBox::valueChanged, this, pl_, this, [this](int n) { irPara(n - 1); });
    btnProxima_ = botao("BtnProxima", QStringLiteral("Próxima"), "go-next", QStyle::SP_MediaSeekForward,
                        QStringLiteral("Próxima página (PgDown)"), [this] { irPara(pagina_ + 1); });
    btnUltima_ = botao("BtnUltima", QStringLiteral("Última"), "go-last", QStyle::SP_MediaSkipForward,
                       QStringLiteral("Última página (End)"), [this] { irPara(paginas() - 1); });
    barra->addSeparator();
    botao("BtnZoomMais", QStringLiteral("Ampliar"), "zoom-in", QStyle::SP_CustomBase, QStringLiteral("Ampliar (+)"),
          [this] { setZoom(zoom_ * kPasso); });
    botao("BtnZoomMenos", QStringLiteral("Reduzir"), "zoom-out", QStyle::SP_CustomBase, QStringLiteral("Reduzir (-)"),
          [this] { setZoom(zoom_ / kPasso); });
    botao("BtnLarguraPagina", QStringLiteral("Largura"), "zoom-fit-width", QStyle::SP_CustomBase,
          QStringLiteral("Ajustar à largura da página"), [this] { ajustarLargura(); });
    botao("BtnPaginaInteira", QStringLiteral("Página inteira"), "zoom-fit-best", QStyle::SP_CustomBase,
          QStringLiteral("Mostrar a página inteira"), [this] { paginaInteira(); });
    barra->addSeparator();
    botao("BtnImprimir", QStringLiteral("Imprimir"), "document-print", QStyle::SP_CustomBase, QStringLiteral("Imprimir (Ctrl+P)"),
          [this] { imprimir(); });
    botao("BtnSalvar", QStringLiteral("Salvar"), "document-save", QStyle::SP_DialogSaveButton,
          r.exportaPlanilha ? QStringLiteral("Salvar em PDF ou planilha") : QStringLiteral("Salvar em PDF"),
          [this] { salvar(); });
    barra->addSeparator();
    botao("BtnFechar", QStringLiteral("Fechar"), "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Fechar (Esc)"),
          [this] { reject(); });

    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("AreaPagina"));
    area_->setAlignment(Qt::AlignCenter);
    area_->setBackgroundRole(QPalette::Dark);
    area_->setFrameShape(QFrame::NoFrame);
    folha_ = new Folha(*this, area_);
    area_->setWidget(folha_);
    area_->setFocusPolicy(Qt::StrongFocus);
    area_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barra);
    layout->addWidget(area_, 1);
    area_->setFocus();

    atualizar();
    aplicarAjuste();
}

TFrmPrevia::~TFrmPrevia() = default;

void TFrmPrevia::irPara(int pagina) {
    pagina = std::clamp(pagina, 0, paginas() - 1);
    if (pagina == pagina_) return;
    pagina_ = pagina;
    area_->verticalScrollBar()->setValue(0);
    atualizar();
}

void TFrmPrevia::atualizar() {
    {
        const QSignalBlocker bloqueio(edtPagina_);
        edtPagina_->setValue(pagina_ + 1);
    }
    btnPrimeira_->setEnabled(pagina_ > 0);
    btnAnterior_->setEnabled(pagina_ > 0);
    btnProxima_->setEnabled(pagina_ < paginas() - 1);
    btnUltima_->setEnabled(pagina_ < paginas() - 1);
    folha_->update();
}

QSize TFrmPrevia::tamanhoPagina() const {
    // Truncated, so that a page fitted to the window never overflows it by a
    // rounding pixel (which would bring up a scroll bar).
    return {static_cast<int>(larguraPagina * zoom_ + 1e-6), static_cast<int>(alturaPagina * zoom_ + 1e-6)};
}

void TFrmPrevia::mudarZoom(double zoom) {
    zoom_ = std::clamp(zoom, kZoomMinimo, kZoomMaximo);
    folha_->setFixedSize(tamanhoPagina() + QSize(2 * kBorda, 2 * kBorda));
    folha_->update();
}

void TFrmPrevia::setZoom(double zoom) {
    ajuste_ = Ajuste::Livre;
    mudarZoom(zoom);
}

void TFrmPrevia::ajustarLargura() {
    ajuste_ = Ajuste::Largura;
    aplicarAjuste();
}

void TFrmPrevia::paginaInteira() {
    ajuste_ = Ajuste::Inteira;
    aplicarAjuste();
}

void TFrmPrevia::aplicarAjuste() {
    if (ajuste_ == Ajuste::Livre) return;
    // The viewport as it would be without scroll bars; a page fitted to the
    // width is taller than the window, so room is kept for the vertical bar.
    const QSize vista = area_->maximumViewportSize();
    const int barra = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    const double largura = vista.width() - 2 * kBorda, altura = vista.height() - 2 * kBorda;
    double zoom = 0;
    if (ajuste_ == Ajuste::Largura) {
        zoom = largura / larguraPagina;
        if (alturaPagina * zoom + 2 * kBorda > vista.height()) zoom = (largura - barra) / larguraPagina;
    } else {
        zoom = std::min(largura / larguraPagina, altura / alturaPagina);
    }
    mudarZoom(zoom);
}

void TFrmPrevia::pintarFolha(QWidget& folha) {
    QPainter p(&folha);
    p.fillRect(folha.rect(), folha.palette().color(QPalette::Dark));
    const QRect pagina(QPoint(kBorda, kBorda), tamanhoPagina());
    p.fillRect(pagina.translated(kSombra, kSombra), QColor(0, 0, 0, 90));
    p.fillRect(pagina, Qt::white);

    // The page is painted once into an image of its zoomed size, at the
    // screen's pixel density, and only again when the page or zoom changes.
    const qreal dpr = folha.devicePixelRatioF();
    const QSize tamanho(qRound(pagina.width() * dpr), qRound(pagina.height() * dpr));
    if (imagemPagina_ != pagina_ || imagemTamanho_ != tamanho) {
        imagem_ = QImage(tamanho, QImage::Format_ARGB32_Premultiplied);
        imagem_.fill(Qt::white);
        // Device pixels per point; the image's resolution carries most of it
        // (fonts are sized from it) and the painter the rounding left.
        const double escala = tamanho.width() / larguraPagina;
        const int dpi = std::max(1, qRound(escala * 72));
        const int pontosPorMetro = qRound(dpi / 0.0254);
        imagem_.setDotsPerMeterX(pontosPorMetro);
        imagem_.setDotsPerMeterY(pontosPorMetro);
        {
            QPainter ip(&imagem_);
            ip.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            ip.scale(escala * 72 / dpi, escala * 72 / dpi);
            paginacao_->pintarPagina(ip, pagina_);
        }
        imagem_.setDevicePixelRatio(dpr);
        imagemPagina_ = pagina_;
        imagemTamanho_ = tamanho;
        pintadas_ << pagina_;
    }
    p.drawImage(pagina.topLeft(), imagem_);
    p.setPen(QColor(110, 110, 110));
    p.drawRect(pagina.adjusted(0, 0, -1, -1));
}

QPrinter& TFrmPrevia::impressora() {
    if (!impressora_) impressora_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *impressora_;
}

void TFrmPrevia::imprimir() {
    QPrinter& i = impressora();
    i.setDocName(r_.tituloDocumento.isEmpty() ? windowTitle() : r_.tituloDocumento);
    if (!pl_.escolherImpressora(i, this)) return;
    common::Progresso progresso(this, QStringLiteral("Imprimir"), {}, 0, true);
    try {
        // Laid out afresh: the header carries the time of printing.
        const Paginacao agora(r_, acompanharCom(progresso), pl_.agora());
        relatorio::imprimir(agora, i, acompanharCom(progresso));
    } catch (const Cancelado&) {
        // The operator stopped it; nothing was sent.
    }
}

void TFrmPrevia::salvar() {
    plataforma::FiltroArquivo f;
    f.titulo = QStringLiteral("Salvar relatório");
    f.nomeInicial = QStringLiteral("relatorio.pdf");
    f.filtro = QStringLiteral("Arquivo PDF (*.pdf)|*.pdf");
    if (r_.exportaPlanilha) f.filtro += QStringLiteral("|Planilha Excel (*.xlsx)|*.xlsx");
    QString caminho = pl_.salvarArquivo(f, this);
    if (caminho.isEmpty()) return;
    const QString extensao = QFileInfo(caminho).suffix().toLower();
    const bool planilha = r_.exportaPlanilha && extensao == QLatin1String("xlsx");
    // Any other name is a PDF, and says so.
    if (!planilha && extensao != QLatin1String("pdf")) caminho += QStringLiteral(".pdf");
    // Asked here, on the name that will be written (the extension may have
    // just been added), not by the file dialog.
    if (QFileInfo::exists(caminho) &&
        !pl_.pergunta(QStringLiteral("O arquivo já existe. Deseja substituí-lo?"), this, QStringLiteral("Salvar relatório"),
                      plataforma::Botao::Nao))
        return;
    common::Progresso progresso(this, QStringLiteral("Salvar relatório"), {}, 0, true);
    try {
        // Laid out afresh: the header carries the time of saving.
        const Paginacao agora(r_, acompanharCom(progresso), pl_.agora());
        if (planilha)
            salvarXlsx(agora, caminho, acompanharCom(progresso));
        else
            salvarPdf(agora, caminho, acompanharCom(progresso));
    } catch (const Cancelado&) {
        // Stopped by the operator: the file is as it was.
    }
}

bool TFrmPrevia::tecla(QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_P && mods == Qt::ControlModifier) {
        imprimir();
        return true;
    }
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return false;
    switch (e->key()) {
        case Qt::Key_PageDown:
            irPara(pagina_ + 1);
            return true;
        case Qt::Key_PageUp:
            irPara(pagina_ - 1);
            return true;
        case Qt::Key_Home:
            irPara(0);
            return true;
        case Qt::Key_End:
            irPara(paginas() - 1);
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            setZoom(zoom_ * kPasso);
            return true;
        case Qt::Key_Minus:
            setZoom(zoom_ / kPasso);
            return true;
        default:
            return false;
    }
}

void TFrmPrevia::keyPressEvent(QKeyEvent* e) {
    bool minha = false;
    plataforma::tratarEvento(pl_, this, [&] { minha = tecla(e); });
    if (!minha) QDialog::keyPressEvent(e);  // Esc closes
}

bool TFrmPrevia::eventFilter(QObject* objeto, QEvent* e) {
    bool consumido = false;
    if (objeto == area_->viewport() && e->type() == QEvent::Wheel) {
        // Past the page's end the wheel goes on to the next page, and back.
        plataforma::tratarEvento(pl_, this, [&] {
            const auto* roda = static_cast<QWheelEvent*>(e);
            const int passo = roda->angleDelta().y();
            QScrollBar* barra = area_->verticalScrollBar();
            if (passo < 0 && barra->value() == barra->maximum() && pagina_ < paginas() - 1) {
                irPara(pagina_ + 1);
                consumido = true;
            } else if (passo > 0 && barra->value() == barra->minimum() && pagina_ > 0) {
                irPara(pagina_ - 1);
                barra->setValue(barra->maximum());
                consumido = true;
            }
        });
    } else if (objeto == area_) {
        plataforma::tratarEvento(pl_, this, [&] {
            // The scroll area would take PgUp/PgDown/Home/End for scrolling.
            if (e->type() == QEvent::KeyPress)
                consumido = tecla(static_cast<QKeyEvent*>(e));
            else if (e->type() == QEvent::Resize)
                aplicarAjuste();
        });
    }
    return consumido || QDialog::eventFilter(objeto, e);
}

void mostrarPrevia(const Relatorio& r, plataforma::Plataforma& pl, QWidget* dono) {
    // A QPointer: the owner may be destroyed while the preview is open, and
    // takes the preview with it.
    QPointer<TFrmPrevia> previa;
    try {
        previa = new TFrmPrevia(r, pl, dono);
    } catch (const Cancelado&) {
        return;  // the operator stopped the layout
    }
    // Window managers move the keyboard to the preview and back; without one
    // (kiosk sessions) the window below would keep it, and lose it after.
    const QPointer<QWidget> ativa = QApplication::activeWindow();
    previa->showMaximized();
    previa->activateWindow();
    if (TFrmPrevia::aoMostrar) {
        QTimer::singleShot(0, previa, [&pl, previa] {
            plataforma::tratarEvento(pl, previa, [&] {
                if (previa && TFrmPrevia::aoMostrar) TFrmPrevia::aoMostrar(*previa);
            });
        });
    }
    previa->exec();
    delete previa.data();
    if (ativa && ativa->isVisible() && QApplication::activeWindow() != ativa) ativa->activateWindow();
}

}  // namespace brelmok::relatorio
