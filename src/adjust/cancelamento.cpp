/*
 * Undoes posted stock adjustments and lists or previews them. A typed number is first normalised,
 * then the headers under it are read and judged by one shared function, so the preview and the
 * cancellation refuse for the same reasons. The preview reads without lock hints; the cancellation
 * reads the header again under an update lock and does the rest in one transaction: items, stock,
 * marks, log, commit. A refusal is returned as a result and leaves that transaction unconfirmed,
 * so stock updates already run are undone with it.
 */
#include "adjust/cancelamento.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "adjust/lancamento.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/transacao.h"

namespace brelmok::adjust {

namespace {

// The same seven codes appear twice, here for codigoDeAjuste and below as the SQL list. A code
// added to one must be added to the other, or the queries and the test disagree on what an
// adjustment is.
const char* const kCodigos[] = {"=", "7", "6", "T", "S", "+", "-"};
const QString kEmCodigos = QStringLiteral("('=','7','6','T','S','+','-')");

// Under the update lock held to the commit: a second cancellation, or a
// posting of the suite on the same header, waits here.
const QString kCabecalhoTravado = QStringLiteral(
    "Select cdPessoa, dsStatus, dsFlag, dtEmissao, dsCancelado From Lancto With (UpdLock, RowLock) "
    "Where dsLancamento = :DSLANCAMENTO and dsStatus In %1");
// The same columns as the locked read, because cabecalhos fills its rows from either statement.
const QString kCabecalho = QStringLiteral(
    "Select cdPessoa, dsStatus, dsFlag, dtEmissao, dsCancelado From Lancto Where dsLancamento = :DSLANCAMENTO and dsStatus In %1");
// Has no status filter: it runs once no adjustment was found, to tell a movement of another kind
// from a number nobody used.
const QString kOutroMovimento = QStringLiteral("Select count(*) as n From Lancto Where dsLancamento = :DSLANCAMENTO");
// A header is identified by number, person and status together, so its items are matched on all
// three.
const QString kItens = QStringLiteral(
    "Select cdIteLcto, cdProduto, nrQtd, vlPis From IteLcto Where dsLancamento = :DSLANCAMENTO and cdPessoa = :CDPESSOA "
    "and dsStatus = :DSSTATUS Order By cdIteLcto");
// The left join keeps an item whose product is gone; P.cdProduto then comes back null, which is
// how ler tells a missing product from one with empty stock fields.
const QString kItensComProduto = QStringLiteral(
    "Select I.cdIteLcto, I.cdProduto, I.nrQtd, I.vlPis, P.cdProduto as existe, P.nmProduto, P.nrQtdContab, P.nrQtdReal "
    "From IteLcto I Left Join Produto P On P.cdProduto = I.cdProduto "
    "Where I.dsLancamento = :DSLANCAMENTO and I.cdPessoa = :CDPESSOA and I.dsStatus = :DSSTATUS Order By I.cdIteLcto");
// The same read as the posting's: what the tills sold since stays counted.
const QString kProdutoTravado =
    QStringLiteral("Select nrQtdReal, nrQtdContab From Produto With (UpdLock, RowLock) Where cdProduto = :CDPRODUTO");
const QString kMarcarItens = QStringLiteral(
    "Update IteLcto Set dsCancelado = 'S' Where dsLancamento = :DSLANCAMENTO and cdPessoa = :CDPESSOA and dsStatus = :DSSTATUS");
const QString kMarcarCabecalho = QStringLiteral(
    "Update Lancto Set dsCancelado = 'S' Where dsLancamento = :DSLANCAMENTO and cdPessoa = :CDPESSOA and dsStatus = :DSSTATUS");
// The value of a line is its stock change, or its order change when vlPis is zero or null, times
// the unit price, or the product's cost when that price is zero or null. With vlPis 0, nrQtd 4,
// vlUnitario 0 and vlCompra 2.50 the line adds 10.00. If both changes are recorded only vlPis
// counts, so nothing is added twice.
const QString kRecentes = QStringLiteral(
    "Select L.dsLancamento, L.cdPessoa, L.dsStatus, L.dsFlag, L.dtEmissao, L.dsCancelado, P.nmPessoa, "
    "count(I.cdIteLcto) as linhas, "
    "sum((case when isnull(I.vlPis, 0) <> 0 then I.vlPis else isnull(I.nrQtd, 0) end) * "
    "isnull(nullif(I.vlUnitario, 0), isnull(Pr.vlCompra, 0))) as valor "
    "From Lancto L Left Join Pessoa P On P.cdPessoa = L.cdPessoa "
    "Left Join IteLcto I On I.dsLancamento = L.dsLancamento and I.cdPessoa = L.cdPessoa and I.dsStatus = L.dsStatus "
    "Left Join Produto Pr On Pr.cdProduto = I.cdProduto "
    "Where L.dtEmissao >= :DESDE and L.dsStatus In %1 "
    "Group By L.dsLancamento, L.cdPessoa, L.dsStatus, L.dsFlag, L.dtEmissao, L.dsCancelado, P.nmPessoa "
    "Order By L.dsLancamento Desc");

// Any text other than blanks counts as cancelled, not just the 'S' written here.
bool cancelado(const QString& dsCancelado) { return !dsCancelado.trimmed().isEmpty(); }

// One header row. Person and status complete the key that filtro needs to reach the items and the
// marks.
struct Cabecalho {
    qint64 cdPessoa = 0;
    QString dsStatus;
    int dsFlag = 0;
    QDate data;
    bool cancelado = false;
};

// The headers of this program under the number; the query is left closed.
std::vector<Cabecalho> cabecalhos(db::Consulta& q, const QString& sql, const QString& numero) {
    // The code list goes in through %1, as part of the SQL text; the number is bound as a
    // parameter.
    q.setSql(sql.arg(kEmCodigos));
    q.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(numero);
    q.abrir();
    std::vector<Cabecalho> r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(QStringLiteral("cdPessoa")).inteiro(), q.campo(QStringLiteral("dsStatus")).texto().trimmed(),
                     int(q.campo(QStringLiteral("dsFlag")).inteiro()), q.campo(QStringLiteral("dtEmissao")).data(),
                     cancelado(q.campo(QStringLiteral("dsCancelado")).texto())});
    q.fechar();
    return r;
}

