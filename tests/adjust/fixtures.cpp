/*
 * Opens SQLite databases for tests, pins the server clock they see, and reads or sets the product
 * rows a test works with. The helpers run their SQL on the connection they are given, so it must
 * already be open, as abrirBanco returns it. Those that need a certain product, a native handle or
 * numeric cells throw std::runtime_error when it is missing, which stops the test instead of
 * letting it go on with blank data.
 */
#include "fixtures.h"

#include <sqlite3.h>

#include <stdexcept>

#include "adjust/regrasentrada.h"

namespace brelmok::teste {

std::unique_ptr<db::Conexao> abrirBanco(const QString& arquivo) {
    auto c = std::make_unique<db::Conexao>();
    c->setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(arquivo));
    c->abrir();
    return c;
}

namespace {
// Ignores the SQL arguments, so each two-argument datetime() on the connection gives the fixed
// moment, whatever it was asked. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
void relogioFixo(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* texto = static_cast<const QByteArray*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, texto->constData(), int(texto->size()), SQLITE_TRANSIENT);
}
// SQLite calls this when the function is replaced or the connection closes; until then the text
// belongs to SQLite.
void liberar(void* p) { delete static_cast<QByteArray*>(p); }
}  // namespace

void fixarRelogioServidor(db::Conexao& c, const QDateTime& momento) {
    auto* h = static_cast<sqlite3*>(c.handleSqlite());
    if (!h) throw std::runtime_error("fixarRelogioServidor: not an SQLite connection");
    // The dialect turns GETDATE() into datetime('now','localtime'): this
    // connection's two-argument datetime() answers the fixed moment instead.
    auto* texto = new QByteArray(momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
    // SQLite tells functions apart by name and argument count, so datetime() with one argument
    // keeps its normal behaviour. When registration fails SQLite still calls the destructor, so
    // the text must not be deleted here as well.
    if (sqlite3_create_function_v2(h, "datetime", 2, SQLITE_UTF8, texto, relogioFixo, nullptr, nullptr, liberar) != SQLITE_OK)
        throw std::runtime_error("fixarRelogioServidor: sqlite3_create_function failed");
}

adjust::LinhaGrade linhaProduto(db::Conexao& c, int cdProduto, const QString& quantidade) {
    using namespace adjust;
    db::Consulta q(c);
    q.setSql(
        QStringLiteral("select cdProduto, nmProduto, nrQtdContab, nrQtdReal, vlPreco, dsCodTributacao, "
                       "dsReferencia, cdFabricante from Produto where cdProduto = :CD"));
    q.parametro(QStringLiteral("CD")).setInteiro(cdProduto);
    q.abrir();
    if (q.vazia()) throw std::runtime_error("linhaProduto: no such product");
    LinhaGrade l;
    l[ColCodigo] = QString::number(cdProduto);
    l[ColDescricao] = q.campo(QStringLiteral("nmProduto")).texto();
    // The quantity goes in exactly as the caller wrote it, so a test can also pass text that is
    // not a number; numeros() throws when the cells do not convert.
    l[ColQuantidade] = quantidade;
    l[ColPrecoCompra] = QStringLiteral("0,00");
    l[ColPrecoVenda] = QStringLiteral("0,00");
    l[ColAliquota] = q.campo(QStringLiteral("dsCodTributacao")).texto();
    l[ColValor] = formatarNumero(q.campo(QStringLiteral("vlPreco")).real(), kPadraoDinheiro);
    // Starts out equal to the formatted sale value, so the line carries no discount.
    l[ColDesconto] = l[ColValor];
    l[ColReferencia] = q.campo(QStringLiteral("dsReferencia")).texto();
    l[ColDifContab] = formatarNumero(q.campo(QStringLiteral("nrQtdContab")).real(), kPadraoQuantidade);
    l[ColDifReal] = formatarNumero(q.campo(QStringLiteral("nrQtdReal")).real(), kPadraoQuantidade);
    l[ColCodigoBarras] = q.campo(QStringLiteral("cdFabricante")).texto();
    return l;
}

void definirQuantidades(db::Conexao& c, int cdProduto, double estoque, double pedido) {
    db::Consulta q(c);
    q.setSql(QStringLiteral("update Produto set nrQtdContab = :E, nrQtdReal = :P where cdProduto = :CD"));
    q.parametro(QStringLiteral("E")).setReal(estoque);
    q.parametro(QStringLiteral("P")).setReal(pedido);
    q.parametro(QStringLiteral("CD")).setInteiro(cdProduto);
    // The affected row count is the only sign of an unknown code, because an update that matches
    // nothing is not an SQL error.
    if (q.executar() != 1) throw std::runtime_error("definirQuantidades: no such product");
}

std::pair<double, double> quantidades(db::Conexao& c, int cdProduto) {
    db::Consulta q(c);
    q.setSql(QStringLiteral("select nrQtdContab, nrQtdReal from Produto where cdProduto = :CD"));
    q.parametro(QStringLiteral("CD")).setInteiro(cdProduto);
    q.abrir();
    if (q.vazia()) throw std::runtime_error("quantidades: no such product");
    return {q.campo(0).real(), q.campo(1).real()};
}

QVariant valor(db::Conexao& c, const QString& sql) {
    db::Consulta q(c);
    q.setSql(sql);
    q.abrir();
    // Only the missing row is handled here; a value keeps the type that variante() gives it rather
    // than being turned into text.
    return q.vazia() ? QVariant() : q.campo(0).variante();
}

QStringList copiaTabelas(db::Conexao& c) {
    // Table name and sort columns. The fixed order lets two copies be compared as plain lists,
    // without differences that come only from the order in which rows are returned.
    static const char* const tabelas[][2] = {
        {"Sequencial", "nrPedidos"},
        {"Produto", "cdProduto"},
        {"Lancto", "dsLancamento, dsStatus, cdPessoa"},
        {"IteLcto", "dsLancamento, dsStatus, cdPessoa, cdIteLcto"},
        {"LogEventos", "dsLancamento, dtEvento, hrEvento, dsEvento"},
    };
    QStringList linhas;
    for (const auto& t : tabelas) {
        db::Consulta q(c);
        q.setSql(QStringLiteral("select * from %1 order by %2").arg(QLatin1String(t[0]), QLatin1String(t[1])));
        q.abrir();
        for (q.primeiro(); !q.eof(); q.proximo()) {
            // The table name leads each line, so a difference between two copies shows where it
            // comes from. For example, a Sequencial row reads "Sequencial|" followed by its
            // columns.
            QStringList campos{QLatin1String(t[0])};
            for (int i = 0; i < q.numeroColunas(); ++i) campos << q.campo(i).texto();
            linhas << campos.join(QLatin1Char('|'));
        }
    }
    return linhas;
}

adjust::LinhaAjuste numeros(const adjust::LinhaGrade& l) {
    const auto n = adjust::LinhaAjuste::deCelulas(l);
    if (!n) throw std::runtime_error("numeros: a cell holds no number");
    return *n;
}

}  // namespace brelmok::teste
