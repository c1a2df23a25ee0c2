#include "textfiles/frmopcoesgerartexto.h"

#include "common/grupoopcoes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brelmok::adjust {

namespace {
QString S(const char* t) { return QString::fromUtf8(t); }
}  // namespace

TformOpcoesGerarTexto::TformOpcoesGerarTexto(QWidget* owner, int& todosAtivosInativos, bool& somenteComCodigoDeBarras,
                                             bool& comReferencia)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      todosAtivosInativos_(todosAtivosInativos),
      somenteComCodigoDeBarras_(somenteComCodigoDeBarras),
      comReferencia_(comReferencia) {
    setObjectName(S("formOpcoesGerarTexto"));
    setWindowTitle(S("Opções"));

    // Created in tab order: the focus chain follows creation.
    GroupBox1 = new QGroupBox(S("Produtos"), this);
    GroupBox1->setObjectName(S("GroupBox1"));
    rgAtivos = new common::GrupoOpcoes(S("rgAtivos"), QString(),
                               {S("Todos"), S("Somente os ativos"), S("Somente os não ativos")}, 1, GroupBox1);
    rgAtivos->setItemIndex(0);
    chkComCodigoBarras = new QCheckBox(S("Somente produtos que possuem código de barras"), GroupBox1);
    chkComCodigoBarras->setObjectName(S("chkComCodigoBarras"));
    chkbxReferencia = new QCheckBox(S("Imprimir com as referências"), GroupBox1);
    chkbxReferencia->setObjectName(S("chkbxReferencia"));
    chkbxReferencia->setChecked(true);
    Button1 = new QPushButton(S("Ok"), this);
    Button1->setObjectName(S("Button1"));
    Button1->setDefault(true);

    auto* grupo = new QVBoxLayout(GroupBox1);
    grupo->addWidget(rgAtivos);
    grupo->addWidget(chkComCodigoBarras);
    grupo->addWidget(chkbxReferencia);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addStretch();
    auto* l = new QVBoxLayout(this);
    l->addWidget(GroupBox1);
    l->addLayout(botoes);
    // Fixed border: the size the controls need, no resizing.
    l->setSizeConstraint(QLayout::SetFixedSize);
    l->activate();

    // Closing only hides the window and writes the choices (FormClose), which
    // cannot fail: the handler needs no error report.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TformOpcoesGerarTexto::Button1Click() { close(); }

void TformOpcoesGerarTexto::FormClose() noexcept {
    todosAtivosInativos_ = rgAtivos->itemIndex();
    somenteComCodigoDeBarras_ = chkComCodigoBarras->isChecked();
    comReferencia_ = chkbxReferencia->isChecked();
}

// Ok and the close box reach closeEvent; Esc goes to reject() and done()
// only; a close box on a hidden dialog reaches closeEvent only.
void TformOpcoesGerarTexto::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TformOpcoesGerarTexto::closeEvent(QCloseEvent* e) {
    FormClose();
    QDialog::closeEvent(e);
}

void TformOpcoesGerarTexto::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the owner's window, wherever the platform would put it.
    if (QWidget* dono = parentWidget()) {
        QRect r = frameGeometry();
        r.moveCenter(dono->window()->frameGeometry().center());
        move(r.topLeft());
    }
}

}  // namespace brelmok::adjust