// Binds the three key parameters shared by the item reads and both marking updates. Call it after
// setSql, on a statement that has all three names.
void filtro(db::Consulta& q, const QString& numero, const Cabecalho& c) {
    q.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(numero);
    q.parametro(QStringLiteral("CDPESSOA")).setInteiro(c.cdPessoa);
    q.parametro(QStringLiteral("DSSTATUS")).setTexto(c.dsStatus);
}

using S = ResultadoCancelamento::Situacao;

// Builds a refusal. Returned from inside the transaction of cancelar, it also means that nothing
// is committed.
ResultadoCancelamento recusa(S s, const QString& mensagem, QStringList produtos = {}) {
    ResultadoCancelamento r;
    r.situacao = s;
    r.mensagem = mensagem;
    r.produtos = std::move(produtos);
    return r;
}

// The refusal the headers found give, if any.
std::optional<ResultadoCancelamento> recusaDoCabecalho(db::Consulta& q, const std::vector<Cabecalho>& c, const QString& numero) {
    // No adjustment found: a second count decides between a number that belongs to some other
    // movement and one that does not exist.
    if (c.empty()) {
        q.setSql(kOutroMovimento);
        q.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(numero);
        q.abrir();
        const bool outro = q.campo(QStringLiteral("n")).inteiro() > 0;
        q.fechar();
        if (outro)
            return recusa(S::NaoEhAjuste,
                          QStringLiteral("O lançamento %1 não é um ajuste de estoque deste programa e não pode ser cancelado aqui.")
                              .arg(numero));
        return recusa(S::NaoExiste, QStringLiteral("O ajuste %1 não existe.").arg(numero));
    }
    // Tested before the cancelled mark, since with two headers there is no telling which one is
    // meant, even if one of them is already cancelled.
    if (c.size() > 1)
        return recusa(S::Ambiguo, QStringLiteral("Há mais de um ajuste com o número %1: nada foi cancelado.").arg(numero));
    if (c.front().cancelado) return recusa(S::JaCancelado, QStringLiteral("O ajuste %1 já está cancelado.").arg(numero));
    return std::nullopt;
}

}  // namespace

bool podeCancelarAjuste(const common::TabelaPermissoes& direitos) {
    return direitos.concede(QStringLiteral("611"), QStringLiteral("E"));
}

bool codigoDeAjuste(const QString& dsStatus) {
    for (const char* c : kCodigos)
        if (dsStatus == QLatin1String(c)) return true;
    return false;
}

