#include "adjust/listasprodutos.h"

#include <QStringList>

#include "db/conexao.h"
#include "db/semacento.h"

namespace brelmok::adjust {

namespace {

// The runs of blanks are part of the statements as the suite sends them.
const char kProcuraPromocaoNao[] =
    "Select P.nmProduto,P.cdProduto,P.cdFabricante                                                      FROM Grupo G WITH "
    "(NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN ItePromocao I WITH "
    "(NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo           "
    "                                 Where  I.dspromocao <> 'S'                                                          "
    "                                 ";
const char kProcuraPromocaoSim[] =
    "union                                                                                                               "
    "                        Select P.nmProduto,P.cdProduto,P.cdFabricante                                               "
    "      FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH (NOLOCK) INNER JOIN "
    "ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = "
    "P.cdgrupo                                            Where I.dspromocao = 'S' ";
const char kDetalhe[] =
    "DECLARE @CODPRODUTO INT SET @CODPRODUTO = :CDPRODUTO Select P.nmProduto,P.cdProduto,P.CDCODIGODIC AS "
    "dsReferencia,P.cdFabricante,P.vlPreco, P.vlCompra, P.dsUnidade, P.nrQtdReal, P.dsTipo_item,                "
    "P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao                         "
    "                             FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P "
    "WITH (NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK) ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = "
    "P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo                                            Where  I.dspromocao <> 'S' "
    "and P.cdProduto = @CODPRODUTO                                                                                  ";
const char kSomenteAtivos[] = "and P.dsAtivo = 'S'";

const char* const kTiposItem[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "99"};

// A sort key, with the collation when one is given.
QString ordem(const char* chave, const QString& colacao) {
    const QString k = QString::fromLatin1(chave);
    return colacao.isEmpty() ? k : k + QStringLiteral(" COLLATE ") + colacao;
}

QString linhas(const QStringList& l) {
    QString s;
    for (const QString& x : l) s += x + QLatin1Char('\n');
    return s;
}

}  // namespace

ListasProdutos::ListasProdutos(db::Conexao& conexao)
    : conexao_(conexao), procura_(nova()), detalhe_(nova()), descricao_(nova()), relatorio_(nova()) {
    descricao_->setSql(sqlDescricao(colacao()));
    relatorio_->setSql(sqlRelatorioPadrao(colacao()));
}

QString ListasProdutos::colacao() const { return conexao_.colacaoNomes(); }

ListasProdutos::~ListasProdutos() = default;

std::unique_ptr<db::Consulta> ListasProdutos::nova(const db::Consulta* como) const {
    auto q = std::make_unique<db::Consulta>(conexao_);
    if (como) {
        q->setSql(como->sql());
        q->setTempoLimite(como->tempoLimite());
        q->setFiltro(como->filtro());
    }
    return q;
}

QString ListasProdutos::sqlProcura(bool somenteAtivos, const QString& colacao) {
    QStringList l{QString::fromUtf8(kProcuraPromocaoNao)};
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    l << QString::fromUtf8(kProcuraPromocaoSim);
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    l << QStringLiteral("Order By ") + ordem("P.nmproduto", colacao);
    return linhas(l);
}

QString ListasProdutos::sqlDetalhe(bool somenteAtivos) {
    QStringList l{QString::fromUtf8(kDetalhe)};
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    l << QStringLiteral("union")
      << QStringLiteral(
             "Select P.nmProduto,P.cdProduto,P.CDCODIGODIC AS dsReferencia,P.cdFabricante,I.vlPreco, "
             "P.vlCompra,P.dsUnidade,P.nrQtdReal, P.dsTipo_item,")
      << QStringLiteral("P.nrQtdContab,A.nrReducao,A.dsCodTributacao,A.vlAliquotaReduzida,A.dsFlag,G.vlComissao")
      << QStringLiteral(
             "FROM Grupo G WITH (NOLOCK) INNER JOIN (Aliquotas A WITH (NOLOCK) INNER JOIN (Produto P WITH "
             "(NOLOCK) INNER JOIN ItePromocao I WITH (NOLOCK)")
      << QStringLiteral("ON P.cdProduto = I.cdProduto) ON A.dsCodtributacao = P.dsCodtributacao) ON G.cdgrupo = P.cdgrupo ")
      << QStringLiteral("Where I.dspromocao = 'S' and P.cdProduto = @CODPRODUTO");
    if (somenteAtivos) l << QString::fromUtf8(kSomenteAtivos);
    return linhas(l);
}

QString ListasProdutos::sqlDescricao(const QString& colacao) {
    return linhas({QStringLiteral("Select nmProduto, cdProduto, dstipo_item, dsAtivo"),
                   QStringLiteral("From Produto WITH (NOLOCK) "),
                   QStringLiteral("Order By ") + ordem("nmProduto", colacao) + QLatin1Char(' ')});
}

QString ListasProdutos::sqlRelatorioPadrao(const QString& colacao) {
    return linhas({QStringLiteral("Select cdProduto, nmProduto, 1 as ordem "),
                   QStringLiteral("From Produto WITH (NOLOCK) Where dsAtivo = 'S' "), QStringLiteral("union"),
                   QStringLiteral("select -1 as cdProduto, '<<Todos>>' as nmProduto, 2 as ordem"),
                   QStringLiteral("Order By 3, ") + ordem("2", colacao)});
}

QString ListasProdutos::sqlRelatorioPorTipo(int indiceTipo, const QString& colacao) {
    QStringList l{QStringLiteral("select cdProduto, nmProduto, 1 as ordem From Produto WITH (NOLOCK) Where dsAtivo = 'S' ")};
    if (indiceTipo >= 0 && indiceTipo < 12)
        l << QStringLiteral("and dstipo_item = '%1' ").arg(QLatin1String(kTiposItem[indiceTipo]));
    l << QStringLiteral("union select -1 as cdProduto, '<<Todos>>' as nmProduto, 2 as ordem Order By 3, ") + ordem("2", colacao) +
             QLatin1Char(' ');
    return linhas(l);
}

void ListasProdutos::montar(bool somenteAtivos) {
    auto procura = nova(), detalhe = nova(), descricao = nova(descricao_.get()), relatorio = nova(relatorio_.get());
    const QString c = colacao();
    procura->setSql(sqlProcura(somenteAtivos, c));
    procura->abrir();
    detalhe->setSql(sqlDetalhe(somenteAtivos));
    // The filter is set while the list is closed, so opening applies it once.
    descricao->setSql(sqlDescricao(c));
    descricao->setFiltro(somenteAtivos ? QStringLiteral("dsAtivo = 'S'") : QString());
    relatorio->setSql(tipoRelatorio_ ? sqlRelatorioPorTipo(*tipoRelatorio_, c) : sqlRelatorioPadrao(c));
    descricao->abrir();
    relatorio->abrir();
    procura_.swap(procura);
    detalhe_.swap(detalhe);
    descricao_.swap(descricao);
    relatorio_.swap(relatorio);
}

void ListasProdutos::reabrir() {
    auto descricao = nova(descricao_.get()), procura = nova(procura_.get());
    descricao->abrir();
    procura->abrir();
    descricao_.swap(descricao);
    procura_.swap(procura);
}

void ListasProdutos::filtrarRelatorio(int indiceTipo) {
    auto relatorio = nova(relatorio_.get());
    relatorio->setSql(sqlRelatorioPorTipo(indiceTipo, colacao()));
    relatorio->abrir();
    relatorio_.swap(relatorio);
    tipoRelatorio_ = indiceTipo;
}

}  // namespace brelmok::adjust
