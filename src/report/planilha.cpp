#include "report/planilha.h"

#include <xlsxwriter.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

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
    explicit Escrita(const QString& caminho) : caminho_(caminho), nome_(caminho.toLocal8Bit()) {
        lxw_workbook_options o{};
        o.constant_memory = LXW_TRUE;
        o.use_zip64 = LXW_TRUE;  // a large report passes 4 GB of sheet text
        livro_ = workbook_new_opt(nome_.constData(), &o);
        if (!livro_) falhar();
        folha_ = workbook_add_worksheet(livro_, "Relatório");
        if (!folha_) {
            workbook_close(livro_);
            livro_ = nullptr;
            QFile::remove(caminho_);
            falhar();
        }
    }
    ~Escrita() {
        // Left without fechar(): an exception is on its way; no half file.
        if (livro_) {
            workbook_close(livro_);
            QFile::remove(caminho_);
        }
    }

    void fechar() {
        const lxw_error e = workbook_close(livro_);
        livro_ = nullptr;
        if (e != LXW_NO_ERROR) falhar(lxw_strerror(e));
    }

    [[noreturn]] void falhar(const char* motivo = nullptr) const {
        std::string m = "Não foi possível gravar a planilha " + caminho_.toStdString();
        if (motivo) m += std::string(": ") + motivo;
        throw std::runtime_error(m);
    }

    lxw_worksheet* folha() const { return folha_; }

    lxw_format* formato(const QString& padrao, Estilo estilo) {
        auto chave = std::make_pair(padrao, estilo);
        auto it = formatos_.find(chave);
        if (it != formatos_.end()) return it->second;
        lxw_format* f = nullptr;
        if (!padrao.isEmpty() || estilo != Estilo::Normal) {
            f = workbook_add_format(livro_);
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
    QString caminho_;
    QByteArray nome_, utf8_;
    lxw_workbook* livro_ = nullptr;
    lxw_worksheet* folha_ = nullptr;
    std::map<std::pair<QString, Estilo>, lxw_format*> formatos_;
    long linha_ = -1;
};

struct Coluna {
    size_t elemento;  // index in detalhe.elementos
    int indice;       // the report's column, -1 for a computed one
};

}  // namespace

void salvarXlsx(const Relatorio& r, const QString& caminho) {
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

    // Where an element of another band goes: the column under its x, else
    // the last one starting before it.
    auto colunaDe = [&](const Elemento& e) -> lxw_col_t {
        lxw_col_t melhor = 0;
        for (lxw_col_t c = 0; c < ncol; ++c) {
            const Elemento& d = detalhe[colunas[c].elemento];
            if (e.x >= d.x && e.x < d.x + d.largura) return c;
            if (d.x <= e.x) melhor = c;
        }
        return melhor;
    };

    QString titulo = r.titulo;
    for (const Elemento& e : r.cabecalhoPagina.elementos)
        if (titulo.isEmpty() && e.tipo == Tipo::Rotulo && !e.oculto) titulo = e.texto;
    x.linha();
    x.texto(0, titulo, x.formato({}, Estilo::Titulo));
    x.linha();
    lxw_format* cabecalho = x.formato({}, Estilo::Cabecalho);
    for (lxw_col_t c = 0; c < ncol; ++c) x.texto(c, detalhe[colunas[c].elemento].titulo, cabecalho);

    // Detail cells' formats, fixed per column.
    std::vector<lxw_format*> formatosDetalhe(ncol);
    for (lxw_col_t c = 0; c < ncol; ++c) formatosDetalhe[c] = x.formato(detalhe[colunas[c].elemento].formato, Estilo::Normal);

    struct Celula {
        lxw_col_t coluna;
        size_t item;
    };
    std::vector<Celula> celulas;
    std::vector<bool> ocupada;
    const Paginacao paginacao(r);
    paginacao.paraCadaBanda([&](const BandaImpressa& b) {
        x.linha();
        if (b.tipo == TipoBanda::Detalhe) {
            for (lxw_col_t c = 0; c < ncol; ++c) {
                const Coluna& col = colunas[c];
                const Elemento& e = detalhe[col.elemento];
                const TextoImpresso& t = b.itens[col.elemento];
                if (t.oculto) continue;
                if (e.tipo == Tipo::Campo && !e.formato.isEmpty()) {
                    const QVariant v = e.calculo ? e.calculo(Registro(r, b.linha)) : r.valor(b.linha, col.indice);
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    // A hook that rewrote the text wins over the number.
                    if (ok && std::isfinite(d) && (!r.aoImprimirDetalhe || t.texto == formatarNumero(v, e.formato))) {
                        x.numero(c, d, formatosDetalhe[c]);
                        continue;
                    }
                }
                x.texto(c, t.texto, formatosDetalhe[c]);
            }
            return;
        }
        // Other bands: each printed element under its column, or the next
        // free one to its right when that is taken.
        const Estilo estilo = estiloDe(b.tipo);
        celulas.clear();
        ocupada.assign(std::max<size_t>(ncol, 1), false);
        const auto& elementos = b.banda->elementos;
        for (size_t i = 0; i < elementos.size(); ++i) {
            const Elemento& e = elementos[i];
            if (b.itens[i].oculto || !imprimeTexto(e.tipo) || b.itens[i].texto.isEmpty()) continue;
            size_t c = colunaDe(e);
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
                x.texto(cel.coluna, texto, x.formato({}, estilo));
            }
        }
    });
    x.fechar();
}

}  // namespace brelmok::relatorio
