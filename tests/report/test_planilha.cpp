// The report as a spreadsheet (report/planilha.h): the sheet read back from
// the written file, cell by cell, with each number cell's format.
#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <ostream>

#include "report/planilha.h"

using namespace brelmok::relatorio;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace {

QByteArray membro(const QString& arquivo, const char* nome) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), arquivo, QString::fromLatin1(nome)});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// Each cell's format code, by its style index.
QStringList formatosDasCelulas(const QString& estilos) {
    QMap<int, QString> codigos{{0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}};
    static const QRegularExpression numFmt(R"re(<numFmt numFmtId="(\d+)" formatCode="([^"]*)")re");
    for (auto m = numFmt.globalMatch(estilos); m.hasNext();) {
        const auto c = m.next();
        codigos[c.captured(1).toInt()] = c.captured(2).replace("&quot;", "\"");
    }
    QStringList lista;
    const QString xfs = estilos.section("<cellXfs", 1).section("</cellXfs>", 0, 0);
    static const QRegularExpression xf(R"re(<xf numFmtId="(\d+)")re");
    for (auto m = xf.globalMatch(xfs); m.hasNext();) lista << codigos.value(m.next().captured(1).toInt(), "?");
    return lista;
}

// The sheet as one line per row: "A=s:text", "B=n:2.5@0.000" (number and
// its format), "C=b" (an empty cell carrying a style).
QStringList lerPlanilha(const QString& arquivo) {
    const QString folha = QString::fromUtf8(membro(arquivo, "xl/worksheets/sheet1.xml"));
    const QStringList formatos = formatosDasCelulas(QString::fromUtf8(membro(arquivo, "xl/styles.xml")));
    static const QRegularExpression linha(R"re(<row r="(\d+)"[^>]*>(.*?)</row>)re");
    static const QRegularExpression celula(R"re(<c r="([A-Z]+)\d+"( s="(\d+)")?( t="(\w+)")?(/>|>(.*?)</c>))re");
    static const QRegularExpression valor(R"re(<v>(.*?)</v>|<t[^>]*>(.*?)</t>)re");
    QStringList linhas;
    for (auto l = linha.globalMatch(folha); l.hasNext();) {
        const auto ml = l.next();
        QStringList celulas;
        for (auto c = celula.globalMatch(ml.captured(2)); c.hasNext();) {
            const auto mc = c.next();
            const QString conteudo = mc.captured(7);
            if (conteudo.isEmpty()) {
                celulas << mc.captured(1) + "=b";
                continue;
            }
            const auto mv = valor.match(conteudo);
            if (mc.captured(5).isEmpty()) {
                celulas
                    << QStringLiteral("%1=n:%2@%3").arg(mc.captured(1), mv.captured(1), formatos.value(mc.captured(3).toInt()));
            } else {
                celulas << QStringLiteral("%1=s:%2").arg(mc.captured(1), mv.captured(2));
            }
        }
        linhas << ml.captured(1) + ": " + celulas.join(' ');
    }
    return linhas;
}

// Two sections; a hidden cost column between the two shown ones; a hook that
// replaces one quantity by a text.
Relatorio base() {
    Relatorio r;
    r.colunas = {"secao", "produto", "custo", "quantidade"};
    r.linhas = {{"Bebidas", "Suco", 9.75, 2.5}, {"Bebidas", "Agua", 9.75, 1.25}, {"Limpeza", "Sabao", 9.75, 3}};
    r.cabecalhoPagina.elementos = {rotulo("Ajustes", 0, 300), pagina(440, 100, Qt::AlignRight)};
    Elemento produto = campo("produto", 10, 200);
    produto.titulo = "Produto";
    Elemento custo = campo("custo", 212, 40, "0.00");
    custo.titulo = "Custo";
    custo.oculto = true;
    Elemento quantidade = campo("quantidade", 260, 80, "0.000", Qt::AlignRight);
    quantidade.titulo = "Quantidade";
    r.detalhe.elementos = {quantidade, produto, custo};  // not in x order
    r.grupo = Grupo();
    r.grupo->coluna = "secao";
    r.grupo->cabecalho.elementos = {campo("secao", 0, 200)};
    r.grupo->rodape = Banda{14, {traco(0, 340), soma("quantidade", Escopo::Grupo, 260, 80, "0.000")}};
    r.resumo.elementos = {rotulo("Total", 0, 100), soma("quantidade", Escopo::Relatorio, 260, 80, "#,##0.00"),
                          contagem(Escopo::Relatorio, 300, 40)};
    r.aoImprimirDetalhe = [](const Registro& l, std::vector<TextoImpresso>& itens) {
        if (l.texto("produto") == "Agua") itens[0].texto = "n/d";
    };
    return r;
}

TEST(Planilha, LinhasDoRelatorioEmOrdem) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("ajustes.xlsx");
    salvarXlsx(base(), arquivo);
    const QStringList esperado = {
        "1: A=s:Ajustes",  // no titulo: the page header's first label
        "2: A=s:Produto B=s:Quantidade",
        "3: A=s:Bebidas B=b",
        "4: A=s:Suco B=n:2.5@0.000",
        "5: A=s:Agua B=s:n/d",  // the hook's text, not the number
        "6: B=n:3.75@0.000",
        "7: A=s:Limpeza B=b",
        "8: A=s:Sabao B=n:3@0.000",
        "9: B=n:3@0.000",
        // The count's own x falls in the quantity column, taken: next one.
        "10: A=s:Total B=n:6.75@#,##0.00 C=n:3@0",
    };
    EXPECT_EQ(lerPlanilha(arquivo), esperado);
}

TEST(Planilha, TituloDoRelatorioNaPrimeiraLinha) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("ajustes.xlsx");
    Relatorio r = base();
    r.titulo = "Posição de Estoque";
    r.linhas.clear();
    salvarXlsx(r, arquivo);
    EXPECT_EQ(lerPlanilha(arquivo).value(0), "1: A=s:Posição de Estoque");
}

TEST(Planilha, CaminhoSemPermissaoLancaComONomeDoArquivo) {
    const QString arquivo = "/nao-existe/pasta/ajustes.xlsx";
    try {
        salvarXlsx(base(), arquivo);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(arquivo.toStdString()), std::string::npos) << e.what();
    }
}

TEST(Planilha, PadroesViramFormatosDaPlanilha) {
    const std::pair<const char*, const char*> casos[] = {
        {"0.00", "0.00"},         {"#,##0.000", "#,##0.000"},  {"0", "0"},
        {"0.0#", "0.0#"},         {"0.##########", "General"},  // "0.##" would leave "2." on whole numbers
        {"#,##0.##", "#,##0.##"},
    };
    for (const auto& [nosso, planilha] : casos) EXPECT_EQ(formatoPlanilha(nosso), planilha) << nosso;
}

}  // namespace
