// The development database: schema, demo and large data, the SQLite stand-in
// of the product-list procedure and the SQL Server script. The database is
// opened with Qt's own SQLite driver, apart from the program's database layer.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <map>

#include "db/procedimento.h"
#include "devdb.h"
#include "support/bancoteste.h"

using namespace brelmok;

namespace {

// Every table and column that a statement of the program names.
const std::map<QString, QStringList>& tabelasEsperadas() {
    // Built on the first call and then shared by reference between the SQLite schema test and the
    // SQL Server script test, so a column added here is demanded of both. The order of the columns
    // matters for ProgramasVostrel alone, whose list is compared whole; in the other tables the
    // tests only ask whether each name is present.
    static const std::map<QString, QStringList> t = {
        {"Produto", {"cdProduto",   "nmProduto",    "dstipo_item",     "dsAtivo",      "nrQtdContab",     "nrQtdReal",
                     "vlCompra",    "vlPreco",      "vlAtacado",       "dsUnidade",    "dsCodTributacao", "dsReferencia",
                     "CDCODIGODIC", "cdFabricante", "dsEmbalagem",     "dsPrateleira", "cdGrupo",         "cdSubGrupo",
                     "cdPessoa",    "cdPessoa_1",   "dsEspecificacao", "dsCaminho"}},
        {"Sequencial", {"nrPedidos"}},
        {"Lancto",
         {"dsFlag", "dsLancamento", "cdPessoa", "dsStatus", "dtEmissao", "Dt_Efefiva_E_S", "nrParcelas", "vlValor", "dsUf",
          "cdTipo", "vlDesconto", "vlAcrescimo", "cdComissao", "dsCancelado"}},
        {"IteLcto",
         {"cdIteLcto", "cdProduto", "dsLancamento", "cdPessoa", "dsStatus", "vlUnitario", "nrQtd", "vlPis", "nrBaseCalculoIcms",
          "nrBaseIcmsSub", "dsNumSerie", "fl_Estoque", "vlunitario_Bruto", "dsCancelado"}},
        {"AjusteEstoque", {"cdProduto", "Data", "Estoque_Old", "Pedido", "Valor", "Qtd_Ajuste", "Estoque_New"}},
        {"LogEventos", {"dtEvento", "hrEvento", "dsEvento", "dsLancamento", "dsDocumento", "vlValor", "cdUsuario", "cdOpcao"}},
        {"ItePromocao", {"cdProduto", "dsPromocao", "dtInicio", "dtFim", "vlPreco", "vlAtacado"}},
        {"Grupo", {"cdGrupo", "nmGrupo", "vlComissao"}},
        {"SubGrupo", {"cdSubGrupo", "nmSubGrupo"}},
        {"Aliquotas", {"dsCodTributacao", "vlValor", "dsFlag", "nrReducao", "vlAliquotaReduzida"}},
        {"UNIDADE", {"dsUnidade", "fracionado"}},
        {"Pessoa", {"cdPessoa", "nmPessoa", "ser"}},
        {"Fornecedor", {"cdPessoa"}},
        {"Senha", {"dsNome", "dsSenha", "cdPessoa"}},
        {"Permissao",
         {"dsNome", "dsSenha", "nrTag", "dsIncluir", "dsAlterar", "dsExcluir", "dsVisualizar", "dsImprimir", "dsBaixa",
          "dsSemAcesso"}},
        {"Configuracao",
         {"campo_19", "casasQtd", "casasPreco", "dsBloqEstqNegativo", "nmEmpresa", "dsMenPromocional", "dsPrazoOrcamento",
          "dsEndereco", "dsCgc", "dsInscricao", "dsCidade"}},
        {"ProgramasVostrel", {"cdSistema", "nrVersao", "dsBinary", "Flag"}},
        {"CodAdicional", {"cdProduto", "cdAdicional"}},
        {"VendasPerdidas", {"cdProduto", "nrQtd", "data", "cdPessoa"}},
    };
    return t;
}

// Result columns of the product search, in the order the search must return them.
// ListaProdutosColunasEValores compares the whole list, order and case included, while the SQL
// Server test only looks for an "AS [name]" for each entry.
const QStringList colunasBusca = {"Código",    "Código_Barras", "Referência", "Descrição",  "Fabricante", "Preco",
                                  "Valor",     "cdcodigodic",   "Prateleira", "Estoque",    "Pedido",     "Unidade",
                                  "Embalagem", "Peso",          "Grupo",      "Fornecedor", "dsFLAG",     "dsPromocao"};

// An SQLite file opened with Qt's driver; closed and unregistered on scope exit.
class Banco {
public:
    // Each object registers its own connection under a fresh UUID, so several can be open in one
    // process without replacing one another. A failed open is recorded but does not stop the
    // constructor, and the statements run afterwards then fail on their own.
    explicit Banco(const QString& arquivo) : nome_(QUuid::createUuid().toString()) {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
        db.setDatabaseName(arquivo);
        if (!db.open()) ADD_FAILURE() << db.lastError().text().toStdString();
    }
    // Qt wants no database handle or query left on a connection when it is removed. The handle
    // used for closing ends inside the braces, and queries must be gone too: a test declares its
    // Banco first, so the queries declared after it are destroyed before it.
    ~Banco() {
        { QSqlDatabase::database(nome_).close(); }
        QSqlDatabase::removeDatabase(nome_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(nome_); }

    // Prepares, binds the values by position and runs the statement. An error marks the test as
    // failed but still returns the query, which then yields no rows; callers go on with "no
    // result" instead of stopping. The query belongs to this object's connection and must not
    // outlive it.
    QSqlQuery abrir(const QString& sql, const QVariantList& valores = {}) const {
        QSqlQuery q(db());
        // Has to come before the query is prepared. The rows can then be read once, from first to
        // last, which is all the tests do.
        q.setForwardOnly(true);
        if (!q.prepare(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        for (const QVariant& v : valores) q.addBindValue(v);
        if (!q.exec()) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    // First column of the first row, or a null QVariant when there is no row. The query ends with
    // this call, so nothing stays open on the connection.
    QVariant valor(const QString& sql, const QVariantList& valores = {}) const {
        QSqlQuery q = abrir(sql, valores);
        return q.next() ? q.value(0) : QVariant();
    }
    // No row and NULL both come out as 0. A faulty statement gives 0 as well, but abrir has
    // already failed the test by then, so checks that expect 0 cannot pass on broken SQL.
    qint64 contar(const QString& sql, const QVariantList& valores = {}) const { return valor(sql, valores).toLongLong(); }

private:
    QString nome_;
};

// A null with string type, bound as SQL NULL. It stands for "no filter" in Busca::flag.
const QVariant nulo = QVariant(QMetaType::fromType<QString>());
// ISO dates as text sort in calendar order, so SQL can compare them with <= and >= as plain
// strings. hoje(-1) is yesterday.
QString hoje(int dias = 0) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("yyyy-MM-dd")); }

class BancoDemo : public ::testing::Test {
protected:
    // The demo database is created once and shared by all tests of the fixture. A test that writes
    // must therefore undo its changes, as TextoComparaSemDiferencaDeMaiusculas does with a
    // transaction, or the counts in the others shift.
    static void SetUpTestSuite() {
        pasta_ = new teste::PastaTemporaria;
        arquivo_ = teste::novoBancoDemo(pasta_->caminho());
    }
    static void TearDownTestSuite() {
        // Runs after the last test, when every Banco has already closed its connection, because
        // each one is local to its test.
        delete pasta_;
        pasta_ = nullptr;
    }
    static inline teste::PastaTemporaria* pasta_ = nullptr;
    static inline QString arquivo_;
};

TEST_F(BancoDemo, TemCadaTabelaEColunaQueOProgramaUsa) {
    Banco b(arquivo_);
    for (const auto& [tabela, colunas] : tabelasEsperadas()) {
        QStringList existentes;
        QSqlQuery q = b.abrir(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela));
        while (q.next()) existentes << q.value(1).toString();
        ASSERT_FALSE(existentes.isEmpty()) << "tabela " << tabela.toStdString();
        for (const QString& c : colunas)
            EXPECT_TRUE(existentes.contains(c, Qt::CaseInsensitive)) << tabela.toStdString() << "." << c.toStdString();
        // The order counts here: values given without a column list are assigned by position, so a
        // moved or extra column would put them in the wrong place.
        if (tabela == QLatin1String("ProgramasVostrel")) {
            EXPECT_EQ(existentes, colunas);  // inserted without a column list
        }
    }
    // Statements spell identifiers in other cases.
    EXPECT_EQ(b.contar("select count(*) from produto where nrqtdcontab = nrQtdcontab"), b.contar("select count(*) from Produto"));
}

// Proves the collation column by column: it stores an upper-case value, then looks for it in lower
// case. The insert names only the column under test and the text keys, so every other column has
// to accept being left out.
TEST_F(BancoDemo, TextoComparaSemDiferencaDeMaiusculas) {
    Banco b(arquivo_);
    QSqlDatabase db = b.db();
    // The trial rows go into the shared demo file, so they stay in a transaction that is rolled
    // back at the end.
    ASSERT_TRUE(db.transaction());
    for (const devdb::Tabela& t : devdb::esquema()) {
        for (const devdb::Coluna& c : t.colunas) {
            if (c.tipo != devdb::Tipo::Texto && c.tipo != devdb::Tipo::Flag) continue;
            // A flag column gets a single letter, the others a word: 'Q' is searched as 'q' and
            // 'ADMIN' as 'admin'.
            const QString valor = c.tipo == devdb::Tipo::Flag ? QStringLiteral("Q") : QStringLiteral("ADMIN");
            // A text key other than the column under test needs a value of its own.
            QStringList colunas{QStringLiteral("\"%1\"").arg(c.nome)};
            QStringList marcas{QStringLiteral("?")};
            QVariantList valores{valor};
            for (const QString& k : t.chavePrimaria) {
                if (k == c.nome || !b.contar(QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') WHERE name = ? "
                                                            "AND type LIKE 'TEXT%'")
                                                 .arg(t.nome),
                                             {k}))
                    continue;
                colunas << QStringLiteral("\"%1\"").arg(k);
                marcas << QStringLiteral("?");
                // The value carries the name of the tested column, so the rows inserted in turn
                // into one table do not collide: testing dsStatus gives the other text keys
                // 'K-dsStatus', testing dsFlag gives them 'K-dsFlag'.
                valores << QStringLiteral("K-%1").arg(c.nome);
            }
            b.abrir(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                        .arg(t.nome, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                    valores);
            // The rowid condition ties the count to the row just inserted, so a demo row that
            // happens to hold the same value cannot satisfy it. last_insert_rowid() is kept per
            // connection, so insert and count must both go through b.
            EXPECT_EQ(b.contar(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = ? AND rowid = last_insert_rowid()")
                                   .arg(t.nome, c.nome),
                               {valor.toLower()}),
                      1)
                << t.nome.toStdString() << "." << c.nome.toStdString();
        }
    }
    db.rollback();
}

// The login's two reads, as the program writes them.
TEST_F(BancoDemo, UsuariosEDireitos) {
    Banco b(arquivo_);
    const QString senha1234 = QStringLiteral("68:<");  // "1234" encoded with base 5
    ASSERT_EQ(devdb::codificarSenhaDemo(QStringLiteral("1234")), senha1234);
    // Both passwords must encode alike although the first has a seventh digit, so only six
    // characters count.
    EXPECT_EQ(devdb::codificarSenhaDemo(QStringLiteral("1234567")), devdb::codificarSenhaDemo(QStringLiteral("123456")));

    struct Caso {
        const char* usuario;
        bool passaSenha;  // Senha joined with Permissao finds a row
        bool inclui611;
        bool tem25;
        bool tem621;
    };
    // The two spellings of MARIA must give the same rights, which depends on the case-insensitive
    // text columns.
    const Caso casos[] = {
        {"ADM", true, true, true, true},       {"MARIA", true, true, true, false},
        {"maria", true, true, true, false},    {"JOAO", true, false, false, false},
        {"PEDRO", false, false, false, false}, {"ANA", true, false, false, false},  // her rows carry another password
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario);
        // This read tests the password of Senha only and joins Permissao by name alone. The next
        // one filters on the password held in Permissao itself. That difference is what ANA
        // covers: she passes here and still ends up with no tags.
        EXPECT_EQ(b.contar("Select count(*) From Senha S INNER JOIN Permissao P ON S.dsNome = P.dsNome "
                           "Where P.dsnome = ? and S.dsSenha = ?",
                           {c.usuario, senha1234}) > 0,
                  c.passaSenha);
        QSet<int> tags, inclui;
        QSqlQuery q = b.abrir("Select nrTag, dsIncluir From Permissao Where dsnome = ? and dsSenha = ?", {c.usuario, senha1234});
        while (q.next()) {
            // A row counts for tags by merely existing, but for inclui only when dsIncluir is "X".
            // JOAO passes the password check and yet has none of the tags tested here.
            tags << q.value(0).toInt();
            if (q.value(1).toString() == QLatin1String("X")) inclui << q.value(0).toInt();
        }
        EXPECT_EQ(inclui.contains(611), c.inclui611);
        EXPECT_EQ(tags.contains(25), c.tem25);
        EXPECT_EQ(tags.contains(621), c.tem621);
    }
    EXPECT_EQ(b.contar("select count(*) from senha where dsSenha <> ?", {senha1234}), 0);
    // Equal counts mean that each login joins to a person marked 'U'; a login without such a
    // person would make the left side smaller.
    EXPECT_EQ(b.contar("select count(*) from Senha S join Pessoa P on P.cdPessoa = S.cdPessoa where P.ser = 'U'"),
              b.contar("select count(*) from Senha"));
}

TEST_F(BancoDemo, ConfiguracaoContadorEUnidades) {
    Banco b(arquivo_);
    EXPECT_EQ(b.contar("select count(*) from Sequencial"), 1);
    // The counter holds the last number used, not the next one: AjustesPassadosSaoCoerentes
    // compares it with the highest dsLancamento in Lancto.
    EXPECT_EQ(b.contar("select nrPedidos from Sequencial"), 41);
    EXPECT_EQ(b.contar("select count(*) from Configuracao"), 1);
    QSqlQuery q = b.abrir("select campo_19, casasQtd, casasPreco, dsBloqEstqNegativo, nmEmpresa from Configuracao");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString());
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("N"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("Mercado Modelo Ltda"));
    for (const auto& [un, frac] : std::vector<std::pair<QString, int>>{{"UN", 0}, {"KG", 1}, {"MT", 1}, {"CX", 0}})
        EXPECT_EQ(b.valor("select fracionado from UNIDADE where dsUnidade = ?", {un}).toInt(), frac) << un.toStdString();
}

