// The database layer over both embedded paths: Qt's SQLite driver and the
// generic ODBC backend with the SQLite ODBC driver, one table of cases each.
#include "db/conexao.h"
#include "db/semacento.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/procedimento.h"
#include "db/stringconexao.h"
#include "db/transacao.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brelmok::db;

// Texts in the failures as text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Many expected values below depend on these rows. Two products are called Arroz (1 and 4),
// product 3 has no manufacturer code, product 4 has one with leading zeros, only product 2 is
// inactive, and the counter starts at 41. A change here means going through the cases again.
const char* kEsquema[] = {
    "CREATE TABLE Produto (cdProduto INTEGER PRIMARY KEY, nmProduto TEXT COLLATE NOCASE, "
    "nrQtdContab REAL, nrQtdReal REAL, vlPreco REAL, cdFabricante TEXT COLLATE NOCASE, dsAtivo TEXT COLLATE NOCASE, "
    "dtCadastro TEXT, foto BLOB)",
    "INSERT INTO Produto VALUES (1,'Arroz',10,10,5.9,'7891000100103','S','2024-03-05',NULL)",
    "INSERT INTO Produto VALUES (2,'Feijão',15,14,8.5,'7891000200206','N','2024-03-04',NULL)",
    "INSERT INTO Produto VALUES (3,'Açúcar',0,0,4.25,NULL,'S','2024-03-06',NULL)",
    "INSERT INTO Produto VALUES (4,'Arroz',1,1,6,'0001','S','2024-02-28',NULL)",
    "CREATE TABLE Sequencial (nrPedidos INTEGER)",
    "INSERT INTO Sequencial VALUES (41)",
};

// The parameter of the suite: the same cases run once over each path to an SQLite file.
enum class Via { QtSqlite, OdbcSqlite };

// GoogleTest puts this at the end of each test's name, so the values must be unique and made of
// letters, digits or underscores.
std::string nomeVia(const testing::TestParamInfo<Via>& i) { return i.param == Via::QtSqlite ? "QtSqlite" : "OdbcSqlite"; }

// The two paths name the file by different keys, Data Source for the embedded driver and Database
// for the ODBC one.
QString stringPara(Via via, const QString& arquivo) {
    return via == Via::QtSqlite ? QStringLiteral("Provider=SQLite;Data Source=%1").arg(arquivo)
                                : QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=%1").arg(arquivo);
}

// Members are destroyed in reverse order, so the connection goes before the temporary folder that
// holds its file. Declaring c ahead of dir would remove the folder under an open connection.
class BancoDb : public testing::TestWithParam<Via> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        arquivo = dir.filePath(QStringLiteral("t.db"));
        {
            // An empty file is a valid empty SQLite database. It has to be there first because
            // opening a connection does not create a missing one, and the inner scope closes it
            // before the connection opens it.
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        c.setStringConexao(stringPara(GetParam(), arquivo));
        c.abrir();
        Consulta q(c);
        // The texts run one by one through a single query object, tables ahead of the rows that go
        // into them. A failure throws and ends the set-up.
        for (const char* s : kEsquema) {
            q.setSql(QString::fromUtf8(s));
            q.executar();
        }
    }
    QTemporaryDir dir;
    QString arquivo;
    Conexao c;
};

TEST_P(BancoDb, ParametrosPorNomeSemCaixaERepetidos) {
    Consulta q(c);
    // :QTD and :qtd are one parameter, listed once under its first spelling, so a single value
    // fills both places.
    q.setSql(QStringLiteral("select cdProduto from produto where nrqtdcontab >= :QTD and nrQtdReal >= :qtd and nmProduto = :Nome order by cdProduto"));
    EXPECT_EQ(q.nomesParametros(), QStringList({QStringLiteral("QTD"), QStringLiteral("Nome")}));
    // The comma is the decimal separator, so this is 1 and not one thousand. Products 1 (10 and
    // 10) and 4 (1 and 1) pass the limit; with 1000 no row would.
    q.parametro(QStringLiteral("qtd")).setNumeroTela(QStringLiteral("1,000"));
    q.parametro(QStringLiteral("NOME")).setTexto(QStringLiteral("ARROZ"));  // NOCASE text, as the server compares
    q.abrir();
    ASSERT_EQ(q.quantidade(), 2);
    EXPECT_EQ(q.campo(QStringLiteral("CDPRODUTO")).inteiro(), 1);
    q.proximo();
    EXPECT_EQ(q.campo(QStringLiteral("cdproduto")).inteiro(), 4);
    q.proximo();
    EXPECT_TRUE(q.eof());
    // Past the last row there is no current record, and reading a field is an error rather than an
    // empty value.
    EXPECT_THROW(q.campo(QStringLiteral("cdProduto")), ErroBanco);
}

TEST_P(BancoDb, ErrosDeParametro) {
    Consulta q(c);
    // The colon names inside the quoted text and after the comment marks are not parameters; only
    // :CD is. Were they taken for parameters, the query could not open with CD alone filled in.
    q.setSql(QStringLiteral("select * from Produto where cdProduto = :CD and nmProduto = ':NAO_E_PARAM' -- :NEM_ESTE"));
    EXPECT_EQ(q.nomesParametros(), QStringList({QStringLiteral("CD")}));
    EXPECT_THROW(q.parametro(QStringLiteral("OUTRO")), ErroBanco);  // a name the text lacks
    EXPECT_THROW(q.abrir(), ErroBanco);                              // CD has no value
    q.parametro(QStringLiteral("cd")).setInteiro(1);
    EXPECT_NO_THROW(q.abrir());
    // Product 1 exists, but its name is not the literal text ':NAO_E_PARAM'. An empty result is
    // not an error.
    EXPECT_EQ(q.quantidade(), 0);
}

