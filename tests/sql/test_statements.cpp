// Every statement text of the program, exactly as the screens send it (runs of
// blanks included; statements built piece by piece get one line per piece), run
// on a fresh copy of the demo database through the SQLite dialect: over Qt's
// SQLite driver and over the generic ODBC backend with the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTime>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/procedimento.h"
#include "db/transacao.h"
#include "adjust/produto.h"
#include "search/frmbuscaproduto.h"
#include "despejo_tsql.h"
#include "support/bancoteste.h"
#include "support/servidorteste.h"

using namespace brelmok::db;

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// SqlServer: the server of BRELMOK_TESTE_SQLSERVER, skipped without one.
enum class Via { QtSqlite, OdbcSqlite, SqlServer };

// Both strings open the same SQLite file, through Qt's driver or through ODBC. A value other than
// QtSqlite gets the ODBC string, so the runner must branch off SqlServer before it calls this;
// that connection string comes from ServidorTeste.
QString stringPara(Via via, const QString& arquivo) {
    return via == Via::QtSqlite ? QStringLiteral("Provider=SQLite;Data Source=%1").arg(arquivo)
                                : QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=%1").arg(arquivo);
}

// Reads the literal as UTF-8, which the accented texts below depend on: column names such as
// "Código" and expected values such as "AÇOUGUE" match only if this source is stored and compiled
// as UTF-8.
QString S(const char* t) { return QString::fromUtf8(t); }

// The demo users' password "1234" and the old one ("4321") that ANA's rights
// still carry, as the password encoding stores them (base 5, one more per character).
const QString kSenha1234 = QStringLiteral("68:<");
// Worked out by the rule above: '4' + 5, '3' + 6, '2' + 7 and '1' + 8 each land on '9'. In the
// same way "1234" gives '6', '8', ':' and '<'. The two values differ, which is what the
// wrong-password cases need.
const QString kSenha4321 = QStringLiteral("9999");

// Taken once when the program starts, so the relative dates of the whole table count from one day.
// The expected rows assume demo data dated around that same day: promotions that ended yesterday,
// an adjustment of three days ago.
const QDate kHoje = QDate::currentDate();
// The day as a screen shows it, as text. Negative values go back in time, and the result carries
// no time of day; paramsMovimento adds one to the end of a period.
QString tela(int dias) { return kHoje.addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); }

// One line per piece, as the screens add them to a query's text.
QString emLinhas(const QStringList& pecas) {
    // A line break follows each piece, the last one included, and it is what separates the last
    // word of one piece from the first of the next ("union" and "Select", for instance). Pieces
    // may therefore be cut between two words but not inside a quoted text.
    QString s;
    for (const QString& p : pecas) s += p + QLatin1Char('\n');
    return s;
}

// ---------------------------------------------------------------- the table

struct Param {
    // A value waiting to be bound. The Parametro exists only once the runner has given a query its
    // text or built a procedure, so the table keeps a name and a setter, and the runner calls the
    // setter on the parameter it finds under that name. The names must be spelled as the
    // placeholders are.
    QString nome;
    std::function<void(Parametro&)> definir;
};
// The setters below capture their values by copy, because the table outlives the local variables
// of the functions that fill it.
Param inteiro(const char* n, qint64 v) {
    return {S(n), [v](Parametro& p) { p.setInteiro(v); }};
}
Param real(const char* n, double v) {
    return {S(n), [v](Parametro& p) { p.setReal(v); }};
}
Param texto(const char* n, const QString& v) {
    return {S(n), [v](Parametro& p) { p.setTexto(v); }};
}
// Binds an explicit null. The item cases use it for BAL and fl_Estoque, then read the columns back
// and expect them null.
Param nulo(const char* n) {
    return {S(n), [](Parametro& p) { p.setNulo(); }};
}
Param logico(const char* n, bool v) {
    return {S(n), [v](Parametro& p) { p.setLogico(v); }};
}
Param bytes(const char* n, const QByteArray& v) {
    return {S(n), [v](Parametro& p) { p.setBytes(v); }};
}
// The whole content of a file, as the self-update sends its executable.
Param arquivo(const char* n, const QByteArray& v) {
    // The temporary file lives only while the setter runs and is deleted when f goes out of scope,
    // so the content has to be loaded by the time carregarDeArquivo returns. The flush matters
    // because the file is reopened by name, and bytes still in the buffer would be missing. A
    // failure here is no ErroBanco, so it passes the runner's catch and reaches the test framework
    // as an exception.
    return {S(n), [v](Parametro& p) {
                QTemporaryFile f;
                if (!f.open() || f.write(v) != v.size() || !f.flush()) throw std::runtime_error("arquivo temporário");
                p.carregarDeArquivo(f.fileName());
            }};
}
Param data(const char* n, const QDate& v) {
    return {S(n), [v](Parametro& p) { p.setData(v); }};
}
// Takes the number as typed on a screen, with a decimal comma: "12,000" is twelve with three
// decimals, not twelve thousand, and "1,500" is one and a half. The expected quantities further
// down are worked out on that reading.
Param numeroTela(const char* n, const QString& t) {
    return {S(n), [t](Parametro& p) { p.setNumeroTela(t); }};
}
// Takes dd/MM/yyyy text as tela() gives it, with or without a time after it; the end of a period
// arrives as "dd/MM/yyyy 23:59:59".
Param dataTela(const char* n, const QString& t) {
    return {S(n), [t](Parametro& p) { p.setDataTela(t); }};
}

// Decides how the runner sends the text: Linhas opens it and leaves the rows to the check, Executa
// runs it and keeps the count of affected rows, Procedimento calls a stored procedure by name and
// hands over its result.
enum class Modo { Linhas, Executa, Procedimento };

// What a check receives once the statement has run. The references belong to the runner and hold
// only during the check. For Modo::Executa q has no rows to offer, so such a check looks at
// afetadas and reads the database again through ler(c, ...).
struct Contexto {
    Conexao& c;
    Consulta& q;
    // Stays at -1 unless the mode is Executa, so a check that asks for it in another mode fails
    // instead of seeing a plausible zero.
    int afetadas;
    // The temporary folder of this one test, where a check may write files.
    QString pasta;
};

// One row of the table. The brace lists below fill it by position: id, text, parameters, mode,
// transaction, check. Each case runs on freshly prepared data, so a case can't count on what
// another one wrote.
struct Caso {
    Caso(std::string id_, QString sql_, std::vector<Param> params_, Modo modo_, bool transacao_,
         std::function<void(Contexto&)> verificar_)
        : id(std::move(id_)),
          sql(std::move(sql_)),
          params(std::move(params_)),
          modo(modo_),
          transacao(transacao_),
          verificar(std::move(verificar_)) {}

    // Must be unique: it becomes part of the test's name and the name of the file the T-SQL dump
    // writes, so it also has to be usable as a file name.
    std::string id;
    QString sql;  // the procedure's name for Modo::Procedimento
    std::vector<Param> params;
    Modo modo;
    bool transacao;  // run inside a transaction of its own, as the screens do
    // May be empty; the runner then only requires that the statement runs without a database
    // error.
    std::function<void(Contexto&)> verificar;
};

// ---------------------------------------------------------------- reading back

std::unique_ptr<Consulta> ler(Conexao& c, const QString& sql) {
    // Opens a second query on the same connection, so a check sees what the statement left behind.
    // An ErroBanco from here goes up to the runner, which reports it as a failure of the check and
    // not of the statement. In the one-line uses the temporary query lasts until the end of the
    // expression, and the value is taken out before that.
    auto q = std::make_unique<Consulta>(c);
    q->setSql(sql);
    q->abrir();
    return q;
}

// Keeps order and duplicates, which lets a check compare the sorting of a report as well as its
// content. It starts from the first row wherever the query stood and goes back there at the end,
// so the caller's own position is lost.
std::vector<qint64> inteiros(Consulta& q, const char* coluna) {
    std::vector<qint64> v;
    for (q.primeiro(); !q.eof(); q.proximo()) v.push_back(q.campo(S(coluna)).inteiro());
    q.primeiro();
    return v;
}

// Order and duplicates vanish here. A check that cares about repeated rows has to compare the size
// with quantidade() too, as the lookup list does.
std::set<qint64> conjunto(Consulta& q, const char* coluna) {
    const auto v = inteiros(q, coluna);
    return {v.begin(), v.end()};
}

// The text counterpart of conjunto: no order, no duplicates, and the query is left on its first
// row.
std::set<QString> textos(Consulta& q, const char* coluna) {
    std::set<QString> s;
    for (q.primeiro(); !q.eof(); q.proximo()) s.insert(q.campo(S(coluna)).texto());
    q.primeiro();
    return s;
}

// Estoque (nrQtdContab) and Pedido (nrQtdReal) of a product as stored now.
std::pair<double, double> quantidades(Conexao& c, int cdProduto) {
    // The pair's order is Estoque first, Pedido second, the same as in the expected pairs of the
    // posting cases.
    auto q = ler(c, QStringLiteral("select nrQtdContab, nrQtdReal from Produto where cdProduto = %1").arg(cdProduto));
    // A missing product is recorded as a failure and read as (0, 0), so the check goes on.
    // ASSERT_* can't be used here because it needs a function that returns void.
    if (q->vazia()) {
        ADD_FAILURE() << "produto " << cdProduto << " não existe";
        return {};
    }
    return {q->campo(QStringLiteral("nrQtdContab")).real(), q->campo(QStringLiteral("nrQtdReal")).real()};
}

QString promocao(Conexao& c, int cdProduto) {
    return ler(c, QStringLiteral("select dsPromocao from ItePromocao where cdProduto = %1").arg(cdProduto))->campo(0).texto();
}

// Builds the same 200,004 bytes on each call, so a check can make the expected content again
// instead of keeping it. The length 4 is given because the header holds a zero byte, which would
// end a plain C string. The pattern has zeros too (the first byte, for i = 0), so a transfer that
// treated the content as text would show up; the shift by 7 keeps the 256 byte cycle of i * 131
// from repeating exactly.
QByteArray executavelFalso() {
    QByteArray b("MZ\x90\x00", 4);
    for (int i = 0; i < 200000; ++i) b.append(char((i * 131) ^ (i >> 7)));
    return b;
}

// Goes by way of a real file, since that is how a downloaded executable leaves the database. The
// ASSERT ends this helper alone and not the check that called it, so the call belongs at the end
// of a check.
void confereArquivo(Contexto& x, const char* coluna, const QByteArray& esperado) {
    const QString destino = x.pasta + QStringLiteral("/saida.exe");
    x.q.campo(S(coluna)).salvarEmArquivo(destino);
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), esperado);
}

// ---------------------------------------------------------------- statement texts

const QString kProcura = S(
    R"SQL(Select P.nmProduto,P.cdProduto,P.cdFabricante                                                      FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where  I.dspromocao <> 'S'                                                                                           union                                                                                                                                       Select P.nmProduto,P.cdProduto,P.cdFabricante                                                     FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where I.dspromocao = 'S' )SQL");
// Puts the product code into a variable first, so the second half of the union, added by
// sqlDetalhe, can use @CODPRODUTO again without a second placeholder. The text stops inside the
// first half's Where, ready for further "and" conditions.
const QString kDetalhe = S(
    R"SQL(DECLARE @CODPRODUTO INT SET @CODPRODUTO = :CDPRODUTO Select P.nmProduto,P.cdProduto,P.CDCODIGODIC AS dsReferencia,P.cdFabricante,P.vlPreco, P.vlCompra, P.dsUnidade, P.nrQtdReal, P.dsTipo_item,                P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao                                                      FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where  I.dspromocao <> 'S' and P.cdProduto = @CODPRODUTO                                                                                  )SQL");
// Stops in the middle of the Values list, after the third value. sqlCabecalho supplies the other
// nine, and their order has to follow the column list here.
const QString kCabecalho = S(
    R"SQL(Insert Into Lancto (dsFlag,dsLancamento,cdPessoa,dsStatus,          dtEmissao,dt_efefiva_e_s,nrParcelas,vlValor,dsUf,cdTipo,vlDesconto,vlAcrescimo) Values (:FLAG,:DSLANCAMENTO,:CDPESSOA                                           )SQL");
// Stops after the fourth value; sqlItem adds the rest. The names of the last columns don't tell
// what an adjustment keeps in them, so see sqlItem before reading or changing one.
const QString kItem = S(
    R"SQL(Insert Into IteLcto (cdIteLcto,cdProduto,dsLancamento,cdPessoa,             dsStatus,vlUnitario,nrQtd,vlPis,nrBaseCalculoIcms,nrBaseIcmsSub,dsNumSerie,fl_Estoque) Values (:CDITELCTO ,:CDPRODUTO , :DSLANCAMENTO , :CDPESSOA                  )SQL");
const QString kLog = S(
    R"SQL(INSERT INTO LogEventos(dtEvento,hrEvento,dsEvento,dsLancamento,  dsDocumento,vlValor,cdUsuario,cdOpcao)                           VALUES (:dtEvento,:hrEvento,:dsEvento,:dsLancamento,:dsDocumento,:vlValor,:cdUsuario,:cdOpcao)                                    )SQL");
// Ends in "where 1=1" so that each filter added later can begin with "and". The inner join with
// pessoa drops products without a supplier, 56 and 65 in the demo data.
const QString kExporta = S(
    R"SQL(select p.cdproduto, p.cdFabricante, p.nmProduto, pe.nmPessoa fornecedor,      p.nrqtdReal, p.vlPreco, p.dsReferencia,P.CDCODIGODIC                          from produto p with (nolock) inner join pessoa pe on p.cdpessoa = pe.cdpessoa where 1=1                                                                     )SQL");
