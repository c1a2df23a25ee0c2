#pragma once
// A report's rows kept in a few bytes a cell, so that a report over a chain's
// whole catalogue (a million products) fits in the memory of a workstation:
// a type byte per cell, numbers in eight bytes, texts as UTF-8 in shared
// blocks (a text equal to the row above's stored once). Cells come back as
// the QVariant the query gave, type included. Rows are added in order and
// never change; storage grows in blocks, never copied to grow.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "report/relatorio.h"

namespace brelmok::relatorio {

class TabelaCompacta : public Fonte {
public:
    explicit TabelaCompacta(int colunas);
    // One row of 'colunas' cells, copied.
    void acrescentar(const QVariant* linha);
    int quantidade() const override { return linhas_; }
    QVariant valor(int linha, int coluna) const override;

private:
    enum Tipo : std::uint8_t { Inteiro64, Inteiro32, Real, Texto, Outro, kNulo };
    struct Coluna {
        bool textual = false;              // decided by the first value that is not null
        bool decidida = false;
        std::deque<std::uint8_t> tipos;    // one per row
        std::deque<std::uint64_t> largas;  // numeric columns: the value's bits
        std::deque<std::uint32_t> curtas;  // text columns: a text's place, or an index into outros_
        std::vector<QVariant> nulos;       // the nulls as the query gave them (their types); a
                                           // null cell's tag is kNulo + its index here
        QString ultimoTexto;               // the row above's text and its place
        std::uint32_t ultimoLugar = 0;
        bool temUltimo = false;
    };
    std::uint32_t guardarTexto(Coluna& c, const QString& t);
    QString lerTexto(std::uint32_t lugar) const;
    std::uint32_t guardarOutro(const QVariant& v);

    std::vector<Coluna> colunas_;
    std::vector<std::unique_ptr<char[]>> blocos_;  // texts: a length (LEB128) and its UTF-8 bytes
    std::uint32_t usadoNoBloco_ = 0;
    std::deque<QVariant> outros_;  // cells of no compact kind (dates, bytes, overlong texts)
    int linhas_ = 0;
};

}  // namespace brelmok::relatorio
