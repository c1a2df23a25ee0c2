#pragma once
// The workstation's journal of the first page's unposted work: the choices,
// the update options and every change of the grid, appended as they happen,
// so that a crash, a power cut or a killed session loses at most the last
// second of typing. Qt Core only: no widget, no database.
//
// The file: a header record, then change records. Every record is framed as
//   u32 LE payload length | u32 LE CRC-32 (IEEE) of the payload | payload
// so a torn or damaged record is detected and everything before it kept.
// Header payload: "BRJ1", u16 LE format version, then texts (computer,
// operator), the i64 LE creation time (ms since the epoch, UTC) and, from
// version 2 on, the text naming the database (Conexao::identidadeBanco).
// A version 1 file has no database and reads with an empty one. Version 3
// adds the posting records (a build that knows only version 2 must leave
// such a journal alone rather than offer a posted adjustment again).
// Version 4 adds the team count: after an Incluida's cells, its shares by
// device (u32 count, then text + real each); after an Incluida's, Removida's
// or Quantidade's own fields, a u8 flag and, when 1, the device the change was
// made for (texts id and name, i64 scan number, real units it gave the line);
// and the Dispositivo record.
// Texts are u32 LE byte count + UTF-8 bytes; reals the f64 LE bits.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace brelmok::adjust::diario {

inline constexpr quint16 kVersaoFormato = 4;
inline constexpr int kCelulas = 12;  // cells of a grid line
using Celulas = std::array<QString, kCelulas>;

struct Cabecalho {
    quint16 versao = kVersaoFormato;
    QString computador;
    QString operador;  // cdPessoa of the operator
    qint64 criado = 0;  // ms since the epoch, UTC
    QString banco;      // the database the lines belong to (empty: a version 1 file)
};

// One item of a posting, as the database will hold it.
struct ItemLancado {
    qint64 cdProduto = 0;
    double nrQtd = 0;
    double vlPis = 0;
    bool operator==(const ItemLancado&) const = default;
};

// A device's share of a line, in units.
struct ParcelaLinha {
    QString dispositivo;
    double quantidade = 0;
    bool operator==(const ParcelaLinha&) const = default;
};

// One change. Rows are the grid's line indexes (0 = first line).
struct Registro {
    enum class Tipo : quint8 {
        Escolhas = 1,    // a, b, c: RgBalanco, RGAjustar, RGTipo item indexes (-1: none)
        Opcoes = 2,      // opcoes: bit 0 ChBVlCusto, 1 ChBvlVenda, 2 CkbReferencia, 3 CkbCodigoBarras
        Incluida = 3,    // celulas: a line added after the last line
        Removida = 4,    // a: the line removed; the lines below move up
        Quantidade = 5,  // a: the line; texto: its new "Quantidade" cell
        Limpa = 6,       // every line gone
        // A posting about to commit: a its number, texto its operator,
        // celulas[0] its movement code, itens what it writes.
        EmCurso = 7,
        Desfecho = 8,  // a: the posting's number; b: 1 committed, 0 rolled back
        // A team device: dispositivo, nome and the last scan number applied
        // (seq), for a rewritten journal whose lines no longer tell it.
        Dispositivo = 9,
    };
    Tipo tipo = Tipo::Limpa;
    qint64 momento = 0;  // ms since the epoch, UTC
    int a = 0, b = 0, c = 0;
    quint8 opcoes = 0;
    QString texto;
    Celulas celulas;
    std::vector<ItemLancado> itens;
    std::vector<ParcelaLinha> parcelas;  // Incluida: the line's shares by device
    // Incluida, Removida, Quantidade made for a team device (empty: not),
    // its scan number and the units the change gave it; Dispositivo.
    QString dispositivo, nome;
    qint64 seq = 0;
    double parcela = 0;

    bool operator==(const Registro&) const = default;
};

QByteArray codificar(const Cabecalho& c);
// A record as a file of that format version holds it (a version 3 file has
// no team fields and no Dispositivo record: one is written as nothing).
QByteArray codificar(const Registro& r, quint16 versao = kVersaoFormato);

struct Leitura {
    enum class Situacao {
        Vazio,       // no bytes at all
        Ok,          // a header and complete records to the end
        Danificado,  // a record torn or damaged: those before it are kept
        VersaoNova,  // written by a newer build: nothing read
        Invalido,    // no readable header: nothing read
    };
    Situacao situacao = Situacao::Vazio;
    Cabecalho cabecalho;
    std::vector<Registro> registros;  // the complete, checked records before any damage
    qint64 bytesValidos = 0;          // length of the good prefix (header included)
    QString erro;                     // the operator's message for Danificado, VersaoNova, Invalido
};
// Reads a whole journal. Pure; never throws for any bytes; linear in size.
Leitura ler(const QByteArray& bytes);