TEST_P(BancoDb, ConversaoDeTextoDeTelaEValoresTipados) {
    Consulta ins(c);
    ins.setSql(QStringLiteral("insert into Produto (cdProduto, nmProduto, nrQtdContab, vlPreco, dtCadastro, foto, dsAtivo) "
                              "values (:CD, :NM, :QTD, :PRECO, :DT, :FOTO, :ATIVO)"));
    ins.parametro(QStringLiteral("CD")).setNumeroTela(QStringLiteral("10"));
    ins.parametro(QStringLiteral("NM")).setTexto(QStringLiteral("Pão de Queijo 'mineiro'"));
    ins.parametro(QStringLiteral("QTD")).setNumeroTela(QStringLiteral("1,500"));
    ins.parametro(QStringLiteral("PRECO")).setReal(12.34);
    ins.parametro(QStringLiteral("DT")).setDataTela(QStringLiteral("05/03/2024"));
    // The explicit length is needed because the data starts with a zero byte; without it
    // QByteArray would stop there and hold nothing.
    ins.parametro(QStringLiteral("FOTO")).setBytes(QByteArray("\x00\x01\xff", 3));
    ins.parametro(QStringLiteral("ATIVO")).setNulo();
    EXPECT_EQ(ins.executar(), 1);

    Consulta q(c);
    q.setSql(QStringLiteral("select * from Produto where cdProduto = 10"));
    q.abrir();
    ASSERT_EQ(q.quantidade(), 1);
    EXPECT_EQ(q.campo(QStringLiteral("nmProduto")).texto(), QStringLiteral("Pão de Queijo 'mineiro'"));
    // "1,500" was typed with a decimal comma, so the stored number is one and a half.
    EXPECT_DOUBLE_EQ(q.campo(QStringLiteral("nrQtdContab")).real(), 1.5);  // not one thousand five hundred
    EXPECT_DOUBLE_EQ(q.campo(QStringLiteral("vlPreco")).real(), 12.34);
    EXPECT_EQ(q.campo(QStringLiteral("dtCadastro")).data(), QDate(2024, 3, 5));  // the fifth of March
    EXPECT_EQ(q.campo(QStringLiteral("foto")).bytes(), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(q.campo(QStringLiteral("dsAtivo")).nulo());
    // A null field reads as empty text, and QString compares null and empty as equal. Only nulo()
    // tells a null from an empty text.
    EXPECT_EQ(q.campo(QStringLiteral("dsAtivo")).texto(), QString());

    // A day range sent as text, the end of the day with its time.
    Consulta p(c);
    // Three rows fall in the range: products 1 and 10 on the 5th and product 3 on the 6th. Product
    // 2, on the 4th, and product 4, in February, stay out. The upper limit carries a time so that
    // the whole last day counts.
    p.setSql(QStringLiteral("select count(*) as n from Produto where dtCadastro between :DTE1 and :DTE2"));
    p.parametro(QStringLiteral("DTE1")).setDataTela(QStringLiteral("05/03/2024"));
    p.parametro(QStringLiteral("DTE2")).setDataTela(QStringLiteral("06/03/2024 23:59:59"));
    p.abrir();
    EXPECT_EQ(p.campo(QStringLiteral("n")).inteiro(), 3);
}

TEST_P(BancoDb, TextoDeTelaInvalidoDaErroClaro) {
    Consulta q(c);
    q.setSql(QStringLiteral("select :X"));
    // The statement is never run, so the error has to come from the setter itself, at the moment
    // the text is converted. Two commas or a space between digits make the text invalid; it is not
    // read up to the bad character.
    for (const char* t : {"", "abc", "1,2,3", "1 5"})
        EXPECT_THROW(q.parametro(QStringLiteral("X")).setNumeroTela(QString::fromUtf8(t)), ErroBanco) << t;
    // Refused are a day the month lacks, the ISO order, a date without its year and an empty text.
    // A setter that guessed would send a wrong date to the database.
    for (const char* t : {"31/02/2024", "2024-03-05", "5/3", ""})
        EXPECT_THROW(q.parametro(QStringLiteral("X")).setDataTela(QString::fromUtf8(t)), ErroBanco) << t;
}

TEST_P(BancoDb, LocalizarEFiltrar) {
    Consulta q(c);
    // The explicit order matters: positions are checked below, and product 3 is expected at
    // position 2, counted from zero.
    q.setSql(QStringLiteral("select cdProduto, nmProduto, cdFabricante, dsAtivo from Produto order by cdProduto"));
    q.abrir();
    EXPECT_EQ(q.quantidade(), 4);
    // Screen text against an integer column: a whole number however written.
    const struct { const char* texto; bool acha; } codigos[] = {
        {"3", true}, {"0003", true}, {"3,0", true}, {"0000000000000000003", true},  // 19 digits
        {"3,5", false}, {"x", false}, {"", false}, {"3x", false}, {"33", false},
    };
    for (const auto& k : codigos) {
        // Going back to the first row before each search makes the position afterwards meaningful:
        // 2 when the text matches, still 0 when it does not, since a failed search leaves the
        // cursor where it was.
        q.primeiro();
        EXPECT_EQ(q.localizar(QStringLiteral("cdProduto"), QString::fromUtf8(k.texto)), k.acha) << k.texto;
        EXPECT_EQ(q.posicao(), k.acha ? 2 : 0) << k.texto;
    }
    EXPECT_TRUE(q.localizar(QStringLiteral("cdProduto"), QStringLiteral("3")));
    EXPECT_EQ(q.campo(QStringLiteral("nmProduto")).texto(), QStringLiteral("Açúcar"));
    // The value may also be a number, and the column name ignores case here as it does in campo().
    EXPECT_TRUE(q.localizar(QStringLiteral("CDPRODUTO"), 2));
    EXPECT_EQ(q.campo(QStringLiteral("nmProduto")).texto(), QStringLiteral("Feijão"));
    // In a text column the comparison is of text, so "0001" finds product 4 and "1" finds nothing,
    // unlike "0003" against the integer column above.
    EXPECT_TRUE(q.localizar(QStringLiteral("cdFabricante"), QStringLiteral("0001")));  // text keeps its zeros
    EXPECT_EQ(q.campo(QStringLiteral("cdProduto")).inteiro(), 4);
    EXPECT_FALSE(q.localizar(QStringLiteral("cdFabricante"), QStringLiteral("1")));
    EXPECT_TRUE(q.localizar(QStringLiteral("nmProduto"), QStringLiteral("Arroz")));  // the first row with the name wins
    EXPECT_EQ(q.campo(QStringLiteral("cdProduto")).inteiro(), 1);
    EXPECT_FALSE(q.localizar(QStringLiteral("cdProduto"), QStringLiteral("x")));
    // A column that does not exist is an error, not a search without result; a misspelt name would
    // otherwise look like missing data.
    EXPECT_THROW(q.localizar(QStringLiteral("naoExiste"), 1), ErroBanco);

    // Products 1, 3 and 4 are active, hence three rows. The filter narrows the rows already
    // fetched, so counting and searching see only what is left, without another call to abrir().
    q.setFiltro(QStringLiteral("dsAtivo = 'S'"));
    EXPECT_EQ(q.quantidade(), 3);
    EXPECT_FALSE(q.localizar(QStringLiteral("cdProduto"), 2));  // filtered out
    // Taking product 1 out as well leaves 3 and 4. The condition may join comparisons with "and".
    q.setFiltro(QStringLiteral("dsAtivo = 'S' and cdProduto <> 1"));
    EXPECT_EQ(q.quantidade(), 2);
    // A null text removes the filter and brings all four rows back.
    q.setFiltro(QString());
    EXPECT_EQ(q.quantidade(), 4);
    // The filter knows a small set of conditions; one outside it throws instead of being ignored,
    // which would show rows the caller meant to hide.
    EXPECT_THROW(q.setFiltro(QStringLiteral("dsAtivo like 'S%'")), ErroBanco);
}

TEST_P(BancoDb, NomesDeColunaSemCaixaEntreConsultas) {
    Consulta q(c);
    q.setSql(QStringLiteral("select nmProduto, cdProduto, cdFabricante, dsAtivo from Produto where cdProduto = 2"));
    q.abrir();
    // More spellings than the recent names kept, twice over.
    const struct { const char* nome; const char* texto; } campos[] = {
        {"cdProduto", "2"}, {"CDPRODUTO", "2"}, {"nmproduto", "Feijão"},
        {"cdFabricante", "7891000200206"}, {"DsAtivo", "N"}, {"cdproduto", "2"},
    };
    // The second round looks up names that others have been looked up after, so a name that was
    // remembered and then displaced must still lead to its own column.
    for (int volta = 0; volta < 2; ++volta)
        for (const auto& k : campos) EXPECT_EQ(q.campo(QString::fromUtf8(k.nome)).texto(), QString::fromUtf8(k.texto)) << k.nome;
    EXPECT_EQ(q.campo(QStringLiteral("cdProduto")).inteiro(), 2);
    // The same names on a statement with the columns in another order.
    q.setSql(QStringLiteral("select cdProduto, dsAtivo, nmProduto from Produto where cdProduto = 2"));
    // The product code moves from the second column to the first and the name from the first to
    // the third. A position remembered from the earlier statement would return the wrong field, so
    // the new statement has to start afresh.
    q.abrir();
    EXPECT_EQ(q.campo(QStringLiteral("cdProduto")).inteiro(), 2);
    EXPECT_EQ(q.campo(QStringLiteral("nmproduto")).texto(), QStringLiteral("Feijão"));
    // This column was in the first statement but is not in the second, so a remembered name must
    // not find it.
    EXPECT_THROW(q.campo(QStringLiteral("cdFabricante")), ErroBanco);
}

TEST_P(BancoDb, TransacaoGuardaDesfazSemConfirmar) {
    // A new query on the same connection for every reading, so it also sees a change not yet
    // committed.
    auto contador = [&] {
        Consulta q(c);
        q.setSql(QStringLiteral("select nrPedidos from Sequencial"));
        q.abrir();
        return q.campo(QStringLiteral("NRPEDIDOS")).inteiro();
    };
    Consulta up(c);
    up.setSql(QStringLiteral("update Sequencial set nrPedidos = nrPedidos + 1"));
    {
        // Leaving the block without confirmar() undoes the update: the counter reads 42 inside and
        // 41 again afterwards.
        Transacao t(c);
        up.executar();
        EXPECT_EQ(contador(), 42);
    }
    EXPECT_EQ(contador(), 41);
    EXPECT_FALSE(c.emTransacao());
    {
        // The same update, now confirmed, stays when the guard goes out of scope.
        Transacao t(c);
        up.executar();
        t.confirmar();
    }
    EXPECT_EQ(contador(), 42);
    try {
        // The exception destroys the guard before the catch block is entered, so the rollback has
        // been done by then. The increment to 43 is lost and the counter stays at 42.
        Transacao t(c);
        up.executar();
        Consulta ruim(c);
        ruim.setSql(QStringLiteral("update TabelaQueNaoExiste set x = 1"));
        ruim.executar();
        t.confirmar();
        FAIL() << "the statement should fail";
    } catch (const ErroBanco& e) {
        EXPECT_FALSE(e.textoServidor().isEmpty());
    }
    EXPECT_EQ(contador(), 42);
}

// The engine may end a transaction on its own (a trigger's RAISE(ROLLBACK),
// as SQL Server does after some errors): nothing of it stays, the rollback
// that follows is no error, the first error is the one reported, and the
// connection is back to committing each statement.
TEST_P(BancoDb, TransacaoQueOServidorEncerrou) {
    // The trigger fires only for product 4, so the other updates of this test are left alone. Its
    // body has a semicolon inside, and the whole text must still go out as one statement.
    Consulta q(c);
    q.setSql(QStringLiteral("CREATE TRIGGER encerra BEFORE UPDATE ON Produto WHEN NEW.cdProduto = 4 "
                            "BEGIN SELECT RAISE(ROLLBACK, 'encerrada pelo servidor'); END"));
    q.executar();
    // Takes the connection as an argument so that the same reading can be done from a second one,
    // which sees only what was committed.
    auto valor = [&](Conexao& cx, const char* sql) {
        Consulta l(cx);
        l.setSql(QString::fromUtf8(sql));
        l.abrir();
        return l.campo(0).texto();
    };
    QString primeiro;
    try {
        Transacao t(c);
        // Right after the guard starts, the server side has a transaction too. The two answers,
        // emTransacao() and transacaoNoServidor(), are followed separately because the engine can
        // end its own.
        EXPECT_TRUE(c.transacaoNoServidor());
        Consulta up(c);
        up.setSql(QStringLiteral("update Sequencial set nrPedidos = nrPedidos + 1"));
        up.executar();
        // This update sets off the trigger, and the engine rolls everything back, the counter's
        // increment included. The guard is then left with nothing to undo.
        up.setSql(QStringLiteral("update Produto set nrQtdReal = 9 where cdProduto = 4"));
        up.executar();
        t.confirmar();
        // ADD_FAILURE records the failure and goes on, where FAIL would return from the test at
        // once.
        ADD_FAILURE() << "the trigger should end the transaction";
    } catch (const ErroBanco& e) {
        primeiro = e.textoServidor();
    }
    // The trigger's own message must be the one that arrives; an error from the rollback
    // afterwards, such as there being no transaction, would hide the cause.
    EXPECT_TRUE(primeiro.contains(QStringLiteral("encerrada pelo servidor"))) << primeiro.toStdString();
    EXPECT_FALSE(c.emTransacao());
    EXPECT_FALSE(c.transacaoNoServidor());
    // Undoing when nothing is open must do nothing, since cleaning up after an error may call it
    // once the engine has already finished.
    EXPECT_NO_THROW(c.desfazerTransacao());
    EXPECT_EQ(valor(c, "select nrPedidos from Sequencial"), QStringLiteral("41"));

    // A statement outside a transaction is committed at once: another
    // connection sees it.
    q.setSql(QStringLiteral("update Sequencial set nrPedidos = 50"));
    q.executar();
    // If the connection were still inside some transaction, the 50 would be visible only to
    // itself. Reading it from a second connection proves it was committed.
    Conexao outra;
    outra.setStringConexao(stringPara(GetParam(), arquivo));
    outra.abrir();
    EXPECT_EQ(valor(outra, "select nrPedidos from Sequencial"), QStringLiteral("50"));
    {
        // An ordinary transaction works again on the same connection after the one the engine
        // ended.
        Transacao t(c);
        q.setSql(QStringLiteral("update Sequencial set nrPedidos = 51"));
        q.executar();
        t.confirmar();
    }
    EXPECT_EQ(valor(outra, "select nrPedidos from Sequencial"), QStringLiteral("51"));
}

// A link the server drops: the statement that finds it says so, nothing of
// an open transaction stays, and the next statement opens the connection
// again by itself; a prepared query works on.
TEST_P(BancoDb, ConexaoPerdidaReconectaNaProximaOperacao) {
    Consulta contador(c);
    contador.setSql(QStringLiteral("select nrPedidos from Sequencial"));
    // The same query object is used for all readings, before and after each drop, so it also has
    // to survive the reopening of its connection. Closing it after each reading leaves no result
    // open for the statements that follow.
    const auto ler = [&] {
        contador.abrir();
        const qint64 v = contador.campo(0).inteiro();
        contador.fechar();
        return v;
    };
    EXPECT_EQ(ler(), 41);

    // Dropped between two statements.
    c.simularQueda();
    // The first operation after the drop reports it and does not retry in silence. It also marks
    // the connection as lost, which is what lets the next one reopen it.
    try {
        ler();
        ADD_FAILURE() << "a statement on a dropped link ran";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.conexaoPerdida()) << e.codigoNativo().toStdString();
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida"))) << e.mensagem().toStdString();
    }
    EXPECT_TRUE(c.perdida());
    // Nothing here calls abrir() on the connection; the reading itself brings it back and clears
    // the mark.
    EXPECT_EQ(ler(), 41);
    EXPECT_FALSE(c.perdida());

    // Dropped inside a transaction: its change is gone, never resumed.
    try {
        Transacao t(c);
        Consulta up(c);
        up.setSql(QStringLiteral("update Sequencial set nrPedidos = 99"));
        up.executar();
        // The first update is already done when the link drops. The second must fail and not
        // reconnect, or it would run alone outside the transaction it belongs to.
        c.simularQueda();
        up.executar();
        t.confirmar();
        ADD_FAILURE() << "the transaction went on over a dropped link";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.conexaoPerdida());
    }
    EXPECT_FALSE(c.emTransacao());
    // The reading reconnects and finds 41: the 99 was never committed and went with the lost link.
    EXPECT_EQ(ler(), 41);
    {
        // The reopened connection takes a whole new transaction, and its change lasts.
        Transacao t(c);
        Consulta up(c);
        up.setSql(QStringLiteral("update Sequencial set nrPedidos = 42"));
        up.executar();
        t.confirmar();
    }
    EXPECT_EQ(ler(), 42);

    // A connection the program closed itself is not reopened behind its back.
    c.fechar();
    // A deliberate fechar() is not a lost link. The query fails and the connection stays closed
    // until someone opens it again.
    EXPECT_THROW(ler(), ErroBanco);
    EXPECT_FALSE(c.aberta());
}

