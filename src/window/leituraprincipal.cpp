// Counting by scanner and store-made scale labels on the first page.
#include "common/filtroenter.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "entry/entradaitem.h"
#include "entry/etiquetabalanca.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "window/listaconsulta.h"
#include "adjust/listasprodutos.h"
#include "platform/plataforma.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QKeyEvent>
#include <cmath>
#include <utility>

namespace brelmok::adjust {

namespace {

// The grid's editor of a counted line's quantity. While it is open Enter only
// commits (the Enter hook would move the cursor on); when it closes the
// cursor goes back to the code field for the next scan.
class DelegadoQuantidade : public QStyledItemDelegate {
public:
    DelegadoQuantidade(TfrmSaida& janela, plataforma::Plataforma& plataforma, QObject* pai)
        : QStyledItemDelegate(pai), janela_(janela), plataforma_(plataforma) {}
    void editorFechado() { semEnter_.reset(); }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        if (!semEnter_) semEnter_.emplace(janela_.ganchoEnter);
        auto* editor = QStyledItemDelegate::createEditor(pai, opcao, indice);
        if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setAlignment(Qt::AlignRight);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e) return QStyledItemDelegate::setModelData(editor, modelo, indice);
        Q_UNUSED(modelo);
        // A text that is no count (a barcode scanned into it, say) changes nothing.
        if (e->text().trimmed().size() > janela_.EdtQtd->maxLength()) {
            plataforma_.bipe();
            return;
        }
        janela_.corrigirQuantidade(indice.row(), e->text());
    }

private:
    TfrmSaida& janela_;
    plataforma::Plataforma& plataforma_;
    mutable std::optional<common::SemEnterTab> semEnter_;
};

}  // namespace

int TfrmSaida::ultimaLinhaLida() const { return contagem_->ultimaLinhaLida(); }

bool TfrmSaida::contagemPorLeituraAtiva() const {
    return configuracao_.contagemPorLeitura && RgBalanco->itemIndex() == kBalancoSim;
}

void TfrmSaida::montarContagemPorLeitura() {
    tmrTelaContagem_ = new QTimer(this);
    tmrTelaContagem_->setSingleShot(true);
    tmrTelaContagem_->setInterval(kIntervaloTelaContagem);
    ligar(tmrTelaContagem_, &QTimer::timeout, [this] { mostrarContagem(); });
    tmrTeclas_ = new QTimer(this);
    tmrTeclas_->setSingleShot(true);
    tmrTeclas_->setInterval(0);
    ligar(tmrTeclas_, &QTimer::timeout, [this] { entregarTeclasLeitura(); });
    tmrAlerta_ = new QTimer(this);
    tmrAlerta_->setSingleShot(true);
    tmrAlerta_->setInterval(400);
    ligar(tmrAlerta_, &QTimer::timeout, [this] { EdtCodigo->setPalette(QPalette()); });
    auto* delegado = new DelegadoQuantidade(*this, ctx_.plataforma, SgDados);
    SgDados->setItemDelegateForColumn(ColQuantidade, delegado);
    // Connected after the grid's own handling, which focuses the grid.
    ligar(delegado, &QAbstractItemDelegate::closeEditor, [this, delegado] {
        delegado->editorFechado();
        EdtCodigo->setFocus();
    });
}

