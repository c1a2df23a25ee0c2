/*
 * Creates one SQL Server database per test process, fills it from the development script and drops
 * it when the application object goes. obter() leads to preparar() on the first call and
 * afterwards repeats the outcome: the same object, nullptr or the same error. The connections made
 * here take their string from string() and their driver settings from opcoes(), both built from
 * the parts read out of the environment variable.
 */
#include "servidorteste.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "db/stringconexao.h"
#include "devdb.h"

namespace brelmok::teste {

namespace {
std::unique_ptr<ServidorTeste>& instancia() {
    static std::unique_ptr<ServidorTeste> s;
    return s;
}
bool procurado = false;
std::string falha;  // why the named server could not be used: every case says it
}  // namespace

// At the application's end, while Qt's SQL drivers are still there.
void apagarBancoDoServidor() {
    ServidorTeste* s = instancia().get();
    if (!s || s->banco_.isEmpty()) return;
    try {
        db::Conexao mestre(s->opcoes());
        mestre.setStringConexao(s->string(QString()));
        mestre.abrir();
        // The connection names no database, since SQL Server can't drop one that is in use.
        // SINGLE_USER WITH ROLLBACK IMMEDIATE first throws out connections the tests left open,
        // which would block the DROP.
        QSqlQuery q(mestre.bancoQt());
        q.exec(QStringLiteral("ALTER DATABASE [%1] SET SINGLE_USER WITH ROLLBACK IMMEDIATE").arg(s->banco_));
        q.exec(QStringLiteral("DROP DATABASE [%1]").arg(s->banco_));
    } catch (const std::exception&) {
        // Left for the server's administrator: its name says it is a test's.
    }
}

QString ServidorTeste::semServidor() {
    return QStringLiteral(
        "BRELMOK_TESTE_SQLSERVER não está definida: sem um SQL Server para testar (ex.: "
        "Driver=FreeTDS;Server=127.0.0.1;Port=1433;UID=sa;PWD=...;TDS_Version=7.4)");
}

ServidorTeste* ServidorTeste::obter() {
    // The failure is looked at before procurado, because a failed script leaves instancia()
    // already filled; without this order later cases would get a half-made database. procurado is
    // set before the attempt, so there is just one.
    if (!falha.empty()) throw std::runtime_error(falha);
    if (procurado) return instancia().get();
    procurado = true;
    try {
        return preparar();
    } catch (const std::exception& e) {
        falha = e.what();
        throw;
    }
}

ServidorTeste* ServidorTeste::preparar() {
    const QString texto = qEnvironmentVariable("BRELMOK_TESTE_SQLSERVER");
    if (texto.trimmed().isEmpty()) return nullptr;
    const db::StringConexao sc(texto);
    std::unique_ptr<ServidorTeste> s(new ServidorTeste);
    s->servidor_ = sc.valor(QStringLiteral("Server"));
    s->porta_ = sc.valor(QStringLiteral("Port"));
    s->usuario_ = sc.valor(QStringLiteral("UID"));
    s->senha_ = sc.valor(QStringLiteral("PWD"));
    s->driver_ = sc.valor(QStringLiteral("Driver"));
    s->versaoTds_ = sc.valor(QStringLiteral("TDS_Version"));
    if (s->servidor_.isEmpty()) throw std::runtime_error("BRELMOK_TESTE_SQLSERVER: falta Server=");

    db::Conexao mestre(s->opcoes());
    mestre.setStringConexao(s->string(QString()));
    mestre.abrir();
    // Process 4321 at millisecond 987654 would give brelmok_teste_4321_987654: only letters,
    // digits and underscores, so the name needs no escaping inside the brackets.
    const QString nome = QStringLiteral("brelmok_teste_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    QSqlQuery q(mestre.bancoQt());
    if (!q.exec(QStringLiteral("CREATE DATABASE [%1]").arg(nome)))
        throw std::runtime_error("CREATE DATABASE: " + mestre.limparSegredos(q.lastError().text()).toStdString());
    s->banco_ = nome;
    // The object is stored and the clean-up registered before the script runs, so a database whose
    // script fails is still dropped. With CREATE DATABASE refused, neither happens and there is
    // nothing to drop.
    instancia() = std::move(s);
    qAddPostRoutine(apagarBancoDoServidor);
    instancia()->reiniciarDados();
    return instancia().get();
}

QString ServidorTeste::string(const QString& banco) const {
    db::StringConexao s(QStringLiteral("Provider=SQLOLEDB.1"));
    s.definir(QStringLiteral("Data Source"), porta_.isEmpty() ? servidor_ : servidor_ + QLatin1Char(',') + porta_);
    if (!banco.isEmpty()) s.definir(QStringLiteral("Initial Catalog"), banco);
    s.definir(QStringLiteral("User ID"), usuario_);
    s.definir(QStringLiteral("Password"), senha_);
    return s.texto();
}

QString ServidorTeste::stringConexao() const { return string(banco_); }

db::OpcoesConexao ServidorTeste::opcoes() const {
    db::OpcoesConexao o;
    if (!driver_.isEmpty()) o.driverOdbcSqlServer = driver_;
    if (!versaoTds_.isEmpty()) o.versaoTds = versaoTds_;
    return o;
}

void ServidorTeste::executarLotes(db::Conexao& c, const QString& script) {
    // The script's batches end at lines holding GO alone; run as they are,
    // outside the placeholder parsing of the program's statements.
    QStringList lote;
    // GO is a mark for client tools, not T-SQL, so it is never sent. "A, GO, GO, B" runs A and B:
    // the empty batch between is skipped, and the call after the loop runs B, which has no GO
    // behind it. A GO line inside a string or comment would split there too.
    const auto executar = [&] {
        const QString sql = lote.join(QLatin1Char('\n')).trimmed();
        lote.clear();
        if (sql.isEmpty()) return;
        QSqlQuery q(c.bancoQt());
        if (!q.exec(sql))
            throw std::runtime_error("script de desenvolvimento: " + c.limparSegredos(q.lastError().text()).toStdString() +
                                     "\n" + sql.left(200).toStdString());
    };
    for (const QString& linha : script.split(QLatin1Char('\n'))) {
        if (linha.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            executar();
        else
            lote << linha;
    }
    executar();
}

void ServidorTeste::reiniciarDados(bool sensivelAcentos) {
    db::Conexao c(opcoes());
    // This string names banco_, so banco_ must be set before the first call; otherwise the script
    // would run in the login's default database.
    c.setStringConexao(stringConexao());
    c.abrir();
    devdb::OpcoesDados o;
    o.sensivelAcentos = sensivelAcentos;
    executarLotes(c, devdb::scriptSqlServer(o));
}

}  // namespace brelmok::teste
