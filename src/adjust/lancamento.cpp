/*
 * Posts a typed stock adjustment to the database and settles postings whose commit went
 * unanswered. BtnConfirmarClick drives the whole path: it checks the choices, reads the current
 * stock, asks the operator and, over the limit, a second user, settles any posting left pending in
 * the journal, and then calls postar. postar repeats postarUmaVez after a transient database
 * error, but stops doing so once the journal has been told of the posting. postarUmaVez does all
 * its writing in one transaction that first locks the row of Sequencial, so postings of several
 * workstations run one after another and numbers are not shared. conferir relies on that same lock
 * to learn whether a doubtful commit took.
 */
#include "adjust/lancamento.h"

#include <QDebug>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/transacao.h"
#include "db/valor.h"
#include "platform/guarda.h"
#include "platform/plataforma.h"

namespace brelmok::adjust {

// The text stops after :CDPESSOA on purpose: postarUmaVez adds the movement code as a literal,
// then the remaining values. The added lines must follow the column order here, so a column added
// to this list needs its value added there.
const QString LancamentoAjuste::kCabecalho = QStringLiteral(
    "Insert Into Lancto (dsFlag,dsLancamento,cdPessoa,dsStatus,          "
    "dtEmissao,dt_efefiva_e_s,nrParcelas,vlValor,dsUf,cdTipo,vlDesconto,vlAcrescimo) Values (:FLAG,:DSLANCAMENTO,:CDPESSOA       "
    "                                    ");
// Also completed in postarUmaVez. Matching columns to values by position shows what they carry:
// nrQtd is the change of Pedido, vlPis the change of Estoque, nrBaseCalculoIcms and nrBaseIcmsSub
// the Estoque and Pedido found before the change, and dsNumSerie the balance mark.
const QString LancamentoAjuste::kItem = QStringLiteral(
    "Insert Into IteLcto (cdIteLcto,cdProduto,dsLancamento,cdPessoa,             "
    "dsStatus,vlUnitario,nrQtd,vlPis,nrBaseCalculoIcms,nrBaseIcmsSub,dsNumSerie,fl_Estoque) Values (:CDITELCTO ,:CDPRODUTO , "
    ":DSLANCAMENTO , :CDPESSOA                  ");
const QString LancamentoAjuste::kLog = QStringLiteral(
    "INSERT INTO LogEventos(dtEvento,hrEvento,dsEvento,dsLancamento,  dsDocumento,vlValor,cdUsuario,cdOpcao)                     "
    "      VALUES (:dtEvento,:hrEvento,:dsEvento,:dsLancamento,:dsDocumento,:vlValor,:cdUsuario,:cdOpcao)                        "
    "            ");

namespace {

// The lock lasts as long as the surrounding transaction, so whoever runs this opens a
// db::Transacao first; without one it would end with the statement and two workstations could read
// the same number.
const QString kProximoNumero = QStringLiteral("Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) ");
// With nrPedidos at 41, kProximoNumero gives 42 and this leaves 42 stored, so the counter holds
// the last number taken.
const QString kSobeContador = QStringLiteral("Update Sequencial Set nrPedidos = nrPedidos + 1 ");
// Read under the update lock the posting holds to its end: no sale of another
// program can change the row between this read and the update, so what an
// item says was there, plus its change, is what the product holds after.
const QString kQtdAntes =
    QStringLiteral("Select nrQtdReal, nrQtdContab From Produto With (UpdLock, RowLock) Where cdProduto = :CDPRODUTO");
// Style 103 gives dd/mm/yyyy as text, which dataServidor turns back into a date.
const QString kDataServidor = QStringLiteral("SELECT convert(varchar, getdate(), 103) as data");
// Style 14 gives hh:mi:ss:mmm; CHAR(8) cuts it to hh:mi:ss.
const QString kHoraServidor = QStringLiteral("Select CONVERT(CHAR(8),GETDATE(),14) as hora");
// What the review compares with the count: the stock as it stands, committed.
const QString kQtdAgora =
    QStringLiteral("Select cdProduto, nrQtdReal, nrQtdContab, vlCompra, vlPreco From Produto Where cdProduto In (%1)");
// Settling reads committed rows only: no NOLOCK.
const QString kCabecalhoLancado = QStringLiteral(
    "Select count(*) as n From Lancto Where dsLancamento = :DSLANCAMENTO and cdPessoa = :CDPESSOA and dsStatus = :DSSTATUS");
// The order matters: conferir compares the rows by position with the items it expects.
const QString kItensLancados = QStringLiteral(
    "Select cdIteLcto, cdProduto, nrQtd, vlPis From IteLcto Where dsLancamento = :DSLANCAMENTO and cdPessoa = :CDPESSOA "
    "and dsStatus = :DSSTATUS Order By cdIteLcto");
// Quantities are kept with three decimals.
bool mesmaQuantidade(double a, double b) { return std::abs(a - b) < 0.0005; }
// The commas on both sides join the code to the values before and after it, so neighbouring pieces
// must not bring their own. The code enters the text unescaped; postarUmaVez passes what
// codigoMovimento returns, one of seven fixed codes.
QString linhaCodigo(const QString& codigo) { return QStringLiteral(",'%1',").arg(codigo); }

void montar(db::Consulta& q, const QStringList& linhas) {
    q.setSql(QString());
    for (const QString& l : linhas) q.adicionarLinha(l);
}

}  // namespace

LancamentoAjuste::LancamentoAjuste(db::Conexao& conexao) : c_(conexao) {}

// The log text for the operator's answers: one wording when all agree on the difference, one when
// all agree on the count, a third when they are mixed. An empty list would count as all
// difference, since all_of is true on no elements; BtnConfirmarClick calls this after checking
// that some line moved.
QString LancamentoAjuste::textoRevisao(const std::vector<RegraMovimento>& regras) {
    const bool todasDiferenca =
        std::all_of(regras.begin(), regras.end(), [](RegraMovimento r) { return r == RegraMovimento::ManterDiferenca; });
    const bool todasContagem =
        std::all_of(regras.begin(), regras.end(), [](RegraMovimento r) { return r == RegraMovimento::ManterContagem; });
    return todasDiferenca  ? mensagens::kRevisaoDiferenca
           : todasContagem ? mensagens::kRevisaoContagem
                           : mensagens::kRevisaoPorLinha;
}

QString mensagens::produtosExcluidos(const std::vector<qint64>& codigos) {
    QStringList t;
    for (const qint64 c : codigos) t << QString::number(c);
    return codigos.size() == 1 ? QStringLiteral("O produto %1 não existe mais no banco de dados.").arg(t.first())
                               : QStringLiteral("Os produtos %1 não existem mais no banco de dados.").arg(t.join(QStringLiteral(", ")));
}

// The totals are net: an entry of 5 on one line and 3 on another shows as 8 with a plus sign. A
// total of 0.0005 or less gets no plus, and a negative one brings its own minus. Only the figures
// the choices adjust are listed.
QString LancamentoAjuste::resumoPostado(const Postado& p, const Escolhas& e) {
    const auto sinal = [](double v) {
        const QString t = formatarNumero(v, kPadraoQuantidade);
        return v > 0.0005 ? QLatin1Char('+') + t : t;
    };
    QString s = QStringLiteral("\n\nAjuste %1: %2.")
                    .arg(numeroTexto(p.numero),
                         p.linhas == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(p.linhas));
    QStringList variacao;
    if (e.alteraEstoque()) variacao << QStringLiteral("Estoque %1").arg(sinal(p.estoque));
    if (e.alteraPedido()) variacao << QStringLiteral("Pedido %1").arg(sinal(p.pedido));
    if (!variacao.isEmpty()) s += QStringLiteral(" Variação: %1.").arg(variacao.join(QStringLiteral(", ")));
    return s;
}

// The one form of a number as text. postarUmaVez stores it in dsLancamento and conferir searches
// by it, so a change of pattern would leave a pending posting from before the change unfound.
QString LancamentoAjuste::numeroTexto(int numero) { return formatarNumero(numero, kPadraoLancamento); }

// Despite the name, this gives the number the next posting would get, without reserving it.
// Another workstation may take it right after, so it serves for display; postarUmaVez reads its
// own. The call waits while a posting elsewhere holds the counter, and the commit is there to
// release the lock.
int LancamentoAjuste::UltimoLancamento() {
    db::Transacao t(c_);
    db::Consulta q(c_);
    q.setSql(kProximoNumero);
    q.abrir();
    const int numero = int(q.campo(QStringLiteral("Lancto")).inteiro());
    q.fechar();
    t.confirmar();
    return numero;
}

// The server's date keeps postings from workstations with differing clocks consistent. An
// unreadable date throws, which inside postarUmaVez abandons the posting before any product is
// touched.
QDate LancamentoAjuste::dataServidor() {
    db::Consulta q(c_);
    q.setSql(kDataServidor);
    q.abrir();
    const QDate d = q.campo(QStringLiteral("data")).data();
    if (!d.isValid())
        throw db::ErroBanco(QStringLiteral("data do servidor"),
                            QStringLiteral("'%1' não é uma data válida").arg(q.campo(QStringLiteral("data")).texto()));
    return d;
}

QString LancamentoAjuste::horaServidor() {
    db::Consulta q(c_);
    q.setSql(kHoraServidor);
    q.abrir();
    return q.campo(QStringLiteral("hora")).texto();
}

// Runs on the same connection as the posting, so an entry written from postarUmaVez disappears
// with it on rollback. The event is cut to 50 characters, the posting number and the document to
// 12.
void LancamentoAjuste::registrarLogEvento(const QString& evento, const QString& hora, const QDate& data,
                                          const QString& lancamento, const QString& documento, double valor, qint64 usuario,
                                          const QString& opcao) {
    db::Consulta q(c_);
    q.setSql(kLog);
    q.parametro(QStringLiteral("dtEvento")).setData(data);
    q.parametro(QStringLiteral("hrEvento")).setTexto(hora);
    q.parametro(QStringLiteral("dsEvento")).setTexto(evento.left(50));
    q.parametro(QStringLiteral("dsLancamento")).setTexto(lancamento.left(12));
    // An empty text, not NULL: the suite's readers compare it with ''.
    const QString doc = documento.left(12);
    q.parametro(QStringLiteral("dsDocumento")).setTexto(doc.isNull() ? QStringLiteral("") : doc);
    q.parametro(QStringLiteral("vlValor")).setReal(valor);
    q.parametro(QStringLiteral("cdUsuario")).setInteiro(usuario);
    q.parametro(QStringLiteral("cdOpcao")).setTexto(opcao);
    q.executar();
}

// A negative index means nothing was chosen in that group. This has to run before a posting,
// because the code and flag functions below clamp the index and would silently treat a missing
// RGAjustar as the first item. RGTipo is required for a balance too.
bool LancamentoAjuste::validarCombinacaoOpcoes(const Escolhas& e, plataforma::Plataforma& plataforma, QWidget* dono) {
    if (e.RgBalanco >= 0 && e.RGAjustar >= 0 && e.RGTipo >= 0) return true;
    plataforma.mensagem(mensagens::kOpcoesIncompletas, dono);
    return false;
}

// The code is stored in dsStatus of header and items, and conferir filters by it. A balance is "="
// whatever is adjusted; otherwise the row is RGAjustar and the column the direction, so RGAjustar
// 1 with subtraction gives "S".
QString LancamentoAjuste::codigoMovimento(const Escolhas& e) {
    if (e.balanco()) return QStringLiteral("=");
    static const char* const codigos[3][2] = {{"7", "6"}, {"T", "S"}, {"+", "-"}};
    return QString::fromLatin1(codigos[std::clamp(e.RGAjustar, 0, 2)][e.subtrair() ? 1 : 0]);
}

// The longest result has 32 characters, within the 50 that registrarLogEvento keeps. A balance has
// its own table because its first wording is "ESTOQUE", not "ESTOQ".
QString LancamentoAjuste::textoEvento(const Escolhas& e) {
    static const char* const quais[3] = {"ESTOQ", "PEDIDO", "ESTOQ PEDIDO"};
    const int a = std::clamp(e.RGAjustar, 0, 2);
    if (e.balanco()) {
        static const char* const balanco[3] = {"ESTOQUE", "PEDIDO", "ESTOQ PEDIDO"};
        return QStringLiteral("Ajuste Estq BALANÇO ") + QLatin1String(balanco[a]);
    }
    return QStringLiteral("Ajuste Estq ") + (e.subtrair() ? QStringLiteral("SAIDA ") : QStringLiteral("ENTRADA ")) +
           QLatin1String(quais[a]);
}

int LancamentoAjuste::flagLancamento(const Escolhas& e) {
    static const int f[3] = {3, 1, 2};
    return f[std::clamp(e.RGAjustar, 0, 2)];
}

// Not interchangeable with flagLancamento: for RGAjustar 0, 1, 2 the header's dsFlag gets 3, 1, 2
// while the item's fl_Estoque gets 1, 3, 2. The item flag is written for a balance alone.
int LancamentoAjuste::flagEstoqueItem(const Escolhas& e) {
    static const int f[3] = {1, 3, 2};
    return f[std::clamp(e.RGAjustar, 0, 2)];
}

// Builds the UPDATE of one product. The text depends on the choices and on which optional cells
// are filled, not on their values, so lines of the same shape share one statement in postarUmaVez.
// Each optional assignment ends in a comma, which works because a stock assignment follows in
// every branch.
QStringList LancamentoAjuste::linhasAtualizacaoProduto(const Escolhas& e, const OpcoesAtualizacao& o, const LinhaAjuste& l) {
    QStringList s{QStringLiteral("Update Produto Set ")};
    // A price left at zero (the cell's "0,00") keeps the product's own.
    if (o.ChBVlCusto && l.precoCompra != 0) s << QStringLiteral("vlCompra = :VLCOMPRA, ");
    if (o.ChBvlVenda && l.precoVenda != 0) s << QStringLiteral("vlPreco  = :VLPRECO, vlAtacado = :VLATACADO, ");
    if (o.CkbReferencia && !l.referencia.isEmpty()) s << QStringLiteral("dsreferencia  = :REFER, ");
    if (o.CkbCodigoBarras && !l.codigoBarras.isEmpty()) s << QStringLiteral("cdFabricante  = :CDBARRAS, ");
    // A balance writes the new stock outright, so the parameter is the final figure, already
    // computed by postarUmaVez under the lock. The other branch changes the stock by the
    // parameter, which is then the bare quantity, its direction given by the sign in the text.
    if (e.balanco()) {
        if (e.RGAjustar == kAlterarEstoque)
            s << QStringLiteral("nrQtdContab = :NRQTDCONTAB");
        else if (e.RGAjustar == kAlterarPedido)
            s << QStringLiteral("nrQtdReal = :NRQTDREAL");
        else
            s << QStringLiteral("nrQtdReal = :NRQTDREAL, nrQtdContab = :NRQTDCONTAB");
    } else {
        // A stock another program left NULL counts as zero: NULL plus the
        // quantity would stay NULL, and the posting's change would be lost.
        const QChar sinal = e.subtrair() ? QLatin1Char('-') : QLatin1Char('+');
        if (e.RGAjustar == kAlterarEstoque) {
            s << QStringLiteral("nrQtdContab = isnull(nrQtdContab, 0) %1 :NRQTDCONTAB").arg(sinal);
        } else if (e.RGAjustar == kAlterarPedido) {
            s << QStringLiteral("nrQtdReal = isnull(nrQtdReal, 0) %1 :NRQTDREAL").arg(sinal);
        } else {
            s << QStringLiteral("nrQtdReal = isnull(nrQtdReal, 0) %1 :NRQTDREAL, ").arg(sinal)
              << QStringLiteral("nrQtdContab = isnull(nrQtdContab, 0) %1 :NRQTDCONTAB").arg(sinal);
        }
    }
    s << QStringLiteral("Where cdProduto = :CDPRODUTO");
    return s;
}

namespace {

// A deadlock victim or a lock not granted: the server undid the work, so it is
// simply tried again, a little later and at a random moment so that two
// workstations part; 'podeRepetir' says whether this failure may be.
template <class F>
auto repetirSeTransitoria(F&& f, const std::function<bool()>& podeRepetir = {}) {
    // One generator per thread, seeded once, so successive waits differ without sharing state
    // between threads.
    thread_local std::mt19937 sorteio(std::random_device{}());
    for (int tentativa = 1;; ++tentativa) {
        try {
            return f();
        } catch (const db::ErroBanco& ex) {
            // The first call is attempt 1, so f runs at most kNovasTentativas + 1 times: with a
            // value of 2, the failure of the third attempt is thrown. Errors that are not
            // transient, or that podeRepetir refuses, leave at once with the original exception.
            if (!ex.transitoria() || tentativa > LancamentoAjuste::kNovasTentativas || (podeRepetir && !podeRepetir())) throw;
            // The wait grows with the attempt: 50 to 250 ms after the first failure, 100 to 500 ms
            // after the second. It blocks the calling thread.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 250)(sorteio) * tentativa));
        }
    }
}

}  // namespace

// An empty list is refused because the header is written along with the first line; without lines
// there would be a number and a log entry but no header. The flag registrado is shared by both
// lambdas: postarUmaVez raises it and the retry test reads it.
LancamentoAjuste::Postado LancamentoAjuste::postar(const DadosLancamento& dados, const std::vector<LinhaAjuste>& linhas) {
    if (linhas.empty()) throw db::ErroBanco(QStringLiteral("lançar"), mensagens::kSemItens);
    bool registrado = false;
    // Never again once the journal holds the posting: its commit may have taken.
    return repetirSeTransitoria([&] { return postarUmaVez(dados, linhas, registrado); }, [&] { return !registrado; });
}

// One attempt at the whole posting. Any exception before the commit unwinds the transaction, which
// takes back the raised counter as well, so a failed attempt leaves no gap in the numbers and a
// retry starts from nothing.
LancamentoAjuste::Postado LancamentoAjuste::postarUmaVez(const DadosLancamento& dados, const std::vector<LinhaAjuste>& linhas,
                                                         bool& registrado) {
    const Escolhas& e = dados.escolhas;
    const QString codigo = codigoMovimento(e);

    passo(Passo::Inicio);
    // Held in an optional so that it can be ended before the function returns: conferir opens its
    // own transaction on this same connection.
    std::optional<db::Transacao> t(std::in_place, c_);

    // The number is taken under the update lock and the counter raised in
    // this same transaction: a second workstation waits here until we commit.
    db::Consulta salvar(c_);  // ADOQrySalvar
    salvar.setSql(kProximoNumero);
    salvar.abrir();
    const int numero = int(salvar.campo(QStringLiteral("Lancto")).inteiro());
    salvar.setSql(kSobeContador);
    salvar.executar();
    const QString lancamento = numeroTexto(numero);

    const qint64 cdPessoa = inteiroTela(dados.CbCdFuncio);
    // Date and hour are read once, so the header and all log entries of a posting carry the same
    // moment.
    const QDate data = dataServidor();
    const QString hora = horaServidor();

    // Statements repeat line after line: each text is set (and prepared) once.
    db::Consulta antes(c_);
    antes.setSql(kQtdAntes);
    // Keyed by the statement's text: a count of a thousand lines usually needs just a few
    // different updates, each prepared once and then run with new parameters.
    QHash<QString, std::shared_ptr<db::Consulta>> atualizacoes;
    db::Consulta cabecalho(c_);
    db::Consulta item(c_);
    montar(item, {kItem, linhaCodigo(codigo),
                  QStringLiteral(":VLUNITARIO, :NRQTDReal, :NRQTDCont, :QTDCONTAB, :QTDREAL, :BAL, :fl_Estoque)")});

    // Collects what is about to be written, line by line, as the evidence conferir later compares
    // with the database.
    LancamentoEmCurso emCurso;
    emCurso.numero = numero;
    emCurso.operador = cdPessoa;
    emCurso.codigo = codigo;
    emCurso.itens.reserve(linhas.size());

    // For an entry or exit this stays the operator's choice. In a balance each line sets it again,
    // so the header takes the direction of the first line, and the returned Postado that of the
    // last.
    int tipo = e.RGTipo;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const LinhaAjuste& l = linhas[i];
        const qint64 cdProduto = l.cdProduto;
        const double q = l.quantidade;

        antes.parametro(QStringLiteral("CDPRODUTO")).setInteiro(cdProduto);
        antes.abrir();
        // BtnConfirmarClick has already set aside the products missing at its own read, so this
        // catches one deleted since then. The whole posting is given up, not just this line.
        if (antes.vazia())
            throw db::ErroBanco(QStringLiteral("lançar"),
                                QStringLiteral("O produto %1 não existe mais no banco de dados.").arg(cdProduto));
        const double e0 = antes.campo(QStringLiteral("nrqtdContab")).real();
        const double p0 = antes.campo(QStringLiteral("nrqtdReal")).real();
        antes.fechar();

        const QStringList texto = linhasAtualizacaoProduto(e, dados.opcoes, l);
        const QString chave = texto.join(QLatin1Char('\n'));
        // The reference is used within this pass alone; a later insertion into the hash may move
        // its values.
        auto& upd = atualizacoes[chave];
        if (!upd) {
            upd = std::make_shared<db::Consulta>(c_);
            montar(*upd, texto);
        }
        db::Consulta& p = *upd;
        // Asking the statement which parameters it has avoids repeating the conditions of
        // linhasAtualizacaoProduto here. VLATACADO has no test of its own because it is added
        // together with VLPRECO.
        if (p.temParametro(QStringLiteral("VLCOMPRA"))) p.parametro(QStringLiteral("VLCOMPRA")).setReal(l.precoCompra);
        if (p.temParametro(QStringLiteral("VLPRECO"))) {
            p.parametro(QStringLiteral("VLPRECO")).setReal(l.precoVenda);
            p.parametro(QStringLiteral("VLATACADO")).setReal(l.precoVenda);
        }
        if (p.temParametro(QStringLiteral("REFER"))) p.parametro(QStringLiteral("REFER")).setTexto(l.referencia);
        if (p.temParametro(QStringLiteral("CDBARRAS"))) p.parametro(QStringLiteral("CDBARRAS")).setTexto(l.codigoBarras);
        // The new stock of a balance: the count, or the count plus what moved
        // since (under the lock, whatever moved after the review too).
        const bool diferenca = e.balanco() && i < dados.regras.size() && dados.regras[i] == RegraMovimento::ManterDiferenca;
        // Say 10 were counted when Estoque showed 12, and it now stands at 9. Keeping the
        // difference gives 10 + (9 - 12) = 7; keeping the count gives 10. With no rules in
        // dados.regras the count is written as it is, and outside a balance this is simply the
        // quantity to add or subtract.
        const double novoE = diferenca ? q + (e0 - l.estoqueAntes) : q;
        const double novoP = diferenca ? q + (p0 - l.pedidoAntes) : q;
        if (e.alteraEstoque()) p.parametro(QStringLiteral("NRQTDCONTAB")).setReal(novoE);
        if (e.alteraPedido()) p.parametro(QStringLiteral("NRQTDREAL")).setReal(novoP);
        p.parametro(QStringLiteral("CDPRODUTO")).setInteiro(cdProduto);
        p.executar();

        // Under "Sim" the direction of the count decides "Tipo" (Pedido's
        // whenever Pedido is adjusted).
        if (e.balanco()) tipo = (e.RGAjustar == kAlterarEstoque ? novoE <= e0 : novoP <= p0) ? kTipoSubtrair : kTipoSomar;

        // The header waits for the first line because in a balance its type depends on that line's
        // stock, known only under the lock: a new figure of 7 against 9 gives type 37, a higher
        // one 36. An unchanged figure counts as subtraction.
        if (i == 0) {
            montar(cabecalho, {kCabecalho, linhaCodigo(codigo), QStringLiteral(":DTEMISSAO,:dt_efefiva_e_s,'1',:NRPARCELAS,"),
                               tipo == kTipoSubtrair ? QStringLiteral("'SE',37,0,0)") : QStringLiteral("'SE',36,0,0)")});
            cabecalho.parametro(QStringLiteral("FLAG")).setInteiro(flagLancamento(e));
            cabecalho.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(lancamento);
            cabecalho.parametro(QStringLiteral("CDPESSOA")).setInteiro(cdPessoa);
            cabecalho.parametro(QStringLiteral("DTEMISSAO")).setData(data);
            cabecalho.parametro(QStringLiteral("dt_efefiva_e_s")).setData(data);
            // By position in kCabecalho this parameter fills vlValor, with the total from the
            // screen; the column nrParcelas gets the literal '1'.
            cabecalho.parametro(QStringLiteral("NRPARCELAS")).setNumeroTela(dados.EdtTotal);
            cabecalho.executar();
        }

        // Signed changes of Pedido (nrQtd) and Estoque (vlPis).
        double nrQtd = 0, vlPis = 0;
        // A balance records the distance travelled: from 9 to 7 is -2. An exit of 4 records -4 and
        // an entry of 4 records 4. A figure that is not adjusted keeps a change of zero.
        if (e.balanco()) {
            if (e.alteraPedido()) nrQtd = novoP - p0;
            if (e.alteraEstoque()) vlPis = novoE - e0;
        } else {
            const double d = e.subtrair() ? -std::abs(q) : q;
            if (e.alteraPedido()) nrQtd = d;
            if (e.alteraEstoque()) vlPis = d;
        }
        // Numbered from 1 without gaps, in line order; conferir rejects a posting whose items do
        // not follow this numbering.
        item.parametro(QStringLiteral("CDITELCTO")).setInteiro(qint64(i) + 1);
        item.parametro(QStringLiteral("CDPRODUTO")).setInteiro(cdProduto);
        item.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(lancamento);
        item.parametro(QStringLiteral("CDPESSOA")).setInteiro(cdPessoa);
        item.parametro(QStringLiteral("VLUNITARIO")).setReal(l.precoCompra);
        item.parametro(QStringLiteral("NRQTDReal")).setReal(nrQtd);
        item.parametro(QStringLiteral("NRQTDCont")).setReal(vlPis);
        // The stock this posting changed, as read under its lock.
        item.parametro(QStringLiteral("QTDCONTAB")).setReal(e0);
        item.parametro(QStringLiteral("QTDREAL")).setReal(p0);
        // The X and fl_Estoque mark the items of a balance; the parameters are set to NULL
        // explicitly for the other movements because the same statement is reused.
        if (e.balanco()) {
            item.parametro(QStringLiteral("BAL")).setTexto(QStringLiteral("X"));
            item.parametro(QStringLiteral("fl_Estoque")).setInteiro(flagEstoqueItem(e));
        } else {
            item.parametro(QStringLiteral("BAL")).setNulo();
            item.parametro(QStringLiteral("fl_Estoque")).setNulo();
        }
        item.executar();
        emCurso.itens.push_back({cdProduto, nrQtd, vlPis});

        // Called inside the open transaction with the zero-based line, so a slow callback keeps
        // other workstations waiting for the counter, and an exception from it undoes the posting.
        if (aoGravarLinha_) aoGravarLinha_(int(i));
    }