bool TfrmSaida::teclaDeTexto(const QKeyEvent& k) {
    if (k.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;  // shortcuts
    // Only what types itself: edit keys, Enter and "*" keep their meaning.
    const QString t = k.text();
    return t.size() == 1 && t.at(0).isPrint() && t.at(0) != QLatin1Char('*');
}

bool TfrmSaida::guardarTeclaLeitura(const QKeyEvent& k) {
    if (!contagemPorLeituraAtiva() || EdtCodigo->isReadOnly() || !EdtCodigo->isEnabled() || !teclaDeTexto(k)) return false;
    teclasLeitura_ += k.text();
    // Typed by hand, each key reaches the field before the next one comes.
    if (!tmrTeclas_->isActive()) tmrTeclas_->start();
    return true;
}

QString TfrmSaida::tomarTeclasLeitura() {
    tmrTeclas_->stop();
    return std::exchange(teclasLeitura_, QString());
}

void TfrmSaida::entregarTeclasLeitura() {
    // As typing would: at the cursor, over a selection, within the length.
    if (const QString teclas = tomarTeclasLeitura(); !teclas.isEmpty()) EdtCodigo->insert(teclas);
}

void TfrmSaida::adiarTelaContagem() {
    // The first change of an interval freezes the grid; the timer is not
    // restarted by the next ones, so a stream of scans still shows at every
    // interval, not only when it stops.
    if (tmrTelaContagem_->isActive()) return;
    SgDados->congelar();
    tmrTelaContagem_->start();
}

bool TfrmSaida::contagemPendenteNaTela() const { return tmrTelaContagem_->isActive(); }

void TfrmSaida::mostrarContagem() {
    const bool pendente = tmrTelaContagem_->isActive() || SgDados->congelada();
    tmrTelaContagem_->stop();
    if (!pendente) return;
    SgDados->descongelar([this] {
        const int linha = ultimaLinhaLida();
        if (linha < 0) return;
        const QModelIndex i = ItensAjuste1->index(linha, ColQuantidade);
        if (SgDados->currentIndex() != i)
            SgDados->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        SgDados->scrollTo(i);
    });
    if (etiquetaPendente_) LblEtiqueta->setText(*std::exchange(etiquetaPendente_, std::nullopt));
    if (std::exchange(alertaPendente_, false)) {
        // Red for a moment after a refused scan; the next scans go in meanwhile.
        if (!tmrAlerta_->isActive()) {
            QPalette alerta = EdtCodigo->palette();
            alerta.setColor(QPalette::Base, QColor(255, 170, 170));
            EdtCodigo->setPalette(alerta);
        }
        tmrAlerta_->start();
    }
    listarRecusadas();
}

void TfrmSaida::listarRecusadas() {
    if (recusadasPendentes_.isEmpty()) return;
    MemoImportacao->appendPlainText(recusadasPendentes_.join(QLatin1Char('\n')));
    recusadasPendentes_.clear();
}

void TfrmSaida::atualizarContagemPorLeitura() {
    entregarTeclasLeitura();
    mostrarContagem();
    const bool ativa = contagemPorLeituraAtiva();
    LblContagemPorLeitura->setVisible(configuracao_.contagemPorLeitura);
    ajuste_->setQuantidadeEditavel(ativa);
    SgDados->setEditTriggers(ativa ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
    QPalette p = LblContagemPorLeitura->palette();
    if (ativa) {
        LblContagemPorLeitura->setText(
            QStringLiteral("CONTAGEM POR LEITURA: cada leitura soma 1 à linha do produto; a etiqueta de balança soma a "
                           "sua quantidade. F2 corrige a quantidade da última linha lida."));
        p.setColor(QPalette::Window, QColor(255, 236, 150));
        p.setColor(QPalette::WindowText, QColor(90, 50, 0));
    } else {
        LblContagemPorLeitura->setText(
            QStringLiteral("Contagem por leitura parada: só funciona com Balanço \"Sim\"."));
        p.setColor(QPalette::Window, QColor(225, 225, 225));
        p.setColor(QPalette::WindowText, QColor(70, 70, 70));
    }
    LblContagemPorLeitura->setPalette(p);
    contagem_->esquecer();
}

bool TfrmSaida::lerEtiquetaDigitada(const QString& texto) {
    if (configuracao_.etiquetaBalanca == ModoEtiqueta::Desligada || !lerEtiqueta(texto)) return false;
    // The label's quantity waits in EdtQtd for the operator: Enter must not
    // also walk on and leave it.
    common::SemEnterTab semEnter(ganchoEnter);
    CamposEntrada c = camposEntrada();
    const Leitura l = procura_->localizar(texto, c, entrada_->formatoQuantidade());
    switch (l.situacao) {
        case Leitura::Situacao::Achado:
            break;
        case Leitura::Situacao::DigitoInvalido:
        case Leitura::Situacao::SemPreco:
            ctx_.plataforma.mensagem(l.situacao == Leitura::Situacao::DigitoInvalido ? mensagens::kEtiquetaDigitoInvalido
                                                                                      : mensagens::kEtiquetaSemPreco,
                                     this);
            EdtCodigo->setFocus();
            EdtCodigo->selectAll();
            return true;
        default:
            produtoNaoEncontrado();
            return true;
    }
    // "As if typed": the figure in the field's own form, checked when it is left.
    QString padrao = kPadraoQuantidade;
    c.EdtQtd = formatarNumero(l.quantidade, formatoCasasDecimais(procura_->casasQuantidade(), padrao));
    sincronizarEntrada(c);
    LblEtiqueta->setText(l.figura);
    EdtQtd->setFocus();
    EdtQtd->selectAll();
    return true;
}

void TfrmSaida::lerContagem(const QString& texto) {
    // Whatever happens the cursor stays in the code field, emptied for the
    // next scan: no Tab after this Enter, no box.
    common::SemEnterTab semEnter(ganchoEnter);
    if (!EdtCodigo->text().isEmpty()) EdtCodigo->clear();
    CamposEntrada habilitados;
    habilitados.custoHabilitado = EdtValorCusto->isEnabled();
    habilitados.vendaHabilitada = EdtValorVenda->isEnabled();
    habilitados.referenciaHabilitada = EdtReferencia->isEnabled();
    habilitados.barrasHabilitado = edtCodigoBarras->isEnabled();
    const ContagemPorLeitura::Resultado r = contagem_->ler(texto, habilitados, entrada_->formatoQuantidade());
    if (!r.contada) {
        leituraRecusada(texto, r.motivo);
        return;
    }
    etiquetaPendente_ = r.leitura;
    adiarTelaContagem();
}

void TfrmSaida::leituraRecusada(const QString& texto, const QString& motivo) {
    ctx_.plataforma.bipe();
    alertaPendente_ = true;  // the field flashes with the screen's next update
    if (!painelLeituras_ || !PnlImportacao->isVisible()) {
        recusadasPendentes_.clear();
        MemoImportacao->setPlainText(QStringLiteral("Leituras não contadas (contagem por leitura):"));
        painelLeituras_ = true;
    }
    // Listed with the screen's next update; the time is the scan's.
    recusadasPendentes_ << QStringLiteral("    %1  %2 (%3)")
                               .arg(ctx_.plataforma.agora().toString(QStringLiteral("HH:mm:ss")), texto, motivo);
    PnlImportacao->setVisible(true);
    etiquetaPendente_ = QStringLiteral("Não contada: %1 (%2)").arg(texto, motivo);
    adiarTelaContagem();
}

void TfrmSaida::corrigirUltimaLinha() {
    mostrarContagem();
    const int linha = ultimaLinhaLida();
    if (!contagemPorLeituraAtiva() || linha < 0) return;
    const QModelIndex i = ItensAjuste1->index(linha, ColQuantidade);
    SgDados->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    SgDados->setFocus();
    SgDados->edit(i);
}

void TfrmSaida::corrigirQuantidade(int linha, const QString& texto) {
    const ContagemPorLeitura::Resultado r = contagem_->corrigir(linha, texto);
    if (!r.contada) {
        // Refused like a scan: the beep, the flash, the line in the panel;
        // the count stays as it was.
        leituraRecusada(texto.trimmed(), r.motivo);
        return;
    }
    etiquetaPendente_ = r.leitura;
    adiarTelaContagem();
}

}  // namespace brelmok::adjust
