/*
 * Probes an open database with small queries and turns each outcome into a graded line of text.
 * verificarBanco hands one item vector to six probes in turn; each appends its findings, and a
 * query error becomes an item, so the later probes still run. The expected tables, columns and
 * indexes come from db::esquema(), and what the program writes comes from escritas(). The same
 * statement texts are also listed by comandosVerificacaoSqlServer without a connection. Only items
 * graded Falha count against the database; an Aviso is printed but leaves the result at 0.
 */
#include "verificacaobanco.h"

#include <QSet>
#include <algorithm>
#include <exception>

#include "app/conexaoconfig.h"
#include "app/datamodulo.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/dialeto.h"
#include "db/erro.h"
#include "db/esquema.h"
#include "db/procedimento.h"
#include "db/transacao.h"
#include "search/frmbuscaproduto.h"

namespace brelmok::app {

namespace {

using S = ItemVerificacao::Situacao;

// What the program writes, table by table: inserts of whole rows, and the
// columns its updates set.
struct Escrita {
    // Looked up in db::esquema() without regard to case; an entry whose table is not there is
    // passed over by both users of this list and adds no item.
    const char* tabela;
    // True gives an INSERT naming every column the schema lists for the table.
    bool insere;
    // Empty means no UPDATE is tried on the table.
    QStringList atualiza;
};
// Built on the first call and kept for the rest of the run, so the reference stays valid. A table
// or column that the program starts to write must be added here, or its write permission goes
// unchecked.
const std::vector<Escrita>& escritas() {
    static const std::vector<Escrita> v = {
        {"Produto", false,
         {"nrQtdContab", "nrQtdReal", "vlCompra", "vlPreco", "vlAtacado", "dsReferencia", "cdFabricante"}},
        {"Sequencial", false, {"nrPedidos"}},
        {"Lancto", true, {}},
        {"IteLcto", true, {}},
        {"LogEventos", true, {}},
        {"Permissao", true, {"dsSenha"}},
        {"Senha", false, {"dsSenha"}},
        {"ItePromocao", false, {"dsPromocao", "dtInicio", "dtFim", "vlPreco", "vlAtacado"}},
        {"ProgramasVostrel", true, {"nrVersao", "dsBinary"}},
        {"VendasPerdidas", true, {}},
    };
    return v;
}

// The statements only SQL Server is sent.
const QString kVersao = QStringLiteral("SELECT @@VERSION");
const QString kIdioma = QStringLiteral("SELECT @@LANGUAGE");
const QString kColacao = QString::fromLatin1(db::kColacaoDescricoes);
// key_ordinal = 1 keeps the leading key column of each index; columns that are merely included
// have ordinal 0 and drop out. The alias must stay "coluna", as in the SQLite text, because
// indexadas reads both answers by that name.
const QString kIndicesSqlServer = QStringLiteral(
    "SELECT COL_NAME(ic.object_id, ic.column_id) AS coluna FROM sys.indexes i "
    "JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
    "WHERE i.object_id = OBJECT_ID(:TABELA) AND ic.key_ordinal = 1");
const QString kIndicesSqlite = QStringLiteral(
    "SELECT ii.name AS coluna FROM pragma_index_list(:TABELA) il, pragma_index_info(il.name) ii WHERE ii.seqno = 0");

// Null when no name matches. The pointer goes into the schema's own list, so the caller must not
// delete it.
const db::Tabela* tabela(const QString& nome) {
    for (const db::Tabela& t : db::esquema())
        if (t.nome.compare(nome, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// A database error carries its own message, which is preferred; the pointer form of the cast gives
// null for other exceptions, whose what() is read as UTF-8.
QString erroDe(const std::exception& e) {
    if (const auto* b = dynamic_cast<const db::ErroBanco*>(&e)) return b->mensagem();
    return QString::fromUtf8(e.what());
}

// One text of a one-row, one-column answer.
QString valor(db::Conexao& c, const QString& sql) {
    db::Consulta q(c);
    q.setSql(sql);
    q.abrir();
    // An answer without rows gives an empty text, not an error.
    return q.vazia() ? QString() : q.campo(0).texto();
}

// Informative only: a failure here is an Aviso, since not knowing the version does not stop the
// program from working.
void servidor(db::Conexao& c, std::vector<ItemVerificacao>& v) {
    try {
        if (c.dialeto().ehSqlite()) {
            v.push_back({S::Ok, QStringLiteral("Banco de dados SQLite %1.").arg(valor(c, QStringLiteral("SELECT sqlite_version()")))});
            return;
        }
        // The version text of SQL Server runs over several lines; the first is kept and its runs
        // of white space collapsed, so the item stays on one line.
        const QString versao = valor(c, kVersao).section(QLatin1Char('\n'), 0, 0).simplified();
        const QString idioma = valor(c, kIdioma);
        // Both values go into one arg call, which replaces in a single pass: a "%2" inside the
        // version text would not be taken for a placeholder.
        v.push_back({S::Ok, QStringLiteral("Servidor: %1; idioma: %2.").arg(versao, idioma)});
    } catch (const std::exception& e) {
        v.push_back({S::Aviso, QStringLiteral("Não foi possível ler a versão do servidor: %1").arg(erroDe(e))});
    }
}

// The try sits inside the loop, so a table that cannot be read costs one Falha and the next tables
// are still checked.
void tabelas(db::Conexao& c, std::vector<ItemVerificacao>& v) {
    const bool sqlite = c.dialeto().ehSqlite();
    for (const db::Tabela& t : db::esquema()) {
        std::vector<db::ColunaEncontrada> achadas;
        try {
            achadas = db::colunasDaTabela(c, t.nome);
        } catch (const std::exception& e) {
            v.push_back({S::Falha, QStringLiteral("Tabela %1: não pode ser lida: %2").arg(t.nome, erroDe(e))});
            continue;
        }
        QStringList faltam, tipos;
        for (const db::Coluna& col : t.colunas) {
            // Goes from the expected columns to the found ones, so extra columns in the database
            // are ignored and the order does not matter.
            const auto a = std::find_if(achadas.begin(), achadas.end(), [&](const db::ColunaEncontrada& x) {
                return x.nome.compare(col.nome, Qt::CaseInsensitive) == 0;
            });
            if (a == achadas.end())
                faltam << col.nome;
            else if (!db::tipoCompativel(col.tipo, a->tipo, sqlite))
                tipos << QStringLiteral("%1 (o programa guarda %2)").arg(col.nome, db::nomeTipo(col.tipo));
        }
        // Missing columns and wrong types are separate items: a table lacking two columns and
        // having one of the wrong type adds 2 to the failure count, not 3.
        if (!faltam.isEmpty())
            v.push_back({S::Falha, (faltam.size() == 1 ? QStringLiteral("Tabela %1: falta a coluna %2.")
                                                       : QStringLiteral("Tabela %1: faltam as colunas %2."))
                                       .arg(t.nome, faltam.join(QStringLiteral(", ")))});
        if (!tipos.isEmpty())
            v.push_back({S::Falha, QStringLiteral("Tabela %1: colunas de tipo incompatível: %2.")
                                       .arg(t.nome, tipos.join(QStringLiteral(", ")))});
        if (faltam.isEmpty() && tipos.isEmpty())
            v.push_back({S::Ok, (t.colunas.size() == 1 ? QStringLiteral("Tabela %1: %2 coluna conferida.")
                                                       : QStringLiteral("Tabela %1: %2 colunas conferidas."))
                                    .arg(t.nome)
                                    .arg(t.colunas.size())});
    }
}

void procedimento(db::Conexao& c, std::vector<ItemVerificacao>& v) {
    const QString nome = QStringLiteral("VOS_ListaProdutosTAVO");
    try {
        // A search by a code no product has: the answer's columns, no rows.
        db::Procedimento p(c, nome + QStringLiteral(";1"));
        adjust::parametrosPesquisaSimples(p, 0, QStringLiteral("-1"));
        p.abrir();
        QSet<QString> colunas;
        // Names are kept in lower case in a set, so the procedure may answer in another order or
        // case, or with further columns, and still pass.
        for (int i = 0; i < p.resultado().numeroColunas(); ++i) colunas.insert(p.resultado().nomeColuna(i).toLower());
        QStringList faltam;
        for (const QString& esperada : adjust::colunasResultadoBusca())
            if (!colunas.contains(esperada.toLower())) faltam << esperada;
        p.fechar();
        if (faltam.isEmpty())
            v.push_back({S::Ok, QStringLiteral("Procedimento %1: responde com as colunas da pesquisa de produtos.").arg(nome)});
        else
            v.push_back({S::Falha, QStringLiteral("Procedimento %1: a resposta não tem as colunas %2.")
                                       .arg(nome, faltam.join(QStringLiteral(", ")))});
    } catch (const std::exception& e) {
        v.push_back({S::Falha, QStringLiteral("Procedimento %1: não pode ser executado: %2").arg(nome, erroDe(e))});
    }
}

// The statements that write what the program writes in a table, on no row;
// 'quais' gets what each one does.
QStringList comandosEscrita(const Escrita& e, const db::Tabela& tb, QStringList* quais) {
    QStringList colunas;
    for (const db::Coluna& col : tb.colunas) colunas << col.nome;
    QStringList comandos;
    if (e.insere) {
        // For a table T with columns a and b this gives "INSERT INTO T (a,b) SELECT a,b FROM T
        // WHERE 1 = 0". The false condition selects no row, so none is inserted.
        comandos << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE 1 = 0").arg(tb.nome, colunas.join(QLatin1Char(',')));
        if (quais) *quais << QStringLiteral("incluir");
    }
    if (!e.atualiza.isEmpty()) {
        QStringList sets;
        // Each column is set to itself, which needs no value of the right type: for dsSenha,
        // "dsSenha = dsSenha".
        for (const QString& col : e.atualiza) sets << QStringLiteral("%1 = %1").arg(col);
        comandos << QStringLiteral("UPDATE %1 SET %2 WHERE 1 = 0").arg(tb.nome, sets.join(QStringLiteral(", ")));
        // Appended in step with 'comandos': escrita uses the same index in both lists to name the
        // statement that failed.
        if (quais) *quais << QStringLiteral("alterar");
    }
    return comandos;
}

// Each writing statement on no row, in a transaction that is rolled back:
// the server still checks the right to run it.
void escrita(db::Conexao& c, std::vector<ItemVerificacao>& v) {
    try {
        // One transaction encloses the statements of all tables. No commit is called on it, and it
        // must outlive the loop.
        db::Transacao t(c);
        for (const Escrita& e : escritas()) {
            const db::Tabela* tb = tabela(QString::fromLatin1(e.tabela));
            if (!tb) continue;
            QStringList quais;
            const QStringList comandos = comandosEscrita(e, *tb, &quais);
            QStringList negadas;
            for (int i = 0; i < comandos.size(); ++i) {
                // Caught per statement, so a refused INSERT does not hide the outcome of the
                // UPDATE. If Permissao refuses both, its single Falha lists "incluir (...)" and
                // "alterar (...)".
                try {
                    db::Consulta q(c);
                    q.setSql(comandos[i]);
                    q.executar();
                } catch (const std::exception& ex) {
                    negadas << QStringLiteral("%1 (%2)").arg(quais[i], erroDe(ex));
                }
            }
            if (negadas.isEmpty())
                v.push_back({S::Ok, QStringLiteral("Gravação em %1: permitida (%2).").arg(tb->nome, quais.join(QStringLiteral(", ")))});
            else
                v.push_back({S::Falha, QStringLiteral("Gravação em %1: negada: %2.").arg(tb->nome, negadas.join(QStringLiteral("; ")))});
        }
        // Nothing changed; rolled back all the same.
    } catch (const std::exception& e) {
        // Errors of single statements are caught inside the loop; what arrives here comes from
        // outside them, such as opening the transaction.
        v.push_back({S::Falha, QStringLiteral("Não foi possível abrir uma transação: %1").arg(erroDe(e))});
    }
}

// Grades at worst as Aviso: a comparison that tells accents apart changes what a search finds but
// does not count as a failure. SQLite is judged by the connection's semAcento(), SQL Server by the
// name of the collation it reports.
void colacao(db::Conexao& c, std::vector<ItemVerificacao>& v) {
    try {
        if (c.dialeto().ehSqlite()) {
            if (c.semAcento())
                v.push_back({S::Ok, QStringLiteral("Descrições dos produtos: comparadas sem distinção de maiúsculas e acentos.")});
            else
                v.push_back({S::Aviso, QStringLiteral("Descrições dos produtos: comparadas sem distinção de maiúsculas, mas "
                                                      "com distinção de acentos (\"agua\" não encontra \"ÁGUA\").")});
            return;
        }
        const QString nome = valor(c, kColacao);
        if (db::colacaoIgnoraAcentos(nome))
            v.push_back({S::Ok, QStringLiteral("Descrições dos produtos (%1): comparadas sem distinção de maiúsculas e acentos.")
                                    .arg(nome)});
        else
            v.push_back({S::Aviso, QStringLiteral("Descrições dos produtos (%1): o banco distingue maiúsculas ou acentos; o "
                                                  "programa compara e ordena os nomes com %2. O procedimento "
                                                  "VOS_ListaProdutosTAVO deve fazer o mesmo na pesquisa por descrição.")
                                       .arg(nome, db::kColacaoSqlServerSemAcento)});
    } catch (const std::exception& e) {
        v.push_back({S::Aviso, QStringLiteral("Não foi possível ler a colação das descrições: %1").arg(erroDe(e))});
    }
}

// The first column of every index of a table.
QSet<QString> indexadas(db::Conexao& c, const QString& tabela) {
    db::Consulta q(c);
    q.setSql(c.dialeto().ehSqlite() ? kIndicesSqlite : kIndicesSqlServer);
    // The table name travels as a parameter in both dialects, never joined into the SQL text.
    q.parametro(QStringLiteral("TABELA")).setTexto(tabela);
    q.abrir();
    QSet<QString> r;
    // Lower case here must match the lower case used for the lookup in indices().
    for (; !q.eof(); q.proximo()) r.insert(q.campo(QStringLiteral("coluna")).texto().toLower());
    return r;
}

// Compares leading columns only: where the schema wants an index on (a, b), any index starting
// with a satisfies it, while one on (b, a) does not. A gap is an Aviso, because lookups still
// work, only slower.
void indices(db::Conexao& c, std::vector<ItemVerificacao>& v) {
    for (const db::Tabela& t : db::esquema()) {
        if (t.indices.empty()) continue;
        try {
            const QSet<QString> temos = indexadas(c, t.nome);
            QStringList faltam;
            for (const db::Indice& i : t.indices)
                if (!temos.contains(i.colunas.first().toLower())) faltam << i.colunas.first();
            if (faltam.isEmpty())
                v.push_back({S::Ok, QStringLiteral("Índices de %1: presentes.").arg(t.nome)});
            else
                v.push_back({S::Aviso, QStringLiteral("Índices de %1: nenhum começa por %2; as buscas por essas colunas "
                                                      "percorrerão a tabela inteira.")
                                           .arg(t.nome, faltam.join(QStringLiteral(", ")))});
        } catch (const std::exception& e) {
            v.push_back({S::Aviso, QStringLiteral("Índices de %1: não foi possível lê-los: %2").arg(t.nome, erroDe(e))});
        }
    }
}

}  // namespace

// Needs no connection. The write statements come from the same comandosEscrita that escrita runs,
// so a change there shows up here too; the SELECT for each table is built only here.
QStringList comandosVerificacaoSqlServer() {
    QStringList r{kVersao, kIdioma, kColacao, kIndicesSqlServer};
    for (const db::Tabela& t : db::esquema()) r << QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.nome);
    for (const Escrita& e : escritas())
        if (const db::Tabela* tb = tabela(QString::fromLatin1(e.tabela))) r << comandosEscrita(e, *tb, nullptr);
    return r;
}

// Avisos are not counted, so podeTrabalhar() stays true with any number of them.
int Verificacao::falhas() const {
    return int(std::count_if(itens.begin(), itens.end(), [](const ItemVerificacao& i) { return i.situacao == S::Falha; }));
}

QString Verificacao::texto() const {
    QStringList l;
    for (const ItemVerificacao& i : itens) {
        const char* marca = i.situacao == S::Ok ? "[ok]" : i.situacao == S::Aviso ? "[aviso]" : "[falha]";
        l << QString::fromLatin1(marca) + QLatin1Char(' ') + i.texto;
    }
    // The conclusion depends on failures alone: three avisos and one falha end in "1 falha", and a
    // list without failures, even an empty one, ends in the favourable sentence.
    const int n = falhas();
    l << (n == 0 ? QStringLiteral("O programa pode trabalhar neste banco de dados.")
                 : QStringLiteral("O programa não pode trabalhar neste banco de dados: %1.")
                       .arg(n == 1 ? QStringLiteral("1 falha") : QStringLiteral("%1 falhas").arg(n)));
    return l.join(QLatin1Char('\n'));
}

int verificarBancoDaEstacao(const QString& pastaPrograma, QString& saida) {
    // Declared outside the try because the handler still needs it, to pass the error text through
    // limparSegredos before it reaches 'saida'.
    db::Conexao conexao(TDModulo::opcoesEstacao(pastaPrograma));
    try {
        conexao.setStringConexao(lerStringConexao(pastaPrograma));
        conexao.abrir();
    } catch (const std::exception& e) {
        // Written by hand in the layout of Verificacao::texto(), a marked line and then the
        // conclusion, so that a failed connection reads like any other result.
        saida = QStringLiteral("[falha] Não foi possível conectar ao banco de dados: %1\n"
                               "O programa não pode trabalhar neste banco de dados: 1 falha.")
                    .arg(conexao.limparSegredos(erroDe(e)));
        return 1;
    }
    const Verificacao v = verificarBanco(conexao);
    saida = v.texto();
    return v.podeTrabalhar() ? 0 : 1;
}

// The order of the calls is the order of the lines in the report.
Verificacao verificarBanco(db::Conexao& conexao) {
    Verificacao r;
    servidor(conexao, r.itens);
    tabelas(conexao, r.itens);
    procedimento(conexao, r.itens);
    escrita(conexao, r.itens);
    colacao(conexao, r.itens);
    indices(conexao, r.itens);
    return r;
}

}  // namespace brelmok::app