    registrarLogEvento(textoEvento(e), hora, data, lancamento, QString(), 0, cdPessoa, QStringLiteral("15"));
    if (!dados.revisao.isEmpty())
        registrarLogEvento(dados.revisao, hora, data, lancamento, QString(), 0, cdPessoa, QStringLiteral("15"));
    // The second user who let an adjustment over the limit through.
    if (dados.aprovador)
        registrarLogEvento(mensagens::eventoAprovacao(dados.aprovador->nome), hora, data, lancamento, QString(),
                           dados.valorAprovado, dados.aprovador->cdPessoa, QString::fromLatin1(kOpcaoAprovacao));

    // From here a death of the process leaves the journal knowing which
    // posting to look for.
    registrado = true;
    // The journal is written with all items known and before the commit. The flag is already up,
    // so an error thrown by the journal itself is not retried by postar either.
    if (registro_) registro_->emCurso(emCurso);
    passo(Passo::EmCursoGravado);
    std::optional<db::ErroBanco> semResposta;
    try {
        // The error is kept instead of thrown, because the transaction must be closed before
        // conferir can ask what became of the posting.
        t->confirmar();
    } catch (const db::ErroBanco& ex) {
        semResposta = ex;
    }
    t.reset();  // rolled back unless committed
    if (semResposta) {
        // The commit failed in a way that may still have taken: only the
        // database can say. Unknown, the posting stays pending in the journal.
        Desfecho d;
        // When even the check fails, the commit error is reported and the journal is not told of
        // any outcome. The entry therefore stays pending and BtnConfirmarClick settles it on the
        // next confirmation.
        try {
            d = conferir(emCurso);
        } catch (const db::ErroBanco&) {
            throw *semResposta;
        }
        // Both answers close the journal entry. If the posting did not take, the commit error goes
        // on to the caller and postar does not repeat it, since registrado is set; if it did, the
        // function carries on as after a normal commit.
        if (registro_) registro_->desfecho(emCurso, d == Desfecho::Lancado);
        if (d == Desfecho::NaoLancado) throw *semResposta;
        passo(Passo::Confirmado);
    } else {
        passo(Passo::Confirmado);
        if (registro_) registro_->desfecho(emCurso, true);
    }
    passo(Passo::Concluido);
    // The totals come from the items as written, so in a balance they add up the changes of stock,
    // not the counted quantities.
    Postado feito{numero, tipo, int(emCurso.itens.size()), 0, 0};
    for (const LancamentoEmCurso::Item& i : emCurso.itens) {
        feito.estoque += i.vlPis;
        feito.pedido += i.nrQtd;
    }
    return feito;
}

