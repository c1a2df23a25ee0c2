/*
 * Builds a frameless sky-blue dialog wholly in code: a block of title and value pairs, a read-only
 * text beside a picture, a one-row grid of codes and two step buttons. The constructor leaves the
 * values empty and connects no signals, so whoever opens the window fills the public widgets and
 * handles the buttons. Only the picture has its own entry point, mostrarFoto, which relies on the
 * fixed size the constructor gives Image1.
 */
#include "search/frmespecificacao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brelmok::adjust {

namespace {
// The literals hold accented letters in UTF-8; a Latin-1 conversion would garble them.
QString S(const char* t) { return QString::fromUtf8(t); }
}  // namespace

TFrmEspecificacao2::TFrmEspecificacao2(QWidget* parent) : QDialog(parent) {
    setObjectName(S("FrmEspecificacao2"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere
    // must be a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(166, 202, 240));  // clSkyBlue
    setPalette(p);
    setAutoFillBackground(true);

    auto* dados = new QGridLayout;
    // Adds one title and value row and returns the value label, the only one of the two that is
    // filled later.
    auto par = [&](int linha, const char* nomeTitulo, const char* titulo, const char* nome) {
        auto* t = new QLabel(S(titulo), this);
        t->setObjectName(S(nomeTitulo));
        auto* v = new QLabel(this);
        v->setObjectName(S(nome));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dados->addWidget(t, linha, 0);
        dados->addWidget(v, linha, 1);
        return v;
    };
    LblProduto = par(0, "Label1", "Produto:", "LblProduto");
    LblCod = par(1, "Label2", "Código do Produto:", "LblCod");
    LblRefer = par(2, "Label3", "Referência:", "LblRefer");
    LblCdBarras = par(3, "Label4", "Código de Barras:", "LblCdBarras");
    LblFab = par(4, "Label5", "Fabricante:", "LblFab");

    auto* tEsp = new QLabel(S("Especificações gerais"), this);
    tEsp->setObjectName(S("Label6"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(S("Memo1"));
    Memo1->setReadOnly(true);
    auto* tFoto = new QLabel(S("Foto"), this);
    tFoto->setObjectName(S("Label7"));
    Image1 = new QLabel(this);
    Image1->setObjectName(S("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedSize(240, 200);
    auto* tCod = new QLabel(S("Códigos adicionais do produto"), this);
    tCod->setObjectName(S("Label8"));
    SgCodigos = new QTableWidget(1, 7, this);
    SgCodigos->setObjectName(S("SgCodigos"));
    QStringList titulos;
    for (int i = 1; i <= 7; ++i) titulos << S("Código %1").arg(i);
    SgCodigos->setHorizontalHeaderLabels(titulos);
    SgCodigos->verticalHeader()->setVisible(false);
    // The seven columns share the width and the grid is as tall as its
    // header and its one row: no scroll bar to hide the codes under.
    SgCodigos->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SgCodigos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SgCodigos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header has no laid-out height yet, hence its size hint; the frame counts twice, for top
    // and bottom.
    SgCodigos->setFixedHeight(SgCodigos->horizontalHeader()->sizeHint().height() + SgCodigos->rowHeight(0) +
                              2 * SgCodigos->frameWidth());

    btnPrior = new QPushButton(S("<"), this);
    btnPrior->setObjectName(S("btnPrior"));
    btnPrior->setToolTip(S("Anterior"));
    // QDialog makes its buttons auto-default; without this, Enter could step to another product.
    btnPrior->setAutoDefault(false);
    btnNext = new QPushButton(S(">"), this);
    btnNext->setObjectName(S("btnNext"));
    btnNext->setToolTip(S("Próximo"));
    btnNext->setAutoDefault(false);

    auto* meio = new QGridLayout;
    meio->addWidget(tEsp, 0, 0);
    meio->addWidget(tFoto, 0, 1);
    meio->addWidget(Memo1, 1, 0);
    meio->addWidget(Image1, 1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnPrior);
    botoes->addWidget(btnNext);
    auto* l = new QVBoxLayout(this);
    l->addLayout(dados);
    // The stretch gives spare height to this block, so Memo1 grows while the picture keeps its
    // size.
    l->addLayout(meio, 1);
    l->addWidget(tCod);
    l->addWidget(SgCodigos);
    l->addLayout(botoes);
    resize(720, 480);
}

bool TFrmEspecificacao2::mostrarFoto(const QImage& imagem) {
    if (imagem.isNull()) {
        // Removes the previous product's picture, which would otherwise stay beside the new data.
        Image1->clear();
        return false;
    }
    // Fits the image inside the label's 240 x 200: an 800 x 400 picture becomes 240 x 120.
    Image1->setPixmap(QPixmap::fromImage(imagem).scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

}  // namespace brelmok::adjust
