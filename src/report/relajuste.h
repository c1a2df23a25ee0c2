#pragma once
// The daily automatic-adjustment report: what the adjustments by value of
// one day did to each product, with a count and a money total.

#include <QDate>

#include "report/relmodelo.h"

namespace brelmok::relatorio {

class TFrmAjuste : public TFrmMdRel {
public:
    explicit TFrmAjuste(db::Conexao& conexao);

    // The statement for that day and the title.
    void preparar(const QDate& dia);

protected:
    void montar(Relatorio& r) override;
};

}  // namespace brelmok::relatorio
