#include "esquema.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "conexao.h"
#include "erro.h"

namespace brelmok::db {

namespace {

using T = Tipo;

// Only the columns the program names, plus nrPeso for the search list's
// "Peso". Widths are those the program reads or writes; where it fixes none
// they are what the suite's other programs are known to store.
std::vector<Tabela> montarEsquema() {
    return {
        {QStringLiteral("Produto"),
         {{"cdProduto", T::Inteiro},
          {"nmProduto", T::Texto, 40},
          {"dstipo_item", T::Texto, 2},
          {"dsAtivo", T::Flag},
          {"nrQtdContab", T::Real},
          {"nrQtdReal", T::Real},
          {"vlCompra", T::Numero},
          {"vlPreco", T::Dinheiro},
          {"vlAtacado", T::Numero},
          {"dsUnidade", T::Texto, 3},
          {"dsCodTributacao", T::Texto, 5},
          {"dsReferencia", T::Texto, 15},
          {"CDCODIGODIC", T::Texto, 20},
          {"cdFabricante", T::Texto, 15},
          {"dsEmbalagem", T::Texto, 15},
          {"dsPrateleira", T::Texto, 10},
          {"cdGrupo", T::Inteiro},
          {"cdSubGrupo", T::Inteiro},
          {"cdPessoa", T::Inteiro},
          {"cdPessoa_1", T::Inteiro},
          {"dsEspecificacao", T::Texto, 0},
          {"dsCaminho", T::Texto, 255},
          {"nrPeso", T::Real}},
         {"cdProduto"},
         {{{"cdFabricante"}}, {{"nmProduto"}}, {{"dsReferencia"}}, {{"CDCODIGODIC"}}, {{"cdGrupo"}}}},

        {QStringLiteral("Sequencial"), {{"nrPedidos", T::Inteiro}}, {}, {}},

        {QStringLiteral("Lancto"),
         {{"dsFlag", T::Pequeno},
          {"dsLancamento", T::Texto, 12},
          {"cdPessoa", T::Inteiro},
          {"dsStatus", T::Flag},
          {"dtEmissao", T::Data},
          {"Dt_Efefiva_E_S", T::Data},
          {"nrParcelas", T::Numero},
          {"vlValor", T::Numero},
          {"dsUf", T::Texto, 2},
          {"cdTipo", T::Inteiro},
          {"vlDesconto", T::Numero},
          {"vlAcrescimo", T::Numero},
          {"cdComissao", T::Inteiro},
          {"dsCancelado", T::Flag}},
         {},
         {{{"dsLancamento", "cdPessoa", "dsStatus"}}, {{"dtEmissao"}}}},

        {QStringLiteral("IteLcto"),
         {{"cdIteLcto", T::Inteiro},
          {"cdProduto", T::Inteiro},
          {"dsLancamento", T::Texto, 12},
          {"cdPessoa", T::Inteiro},
          {"dsStatus", T::Flag},
          {"vlUnitario", T::Numero},
          {"nrQtd", T::Numero},
          {"vlPis", T::Numero},
          {"nrBaseCalculoIcms", T::Numero},
          {"nrBaseIcmsSub", T::Numero},
          {"dsNumSerie", T::Flag},
          {"fl_Estoque", T::Inteiro},
          {"vlunitario_Bruto", T::Numero},
          {"dsCancelado", T::Flag}},
         {},
         {{{"dsLancamento", "cdPessoa", "dsStatus"}}, {{"cdProduto"}}}},

        {QStringLiteral("AjusteEstoque"),
         {{"cdProduto", T::Inteiro},
          {"Data", T::Data},
          {"Estoque_Old", T::Numero},
          {"Pedido", T::Numero},
          {"Valor", T::Numero},
          {"Qtd_Ajuste", T::Numero},
          {"Estoque_New", T::Numero}},
         {},
         {{{"Data"}}}},

        {QStringLiteral("LogEventos"),
         {{"dtEvento", T::Data},
          {"hrEvento", T::Texto, 8},
          {"dsEvento", T::Texto, 50},
          {"dsLancamento", T::Texto, 12},
          {"dsDocumento", T::Texto, 12},
          {"vlValor", T::Numero},
          {"cdUsuario", T::Inteiro},
          {"cdOpcao", T::Texto, 10}},
         {},
         {{{"dtEvento"}}}},

        {QStringLiteral("ItePromocao"),
         {{"cdProduto", T::Inteiro},
          {"dsPromocao", T::Flag},
          {"dtInicio", T::Data},
          {"dtFim", T::Data},
          {"vlPreco", T::Numero},
          {"vlAtacado", T::Numero}},
         {"cdProduto"},
         {}},

        {QStringLiteral("Grupo"),
         {{"cdGrupo", T::Inteiro}, {"nmGrupo", T::Texto, 20}, {"vlComissao", T::Numero}},
         {"cdGrupo"},
         {}},

        {QStringLiteral("SubGrupo"), {{"cdSubGrupo", T::Inteiro}, {"nmSubGrupo", T::Texto, 20}}, {"cdSubGrupo"}, {}},

        {QStringLiteral("Aliquotas"),
         {{"dsCodTributacao", T::Texto, 5},
          {"vlValor", T::Numero},
          {"dsFlag", T::Flag},
          {"nrReducao", T::Numero},
          {"vlAliquotaReduzida", T::Numero}},
         {"dsCodTributacao"},
         {}},

        {QStringLiteral("UNIDADE"), {{"dsUnidade", T::Texto, 3}, {"fracionado", T::Logico}}, {"dsUnidade"}, {}},

        {QStringLiteral("Pessoa"),
         {{"cdPessoa", T::Inteiro}, {"nmPessoa", T::Texto, 60}, {"ser", T::Flag}},
         {"cdPessoa"},
         {{{"ser"}}}},

        {QStringLiteral("Fornecedor"), {{"cdPessoa", T::Inteiro}}, {"cdPessoa"}, {}},

        {QStringLiteral("Senha"),
         {{"dsNome", T::Texto, 20}, {"dsSenha", T::Texto, 6}, {"cdPessoa", T::Texto, 10}},
         {"dsNome"},
         {}},

        {QStringLiteral("Permissao"),
         {{"dsNome", T::Texto, 20},
          {"dsSenha", T::Texto, 6},
          {"nrTag", T::Inteiro},
          {"dsIncluir", T::Flag},
          {"dsAlterar", T::Flag},
          {"dsExcluir", T::Flag},
          {"dsVisualizar", T::Flag},
          {"dsImprimir", T::Flag},
          {"dsBaixa", T::Flag},
          {"dsSemAcesso", T::Flag}},
         {},
         {{{"dsNome", "dsSenha"}}, {{"dsNome", "nrTag"}}}},

        {QStringLiteral("Configuracao"),
         {{"campo_19", T::Texto, 50},
          {"casasQtd", T::Inteiro},
          {"casasPreco", T::Inteiro},
          {"dsBloqEstqNegativo", T::Flag},
          {"nmEmpresa", T::Texto, 60},
          {"dsMenPromocional", T::Texto, 100},
          {"dsPrazoOrcamento", T::Texto, 30},
          {"dsEndereco", T::Texto, 60},
          {"dsCgc", T::Texto, 20},
          {"dsInscricao", T::Texto, 20},
          {"dsCidade", T::Texto, 40}},
         {},
         {}},

        // The self-update inserts without a column list: exactly these four, in this order.
        {QStringLiteral("ProgramasVostrel"),
         {{"cdSistema", T::Inteiro}, {"nrVersao", T::Texto, 20}, {"dsBinary", T::Bytes}, {"Flag", T::Inteiro}},
         {"cdSistema"},
         {}},

        {QStringLiteral("CodAdicional"),
         {{"cdProduto", T::Inteiro}, {"cdAdicional", T::Texto, 20}},
         {},
         {{{"cdProduto"}}, {{"cdAdicional"}}}},

        {QStringLiteral("VendasPerdidas"),
         {{"cdProduto", T::Inteiro}, {"nrQtd", T::Numero}, {"data", T::Data}, {"cdPessoa", T::Inteiro}},
         {},
         {}},
    };
}

}  // namespace

const std::vector<Tabela>& esquema() {
    static const std::vector<Tabela> tabelas = montarEsquema();
    return tabelas;
}

std::vector<ColunaEncontrada> colunasDaTabela(Conexao& c, const QString& tabela) {
    QSqlQuery q(c.bancoQt());
    // Names only come from the schema above, never from outside.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(tabela))) {
        const QSqlError e = q.lastError();
        throw ErroBanco(QStringLiteral("ler tabela"), c.limparSegredos(e.databaseText().isEmpty() ? e.text() : e.databaseText()),
                        e.nativeErrorCode());
    }
    const QSqlRecord r = q.record();
    std::vector<ColunaEncontrada> v;
    for (int i = 0; i < r.count(); ++i) v.push_back({r.fieldName(i), r.field(i).metaType()});
    return v;
}

