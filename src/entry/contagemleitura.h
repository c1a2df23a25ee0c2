#pragma once
// Counting by scanner: under "Balanço" "Sim" every code, barcode or scale
// label read counts on its product's line (one unit, a pack's "12x" before
// the code, or the label's quantity); F2 or the grid's editor corrects the
// line counted last, and desfazer takes back the scans one by one. Every
// count, correction and undo goes through the adjustment's entry point. No
// widgets: the window beeps, flashes and lists what this refuses.

#include <QString>
#include <vector>

#include "adjust/ajusteemcurso.h"
#include "entry/procuraproduto.h"

namespace brelmok::adjust {

class ContagemPorLeitura {
public:
    struct Contada {
        QString codigo;
        double quantidade;
    };
    ContagemPorLeitura(AjusteEmCurso& ajuste, ProcuraProduto& procura);

    struct Resultado {
        bool contada = false;
        int linha = -1;   // the line counted or corrected
        QString motivo;   // why not, for the panel (when not contada)
        QString leitura;  // the reading's line under the figures
        double quantidade = 0;  // what a scan counted (one, a pack, a label's); negative for an undo
        QString produto;        // "<code> - <description>" of the line it touched
    };

    // One scan. 'campos': the entry fields' enabled states (a new line's
    // texts start from them); 'formatoQuantidade': the pattern of figures
    // found by code.
    // With an origin, the scan of a team device: the change is that
    // device's, and the workstation's own undo and last line are left alone.
    Resultado ler(const QString& texto, const CamposEntrada& campos, const QString& formatoQuantidade,
                  const OrigemEquipe& origem = {});
    // The quantity of a counted line replaced by the text typed (F2, the
    // grid's editor).
    Resultado corrigir(int linha, const QString& texto, const OrigemEquipe& origem = {});
    // The last scan counted taken back (its unit, pack or label quantity);
    // the line goes when nothing is left on it. Scans of lines removed or
    // posted since are passed over. Not contada when there is none.
    Resultado desfazer();
    // The same over another list of scans (a team device's own), for that
    // origin; 'semLeitura' the reason when none is left to take back.
    Resultado desfazerDe(std::vector<Contada>& contadas, const OrigemEquipe& origem, const QString& semLeitura);
    // 'quantidade' taken back from the line of 'codigo' (the line goes when
    // nothing is left on it), for that origin. Not contada when no line has
    // the code or the rules refuse.
    Resultado tirar(const QString& codigo, double quantidade, const OrigemEquipe& origem = {});

    // "12x": the pack size a text in the code field announces; 0 for none.
    static int multiplicadorDigitado(const QString& texto);

    // The line of the product counted last; -1 when none (or removed).
    int ultimaLinhaLida() const;
    void esquecer() {
        ultimoCodigo_.clear();
        contadas_.clear();
    }

private:
    QString textoLeitura(int linha) const;

    AjusteEmCurso& ajuste_;
    ProcuraProduto& procura_;
    QString ultimoCodigo_;
    std::vector<Contada> contadas_;  // the scans counted, for undo
};

}  // namespace brelmok::adjust