TEST_F(BancoDemo, ProdutosCobremOsCasosDoPrograma) {
    Banco b(arquivo_);
    // Inner joins throughout, so a product missing its group, its tax row or its promotion row
    // disappears from the result. The end of this test uses that for products 68, 70 and 71.
    const QString leituraManual =
        "select count(*) from Grupo G inner join (Aliquotas A inner join (Produto P inner join ItePromocao I "
        "on P.cdProduto = I.cdProduto) on A.dsCodtributacao = P.dsCodtributacao) on G.cdgrupo = P.cdgrupo "
        "where P.cdProduto = ?";
    // The numbers are lower bounds, so demo rows can be added without touching this table; taking
    // away the last example of a case makes it fail.
    struct Caso {
        const char* oque;
        const char* sql;
        qint64 minimo;
    } casos[] = {
        {"produtos", "select count(*) from Produto", 60},
        {"inativos", "select count(*) from Produto where dsAtivo = 'N'", 1},
        {"sem ItePromocao",
         "select count(*) from Produto P where not exists (select 1 from ItePromocao I where I.cdProduto = P.cdProduto)", 1},
        {"em promoção hoje", "select count(*) from ItePromocao where dsPromocao = 'S' and dtInicio <= :h and dtFim >= :h", 1},
        {"promoção terminada ontem", "select count(*) from ItePromocao where dsPromocao = 'S' and dtFim = :o", 1},
        {"promoção a ligar hoje", "select count(*) from ItePromocao where dsPromocao = 'N' and dtInicio <= :h and dtFim >= :h",
         1},
        {"sem código de barras", "select count(*) from Produto where ifnull(cdFabricante, '') = ''", 2},
        {"código de barras de balança", "select count(*) from Produto where cdFabricante like '2%' and length(cdFabricante) = 13",
         2},
        {"estoque zero ou negativo", "select count(*) from Produto where nrQtdContab <= 0", 2},
        {"sem fabricante", "select count(*) from Produto where cdPessoa_1 is null", 1},
        {"fabricante é fornecedor", "select count(*) from Produto P join Fornecedor F on F.cdPessoa = P.cdPessoa_1", 10},
        {"códigos adicionais", "select count(*) from CodAdicional", 3},
        {"especificação", "select count(*) from Produto where dsEspecificacao <> ''", 2},
        {"alíquotas C", "select count(*) from Aliquotas where dsFlag = 'C'", 2},
        {"alíquotas de outro tipo", "select count(*) from Aliquotas where dsFlag <> 'C'", 1},
        {"tipos de item", "select count(distinct dstipo_item) from Produto", 12},
        {"fornecedores", "select count(*) from Pessoa P join Fornecedor F on F.cdPessoa = P.cdPessoa where P.ser = 'F'", 2},
        {"operadores", "select count(*) from Pessoa where ser = 'U'", 4},
    };
    for (const Caso& c : casos) {
        QString sql = QString::fromUtf8(c.sql);
        // The markers are replaced by quoted dates in the text because abrir binds by position and
        // a statement may use :h twice. With 2024-05-10 as today, "dtInicio <= :h" becomes
        // "dtInicio <= '2024-05-10'" and :o becomes '2024-05-09'.
        sql.replace(QLatin1String(":h"), QStringLiteral("'%1'").arg(hoje()));
        sql.replace(QLatin1String(":o"), QStringLiteral("'%1'").arg(hoje(-1)));
        EXPECT_GE(b.contar(sql), c.minimo) << c.oque;
    }
    // Products without a bar code may repeat the empty value; any other code must belong to one
    // product, or a bar code search would find two.
    EXPECT_EQ(b.contar("select count(*) from (select cdFabricante from Produto where cdFabricante <> '' "
                       "group by cdFabricante having count(*) > 1)"),
              0);
    // Products the manual entry cannot read although they exist.
    for (int cd : {68, 70, 71}) EXPECT_EQ(b.contar(leituraManual, {cd}), 0) << cd;
    // Exactly 1, not "at least": it also shows that the joins do not multiply a product that has
    // all its links.
    EXPECT_EQ(b.contar(leituraManual, {1}), 1);
}