// Items join their header on number, person and status together, because a number alone isn't
// unique: in the demo data a sale shares 000040 with an adjustment. The link between item and
// product is not in this text; sqlMovimento adds it, and without it each item would be paired with
// every product.
const QString kMovimento = S(
    R"SQL(Select I.dsLancamento,L.dtEmissao,L.Dt_Efefiva_E_S,I.cdProduto,P.vlPreco,  P.cdFabricante,P.nmProduto,P.cdPessoa,I.nrQtd,I.fl_Estoque,L.vlValor,L.vlDesconto,      I.vlUnitario,I.vlunitario_Bruto,C.nmPessoa,L.cdComissao,L.dsStatus,I.vlPis,I.nrBaseIcmsSub,I.nrBaseCalculoIcms,I.dsNumSerie,P.dsReferencia, L.dsFlag  From Lancto L WITH (NOLOCK),IteLcto I WITH (NOLOCK),Produto P WITH         (NOLOCK),Pessoa C WITH (NOLOCK),Grupo G WITH (NOLOCK)                      Where L.dsLancamento = I.dsLancamento and L.cdPessoa = I.cdPessoa          and L.dsstatus = I.dsStatus and C.cdPessoa = L.cdPessoa                    and P.cdGrupo = G.cdGrupo and L.dtEmissao BETWEEN :DTE1 and :DTE2          )SQL");
// Both joins are inner, so a product that lacks its group or its sub-group is left out of the
// report. There is no Where yet; sqlEstoque adds one in each of its forms.
const QString kEstoque = S(
    R"SQL(SELECT P.cdProduto,P.cdFabricante,P.dsReferencia,P.nmproduto,        P.dsUnidade,P.vlPreco,P.nrQtdreal,P.nrQtdcontab,P.dsEmbalagem,        P.cdgrupo,P.cdSubGrupo,G.nmgrupo,SG.nmSubGrupo,                     P.dsPrateleira,P.vlAtacado FROM Produto P WITH (NOLOCK)              inner join Grupo G WITH (NOLOCK) on P.cdgrupo = G.cdgrupo            inner join SubGrupo SG WITH (NOLOCK) on P.cdSubGrupo = SG.cdSubGrupo )SQL");
// Compares the date for equality and not as a period, so a row is found when its stored value
// equals the day passed.
const QString kDiario = S(
    R"SQL(Select P.nmProduto,P.cdProduto,P.vlPreco,A.Estoque_Old,A.Pedido,A.Valor,A.Qtd_Ajuste,A.Estoque_New                              From Produto P WITH (NOLOCK) Inner Join AjusteEstoque A WITH    (NOLOCK) On P.cdProduto = A.cdProduto Where data = :DATA        )SQL");
const QString kOperadorJoin = S(
    R"SQL(Select * From Senha S WITH (NOLOCK) INNER JOIN Permissao P ON S.dsNome = P.dsNome                            Where P.dsnome = :DSNOME and S.dsSenha = :DSSENHA )SQL");
// The password is compared with Senha, and Permissao joins by name alone. A user whose rights
// still carry an older password is therefore found, with one row per right, while a user without
// rights gives no row at all. The operator's text above differs in its lock hint and blanks but
// follows the same rule.
const QString kLoginJoin = S(
    R"SQL(Select * From Senha S WITH (NOLOCK) INNER JOIN Permissao P WITH (NOLOCK) ON S.dsNome = P.dsNome Where P.dsnome = :DSNOME and S.dsSenha = :DSSENHA )SQL");
// Inserts by selecting constants where no such row exists, so a user who already has option 621
// gives zero affected rows and no error. The updlock and holdlock hints keep the examined range
// locked until the insert is done; without them two workstations could both find nothing and both
// insert. The placeholder dsNome appears twice and is bound once by name.
const QString kInsere621 = S(
    R"SQL(insert into permissao(dsNome, dsSenha, nrTag, dsIncluir, dsAlterar,  dsExcluir, dsBaixa, dsVisualizar, dsSemAcesso, dsImprimir) select :dsNome, :dsSenha, 621,null,null,null,null,'X',null,null where not exists (select 1 from permissao with (updlock, holdlock) where dsNome = :dsNome and nrTag = 621))SQL");
// Needs a row in Fornecedor as well as the 'F' mark in Pessoa. The distinct folds a person who has
// several Fornecedor rows into one.
const QString kFornecedores = S(
    R"SQL(Select distinct P.nmPessoa, P.cdPessoa as cdPessoa From Pessoa P WITH (NOLOCK) Inner Join Fornecedor F WITH (NOLOCK) On P.cdPessoa = F.cdPessoa Where P.Ser = 'F'  Order By P.nmPessoa )SQL");
// The comparison is strict, so a promotion stays on through its last day and goes off the day
// after. It doesn't look at the flag: a row past its end loses its dates and prices even if it was
// not switched on. A row whose dtFim is null is not touched, as a comparison with null isn't true.
const QString kPromoDesliga = S(
    R"SQL(Update ItePromocao set dsPromocao = 'N',dtInicio = NULL,dtFim = NULL,vlPreco = 0.00, vlAtacado = 0.00 Where dtFim < :HOJE )SQL");
// Both ends of the period count, and rows already marked 'S' are left alone, so the affected count
// is the number newly switched on. The same day goes in under two names, HOJE and HOJE2.
const QString kPromoLiga =
    S(R"SQL(Update ItePromocao set dsPromocao = 'S' Where dtInicio <= :HOJE and dtFim >= :HOJE2 and dsPromocao = 'N')SQL");
const QString kVendaPerdida = S(
    R"SQL(Insert Into VendasPerdidas (cdProduto,nrQtd,data,cdPessoa) Values (:CODIGO,:QUANTD,:DATA,:CDPESSOA)                   )SQL");
const QString kEspecificacao =
    S(R"SQL(Select dsEspecificacao, dsCaminho From Produto WITH (NOLOCK) Where cdProduto = :CDPRODUTO                  )SQL");

// The position is the index in the item-type box and the text is the code stored in the product.
// The two part at the end: index 11 is "99". Index 12, for all types, has no entry, so code that
// uses this table tests for less than 12 first.
const QString kTodos12[] = {S("00"), S("01"), S("02"), S("03"), S("04"), S("05"),
                            S("06"), S("07"), S("08"), S("09"), S("10"), S("99")};

// Active products of each item type in the demo data, other than "00".
const std::map<QString, std::set<qint64>> kPorTipo = {
    {S("01"), {60}},     {S("02"), {55}}, {S("03"), {61}}, {S("04"), {44, 46, 59}}, {S("05"), {62}}, {S("06"), {63}},
    {S("07"), {54, 57}}, {S("08"), {58}}, {S("09"), {56}}, {S("10"), {64}},         {S("99"), {65}},
};
// The 14 products of kPorTipo in one set. The "00" checks use it from the other side: 71 listed
// products less these 14 leave 57.
std::set<qint64> naoMercadoria() {
    std::set<qint64> s;
    for (const auto& [tipo, codigos] : kPorTipo) s.insert(codigos.begin(), codigos.end());
    return s;
}

// With ativos the filter has to enter both halves of the union; one added at the end would
// restrict the second half alone and let inactive products through the first.
QString sqlProcura(bool ativos) {
    // Finds the cut by the lower-case word, which occurs once in kProcura. left(u) ends inside the
    // first Where and mid(u) begins with "union" and ends inside the second Where, so an "and" can
    // follow either part. Changing the word's case in the text would break the split.
    const int u = int(kProcura.indexOf(QLatin1String("union")));
    if (!ativos) return emLinhas({kProcura, S("Order By P.nmproduto")});
    return emLinhas(
        {kProcura.left(u), S("and P.dsAtivo = 'S'"), kProcura.mid(u), S("and P.dsAtivo = 'S'"), S("Order By P.nmproduto")});
}

// The two halves exclude each other by dspromocao, so a product comes back at most once: at
// P.vlPreco when it is not on promotion, at I.vlPreco when it is. A product without a promotion
// row matches neither half. The columns of both halves must stay in the same order, because a
// union pairs them by position.
QString sqlDetalhe(bool ativos) {
    QStringList l{kDetalhe};
    if (ativos) l << S("and P.dsAtivo = 'S'");
    l << S("union")
      << S("Select P.nmProduto,P.cdProduto,P.CDCODIGODIC AS dsReferencia,P.cdFabricante,I.vlPreco, "
           "P.vlCompra,P.dsUnidade,P.nrQtdReal, P.dsTipo_item,")
      << S("P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao")
      << S("FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN "
           "ItePromocao I WITH (NOLOCK)")
      << S("ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo ")
      << S("Where I.dspromocao = 'S' and P.cdProduto = @CODPRODUTO");
    // The active filter again, for the second half; the one added earlier covers the first half
    // only.
    if (ativos) l << S("and P.dsAtivo = 'S'");
    return emLinhas(l);
}

// tipo: index of the item-type box, 12 = all types.
QString sqlProdutosRelatorio(int tipo) {
    // The extra row with code -1 stands for all products. Its ordem of 2 against 1 puts it after
    // the real ones, whatever their names, since the sort is by the third column and then the
    // second. The type condition goes in before the union, so it can't remove that row.
    QStringList l{S("select cdProduto, nmProduto, 1 as ordem From Produto WITH (NOLOCK) Where dsAtivo = 'S' ")};
    if (tipo < 12) l << QStringLiteral("and dstipo_item = '%1' ").arg(kTodos12[tipo]);
    l << S("union select -1 as cdProduto, '<<Todos>>' as nmProduto, 2 as ordem Order By 3, 2 ");
    return emLinhas(l);
}

// ---- posting

// alterar: 'E' Estoque, 'P' Pedido, 'A' Estoque/Pedido.
struct Ajuste {
    // One choice of the adjustment screen. With balanco the quantity typed replaces the stored
    // one, and somar has no effect on the status or on the update.
    bool balanco;
    char alterar;
    bool somar;
};

// The movement code stored in header and items: 7 and 6 add to and take from Estoque, T and S do
// so for Pedido, + and - for both. A balance is "=" whichever quantity it changes, so the code
// alone can't tell which one; fl_Estoque on the item does, and the movement report filters on it.
QString status(const Ajuste& a) {
    if (a.balanco) return S("=");
    if (a.alterar == 'E') return a.somar ? S("7") : S("6");
    if (a.alterar == 'P') return a.somar ? S("T") : S("S");
    return a.somar ? S("+") : S("-");
}

// The extra fields that a posting may change along with the quantity; each switches on one piece
// of the update.
struct Opcoes {
    bool compra = false, venda = false, referencia = false, barras = false;
};

// Each optional piece ends in a comma, which works because a quantity piece always follows and
// closes the Set list. A new optional piece has to keep that comma and stay ahead of the
// quantities.
QString sqlAtualizaProduto(const Ajuste& a, const Opcoes& o) {
    QStringList l{S("Update Produto Set ")};
    if (o.compra) l << S("vlCompra = :VLCOMPRA, ");
    if (o.venda) l << S("vlPreco  = :VLPRECO, vlAtacado = :VLATACADO, ");
    if (o.referencia) l << S("dsreferencia  = :REFER, ");
    if (o.barras) l << S("cdFabricante  = :CDBARRAS, ");
    if (a.balanco) {
        if (a.alterar == 'E')
            l << S("nrQtdContab = :NRQTDCONTAB");
        else if (a.alterar == 'P')
            l << S("nrQtdReal = :NRQTDREAL");
        else
            l << S("nrQtdReal = :NRQTDREAL, nrQtdContab = :NRQTDCONTAB");
    } else {
        // The sign is part of the text and the bound quantity stays positive: taking 1,500 from 45
        // sends "- :NRQTDCONTAB" with 1.5 and leaves 43.5. The isnull makes a product whose
        // quantity was never filled start from zero; without it null plus a number would stay
        // null.
        const QString s = a.somar ? S("+") : S("-");
        if (a.alterar == 'E')
            l << QStringLiteral("nrQtdContab = isnull(nrQtdContab, 0) %1 :NRQTDCONTAB").arg(s);
        else if (a.alterar == 'P')
            l << QStringLiteral("nrQtdReal = isnull(nrQtdReal, 0) %1 :NRQTDREAL").arg(s);
        else
            l << QStringLiteral("nrQtdReal = isnull(nrQtdReal, 0) %1 :NRQTDREAL, ").arg(s)
              << QStringLiteral("nrQtdContab = isnull(nrQtdContab, 0) %1 :NRQTDCONTAB").arg(s);
    }
    l << S("Where cdProduto = :CDPRODUTO");
    return emLinhas(l);
}

// Completes kCabecalho, and the names mislead: nrParcelas receives the literal '1', while the
// placeholder :NRPARCELAS lands in vlValor. cdTipo becomes 36 when adding and 37 when taking; the
// status goes into the text as a quoted literal and is not a parameter.
QString sqlCabecalho(const QString& codigo, bool somar) {
    return emLinhas({kCabecalho, QStringLiteral(",'%1',").arg(codigo), S(":DTEMISSAO,:dt_efefiva_e_s,'1',:NRPARCELAS,"),
                     somar ? S("'SE',36,0,0)") : S("'SE',37,0,0)")});
}

// Completes kItem. By position, nrQtd gets the change in Pedido and vlPis the change in Estoque,
// nrBaseCalculoIcms the Estoque and nrBaseIcmsSub the Pedido shown before the posting. dsNumSerie
// and fl_Estoque are filled for a balance and null otherwise. The movement report reads the
// columns with these same meanings.
QString sqlItem(const QString& codigo) {
    return emLinhas({kItem, QStringLiteral(",'%1',").arg(codigo),
                     S(":VLUNITARIO, :NRQTDReal, :NRQTDCont, :QTDCONTAB, :QTDREAL, :BAL, :fl_Estoque)")});
}

