/*
 * Builds the stock position report in two steps: the query with its labels, then the page layout.
 * preparar stores the filter, composes the SQL from the choices and binds the codes; montar reads
 * that same filter and those labels to place columns, groups and totals, so preparar has to run
 * first. The two are tied by the sort choice: the rows must arrive ordered by the very name that
 * montar groups on. Column names in the SELECT are what the detail fields and the computed totals
 * look up.
 */
#include "report/relestoque.h"

#include "db/conexao.h"
#include "db/erro.h"
#include "db/semacento.h"

namespace brelmok::relatorio {

namespace {

// Indexed directly by FiltroEstoque::opcao, so the order must follow the page's list. Entry 0
// means no condition and is skipped by the range check in preparar; a new entry needs that upper
// bound of 11 raised too.
const char* const kOpcoes[] = {
    nullptr,
    "and P.nrQtdreal < 0 ",
    "and P.nrQtdcontab < 0 ",
    "and P.nrQtdreal > 0 ",
    "and P.nrQtdcontab > 0 ",
    "and P.nrQtdreal = 0 ",
    "and P.nrQtdcontab = 0 ",
    "and P.nrQtdreal < P.nrQtdcontab ",
    "and P.nrQtdreal > P.nrQtdcontab ",
    "and P.nrQtdreal = P.nrQtdcontab ",
    "and P.nrQtdreal <> P.nrQtdcontab ",
};

// A code from the page's code fields, bound as the whole number it is.
qint64 codigo(const QString& texto, const QString& nome) {
    // An empty text, stray characters or a number beyond 64 bits all leave ok false and end in the
    // exception. Callers therefore test for a blank field first, since blank means no filter
    // rather than an error.
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw db::ErroBanco(QStringLiteral("relatório"),
                            QStringLiteral("O código de %1 \"%2\" não é um número.").arg(nome, texto.trimmed()));
    return v;
}

}  // namespace

QString codigoTipoItem(int indice) {
    // An index outside 0..11 gives an empty code, which preparar takes as no restriction; this is
    // how the "all" entry at 12 works. Index 7 gives "07", while 11 breaks the sequence and gives
    // "99".
    if (indice < 0 || indice > 11) return {};
    return indice == 11 ? QStringLiteral("99") : QStringLiteral("%1").arg(indice, 2, 10, QLatin1Char('0'));
}

QStringList tiposItem(const QString& ultimo) {
    // Positions must stay in step with codigoTipoItem, which derives the code from the index and
    // not from these texts. The twelve fixed entries take 0..11, so ultimo lands on 12, the
    // filter's default.
    return {QStringLiteral("00 - Mercadoria para Revenda"),  QStringLiteral("01 - Matéria-Prima"),
            QStringLiteral("02 - Embalagem"),                QStringLiteral("03 - Produto em Processo"),
            QStringLiteral("04 - Produto Acabado"),          QStringLiteral("05 - Subproduto"),
            QStringLiteral("06 - Produto Intermediário"),    QStringLiteral("07 - Material de Uso e Consumo"),
            QStringLiteral("08 - Ativo Imobilizado"),        QStringLiteral("09 - Serviços"),
            QStringLiteral("10 - Outros insumos"),           QStringLiteral("99 - Outras"),
            ultimo};
}

TFrmRelEstoque::TFrmRelEstoque(db::Conexao& conexao) : TFrmMdRel(conexao) {
    legenda = QString::fromUtf8(kLegenda);
    QRLblTitulo = QString::fromUtf8(kLegenda);
    mostraPrograma = false;
}

void TFrmRelEstoque::preparar(const FiltroEstoque& f) {
    filtro_ = f;
    db::Consulta& q = ADOQryRelDados;
    // Starts from an empty statement, because everything below only appends and the same object
    // may be prepared again. The inner joins leave out products whose group or sub-group has no
    // matching row.
    q.setSql({});
    q.adicionarLinha(QStringLiteral(
        "SELECT P.cdProduto,P.cdFabricante,P.dsReferencia,P.nmproduto,        P.dsUnidade,P.vlPreco,P.nrQtdreal,"
        "P.nrQtdcontab,P.dsEmbalagem,        P.cdgrupo,P.cdSubGrupo,G.nmgrupo,SG.nmSubGrupo,                     "
        "P.dsPrateleira,P.vlAtacado FROM Produto P WITH (NOLOCK)              inner join Grupo G WITH (NOLOCK) on "
        "P.cdgrupo = G.cdgrupo            inner join SubGrupo SG WITH (NOLOCK) on P.cdSubGrupo = SG.cdSubGrupo "));
    // Each branch opens the Where clause, so later conditions can all be appended with "and"; "1 =
    // 1" is there just to keep that true when nothing is filtered. Any value other than 0 or 2
    // selects the active products.
    switch (f.ativos) {
        case 0: q.adicionarLinha(QStringLiteral("Where 1 = 1 ")); break;
        case 2: q.adicionarLinha(QStringLiteral("Where P.dsAtivo = 'N' ")); break;
        default: q.adicionarLinha(QStringLiteral("Where P.dsAtivo <> 'N' ")); break;
    }
    if (f.opcao > 0 && f.opcao < 11) q.adicionarLinha(QString::fromLatin1(kOpcoes[f.opcao]));
    // The code can be placed in the text directly because it comes from codigoTipoItem's fixed
    // set, not from what the operator typed.
    if (const QString tipo = codigoTipoItem(f.tipoItem); !tipo.isEmpty())
        q.adicionarLinha(QStringLiteral("and p.dstipo_item = '%1' ").arg(tipo));
    QRLblFiltro = QStringLiteral("Filtro:");
    qint64 fab = 0, grupo = 0, subGrupo = 0;
    const bool porFab = !f.cdFabricante.trimmed().isEmpty();
    const bool porGrupo = !f.cdGrupo.trimmed().isEmpty();
    const bool porSub = !f.cdSubGrupo.trimmed().isEmpty();
    // The three code filters work alike: the code is converted, a marker is added to the SQL, and
    // the name is appended to the label only for display. Group "Bebidas" and sub-group "Sucos"
    // give "Filtro:- Bebidas- Sucos".
    if (porFab) {
        fab = codigo(f.cdFabricante, QStringLiteral("fabricante"));
        q.adicionarLinha(QStringLiteral("and P.cdpessoa_1 = :FAB "));
        QRLblFiltro += QStringLiteral("- ") + f.nmFabricante;
    }
    if (porGrupo) {
        grupo = codigo(f.cdGrupo, QStringLiteral("grupo"));
        q.adicionarLinha(QStringLiteral("and P.cdGrupo = :Grupo "));
        QRLblFiltro += QStringLiteral("- ") + f.nmGrupo;
    }
    if (porSub) {
        subGrupo = codigo(f.cdSubGrupo, QStringLiteral("subgrupo"));
        q.adicionarLinha(QStringLiteral("and P.cdSubGrupo = :SubGrupo "));
        QRLblFiltro += QStringLiteral("- ") + f.nmSubGrupo;
    }
    const bool porEstoque = f.ordemQtdEstoque;
    // Names sort without regard to case and accents, whatever the database's
    // own collation (see Conexao::colacaoNomes).
    const QString colacao =
        q.conexao().colacaoNomes().isEmpty() ? QString() : QStringLiteral(" COLLATE ") + q.conexao().colacaoNomes();
    // The group or sub-group name must be the first sort key: the engine opens a new group
    // whenever the name changes between rows and does not sort, so another order would split
    // groups into repeated headings. The test on ordenar has to match the one in montar. A single
    // arg call fills both %1 places with the collation, or with nothing when the connection gives
    // none.
    if (f.ordenar == 1) {
        QRLblOrdem = QStringLiteral("Subgrupo");
        q.adicionarLinha(porEstoque ? QStringLiteral("Order by Sg.nmSubGrupo%1,P.nrQtdcontab Desc").arg(colacao)
                                    : QStringLiteral("Order by Sg.nmSubGrupo%1,P.nmProduto%1").arg(colacao));
    } else {
        QRLblOrdem = QStringLiteral("Grupo");
        q.adicionarLinha(porEstoque ? QStringLiteral("Order by G.nmGrupo%1,P.nrQtdcontab Desc").arg(colacao)
                                    : QStringLiteral("Order by G.nmGrupo%1,P.nmProduto%1").arg(colacao));
    }
    escolhas_ = f.escolhas;
    // Bound under the same flags that added the markers, so only parameters present in the
    // statement are set.
    if (porFab) q.parametro(QStringLiteral("FAB")).setInteiro(fab);
    if (porGrupo) q.parametro(QStringLiteral("Grupo")).setInteiro(grupo);
    if (porSub) q.parametro(QStringLiteral("SubGrupo")).setInteiro(subGrupo);
}

void TFrmRelEstoque::montar(Relatorio& r) {
    r.exportaPlanilha = true;
    const double w = kLargura;
    const double y0 = kAlturaBase;
    auto& cab = r.cabecalhoPagina.elementos;
    cab.push_back(em(rotulo(QRLblFiltro, 0, w), y0, 12));
    cab.push_back(traco(0, w, y0 + 14));
    Elemento ordem = em(rotulo(QRLblOrdem, 0, 120), y0 + 16, 12);
    ordem.negrito = true;
    cab.push_back(ordem);
    // mostrar 0 shows both quantities, 1 only "Pedido" and 2 only "Estoque".
    const bool pedido = filtro_.mostrar != 2, estoque = filtro_.mostrar != 1;
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, largura;
        const char* formato;
        Qt::Alignment a;
        bool visivel;
    };
    // Later code refers to entries 5, 7 and 8 by position, so inserting or moving a column means
    // adjusting those indices. Hidden columns stay in the table and leave their space blank
    // instead of shifting the others. Field names may differ in case from the SELECT, since the
    // lookup ignores it.
    const Coluna colunas[] = {
        {"Cod.", "cdProduto", 0, 34, "", Qt::AlignLeft, true},
        {"Cod Barras", "cdFabricante", 36, 70, "", Qt::AlignLeft, true},
        {"Referência", "dsReferencia", 108, 56, "", Qt::AlignLeft, true},
        {"Descrição", "nmproduto", 166, 148, "", Qt::AlignLeft, true},
        {"Und", "dsUnidade", 320, 20, "", Qt::AlignLeft, true},
        {"Var R$", "vlPreco", 342, 42, "0.00", Qt::AlignRight, true},
        {"Atac R$", "vlAtacado", 386, 42, "0.00", Qt::AlignRight, true},
        {"Pedido", "nrQtdreal", 430, 40, "0.##########", Qt::AlignRight, pedido},
        {"Estoque", "nrQtdcontab", 472, 40, "0.##########", Qt::AlignRight, estoque},
        {"Prateleira", "dsPrateleira", 514, w - 514, "", Qt::AlignRight, true},
    };
    const double yCol = y0 + 30;
    for (const Coluna& c : colunas) {
        // Heading and detail field take position, width and visibility from one entry, which keeps
        // them aligned and hidden together. The heading text is also copied to titulo for the
        // spreadsheet.
        Elemento t = em(rotulo(QString::fromUtf8(c.titulo), c.x, c.largura, c.a), yCol, 12);
        t.negrito = true;
        t.tamanho = 7.5;
        t.oculto = !c.visivel;
        cab.push_back(t);
        Elemento d = campo(QString::fromLatin1(c.campo), c.x, c.largura, QString::fromLatin1(c.formato), c.a);
        d.tamanho = 7.5;
        d.oculto = !c.visivel;
        d.titulo = t.texto;
        r.detalhe.elementos.push_back(d);
    }
    cab.push_back(traco(0, w, yCol + 13));
    r.cabecalhoPagina.altura = yCol + 15;
    r.detalhe.altura = 11;

