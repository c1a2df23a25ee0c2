// Manual adjustments on a 100,000-product database: posting 2,000 lines
// against the sqlite3 shell running the same statements (literal values) in
// one transaction; 5,000 lines posted after the balance's review against the
// posting alone; cancelling 5,000 lines against posting them; the review page
// of 5,000 lines; and the entry grid's cost per line as it grows to 5,000.
#include "adjust/lancamento.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTableView>
#include <map>
#include <random>
#include <set>

#include "entry/entradaitem.h"
#include "adjust/cancelamento.h"
#include "adjust/itensajuste.h"
#include "common/tabelapermissoes.h"
#include "adjust/regrasentrada.h"
#include "comum.h"
#include "db/conexao.h"
#include "db/dialeto.h"
#include "platform/plataformateste.h"
#include "window/revisaobalanco.h"

using namespace brelmok;
using namespace brelmok::adjust;

namespace {

// Must stay at or below kProdutos, because posting() draws this many distinct codes from that
// range and would loop forever if it ran out of them.
constexpr int kLinhas = 2000;
constexpr int kProdutos = 100000;

// The statements of a posting, as the posting sends them.
const QString& kCabecalho = adjust::LancamentoAjuste::kCabecalho;
// Holds only the start of an insert, as the header does: scriptShell() appends the movement code,
// the value list and the closing parenthesis. Binding a reference reads nothing, so the order in
// which static strings are built does not matter here.
const QString& kItem = adjust::LancamentoAjuste::kItem;
const QString& kLog = adjust::LancamentoAjuste::kLog;

// Each piece ends in a newline, the last one included, so joined fragments of SQL can never run
// together into one word.
QString emLinhas(const QStringList& l) {
    QString s;
    for (const QString& x : l) s += x + QLatin1Char('\n');
    return s;
}

// Replaces each ":NAME" by its literal and translates to SQLite.
QString comLiterais(const QString& sql, const std::map<QString, QString>& valores) {
    // The match takes the longest run of word characters, so a name is never cut short by another
    // that begins the same way. It would also match the ":00" of a time written into the SQL, so
    // times have to come in through valores.
    static const QRegularExpression re(QStringLiteral(R"(:(\w+))"));
    QString out;
    qsizetype ult = 0;
    // Copies the text between matches and puts the literal in place of each name. The iterator
    // walks the original sql, so an inserted value such as '10:00:00' is not searched for names
    // again.
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(sql).mid(ult, m.capturedStart() - ult);
        auto v = valores.end();
        // A plain find() would be case-sensitive, while names in the statements and in the map may
        // differ in case. Should two keys differ only in case, the later one in map order wins.
        for (auto j = valores.begin(); j != valores.end(); ++j)
            if (j->first.compare(m.captured(1), Qt::CaseInsensitive) == 0) v = j;
        if (v == valores.end()) {
            std::fprintf(stderr, "no value for %s\n", qPrintable(m.captured(1)));
            std::exit(1);
        }
        out += v->second;
        ult = m.capturedEnd();
    }
    // With no placeholder at all, ult is still 0 and this copies the whole statement, which is why
    // callers can pass an empty map.
    out += QStringView(sql).mid(ult);
    static const auto dialeto = db::criarDialetoSqlite();
    // Translation comes after substitution, so the literals pass through the dialect too. Trimming
    // drops the newline left by emLinhas(), so that the semicolon directly follows the statement.
    return dialeto->traduzir(out).trimmed() + QStringLiteral(";\n");
}

