/*
 * Builds the adjustment movement report in two steps. preparar turns the page's choices into one
 * SQL statement on the inherited ADOQryRelDados, binds its parameters and fills the label strings;
 * montar reads those labels while placing the heading, group line, detail columns and totals, so
 * preparar has to come first. Filter clause and title come from the same table cell and so stay in
 * step. While lines print, a hook colours the two resulting quantities and asks palavraTipo for
 * the kind word. Throughout, nrBaseCalculoIcms and vlPis are the stock quantity before and its
 * change, nrBaseIcmsSub and nrQtd the same pair for "Pedido".
 */
#include "report/relentsai.h"

#include "db/erro.h"
#include "report/relestoque.h"

namespace brelmok::relatorio {

namespace {

// Pairs a condition with the title that announces it, so a new choice needs both in one place. The
// pointers are to string literals, read as UTF-8.
struct Clausula {
    const char* titulo;
    // Begins with "and" because preparar appends it to a Where that is already open, and holds no
    // parameters, so nothing has to be bound for it.
    const char* texto;
};

// By "Filtro" (row) and "Ajuste" (column). A balance line belongs to a
// direction when its count raised (or lowered) either quantity.
const Clausula kClausulas[3][4] = {
    {{"Ajuste (TODOS) ", "and I.dsstatus in ('T','7','+','S','6','-','=') "},
     {"Ajuste (ESTOQUE) ", "and (I.dsstatus in ('7','6') OR (I.dsStatus = '=' AND I.fl_Estoque = 1))"},
     {"Ajuste (PEDIDO) ", "and (I.dsstatus in ('T','S')OR (I.dsStatus = '=' AND I.fl_Estoque = 3))"},
     {"Ajuste (ESTOQUE/PEDIDO) ", "and (I.dsstatus in ('+','-')OR (I.dsStatus = '=' AND I.fl_Estoque = 2))"}},
    {{"Ajuste (TODOS) ",
      "and (I.dsstatus in ('T','7','+') OR (I.dsStatus = '=' AND (I.nrBaseIcmsSub < (I.nrBaseIcmsSub+I.nrQtd) OR "
      "I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))"},
     {"Ajuste (ESTOQUE) ",
      "and (I.dsstatus in ('7')OR (I.dsStatus = '=' AND I.fl_Estoque = 1 AND (I.nrBaseIcmsSub < "
      "(I.nrBaseIcmsSub+I.nrQtd) OR I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))"},
     {"Ajuste (PEDIDO) ",
      "and (I.dsstatus in ('T')OR (I.dsStatus = '=' AND I.fl_Estoque = 3 AND (I.nrBaseIcmsSub < "
      "(I.nrBaseIcmsSub+I.nrQtd) OR I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))"},
     {"Ajuste (ESTOQUE/PEDIDO) ",
      "and (I.dsstatus in ('+')OR (I.dsStatus = '=' AND I.fl_Estoque = 2 AND (I.nrBaseIcmsSub < "
      "(I.nrBaseIcmsSub+I.nrQtd) OR I.nrBaseCalculoIcms < (I.nrBaseCalculoIcms+I.vlPIS))))"}},
    {{"Ajuste (TODOS) ",
      "and (I.dsstatus in ('S','6','-') OR (I.dsStatus = '=' AND (I.nrBaseIcmsSub > (I.nrBaseIcmsSub+I.nrQtd) OR "
      "I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))"},
     {"Ajuste (ESTOQUE) ",
      "and (I.dsstatus in ('6')OR (I.dsStatus = '=' AND I.fl_Estoque = 1 AND (I.nrBaseIcmsSub > "
      "(I.nrBaseIcmsSub+I.nrQtd) OR I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))"},
     {"Ajuste (PEDIDO) ",
      "and (I.dsstatus in ('S') OR (I.dsStatus = '=' AND I.fl_Estoque = 3 AND (I.nrBaseIcmsSub > "
      "(I.nrBaseIcmsSub+I.nrQtd) OR I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))"},
     {"Ajuste (ESTOQUE/PEDIDO) ",
      "and (I.dsstatus in ('-')OR (I.dsStatus = '=' AND I.fl_Estoque = 2 AND (I.nrBaseIcmsSub > "
      "(I.nrBaseIcmsSub+I.nrQtd) OR I.nrBaseCalculoIcms > (I.nrBaseCalculoIcms+I.vlPIS))))"}},
};

// Shared by the legend squares in montar and by corDe, so the colour key and the printed
// quantities can't drift apart.
const QColor kVerde(0, 128, 0);
const QColor kVermelho(255, 0, 0);

// Takes the new value first, then the old one. 7 after 10 gives red, 10 after 7 green, and an
// unchanged quantity stays black.
QColor corDe(double depois, double antes) {
    if (depois < antes) return kVermelho;
    if (depois > antes) return kVerde;
    return Qt::black;
}

}  // namespace

// Composes direction, then target, then the balance mark. de is the change in stock and dp the
// change in "Pedido". Ordinary lines take the direction from the status; balance lines, marked by
// series "X", take it from the sign of the change, since their status "=" has no direction. A
// status "7" line reads "Entrada Estoque ".
QString palavraTipo(const QString& status, const QString& numSerie, const QVariant& flEstoque, double de, double dp) {
    QString s;
    const bool balanco = numSerie == QLatin1String("X");
    if (!balanco) {
        // A status outside these six leaves the word empty here, and the target step further down
        // adds nothing for it either.
        if (status == "T" || status == "7" || status == "+") s = QStringLiteral("Entrada ");
        else if (status == "S" || status == "6" || status == "-") s = QStringLiteral("Saída ");
    } else {
        // A null or non-numeric flag matches none of the three cases, so the line keeps only the
        // "- BAL " mark.
        bool ok = false;
        const int fl = flEstoque.toInt(&ok);
        // The flag tells which quantity the balance touched, and only that one decides the
        // direction: 3 looks at dp, 1 at de, 2 at both. The SQL clauses use the same three values.
        if (ok && fl == 3) {
            s = dp > 0 ? QStringLiteral("Entrada ") : QStringLiteral("Saída ");
        } else if (ok && fl == 1) {
            s = de > 0 ? QStringLiteral("Entrada ") : QStringLiteral("Saída ");
        } else if (ok && fl == 2) {
            // With both quantities touched the directions may differ, so both words can appear: de
            // = 5 and dp = -2 give "Entrada\Saída ". The trailing space is added once, after both
            // tests, to keep the backslash tight between the words.
            if (de > 0 || dp > 0) s = QStringLiteral("Entrada");
            if (de < 0 || dp < 0) s += s.contains(QLatin1String("Entrada")) ? QStringLiteral("\\Saída") : QStringLiteral("Saída");
            s += QLatin1Char(' ');
        }
    }
    // Status "=" names no target, so a balance line goes straight from its direction to the mark,
    // as in "Entrada - BAL ".
    if (status == "7" || status == "6") s += QStringLiteral("Estoque ");
    else if (status == "T" || status == "S") s += QStringLiteral("Pedido ");
    else if (status == "+" || status == "-") s += QStringLiteral("Est/Ped ");
    if (balanco) s += QStringLiteral("- BAL ");
    return s;
}

TFrmRelEntSai::TFrmRelEntSai(db::Conexao& conexao) : TFrmMdRel(conexao) {
    legenda = QString::fromUtf8(kLegenda);
    QRLblPrograma = QStringLiteral("Tavo - v 2.0->");
}

// Conditions are appended one by one and their values bound only once the text is complete. Each
// optional condition and its binding hang on the same flag, so a placeholder and its value have to
// be added or removed together.
void TFrmRelEntSai::preparar(const FiltroMovimento& f) {
    db::Consulta& q = ADOQryRelDados;
    // Empties the text left by an earlier call; the lines below only append.
    q.setSql({});
    // Header and item must share number, person and status, so the clauses that test I.dsstatus
    // hold for the header too. The condition tying Produto to the item is not here but further
    // down.
    q.adicionarLinha(QStringLiteral(
        "Select I.dsLancamento,L.dtEmissao,L.Dt_Efefiva_E_S,I.cdProduto,P.vlPreco,  P.cdFabricante,P.nmProduto,"
        "P.cdPessoa,I.nrQtd,I.fl_Estoque,L.vlValor,L.vlDesconto,      I.vlUnitario,I.vlunitario_Bruto,C.nmPessoa,"
        "L.cdComissao,L.dsStatus,I.vlPis,I.nrBaseIcmsSub,I.nrBaseCalculoIcms,I.dsNumSerie,P.dsReferencia, L.dsFlag  "
        "From Lancto L WITH (NOLOCK),IteLcto I WITH (NOLOCK),Produto P WITH         (NOLOCK),Pessoa C WITH (NOLOCK),"
        "Grupo G WITH (NOLOCK)                      Where L.dsLancamento = I.dsLancamento and L.cdPessoa = "
        "I.cdPessoa          and L.dsstatus = I.dsStatus and C.cdPessoa = L.cdPessoa                    and "
        "P.cdGrupo = G.cdGrupo and L.dtEmissao BETWEEN :DTE1 and :DTE2          "));
    // Cancellation is recorded on items and on headers separately. This drops single cancelled
    // items; the test on L below drops whole cancelled adjustments.
    q.adicionarLinha(QStringLiteral("and I.dsCancelado is Null "));
    const int sel = f.selecao >= 0 && f.selecao < 3 ? f.selecao : 0;
    const int tipo = f.tipo >= 0 && f.tipo < 4 ? f.tipo : 0;
    q.adicionarLinha(QString::fromUtf8(kClausulas[sel][tipo].texto));
    QRLblTitulo = QString::fromUtf8(kClausulas[sel][tipo].titulo);
    q.adicionarLinha(QStringLiteral("and L.dsCancelado is null "));
    // Trimming only decides whether a number was given. The text is bound and shown as typed,
    // spaces included.
    const bool porLancamento = !f.lancamento.trimmed().isEmpty();
    if (porLancamento) {
        q.adicionarLinha(QStringLiteral("and L.dsLancamento = :DSLANCAMENTO "));
        QRLblTitulo += QStringLiteral(" Lancto nº - > ") + f.lancamento;
    }
    // Completes the join begun in the From list. Without it each item would be paired with the
    // whole product table.
    q.adicionarLinha(QStringLiteral("and I.cdProduto  = P.cdProduto "));
    // Cleared on each call because the product label is set only when a product is chosen;
    // otherwise the previous product's name would stay in the heading.
    QRLblSelecao.clear();
    QRLblSelec.clear();
    const QString produto = f.cdProduto.trimmed();
    const bool porProduto = !produto.isEmpty() && produto != QLatin1String("-1");
    qint64 cd = 0;
    if (porProduto) {
        bool ok = false;
        // "12a" or a number too large for 64 bits fails here and throws. By then the statement is
        // half built and the title already changed, so after the exception preparar must run again
        // before the query is used.
        cd = produto.toLongLong(&ok);
        if (!ok)
            throw db::ErroBanco(QStringLiteral("relatório"),
                                QStringLiteral("O código do produto \"%1\" não é um número.").arg(produto));
        q.adicionarLinha(QStringLiteral("and I.cdProduto  = :CDPRODUTO "));
        QRLblSelecao = QStringLiteral("Produto -> ") + f.nmProduto;
    }
    // The code is written into the text instead of bound: it can only be "00" to "10" or "99".
    // Choice 12 yields an empty string and adds no condition.
    if (const QString t = codigoTipoItem(f.tipoItem); !t.isEmpty())
        q.adicionarLinha(QStringLiteral("and p.dstipo_item = '%1' ").arg(t));
    // dsLancamento leads because montar groups by it, and the items of one adjustment have to
    // arrive next to each other.
    q.adicionarLinha(QStringLiteral("order by I.dsLancamento,L.dtEmissao,C.nmPessoa"));

    // Both days count whole.
    q.parametro(QStringLiteral("DTE1")).setData(f.inicio);
    // BETWEEN includes its end value, but a bare date means midnight, which would lose a line
    // posted at 14:30 on the last day. Hence the end time.
    q.parametro(QStringLiteral("DTE2")).setDataHora(QDateTime(f.fim, QTime(23, 59, 59)));
    if (porLancamento) q.parametro(QStringLiteral("DSLANCAMENTO")).setTexto(f.lancamento);
    if (porProduto) q.parametro(QStringLiteral("CDPRODUTO")).setInteiro(cd);
    QRLblPeriodo = f.inicio.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
                   f.fim.toString(QStringLiteral("dd/MM/yyyy"));
    // Assigned, not appended, so the list starts over on each call, with the period ahead of the
    // page's own choices.
    escolhas_ = {{QStringLiteral("Período"), QRLblPeriodo}};
    escolhas_.insert(escolhas_.end(), f.escolhas.begin(), f.escolhas.end());
}

// Fills the bands of r from top to bottom. The callbacks stored in r run after this method has
// returned, so they capture by value and must not refer to its locals.
void TFrmRelEntSai::montar(Relatorio& r) {
    // Replaces the header's default "Funcionário" on each build, so a caption assigned beforehand
    // does not survive.
    QRLabel2 = QStringLiteral("Pessoa");
    r.exportaPlanilha = true;
    const double w = kLargura;
    // The heading rows are all offsets from this height: the legend at +14, the two title rows at
    // +30 and +41, the closing rule at +53. The band height then comes to y0 + 55.
    const double y0 = kAlturaBase;
    const double t = 7;  // body font size
    auto& cab = r.cabecalhoPagina.elementos;
    // Works on its own copy, so an element can be styled inside the call that adds it.
    auto negrito = [t](Elemento e) {
        e.negrito = true;
        e.tamanho = t;
        return e;
    };
    cab.push_back(em(rotulo(QRLblSelecao, 0, 220), y0, 12));
    cab.push_back(em(rotulo(QRLblSelec, 224, 110), y0, 12));
    cab.push_back(negrito(em(rotulo(QStringLiteral("Período ->"), w - 190, 56, Qt::AlignRight), y0, 12)));
    cab.push_back(em(rotulo(QRLblPeriodo, w - 130, 130, Qt::AlignRight), y0, 12));
    const double yl = y0 + 14;
    // The second pass shifts by 10, giving squares at 0 and 10 and at 250 and 260. The captions
    // start at 24 and 274 to clear them.
    for (int i = 0; i < 2; ++i) {
        cab.push_back(caixa(0 + 10 * i, yl + 3, 7, 7, kVerde));
        cab.push_back(caixa(250 + 10 * i, yl + 3, 7, 7, kVermelho));
    }
    cab.push_back(em(rotulo(QStringLiteral("A quantidade aumentou com o ajuste"), 24, 220), yl, 12));
    cab.push_back(em(rotulo(QStringLiteral("A quantidade diminuiu com o ajuste"), 274, 220), yl, 12));
    cab.push_back(traco(0, w, yl + 14));

    // Columns of the detail line.
    struct Coluna {
        // Titles, detail cells and totals all take their place from these pairs, so moving a
        // column here moves its three parts together.
        double x, largura;
    };
    // The kind column holds its longest word ("Entrada\Saída - BAL", 64 pt
    // at 7 pt) with room for the wider hinted letters of a screen.
    const Coluna cod{0, 30}, ref{32, 48}, desc{82, 104}, preco{188, 36}, antesE{226, 38}, antesP{266, 38},
        ajE{306, 38}, ajP{346, 38}, depE{386, 38}, depP{426, 38}, tipo{470, w - 470};
    const double y1 = yl + 16, y2 = y1 + 11;
    auto titulo = [&](const QString& texto, const Coluna& c, double y, Qt::Alignment a = Qt::AlignLeft) {
        cab.push_back(negrito(em(rotulo(texto, c.x, c.largura, a), y, 11)));
    };
    // These three titles belong to the group line, not the detail, so their positions repeat those
    // of the group elements further down; change both together.
    titulo(QStringLiteral("NºLanc."), {0, 50}, y1);
    titulo(QRLabel2, {52, 150}, y1);
    titulo(QStringLiteral("Emissão"), {preco.x, 38}, y1);
    // 78 spans a pair of columns with its gap: 38 + 2 + 38, from 226 to 304 for the quantities
    // before.
    titulo(QStringLiteral("Antes do Ajuste"), {antesE.x, 78}, y1, Qt::AlignHCenter);
    titulo(QStringLiteral("Quantd Ajuste"), {ajE.x, 78}, y1, Qt::AlignHCenter);
    titulo(QStringLiteral("Depois do Ajuste"), {depE.x, 78}, y1, Qt::AlignHCenter);
    titulo(QStringLiteral("Código"), cod, y2);
    titulo(QStringLiteral("Referência"), ref, y2);
    titulo(QStringLiteral("Descrição"), desc, y2);
    titulo(QStringLiteral("P. Venda"), preco, y2, Qt::AlignRight);
    for (const Coluna* c : {&antesE, &ajE, &depE}) titulo(QStringLiteral("Estoque"), *c, y2, Qt::AlignRight);
    for (const Coluna* c : {&antesP, &ajP, &depP}) titulo(QStringLiteral("Pedido"), *c, y2, Qt::AlignRight);
    titulo(QStringLiteral("Tipo do Ajuste"), tipo, y2);
    cab.push_back(traco(0, w, y2 + 12));
    r.cabecalhoPagina.altura = y2 + 14;

    // Group line: number, operator, date of the adjustment.
    Grupo g;
    g.coluna = QStringLiteral("dsLancamento");
    g.cabecalho.altura = 13;
    Elemento emissao = calculado(
        [](const Registro& l) -> QVariant {
            const QVariant v = l.valor(QStringLiteral("dtEmissao"));
            QDateTime d = v.toDateTime();
            // The driver may hand the date over as text. The first 19 characters cut off fractions
            // of a second; if that fails, the first 10 are tried as a plain date, with midnight as
            // its time. A value that is no date at all is printed as it came.
            if (!d.isValid()) d = QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!d.isValid()) d = QDateTime(QDate::fromString(v.toString().left(10), Qt::ISODate), QTime());
            if (!d.isValid()) return v;
            // Midnight is taken to mean that no time was recorded, so only the day is shown.
            return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                          : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        },
        preco.x, 120);
    g.cabecalho.elementos = {negrito(em(campo(QStringLiteral("dsLancamento"), 0, 50), 1, 12)),
                             negrito(em(campo(QStringLiteral("nmPessoa"), 52, 150), 1, 12)), negrito(em(emissao, 1, 12))};
    r.grupo = g;