// For a balance the flag picks the text, and a value other than 1 or 2 reads as Estoque. For the
// other codes the flag is ignored.
QString descricaoMovimento(const QString& dsStatus, int dsFlag) {
    if (dsStatus == QLatin1String("=")) {
        // Lancto.dsFlag of a balance: 3 Estoque, 1 Pedido, 2 both.
        return dsFlag == 1   ? QStringLiteral("Balanço Pedido")
               : dsFlag == 2 ? QStringLiteral("Balanço Estoque/Pedido")
                             : QStringLiteral("Balanço Estoque");
    }
    // Narrow literals with accents, hence the conversion from UTF-8 below.
    static const struct {
        const char* codigo;
        const char* texto;
    } t[] = {{"7", "Entrada Estoque"}, {"6", "Saída Estoque"},         {"T", "Entrada Pedido"},
             {"S", "Saída Pedido"},    {"+", "Entrada Estoque/Pedido"}, {"-", "Saída Estoque/Pedido"}};
    for (const auto& x : t)
        if (dsStatus == QLatin1String(x.codigo)) return QString::fromUtf8(x.texto);
    // An unknown code is shown as it stands instead of an empty text.
    return dsStatus;
}

CancelamentoAjuste::CancelamentoAjuste(db::Conexao& conexao) : c_(conexao) {}

// Accepts one to six digits once the blanks around them are trimmed, so "42" and " 000042 " give
// the same key. A sign, a letter or a seventh digit gives an empty string, which callers treat as
// no number. The length limit also keeps toInt from overflowing.
QString CancelamentoAjuste::numeroDe(const QString& texto) {
    static const QRegularExpression digitos(QStringLiteral("^\\d{1,6}$"));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch()) return {};
    return LancamentoAjuste::numeroTexto(t.toInt());
}

std::vector<AjusteLancado> CancelamentoAjuste::recentes(int dias) {
    // The cutoff is counted from the server's date, not the workstation's, and the first day is
    // included: with 7 days on the 10th, the list starts on the 3rd.
    const QDate desde = LancamentoAjuste(c_).dataServidor().addDays(-dias);
    db::Consulta q(c_);
    q.setSql(kRecentes.arg(kEmCodigos));
    q.parametro(QStringLiteral("DESDE")).setData(desde);
    q.abrir();
    std::vector<AjusteLancado> r;
    for (; !q.eof(); q.proximo()) {
        AjusteLancado a;
        a.numero = q.campo(QStringLiteral("dsLancamento")).texto().trimmed();
        a.operador = q.campo(QStringLiteral("cdPessoa")).inteiro();
        a.codigo = q.campo(QStringLiteral("dsStatus")).texto().trimmed();
        a.flag = int(q.campo(QStringLiteral("dsFlag")).inteiro());
        a.data = q.campo(QStringLiteral("dtEmissao")).data();
        a.cancelado = cancelado(q.campo(QStringLiteral("dsCancelado")).texto());
        a.nomeOperador = q.campo(QStringLiteral("nmPessoa")).texto().trimmed();
        a.linhas = int(q.campo(QStringLiteral("linhas")).inteiro());
        a.valor = q.campo(QStringLiteral("valor")).real();
        r.push_back(std::move(a));
    }
    return r;
}

QDate CancelamentoAjuste::dataDe(const QString& texto) {
    const QString numero = numeroDe(texto);
    if (numero.isEmpty()) return {};
    db::Consulta q(c_);
    const std::vector<Cabecalho> c = cabecalhos(q, kCabecalho, numero);
    // With two headers there is no single date to give, so the answer is an invalid one, as when
    // there is none.
    return c.size() == 1 ? c.front().data : QDate();
}

