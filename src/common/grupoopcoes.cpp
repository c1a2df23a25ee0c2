/*
 * Radio buttons laid out in a grid feed one stored index. A click or setItemIndex toggles a
 * button, the button group reports it through idToggled, and marcado stores the new index and
 * emits the signal. Clearing the choice is the one case setItemIndex finishes by itself.
 */
#include "common/grupoopcoes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace brelmok::common {

GrupoOpcoes::GrupoOpcoes(const QString& nome, const QString& titulo, const QStringList& itens, int colunas,
                         QWidget* parent)
    : QGroupBox(titulo, parent), grupo_(new QButtonGroup(this)) {
    setObjectName(nome);
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(8, 4, 8, 4);
    grade->setVerticalSpacing(2);
    // Rounded up, as the grid fills column by column: 5 items in 2 columns give 3 per column, so
    // item 3 lands in row 0, column 1.
    const int porColuna = (int(itens.size()) + colunas - 1) / qMax(1, colunas);
    for (int i = 0; i < itens.size(); ++i) {
        auto* b = new QRadioButton(itens.at(i), this);
        b->setObjectName(QStringLiteral("%1_%2").arg(nome).arg(i));
        grupo_->addButton(b, i);
        grade->addWidget(b, i % qMax(1, porColuna), i / qMax(1, porColuna));
        botoes_ << b;
    }
    connect(grupo_, &QButtonGroup::idToggled, this, &GrupoOpcoes::marcado);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        if (agora && isAncestorOf(agora) && !(antes && isAncestorOf(antes))) emit entrou();
    });
}

QString GrupoOpcoes::textoItem(int i) const {
    QString t = botoes_.value(i) ? botoes_.at(i)->text() : QString();
    return t.remove(QLatin1Char('&'));
}

void GrupoOpcoes::setItemIndex(int i) {
    if (i == indice_) return;
    if (i < 0 || i >= botoes_.size()) {
        // No choice: a button group does not uncheck its last button by itself.
        grupo_->setExclusive(false);
        // This toggle reaches marcado with ligado false and is ignored there, so the signal for -1
        // comes once, from below.
        if (auto* b = botoes_.value(indice_)) b->setChecked(false);
        grupo_->setExclusive(true);
        indice_ = -1;
        emit itemIndexAlterado(-1);
        return;
    }
    botoes_.at(i)->setChecked(true);  // marcado() updates the index and tells
}

void GrupoOpcoes::marcado(int id, bool ligado) {
    // A change of choice toggles two buttons; the one going off is skipped.
    if (!ligado || id == indice_) return;
    indice_ = id;
    emit itemIndexAlterado(id);
}

}  // namespace brelmok::common
