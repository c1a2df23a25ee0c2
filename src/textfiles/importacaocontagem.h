#pragma once
// "Importar Texto": a collector's count file applied to the adjustment line
// by line, each line as if its code had been keyed in with Enter and its
// quantity typed, through the adjustment's entry point. What a line cannot
// become is listed for the panel under the grid, with its number and reason.
// No widgets: the window asks the questions, shows the panel and the
// progress through the hooks below.

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

#include "entry/entradaitem.h"
#include "textfiles/resumoimportacao.h"

namespace brelmok::db {
class Conexao;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::adjust {

class AjusteEmCurso;
class ProcuraProduto;

// An import stopped at a line of the file.
struct FalhaLinha : std::runtime_error {
    FalhaLinha(int numero, const QString& texto) : std::runtime_error("linha"), linha(numero), mensagem(texto) {}
    int linha;
    QString mensagem;
};

class ImportacaoContagem {
public:
    // A count file is a few hundred kilobytes; a file this big was picked by mistake.
    static constexpr qint64 kLimiteArquivo = 64 * 1024 * 1024;
    static const QString kArquivoInvalido;
    // A block of the file's codes, and of its barcodes, looked up at once
    // (parameters C0..C499; a shorter block repeats its last value).
    static QString sqlCodigosVarios();
    static QString sqlBarrasVarios();

    ImportacaoContagem(db::Conexao& conexao, AjusteEmCurso& ajuste, ProcuraProduto& procura,
                       plataforma::Plataforma& plataforma);

    // The room EdtQtd gives a quantity: a longer one is written in its
    // shortest form, or stops the import.
    int comprimentoQuantidade = 10;
    // The pattern of figures found by code (formatoQuantidade).
    QString formatoQuantidade;
    QWidget* dono = nullptr;
    // The entry fields as the keying has left them, before a box or a question.
    std::function<void(const CamposEntrada&)> mostrarCampos;
    // "Produto não encontrado!" as Enter on the code would show it.
    std::function<void()> produtoNaoEncontrado;
    // Line 'numero' of 'total' is next.
    std::function<void(int numero, int total)> aoAvancar;
    // True once the operator cancelled: the import stops before the next
    // line, the lines before it staying applied.
    std::function<bool()> cancelado;
    static const QString kCancelada;

    // The file's bytes, refusing a file over kLimiteArquivo. Throws
    // std::runtime_error with the operator's message.
    static QByteArray lerArquivo(const QString& caminho);

    // Applies the file; 'resumo' says what each line became. 'campos' starts
    // as the entry fields are and ends as the keying leaves them, 'ultima'
    // the last line's outcome as keyed entry would tell it. A line that stops
    // the import throws FalhaLinha (lines before it stay applied); a
    // database error throws db::ErroBanco.
    void importar(const QByteArray& bytes, const QString& separador, ResumoImportacao& resumo, CamposEntrada& campos,
                  AcaoEntrada& ultima);

private:
    db::Conexao& conexao_;
    AjusteEmCurso& ajuste_;
    ProcuraProduto& procura_;
    plataforma::Plataforma& plataforma_;
};

}  // namespace brelmok::adjust
