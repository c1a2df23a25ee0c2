#pragma once
// A report as a spreadsheet: one sheet holding the report's title, the
// detail columns' headings, then every band in order as rows. Numbers with a
// pattern stay numbers (with the pattern as the cell's format) so that they
// can be summed in the spreadsheet; everything else is the text the report
// prints.

#include <QString>

#include "report/relatorio.h"

namespace brelmok::relatorio {

// Row 1: the title (Relatorio::titulo, else the page header's first label).
// Row 2: the titulo of each detail element that is not hidden, in order of x.
// Then one row per group header (shaded), detail line, group footer and
// summary (bold, ruled above); a non-detail element goes under the detail
// column whose x range holds its x. Written in constant memory, rows in order.
// Throws std::runtime_error when the file cannot be written.
void salvarXlsx(const Relatorio& r, const QString& caminho);

// The spreadsheet's number format for one of our number patterns.
QByteArray formatoPlanilha(const QString& formato);

}  // namespace brelmok::relatorio