// Headers, items and log lines of the past adjustments agree with one another
// the way a posting writes them.
TEST_F(BancoDemo, AjustesPassadosSaoCoerentes) {
    Banco b(arquivo_);
    // Each statement counts the rows that break a rule, so each must return 0. In the first, codes
    // 7 and 6 need flag 3, T and S flag 1, + and - flag 2, while '=' is compared with its own flag
    // and so accepts any. In the second, 7, T and + are increases and 6, S and - decreases: 7
    // changes only vlPis, T only nrQtd and + both.
    const char* violacoes[] = {
        // every adjustment header has items and a log line, and its flag matches its code
        "select count(*) from Lancto L where L.dsStatus in ('7','T','+','6','S','-','=') and (not exists (select 1 from "
        "IteLcto I where I.dsLancamento = L.dsLancamento and I.cdPessoa = L.cdPessoa and I.dsStatus = L.dsStatus) or not "
        "exists (select 1 from LogEventos E where E.dsLancamento = L.dsLancamento and E.cdOpcao = '15') or L.dsFlag <> case "
        "when L.dsStatus in ('7','6') then 3 when L.dsStatus in ('T','S') then 1 when L.dsStatus in ('+','-') then 2 else "
        "L.dsFlag end or L.cdTipo not in (36, 37) or L.dtEmissao <> L.Dt_Efefiva_E_S)",
        // signed changes by code
        "select count(*) from IteLcto where (dsStatus = '7' and not (nrQtd = 0 and vlPis > 0)) or (dsStatus = '6' and "
        "not (nrQtd = 0 and vlPis < 0)) or (dsStatus = 'T' and not (vlPis = 0 and nrQtd > 0)) or (dsStatus = 'S' and "
        "not (vlPis = 0 and nrQtd < 0)) or (dsStatus = '+' and not (vlPis > 0 and nrQtd > 0)) or (dsStatus = '-' and "
        "not (vlPis < 0 and nrQtd < 0))",
        // balance lines carry their mark and quantity kind; the others none
        "select count(*) from IteLcto where (dsStatus = '=' and (dsNumSerie <> 'X' or fl_Estoque not in (1,2,3))) or "
        "(dsStatus in ('7','T','+','6','S','-') and (dsNumSerie is not null or fl_Estoque is not null))",
    };
    for (const char* sql : violacoes) EXPECT_EQ(b.contar(sql), 0) << sql;
    // Keeps the zero counts above from passing merely because there are no adjustments to check.
    EXPECT_GE(b.contar("select count(distinct dsStatus) from Lancto where dsStatus in ('7','T','+','6','S','-','=')"), 4);
    // dsLancamento is text, so the cast is needed to get the numeric maximum: as text '9' would
    // rank above '41'. Rows with status 'V' are left out of the comparison.
    EXPECT_EQ(b.contar("select max(cast(dsLancamento as integer)) from Lancto where dsStatus <> 'V'"),
              b.contar("select nrPedidos from Sequencial"));
    EXPECT_EQ(b.contar("select count(distinct Data) from AjusteEstoque"), 2);
    EXPECT_GT(b.contar("select count(*) from AjusteEstoque where Data = ?", {hoje(-1)}), 0);
}

