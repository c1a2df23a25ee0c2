/*
 * One queue, roteiro_, feeds message boxes, input boxes, file dialogs and the print dialog alike,
 * so answers must be scripted in the order the program asks. Each of these looks at the front
 * answer, notes a misfit in falhas_ or an empty queue in semRoteiro_, and adds what it showed to
 * its own list. A single non-recursive mutex guards the state. For that reason the hooks for
 * boxes, the program's own dialogs and fetches are copied under the lock and called after it is
 * released: a hook that calls back into this object would otherwise deadlock.
 */
#include "plataformateste.h"

#include <QDialog>

#include <versao.h>

#include <QCoreApplication>
#include <QPrinter>

namespace brelmok::plataforma {

namespace {

// Keeps a report on one line: each CR and LF becomes a blank (so CR LF gives two), and a text of
// 75 characters comes out as its first 60 and an ellipsis.
QString resumo(const QString& texto) {
    constexpr qsizetype kMax = 60;
    QString t = texto;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.size() > kMax ? t.left(kMax) + QStringLiteral("…") : t;
}

QString nomesBotoes(const QList<Botao>& botoes) {
    QStringList n;
    for (Botao b : botoes) n << nomeBotao(b);
    return n.join(QLatin1Char('/'));
}

QString descricao(const std::variant<Botao, QString>& r) {
    if (const auto* b = std::get_if<Botao>(&r)) return QStringLiteral("o botão ") + nomeBotao(*b);
    return QStringLiteral("o texto \"%1\"").arg(std::get<QString>(r));
}

}  // namespace

QString nomeBotao(Botao b) {
    switch (b) {
        case Botao::Nenhum:
            return QStringLiteral("Nenhum");
        case Botao::Ok:
            return QStringLiteral("Ok");
        case Botao::Sim:
            return QStringLiteral("Sim");
        case Botao::Nao:
            return QStringLiteral("Nao");
        case Botao::Cancelar:
            return QStringLiteral("Cancelar");
    }
    // Reached only by a value outside the enumeration; with no default label, a compiler can warn
    // when a new button lacks its case.
    return QStringLiteral("?");
}

// The path and folder need an application object; when none exists yet they stay empty until a
// setter fills them.
PlataformaTeste::PlataformaTeste() : nome_(QStringLiteral("ESTACAO-TESTE")), versao_(QStringLiteral(BRELMOK_VERSAO)) {
    if (QCoreApplication::instance()) {
        caminho_ = QCoreApplication::applicationFilePath();
        pasta_ = QCoreApplication::applicationDirPath();
    }
}

void PlataformaTeste::responder(Botao b) {
    std::lock_guard l(mutex_);
    roteiro_.emplace_back(b);
}

void PlataformaTeste::responder(const QString& texto) {
    std::lock_guard l(mutex_);
    roteiro_.emplace_back(texto);
}

int PlataformaTeste::respostasPendentes() const {
    std::lock_guard l(mutex_);
    return static_cast<int>(roteiro_.size());
}

QList<CaixaMostrada> PlataformaTeste::caixas() const {
    std::lock_guard l(mutex_);
    // A copy made under the lock, as in the other list getters, so the caller can walk it while
    // another thread records more.
    return caixas_;
}

QStringList PlataformaTeste::textos() const {
    std::lock_guard l(mutex_);
    QStringList t;
    for (const auto& c : caixas_) t << c.texto;
    return t;
}

bool PlataformaTeste::mostrou(const QString& inicio) const {
    std::lock_guard l(mutex_);
    for (const auto& c : caixas_)
        if (c.texto.startsWith(inicio)) return true;
    return false;
}

QString PlataformaTeste::ultimoTexto() const {
    std::lock_guard l(mutex_);
    return caixas_.isEmpty() ? QString() : caixas_.last().texto;
}

QList<EntradaMostrada> PlataformaTeste::entradas() const {
    std::lock_guard l(mutex_);
    return entradas_;
}

QList<DialogoMostrado> PlataformaTeste::dialogos() const {
    std::lock_guard l(mutex_);
    return dialogos_;
}

int PlataformaTeste::bipes() const {
    std::lock_guard l(mutex_);
    return bipes_;
}

QList<QDateTime> PlataformaTeste::relogiosAjustados() const {
    std::lock_guard l(mutex_);
    return relogios_;
}

QList<QUrl> PlataformaTeste::urlsBuscadas() const {
    std::lock_guard l(mutex_);
    return urls_;
}

QStringList PlataformaTeste::semRoteiro() const {
    std::lock_guard l(mutex_);
    return semRoteiro_;
}

QStringList PlataformaTeste::falhas() const {
    std::lock_guard l(mutex_);
    return falhas_;
}

// The settings and hooks stay as they were: names, paths, data folder, fixed clock, clock result
// and handlers survive, so a test can clear between steps without setting up again.
void PlataformaTeste::limpar() {
    std::lock_guard l(mutex_);
    roteiro_.clear();
    caixas_.clear();
    entradas_.clear();
    dialogos_.clear();
    bipes_ = 0;
    relogios_.clear();
    urls_.clear();
    semRoteiro_.clear();
    falhas_.clear();
}

void PlataformaTeste::setNomeComputador(const QString& nome) {
    std::lock_guard l(mutex_);
    nome_ = nome;
}

void PlataformaTeste::setVersao(const QString& versao) {
    std::lock_guard l(mutex_);
    versao_ = versao;
}

void PlataformaTeste::setCaminhoExecutavel(const QString& caminho) {
    std::lock_guard l(mutex_);
    caminho_ = caminho;
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('/'));
    // "/opt/app/prog" gives "/opt/app", "/prog" gives "/", and a name with no slash gives an empty
    // folder. A folder that differs from the path's must be set after this call, which overwrites
    // it.
    pasta_ = barra > 0 ? caminho.left(barra) : (barra == 0 ? QStringLiteral("/") : QString());
}