TEST_P(BancoDb, BytesDeArquivoParaColunaEDeColunaParaArquivo) {
    const QString origem = dir.filePath(QStringLiteral("entrada.bin"));
    QByteArray conteudo;
    // Since 7 is odd, the low byte of i * 7 runs through all 256 values, zero among them (i = 37
    // gives 259, kept as 3). Treating the data as text would cut or change it. The size also goes
    // past 65535 bytes, so a limit of that order would show.
    for (int i = 0; i < 70000; ++i) conteudo.append(char(i * 7));
    {
        // The scope closes the file, so that all of it is on disk before the parameter reads it.
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    Consulta up(c);
    up.setSql(QStringLiteral("update Produto set foto = :FOTO where cdProduto = 1"));
    up.parametro(QStringLiteral("FOTO")).carregarDeArquivo(origem);
    up.executar();
    Consulta q(c);
    q.setSql(QStringLiteral("select foto from Produto where cdProduto = 1"));
    q.abrir();
    const QString destino = dir.filePath(QStringLiteral("saida.bin"));
    q.campo(QStringLiteral("foto")).salvarEmArquivo(destino);
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), conteudo);
    // A missing file is reported when the parameter is loaded, before any statement could run with
    // an empty value.
    EXPECT_THROW(up.parametro(QStringLiteral("FOTO")).carregarDeArquivo(dir.filePath(QStringLiteral("nao-existe"))), ErroBanco);
}

