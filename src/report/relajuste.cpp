/*
 * Declares the report of one day's stock adjustments as a query plus a set of bands. preparar puts
 * the statement, the day and the title in place, while montar reads no rows and only says which
 * column goes where. The two meet in the column names: a field printed or multiplied in montar
 * must be in the Select of preparar.
 */
#include "report/relajuste.h"

namespace brelmok::relatorio {

TFrmAjuste::TFrmAjuste(db::Conexao& conexao) : TFrmMdRel(conexao) {}

void TFrmAjuste::preparar(const QDate& dia) {
    const QString texto = dia.toString(QStringLiteral("dd/MM/yyyy")).left(10);
    db::Consulta& q = ADOQryRelDados;
    q.setSql(QStringLiteral(
        "Select P.nmProduto,P.cdProduto,P.vlPreco,A.Estoque_Old,A.Pedido,A.Valor,A.Qtd_Ajuste,A.Estoque_New          "
        "                    From Produto P WITH (NOLOCK) Inner Join AjusteEstoque A WITH    (NOLOCK) On P.cdProduto "
        "= A.cdProduto Where data = :DATA        "));
    // The day as a date, so the column's type decides the comparison, not
    // the server's date-format setting.
    q.parametro(QStringLiteral("DATA")).setData(dia);
    // The same text serves as heading and caption, so both show the day the query is bound to.
    QRLblTitulo = QStringLiteral("Relatório do Brelmok no dia ") + texto;
    legenda = QRLblTitulo;
}

void TFrmAjuste::montar(Relatorio& r) {
    const double w = kLargura;
    const double y0 = kAlturaBase;
    const double t = 7.5;
    auto& cab = r.cabecalhoPagina.elementos;
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, largura;
    };
    // Positions are in points from the left margin, and each column ends before the next begins:
    // "Estq Anterior" runs from 200 to 254 and "Pedido" starts at 256. The last one ends at 480 +
    // 58 = 538, inside the 540 points between the default margins.
    const Coluna colunas[] = {
        {"Código", "cdProduto", 0, 40},          {"Descrição", "nmProduto", 42, 154},
        {"Estq Anterior", "Estoque_Old", 200, 54}, {"Pedido", "Pedido", 256, 54},
        {"Preço Venda", "vlPreco", 312, 54},     {"Valor R$", "Valor", 368, 54},
        {"Qtd Ajuste", "Qtd_Ajuste", 424, 54},   {"Estq Ajustado", "Estoque_New", 480, 58},
    };
    for (size_t i = 0; i < std::size(colunas); ++i) {
        const Coluna& c = colunas[i];
        const Qt::Alignment a = i < 2 ? Qt::AlignLeft : Qt::AlignRight;
        Elemento h = em(rotulo(QString::fromUtf8(c.titulo), c.x, c.largura, a), y0 + 2, 12);
        h.negrito = true;
        h.tamanho = t;
        cab.push_back(h);
        // Codes print as they are; quantities and money with two decimals.
        Elemento d = campo(QString::fromLatin1(c.campo), c.x, c.largura, i < 2 ? QString() : QStringLiteral("0.00"), a);
        d.tamanho = t;
        // Gives a spreadsheet export the same heading as the printed page.
        d.titulo = h.texto;
        r.detalhe.elementos.push_back(d);
    }
    cab.push_back(traco(0, w, y0 + 15));
    r.cabecalhoPagina.altura = y0 + 17;
    r.detalhe.altura = 11;

    r.resumo.altura = 34;
    Elemento listados = em(rotulo(QStringLiteral("Listados -->"), 0, 70), 4, 12);
    Elemento n = em(contagem(Escopo::Relatorio, 72, 60, Qt::AlignLeft), 4, 12);
    Elemento ajuste = em(rotulo(QStringLiteral("Ajuste ->"), 300, 106, Qt::AlignRight), 18, 12);
    // Today's retail price, so it may differ from the sum of "Valor R$".
    Elemento soma = em(somaDe(
                           [](const Registro& l) -> QVariant {
                               // An adjustment of 3 at a price of 2.50 adds 7.50; the total's box
                               // ends at 408 + 70 = 478, the right edge of "Qtd Ajuste".
                               return l.numero(QStringLiteral("Qtd_Ajuste")) * l.numero(QStringLiteral("vlPreco"));
                           },
                           Escopo::Relatorio, 408, 70, QStringLiteral("0.00")),
                       18, 12);
    // Must come before the next statement, which copies the elements into the band.
    for (Elemento* e : {&listados, &n, &ajuste, &soma}) e->negrito = true;
    r.resumo.elementos = {traco(0, w, 1), listados, n, ajuste, soma};
}

}  // namespace brelmok::relatorio