// ---- text export and import

// ativos: 0 all, 1 active only, 2 inactive only.
QString sqlExportacao(int ativos, bool comBarras) {
    // The barcode condition drops products whose code is null as well as those where it is empty,
    // since null <> '' isn't true.
    QStringList l{kExporta};
    if (comBarras) l << S("and cdFabricante <> ''  ");
    if (ativos == 1) l << S("and p.dsAtivo = 'S' ");
    if (ativos == 2) l << S("and p.dsAtivo = 'N' ");
    return emLinhas(l);
}

// Both forms name their placeholder :cdfabricante, also the one that searches by product code, so
// the caller binds the same name either way.
QString sqlImportacao(bool porBarras) {
    return emLinhas({S("select cdProduto, nmProduto from produto with (nolock) where 1 = 1"),
                     porBarras ? S("and cdfabricante = :cdfabricante") : S("and cdProduto = :cdfabricante")});
}

// ---- movement report

// [Filtro: Todos, Entrada, Saída][Ajuste: Todos, Estoque, Pedido, Estoque / Pedido]
const char* const kClausulas[3][4] = {
    {"and I.dsstatus in ('T','7','+','S','6','-','=') ",
     "and (I.dsstatus in ('7','6') OR (I.dsStatus = '=' AND I.fl_Estoque = 1))",
     "and (I.dsstatus in ('T','S')OR (I.dsStatus = '=' AND I.fl_Estoque = 3))",
     "and (I.dsstatus in ('+','-')OR (I.dsStatus = '=' AND I.fl_Estoque = 2))"},
    {"and (I.dsstatus in ('T','7','+') OR (I.dsStatus = '=' AND (I.nrBaseIcmsSub < (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))",
     "and (I.dsstatus in ('7')OR (I.dsStatus = '=' AND I.fl_Estoque = 1 AND (I.nrBaseIcmsSub < (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))",
     "and (I.dsstatus in ('T')OR (I.dsStatus = '=' AND I.fl_Estoque = 3 AND (I.nrBaseIcmsSub < (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))",
     "and (I.dsstatus in ('+')OR (I.dsStatus = '=' AND I.fl_Estoque = 2 AND (I.nrBaseIcmsSub < (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))"},
    {"and (I.dsstatus in ('S','6','-') OR (I.dsStatus = '=' AND (I.nrBaseIcmsSub > (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))",
     "and (I.dsstatus in ('6')OR (I.dsStatus = '=' AND I.fl_Estoque = 1 AND (I.nrBaseIcmsSub > (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))",
     "and (I.dsstatus in ('S') OR (I.dsStatus = '=' AND I.fl_Estoque = 3 AND (I.nrBaseIcmsSub > (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))",
     "and (I.dsstatus in ('-')OR (I.dsStatus = '=' AND I.fl_Estoque = 2 AND (I.nrBaseIcmsSub > (I.nrBaseIcmsSub+I.nrQtd) OR "
     "I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))"},
};

// The state of the movement screen. selecao (0 to 2) and ajuste (0 to 3) index kClausulas directly
// and must stay within it. A blank text means no filter, produto "-1" means all products, tipoItem
// 12 all types; the days count from today.
struct FiltroMovimento {
    int selecao = 0, ajuste = 0;
    QString lancamento, produto;
    int tipoItem = 12;
    int diaInicial = -30, diaFinal = 0;
};

// The presence tests for number and product here have to stay equal to those in paramsMovimento,
// otherwise a placeholder would be left without a value or a value without a placeholder.
QString sqlMovimento(const FiltroMovimento& f) {
    // For a balance the chosen clause finds the direction by comparing the quantity before with
    // that quantity plus the change. Product 21 of adjustment 000040 has 12.35 before and -0.35 as
    // change: 12.35 is above 12.00, so it counts as an exit. A change of zero is neither an entry
    // nor an exit.
    QStringList l{kMovimento, S("and I.dsCancelado is Null "), S(kClausulas[f.selecao][f.ajuste]),
                  S("and L.dsCancelado is null ")};
    if (!f.lancamento.trimmed().isEmpty()) l << S("and L.dsLancamento = :DSLANCAMENTO ");
    // The join that kMovimento leaves open. It goes in whether or not a single product is asked
    // for.
    l << S("and I.cdProduto  = P.cdProduto ");
    if (!f.produto.trimmed().isEmpty() && f.produto.trimmed() != QLatin1String("-1")) l << S("and I.cdProduto  = :CDPRODUTO ");
    if (f.tipoItem < 12) l << QStringLiteral("and p.dstipo_item = '%1' ").arg(kTodos12[f.tipoItem]);
    l << S("order by I.dsLancamento,L.dtEmissao,C.nmPessoa");
    return emLinhas(l);
}

// The first day starts at midnight and the last gets 23:59:59, so that BETWEEN takes in the whole
// last day. The number goes as text exactly as typed, so "40" doesn't find "000040".
std::vector<Param> paramsMovimento(const FiltroMovimento& f) {
    std::vector<Param> p{dataTela("DTE1", tela(f.diaInicial)), dataTela("DTE2", tela(f.diaFinal) + S(" 23:59:59"))};
    if (!f.lancamento.trimmed().isEmpty()) p.push_back(texto("DSLANCAMENTO", f.lancamento));
    if (!f.produto.trimmed().isEmpty() && f.produto.trimmed() != QLatin1String("-1"))
        p.push_back(numeroTela("CDPRODUTO", f.produto));
    return p;
}

// Items of the demo adjustments as "number:product".
std::set<QString> itensMovimento(Consulta& q) {
    // A repeated item would disappear in the set, which is why the caller also compares the number
    // of rows.
    std::set<QString> s;
    for (q.primeiro(); !q.eof(); q.proximo())
        s.insert(q.campo(S("dsLancamento")).texto() + QLatin1Char(':') + q.campo(S("cdProduto")).texto());
    q.primeiro();
    return s;
}

// ---- stock report

const char* const kOpcoesEstoque[] = {
    nullptr,
    "and P.nrQtdreal < 0 ",
    "and P.nrQtdcontab < 0 ",
    "and P.nrQtdreal > 0 ",
    "and P.nrQtdcontab > 0 ",
    "and P.nrQtdreal = 0 ",
    "and P.nrQtdcontab = 0 ",
    "and P.nrQtdreal < P.nrQtdcontab ",
    "and P.nrQtdreal > P.nrQtdcontab ",
    "and P.nrQtdreal = P.nrQtdcontab ",
    "and P.nrQtdreal <> P.nrQtdcontab ",
};
// The conditions of kOpcoesEstoque over again, at the same index, as functions of Pedido (r,
// nrQtdreal) and Estoque (c, nrQtdcontab). They let a check test the rows returned without
// trusting the text that chose them. The two tables must be changed together.
const std::function<bool(double, double)> kCondicoesEstoque[] = {
    [](double, double) { return true; },       [](double r, double) { return r < 0; },
    [](double, double c) { return c < 0; },    [](double r, double) { return r > 0; },
    [](double, double c) { return c > 0; },    [](double r, double) { return r == 0; },
    [](double, double c) { return c == 0; },   [](double r, double c) { return r < c; },
    [](double r, double c) { return r > c; },  [](double r, double c) { return r == c; },
    [](double r, double c) { return r != c; },
};

// The state of the stock screen. Manufacturer, group and sub-group are codes as typed, and blank
// means no filter. The two switches at the end affect the sorting alone.
struct FiltroEstoque {
    int ativos = 1;  // 0 all, 1 active, 2 inactive
    int opcao = 0;
    int tipoItem = 12;
    QString fab, grupo, subGrupo;
    bool porSubGrupo = false, porQtdEstoque = false;
};

QString sqlEstoque(const FiltroEstoque& f) {
    // Active here means anything other than 'N', while the lists of the main window ask for 'S'. A
    // product whose flag is null appears in neither the active nor the inactive form, only when
    // all are asked for.
    const char* onde[] = {"Where 1 = 1 ", "Where P.dsAtivo <> 'N' ", "Where P.dsAtivo = 'N' "};
    QStringList l{kEstoque, S(onde[f.ativos])};
    if (f.opcao > 0) l << S(kOpcoesEstoque[f.opcao]);
    if (f.tipoItem < 12) l << QStringLiteral("and p.dstipo_item = '%1' ").arg(kTodos12[f.tipoItem]);
    if (!f.fab.trimmed().isEmpty()) l << S("and P.cdpessoa_1 = :FAB ");
    if (!f.grupo.trimmed().isEmpty()) l << S("and P.cdGrupo = :Grupo ");
    if (!f.subGrupo.trimmed().isEmpty()) l << S("and P.cdSubGrupo = :SubGrupo ");
    // The grouping column sorts first because the report breaks on it. Within a group the order is
    // by name, or by Estoque from the highest down.
    if (!f.porSubGrupo)
        l << (f.porQtdEstoque ? S("Order by G.nmGrupo,P.nrQtdcontab Desc") : S("Order by G.nmGrupo,P.nmProduto"));
    else
        l << (f.porQtdEstoque ? S("Order by Sg.nmSubGrupo,P.nrQtdcontab Desc") : S("Order by Sg.nmSubGrupo,P.nmProduto"));
    return emLinhas(l);
}

// Uses the same three tests as sqlEstoque, so that values and placeholders match one to one.
std::vector<Param> paramsEstoque(const FiltroEstoque& f) {
    std::vector<Param> p;
    if (!f.fab.trimmed().isEmpty()) p.push_back(numeroTela("FAB", f.fab));
    if (!f.grupo.trimmed().isEmpty()) p.push_back(numeroTela("Grupo", f.grupo));
    if (!f.subGrupo.trimmed().isEmpty()) p.push_back(numeroTela("SubGrupo", f.subGrupo));
    return p;
}

// ---- product search procedure

const QString kProcedimento = S("VOS_ListaProdutosTAVO;1");

std::vector<Param> paramsBusca(int opcao, const QString& pesquisa, const char* ativo = "S", const char* tipo = "%",
                               bool somenteProdutos = false) {
    // The defaults ask for active products of any type. "%" works as "any" for both the active
    // flag and the type; a null @DSFLAG_S puts no restriction, while 'C' keeps products only. The
    // names carry the @ because they are the procedure's own parameters and not placeholders of a
    // text.
    return {inteiro("@DESCONTO", 1),
            logico("@IS_INVENTARIO", false),
            inteiro("@ANO_INVENTARIO", 1),
            texto("@DSATIVO", S(ativo)),
            inteiro("@OPCAO", opcao),
            texto("@PESQUISA", pesquisa),
            somenteProdutos ? texto("@DSFLAG_S", S("C")) : nulo("@DSFLAG_S"),
            texto("@TIPO_PRODUTO", S(tipo)),
            texto("@SOMENTE_EM_PREVENDA", S("0"))};
}

// ---------------------------------------------------------------- the cases

using V = std::vector<Param>;
const Modo L = Modo::Linhas, X = Modo::Executa, P = Modo::Procedimento;

// Like the functions after it, appends its cases to the one shared table. The checks are plain
// lambdas: an ASSERT_* inside leaves the lambda alone, and it stands ahead of the reads that need
// a row.
void casosInicioEAuxiliares(std::vector<Caso>& v) {
    // Style 103 is dd/mm/yyyy, exactly the ten characters of the CHAR(10), so the text can be
    // parsed as it comes.
    v.push_back({"startup.server-date", S("Select CONVERT(CHAR(10),GETDATE(),103) as Data "), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(QDate::fromString(x.q.campo(S("data")).texto(), S("dd/MM/yyyy")), QDate::currentDate());
                 }});
    // Style 8 gives the eight characters hh:mm:ss in a CHAR(10), so the value may arrive with two
    // blanks at its end; hence the trimmed() before parsing.
    v.push_back({"startup.server-time", S("Select CONVERT(CHAR(10),GETDATE(),8) as data "), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_TRUE(QTime::fromString(x.q.campo(S("data")).texto().trimmed(), S("HH:mm:ss")).isValid())
                         << x.q.campo(S("data")).texto().toStdString();
                 }});
    v.push_back({"helpers.server-date", S("Select CONVERT(CHAR(10),GETDATE(),103) as data"), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("data")).texto().size(), 10);
                     EXPECT_EQ(QDate::fromString(x.q.campo(S("data")).texto(), S("dd/MM/yyyy")), QDate::currentDate());
                 }});
    v.push_back({"helpers.company-name", S("select nmEmpresa from configuracao with (nolock)"), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("nmEmpresa")).texto(), S("Mercado Modelo Ltda"));
                 }});

    // Promotion refresh around the day: "L" (6) covers today unflagged, "A" (8)
    // starts tomorrow, "F" (3, 24) ended yesterday, "S" (1) ends in four days.
    v.push_back(
        {"promotions.switch-on", kPromoLiga, V{dataTela("HOJE", tela(0)), dataTela("HOJE2", tela(0))}, X, true, [](Contexto& x) {
             // Product 6 is the one row that covers today and isn't marked yet. Product 1 also
             // covers today, but it is marked 'S' already and so is not counted.
             EXPECT_EQ(x.afetadas, 1);
             EXPECT_EQ(promocao(x.c, 6), S("S"));
             EXPECT_EQ(promocao(x.c, 8), S("N"));
         }});
    v.push_back({"promotions.switch-on-first-day", kPromoLiga, V{dataTela("HOJE", tela(1)), dataTela("HOJE2", tela(1))}, X, true,
                 [](Contexto& x) {
                     // A day later product 8 starts, and product 6 is still unmarked in this fresh
                     // copy, so two rows change.
                     EXPECT_EQ(x.afetadas, 2);
                     EXPECT_EQ(promocao(x.c, 8), S("S"));
                 }});
    v.push_back({"promotions.switch-off", kPromoDesliga, V{dataTela("HOJE", tela(0))}, X, true, [](Contexto& x) {
                     // Products 3 and 24, which ended yesterday. Product 1 ends in four days and
                     // has to stay as it is.
                     EXPECT_EQ(x.afetadas, 2);
                     auto q = ler(
                         x.c, S("select dsPromocao, dtInicio, dtFim, vlPreco, vlAtacado from ItePromocao where cdProduto = 3"));
                     EXPECT_EQ(q->campo(S("dsPromocao")).texto(), S("N"));
                     EXPECT_TRUE(q->campo(S("dtInicio")).nulo());
                     EXPECT_TRUE(q->campo(S("dtFim")).nulo());
                     EXPECT_EQ(q->campo(S("vlPreco")).real(), 0.0);
                     EXPECT_EQ(q->campo(S("vlAtacado")).real(), 0.0);
                     EXPECT_EQ(promocao(x.c, 24), S("N"));
                     EXPECT_EQ(promocao(x.c, 1), S("S"));
                 }});
    v.push_back({"promotions.keep-on-last-day", kPromoDesliga, V{dataTela("HOJE", tela(4))}, X, true, [](Contexto& x) {
                     // Four days on is the last day of product 1, and its end is not before that
                     // day, so it stays on while product 3 goes off.
                     EXPECT_EQ(promocao(x.c, 1), S("S"));
                     EXPECT_EQ(promocao(x.c, 3), S("N"));
                 }});
    v.push_back({"promotions.switch-off-day-after-end", kPromoDesliga, V{dataTela("HOJE", tela(5))}, X, true, [](Contexto& x) {
                     EXPECT_EQ(promocao(x.c, 1), S("N"));
                     EXPECT_EQ(ler(x.c, S("select vlPreco from ItePromocao where cdProduto = 1"))->campo(0).real(), 0.0);
                     EXPECT_EQ(promocao(x.c, 6), S("N"));  // "L" ends in six days, but it was never switched on
                 }});
}

