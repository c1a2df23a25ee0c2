/*
 * Runs SQL text with named parameters and keeps the rows in memory, where they can be walked,
 * searched and filtered. The path is setSql, which finds the :NAME marks, then a value for each
 * parameter, then abrir, percorrer or executar. Running translates the text through the
 * connection's dialect, turns the marks into "?" and binds values by position. Queries on a native
 * SQLite handle use the sqlite3 API directly; the rest goes through QSqlQuery. Rows land in
 * dados_, one flat array, or go one at a time to percorrer's callback. Navigation, localizar and
 * the filter share pos_, which counts visible rows, not stored ones.
 */
#include "consulta.h"

#include "conexao.h"
#include "erro.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <chrono>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace brelmok::db {

// ---------------------------------------------------------------- Parametro

Parametro& Parametro::setValor(const Valor& v) {
    // definido_ is separate from the value so that a parameter set to null on purpose can be told
    // from one never set: executarInterno refuses to run while a parameter is not definido.
    valor_ = v;
    definido_ = true;
    return *this;
}
Parametro& Parametro::setNulo() { return setValor(Nulo{}); }
Parametro& Parametro::setInteiro(qint64 v) { return setValor(v); }
Parametro& Parametro::setReal(double v) { return setValor(v); }
Parametro& Parametro::setTexto(const QString& v) { return setValor(v); }
Parametro& Parametro::setBytes(const QByteArray& v) { return setValor(v); }
Parametro& Parametro::setData(const QDate& v) { return setValor(v); }
Parametro& Parametro::setDataHora(const QDateTime& v) { return setValor(v); }
Parametro& Parametro::setLogico(bool v) { return setValor(v); }
Parametro& Parametro::setNumeroTela(const QString& texto) { return setValor(numeroDeTexto(texto)); }
Parametro& Parametro::setDataTela(const QString& texto) { return setValor(dataDeTexto(texto)); }

Parametro& Parametro::carregarDeArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroBanco(QStringLiteral("carregar parâmetro"),
                        QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()));
    // The whole file is read into memory and stored as bytes. A file that cannot be opened throws
    // before setBytes, so the parameter keeps what it had.
    return setBytes(f.readAll());
}

// ---------------------------------------------------------------- Campo

bool Campo::nulo() const { return !v_ || v_->isNull(); }

QString Campo::texto() const { return nulo() ? QString() : v_->toString(); }

// Null reads as 0. Text that is not a plain integer gets a second try as a decimal and passes if
// it is whole: "12.0" gives 12, while "12.5" throws instead of being cut to 12.
qint64 Campo::inteiro() const {
    if (nulo()) return 0;
    bool ok = false;
    const qint64 i = v_->toLongLong(&ok);
    if (ok) return i;
    const double d = v_->toString().trimmed().toDouble(&ok);
    if (ok && d == double(qint64(d))) return qint64(d);
    throw ErroBanco(QStringLiteral("ler campo"), QStringLiteral("'%1' não é um número inteiro válido").arg(v_->toString()));
}

// Null reads as 0. Text is parsed with a decimal point whatever the system locale, so "1.5" gives
// 1.5 and "1,5" throws rather than passing as some other number.
double Campo::real() const {
    if (nulo()) return 0;
    bool ok = false;
    const double d = v_->toDouble(&ok);
    if (ok) return d;
    const double d2 = v_->toString().trimmed().toDouble(&ok);
    if (ok) return d2;
    throw ErroBanco(QStringLiteral("ler campo"), QStringLiteral("'%1' não é um valor numérico válido").arg(v_->toString()));
}

// A date without a time becomes midnight of that day. Text is tried against the formats in order,
// and with slashes the day comes first: "05/03/2024" is 5 March. Unlike the numeric readers this
// does not throw: null or unrecognised text gives an invalid QDateTime, which data() passes on as
// an invalid QDate.
QDateTime Campo::dataHora() const {
    if (nulo()) return {};
    const QVariant& v = *v_;
    if (v.metaType() == QMetaType::fromType<QDateTime>()) return v.toDateTime();
    if (v.metaType() == QMetaType::fromType<QDate>()) return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.toString().trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd",
                          "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
    }
    return {};
}

QDate Campo::data() const { return dataHora().date(); }

bool Campo::logico() const {
    if (nulo()) return false;
    const QString t = v_->toString().trimmed();
    if (t.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) return true;
    return v_->toBool();
}

QByteArray Campo::bytes() const { return nulo() ? QByteArray() : v_->toByteArray(); }

// QSaveFile writes to a temporary file and puts it in place only at commit(), so a failed write
// leaves an existing file as it was. A null field writes an empty file.
void Campo::salvarEmArquivo(const QString& caminho) const {
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes()) < 0 || !f.commit())
        throw ErroBanco(QStringLiteral("salvar campo"),
                        QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, f.errorString()));
}

// ---------------------------------------------------------------- placeholders

