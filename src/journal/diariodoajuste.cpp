#include "journal/diariodoajuste.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <exception>
#include <unistd.h>

#include "adjust/ajusteemcurso.h"
#include "adjust/lancamento.h"
#include "common/filtroenter.h"
#include "db/erro.h"
#include "entry/procuraproduto.h"
#include "platform/plataforma.h"

namespace brelmok::adjust {

namespace {
// A change is recorded under the number of its kind: the two lists are one.
using TipoRegistro = diario::Registro::Tipo;
static_assert(quint8(Mudanca::Tipo::Escolhas) == quint8(TipoRegistro::Escolhas) &&
              quint8(Mudanca::Tipo::Opcoes) == quint8(TipoRegistro::Opcoes) &&
              quint8(Mudanca::Tipo::Incluida) == quint8(TipoRegistro::Incluida) &&
              quint8(Mudanca::Tipo::Removida) == quint8(TipoRegistro::Removida) &&
              quint8(Mudanca::Tipo::Quantidade) == quint8(TipoRegistro::Quantidade) &&
              quint8(Mudanca::Tipo::Limpa) == quint8(TipoRegistro::Limpa));
// At most this much typing can be lost to a power cut.
constexpr int kIntervaloSincronizacaoMs = 1000;
}  // namespace

DiarioDoAjuste::DiarioDoAjuste(AjusteEmCurso& ajuste, ProcuraProduto& procura, db::Conexao& conexao,
                               plataforma::Plataforma& plataforma, QObject* pai)
    : QObject(pai), ajuste_(ajuste), procura_(procura), conexao_(conexao), plataforma_(plataforma) {
    tmrSincronizar_ = new QTimer(this);
    tmrSincronizar_->setSingleShot(true);
    tmrSincronizar_->setInterval(kIntervaloSincronizacaoMs);
    connect(tmrSincronizar_, &QTimer::timeout, this, [this] {
        try {
            escritor_.sincronizar();
        } catch (const std::exception& e) {
            falhar(QString::fromUtf8(e.what()));
        }
    });
    ajuste_.setAoMudar([this](const Mudanca& m) { gravar(m); });
}

DiarioDoAjuste::~DiarioDoAjuste() {
    ajuste_.setAoMudar(nullptr);
    fechar();
}

void DiarioDoAjuste::setDono(QWidget* dono, common::GanchoEnter* gancho) {
    dono_ = dono;
    gancho_ = gancho;
}

void DiarioDoAjuste::gravar(const Mudanca& m) {
    diario::Registro r;
    r.tipo = diario::Registro::Tipo(quint8(m.tipo));
    r.a = m.a;
    r.b = m.b;
    r.c = m.c;
    r.opcoes = m.opcoes;
    r.texto = m.texto;
    for (int i = 0; i < diario::kCelulas; ++i) r.celulas[size_t(i)] = m.celulas[size_t(i)];
    // A line's record bears the moment it was first counted, rewritten or not.
    if (m.tipo == Mudanca::Tipo::Incluida) r.momento = m.contadoEm;
    for (const Parcela& p : m.parcelas) r.parcelas.push_back({p.dispositivo, p.quantidade});
    // A team device's change and its scan number in one record: a crash
    // keeps both or neither, so a scan sent again counts once.
    r.dispositivo = m.origem.dispositivo;
    r.nome = m.origem.nome;
    r.seq = m.origem.seq;
    r.parcela = m.parcela;
    gravarRegistro(std::move(r));
}

void DiarioDoAjuste::gravarRegistro(diario::Registro r) {
    if (!escritor_.aberto() || restaurando_) return;
    if (r.momento == 0) r.momento = plataforma_.agora().toMSecsSinceEpoch();
    try {
        escritor_.gravar(r);
    } catch (const std::exception& e) {
        falhar(QString::fromUtf8(e.what()));
        return;
    }
    // Synced within the interval, not per record: typing never waits on the disk.
    if (!tmrSincronizar_->isActive()) tmrSincronizar_->start();
}

void DiarioDoAjuste::gravarEstado(bool comLinhas) {
    gravar(AjusteEmCurso::mudancaEscolhas(ajuste_.escolhas()));
    gravar(AjusteEmCurso::mudancaOpcoes(ajuste_.opcoes()));
    if (!comLinhas) return;
    const ItensAjuste& itens = ajuste_.itens();
    for (int i = 0; i < itens.linhas(); ++i) {
        Mudanca m;
        m.tipo = Mudanca::Tipo::Incluida;
        m.celulas = itens.linha(i);
        m.contadoEm = itens.numeros(i).contadoEm;
        m.parcelas = itens.numeros(i).parcelas;
        gravar(m);
    }
    for (const auto& [id, d] : ajuste_.dispositivos()) {
        diario::Registro r;
        r.tipo = diario::Registro::Tipo::Dispositivo;
        r.dispositivo = id;
        r.nome = d.nome;
        r.seq = d.ultimaSeq;
        gravarRegistro(std::move(r));
    }
}

void DiarioDoAjuste::falhar(const QString& erro, bool depois) {
    // What the file holds stops following the screen: were it kept, lines
    // posted later would be offered again at the next login.
    escritor_.descartar();
    pendente_.reset();
    if (depois) {
        QTimer::singleShot(0, this, [this, erro] { falhar(erro, false); });
        return;
    }
    common::SemEnterTab semEnter(gancho_.data());
    plataforma_.aviso(QStringLiteral("Não foi possível gravar o arquivo de recuperação: %1\n"
                                     "Os itens continuam na tela, mas não poderão ser recuperados se o programa "
                                     "for interrompido antes do lançamento.")
                          .arg(erro),
                      dono_.data());
}

namespace {
const QString kOutraJanela = QStringLiteral("Há um ajuste deste operador aberto em outra janela desta estação.");
}

bool DiarioDoAjuste::produtosExistem(const diario::Estado& e) {
    for (const diario::Celulas& c : e.linhas) {
        const std::optional<qint64> cd = LinhaAjuste::codigoDe(c[ColCodigo]);
        CamposEntrada produto;
        try {
            if (!cd || !procura_.ler(*cd, kPadraoQuantidade, produto)) return false;
        } catch (const db::ErroBanco&) {
            return false;
        }
        // The same code may name another product in another database.
        if (produto.descricao.trimmed() != c[ColDescricao].trimmed()) return false;
    }
    return true;
}

QStringList DiarioDoAjuste::abrir(const QString& codigoOperador, const QString& banco) {
    fechar();
    const QString pasta = plataforma_.pastaDados();
    const QString computador = plataforma_.nomeComputador();
    const QString caminho = diario::caminhoDiario(pasta, computador, codigoOperador, banco);
    common::SemEnterTab semEnter(gancho_.data());
    QByteArray bytes;
    try {
        if (!escritor_.reservar(caminho)) {
            // Another window of this operator keeps it: this one neither
            // offers nor touches it, and works without a journal.
            plataforma_.aviso(kOutraJanela, dono_.data());
            return {};
        }
        bytes = escritor_.conteudo();
    } catch (const std::exception& ex) {
        falhar(QString::fromUtf8(ex.what()));
        return {};
    }
    const diario::Leitura l = diario::ler(bytes);
    if (l.situacao == diario::Leitura::Situacao::VersaoNova) {
        // Left as it is for the build that wrote it; this session keeps none.
        escritor_.fechar();
        plataforma_.aviso(l.erro, dono_.data());
        return {};
    }
    if (l.situacao == diario::Leitura::Situacao::Danificado || l.situacao == diario::Leitura::Situacao::Invalido)
        plataforma_.aviso(l.erro, dono_.data());
    // A header naming another database (a clash of names) is never offered;
    // starting on it below refuses it.
    const bool desteBanco = l.cabecalho.versao < 2 || l.cabecalho.banco == banco;
    diario::Estado e = desteBanco ? diario::reproduzir(l.registros) : diario::Estado{};
    pendente_.reset();
    // A posting that was about to commit when the program stopped: the
    // database says whether its lines are in; nothing is offered before.
    bool assentado = false;
    if (e.emCurso) {
        try {
            if (assentar(*e.emCurso)) {
                e.linhas.clear();
                e.contadas.clear();
            }
        } catch (const std::exception& ex) {
            qWarning().noquote() << QStringLiteral("Ajuste %1 gravado como em lançamento não verificado: %2")
                                        .arg(LancamentoAjuste::numeroTexto(e.emCurso->numero), QString::fromUtf8(ex.what()));
            // Kept as it is for a login that can ask; this session keeps none.
            escritor_.fechar();
            plataforma_.aviso(QStringLiteral("Não foi possível verificar se o ajuste %1 foi lançado: %2\n"
                                             "As linhas digitadas ficam guardadas e serão verificadas no próximo acesso.")
                                  .arg(LancamentoAjuste::numeroTexto(e.emCurso->numero), QString::fromUtf8(ex.what())),
                              dono_.data());
            return {};
        }
        e.emCurso.reset();
        assentado = true;
    } else if (e.lancado) {
        // Committed and recorded so, but stopped before the journal was emptied.
        qInfo().noquote() << QStringLiteral("Ajuste %1 já lançado; o arquivo de recuperação é esvaziado.")
                                 .arg(LancamentoAjuste::numeroTexto(e.lancado));
        plataforma_.informacao(mensagens::jaLancado(LancamentoAjuste::numeroTexto(e.lancado)), dono_.data());
        assentado = true;
    }

    // A journal of an earlier build names no database: offered here only
    // when each of its lines names a product this database has, by code and
    // description; otherwise left where it is for the database it came from.
    diario::Escritor semBanco;
    if (e.linhas.empty()) {
        const QString antigo = diario::caminhoDiarioSemBanco(pasta, computador, codigoOperador);
        if (QFileInfo::exists(antigo)) {
            try {
                if (semBanco.reservar(antigo)) {
                    const diario::Leitura la = diario::ler(semBanco.conteudo());
                    const bool legivel = la.situacao == diario::Leitura::Situacao::Ok ||
                                         la.situacao == diario::Leitura::Situacao::Danificado;
                    diario::Estado ea = legivel && la.cabecalho.versao == 1 ? diario::reproduzir(la.registros)
                                                                           : diario::Estado{};
                    if (!ea.linhas.empty() && ajuste_.vazia() && produtosExistem(ea))
                        e = std::move(ea);
                    else
                        semBanco.fechar();
                }
            } catch (const std::exception& ex) {
                qWarning().noquote() << QStringLiteral("Arquivo de recuperação antigo: %1").arg(QString::fromUtf8(ex.what()));
                semBanco.fechar();
            }
        }
    }
    const bool doAntigo = semBanco.reservado();

    bool recuperar = false;
    if (!e.linhas.empty() && ajuste_.vazia()) {
        const QDateTime quando = QDateTime::fromMSecsSinceEpoch(e.ultimo, plataforma_.agora().timeZone());
        const int n = int(e.linhas.size());
        QString pergunta = QStringLiteral("Há um ajuste não lançado deste operador nesta estação, digitado em %1 às %2, com %3. ")
                               .arg(quando.toString(QStringLiteral("dd/MM/yyyy")), quando.toString(QStringLiteral("HH:mm")),
                                    n == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(n));
        if (doAntigo)
            pergunta += QStringLiteral("Ele foi gravado por uma versão anterior do programa, que não registrava o banco de "
                                       "dados; todos os seus produtos existem neste banco, com a mesma descrição. ");
        recuperar = plataforma_.pergunta(pergunta + QStringLiteral("Deseja recuperá-lo?"), dono_.data(),
                                         QStringLiteral("Ajuste não lançado"), plataforma::Botao::Sim,
                                         plataforma::TipoMensagem::Pergunta);
        if (!recuperar)
            recuperar = !plataforma_.pergunta(
                QStringLiteral("As linhas digitadas serão descartadas e não poderão ser recuperadas. Confirma o descarte?"),
                dono_.data(), QStringLiteral("Ajuste não lançado"), plataforma::Botao::Nao, plataforma::TipoMensagem::Aviso);
    }

    diario::Cabecalho cab;
    cab.computador = computador;
    cab.operador = codigoOperador;
    cab.criado = plataforma_.agora().toMSecsSinceEpoch();
    cab.banco = banco;
    try {
        escritor_.iniciar(cab);
        if (!recuperar) escritor_.esvaziar();
    } catch (const std::exception& ex) {
        falhar(QString::fromUtf8(ex.what()));
        return {};
    }
    QStringList recusadas;
    if (recuperar) recusadas = restaurar(e);
    // Written anew: the settled posting's records go, and a journal of an
    // earlier format is rewritten whole in this one.
    const bool reescrever = assentado || (desteBanco && l.cabecalho.versao != diario::kVersaoFormato &&
                                          l.situacao != diario::Leitura::Situacao::Vazio);
    if (doAntigo) {
        // Answered: its lines now live (or were dropped) in this database's journal.
        if (::unlink(QFile::encodeName(diario::caminhoDiarioSemBanco(pasta, computador, codigoOperador)).constData()) != 0)
            qWarning().noquote() << QStringLiteral("Arquivo de recuperação antigo não removido: %1")
                                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        semBanco.fechar();
        esvaziar();  // the choices, the options and every line restored
        return recusadas;
    }
    if (recusadas.isEmpty() && !reescrever) {
        gravarEstado(false);  // the choices and options of this session (the lines are in the file already)
        return recusadas;
    }
    // What the adjustment refused must not come back at the next start.
    esvaziar();
    return recusadas;
}

bool DiarioDoAjuste::assentar(const diario::Lancamento& l) {
    LancamentoEmCurso x;
    x.numero = l.numero;
    x.operador = l.operador.toLongLong();
    x.codigo = l.codigo;
    for (const diario::ItemLancado& i : l.itens) x.itens.push_back({i.cdProduto, i.nrQtd, i.vlPis});
    const QString numero = LancamentoAjuste::numeroTexto(l.numero);
    if (LancamentoAjuste(conexao_).conferir(x) == LancamentoAjuste::Desfecho::NaoLancado) {
        qInfo().noquote() << QStringLiteral("Ajuste %1 gravado como em lançamento não está no banco: as linhas são oferecidas.")
                                 .arg(numero);
        return false;
    }
    qInfo().noquote() << QStringLiteral("Ajuste %1 gravado como em lançamento já está no banco: o arquivo de recuperação é "
                                        "esvaziado.")
                             .arg(numero);
    plataforma_.informacao(mensagens::jaLancado(numero), dono_.data());
    return true;
}

void DiarioDoAjuste::emCurso(const LancamentoEmCurso& l) {
    pendente_.reset();
    if (!escritor_.aberto()) return;  // no journal: none to offer the lines again either
    diario::Registro r;
    r.tipo = diario::Registro::Tipo::EmCurso;
    r.momento = plataforma_.agora().toMSecsSinceEpoch();
    r.a = l.numero;
    r.texto = QString::number(l.operador);
    r.celulas[0] = l.codigo;
    for (const LancamentoEmCurso::Item& i : l.itens) r.itens.push_back({i.cdProduto, i.nrQtd, i.vlPis});
    try {
        escritor_.gravar(r);
        escritor_.sincronizar();  // on the disk before the commit
    } catch (const std::exception& e) {
        // Emptied, so nothing is left to offer twice; told once the
        // transaction no longer holds the counter.
        falhar(QString::fromUtf8(e.what()), true);
        return;
    }
    pendente_ = l;
}

void DiarioDoAjuste::desfecho(const LancamentoEmCurso& l, bool lancado) {
    pendente_.reset();
    if (!escritor_.aberto()) return;
    diario::Registro r;
    r.tipo = diario::Registro::Tipo::Desfecho;
    r.momento = plataforma_.agora().toMSecsSinceEpoch();
    r.a = l.numero;
    r.b = lancado ? 1 : 0;
    try {
        escritor_.gravar(r);
        escritor_.sincronizar();
        // Posted: the lines must not come back, though the screen still
        // shows them until it is cleared.
        if (lancado) escritor_.esvaziar();
    } catch (const std::exception& e) {
        falhar(QString::fromUtf8(e.what()));
        return;
    }
    if (lancado) gravarEstado(false);
}

QStringList DiarioDoAjuste::restaurar(const diario::Estado& e) {
    const QScopedValueRollback semGravar(restaurando_, true);
    if (aplicarEscolhas) aplicarEscolhas(e);
    // The team's devices and the scan numbers already applied: a device
    // sending them again after the crash gets them counted once.
    for (const auto& [id, d] : e.dispositivos) ajuste_.lembrarDispositivo(id, d.nome, d.ultimaSeq);
    QStringList recusadas;
    QString falhaBanco;  // told once, after every line is back
    int numero = 0;
    for (const diario::Celulas& c : e.linhas) {
        ++numero;
        const qint64 contadoEm = size_t(numero - 1) < e.contadas.size() ? e.contadas[size_t(numero - 1)] : 0;
        LinhaGrade l;
        for (int i = 0; i < kColunasGrade; ++i) l[size_t(i)] = c[size_t(i)];
        // The product's unit as the lists know it now decides fractions;
        // whether it may be a line at all is the adjustment's rule.
        CamposEntrada produto;
        if (const std::optional<qint64> cd = LinhaAjuste::codigoDe(l[ColCodigo])) {
            try {
                procura_.ler(*cd, kPadraoQuantidade, produto);
            } catch (const db::ErroBanco&) {
                // The database failing here fails the screen's lists too, and
                // that is reported; the unit is then unknown, as when its
                // check fails.
            }
        }
        EntradaLinha pedido = EntradaLinha::nova(l, produto.LblUnidade);
        pedido.zeroConfirmado = true;  // confirmed when it was typed
        pedido.contadoEm = contadoEm;  // and counted then, against the stock its cells show
        if (size_t(numero - 1) < e.parcelas.size())
            for (const diario::ParcelaLinha& p : e.parcelas[size_t(numero - 1)]) pedido.parcelas.push_back({p.dispositivo, p.quantidade});
        ResultadoEntrada r;
        try {
            r = ajuste_.lancar(pedido);
        } catch (const db::ErroBanco& ex) {
            // The line stays; the failure is told once the lines are back.
            if (falhaBanco.isEmpty()) falhaBanco = ex.mensagem();
            pedido.listaDesconhecida = true;
            r = ajuste_.lancar(pedido);
        }
        if (!r.aceita())
            recusadas << QStringLiteral("    linha %1: %2 %3 (%4)").arg(numero).arg(l[ColCodigo], l[ColQuantidade], r.motivo());
    }
    if (!falhaBanco.isEmpty()) plataforma_.relatarErro(falhaBanco, dono_.data());
    return recusadas;
}

void DiarioDoAjuste::sincronizar() {
    if (!escritor_.aberto()) return;
    try {
        escritor_.sincronizar();
    } catch (const std::exception& e) {
        falhar(QString::fromUtf8(e.what()));
    }
}

void DiarioDoAjuste::esvaziar() {
    if (!escritor_.aberto()) return;
    try {
        escritor_.esvaziar();
    } catch (const std::exception& e) {
        falhar(QString::fromUtf8(e.what()));
        return;
    }
    gravarEstado(true);
}

void DiarioDoAjuste::fechar() {
    tmrSincronizar_->stop();
    try {
        escritor_.fechar();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Arquivo de recuperação: %1").arg(QString::fromUtf8(e.what()));
    }
}

}  // namespace brelmok::adjust
