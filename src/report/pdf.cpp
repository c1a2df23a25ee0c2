#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

#include "report/relatorio.h"

namespace brelmok::relatorio {

void salvarPdf(const Relatorio& r, const QString& caminho) {
    const Paginacao paginacao(r);
    QPdfWriter pdf(caminho);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    pdf.setPageOrientation(QPageLayout::Portrait);
    // The report keeps its own margins; the writer's would shift them twice.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(300);
    QPainter p;
    if (!p.begin(&pdf)) throw std::runtime_error("Não foi possível gravar " + caminho.toStdString());
    for (int k = 0; k < paginacao.paginas(); ++k) {
        if (k > 0) pdf.newPage();
        paginacao.pintarPagina(p, k);
    }
    p.end();
}

}  // namespace brelmok::relatorio
