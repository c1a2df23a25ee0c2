// The stock position report over every product of a 100,000-product database
// (the preview also over 1,000,000):
// its PDF against QPdfWriter drawing the same texts at the same places; its
// spreadsheet against libxlsxwriter writing the same cells; the preview's
// first page against the report's query alone; and the memory the open
// report and its preview take.
#include <xlsxwriter.h>

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "ambiente.h"
#include "common/progresso.h"
#include "comum.h"
#include "db/consulta.h"
#include "db/dialeto.h"
#include "report/planilha.h"
#include "report/previa.h"
#include "report/relestoque.h"

using namespace brelmok;
using namespace brelmok::relatorio;

namespace {

// The one filter used by the preview, the memory part, both exports and the SQL of the floor, so
// that every figure is about the same rows.
FiltroEstoque todos() {
    FiltroEstoque f;
    f.ativos = 0;
    return f;
}

// Returns the number on the line that starts with campo, which must include the colon: "VmHWM:
// 123456 kB" with "VmHWM:" gives 123456. The result is -1 when the file cannot be opened or has no
// such line.
long statusKb(const char* campo) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Read whole because files under /proc report a size of zero, so their size cannot guide a
    // line by line loop.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(campo)) return l.mid(int(qstrlen(campo))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Shows the preview and waits for its page on screen to be painted.
void esperarPintura(const TFrmPrevia& v, int quantas) {
    QElapsedTimer t;
    t.start();
    // No event loop is running in main, so the paint events are delivered only by this loop. It
    // waits for a count of painted pages, not for a given page, and ends the process after 20
    // seconds.
    while (v.paginasPintadas().size() < quantas) {
        QApplication::processEvents();
        if (t.elapsed() > 20000) {
            std::fprintf(stderr, "the preview painted no page\n");
            std::exit(1);
        }
    }
}

// ---- PDF: what the report paints, collected once.

struct Pintura {
    // One drawing step with everything already worked out. The box is in dots of a 300 dpi page,
    // fonte is an index into Desenho::fontes, and lines and boxes carry -1 there with an empty
    // text.
    enum { Texto, Linha, Caixa } tipo;
    QRectF caixa;
    int fonte;
    QColor cor;
    QString texto;
    int flags;
};

// Filled once by coletarDesenho and replayed by pintarDesenho in each timed run, so layout, font
// lookup and text cutting stay out of the reference's time.
struct Desenho {
    std::vector<QFont> fontes;
    std::vector<std::vector<Pintura>> paginas;
};

// Same geometry, fonts and cuts as Paginacao::pintarPagina on a 300 dpi page.
Desenho coletarDesenho(const Relatorio& r, const QString& rascunho) {
    // Nothing is painted on this writer. It is the device the font metrics are taken from, so its
    // resolution has to be set before the first QFontMetricsF is made.
    QPdfWriter pdf(rascunho);
    pdf.setResolution(300);
    // Report positions are in points, 72 to the inch, so the factor is 300 / 72, about 4.17: a
    // position of 72 points falls on dot 300.
    const double escala = pdf.logicalDpiY() / 72.0;
    Desenho d;
    std::map<std::pair<int, bool>, int> indices;
    std::vector<std::unique_ptr<QFontMetricsF>> medidas;
    const Paginacao p(r);
    for (int k = 0; k < p.paginas(); ++k) {
        auto& pagina = d.paginas.emplace_back();
        for (const BandaImpressa& b : p.bandas(k)) {
            for (size_t i = 0; i < b.itens.size(); ++i) {
                const TextoImpresso& t = b.itens[i];
                if (t.oculto) continue;
                // Items and elements run in parallel by index, which is why a hidden item is
                // skipped above and not taken out of the list.
                const Elemento& e = b.banda->elementos[i];
                // An element without a height reaches down to the band's end: at y 5 in a band 20
                // high it gets 15.
                const double altura = e.altura > 0 ? e.altura : b.banda->altura - e.y;
                const QRectF caixa((r.margemEsquerda + e.x) * escala, (r.margemSuperior + b.y + e.y) * escala, e.largura * escala,
                                   altura * escala);
                if (e.tipo == Tipo::Traco || e.tipo == Tipo::Caixa) {
                    pagina.push_back({e.tipo == Tipo::Traco ? Pintura::Linha : Pintura::Caixa, caixa, -1, t.cor, {}, 0});
                    continue;
                }
                // Sizes are keyed in whole tenths of a point, so 8.5 becomes 85 and nearly equal
                // doubles share one font. The first size met for a key is the one used.
                const std::pair<int, bool> chave{int(e.tamanho * 10 + 0.5), e.negrito};
                auto it = indices.find(chave);
                if (it == indices.end()) {
                    QFont f(QStringLiteral("Helvetica"));
                    f.setPointSizeF(e.tamanho);
                    f.setBold(e.negrito);
                    d.fontes.push_back(f);
                    // Pushed together with the font, so one index serves both d.fontes and
                    // medidas.
                    medidas.push_back(std::make_unique<QFontMetricsF>(f, &pdf));
                    it = indices.emplace(chave, int(d.fontes.size()) - 1).first;
                }
                // The page number exists only once the page is known, so it is filled in here from
                // the zero-based k: the first page reads "Página 1" when the element has no
                // pattern of its own.
                QString texto =
                    e.tipo == Tipo::Pagina ? (e.texto.isEmpty() ? QStringLiteral("Página %1") : e.texto).arg(k + 1) : t.texto;
                const QFontMetricsF& m = *medidas[size_t(it->second)];
                // The cut is made here, while collecting, so that the timed painting has only to
                // draw the text. Texts that fit are left as they are.
                if (m.horizontalAdvance(texto) > caixa.width()) texto = m.elidedText(texto, Qt::ElideRight, caixa.width());
                Qt::Alignment a = e.alinhamento;
                // Elements that give only a horizontal alignment are centred vertically.
                if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
                pagina.push_back(
                    {Pintura::Texto, caixa, it->second, t.cor, texto, int(a) | Qt::TextSingleLine | Qt::TextDontClip});
            }
        }
    }
    return d;
}

// Replays the collected steps. Page size, margins and resolution must match those the positions
// were computed for: the report's own margins are already in each box, so a writer margin would
// shift everything a second time.
void pintarDesenho(const Desenho& d, const QString& caminho) {
    QPdfWriter pdf(caminho);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    pdf.setPageOrientation(QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(300);
    // Lines are 0.75 points thick, which is 3.125 dots at 300 dpi.
    const double traco = 0.75 * pdf.logicalDpiY() / 72.0;
    QPainter p(&pdf);
    for (size_t k = 0; k < d.paginas.size(); ++k) {
        // The writer starts with its first page open, so only later pages need newPage. Calling it
        // for page 0 would leave a blank page in front.
        if (k > 0) pdf.newPage();
        // The remembered font and colour start afresh on each page, so its first text sets the
        // font again.
        int fonte = -1;
        QColor cor;
        for (const Pintura& x : d.paginas[k]) {
            if (x.tipo == Pintura::Linha) {
                p.setPen(QPen(x.cor, traco));
                // The line's pen replaced the text's pen. Forgetting the colour makes the next
                // text set its own pen again, even when the colour is the same.
                cor = QColor();
                // A line runs along the top edge of its box, and the box's height plays no part.
                p.drawLine(x.caixa.topLeft(), x.caixa.topRight());
            } else if (x.tipo == Pintura::Caixa) {
                p.fillRect(x.caixa, x.cor);
            } else {
                // The font is set only when it differs from the last one used, and the assignment
                // inside the index remembers it for the next text.
                if (x.fonte != fonte) p.setFont(d.fontes[size_t(fonte = x.fonte)]);
                if (x.cor != cor) p.setPen(cor = x.cor);
                p.drawText(x.caixa, x.flags, x.texto);
            }
        }
    }
}

// ---- XLSX: the cells salvarXlsx writes, collected once.

enum class Estilo { Normal, Titulo, Cabecalho, Grupo, Total };

// Row and column count from zero, as libxlsxwriter counts them. Only numero or texto is
// meaningful, depending on tipo, and a Vazia cell uses neither: it exists to carry a format.
struct Celula {
    lxw_row_t linha;
    lxw_col_t coluna;
    enum { Texto, Numero, Vazia } tipo;
    double numero;
    std::string texto;
    int formato;  // into Folha::formatos, -1 for none
};

// The whole sheet in memory, gathered by coletarFolha and written by escreverFolha. Cells must
// stay in ascending row order, because the writer runs in constant memory mode and cannot go back
// to a row already flushed.
struct Folha {
    struct Formato {
        QString padrao;
        Estilo estilo;
        bool direita;
    };
    std::vector<Formato> formatos;  // in order of first use
    std::vector<double> larguras;
    std::vector<Celula> celulas;
};

// Walks the report's bands once and turns them into cells, with linha as the current row: it is
// raised before each row is filled, never lowered. The result has to give the same sheet as
// salvarXlsx, which main checks before timing.
Folha coletarFolha(const Relatorio& r) {
    Folha f;
    std::map<std::tuple<QString, Estilo, bool>, int> indices;
    auto formato = [&](const QString& padrao, Estilo e, bool direita = false) {
        // A cell with no pattern, style or alignment needs no format at all and gets -1.
        if (padrao.isEmpty() && e == Estilo::Normal && !direita) return -1;
        // The index offered is the current count of formats. When the combination is already
        // known, emplace changes nothing and hands back the earlier index, so each combination is
        // stored once.
        auto [it, novo] = indices.emplace(std::make_tuple(padrao, e, direita), int(f.formatos.size()));
        if (novo) f.formatos.push_back({padrao, e, direita});
        return it->second;
    };
    const auto& detalhe = r.detalhe.elementos;
    std::vector<size_t> colunas;
    for (size_t i = 0; i < detalhe.size(); ++i)
        if (!detalhe[i].oculto && detalhe[i].tipo != Tipo::Traco && detalhe[i].tipo != Tipo::Caixa &&
            detalhe[i].tipo != Tipo::Pagina)
            colunas.push_back(i);
    // Columns go from left to right by x, whatever order the elements were declared in. The stable
    // sort keeps the declared order for elements at the same x, so the result does not vary.
    std::stable_sort(colunas.begin(), colunas.end(), [&](size_t a, size_t b) { return detalhe[a].x < detalhe[b].x; });
    // Points are turned into column width units by dividing by 5.5, with a minimum of 4: an
    // element 110 wide gives 20, and one 11 wide would give 2 and gets 4.
    for (size_t c : colunas) f.larguras.push_back(std::max(4.0, detalhe[c].largura / 5.5));
    lxw_row_t linha = 0;
    // Writes to the current row, since linha is captured by reference. An empty text still leaves
    // a blank cell when there is a format to show, and leaves nothing when there is none.
    auto texto = [&](lxw_col_t c, const QString& t, int fmt) {
        if (!t.isEmpty())
            f.celulas.push_back({linha, c, Celula::Texto, 0, t.toStdString(), fmt});
        else if (fmt >= 0)
            f.celulas.push_back({linha, c, Celula::Vazia, 0, {}, fmt});
    };
    texto(0, r.tituloDocumento.isEmpty() ? r.titulo.trimmed() : r.tituloDocumento, formato({}, Estilo::Titulo));
    // Each entry takes a row below the title, label in the first column and value in the second.
    // With two entries the column headings land on row 3, counting from zero.
    for (const auto& [rotulo, valor] : r.identificacao) {
        ++linha;
        texto(0, rotulo, formato({}, Estilo::Titulo));
        texto(1, valor, -1);
    }
    ++linha;
    const int cab = formato({}, Estilo::Cabecalho);
    for (size_t c = 0; c < colunas.size(); ++c) texto(lxw_col_t(c), detalhe[colunas[c]].titulo, cab);
    std::vector<int> fmtDetalhe;
    // Looked up once per column, so the loop over the detail rows uses a ready index instead of a
    // map search for each cell.
    for (size_t c : colunas) fmtDetalhe.push_back(formato(detalhe[c].formato, Estilo::Normal));
    const int fmtInteiro = formato(QStringLiteral("0"), Estilo::Normal);
    const Paginacao p(r);
    p.paraCadaBanda([&](const BandaImpressa& b) {
        if (b.tipo == TipoBanda::Detalhe) {
            ++linha;
            for (size_t c = 0; c < colunas.size(); ++c) {
                const Elemento& e = detalhe[colunas[c]];
                // Takes the value behind the printed text, so that numbers reach the sheet as
                // numbers. The printed text is used only in the last branch, when neither numeric
                // case applies.
                const QVariant v = r.valor(b.linha, r.coluna(e.texto));
                bool ok = false;
                const double n = v.toDouble(&ok);
                // Numbers as the pattern shows them; a whole-number column
                // without one (the code) a number too.
                if (!e.formato.isEmpty() && ok)
                    f.celulas.push_back({linha, lxw_col_t(c), Celula::Numero, arredondarAoFormato(n, e.formato), {}, fmtDetalhe[c]});
                else if (e.formato.isEmpty() && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int))
                    f.celulas.push_back({linha, lxw_col_t(c), Celula::Numero, n, {}, fmtInteiro});
                else
                    texto(lxw_col_t(c), b.itens[colunas[c]].texto, fmtDetalhe[c]);
            }
            return;
        }
        // This report's other bands: the group's name in the first column,
        // shaded across; the footers' and summary's labels and figures, a row
        // per line, under the column each hangs from.
        const Estilo estilo = b.tipo == TipoBanda::CabecalhoGrupo ? Estilo::Grupo : Estilo::Total;
        std::vector<double> alturas;
        // Used both to find the band's lines and to place its items, so the two passes agree. A
        // band where nothing passes the test adds no row.
        auto mostra = [&](size_t i) {
            const Elemento& e = b.banda->elementos[i];
            return !b.itens[i].oculto && !b.itens[i].texto.isEmpty() && e.tipo != Tipo::Traco && e.tipo != Tipo::Caixa;
        };
        for (size_t i = 0; i < b.itens.size(); ++i)
            if (mostra(i)) alturas.push_back(b.banda->elementos[i].y);
        std::sort(alturas.begin(), alturas.end());
        // Each distinct y becomes one row: items at 2, 2 and 14 make two rows. The sort has to
        // come first, as unique drops only neighbouring duplicates.
        alturas.erase(std::unique(alturas.begin(), alturas.end()), alturas.end());
        for (const double y : alturas) {
            ++linha;
            std::vector<std::pair<lxw_col_t, size_t>> postos;
            std::vector<bool> ocupada(colunas.size(), false);
            for (size_t i = 0; i < b.itens.size(); ++i) {
                const Elemento& e = b.banda->elementos[i];
                // Comparing doubles exactly works here because y was copied from these same
                // elements.
                if (!mostra(i) || e.y != y) continue;
                // Right-aligned items belong to the column under their right edge. The 0.01 keeps
                // an item that ends where the next column begins in its own column: with columns
                // at 0 and 100, an item at 40 that is 60 wide anchors at 99.99 and stays in the
                // first.
                const double ancora = (e.alinhamento & Qt::AlignRight) ? e.x + e.largura - 0.01 : e.x;
                size_t c = 0;
                for (size_t k = 0; k < colunas.size(); ++k)
                    if (detalhe[colunas[k]].x <= ancora) c = k;
                while (ocupada[c]) ++c;
                // Marks the column taken, so a second item anchored there moves to the next free
                // one on the right. Items are placed in element order, so the earlier one keeps
                // the column.
                ocupada[c] = true;
                postos.emplace_back(lxw_col_t(c), i);
            }
            if (estilo == Estilo::Grupo)
                for (size_t c = 0; c < ocupada.size(); ++c)
                    if (!ocupada[c]) f.celulas.push_back({linha, lxw_col_t(c), Celula::Vazia, 0, {}, formato({}, estilo)});
            for (auto [c, i] : postos) {
                const Elemento& e = b.banda->elementos[i];
                const QString& t = b.itens[i].texto;
                if (e.tipo == Tipo::Contagem)
                    f.celulas.push_back({linha, c, Celula::Numero, t.toDouble(), {}, formato("0", estilo)});
                else if (e.tipo == Tipo::Soma)
                    f.celulas.push_back({linha, c, Celula::Numero, QString(t).remove('.').replace(',', '.').toDouble(), {},
                                         formato(e.formato, estilo)});
                else
                    texto(c, t, formato({}, estilo, (e.alinhamento & Qt::AlignRight) != 0));
            }
        }
    });
    return f;
}

// The reference writer: bare libxlsxwriter calls over cells already worked out, so its time holds
// no report logic.
void escreverFolha(const Folha& f, const QString& caminho) {
    const QByteArray nome = caminho.toLocal8Bit();
    lxw_workbook_options o{};
    // Rows are flushed to disk as the next one begins, which keeps memory low and requires the
    // cells to come in row order.
    o.constant_memory = LXW_TRUE;
    o.use_zip64 = LXW_TRUE;
    lxw_workbook* livro = workbook_new_opt(nome.constData(), &o);
    lxw_worksheet* folha = workbook_add_worksheet(livro, "Relatório");
    std::vector<lxw_format*> formatos;
    // Made in Folha's order, so that a cell's format index picks the right entry of formatos.
    for (const auto& [padrao, estilo, direita] : f.formatos) {
        lxw_format* x = workbook_add_format(livro);
        if (direita) format_set_align(x, LXW_ALIGN_RIGHT);
        if (!padrao.isEmpty()) format_set_num_format(x, formatoPlanilha(padrao).constData());
        if (estilo != Estilo::Normal) format_set_bold(x);
        if (estilo == Estilo::Cabecalho) format_set_bottom(x, LXW_BORDER_THIN);
        if (estilo == Estilo::Total) format_set_top(x, LXW_BORDER_THIN);
        if (estilo == Estilo::Grupo) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, 0xE0E0E0);
        }
        formatos.push_back(x);
    }
    for (size_t c = 0; c < f.larguras.size(); ++c)
        worksheet_set_column(folha, lxw_col_t(c), lxw_col_t(c), f.larguras[c], nullptr);
    for (const Celula& c : f.celulas) {
        lxw_format* x = c.formato < 0 ? nullptr : formatos[size_t(c.formato)];
        switch (c.tipo) {
            case Celula::Texto:
                worksheet_write_string(folha, c.linha, c.coluna, c.texto.c_str(), x);
                break;
            case Celula::Numero:
                worksheet_write_number(folha, c.linha, c.coluna, c.numero, x);
                break;
            case Celula::Vazia:
                worksheet_write_blank(folha, c.linha, c.coluna, x);
                break;
        }
    }
    // Closing is what assembles the file, and it also frees the workbook with its sheet and
    // formats, so none of those pointers may be used afterwards.
    if (workbook_close(livro) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter could not write %s\n", nome.constData());
        std::exit(1);
    }
}