// ---- The SQLite stand-in of VOS_ListaProdutosTAVO. ----

struct Busca {
    // The tests fill this struct by position, so the order of the fields is part of its use: {1,
    // "", "S", nulo, "04"} sets option, text, active, flag and type. The option is a QVariant
    // because a null option is one of the cases.
    QVariant opcao;
    QString pesquisa;
    // Matched as a pattern: 'S' keeps active products, '%' lets the inactive ones in as well.
    QString ativo = QStringLiteral("S");
    QVariant flag = nulo;
    QString tipo = QStringLiteral("%");
};

// The stand-in's text with each ":NAME" turned into "?" and bound in order, as
// a caller that knows nothing of the names would.
QSqlQuery buscar(const Banco& b, const Busca& x) {
    // Keys are in upper case because names found in the text are converted before the lookup. The
    // entries with constants are parameters that no search in these tests varies.
    const std::map<QString, QVariant> valores = {
        {"OPCAO", x.opcao},       {"DSATIVO", x.ativo},  {"DSFLAG_S", x.flag},
        {"TIPO_PRODUTO", x.tipo}, {"DESCONTO", 1.0},     {"PESQUISA", x.pesquisa},
        {"IS_INVENTARIO", 0},     {"ANO_INVENTARIO", 1}, {"SOMENTE_EM_PREVENDA", QStringLiteral("0")},
    };
    const QString corpo = db::corpoProcedimentoSqlite(QStringLiteral("VOS_ListaProdutosTAVO"));
    QString sql;
    QVariantList ordem;
    // The anchor makes the match start at the current character, so a name further on is not taken
    // too early.
    static const QRegularExpression reNome(QStringLiteral(R"(^:([A-Za-z_]\w*))"));
    for (int i = 0; i < corpo.size(); ++i) {
        const QChar c = corpo.at(i);
        // Quoted text is copied unchanged, so a colon inside a literal or a quoted identifier is
        // not taken for a parameter. A doubled quote also works, as two quoted pieces side by
        // side: 'a''b' is copied as 'a' and then 'b'. Every opening quote needs its closing one.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int fim = int(corpo.indexOf(c, i + 1));
            sql += corpo.mid(i, fim - i + 1);
            i = fim;
        } else if (auto m = reNome.match(QStringView(corpo).mid(i)); c == QLatin1Char(':') && m.hasMatch()) {
            // A name that occurs several times adds one value and one "?" at each place, which
            // keeps the values in step with the marks. An unknown name fails the test and adds no
            // value.
            const auto it = valores.find(m.captured(1).toUpper());
            if (it == valores.end())
                ADD_FAILURE() << "parâmetro desconhecido " << m.captured(1).toStdString();
            else
                ordem << it->second;
            sql += QLatin1Char('?');
            // The loop itself moves on by one more. For ":OPCAO", six characters long, i advances
            // by 5 here and then by 1, landing just after the name.
            i += int(m.capturedLength()) - 1;
        } else {
            sql += c;
        }
    }
    return b.abrir(sql, ordem);
}