    auto num = [](const Registro& l, const char* c) { return l.numero(QString::fromLatin1(c)); };
    // titulo names the spreadsheet column. It says "Estoque antes" where the page says just
    // "Estoque", because the page has a second heading row above to tell the pairs apart.
    auto coluna = [&](Elemento e, const QString& tituloPlanilha) {
        e.tamanho = t;
        e.titulo = tituloPlanilha;
        return e;
    };
    const QString p2 = QStringLiteral("0.00");
    r.detalhe.altura = 10;
    // The order is fixed by the print hook below, which addresses elements 8, 9 and 10 by
    // position. A column inserted before them means changing those indexes.
    r.detalhe.elementos = {
        coluna(campo(QStringLiteral("cdProduto"), cod.x, cod.largura), QStringLiteral("Código")),
        coluna(campo(QStringLiteral("dsReferencia"), ref.x, ref.largura), QStringLiteral("Referência")),
        coluna(campo(QStringLiteral("nmProduto"), desc.x, desc.largura), QStringLiteral("Descrição")),
        coluna(campo(QStringLiteral("vlPreco"), preco.x, preco.largura, QStringLiteral("0.000"), Qt::AlignRight),
               QStringLiteral("P. Venda")),
        coluna(campo(QStringLiteral("nrBaseCalculoIcms"), antesE.x, antesE.largura, p2, Qt::AlignRight),
               QStringLiteral("Estoque antes")),
        coluna(campo(QStringLiteral("nrBaseIcmsSub"), antesP.x, antesP.largura, p2, Qt::AlignRight),
               QStringLiteral("Pedido antes")),
        coluna(campo(QStringLiteral("vlPis"), ajE.x, ajE.largura, p2, Qt::AlignRight), QStringLiteral("Ajuste estoque")),
        coluna(campo(QStringLiteral("nrQtd"), ajP.x, ajP.largura, p2, Qt::AlignRight), QStringLiteral("Ajuste pedido")),
        // QRLblSaldoEstoqueDepoisAjuste, QRLblSaldoPedidoDepoisAjuste
        coluna(calculado([num](const Registro& l) -> QVariant { return num(l, "nrBaseCalculoIcms") + num(l, "vlPis"); },
                         depE.x, depE.largura, p2, Qt::AlignRight),
               QStringLiteral("Estoque depois")),
        coluna(calculado([num](const Registro& l) -> QVariant { return num(l, "nrBaseIcmsSub") + num(l, "nrQtd"); },
                         depP.x, depP.largura, p2, Qt::AlignRight),
               QStringLiteral("Pedido depois")),
        // QRLabel18: filled per line
        coluna(rotulo({}, tipo.x, tipo.largura), QStringLiteral("Tipo do Ajuste")),
    };
    // Runs for each detail line. Before 10 and change -3, the sum is 7, so the after-quantity
    // turns red; the stock and "Pedido" columns are judged independently.
    r.aoImprimirDetalhe = [num](const Registro& l, std::vector<TextoImpresso>& itens) {
        const double be = num(l, "nrBaseCalculoIcms"), de = num(l, "vlPis");
        const double bp = num(l, "nrBaseIcmsSub"), dp = num(l, "nrQtd");
        itens[8].cor = corDe(be + de, be);
        itens[9].cor = corDe(bp + dp, bp);
        itens[10].texto = palavraTipo(l.texto(QStringLiteral("dsStatus")), l.texto(QStringLiteral("dsNumSerie")),
                                      l.valor(QStringLiteral("fl_Estoque")), de, dp);
    };