void casosAcesso(std::vector<Caso>& v) {
    const QString usuarios = S("select dsnome from senha WITH (NOLOCK) order by dsnome ");
    const QString permissoes = S("Select * From Permissao WITH (NOLOCK) Where dsnome = :DSNOME and dsSenha = :DSSENHA ");
    auto credenciais = [](const char* nome, const QString& senha) {
        return V{texto("DSNOME", S(nome)), texto("DSSENHA", senha)};
    };
    // Makes a check for nothing but the number of rows; n is copied into it, as the check runs
    // long after this function has returned.
    auto linhas = [](int n) { return [n](Contexto& x) { EXPECT_EQ(x.q.quantidade(), n); }; };

    v.push_back({"login.user-list", usuarios, {}, L, false, [](Contexto& x) {
                     QStringList nomes;
                     for (x.q.primeiro(); !x.q.eof(); x.q.proximo()) nomes << x.q.campo(S("DSNOME")).texto();
                     EXPECT_EQ(nomes, QStringList({S("ADM"), S("ANA"), S("JOAO"), S("MARIA"), S("PEDRO")}));
                 }});
    v.push_back({"login.join-senha-permissao", kLoginJoin, credenciais("MARIA", kSenha1234), L, false, [](Contexto& x) {
                     // Two rows because the join gives one for each right MARIA has, 25 and 611,
                     // and not one for the user.
                     ASSERT_EQ(x.q.quantidade(), 2);
                     EXPECT_EQ(x.q.campo(S("cdPessoa")).texto(), S("2"));
                     EXPECT_EQ(x.q.campo(S("dsNome")).texto(), S("MARIA"));
                 }});
    v.push_back({"login.join-wrong-password", kLoginJoin, credenciais("MARIA", kSenha4321), L, false, linhas(0)});
    // PEDRO's password isn't the matter here: he has no rows in Permissao, and the inner join
    // leaves nothing.
    v.push_back({"login.join-user-without-rights", kLoginJoin, credenciais("PEDRO", kSenha1234), L, false, linhas(0)});
    // ANA's own password is right and the join doesn't look at the one in her rights, so both rows
    // come. The same credentials against Permissao alone give none; see login.rights-old-password.
    v.push_back({"login.join-rights-with-old-password", kLoginJoin, credenciais("ANA", kSenha1234), L, false, linhas(2)});
    v.push_back({"login.rights", permissoes, credenciais("MARIA", kSenha1234), L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 2);
                     EXPECT_EQ(conjunto(x.q, "nrTag"), (std::set<qint64>{25, 611}));
                     // The tag is a number and is searched for as text, so localizar has to
                     // compare across the two.
                     ASSERT_TRUE(x.q.localizar(S("nrTag"), S("611")));
                     EXPECT_EQ(x.q.campo(S("dsIncluir")).texto(), S("X"));
                     // A right that wasn't given is stored as null, not as another letter.
                     EXPECT_TRUE(x.q.campo(S("dsBaixa")).nulo());
                 }});
    // This text compares the password stored in Permissao itself, and ANA's rows there still carry
    // the old one, so nothing matches although the join above accepts her.
    v.push_back({"login.rights-old-password", permissoes, credenciais("ANA", kSenha1234), L, false, linhas(0)});
    v.push_back({"login.option-621-present-not-again", kInsere621, V{texto("dsNome", S("ADM")), texto("dsSenha", kSenha1234)},
                 X, false, [](Contexto& x) {
                     EXPECT_EQ(x.afetadas, 0);
                     EXPECT_EQ(ler(x.c, S("select * from Permissao where dsNome = 'ADM' and nrTag = 621"))->quantidade(), 1);
                 }});
    v.push_back({"login.option-621-insert", kInsere621, V{texto("dsNome", S("MARIA")), texto("dsSenha", kSenha1234)}, X, false,
                 [](Contexto& x) {
                     // One row, with 'X' in dsVisualizar and null in the six other rights, as the
                     // constants of the select stand in the order of the column list.
                     EXPECT_EQ(x.afetadas, 1);
                     auto q = ler(x.c, S("select * from Permissao where dsNome = 'MARIA' and nrTag = 621"));
                     ASSERT_EQ(q->quantidade(), 1);
                     EXPECT_EQ(q->campo(S("dsSenha")).texto(), kSenha1234);
                     EXPECT_EQ(q->campo(S("dsVisualizar")).texto(), S("X"));
                     for (const char* c : {"dsIncluir", "dsAlterar", "dsExcluir", "dsBaixa", "dsSemAcesso", "dsImprimir"})
                         EXPECT_TRUE(q->campo(S(c)).nulo()) << c;
                 }});

    v.push_back({"operator.names",
                 S("Select nmPessoa,cdPessoa From Pessoa WITH (NOLOCK) Where ser = 'U' Order by nmPessoa "),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 5);
                     EXPECT_EQ(x.q.campo(S("nmPessoa")).texto(), S("ADMINISTRADOR DO SISTEMA"));
                     ASSERT_TRUE(x.q.localizar(S("cdPessoa"), S("2")));
                     EXPECT_EQ(x.q.campo(S("nmPessoa")).texto(), S("MARIA DE LOURDES SANTOS"));
                 }});
    v.push_back({"operator.join-senha-permissao", kOperadorJoin, credenciais("MARIA", kSenha1234), L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 2);
                     EXPECT_EQ(x.q.campo(S("cdPessoa")).texto().left(6), S("2"));
                 }});
    v.push_back({"operator.join-wrong-password", kOperadorJoin, credenciais("MARIA", kSenha4321), L, false, linhas(0)});

    const QString senhaAtual =
        S("Select S.dsSenha From Senha S WITH (NOLOCK) Where S.dsnome = :DSNOME and S.dsSenha = :DSSENHA ");
    v.push_back({"password.check-current", senhaAtual, credenciais("MARIA", kSenha1234), L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("dsSenha")).texto(), kSenha1234);
                 }});
    v.push_back({"password.check-current-unknown-user", senhaAtual, credenciais("FULANO", kSenha1234), L, false, linhas(0)});
    // The old password is part of the Where, so a wrong one changes no row instead of overwriting
    // the password; the affected count tells the two outcomes apart.
    v.push_back({"password.change",
                 S("update senha set dsSenha = :dsNovaSenha where dsNome = :dsNome and dsSenha = :dsSenhaAntiga"),
                 V{texto("dsNovaSenha", kSenha4321), texto("dsNome", S("MARIA")), texto("dsSenhaAntiga", kSenha1234)}, X, false,
                 [](Contexto& x) {
                     EXPECT_EQ(x.afetadas, 1);
                     EXPECT_EQ(ler(x.c, S("select dsSenha from Senha where dsNome = 'MARIA'"))->campo(0).texto(), kSenha4321);
                     // Afterwards the user's rights still hold the former password. This is the
                     // state ANA has in the demo data, and the reason the login join ignores that
                     // column.
                     auto p = ler(x.c, S("select distinct dsSenha from Permissao where dsNome = 'MARIA'"));
                     ASSERT_EQ(p->quantidade(), 1);
                     EXPECT_EQ(p->campo(0).texto(), kSenha1234);  // only Senha changes
                 }});
}

void casosJanelaPrincipal(std::vector<Caso>& v) {
    v.push_back({"main.configuration", S("Select * From Configuracao WITH (NOLOCK)"), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     // An empty QString equals a null one, so this accepts the column either empty
                     // or null.
                     EXPECT_EQ(x.q.campo(S("campo_19")).texto(), QString());
                     EXPECT_EQ(x.q.campo(S("casasQtd")).texto().toInt(), 3);
                     EXPECT_EQ(x.q.campo(S("dsBloqEstqNegativo")).texto(), S("N"));
                 }});
    v.push_back({"main.description-list",
                 emLinhas({S("Select nmProduto, cdProduto, dstipo_item, dsAtivo"), S("From Produto WITH (NOLOCK) "),
                           S("Order By nmProduto ")}),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     // All 73 demo products, from Produto alone. The filter then works on the rows
                     // already read and leaves 71, without the inactive 66 and 67; localizar has
                     // to respect it and not find 66.
                     EXPECT_EQ(x.q.quantidade(), 73);
                     x.q.setFiltro(S("dsAtivo = 'S'"));
                     EXPECT_EQ(x.q.quantidade(), 71);
                     EXPECT_FALSE(x.q.localizar(S("cdProduto"), 66));
                     EXPECT_TRUE(x.q.localizar(S("cdProduto"), 68));  // read from Produto alone
                 }});
    v.push_back({"main.report-product-list",
                 emLinhas({S("Select cdProduto, nmProduto, 1 as ordem "), S("From Produto WITH (NOLOCK) Where dsAtivo = 'S' "),
                           S("union"), S("select -1 as cdProduto, '<<Todos>>' as nmProduto, 2 as ordem"), S("Order By 3, 2")}),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 72);
                     EXPECT_FALSE(x.q.localizar(S("cdProduto"), 66));
                     x.q.ultimo();
                     EXPECT_EQ(x.q.campo(S("cdProduto")).inteiro(), -1);
                     EXPECT_EQ(x.q.campo(S("nmProduto")).texto(), S("<<Todos>>"));
                 }});
    v.push_back({"main.group-list", S("Select nmGrupo,cdGrupo From Grupo Order By nmGrupo"), {}, L, false, [](Contexto& x) {
                     EXPECT_EQ(x.q.quantidade(), 12);
                     EXPECT_EQ(x.q.campo(S("nmGrupo")).texto(), S("AÇOUGUE"));
                 }});
    v.push_back({"main.subgroup-list",
                 S("Select nmSubGrupo,cdSubGrupo From SubGrupo Order By nmSubGrupo"),
                 {},
                 L,
                 false,
                 [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 19); }});
    v.push_back({"main.supplier-list", kFornecedores, {}, L, false, [](Contexto& x) {
                     EXPECT_EQ(x.q.quantidade(), 13);
                     EXPECT_FALSE(x.q.localizar(S("cdPessoa"), 106));  // no Fornecedor row
                     EXPECT_TRUE(x.q.localizar(S("cdPessoa"), 203));
                 }});

    for (bool ativos : {false, true})
        v.push_back(
            {ativos ? "main.lookup-list-active" : "main.lookup-list", sqlProcura(ativos), {}, L, false, [ativos](Contexto& x) {
                 // Of 73 products four fail the inner joins, which leaves 69; without the inactive
                 // 66 and 67 it is 67.
                 EXPECT_EQ(x.q.quantidade(), ativos ? 67 : 69);
                 // A product that came out of both halves of the union would appear twice, and
                 // then the set would be smaller than the row count.
                 EXPECT_EQ(conjunto(x.q, "cdProduto").size(), std::size_t(x.q.quantidade()));
                 for (int semLinha : {68, 69, 70, 71})  // no promotion row, tax rate or group
                     EXPECT_FALSE(x.q.localizar(S("cdProduto"), semLinha)) << semLinha;
                 EXPECT_EQ(x.q.localizar(S("cdProduto"), 66), !ativos);
                 ASSERT_TRUE(x.q.localizar(S("cdProduto"), 1));
                 EXPECT_EQ(x.q.campo(S("cdFabricante")).texto(), S("7890201000014"));
             }});

    // Adds a detail case for one product. It holds v by reference and isn't kept beyond this
    // function; the check is moved into the table.
    auto detalhe = [&v](const char* id, bool ativos, int cd, std::function<void(Contexto&)> f) {
        v.push_back({id, sqlDetalhe(ativos), V{inteiro("CDPRODUTO", cd)}, L, false, std::move(f)});
    };
    detalhe("main.product-detail-on-promotion", false, 1, [](Contexto& x) {
        ASSERT_EQ(x.q.quantidade(), 1);
        // 24.90 less 15 percent is 21.165, which stored with two decimals may be 21.16 or 21.17;
        // the tolerance of 0.006 admits both. The price comes from the promotion row, as the
        // second half of the union selects I.vlPreco.
        EXPECT_NEAR(x.q.campo(S("vlPreco")).real(), 24.90 * 0.85, 0.006);
        EXPECT_EQ(x.q.campo(S("dsReferencia")).texto(), S("INT-0001"));
        EXPECT_EQ(x.q.campo(S("cdFabricante")).texto(), S("7890201000014"));
        EXPECT_EQ(x.q.campo(S("nrQtdContab")).real(), 120.0);
        EXPECT_EQ(x.q.campo(S("nrQtdReal")).real(), 119.0);
        EXPECT_EQ(x.q.campo(S("dsUnidade")).texto(), S("UN"));
        EXPECT_EQ(x.q.campo(S("dsCodTributacao")).texto(), S("T07"));
        EXPECT_EQ(x.q.campo(S("dsFlag")).texto(), S("C"));
        EXPECT_DOUBLE_EQ(x.q.campo(S("vlComissao")).real(), 2.0);
        EXPECT_EQ(x.q.campo(S("dsTipo_item")).texto(), S("00"));
    });
    detalhe("main.product-detail", false, 2, [](Contexto& x) {
        ASSERT_EQ(x.q.quantidade(), 1);
        EXPECT_DOUBLE_EQ(x.q.campo(S("vlPreco")).real(), 7.49);
        EXPECT_DOUBLE_EQ(x.q.campo(S("vlCompra")).real(), 5.09);
    });
    detalhe("main.product-detail-active", true, 2, [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 1); });
    detalhe("main.product-detail-promotion-active", true, 1, [](Contexto& x) {
        ASSERT_EQ(x.q.quantidade(), 1);
        // The filter in the second half must not lose an active product on promotion, and the
        // price must still be the promotion's.
        EXPECT_LT(x.q.campo(S("vlPreco")).real(), 24.90);
    });
    detalhe("main.product-detail-inactive", true, 66, [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 0); });
    detalhe("main.product-detail-inactive-listed", false, 66, [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 1); });
    // 68 has no promotion row and the next case, 70, no tax rate. The inner joins drop both even
    // though the products exist.
    detalhe("main.product-detail-without-promotion-row", false, 68, [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 0); });
    detalhe("main.product-detail-without-tax-rate", false, 70, [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 0); });

    // Goes up to and including 12, which is "all types" and isn't in kTodos12; the conditional
    // keeps the table from being read there.
    for (int tipo = 0; tipo <= 12; ++tipo) {
        const std::string id = tipo < 12 ? "main.report-product-list-type-" + kTodos12[tipo].toStdString()
                                         : std::string("main.report-product-list-all-types");
        v.push_back({id, sqlProdutosRelatorio(tipo), {}, L, false, [tipo](Contexto& x) {
                         ASSERT_FALSE(x.q.vazia());
                         x.q.ultimo();
                         EXPECT_EQ(x.q.campo(S("cdProduto")).inteiro(), -1);
                         std::set<qint64> produtos = conjunto(x.q, "cdProduto");
                         produtos.erase(-1);
                         if (tipo == 12) {
                             EXPECT_EQ(produtos.size(), 71u);
                         } else if (tipo == 0) {
                             // 71 active products less the 14 of other types.
                             EXPECT_EQ(produtos.size(), 57u);
                             for (qint64 cd : naoMercadoria()) EXPECT_EQ(produtos.count(cd), 0u) << cd;
                         } else {
                             EXPECT_EQ(produtos, kPorTipo.at(kTodos12[tipo]));
                         }
                     }});
    }
}