// Reads the first column, the product code, in the order the rows arrive. The tests compare these
// lists as they are, so the sort order of the search is checked along with its contents.
std::vector<int> codigos(QSqlQuery q) {
    std::vector<int> v;
    while (q.next()) v.push_back(q.value(0).toInt());
    return v;
}

TEST_F(BancoDemo, ListaProdutosPorCadaOpcao) {
    Banco b(arquivo_);
    // The bar codes are read from the database instead of being written here, so the test holds if
    // the demo data gets other digits. The assertions make sure that the two products still have
    // the kind of code their cases need.
    const QString barras13 = b.valor("select cdFabricante from Produto where cdProduto = 13").toString();
    ASSERT_EQ(barras13.size(), 13);
    const QString balanca21 = b.valor("select cdFabricante from Produto where cdProduto = 21").toString();
    ASSERT_TRUE(balanca21.startsWith(QLatin1Char('2')));

    struct Caso {
        const char* oque;
        Busca busca;
        std::vector<int> esperado;
    };
    // Expected codes are in result order, not code order: "LEITE" gives 20, 19, 62, and 67 comes
    // first once inactive products are let in. Pairs of cases isolate one filter, such as "FRANGO"
    // with flag C, which leaves only 61 of 29, 28 and 61.
    const Caso casos[] = {
        {"código", {0, "5"}, {5}},
        {"código com espaços", {0, " 5 "}, {5}},
        {"código não numérico", {0, "abc"}, {}},
        {"código vazio", {0, ""}, {}},
        {"descrição começando", {1, "arroz"}, {1, 2}},
        {"opção nula busca por descrição", {QVariant(), "ARROZ"}, {1, 2}},
        {"inativo fora com 'S'", {1, "BISCOITO"}, {}},
        {"inativo dentro com '%'", {1, "BISCOITO", "%"}, {66}},
        {"barras inteiro", {2, barras13}, {13}},
        {"barras de balança pelos 7 primeiros", {2, balanca21.left(7)}, {21}},
        {"barras vazio", {2, ""}, {}},
        {"referência de fábrica", {3, "rf003"}, {1}},
        {"código adicional", {4, "mus02"}, {21}},
        {"código adicional é igualdade", {4, "MUS"}, {}},
        {"descrição contendo", {5, "LEITE"}, {20, 19, 62}},
        {"contendo, inativos também", {5, "LEITE", "%"}, {67, 20, 19, 62}},
        {"similares: mesmo grupo", {6, "19"}, {23, 20, 19, 24, 22, 21, 62}},
        {"similares sem produto", {6, ""}, {}},
        {"referência interna", {7, "INT-002"}, {26, 25, 29, 28, 23, 20, 22}},
        {"prateleira", {8, "b04"}, {13, 14}},
        {"só alíquota C", {5, "FRANGO", "S", "C"}, {61}},
        {"qualquer alíquota", {5, "FRANGO"}, {29, 28, 61}},
        {"tipo do item", {1, "", "S", nulo, "04"}, {46, 59, 44}},
        {"produto sem ItePromocao aparece", {0, "68"}, {68}},
        {"produto sem grupo aparece", {0, "71"}, {71}},
    };
    for (const Caso& c : casos) EXPECT_EQ(codigos(buscar(b, c.busca)), c.esperado) << c.oque;

    // An empty prefix matches every description and '%' every active state, so the search must
    // return as many rows as Produto has. A join that dropped or doubled a product would change
    // the number.
    EXPECT_EQ(codigos(buscar(b, {1, "", "%"})).size(), size_t(b.contar("select count(*) from Produto")));
}

