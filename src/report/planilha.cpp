#include "report/planilha.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brelmok::relatorio {

QByteArray formatoPlanilha(const QString& formato) {
    const int ponto = formato.indexOf('.');
    // Only "#" after the point would leave a bare decimal point on whole
    // numbers; without grouping, General shows the same digits.
    const bool soOpcionais = ponto >= 0 && formato.mid(ponto + 1).count('#') == formato.size() - ponto - 1;
    if (soOpcionais && !formato.contains(',')) return QByteArrayLiteral("General");
    return formato.toUtf8();
}

namespace {

constexpr int kMaxTexto = 32767;  // the most a cell holds

enum class Estilo { Normal, Titulo, Cabecalho, Grupo, Total };

Estilo estiloDe(TipoBanda t) {
    switch (t) {
        case TipoBanda::CabecalhoGrupo:
            return Estilo::Grupo;
        case TipoBanda::RodapeGrupo:
        case TipoBanda::Resumo:
            return Estilo::Total;
        default:
            return Estilo::Normal;
    }
}

// A whole-number column (a product's code) is a number in the sheet; texts of
// digits (barcodes, with their leading zeros) stay texts.
bool inteiro(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

bool imprimeTexto(Tipo t) { return t != Tipo::Traco && t != Tipo::Caixa && t != Tipo::Pagina; }

// A total as printed ("1.234,56") back to its number.
bool lerTotal(const QString& texto, double& v) {
    QString s = texto;
    s.remove('.');
    s.replace(',', '.');
    bool ok = false;
    v = s.toDouble(&ok);
    return ok;
}

class Escrita {
public:
    // The workbook is written under a temporary name in the same folder and
    // moved over the chosen name when complete: a failure or a cancel leaves
    // neither half a file nor a lost one.
    explicit Escrita(const QString& caminho) : caminho_(caminho) {
        QTemporaryFile reserva(QFileInfo(caminho).absoluteDir().filePath(QStringLiteral(".brelmok-XXXXXX.xlsx")));
        if (!reserva.open()) falhar(reserva.errorString().toLocal8Bit().constData());
        reserva.setAutoRemove(false);
        temporario_ = reserva.fileName();
        reserva.close();
        nome_ = temporario_.toLocal8Bit();
        lxw_workbook_options o{};
        o.constant_memory = LXW_TRUE;
        o.use_zip64 = LXW_TRUE;  // a large report passes 4 GB of sheet text
        livro_ = workbook_new_opt(nome_.constData(), &o);
        if (!livro_) {
            QFile::remove(temporario_);
            falhar();
        }
        folha_ = workbook_add_worksheet(livro_, "Relatório");
        if (!folha_) {
            workbook_close(livro_);
            livro_ = nullptr;
            QFile::remove(temporario_);
            falhar();
        }
    }
    ~Escrita() {
        // Left without fechar(): an exception is on its way; no half file.
        if (livro_) {
            workbook_close(livro_);
            QFile::remove(temporario_);
        }
    }

    void propriedades(const QString& titulo) {
        titulo_ = titulo.toUtf8();
        propriedades_.title = titulo_.data();
        propriedades_.author = const_cast<char*>("Brelmok");
        workbook_set_properties(livro_, &propriedades_);
    }

    void fechar() {
        const lxw_error e = workbook_close(livro_);
        livro_ = nullptr;
        if (e != LXW_NO_ERROR) {
            QFile::remove(temporario_);
            falhar(lxw_strerror(e));
        }
        // The usual permissions of a new file, not the temporary's owner-only.
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        ::chmod(nome_.constData(), 0666 & ~mascara);
        if (std::rename(nome_.constData(), caminho_.toLocal8Bit().constData()) != 0) {
            QFile::remove(temporario_);
            falhar(std::strerror(errno));
        }
    }

    [[noreturn]] void falhar(const char* motivo = nullptr) const {
        std::string m = "Não foi possível gravar a planilha " + caminho_.toStdString();
        if (motivo) m += std::string(": ") + motivo;
        throw std::runtime_error(m);
    }

    lxw_worksheet* folha() const { return folha_; }

    lxw_format* formato(const QString& padrao, Estilo estilo, bool direita = false) {
        auto chave = std::make_tuple(padrao, estilo, direita);
        auto it = formatos_.find(chave);
        if (it != formatos_.end()) return it->second;
        lxw_format* f = nullptr;
        if (!padrao.isEmpty() || estilo != Estilo::Normal || direita) {
            f = workbook_add_format(livro_);
            if (direita) format_set_align(f, LXW_ALIGN_RIGHT);
            if (!padrao.isEmpty()) format_set_num_format(f, formatoPlanilha(padrao).constData());
            if (estilo != Estilo::Normal) format_set_bold(f);
            if (estilo == Estilo::Cabecalho) format_set_bottom(f, LXW_BORDER_THIN);
            if (estilo == Estilo::Total) format_set_top(f, LXW_BORDER_THIN);
            if (estilo == Estilo::Grupo) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, 0xE0E0E0);
            }
        }
        formatos_.emplace(std::move(chave), f);
        return f;
    }