// Each stop says which it was: a time-out and a cancel are told apart from
// each other and from any other failure, on a query and on a statement
// without rows.
TEST_P(BancoDb, TempoLimiteECancelamento) {
    // Counts to four hundred million by recursion, so that the statement is still running when the
    // time limit or the cancel reaches it. Should it finish first, the checks below fail for want
    // of an error.
    const QString contagem = QStringLiteral(
        "with recursive r(i) as (select 1 union all select i + 1 from r where i < 400000000) select count(*) as n from r");
    // The same count once as a query with a result and once as an insert, because abrir() and
    // executar() are separate ways into the database and both have to be stoppable.
    struct Caso {
        const char* nome;
        QString sql;
        bool comResultado;
    } casos[] = {
        {"abrir", contagem, true},
        {"executar", QStringLiteral("insert into Sequencial ") + contagem, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Consulta q(c);
        q.setSql(k.sql);
        // Turns the outcome into a value: the error caught, or nothing if the statement ran to its
        // end. That lets both stops below be checked in the same way.
        auto erro = [&]() -> std::optional<ErroBanco> {
            try {
                if (k.comResultado) q.abrir();
                else q.executar();
            } catch (const ErroBanco& e) {
                return e;
            }
            return std::nullopt;
        };

        q.setTempoLimite(1);
        const std::optional<ErroBanco> tempo = erro();
        ASSERT_TRUE(tempo.has_value());
        // The operation is "executar" for a query opened with abrir() as well; the name is that of
        // the step that failed, not of the method called.
        EXPECT_EQ(tempo->operacao(), QStringLiteral("executar"));
        EXPECT_EQ(tempo->textoServidor(), QStringLiteral("Tempo limite de execução do comando esgotado."));

        // Zero takes the limit off, leaving the cancel as the only thing that can stop the
        // statement.
        q.setTempoLimite(0);
        std::atomic<bool> fim{false};
        // cancelar() is called from another thread while this one is blocked in the statement. It
        // is repeated every 50 ms after the first 300, since a cancel that comes before the
        // statement has started could have nothing to stop.
        std::thread cancelador([&] {
            QThread::msleep(300);
            while (!fim.load()) {
                c.cancelar();
                QThread::msleep(50);
            }
        });
        const std::optional<ErroBanco> cancelado = erro();
        // The flag has to be set before the join, or the loop and the join would wait for each
        // other for good.
        fim = true;
        cancelador.join();
        // The assertion comes after the join on purpose: it returns on failure, and destroying a
        // std::thread that is still joinable ends the whole program.
        ASSERT_TRUE(cancelado.has_value());
        EXPECT_EQ(cancelado->operacao(), QStringLiteral("executar"));
        EXPECT_EQ(cancelado->textoServidor(), QStringLiteral("Operação cancelada."));

        // The connection is still usable afterwards.
        Consulta um(c);
        // The cancelling thread is gone by now, so a failure here would mean that an old cancel or
        // limit had stuck to the connection.
        um.setSql(QStringLiteral("select 1 as um"));
        um.abrir();
        EXPECT_EQ(um.campo(QStringLiteral("um")).inteiro(), 1);
    }
}

TEST_P(BancoDb, DialetoRodaOsComandosTSql) {
    struct Caso { const char* sql; const char* coluna; const char* esperado; };
    // Statements written for SQL Server, run on SQLite over both paths: lock hints in several
    // spacings, TOP, ISNULL, a declared variable and CONVERT. Each must give one row. TOP 1 in
    // descending order takes 4 from products 1 and 4, the missing manufacturer code becomes 0, and
    // the counter read is 41 + 1 = 42. One case has a hint inside quotes, where it is plain text.
    const Caso casos[] = {
        {"Select * From Produto WITH (NOLOCK) Where cdProduto = 2", "nmProduto", "Feijão"},
        {"Select nmProduto From Produto P With (Nolock) Where P.cdProduto = 2", "nmProduto", "Feijão"},
        {"Select nmProduto From Produto P WITH(NOLOCK) Where P.cdProduto = 2", "nmProduto", "Feijão"},
        {"Select nmProduto From Produto P WITH         (NOLOCK) Where P.cdProduto = 2", "nmProduto", "Feijão"},
        {"Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) ", "Lancto", "42"},
        {"select top 1 cdProduto from Produto where nmProduto = 'Arroz' order by cdProduto desc", "cdProduto", "4"},
        {"select isnull(cdFabricante,0) as cb from Produto where cdProduto = 3", "cb", "0"},
        {"DECLARE @CODPRODUTO INT SET @CODPRODUTO = :CDPRODUTO Select nmProduto From Produto WITH (NOLOCK) Where cdProduto = @CODPRODUTO", "nmProduto", "Açúcar"},
        {"select nmProduto from Produto where nmProduto = 'with (nolock)' or cdProduto = 1", "nmProduto", "Arroz"},
        {"select CONVERT(CHAR(10), dtCadastro, 103) as d from Produto where cdProduto = 1", "d", "05/03/2024"},
    };
    for (const Caso& k : casos) {
        Consulta q(c);
        q.setSql(QString::fromUtf8(k.sql));
        // Only one of the statements has this parameter, and asking parametro() for a name the
        // text lacks throws, hence the question first. Product 3 is Açúcar.
        if (q.temParametro(QStringLiteral("CDPRODUTO"))) q.parametro(QStringLiteral("CDPRODUTO")).setInteiro(3);
        ASSERT_NO_THROW(q.abrir()) << k.sql;
        ASSERT_EQ(q.quantidade(), 1) << k.sql;
        EXPECT_EQ(q.campo(QString::fromUtf8(k.coluna)).texto(), QString::fromUtf8(k.esperado)) << k.sql;
    }
    // The server clock texts have the shapes the screens parse.
    Consulta q(c);
    // Style 103 is day/month/year. The value changes with the day, so the shape is checked by
    // parsing it.
    q.setSql(QStringLiteral("Select CONVERT(CHAR(10),GETDATE(),103) as data"));
    q.abrir();
    EXPECT_TRUE(QDate::fromString(q.campo(QStringLiteral("data")).texto(), QStringLiteral("dd/MM/yyyy")).isValid());
    // Style 14 gives the time with milliseconds; the eight characters of CHAR(8) keep hours,
    // minutes and seconds.
    q.setSql(QStringLiteral("Select CONVERT(CHAR(8),GETDATE(),14) as hora"));
    q.abrir();
    EXPECT_TRUE(QTime::fromString(q.campo(QStringLiteral("hora")).texto(), QStringLiteral("HH:mm:ss")).isValid());
    q.setSql(QStringLiteral("SELECT convert(varchar, getdate(), 103) as data"));
    q.abrir();
    // The column is text in day/month/year order, and data() must read it that way: 05/03 is the
    // fifth of March, not the third of May.
    EXPECT_EQ(q.campo(QStringLiteral("data")).data(), QDate::currentDate()) << "read day first";
    EXPECT_EQ(q.campo(QStringLiteral("data")).texto().size(), 10);
}

TEST_P(BancoDb, DuasConexoesDisputandoLeituraEEscrita) {
    // Read-then-write transactions on two connections: BEGIN IMMEDIATE
    // serialises them instead of failing on the lock upgrade.
    Conexao outra;
    outra.setStringConexao(stringPara(GetParam(), arquivo));
    outra.abrir();
    std::atomic<int> falhas{0};
    // Each round reads the counter plus one and writes that number back in one transaction. If
    // both connections could read the same value, one increment would overwrite the other and the
    // final sum would fall short.
    auto trabalho = [&](Conexao* cx, int n) {
        for (int i = 0; i < n; ++i) {
            try {
                Transacao t(*cx);
                Consulta q(*cx);
                q.setSql(QStringLiteral("Select (nrPedidos + 1) as Lancto From Sequencial With (UpdLock, HoldLock) "));
                q.abrir();
                const qint64 v = q.campo(QStringLiteral("Lancto")).inteiro();
                Consulta u(*cx);
                u.setSql(QStringLiteral("update Sequencial set nrPedidos = :N"));
                u.parametro(QStringLiteral("N")).setInteiro(v);
                u.executar();
                t.confirmar();
            } catch (const ErroBanco&) {
                // Failures are counted, not thrown: an exception that leaves a thread's function
                // ends the program. The counter is atomic because both threads may add to it.
                ++falhas;
            }
        }
    };
    // Each connection is used only on its own thread; 'outra' must be opened there too.
    outra.fechar();
    // The thread builds, opens and uses its own connection, while c stays on the main thread; no
    // connection is shared between the two.
    std::thread t2([&] {
        Conexao propria;
        propria.setStringConexao(stringPara(GetParam(), arquivo));
        propria.abrir();
        trabalho(&propria, 100);
    });
    trabalho(&c, 100);
    t2.join();
    // Checked apart from the sum, so that a refused lock and a lost update can be told from each
    // other.
    EXPECT_EQ(falhas.load(), 0);
    Consulta q(c);
    q.setSql(QStringLiteral("select nrPedidos from Sequencial"));
    q.abrir();
    // 41 at the start plus 100 rounds on each of two connections makes 241.
    EXPECT_EQ(q.campo(QStringLiteral("nrPedidos")).inteiro(), 241);
}

// Runs every TEST_P of the fixture once per path, with names ending in /QtSqlite or /OdbcSqlite.
INSTANTIATE_TEST_SUITE_P(Vias, BancoDb, testing::Values(Via::QtSqlite, Via::OdbcSqlite), nomeVia);

// What may simply be tried again: deadlock victims and locks not granted, as
// SQL Server and SQLite number them, alone or among a driver's codes.
TEST(ErroBanco, TransitoriaSoParaBloqueios) {
    // SQLite's extended codes keep the basic one in their low byte: 517 is 2 × 256 + 5 and 261 is
    // 256 + 5, so both count as 5. The low byte alone is not enough, though: 1285 is 5 × 256 + 5
    // and must still be refused. In "HY000;1205" one matching code in the list suffices.
    const std::pair<const char*, bool> casos[] = {
        {"1205", true},  {"1222", true},  {"5", true},     {"6", true},     {"517", true},  {"261", true},
        {"3903", false}, {"2627", false}, {"19", false},   {"", false},     {"08S01", false}, {"HY000;1205", true},
        {"1204", false}, {"1285", false}, {"13", false},
    };
    for (const auto& [codigo, transitoria] : casos)
        EXPECT_EQ(ErroBanco(QStringLiteral("x"), QStringLiteral("y"), QString::fromLatin1(codigo)).transitoria(), transitoria)
            << codigo;
}

// Which collations already compare names as the store expects; any other
// makes the program state Latin1_General_CI_AI.
TEST(Conexao, ColacaoQueIgnoraAcentos) {
    // Both CI and AI are required, in the middle of the name as well as at its end: a suffix such
    // as _SC may follow. CI_AS, CS_AI and the binary collation each fail one of the two, and an
    // unknown, empty name counts as no.
    const std::pair<const char*, bool> casos[] = {
        {"Latin1_General_CI_AI", true},         {"SQL_Latin1_General_CP1_CI_AI", true}, {"Latin1_General_100_CI_AI_SC", true},
        {"SQL_Latin1_General_CP1_CI_AS", false}, {"Latin1_General_CI_AS", false},        {"Latin1_General_CS_AI", false},
        {"Latin1_General_BIN2", false},          {"", false},
    };
    for (const auto& [colacao, ignora] : casos) EXPECT_EQ(colacaoIgnoraAcentos(QString::fromLatin1(colacao)), ignora) << colacao;
    // The embedded database states its own; over ODBC, none: SQL Server's is learned from the server.
    for (const Via via : {Via::QtSqlite, Via::OdbcSqlite}) {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("t.db"));
        // Leaves an empty file behind for the connection to open; the temporary QFile closes at
        // the end of this statement.
        QFile(arquivo).open(QIODevice::WriteOnly);
        Conexao c;
        c.setStringConexao(stringPara(via, arquivo));
        c.abrir();
        EXPECT_EQ(c.colacaoNomes(), via == Via::QtSqlite ? kColacaoSemAcento : QString());
        // The collation belongs to the open connection, so closing forgets it. Another server
        // could be behind the next opening.
        c.fechar();
        EXPECT_TRUE(c.colacaoNomes().isEmpty());
    }
}