// Turns screen text into an SQL number: "9,90" becomes 9.9. QString::number writes a point
// whatever the locale; a comma would split the value in two inside a value list.
QString num(const QString& tela) { return QString::number(numeroTelaOuZero(tela), 'g', 15); }
// Doubles inner quotes, so D'AGUA becomes 'D''AGUA'; an empty string gives '' and not NULL.
QString txt(const QString& s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The whole posting as the shell runs it: what postar() sends, values written in.
QString scriptShell(const DadosLancamento& d, const std::vector<LinhaGrade>& linhas, int numero) {
    const Escolhas& e = d.escolhas;
    const QString codigo = LancamentoAjuste::codigoMovimento(e);
    const QString lanc = txt(LancamentoAjuste::numeroTexto(numero));
    const QString hoje = txt(QDate::currentDate().toString(Qt::ISODate));
    QString s = QStringLiteral("BEGIN IMMEDIATE;\n");
    // The number selected here is not carried into later statements: the rows use lanc, made from
    // the numero argument. The same goes for the date and time selects below, whose places are
    // taken by hoje and a fixed hour.
    s += comLiterais(QStringLiteral("Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) "), {});
    s += comLiterais(QStringLiteral("Update Sequencial Set nrPedidos = nrPedidos + 1 "), {});
    s += comLiterais(QStringLiteral("SELECT convert(varchar, getdate(), 103) as data"), {});
    s += comLiterais(QStringLiteral("Select CONVERT(CHAR(8),GETDATE(),14) as hora"), {});
    for (size_t i = 0; i < linhas.size(); ++i) {
        const LinhaGrade& l = linhas[i];
        const QString cd = l[ColCodigo];
        if (e.balanco())
            s += comLiterais(
                QStringLiteral("Select nrQtdReal, nrQtdContab From Produto With (Nolock) Where cdProduto = :CDPRODUTO"),
                {{QStringLiteral("CDPRODUTO"), cd}});
        // The map may hold more names than the chosen statement uses, since comLiterais() looks up
        // only those it meets. The cells must parse, because the result of deCelulas() is
        // dereferenced unchecked.
        s += comLiterais(emLinhas(LancamentoAjuste::linhasAtualizacaoProduto(e, d.opcoes, *LinhaAjuste::deCelulas(l))),
                         {{QStringLiteral("NRQTDCONTAB"), num(l[ColQuantidade])},
                          {QStringLiteral("NRQTDREAL"), num(l[ColQuantidade])},
                          {QStringLiteral("CDPRODUTO"), cd}});
        // The header is written once, after the first product's update and before the first item.
        // The order is thus update 1, header, item 1, update 2, item 2 and so on.
        if (i == 0)
            s += comLiterais(
                emLinhas({kCabecalho, QStringLiteral(",'%1',").arg(codigo),
                          QStringLiteral(":DTEMISSAO,:dt_efefiva_e_s,'1',:NRPARCELAS,"), QStringLiteral("'SE',36,0,0)")}),
                {{QStringLiteral("FLAG"), QString::number(LancamentoAjuste::flagLancamento(e))},
                 {QStringLiteral("DSLANCAMENTO"), lanc},
                 {QStringLiteral("CDPESSOA"), QStringLiteral("2")},
                 {QStringLiteral("DTEMISSAO"), hoje},
                 {QStringLiteral("dt_efefiva_e_s"), hoje},
                 {QStringLiteral("NRPARCELAS"), QStringLiteral("0")}});
        const QString q = num(l[ColQuantidade]);
        // Values go in as raw SQL, so text must bring its own quotes, as 'X' does, while NULL
        // stays bare. Item numbers start at 1.
        s += comLiterais(
            emLinhas({kItem, QStringLiteral(",'%1',").arg(codigo),
                      QStringLiteral(":VLUNITARIO, :NRQTDReal, :NRQTDCont, :QTDCONTAB, :QTDREAL, :BAL, :fl_Estoque)")}),
            {{QStringLiteral("CDITELCTO"), QString::number(i + 1)},
             {QStringLiteral("CDPRODUTO"), cd},
             {QStringLiteral("DSLANCAMENTO"), lanc},
             {QStringLiteral("CDPESSOA"), QStringLiteral("2")},
             {QStringLiteral("VLUNITARIO"), num(l[ColPrecoCompra])},
             {QStringLiteral("NRQTDReal"), q},
             {QStringLiteral("NRQTDCont"), q},
             {QStringLiteral("QTDCONTAB"), num(l[ColDifContab])},
             {QStringLiteral("QTDREAL"), num(l[ColDifReal])},
             {QStringLiteral("BAL"), e.balanco() ? QStringLiteral("'X'") : QStringLiteral("NULL")},
             {QStringLiteral("fl_Estoque"), e.balanco() ? QStringLiteral("2") : QStringLiteral("NULL")}});
    }
    s += comLiterais(kLog, {{QStringLiteral("dtEvento"), hoje},
                            {QStringLiteral("hrEvento"), txt(QStringLiteral("10:00:00"))},
                            {QStringLiteral("dsEvento"), txt(LancamentoAjuste::textoEvento(e))},
                            {QStringLiteral("dsLancamento"), lanc},
                            {QStringLiteral("dsDocumento"), txt(QString())},
                            {QStringLiteral("vlValor"), QStringLiteral("0")},
                            {QStringLiteral("cdUsuario"), QStringLiteral("2")},
                            {QStringLiteral("cdOpcao"), txt(QStringLiteral("15"))}});
    s += QStringLiteral("COMMIT");
    return s;
}

QString copia(const QString& origem, const QString& nome) {
    const QString destino = QDir::temp().filePath(nome);
    // QFile::copy does not overwrite, so an old copy must go first. Its -wal and -shm files go
    // too, as SQLite could otherwise apply a leftover log to the new file.
    for (const QString& f : {destino, destino + QStringLiteral("-wal"), destino + QStringLiteral("-shm")}) QFile::remove(f);
    if (!QFile::copy(origem, destino)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(origem));
        std::exit(1);
    }
    // The copy inherits the source's permissions, so a read-only source would give a database that
    // cannot be posted to.
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    return destino;
}

