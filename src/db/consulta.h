#pragma once

#include "valor.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace brelmok::db {

class Conexao;

// A named parameter of a statement (":NAME" in the text, matched without
// regard to case). Screen text goes through setNumeroTela/setDataTela, so
// "1,500" is one and a half and "05/03/2024" is the fifth of March.
class Parametro {
public:
    explicit Parametro(QString nome) : nome_(std::move(nome)) {}
    const QString& nome() const { return nome_; }

    Parametro& setNulo();
    Parametro& setInteiro(qint64 v);
    Parametro& setReal(double v);
    Parametro& setTexto(const QString& v);
    Parametro& setBytes(const QByteArray& v);
    Parametro& setData(const QDate& v);
    Parametro& setDataHora(const QDateTime& v);
    Parametro& setLogico(bool v);
    Parametro& setValor(const Valor& v);
    // Screen text: number with a comma decimal (empty text is an error).
    Parametro& setNumeroTela(const QString& texto);
    // Screen text: "dd/MM/yyyy" or "dd/MM/yyyy HH:mm:ss".
    Parametro& setDataTela(const QString& texto);
    // The whole content of a file, as bytes.
    Parametro& carregarDeArquivo(const QString& caminho);

    bool definido() const { return definido_; }
    const Valor& valor() const { return valor_; }

private:
    QString nome_;
    Valor valor_ = Nulo{};
    bool definido_ = false;
};

// The value of one column of the current row, converted on read.
class Campo {
public:
    explicit Campo(const QVariant* v) : v_(v) {}
    bool nulo() const;
    QString texto() const;       // NULL reads as ""
    qint64 inteiro() const;      // throws ErroBanco when not a whole number; NULL is 0
    double real() const;         // throws when not a number; NULL is 0
    QDate data() const;          // NULL or unreadable gives an invalid date
    QDateTime dataHora() const;
    bool logico() const;
    QByteArray bytes() const;
    void salvarEmArquivo(const QString& caminho) const;  // throws on I/O failure
    QVariant variante() const { return v_ ? *v_ : QVariant(); }

private:
    const QVariant* v_;
};

// A statement on a connection, in the manner of the data-access components the
// screens were written against: the text is replaced whole before each use,
// parameters are taken from it, rows are read by column name.
//
// Results are read forward-only into memory on abrir(); first/next/eof,
// record count, locate and the client-side filter then work on that copy.
// percorrer() reads a result of any size without the copy.
class Consulta {
public:
    explicit Consulta(Conexao& c);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    // Replaces the text; closes the result and rebuilds the parameter list.
    void setSql(const QString& sql);
    // Appends one line (text += linha + "\n"), as statements built line by line.
    void adicionarLinha(const QString& linha);
    const QString& sql() const { return sql_; }

    // The parameter of that name; throws ErroBanco when the text has none.
    Parametro& parametro(const QString& nome);
    bool temParametro(const QString& nome) const;
    QStringList nomesParametros() const;

    // Seconds a statement may run; 0 means no limit. Default 30.
    void setTempoLimite(int segundos) { tempoLimite_ = segundos; }
    int tempoLimite() const { return tempoLimite_; }

    void abrir();     // a statement that returns rows
    int executar();   // no result; returns rows affected (-1 when unknown)
    // A statement that returns rows, each handed to 'porLinha' as it arrives
    // (its cells by column index, valid during the call) and none kept: a
    // list of any size reads in the memory of one row. The column names
    // (numeroColunas, nomeColuna) are known from the first call, and stay
    // known afterwards, rows or none; the filter
    // does not apply. 'porLinha' answers false to stop the reading; what it
    // throws reaches the caller with the statement ended. The time limit
    // counts the database's time, not the calls'. Returns false when
    // stopped. Errors as abrir's. Afterwards the query is closed.
    using PorLinha = std::function<bool(const QVariant* linha)>;
    bool percorrer(const PorLinha& porLinha);
    void fechar();
    bool ativa() const { return ativa_; }

    // Navigation over the visible rows (after the filter).
    bool eof() const;
    bool vazia() const { return quantidade() == 0; }
    void primeiro();
    void proximo();
    void anterior();
    void ultimo();
    int quantidade() const;
    int posicao() const { return pos_; }  // index among visible rows
    void irPara(int posicaoVisivel);

    Campo campo(const QString& nome) const;  // throws when the column is missing
    Campo campo(int indice) const;
    // A cell of a visible row, by position; no checks (reports read this way
    // over every row, after checking the query is open).
    QVariant valor(int linhaVisivel, int coluna) const { return *celula(linhaVisivel, coluna); }
    int numeroColunas() const { return int(colunas_.size()); }
    QString nomeColuna(int i) const { return colunas_.at(i); }
    bool temColuna(const QString& nome) const;

