#include "window/telacontagem.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QKeySequence>
#include <QTextBlock>
#include <QTextCursor>
#include <QStyledItemDelegate>
#include <QTimer>
#include <utility>

#include "common/filtroenter.h"
#include "platform/guarda.h"
#include "platform/plataforma.h"
#include "window/delegadotexto.h"
#include "window/gradeajuste.h"

namespace brelmok::adjust {

namespace {

// The grid's editor of a counted line's quantity. While it is open Enter only
// commits (the Enter hook would move the cursor on); when it closes the
// cursor goes back to the code field for the next scan.
class DelegadoQuantidade : public DelegadoTexto {
public:
    DelegadoQuantidade(TelaContagem& tela, common::GanchoEnter* gancho, int comprimento, plataforma::Plataforma& plataforma,
                       QObject* pai)
        : DelegadoTexto(pai), tela_(tela), gancho_(gancho), comprimento_(comprimento), plataforma_(plataforma) {}
    void editorFechado() { semEnter_.reset(); }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        if (!semEnter_) semEnter_.emplace(gancho_);
        auto* editor = QStyledItemDelegate::createEditor(pai, opcao, indice);
        if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setAlignment(Qt::AlignRight);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e) return QStyledItemDelegate::setModelData(editor, modelo, indice);
        // A text that is no count (a barcode scanned into it, say) changes nothing.
        if (e->text().trimmed().size() > comprimento_) {
            plataforma_.bipe();
            return;
        }
        tela_.corrigir(indice.row(), e->text());
    }

private:
    TelaContagem& tela_;
    common::GanchoEnter* gancho_;
    int comprimento_;
    plataforma::Plataforma& plataforma_;
    mutable std::optional<common::SemEnterTab> semEnter_;
};

bool ehEnter(int tecla) { return tecla == Qt::Key_Return || tecla == Qt::Key_Enter; }

}  // namespace

TelaContagem::TelaContagem(const Controles& c, AjusteEmCurso& ajuste, ProcuraProduto& procura,
                           plataforma::Plataforma& plataforma, QWidget* dono)
    : QObject(dono), c_(c), ajuste_(ajuste), contagem_(ajuste, procura), plataforma_(plataforma), dono_(dono) {
    auto temporizador = [this](int ms, auto f) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(ms);
        plataforma::conectar(t, &QTimer::timeout, this, plataforma_, dono_, f);
        return t;
    };
    tmrTela_ = temporizador(kIntervalo, [this] { mostrar(); });
    tmrTeclas_ = temporizador(0, [this] { entregarTeclas(); });
    tmrAlerta_ = temporizador(400, [this] { c_.codigo->setPalette(QPalette()); });
    if (c_.multiplicador) {
        c_.multiplicador->setVisible(false);
        // "12x" typed before a scan: the pack shows beside the field until the scan.
        plataforma::conectar(c_.codigo, &QLineEdit::textChanged, this, plataforma_, dono_, [this](const QString& t) {
            const int n = ativa() ? ContagemPorLeitura::multiplicadorDigitado(t) : 0;
            c_.multiplicador->setText(n > 0 ? QStringLiteral("× %1").arg(n) : QString());
            c_.multiplicador->setVisible(n > 0);
        });
    }
    auto* delegado = new DelegadoQuantidade(*this, c_.gancho, c_.comprimentoQuantidade, plataforma_, c_.grade);
    c_.grade->setItemDelegateForColumn(ColQuantidade, delegado);
    // Connected after the grid's own handling, which focuses the grid.
    plataforma::conectar(delegado, &QAbstractItemDelegate::closeEditor, this, plataforma_, dono_, [this, delegado] {
        delegado->editorFechado();
        c_.codigo->setFocus();
    });
}

TelaContagem::~TelaContagem() = default;

