#pragma once
// Banded report engine: a report is declared as data (bands of elements over
// plain rows), laid out onto pages once (Paginacao) and painted page by page,
// on screen or into a PDF. No widgets and no database here, so that previews,
// PDF and spreadsheet export all share one layout.
//
// All positions and sizes are in points (1/72 inch), measured from the page's
// margins; the page is laid out as US Letter portrait (612 x 792 pt) and
// put on the paper in use scaled to fit (A4 unless the printer says otherwise).
//
// Declaring a report:
//
//   Relatorio r;
//   r.colunas = {"secao", "produto", "quantidade"};
//   r.linhas = {{"Bebidas", "Suco", 2.5}, {"Limpeza", "Sabao", 1.0}};
//   r.cabecalhoPagina.altura = 20;
//   r.cabecalhoPagina.elementos = {rotulo("Ajustes", 0, 300), pagina(440, 100, Qt::AlignRight)};
//   r.grupo = Grupo{.coluna = "secao"};
//   r.grupo->cabecalho.elementos = {campo("secao", 0, 200)};
//   r.detalhe.elementos = {campo("produto", 10, 200), campo("quantidade", 220, 80, "#,##0.000", Qt::AlignRight)};
//   r.resumo.elementos = {rotulo("Total", 0, 100), soma("quantidade", Escopo::Relatorio, 220, 80, "#,##0.000", Qt::AlignRight)};
//   salvarPdf(r, "/tmp/ajustes.pdf");

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <QSizeF>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace brelmok::relatorio {

// One row: values in the order of Relatorio::colunas.
using Linha = std::vector<QVariant>;

// Rows that live elsewhere (an open query): read in place, never copied.
class Fonte {
public:
    virtual ~Fonte() = default;
    virtual int quantidade() const = 0;
    virtual QVariant valor(int linha, int coluna) const = 0;
};

struct Relatorio;

// One row of a report as computed elements and hooks see it.
class Registro {
public:
    Registro(const Relatorio& r, int linha) : r_(&r), linha_(linha) {}
    int linha() const { return linha_; }
    QVariant valor(const QString& coluna) const;  // null when the report has no such column
    double numero(const QString& coluna) const { return valor(coluna).toDouble(); }
    QString texto(const QString& coluna) const { return valor(coluna).toString(); }

private:
    const Relatorio* r_;
    int linha_;
};

enum class Tipo {
    Rotulo,    // fixed text
    Campo,     // a column of the current row
    Pagina,    // "Página N"
    DataHora,  // the report's print date and time
    Soma,      // sum of a column (or of calculo) over the detail lines
    Contagem,  // number of detail lines
    Traco,     // a rule along the top of the element's box
    Caixa,     // a box filled with cor
};

// Which detail lines a Soma or Contagem covers: the current group's, or the
// whole report's (in a group band, the whole report so far is not offered).
enum class Escopo { Grupo, Relatorio };

struct Elemento {
    Tipo tipo = Tipo::Rotulo;
    QString texto;   // Rotulo: the text; Campo/Soma: the column name
    QString formato; // number pattern ("0.00", "#,##0.000"); empty = as is
    double x = 0;
    double largura = 0;
    double y = 0;       // from the band's top
    double altura = 0;  // 0: down to the band's bottom
    Qt::Alignment alinhamento = Qt::AlignLeft;
    bool negrito = false;
    double tamanho = 9;  // font size in points
    QColor cor = Qt::black;
    bool oculto = false;  // a column turned off: neither drawn nor listed
    Escopo escopo = Escopo::Grupo;
    // Campo/Soma: a value computed from the row instead of a column.
    std::function<QVariant(const Registro&)> calculo;
    // A detail element's column heading in a spreadsheet export.
    QString titulo;
};

Elemento rotulo(const QString& texto, double x, double largura, Qt::Alignment a = Qt::AlignLeft);
Elemento campo(const QString& coluna, double x, double largura, const QString& formato = {},
               Qt::Alignment a = Qt::AlignLeft);
// The page number: texto with %1 replaced, "Página %1" by default.
Elemento pagina(double x, double largura, Qt::Alignment a = Qt::AlignLeft);
Elemento dataHora(double x, double largura, Qt::Alignment a = Qt::AlignLeft);
Elemento soma(const QString& coluna, Escopo e, double x, double largura, const QString& formato = {},
              Qt::Alignment a = Qt::AlignRight);
Elemento contagem(Escopo e, double x, double largura, Qt::Alignment a = Qt::AlignRight);
Elemento calculado(std::function<QVariant(const Registro&)> f, double x, double largura, const QString& formato = {},
                   Qt::Alignment a = Qt::AlignLeft);
Elemento somaDe(std::function<QVariant(const Registro&)> f, Escopo e, double x, double largura,
                const QString& formato = {}, Qt::Alignment a = Qt::AlignRight);
Elemento traco(double x, double largura, double y = 0);
Elemento caixa(double x, double y, double largura, double altura, const QColor& cor);
// Moves an element within its band and sets its height; for chaining.
Elemento em(Elemento e, double y, double altura = 0);

struct Banda {
    double altura = 14;  // fixed height in points; an empty band still takes it
    std::vector<Elemento> elementos;
};

// A group level: a new group starts whenever the key changes from one row to
// the next (rows are not sorted here). The key is chave when set, otherwise
// the text of coluna.
struct Grupo {
    QString coluna;
    std::function<QString(const Registro&)> chave;
    Banda cabecalho;
    std::optional<Banda> rodape;
};

// What one element of a detail line will print; the hook may change it.
struct TextoImpresso {
    QString texto;
    QColor cor;
    bool oculto = false;
};
// Called for each detail line before it prints; itens follows
// detalhe.elementos index by index.
using GanchoDetalhe = std::function<void(const Registro& linha, std::vector<TextoImpresso>& itens)>;

struct Relatorio {
    QStringList colunas;
    std::vector<Linha> linhas;     // the rows, unless fonte is set
    std::shared_ptr<const Fonte> fonte;
    Banda cabecalhoPagina;   // on every page
    std::optional<Grupo> grupo;
    Banda detalhe;           // once per row
    Banda resumo;            // once, after the last row
    GanchoDetalhe aoImprimirDetalhe;
    double margemEsquerda = 36, margemDireita = 36, margemSuperior = 36, margemInferior = 36;
    QDateTime impressao;     // invalid = the time of the layout
    QString titulo;          // the preview's caption
    // What the report holds, for the files made of it: the document's title
    // (PDF and spreadsheet properties) and the rows a spreadsheet starts with,
    // label and value (company, report, period, filters).
    QString tituloDocumento;
    std::vector<std::pair<QString, QString>> identificacao;
    bool exportaPlanilha = false;  // the preview offers XLSX besides PDF

    int quantidade() const { return fonte ? fonte->quantidade() : static_cast<int>(linhas.size()); }
    QVariant valor(int linha, int coluna) const;
    int coluna(const QString& nome) const;  // -1 when absent; names compared without regard to case

private:
    mutable QHash<QString, int> indices_;
    mutable QStringList indexadas_;
};

// Decimal comma, and a "." thousands separator when the pattern has a ",".
// After the point, "0" is a digit always shown and "#" one dropped when zero.
// A value that is not a number is returned as its text.
QString formatarNumero(const QVariant& valor, const QString& formato);
// The value as the pattern shows it, rounded to its decimals ("#" and "0"
// after the point alike); non-finite values as they are.
double arredondarAoFormato(double v, const QString& formato);

// How far a long piece of work on a report has gone. The callback answers
// false to stop the work, which then throws Cancelado and leaves no file
// behind.
enum class Etapa {
    Montagem,  // laying the pages out: linhas placed so far, paginas made
    Paginas,   // painting (printer, PDF): paginas of totalPaginas done
    Linhas,    // writing a spreadsheet: linhas of totalLinhas done
};
struct Andamento {
    Etapa etapa = Etapa::Montagem;
    int linhas = 0, totalLinhas = 0;
    int paginas = 0, totalPaginas = 0;
};
using Acompanhamento = std::function<bool(const Andamento&)>;

struct Cancelado : std::exception {
    const char* what() const noexcept override { return "cancelado pelo operador"; }
};

// Page size in points.
inline constexpr double larguraPagina = 612, alturaPagina = 792;

// Sets p so that a page painted in its own points fills a sheet of 'papel'
// points (the whole sheet, margins included) without being cut: scaled down
// when the sheet is smaller (A4 is narrower than the layout), centred across,
// from the top. Before Paginacao::pintarPagina, on a painter already begun.
void aparPapel(QPainter& p, const QSizeF& papel);

enum class TipoBanda { CabecalhoPagina, CabecalhoGrupo, Detalhe, RodapeGrupo, Resumo };

// One band printed at a place: its texts are final except page numbers, which
// are filled when painted.
struct BandaImpressa {
    TipoBanda tipo;
    const Banda* banda;
    double y;  // from the top margin, in points
    std::vector<TextoImpresso> itens;  // one per banda->elementos
    int linha = -1;  // the row of a detail or group band
};

// The report laid out once: only where each band goes, so that a large
// report is ready at once; texts are made when a page is asked for, and pages
// are painted in any order. Keeps a pointer to the Relatorio, which must
// outlive it. Not thread-safe (totals are computed on first use).
class Paginacao {
public:
    // The header's date and time: quando, else r.impressao, else the time of
    // the layout; print and save lay the report out afresh.
    explicit Paginacao(const Relatorio& r, const Acompanhamento& acompanhar = {}, const QDateTime& quando = {});
    ~Paginacao();
    int paginas() const { return static_cast<int>(paginas_.size()); }
    std::vector<BandaImpressa> bandas(int pagina) const;
    // Every band of the report in order, page headers left out: for exports.
    // Without textosDoDetalhe, detail bands come with no itens (the caller
    // reads the row itself) unless a hook may change what they print.
    void paraCadaBanda(const std::function<void(const BandaImpressa&)>& f, bool textosDoDetalhe = true) const;
    const Relatorio& relatorio() const { return *r_; }
    // The texts a page shows, band by band, element by element (hidden ones
    // left out), with its page numbers filled: for tests and exports.
    QStringList textos(int pagina) const;
    // Paints page pagina (from 0) onto a painter whose device is one page;
    // coordinates follow the device's resolution, so fonts keep their size.
    void pintarPagina(QPainter& p, int pagina) const;

private:
    struct Colocada {
        TipoBanda tipo;
        const Banda* banda;
        double y;
        int linha, inicio, fim;  // the row, and the group's rows [inicio, fim)
    };
    class Somas;
    BandaImpressa resolver(const Colocada& c) const;
    QString textoFinal(const Elemento& e, const TextoImpresso& t, int pagina) const;

    const Relatorio* r_;
    std::vector<std::vector<Colocada>> paginas_;
    std::unique_ptr<Somas> somas_;
    QString quando_;
};

// Writes the whole report as an A4 PDF at 'dpi' (each page fitted to the
// sheet, aparPapel), titled with
// r.tituloDocumento. The file appears whole or not at all: an existing one is
// replaced only once the new one is complete. Throws std::runtime_error when
// the file cannot be written, Cancelado when acompanhar says stop.
void salvarPdf(const Paginacao& p, const QString& caminho, const Acompanhamento& acompanhar = {}, int dpi = 300);
void salvarPdf(const Relatorio& r, const QString& caminho, const Acompanhamento& acompanhar = {}, int dpi = 300);

}  // namespace brelmok::relatorio
