#pragma once
// The first page's screen while counting by scanner: the keys of a scan
// gathered as they come, each scan handed to ContagemPorLeitura, and what it
// answers shown at most every kIntervalo ms (the grid's selection, the last
// reading, the refused scans in the panel, the code field's red flash), so a
// stream of scans repaints once per interval, not once each. F2 and the
// grid's editor correct the line counted last.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "entry/contagemleitura.h"

class QEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace brelmok::common {
class GanchoEnter;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

class GradeAjuste;

class TelaContagem : public QObject {
public:
    static constexpr int kIntervalo = 50;

    // The first page's controls it shows the count in (the window owns them).
    struct Controles {
        QLineEdit* codigo = nullptr;      // EdtCodigo
        GradeAjuste* grade = nullptr;     // SgDados
        QLabel* leitura = nullptr;        // LblEtiqueta
        QLabel* situacao = nullptr;       // LblContagemPorLeitura
        QLabel* multiplicador = nullptr;  // LblMultiplicador: the pack typed, beside the code field
        QFrame* painel = nullptr;         // PnlImportacao
        QPlainTextEdit* lista = nullptr;  // MemoImportacao
        int comprimentoQuantidade = 10;   // EdtQtd's room: a longer text is no count
        common::GanchoEnter* gancho = nullptr;
    };

    TelaContagem(const Controles& c, AjusteEmCurso& ajuste, ProcuraProduto& procura, plataforma::Plataforma& plataforma,
                 QWidget* dono);
    ~TelaContagem() override;

    // Counting by scanner is configured and "Balanço" is "Sim".
    std::function<bool()> ativa;
    // Whether it is configured at all (the notice above the grid shows).
    bool configurada = false;
    // Enter in the code field with the keys of a whole scan, which never went
    // through the field: the window looks the text up as it does a typed code.
    std::function<void(const QString& lido)> aoLerTeclas;
    // The entry fields' enabled states and the pattern of figures found by code.
    std::function<CamposEntrada()> habilitados;
    std::function<QString()> formatoQuantidade;
    // With each update of the screen: the line counted last (-1 when none),
    // for the fields above the grid and the running totals.
    std::function<void(int linha)> aoMostrar;

    // The code field's events while counting: true when taken here.
    bool filtrarCodigo(QEvent* evento);

    // One scan (Enter in the code field in counting mode).
    void ler(const QString& texto);
    // F2: the line counted last opens in the grid's editor.
    void corrigirUltimaLinha();
    // The editor's text for a counted line's quantity.
    void corrigir(int linha, const QString& texto);
    // Ctrl+Z: the last scan taken back.
    void desfazer();
    // The refused scans so far (the panel's first line says how many).
    int recusadas() const { return recusadas_; }
    // The panel lists refused scans (not an import's summary).
    bool painelDeLeituras() const { return painelLeituras_; }
    int ultimaLinhaLida() const { return contagem_.ultimaLinhaLida(); }
    // The scan rules the team count's devices go through too.
    ContagemPorLeitura& contagem() { return contagem_; }

    // What is pending on the screen, shown now (before a posting, a box, ...).
    void mostrar();
    bool pendente() const;
    // The refused scans not yet listed, listed.
    void listarRecusadas();
    // The panel now lists something else (an import's summary, restored lines).
    void painelTomado() { painelLeituras_ = false; }
    // The mode's notice and the grid's editing, after a change of "Balanço".
    void atualizar();
    // limparTela: nothing of the count left to show; the refused scans stay listed.
    void limpar();

private:
    static bool teclaDeTexto(const QKeyEvent& k);  // printable, no shortcut modifier, not "*"
    bool guardarTecla(const QKeyEvent& k);
    void entregarTeclas();
    QString tomarTeclas();
    void adiar();
    void recusada(const QString& texto, const QString& motivo);

    Controles c_;
    AjusteEmCurso& ajuste_;
    ContagemPorLeitura contagem_;
    plataforma::Plataforma& plataforma_;
    QWidget* dono_;
    QString teclas_;
    QTimer* tmrTeclas_ = nullptr;
    QTimer* tmrTela_ = nullptr;
    QTimer* tmrAlerta_ = nullptr;              // ends the flash
    std::optional<QString> leituraPendente_;   // LblEtiqueta's next text
    QStringList recusadasPendentes_;           // refused scans not yet in the panel
    bool alertaPendente_ = false;              // the code field to flash red
    bool painelLeituras_ = false;              // the panel holds the refused scans
    int recusadas_ = 0;                        // refused scans since the panel began listing them
};

}  // namespace brelmok::adjust
