#include "conexao.h"

#include "consulta.h"
#include "erro.h"
#include "semacento.h"
#include "vfstravas.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace brelmok::db {

namespace {

// Other values pass unchanged, also those with blanks only in the middle. For example, "a;b}c"
// becomes "{a;b}}c}".
QString chaveOdbc(const QString& v) {
    // ODBC values with ';', '{' or spaces go in braces, '}' doubled.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
        v.contains(QLatin1Char('=')) || v.startsWith(QLatin1Char(' ')) || v.endsWith(QLatin1Char(' '))) {
        QString e = v;
        e.replace(QLatin1String("}"), QLatin1String("}}"));
        return QLatin1Char('{') + e + QLatin1Char('}');
    }
    return v;
}

// The database's own message comes first; the driver's text is used only when the other is blank
// after trimming.
QString textoErro(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty()) t = d;
    return t;
}

}  // namespace

Conexao::Conexao(OpcoesConexao opcoes) : opcoes_(std::move(opcoes)) {
    // Qt registers connections by name for the whole process, so each object needs its own; a
    // second connection added under the same name would replace the first.
    nomeQt_ = QStringLiteral("brelmok-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The watcher thread uses this object's members, so it is stopped and joined before anything else
// is torn down.
Conexao::~Conexao() {
    if (vigia_.joinable()) {
        {
            std::lock_guard l(mxPrazo_);
            // Set under the mutex, so the watcher cannot miss it between testing the flag and
            // going to sleep.
            encerrarVigia_ = true;
        }
        cvPrazo_.notify_all();
        vigia_.join();
    }
    fechar();
    if (QSqlDatabase::contains(nomeQt_)) {
        // The handle must be dropped before removeDatabase(), which expects no QSqlDatabase copy
        // of that name to remain.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeQt_);
    }
}

// Closes the current link, if open; the new text takes effect at the next abrir().
void Conexao::setStringConexao(const QString& texto) {
    if (aberta()) fechar();
    stringConexao_ = texto;
}

bool Conexao::aberta() const { return db_.isValid() && db_.isOpen(); }

QSqlDatabase& Conexao::bancoQt() { return db_; }

// Throws until an abrir() has got as far as choosing a dialect. fechar() keeps the dialect, so
// this still answers after a close.
const Dialeto& Conexao::dialeto() const {
    if (!dialeto_) throw ErroBanco(QStringLiteral("dialeto"), QStringLiteral("A conexão com o banco de dados não está aberta."));
    return *dialeto_;
}

bool Conexao::ehSqlite() const { return dialeto_ ? dialeto_->ehSqlite() : StringConexao(stringConexao_).ehSqlite(); }

QString Conexao::limparSegredos(QString texto) const { return ocultarSegredos(texto, stringConexao_); }

// Builds a comparable name for the database from the string alone, without connecting. Server "
// SRV1 " with catalog "Loja" gives "sqlserver:srv1/loja". Empty when the backend cannot be told
// from the string or a SQLite string names no file.
QString Conexao::identidadeBanco() const {
    const StringConexao sc(stringConexao_);
    Backend b;
    try {
        b = sc.backend();
    } catch (const ErroBanco&) {
        return {};
    }
    auto sqlite = [](const QString& arquivo) {
        if (arquivo.trimmed().isEmpty()) return QString();
        const QFileInfo f(arquivo.trimmed());
        const QString canonico = f.canonicalFilePath();  // links resolved: one file, one name
        // canonicalFilePath() is empty for a file that does not exist; the absolute path stands in
        // then.
        return QStringLiteral("sqlite:") + (canonico.isEmpty() ? f.absoluteFilePath() : canonico);
    };
    if (b == Backend::Sqlite) return sqlite(sc.valor(QStringLiteral("Data Source")));
    if (b == Backend::SqlServer) {
        QString servidor = sc.valor(QStringLiteral("Data Source"));
        if (servidor.isEmpty()) servidor = sc.valor(QStringLiteral("Server"));
        // Server and database names are not case-sensitive on SQL Server.
        return QStringLiteral("sqlserver:%1/%2")
            .arg(servidor.trimmed().toLower(), sc.valor(QStringLiteral("Initial Catalog")).trimmed().toLower());
    }
    // SQLite reached over ODBC gets the same "sqlite:" form as the direct driver, so one file has
    // one identity by either route.
    if (sc.ehSqlite()) {
        const QString arquivo = sc.valor(QStringLiteral("Database"));
        return sqlite(arquivo.isEmpty() ? sc.valor(QStringLiteral("Data Source")) : arquivo);
    }
    QString servidor = sc.valor(QStringLiteral("DSN"));
    if (servidor.isEmpty()) servidor = sc.valor(QStringLiteral("Server"));
    return QStringLiteral("odbc:%1/%2").arg(servidor.trimmed().toLower(), sc.valor(QStringLiteral("Database")).trimmed().toLower());
}

void Conexao::abrir() {
    fechar();
    const StringConexao sc(stringConexao_);
    if (stringConexao_.trimmed().isEmpty())
        throw ErroBanco(QStringLiteral("conectar"), QStringLiteral("A string de conexão está vazia."));
    // Throws for a string it cannot classify, before any Qt connection is registered.
    backend_ = sc.backend();

    // The same name serves every reopening, so the entry left by an earlier abrir() goes first.
    if (QSqlDatabase::contains(nomeQt_)) {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeQt_);
    }

    // True for SQLite by either route and decides the dialect; backend_ equals Backend::Sqlite
    // only for the direct driver.
    bool sqlite = false;
    if (backend_ == Backend::Sqlite) {
        const QString arquivo = sc.valor(QStringLiteral("Data Source"));
        if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
            // The name comes from the string: a ";" left out puts a password in it.
            throw ErroBanco(QStringLiteral("conectar"),
                            limparSegredos(QStringLiteral("O arquivo do banco de dados não existe: %1").arg(arquivo)));
        // Locks no other descriptor of the file can drop (see vfstravas.h).
        const char* vfs = vfsTravasProprias();
        if (!vfs)
            throw ErroBanco(QStringLiteral("conectar"),
                            QStringLiteral("Não foi possível preparar o acesso ao banco de dados SQLite."));
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeQt_);
        // mode=rw: never create an empty database in place of a missing one.
        db_.setDatabaseName(QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath()).toString() +
                            QStringLiteral("?mode=rw&vfs=") + QString::fromLatin1(vfs));
        // Without the URI option SQLite would take "?mode=rw&vfs=" as part of the file name. The
        // busy timeout makes a statement wait that many milliseconds for a lock before failing.
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(opcoes_.esperaBloqueioMs));
        sqlite = true;
    } else {
        QStringList partes;
        if (backend_ == Backend::SqlServer) {
            QString servidor = sc.valor(QStringLiteral("Data Source"));
            if (servidor.isEmpty()) servidor = sc.valor(QStringLiteral("Server"));
            QString porta;
            // The port may follow the server after a comma: "srv1,1433" gives SERVER=srv1 and
            // PORT=1433. Without a comma no PORT is sent.
            const int virgula = int(servidor.indexOf(QLatin1Char(',')));
            if (virgula >= 0) {
                porta = servidor.mid(virgula + 1).trimmed();
                servidor = servidor.left(virgula).trimmed();
            }
            partes << QStringLiteral("DRIVER=") + chaveOdbc(opcoes_.driverOdbcSqlServer)
                   << QStringLiteral("SERVER=") + chaveOdbc(servidor);
            if (!porta.isEmpty()) partes << QStringLiteral("PORT=") + porta;
            const QString banco = sc.valor(QStringLiteral("Initial Catalog"));
            if (!banco.isEmpty()) partes << QStringLiteral("DATABASE=") + chaveOdbc(banco);
            partes << QStringLiteral("UID=") + chaveOdbc(sc.valor(QStringLiteral("User ID")))
                   << QStringLiteral("PWD=") + chaveOdbc(sc.valor(QStringLiteral("Password")))
                   << QStringLiteral("ClientCharset=UTF-8");
            if (!opcoes_.versaoTds.isEmpty()) partes << QStringLiteral("TDS_Version=") + opcoes_.versaoTds;
        } else {
            for (const auto& [chave, v] : sc.pares()) {
                // Provider is not passed on to the ODBC driver; the other pairs go through in the
                // order given.
                if (chave.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0) continue;
                const bool driver = chave.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0;
                partes << chave + QLatin1Char('=') + (driver && !v.startsWith(QLatin1Char('{')) ? QLatin1Char('{') + v + QLatin1Char('}') : chaveOdbc(v));
            }
            sqlite = sc.ehSqlite();
        }
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nomeQt_);
        db_.setDatabaseName(partes.join(QLatin1Char(';')));
        // arg() fills both places marked %1, so login and connection share one limit in seconds.
        db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(opcoes_.tempoLoginSegundos));
    }

    if (!db_.open()) {
        // Copied before db_ is reset, since the error goes with the handle.
        const QSqlError e = db_.lastError();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeQt_);
        throw ErroBanco(QStringLiteral("conectar"), limparSegredos(textoErro(e)), e.nativeErrorCode());
    }
    dialeto_ = sqlite ? criarDialetoSqlite() : criarDialetoSqlServer();
    emTransacao_ = false;

    if (backend_ == Backend::Sqlite) {
        const QVariant h = db_.driver()->handle();
        // The driver hands out a QVariant holding a sqlite3*; the type name is checked before the
        // cast. The stored pointer is what cancelar() and the autocommit checks use.
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) sqlite_.store(*static_cast<sqlite3* const*>(h.constData()));
        // Descriptions match and sort as on the store's SQL Server.
        semAcento_ = registrarSemAcento(static_cast<sqlite3*>(sqlite_.load()));
        // A connection without the collation is closed and refused, since statements naming it
        // would fail later.
        if (!semAcento_) {
            fechar();
            throw ErroBanco(QStringLiteral("conectar"),
                            QStringLiteral("Não foi possível preparar o acesso ao banco de dados SQLite."));
        }
        executarDireto(QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("conectar"));
        // A negative cache_size counts KiB, not pages: 16384 KiB is 16 MiB.
        executarDireto(QStringLiteral("PRAGMA cache_size=-16384"), QStringLiteral("conectar"));
    } else if (sqlite) {
        executarDireto(QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("conectar"));
        executarDireto(QStringLiteral("PRAGMA busy_timeout=%1").arg(opcoes_.esperaBloqueioMs), QStringLiteral("conectar"));
    }
    colacaoNomes_ = semAcento_ ? kColacaoSemAcento : QString();
    if (backend_ == Backend::SqlServer) {
        // A store's server may compare names with regard to accents (or
        // case): then the program's own comparisons and orderings of names
        // say how. Unknown, they stay as written.
        QSqlQuery q(db_);
        if (q.exec(QString::fromLatin1(kColacaoDescricoes)) && q.next() &&
            !colacaoIgnoraAcentos(q.value(0).toString()))
            colacaoNomes_ = kColacaoSqlServerSemAcento;
    }
    // Cleared only here, after every step has passed, so a reopening that fails half way still
    // counts as lost.
    perdida_ = false;
    aberturaPedida_ = true;
}

