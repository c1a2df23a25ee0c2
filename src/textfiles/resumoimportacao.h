#pragma once

#include <QList>
#include <QString>

namespace brelmok::adjust {

// What one count-file import did, for the panel under the grid: the operator
// recounts exactly the lines it names.
struct ResumoImportacao {
    struct Ignorada {
        int linha = 0;     // line number in the file
        QString campo1;    // the code or barcode as the file gives it
        QString motivo;
    };

    QString arquivo;
    bool porCodigo = true;  // "Cód Produto"; otherwise "Cód Barras"
    bool automatico = false;  // "Automático": each line by code, then by barcode
    int lidas = 0;          // lines read, the failing one included
    int emBranco = 0;
    int incluidas = 0;
    int somadas = 0;        // added to a line the grid already held
    QList<Ignorada> ignoradas;
    int linhaErro = 0;      // 0: the whole file was read
    QString erro;

    QString texto() const;
};

}  // namespace brelmok::adjust
