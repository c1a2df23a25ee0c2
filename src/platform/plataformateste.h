#pragma once

#include <QTemporaryDir>
#include <memory>

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <variant>

#include "plataforma.h"

namespace brelmok::plataforma {

// A box as the double saw it, with the answer it gave.
struct CaixaMostrada : Caixa {
    Botao resposta = Botao::Nenhum;
    bool semRoteiro = false;  // answered by the default rule, not by the script
};

struct EntradaMostrada {
    QString titulo;
    QString rotulo;
    QString proposta;
    QString resposta;
    bool semRoteiro = false;
};

struct DialogoMostrado {
    bool salvar = false;  // save dialog; otherwise open (or the printer's)
    FiltroArquivo filtro;
    QString resposta;
    bool semRoteiro = false;
    bool impressora = false;  // print dialog: resposta is the printer's name scripted
};

// "Ok", "Sim", "Nao", "Cancelar", "Nenhum": for failure texts and test output.
QString nomeBotao(Botao b);

// The desktop of the tests: records everything the program shows and answers
// from a script, first in, first out, so that a test reads like the operator's
// session:
//
//     plataforma.responder(Botao::Sim);      // the next question
//     plataforma.responder("|");             // the next input box or file dialog
//
// Answer rules:
// - A box whose only button is OK never needs a script: it takes the next
//   answer only when that answer is Ok, and otherwise answers Ok leaving the
//   script as it is.
// - Any other box takes the next answer; a button the box lacks, or a text,
//   is a failure (falhas()) and the box answers Nenhum. With the script empty
//   it answers its default button, else its first, and counts as unscripted
//   (semRoteiro()).
// - An input box takes a text; Ok or Cancelar answer its proposal. A file
//   dialog takes a text (the chosen path); Cancelar answers "". Other buttons
//   are failures. With the script empty they answer the proposal or "" and
//   count as unscripted.
// - A print dialog takes a text (the printer's name, set on the QPrinter) and
//   accepts; Ok accepts the printer as it is; Cancelar cancels. Other buttons
//   are failures. With the script empty it is cancelled and counts as
//   unscripted.
// A complete test ends with respostasPendentes() == 0, falhas() and usually
// semRoteiro() empty.
//
// Never touches the real clock or the network. Safe to call from any thread.
class PlataformaTeste : public Plataforma {
public:
    using BuscaUrl = std::function<RespostaHttp(const QUrl& url, qint64 limiteBytes, int tempoMs)>;

    PlataformaTeste();

    // Script.
    void responder(Botao b);
    void responder(const QString& texto);
    int respostasPendentes() const;

    // What was shown, in order.
    QList<CaixaMostrada> caixas() const;
    QStringList textos() const;   // the texts of the boxes
    QString ultimoTexto() const;  // empty when no box was shown
    // Whether a box was shown whose text starts with 'inicio' (a fixed
    // message and the details after it).
    bool mostrou(const QString& inicio) const;
    QList<EntradaMostrada> entradas() const;
    QList<DialogoMostrado> dialogos() const;
    int bipes() const;
    QList<QDateTime> relogiosAjustados() const;
    QList<QUrl> urlsBuscadas() const;
    QStringList semRoteiro() const;  // one line per question answered without a script
    QStringList falhas() const;      // answers that did not fit the question
    // Forgets everything recorded and any answer still scripted.
    void limpar();

    // Settings; the defaults are the running test program's path and folder,
    // BRELMOK_VERSAO, "ESTACAO-TESTE" and the real clock.
    void setNomeComputador(const QString& nome);
    void setVersao(const QString& versao);
    void setCaminhoExecutavel(const QString& caminho);  // also sets the folder
    void setPastaExecutavel(const QString& pasta);
    // The data folder: by default a fresh temporary folder of this double's
    // own, so no test ever meets another's files.
    void setPastaDados(const QString& pasta);
    void setAgora(const QDateTime& momento);  // a fixed moment
    void usarRelogioReal();
    void setResultadoAjusteRelogio(bool ok);
    // Without a hook every fetch fails with a transport error.
    void setBuscarUrl(BuscaUrl busca);
    // Called while a box is "open", before it is answered, on the calling
    // thread; it may inspect the windows and may script the answer.
    void aoMostrar(std::function<void(const Caixa&)> f);
    // The program's own dialogs: the handler set for the dialog's object
    // name runs it (it may show it, click it, fill it) and gives its result;
    // without one the dialog is accepted unseen. Every one is recorded.
    void aoDialogo(const QString& nome, std::function<int(QDialog&)> f);
    QStringList dialogosProprios() const;  // their object names, in order
    int executar(QDialog& dialogo) override;

    Botao mostrar(const Caixa& caixa, QWidget* dono = nullptr) override;
    QString entrada(const QString& titulo, const QString& rotulo, const QString& proposta, QWidget* dono = nullptr) override;
    QString abrirArquivo(const FiltroArquivo& f, QWidget* dono = nullptr) override;
    QString salvarArquivo(const FiltroArquivo& f, QWidget* dono = nullptr) override;
    bool escolherImpressora(QPrinter& impressora, QWidget* dono = nullptr) override;
    void bipe() override;
    bool ajustarRelogio(const QDateTime& utc) override;
    QDateTime agora() const override;
    QString nomeComputador() const override;
    QString versaoPrograma() const override;
    QString caminhoExecutavel() const override;
    QString pastaExecutavel() const override;
    QString pastaDados() const override;
    RespostaHttp buscarUrl(const QUrl& url, qint64 limiteBytes, int tempoMs) override;

private:
    using Resposta = std::variant<Botao, QString>;
    QString dialogo(bool salvar, const FiltroArquivo& f);

    mutable std::mutex mutex_;
    std::deque<Resposta> roteiro_;
    QList<CaixaMostrada> caixas_;
    QList<EntradaMostrada> entradas_;
    QList<DialogoMostrado> dialogos_;
    int bipes_ = 0;
    QList<QDateTime> relogios_;
    QList<QUrl> urls_;
    QStringList semRoteiro_;
    QStringList falhas_;

    QString nome_;
    mutable std::shared_ptr<QTemporaryDir> dadosTemporarios_;  // made at the first ask
    mutable QString pastaDados_;
    QString versao_;
    QString caminho_;
    QString pasta_;
    QDateTime agora_;  // invalid: the real clock
    bool resultadoRelogio_ = true;
    BuscaUrl busca_;
    std::function<void(const Caixa&)> aoMostrar_;
    std::map<QString, std::function<int(QDialog&)>> aoDialogo_;
    QStringList dialogosProprios_;
};

}  // namespace brelmok::plataforma