// Closes nothing; the next reconnection does. The transaction died with the link, so its flag is
// cleared and fechar() will not try to roll it back.
void Conexao::marcarPerdida() {
    perdida_ = true;
    emTransacao_ = false;
}

// Marks the link lost and returns the error for the caller to throw.
ErroBanco Conexao::perdida(const QString& operacao, const QString& causa, const QString& codigo) {
    marcarPerdida();
    return ErroBanco(operacao,
                     QStringLiteral("A conexão com o banco de dados foi perdida (%1). A próxima operação reconecta; as "
                                    "linhas digitadas continuam na tela.")
                         .arg(causa),
                     codigo);
}

void Conexao::reconectarSePerdida() {
    if (!perdida_) return;
    try {
        abrir();
    } catch (const ErroBanco& e) {
        // Stays set, so the following operation tries again.
        perdida_ = true;
        throw ErroBanco(QStringLiteral("reconectar"),
                        QStringLiteral("Não foi possível reconectar ao banco de dados: %1").arg(e.mensagem()), e.codigoNativo());
    }
}

// Unlike fechar(), leaves the transaction and opening flags as they were, so the object meets the
// closed link as it would a real drop.
void Conexao::simularQueda() {
    for (Consulta* q : consultas_) q->liberarPreparadas();
    if (db_.isValid()) db_.close();
    sqlite_.store(nullptr);
}

