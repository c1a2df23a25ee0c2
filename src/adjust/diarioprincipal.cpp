// The journal of the first page's unposted work: written as the operator
// works, offered back at the operator's next login on this workstation.
#include "common/filtroenter.h"
#include "diarioajuste.h"
#include "frmprincipal.h"
#include "grupoopcoes.h"
#include "itensajuste.h"
#include "platform/plataforma.h"

#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QScopedValueRollback>
#include <QTimeZone>
#include <QTimer>
#include <exception>

namespace brelmok::adjust {

namespace {
// At most this much typing can be lost to a power cut.
constexpr int kIntervaloSincronizacaoMs = 1000;
}  // namespace

// Wires the journal up: the timer that syncs it to disk, and the grid callback that feeds
// gravarDiario. It has to run before abrirDiario or fecharDiario, which use tmrDiario_ without a
// null test.
void TfrmSaida::ligarDiario() {
    tmrDiario_ = new QTimer(this);
    // Single shot, because gravarDiario starts it again at the first record after a sync; an idle
    // form causes no disk syncs.
    tmrDiario_->setSingleShot(true);
    tmrDiario_->setInterval(kIntervaloSincronizacaoMs);
    ligar(tmrDiario_, &QTimer::timeout, [this] {
        // Qt does not support exceptions passing through its event loop, so a failed sync is
        // turned into a falhaDiario call here.
        try {
            diario_.sincronizar();
        } catch (const std::exception& e) {
            falhaDiario(QString::fromUtf8(e.what()));
        }
    });
    ItensAjuste1->aoMudar = [this](const diario::Registro& r) { gravarDiario(r); };
}

// The one way records reach the journal, for grid changes, choices and options alike. The record
// is taken by value because the time is stamped on it here, on a copy.
void TfrmSaida::gravarDiario(diario::Registro r) {
    // While lines are being restored, their records are still in the file; writing them again
    // would double the lines at the next recovery.
    if (!diario_.aberto() || restaurandoDiario_) return;
    r.momento = ctx_.plataforma.agora().toMSecsSinceEpoch();
    try {
        diario_.gravar(r);
    } catch (const std::exception& e) {
        falhaDiario(QString::fromUtf8(e.what()));
        return;
    }
    // Synced within the interval, not per record: typing never waits on the disk.
    if (!tmrDiario_->isActive()) tmrDiario_->start();
}

// Closing comes before the message: once the journal is closed gravarDiario returns at once, so
// the operator is warned once and not at every further change.
void TfrmSaida::falhaDiario(const QString& erro) {
    diario_.fechar();
    common::SemEnterTab semEnter(ganchoEnter);
    ctx_.plataforma.aviso(QStringLiteral("Não foi possível gravar o arquivo de recuperação: %1\n"
                                         "Os itens continuam na tela, mas não poderão ser recuperados se o programa "
                                         "for interrompido antes do lançamento.")
                              .arg(erro),
                          this);
}

// Writes all three indexes whichever one changed, so a single record describes the choices
// completely.
void TfrmSaida::registrarEscolhas() {
    diario::Registro r;
    r.tipo = diario::Registro::Tipo::Escolhas;
    r.a = RgBalanco->itemIndex();
    r.b = RGAjustar->itemIndex();
    r.c = RGTipo->itemIndex();
    gravarDiario(r);
}

// Packs the four check boxes into one byte; restaurarDiario reads the same bits. Cost and
// reference ticked, for example, give 1 | 4 = 5.
void TfrmSaida::registrarOpcoes() {
    diario::Registro r;
    r.tipo = diario::Registro::Tipo::Opcoes;
    r.opcoes = quint8((ChBVlCusto->isChecked() ? 1 : 0) | (ChBvlVenda->isChecked() ? 2 : 0) |
                      (CkbReferencia->isChecked() ? 4 : 0) | (CkbCodigoBarras->isChecked() ? 8 : 0));
    gravarDiario(r);
}

// Reads the old journal, settles with the operator what becomes of it, and only then opens the
// file for this session. The order matters: the answer decides whether the file is emptied or
// kept.
void TfrmSaida::abrirDiario() {
    fecharDiario();
    const QString caminho =
        diario::caminhoDiario(ctx_.plataforma.pastaDados(), ctx_.plataforma.nomeComputador(), CodigoOperador);
    QByteArray bytes;
    // A missing or unreadable file leaves the bytes empty. The QFile lives only in this statement,
    // so the read handle is closed before diario_.abrir opens the same path.
    if (QFile f(caminho); f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    const diario::Leitura l = diario::ler(bytes);
    common::SemEnterTab semEnter(ganchoEnter);
    if (l.situacao == diario::Leitura::Situacao::VersaoNova) {
        // Left as it is for the build that wrote it; this session keeps none.
        ctx_.plataforma.aviso(l.erro, this);
        // The journal was closed at the top and stays closed, so gravarDiario and esvaziarDiario
        // do nothing until a later abrirDiario succeeds.
        return;
    }
    // Damage is only announced; the records that ler still returned are replayed and may be
    // offered below.
    if (l.situacao == diario::Leitura::Situacao::Danificado || l.situacao == diario::Leitura::Situacao::Invalido)
        ctx_.plataforma.aviso(l.erro, this);
    const diario::Estado e = diario::reproduzir(l.registros);

    bool restaurar = false;
    // Offered only to an empty grid, so recovered lines are not mixed with lines already on
    // screen.
    if (!e.linhas.empty() && ItensAjuste1->vazia()) {
        const QDateTime quando = QDateTime::fromMSecsSinceEpoch(e.ultimo, ctx_.plataforma.agora().timeZone());
        const int n = int(e.linhas.size());
        restaurar = ctx_.plataforma.pergunta(
            QStringLiteral("Há um ajuste não lançado deste operador nesta estação, digitado em %1 às %2, com %3. "
                           "Deseja recuperá-lo?")
                .arg(quando.toString(QStringLiteral("dd/MM/yyyy")), quando.toString(QStringLiteral("HH:mm")),
                     n == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(n)),
            this, QStringLiteral("Ajuste não lançado"), plataforma::Botao::Sim, plataforma::TipoMensagem::Pergunta);
        // Discarding takes two answers, No here and Yes to the next question. The second answer is
        // inverted: declining the discard restores the lines.
        if (!restaurar)
            restaurar = !ctx_.plataforma.pergunta(
                QStringLiteral("As linhas digitadas serão descartadas e não poderão ser recuperadas. Confirma o descarte?"),
                this, QStringLiteral("Ajuste não lançado"), plataforma::Botao::Nao, plataforma::TipoMensagem::Aviso);
    }

    diario::Cabecalho cab;
    cab.computador = ctx_.plataforma.nomeComputador();
    cab.operador = CodigoOperador;
    cab.criado = ctx_.plataforma.agora().toMSecsSinceEpoch();
    try {
        diario_.abrir(caminho, cab);
        // When lines are restored the file is not emptied: its records go on serving as the
        // journal of those lines.
        if (!restaurar) diario_.esvaziar();
    } catch (const std::exception& ex) {
        falhaDiario(QString::fromUtf8(ex.what()));
        return;
    }
    if (restaurar) restaurarDiario(e);
    // Recorded after restaurarDiario has returned and recording is on again, so the journal holds
    // the choices and options as the form ended up with them.
    registrarEscolhas();
    registrarOpcoes();
}

void TfrmSaida::restaurarDiario(const diario::Estado& e) {
    // The rollback resets the flag however the function is left, also by an exception; otherwise
    // gravarDiario would stay silent for the rest of the session.
    const QScopedValueRollback semGravar(restaurandoDiario_, true);
    // The choices through their own handling (the grid is empty: nothing is
    // asked), then the options, then the lines as they were typed.
    if (e.temEscolhas) {
        // A negative index stands for no selection and leaves the group as it is. RGTipo comes
        // last and is set only if it is shown for this form; isVisibleTo answers that even before
        // the form itself is on screen.
        if (e.RgBalanco >= 0) RgBalanco->setItemIndex(e.RgBalanco);
        if (e.RGAjustar >= 0) RGAjustar->setItemIndex(e.RGAjustar);
        if (e.RGTipo >= 0 && RGTipo->isVisibleTo(this)) RGTipo->setItemIndex(e.RGTipo);
    }
    if (e.temOpcoes) {
        ChBVlCusto->setChecked(e.opcoes & 1);
        ChBvlVenda->setChecked(e.opcoes & 2);
        CkbReferencia->setChecked(e.opcoes & 4);
        CkbCodigoBarras->setChecked(e.opcoes & 8);
    }
    for (const diario::Celulas& c : e.linhas) {
        LinhaGrade l;
        // Copied by position, so cell i must mean the same column in the journal as in
        // ColunaGrade.
        for (int i = 0; i < kColunasGrade; ++i) l[size_t(i)] = c[size_t(i)];
        ItensAjuste1->incluir(l);
    }
}

// Emptying also drops the recorded choices and options, so both are written again at once; the
// journal stays open for the next lines.
void TfrmSaida::esvaziarDiario() {
    if (!diario_.aberto()) return;
    try {
        diario_.esvaziar();
    } catch (const std::exception& e) {
        falhaDiario(QString::fromUtf8(e.what()));
        return;
    }
    registrarEscolhas();
    registrarOpcoes();
}

void TfrmSaida::fecharDiario() {
    // Stopped first, so that a pending sync does not fire after the close.
    tmrDiario_->stop();
    try {
        diario_.fechar();
    } catch (const std::exception& e) {
        // Only logged, not shown: a failure to close leaves the operator nothing to decide.
        qWarning().noquote() << QStringLiteral("Arquivo de recuperação: %1").arg(QString::fromUtf8(e.what()));
    }
}

}  // namespace brelmok::adjust