// Which errors mean the link is gone, as the drivers number them.
TEST(ErroBanco, ConexaoPerdidaPelosCodigosDoDriver) {
    // Each code of a list parted by semicolons is looked at, as in "HY000;20006". A code must
    // match whole: "08" alone is no link failure although several of the accepted ones start with
    // it.
    const std::pair<const char*, bool> casos[] = {
        {"08S01", true}, {"08003", true}, {"08001", true}, {"20004", true}, {"20006", true}, {"20017", true},
        {"20047", true}, {"HY000;20006", true}, {"1205", false}, {"5", false}, {"08", false}, {"42S02", false},
        {"208", false},  {"", false},
    };
    for (const auto& [codigo, perdida] : casos)
        EXPECT_EQ(ErroBanco(QStringLiteral("x"), QStringLiteral("y"), QString::fromLatin1(codigo)).conexaoPerdida(), perdida)
            << codigo;
    // Without a code to go by, the driver's wording has to be enough to recognise the lost link.
    EXPECT_TRUE(ErroBanco(QStringLiteral("x"), QStringLiteral("[unixODBC]Communication link failure")).conexaoPerdida());
}

TEST(StringConexao, ChavesSemCaixaEProvedores) {
    const StringConexao s(QStringLiteral(
        "Provider=SQLOLEDB.1;Password=se;cr=et;Persist Security Info=True;User ID=sa;Initial Catalog=loja;Data Source=srv\\inst"));
    EXPECT_EQ(s.valor(QStringLiteral("data source")), QStringLiteral("srv\\inst"));
    EXPECT_EQ(s.valor(QStringLiteral("INITIAL CATALOG")), QStringLiteral("loja"));
    EXPECT_EQ(s.backend(), Backend::SqlServer);
    // Which backend is used and whether the database is SQLite are separate questions: SQLite3
    // through MSDASQL goes to the generic ODBC backend and is SQLite all the same, while FreeTDS
    // over the same provider is not.
    struct Caso { const char* texto; Backend b; bool sqlite; };
    const Caso casos[] = {
        {"Provider=SQLite;Data Source=/tmp/x.db", Backend::Sqlite, true},
        {"Provider=MSOLEDBSQL;Data Source=s", Backend::SqlServer, false},
        {"Provider=SQLNCLI11;Data Source=s", Backend::SqlServer, false},
        {"Provider=MSDASQL;Driver=SQLite3;Database=x.db", Backend::OdbcGenerico, true},
        {"Provider=MSDASQL;Driver=FreeTDS;Server=s", Backend::OdbcGenerico, false},
    };
    for (const Caso& k : casos) {
        const StringConexao sc(QString::fromUtf8(k.texto));
        EXPECT_EQ(sc.backend(), k.b) << k.texto;
        EXPECT_EQ(sc.ehSqlite(), k.sqlite) << k.texto;
    }
    // An unknown provider is an error, not a reason to fall back on one of the backends.
    EXPECT_THROW(StringConexao(QStringLiteral("Provider=Jet.4;Data Source=x")).backend(), ErroBanco);
    // Quotes let a value contain a semicolon. The second check sends it through texto() and parses
    // the result again, so the text written out must quote the value anew or the path would be cut
    // at /tmp/a.
    const StringConexao aspas(QStringLiteral("Provider=SQLite;Data Source=\"/tmp/a;b.db\""));
    EXPECT_EQ(aspas.valor(QStringLiteral("Data Source")), QStringLiteral("/tmp/a;b.db"));
    EXPECT_EQ(StringConexao(aspas.texto()).valor(QStringLiteral("Data Source")), QStringLiteral("/tmp/a;b.db"));
}