namespace {

// A stretch of SQL text that textoDriver replaces. pos and len cover the colon as well, nome does
// not: ":COD" has len 4 and nome "COD".
struct Marca {
    int pos;
    int len;
    QString nome;  // empty for a comment, which the driver text leaves out
};

// ":NAME" outside string literals, quoted identifiers and comments.
std::vector<Marca> varrerMarcas(const QString& s) {
    // The marks are collected in text order and never overlap; textoDriver relies on this to copy
    // the text between them. Each branch leaves i on the last character it consumed, because the
    // loop's ++i then steps past it.
    std::vector<Marca> marcas;
    const int n = int(s.size());
    auto identificador = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar fim = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (s.at(i) == fim) {
                    // A doubled quote is a quote inside the literal, not its end. In 'D''Avila :X'
                    // the scan goes on past the pair, so :X is still text and not a parameter.
                    if (fim != QLatin1Char(']') && i + 1 < n && s.at(i + 1) == fim) { i += 2; continue; }
                    break;
                }
                ++i;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            const int ini = i;
            while (i < n && s.at(i) != QLatin1Char('\n')) ++i;
            marcas.push_back({ini, i - ini, QString()});
            // i stands on the newline or at the end of the text; one step back lets the loop's ++i
            // land there again. The newline is not part of the mark and stays in the driver's
            // text.
            --i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int f = int(s.indexOf(QLatin1String("*/"), i + 2));
            // A block comment that is never closed runs to the end of the text, so no parameter is
            // found after it.
            const int fim = f < 0 ? n : f + 2;
            marcas.push_back({i, fim - i, QString()});
            i = fim - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (s.at(i + 1).isLetter() || s.at(i + 1) == QLatin1Char('_')) &&
                   (i == 0 || (s.at(i - 1) != QLatin1Char(':') && !identificador(s.at(i - 1))))) {
            int j = i + 1;
            while (j < n && identificador(s.at(j))) ++j;
            marcas.push_back({i, j - i, s.mid(i + 1, j - i - 1)});
            i = j - 1;
        }
    }
    return marcas;
}

// The database's own message says more than the driver's, which serves only when the first is
// blank.
QString textoErro(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    return t;
}

// bool is left out on purpose, since textoComparavel has its own case for it. Text made of digits
// does not count either: the type decides, not the content.
bool numerico(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

// The time limit of a statement run on SQLite. It lives on the stack of the method running the
// statement, and SQLite holds a pointer to it, so the progress handler must be removed before it
// goes out of scope.
struct Prazo {
    std::chrono::steady_clock::time_point limite;
    bool estourou = false;
};

// SQLite calls this while a statement runs. A non-zero return makes the statement stop with
// SQLITE_INTERRUPT, the same code a cancel gives; estourou is what lets the caller tell the two
// apart.
int verificarPrazo(void* p) {
    auto* prazo = static_cast<Prazo*>(p);
    if (std::chrono::steady_clock::now() >= prazo->limite) {
        prazo->estourou = true;
        return 1;
    }
    return 0;
}

// A cell of the row SQLite's statement stands on, in the type it is stored in.
// Text as UTF-8 as stored: asking SQLite for UTF-16 costs one more copy.
inline QVariant celulaNativa(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                              sqlite3_column_bytes(st, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
        default: return QVariant();
    }
}

// A code typed or read back as plain digits, the common case, without the
// locale-aware parse; anything else (signs, blanks, decimals, 19 digits and
// more) is left to it.
bool soDigitos(QStringView t, qint64& v) {
    // Eighteen digits reach at most 999999999999999999, which fits a qint64, so the loop needs no
    // overflow check. v is written only on success; leading zeros are accepted, so "007" gives 7.
    if (t.isEmpty() || t.size() > 18) return false;
    qint64 r = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9') return false;
        r = r * 10 + (u - u'0');
    }
    v = r;
    return true;
}

}  // namespace

// Reads a typed key as a whole number, with a comma or a point as the decimal mark: "12" and
// "12,0" both give 12, while "12,5" and "abc" give nothing.
std::optional<qint64> inteiroDaTela(const QString& texto) {
    qint64 chave = 0;
    if (soDigitos(texto, chave)) return chave;  // the common case, without parsing twice
    bool ok = false;
    chave = texto.toLongLong(&ok);
    if (ok) return chave;
    const double d = QString(texto).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // The range is tested before the cast, as converting a double outside qint64 is undefined.
    // 9e15 also lies below 2^53 (about 9.007e15), up to which a double holds whole numbers
    // exactly. Written as !(a && b), the test turns NaN away too.
    if (!ok || !(d >= -9e15 && d <= 9e15) || d != double(qint64(d))) return std::nullopt;
    return qint64(d);
}

