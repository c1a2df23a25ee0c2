#pragma once
// Finding the product a code, barcode, scale label or (reference mode)
// reference names in the screen's lists, and reading its figures into the
// entry fields' texts. No widgets: every way of entering asks here.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "entry/configuracaoprincipal.h"
#include "entry/entradaitem.h"

namespace brelmok::db {
class Conexao;
class Consulta;
}

namespace brelmok::adjust {

class ListasProdutos;
class ItensAjuste;

// What a code read (typed, scanned or from a file) turned out to be.
struct Leitura {
    enum class Situacao { Achado, NaoEncontrado, DigitoInvalido, SemPreco, MaisDeUmaReferencia };
    Situacao situacao = Situacao::NaoEncontrado;
    qint64 cdProduto = -1;
    bool etiqueta = false;
    // Achado through the lookup list's own statement, this very moment: the
    // product is on the screen's list without asking again.
    bool naLista = false;
    double quantidade = 1;  // a label's
    QString figura;         // a label's reading, for the operator

    QString motivo() const;  // empty when Achado
};

class ProcuraProduto {
public:
    ProcuraProduto(db::Conexao& conexao, ListasProdutos& listas);

    void setConfiguracao(const ConfiguracaoPrograma& c) { configuracao_ = c; }
    const ConfiguracaoPrograma& configuracao() const { return configuracao_; }
    bool modoReferencia() const { return configuracao_.modoReferencia == QLatin1String("S"); }
    // Decimals of a label's quantity: casasQtd when 1 to 6, else 3.
    int casasQuantidade() const;

    // Whether a lookup also proposes the sale price (ChkImpressora checked).
    std::function<bool()> copiarPrecoVenda;

    // Whether the lookup list holds the product: only such a product can
    // become a line.
    bool naLista(qint64 cdProduto);

    // The product's figures from its detail row into 'c', quantities with the
    // pattern given; false when the detail row is missing.
    bool ler(qint64 cdProduto, const QString& padraoQuantidade, CamposEntrada& c);
    // The detail rows of these products read now, a statement for many (a
    // count file's block of lines): ler() answers them from what was read
    // until esquecerDetalhes(). Throws db::ErroBanco.
    void anteciparDetalhes(const std::vector<qint64>& codigos);
    void esquecerDetalhes() { antecipados_.clear(); }

    // The products whose internal reference (CDCODIGODIC) is that text: how
    // many, and the code of the first.
    struct Referencia {
        int quantidade = 0;
        qint64 cdProduto = -1;
    };
    Referencia produtosDaReferencia(const QString& referencia);

    // The product a code, barcode, scale label or (reference mode) reference
    // names, its figures read into 'c'. Up to six characters is a code,
    // longer a barcode or a label. 'linhas': a count, where a product that
    // already has a line needs no figures. 'formatoQuantidade': the pattern
    // of quantities found by code.
    Leitura localizar(const QString& texto, CamposEntrada& c, const QString& formatoQuantidade,
                      const ItensAjuste* linhas = nullptr);

private:
    struct Detalhe {
        QString cdProduto, nmProduto, dsReferencia, cdFabricante, dsUnidade, dsCodTributacao;
        double nrQtdContab = 0, nrQtdReal = 0, vlCompra = 0, vlPreco = 0;
    };
    static Detalhe detalheDe(const db::Consulta& d);
    void preencher(const Detalhe& d, const QString& padraoQuantidade, CamposEntrada& c);

    db::Conexao& conexao_;
    ListasProdutos& listas_;
    ConfiguracaoPrograma configuracao_;
    // Read ahead: a product's row, or none when it has no detail row.
    QHash<qint64, std::optional<Detalhe>> antecipados_;
    std::unique_ptr<db::Consulta> varios_;
};

}  // namespace brelmok::adjust
