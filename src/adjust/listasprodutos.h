#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/consulta.h"

namespace brelmok::db {
class Conexao;
}

namespace brelmok::adjust {

// Names read at once by a list: a screenful and more.
inline constexpr int kPaginaNomes = 200;

// A product as the lists name it.
struct ProdutoDaLista {
    qint64 cdProduto = -1;
    QString nmProduto;
    QString cdFabricante;
};

// A row of a name list: the name shown and the product's code (-1 for the
// report list's "<<Todos>>").
struct NomeDaLista {
    QString nome;
    qint64 chave = -1;
};

// The product lists of the main window, on the main connection. None is held
// in memory: a chain's catalogue has a million products. Each is a set of
// indexed statements, prepared once and kept, that answer what the screen
// asks of it.
//
//   lookup list          name, code and barcode of every product with a
//                        promotion row, a tax rate and a group (active only
//                        when asked): procurarCodigo, procurarBarras, procurarNome
//   adoDadosProduto      one product's detail row (parameter CDPRODUTO), not opened here
//   description list     the names behind dblDescricao (every product, active
//                        only when asked): nomes(Lista::Descricao, ...), nomeNaDescricao
//   report list          the active products of the adjustments-report page,
//                        of the item type chosen, and "<<Todos>>" after them
//
// ADOQryProcura is the main window's statement for its configuration row.
class ListasProdutos {
public:
    enum class Lista { Descricao, Relatorio };

    explicit ListasProdutos(db::Conexao& conexao);
    ~ListasProdutos();

    db::Consulta& ADOQryProcura() { return *procura_; }
    db::Consulta& adoDadosProduto() { return *detalhe_; }

    // The lists from now on: active products only, or every one. The detail
    // statement follows. Reads nothing.
    void montar(bool somenteAtivos);
    // F5: nothing is held, so the next question reads the database as it is.
    void reabrir() {}

    // The report list's item type: index 0-10 types "00"-"10", 11 type "99",
    // anything else every type.
    void filtrarRelatorio(int indiceTipo);

    // The lookup list's product of that code ("0012" and "12,0" are 12), of
    // that barcode, or of that exact name; when several, the first by name.
    // Throws db::ErroBanco.
    std::optional<ProdutoDaLista> procurarCodigo(const QString& texto);
    std::optional<ProdutoDaLista> procurarCodigo(qint64 cdProduto);
    std::optional<ProdutoDaLista> procurarBarras(const QString& barras);
    std::optional<ProdutoDaLista> procurarNome(const QString& nome);

    // A list's name of a product; empty when it leaves the product out.
    QString nomeNaLista(Lista lista, qint64 cdProduto);
    QString nomeNaDescricao(qint64 cdProduto) { return nomeNaLista(Lista::Descricao, cdProduto); }

    // Up to 'limite' rows of a name list in its order (names ignoring case
    // and accents, then code), those whose name starts with 'prefixo' (case
    // and accents ignored; empty: all), after the row 'depois' when given:
    // the list read a page at a time as it scrolls.
    std::vector<NomeDaLista> nomes(Lista lista, const QString& prefixo, const std::optional<NomeDaLista>& depois,
                                   int limite);
    // The report list's item type, as filtrarRelatorio set it (-1: none chosen).
    int tipoRelatorio() const { return tipoRelatorio_.value_or(-1); }
    bool somenteAtivos() const { return somenteAtivos_; }

    // Statement texts. 'colacao': the collation the names sort by
    // (kColacaoSemAcento on SQLite, an explicit CI_AI on a server whose own
    // regards accents); empty, the server's own. sqlProcura is the whole
    // lookup list in one statement, for tools that enumerate it.
    static QString sqlProcura(bool somenteAtivos, const QString& colacao = {});
    static QString sqlDetalhe(bool somenteAtivos);
    // The detail rows of up to kLote products at once (parameters C0..C<kLote-1>;
    // a shorter list repeats its last code), the same columns and conditions.
    static constexpr int kLote = 500;
    static QString sqlDetalheVarios(bool somenteAtivos);
    // A block's placeholders ":C0,...,:C499", and its parameters set from
    // valor(i) for i < n (1 <= n <= kLote), the last one repeated: one
    // prepared statement whatever the block's size.
    static QString marcadoresLote();
    static void preencherLote(db::Consulta& q, size_t n, const std::function<void(db::Parametro&, size_t)>& valor);
    // The statements that answer the lists. 'coluna': cdProduto, cdFabricante
    // or nmProduto (parameter CHAVE). 'faixa': the name prefix as a range
    // (DE <= name < ATE, SQLite with its CI_AI collation) rather than a LIKE
    // (PADRAO, escaped with '!'); 'depois': after the row ULTIMO, ULTIMOCD.
    // The lower end of the range of names that start with 'prefixo' under
    // SQLite's CI_AI (folded, ASCII letters in capitals: they sort first).
    static QString inicioDaFaixa(const QString& prefixo);
    static QString sqlProcuraPor(const QString& coluna, bool somenteAtivos, const QString& colacao = {});
    static QString sqlNomeNaLista(Lista lista, bool somenteAtivos, int indiceTipo);
    static QString sqlNomes(Lista lista, bool somenteAtivos, int indiceTipo, bool comPrefixo, bool faixa, bool depois,
                            int limite, const QString& colacao = {});

private:
    std::unique_ptr<db::Consulta> nova() const;
    QString colacao() const;
    std::optional<ProdutoDaLista> procurar(const QString& coluna, const QVariant& chave);
    db::Consulta& preparada(const QString& sql);

    db::Conexao& conexao_;
    std::unique_ptr<db::Consulta> procura_, detalhe_;
    std::optional<int> tipoRelatorio_;  // the item-type filter of the report list, once chosen
    bool somenteAtivos_ = false;
    // The statements asked so far, by text: each prepared once and kept.
    std::vector<std::unique_ptr<db::Consulta>> preparadas_;
};

}  // namespace brelmok::adjust
