#pragma once
// Reading a count file, the text that the stores' hand-held collectors write
// and the main window imports into its adjustment grid. Pure: no I/O, no
// widgets, no database, so that it can be tested and fuzzed on its own.
//
// The file: Windows-1252 bytes (every byte decodes, see common::de1252);
// lines end with CR LF or LF (split at LF, one CR just before it removed; a
// last line without an end still counts, a final end adds no empty line; an
// empty file has no lines). Field 1 is the product code or barcode, field 2
// the counted quantity (decimal comma, a point accepted), both as
// common::ExtraiCampo gives them; further fields are ignored.

#include <QByteArray>
#include <QString>
#include <vector>

namespace brelmok::adjust {

struct LinhaContagem {
    enum class Tipo {
        Vazia,               // nothing at all after the line end is removed: skipped
        Valida,              // both fields, field 2 a (finite) number
        SemCampos,           // field 1 or field 2 empty (also a line of blanks)
        QuantidadeInvalida,  // both fields, field 2 not a number (numeroTela)
    };
    int numero = 0;         // 1-based line number in the file
    Tipo tipo = Tipo::Vazia;
    QString texto;          // the decoded line without its end
    QString campo1;         // product code or barcode, trimmed
    QString campo2;         // quantity text, trimmed
    double quantidade = 0;  // when Valida
};

// Reads a whole count file, one entry per line in file order (Vazia lines
// included, so the numbers run on). separador: one character (the caller
// guarantees it). Pure: no I/O, no widgets, no database; never throws for any
// input bytes; time and memory linear in the input size.
std::vector<LinhaContagem> lerArquivoContagem(const QByteArray& bytes, const QString& separador);

}  // namespace brelmok::adjust