// 'n' lines of distinct products drawn with a fixed seed, as the grid holds
// them: a quarter-unit count, shown against Estoque 10 and Pedido 8.
std::vector<LinhaGrade> linhasAleatorias(int n, unsigned semente) {
    std::mt19937 rnd(semente);
    std::vector<LinhaGrade> linhas;
    std::set<int> usados;
    while (int(linhas.size()) < n) {
        const int cd = 1 + int(rnd() % kProdutos);
        if (!usados.insert(cd).second) continue;
        LinhaGrade l;
        l[ColCodigo] = QString::number(cd);
        l[ColDescricao] = QStringLiteral("PRODUTO %1").arg(cd);
        l[ColQuantidade] = formatarNumero(double(1 + rnd() % 40) / 4, kPadraoQuantidade);
        l[ColPrecoCompra] = l[ColPrecoVenda] = QStringLiteral("0,00");
        l[ColDesconto] = l[ColValor] = QStringLiteral("9,90");
        l[ColDifContab] = QStringLiteral("10,000");
        l[ColDifReal] = QStringLiteral("8,000");
        linhas.push_back(l);
    }
    return linhas;
}

void posting(const QString& grande, const char* nome, int balanco) {
    // Both sides post on copies of their own, in WAL mode as the program runs.
    const QString nosso = copia(grande, QStringLiteral("brelmok-bench-lancamento-nosso.db"));
    const QString doShell = copia(grande, QStringLiteral("brelmok-bench-lancamento-shell.db"));

    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(nosso));
    c.abrir();
    {
        db::Conexao s;  // leaves the shell's copy in WAL mode too
        s.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(doShell));
        s.abrir();
    }

    const std::vector<LinhaGrade> linhas = linhasAleatorias(kLinhas, 11);
    DadosLancamento d;
    d.escolhas = {balanco, kAlterarEstoquePedido, kTipoSomar};
    d.CbCdFuncio = QStringLiteral("2");

    std::vector<LinhaAjuste> numeros;
    for (const LinhaGrade& l : linhas) numeros.push_back(*LinhaAjuste::deCelulas(l));
    LancamentoAjuste lanc(c);
    lanc.postar(d, numeros);  // warm both page caches alike: one untimed run each
    const double nossoMs = bench::medianaMs(5, [&] { lanc.postar(d, numeros); });
    const double shellMs = bench::shellMs(doShell, scriptShell(d, linhas, 42), 5);
    std::fprintf(stderr, "%s: ours %.1f ms, sqlite3 shell %.1f ms\n", nome, nossoMs, shellMs);
    bench::figura(nome, nossoMs / shellMs, "x", "<= 1.3x");
    c.fechar();
    for (const QString& f : {nosso, doShell})
        for (const QString& sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(f + sufixo);
}

