#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "adjust/ajusteemcurso.h"
#include "adjust/aprovacao.h"
#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"
#include "adjust/revisaoajuste.h"

class QWidget;

namespace brelmok::db {
class Conexao;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

namespace mensagens {
inline const QString kSemOperador = QStringLiteral("Esta Senha não permite ajustar o estoque!");
inline const QString kOpcoesIncompletas =
    QStringLiteral("Para confirmar é obrigatório selecionar todas as opções de combinações como Balanço, Alterar e Tipo!");
inline const QString kConfirmarAjuste = QStringLiteral("Confirmar o ajuste digitado?");
inline const QString kSemItens = QStringLiteral("Não há itens para lançar.");
inline const QString kFalhaLancamento = QStringLiteral("Não foi possível efetuar lançamentos!");
inline const QString kSucesso = QStringLiteral("Lançamento efetuado com sucesso!");
// The review of a balance whose stock moved since the count.
inline const QString kEstoqueAlterado = QStringLiteral("Estoque alterado durante a contagem");
inline const QString kManterDiferenca = QStringLiteral("Manter a diferença");
inline const QString kManterContagem = QStringLiteral("Manter a contagem");
// The event texts that record it (at most 50 characters).
inline const QString kRevisaoDiferenca = QStringLiteral("Ajuste Estq REVISAO: MANTER A DIFERENCA");
inline const QString kRevisaoContagem = QStringLiteral("Ajuste Estq REVISAO: MANTER A CONTAGEM");
inline const QString kRevisaoPorLinha = QStringLiteral("Ajuste Estq REVISAO: REGRA POR LINHA");
// The review of the balance before it posts, and its approval.
inline const QString kRevisaoBalanco = QStringLiteral("Revisão do balanço");
inline const QString kSomenteDivergencias = QStringLiteral("Somente divergências");
inline const QString kGerarRecontagem = QStringLiteral("Gerar recontagem");
inline const QString kAprovacao = QStringLiteral("Aprovação do ajuste");
inline const QString kNaoAprovado =
    QStringLiteral("Ajuste não aprovado depois de três tentativas. Nada foi lançado; os itens continuam na tela.");
// The event of the approval (at most 50 characters with the approver's name).
inline QString eventoAprovacao(const QString& nome) { return QStringLiteral("Ajuste Estq APROVADO POR %1").arg(nome).left(50); }
// Products another program deleted after they were counted.
QString produtosExcluidos(const std::vector<qint64>& codigos);
// A posting whose commit went unanswered, found in the database afterwards.
inline QString jaLancado(const QString& numero) { return QStringLiteral("O ajuste %1 já foi lançado.").arg(numero); }
}  // namespace mensagens

// What the posting reads from the first page.
// What a balance line's new stock follows when the stock moved (a sale, a
// receipt of another program) after the line was counted.
enum class RegraMovimento {
    ManterContagem,   // the new stock is the count: what moved since is overwritten
    ManterDiferenca,  // the count plus what moved since: the sales after the count stay deducted
};

struct DadosLancamento {
    Escolhas escolhas;
    OpcoesAtualizacao opcoes;
    QString CbCdFuncio;  // the confirmed operator's person code
    QString EdtTotal = QStringLiteral("0,00");
    // Per balance line, in line order; a line without one keeps the count.
    // Applied to the stock read under the posting's lock, so a line that
    // keeps the difference stays right if the stock moves again meanwhile.
    std::vector<RegraMovimento> regras;
    // The review of what moved, as the log records it (empty: none happened).
    QString revisao;
    // The approval limit (R$ at cost; 0 off) and whether its setting failed
    // to read (then every adjustment asks); the user who posts it.
    double limiteAprovacao = 0;
    bool limiteInvalido = false;
    int baseSenha = 5;
    QString usuarioLogado;
    // Set by the approval, for the log row that names the approver.
    std::optional<Aprovador> aprovador;
    double valorAprovado = 0;
};

// A balance line whose product's stock is no longer what it was counted against.
// Each product as it stands, committed: its stock, and the prices that value
// its differences. A product absent from it is gone from the database.
using EstoqueAtual = QHash<qint64, ProdutoAtual>;

struct MovimentoDesdeContagem {
    int linha = -1;  // index among the lines
    qint64 cdProduto = 0;
    double contado = 0;
    double naContagem = 0;  // the stock the line was counted against (Estoque, or Pedido when only Pedido is adjusted)
    double agora = 0;       // the stock now
    bool operator==(const MovimentoDesdeContagem&) const = default;
};

// A posting as the database holds it once committed: what the journal
// records before the commit, and what settles it afterwards.
struct LancamentoEmCurso {
    struct Item {
        qint64 cdProduto = 0;
        double nrQtd = 0;  // the signed changes written, as in IteLcto
        double vlPis = 0;
        bool operator==(const Item&) const = default;
    };
    int numero = 0;           // dsLancamento, as a number
    qint64 operador = 0;      // cdPessoa of header and items
    QString codigo;           // dsStatus of header and items
    std::vector<Item> itens;  // cdIteLcto 1, 2, ... in order
    bool operator==(const LancamentoEmCurso&) const = default;
};

// The journal's side of a posting, so that its lines reach the database
// exactly once whatever instant the process dies at.
class RegistroLancamento {
public:
    virtual ~RegistroLancamento() = default;
    // Called inside the transaction, just before its commit. On return the
    // posting is on disk, or no journal is left that could offer its lines
    // again. Throwing abandons the posting (it rolls back).
    virtual void emCurso(const LancamentoEmCurso& l) = 0;
    // The outcome is known: committed ('lancado'), and the lines are done
    // with; or rolled back, and they stay.
    virtual void desfecho(const LancamentoEmCurso& l, bool lancado) = 0;
    // A posting whose commit went unanswered and that is not settled yet.
    virtual std::optional<LancamentoEmCurso> pendente() const = 0;
};

// What the posting flow asks of the main window.
class TelaLancamento {
public:
    virtual ~TelaLancamento() = default;
    virtual void mostrarLancamento(const QString& numero) = 0;  // EdtLancto (repainted at once)
    virtual void focarCodigo() = 0;                             // EdtCodigo gets the focus
    virtual void limparTela() = 0;                              // limparTela: grid, entry, product lists
    virtual QWidget* dono() { return nullptr; }                 // owner of the message boxes
    // "Estoque alterado durante a contagem": the operator's rule for each
    // moved line (in the order given), or nothing when they cancel. The
    // default keeps the difference for every line.
    virtual std::optional<std::vector<RegraMovimento>> revisarMovimentos(const std::vector<MovimentoDesdeContagem>& m) {
        return std::vector<RegraMovimento>(m.size(), RegraMovimento::ManterDiferenca);
    }
    // The review page of a balance: true to go on, false (Cancelar) to go
    // back to the grid with nothing lost.
    virtual bool revisarBalanco(const RevisaoAjuste& r) {
        (void)r;
        return true;
    }
    // A second user's name and password for an adjustment over the limit;
    // 'recusa' says why the last try was refused (empty at the first).
    // Nothing: the operator gave up.
    struct Credenciais {
        QString usuario;
        QString senha;
    };
    virtual std::optional<Credenciais> pedirAprovacao(const PedidoAprovacao& p, const QString& recusa, int tentativa) {
        (void)p, (void)recusa, (void)tentativa;
        return std::nullopt;
    }
};

struct ResultadoLancamento {
    enum class Situacao {
        Lancado,            // posted and committed
        SemOperador,        // CbCdFuncio empty
        OpcoesIncompletas,  // a choice without a selected item
        SemItens,           // nothing to post
        NaoConfirmado,      // the operator answered No (or cancelled a review or the approval)
        NaoAprovado,        // over the approval limit, and three tries approved nothing
        JaLancado,          // an earlier posting, unanswered, was found committed: nothing posted again
        Falhou,             // rolled back (or the number could not be read, or the outcome is unknown)
    };
    Situacao situacao = Situacao::Falhou;
    int numero = 0;   // the adjustment number written (Lancado)
    int RGTipo = -1;  // "Tipo" after the posting: under "Sim" the direction of the last line's count
    QString erro;     // the failure's own text, for a log; the operator sees the fixed message
};

// The posting of a manual adjustment on the main connection.
//
// One posting is one transaction: the counter is read under the update lock
// and raised, the products are updated, the header, the items and the log row
// are inserted; any failure rolls everything back. The number written is
// nrPedidos + 1 of the counter this posting raises, so postings from two
// workstations never share a number. Dates and the log's time are the
// database server's, read inside the transaction.
//
// User-interface thread; the connection must have no transaction open.
class LancamentoAjuste {
public:
    // The first lines of the header, item and log statements, as the posting
    // sends them (the movement code and values follow on lines of their own).
    static const QString kCabecalho;
    static const QString kItem;
    static const QString kLog;