    void linha() {
        if (++linha_ >= LXW_ROW_MAX) falhar("o relatório passa do limite de linhas de uma planilha");
    }
    lxw_row_t atual() const { return static_cast<lxw_row_t>(linha_); }

    void texto(lxw_col_t c, const QString& t, lxw_format* f) {
        if (t.isEmpty()) {
            if (f) worksheet_write_blank(folha_, atual(), c, f);
            return;
        }
        utf8_ = (t.size() > kMaxTexto ? t.left(kMaxTexto) : t).toUtf8();
        worksheet_write_string(folha_, atual(), c, utf8_.constData(), f);
    }
    void numero(lxw_col_t c, double v, lxw_format* f) { worksheet_write_number(folha_, atual(), c, v, f); }

private:
    QString caminho_, temporario_;
    QByteArray nome_, utf8_, titulo_;
    lxw_doc_properties propriedades_{};
    lxw_workbook* livro_ = nullptr;
    lxw_worksheet* folha_ = nullptr;
    std::map<std::tuple<QString, Estilo, bool>, lxw_format*> formatos_;
    long linha_ = -1;
};

struct Coluna {
    size_t elemento;  // index in detalhe.elementos
    int indice;       // the report's column, -1 for a computed one
};

}  // namespace

void salvarXlsx(const Relatorio& r, const QString& caminho, const Acompanhamento& acompanhar) {
    // Laid out first: a cancel there costs no file at all.
    salvarXlsx(Paginacao(r, acompanhar), caminho, acompanhar);
}