void PlataformaTeste::setPastaExecutavel(const QString& pasta) {
    std::lock_guard l(mutex_);
    pasta_ = pasta;
}

void PlataformaTeste::setAgora(const QDateTime& momento) {
    std::lock_guard l(mutex_);
    agora_ = momento;
}

void PlataformaTeste::usarRelogioReal() {
    std::lock_guard l(mutex_);
    // An invalid moment is the mark agora() tests for, so setAgora with an invalid one has the
    // same effect.
    agora_ = QDateTime();
}

void PlataformaTeste::setResultadoAjusteRelogio(bool ok) {
    std::lock_guard l(mutex_);
    resultadoRelogio_ = ok;
}

// An empty function removes the hook, and fetches fail again.
void PlataformaTeste::setBuscarUrl(BuscaUrl busca) {
    std::lock_guard l(mutex_);
    busca_ = std::move(busca);
}

void PlataformaTeste::aoMostrar(std::function<void(const Caixa&)> f) {
    std::lock_guard l(mutex_);
    aoMostrar_ = std::move(f);
}

// A second handler for the same name replaces the first. Dialogs without an object name share the
// entry for the empty name.
void PlataformaTeste::aoDialogo(const QString& nome, std::function<int(QDialog&)> f) {
    std::lock_guard l(mutex_);
    aoDialogo_[nome] = std::move(f);
}

QStringList PlataformaTeste::dialogosProprios() const {
    std::lock_guard l(mutex_);
    return dialogosProprios_;
}

int PlataformaTeste::executar(QDialog& dialogo) {
    std::function<int(QDialog&)> f;
    {
        std::lock_guard l(mutex_);
        // Recorded before the handler runs, so a dialog opened from inside the handler is listed
        // after its outer one.
        dialogosProprios_ << dialogo.objectName();
        const auto it = aoDialogo_.find(dialogo.objectName());
        if (it != aoDialogo_.end()) f = it->second;
    }
    return f ? f(dialogo) : int(QDialog::Accepted);
}