    explicit LancamentoAjuste(db::Conexao& conexao);

    // The next adjustment number, read in a short transaction of its own.
    int UltimoLancamento();
    // "000000".
    static QString numeroTexto(int numero);

    QDate dataServidor();    // "SELECT convert(varchar, getdate(), 103) as data"
    QString horaServidor();  // "Select CONVERT(CHAR(8),GETDATE(),14) as hora"
    void registrarLogEvento(const QString& evento, const QString& hora, const QDate& data, const QString& lancamento,
                            const QString& documento, double valor, qint64 usuario, const QString& opcao);

    // True when each choice has an item selected; otherwise the plain message
    // "Para confirmar é obrigatório selecionar ..." and false.
    static bool validarCombinacaoOpcoes(const Escolhas& escolhas, plataforma::Plataforma& plataforma, QWidget* dono = nullptr);

    // Codes and texts that the choices select.
    static QString codigoMovimento(const Escolhas& e);  // dsStatus: "=", "7", "T", "+", "6", "S", "-"
    static QString textoEvento(const Escolhas& e);      // dsEvento
    static int flagLancamento(const Escolhas& e);       // Lancto.dsFlag: 3 E, 1 P, 2 EP
    static int flagEstoqueItem(const Escolhas& e);      // IteLcto.fl_Estoque on balance lines: 1 E, 3 P, 2 EP
    // The product update for the options that apply to this line, line by line.
    static QStringList linhasAtualizacaoProduto(const Escolhas& e, const OpcoesAtualizacao& o, const LinhaAjuste& linha);

