#pragma once

#include <QDialog>

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QPushButton;
class QShowEvent;

namespace brelmok::common {
class GrupoOpcoes;
}

namespace brelmok::adjust {


// "Opções" of the text export: which products go into the file and whether
// the references go with them. There is no cancel: however the dialog is
// closed (Ok, the close box, Esc) the choices are written back into the
// caller's three variables and the export goes on.
class TformOpcoesGerarTexto : public QDialog {
    Q_OBJECT
public:
    // The variables must outlive the dialog; their values are not read, the
    // controls start at "Todos", unchecked and checked.
    TformOpcoesGerarTexto(QWidget* owner, int& todosAtivosInativos, bool& somenteComCodigoDeBarras,
                          bool& comReferencia);

    QGroupBox* GroupBox1;
    common::GrupoOpcoes* rgAtivos;  // "Todos", "Somente os ativos", "Somente os não ativos"
    QCheckBox* chkComCodigoBarras;
    QCheckBox* chkbxReferencia;
    QPushButton* Button1;

    void Button1Click();
    // Writes the choices back; harmless when it runs more than once.
    void FormClose() noexcept;

    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    int& todosAtivosInativos_;
    bool& somenteComCodigoDeBarras_;
    bool& comReferencia_;
};

}  // namespace brelmok::adjust