TEST_F(BancoDemo, ListaProdutosColunasEValores) {
    Banco b(arquivo_);
    QSqlQuery q = buscar(b, {1, "ARROZ"});
    QStringList nomes;
    for (int i = 0; i < q.record().count(); ++i) nomes << q.record().fieldName(i);
    EXPECT_EQ(nomes, colunasBusca);

    // Product 1 is on promotion, product 2 is not.
    struct Esperado {
        int cd;
        double preco, valor, estoque, pedido;
        QString promocao;
    };
    std::vector<Esperado> esperados;
    // The expected values come straight from the tables: with dsPromocao 'S' both prices are taken
    // from ItePromocao, otherwise from Produto. Sorting by code puts products 1 and 2 in the same
    // order as the search rows, which are read in step with them below.
    QSqlQuery e = b.abrir(
        "select P.cdProduto, case when I.dsPromocao = 'S' then I.vlPreco else P.vlPreco end, "
        "case when I.dsPromocao = 'S' then I.vlAtacado else P.vlAtacado end, P.nrQtdContab, P.nrQtdReal, I.dsPromocao "
        "from Produto P join ItePromocao I on I.cdProduto = P.cdProduto where P.cdProduto in (1, 2) order by 1");
    while (e.next())
        esperados.push_back({e.value(0).toInt(), e.value(1).toDouble(), e.value(2).toDouble(), e.value(3).toDouble(),
                             e.value(4).toDouble(), e.value(5).toString()});
    // Must stop the test on failure, since the next lines index both elements.
    ASSERT_EQ(esperados.size(), 2u);
    EXPECT_EQ(esperados[0].promocao, QStringLiteral("S"));
    EXPECT_EQ(esperados[1].promocao, QStringLiteral("N"));
    // The promotional price has to differ from the normal one, or a search that returned the wrong
    // price would go unnoticed.
    EXPECT_LT(esperados[0].preco, b.valor("select vlPreco from Produto where cdProduto = 1").toDouble());

    for (const Esperado& x : esperados) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("Código").toInt(), x.cd);
        EXPECT_DOUBLE_EQ(q.value("Preco").toDouble(), x.preco);
        EXPECT_DOUBLE_EQ(q.value("Valor").toDouble(), x.valor);
        EXPECT_DOUBLE_EQ(q.value("Estoque").toDouble(), x.estoque);
        EXPECT_DOUBLE_EQ(q.value("Pedido").toDouble(), x.pedido);
        EXPECT_EQ(q.value("dsPromocao").toString(), x.promocao);
        EXPECT_EQ(q.value("Fabricante").toString(), QStringLiteral("INDÚSTRIA ALIMENTÍCIA BOA MESA"));
        EXPECT_EQ(q.value("Grupo").toString(), QStringLiteral("MERCEARIA"));
        EXPECT_EQ(q.value("dsFLAG").toString(), QStringLiteral("C"));
        EXPECT_EQ(q.value("Unidade").toString(), QStringLiteral("UN"));
    }
    EXPECT_FALSE(q.next());
    // Product 68 has no ItePromocao row, so the search must supply 'N' itself instead of passing
    // on the NULL of the join.
    QSqlQuery semPromocao = buscar(b, {0, "68"});
    ASSERT_TRUE(semPromocao.next());
    EXPECT_EQ(semPromocao.value("dsPromocao").toString(), QStringLiteral("N"));
}

