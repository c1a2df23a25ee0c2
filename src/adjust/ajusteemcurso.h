#pragma once
// The adjustment being typed on the first page: its lines, its choices and
// update options, and the one entry point through which every way of
// entering (keyed code, barcode, reference, description, search, count file,
// scan, scale label, the grid's editor, the journal's restore) adds, sums or
// changes a line. No widgets: the callers present the result each in their
// own way (a box, a line in the panel, a beep).

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "adjust/itensajuste.h"
#include "adjust/regrasentrada.h"

namespace brelmok::db {
class Conexao;
class Consulta;
}  // namespace brelmok::db

namespace brelmok::adjust {

// What a way of entering asks of the adjustment.
struct EntradaLinha {
    enum class Forma {
        Nova,      // a line of its own; a product already among the lines is refused
        Contagem,  // one more count of the product: added to its line (written "0.000") or a new line
        Soma,      // the count file's merge: added to the product's lines (general form) or a new line
        Correcao,  // the quantity of line 'linha' replaced by the text in celulas[ColQuantidade]
    };
    Forma forma = Forma::Nova;
    // The line's texts as the grid will show them (Nova, Contagem and Soma;
    // Correcao reads only the quantity). The quantity cell is the amount
    // counted or summed for Contagem and Soma.
    LinhaGrade celulas;
    QString unidade;  // the product's dsUnidade (Nova, Contagem, Soma)
    int linha = -1;   // Correcao
    // The operator already said Yes to a zero line that also updates the
    // product (or the line comes back from the journal).
    bool zeroConfirmado = false;
    // A line brought back while the database cannot say whether the product
    // is in the screen's list: it was when typed, and keeping it loses
    // nothing (the posting reads every product again).
    bool listaDesconhecida = false;
    // The product was found through the lookup list's own statement for
    // this very entry (a scan): asking the list again would only repeat it.
    bool achadaNaLista = false;
    // A scan of a team count's device: the change is that device's (its share
    // of the line, its scan number); empty for the workstation's own entry.
    OrigemEquipe origem;
    // A line brought back: its shares by device (Nova).
    std::vector<Parcela> parcelas;
    // A new line's count moment (ms since the epoch, UTC); 0 is now. The
    // journal's restore gives the moment the line was first counted.
    qint64 contadoEm = 0;

    static EntradaLinha nova(const LinhaGrade& celulas, const QString& unidade) {
        EntradaLinha e;
        e.celulas = celulas;
        e.unidade = unidade;
        return e;
    }
};

struct ResultadoEntrada {
    enum class Regra {
        Aceita,              // a line added, or a line's quantity changed
        Somada,              // added to the product's line (Contagem, Soma)
        TextoInvalido,       // a numeric cell holds no number
        Fracionada,          // a fraction for a unit sold whole
        ForaDaLista,         // the product is not in the screen's lookup list
        Repetida,            // the product is already among the lines (Nova)
        QuantidadeNegativa,  // below zero: never a line
        ZeroSemBalanco,      // zero under "Não": nothing to add
        SaldoNegativo,       // the subtraction would leave stock below zero
        ConfirmarZero,       // a zero line that also updates the product: ask first
        SemLinha,            // Correcao of a line that is not there
        SemQuantidade,       // a count of nothing (Contagem)
    };
    Regra regra = Regra::Aceita;
    int linha = -1;     // the line added or changed (Aceita, Somada); the line repeated (Repetida)
    QString unidade;    // Fracionada
    double quantidade = 0;
    int coluna = -1;    // TextoInvalido

    bool aceita() const { return regra == Regra::Aceita || regra == Regra::Somada; }
    // The reason in a few words, for the panel under the grid; empty when accepted.
    QString motivo() const;
};

class AjusteEmCurso {
public:
    // 'conexao': the fraction checks' statements.
    explicit AjusteEmCurso(db::Conexao& conexao);
    ~AjusteEmCurso();
    AjusteEmCurso(const AjusteEmCurso&) = delete;
    AjusteEmCurso& operator=(const AjusteEmCurso&) = delete;

    // The lines, for the grid to show and for reading.
    ItensAjuste& itens() { return itens_; }
    const ItensAjuste& itens() const { return itens_; }
    bool vazia() const { return itens_.vazia(); }