// Fills the plan whenever exactly one header is found, even one already cancelled: the refusal
// goes into r and the items are still read. With no header or several, the plan stays empty.
PlanoCancelamento CancelamentoAjuste::ler(const QString& texto, ResultadoCancelamento* r) {
    PlanoCancelamento p;
    const QString numero = numeroDe(texto);
    if (numero.isEmpty()) {
        if (r) *r = recusa(S::NaoExiste, QStringLiteral("\"%1\" não é um número de ajuste.").arg(texto.trimmed()));
        return p;
    }
    db::Consulta q(c_);
    const std::vector<Cabecalho> c = cabecalhos(q, kCabecalho, numero);
    const std::optional<ResultadoCancelamento> rec = recusaDoCabecalho(q, c, numero);
    // A default result says Falhou, so when nothing refuses the situation has to be set
    // explicitly. The caller may pass no result and just take the plan.
    if (r) {
        *r = rec.value_or(ResultadoCancelamento{});
        if (!rec) r->situacao = S::Cancelado;  // nothing refuses it (yet)
    }
    if (c.size() != 1) return p;
    const Cabecalho& h = c.front();
    p.ajuste.numero = numero;
    p.ajuste.data = h.data;
    p.ajuste.codigo = h.dsStatus;
    p.ajuste.flag = h.dsFlag;
    p.ajuste.operador = h.cdPessoa;
    p.ajuste.cancelado = h.cancelado;
    q.setSql(kItensComProduto);
    filtro(q, numero, h);
    q.abrir();
    for (; !q.eof(); q.proximo()) {
        ItemCancelamento i;
        i.cdProduto = q.campo(QStringLiteral("cdProduto")).inteiro();
        i.nrQtd = q.campo(QStringLiteral("nrQtd")).real();
        i.vlPis = q.campo(QStringLiteral("vlPis")).real();
        // Taken from the joined key, not from the stock columns, which may be null in a product
        // that exists.
        i.produtoExiste = !q.campo(QStringLiteral("existe")).nulo();
        i.descricao = q.campo(QStringLiteral("nmProduto")).texto();
        i.estoqueAgora = q.campo(QStringLiteral("nrQtdContab")).real();
        i.pedidoAgora = q.campo(QStringLiteral("nrQtdReal")).real();
        p.itens.push_back(std::move(i));
    }
    // The header read carries no line count, so it comes from the items found.
    p.ajuste.linhas = int(p.itens.size());
    return p;
}