TEST(ProcedimentoSqlite, NomesEParametros) {
    const QStringList esperados = {"OPCAO",    "DSATIVO",       "DSFLAG_S",       "TIPO_PRODUTO",       "DESCONTO",
                                   "PESQUISA", "IS_INVENTARIO", "ANO_INVENTARIO", "SOMENTE_EM_PREVENDA"};
    EXPECT_EQ(db::parametrosProcedimento(QStringLiteral("VOS_ListaProdutosTAVO")), esperados);
    // The procedure name is looked up without regard to case; an unknown name gives an empty list
    // and an empty text, not an error.
    EXPECT_EQ(db::parametrosProcedimento(QStringLiteral("vos_listaprodutostavo")), esperados);
    EXPECT_TRUE(db::parametrosProcedimento(QStringLiteral("OutroProcedimento")).isEmpty());
    EXPECT_TRUE(db::corpoProcedimentoSqlite(QStringLiteral("OutroProcedimento")).isEmpty());

    // The text names exactly these parameters.
    QSet<QString> noTexto;
    // Unlike buscar, this scan does not skip quoted text, so a colon followed by a word inside a
    // literal would count as a parameter and break the comparison. The set reduces repeated uses
    // to one.
    static const QRegularExpression re(QStringLiteral(R"(:([A-Za-z_]\w*))"));
    for (auto it = re.globalMatch(db::corpoProcedimentoSqlite(QStringLiteral("VOS_LISTAPRODUTOSTAVO"))); it.hasNext();)
        noTexto << it.next().captured(1).toUpper();
    EXPECT_EQ(noTexto, QSet<QString>(esperados.begin(), esperados.end()));
}

// ---- Large data. ----

TEST(BancoGrande, MilProdutosDeterministicos) {
    teste::PastaTemporaria pasta;
    // The bank made by the helper must equal the one made below with 1000 products and seed 1, and
    // differ from the one with seed 2.
    const QString a = teste::novoBancoGrande(pasta.caminho(), 1000);
    const QString outro = pasta.arquivo(QStringLiteral("semente-2.db"));
    const QString igual = pasta.arquivo(QStringLiteral("semente-1.db"));
    devdb::criarBancoSqlite(outro, {1000, 2});
    devdb::criarBancoSqlite(igual, {1000, 1});

    // One long string of code, name, bar code and stock per product, so two databases can be
    // compared with a single value. The inner ordering fixes the sequence. ifnull is needed
    // because joining with NULL gives NULL, and group_concat would then leave that product out.
    const QString resumo =
        "select group_concat(cdProduto || nmProduto || ifnull(cdFabricante, '-') || nrQtdContab, '|') "
        "from (select * from Produto order by cdProduto)";
    QString resumoA;
    {
        Banco b(a);
        EXPECT_EQ(b.contar("select count(*) from Produto"), 1000);
        EXPECT_EQ(b.contar("select count(distinct cdFabricante) from Produto where cdFabricante <> ''"),
                  b.contar("select count(*) from Produto where cdFabricante <> ''"));
        EXPECT_GT(b.contar("select count(*) from Produto where cdFabricante <> ''"), 800);
        const qint64 promocoes = b.contar("select count(*) from ItePromocao");
        // Strictly between 900 and 1000, so some products must lack a promotion row. Like the
        // bounds around it, this leaves the generator some room instead of fixing exact counts.
        EXPECT_GT(promocoes, 900);
        EXPECT_LT(promocoes, 1000);
        EXPECT_GT(b.contar("select count(*) from ItePromocao where dsPromocao = 'S'"), 10);
        const qint64 ativos = b.contar("select count(*) from Produto where dsAtivo = 'S'");
        EXPECT_GT(ativos, 850);
        EXPECT_LT(ativos, 950);
        // 40 is the width of nmProduto in the SQL Server script, so a longer name would not fit
        // there.
        EXPECT_EQ(b.contar("select count(*) from Produto where length(nmProduto) > 40"), 0);
        EXPECT_EQ(b.contar("select count(*) from Senha"), 5);
        EXPECT_EQ(b.contar("select count(*) from Configuracao"), 1);
        EXPECT_EQ(b.contar("select count(*) from Sequencial"), 1);
        resumoA = b.valor(resumo).toString();
    }
    EXPECT_EQ(Banco(igual).valor(resumo).toString(), resumoA);
    EXPECT_NE(Banco(outro).valor(resumo).toString(), resumoA);
}

// ---- The SQL Server script (checked as text: no server here). ----

