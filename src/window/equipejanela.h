#pragma once
// "Contagem em Equipe" at the workstation: the team count's server started
// and stopped with the balance, each device's request answered through the
// team model (EquipeContagem) and the journal, and the window that shows the
// QR code and the devices live.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "entry/equipecontagem.h"
#include "team/servidorequipe.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

class DiarioDoAjuste;

// The team count's window: beside the main one, never modal.
class TFrmEquipe : public QDialog {
public:
    static constexpr char kTitulo[] = "Contagem em Equipe";
    explicit TFrmEquipe(QWidget* pai);

    QLabel* LblQr;              // the page's address as a QR code
    QLineEdit* EdtEndereco;     // the same address, to type or copy
    QLabel* LblSituacao;        // devices, scans, units of the whole count
    QTableWidget* GrdDispositivos;  // one row a device
    QPushButton* BtnRetirar;    // "Retirar leituras": the selected device's scans taken back
    QPushButton* BtnEncerrarEquipe;

    enum Coluna { ColNome, ColEndereco, ColLeituras, ColRecusadas, ColUnidades, ColUltima, kColunas };
};

class EquipeJanela : public QObject {
public:
    struct Ligacoes {
        AjusteEmCurso& ajuste;
        ContagemPorLeitura& leitura;
        DiarioDoAjuste* diario;
        plataforma::Plataforma& plataforma;
        std::function<CamposEntrada()> campos;   // the entry fields' enabled states
        std::function<QString()> formato;        // the pattern of figures found by code
        QWidget* dono;
        std::function<void()> aoContar;          // the grid changed: the screen follows
        std::function<void()> aoEncerrar;        // the team count ended (its button)
    };
    explicit EquipeJanela(Ligacoes l);
    ~EquipeJanela() override;

    // Starts the server and shows the window. Throws std::runtime_error with
    // the reason in Portuguese (address, port, certificate).
    void iniciar(const equipe::ConfiguracaoServidor& c);
    // Stops the server (every token void) and closes the window; the devices'
    // numbers are forgotten only with 'esquecerNumeros' (see EquipeContagem::encerrar).
    void encerrar(bool esquecerNumeros = false);
    bool ativa() const { return servidor_.iniciado(); }
    // While a posting is being confirmed, scans wait (the devices resend).
    void setAceitando(bool aceitando) { modelo_.setAceitando(aceitando); }

    TFrmEquipe* janela() const { return janela_; }
    equipe::ServidorEquipe& servidor() { return servidor_; }
    EquipeContagem& modelo() { return modelo_; }

    // The answer of a request, as the server will send it (also for tests).
    equipe::RespostaEquipe atender(const equipe::PedidoEquipe& p);

private:
    void mostrarDispositivos();
    void retirarSelecionado();
    QJsonObject totais(const QString& dispositivo) const;

    Ligacoes l_;
    EquipeContagem modelo_;
    equipe::ServidorEquipe servidor_;
    QPointer<TFrmEquipe> janela_;
    QTimer* tmrJanela_ = nullptr;  // the devices' table follows at the screen's pace
    bool falhaMostrada_ = false;   // a failing request already told to the operator
};

}  // namespace brelmok::adjust
