#pragma once

#include <QString>
#include <array>

class QWidget;

namespace brelmok::db {
class Consulta;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::common {

// One Permissao row of the logged-in user: the option number as text and the
// six right columns, each granted when it holds exactly "X".
struct EntradaPermissao {
    QString nrTag;
    QString dsIncluir;
    QString dsAlterar;
    QString dsExcluir;
    QString dsVisualizar;
    QString dsImprimir;
    QString dsBaixa;
};

// The program-wide table of the logged-in user's rights: 600 entries, filled
// by the login and again by the operator confirmation, read by
// VerificaPermissao. One object lives for the whole run (see Contexto); tests
// make their own. User-interface thread only.
class TabelaPermissoes {
public:
    static constexpr int kEntradas = 600;

    TabelaPermissoes() = default;

    // Every field of every entry becomes the empty text.
    void limpar();

    // limpar(), then entry 1 takes the query's first row, entry 2 the second
    // and so on, in the order the server returned them. Columns nrTag,
    // dsIncluir, dsAlterar, dsExcluir, dsVisualizar, dsImprimir and dsBaixa are
    // read as text (NULL as empty). The query (text and parameters set by the
    // caller) is opened, again when it already is, so the rows are current;
    // it is left open. Rows after the 600th are ignored: a user with more
    // rows keeps the rights of the first 600 the server returned. Returns the number of entries filled. Database errors
    // (ErroBanco) reach the caller, with the table already cleared.
    int preencher(db::Consulta& consulta);

    // Entries are numbered 1..600; throws std::out_of_range outside.
    const EntradaPermissao& entrada(int numero) const;
    EntradaPermissao& entrada(int numero);

    // Whether any entry grants the right, without showing anything. Letters:
    // "0" any row of the option; "N" include, "A" change, "E" delete,
    // "V" view, "I" print, "B" write off. Exact, case-sensitive comparisons;
    // any other letter, and an empty tag, grant nothing.
    bool concede(const QString& tag, const QString& letra) const;

    // "S" when granted; otherwise shows the information box "Acesso Negado!"
    // (OK) and answers "N". Scans all 600 entries.
    QString VerificaPermissao(const QString& tag, const QString& letra, plataforma::Plataforma& plataforma,
                              QWidget* dono = nullptr) const;

private:
    std::array<EntradaPermissao, kEntradas> entradas_;
};

}  // namespace brelmok::common