EstoqueAtual LancamentoAjuste::estoqueAtual(const std::vector<LinhaAjuste>& linhas) {
    // A few statements for thousands of lines: the products read in blocks.
    // The codes are the lines' own integers, never text from outside.
    EstoqueAtual agora;
    agora.reserve(qsizetype(linhas.size()));
    constexpr size_t kBloco = 500;
    db::Consulta q(c_);
    // For 1200 lines this makes three statements, of 500, 500 and 200 codes. A product that no
    // longer exists is simply absent from the result, which is how the callers recognise it, and a
    // code on several lines ends as one entry.
    for (size_t ini = 0; ini < linhas.size(); ini += kBloco) {
        QStringList codigos;
        for (size_t i = ini; i < std::min(linhas.size(), ini + kBloco); ++i) codigos << QString::number(linhas[i].cdProduto);
        q.setSql(kQtdAgora.arg(codigos.join(QLatin1Char(','))));
        q.abrir();
        for (; !q.eof(); q.proximo())
            agora.insert(q.campo(QStringLiteral("cdProduto")).inteiro(),
                         {q.campo(QStringLiteral("nrQtdContab")).real(), q.campo(QStringLiteral("nrQtdReal")).real(),
                          q.campo(QStringLiteral("vlCompra")).real(), q.campo(QStringLiteral("vlPreco")).real()});
        q.fechar();
    }
    return agora;
}

