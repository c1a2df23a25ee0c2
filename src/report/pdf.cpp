#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <stdexcept>

#include "report/relatorio.h"

namespace brelmok::relatorio {

void salvarPdf(const Relatorio& r, const QString& caminho, const Acompanhamento& acompanhar, int dpi) {
    salvarPdf(Paginacao(r, acompanhar), caminho, acompanhar, dpi);
}

void salvarPdf(const Paginacao& paginacao, const QString& caminho, const Acompanhamento& acompanhar, int dpi) {
    const Relatorio& r = paginacao.relatorio();
    // Written beside the file and moved over it when complete: a failure or a
    // cancel never leaves half a report, nor loses the file it would replace.
    QSaveFile arquivo(caminho);
    auto falhar = [&] {
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()).toStdString());
    };
    if (!arquivo.open(QIODevice::WriteOnly)) falhar();
    {
        QPdfWriter pdf(&arquivo);
        pdf.setTitle(r.tituloDocumento.isEmpty() ? r.titulo.trimmed() : r.tituloDocumento);
        pdf.setCreator(QStringLiteral("Brelmok"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        // The report keeps its own margins; the writer's would shift them twice.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(dpi);
        QPainter p;
        if (!p.begin(&pdf)) falhar();
        const int total = paginacao.paginas();
        for (int k = 0; k < total; ++k) {
            if (acompanhar && !acompanhar(Andamento{Etapa::Paginas, r.quantidade(), r.quantidade(), k, total})) {
                p.end();
                arquivo.cancelWriting();
                throw Cancelado();
            }
            if (k > 0) pdf.newPage();
            p.save();
            aparPapel(p, QPageSize(QPageSize::A4).size(QPageSize::Point));
            paginacao.pintarPagina(p, k);
            p.restore();
        }
        p.end();
    }
    if (!arquivo.commit()) falhar();
}

}  // namespace brelmok::relatorio
