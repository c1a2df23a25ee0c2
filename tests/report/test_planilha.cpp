// The report as a spreadsheet (report/planilha.h): the sheet read back from
// the written file, cell by cell, with each number cell's format.
#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include "report/planilha.h"
#include "leitura_planilha.h"

using namespace brelmok::relatorio;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace {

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

// What a cell holds: a figure rounded to its pattern's decimals (a product of
// two prices leaves binary noise), a code column as a whole number, a text of
// digits (a barcode with its leading zero) as a text.
TEST(Planilha, NumerosArredondadosAoPadraoECodigosInteiros) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("precos.xlsx");
    Relatorio r;
    r.colunas = {"codigo", "barras", "preco", "quantidade"};
    r.linhas = {{qlonglong(42), "0789000000017", 89.9, 3.0}, {int(7), "7891234567895", 0.1, 3.0}};
    Elemento codigo = campo("codigo", 0, 40);
    codigo.titulo = "Código";
    Elemento barras = campo("barras", 50, 80);
    barras.titulo = "Barras";
    Elemento preco = campo("preco", 140, 60, "0.00", Qt::AlignRight);
    preco.titulo = "Preço";
    Elemento valor = campo({}, 210, 60, "0.00", Qt::AlignRight);
    valor.titulo = "Valor";
    valor.calculo = [](const Registro& l) { return QVariant(l.numero("preco") * l.numero("quantidade") / 3 * 1.0000000000000002); };
    Elemento quantidade = campo("quantidade", 280, 60, "0.000", Qt::AlignRight);
    quantidade.titulo = "Qtd";
    r.detalhe.elementos = {codigo, barras, preco, valor, quantidade};
    salvarXlsx(r, arquivo);
    // The number as a spreadsheet reads it back: the written text can carry
    // a 17th digit ("89.90000000000001") that reads as the same double.
    QStringList lido;
    static const QRegularExpression numero(QStringLiteral("=n:([^@ ]+)@"));
    for (QString linha : lerPlanilha(arquivo).mid(1, 3)) {
        for (auto m = numero.match(linha); m.hasMatch(); m = numero.match(linha, m.capturedStart() + 3))
            linha.replace(m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toDouble(), 'g', 17));
        lido << linha;
    }
    const QStringList esperado = {
        "2: A=s:Código B=s:Barras C=s:Preço D=s:Valor E=s:Qtd",
        "3: A=n:42@0 B=s:0789000000017 C=n:89.900000000000006@0.00 D=n:89.900000000000006@0.00 E=n:3@0.000",
        "4: A=n:7@0 B=s:7891234567895 C=n:0.10000000000000001@0.00 D=n:0.10000000000000001@0.00 E=n:3@0.000",
    };
    EXPECT_EQ(lido, esperado);
    EXPECT_NE(89.9 * 1.0000000000000002, 89.9);  // the product the Valor column had to round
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

// Each line of a summary on its own row, each figure under the column it is
// printed over: totals drawn wider than their column (right-aligned, reaching
// left) stay under it; labels keep their alignment.
TEST(Planilha, CadaLinhaDoResumoNumaLinhaECadaTotalSobSuaColuna) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("resumo.xlsx");
    Relatorio r;
    r.colunas = {"nome", "a", "b"};
    r.linhas = {{"x", 1.0, 10.0}, {"y", 2.0, 20.0}};
    auto coluna = [](Elemento e, const char* titulo) {
        e.titulo = titulo;
        return e;
    };
    r.detalhe.elementos = {coluna(campo("nome", 0, 100), "Nome"), coluna(campo("a", 110, 40, "0.00", Qt::AlignRight), "A"),
                           coluna(campo("b", 152, 40, "0.00", Qt::AlignRight), "B")};
    r.resumo.altura = 30;
    r.resumo.elementos = {traco(0, 200),
                          em(rotulo("Total ->", 0, 105, Qt::AlignRight), 2),
                          em(soma("a", Escopo::Relatorio, 90, 60, "0.00"), 2),
                          em(soma("b", Escopo::Relatorio, 132, 60, "0.00"), 2),
                          em(rotulo("Só de B ->", 0, 150, Qt::AlignRight), 16),
                          em(soma("b", Escopo::Relatorio, 132, 60, "0.00"), 16)};
    r.tituloDocumento = "Resumo";
    r.identificacao = {{"Empresa", "ACME"}, {"Período", "01/03/2026 à 02/03/2026"}};
    salvarXlsx(r, arquivo);
    const QStringList esperado = {
        "1: A=s:Resumo",
        "2: A=s:Empresa B=s:ACME",
        "3: A=s:Período B=s:01/03/2026 à 02/03/2026",
        "4: A=s:Nome B=s:A C=s:B",
        "5: A=s:x B=n:1@0.00 C=n:10@0.00",
        "6: A=s:y B=n:2@0.00 C=n:20@0.00",
        "7: A=s:Total -> B=n:3@0.00 C=n:30@0.00",
        "8: B=s:Só de B -> C=n:30@0.00",
    };
    EXPECT_EQ(lerPlanilha(arquivo), esperado);
    EXPECT_EQ(tituloPlanilha(arquivo), "Resumo");
}

// A save that fails or is cancelled leaves the folder as it was: the file it
// would replace intact, no half file, no temporary one.
TEST(Planilha, FalhaOuCancelamentoNaoDeixaArquivoPelaMetade) {
    const struct {
        const char* nome;
        const char* arquivo;
        std::function<void(const Relatorio&, const QString&, const Acompanhamento&)> salvar;
    } casos[] = {
        {"planilha", "r.xlsx", [](const Relatorio& r, const QString& c, const Acompanhamento& a) { salvarXlsx(r, c, a); }},
        {"PDF", "r.pdf", [](const Relatorio& r, const QString& c, const Acompanhamento& a) { salvarPdf(r, c, a); }},
    };
    Relatorio r = base();
    r.grupo.reset();
    for (int i = 0; i < 6000; ++i) r.linhas.push_back({"Bebidas", QStringLiteral("Produto %1").arg(i), 1.0, i * 0.5});
    for (const auto& c : casos) {
        for (const Etapa ate : {Etapa::Montagem, Etapa::Paginas, Etapa::Linhas}) {
            SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(static_cast<int>(ate)));
            QTemporaryDir pasta;
            const QString arquivo = pasta.filePath(QLatin1String(c.arquivo));
            {
                QFile f(arquivo);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("antigo");
            }
            bool parou = false;
            auto acompanhar = [&](const Andamento& a) {
                parou = parou || a.etapa == ate;
                return !parou;
            };
            try {
                c.salvar(r, arquivo, acompanhar);
                EXPECT_FALSE(parou);  // this writer never reaches that step
            } catch (const Cancelado&) {
                EXPECT_TRUE(parou);
            }
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(parou, f.readAll() == "antigo");
            EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{c.arquivo});
        }
    }
}
