#pragma once
// The base of the program's printed reports: the page header they share
// (company, page, program label, title, date and time of printing, a rule)
// over a data query whose statement each report replaces.
//
// Life of a report: create it (reads the company's name), let the report set
// its statement, parameters and labels, abrir() (runs the query and builds the
// model over its rows), then preview or save QRMdRel(). Errors of the query
// are ErroBanco exceptions for the caller's error report.
//
// User-interface thread only.

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "db/consulta.h"
#include "report/relatorio.h"

namespace brelmok::db {
class Conexao;
}

namespace brelmok::relatorio {

class TFrmMdRel {
public:
    explicit TFrmMdRel(db::Conexao& conexao);  // FormCreate: the company's name
    virtual ~TFrmMdRel();
    TFrmMdRel(const TFrmMdRel&) = delete;
    TFrmMdRel& operator=(const TFrmMdRel&) = delete;

    static constexpr char kLegenda[] = "Modelo Relatório do Cadastro";

    db::Consulta ADOQryRelDados;
    db::Consulta ADOQryConfig;

    QString QRLblEmpresa = QStringLiteral("Nome da Empresa");
    QString QRLblPrograma = QStringLiteral("Tavo - v 7.4->");
    bool mostraPrograma = true;
    QString QRLblTitulo;
    QString legenda = QString::fromUtf8(kLegenda);  // the preview's caption

    // Runs ADOQryRelDados and builds the model over the rows it read (kept
    // compact; the query is closed afterwards).
    void abrir();
    // The report; valid after abrir().
    const Relatorio& QRMdRel() const { return modelo_; }
    Relatorio& QRMdRel() { return modelo_; }

    // Width of the printable area, in points.
    static constexpr double kLargura = larguraPagina - 2 * 28.0;

protected:
    // The report's own bands, column headings (under the shared header, from
    // y = alturaCabecalhoBase()) and exports; called by abrir().
    virtual void montar(Relatorio& r) = 0;
    // The shared header's items, at the top of r.cabecalhoPagina.
    void cabecalhoBase(Relatorio& r) const;
    static constexpr double kAlturaBase = 34;  // the shared header, rule included

    // The choices the report was made with, label and value, for the rows a
    // spreadsheet starts with (after company and title); set by preparar.
    std::vector<std::pair<QString, QString>> escolhas_;

private:
    Relatorio modelo_;
};

}  // namespace brelmok::relatorio