    // Totals: each quantity column valued at today's retail price.
    auto valorado = [num](const char* a, const char* b) {
        // Keeps the bare pointers a and b, so callers must pass string literals. A null b values
        // the before-quantity alone: 10 at 2.50 gives 25.00, and with a change of -3 the
        // after-value is 17.50.
        return [num, a, b](const Registro& l) -> QVariant {
            return (num(l, a) + (b ? num(l, b) : 0.0)) * num(l, "vlPreco");
        };
    };
    // Widens the cell by 20 to the left, because sums are longer than single quantities; the right
    // edge stays on the column, 424 for depE.
    auto total = [&](std::function<QVariant(const Registro&)> f, const Coluna& c, double y) {
        return negrito(em(somaDe(std::move(f), Escopo::Relatorio, c.x - 20, c.largura + 20, p2), y, 12));
    };
    // Sum of the after-values minus sum of the before-values: the amounts adjusted, valued.
    auto diferenca = [num](const char* ajuste) {
        // (before + change) x price - before x price is change x price, so the before-quantity
        // need not be read. For 10, -3 and 2.50 that is -7.50.
        return [num, ajuste](const Registro& l) -> QVariant { return num(l, ajuste) * num(l, "vlPreco"); };
    };
    r.resumo.altura = 44;
    // The change columns get no sum in the first row; their valued amounts are the two difference
    // rows, each under its after-column. The last row ends at 42, within the band's 44.
    r.resumo.elementos = {
        traco(0, w, 1),
        negrito(em(rotulo(QStringLiteral("Quantidade x Preço em R$  ->"), 0, antesE.x - 4, Qt::AlignRight), 4, 12)),
        total(valorado("nrBaseCalculoIcms", nullptr), antesE, 4),
        total(valorado("nrBaseIcmsSub", nullptr), antesP, 4),
        total(valorado("nrBaseCalculoIcms", "vlPis"), depE, 4),
        total(valorado("nrBaseIcmsSub", "nrQtd"), depP, 4),
        negrito(em(rotulo(QStringLiteral("Diferença depois do ajuste em R$ do pedido  ->"), 0, depP.x - 4, Qt::AlignRight),
                   17, 12)),
        total(diferenca("nrQtd"), depP, 17),
        negrito(em(rotulo(QStringLiteral("Diferença depois do ajuste em R$ do estoque  ->"), 0, depE.x - 4, Qt::AlignRight),
                   30, 12)),
        total(diferenca("vlPis"), depE, 30),
    };
}

}  // namespace brelmok::relatorio