void casosEntradaELancamento(std::vector<Caso>& v) {
    const QString fracionado = S("Select fracionado From UNIDADE WITH (NOLOCK) Where dsUnidade = :UNIDADE");
    v.push_back({"entry.unit-fractional", fracionado, V{texto("UNIDADE", S("KG"))}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_TRUE(x.q.campo(S("fracionado")).logico());
                 }});
    v.push_back({"entry.unit-whole", fracionado, V{texto("UNIDADE", S("UN"))}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_FALSE(x.q.campo(S("fracionado")).logico());
                 }});
    v.push_back({"entry.reference-internal", S("Select cdproduto from Produto WITH (NOLOCK) where CDCODIGODIC = :REFER"),
                 V{texto("REFER", S("INT-0001"))}, L, false,
                 [](Contexto& x) { EXPECT_EQ(inteiros(x.q, "cdproduto"), std::vector<qint64>{1}); }});
    v.push_back({"entry.reference-factory", S("Select cdproduto from Produto WITH (NOLOCK) where dsReferencia = :REFER"),
                 V{texto("REFER", S("RF0037"))}, L, false,
                 [](Contexto& x) { EXPECT_EQ(inteiros(x.q, "cdproduto"), std::vector<qint64>{1}); }});

    // A varchar without padding this time, and the check asks the field for a date, so the field
    // has to read dd/mm/yyyy text by itself.
    v.push_back({"posting.server-date", S("SELECT convert(varchar, getdate(), 103) as data"), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("data")).data(), QDate::currentDate());
                 }});
    // Style 14 is hh:mi:ss:mmm; the CHAR(8) cuts it after the seconds, so no trimming is needed.
    v.push_back({"posting.server-time", S("Select CONVERT(CHAR(8),GETDATE(),14) as hora"), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     const QString hora = x.q.campo(S("hora")).texto();
                     EXPECT_EQ(hora.size(), 8);
                     EXPECT_TRUE(QTime::fromString(hora, S("HH:mm:ss")).isValid()) << hora.toStdString();
                 }});
    // The lock hints keep the counter's row from another posting until the transaction ends, so
    // two workstations can't take the same number. This is why the case runs in a transaction. The
    // demo counter stands at 41, so the next number is 42.
    v.push_back({"posting.next-number",
                 S("Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) "),
                 {},
                 L,
                 true,
                 [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("Lancto")).inteiro(), 42);
                 }});
    v.push_back({"posting.counter", S("Update Sequencial Set nrPedidos = nrPedidos + 1 "), {}, X, true, [](Contexto& x) {
                     EXPECT_EQ(x.afetadas, 1);
                     EXPECT_EQ(ler(x.c, S("select nrPedidos from Sequencial"))->campo(0).inteiro(), 42);
                 }});
    v.push_back({"posting.quantities-before",
                 S("Select nrQtdReal, nrQtdContab From Produto With (Nolock) Where cdProduto = :CDPRODUTO"),
                 V{numeroTela("CDPRODUTO", S("2"))}, L, true, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     // The names are asked for in a different mix of capitals from the select's,
                     // so finding a column by name has to ignore case.
                     EXPECT_EQ(x.q.campo(S("nrqtdContab")).real(), 45.0);
                     EXPECT_EQ(x.q.campo(S("nrqtdReal")).real(), 43.0);
                 }});

    // Product 2 holds Estoque 45 and Pedido 43; a balance counts 12,000, the
    // others add or take 1,500.
    const double e0 = 45, p0 = 43;
    // The three balances and the six combinations of quantity and direction. somar is true for the
    // balances merely to fill the field.
    const Ajuste ajustes[] = {{true, 'E', true},   {true, 'P', true},   {true, 'A', true},
                              {false, 'E', true},  {false, 'E', false}, {false, 'P', true},
                              {false, 'P', false}, {false, 'A', true},  {false, 'A', false}};
    auto nomeAjuste = [](const Ajuste& a) {
        const std::string alterar = a.alterar == 'E' ? "stock" : a.alterar == 'P' ? "order" : "both";
        return a.balanco ? "balance-" + alterar : (a.somar ? "add-" : "subtract-") + alterar;
    };
    // Gives values for exactly the placeholders that sqlAtualizaProduto writes: Estoque unless
    // only Pedido changes, and Pedido unless only Estoque changes.
    auto paramsQtd = [](const Ajuste& a) {
        const QString q = a.balanco ? S("12,000") : S("1,500");
        V p;
        if (a.alterar != 'P') p.push_back(numeroTela("NRQTDCONTAB", q));
        if (a.alterar != 'E') p.push_back(numeroTela("NRQTDREAL", q));
        p.push_back(numeroTela("CDPRODUTO", S("2")));
        return p;
    };
    // The pair (Estoque, Pedido) after the update. Taking 1.5 from both gives (43.5, 41.5); a
    // balance of Estoque alone gives (12, 43). Whole and half numbers are exact in a double, so
    // the pairs can be compared for equality.
    auto esperado = [e0, p0](const Ajuste& a) {
        const double q = a.balanco ? 12 : 1.5;
        const double d = a.somar ? q : -q;
        const double e = a.alterar == 'P' ? e0 : a.balanco ? q : e0 + d;
        const double p = a.alterar == 'E' ? p0 : a.balanco ? q : p0 + d;
        return std::make_pair(e, p);
    };
    for (const Ajuste& a : ajustes)
        v.push_back({"posting.product-update-" + nomeAjuste(a), sqlAtualizaProduto(a, {}), paramsQtd(a), X, true,
                     [a, esperado](Contexto& x) {
                         EXPECT_EQ(x.afetadas, 1);
                         EXPECT_EQ(quantidades(x.c, 2), esperado(a));
                         EXPECT_DOUBLE_EQ(quantidades(x.c, 3).first, 80.0);  // only the product named
                     }});

    // The options are tested on top of one fixed adjustment, adding 1,500 to Estoque, so the
    // quantities come to 46.5 and 43 in all five cases.
    const Ajuste somaEstoque{false, 'E', true};
    // An option, the extra values it binds and the check of the columns it writes. The four flags
    // of Opcoes are given by position: purchase price, sale price, reference, barcode.
    struct ComOpcao {
        const char* nome;
        Opcoes o;
        V params;
        std::function<void(Contexto&)> f;
    };
    const ComOpcao comOpcoes[] = {
        {"purchase-price",
         {true, false, false, false},
         V{numeroTela("VLCOMPRA", S("3,25"))},
         [](Contexto& x) {
             EXPECT_DOUBLE_EQ(ler(x.c, S("select vlCompra from Produto where cdProduto = 2"))->campo(0).real(), 3.25);
         }},
        {"sale-price",
         {false, true, false, false},
         V{numeroTela("VLPRECO", S("5,90")), numeroTela("VLATACADO", S("5,90"))},
         [](Contexto& x) {
             auto q = ler(x.c, S("select vlPreco, vlAtacado from Produto where cdProduto = 2"));
             EXPECT_DOUBLE_EQ(q->campo(S("vlPreco")).real(), 5.9);
             EXPECT_DOUBLE_EQ(q->campo(S("vlAtacado")).real(), 5.9);
         }},
        {"reference",
         {false, false, true, false},
         V{texto("REFER", S("RF-NOVA"))},
         [](Contexto& x) {
             EXPECT_EQ(ler(x.c, S("select dsReferencia from Produto where cdProduto = 2"))->campo(0).texto(), S("RF-NOVA"));
         }},
        {"barcode",
         {false, false, false, true},
         V{texto("CDBARRAS", S("7890000000019"))},
         [](Contexto& x) {
             EXPECT_EQ(ler(x.c, S("select cdFabricante from Produto where cdProduto = 2"))->campo(0).texto(), S("7890000000019"));
         }},
        {"all-options",
         {true, true, true, true},
         V{numeroTela("VLCOMPRA", S("3,25")), numeroTela("VLPRECO", S("5,90")), numeroTela("VLATACADO", S("5,90")),
           texto("REFER", S("RF-NOVA")), texto("CDBARRAS", S("7890000000019"))},
         [](Contexto& x) {
             auto q =
                 ler(x.c, S("select vlCompra, vlPreco, vlAtacado, dsReferencia, cdFabricante from Produto where cdProduto = 2"));
             EXPECT_DOUBLE_EQ(q->campo(S("vlCompra")).real(), 3.25);
             EXPECT_DOUBLE_EQ(q->campo(S("vlPreco")).real(), 5.9);
             EXPECT_DOUBLE_EQ(q->campo(S("vlAtacado")).real(), 5.9);
             EXPECT_EQ(q->campo(S("dsReferencia")).texto(), S("RF-NOVA"));
             EXPECT_EQ(q->campo(S("cdFabricante")).texto(), S("7890000000019"));
         }},
    };
    // The extra values go after the quantities although their text comes before them; binding is
    // by name, so the order of the list doesn't matter.
    for (const ComOpcao& k : comOpcoes) {
        V p = paramsQtd(somaEstoque);
        p.insert(p.end(), k.params.begin(), k.params.end());
        v.push_back({std::string("posting.product-update-") + k.nome, sqlAtualizaProduto(somaEstoque, k.o), p, X, true,
                     [f = k.f](Contexto& x) {
                         EXPECT_EQ(x.afetadas, 1);
                         EXPECT_EQ(quantidades(x.c, 2), std::make_pair(46.5, 43.0));
                         f(x);
                     }});
    }

    // Header of adjustment 000042: every movement code, both kinds of movement type.
    struct Cabecalho {
        Ajuste a;
        bool somar;  // cdTipo 36 or 37
    };
    const Cabecalho cabecalhos[] = {{{true, 'E', false}, false},  {{true, 'P', true}, true},   {{false, 'E', true}, true},
                                    {{false, 'P', true}, true},   {{false, 'A', true}, true},  {{false, 'E', false}, false},
                                    {{false, 'P', false}, false}, {{false, 'A', false}, false}};
    for (const Cabecalho& k : cabecalhos) {
        // The header's flag is 3 for Estoque, 1 for Pedido and 2 for both. The item's fl_Estoque,
        // further down, counts the other way round: 1 for Estoque and 3 for Pedido.
        const int flag = k.a.alterar == 'E' ? 3 : k.a.alterar == 'P' ? 1 : 2;
        const QString codigo = status(k.a);
        v.push_back({"posting.header-" + nomeAjuste(k.a) + (k.somar ? "-36" : "-37"), sqlCabecalho(codigo, k.somar),
                     V{inteiro("FLAG", flag), texto("DSLANCAMENTO", S("000042")), numeroTela("CDPESSOA", S("2")),
                       data("DTEMISSAO", kHoje), data("dt_efefiva_e_s", kHoje), numeroTela("NRPARCELAS", S("0,00"))},
                     X, true, [k, flag, codigo](Contexto& x) {
                         EXPECT_EQ(x.afetadas, 1);
                         auto q = ler(x.c, S("select * from Lancto where dsLancamento = '000042'"));
                         ASSERT_EQ(q->quantidade(), 1);
                         EXPECT_EQ(q->campo(S("dsFlag")).inteiro(), flag);
                         EXPECT_EQ(q->campo(S("cdPessoa")).inteiro(), 2);
                         EXPECT_EQ(q->campo(S("dsStatus")).texto(), codigo);
                         EXPECT_EQ(q->campo(S("dtEmissao")).data(), kHoje);
                         EXPECT_EQ(q->campo(S("Dt_Efefiva_E_S")).data(), kHoje);
                         // The literal of the text. The "0,00" bound as NRPARCELAS shows up in
                         // vlValor on the next line.
                         EXPECT_EQ(q->campo(S("nrParcelas")).real(), 1.0);
                         EXPECT_EQ(q->campo(S("vlValor")).real(), 0.0);
                         EXPECT_EQ(q->campo(S("dsUf")).texto(), S("SE"));
                         EXPECT_EQ(q->campo(S("cdTipo")).inteiro(), k.somar ? 36 : 37);
                         EXPECT_EQ(q->campo(S("vlDesconto")).real(), 0.0);
                         EXPECT_EQ(q->campo(S("vlAcrescimo")).real(), 0.0);
                         EXPECT_TRUE(q->campo(S("dsCancelado")).nulo());
                     }});
    }

    // Item 1 of adjustment 000042 on product 2, shown as Estoque 45,000 and Pedido 43,000.
    const Ajuste itens[] = {{true, 'E', true},   {false, 'E', true},  {false, 'P', true}, {false, 'A', true},
                            {false, 'E', false}, {false, 'P', false}, {false, 'A', false}};
    for (const Ajuste& a : itens) {
        const double q = a.balanco ? 12 : 1.5;
        const double s = a.somar ? q : -q;
        // The change in Pedido. For a balance it is the counted quantity less the one shown
        // before, otherwise the signed quantity, and zero when Pedido isn't touched.
        const double nrQtd = a.alterar == 'E' ? 0 : a.balanco ? q - p0 : s;
        // The change in Estoque by the same rule: a balance counting 12 over a stock of 45 stores
        // -33, and adding 1,500 stores 1.5.
        const double vlPis = a.alterar == 'P' ? 0 : a.balanco ? q - e0 : s;
        // Tells a balance apart by quantity: 1 Estoque, 3 Pedido, 2 both. It is bound for a
        // balance only, as the other codes already say which quantity they change.
        const int fl = a.alterar == 'E' ? 1 : a.alterar == 'P' ? 3 : 2;
        const QString codigo = status(a);
        v.push_back(
            {"posting.item-" + nomeAjuste(a), sqlItem(codigo),
             V{numeroTela("CDITELCTO", S("1")), numeroTela("CDPRODUTO", S("2")), texto("DSLANCAMENTO", S("000042")),
               numeroTela("CDPESSOA", S("2")), numeroTela("VLUNITARIO", S("0,00")), real("NRQTDReal", nrQtd),
               real("NRQTDCont", vlPis), numeroTela("QTDCONTAB", S("45,000")), numeroTela("QTDREAL", S("43,000")),
               a.balanco ? texto("BAL", S("X")) : nulo("BAL"), a.balanco ? inteiro("fl_Estoque", fl) : nulo("fl_Estoque")},
             X, true, [a, nrQtd, vlPis, fl, codigo](Contexto& x) {
                 EXPECT_EQ(x.afetadas, 1);
                 auto i = ler(x.c, S("select * from IteLcto where dsLancamento = '000042'"));
                 ASSERT_EQ(i->quantidade(), 1);
                 EXPECT_EQ(i->campo(S("cdIteLcto")).inteiro(), 1);
                 EXPECT_EQ(i->campo(S("cdProduto")).inteiro(), 2);
                 EXPECT_EQ(i->campo(S("cdPessoa")).inteiro(), 2);
                 EXPECT_EQ(i->campo(S("dsStatus")).texto(), codigo);
                 EXPECT_EQ(i->campo(S("vlUnitario")).real(), 0.0);
                 EXPECT_DOUBLE_EQ(i->campo(S("nrQtd")).real(), nrQtd);
                 EXPECT_DOUBLE_EQ(i->campo(S("vlPis")).real(), vlPis);
                 // Estoque before the posting, and on the next line Pedido before it. Together
                 // with the two changes they give the result: 45 and -33 make 12.
                 EXPECT_EQ(i->campo(S("nrBaseCalculoIcms")).real(), 45.0);
                 EXPECT_EQ(i->campo(S("nrBaseIcmsSub")).real(), 43.0);
                 if (a.balanco) {
                     EXPECT_EQ(i->campo(S("dsNumSerie")).texto(), S("X"));
                     EXPECT_EQ(i->campo(S("fl_Estoque")).inteiro(), fl);
                 } else {
                     EXPECT_TRUE(i->campo(S("dsNumSerie")).nulo());
                     EXPECT_TRUE(i->campo(S("fl_Estoque")).nulo());
                 }
             }});
    }

    v.push_back({"posting.event-log", kLog,
                 V{data("dtEvento", kHoje), texto("hrEvento", S("10:22:30")),
                   texto("dsEvento", S("Ajuste Estq BALANÇO ESTOQ PEDIDO")), texto("dsLancamento", S("000042")),
                   texto("dsDocumento", S("")), real("vlValor", 0), inteiro("cdUsuario", 2), texto("cdOpcao", S("15"))},
                 X, true, [](Contexto& x) {
                     EXPECT_EQ(x.afetadas, 1);
                     auto q = ler(x.c, S("select * from LogEventos where dsLancamento = '000042'"));
                     ASSERT_EQ(q->quantidade(), 1);
                     EXPECT_EQ(q->campo(S("dtEvento")).data(), kHoje);
                     EXPECT_EQ(q->campo(S("hrEvento")).texto(), S("10:22:30"));
                     EXPECT_EQ(q->campo(S("dsEvento")).texto(), S("Ajuste Estq BALANÇO ESTOQ PEDIDO"));
                     // An empty text must be stored as empty and not turned into null. The
                     // comparison on the next line can't show the difference, since a null and an
                     // empty QString are equal.
                     EXPECT_FALSE(q->campo(S("dsDocumento")).nulo());
                     EXPECT_EQ(q->campo(S("dsDocumento")).texto(), QString());
                     EXPECT_EQ(q->campo(S("vlValor")).real(), 0.0);
                     EXPECT_EQ(q->campo(S("cdUsuario")).inteiro(), 2);
                     EXPECT_EQ(q->campo(S("cdOpcao")).texto(), S("15"));
                 }});
}