Botao PlataformaTeste::mostrar(const Caixa& caixa, QWidget*) {
    std::function<void(const Caixa&)> gancho;
    {
        std::lock_guard l(mutex_);
        // Running a copy also lets the hook replace itself through aoMostrar without destroying
        // the function being executed.
        gancho = aoMostrar_;
    }
    // Outside the lock: the hook may script the answer.
    if (gancho) gancho(caixa);

    std::lock_guard l(mutex_);
    CaixaMostrada m;
    // Assigns only the base part; the answer and the unscripted mark keep their defaults until
    // decided below.
    static_cast<Caixa&>(m) = caixa;
    // A box with no buttons listed counts as an OK box, which also guarantees that first() below
    // has an element.
    const bool soOk = caixa.botoes.isEmpty() || caixa.botoes == QList<Botao>{Botao::Ok};
    const QString qual = QStringLiteral("caixa \"%1\" (%2)").arg(resumo(caixa.texto), nomesBotoes(caixa.botoes));

    if (soOk) {
        if (!roteiro_.empty()) {
            const auto* b = std::get_if<Botao>(&roteiro_.front());
            // With Ok, Sim scripted, an OK box takes the Ok and the next question gets Sim; with
            // Sim alone, the box leaves it for that question.
            if (b && *b == Botao::Ok) roteiro_.pop_front();
        }
        m.resposta = Botao::Ok;
    } else if (!roteiro_.empty()) {
        // Copied before the pop, which destroys the front element, because the failure text still
        // describes it.
        const Resposta r = roteiro_.front();
        roteiro_.pop_front();
        const auto* b = std::get_if<Botao>(&r);
        if (b && caixa.botoes.contains(*b)) {
            m.resposta = *b;
        } else {
            // Both a text (b is null) and a button the box lacks end here. The answer is used up
            // all the same, so the next question gets the one after it.
            falhas_ << qual + QStringLiteral(" recebeu ") + descricao(r);
            m.resposta = Botao::Nenhum;
        }
    } else {
        // A question from pergunta() with its usual default answers Sim here; a box whose default
        // is Nenhum falls to its first button.
        m.resposta = caixa.botoes.contains(caixa.padrao) ? caixa.padrao : caixa.botoes.first();
        m.semRoteiro = true;
        semRoteiro_ << qual + QStringLiteral(" respondida ") + nomeBotao(m.resposta);
    }
    // Added only once answered, so the hook does not find the current box in caixas(), and a box
    // the hook itself opens is listed before this one.
    caixas_ << m;
    return m.resposta;
}

QString PlataformaTeste::entrada(const QString& titulo, const QString& rotulo, const QString& proposta, QWidget*) {
    std::lock_guard l(mutex_);
    // The answer starts as the proposal, and only a scripted text replaces it; an empty script,
    // Ok, Cancelar and a misfit all leave it.
    EntradaMostrada e{titulo, rotulo, proposta, proposta, false};
    const QString qual = QStringLiteral("entrada \"%1\"").arg(resumo(rotulo));
    if (roteiro_.empty()) {
        e.semRoteiro = true;
        semRoteiro_ << qual + QStringLiteral(" respondida com a proposta");
    } else {
        const Resposta r = roteiro_.front();
        roteiro_.pop_front();
        if (const auto* t = std::get_if<QString>(&r)) {
            e.resposta = *t;
        } else {
            const Botao b = std::get<Botao>(r);
            if (b != Botao::Ok && b != Botao::Cancelar) falhas_ << qual + QStringLiteral(" recebeu ") + descricao(r);
        }
    }
    entradas_ << e;
    return e.resposta;
}

// Opening and saving differ only in the record and the report text. The answer starts empty, so a
// misfit reads as a cancel to the program; unlike in an input box, Ok is a misfit here, as it
// brings no path.
QString PlataformaTeste::dialogo(bool salvar, const FiltroArquivo& f) {
    std::lock_guard l(mutex_);
    DialogoMostrado d{salvar, f, QString(), false};
    const QString qual =
        QStringLiteral("diálogo de %1 \"%2\"").arg(salvar ? QStringLiteral("salvar") : QStringLiteral("abrir"), resumo(f.titulo));
    if (roteiro_.empty()) {
        d.semRoteiro = true;
        semRoteiro_ << qual + QStringLiteral(" cancelado");
    } else {
        const Resposta r = roteiro_.front();
        roteiro_.pop_front();
        if (const auto* t = std::get_if<QString>(&r))
            d.resposta = *t;
        else if (std::get<Botao>(r) != Botao::Cancelar)
            falhas_ << qual + QStringLiteral(" recebeu ") + descricao(r);
    }
    dialogos_ << d;
    return d.resposta;
}