TEST(ScriptSqlServer, CriaTabelasProcedimentoEDados) {
    const QString s = devdb::scriptSqlServer();
    for (const auto& [tabela, colunas] : tabelasEsperadas()) {
        EXPECT_TRUE(s.contains(QStringLiteral("CREATE TABLE [dbo].[%1] (").arg(tabela))) << tabela.toStdString();
        for (const QString& c : colunas)
            EXPECT_TRUE(s.contains(QStringLiteral("[%1] ").arg(c))) << tabela.toStdString() << "." << c.toStdString();
    }
    // Order and types are fixed for this table because rows are inserted into it without a column
    // list. The other tables are checked only by table and column name.
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral(
        R"(CREATE TABLE \[dbo\]\.\[ProgramasVostrel\] \(\s*\[cdSistema\] int NOT NULL,\s*\[nrVersao\] varchar\(\d+\) NULL,)"
        R"(\s*\[dsBinary\] varbinary\(max\) NULL,\s*\[Flag\] int NULL,)"))));

    const int ini = int(s.indexOf(QLatin1String("CREATE PROCEDURE [dbo].[VOS_ListaProdutosTAVO]")));
    ASSERT_GE(ini, 0);
    // Cuts out the procedure up to its GO separator, so parameters and column aliases are not
    // found by accident elsewhere in the script. The assertion before it guarantees a valid start.
    const QString proc = s.mid(ini, s.indexOf(QLatin1String("\nGO\n"), ini) - ini);
    // The space after the name keeps a longer parameter that merely begins the same way from
    // satisfying the check.
    for (const QString& p : db::parametrosProcedimento(QStringLiteral("VOS_ListaProdutosTAVO")))
        EXPECT_TRUE(proc.contains(QStringLiteral("@%1 ").arg(p))) << p.toStdString();
    for (const QString& c : colunasBusca) EXPECT_TRUE(proc.contains(QStringLiteral("AS [%1]").arg(c))) << c.toStdString();
    for (int op = 0; op <= 8; ++op) EXPECT_TRUE(proc.contains(QStringLiteral("@OP = %1 AND").arg(op))) << op;

    for (const char* t : {"Senha", "Permissao", "Produto", "ItePromocao", "Lancto", "IteLcto", "Configuracao", "Sequencial"})
        EXPECT_TRUE(s.contains(QStringLiteral("INSERT INTO [dbo].[%1] (").arg(t))) << t;
    EXPECT_TRUE(s.contains(QStringLiteral("N'Mercado Modelo Ltda'")));
    EXPECT_TRUE(s.contains(QStringLiteral("N'68:<'")));
}

// An accent-sensitive database for tests that need one: every text column
// states its collation, nothing else does, and the dev procedure compares
// descriptions without regard to accents all the same.
TEST(ScriptSqlServer, SensivelAAcentos) {
    devdb::OpcoesDados o;
    o.sensivelAcentos = true;
    const QString s = devdb::scriptSqlServer(o);
    const QString padrao = devdb::scriptSqlServer();
    EXPECT_FALSE(padrao.contains(QLatin1String("CI_AS")));
    EXPECT_TRUE(s.contains(QLatin1String("[nmProduto] varchar(40) COLLATE Latin1_General_CI_AS NULL")));
    EXPECT_TRUE(s.contains(QLatin1String("[dsAtivo] char(1) COLLATE Latin1_General_CI_AS NULL")));
    EXPECT_TRUE(s.contains(QLatin1String("[cdProduto] int NOT NULL")));
    EXPECT_FALSE(s.contains(QLatin1String("int COLLATE")));
    // Taking the clause out must give back the default script exactly, so the option may add
    // collations to columns and change nothing else. The comparisons with CI_AI inside the
    // procedure are not touched, since the removed text ends in CI_AS.
    EXPECT_EQ(QString(s).remove(QLatin1String(" COLLATE Latin1_General_CI_AS")), padrao);
    // The procedure states its own accent-insensitive collation in both scripts, so the search
    // does not depend on the column's: the first form is the "begins with" search, the second
    // "contains".
    for (const QString& script : {s, padrao}) {
        EXPECT_TRUE(script.contains(QLatin1String("P.nmProduto COLLATE Latin1_General_CI_AI LIKE @TEXTO + '%'")));
        EXPECT_TRUE(script.contains(QLatin1String("P.nmProduto COLLATE Latin1_General_CI_AI LIKE '%' + @TEXTO + '%'")));
    }
}

TEST(ScriptSqlServer, InsercoesRespeitamOLimiteDeLinhas) {
    // 1200 products exceed the limit of one statement, so the script has to split them over at
    // least two.
    const QString s = devdb::scriptSqlServer({1200, 1});
    int produtos = 0;
    for (const QString& instrucao : s.split(QStringLiteral("\nGO\n"))) {
        if (!instrucao.startsWith(QLatin1String("INSERT INTO [dbo].[Produto]"))) continue;
        // Each row of values starts on a new line with "(". The column list opens on the INSERT
        // line after a space and is therefore not counted.
        const int linhas = int(instrucao.count(QLatin1String("\n(")));
        EXPECT_LE(linhas, 1000);  // SQL Server's limit for one VALUES list
        produtos += linhas;
    }
    // The sum over all statements shows that splitting neither loses nor repeats a row at the
    // boundaries.
    EXPECT_EQ(produtos, 1200);
}

}  // namespace