std::vector<MovimentoDesdeContagem> LancamentoAjuste::movimentosDesdeContagem(const Escolhas& e,
                                                                              const std::vector<LinhaAjuste>& linhas) {
    // Entries and exits are relative to the stock, so movement since the count does not matter to
    // them; returning early also spares the read.
    if (!e.balanco() || linhas.empty()) return {};
    return movimentosDe(e, linhas, estoqueAtual(linhas));
}

// Lists the lines whose stock differs from what was shown when they were counted.
// MovimentoDesdeContagem carries the position within 'linhas', so the result must be used with
// that same vector.
std::vector<MovimentoDesdeContagem> LancamentoAjuste::movimentosDe(const Escolhas& e, const std::vector<LinhaAjuste>& linhas,
                                                                   const EstoqueAtual& agora) {
    std::vector<MovimentoDesdeContagem> r;
    if (!e.balanco()) return r;
    const bool pedido = e.RGAjustar == kAlterarPedido;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const LinhaAjuste& l = linhas[i];
        const auto a = agora.constFind(l.cdProduto);
        if (a == agora.constEnd()) continue;  // a product gone is not posted at all
        const double naContagem = pedido ? l.pedidoAntes : l.estoqueAntes;
        const double atual = pedido ? a->pedido : a->estoque;
        // When both figures are adjusted, the line reports those of Estoque but is also listed if
        // only Pedido moved. With Estoque still at 10 and Pedido gone from 8 to 6, the entry shows
        // 10 and 10.
        const bool pedidoMudou = e.RGAjustar == kAlterarEstoquePedido && !mesmaQuantidade(a->pedido, l.pedidoAntes);
        if (!mesmaQuantidade(atual, naContagem) || pedidoMudou) r.push_back({int(i), l.cdProduto, l.quantidade, naContagem, atual});
    }
    return r;
}

