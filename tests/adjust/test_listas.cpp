// The product lists answered by the database (adjust/listasprodutos.h), over
// both ways the program reaches it: the embedded SQLite driver and the ODBC
// path that SQL Server is reached by.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>

#include "adjust/listasprodutos.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/semacento.h"
#include "support/bancoteste.h"

using namespace brelmok;
using adjust::ListasProdutos;
using adjust::NomeDaLista;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

QString dobrado(const QString& t) {
    QString r;
    for (const char32_t c : t.toUcs4()) {
        const char32_t d = db::dobrar(c);
        r += QString::fromUcs4(&d, 1);
    }
    return r;
}

class Listas : public ::testing::TestWithParam<teste::CaminhoBanco> {
protected:
    void SetUp() override {
        arquivo = teste::novoBancoDemo(pasta.caminho());
        // Fixtures are written through the embedded driver, as the suite's programs would.
        escrita.setStringConexao(teste::kCaminhosBanco[0].stringConexao(arquivo));
        escrita.abrir();
        conexao.setStringConexao(GetParam().stringConexao(arquivo));
        conexao.abrir();
        listas = std::make_unique<ListasProdutos>(conexao);
    }
    void executar(const QString& sql) {
        db::Consulta q(escrita);
        q.setSql(sql);
        (void)q.executar();
    }
    // A product the lookup list holds: a promotion row, the tax rate and group of product 1.
    void produto(int cd, const QString& nome, const QString& barras, const char* ativo = "S") {
        executar(S("insert into Produto (cdProduto, nmProduto, cdFabricante, dsAtivo, dstipo_item, dsCodTributacao, cdGrupo) "
                   "select %1, '%2', '%3', '%4', '00', dsCodTributacao, cdGrupo from Produto where cdProduto = 1")
                     .arg(cd)
                     .arg(QString(nome).replace(S("'"), S("''")), QString(barras).replace(S("'"), S("''")), S(ativo)));
        executar(S("insert into ItePromocao (cdProduto, dsPromocao) values (%1, 'N')").arg(cd));
    }
    bool nativo() const { return QString::fromLatin1(GetParam().nome) == S("SQLite"); }

    teste::PastaTemporaria pasta;
    QString arquivo;
    db::Conexao escrita, conexao;
    std::unique_ptr<ListasProdutos> listas;
};

// What the lookup list holds, asked by code, barcode and name: the product
// with a promotion row, a tax rate and a group; active only when asked. A
// text with wildcards or quotes finds only itself.
TEST_P(Listas, ProcuraPelasChavesComAsCondicoesDaLista) {
    produto(901, S("SACO 100% ALGODAO"), S("12_4"));
    produto(902, S("SACO 1000 ALGODAO"), S("1234"));
    produto(903, S("O'REILLY CAFE"), S("78'9"));
    produto(904, S("INATIVO NOVO"), S("555"), "N");
    executar(S("insert into Produto (cdProduto, nmProduto, cdFabricante, dsAtivo) values (905, 'SEM PROMOCAO', '556', 'S')"));
    const struct {
        const char* nome;
        bool somenteAtivos;
        std::function<std::optional<adjust::ProdutoDaLista>(ListasProdutos&)> procurar;
        qint64 esperado;  // -1: none
    } casos[] = {
        {"code", true, [](ListasProdutos& l) { return l.procurarCodigo(S("1")); }, 1},
        {"code with leading zeros", true, [](ListasProdutos& l) { return l.procurarCodigo(S("0001")); }, 1},
        {"code with a decimal comma", true, [](ListasProdutos& l) { return l.procurarCodigo(S("1,0")); }, 1},
        {"code with letters", true, [](ListasProdutos& l) { return l.procurarCodigo(S("1a")); }, -1},
        {"code with a wildcard", true, [](ListasProdutos& l) { return l.procurarCodigo(S("1%")); }, -1},
        {"code beyond an int", true, [](ListasProdutos& l) { return l.procurarCodigo(S("99999999999")); }, -1},
        {"inactive, active only", true, [](ListasProdutos& l) { return l.procurarCodigo(qint64(904)); }, -1},
        {"inactive, every product", false, [](ListasProdutos& l) { return l.procurarCodigo(qint64(904)); }, 904},
        {"no promotion row", false, [](ListasProdutos& l) { return l.procurarCodigo(qint64(905)); }, -1},
        {"barcode with '_' finds itself", true, [](ListasProdutos& l) { return l.procurarBarras(S("12_4")); }, 901},
        {"barcode '1234' is not '12_4'", true, [](ListasProdutos& l) { return l.procurarBarras(S("1234")); }, 902},
        {"barcode with a quote", true, [](ListasProdutos& l) { return l.procurarBarras(S("78'9")); }, 903},
        {"barcode as a pattern", true, [](ListasProdutos& l) { return l.procurarBarras(S("12%")); }, -1},
        {"empty barcode", true, [](ListasProdutos& l) { return l.procurarBarras({}); }, -1},
        {"name with '%'", true, [](ListasProdutos& l) { return l.procurarNome(S("SACO 100% ALGODAO")); }, 901},
        {"name with a quote", true, [](ListasProdutos& l) { return l.procurarNome(S("O'REILLY CAFE")); }, 903},
        {"name as a pattern", true, [](ListasProdutos& l) { return l.procurarNome(S("SACO%")); }, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        listas->montar(c.somenteAtivos);
        const auto p = c.procurar(*listas);
        EXPECT_EQ(p ? p->cdProduto : -1, c.esperado);
    }
    listas->montar(true);
    const auto p = listas->procurarCodigo(qint64(901));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nmProduto, S("SACO 100% ALGODAO"));
    EXPECT_EQ(p->cdFabricante, S("12_4"));
    EXPECT_EQ(listas->nomeNaDescricao(904), QString());  // active only
    listas->montar(false);
    EXPECT_EQ(listas->nomeNaDescricao(904), S("INATIVO NOVO"));
    EXPECT_EQ(listas->nomeNaDescricao(905), S("SEM PROMOCAO"));  // the description list holds every product
}