// The secrets of a connection string in an error text. Passwords of 1, 2 and 3
// characters and a long one; the short ones are also ordinary letters of the
// texts, which stay as they are.
TEST(OcultarSegredos, SenhaEmFragmentoDeStringSempreEAvulsaDesdeTresCaracteres) {
    // Builds a connection string around a given password, so that each case changes only the
    // password and the text to be masked.
    const auto sqlServer = [](const QString& senha) {
        return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;User ID=sa;Data Source=srv").arg(senha);
    };
    // Two rules meet in these cases. After a password key the whole value goes, whatever it is: up
    // to the ; or the end of the line, or to the closing quote or brace, with }} counting as a
    // brace inside. With password "ab", "PWD=abc" becomes "PWD=***" and not "***c". Elsewhere the
    // password is masked only from three characters on, because a shorter one such as "e" would
    // punch holes in ordinary words.
    struct Caso {
        const char* nome;
        QString stringConexao;
        QString texto;
        QString esperado;
    } casos[] = {
        {"string ODBC montada, 1 caractere", sqlServer("x"),
         "Falha em DRIVER={FreeTDS};SERVER=srv;UID=sa;PWD=x;ClientCharset=UTF-8",
         "Falha em DRIVER={FreeTDS};SERVER=srv;UID=sa;PWD=***;ClientCharset=UTF-8"},
        {"2 caracteres no fim, chave em outra caixa e com espaços", sqlServer("ab"), "erro: password = ab",
         "erro: password = ***"},
        {"a senha como palavra inteira, seguida de aspa", "Provider=MSDASQL;Driver=DriverX Pwd=ab",
         "Can't open lib 'DriverX Pwd=ab' : file not found", "Can't open lib 'DriverX Pwd=***' : file not found"},
        {"valor que só começa pela senha vai até o ;", sqlServer("ab"), "PWD=abc; UID=sa", "PWD=***; UID=sa"},
        {"valor desconhecido vai até o fim da linha", sqlServer("ab"), "PWD=zz q\nlinha 2", "PWD=***\nlinha 2"},
        {"entre chaves, com }} dentro", QStringLiteral("Provider=SQLOLEDB.1;Password=\"a}b;c\";User ID=sa"),
         "DRIVER=x;PWD={a}}b;c};UID=sa", "DRIVER=x;PWD=***;UID=sa"},
        {"entre aspas", sqlServer("ab"), "Database Password='ab';x", "Database Password=***;x"},
        {"valor vazio fica", sqlServer("ab"), "Password=;User ID=sa", "Password=;User ID=sa"},
        {"senha curta avulsa fica", sqlServer("e"), "O arquivo do banco de dados não existe: /d/e.db",
         "O arquivo do banco de dados não existe: /d/e.db"},
        {"senha de 2 avulsa fica", sqlServer("sa"), "Login failed for user 'sa'.", "Login failed for user 'sa'."},
        {"3 caracteres em qualquer lugar", sqlServer("k9#"), "valor k9# inválido; xk9#y", "valor *** inválido; x***y"},
        {"longa em qualquer lugar", sqlServer("S3nh@Secreta"), "senha S3nh@Secreta recusada", "senha *** recusada"},
        {"a string inteira", sqlServer("ab"), "conectando a " + sqlServer("ab") + ".", "conectando a ***."},
    };
    for (const auto& c : casos) {
        // Comparing inside EXPECT_TRUE makes a failure print the case's name but not the two
        // texts.
        EXPECT_TRUE(ocultarSegredos(c.texto, c.stringConexao) == c.esperado) << c.nome;
    }
}