// Decides whether a posting took by finding exactly one header and the same items. The number
// alone would prove nothing: if the posting was rolled back, the counter went back too and another
// posting may have used it. A database error here is thrown, leaving the question open.
LancamentoAjuste::Desfecho LancamentoAjuste::conferir(const LancamentoEmCurso& l) {
    db::Transacao t(c_);
    db::Consulta q(c_);
    // Whoever raised the counter has committed or rolled back once we hold it.
    q.setSql(kProximoNumero);
    q.abrir();
    q.fechar();
    const QString numero = numeroTexto(l.numero);
    // Both queries use the same three parameters, which must be set again after each change of
    // text.
    const auto filtro = [&](db::Consulta& c) {
        c.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(numero);
        c.parametro(QStringLiteral("CDPESSOA")).setInteiro(l.operador);
        c.parametro(QStringLiteral("DSSTATUS")).setTexto(l.codigo);
    };
    q.setSql(kCabecalhoLancado);
    filtro(q);
    q.abrir();
    bool lancado = q.campo(QStringLiteral("n")).inteiro() == 1;
    q.fechar();
    if (lancado) {
        q.setSql(kItensLancados);
        filtro(q);
        q.abrir();
        size_t i = 0;
        // Stops at the first row that differs. The test of i inside the loop catches extra rows in
        // the database, and the comparison with the size after it catches missing ones.
        for (; !q.eof() && lancado; q.proximo(), ++i) {
            lancado = i < l.itens.size() && q.campo(QStringLiteral("cdIteLcto")).inteiro() == qint64(i) + 1 &&
                      q.campo(QStringLiteral("cdProduto")).inteiro() == l.itens[i].cdProduto &&
                      mesmaQuantidade(q.campo(QStringLiteral("nrQtd")).real(), l.itens[i].nrQtd) &&
                      mesmaQuantidade(q.campo(QStringLiteral("vlPis")).real(), l.itens[i].vlPis);
        }
        lancado = lancado && i == l.itens.size();
        q.fechar();
    }
    // Nothing was written; this ends the hold on the counter so that other workstations can go on.
    t.confirmar();
    return lancado ? Desfecho::Lancado : Desfecho::NaoLancado;
}

