#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "adjust/produto.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace brelmok::common {
struct Contexto;
class GanchoEnter;
}  // namespace brelmok::common
namespace brelmok::db {
class Consulta;
class Procedimento;
}  // namespace brelmok::db

namespace brelmok::common {
class GrupoOpcoes;
}

namespace brelmok::adjust {

class TFrmEspecificacao2;

// Why a listed product cannot be read as a record: its counts of promotion
// rows ("promocoes") and of tax-rate rows ("aliquotas"), by :CDPRODUTO.
QString sqlMotivoSemProduto();

// The columns of DBGrid1, in order (a result column may show twice).
enum ColunaBusca {
    kColCodigo,
    kColBarras,
    kColRefInterna,
    kColRefFabrica,
    kColDescricao,
    kColFabricante,
    kColVarejo,
    kColAtacado,
    kColPedido,
    kColEstoque,
    kColUnidade,
    kColEmbalagem,
    kColPrateleira,
    kColGrupo,
    kColunasBusca
};

// The columns of VOS_ListaProdutosTAVO's answer the list shows, by name.
QStringList colunasResultadoBusca();
// The procedure's parameters for a plain search: by the key of radio index
// 'chave' for 'pesquisa', among every product of every type.
void parametrosPesquisaSimples(db::Procedimento& p, int chave, const QString& pesquisa);

// The rows of the product list as a table. Cells are read from the open
// result only when the view asks for them, so only the visible rows are ever
// formatted. The current row and the colours are the model's roles.
class ModeloBuscaProduto : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloBuscaProduto(QObject* parent = nullptr);

    // A new (or closed: nullptr) result; the current row becomes the first.
    void setResultado(db::Consulta* q);
    void setPadraoPreco(const QString& padrao) { padraoPreco_ = padrao; }  // "" = the general form
    int linhaAtual() const { return atual_; }
    void setLinhaAtual(int linha);
    // Text of a result column of a row ("" when out of range).
    QString texto(int linha, const char* coluna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    db::Consulta* q_ = nullptr;
    int colunas_[kColunasBusca] = {};
    int colPromocao_ = -1;
    int atual_ = 0;
    QString padraoPreco_;
};

// "Pesquisar Produto": lists products by one of eight keys as the operator
// types and hands the chosen one back. Modal; user-interface thread only.
// Every handler runs through the event guard: a database error is shown by
// the default error report and the window stays open.
class TFormBuscaProduto : public QDialog {
    Q_OBJECT
public:
    // produto is cleared now and receives the chosen product.
    TFormBuscaProduto(common::Contexto& ctx, std::optional<TDOMProduto>& produto, const QString& cdOperador,
                      const QString& tipoComposicao, bool somenteProdutos, QWidget* parent = nullptr);
    ~TFormBuscaProduto() override;

    // The search keys' @OPCAO, by index of RadioGroup1.
    static int opcaoDaChave(int indice);

    void executarConsulta();
    void selecionarProduto();
    void produtosSimilares();    // F8
    void registrarPerdaVenda();  // F10
    void escolherChave(int indice);
    // A blind count: neither stock column shows, whatever the search.
    void ocultarEstoque();
    void consultarEspecificacao();              // F12, for the current row
    TFrmEspecificacao2* especificacao() const;  // the one open, or null

    QLineEdit* EdtConsulta;
    QCheckBox* CheckBox1;
    common::GrupoOpcoes* RadioGroup1;
    QComboBox* CBxTpItem;
    QComboBox* CmbConsulta;  // hidden, never filled
    QLabel* LblListados;
    QTableView* DBGrid1;
    QPushButton* BtnMdPrimeiro;
    QPushButton* BtnMdProximo;
    QPushButton* BtnMdAnterior;
    QPushButton* BtnMdUltimo;
    QPushButton* BtnMdSair;
    QPushButton* BtnMdCancelar;
    QMenu* PopupMenu1;
    ModeloBuscaProduto* modelo;

    int vCasasPreco = 2;
    QString nomeEmpresa;

protected:
    void showEvent(QShowEvent* e) override;  // FormShow
    void done(int r) override;               // FormClose
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    template <class F>
    bool tratar(F&& f);
    void montar();
    void abrirProcedimento();
    void irPara(int linha);
    void FormShow();
    void gravarEstado();
    void grade(bool destacada);

    common::Contexto& ctx_;
    std::optional<TDOMProduto>& produto_;
    QString cdOperador_;
    QString tipoComposicao_;
    bool somenteProdutos_;
    std::unique_ptr<db::Procedimento> sp_;
    common::GanchoEnter* ganchoEnter_ = nullptr;  // after the first lost sale
    bool mostrada_ = false;
    bool fechada_ = false;
    bool semEstoque_ = false;
    QPointer<TFrmEspecificacao2> especificacao_;
    void passoEspecificacao(int delta);
};

// Opens the search modally; the chosen product, or nothing.
struct TBuscaObjeto {
    // 'semEstoque' (a blind count): the stock columns are not shown.
    static std::optional<TDOMProduto> BuscaProduto(common::Contexto& ctx, const QString& cdOperador,
                                                   const QString& tipoComposicao, bool somenteProdutos, QWidget* dono = nullptr,
                                                   bool semEstoque = false);
};

}  // namespace brelmok::adjust