// The same over the three backends, with the real drivers' texts. A ";" left
// out of the string makes the ODBC driver manager, the embedded backend and
// the provider check quote a password key and its value back (the string then
// has no password key at all). Each text must equal the text with another,
// long password: nothing shown, nothing else changed.
TEST(Conexao, ErroNuncaMostraSenhaNemString) {
    QTemporaryDir dir;
    const QString nao = dir.filePath(QStringLiteral("nao-existe.db"));
    // %1 is the password and %2 the path of a missing database. In the models without a ; before
    // the password key, the password is part of the driver's name, the file path or the provider,
    // and comes back in the error as a piece of that value.
    const QString modelos[] = {
        QStringLiteral("Provider=MSDASQL;Driver=DriverQueNaoExiste;Uid=sa;Pwd=%1"),
        QStringLiteral("Provider=MSDASQL;Driver=DriverQueNaoExiste Pwd=%1;Uid=sa"),
        QStringLiteral("Provider=SQLite;Data Source=%2;Password=%1"),
        QStringLiteral("Provider=SQLite;Data Source=%2 Password=%1"),
        QStringLiteral("Provider=SQLOLEDB.1;Password=%1;User ID=sa;Data Source=127.0.0.1,1"),
        QStringLiteral("Provider=Jet.4 Password=%1;Data Source=x.mdb"),
    };
    // Opens a connection that cannot succeed and returns the error's text. It also checks that
    // what() says the same as textoServidor(), so that both ways of reading the error are covered
    // by the comparisons below.
    auto erro = [](const QString& s) {
        OpcoesConexao o;
        // Keeps the attempts against a server short; the loops below make two for each password
        // and model.
        o.tempoLoginSegundos = 2;
        Conexao c(o);
        c.setStringConexao(s);
        try {
            c.abrir();
        } catch (const ErroBanco& e) {
            EXPECT_EQ(e.operacao(), QStringLiteral("conectar"));
            EXPECT_TRUE(QString::fromUtf8(e.what()) == e.textoServidor());
            return e.textoServidor();
        }
        ADD_FAILURE() << "should not connect";
        return QString();
    };
    // The reference password, long enough to be masked wherever it appears. A text made with it
    // shows how the message looks with the password fully hidden.
    const QString outra = QStringLiteral("Zq8Zq8Zq8Zq8");
    // "e" is in every one of these texts and "st" in most ("Existe", "exist").
    for (const QString& senha : {QStringLiteral("e"), QStringLiteral("st"), QStringLiteral("k9#"),
                                 QStringLiteral("S3nh@Secreta")}) {
        for (const QString& m : modelos) {
            // The trace gives the length of the password in its place, which is enough to find the
            // failing combination.
            SCOPED_TRACE(QString(m).replace(QLatin1String("%1"), QStringLiteral("<%1 caracteres>").arg(senha.size())).toStdString());
            // Works on a copy, as replace() changes the string it is called on. The path goes in
            // before the password, so the password's own text is never searched for %2.
            auto com = [&](const QString& s) { return QString(m).replace(QLatin1String("%2"), nao).replace(QLatin1String("%1"), s); };
            const QString texto = erro(com(senha));
            EXPECT_FALSE(texto.isEmpty());
            // Equal texts for two different passwords mean that nothing in the message depends on
            // the password. That catches a leak and also a short password masked inside an
            // ordinary word.
            EXPECT_TRUE(texto == erro(com(outra)));
            // "wd=" covers the key Pwd and "word=" the key Password, in any case.
            EXPECT_FALSE(texto.contains(QStringLiteral("wd=") + senha, Qt::CaseInsensitive));
            EXPECT_FALSE(texto.contains(QStringLiteral("word=") + senha, Qt::CaseInsensitive));
            // Below this length the password may well be part of the message's normal words, so
            // its mere presence proves nothing.
            if (senha.size() >= kTamanhoSenhaEmQualquerLugar) {
                EXPECT_FALSE(texto.contains(senha));
            }
        }
    }
}

TEST(Conexao, ServidorQueAceitaENuncaRespondeEsgotaOTempoDeLogin) {
    // The kernel completes the handshake on a listening socket nobody accepts
    // from: the driver then waits for the server's first packet.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    // The port stays zero, which asks the system for any free one at bind; getsockname then tells
    // which it was, for the connection string.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 4), 0);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    OpcoesConexao o;
    // With this limit the attempt ends by itself; the server's packet will never come.
    o.tempoLoginSegundos = 2;
    Conexao c(o);
    c.setStringConexao(QStringLiteral("Provider=SQLOLEDB.1;Password=x;User ID=sa;Initial Catalog=loja;Data Source=127.0.0.1,%1")
                           .arg(ntohs(a.sin_port)));
    // The wait must end in the layer's own error. The listening socket is closed only afterwards,
    // since closing it earlier would refuse the connection and test something else.
    EXPECT_THROW(c.abrir(), ErroBanco);
    close(s);
}

