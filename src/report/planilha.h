#pragma once
// A report as a spreadsheet: one sheet holding the report's title, the
// detail columns' headings, then every band in order as rows. Numbers with a
// pattern stay numbers (with the pattern as the cell's format) so that they
// can be summed in the spreadsheet; everything else is the text the report
// prints.

#include <QString>

#include "report/relatorio.h"

namespace brelmok::relatorio {

// Row 1: the title (tituloDocumento, else titulo, else the page header's
// first label); then one row per line of identificacao (label, value); then
// the titulo of each detail element that is not hidden, in order of x. Then
// each group header (shaded), detail line, group footer and summary (bold,
// ruled above), a row for each line of elements (by their y) of a band. A
// non-detail element goes under the detail column where its text is anchored
// on paper: its left edge, its right edge when aligned right (totals), its
// middle when centred; text keeps its alignment. The file's title property is
// the title. Written in constant memory, rows in order; the file appears whole
// or not at all. Throws std::runtime_error when the file cannot be written,
// Cancelado when acompanhar says stop.
void salvarXlsx(const Paginacao& p, const QString& caminho, const Acompanhamento& acompanhar = {});
void salvarXlsx(const Relatorio& r, const QString& caminho, const Acompanhamento& acompanhar = {});

// The spreadsheet's number format for one of our number patterns.
QByteArray formatoPlanilha(const QString& formato);

}  // namespace brelmok::relatorio
