#pragma once
// Banded report engine: a report is declared as data (bands of elements over
// plain rows), laid out onto pages once (Paginacao) and painted page by page,
// on screen or into a PDF. No widgets and no database here, so that previews,
// PDF and spreadsheet export all share one layout.
//
// All positions and sizes are in points (1/72 inch), measured from the page's
// margins; the page is US Letter portrait (612 x 792 pt).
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
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace brelmok::relatorio {

// One row: values in the order of Relatorio::colunas.
using Linha = std::vector<QVariant>;

enum class Tipo {
    Rotulo,    // fixed text
    Campo,     // a column of the current row
    Pagina,    // "Página N"
    DataHora,  // the report's print date and time
    Soma,      // sum of a column over the detail lines
    Contagem,  // number of detail lines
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
    Qt::Alignment alinhamento = Qt::AlignLeft;
    bool negrito = false;
    double tamanho = 9;  // font size in points
    QColor cor = Qt::black;
    bool oculto = false;  // a column turned off: neither drawn nor listed
    Escopo escopo = Escopo::Grupo;
};

Elemento rotulo(const QString& texto, double x, double largura, Qt::Alignment a = Qt::AlignLeft);
Elemento campo(const QString& coluna, double x, double largura, const QString& formato = {},
               Qt::Alignment a = Qt::AlignLeft);
Elemento pagina(double x, double largura, Qt::Alignment a = Qt::AlignLeft);
Elemento dataHora(double x, double largura, Qt::Alignment a = Qt::AlignLeft);
Elemento soma(const QString& coluna, Escopo e, double x, double largura, const QString& formato = {},
              Qt::Alignment a = Qt::AlignRight);
Elemento contagem(Escopo e, double x, double largura, Qt::Alignment a = Qt::AlignRight);

struct Banda {
    double altura = 14;  // fixed height in points; an empty band still takes it
    std::vector<Elemento> elementos;
};

// A group level: a new group starts whenever the key changes from one row to
// the next (rows are not sorted here). The key is chave when set, otherwise
// the text of coluna.
struct Grupo {
    QString coluna;
    std::function<QString(const Linha&)> chave;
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
using GanchoDetalhe = std::function<void(const Linha& linha, std::vector<TextoImpresso>& itens)>;

struct Relatorio {
    QStringList colunas;
    std::vector<Linha> linhas;
    Banda cabecalhoPagina;   // on every page
    std::optional<Grupo> grupo;
    Banda detalhe;           // once per row
    Banda resumo;            // once, after the last row
    GanchoDetalhe aoImprimirDetalhe;
    double margemEsquerda = 36, margemDireita = 36, margemSuperior = 36, margemInferior = 36;
    QDateTime impressao;     // invalid = the time of the layout
};

// Decimal comma, and a "." thousands separator when the pattern has a ",".
// After the point, "0" is a digit always shown and "#" one dropped when zero.
// A value that is not a number is returned as its text.
QString formatarNumero(const QVariant& valor, const QString& formato);

// Page size in points.
inline constexpr double larguraPagina = 612, alturaPagina = 792;

enum class TipoBanda { CabecalhoPagina, CabecalhoGrupo, Detalhe, RodapeGrupo, Resumo };

// One band printed at a place: its texts are final except page numbers, which
// are filled when painted.
struct BandaImpressa {
    TipoBanda tipo;
    const Banda* banda;
    double y;  // from the top margin, in points
    std::vector<TextoImpresso> itens;  // one per banda->elementos
};

// The report laid out once; pages are painted in any order. Keeps a pointer
// to the Relatorio, which must outlive it.
class Paginacao {
public:
    explicit Paginacao(const Relatorio& r);
    int paginas() const { return static_cast<int>(paginas_.size()); }
    const std::vector<BandaImpressa>& bandas(int pagina) const { return paginas_.at(pagina); }
    // The texts a page shows, band by band, element by element (hidden ones
    // left out), with its page numbers filled: for tests and exports.
    QStringList textos(int pagina) const;
    // Paints page pagina (from 0) onto a painter whose device is one page;
    // coordinates follow the device's resolution, so fonts keep their size.
    void pintarPagina(QPainter& p, int pagina) const;

private:
    QString textoFinal(const Elemento& e, const TextoImpresso& t, int pagina) const;

    const Relatorio* r_;
    std::vector<std::vector<BandaImpressa>> paginas_;
};

// Writes the whole report as a US Letter PDF at 300 dpi. Throws
// std::runtime_error when the file cannot be written.
void salvarPdf(const Relatorio& r, const QString& caminho);

}  // namespace brelmok::relatorio