// Both marks are required: "Latin1_General_CI_AI" passes, "Latin1_General_CI_AS" does not.
bool colacaoIgnoraAcentos(const QString& colacao) {
    return colacao.contains(QLatin1String("_CI"), Qt::CaseInsensitive) &&
           colacao.contains(QLatin1String("_AI"), Qt::CaseInsensitive);
}

// The list holds plain pointers that fechar() calls through, so a query must be removed before it
// is destroyed.
void Conexao::registrarConsulta(Consulta* q) { consultas_.push_back(q); }

void Conexao::removerConsulta(Consulta* q) { std::erase(consultas_, q); }

// Can be called with nothing open; then it mostly resets flags.
void Conexao::fechar() {
    // Prepared statements go before the link: SQLite does not fully close a database while
    // statements on it remain.
    for (Consulta* q : consultas_) q->liberarPreparadas();
    if (db_.isValid()) {
        if (emTransacao_) {
            // An error here changes nothing for the caller, as the link is closed next anyway.
            try { desfazerTransacao(); } catch (const ErroBanco&) {}
        }
        db_.close();
    }
    sqlite_.store(nullptr);
    semAcento_ = false;
    colacaoNomes_.clear();
    emTransacao_ = false;
    aberturaPedida_ = false;
}

void* Conexao::handleSqlite() const { return sqlite_.load(); }