bool TelaContagem::teclaDeTexto(const QKeyEvent& k) {
    if (k.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;  // shortcuts
    // Only what types itself: edit keys, Enter and "*" keep their meaning.
    const QString t = k.text();
    return t.size() == 1 && t.at(0).isPrint() && t.at(0) != QLatin1Char('*');
}

bool TelaContagem::guardarTecla(const QKeyEvent& k) {
    if (!ativa() || c_.codigo->isReadOnly() || !c_.codigo->isEnabled() || !teclaDeTexto(k)) return false;
    teclas_ += k.text();
    // Typed by hand, each key reaches the field before the next one comes.
    if (!tmrTeclas_->isActive()) tmrTeclas_->start();
    return true;
}

QString TelaContagem::tomarTeclas() {
    tmrTeclas_->stop();
    return std::exchange(teclas_, QString());
}

void TelaContagem::entregarTeclas() {
    // As typing would: at the cursor, over a selection, within the length.
    if (const QString t = tomarTeclas(); !t.isEmpty()) c_.codigo->insert(t);
}

bool TelaContagem::filtrarCodigo(QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(evento);
        if (guardarTecla(*k)) return true;
        const int tecla = k->key();
        if (ehEnter(tecla) && !teclas_.isEmpty() && c_.codigo->text().isEmpty() &&
            teclas_.size() <= c_.codigo->maxLength()) {
            // A whole scan gathered: counted without going through the field,
            // which has nothing to do with this Enter either.
            const QString lido = tomarTeclas();
            plataforma::tratarEvento(plataforma_, dono_, [&] { aoLerTeclas(lido); });
            return true;
        }
        entregarTeclas();  // any other key finds the field as typed
        if (k->matches(QKeySequence::Undo) && ativa()) {
            plataforma::tratarEvento(plataforma_, dono_, [&] { desfazer(); });
            return true;
        }
        if (tecla == Qt::Key_F2 && ativa()) {
            plataforma::tratarEvento(plataforma_, dono_, [&] { corrigirUltimaLinha(); });
            return true;
        }
        return false;
    }
    if ((tipo == QEvent::KeyRelease || tipo == QEvent::ShortcutOverride) && ativa()) {
        const auto* k = static_cast<QKeyEvent*>(evento);
        if (tipo == QEvent::ShortcutOverride) {
            // What the field would answer, without matching the key against
            // every key binding: a key it types is its own; Enter is not.
            if (ehEnter(k->key())) return true;
            if (!teclaDeTexto(*k) || c_.codigo->isReadOnly()) return false;
            evento->accept();
            return true;
        }
        // The release of a gathered key or of a scan's Enter: the field has
        // nothing to do with it (it would only restart its cursor's blink).
        if (ehEnter(k->key()) || teclaDeTexto(*k)) return true;
    }
    if (!teclas_.isEmpty() &&
        (tipo == QEvent::FocusOut || tipo == QEvent::MouseButtonPress || tipo == QEvent::InputMethod))
        entregarTeclas();
    return false;
}

void TelaContagem::adiar() {
    // The first change of an interval freezes the grid; the timer is not
    // restarted by the next ones, so a stream of scans still shows at every
    // interval, not only when it stops.
    if (tmrTela_->isActive()) return;
    c_.grade->congelar();
    tmrTela_->start();
}

bool TelaContagem::pendente() const { return tmrTela_->isActive(); }

void TelaContagem::mostrar() {
    const bool havia = tmrTela_->isActive() || c_.grade->congelada();
    tmrTela_->stop();
    if (!havia) return;
    c_.grade->descongelar([this] {
        const int linha = ultimaLinhaLida();
        if (linha < 0) return;
        const QModelIndex i = ajuste_.itens().index(linha, ColQuantidade);
        if (c_.grade->currentIndex() != i)
            c_.grade->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        c_.grade->scrollTo(i);
    });
    if (leituraPendente_) c_.leitura->setText(*std::exchange(leituraPendente_, std::nullopt));
    if (std::exchange(alertaPendente_, false)) {
        // Red for a moment after a refused scan; the next scans go in meanwhile.
        if (!tmrAlerta_->isActive()) {
            QPalette alerta = c_.codigo->palette();
            alerta.setColor(QPalette::Base, QColor(255, 170, 170));
            c_.codigo->setPalette(alerta);
        }
        tmrAlerta_->start();
    }
    listarRecusadas();
    if (aoMostrar) aoMostrar(ultimaLinhaLida());
}

namespace {

QString tituloRecusadas(int n) { return QStringLiteral("Leituras não contadas (contagem por leitura): %1").arg(n); }

}  // namespace

void TelaContagem::listarRecusadas() {
    if (recusadasPendentes_.isEmpty()) return;
    c_.lista->appendPlainText(recusadasPendentes_.join(QLatin1Char('\n')));
    recusadasPendentes_.clear();
    // The first line keeps the running count.
    QTextCursor primeira(c_.lista->document()->firstBlock());
    primeira.select(QTextCursor::BlockUnderCursor);
    primeira.insertText(tituloRecusadas(recusadas_));
}