// Takes just the sheet's XML out of the package by running the unzip program, which must be
// installed. In constant memory mode libxlsxwriter writes texts inside the sheet itself, so
// comparing this one part covers the texts as well as the numbers.
QByteArray folhaXml(const QString& arquivo) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), arquivo, QStringLiteral("xl/worksheets/sheet1.xml")});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

}  // namespace

// Runs the first page and memory parts at this process's size, then starts child processes for the
// 1,000,000-product figures, and last does the PDF and spreadsheet parts. A child stops before
// those last two.
int main(int argc, char** argv) {
    bench::Ambiente ambiente(argc, argv);
    QTemporaryDir pasta;
    // Arguments name the parts to run (first-page, memory, pdf, xlsx); none runs all.
    const QStringList partes = QCoreApplication::arguments().mid(1);
    auto rodar = [&](const char* parte) { return partes.isEmpty() || partes.contains(QLatin1String(parte)); };

    // ---- The preview's first page, from the report's creation.
    QString sql;
    {
        // A report prepared but never opened, made only to read the SQL the filter produces.
        TFrmRelEstoque f(ambiente.conexao);
        f.preparar(todos());
        sql = f.ADOQryRelDados.sql();
    }
    // The time covers creating the report, opening its query, building the preview and painting
    // page one. The result is computed before the locals are destroyed, so closing them is not
    // counted.
    auto primeiraPagina = [&] {
        QElapsedTimer t;
        t.start();
        TFrmRelEstoque f(ambiente.conexao);
        f.preparar(todos());
        f.abrir();
        TFrmPrevia v(f.QRMdRel(), ambiente.plataforma);
        v.show();
        esperarPintura(v, 1);
        return double(t.nsecsElapsed()) / 1e6;
    };
    // The floor: the same statement stepped on SQLite's C API over the same
    // connection (its collation), every cell read.
    const QByteArray sqlNativo = db::criarDialetoSqlite()->traduzir(sql).toUtf8();
    auto soConsulta = [&] {
        QElapsedTimer t;
        t.start();
        // The handle belongs to the application's connection, so it is used here and not closed.
        auto* banco = static_cast<sqlite3*>(ambiente.conexao.handleSqlite());
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(banco, sqlNativo.constData(), int(sqlNativo.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(banco));
            std::exit(1);
        }
        std::uint64_t soma = 0;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < n; ++i) {
                // Asking for the type first lets each value be read as it is stored, with no
                // conversion added to the floor's time.
                switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: soma += std::uint64_t(sqlite3_column_int64(st, i)); break;
                    case SQLITE_FLOAT: soma += std::uint64_t(sqlite3_column_double(st, i)); break;
                    case SQLITE_NULL: break;
                    default: soma += std::uint64_t(sqlite3_column_bytes(st, i)) + std::uint8_t(*sqlite3_column_text(st, i));
                }
            }
        sqlite3_finalize(st);
        // Kept, so the reads are not optimised away.
        static std::uint64_t destino;
        destino += soma;
        return double(t.nsecsElapsed()) / 1e6;
    };
    const std::string t = bench::tamanho(ambiente.produtos);
    if (rodar("first-page")) {
        // One run of each with the result dropped, so that neither side pays alone for cold caches
        // in the measured runs.
        primeiraPagina();
        soConsulta();
        const double rPrimeira = bench::razaoMediana(5, primeiraPagina, soConsulta);
        std::fprintf(stderr, "stock-report-first-page-%s: ours %.1f ms, the statement on the C API %.1f ms\n", t.c_str(),
                     primeiraPagina(), soConsulta());
        bench::figura(("stock-report-first-page-" + t).c_str(), rPrimeira, "x", "<= 1.5x");
    }

    // ---- Memory: the peak from here on (Linux resets it on "5" into
    // clear_refs), with the report open and its first three pages painted.
    if (rodar("memory")) {
        QFile limpar(QStringLiteral("/proc/self/clear_refs"));
        const bool zerado = limpar.open(QIODevice::WriteOnly) && limpar.write("5") == 1;
        // QFile may still hold the byte in its buffer. Closing sends it to the kernel, so the peak
        // is reset before the resident size is read below.
        limpar.close();
        const long antes = bench::residenteKb();
        TFrmRelEstoque f(ambiente.conexao);
        f.preparar(todos());
        f.abrir();
        TFrmPrevia v(f.QRMdRel(), ambiente.plataforma);
        v.show();
        esperarPintura(v, 1);
        for (int k = 1; k < 3; ++k) {
            v.irPara(k);
            v.repaint();
            // The wait counts pages painted so far and page 0 is already among them, so after
            // moving to page k there must be k + 1.
            esperarPintura(v, k + 1);
        }
        // Read while the report and the preview are still alive. The value is in kB, so 307200 is
        // shown as 300 MB, the limit of the figure.
        const long pico = statusKb("VmHWM:");
        std::fprintf(stderr, "stock-report-preview-memory-%s: %d pages, resident before %.1f MB, peak %.1f MB%s\n", t.c_str(),
                     v.paginas(), antes / 1024.0, pico / 1024.0, zerado ? "" : " (peak of the whole run)");
        bench::figura(("stock-report-preview-memory-" + t).c_str(), pico / 1024.0, " MB", "<= 300 MB");
    }
    if (!bench::emOutroTamanho()) {
        // A chain's catalogue, each figure in a process of its own so that
        // one part's memory does not count in the other's peak.
        const QString programa = QCoreApplication::applicationFilePath();
        // The last argument makes the child run this part alone. A negative result means no figure
        // came back, and the whole run then fails.
        if (rodar("memory") && bench::figuraEmOutroTamanho(programa, "stock-report-preview-memory-1m", 1000000, {"memory"}) < 0)
            return 1;
        if (rodar("first-page") && bench::figuraEmOutroTamanho(programa, "stock-report-first-page-1m", 1000000, {"first-page"}) < 0)
            return 1;
    }
    // The remaining parts have 100k in their figure names and run only at the default size.
    if (bench::emOutroTamanho()) return 0;

    // Opened once and shared by the PDF and spreadsheet parts. r is a reference into it, so it has
    // to live until the end of main.
    TFrmRelEstoque relatorio(ambiente.conexao);
    relatorio.preparar(todos());
    relatorio.abrir();
    const Relatorio& r = relatorio.QRMdRel();

    // ---- PDF.
    if (rodar("pdf")) {
        const QString nosso = pasta.filePath(QStringLiteral("nosso.pdf"));
        const QString referencia = pasta.filePath(QStringLiteral("referencia.pdf"));
        // Collected off the clock, before either side is timed.
        const Desenho d = coletarDesenho(r, pasta.filePath(QStringLiteral("rascunho.pdf")));
        // With the progress dialog the preview shows (after half a second).
        auto oursPdf = [&] {
            return bench::medianaMs(1, [&] {
                common::Progresso progresso(nullptr, QStringLiteral("Salvar relatório"), {}, 0, true);
                salvarPdf(r, nosso, acompanharCom(progresso));
            });
        };
        auto refPdf = [&] { return bench::medianaMs(1, [&] { pintarDesenho(d, referencia); }); };
        const double rPdf = bench::razaoMediana(3, oursPdf, refPdf);
        std::fprintf(stderr,
                     "stock-report-pdf-100k: %zu pages, ours %.0f ms (%lld bytes), QPdfWriter alone %.0f ms (%lld bytes)\n",
                     d.paginas.size(), oursPdf(), static_cast<long long>(QFile(nosso).size()), refPdf(),
                     static_cast<long long>(QFile(referencia).size()));
        bench::figura("stock-report-pdf-100k", rPdf, "x", "<= 1.3x");
    }

    // ---- XLSX.
    if (rodar("xlsx")) {
        const QString nosso = pasta.filePath(QStringLiteral("nosso.xlsx"));
        const QString referencia = pasta.filePath(QStringLiteral("referencia.xlsx"));
        const Folha f = coletarFolha(r);
        salvarXlsx(r, nosso);
        escreverFolha(f, referencia);
        // The two sheets must match byte for byte before anything is timed, otherwise the ratio
        // would compare different work. Both files are written once untimed for this, which also
        // serves as the warm-up.
        if (folhaXml(nosso) != folhaXml(referencia)) {
            std::fprintf(stderr, "stock-report-xlsx-100k: the sheets differ\n");
            return 1;
        }
        auto oursXlsx = [&] {
            return bench::medianaMs(1, [&] {
                // The dialog is created inside the timed run, so its cost and that of reporting
                // progress count on the application's side.
                common::Progresso progresso(nullptr, QStringLiteral("Salvar relatório"), {}, 0, true);
                salvarXlsx(r, nosso, acompanharCom(progresso));
            });
        };
        auto refXlsx = [&] { return bench::medianaMs(1, [&] { escreverFolha(f, referencia); }); };
        const double rXlsx = bench::razaoMediana(3, oursXlsx, refXlsx);
        std::fprintf(stderr, "stock-report-xlsx-100k: %zu cells, ours %.0f ms, libxlsxwriter alone %.0f ms\n", f.celulas.size(),
                     oursXlsx(), refXlsx());
        bench::figura("stock-report-xlsx-100k", rXlsx, "x", "<= 1.3x");
    }
    return 0;
}