void Conexao::executarDireto(const QString& sql, const QString& operacao) {
    QSqlQuery q(db_);
    if (!q.exec(sql)) {
        const QSqlError e = q.lastError();
        throw ErroBanco(operacao, limparSegredos(textoErro(e)), e.nativeErrorCode());
    }
    q.finish();
}

// A link already marked lost is reopened first. One found closed without the mark is marked and
// reported, so the call after this one reconnects. Transactions do not nest.
void Conexao::iniciarTransacao() {
    reconectarSePerdida();
    if (!aberta() && deveriaEstarAberta())
        throw perdida(QStringLiteral("iniciar transação"), QStringLiteral("conexão fechada pelo servidor"),
                      QStringLiteral("08003"));
    if (!aberta()) throw ErroBanco(QStringLiteral("iniciar transação"), QStringLiteral("A conexão com o banco de dados não está aberta."));
    if (emTransacao_) throw ErroBanco(QStringLiteral("iniciar transação"), QStringLiteral("Já existe uma transação em andamento nesta conexão."));
    if (dialeto_->ehSqlite()) {
        // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and
        // not half way through the work.
        executarDireto(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("iniciar transação"));
    } else if (!db_.transaction()) {
        throw ErroBanco(QStringLiteral("iniciar transação"), limparSegredos(textoErro(db_.lastError())), db_.lastError().nativeErrorCode());
    }
    emTransacao_ = true;
}

// After a failed commit the transaction flag stays set, unless the link was lost, so the caller
// can still call desfazerTransacao().
void Conexao::confirmarTransacao() {
    if (!emTransacao_) throw ErroBanco(QStringLiteral("confirmar transação"), QStringLiteral("Não há transação em andamento."));
    if (dialeto_->ehSqlite()) {
        executarDireto(QStringLiteral("COMMIT"), QStringLiteral("confirmar transação"));
    } else if (!db_.commit()) {
        ErroBanco erro(QStringLiteral("confirmar transação"), limparSegredos(textoErro(db_.lastError())),
                       db_.lastError().nativeErrorCode());
        // The answer lost with the link: the next statement reconnects (and
        // whether the commit took is the posting's to ask).
        if (erro.conexaoPerdida()) marcarPerdida();
        throw erro;
    }
    emTransacao_ = false;
}

// Asks whoever knows best: SQLite's autocommit state (0 inside a transaction), SQL Server's
// @@TRANCOUNT, or, for other ODBC sources, the local flag.
bool Conexao::transacaoNoServidor() {
    if (!aberta()) return false;
    if (auto* h = static_cast<sqlite3*>(sqlite_.load())) return sqlite3_get_autocommit(h) == 0;
    if (backend_ != Backend::SqlServer) return emTransacao_;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT @@TRANCOUNT")) || !q.next()) {
        const QSqlError e = q.lastError();
        throw ErroBanco(QStringLiteral("verificar transação"), limparSegredos(textoErro(e)), e.nativeErrorCode());
    }
    return q.value(0).toInt() > 0;
}

