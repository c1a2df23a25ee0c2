/*
 * Renders an import's counters, skipped lines and final outcome as the Portuguese text for the
 * panel, one line per fact, without changing the summary.
 */
#include "textfiles/resumoimportacao.h"

#include <QStringList>

namespace brelmok::adjust {

QString ResumoImportacao::texto() const {
    QStringList l;
    // automatico is tested first, so porCodigo has no effect on the heading while it is set.
    l << QStringLiteral("Importação do arquivo %1 (pesquisa por %2)")
             .arg(arquivo, automatico ? QStringLiteral("código do produto ou código de barras")
                           : porCodigo ? QStringLiteral("código do produto")
                                       : QStringLiteral("código de barras"));
    l << QStringLiteral("Linhas lidas: %1%2")
             .arg(lidas)
             .arg(emBranco ? QStringLiteral(" (%1 em branco)").arg(emBranco) : QString());
    l << QStringLiteral("Linhas incluídas na grade: %1").arg(incluidas);
    l << QStringLiteral("Linhas somadas a linhas da grade: %1").arg(somadas);
    l << QStringLiteral("Linhas não importadas: %1").arg(ignoradas.size());
    // Code and reason share one arg call, so a "%3" inside the file's text stays as written.
    for (const Ignorada& i : ignoradas)
        l << QStringLiteral("    linha %1: %2 (%3)").arg(i.linha).arg(i.campo1, i.motivo);
    // With linhaErro 0, a non-empty erro still reports an interruption; only both unset reads as
    // completed.
    if (linhaErro > 0)
        l << QStringLiteral("Importação interrompida na linha %1: %2").arg(linhaErro).arg(erro);
    else if (!erro.isEmpty())
        l << QStringLiteral("Importação interrompida: %1").arg(erro);
    else
        l << QStringLiteral("Importação concluída.");
    return l.join(QLatin1Char('\n'));
}

}  // namespace brelmok::adjust