    const Escolhas& escolhas() const { return escolhas_; }
    void setEscolhas(const Escolhas& e);
    const OpcoesAtualizacao& opcoes() const { return opcoes_; }
    void setOpcoes(const OpcoesAtualizacao& o);

    // Settings read once by the main window.
    void setBloqEstqNegativo(const QString& dsBloqEstqNegativo) { bloqEstqNegativo_ = dsBloqEstqNegativo; }
    // Whether a product may become a line: the screen's lookup list holds it.
    // Unset, every product may.
    void setNaLista(std::function<bool(qint64)> naLista) { naLista_ = std::move(naLista); }
    // The clock that stamps a new line's count moment; unset, the system's.
    void setRelogio(std::function<qint64()> agoraMs) { relogio_ = std::move(agoraMs); }
    // Counting by scanner: the grid's editor may correct a line's quantity.
    void setQuantidadeEditavel(bool editavel) { itens_.setQuantidadeEditavel(editavel); }

    // isItemjaLancado: a line holds the product (the repeat rule's question).
    bool isItemjaLancado(const QString& cdProduto) const { return itens_.ocorrencias(cdProduto) > 0; }

    // The rules alone: what lancar would answer, nothing changed.
    ResultadoEntrada verificar(const EntradaLinha& e);
    // The one entry point: every rule, then the change.
    ResultadoEntrada lancar(const EntradaLinha& e);

    // SgDadosDblClick after Yes (see ItensAjuste); with an origin, a team
    // device's scan taken back.
    void remover(int linha, const OrigemEquipe& origem = {});

    // The devices of a team count that changed lines: name and the last scan
    // number applied. Kept when the screen is cleared (the team goes on);
    // forgotten when the team count ends.
    struct Dispositivo {
        QString nome;
        qint64 ultimaSeq = 0;
    };
    const std::map<QString, Dispositivo>& dispositivos() const { return dispositivos_; }
    void lembrarDispositivo(const QString& id, const QString& nome, qint64 seq);
    void esquecerDispositivos() { dispositivos_.clear(); }
    // agruparItensRepetidos, before a balance is posted.
    void agruparItensRepetidos() { itens_.agruparItensRepetidos(); }
    // limparTela: no lines. The choices and options stay.
    void limpar();
    // Lines a posting left out (their products deleted meanwhile) put back
    // as they were, after the screen was cleared: they passed the rules when
    // they were entered, and the lookup lists no longer hold their products.
    void manterLinhas(const std::vector<std::pair<LinhaGrade, LinhaAjuste>>& linhas);
    // The lines as the posting writes them.
    std::vector<LinhaAjuste> linhasParaLancar() const;

    // The change that sets these choices, or these options.
    static Mudanca mudancaEscolhas(const Escolhas& e);
    static Mudanca mudancaOpcoes(const OpcoesAtualizacao& o);

    // Every change of the lines, choices and options, as it happens.
    void setAoMudar(std::function<void(const Mudanca&)> f);
    const std::function<void(const Mudanca&)>& aoMudar() const { return aoMudar_; }

    // Off only to prove that every way of entering goes through here: the
    // rules answer Aceita whatever they are asked.
    void setVerificarRegras(bool v) { verificarRegras_ = v; }

private:
    struct Plano;
    ResultadoEntrada avaliar(const EntradaLinha& e, Plano& p);
    bool fracaoPermitida(const QString& unidade);

    ItensAjuste itens_;
    Escolhas escolhas_;
    OpcoesAtualizacao opcoes_;
    QString bloqEstqNegativo_;
    std::function<bool(qint64)> naLista_;
    std::function<qint64()> relogio_;
    std::function<void(const Mudanca&)> aoMudar_;
    std::map<QString, Dispositivo> dispositivos_;
    db::Conexao& conexao_;
    std::unique_ptr<db::Consulta> unidade_;  // prepared once: a scan checks in the time of a key press
    QHash<QString, bool> fracaoPorUnidade_;  // per adjustment: cleared with the lines
    bool verificarRegras_ = true;
};

}  // namespace brelmok::adjust
