/*
 * Looks up products in Produto by code, barcode or name, and pages through the name lists shown to
 * the user. The active-only flag that montar stores and the item type that filtrarRelatorio stores
 * decide the SQL text built for each request. That text then picks a kept query in preparada,
 * which is closed, bound, opened and copied into plain values, so callers of the lookups and lists
 * hold no open result. Calling montar also replaces the detail query. Reads use NOLOCK, so they
 * neither wait for a posting in progress nor exclude its uncommitted values.
 */
#include "adjust/listasprodutos.h"

#include <QStringList>
#include <algorithm>
#include <QVariant>

#include "db/conexao.h"
#include "db/semacento.h"

namespace brelmok::adjust {

namespace {

using Lista = ListasProdutos::Lista;

// The runs of blanks are part of the statements as the suite sends them.
const char kProcuraPromocaoNao[] =
    "Select P.nmProduto,P.cdProduto,P.cdFabricante                                                      FROM Grupo G WITH "
    "(NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH "
    "(NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo           "
    "                                 Where  I.dspromocao <> 'S'                                                          "
    "                                 ";
// Second half of the union. A product with several promotion rows comes out once, because union
// drops identical rows; one whose flag is null falls in neither half.
const char kProcuraPromocaoSim[] =
    "union                                                                                                               "
    "                        Select P.nmProduto,P.cdProduto,P.cdFabricante                                               "
    "      FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN "
    "ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = "
    "P.cdgrupo                                            Where I.dspromocao = 'S' ";
// The code goes into a T-SQL variable because both halves of the union in sqlDetalhe compare
// against it while :CDPRODUTO appears once. The two halves must therefore stay in one batch.
const char kDetalhe[] =
    "DECLARE @CODPRODUTO INT SET @CODPRODUTO = :CDPRODUTO Select P.nmProduto,P.cdProduto,P.CDCODIGODIC AS "
    "dsReferencia,P.cdFabricante,P.vlPreco, P.vlCompra, P.dsUnidade, P.nrQtdReal, P.dsTipo_item,                "
    "P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao                         "
    "                             FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P "
    "WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = "
    "P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where  I.dspromocao <> 'S' "
    "and P.cdProduto = @CODPRODUTO                                                                                  ";
// Needs Produto under the alias P. The list statements select from Produto without an alias and
// carry their own form of this condition.
const char kSomenteAtivos[] = "and P.dsAtivo = 'S'";

// Indexed by the position of the chosen type, which equals the code only up to 10: index 4 gives
// "04", but index 11 gives "99".
const char* const kTiposItem[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "99"};

// A sort key, with the collation when one is given.
QString ordem(const char* chave, const QString& colacao) {
    const QString k = QString::fromLatin1(chave);
    return colacao.isEmpty() ? k : k + QStringLiteral(" COLLATE ") + colacao;
}

// Ends each piece with a newline, which is also the separator: kSomenteAtivos has no trailing
// blank and would otherwise run into the "union" after it.
QString linhas(const QStringList& l) {
    QString s;
    for (const QString& x : l) s += x + QLatin1Char('\n');
    return s;
}

// The lookup list's conditions, one product at a time: the union of the
// promotion rows that are and are not "S" is every row with a flag.
const char kExistePromocao[] =
    "and exists (Select 1 From ItePromocao I WITH (NOLOCK) Where I.cdProduto = P.cdProduto and I.dspromocao is not null) ";
// Stands in for an inner join: a product without a matching row is left out, yet several matches
// do not multiply it.
const char kExisteAliquota[] =
    "and exists (Select 1 From Aliquotas A WITH (NOLOCK) Where A.dsCodtributacao = P.dsCodtributacao) ";
const char kExisteGrupo[] = "and exists (Select 1 From Grupo G WITH (NOLOCK) Where G.cdgrupo = P.cdgrupo) ";

// Turns typed text into a LIKE pattern for "starts with", using '!' as the escape that sqlNomes
// declares. For example, "50%_A" becomes "50!%!_A%".
QString padraoLike(const QString& prefixo) {
    QString p;
    for (const QChar c : prefixo) {
        // '[' opens a character set in SQL Server's LIKE, and '!' must be doubled because it is
        // the escape itself.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            p += QLatin1Char('!');
        p += c;
    }
    return p + QLatin1Char('%');
}

const QString kTodos = QStringLiteral("<<Todos>>");

// What each list holds beyond a name: the report list its active products of
// the type chosen, the description list every product or the active ones.
QStringList condicoesDaLista(Lista lista, bool somenteAtivos, int indiceTipo) {
    QStringList l;
    const bool relatorio = lista == Lista::Relatorio;
    if (relatorio || somenteAtivos) l << QStringLiteral("and dsAtivo = 'S' ");
    // An index outside 0 to 11 adds no condition, so the report list then holds active products of
    // every type.
    if (relatorio && indiceTipo >= 0 && indiceTipo < 12)
        l << QStringLiteral("and dstipo_item = '%1' ").arg(QLatin1String(kTiposItem[indiceTipo]));
    return l;
}

}  // namespace

// nova() reads conexao_, so that member has to be initialised before the two queries. The detail
// query has no statement until montar gives it one.
ListasProdutos::ListasProdutos(db::Conexao& conexao) : conexao_(conexao), procura_(nova()), detalhe_(nova()) {}

QString ListasProdutos::colacao() const { return conexao_.colacaoNomes(); }

ListasProdutos::~ListasProdutos() = default;

std::unique_ptr<db::Consulta> ListasProdutos::nova() const { return std::make_unique<db::Consulta>(conexao_); }

// The active-only condition has to be added to each half, since a Where clause covers only its own
// side of the union.
QString ListasProdutos::sqlProcura(bool somenteAtivos, const QString& colacao) {
    QStringList l{QString::fromUtf8(kProcuraPromocaoNao)};
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    l << QString::fromUtf8(kProcuraPromocaoSim);
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    l << QStringLiteral("Order By ") + ordem("P.nmproduto", colacao);
    return linhas(l);
}

// The number of markers is fixed at kLote, so the statement text stays the same whatever the batch
// size and a prepared query can be reused.
QString ListasProdutos::marcadoresLote() {
    QStringList p;
    for (int i = 0; i < kLote; ++i) p << QStringLiteral(":C%1").arg(i);
    return p.join(QLatin1Char(','));
}

// Fills the markers left over by a short batch with the last item: with n = 3, C3 onwards all
// receive index 2, and repeats inside an "in" list change nothing. n must be at least 1, because n
// - 1 is unsigned and wraps at zero. Items past kLote are not bound, so larger sets must be split
// first.
void ListasProdutos::preencherLote(db::Consulta& q, size_t n, const std::function<void(db::Parametro&, size_t)>& valor) {
    for (size_t k = 0; k < size_t(kLote); ++k) valor(q.parametro(QStringLiteral("C%1").arg(k)), std::min(k, n - 1));
}

// The batch form of sqlDetalhe. Both halves contain the same named markers, so one preencherLote
// call serves the whole statement.
QString ListasProdutos::sqlDetalheVarios(bool somenteAtivos) {
    const QString em = QStringLiteral("P.cdProduto in (%1)").arg(marcadoresLote());
    const QString ativos = somenteAtivos ? QString::fromLatin1(kSomenteAtivos) : QString();
    const QString de = QStringLiteral(
        "FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN "
        "ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = "
        "P.cdgrupo ");
    const QString colunas = QStringLiteral(
        "P.CDCODIGODIC AS dsReferencia,P.cdFabricante,%1, P.vlCompra, P.dsUnidade, P.nrQtdReal, P.dsTipo_item, "
        "P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao ");
    // The halves differ in their price: the product's own vlPreco for rows not flagged 'S', the
    // promotion's for those that are. A product with both kinds of row can therefore come back
    // twice, once per price.
    return linhas({QStringLiteral("Select P.nmProduto,P.cdProduto,") + colunas.arg(QStringLiteral("P.vlPreco")) + de +
                       QStringLiteral("Where I.dspromocao <> 'S' and ") + em + QLatin1Char(' ') + ativos,
                   QStringLiteral("union"),
                   QStringLiteral("Select P.nmProduto,P.cdProduto,") + colunas.arg(QStringLiteral("I.vlPreco")) + de +
                       QStringLiteral("Where I.dspromocao = 'S' and ") + em + QLatin1Char(' ') + ativos});
}

QString ListasProdutos::sqlDetalhe(bool somenteAtivos) {
    QStringList l{QString::fromUtf8(kDetalhe)};
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    l << QStringLiteral("union")
      << QStringLiteral(
             "Select P.nmProduto,P.cdProduto,P.CDCODIGODIC AS dsReferencia,P.cdFabricante,I.vlPreco, "
             "P.vlCompra,P.dsUnidade,P.nrQtdReal, P.dsTipo_item,")
      << QStringLiteral("P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao")
      << QStringLiteral(
             "FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH "
             "(NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK)")
      << QStringLiteral("ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo ")
      << QStringLiteral("Where I.dspromocao = 'S' and P.cdProduto = @CODPRODUTO");
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    return linhas(l);
}

// Readies the new query completely before swapping it in, so a failure in setSql leaves the old
// query and the old flag in force. The replaced query is destroyed on return, and references to it
// must not be kept.
void ListasProdutos::montar(bool somenteAtivos) {
    auto detalhe = nova();
    detalhe->setSql(sqlDetalhe(somenteAtivos));
    detalhe_.swap(detalhe);
    somenteAtivos_ = somenteAtivos;
}

// Only stores the index; the next report list request builds its SQL from it.
void ListasProdutos::filtrarRelatorio(int indiceTipo) { tipoRelatorio_ = indiceTipo; }

// Lower bound of the prefix range used with SQLite. It walks whole code points rather than UTF-16
// units, so a surrogate pair is folded as one character.
QString ListasProdutos::inicioDaFaixa(const QString& prefixo) {
    QString r;
    r.reserve(prefixo.size());
    for (const char32_t c : prefixo.toUcs4()) {
        char32_t d = db::dobrar(c);
        // Shifts only ASCII letters: 'b' is 1 past 'a' and becomes 'A' + 1, 'B'.
        if (d >= U'a' && d <= U'z') d = d - U'a' + U'A';
        r += QString::fromUcs4(&d, 1);
    }
    return r;
}

// coluna is pasted into the text, since a column name cannot be a parameter, so it must be a fixed
// name from the code. When several products share a key, the first by name and then by code is
// returned.
QString ListasProdutos::sqlProcuraPor(const QString& coluna, bool somenteAtivos, const QString& colacao) {
    QStringList l{QStringLiteral("Select TOP 1 P.nmProduto, P.cdProduto, P.cdFabricante From Produto P WITH (NOLOCK) "),
                  QStringLiteral("Where P.%1 = :CHAVE ").arg(coluna), QString::fromLatin1(kExistePromocao),
                  QString::fromLatin1(kExisteAliquota), QString::fromLatin1(kExisteGrupo)};
    if (somenteAtivos) l << QStringLiteral("and P.dsAtivo = 'S' ");
    l << QStringLiteral("Order By ") + ordem("P.nmProduto", colacao) + QStringLiteral(", P.cdProduto");
    return linhas(l);
}

QString ListasProdutos::sqlNomeNaLista(Lista lista, bool somenteAtivos, int indiceTipo) {
    return linhas(QStringList{QStringLiteral("Select nmProduto From Produto WITH (NOLOCK) Where cdProduto = :CDPRODUTO ")} +
                  condicoesDaLista(lista, somenteAtivos, indiceTipo));
}

// Pages by position instead of by offset: the next page starts after the last name and code seen.
// The code breaks ties between equal names, so after ("ARROZ", 7) comes ("ARROZ", 9), then later
// names. The comparison and the Order By must use the same key and collation, or rows would be
// skipped or repeated.
QString ListasProdutos::sqlNomes(Lista lista, bool somenteAtivos, int indiceTipo, bool comPrefixo, bool faixa,
                                 bool depois, int limite, const QString& colacao) {
    const QString n = ordem("nmProduto", colacao);
    QStringList l{QStringLiteral("Select TOP %1 nmProduto, cdProduto From Produto WITH (NOLOCK) ").arg(limite),
                  QStringLiteral("Where nmProduto is not null ")};
    l << condicoesDaLista(lista, somenteAtivos, indiceTipo);
    if (comPrefixo)
        l << (faixa ? QStringLiteral("and %1 >= :DE and %1 < :ATE ").arg(n)
                    : QStringLiteral("and %1 LIKE :PADRAO ESCAPE '!' ").arg(n));
    // SQLite compares row values directly; SQL Server has no such comparison, so the other branch
    // spells it out.
    if (depois)
        l << (faixa ? QStringLiteral("and (%1, cdProduto) > (:ULTIMO, :ULTIMOCD) ").arg(n)
                    : QStringLiteral("and (%1 > :ULTIMO or (%1 = :ULTIMO and cdProduto > :ULTIMOCD)) ").arg(n));
    l << QStringLiteral("Order By %1, cdProduto").arg(n);
    return linhas(l);
}

// Keeps one query per distinct text, so each new combination of filters, paging and limit adds an
// entry. The entries are pointers, so a returned reference survives later additions.
db::Consulta& ListasProdutos::preparada(const QString& sql) {
    for (auto& q : preparadas_)
        if (q->sql() == sql) return *q;
    auto q = nova();
    q->setSql(sql);
    preparadas_.push_back(std::move(q));
    return *preparadas_.back();
}

std::optional<ProdutoDaLista> ListasProdutos::procurar(const QString& coluna, const QVariant& chave) {
    db::Consulta& q = preparada(sqlProcuraPor(coluna, somenteAtivos_, colacao()));
    // The query is shared between calls and the empty return below leaves it open, so it is closed
    // before a new key is bound.
    q.fechar();
    if (chave.typeId() == QMetaType::LongLong)
        q.parametro(QStringLiteral("CHAVE")).setInteiro(chave.toLongLong());
    else
        q.parametro(QStringLiteral("CHAVE")).setTexto(chave.toString());
    q.abrir();
    if (q.vazia()) return std::nullopt;
    ProdutoDaLista p;
    p.cdProduto = q.campo(1).inteiro();
    p.nmProduto = q.campo(0).texto();
    p.cdFabricante = q.campo(2).texto();
    q.fechar();
    return p;
}

std::optional<ProdutoDaLista> ListasProdutos::procurarCodigo(const QString& texto) {
    const std::optional<qint64> cd = db::inteiroDaTela(texto);
    if (!cd) return std::nullopt;
    return procurarCodigo(*cd);
}

std::optional<ProdutoDaLista> ListasProdutos::procurarCodigo(qint64 cdProduto) {
    // Beyond an int no product has that code, and SQL Server would refuse the comparison.
    if (cdProduto < -2147483648LL || cdProduto > 2147483647LL) return std::nullopt;
    // A qint64 variant reports the type LongLong, which makes procurar bind the key as a number,
    // not as text.
    return procurar(QStringLiteral("cdProduto"), QVariant(cdProduto));
}

std::optional<ProdutoDaLista> ListasProdutos::procurarBarras(const QString& barras) {
    if (barras.isEmpty()) return std::nullopt;
    return procurar(QStringLiteral("cdFabricante"), QVariant(barras));
}

std::optional<ProdutoDaLista> ListasProdutos::procurarNome(const QString& nomeProduto) {
    if (nomeProduto.isEmpty()) return std::nullopt;
    return procurar(QStringLiteral("nmProduto"), QVariant(nomeProduto));
}

// Returns an empty string when the product is not in that list. It applies the list's filters
// only, without the promotion, tax and group conditions that procurar adds, so a listed name can
// still fail a lookup.
QString ListasProdutos::nomeNaLista(Lista lista, qint64 cdProduto) {
    db::Consulta& q = preparada(sqlNomeNaLista(lista, somenteAtivos_, tipoRelatorio()));
    q.fechar();
    q.parametro(QStringLiteral("CDPRODUTO")).setInteiro(cdProduto);
    q.abrir();
    const QString r = q.vazia() ? QString() : q.campo(0).texto();
    q.fechar();
    return r;
}

std::vector<NomeDaLista> ListasProdutos::nomes(Lista lista, const QString& prefixo, const std::optional<NomeDaLista>& depois,
                                               int limite) {
    std::vector<NomeDaLista> r;
    if (limite <= 0) return r;
    const bool relatorio = lista == Lista::Relatorio;
    // "<<Todos>>" closes the report list: nothing comes after it.
    if (relatorio && depois && depois->chave == -1) return r;
    const QString c = colacao();
    // SQLite orders by its CI_AI collation, which an index can hold: the
    // prefix is a range on it. SQL Server (and an ODBC source) take a LIKE.
    const bool faixa = conexao_.backend() == db::Backend::Sqlite && !c.isEmpty();
    db::Consulta& q = preparada(sqlNomes(lista, somenteAtivos_, tipoRelatorio(), !prefixo.isEmpty(), faixa,
                                         depois.has_value(), limite, c));
    q.fechar();
    if (!prefixo.isEmpty()) {
        if (faixa) {
            const QString de = inicioDaFaixa(prefixo);
            q.parametro(QStringLiteral("DE")).setTexto(de);
            // Ends the range with the highest code point: "AB" covers "ABC" but not "AC".
            q.parametro(QStringLiteral("ATE")).setTexto(de + QString::fromUcs4(U"\U0010FFFF", 1));
        } else {
            q.parametro(QStringLiteral("PADRAO")).setTexto(padraoLike(prefixo));
        }
    }
    if (depois) {
        q.parametro(QStringLiteral("ULTIMO")).setTexto(depois->nome);
        q.parametro(QStringLiteral("ULTIMOCD")).setInteiro(depois->chave);
    }
    q.abrir();
    r.reserve(size_t(q.quantidade()) + 1);
    for (q.primeiro(); !q.eof(); q.proximo()) r.push_back({q.campo(0).texto(), q.campo(1).inteiro()});
    q.fechar();
    if (relatorio && int(r.size()) < limite) {
        const QString pre = prefixo.toCaseFolded();
        // The entry obeys the prefix like a name does: an empty prefix or "<<t" keeps it, "a"
        // drops it. Its key of -1 is what stops the following page.
        if (kTodos.toCaseFolded().startsWith(pre)) r.push_back({kTodos, -1});
    }
    return r;
}

}  // namespace brelmok::adjust