void casosTextoEBusca(std::vector<Caso>& v) {
    // An export filter, the row count expected from it and products that must not be in the
    // result.
    struct Exportacao {
        const char* id;
        int ativos;
        bool barras;
        int linhas;
        std::set<qint64> fora;
    };
    // 73 products less the two without a supplier make 71. Asking for a barcode takes off four
    // more, leaving 67, and asking for active ones takes off 66 and 67, leaving 69.
    const Exportacao exportacoes[] = {
        {"export.products", 0, false, 71, {56, 65}},  // no supplier
        {"export.products-with-barcode", 0, true, 67, {33, 46, 50, 64}},
        {"export.products-active", 1, false, 69, {66, 67}},
        {"export.products-inactive", 2, false, 2, {1}},
    };
    for (const Exportacao& k : exportacoes)
        v.push_back({k.id, sqlExportacao(k.ativos, k.barras), {}, L, false, [k](Contexto& x) {
                         EXPECT_EQ(x.q.quantidade(), k.linhas);
                         for (qint64 cd : k.fora) EXPECT_FALSE(x.q.localizar(S("cdproduto"), cd)) << cd;
                         for (const char* c : {"cdproduto", "cdFabricante", "nmProduto", "fornecedor", "nrqtdReal", "vlPreco",
                                               "dsReferencia", "CDCODIGODIC"})
                             EXPECT_TRUE(x.q.temColuna(S(c))) << c;
                         // Product 1 is active and so can't serve as the sample row of the
                         // inactive export; that form compares the codes instead.
                         if (k.ativos == 2) {
                             EXPECT_EQ(conjunto(x.q, "cdproduto"), (std::set<qint64>{66, 67}));
                         } else {
                             ASSERT_TRUE(x.q.localizar(S("cdproduto"), 1));
                             EXPECT_EQ(x.q.campo(S("fornecedor")).texto(), S("DISTRIBUIDORA NORDESTE LTDA"));
                             EXPECT_EQ(x.q.campo(S("CDCODIGODIC")).texto(), S("INT-0001"));
                         }
                     }});
    // The code is bound as text against a numeric column, because both forms of the search send
    // whatever the imported line holds under the one name.
    v.push_back({"import.lookup-by-code", sqlImportacao(false), V{texto("cdfabricante", S("5"))}, L, false,
                 [](Contexto& x) { EXPECT_EQ(inteiros(x.q, "cdProduto"), std::vector<qint64>{5}); }});
    v.push_back({"import.lookup-by-barcode", sqlImportacao(true), V{texto("cdfabricante", S("7890201000014"))}, L, false,
                 [](Contexto& x) { EXPECT_EQ(inteiros(x.q, "cdProduto"), std::vector<qint64>{1}); }});
    v.push_back({"import.lookup-unknown-barcode", sqlImportacao(true), V{texto("cdfabricante", S("7890000000000"))}, L, false,
                 [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 0); }});

    v.push_back({"search.price-decimals", S("select CasasPreco from configuracao with(nolock)"), {}, L, false, [](Contexto& x) {
                     EXPECT_EQ(x.q.campo(S("CasasPreco")).inteiro(), 2);
                 }});
    v.push_back({"search.installation-code", S("select campo_19 from configuracao with(nolock)"), {}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("campo_19")).texto(), QString());
                 }});
    v.push_back(
        {"search.lost-sale", kVendaPerdida,
         V{inteiro("CODIGO", 4), numeroTela("QUANTD", S("2,5")), dataTela("DATA", tela(0)), numeroTela("CDPESSOA", S("2"))}, X,
         true, [](Contexto& x) {
             EXPECT_EQ(x.afetadas, 1);
             auto q = ler(x.c, S("select * from VendasPerdidas where cdProduto = 4 order by data desc"));
             // Product 4 already has a lost sale in the demo data. The newest comes first, so the
             // row read below is the one just inserted.
             ASSERT_EQ(q->quantidade(), 2);
             EXPECT_EQ(q->campo(S("data")).data(), kHoje);
             EXPECT_DOUBLE_EQ(q->campo(S("nrQtd")).real(), 2.5);
             EXPECT_EQ(q->campo(S("cdPessoa")).inteiro(), 2);
         }});
    // Here the product code is written into the text itself; search.extra-codes-bound sends the
    // same question with a parameter and must find the same codes.
    v.push_back({"search.extra-codes",
                 S("Select * from CodAdicional WITH (NOLOCK) where cdproduto = ") + QString::number(21),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     EXPECT_EQ(textos(x.q, "cdAdicional"), (std::set<QString>{S("MUS01"), S("MUS02"), S("MUS03")}));
                 }});
    v.push_back({"search.extra-codes-none",
                 S("Select * from CodAdicional WITH (NOLOCK) where cdproduto = ") + QString::number(2),
                 {},
                 L,
                 false,
                 [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 0); }});
    // The record handed to the main window: nothing without a promotion row.
    for (auto [id, cd, linhas] : {std::tuple{"search.product-record", 1, 1}, {"search.product-record-no-promotion", 68, 0}})
        v.push_back({id, brelmok::adjust::TDOMProduto::sqlLeitura(), V{inteiro("cdproduto", cd)}, L, false, [linhas](Contexto& x) {
                         ASSERT_EQ(x.q.quantidade(), linhas);
                         // Without a row there are no fields to look at; the row count above was
                         // the whole check.
                         if (linhas == 0) return;
                         EXPECT_EQ(x.q.campo(S("dsUnidade")).texto(), S("UN"));
                         EXPECT_TRUE(x.q.campo(S("dsReferencia")).texto().startsWith(S("RF0037")));
                         // The list price, although product 1 is on promotion and the main
                         // window's detail query gives about 21.17 for it.
                         EXPECT_NEAR(x.q.campo(S("vlPreco")).real(), 24.90, 1e-9);
                     }});
    // Why a chosen product cannot be read: no promotion row (68), no tax rate (70).
    for (auto [id, cd, promocoes, aliquotas] : {std::tuple{"search.why-unreadable", 1, 1, 1},
                                                {"search.why-unreadable-no-promotion", 68, 0, 1},
                                                {"search.why-unreadable-no-tax-rate", 70, 1, 0}})
        v.push_back({id, brelmok::adjust::sqlMotivoSemProduto(), V{inteiro("CDPRODUTO", cd)}, L, false,
                     [promocoes, aliquotas](Contexto& x) {
                         // One row in each of the three situations: a missing promotion or tax
                         // rate arrives as a count of zero and not as an empty result.
                         ASSERT_EQ(x.q.quantidade(), 1);
                         EXPECT_EQ(x.q.campo(S("promocoes")).inteiro(), promocoes);
                         EXPECT_EQ(x.q.campo(S("aliquotas")).inteiro(), aliquotas);
                     }});
    v.push_back({"search.extra-codes-bound", S("Select * from CodAdicional WITH (NOLOCK) where cdproduto = :CDPRODUTO"),
                 V{inteiro("CDPRODUTO", 21)}, L, false, [](Contexto& x) {
                     EXPECT_EQ(textos(x.q, "cdAdicional"), (std::set<QString>{S("MUS01"), S("MUS02"), S("MUS03")}));
                 }});
    v.push_back({"search.product-notes-and-picture", kEspecificacao, V{texto("CDPRODUTO", S("1"))}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_TRUE(x.q.campo(S("dsEspecificacao")).texto().startsWith(S("Arroz branco tipo 1")));
                     EXPECT_TRUE(x.q.campo(S("dsCaminho")).texto().contains(S("http")));
                 }});

    // Compares the codes found as a set, so the order the procedure returns them in isn't tested.
    // The first argument of paramsBusca picks the kind of search, and the ids below say which: 0
    // by code, 1 by description, 2 by barcode, up to 8 by shelf.
    auto busca = [&v](const char* id, V params, std::set<qint64> esperados) {
        v.push_back({id, kProcedimento, std::move(params), P, false,
                     [esperados](Contexto& x) { EXPECT_EQ(conjunto(x.q, "Código"), esperados); }});
    };
    busca("search.procedure-by-code", paramsBusca(0, S("1")), {1});
    busca("search.procedure-by-description", paramsBusca(1, S("ARROZ")), {1, 2});
    busca("search.procedure-by-store-barcode", paramsBusca(2, S("2000021")), {21});
    busca("search.procedure-by-barcode", paramsBusca(2, S("7890201000014")), {1});
    busca("search.procedure-by-factory-reference", paramsBusca(3, S("RF0037")), {1});
    busca("search.procedure-by-extra-code", paramsBusca(4, S("COLA2L")), {13});
    busca("search.procedure-by-description-containing", paramsBusca(5, S("MINERAL")), {16, 17});
    busca("search.procedure-similar-products", paramsBusca(6, S("13")), {13, 14, 15, 16, 17, 18});
    busca("search.procedure-by-internal-reference", paramsBusca(7, S("INT-0001")), {1});
    busca("search.procedure-by-shelf", paramsBusca(8, S("A01")), {1, 2, 3, 4});
    // The one product found by this word is 66, which is inactive: nothing comes back for "S", and
    // the next case finds it with "%".
    busca("search.procedure-active-only", paramsBusca(1, S("BISCOITO")), {});
    busca("search.procedure-inactive-included", paramsBusca(1, S("BISCOITO"), "%"), {66});
    // An empty text with the "containing" search restricts nothing, so the item type alone
    // decides. The result is the same three products as under "04" in kPorTipo.
    busca("search.procedure-item-type", paramsBusca(5, S(""), "S", "04"), {44, 46, 59});
    // Products 68 and 69 are in this result although the main window's lists leave them out; the
    // procedure doesn't drop them for what they lack there.
    busca("search.procedure-products-only", paramsBusca(6, S("1"), "S", "%", true),
          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 68, 69});
    v.push_back({"search.procedure-promotion", kProcedimento, paramsBusca(0, S("1")), P, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("dsPromocao")).texto(), S("S"));
                     // Two prices of the same row: 15 percent below 24.90 is 21.165 and 20 percent
                     // below is 19.92. The tolerance covers rounding to two decimals.
                     EXPECT_NEAR(x.q.campo(S("Preco")).real(), 24.90 * 0.85, 0.006);
                     EXPECT_NEAR(x.q.campo(S("Valor")).real(), 24.90 * 0.80, 0.006);
                     EXPECT_EQ(x.q.campo(S("Estoque")).real(), 120.0);
                 }});
    v.push_back({"search.procedure-columns", kProcedimento, paramsBusca(0, S("1")), P, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     // Several of these names have accents, so this also shows that column names
                     // keep them on the way through the driver.
                     for (const char* c : {"Código", "Código_Barras", "Referência", "Descrição", "Fabricante", "Preco", "Valor",
                                           "cdcodigodic", "Prateleira", "Estoque", "Pedido", "Unidade", "Embalagem", "Peso",
                                           "Grupo", "Fornecedor", "dsFLAG", "dsPromocao"})
                         EXPECT_TRUE(x.q.temColuna(S(c))) << c;
                     EXPECT_EQ(x.q.campo(S("Descrição")).texto(), S("ARROZ BRANCO TIPO 1 BOA MESA 5KG"));
                     EXPECT_EQ(x.q.campo(S("Fabricante")).texto(), S("INDÚSTRIA ALIMENTÍCIA BOA MESA"));
                 }});
}