void salvarXlsx(const Paginacao& paginacao, const QString& caminho, const Acompanhamento& acompanhar) {
    const Relatorio& r = paginacao.relatorio();
    Escrita x(caminho);
    lxw_worksheet* folha = x.folha();

    // The detail's visible elements, left to right, are the sheet's columns.
    std::vector<Coluna> colunas;
    const auto& detalhe = r.detalhe.elementos;
    for (size_t i = 0; i < detalhe.size(); ++i) {
        const Elemento& e = detalhe[i];
        if (!e.oculto && imprimeTexto(e.tipo)) colunas.push_back({i, e.calculo ? -1 : r.coluna(e.texto)});
    }
    std::stable_sort(colunas.begin(), colunas.end(),
                     [&](const Coluna& a, const Coluna& b) { return detalhe[a.elemento].x < detalhe[b.elemento].x; });
    const auto ncol = static_cast<lxw_col_t>(colunas.size());
    for (lxw_col_t c = 0; c < ncol; ++c)
        worksheet_set_column(folha, c, c, std::max(4.0, detalhe[colunas[c].elemento].largura / 5.5), nullptr);

    // Where an element of another band goes: the column under the point its
    // text hangs from on paper, else the last one starting before it.
    auto colunaDe = [&](const Elemento& e) -> lxw_col_t {
        double ancora = e.x;
        if (e.alinhamento & Qt::AlignRight)
            ancora = e.x + e.largura - 0.01;
        else if (e.alinhamento & Qt::AlignHCenter)
            ancora = e.x + e.largura / 2;
        lxw_col_t melhor = 0;
        for (lxw_col_t c = 0; c < ncol; ++c) {
            const Elemento& d = detalhe[colunas[c].elemento];
            if (ancora >= d.x && ancora < d.x + d.largura) return c;
            if (d.x <= ancora) melhor = c;
        }
        return melhor;
    };

    QString titulo = !r.tituloDocumento.isEmpty() ? r.tituloDocumento : r.titulo.trimmed();
    for (const Elemento& e : r.cabecalhoPagina.elementos)
        if (titulo.isEmpty() && e.tipo == Tipo::Rotulo && !e.oculto) titulo = e.texto;
    x.propriedades(titulo);
    x.linha();
    x.texto(0, titulo, x.formato({}, Estilo::Titulo));
    for (const auto& [rotulo, valor] : r.identificacao) {
        x.linha();
        x.texto(0, rotulo, x.formato({}, Estilo::Titulo));
        x.texto(1, valor, nullptr);
    }
    x.linha();
    lxw_format* cabecalho = x.formato({}, Estilo::Cabecalho);
    for (lxw_col_t c = 0; c < ncol; ++c) x.texto(c, detalhe[colunas[c].elemento].titulo, cabecalho);

    // Detail cells' formats, fixed per column.
    std::vector<lxw_format*> formatosDetalhe(ncol);
    for (lxw_col_t c = 0; c < ncol; ++c) formatosDetalhe[c] = x.formato(detalhe[colunas[c].elemento].formato, Estilo::Normal);
    lxw_format* formatoInteiro = x.formato(QStringLiteral("0"), Estilo::Normal);

    struct Celula {
        lxw_col_t coluna;
        size_t item;
    };
    std::vector<Celula> celulas;
    std::vector<bool> ocupada;
    std::vector<double> alturas;  // the lines of a band, by the y of their elements
    const int total = r.quantidade();
    int escritas = 0;
    // Cells read straight from the row: columns and fixed labels only.
    const bool simples = std::all_of(colunas.begin(), colunas.end(), [&](const Coluna& c) {
        return detalhe[c.elemento].tipo == Tipo::Campo || detalhe[c.elemento].tipo == Tipo::Rotulo;
    });
    paginacao.paraCadaBanda([&](const BandaImpressa& b) {
        if (b.tipo == TipoBanda::Detalhe) {
            if (acompanhar && (++escritas & 1023) == 0 && !acompanhar(Andamento{Etapa::Linhas, escritas, total, 0, 0}))
                throw Cancelado();
            x.linha();
            // Without a hook the band's texts were not made: each cell is
            // read from the row, and only the cells written as text formatted.
            const bool feitos = !b.itens.empty();
            for (lxw_col_t c = 0; c < ncol; ++c) {
                const Coluna& col = colunas[c];
                const Elemento& e = detalhe[col.elemento];
                if (feitos && b.itens[col.elemento].oculto) continue;
                QVariant v;
                if (e.tipo == Tipo::Campo) v = e.calculo ? e.calculo(Registro(r, b.linha)) : r.valor(b.linha, col.indice);
                if (e.tipo == Tipo::Campo && !e.formato.isEmpty()) {
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    // A hook that rewrote the text wins over the number.
                    if (ok && std::isfinite(d) &&
                        (!r.aoImprimirDetalhe || b.itens[col.elemento].texto == formatarNumero(v, e.formato))) {
                        // As the pattern shows it: 89,9, not the 89.90000000000001 a product of two prices leaves.
                        x.numero(c, arredondarAoFormato(d, e.formato), formatosDetalhe[c]);
                        continue;
                    }
                }
                if (e.tipo == Tipo::Campo && e.formato.isEmpty() && inteiro(v) &&
                    (!feitos || b.itens[col.elemento].texto == v.toString())) {
                    x.numero(c, v.toDouble(), formatoInteiro);
                    continue;
                }
                if (feitos)
                    x.texto(c, b.itens[col.elemento].texto, formatosDetalhe[c]);
                else
                    x.texto(c, e.tipo == Tipo::Campo ? formatarNumero(v, e.formato) : e.texto, formatosDetalhe[c]);
            }
            return;
        }
        // Other bands: a row per line of printed elements; each element under
        // its column, or the next free one to its right when that is taken.
        const Estilo estilo = estiloDe(b.tipo);
        const auto& elementos = b.banda->elementos;
        auto mostra = [&](size_t i) {
            return !b.itens[i].oculto && imprimeTexto(elementos[i].tipo) && !b.itens[i].texto.isEmpty();
        };
        alturas.clear();
        for (size_t i = 0; i < elementos.size(); ++i)
            if (mostra(i)) alturas.push_back(elementos[i].y);
        std::sort(alturas.begin(), alturas.end());
        alturas.erase(std::unique(alturas.begin(), alturas.end()), alturas.end());
        // A group line with nothing to show still marks where the group starts.
        if (alturas.empty() && estilo == Estilo::Grupo) alturas.push_back(-1);
        for (const double y : alturas) {
            x.linha();
            celulas.clear();
            ocupada.assign(std::max<size_t>(ncol, 1), false);
            for (size_t i = 0; i < elementos.size(); ++i) {
                if (!mostra(i) || elementos[i].y != y) continue;
                size_t c = colunaDe(elementos[i]);
                while (c < ocupada.size() && ocupada[c]) ++c;
                if (c >= LXW_COL_MAX) continue;
                if (c == ocupada.size()) ocupada.push_back(false);
                ocupada[c] = true;
                celulas.push_back({static_cast<lxw_col_t>(c), i});
            }
            if (estilo == Estilo::Grupo)  // shaded across the whole row
                for (size_t c = 0; c < ocupada.size(); ++c)
                    if (!ocupada[c]) worksheet_write_blank(folha, x.atual(), static_cast<lxw_col_t>(c), x.formato({}, estilo));
            for (const Celula& cel : celulas) {
                const Elemento& e = elementos[cel.item];
                const QString& texto = b.itens[cel.item].texto;
                double v = 0;
                if ((e.tipo == Tipo::Soma || e.tipo == Tipo::Contagem) && lerTotal(texto, v)) {
                    const QString padrao = e.tipo == Tipo::Contagem ? QStringLiteral("0")
                                           : e.formato.isEmpty()    ? QStringLiteral("0.##")
                                                                    : e.formato;
                    x.numero(cel.coluna, v, x.formato(padrao, estilo));
                } else {
                    // A label right-aligned on paper reads into its figure;
                    // in the sheet it spills left over the empty cells.
                    x.texto(cel.coluna, texto, x.formato({}, estilo, (e.alinhamento & Qt::AlignRight) != 0));
                }
            }
        }
    }, !simples);
    x.fechar();
}

}  // namespace brelmok::relatorio
