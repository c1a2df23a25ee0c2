#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace brelmok::plataforma {

// Standard buttons of a message box; the answer is the one pressed.
enum class Botao { Nenhum = 0, Ok, Sim, Nao, Cancelar };
enum class TipoMensagem { Simples, Informacao, Aviso, Pergunta, Erro };

struct Caixa {
    TipoMensagem tipo = TipoMensagem::Simples;
    QString titulo;  // empty: the application's title
    QString texto;
    QList<Botao> botoes{Botao::Ok};
    Botao padrao = Botao::Nenhum;  // button that has the focus
    // Captions replacing the standard ones (for example Sim -> "Cód Produto").
    QList<QPair<Botao, QString>> rotulos;
};

struct FiltroArquivo {
    QString nomeInicial;
    QString filtro;  // "Arquivo Texto (*.txt)|*.txt" or Qt's own form
    QString pastaInicial;
    QString titulo;
};

// Result of an HTTP GET.
struct RespostaHttp {
    bool ok = false;  // transport succeeded and status 2xx
    int status = 0;
    QByteArray corpo;
    QString erro;  // transport or status error, for logs only
};

// Everything the windows ask of the desktop. The Qt implementation is the
// real one; PlataformaTeste records and answers from a script. Calls come
// from the user-interface thread unless stated otherwise.
class Plataforma {
public:
    virtual ~Plataforma() = default;

    // Shows a message box and returns the button pressed.
    virtual Botao mostrar(const Caixa& caixa, QWidget* dono = nullptr) = 0;

    // Shorthands with the conventional buttons.
    void mensagem(const QString& texto, QWidget* dono = nullptr);  // plain, OK
    void informacao(const QString& texto, QWidget* dono = nullptr, const QString& titulo = {});
    void aviso(const QString& texto, QWidget* dono = nullptr, const QString& titulo = {});
    void erro(const QString& texto, QWidget* dono = nullptr, const QString& titulo = {});
    // Yes/No question; true on Yes.
    bool pergunta(const QString& texto, QWidget* dono = nullptr, const QString& titulo = {}, Botao padrao = Botao::Sim,
                  TipoMensagem tipo = TipoMensagem::Pergunta);

    // One-line input box; returns the proposal when cancelled.
    virtual QString entrada(const QString& titulo, const QString& rotulo, const QString& proposta, QWidget* dono = nullptr) = 0;

    // File dialogs; an empty text when cancelled.
    virtual QString abrirArquivo(const FiltroArquivo& f, QWidget* dono = nullptr) = 0;
    virtual QString salvarArquivo(const FiltroArquivo& f, QWidget* dono = nullptr) = 0;

    // The print dialog: sets the chosen printer (and page range, copies...)
    // on impressora; false when cancelled.
    virtual bool escolherImpressora(QPrinter& impressora, QWidget* dono = nullptr) = 0;

    // A dialog of the program's own (the balance's review page, the
    // approval), shown modally; its result (QDialog::Accepted or Rejected).
    virtual int executar(QDialog& dialogo);

    virtual void bipe() = 0;

    // Sets the system clock to a moment in universal time; false when refused.
    virtual bool ajustarRelogio(const QDateTime& utc) = 0;
    virtual QDateTime agora() const = 0;

    virtual QString nomeComputador() const = 0;     // empty when unknown
    virtual QString versaoPrograma() const = 0;     // "2.0.2.90"
    virtual QString caminhoExecutavel() const = 0;  // full path of the running program
    virtual QString pastaExecutavel() const = 0;    // with no trailing separator
    // The user's own data folder for this program (created when needed by
    // whoever writes there); the journal of unposted work lives there.
    virtual QString pastaDados() const = 0;

    // HTTP GET following redirects, TLS verified, with a size cap and a
    // time-out. May be called from any thread. A body above limiteBytes fails
    // the fetch (limiteBytes <= 0: no cap); tempoMs <= 0: no time limit.
    virtual RespostaHttp buscarUrl(const QUrl& url, qint64 limiteBytes, int tempoMs) = 0;

    // The application's default error report: a box with the error's own text.
    void relatarErro(const QString& texto, QWidget* dono = nullptr);
};

}  // namespace brelmok::plataforma
