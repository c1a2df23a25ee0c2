#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace brelmok::adjust {

// The product's general description (dsEspecificacao), extra codes and picture over the search
// window. Borderless, not modal; Esc closes it. Fills nothing itself: the
// search window puts the product in and steps through its list with the
// buttons.
class TFrmEspecificacao2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEspecificacao2(QWidget* parent = nullptr);

    QLabel* LblProduto;
    QLabel* LblCod;
    QLabel* LblRefer;
    QLabel* LblCdBarras;
    QLabel* LblFab;
    QPlainTextEdit* Memo1;
    QLabel* Image1;
    QTableWidget* SgCodigos;  // 7 columns, one data row; typing there is not saved
    QPushButton* btnNext;
    QPushButton* btnPrior;

    // Shows the picture centred, scaled keeping its proportions; false when
    // the image is null.
    bool mostrarFoto(const QImage& imagem);
};

}  // namespace brelmok::adjust