    Grupo g;
    g.coluna = filtro_.ordenar == 1 ? QStringLiteral("nmSubGrupo") : QStringLiteral("nmGrupo");
    Elemento nome = campo(g.coluna, 0, w);
    nome.negrito = true;
    g.cabecalho.altura = 15;
    g.cabecalho.elementos = {em(nome, 2, 13)};

    // What the stock is worth at retail, per group and overall: each shown
    // quantity column times "Var R$", summed under that column.
    const Coluna& colPedido = colunas[7];
    const Coluna& colEstoque = colunas[8];
    // The inner lambda keeps a copy of the pointer and runs after montar has returned, so only
    // string literals, which live as long as the program, should be passed. A quantity of 3 at
    // 2.50 gives 7.50; a null quantity or price counts as 0.
    auto valor = [](const char* quantidade) {
        return [quantidade](const Registro& l) -> QVariant {
            return l.numero(QString::fromLatin1(quantidade)) * l.numero(QStringLiteral("vlPreco"));
        };
    };
    // Makes one totals line for either scope: a label right-aligned to end at 384, the right edge
    // of "Var R$" (342 + 42), and a sum under each quantity column. A sum is hidden along with its
    // column.
    auto totais = [&](Escopo escopo, const QString& texto, double y) {
        std::vector<Elemento> e;
        e.push_back(em(rotulo(texto, 0, colunas[5].x + colunas[5].largura, Qt::AlignRight), y, 12));
        Elemento p = em(somaDe(valor("nrQtdreal"), escopo, colPedido.x, colPedido.largura, QStringLiteral("#,##0.00")), y, 12);
        p.oculto = !pedido;
        Elemento q = em(somaDe(valor("nrQtdcontab"), escopo, colEstoque.x, colEstoque.largura, QStringLiteral("#,##0.00")), y, 12);
        q.oculto = !estoque;
        e.push_back(p);
        e.push_back(q);
        for (Elemento& x : e) {
            x.negrito = true;
            x.tamanho = 7.5;
        }
        return e;
    };
    g.rodape = Banda{14, totais(Escopo::Grupo, QStringLiteral("Valor do grupo em R$ (Var R$ x quantidade) ->"), 1)};
    r.grupo = g;

    // The 34 points hold the rule at 1, the count from 4 to 18 and the totals from 18 to 30;
    // moving one of these means checking the height again.
    r.resumo.altura = 34;
    Elemento listados = em(rotulo(QStringLiteral("Listados ->"), 0, 70), 4, 14);
    listados.negrito = true;
    Elemento n = em(contagem(Escopo::Relatorio, 72, 60, Qt::AlignLeft), 4, 14);
    n.negrito = true;
    r.resumo.elementos = {traco(0, w, 1), listados, n};
    for (Elemento& e : totais(Escopo::Relatorio, QStringLiteral("Valor total em R$ (Var R$ x quantidade) ->"), 18))
        r.resumo.elementos.push_back(e);
}

}  // namespace brelmok::relatorio