    // Moves to the first visible row whose column equals the value (compared as
    // text; whole numbers match regardless of how the driver typed them).
    // Constant time after the first call for a column.
    bool localizar(const QString& coluna, const QVariant& valor);
    bool localizar(const QString& coluna, const QString& valor);  // screen text, the common case
    bool localizar(const QString& coluna, const char* valor) { return localizar(coluna, QString::fromUtf8(valor)); }
    // Builds localizar's index of a column now rather than at its first call.
    void indexar(const QString& coluna);

    // Client-side filter: "col = 'x'", "col <> 'x'", "col = 5", joined by
    // "and". Empty text removes it. Throws ErroBanco for anything else.
    void setFiltro(const QString& filtro);
    const QString& filtro() const { return filtro_; }

    Conexao& conexao() { return c_; }
    // Called by the connection when it closes: its statements go, the rows
    // already read stay.
    void liberarPreparadas();

private:
    struct Preparada;
    void traduzirTexto();
    // False when 'porLinha' stopped the reading.
    bool executarInterno(bool comResultado, int* afetadas, const PorLinha* porLinha = nullptr);
    int colunaIndice(const QString& nome) const;
    const QVariant* celula(int linhaVisivel, int coluna) const;
    void aplicarFiltro();

    Conexao& c_;
    QString sql_;
    std::vector<Parametro> params_;          // one per distinct name, in order of appearance
    bool traduzido_ = false;
    QString textoDriver_;                    // dialect text with '?' in place of each placeholder
    std::vector<int> ordem_;                 // parameter index of each '?'
    std::vector<std::unique_ptr<Preparada>> preparadas_;  // small LRU, most recent last
    // Rows of the embedded database are read straight from SQLite: going
    // through Qt's driver cost a third more on the large product lists.
    std::vector<std::pair<QString, void*>> nativas_;      // text -> sqlite3_stmt*, LRU
    void* colunasDe_ = nullptr;  // the statement colunas_ were last named from
    bool abrirNativo(void* sqlite, const PorLinha* porLinha);
    int tempoLimite_ = 30;
    bool ativa_ = false;
    // False for a procedure's stand-in body: the procedure reports its own call.
    bool observada_ = true;
    friend class Procedimento;

    QStringList colunas_;
    QHash<QString, int> indiceColuna_;   // lower-case name -> index
    QStringList nomesIndexados_;         // the columns indiceColuna_ was built for
    std::vector<QVariant> dados_;        // row-major, linhas_ x colunas
    int linhas_ = 0;
    int linhasAnteriores_ = 0;           // rows of the last result, to size the next
    std::vector<int> visiveis_;          // row indexes that pass the filter (empty = all when !filtrado_)
    bool filtrado_ = false;
    QString filtro_;
    int pos_ = 0;
    struct IndiceLocalizar {
        bool inteiro = false;          // every non-null value is a whole number
        QHash<qint64, int> porInteiro;
        QHash<QString, int> porTexto;  // value text -> first visible position
    };
    std::vector<std::unique_ptr<IndiceLocalizar>> indicesLocalizar_;  // by column, built on demand
    mutable QHash<QString, int> nomesUsados_;       // column names as callers spell them
    // Callers pass the same few names again and again: an exact comparison
    // with the last ones found spares folding case and hashing.
    struct NomeRecente { QString nome; int coluna = -1; };
    mutable NomeRecente recentes_[4];
    mutable int proximoRecente_ = 0;
    void esquecerNomes();
    void definirColunas(QStringList nomes);
    IndiceLocalizar& indiceLocalizar(int col);
    IndiceLocalizar& indiceLocalizar(const QString& coluna);  // throws when there is no such column
};

// A whole number as the screens type a code: "0123" and "123,0" name 123;
// none when the text names no whole number.
std::optional<qint64> inteiroDaTela(const QString& texto);

// Text form used to compare values in localizar() and the filter.
QString textoComparavel(const QVariant& v);

// The text the driver is handed for a statement after the dialect's rewrite:
// each placeholder replaced by marcador(n) ('?' when none is given), n from 0
// in order of appearance, comments blanked. 'nomes' receives the
// placeholders' names in that order.
QString textoDriver(const QString& traduzido, QStringList* nomes,
                    const std::function<QString(int)>& marcador = {});

// Called with the text of every statement a Consulta or Procedimento runs, as
// the program wrote it (T-SQL, before any rewrite): tools list from it what
// reaches SQL Server. Set it before any statement runs; empty removes it.
void definirObservadorComandos(std::function<void(const QString&)> observador);
void observarComando(const QString& sql);

}  // namespace brelmok::db
