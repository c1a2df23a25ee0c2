/*
 * Looks up the code behind a name picked in a report filter, using three queries whose statements
 * are set at construction. The group and subgroup queries are left open after a lookup, while the
 * supplier query is opened and closed around each one.
 */
#include "report/listasfiltro.h"

namespace brelmok::relatorio {

ListasFiltro::ListasFiltro(db::Conexao& conexao) : grupo_(conexao), subGrupo_(conexao), fornecedor_(conexao) {
    grupo_.setTempoLimite(180);
    grupo_.setSql(QStringLiteral("Select nmGrupo,cdGrupo From Grupo Order By nmGrupo"));
    subGrupo_.setTempoLimite(180);
    subGrupo_.setSql(QStringLiteral("Select nmSubGrupo,cdSubGrupo From SubGrupo Order By nmSubGrupo"));
    fornecedor_.setSql(QStringLiteral(
        "Select distinct P.nmPessoa, P.cdPessoa as cdPessoa From Pessoa P WITH (NOLOCK) Inner Join Fornecedor F WITH "
        "(NOLOCK) On P.cdPessoa = F.cdPessoa Where P.Ser = 'F'  Order By P.nmPessoa "));
}

// Opens the query even when no filter results. An empty text is still a value, so callers must
// tell it from nullopt by has_value().
std::optional<QString> ListasFiltro::codigo(db::Consulta& q, const QString& colunaNome, const QString& colunaCodigo,
                                            const QString& nome, bool naLista) {
    if (!q.ativa()) q.abrir();
    if (!naLista || nome == kTodos) return QString();
    if (q.localizar(colunaNome, nome)) return q.campo(colunaCodigo).texto();
    return std::nullopt;
}

std::optional<QString> ListasFiltro::codigoGrupo(const QString& nome, bool naLista) {
    return codigo(grupo_, QStringLiteral("nmGrupo"), QStringLiteral("cdGrupo"), nome, naLista);
}

std::optional<QString> ListasFiltro::codigoSubGrupo(const QString& nome, bool naLista) {
    return codigo(subGrupo_, QStringLiteral("nmSubGrupo"), QStringLiteral("cdSubGrupo"), nome, naLista);
}

// The closing also affects whoever holds this query through ADOQryCombFone().
QString ListasFiltro::codigoFornecedor(const QString& nome, bool escolhido) {
    if (!escolhido || nome == kTodos) return {};
    fornecedor_.abrir();
    QString cd;
    if (fornecedor_.localizar(QStringLiteral("nmPessoa"), nome)) cd = fornecedor_.campo(QStringLiteral("cdPessoa")).texto();
    fornecedor_.fechar();
    return cd;
}

qint64 ListasFiltro::chaveProduto(const QString& codigo) {
    bool ok = false;
    const qint64 cd = codigo.trimmed().toLongLong(&ok);
    // " 42 " gives 42; "abc", an empty text and "-1" give -2.
    return ok && cd != -1 ? cd : -2;
}

}  // namespace brelmok::relatorio