// Gives values of different types one common text, so that the text index and the filter can
// compare them as strings. The integer 12 and the double 12.0 both become "12", and
// 0.30000000000000004 becomes "0.3" at 15 digits. Text is returned as it is, so the comparison
// minds case and "012" does not equal "12".
QString textoComparavel(const QVariant& v) {
    // A control character stands for null, so that null gets a key of its own in the text index
    // and does not compare equal to ordinary text.
    if (v.isNull()) return QStringLiteral("\x01");
    if (numerico(v)) {
        const double d = v.toDouble();
        if (d == double(qint64(d)) && std::abs(d) < 1e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (v.metaType() == QMetaType::fromType<bool>()) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.metaType() == QMetaType::fromType<QDate>()) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// ---------------------------------------------------------------- Consulta

struct Consulta::Preparada {
    QString texto;
    QSqlQuery q;
};

// Registering lets the connection have the prepared statements dropped when it closes. The Conexao
// must outlive this object, since the destructor calls it again.
Consulta::Consulta(Conexao& c) : c_(c) { c_.registrarConsulta(this); }

Consulta::~Consulta() {
    liberarPreparadas();
    c_.removerConsulta(this);
}

void Consulta::liberarPreparadas() {
    // The rows already read are a copy and stay readable (the screens' lists
    // outlive a lost connection); only the driver's statements go.
    preparadas_.clear();
    // SQLite does not fully close a database that still has unfinalized statements, so these must
    // go before the connection does.
    for (auto& [texto, st] : nativas_) sqlite3_finalize(static_cast<sqlite3_stmt*>(st));
    nativas_.clear();
    // A later statement may be given the same address; without this, abrirNativo could take it for
    // the old one and reuse its column names.
    colunasDe_ = nullptr;
}

void Consulta::setSql(const QString& sql) {
    fechar();
    sql_ = sql;
    traduzido_ = false;
    // One parameter per name, in order of first appearance and without regard to case: ":cod ...
    // :COD" yields a single one. Values set for the previous text are lost, and references
    // obtained from parametro() are no longer valid. The prepared statements stay, as they are
    // keyed by their text.
    std::vector<Parametro> novos;
    for (const Marca& m : varrerMarcas(sql_)) {
        if (m.nome.isEmpty()) continue;
        bool existe = false;
        for (const Parametro& p : novos)
            if (p.nome().compare(m.nome, Qt::CaseInsensitive) == 0) { existe = true; break; }
        if (!existe) novos.emplace_back(m.nome);
    }
    params_ = std::move(novos);
}

// The whole text is scanned again and the parameters are made anew, so all lines must be added
// before values are set.
void Consulta::adicionarLinha(const QString& linha) { setSql(sql_ + linha + QLatin1Char('\n')); }

Parametro& Consulta::parametro(const QString& nome) {
    for (Parametro& p : params_)
        if (p.nome().compare(nome, Qt::CaseInsensitive) == 0) return p;
    throw ErroBanco(QStringLiteral("parâmetro"), QStringLiteral("Parâmetro '%1' não encontrado no comando.").arg(nome));
}

bool Consulta::temParametro(const QString& nome) const {
    for (const Parametro& p : params_)
        if (p.nome().compare(nome, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList Consulta::nomesParametros() const {
    QStringList l;
    for (const Parametro& p : params_) l << p.nome();
    return l;
}

// Builds the driver's text once per setSql. The names are taken from the translated text, not from
// sql_, because positions must match what the driver receives. ordem_ gets one entry per marker:
// with "a = :X OR b = :X" it is {0, 0}, and the same value is bound twice.
void Consulta::traduzirTexto() {
    if (traduzido_) return;
    QStringList nomes;
    textoDriver_ = textoDriver(c_.dialeto().traduzir(sql_), &nomes);
    ordem_.clear();
    for (const QString& nome : nomes) {
        int indice = -1;
        for (int i = 0; i < int(params_.size()); ++i)
            if (params_[i].nome().compare(nome, Qt::CaseInsensitive) == 0) { indice = i; break; }
        if (indice < 0)
            throw ErroBanco(QStringLiteral("preparar"), QStringLiteral("Parâmetro '%1' não encontrado no comando.").arg(nome));
        ordem_.push_back(indice);
    }
    traduzido_ = true;
}

// Copies the text between the marks and replaces the marks themselves. marcador, when given,
// receives the zero-based number of the parameter and returns its marker; otherwise it is "?".
// Names are appended to nomes in marker order, repeats included.
QString textoDriver(const QString& traduzido, QStringList* nomes, const std::function<QString(int)>& marcador) {
    QString texto;
    texto.reserve(traduzido.size());
    int ult = 0;
    int n = 0;
    for (const Marca& m : varrerMarcas(traduzido)) {
        texto += QStringView(traduzido).mid(ult, m.pos - ult);
        if (m.nome.isEmpty()) {  // comment: some ODBC drivers count markers inside them
            texto += QLatin1Char(' ');
        } else {
            texto += marcador ? marcador(n) : QStringLiteral("?");
            if (nomes) *nomes << m.nome;
            ++n;
        }
        ult = m.pos + m.len;
    }
    texto += QStringView(traduzido).mid(ult);
    return texto;
}

namespace {
// One observer for the whole process, created at first use, so it does not depend on the order in
// which static objects are built. No lock guards it: set it while no other thread is running
// commands.
std::function<void(const QString&)>& observador() {
    static std::function<void(const QString&)> f;
    return f;
}
}  // namespace

void definirObservadorComandos(std::function<void(const QString&)> f) { observador() = std::move(f); }

void observarComando(const QString& sql) {
    if (observador()) observador()(sql);
}

void Consulta::abrir() { executarInterno(true, nullptr); }

bool Consulta::percorrer(const PorLinha& porLinha) {
    // Closed afterwards, its column names still known (a result with no row
    // has them too).
    struct Fechar {
        // The destructor also runs when the reader or the statement throws. fechar() clears
        // colunas_, hence the names are moved out before it and back after it. ativa_ stays false,
        // so campo() refuses to read although temColuna() still answers.
        Consulta& q;
        ~Fechar() {
            QStringList nomes = std::move(q.colunas_);
            q.fechar();
            q.colunas_ = std::move(nomes);
        }
    } fechar{*this};
    return executarInterno(true, nullptr, &porLinha);
}

// Returns the driver's count of affected rows, which is -1 when the driver cannot tell. A failure
// throws instead of returning.
int Consulta::executar() {
    int afetadas = -1;
    executarInterno(false, &afetadas);
    return afetadas;
}

// The common path of abrir, percorrer and executar. Returns false only when the reader asked to
// stop; errors throw. The previous result is dropped first, so after a failure no old rows can be
// taken for new ones.
bool Consulta::executarInterno(bool comResultado, int* afetadas, const PorLinha* porLinha) {
    fechar();
    c_.reconectarSePerdida();
    if (!c_.aberta()) {
        // A connection the program opened and now finds closed was dropped by the server: it is
        // marked lost, and the next statement reconnects. One that was never opened, or was closed
        // by fechar(), is a plain error.
        if (c_.deveriaEstarAberta())
            throw c_.perdida(QStringLiteral("executar"), QStringLiteral("conexão fechada pelo servidor"), QStringLiteral("08003"));
        throw ErroBanco(QStringLiteral("executar"), QStringLiteral("A conexão com o banco de dados não está aberta."));
    }
    for (const Parametro& p : params_)
        if (!p.definido())
            throw ErroBanco(QStringLiteral("executar"), QStringLiteral("O parâmetro '%1' não recebeu valor.").arg(p.nome()));
    // The observer gets the text as the program wrote it, before translation and without parameter
    // values.
    if (observada_) observarComando(sql_);
    traduzirTexto();
    if (comResultado) {
        if (void* s = c_.handleSqlite()) return abrirNativo(s, porLinha);
    }

    // Reuse a prepared statement for a text seen lately: postings alternate
    // between a few texts line after line.
    Preparada* prep = nullptr;
    for (auto it = preparadas_.begin(); it != preparadas_.end(); ++it) {
        if ((*it)->texto == textoDriver_) {
            // Moving a hit to the back keeps the list ordered by last use, so the front is the one
            // to drop when the list is full.
            auto p = std::move(*it);
            preparadas_.erase(it);
            preparadas_.push_back(std::move(p));
            prep = preparadas_.back().get();
            break;
        }
    }
    if (!prep) {
        auto p = std::make_unique<Preparada>();
        p->texto = textoDriver_;
        p->q = QSqlQuery(c_.bancoQt());
        // Rows are read once, from first to last, so the driver need not keep those already
        // passed.
        p->q.setForwardOnly(true);
        if (!p->q.prepare(textoDriver_)) {
            const QSqlError e = p->q.lastError();
            throw ErroBanco(QStringLiteral("preparar"), c_.limparSegredos(textoErro(e)), e.nativeErrorCode());
        }
        // At most eight statements are kept; the one unused for longest goes. It is dropped only
        // after the new text has been prepared, so a faulty text costs no cached statement.
        if (preparadas_.size() >= 8) preparadas_.erase(preparadas_.begin());
        preparadas_.push_back(std::move(p));
        prep = preparadas_.back().get();
    }
    QSqlQuery& q = prep->q;
    const Dialeto& d = c_.dialeto();
    for (int i = 0; i < int(ordem_.size()); ++i) q.bindValue(i, d.paraDriver(params_[ordem_[i]].valor()));

    // Time limit and cancellation.
    auto* sqlite = static_cast<sqlite3*>(c_.handleSqlite());
    Prazo prazo;
    if (sqlite && tempoLimite_ > 0) {
        prazo.limite = std::chrono::steady_clock::now() + std::chrono::seconds(tempoLimite_);
        sqlite3_progress_handler(sqlite, 1000, verificarPrazo, &prazo);
    }
    void* hstmt = nullptr;
    if (!sqlite) {
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        // The driver hands over its handle inside a QVariant of its own type. The size check makes
        // sure it is pointer-sized before its bytes are read as one.
        if (h.isValid() && h.metaType().sizeOf() == int(sizeof(void*))) {
            hstmt = *static_cast<void* const*>(h.constData());
            if (hstmt)
                SQLSetStmtAttr(static_cast<SQLHSTMT>(hstmt), SQL_ATTR_QUERY_TIMEOUT,
                               reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(tempoLimite_)), 0);
        }
        c_.registrarExecucao(hstmt);
        // The attribute set above is only a request to the driver. The connection's own limit
        // works by cancelling the registered statement, so the handle is registered first.
        c_.armarPrazo(tempoLimite_);
    }
    // Takes the time limit off again on every way out, exceptions included. On SQLite this matters
    // beyond the limit itself: the handler points to the local prazo, which is gone once the
    // method returns.
    struct Limpeza {
        Conexao& c;
        sqlite3* s;
        bool estourou = false;
        void fim() {
            if (s) sqlite3_progress_handler(s, 0, nullptr, nullptr);
            else estourou = c.desarmarPrazo();
            c.registrarExecucao(nullptr);
            s = nullptr;
        }
        ~Limpeza() { fim(); }
    } limpeza{c_, sqlite};
    // A result left pending (a reader stopped or failed) would keep some ODBC
    // drivers' connection busy for the next statement.
    struct Terminar {
        QSqlQuery& q;
        ~Terminar() { q.finish(); }
    } terminar{q};

    bool completa = true;
    bool ok = q.exec();
    if (ok && comResultado) {
        const QSqlRecord rec = q.record();
        const int ncol = rec.count();
        QStringList nomes;
        nomes.reserve(ncol);
        for (int i = 0; i < ncol; ++i) {
            // The SQLite ODBC driver pads names with accented letters with a NUL
            // and stray bytes: the name ends at the first NUL.
            QString nome = rec.fieldName(i);
            if (const qsizetype z = nome.indexOf(QChar(0)); z >= 0) nome.truncate(z);
            nomes << nome;
        }
        definirColunas(std::move(nomes));
        dados_.clear();
        linhas_ = 0;
        if (porLinha) {
            std::vector<QVariant> linha(static_cast<size_t>(ncol));
            while (q.next()) {
                for (int i = 0; i < ncol; ++i) linha[size_t(i)] = q.value(i);
                if (tempoLimite_ <= 0) {
                    if (!(*porLinha)(linha.data())) { completa = false; break; }
                    continue;
                }
                const auto antes = std::chrono::steady_clock::now();
                const bool segue = (*porLinha)(linha.data());
                // The time the reader spent on the row is given back, so the limit measures the
                // server alone. If a row takes the reader 5 seconds, the limit moves 5 seconds
                // later.
                c_.adiarPrazo(std::chrono::steady_clock::now() - antes);
                if (!segue) { completa = false; break; }
            }
        } else {
            while (q.next()) {
                for (int i = 0; i < ncol; ++i) dados_.push_back(q.value(i));
                ++linhas_;
            }
        }
        // next() returns false both at the end of the rows and on an error in the middle; only
        // lastError() tells them apart. Without this check a broken read would pass for a shorter
        // list.
        if (completa && q.lastError().isValid()) ok = false;
    } else if (ok && afetadas) {
        *afetadas = q.numRowsAffected();
    }
    // The limit is disarmed here and not at the end of the scope, because whether it was reached
    // decides which error is thrown below.
    const bool odbcEstourou = [&] { const bool odbc = !sqlite; limpeza.fim(); return odbc && limpeza.estourou; }();
    if (!ok) {
        const QSqlError e = q.lastError();
        q.finish();
        dados_.clear();
        colunas_.clear();
        esquecerNomes();
        linhas_ = 0;
        // Tested before the cancel: the limit works by interrupting the statement, so running out
        // of time also looks like a cancel.
        if (prazo.estourou || odbcEstourou)
            throw ErroBanco(QStringLiteral("executar"), QStringLiteral("Tempo limite de execução do comando esgotado."), e.nativeErrorCode());
        if (sqlite ? e.nativeErrorCode() == QString::number(SQLITE_INTERRUPT) : c_.execucaoCancelada())
            throw ErroBanco(QStringLiteral("executar"), QStringLiteral("Operação cancelada."), e.nativeErrorCode());
        ErroBanco erro(QStringLiteral("executar"), c_.limparSegredos(textoErro(e)), e.nativeErrorCode());
        if (erro.conexaoPerdida()) throw c_.perdida(QStringLiteral("executar"), erro.mensagem(), erro.codigoNativo());
        throw erro;
    }
    q.finish();
    if (comResultado && !porLinha) {
        ativa_ = true;
        filtrado_ = false;
        visiveis_.clear();
        indicesLocalizar_.clear();
        pos_ = 0;
        // The filter belongs to the query, not to one result: it stays set across openings and is
        // applied anew to the fresh rows.
        if (!filtro_.isEmpty()) aplicarFiltro();
    }
    return completa;
}

// The SQLite counterpart of the Qt path above, with the same contract: it returns false only when
// the reader stops. It keeps its own list of up to eight statements, most recently used last.
bool Consulta::abrirNativo(void* h, const PorLinha* porLinha) {
    auto* db = static_cast<sqlite3*>(h);
    sqlite3_stmt* st = nullptr;
    for (auto it = nativas_.begin(); it != nativas_.end(); ++it) {
        if (it->first == textoDriver_) {
            // A copy, since erase() invalidates the iterator. Only the text and the pointer are
            // copied; the statement stays the same one.
            auto par = *it;
            nativas_.erase(it);
            nativas_.push_back(par);
            st = static_cast<sqlite3_stmt*>(par.second);
            break;
        }
    }
    auto erro = [&](const QString& operacao, int codigo) {
        return ErroBanco(operacao, c_.limparSegredos(QString::fromUtf8(sqlite3_errmsg(db))), QString::number(codigo));
    };
    if (!st) {
        const QByteArray utf8 = textoDriver_.toUtf8();
        const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            if (st) sqlite3_finalize(st);
            throw erro(QStringLiteral("preparar"), rc);
        }
        if (nativas_.size() >= 8) {
            // The finalized statement's address may be handed out again. Forgetting it prevents a
            // new statement from passing for the owner of the names kept.
            if (nativas_.front().second == colunasDe_) colunasDe_ = nullptr;
            sqlite3_finalize(static_cast<sqlite3_stmt*>(nativas_.front().second));
            nativas_.erase(nativas_.begin());
        }
        nativas_.emplace_back(textoDriver_, st);
    }
    // SQLite rejects a bind on a statement that is still running, so the reset comes before the
    // values.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    const Dialeto& d = c_.dialeto();
    // SQLite numbers parameters from 1, ordem_ from 0, hence i + 1.
    for (int i = 0; i < int(ordem_.size()); ++i) {
        const QVariant v = d.paraDriver(params_[ordem_[i]].valor());
        int rc = SQLITE_OK;
        if (v.isNull()) rc = sqlite3_bind_null(st, i + 1);
        else switch (v.metaType().id()) {
            case QMetaType::LongLong: case QMetaType::Int: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite take its own copy: b, like t below, is gone before
                // the statement runs.
                rc = sqlite3_bind_blob64(st, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString t = v.toString();
                // Types without a case of their own go as text. The length is in bytes, two per
                // UTF-16 unit: a text of 4 units passes 8.
                rc = sqlite3_bind_text16(st, i + 1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK) throw erro(QStringLiteral("executar"), rc);
    }

    Prazo prazo;
    if (tempoLimite_ > 0) {
        prazo.limite = std::chrono::steady_clock::now() + std::chrono::seconds(tempoLimite_);
        sqlite3_progress_handler(db, 1000, verificarPrazo, &prazo);
    }
    // Declared after prazo, so it is destroyed first and SQLite never holds a pointer to a dead
    // limit. The reset ends the read even when the reader stops or throws; a statement left
    // halfway would keep its read lock.
    struct Fim {
        sqlite3* db;
        sqlite3_stmt* st;
        ~Fim() {
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
            sqlite3_reset(st);
        }
    } fim{db, st};

    const int ncol = sqlite3_column_count(st);
    // For a statement whose names are already known, reading and converting them again is skipped.
    // The column count is compared as well, and a difference means reading them anew.
    if (st != colunasDe_ || nomesIndexados_.size() != ncol) {
        QStringList nomes;
        nomes.reserve(ncol);
        for (int i = 0; i < ncol; ++i) nomes << QString::fromUtf8(sqlite3_column_name(st, i));
        definirColunas(std::move(nomes));
        colunasDe_ = st;
    } else {
        definirColunas(nomesIndexados_);  // the same statement again: the same names
    }
    dados_.clear();
    linhas_ = 0;
    int rc;
    if (porLinha) {
        std::vector<QVariant> linha(static_cast<size_t>(ncol));
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < ncol; ++i) linha[size_t(i)] = celulaNativa(st, i);
            if (tempoLimite_ <= 0) {
                if (!(*porLinha)(linha.data())) return false;
                continue;
            }
            const auto antes = std::chrono::steady_clock::now();
            const bool segue = (*porLinha)(linha.data());
            prazo.limite += std::chrono::steady_clock::now() - antes;
            if (!segue) return false;
        }
    } else {
        // The same list is usually reopened with about as many rows.
        dados_.reserve(size_t(linhasAnteriores_) * size_t(ncol) + size_t(ncol));
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < ncol; ++i) dados_.push_back(celulaNativa(st, i));
            ++linhas_;
        }
    }
    // Anything but SQLITE_DONE means the list is incomplete, so the rows read so far are dropped
    // before the error is thrown.
    if (rc != SQLITE_DONE) {
        dados_.clear();
        colunas_.clear();
        esquecerNomes();
        linhas_ = 0;
        if (prazo.estourou)
            throw ErroBanco(QStringLiteral("executar"), QStringLiteral("Tempo limite de execução do comando esgotado."), QString::number(rc));
        if (rc == SQLITE_INTERRUPT)
            throw ErroBanco(QStringLiteral("executar"), QStringLiteral("Operação cancelada."), QString::number(rc));
        throw erro(QStringLiteral("executar"), rc);
    }
    if (porLinha) return true;
    linhasAnteriores_ = linhas_;
    ativa_ = true;
    filtrado_ = false;
    visiveis_.clear();
    indicesLocalizar_.clear();
    pos_ = 0;
    if (!filtro_.isEmpty()) aplicarFiltro();
    return true;
}

void Consulta::fechar() {
    ativa_ = false;
    dados_.clear();
    // A large list gives its memory back; a lookup reopened row after row keeps its few cells.
    if (dados_.capacity() > 1024) dados_.shrink_to_fit();
    colunas_.clear();  // the names looked up stay for the next opening
    visiveis_.clear();
    indicesLocalizar_.clear();
    linhas_ = 0;
    pos_ = 0;
    filtrado_ = false;
}

// pos_ runs from 0 to this count; the count itself is the end position, where eof() is true and
// campo() throws. An empty result is at its end from the start.
int Consulta::quantidade() const { return filtrado_ ? int(visiveis_.size()) : linhas_; }
bool Consulta::eof() const { return pos_ >= quantidade(); }
void Consulta::primeiro() { pos_ = 0; }
void Consulta::proximo() { if (pos_ < quantidade()) ++pos_; }
void Consulta::anterior() { if (pos_ > 0) --pos_; }
void Consulta::ultimo() { pos_ = quantidade() > 0 ? quantidade() - 1 : 0; }
// The upper bound is the count and not the last row, so a caller can go back to the end position
// it saved.
void Consulta::irPara(int p) { pos_ = std::clamp(p, 0, quantidade()); }

// The name caches hold column numbers of one set of names. They must be emptied together, or a
// name would lead to a column of an earlier result.
void Consulta::esquecerNomes() {
    colunasDe_ = nullptr;
    nomesIndexados_.clear();
    indiceColuna_.clear();
    nomesUsados_.clear();
    for (auto& r : recentes_) r = {};
}

void Consulta::definirColunas(QStringList nomes) {
    // A statement reopened (a lookup per product) keeps its columns: the
    // names already looked up stay valid.
    if (!nomes.isEmpty() && nomes == nomesIndexados_) {
        colunas_ = nomesIndexados_;
        return;
    }
    esquecerNomes();
    colunas_ = std::move(nomes);
    nomesIndexados_ = colunas_;
    for (int i = 0; i < colunas_.size(); ++i) {
        const QString chave = colunas_[i].toLower();
        // When two columns share a name, the first wins: after "SELECT a.id, b.id" the name id
        // means column 0. The second can still be read by its index.
        if (!indiceColuna_.contains(chave)) indiceColuna_.insert(chave, i);
    }
}

// Looks the name up in three steps, cheapest first: the last four names, the spellings already
// seen, and the lower-case index. "NMPRODUTO" for a column nmProduto is lowered once and then
// found by its own spelling. Though const, it writes these caches, so two threads must not use it
// on one object.
int Consulta::colunaIndice(const QString& nome) const {
    if (colunas_.isEmpty()) return -1;  // closed
    for (const NomeRecente& r : recentes_)
        if (r.coluna >= 0 && r.nome == nome) return r.coluna;
    int i = -1;
    if (const auto u = nomesUsados_.constFind(nome); u != nomesUsados_.constEnd()) {
        i = u.value();
    } else {
        const auto it = indiceColuna_.constFind(nome.toLower());
        if (it == indiceColuna_.constEnd()) return -1;
        i = it.value();
        nomesUsados_.insert(nome, i);
    }
    recentes_[proximoRecente_] = {nome, i};
    proximoRecente_ = (proximoRecente_ + 1) % 4;
    return i;
}

bool Consulta::temColuna(const QString& nome) const { return colunaIndice(nome) >= 0; }

const QVariant* Consulta::celula(int linhaVisivel, int coluna) const {
    const int linha = filtrado_ ? visiveis_[linhaVisivel] : linhaVisivel;
    // Cells lie row after row: with 5 columns, column 2 of row 3 is cell 17. The pointer is good
    // only until dados_ changes, that is, until the query is closed or opened again.
    return &dados_[size_t(linha) * colunas_.size() + coluna];
}

Campo Consulta::campo(const QString& nome) const {
    const int i = colunaIndice(nome);
    if (i < 0) throw ErroBanco(QStringLiteral("ler campo"), QStringLiteral("Campo '%1' não encontrado.").arg(nome));
    return campo(i);
}

Campo Consulta::campo(int indice) const {
    if (!ativa_) throw ErroBanco(QStringLiteral("ler campo"), QStringLiteral("A consulta não está aberta."));
    if (indice < 0 || indice >= colunas_.size())
        throw ErroBanco(QStringLiteral("ler campo"), QStringLiteral("Campo de índice %1 não existe.").arg(indice));
    if (eof()) throw ErroBanco(QStringLiteral("ler campo"), QStringLiteral("Não há registro corrente (fim dos dados)."));
    return Campo(celula(pos_, indice));
}

// Builds a column's index at its first search; later ones cost a hash lookup. It holds visible
// positions, not stored rows, so a new filter or opening must clear it. The column is keyed by
// integer if its non-null cells are all whole numbers, otherwise by comparable text.
Consulta::IndiceLocalizar& Consulta::indiceLocalizar(int col) {
    if (indicesLocalizar_.size() < size_t(colunas_.size())) indicesLocalizar_.resize(colunas_.size());
    if (indicesLocalizar_[col]) return *indicesLocalizar_[col];
    IndiceLocalizar ind;
    const int n = quantidade();
    ind.inteiro = n > 0;
    for (int i = 0; i < n && ind.inteiro; ++i) {
        const QVariant* v = celula(i, col);
        if (v->isNull()) continue;
        if (!numerico(*v)) ind.inteiro = false;
        else if (const double d = v->toDouble(); d != double(qint64(d))) ind.inteiro = false;
    }
    // insert() keeps the last value; walk backwards so the first row wins.
    if (ind.inteiro) {
        ind.porInteiro.reserve(n);
        // Nulls are left out here, as no integer could stand for them; the text index below does
        // store them, under the mark textoComparavel gives them.
        for (int i = n - 1; i >= 0; --i)
            if (const QVariant* v = celula(i, col); !v->isNull()) ind.porInteiro.insert(v->toLongLong(), i);
    } else {
        ind.porTexto.reserve(n);
        for (int i = n - 1; i >= 0; --i) ind.porTexto.insert(textoComparavel(*celula(i, col)), i);
    }
    indicesLocalizar_[col] = std::make_unique<IndiceLocalizar>(std::move(ind));
    return *indicesLocalizar_[col];
}

// Moves to the first visible row with the value; when none matches, the position stays. In an
// integer column the text is read as a number, so "007" finds 7, and text that is not a whole
// number finds nothing. In a text column it must match exactly, case included.
bool Consulta::localizar(const QString& coluna, const QString& valor) {
    const IndiceLocalizar& ind = indiceLocalizar(coluna);
    int achou = -1;
    if (ind.inteiro) {
        const std::optional<qint64> chave = inteiroDaTela(valor);
        if (!chave) return false;
        achou = ind.porInteiro.value(*chave, -1);
    } else {
        achou = ind.porTexto.value(valor, -1);
    }
    if (achou < 0) return false;
    pos_ = achou;
    return true;
}

// Builds the index ahead of time, so the first localizar does not bear the cost.
void Consulta::indexar(const QString& coluna) { indiceLocalizar(coluna); }

Consulta::IndiceLocalizar& Consulta::indiceLocalizar(const QString& coluna) {
    const int col = colunaIndice(coluna);
    if (col < 0) throw ErroBanco(QStringLiteral("localizar"), QStringLiteral("Campo '%1' não encontrado.").arg(coluna));
    return indiceLocalizar(col);
}

bool Consulta::localizar(const QString& coluna, const QVariant& valor) {
    // Null is handled apart, since its mark is no number and could not be searched in an integer
    // index. Other values become text first, which lets a double 12.0 find the integer 12.
    if (valor.isNull()) {
        const IndiceLocalizar& ind = indiceLocalizar(coluna);
        const int achou = ind.inteiro ? -1 : ind.porTexto.value(textoComparavel(valor), -1);
        if (achou < 0) return false;
        pos_ = achou;
        return true;
    }
    return localizar(coluna, textoComparavel(valor));
}

void Consulta::setFiltro(const QString& filtro) {
    filtro_ = filtro.trimmed();
    if (ativa_) aplicarFiltro();
}

// Rebuilds the list of visible rows and goes back to the first. The filter is a series of
// comparisons joined by AND, as in "Ativo = 'S' and Grupo <> 3". filtrado_ turns true only at the
// end, so a filter that throws leaves the rows unfiltered.
void Consulta::aplicarFiltro() {
    filtrado_ = false;
    visiveis_.clear();
    indicesLocalizar_.clear();
    pos_ = 0;
    if (filtro_.isEmpty()) return;
    static const QRegularExpression reE(QStringLiteral(R"(\s+and\s+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reCond(QStringLiteral(R"(^\s*\[?(\w+)\]?\s*(=|<>|!=)\s*(?:'((?:[^']|'')*)'|(-?[\d.]+))\s*$)"));
    struct Cond { int col; bool igual; QVariant valor; };
    std::vector<Cond> conds;
    for (const QString& parte : filtro_.split(reE)) {
        const auto m = reCond.match(parte);
        if (!m.hasMatch())
            throw ErroBanco(QStringLiteral("filtrar"), QStringLiteral("Filtro inválido: %1").arg(filtro_));
        const int col = colunaIndice(m.captured(1));
        if (col < 0) throw ErroBanco(QStringLiteral("filtrar"), QStringLiteral("Campo '%1' não encontrado.").arg(m.captured(1)));
        // Group 4 is a bare number, group 3 a quoted text with its doubled quotes undone:
        // 'D''Avila' becomes D'Avila.
        QVariant v = m.captured(4).isEmpty() ? QVariant(m.captured(3).replace(QLatin1String("''"), QLatin1String("'")))
                                             : QVariant(m.captured(4).toDouble());
        conds.push_back({col, m.captured(2) == QLatin1String("="), v});
    }
    const int ncol = int(colunas_.size());
    visiveis_.reserve(linhas_);
    for (int r = 0; r < linhas_; ++r) {
        bool passa = true;
        for (const Cond& c : conds) {
            const QVariant& cel = dados_[size_t(r) * ncol + c.col];
            // Both sides go through textoComparavel, so Grupo = 3 and Grupo = '3' match the same
            // integer cells. A null cell equals neither and therefore passes Grupo <> 3, where SQL
            // itself would leave it out.
            const bool eq = textoComparavel(cel) == textoComparavel(c.valor);
            if (eq != c.igual) { passa = false; break; }
        }
        if (passa) visiveis_.push_back(r);
    }
    filtrado_ = true;
}

}  // namespace brelmok::db