QString PlataformaTeste::abrirArquivo(const FiltroArquivo& f, QWidget*) { return dialogo(false, f); }

QString PlataformaTeste::salvarArquivo(const FiltroArquivo& f, QWidget*) { return dialogo(true, f); }

bool PlataformaTeste::escolherImpressora(QPrinter& impressora, QWidget*) {
    std::lock_guard l(mutex_);
    DialogoMostrado d;
    d.impressora = true;
    const QString qual = QStringLiteral("diálogo de impressão");
    // Stays false for an empty script, Cancelar and a misfit; only a text or Ok accepts.
    bool aceito = false;
    if (roteiro_.empty()) {
        d.semRoteiro = true;
        semRoteiro_ << qual + QStringLiteral(" cancelado");
    } else {
        const Resposta r = roteiro_.front();
        roteiro_.pop_front();
        if (const auto* t = std::get_if<QString>(&r)) {
            // An unknown name leaves the printer as it was (Qt's rule).
            impressora.setPrinterName(*t);
            d.resposta = *t;
            aceito = true;
        } else if (std::get<Botao>(r) == Botao::Ok) {
            aceito = true;
        } else if (std::get<Botao>(r) != Botao::Cancelar) {
            falhas_ << qual + QStringLiteral(" recebeu ") + descricao(r);
        }
    }
    dialogos_ << d;
    return aceito;
}

void PlataformaTeste::bipe() {
    std::lock_guard l(mutex_);
    ++bipes_;
}

bool PlataformaTeste::ajustarRelogio(const QDateTime& utc) {
    std::lock_guard l(mutex_);
    // The moment is recorded even when the scripted result is a refusal.
    relogios_ << utc;
    return resultadoRelogio_;
}

QDateTime PlataformaTeste::agora() const {
    std::lock_guard l(mutex_);
    return agora_.isValid() ? agora_ : QDateTime::currentDateTime();
}

QString PlataformaTeste::nomeComputador() const {
    std::lock_guard l(mutex_);
    return nome_;
}

QString PlataformaTeste::versaoPrograma() const {
    std::lock_guard l(mutex_);
    return versao_;
}

QString PlataformaTeste::caminhoExecutavel() const {
    std::lock_guard l(mutex_);
    return caminho_;
}

QString PlataformaTeste::pastaExecutavel() const {
    std::lock_guard l(mutex_);
    return pasta_;
}

void PlataformaTeste::setPastaDados(const QString& pasta) {
    std::lock_guard l(mutex_);
    pastaDados_ = pasta;
}

QString PlataformaTeste::pastaDados() const {
    std::lock_guard l(mutex_);
    if (pastaDados_.isEmpty()) {
        // The shared pointer keeps the folder alive, since QTemporaryDir deletes it when
        // destroyed. Setting an empty data folder makes the next call create a new one and drop
        // the previous one. This const method writes both members, hence mutable, under the lock.
        dadosTemporarios_ = std::make_shared<QTemporaryDir>();
        pastaDados_ = dadosTemporarios_->path();
    }
    return pastaDados_;
}

RespostaHttp PlataformaTeste::buscarUrl(const QUrl& url, qint64 limiteBytes, int tempoMs) {
    BuscaUrl busca;
    {
        std::lock_guard l(mutex_);
        urls_ << url;
        busca = busca_;
    }
    // The cap and the time limit are handed to the hook as they came; nothing here applies them.
    if (busca) return busca(url, limiteBytes, tempoMs);
    RespostaHttp r;
    // Only the error text is set: ok stays false and status 0, as when no response ever arrived.
    r.erro = QStringLiteral("sem rede nos testes");
    return r;
}

}  // namespace brelmok::plataforma