    struct Postado {
        int numero = 0;
        int RGTipo = -1;
        int linhas = 0;
        double estoque = 0, pedido = 0;  // the net change written (vlPis, nrQtd summed)
    };
    // What the result box adds after "Lançamento efetuado com sucesso!".
    static QString resumoPostado(const Postado& p, const Escolhas& e);
    // A deadlock victim, or a lock not granted, is tried again this many times.
    static constexpr int kNovasTentativas = 3;

    // The transaction alone (no messages): posts the lines (at least one) and
    // returns the number written. A posting the server chose as a deadlock
    // victim (or whose lock wait ran out) is tried again up to
    // kNovasTentativas times, after a short random pause. Throws db::ErroBanco after rolling back;
    // when the commit itself fails, the database is asked whether it took
    // (conferir) and the journal told; if that cannot be known the posting
    // stays pending in the journal and the error is thrown.
    Postado postar(const DadosLancamento& dados, const std::vector<LinhaAjuste>& linhas);

    // BtnConfirmarClick: the operator gate, the merge under "Sim", the choices,
    // the question, the posting with its messages, then limparTela and the
    // next number. The lines are merged in place; on failure they stay as they are.
    ResultadoLancamento BtnConfirmarClick(AjusteEmCurso& ajuste, const DadosLancamento& dados, TelaLancamento& tela,
                                          plataforma::Plataforma& plataforma);

    // The log's event text for the rules chosen in the review.
    static QString textoRevisao(const std::vector<RegraMovimento>& regras);

    // The balance lines whose adjusted stock moved since they were counted
    // (empty outside a balance): what the review before posting shows.
    std::vector<MovimentoDesdeContagem> movimentosDesdeContagem(const Escolhas& e, const std::vector<LinhaAjuste>& linhas);
    // The stock of the lines' products now, read in a few statements.
    EstoqueAtual estoqueAtual(const std::vector<LinhaAjuste>& linhas);
    static std::vector<MovimentoDesdeContagem> movimentosDe(const Escolhas& e, const std::vector<LinhaAjuste>& linhas,
                                                            const EstoqueAtual& atual);

    // Whether a posting recorded in flight is in the database: its number
    // holds a header of its operator and movement code and exactly its items.
    // Read while holding the counter's update lock, so a posting still open
    // elsewhere (a dead workstation's, say) has ended first. Throws
    // db::ErroBanco when the database cannot say.
    enum class Desfecho { Lancado, NaoLancado };
    Desfecho conferir(const LancamentoEmCurso& l);

    // The journal told of every posting; none when null.
    void setRegistro(RegistroLancamento* r) { registro_ = r; }

    // Called after each line has been written, inside the transaction, with
    // the line's index. For tests that need a posting caught half-way.
    void setAoGravarLinha(std::function<void(int)> f) { aoGravarLinha_ = std::move(f); }
    // The posting's durable steps, for tests that stop it at each of them.
    enum class Passo {
        Inicio,          // before the transaction
        EmCursoGravado,  // the journal holds the posting; not committed
        Confirmado,      // committed; the journal not yet told
        Concluido,       // the journal holds the outcome
    };
    void setAoPasso(std::function<void(Passo)> f) { aoPasso_ = std::move(f); }

private:
    // One attempt; 'registrado' turns true once the journal has been told.
    Postado postarUmaVez(const DadosLancamento& dados, const std::vector<LinhaAjuste>& linhas, bool& registrado);
    void passo(Passo p) {
        if (aoPasso_) aoPasso_(p);
    }

    db::Conexao& c_;
    RegistroLancamento* registro_ = nullptr;
    std::function<void(int)> aoGravarLinha_;
    std::function<void(Passo)> aoPasso_;
};

}  // namespace brelmok::adjust
