#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <stdexcept>
#include <vector>

#include "report/previa.h"

namespace brelmok::relatorio {

void imprimir(const Paginacao& p, QPrinter& impressora, const Acompanhamento& acompanhar) {
    // The report places everything from the sheet's corner, margins included;
    // the printer's own margins would shift it twice.
    impressora.setFullPage(true);
    // The printer's own paper; A4, the store's, when it tells none.
    if (!impressora.pageLayout().pageSize().isValid()) impressora.setPageSize(QPageSize(QPageSize::A4));
    impressora.setPageOrientation(QPageLayout::Portrait);
    const QSizeF papel = impressora.pageLayout().fullRect(QPageLayout::Point).size();
    if (impressora.docName().isEmpty()) impressora.setDocName(p.relatorio().titulo);

    // The pages chosen in the dialog ("1-3,5"); none chosen: all of them.
    const QPageRanges faixas = impressora.pageRanges();
    std::vector<int> escolhidas;
    for (int k = 0; k < p.paginas(); ++k)
        if (faixas.isEmpty() || faixas.contains(k + 1)) escolhidas.push_back(k);
    if (escolhidas.empty()) return;

    QPainter pintor;
    if (!pintor.begin(&impressora)) {
        const QString nome = impressora.outputFileName().isEmpty() ? impressora.printerName() : impressora.outputFileName();
        throw std::runtime_error(QStringLiteral("Não foi possível imprimir em \"%1\".").arg(nome).toStdString());
    }
    const int total = static_cast<int>(escolhidas.size());
    for (int i = 0; i < total; ++i) {
        const int k = escolhidas[static_cast<size_t>(i)];
        if (acompanhar && !acompanhar(Andamento{Etapa::Paginas, p.relatorio().quantidade(), p.relatorio().quantidade(), i, total})) {
            // The spooler drops the job: no half report comes out.
            impressora.abort();
            pintor.end();
            throw Cancelado();
        }
        if (i > 0) impressora.newPage();
        pintor.save();
        aparPapel(pintor, papel);
        p.pintarPagina(pintor, k);
        pintor.restore();
    }
    pintor.end();
}

}  // namespace brelmok::relatorio