// A 5,000-line balance on 100,000 products posted after everything
// "Confirmar" does first (the stock read back for the deleted and the moved,
// the review page's figures, the approval's check), against the posting alone
// of the same lines with the same rule, in one run; and the review page of
// those lines opened and painted.
void revisao(const QString& grande) {
    constexpr int kLinhasRevisao = 5000;
    const QString nosso = copia(grande, QStringLiteral("brelmok-bench-revisao.db"));
    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(nosso));
    c.abrir();
    AjusteEmCurso ajuste(c);
    ajuste.setVerificarRegras(false);
    for (const LinhaGrade& l : linhasAleatorias(kLinhasRevisao, 17)) ajuste.lancar(EntradaLinha::nova(l, QStringLiteral("UN")));
    DadosLancamento d;
    d.escolhas = {kBalancoSim, kAlterarEstoque, kTipoSomar};
    d.CbCdFuncio = QStringLiteral("2");
    const std::vector<LinhaAjuste> numeros = ajuste.linhasParaLancar();
    LancamentoAjuste lanc(c);
    lanc.postar(d, numeros);  // warm the page cache: one untimed run
    RevisaoAjuste ultima;
    const auto comRevisao = [&] {
        const EstoqueAtual atual = lanc.estoqueAtual(numeros);
        ultima = RevisaoAjuste::de(d.escolhas, ajuste.itens(), &atual);
        DadosLancamento com = d;
        const auto movidos = LancamentoAjuste::movimentosDe(d.escolhas, numeros, atual);
        com.regras.assign(numeros.size(), RegraMovimento::ManterDiferenca);
        (void)ultima.aprovacao(1000);
        lanc.postar(com, numeros);
        (void)movidos;
    };
    // Both sides keep the difference (the review's default), so both write
    // a stock that changes from run to run.
    DadosLancamento so = d;
    so.regras.assign(numeros.size(), RegraMovimento::ManterDiferenca);
    const double soMs = bench::medianaMs(5, [&] { lanc.postar(so, numeros); });
    const double comMs = bench::medianaMs(5, comRevisao);
    std::fprintf(stderr, "posting 5,000 lines: alone %.1f ms, with the review %.1f ms\n", soMs, comMs);
    bench::figura("posting-balance-5000-with-review-vs-alone", comMs / soMs, "x", "<= 1.3x");

    const double paginaMs = bench::medianaMs(5, [&] {
        TFrmRevisaoBalanco pagina(ultima, {});
        pagina.show();
        QCoreApplication::processEvents();
        pagina.grab();  // painted, as the operator sees it
    });
    bench::figura("review-page-5000-lines-open", paginaMs / 1000, "s", "<= 0.3s");
    c.fechar();
    for (const QString& sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(nosso + sufixo);
}