void casosRelatorios(std::vector<Caso>& v) {
    v.push_back({"report.company",
                 emLinhas({S("Select dsMenPromocional,nmEmpresa,dsPrazoOrcamento,dsEndereco,"), S("dsCgc,dsInscricao,dsCidade"),
                           S("From Configuracao")}),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("nmEmpresa")).texto(), S("Mercado Modelo Ltda"));
                     EXPECT_EQ(x.q.campo(S("dsCidade")).texto(), S("Aracaju - SE"));
                 }});

    // The demo adjustments: 37 (cancelled), 38 "+", 39 "6", 40 a balance of
    // both quantities (5 and 21 lowered, 12 raised), 41 "S"; and a sale of
    // another program under number 000040.
    using I = std::set<QString>;
    // Keys in the "number:product" form that itensMovimento builds.
    const I a38{S("000038:13"), S("000038:14"), S("000038:19")};
    const I a39{S("000039:30"), S("000039:31")};
    // The balance's items are kept apart by direction, as the report lists a lowered product under
    // exits and a raised one under entries.
    const I a40baixa{S("000040:5"), S("000040:21")}, a40alta{S("000040:12")};
    const I a41{S("000041:36")};
    auto uniao = [](std::initializer_list<I> partes) {
        I s;
        for (const I& p : partes) s.insert(p.begin(), p.end());
        return s;
    };
    const I todos = uniao({a38, a39, a40baixa, a40alta, a41});
    // Indexed like kClausulas, first by direction and then by quantity. Entries of Estoque or
    // Pedido alone are empty because the demo has only exits there, codes 6 and S; entries of both
    // are adjustment 38 and the raised product 12. The cancelled adjustment 37 and the other
    // program's sale appear nowhere.
    const I esperados[3][4] = {
        {todos, a39, a41, uniao({a38, a40baixa, a40alta})},
        {uniao({a38, a40alta}), {}, {}, uniao({a38, a40alta})},
        {uniao({a39, a40baixa, a41}), a39, a41, a40baixa},
    };
    const char* selecoes[] = {"all", "entries", "exits"};
    const char* ajustes[] = {"all", "stock", "order", "both"};
    auto movimento = [&v](std::string id, const FiltroMovimento& f, I esperado) {
        v.push_back({"movement-report." + id, sqlMovimento(f), paramsMovimento(f), L, false, [esperado](Contexto& x) {
                         EXPECT_EQ(itensMovimento(x.q), esperado);
                         // The set above would hide an item listed twice, for example through a
                         // join that matched too much; the row count doesn't.
                         EXPECT_EQ(std::size_t(x.q.quantidade()), esperado.size()) << "one row per item";
                     }});
    };
    for (int s = 0; s < 3; ++s)
        for (int a = 0; a < 4; ++a) {
            FiltroMovimento f;
            f.selecao = s;
            f.ajuste = a;
            movimento(std::string(selecoes[s]) + "-" + ajustes[a], f, esperados[s][a]);
        }
    FiltroMovimento f;
    f.lancamento = S("000040");
    // The adjustment's three items and nothing of the sale that shares its number.
    movimento("adjustment-number", f, uniao({a40baixa, a40alta}));
    f.lancamento = S("40");
    // The number is compared as text, so the leading zeros have to be typed.
    movimento("adjustment-number-without-zeros", f, {});
    f = {};
    f.produto = S("13");
    movimento("product", f, {S("000038:13")});
    f = {};
    f.produto = S("-1");
    movimento("all-products", f, todos);
    f = {};
    // The start lies after the end, and BETWEEN then matches no row; the limits are not exchanged.
    f.diaInicial = 0;
    f.diaFinal = -30;
    movimento("period-reversed", f, {});
    f = {};
    // A period of one day, from midnight to 23:59:59. It holds the balance, which the demo data
    // dates three days back.
    f.diaInicial = -3;
    f.diaFinal = -3;
    movimento("one-day", f, uniao({a40baixa, a40alta}));
    for (int t = 0; t < 12; ++t) {
        // The filter is set back to its defaults before each use, so that a choice from an earlier
        // case doesn't carry over.
        f = {};
        f.tipoItem = t;
        // The products in the demo adjustments are all of type "00", so the other types give an
        // empty report.
        movimento("item-type-" + kTodos12[t].toStdString(), f, t == 0 ? todos : I{});
    }
    v.push_back({"movement-report.order-and-operator", sqlMovimento({}), paramsMovimento({}), L, false, [](Contexto& x) {
                     ASSERT_FALSE(x.q.vazia());
                     EXPECT_EQ(x.q.campo(S("dsLancamento")).texto(), S("000038"));
                     EXPECT_EQ(x.q.campo(S("nmPessoa")).texto(), S("MARIA DE LOURDES SANTOS"));
                     EXPECT_EQ(x.q.campo(S("dsStatus")).texto(), S("+"));
                     x.q.ultimo();
                     EXPECT_EQ(x.q.campo(S("dsLancamento")).texto(), S("000041"));
                     ASSERT_TRUE(x.q.localizar(S("cdProduto"), 21));
                     // Estoque before the balance, with the change on the next line: 12.35 less
                     // 0.35 is a count of 12. The change is negative, so the item belongs to the
                     // exits.
                     EXPECT_DOUBLE_EQ(x.q.campo(S("nrBaseCalculoIcms")).real(), 12.35);
                     EXPECT_NEAR(x.q.campo(S("vlPis")).real(), -0.35, 1e-9);
                     EXPECT_EQ(x.q.campo(S("dsNumSerie")).texto(), S("X"));
                     EXPECT_EQ(x.q.campo(S("fl_Estoque")).inteiro(), 2);
                     EXPECT_EQ(x.q.campo(S("dsFlag")).inteiro(), 2);
                 }});

    // Stock position. Products 71 and 73 lack a group or a sub-group; 66 and 67 are inactive.
    auto estoque = [&v](std::string id, const FiltroEstoque& filtro, std::function<void(Contexto&)> verificar) {
        v.push_back({"stock-report." + id, sqlEstoque(filtro), paramsEstoque(filtro), L, false, std::move(verificar)});
    };
    auto quantos = [](int n) { return [n](Contexto& x) { EXPECT_EQ(x.q.quantidade(), n); }; };
    // Compares a vector and not a set, so this check covers the sorting as well.
    auto codigos = [](std::vector<qint64> cds) { return [cds](Contexto& x) { EXPECT_EQ(inteiros(x.q, "cdProduto"), cds); }; };
    FiltroEstoque e;
    estoque("active", e, [](Contexto& x) {
        // 73 products less the two inactive ones and the two that the inner joins drop. The full
        // list gives 71, as it takes the inactive ones back.
        EXPECT_EQ(x.q.quantidade(), 69);
        for (int fora : {66, 67, 71, 73}) EXPECT_FALSE(x.q.localizar(S("cdProduto"), fora)) << fora;
        for (const char* c : {"cdFabricante", "dsReferencia", "nmproduto", "dsUnidade", "vlPreco", "nrQtdreal", "nrQtdcontab",
                              "dsEmbalagem", "nmgrupo", "nmSubGrupo", "dsPrateleira", "vlAtacado"})
            EXPECT_TRUE(x.q.temColuna(S(c))) << c;
    });
    e.ativos = 0;
    estoque("all", e, quantos(71));
    e.ativos = 2;
    estoque("inactive", e, [](Contexto& x) { EXPECT_EQ(conjunto(x.q, "cdProduto"), (std::set<qint64>{66, 67})); });
    // Starts at 1 because 0 is "no condition" and has no text. Inactive products are let in to
    // have more quantities to test.
    for (int o = 1; o <= 10; ++o) {
        e = {};
        e.ativos = 0;
        e.opcao = o;
        estoque("quantity-condition-" + std::to_string(o), e, [o](Contexto& x) {
            // Needed ahead of the loop, which would pass without looking at anything if no row
            // came.
            EXPECT_FALSE(x.q.vazia());
            for (x.q.primeiro(); !x.q.eof(); x.q.proximo())
                EXPECT_TRUE(kCondicoesEstoque[o](x.q.campo(S("nrQtdreal")).real(), x.q.campo(S("nrQtdcontab")).real()))
                    << x.q.campo(S("cdProduto")).inteiro();
        });
    }
    for (int t = 0; t < 12; ++t) {
        e = {};
        e.ativos = 0;
        e.tipoItem = t;
        estoque("item-type-" + kTodos12[t].toStdString(), e, [t](Contexto& x) {
            const std::set<qint64> produtos = conjunto(x.q, "cdProduto");
            if (t == 0) {
                // The same 57 as in the main window's list but reached differently: here the 71
                // rows include the inactive 66 and 67 and lack 71 and 73, and the 14 products of
                // other types come off that.
                EXPECT_EQ(produtos.size(), 57u);
                for (qint64 cd : naoMercadoria()) EXPECT_EQ(produtos.count(cd), 0u) << cd;
            } else {
                EXPECT_EQ(produtos, kPorTipo.at(kTodos12[t]));
            }
        });
    }
    e = {};
    e.fab = S("203");
    estoque("manufacturer", e, [](Contexto& x) {
        EXPECT_EQ(conjunto(x.q, "cdProduto"), (std::set<qint64>{10, 13, 14, 16, 17, 18}));
    });
    e = {};
    e.grupo = S("4");
    // By name within the group. The next case keeps the filter and switches to Estoque from the
    // highest down, so the same five codes come in another order.
    estoque("group", e, codigos({26, 25, 29, 28, 27}));
    e.porQtdEstoque = true;
    estoque("group-by-stock", e, codigos({28, 25, 26, 27, 29}));
    e = {};
    e.subGrupo = S("9");
    e.porSubGrupo = true;
    estoque("subgroup", e, codigos({29, 28}));
    e.porQtdEstoque = true;
    estoque("subgroup-by-stock", e, codigos({28, 29}));
    e = {};
    e.fab = S("202");
    e.grupo = S("3");
    e.subGrupo = S("6");
    e.porSubGrupo = true;
    // Three filters together, each with its own placeholder, to show that the conditions add up.
    estoque("manufacturer-group-subgroup", e, [](Contexto& x) {
        EXPECT_EQ(conjunto(x.q, "cdProduto"), (std::set<qint64>{19, 20, 23, 24, 62}));
    });

    // The days are relative to today, and a day without adjustments gives an empty report, not an
    // error.
    auto diario = [&v](std::string id, int dia, std::set<qint64> cds) {
        v.push_back({"daily-report." + id, kDiario, V{dataTela("DATA", tela(dia))}, L, false,
                     [cds](Contexto& x) { EXPECT_EQ(conjunto(x.q, "cdProduto"), cds); }});
    };
    diario("yesterday", -1, {1, 13, 25, 40});
    diario("a-week-ago", -8, {3, 19, 30});
    diario("today", 0, {});
    v.push_back({"daily-report.figures", kDiario, V{dataTela("DATA", tela(-1))}, L, false, [](Contexto& x) {
                     ASSERT_TRUE(x.q.localizar(S("cdProduto"), 1));
                     EXPECT_EQ(x.q.campo(S("Estoque_Old")).real(), 125.0);
                     EXPECT_EQ(x.q.campo(S("Qtd_Ajuste")).real(), -5.0);
                     // The old quantity plus the adjustment, 125 - 5, and also the Estoque that
                     // product 1 has in the other cases.
                     EXPECT_EQ(x.q.campo(S("Estoque_New")).real(), 120.0);
                     EXPECT_DOUBLE_EQ(x.q.campo(S("vlPreco")).real(), 24.90);
                     EXPECT_EQ(x.q.campo(S("nmProduto")).texto(), S("ARROZ BRANCO TIPO 1 BOA MESA 5KG"));
                 }});
}

