#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace brelmok::common {

// A titled group of mutually exclusive choices with an index, like the
// screens' radio groups. Items are named "<group>_<index>". The index is -1
// while nothing is chosen.
//
// itemIndexAlterado is emitted whenever the index changes, whether by a click
// or by setItemIndex, so a preset runs the same handling as a click; setting
// the index it already has emits nothing. entrou is emitted when the focus
// comes into the group from outside it.
class GrupoOpcoes : public QGroupBox {
    Q_OBJECT
public:
    GrupoOpcoes(const QString& nome, const QString& titulo, const QStringList& itens, int colunas = 1,
                QWidget* parent = nullptr);

    int itemIndex() const { return indice_; }
    void setItemIndex(int i);
    int quantidade() const { return int(botoes_.size()); }
    QRadioButton* item(int i) const { return botoes_.value(i); }
    QString textoItem(int i) const;

signals:
    void itemIndexAlterado(int indice);
    void entrou();

private:
    void marcado(int id, bool ligado);

    QButtonGroup* grupo_;
    QList<QRadioButton*> botoes_;
    int indice_ = -1;
};

}  // namespace brelmok::common
