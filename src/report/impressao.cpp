#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

#include "report/previa.h"

namespace brelmok::relatorio {

void imprimir(const Paginacao& p, QPrinter& impressora) {
    // The report places everything from the sheet's corner, margins included;
    // the printer's own margins would shift it twice.
    impressora.setFullPage(true);
    impressora.setPageSize(QPageSize(QPageSize::Letter));
    impressora.setPageOrientation(QPageLayout::Portrait);
    if (impressora.docName().isEmpty()) impressora.setDocName(p.relatorio().titulo);

    int primeira = 0, ultima = p.paginas() - 1;
    if (impressora.fromPage() > 0) primeira = std::max(primeira, impressora.fromPage() - 1);
    if (impressora.toPage() > 0) ultima = std::min(ultima, impressora.toPage() - 1);
    if (primeira > ultima) return;

    QPainter pintor;
    if (!pintor.begin(&impressora)) {
        const QString nome = impressora.outputFileName().isEmpty() ? impressora.printerName() : impressora.outputFileName();
        throw std::runtime_error(QStringLiteral("Não foi possível imprimir em \"%1\".").arg(nome).toStdString());
    }
    for (int k = primeira; k <= ultima; ++k) {
        if (k > primeira) impressora.newPage();
        p.pintarPagina(pintor, k);
    }
    pintor.end();
}

}  // namespace brelmok::relatorio
