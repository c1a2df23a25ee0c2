/*
 * Runs the team count at the workstation: a server takes the devices' requests, EquipeJanela
 * answers them through the count model and the journal, and a modeless window shows the address,
 * its QR code and a row per device. A request arrives as the server's signal, atender builds the
 * answer, and the answer goes back under the request's id. Accepted batches go through the model,
 * then the journal, then the main screen's callback. iniciar opens a session and encerrar closes
 * it, hiding the window so that the next start can reuse it.
 */
#include "window/equipejanela.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "adjust/regrasentrada.h"
#include "db/erro.h"
#include "journal/diariodoajuste.h"
#include "platform/plataforma.h"
#include "team/qrequipe.h"

namespace brelmok::adjust {

namespace {

QString unidades(double q) { return formatarUnidades(q); }

// What a device gets back for one scan: a refusal carries its reason, a fresh scan its product and
// figures. A repeat of an accepted scan 7 gives only seq 7, ok true and repetida true.
QJsonObject paraJson(const EquipeContagem::Resultado& r) {
    QJsonObject o{{QStringLiteral("seq"), double(r.seq)}, {QStringLiteral("ok"), r.ok}};
    if (r.repetida) o.insert(QStringLiteral("repetida"), true);
    if (!r.ok) {
        o.insert(QStringLiteral("motivo"), r.motivo);
        return o;
    }
    if (r.repetida) return o;
    o.insert(QStringLiteral("produto"), r.produto);
    o.insert(QStringLiteral("quantidade"), r.quantidade);
    o.insert(QStringLiteral("totalProduto"), r.totalProduto);
    return o;
}

}  // namespace

TFrmEquipe::TFrmEquipe(QWidget* pai) : QDialog(pai) {
    setObjectName(QStringLiteral("TFrmEquipe"));
    setWindowTitle(QString::fromUtf8(kTitulo));
    setModal(false);
    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    LblQr = new QLabel(this);
    LblQr->setObjectName(QStringLiteral("LblQr"));
    LblQr->setAlignment(Qt::AlignCenter);
    // Fixed, because iniciar scales the code to this label's size before the window is first shown
    // and laid out.
    LblQr->setFixedSize(240, 240);
    topo->addWidget(LblQr);
    auto* lado = new QVBoxLayout;
    auto* instrucao = new QLabel(QStringLiteral("Aponte a câmera do celular para o código, ou digite o endereço no "
                                                "navegador. O celular precisa estar na rede da loja."),
                                 this);
    instrucao->setWordWrap(true);
    lado->addWidget(instrucao);
    EdtEndereco = new QLineEdit(this);
    EdtEndereco->setObjectName(QStringLiteral("EdtEndereco"));
    EdtEndereco->setReadOnly(true);
    lado->addWidget(EdtEndereco);
    LblSituacao = new QLabel(this);
    LblSituacao->setObjectName(QStringLiteral("LblSituacao"));
    LblSituacao->setWordWrap(true);
    lado->addWidget(LblSituacao);
    lado->addStretch(1);
    topo->addLayout(lado, 1);
    v->addLayout(topo);
    GrdDispositivos = new QTableWidget(0, kColunas, this);
    GrdDispositivos->setObjectName(QStringLiteral("GrdDispositivos"));
    GrdDispositivos->setHorizontalHeaderLabels({QStringLiteral("Contador"), QStringLiteral("Endereço"),
                                                QStringLiteral("Leituras"), QStringLiteral("Recusadas"),
                                                QStringLiteral("Unidades"), QStringLiteral("Última leitura")});
    GrdDispositivos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdDispositivos->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdDispositivos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdDispositivos->verticalHeader()->setVisible(false);
    GrdDispositivos->horizontalHeader()->setSectionResizeMode(ColUltima, QHeaderView::Stretch);
    v->addWidget(GrdDispositivos, 1);
    auto* botoes = new QHBoxLayout;
    BtnRetirar = new QPushButton(QStringLiteral("&Retirar leituras"), this);
    BtnRetirar->setObjectName(QStringLiteral("BtnRetirar"));
    BtnRetirar->setToolTip(QStringLiteral("Tira da contagem tudo o que o contador selecionado contou"));
    BtnEncerrarEquipe = new QPushButton(QStringLiteral("&Encerrar Equipe"), this);
    BtnEncerrarEquipe->setObjectName(QStringLiteral("BtnEncerrarEquipe"));
    botoes->addWidget(BtnRetirar);
    botoes->addStretch(1);
    botoes->addWidget(BtnEncerrarEquipe);
    v->addLayout(botoes);
    resize(640, 520);
}

// modelo_ takes its references from l_, not from the moved-from l, so l_ must stay declared before
// modelo_ in the class.
EquipeJanela::EquipeJanela(Ligacoes l) : l_(std::move(l)), modelo_(l_.ajuste, l_.leitura) {
    // Starting a running timer restarts its 200 ms, so a burst of requests costs one redraw: with
    // starts at 0, 100 and 150 ms the table is rebuilt at about 350 ms.
    tmrJanela_ = new QTimer(this);
    tmrJanela_->setSingleShot(true);
    tmrJanela_->setInterval(200);
    connect(tmrJanela_, &QTimer::timeout, this, [this] { mostrarDispositivos(); });
    connect(&servidor_, &equipe::ServidorEquipe::pedido, this, [this](const equipe::PedidoEquipe& p) {
        equipe::RespostaEquipe r;
        QString falha;
        try {
            r = atender(p);
            // Reached whenever atender returns, even with a 401 or 409: only an exception counts
            // as a fault here.
            falhaMostrada_ = false;
        } catch (const db::ErroBanco& e) {
            falha = e.mensagem();
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
        if (!falha.isEmpty()) {
            // A device's request never ends the count: the scans it carried and
            // were not answered are sent again by the device, and count once.
            r.status = 503;
            r.corpo = {{QStringLiteral("erro"), QStringLiteral("A estação não conseguiu atender agora; as leituras serão enviadas de novo.")}};
            qWarning().noquote() << QStringLiteral("Contagem em equipe: pedido de %1 não atendido: %2").arg(p.endereco, falha);
        }
        servidor_.responder(p.id, r);
        // The operator is told once, after the answer went, however many
        // requests the same fault refuses, until one is served again.
        if (!falha.isEmpty() && !falhaMostrada_) {
            // Set before the report is queued, so a second failure arriving before it runs does
            // not queue another.
            falhaMostrada_ = true;
            // Run from the event loop, so the report does not hold up this handler. The parent is
            // chosen at that moment, as the window may be gone by then; if this object goes first,
            // the report is dropped.
            QTimer::singleShot(0, this, [this, falha] {
                l_.plataforma.relatarErro(QStringLiteral("Contagem em equipe: %1").arg(falha), janela_ ? janela_.data() : l_.dono);
            });
        }
    });
}

// The server stops while the model and the window it feeds still exist. The window is a child of
// l_.dono and may already have been deleted with it, in which case the QPointer is null; otherwise
// it is deleted here, or it would linger until its parent goes.
EquipeJanela::~EquipeJanela() {
    servidor_.encerrar();
    if (janela_) delete janela_.data();
}

void EquipeJanela::iniciar(const equipe::ConfiguracaoServidor& c) {
    // First, because it can throw: a failed start then leaves the model and the window as they
    // were.
    servidor_.iniciar(c);
    modelo_.setAceitando(true);
    if (!janela_) {
        janela_ = new TFrmEquipe(l_.dono);
        // Ends with the devices' numbers kept, then lets the owner put its own button back.
        connect(janela_->BtnEncerrarEquipe, &QPushButton::clicked, this, [this] {
            encerrar();
            if (l_.aoEncerrar) l_.aoEncerrar();
        });
        connect(janela_->BtnRetirar, &QPushButton::clicked, this, [this] { retirarSelecionado(); });
    }
    const QString endereco = servidor_.enderecoPagina();
    janela_->EdtEndereco->setText(endereco);
    janela_->EdtEndereco->setCursorPosition(0);  // the start of the address, not its token, in view
    const QImage qr = equipe::imagemQr(endereco, 5);
    // Fast scaling keeps the edges of the code's squares hard; smoothing would blur them for the
    // camera.
    janela_->LblQr->setPixmap(QPixmap::fromImage(qr).scaled(janela_->LblQr->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
    mostrarDispositivos();
    janela_->show();
    janela_->raise();
}

// The server goes first, so that no request reaches a model already closed; the timer is stopped
// so that no pending redraw follows.
void EquipeJanela::encerrar(bool esquecerNumeros) {
    servidor_.encerrar();
    modelo_.encerrar(esquecerNumeros);
    tmrJanela_->stop();
    if (janela_) janela_->hide();
}

QJsonObject EquipeJanela::totais(const QString& dispositivo) const {
    const EquipeContagem::Totais t = modelo_.totais(dispositivo);
    return {{QStringLiteral("dispositivo"), t.dispositivo},
            {QStringLiteral("leituras"), t.leituras},
            {QStringLiteral("recusadas"), t.recusadas},
            {QStringLiteral("geral"), t.geral}};
}

// The checks run in order: pairing, known device, posting pause. Exceptions are left to the
// caller, which turns them into a 503.
equipe::RespostaEquipe EquipeJanela::atender(const equipe::PedidoEquipe& p) {
    using T = equipe::PedidoEquipe::Tipo;
    equipe::RespostaEquipe r;
    const QDateTime agora = l_.plataforma.agora();
    // Handled before the known-device check, since pairing is what makes a device known. It does
    // not look at the posting pause, so a device can join during one.
    if (p.tipo == T::Parear) {
        const qint64 proxima = modelo_.parear(p.dispositivo, p.nome, p.endereco, agora);
        qInfo().noquote() << QStringLiteral("Contagem em equipe: %1 (%2) entrou, de %3").arg(p.nome, p.dispositivo, p.endereco);
        r.corpo = {{QStringLiteral("proxima"), double(proxima)}, {QStringLiteral("totais"), totais(p.dispositivo)}};
        tmrJanela_->start();
        return r;
    }
    if (!modelo_.conhecido(p.dispositivo)) {
        r.status = 401;
        r.corpo = {{QStringLiteral("erro"), QStringLiteral("Aparelho não pareado com esta contagem.")}};
        return r;
    }
    if (p.tipo == T::Leituras) {
        // The whole batch is refused before any of it is applied, so the device can send it again
        // unchanged.
        if (!modelo_.aceitando()) {
            r.status = 409;
            r.corpo = {{QStringLiteral("erro"), QStringLiteral("O ajuste está sendo lançado; as leituras serão enviadas em seguida.")}};
            return r;
        }
        std::vector<EquipeContagem::Entrada> entradas;
        entradas.reserve(p.leituras.size());
        for (const equipe::LeituraPedida& x : p.leituras) entradas.push_back({x.seq, x.desfazer, x.texto});
        // The fields' states and the figure pattern are asked for at each batch, so a change of
        // options on the main screen applies from the next batch on.
        const std::vector<EquipeContagem::Resultado> feitos =
            modelo_.aplicar(p.dispositivo, entradas, l_.campos(), l_.formato(), agora);
        // On the disk before the device is told: a scan it stops resending
        // must survive a power cut.
        if (l_.diario) l_.diario->sincronizar();
        QJsonArray resultados;
        for (const EquipeContagem::Resultado& x : feitos) resultados.append(paraJson(x));
        r.corpo = {{QStringLiteral("resultados"), resultados}};
        // Called for refused and repeated scans too; only an empty batch skips it.
        if (!feitos.empty() && l_.aoContar) l_.aoContar();
        tmrJanela_->start();
    }
    // Any other kind of request from a known device comes straight here and gets just these two
    // values; for scans they join the results already in the body.
    r.corpo.insert(QStringLiteral("proxima"), double(modelo_.proxima(p.dispositivo)));
    r.corpo.insert(QStringLiteral("totais"), totais(p.dispositivo));
    return r;
}

void EquipeJanela::mostrarDispositivos() {
    // atender can be called without iniciar, and then there is no window to fill.
    if (!janela_) return;
    QTableWidget* g = janela_->GrdDispositivos;
    // The selection is remembered by device id, not by row: the items are replaced below and a
    // device's row may change.
    const QString selecionado = g->currentRow() >= 0 && g->item(g->currentRow(), 0)
                                    ? g->item(g->currentRow(), 0)->data(Qt::UserRole).toString()
                                    : QString();
    const auto& ds = modelo_.dispositivos();
    g->setRowCount(int(ds.size()));
    int linha = 0;
    double geral = 0;
    int leituras = 0;
    for (const auto& [id, d] : ds) {
        const EquipeContagem::Totais t = modelo_.totais(id);
        // Assigned, not added: each device's totals carry the figure of the whole count. With 60
        // units counted and two devices, adding would show 120.
        geral = t.geral;
        leituras += d.leituras;
        QString ultima;
        if (!d.ultimas.empty()) {
            const EquipeContagem::Resultado& u = d.ultimas.back();
            ultima = u.ok ? QStringLiteral("%1 (%2)").arg(u.produto, unidades(u.quantidade))
                          : QStringLiteral("Não contada: %1").arg(u.motivo);
        }
        // In the order of TFrmEquipe::Coluna, one text per column; a new column needs its entry
        // here and in the header labels.
        const QStringList textos = {d.nome, d.endereco, QString::number(d.leituras), QString::number(d.recusadas),
                                    unidades(t.dispositivo), ultima};
        for (int c = 0; c < TFrmEquipe::kColunas; ++c) {
            auto* item = new QTableWidgetItem(textos[c]);
            if (c >= TFrmEquipe::ColLeituras && c <= TFrmEquipe::ColUnidades) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setData(Qt::UserRole, id);
            // The table owns the item and deletes the one it replaces.
            g->setItem(linha, c, item);
        }
        if (id == selecionado) g->setCurrentCell(linha, 0);
        ++linha;
    }
    // With no devices the loop never ran, so the whole count's figure is asked for separately.
    if (ds.empty()) geral = modelo_.totais({}).geral;
    janela_->LblSituacao->setText(QStringLiteral("Contadores: %1    Leituras: %2    Unidades na contagem: %3")
                                      .arg(ds.size())
                                      .arg(leituras)
                                      .arg(unidades(geral)));
    // Depends on there being devices, not on a selected row, which is why retirarSelecionado
    // checks the selection itself.
    janela_->BtnRetirar->setEnabled(!ds.empty());
}

// Needs the window to exist; its button is the one caller.
void EquipeJanela::retirarSelecionado() {
    QTableWidget* g = janela_->GrdDispositivos;
    if (g->currentRow() < 0 || !g->item(g->currentRow(), 0)) {
        l_.plataforma.mensagem(QStringLiteral("Selecione o contador cujas leituras serão retiradas."), janela_);
        return;
    }
    // Id and name are copied out before the question, since a table refresh while it is open would
    // delete these items.
    const QString id = g->item(g->currentRow(), 0)->data(Qt::UserRole).toString();
    const QString nome = g->item(g->currentRow(), 0)->text();
    const double unidadesDele = modelo_.totais(id).dispositivo;
    // "Não" is the default button, so a stray Enter withdraws nothing.
    if (!l_.plataforma.pergunta(QStringLiteral("Retirar da contagem as %1 unidades contadas por %2?").arg(unidades(unidadesDele), nome),
                                janela_, {}, plataforma::Botao::Nao, plataforma::TipoMensagem::Aviso))
        return;
    // From here the order matches that of a batch: model, journal, main screen. The table is then
    // redrawn at once instead of through the timer.
    const int linhas = modelo_.retirar(id);
    if (l_.diario) l_.diario->sincronizar();
    qInfo().noquote() << QStringLiteral("Contagem em equipe: leituras de %1 (%2) retiradas, %3 linhas").arg(nome, id).arg(linhas);
    if (l_.aoContar) l_.aoContar();
    mostrarDispositivos();
}

}  // namespace brelmok::adjust