// A name list read a page at a time gives, page after page, exactly the list
// read at once: in order, nothing twice, nothing left out, the prefix's names
// only (case ignored; accents too where the embedded driver folds them), and
// "<<Todos>>" last in the report list.
TEST_P(Listas, PaginasDeNomesFormamALista) {
    const QStringList nomes = {S("ACUCAR REFINADO"), S("Açúcar cristal"), S("acucar mascavo"), S("AÇÚCAR UNIÃO"),
                               S("ACUCAR REFINADO"), S("ACU 100% PURO"), S("ACU_BARRA"), S("ACETONA")};
    int cd = 950;
    for (const QString& n : nomes) {
        produto(cd, n, QString::number(cd + 1000));
        ++cd;
    }
    listas->montar(true);
    const struct {
        ListasProdutos::Lista lista;
        const char* prefixo;
        int minimo;  // names the prefix finds at least
    } casos[] = {
        {ListasProdutos::Lista::Descricao, "", 70},
        {ListasProdutos::Lista::Descricao, "acu", 5},
        {ListasProdutos::Lista::Descricao, "ACU 100%", 1},
        {ListasProdutos::Lista::Descricao, "ACU_", 1},
        {ListasProdutos::Lista::Relatorio, "", 70},
        {ListasProdutos::Lista::Relatorio, "açú", 1},
        {ListasProdutos::Lista::Relatorio, "<<", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.prefixo) + (c.lista == ListasProdutos::Lista::Relatorio ? " (report)" : ""));
        const QString prefixo = S(c.prefixo);
        const std::vector<NomeDaLista> inteira = listas->nomes(c.lista, prefixo, std::nullopt, 100000);
        std::vector<NomeDaLista> paginas;
        std::optional<NomeDaLista> ultima;
        for (int volta = 0; volta < 1000; ++volta) {
            const std::vector<NomeDaLista> p = listas->nomes(c.lista, prefixo, ultima, 3);
            paginas.insert(paginas.end(), p.begin(), p.end());
            if (p.size() < 3) break;
            ultima = p.back();
        }
        ASSERT_EQ(paginas.size(), inteira.size());
        for (size_t i = 0; i < inteira.size(); ++i) {
            EXPECT_EQ(paginas[i].chave, inteira[i].chave) << i;
            EXPECT_EQ(paginas[i].nome, inteira[i].nome) << i;
        }
        EXPECT_GE(int(inteira.size()), c.minimo);
        const bool nenhumRepetido = std::adjacent_find(inteira.begin(), inteira.end(), [](const auto& a, const auto& b) {
                                        return a.chave == b.chave;
                                    }) == inteira.end();
        EXPECT_TRUE(nenhumRepetido);
        for (const NomeDaLista& n : inteira) {
            if (n.chave == -1) continue;
            const bool comeca = nativo() ? dobrado(n.nome).startsWith(dobrado(prefixo)) : n.nome.startsWith(prefixo, Qt::CaseInsensitive);
            EXPECT_TRUE(comeca) << n.nome.toStdString();
        }
        if (c.lista == ListasProdutos::Lista::Relatorio && (prefixo.isEmpty() || prefixo == S("<<"))) {
            EXPECT_EQ(inteira.back().chave, -1);
            EXPECT_EQ(inteira.back().nome, S("<<Todos>>"));
        }
    }
    // Folding accents is the embedded driver's: there "acu" finds the five
    // sugars however they are written.
    if (nativo()) {
        QStringList achados;
        for (const NomeDaLista& n : listas->nomes(ListasProdutos::Lista::Descricao, S("acu"), std::nullopt, 100))
            achados << n.nome;
        for (const QString& n : {S("Açúcar cristal"), S("AÇÚCAR UNIÃO"), S("acucar mascavo")})
            EXPECT_TRUE(achados.contains(n)) << n.toStdString() << "\n" << achados.join('\n').toStdString();
        EXPECT_FALSE(achados.contains(S("ACETONA")));
    }
}

// The database gone: each question fails with the database's error, for the
// screen to show; nothing is answered from an old copy.
TEST_P(Listas, BancoFechadoFalhaEmCadaPergunta) {
    listas->montar(true);
    ASSERT_TRUE(listas->procurarCodigo(qint64(1)));
    conexao.fechar();
    EXPECT_THROW(listas->procurarCodigo(qint64(1)), db::ErroBanco);
    EXPECT_THROW(listas->procurarBarras(S("7890")), db::ErroBanco);
    EXPECT_THROW(listas->nomes(ListasProdutos::Lista::Descricao, S("a"), std::nullopt, 10), db::ErroBanco);
    conexao.abrir();
    EXPECT_TRUE(listas->procurarCodigo(qint64(1)));
}

INSTANTIATE_TEST_SUITE_P(Caminhos, Listas, ::testing::ValuesIn(teste::kCaminhosBanco),
                         [](const ::testing::TestParamInfo<teste::CaminhoBanco>& i) { return std::string(i.param.nome); });

}  // namespace