// What a second process (the sqlite3 shell, as a backup or another tool)
// prints for a statement on the database.
QString outroProcesso(const QString& banco, const QString& sql) {
    QProcess p;
    // The arguments go as a list, with no shell between, so the SQL needs no quoting.
    p.start(QStringLiteral("sqlite3"), {banco, sql});
    // False also when the program could not be started. The text returned then equals none of the
    // expected answers, so the calling check fails.
    if (!p.waitForFinished(30000)) return QStringLiteral("(sem resposta)");
    // Error output is joined to the normal one, so a statement that fails cannot pass for one that
    // printed nothing. Several results come one per line, as in "8\n2".
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The connection's locks on the embedded database survive any other
// descriptor of its files opened and closed in the same process (a file
// dialog sniffing types, a copy): a second process that opens and closes the
// database meanwhile must not take the connection for gone, checkpoint and
// delete the log under it. What is written afterwards reaches that process,
// and the file stays sound.
TEST(Conexao, TravasDoSqliteSobrevivemAOutroDescritorDosArquivos) {
    // The second process is essential to the test, as locks of this kind do not act between
    // descriptors of one process.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 shell missing";
    // The suffixes are added to the database's path; the empty one stands for the database file
    // itself.
    const std::vector<std::pair<const char*, QStringList>> casos{
        {"the database", {QString()}},
        {"its shared index", {QStringLiteral("-shm")}},
        {"its log", {QStringLiteral("-wal")}},
        {"all three", {QString(), QStringLiteral("-shm"), QStringLiteral("-wal")}},
    };
    for (const auto& [nome, sufixos] : casos) {
        SCOPED_TRACE(nome);
        QTemporaryDir dir;
        const QString banco = dir.filePath(QStringLiteral("loja.db"));
        // The shell creates the database because the connection would refuse a missing file. Empty
        // output means that it raised no error.
        ASSERT_EQ(outroProcesso(banco, QStringLiteral("create table Sequencial(n integer); insert into Sequencial values (7);"
                                                      "create table Item(n integer);")),
                  QString());
        Conexao c;
        c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + banco);
        c.abrir();
        Consulta q(c);
        // Reads once before the files are touched: the loop below expects the log and the shared
        // index to exist by then.
        q.setSql(QStringLiteral("select n from Sequencial"));
        q.abrir();
        ASSERT_EQ(q.campo(0).inteiro(), 7);
        q.fechar();

        for (const QString& s : sufixos) {
            const QByteArray arquivo = QFile::encodeName(banco + s);
            // POSIX record locks belong to the process and the file, not to the descriptor:
            // closing any descriptor of a file drops all such locks the process holds on it.
            // Opening, reading a little and closing is therefore enough to put the connection's
            // locks at risk.
            const int fd = ::open(arquivo.constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << arquivo.constData();
            char b[16];
            [[maybe_unused]] const ssize_t lidos = ::read(fd, b, sizeof b);
            ::close(fd);
        }
        // This process opens and closes the database while c is still connected. If it saw no
        // locks it would take itself for the last user and clear the log away.
        EXPECT_EQ(outroProcesso(banco, QStringLiteral("select n from Sequencial")), QStringLiteral("7"));

        // Writes after the other process has left. Were the log deleted by now, these changes
        // would go to a file nobody else can find.
        c.iniciarTransacao();
        Consulta w(c);
        w.setSql(QStringLiteral("update Sequencial set n = n + 1"));
        w.executar();
        w.setSql(QStringLiteral("insert into Item values (1), (2)"));
        w.executar();
        c.confirmarTransacao();

        // The counter goes from 7 to 8 and two items are added; the other process must see both
        // results of the one transaction.
        EXPECT_EQ(outroProcesso(banco, QStringLiteral("select n from Sequencial; select count(*) from Item;")),
                  QStringLiteral("8\n2"));
        EXPECT_EQ(outroProcesso(banco, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        c.fechar();
        // Asked again after closing, when the connection's log no longer stands behind the answer:
        // the data has to be in the database and its structure whole.
        EXPECT_EQ(outroProcesso(banco, QStringLiteral("select n from Sequencial; pragma integrity_check")),
                  QStringLiteral("8\nok"));
    }
}

TEST(Conexao, ArquivoSqliteInexistenteNaoECriado) {
    QTemporaryDir dir;
    Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("novo.db"))));
    // SQLite itself can create a missing database on opening. Here a wrong path has to be an
    // error, and the second check makes sure that no empty file is left to be opened next time.
    EXPECT_THROW(c.abrir(), ErroBanco);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("novo.db"))));
    c.setStringConexao(QString());
    EXPECT_THROW(c.abrir(), ErroBanco);
}

// Qt's SQLite driver: LIKE and the CI_AI collation ignore case and accents
// as the store's SQL Server collation does; plain ASCII as SQLite always did.
TEST(Conexao, SemAcentoNoLikeENaOrdem) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("t.db"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Conexao c;
    c.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=%1").arg(arquivo));
    c.abrir();
    // The rest means nothing without the accent-insensitive functions in place, so the test stops
    // here if they are not.
    ASSERT_TRUE(c.semAcento());
    Consulta q(c);
    // The pattern must cover the whole text: "agu" does not match "ÁGUA", nor does a single "_".
    // In "abcbc" against "%bc" the first "bc" is followed by more text, so the match has to go
    // back and try the later one; "abcbd" has no such second chance. With "!" as escape, "10!%%"
    // asks for a real percent sign and then anything, which "100 OFF" lacks.
    struct Caso {
        const char* texto;
        const char* padrao;
        const char* escape;  // nullptr: the two-argument LIKE
        bool casa;
    } casos[] = {
        {"AÇÚCAR CRISTAL", "açúcar%", nullptr, true},
        {"açúcar mascavo", "ACUCAR%", nullptr, true},
        {"Água de coco", "água%", nullptr, true},
        {"ÁGUA MINERAL", "Água%", nullptr, true},
        {"ÁGUA MINERAL", "%mineral", nullptr, true},
        {"PÃO FRANCÊS", "%frances%", nullptr, true},
        {"ÁGUA", "a_ua", nullptr, true},  // '_' takes one letter, accented or not
        {"ÁGUA", "_", nullptr, false},
        {"ÁGUA", "agu", nullptr, false},
        {"ARROZ", "arroz", nullptr, true},
        {"FEIJÃO", "%jão", nullptr, true},
        {"abcbd", "%bc", nullptr, false},
        {"abcbc", "%bc", nullptr, true},
        {"", "%", nullptr, true},
        {"10% OFF", "10!%%", "!", true},  // the escape makes '%' a letter
        {"100 OFF", "10!%%", "!", false},
        {"A_B", "a!_b", "!", true},
        {"AXB", "a!_b", "!", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.texto) + " / " + k.padrao);
        // LIKE with and without ESCAPE are called with three and two arguments, and both forms
        // have to follow the same rules.
        q.setSql(k.escape ? QStringLiteral("select :T like :P escape :E") : QStringLiteral("select :T like :P"));
        q.parametro(QStringLiteral("T")).setTexto(QString::fromUtf8(k.texto));
        q.parametro(QStringLiteral("P")).setTexto(QString::fromUtf8(k.padrao));
        if (k.escape) q.parametro(QStringLiteral("E")).setTexto(QString::fromUtf8(k.escape));
        q.abrir();
        EXPECT_EQ(q.campo(0).inteiro(), k.casa ? 1 : 0);
    }
    // A null on either side gives null, neither true nor false, as SQL requires.
    q.setSql(QStringLiteral("select null like 'a', 'a' like null"));
    q.abrir();
    EXPECT_TRUE(q.campo(0).nulo());
    EXPECT_TRUE(q.campo(1).nulo());
    // The escape has to be a single character; two make the statement fail.
    q.setSql(QStringLiteral("select 'a' like 'a' escape 'xy'"));
    EXPECT_THROW(q.abrir(), ErroBanco);

    // Accented initials among their letter; spellings of one word together.
    q.setSql(QStringLiteral("create table t (n text)"));
    q.executar();
    // Inserted out of order, so that the sorted list cannot come from the order of insertion.
    const QStringList nomes = {QStringLiteral("ZEBRA"),          QStringLiteral("água"),        QStringLiteral("ÁGUA MINERAL"),
                               QStringLiteral("açúcar mascavo"), QStringLiteral("Água de coco"), QStringLiteral("ABACAXI"),
                               QStringLiteral("AGUA"),           QStringLiteral("AÇÚCAR CRISTAL")};
    for (const QString& n : nomes) {
        q.setSql(QStringLiteral("insert into t values (:N)"));
        q.parametro(QStringLiteral("N")).setTexto(n);
        q.executar();
    }
    q.setSql(QStringLiteral("select n from t order by n collate CI_AI"));
    q.abrir();
    QStringList ordem;
    for (q.primeiro(); !q.eof(); q.proximo()) ordem << q.campo(0).texto();
    // Ç sorts as C and Á as A, so AÇÚCAR falls between ABACAXI and AGUA and not after ZEBRA. AGUA
    // is expected before água although it was inserted later, which fixes an order between
    // spellings that differ only in case and accent. The longer names follow by their next word,
    // "de coco" before "MINERAL".
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("ABACAXI"), QStringLiteral("AÇÚCAR CRISTAL"), QStringLiteral("açúcar mascavo"),
                                  QStringLiteral("AGUA"), QStringLiteral("água"), QStringLiteral("Água de coco"),
                                  QStringLiteral("ÁGUA MINERAL"), QStringLiteral("ZEBRA")}));
}

}  // namespace