void casosAtualizacao(std::vector<Caso>& v) {
    // Another program of the suite (3) has its row; Brelmok (6) has none yet.
    const QString versao =
        S("select isnull(nrVersao,0) as versao from ProgramasVostrel WITH(NOLOCK) Where cdSistema = :cdSistema");
    v.push_back({"update.stored-version", versao, V{inteiro("cdSistema", 3)}, L, false, [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("versao")).texto(), S("1.4.0.12"));
                 }});
    // The isnull covers a row whose version is null; a program without a row gives no row at all,
    // so the caller has to deal with both.
    v.push_back({"update.stored-version-missing", versao, V{inteiro("cdSistema", 6)}, L, false,
                 [](Contexto& x) { EXPECT_EQ(x.q.quantidade(), 0); }});
    v.push_back({"update.flag",
                 S("select isnull(Flag,0) as nrFlag from ProgramasVostrel WITH(NOLOCK) Where cdSistema = ") + QString::number(3),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     EXPECT_EQ(x.q.campo(S("nrFlag")).inteiro(), 1);
                 }});
    // The insert names no columns, so the values depend on the table's own order: system, version,
    // content, flag. The content comes from a file on this path.
    v.push_back({"update.publish", S("INSERT INTO ProgramasVostrel VALUES(:cdSistema,:nrVersao,:dsBinary,1)"),
                 V{inteiro("cdSistema", 6), texto("nrVersao", S("2.0.2.90")), arquivo("dsBinary", executavelFalso())}, X, false,
                 [](Contexto& x) {
                     EXPECT_EQ(x.afetadas, 1);
                     auto q = ler(x.c, S("select * from ProgramasVostrel where cdSistema = 6"));
                     ASSERT_EQ(q->quantidade(), 1);
                     EXPECT_EQ(q->campo(S("nrVersao")).texto(), S("2.0.2.90"));
                     EXPECT_EQ(q->campo(S("Flag")).inteiro(), 1);
                     EXPECT_EQ(q->campo(S("dsBinary")).bytes(), executavelFalso());
                 }});
    // Replaces version and content and leaves the flag alone, which is why the check still finds 1
    // there. The content is bound from memory, unlike in update.publish.
    v.push_back({"update.republish",
                 S("UPDATE ProgramasVostrel SET nrVersao = :nrVersao,dsBinary = :dsBinary WHERE cdSistema = :cdSistema"),
                 V{texto("nrVersao", S("1.4.0.13")), bytes("dsBinary", executavelFalso()), inteiro("cdSistema", 3)}, X, false,
                 [](Contexto& x) {
                     EXPECT_EQ(x.afetadas, 1);
                     auto q = ler(x.c, S("select * from ProgramasVostrel where cdSistema = 3"));
                     ASSERT_EQ(q->quantidade(), 1);
                     EXPECT_EQ(q->campo(S("nrVersao")).texto(), S("1.4.0.13"));
                     EXPECT_EQ(q->campo(S("Flag")).inteiro(), 1);
                     EXPECT_EQ(q->campo(S("dsBinary")).bytes(), executavelFalso());
                 }});
    v.push_back({"update.download",
                 S("select dsBinary from ProgramasVostrel WITH(NOLOCK) Where cdSistema = ") + QString::number(3),
                 {},
                 L,
                 false,
                 [](Contexto& x) {
                     ASSERT_EQ(x.q.quantidade(), 1);
                     // The literal is split after \x00 because the "d" and "e" of "demo" are
                     // hexadecimal digits and would be read as part of the escape. The length 8 is
                     // given because of the zero byte in the middle.
                     confereArquivo(x, "dsBinary",
                                    QByteArray("MZ\x90\x00"
                                               "demo",
                                               8));
                 }});
}

// Built on first use and then kept, so an index means the same case for the list of parameters,
// the test names and the runner. Tests are named after ids, so inserting a case shifts the indexes
// but leaves the names as they were.
const std::vector<Caso>& casos() {
    static const std::vector<Caso> todos = [] {
        std::vector<Caso> v;
        casosInicioEAuxiliares(v);
        casosAcesso(v);
        casosJanelaPrincipal(v);
        casosEntradaELancamento(v);
        casosTextoEBusca(v);
        casosRelatorios(v);
        casosAtualizacao(v);
        return v;
    }();
    return todos;
}

// ---------------------------------------------------------------- the runner

class Comandos : public testing::TestWithParam<std::tuple<Via, std::size_t>> {};

// Runs one case by one way of connecting: prepare a database, bind, run, commit, then check. The
// check comes after the commit, so what it reads is what the statement left for good.
TEST_P(Comandos, RodaNoBancoDemo) {
    const auto [via, indice] = GetParam();
    const Caso& k = casos().at(indice);

    // The order of these declarations matters: objects are destroyed in reverse, so the queries go
    // before the connection and the connection before the folder that holds its database file.
    brelmok::teste::PastaTemporaria pasta;
    // Optional because the server's connection is built with options and the SQLite ones without,
    // and which it is isn't known until via has been looked at.
    std::optional<Conexao> conexao;
    if (via == Via::SqlServer) {
        BRELMOK_PEDE_SQLSERVER();
        // The server keeps its data between tests, so it is reset for each case; the SQLite ways
        // get a new file instead.
        brelmok::teste::ServidorTeste::obter()->reiniciarDados();
        conexao.emplace(brelmok::teste::ServidorTeste::obter()->opcoes());
        conexao->setStringConexao(brelmok::teste::ServidorTeste::obter()->stringConexao());
    } else {
        conexao.emplace();
        conexao->setStringConexao(stringPara(via, brelmok::teste::novoBancoDemo(pasta.caminho())));
    }
    Conexao& c = *conexao;
    c.abrir();

    // Declared outside the try block because the check still reads their rows afterwards. q points
    // into whichever of the two is filled.
    std::optional<Procedimento> proc;
    std::optional<Consulta> consulta;
    Consulta* q = nullptr;
    int afetadas = -1;
    try {
        std::optional<Transacao> t;
        // The transaction begins before the statement is prepared and lives inside the try block.
        // If the statement throws, it goes out of scope without having been confirmed.
        if (k.transacao) t.emplace(c);
        if (k.modo == Modo::Procedimento) {
            proc.emplace(c, k.sql);
            proc->setTempoLimite(180);
            // For a procedure the parameter names are those with the @, and the result set belongs
            // to proc, which must therefore outlive q.
            for (const Param& p : k.params) p.definir(proc->parametro(p.nome));
            proc->abrir();
            q = &proc->resultado();
        } else {
            consulta.emplace(c);
            q = &*consulta;
            q->setSql(k.sql);
            // The text has to be set first, since the parameters are looked up by the names of its
            // placeholders.
            for (const Param& p : k.params) p.definir(q->parametro(p.nome));
            if (k.modo == Modo::Linhas)
                q->abrir();
            else
                afetadas = q->executar();
        }
        // Ends the transaction while q still has its rows; the checks of the Linhas cases read
        // them after this point.
        if (t) t->confirmar();
    } catch (const ErroBanco& e) {
        // FAIL leaves the test, so no check runs on a statement that failed. The message carries
        // the whole text, because the id alone doesn't show how the pieces were put together.
        FAIL() << k.id << ": " << e.operacao().toStdString() << ": " << e.textoServidor().toStdString() << "\n"
               << k.sql.toStdString();
    }
    if (k.verificar) {
        Contexto x{c, *q, afetadas, pasta.caminho()};
        // Caught separately so that an error while reading back is reported as the check's and not
        // mistaken for the statement's.
        try {
            k.verificar(x);
        } catch (const ErroBanco& e) {
            ADD_FAILURE() << k.id << " (verificação): " << e.textoServidor().toStdString();
        }
    }
}

std::vector<std::size_t> indices() {
    std::vector<std::size_t> v(casos().size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i;
    return v;
}

// Makes "QtSqlite_startup_server_date" out of the id startup.server-date, so one way of connecting
// can be picked by a name filter.
std::string nomeCaso(const testing::TestParamInfo<std::tuple<Via, std::size_t>>& i) {
    const Via via = std::get<0>(i.param);
    std::string nome = via == Via::QtSqlite ? "QtSqlite_" : via == Via::OdbcSqlite ? "OdbcSqlite_" : "SqlServer_";
    // Test names take letters, digits and underscores only. As dots and hyphens both become
    // underscores, two ids must differ in more than their punctuation. The cast is needed because
    // isalnum is undefined for a negative char.
    for (char ch : casos().at(std::get<1>(i.param)).id) nome += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return nome;
}

// Each case once for each of the three ways. The SqlServer tests are listed without a server too
// and are skipped when they run.
INSTANTIATE_TEST_SUITE_P(Vias, Comandos,
                         testing::Combine(testing::Values(Via::QtSqlite, Via::OdbcSqlite, Via::SqlServer),
                                          testing::ValuesIn(indices())),
                         nomeCaso);

// With BRELMOK_COMANDOS_TSQL naming a folder, writes each text of the table
// there as the ODBC path sends it to SQL Server, for the T-SQL check.
TEST(Comandos, DespejaTsql) {
    const QString pasta = qEnvironmentVariable("BRELMOK_COMANDOS_TSQL");
    if (pasta.isEmpty()) GTEST_SKIP() << "BRELMOK_COMANDOS_TSQL não definida";
    // Removes what an earlier run wrote, so that a case since renamed or dropped doesn't leave its
    // file behind. Only the "comandos" folder is cleared and not the one the variable names.
    QDir(pasta + QStringLiteral("/comandos")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("/comandos")));
    for (const Caso& k : casos()) {
        // For a procedure the table holds just a name, so the text of its call is made here; the
        // other texts go as they are and arquivoComandoTsql turns the placeholders into @P1, @P2
        // and so on.
        const QString sql = k.modo == Modo::Procedimento ? Procedimento::chamadaSqlServer(k.sql) : k.sql;
        QFile f(QStringLiteral("%1/comandos/%2.sql").arg(pasta, QString::fromStdString(k.id)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << k.id;
        f.write(brelmok::teste::arquivoComandoTsql({QStringLiteral("table.") + QString::fromStdString(k.id)}, sql).toUtf8());
    }
}

TEST(Comandos, IdentificadoresUnicos) {
    // A repeated id would make two tests of the same name and let one file of the T-SQL dump
    // overwrite another. insert reports a repeat through second, and the message names the id.
    std::set<std::string> vistos;
    for (const Caso& k : casos()) EXPECT_TRUE(vistos.insert(k.id).second) << k.id;
}

}  // namespace