void Conexao::autocommitOdbc() {
    const QVariant h = db_.driver()->handle();
    // The driver's handle is read as a pointer only when the variant holds something of pointer
    // size; otherwise autocommit is left alone.
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(void*))) return;
    if (auto* hdbc = *static_cast<void* const*>(h.constData()))
        SQLSetConnectAttr(static_cast<SQLHDBC>(hdbc), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void Conexao::desfazerTransacao() {
    if (!emTransacao_) return;
    // Cleared before trying, so a later call returns at once even if this one throws.
    emTransacao_ = false;
    if (dialeto_->ehSqlite()) {
        // Ended by the engine already (a ROLLBACK conflict, a full disk): nothing to undo.
        if (auto* h = static_cast<sqlite3*>(sqlite_.load()); h && sqlite3_get_autocommit(h)) return;
        try {
            executarDireto(QStringLiteral("ROLLBACK"), QStringLiteral("desfazer transação"));
        } catch (const ErroBanco&) {
            // Over ODBC the engine cannot be asked first; a ROLLBACK refused
            // means there was nothing left to roll back.
            if (sqlite_.load()) throw;
        }
        return;
    }
    if (db_.rollback()) return;
    const QSqlError erro = db_.lastError();
    // The server may have ended the transaction itself (SQL Server answers
    // 3903 to the ROLLBACK then): no error. Either way the driver, whose
    // rollback failed, left the connection out of autocommit, and every later
    // statement would run in a transaction nobody commits.
    bool aberta = true;
    // The variable starts as true, so when the server cannot be asked the transaction counts as
    // still open and the first rollback error is reported.
    try {
        aberta = transacaoNoServidor();
        if (aberta && backend_ == Backend::SqlServer) {
            executarDireto(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"), QStringLiteral("desfazer transação"));
            aberta = transacaoNoServidor();
        }
    } catch (const ErroBanco&) {
    }
    if (aberta) throw ErroBanco(QStringLiteral("desfazer transação"), limparSegredos(textoErro(erro)), erro.nativeErrorCode());
    autocommitOdbc();
}

// Zero or less sets no new limit but still clears an earlier expiry. The watcher thread starts
// with the first real limit and then serves later ones until the destructor.
void Conexao::armarPrazo(int segundos) {
    prazoEstourou_ = false;
    if (segundos <= 0) return;
    std::lock_guard l(mxPrazo_);
    if (!vigia_.joinable()) {
        vigia_ = std::thread([this] {
            std::unique_lock lk(mxPrazo_);
            while (!encerrarVigia_) {
                if (!prazoArmado_) {
                    cvPrazo_.wait(lk);
                    continue;
                }
                // Waiting releases the mutex. A timeout alone is not enough: if a limit of 30 s
                // was moved to 35 s, the wake at 30 s fails the clock test and the loop waits
                // again.
                if (cvPrazo_.wait_until(lk, prazo_) == std::cv_status::timeout && prazoArmado_ &&
                    std::chrono::steady_clock::now() >= prazo_) {
                    // Disarming makes each limit fire once. The expiry flag goes up before
                    // SQLCancel, so it is already set when the cancelled statement returns.
                    // Without a registered ODBC statement only the flag tells of the expiry.
                    prazoArmado_ = false;
                    prazoEstourou_ = true;
                    if (void* h = stmtAtivo_.load()) SQLCancel(static_cast<SQLHSTMT>(h));
                }
            }
        });
    }
    prazo_ = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    prazoArmado_ = true;
    cvPrazo_.notify_all();
}

// Answers whether the limit ran out and clears that mark, so a second call answers false.
bool Conexao::desarmarPrazo() {
    {
        std::lock_guard l(mxPrazo_);
        prazoArmado_ = false;
    }
    cvPrazo_.notify_all();
    return prazoEstourou_.exchange(false);
}

void Conexao::adiarPrazo(std::chrono::steady_clock::duration d) {
    // The watcher wakes at the old limit, finds it moved and waits again.
    std::lock_guard l(mxPrazo_);
    // With no limit armed there is nothing to move.
    if (prazoArmado_) prazo_ += d;
}

void Conexao::registrarExecucao(void* handleOdbc) {
    // A new statement starts uncancelled; the end keeps the flag for the caller.
    if (handleOdbc) cancelado_.store(false);
    stmtAtivo_.store(handleOdbc);
}

// Interrupts direct SQLite work and cancels the registered ODBC statement. Only the ODBC branch
// sets cancelado_, before SQLCancel, so the mark is there when the statement fails.
void Conexao::cancelar() {
    if (void* s = sqlite_.load()) sqlite3_interrupt(static_cast<sqlite3*>(s));
    if (void* h = stmtAtivo_.load()) {
        cancelado_.store(true);
        SQLCancel(static_cast<SQLHSTMT>(h));
    }
}

}  // namespace brelmok::db