namespace {
enum class Classe { Numero, Texto, Data, Bytes, Desconhecida };
Classe classe(QMetaType t) {
    switch (t.id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
            return Classe::Numero;
        case QMetaType::QString:
        case QMetaType::QChar:
            return Classe::Texto;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return Classe::Data;
        case QMetaType::QByteArray:
            return Classe::Bytes;
        default:
            return Classe::Desconhecida;
    }
}
Classe classe(Tipo t) {
    switch (t) {
        case Tipo::Texto:
        case Tipo::Flag:
            return Classe::Texto;
        case Tipo::Data:
            return Classe::Data;
        case Tipo::Bytes:
            return Classe::Bytes;
        default:
            return Classe::Numero;
    }
}
}  // namespace

bool tipoCompativel(Tipo esperado, QMetaType encontrado, bool sqlite) {
    const Classe e = classe(esperado), f = classe(encontrado);
    if (f == Classe::Desconhecida || e == f) return true;
    return sqlite && e == Classe::Data && f == Classe::Texto;
}

QString nomeTipo(Tipo t) {
    switch (classe(t)) {
        case Classe::Texto:
            return QStringLiteral("texto");
        case Classe::Data:
            return QStringLiteral("data");
        case Classe::Bytes:
            return QStringLiteral("bytes");
        default:
            return QStringLiteral("número");
    }
}

}  // namespace brelmok::db