// A posting recorded in flight.
struct Lancamento {
    int numero = 0;
    QString operador;
    QString codigo;
    std::vector<ItemLancado> itens;
    bool operator==(const Lancamento&) const = default;
};

// What the records leave when replayed on an empty page.
struct Estado {
    bool temEscolhas = false;
    int RgBalanco = -1, RGAjustar = -1, RGTipo = -1;
    bool temOpcoes = false;
    quint8 opcoes = 0;
    std::vector<Celulas> linhas;
    std::vector<qint64> contadas;  // each line's count moment: the time its record bears
    qint64 ultimo = 0;  // time of the latest record (0: none)
    // A posting recorded before its commit and not followed by its outcome:
    // whether the lines reached the database is the database's to say.
    std::optional<Lancamento> emCurso;
    // The last posting recorded as committed; its lines are gone (0: none).
    int lancado = 0;
    // Each line's shares by team device, line by line.
    std::vector<std::vector<ParcelaLinha>> parcelas;
    // The team devices that changed lines: name and last scan number.
    struct Dispositivo {
        QString nome;
        qint64 ultimaSeq = 0;
        bool operator==(const Dispositivo&) const = default;
    };
    std::map<QString, Dispositivo> dispositivos;
};
// A record that names a line the grid does not have is skipped.
Estado reproduzir(const std::vector<Registro>& registros);

// The journal file of one workstation, operator and database, appended to
// as the operator works. The session that reserves it holds an exclusive
// open-file-description lock on it until it closes it: a second window
// finds it taken, and the lock goes with the process however that ends.
// Not thread-safe; user-interface thread only.
class Escritor {
public:
    Escritor() = default;
    ~Escritor();
    Escritor(const Escritor&) = delete;
    Escritor& operator=(const Escritor&) = delete;

    // Opens (creating it empty) and locks the file; false, with nothing
    // written and nothing kept open, when another session holds it. The
    // file's folder is made owner-only (0700) when created, the file 0600.
    // Throws std::runtime_error on I/O errors.
    bool reservar(const QString& caminho);
    // The reserved file's bytes as they are now.
    QByteArray conteudo() const;
    // Starts writing on the reserved file. An existing journal of the same
    // computer, operator and database is kept and appended to after its good
    // prefix (damage cut off); an empty or unreadable file gets a fresh
    // header; a newer build's journal, or one of another database, is left
    // alone and refused. Throws std::runtime_error on I/O errors and on
    // those refusals (the file stays reserved).
    void iniciar(const Cabecalho& cabecalho);
    // reservar and iniciar; a file held elsewhere is refused (throws).
    void abrir(const QString& caminho, const Cabecalho& cabecalho);
    bool reservado() const { return fd_ >= 0; }
    bool aberto() const { return fd_ >= 0 && iniciado_; }
    const QString& caminho() const { return caminho_; }

    // Appends one record (one write). Marks the file for the next sync.
    void gravar(const Registro& r);
    // fdatasync when something was written since the last one.
    void sincronizar();
    bool pendente() const { return pendente_; }
    // Back to the header alone, synced: a posting or a "Cancelar" done.
    void esvaziar();
    // Cut to nothing (as far as the disk allows) and closed: a journal that
    // can no longer follow the screen. Never throws.
    void descartar() noexcept;
    void fechar();

private:
    int fd_ = -1;
    QString caminho_;
    qint64 tamanhoCabecalho_ = 0;
    qint64 tamanho_ = 0;  // the file's length: a failed write is cut back to it
    bool pendente_ = false;
    bool iniciado_ = false;
};

// The journal's file name for a computer, an operator and a database, in
// 'pasta': "ajuste-<computer>-<operator>-<database>.diario", the names
// reduced to letters, digits, '-' and '_', the database as the first 16 hex
// digits of the SHA-256 of its identity (the header holds it whole).
QString caminhoDiario(const QString& pasta, const QString& computador, const QString& operador, const QString& banco);
// The name earlier builds gave it, with no database: "ajuste-<computer>-<operator>.diario".
QString caminhoDiarioSemBanco(const QString& pasta, const QString& computador, const QString& operador);

}  // namespace brelmok::adjust::diario
