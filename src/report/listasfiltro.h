#pragma once
// The lists behind the report pages' filters (groups, subgroups, suppliers)
// and how what the operator picks in them becomes the code a report filters
// by. No widgets: the window fills its lists from these queries and writes
// the codes these answers give into its code fields.

#include <QString>
#include <optional>

#include "db/consulta.h"

namespace brelmok::relatorio {

class ListasFiltro {
public:
    // The entry appended to each list: no filter.
    static inline const QString kTodos = QStringLiteral("<<Todos>>");

    explicit ListasFiltro(db::Conexao& conexao);

    // Statements set, not opened (PreencheLista opens them).
    db::Consulta& QryGrupo() { return grupo_; }
    db::Consulta& QrySubGrupo() { return subGrupo_; }
    db::Consulta& ADOQryCombFone() { return fornecedor_; }

    // The code of the name picked. 'naLista': the text is one of the list's
    // entries. Empty: no filter (nothing picked, or "<<Todos>>"); nullopt:
    // the code field keeps what it holds (a name the query no longer has).
    std::optional<QString> codigoGrupo(const QString& nome, bool naLista);
    std::optional<QString> codigoSubGrupo(const QString& nome, bool naLista);
    // The supplier's code; empty when none is picked or the query lacks it.
    QString codigoFornecedor(const QString& nome, bool escolhido);

    // The product list's key for a code typed on the adjustments page: -2
    // (no entry) for a text that is no code, and for -1, "<<Todos>>"'s key.
    static qint64 chaveProduto(const QString& codigo);

private:
    std::optional<QString> codigo(db::Consulta& q, const QString& colunaNome, const QString& colunaCodigo,
                                  const QString& nome, bool naLista);
    db::Consulta grupo_, subGrupo_, fornecedor_;
};

}  // namespace brelmok::relatorio