// Works in a fixed order: right, number, locked header, items, stock of each product, the two
// collected refusals, marks, log and commit. Nothing learnt by ler is reused, because another
// station may have cancelled or sold in the meantime.
ResultadoCancelamento CancelamentoAjuste::cancelar(const QString& texto, qint64 operador, const common::TabelaPermissoes& direitos,
                                                   const QString& bloqEstqNegativo) {
    // The right is checked here, whoever calls: a disabled button is not a guard.
    if (!podeCancelarAjuste(direitos))
        return recusa(S::SemDireito, QStringLiteral("Esta senha não permite cancelar ajustes (opção 611, Excluir)."));
    const QString numero = numeroDe(texto);
    if (numero.isEmpty()) return recusa(S::NaoExiste, QStringLiteral("\"%1\" não é um número de ajuste.").arg(texto.trimmed()));
    // Only exactly "S" lets stock go negative; any other text, an empty one included, keeps the
    // check on.
    const bool negativoPermitido = bloqEstqNegativo == QLatin1String("S");
    try {
        db::Transacao t(c_);
        db::Consulta q(c_);
        // The lock comes before the test of the cancelled mark. Read without it, two stations
        // could both find the adjustment open and both reverse the stock.
        const std::vector<Cabecalho> c = cabecalhos(q, kCabecalhoTravado, numero);
        if (auto rec = recusaDoCabecalho(q, c, numero)) return *rec;  // rolled back on the way out
        const Cabecalho& h = c.front();

        struct Item {
            qint64 cdProduto;
            double nrQtd, vlPis;
        };
        // The items are copied out and the query closed first, so the loop below runs its own
        // reads and updates over a fixed list.
        std::vector<Item> itens;
        q.setSql(kItens);
        filtro(q, numero, h);
        q.abrir();
        for (; !q.eof(); q.proximo())
            itens.push_back({q.campo(QStringLiteral("cdProduto")).inteiro(), q.campo(QStringLiteral("nrQtd")).real(),
                             q.campo(QStringLiteral("vlPis")).real()});
        q.fechar();

        db::Consulta antes(c_);
        antes.setSql(kProdutoTravado);
        // One statement for each combination of columns, prepared once and rerun with new
        // parameters. A column the item did not change is not written at all.
        db::Consulta estoque(c_), pedido(c_), ambos(c_);
        estoque.setSql(QStringLiteral("Update Produto Set nrQtdContab = :E Where cdProduto = :CDPRODUTO"));
        pedido.setSql(QStringLiteral("Update Produto Set nrQtdReal = :P Where cdProduto = :CDPRODUTO"));
        ambos.setSql(QStringLiteral("Update Produto Set nrQtdContab = :E, nrQtdReal = :P Where cdProduto = :CDPRODUTO"));
        // Both lists are gathered over the whole loop instead of stopping at the first problem, so
        // the operator is told every product concerned at once.
        std::vector<qint64> excluidos;
        QStringList negativos;
        for (size_t i = 0; i < itens.size(); ++i) {
            const Item& it = itens[i];
            antes.parametro(QStringLiteral("CDPRODUTO")).setInteiro(it.cdProduto);
            antes.abrir();
            // The product is gone, so there is no stock to reverse. The loop goes on just to
            // collect the remaining codes; the refusal follows it.
            if (antes.vazia()) {
                excluidos.push_back(it.cdProduto);
                antes.fechar();
                continue;
            }
            // A stock another program left NULL counts as zero.
            const double e0 = antes.campo(QStringLiteral("nrQtdContab")).real();
            const double p0 = antes.campo(QStringLiteral("nrQtdReal")).real();
            antes.fechar();
            // vlPis holds the change made to Estoque and nrQtd the change made to Pedido; zero
            // means that side was not touched.
            const bool mudaE = it.vlPis != 0, mudaP = it.nrQtd != 0;
            if (!mudaE && !mudaP) continue;
            // Subtracting the recorded change reverses both directions: with 12 in stock now, an
            // entry of 5 leaves 7 and an exit recorded as -5 gives 17. The 0.0005 below tolerates
            // rounding residue in the doubles. Going from 2 to -3 is refused, while going from -8
            // to -3 passes because the stock rises.
            const double e1 = e0 - it.vlPis, p1 = p0 - it.nrQtd;
            // Only a cancellation that takes a stock further below zero is refused.
            const bool abaixo = (mudaE && e1 < -0.0005 && e1 < e0) || (mudaP && p1 < -0.0005 && p1 < p0);
            // A product may appear in several items. Each one reads the stock left by the one
            // before, in the same transaction, but its code is listed once.
            if (abaixo && !negativoPermitido && !negativos.contains(QString::number(it.cdProduto)))
                negativos << QString::number(it.cdProduto);
            db::Consulta& u = mudaE && mudaP ? ambos : mudaE ? estoque : pedido;
            if (mudaE) u.parametro(QStringLiteral("E")).setReal(e1);
            if (mudaP) u.parametro(QStringLiteral("P")).setReal(p1);
            u.parametro(QStringLiteral("CDPRODUTO")).setInteiro(it.cdProduto);
            u.executar();
            // Receives the item's index in the list; items skipped above do not call it.
            if (aoDesfazerItem_) aoDesfazerItem_(int(i));
        }
        // Stock updates of other items may already have run by now. Returning without confirmar
        // undoes them. Missing products are reported ahead of negative stock when both occur.
        if (!excluidos.empty()) {
            QStringList codigos;
            for (const qint64 e : excluidos) codigos << QString::number(e);
            return recusa(S::ProdutoExcluido,
                          QStringLiteral("O ajuste %1 não foi cancelado. ").arg(numero) + mensagens::produtosExcluidos(excluidos),
                          codigos);
        }
        if (!negativos.isEmpty())
            return recusa(S::EstoqueNegativo,
                          QStringLiteral("O cancelamento do ajuste %1 deixaria negativo o estoque dos produtos: %2. "
                                         "Nada foi cancelado.")
                              .arg(numero, negativos.join(QStringLiteral(", "))),
                          negativos);

        // Marked only after both refusals are ruled out, items and header in the same transaction
        // as the stock, so a marked adjustment is one whose stock was reversed.
        q.setSql(kMarcarItens);
        filtro(q, numero, h);
        q.executar();
        q.setSql(kMarcarCabecalho);
        filtro(q, numero, h);
        q.executar();
        // Uses the same connection, so the log row is written before the commit, along with the
        // changes it records.
        LancamentoAjuste l(c_);
        l.registrarLogEvento(mensagens::eventoCancelamento(numero), l.horaServidor(), l.dataServidor(), numero, QString(), 0,
                             operador, QStringLiteral("15"));
        // Must stay the last step: leaving the block before it discards the stock changes, the
        // marks and the log row together.
        t.confirmar();
    } catch (const db::ErroBanco& e) {
        // The exception has already left the block that owns the transaction, so the rollback
        // precedes this message.
        return recusa(S::Falhou,
                      QStringLiteral("Não foi possível cancelar o ajuste %1: %2\nNada foi alterado.").arg(numero, e.mensagem()));
    }
    ResultadoCancelamento r;
    r.situacao = S::Cancelado;
    r.mensagem = QStringLiteral("Ajuste %1 cancelado com sucesso!").arg(numero);
    return r;
}

}  // namespace brelmok::adjust