void TelaContagem::atualizar() {
    entregarTeclas();
    mostrar();
    const bool liga = ativa();
    c_.situacao->setVisible(configurada);
    // A line's quantity is corrected in place in any mode (F2); while
    // counting, a click on the selected cell opens it too.
    ajuste_.setQuantidadeEditavel(true);
    c_.grade->setEditTriggers(liga ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::EditKeyPressed);
    QPalette p = c_.situacao->palette();
    if (liga) {
        c_.situacao->setText(
            QStringLiteral("CONTAGEM POR LEITURA: cada leitura soma 1 à linha do produto; a etiqueta de balança soma a "
                           "sua quantidade. F2 corrige a quantidade da última linha lida.") +
            QStringLiteral(" Ctrl+Z desfaz a última leitura; \"12x\" antes da leitura conta uma embalagem de 12."));
        p.setColor(QPalette::Window, QColor(255, 236, 150));
        p.setColor(QPalette::WindowText, QColor(90, 50, 0));
    } else {
        c_.situacao->setText(QStringLiteral("Contagem por leitura parada: só funciona com Balanço \"Sim\"."));
        p.setColor(QPalette::Window, QColor(225, 225, 225));
        p.setColor(QPalette::WindowText, QColor(70, 70, 70));
    }
    c_.situacao->setPalette(p);
    contagem_.esquecer();
}

void TelaContagem::limpar() {
    listarRecusadas();
    tomarTeclas();
    leituraPendente_.reset();
    alertaPendente_ = false;
    tmrTela_->stop();
    c_.grade->descongelar([] {});
}

void TelaContagem::ler(const QString& texto) {
    // Whatever happens the cursor stays in the code field, emptied for the
    // next scan: no Tab after this Enter, no box.
    common::SemEnterTab semEnter(c_.gancho);
    if (!c_.codigo->text().isEmpty()) c_.codigo->clear();
    const ContagemPorLeitura::Resultado r = contagem_.ler(texto, habilitados(), formatoQuantidade());
    if (!r.contada) {
        recusada(texto, r.motivo);
        return;
    }
    leituraPendente_ = r.leitura;
    adiar();
}

void TelaContagem::recusada(const QString& texto, const QString& motivo) {
    plataforma_.bipe();
    alertaPendente_ = true;  // the field flashes with the screen's next update
    if (!painelLeituras_ || !c_.painel->isVisible()) {
        recusadasPendentes_.clear();
        recusadas_ = 0;
        c_.lista->setPlainText(tituloRecusadas(0));
        painelLeituras_ = true;
    }
    ++recusadas_;
    // Listed with the screen's next update; the time is the scan's.
    recusadasPendentes_ << QStringLiteral("    %1  %2 (%3)")
                               .arg(plataforma_.agora().toString(QStringLiteral("HH:mm:ss")), texto, motivo);
    c_.painel->setVisible(true);
    leituraPendente_ = QStringLiteral("Não contada: %1 (%2)").arg(texto, motivo);
    adiar();
}

void TelaContagem::corrigirUltimaLinha() {
    mostrar();
    const int linha = ultimaLinhaLida();
    if (!ativa() || linha < 0) return;
    const QModelIndex i = ajuste_.itens().index(linha, ColQuantidade);
    c_.grade->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    c_.grade->setFocus();
    c_.grade->edit(i);
}

void TelaContagem::corrigir(int linha, const QString& texto) {
    const ContagemPorLeitura::Resultado r = contagem_.corrigir(linha, texto);
    if (!ativa()) {
        // A line corrected by hand, outside counting by scanner: a refusal
        // is told, and the quantity stays as it was.
        if (!r.contada)
            plataforma_.aviso(QStringLiteral("Quantidade não corrigida: %1.").arg(r.motivo), c_.grade->window());
        return;
    }
    if (!r.contada) {
        // Refused like a scan: the beep, the flash, the line in the panel;
        // the count stays as it was.
        recusada(texto.trimmed(), r.motivo);
        return;
    }
    leituraPendente_ = r.leitura;
    adiar();
}

void TelaContagem::desfazer() {
    mostrar();
    const ContagemPorLeitura::Resultado r = contagem_.desfazer();
    // Nothing to take back is no refused scan: only the beep and the line.
    if (!r.contada) plataforma_.bipe();
    leituraPendente_ = r.contada ? r.leitura : QStringLiteral("Nada a desfazer: %1.").arg(r.motivo);
    adiar();
}

}  // namespace brelmok::adjust