// Cancelling a 5,000-line adjustment on 100,000 products against posting
// it, in one run: each posting timed, then its cancellation.
void cancelamento(const QString& grande) {
    constexpr int kLinhasCancelamento = 5000;
    const QString nosso = copia(grande, QStringLiteral("brelmok-bench-cancelamento.db"));
    db::Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(nosso));
    c.abrir();
    std::vector<LinhaAjuste> numeros;
    for (const LinhaGrade& l : linhasAleatorias(kLinhasCancelamento, 23)) numeros.push_back(*LinhaAjuste::deCelulas(l));
    DadosLancamento d;
    d.escolhas = {kBalancoNao, kAlterarEstoquePedido, kTipoSomar};
    d.CbCdFuncio = QStringLiteral("2");
    common::TabelaPermissoes direitos;
    direitos.entrada(1).nrTag = QStringLiteral("611");
    direitos.entrada(1).dsExcluir = QStringLiteral("X");
    LancamentoAjuste lanc(c);
    CancelamentoAjuste cancela(c);
    // One untimed pair warms the page cache alike.
    cancela.cancelar(QString::number(lanc.postar(d, numeros).numero), 2, direitos, QStringLiteral("S"));
    std::vector<double> postar, cancelar;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const int numero = lanc.postar(d, numeros).numero;
        postar.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const ResultadoCancelamento r = cancela.cancelar(QString::number(numero), 2, direitos, QStringLiteral("S"));
        cancelar.push_back(double(t.nsecsElapsed()) / 1e6);
        if (r.situacao != ResultadoCancelamento::Situacao::Cancelado) {
            std::fprintf(stderr, "cancelling failed: %s\n", qPrintable(r.mensagem));
            std::exit(1);
        }
    }
    std::sort(postar.begin(), postar.end());
    std::sort(cancelar.begin(), cancelar.end());
    std::fprintf(stderr, "5,000 lines: posting %.1f ms, cancelling %.1f ms\n", postar[2], cancelar[2]);
    bench::figura("cancel-5000-lines-vs-posting", cancelar[2] / postar[2], "x", "<= 1.3x");
    c.fechar();
    for (const QString& sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(nosso + sufixo);
}

// Adds 5,000 lines through the quantity exit (repeated-code check and all),
// the model shown in a table view; the cost per line of the last 1,000
// against the first 1,000. The view paints once per block: painting a
// screenful costs the same at any length and would only add noise.
void grade() {
    constexpr int kTotal = 5000, kBloco = 1000;
    db::Conexao semUso;  // whole quantities never ask the database
    plataforma::PlataformaTeste p;
    std::vector<double> razoes;
    for (int rodada = 0; rodada < 7; ++rodada) {
        AjusteEmCurso ajuste(semUso);
        QTableView vista;
        // The view does not own its model. Being declared after ajuste, it is destroyed first and
        // never outlives the rows it shows.
        vista.setModel(&ajuste.itens());
        vista.resize(1000, 600);
        vista.show();
        EntradaItem entrada(ajuste, p);
        ajuste.setEscolhas({kBalancoNao, kAlterarEstoque, kTipoSomar});
        // Adds rows de to ate - 1 and returns the nanoseconds taken. Codes run on from i + 1
        // across blocks, so no line repeats an earlier code.
        auto bloco = [&](int de, int ate) {
            QElapsedTimer t;
            t.start();
            for (int i = de; i < ate; ++i) {
                CamposEntrada f;
                f.EdtCodigo = QString::number(i + 1);
                f.descricao = QStringLiteral("PRODUTO %1").arg(i + 1);
                f.EdtQtd = QStringLiteral("2");
                f.LblDesconto = QStringLiteral("9,90");
                // A line that was not added would leave the grid shorter than the figure claims,
                // so the run ends there.
                if (entrada.EdtQtdExit(f) != AcaoEntrada::Incluida) std::exit(1);
            }
            QCoreApplication::processEvents();  // the view lays out and paints the new rows once
            return double(t.nsecsElapsed());
        };
        const double primeiro = bloco(0, kBloco);
        bloco(kBloco, kTotal - kBloco);
        const double ultimo = bloco(kTotal - kBloco, kTotal);
        // Both times come from the same round, so the machine's speed largely cancels out: 12 ms
        // over 10 ms gives 1.2.
        razoes.push_back(ultimo / primeiro);
        if (rodada == 0)
            std::fprintf(stderr, "grid: first 1,000 lines %.1f ms, last 1,000 %.1f ms\n", primeiro / 1e6, ultimo / 1e6);
    }
    // Sorting puts the median of the seven ratios at index 3, so one disturbed round does not
    // decide the figure.
    std::sort(razoes.begin(), razoes.end());
    bench::figura("grid-5000-lines-last-vs-first-1000", razoes[razoes.size() / 2], "x", "<= 1.5x");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString grande = bench::bancoGrande(kProdutos);
    posting(grande, "posting-balance-2000-lines-100k", kBalancoSim);
    posting(grande, "posting-2000-lines-100k", kBalancoNao);
    revisao(grande);
    cancelamento(grande);
    grade();
    return 0;
}