// Each early return leaves the reason in r.situacao or, for a database error, in r.erro. Nothing
// is written to the stock until postar near the end, so the operator can back out at any question
// before it.
ResultadoLancamento LancamentoAjuste::BtnConfirmarClick(AjusteEmCurso& ajuste, const DadosLancamento& dados, TelaLancamento& tela,
                                                        plataforma::Plataforma& plataforma) {
    using S = ResultadoLancamento::Situacao;
    ResultadoLancamento r;
    r.RGTipo = dados.escolhas.RGTipo;
    QWidget* dono = tela.dono();

    if (dados.CbCdFuncio.isEmpty()) {
        plataforma.mensagem(mensagens::kSemOperador, dono);
        tela.focarCodigo();
        r.situacao = S::SemOperador;
        return r;
    }
    // A balance sets the stock instead of adding to it: two lines of one product with 3 and 4
    // would leave 4, while grouped they leave 7. This precedes the reading of the lines, so the
    // review and the posting see the same grouped list.
    if (dados.escolhas.balanco()) ajuste.agruparItensRepetidos();
    if (!validarCombinacaoOpcoes(dados.escolhas, plataforma, dono)) {
        r.situacao = S::OpcoesIncompletas;
        return r;
    }
    if (ajuste.vazia()) {
        plataforma.mensagem(mensagens::kSemItens, dono);
        r.situacao = S::SemItens;
        return r;
    }
    // One read of the stock as it stands: the products gone since they were
    // counted, and what moved meanwhile.
    const std::vector<LinhaAjuste> todas = ajuste.linhasParaLancar();
    EstoqueAtual atual;
    try {
        atual = estoqueAtual(todas);
    } catch (const db::ErroBanco& ex) {
        plataforma.relatarErro(ex.mensagem(), dono);
        r.erro = ex.mensagem();
        return r;
    }
    // A product another program deleted is left out and its line kept on
    // the screen: the rest of the count is not held back by it.
    std::vector<LinhaAjuste> linhas;
    std::vector<int> mantidas;  // indexes of the lines kept back
    std::vector<qint64> excluidos;
    linhas.reserve(todas.size());
    // Splits the lines while keeping their order. 'mantidas' holds positions in the full list,
    // used again after the posting to fetch the same rows from the grid, so the grid must not
    // change in between.
    for (size_t i = 0; i < todas.size(); ++i) {
        if (atual.contains(todas[i].cdProduto)) {
            linhas.push_back(todas[i]);
        } else {
            mantidas.push_back(int(i));
            excluidos.push_back(todas[i].cdProduto);
        }
    }
    QHash<QString, QString> nomes;
    for (const auto& [id, d] : ajuste.dispositivos()) nomes.insert(id, d.nome);
    const RevisaoAjuste revisao = RevisaoAjuste::de(dados.escolhas, ajuste.itens(), &atual, &nomes);
    // The caller's data stays untouched; the rules, review text and approver gathered below go
    // into this copy, which is what gets posted.
    DadosLancamento postarCom = dados;
    if (dados.escolhas.balanco()) {
        // A balance has its own review screen, so the separate question about deleted products is
        // asked for entries and exits. It is skipped when no line is left, a case the next check
        // reports.
        if (!tela.revisarBalanco(revisao)) {
            r.situacao = S::NaoConfirmado;
            return r;
        }
    } else if (!excluidos.empty() && !linhas.empty() &&
               !plataforma.pergunta(mensagens::produtosExcluidos(excluidos) +
                                        QStringLiteral(" Essas linhas não serão lançadas e continuam na tela. "
                                                       "Lançar os demais itens?"),
                                    dono)) {
        r.situacao = S::NaoConfirmado;
        return r;
    }
    if (linhas.empty()) {
        plataforma.mensagem(mensagens::produtosExcluidos(excluidos) + QStringLiteral(" Nenhum item pode ser lançado."), dono);
        r.situacao = S::SemItens;
        return r;
    }
    // A balance whose stock moved since the count: the operator says, per
    // line, whether the sales since stay deducted.
    if (dados.escolhas.balanco()) {
        // Works on 'linhas', without the deleted products, because postarUmaVez matches the rules
        // to that list by position.
        const std::vector<MovimentoDesdeContagem> movidos = movimentosDe(dados.escolhas, linhas, atual);
        if (!movidos.empty()) {
            const std::optional<std::vector<RegraMovimento>> escolhidas = tela.revisarMovimentos(movidos);
            // Answers are paired with the moved lines by position, so a list of another length
            // cannot be applied and counts as not confirmed.
            if (!escolhidas || escolhidas->size() != movidos.size()) {
                r.situacao = S::NaoConfirmado;
                return r;
            }
            // Lines that had not moved keep the difference too. A line counted at 10 with 12 in
            // stock that sells one unit during these questions is posted as 10 + (11 - 12) = 9.
            postarCom.regras.assign(linhas.size(), RegraMovimento::ManterDiferenca);
            for (size_t i = 0; i < movidos.size(); ++i) postarCom.regras[size_t(movidos[i].linha)] = (*escolhidas)[i];
            postarCom.revisao = textoRevisao(*escolhidas);
        }
    }
    // Over the limit a second user approves, in at most three tries.
    if (const std::optional<PedidoAprovacao> pedido = revisao.aprovacao(dados.limiteAprovacao, dados.limiteInvalido)) {
        QString recusa;
        // Ends when an approver is set. A refusal keeps its message for the next request,
        // cancelling gives up without using the remaining tries, and a database error ends the
        // confirmation.
        for (int tentativa = 1; !postarCom.aprovador; ++tentativa) {
            if (tentativa > kTentativasAprovacao) {
                plataforma.erro(mensagens::kNaoAprovado, dono);
                r.situacao = S::NaoAprovado;
                return r;
            }
            const std::optional<TelaLancamento::Credenciais> c = tela.pedirAprovacao(*pedido, recusa, tentativa);
            if (!c) {
                r.situacao = S::NaoConfirmado;
                return r;
            }
            try {
                const ConferenciaAprovacao a = conferirAprovador(c_, c->usuario, c->senha, dados.baseSenha,
                                                                 numeroTelaOuZero(dados.CbCdFuncio), dados.usuarioLogado);
                if (a.resposta == ConferenciaAprovacao::Resposta::Aprovado)
                    postarCom.aprovador = a.aprovador;
                else
                    recusa = a.mensagem();
            } catch (const db::ErroBanco& ex) {
                plataforma.relatarErro(ex.mensagem(), dono);
                r.erro = ex.mensagem();
                return r;
            }
        }
        // Kept for the log entry that names the approver.
        postarCom.valorAprovado = pedido->liquido;
    }
    if (!plataforma.pergunta(mensagens::kConfirmarAjuste, dono)) {
        r.situacao = S::NaoConfirmado;
        return r;
    }
    try {
        // A posting left unanswered goes first: its lines may be these.
        const std::optional<LancamentoEmCurso> p = registro_ ? registro_->pendente() : std::nullopt;
        const bool jaLancado = p && conferir(*p) == Desfecho::Lancado;
        // The pending entry is closed whichever way it went, so it is not examined again. p has a
        // value only when registro_ exists.
        if (p) registro_->desfecho(*p, jaLancado);
        // The earlier posting did take, so the lines on the screen are not posted now: that could
        // apply the same count twice. The operator gets that posting's number and a cleared
        // screen.
        if (jaLancado) {
            r.situacao = S::JaLancado;
            r.numero = p->numero;
            plataforma.informacao(mensagens::jaLancado(numeroTexto(p->numero)), dono);
            plataforma::tratarEvento(plataforma, dono, [&] { tela.limparTela(); });
            plataforma::tratarEvento(plataforma, dono, [&] { tela.mostrarLancamento(numeroTexto(UltimoLancamento())); });
            return r;
        }
        // A preview of the number. Another workstation may post first, so the number really used
        // is shown again after the posting. Reading it writes nothing, hence the retry without a
        // condition.
        tela.mostrarLancamento(numeroTexto(repetirSeTransitoria([this] { return UltimoLancamento(); })));
    } catch (const db::ErroBanco& ex) {
        plataforma.relatarErro(ex.mensagem(), dono);
        r.erro = ex.mensagem();
        return r;
    }

    std::optional<Postado> p;
    try {
        p = postar(postarCom, linhas);
    } catch (const db::ErroBanco& ex) {
        r.erro = ex.mensagem();
    } catch (const std::exception& ex) {
        r.erro = QString::fromLocal8Bit(ex.what());
    }
    // Reached for any caught failure, including a commit whose outcome stayed unknown. The screen
    // is not cleared, so the lines are still there, and the next confirmation first settles what
    // the journal holds pending.
    if (!p) {
        // The operator sees the fixed message; the technician finds the reason here.
        qWarning().noquote() << QStringLiteral("Lançamento não efetuado: %1").arg(r.erro);
        plataforma.erro(mensagens::kFalhaLancamento, dono);
        return r;
    }

    r.situacao = S::Lancado;
    r.numero = p->numero;
    // In a balance the type comes from the stock found, so the result may differ from the choice
    // set at the start.
    r.RGTipo = p->RGTipo;
    tela.mostrarLancamento(numeroTexto(p->numero));  // the number written, while the message shows
    // The lines of deleted products come back on the cleared screen.
    std::vector<std::pair<LinhaGrade, LinhaAjuste>> ficam;
    // Copied before the screen is cleared, since the grid rows are the source of these texts and
    // numbers.
    for (const int i : mantidas) ficam.emplace_back(ajuste.itens().linha(i), ajuste.itens().numeros(i));
    // The number, the lines and the net change with the fixed message.
    plataforma.mensagem(mensagens::kSucesso + resumoPostado(*p, dados.escolhas), dono);
    // Committed: what fails from here is shown as itself and leaves the
    // posting posted.
    plataforma::tratarEvento(plataforma, dono, [&] { tela.limparTela(); });
    // Must follow limparTela, which would otherwise clear these lines with the rest.
    if (!ficam.empty()) {
        plataforma::tratarEvento(plataforma, dono, [&] { ajuste.manterLinhas(ficam); });
        plataforma.aviso(mensagens::produtosExcluidos(excluidos) + QStringLiteral(" Essas linhas não foram lançadas e continuam na tela."),
                         dono);
    }
    // The screen ends on the number the next posting would get, replacing the one just written.
    plataforma::tratarEvento(plataforma, dono, [&] { tela.mostrarLancamento(numeroTexto(UltimoLancamento())); });
    return r;
}

}  // namespace brelmok::adjust
