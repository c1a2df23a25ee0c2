/*
 * Fills a development database with made-up shop data, handing each table's rows to a Gravador
 * through Lote, which opens a table, checks the width of each row and closes it. gerarDados picks
 * one of two sets: the small demo, built from hand-written rows that cover special cases, or a
 * large one drawn from a seeded generator; both start with the same lookup tables, users and
 * settings. One table is open at a time, so rows for later tables are held in vectors meanwhile.
 * In the demo the adjustments change the products in memory, so Produto is written after them. In
 * the large set the order of the draws is part of the result.
 */
#include "dados.h"

#include <QHash>
#include <QMap>
#include <cmath>
#include <cstdlib>

namespace brelmok::devdb {

namespace {

// Small constructors, so that row literals stay readable and unambiguous.
ValorDado I(qint64 v) { return v; }
ValorDado R(double v) { return v; }
ValorDado T(const QString& v) { return v; }
ValorDado T(const char* v) { return QString::fromUtf8(v); }
// Keeps just the offset in days from today, so the rows stay current whenever the data is
// generated: D(-3) is three days ago, D(0) today and D(4) four days ahead.
ValorDado D(int dias) { return DiaRelativo{dias}; }
const ValorDado N = Nulo{};
// Separates a null QString, stored as NULL, from an empty but non-null one, stored as empty text.
// The barcode and path columns depend on this, so testing isEmpty() here would merge the two
// cases.
ValorDado TouN(const QString& v) { return v.isNull() ? N : T(v); }
// Zero is how the product tables say "no supplier" or "no manufacturer"; it becomes NULL here, as
// does a negative number.
ValorDado IouN(int v) { return v > 0 ? I(v) : N; }

// Scales, rounds half away from zero and scales back. A cost of 24.90 * 0.68 = 16.932 becomes
// 1693.2, then 1693, then 16.93.
double arred(double v, int casas) {
    const double f = std::pow(10.0, casas);
    return std::round(v * f) / f;
}

// One table's rows, in the order the generator produces them.
class Lote {
public:
    // Announces the table and its columns at once, so a second Lote may be built only after fim()
    // on the first. There is no destructor to close the table: each user calls fim() itself.
    Lote(Gravador& g, const QString& tabela, const QStringList& colunas) : g_(g), n_(int(colunas.size())) {
        g_.comecar(tabela, colunas);
    }
    // Only the number of values is checked. Their order must follow the column list given to the
    // constructor, and two swapped values pass unnoticed.
    void operator()(const std::vector<ValorDado>& v) {
        if (int(v.size()) != n_) std::abort();  // a row literal out of step with its columns
        g_.linha(v);
    }
    void fim() { g_.terminar(); }

private:
    // Not owned; the Gravador must outlive the batch.
    Gravador& g_;
    int n_;
};

// Appends the check digit to twelve ASCII digits, weighting them 1, 3, 1, 3... from the left. For
// "789020100001" the sum is 46, so the digit is 10 - 6 = 4 and the code 7890201000014. The outer %
// 10 turns 10 into 0 when the sum is a multiple of ten.
QString ean13(const QString& doze) {
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (doze.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    return doze + QString::number((10 - soma % 10) % 10);
}

// Store-made barcode of a weighed product: "2", the product part (six
// digits), a zero price part and the check digit. The search dialog looks
// such codes up by their first seven characters.
QString barrasBalanca(int cdProduto) {
    // Product 21 gives the body "200002100000", whose weighted sum is 9, and so the barcode
    // 2000021000001. The padding sets a minimum width only, so the twelve-digit body holds for
    // codes up to 999999.
    return ean13(QStringLiteral("2%1").arg(cdProduto, 6, 10, QLatin1Char('0')) + QStringLiteral("00000"));
}

// ---------------------------------------------------------------------------
// Tables shared by the demo and the large data set.

struct Grupo {
    int cd;
    const char* nome;
    double comissao;
};
// The codes are what products and families name as their group. Demo product 71 uses 99, which has
// to stay absent from this list.
const Grupo grupos[] = {
    {1, "MERCEARIA", 2.0}, {2, "BEBIDAS", 2.5},         {3, "LATICÍNIOS", 2.0}, {4, "AÇOUGUE", 1.5}, {5, "HORTIFRUTI", 1.0},
    {6, "LIMPEZA", 3.0},   {7, "HIGIENE PESSOAL", 3.0}, {8, "PADARIA", 1.5},    {9, "FRIOS", 2.0},   {10, "UTILIDADES", 4.0},
    {11, "SERVIÇOS", 0.0}, {12, "IMPORTADOS", 5.0},  // no product: an empty group in the lists
};

struct SubGrupo {
    int cd;
    const char* nome;
};
// Demo product 73 points at subgroup 99, so that code must not be added here.
const SubGrupo subgrupos[] = {
    {1, "GRÃOS E CEREAIS"},     {2, "MASSAS"},       {3, "ÓLEOS E AZEITES"},    {4, "REFRIGERANTES"}, {5, "SUCOS"},
    {6, "LEITES E DERIVADOS"},  {7, "QUEIJOS"},      {8, "CARNES BOVINAS"},     {9, "AVES"},          {10, "FRUTAS"},
    {11, "VERDURAS E LEGUMES"}, {12, "DETERGENTES"}, {13, "CUIDADOS PESSOAIS"}, {14, "PÃES E BOLOS"}, {15, "EMBUTIDOS"},
    {16, "DIVERSOS"},           {17, "ÁGUAS"},       {18, "CAFÉS E CHÁS"},      {19, "CERVEJAS"},
};

struct Unidade {
    const char* cd;
    bool fracionado;
};
// The flags have to agree with fracionada(), which decides the same thing from the unit code
// without reading this table. "DZ" is left out because demo product 72 needs a unit with no row.
const Unidade unidades[] = {{"UN", false}, {"KG", true}, {"MT", true}, {"CX", false}, {"LT", true}, {"PC", false}};

struct Aliquota {
    const char* cd;
    double valor;
    const char* flag;
    // Percentage taken off the rate; reduzida holds the outcome as a literal and nothing computes
    // it. For R18, 18 less 33.33% is about 12. Change the two together.
    double reducao;
    double reduzida;
};
// "C" marks the ICMS rates the main window lists; the others are
// substitution (F), exempt (I), not taxed (N) and the services tax (S).
const Aliquota aliquotas[] = {
    {"T07", 7.0, "C", 0, 7.0},       {"T12", 12.0, "C", 0, 12.0}, {"T18", 18.0, "C", 0, 18.0}, {"T25", 25.0, "C", 0, 25.0},
    {"R18", 18.0, "C", 33.33, 12.0}, {"F", 0, "F", 0, 0},         {"I", 0, "I", 0, 0},         {"N", 0, "N", 0, 0},
    {"S05", 5.0, "S", 0, 5.0},
};

struct Pessoa {
    int cd;
    const char* nome;
    // Stored as it stands and not used to choose the Fornecedor rows; the flag below does that.
    // Person 106 has "F" here and still gets no such row.
    const char* ser;
    bool fornecedor;
};
// Codes 1 to 5 belong to the logins in gerarUsuarios, 101 to 106 are used as product suppliers and
// 201 to 208 as manufacturers. Renumbering a person means changing those tables too.
const Pessoa pessoas[] = {
    {1, "ADMINISTRADOR DO SISTEMA", "U", false},
    {2, "MARIA DE LOURDES SANTOS", "U", false},
    {3, "JOÃO BATISTA OLIVEIRA", "U", false},
    {4, "PEDRO HENRIQUE COSTA", "U", false},
    {5, "ANA PAULA FERREIRA", "U", false},
    {101, "DISTRIBUIDORA NORDESTE LTDA", "F", true},
    {102, "ATACADÃO SERGIPE LTDA", "F", true},
    {103, "FRIGORÍFICO BOI BOM LTDA", "F", true},
    {104, "HORTA VIVA PRODUTOS AGRÍCOLAS", "F", true},
    {105, "PANIFICADORA TRIGO DE OURO", "F", true},
    {106, "COMERCIAL SANTA LUZIA", "F", false},  // a supplier without its Fornecedor row
    {201, "INDÚSTRIA ALIMENTÍCIA BOA MESA", "F", true},
    {202, "ALIMENTOS VALE VERDE S/A", "F", true},
    {203, "BEBIDAS SERRA AZUL LTDA", "F", true},
    {204, "QUÍMICA LIMPA TUDO LTDA", "F", true},
    {205, "COSMÉTICOS BEM ESTAR LTDA", "F", true},
    {206, "MASSAS NONNA LTDA", "F", true},
    {207, "USINA DOCE LAR S/A", "F", true},
    {208, "OLIVAL IMPORTADORA LTDA", "F", true},
    {301, "CONSUMIDOR FINAL", "C", false},
};

// Writes the lookup tables that both data sets share. Each batch is closed before the next is
// opened.
void gerarCadastros(Gravador& g) {
    Lote lg(g, QStringLiteral("Grupo"), {"cdGrupo", "nmGrupo", "vlComissao"});
    for (const auto& x : grupos) lg({I(x.cd), T(x.nome), R(x.comissao)});
    lg.fim();

    Lote ls(g, QStringLiteral("SubGrupo"), {"cdSubGrupo", "nmSubGrupo"});
    for (const auto& x : subgrupos) ls({I(x.cd), T(x.nome)});
    ls.fim();

    Lote lu(g, QStringLiteral("UNIDADE"), {"dsUnidade", "fracionado"});
    for (const auto& x : unidades) lu({T(x.cd), I(x.fracionado ? 1 : 0)});
    lu.fim();

    Lote la(g, QStringLiteral("Aliquotas"), {"dsCodTributacao", "vlValor", "dsFlag", "nrReducao", "vlAliquotaReduzida"});
    for (const auto& x : aliquotas) la({T(x.cd), R(x.valor), T(x.flag), R(x.reducao), R(x.reduzida)});
    la.fim();

    Lote lp(g, QStringLiteral("Pessoa"), {"cdPessoa", "nmPessoa", "ser"});
    for (const auto& x : pessoas) lp({I(x.cd), T(x.nome), T(x.ser)});
    lp.fim();

    // A second pass over the same people, writing only those flagged as suppliers. The
    // manufacturers 201 to 208 are flagged as well, so they get rows here too.
    Lote lf(g, QStringLiteral("Fornecedor"), {"cdPessoa"});
    for (const auto& x : pessoas)
        if (x.fornecedor) lf({I(x.cd)});
    lf.fim();
}

// Users. Every one has the password "1234" (see the tool's README).
void gerarUsuarios(Gravador& g) {
    // The same encoded text goes into Senha and into the Permissao rows, which carry a copy of the
    // password beside the user name. A permission row with a different copy counts for nothing,
    // which is the case ANA stands for.
    const QString senha = codificarSenhaDemo(QStringLiteral("1234"));
    Lote ls(g, QStringLiteral("Senha"), {"dsNome", "dsSenha", "cdPessoa"});
    // cdPessoa is written as text in this table, although Pessoa receives the same code as a
    // number.
    ls({T("ADM"), T(senha), T("1")});
    ls({T("MARIA"), T(senha), T("2")});
    ls({T("JOAO"), T(senha), T("3")});
    ls({T("PEDRO"), T(senha), T("4")});
    ls({T("ANA"), T(senha), T("5")});
    ls.fim();

    Lote lp(g, QStringLiteral("Permissao"),
            {"dsNome", "dsSenha", "nrTag", "dsIncluir", "dsAlterar", "dsExcluir", "dsVisualizar", "dsImprimir", "dsBaixa",
             "dsSemAcesso"});
    const ValorDado X = T("X");
    // One row per option, with the first six rights granted and the last column, dsSemAcesso, left
    // NULL.
    for (int tag : {15, 25, 611, 612, 613, 620, 621}) lp({T("ADM"), T(senha), I(tag), X, X, X, X, X, X, N});
    // MARIA: admitted (611 include) without the change right, so she cannot
    // approve an adjustment; holds option 25, so her first login adds 621.
    lp({T("MARIA"), T(senha), I(611), X, N, N, X, X, N, N});
    // Only the fourth right, dsVisualizar, is set for option 25.
    lp({T("MARIA"), T(senha), I(25), N, N, N, X, N, N, N});
    // JOAO: has option 611 but not its include right, so he is refused; he
    // holds its change right, so he may approve another's adjustment.
    lp({T("JOAO"), T(senha), I(611), N, X, N, X, X, N, N});
    // For option 15 he holds the first five rights, without dsBaixa.
    lp({T("JOAO"), T(senha), I(15), X, X, X, X, X, N, N});
    // ANA: her rows carry an old password ("senha"): they give her no rights.
    const QString antiga = codificarSenhaDemo(QStringLiteral("senha"));
    lp({T("ANA"), T(antiga), I(611), X, X, X, X, X, X, N});
    lp({T("ANA"), T(antiga), I(25), X, X, X, X, X, X, N});
    // PEDRO: no rows at all.
    lp.fim();
}

// ultimoAjuste seeds the counter in Sequencial. Both callers pass 41, the highest number
// gerarAjustesDemo uses; an adjustment added there with a higher number needs this value raised
// with it.
void gerarConfiguracao(Gravador& g, int ultimoAjuste) {
    Lote lc(g, QStringLiteral("Configuracao"),
            {"campo_19", "casasQtd", "casasPreco", "dsBloqEstqNegativo", "nmEmpresa", "dsMenPromocional", "dsPrazoOrcamento",
             "dsEndereco", "dsCgc", "dsInscricao", "dsCidade"});
    // The second and third values are the decimal places, 3 for quantities and 2 for prices. The
    // generators round with arred() to the same places.
    lc({T(""), I(3), I(2), T("N"), T("Mercado Modelo Ltda"), T("Ofertas válidas enquanto durarem os estoques"), T("5 dias"),
        T("Rua da Frente, 120 - Centro"), T("12.345.678/0001-95"), T("27.123.456-7"), T("Aracaju - SE")});
    lc.fim();

    Lote ls(g, QStringLiteral("Sequencial"), {"nrPedidos"});
    ls({I(ultimoAjuste)});
    ls.fim();

    // Another program of the suite already distributes itself; Brelmok (6) has no row yet.
    Lote lv(g, QStringLiteral("ProgramasVostrel"), {"cdSistema", "nrVersao", "dsBinary", "Flag"});
    // The length 8 is needed because the bytes contain a zero, at which a plain C string would end
    // after three. The literal is split in two because "de" are hexadecimal digits and would
    // otherwise be read as part of the \x00 escape.
    lv({I(3), T("1.4.0.12"),
        ValorDado(QByteArray("MZ\x90\x00"
                             "demo",
                             8)),
        I(1)});
    lv.fim();
}

// gravarProduto writes its values in exactly this order. Some names mislead: cdFabricante holds
// the barcode, cdPessoa the supplier and cdPessoa_1 the manufacturer, while nrQtdContab and
// nrQtdReal take the fields estoque and pedido.
const QStringList colunasProduto = {"cdProduto",       "nmProduto",    "dstipo_item", "dsAtivo",      "nrQtdContab",
                                    "nrQtdReal",       "vlCompra",     "vlPreco",     "vlAtacado",    "dsUnidade",
                                    "dsCodTributacao", "dsReferencia", "CDCODIGODIC", "cdFabricante", "dsEmbalagem",
                                    "dsPrateleira",    "cdGrupo",      "cdSubGrupo",  "cdPessoa",     "cdPessoa_1",
                                    "dsEspecificacao", "dsCaminho",    "nrPeso"};

// Order shared with the rows in gravarPromocao.
const QStringList colunasPromocao = {"cdProduto", "dsPromocao", "dtInicio", "dtFim", "vlPreco", "vlAtacado"};

// ---------------------------------------------------------------------------
// Demo data.

// Barcode kinds: 'E' EAN-13 "789…", 'B' store-made "2…", 'P' the seven-digit
// product part of the store's scale labels ("2" + six-digit code), 'N' NULL,
// 'V' empty text.
// Promotion: 'S' in force; 'F' flagged but ended yesterday (the login's refresh
// switches it off); 'L' period covering today but not yet flagged (the
// refresh switches it on); 'A' starts tomorrow; 'N' none; '-' no ItePromocao row.
struct ProdutoDemo {
    // Also drives the derived values: montarProdutosDemo uses the remainder of this code to decide
    // which products lack a reference, an internal code or a shelf, so renumbering a product
    // changes those as well.
    int cd;
    const char* nome;
    const char* un;
    int grupo, sub;
    double preco, estoque;
    // Item type code, kept as text because the leading zero is part of it.
    const char* tipo;
    const char* aliq;
    // Supplier and manufacturer, as codes from pessoas; 0 means none and ends up as NULL.
    int forn, fab;
    char barras, ativo, promo;
};

// clang-format off
const ProdutoDemo produtosDemo[] = {
    {1, "ARROZ BRANCO TIPO 1 BOA MESA 5KG", "UN", 1, 1, 24.90, 120, "00", "T07", 101, 201, 'E', 'S', 'S'},
    {2, "ARROZ INTEGRAL BOA MESA 1KG", "UN", 1, 1, 7.49, 45, "00", "T07", 101, 201, 'E', 'S', 'N'},
    {3, "FEIJÃO CARIOCA BOA MESA 1KG", "UN", 1, 1, 8.99, 80, "00", "T07", 101, 201, 'E', 'S', 'F'},
    {4, "FEIJÃO PRETO BOA MESA 1KG", "UN", 1, 1, 9.49, 0, "00", "T07", 101, 201, 'E', 'S', 'N'},
    {5, "MACARRÃO ESPAGUETE NONNA 500G", "UN", 1, 2, 4.29, 60, "00", "T07", 102, 206, 'E', 'S', 'N'},
    {6, "MACARRÃO PARAFUSO NONNA 500G", "UN", 1, 2, 4.29, -3, "00", "T07", 102, 206, 'E', 'S', 'L'},
    {7, "ÓLEO DE SOJA VALE VERDE 900ML", "UN", 1, 3, 6.99, 200, "00", "T12", 102, 202, 'E', 'S', 'S'},
    {8, "AZEITE EXTRA VIRGEM OLIVAL 500ML", "UN", 1, 3, 32.90, 15, "00", "T18", 102, 208, 'E', 'S', 'A'},
    {9, "AÇÚCAR CRISTAL DOCE LAR 1KG", "UN", 1, 16, 4.79, 150, "00", "T07", 101, 207, 'E', 'S', 'N'},
    {10, "CAFÉ TORRADO E MOÍDO SERRA AZUL 250G", "UN", 1, 18, 12.90, 70, "00", "T07", 101, 203, 'E', 'S', 'S'},
    {11, "FARINHA DE MANDIOCA BOA MESA 1KG", "UN", 1, 16, 5.49, 40, "00", "T07", 101, 201, 'E', 'S', 'N'},
    {12, "SAL REFINADO DOCE LAR 1KG", "UN", 1, 16, 2.19, 90, "00", "T07", 101, 207, 'E', 'S', 'N'},
    {13, "REFRIGERANTE COLA SERRA AZUL 2L", "UN", 2, 4, 8.49, 96, "00", "T25", 102, 203, 'E', 'S', 'N'},
    {14, "REFRIGERANTE GUARANÁ SERRA AZUL 2L", "UN", 2, 4, 7.99, 84, "00", "T25", 102, 203, 'E', 'S', 'S'},
    {15, "SUCO DE LARANJA INTEGRAL 1L", "UN", 2, 5, 9.90, 24, "00", "T18", 102, 202, 'E', 'S', 'N'},
    {16, "ÁGUA MINERAL SEM GÁS 500ML", "UN", 2, 17, 1.99, 300, "00", "T18", 102, 203, 'E', 'S', 'N'},
    {17, "ÁGUA MINERAL SEM GÁS 500ML FARDO 12", "CX", 2, 17, 19.90, 25, "00", "T18", 102, 203, 'E', 'S', 'N'},
    {18, "CERVEJA PILSEN LATA 350ML", "UN", 2, 19, 3.49, 240, "00", "T25", 102, 203, 'E', 'S', 'N'},
    {19, "LEITE INTEGRAL UHT VALE VERDE 1L", "UN", 3, 6, 5.29, 180, "00", "T07", 101, 202, 'E', 'S', 'N'},
    {20, "LEITE DESNATADO UHT VALE VERDE 1L", "UN", 3, 6, 5.49, 60, "00", "T07", 101, 202, 'E', 'S', 'N'},
    {21, "QUEIJO MUSSARELA FATIADO KG", "KG", 3, 7, 49.90, 12.35, "00", "T12", 101, 202, 'B', 'S', 'S'},
    {22, "QUEIJO COALHO KG", "KG", 3, 7, 54.90, 8.2, "00", "T12", 101, 202, 'B', 'S', 'N'},
    {23, "IOGURTE NATURAL VALE VERDE 170G", "UN", 3, 6, 3.19, 48, "00", "T12", 101, 202, 'E', 'S', 'N'},
    {24, "MANTEIGA COM SAL VALE VERDE 200G", "UN", 3, 6, 11.90, 30, "00", "T12", 101, 202, 'E', 'S', 'F'},
    {25, "CARNE MOÍDA PATINHO KG", "KG", 4, 8, 42.90, 25.5, "00", "F", 103, 0, 'B', 'S', 'N'},
    {26, "ALCATRA BOVINA KG", "KG", 4, 8, 59.90, 18.75, "00", "F", 103, 0, 'B', 'S', 'S'},
    {27, "PICANHA BOVINA KG", "KG", 4, 8, 89.90, 9.4, "00", "F", 103, 0, 'B', 'S', 'N'},
    {28, "FRANGO INTEIRO CONGELADO KG", "KG", 4, 9, 13.90, 60, "00", "F", 103, 0, 'B', 'S', 'N'},
    {29, "FILÉ DE PEITO DE FRANGO KG", "KG", 4, 9, 24.90, 0, "00", "F", 103, 0, 'B', 'S', 'N'},
    {30, "BANANA PRATA KG", "KG", 5, 10, 5.99, 40, "00", "I", 104, 0, 'P', 'S', 'N'},
    {31, "MAÇÃ GALA KG", "KG", 5, 10, 11.90, 22.3, "00", "I", 104, 0, 'B', 'S', 'S'},
    {32, "TOMATE KG", "KG", 5, 11, 7.49, 30, "00", "I", 104, 0, 'P', 'S', 'N'},
    {33, "ALFACE CRESPA", "UN", 5, 11, 2.99, 20, "00", "I", 104, 0, 'N', 'S', 'N'},
    {34, "BATATA INGLESA KG", "KG", 5, 11, 5.49, -1.5, "00", "I", 104, 0, 'B', 'S', 'N'},
    {35, "DETERGENTE NEUTRO LIMPA TUDO 500ML", "UN", 6, 12, 2.49, 140, "00", "T18", 102, 204, 'E', 'S', 'S'},
    {36, "SABÃO EM PÓ LIMPA TUDO 1KG", "UN", 6, 12, 14.90, 36, "00", "T18", 102, 204, 'E', 'S', 'N'},
    {37, "ÁGUA SANITÁRIA LIMPA TUDO 1L", "UN", 6, 12, 3.99, 50, "00", "T18", 102, 204, 'E', 'S', 'N'},
    {38, "DESINFETANTE LAVANDA LIMPA TUDO 2L", "UN", 6, 12, 9.90, 28, "00", "T18", 102, 204, 'E', 'S', 'N'},
    {39, "ESPONJA DUPLA FACE PACOTE 3", "UN", 6, 16, 4.49, 75, "00", "T18", 102, 0, 'E', 'S', 'N'},
    {40, "SABONETE ERVA DOCE BEM ESTAR 90G", "UN", 7, 13, 2.29, 200, "00", "T18", 102, 205, 'E', 'S', 'S'},
    {41, "CREME DENTAL MENTA BEM ESTAR 90G", "UN", 7, 13, 4.99, 66, "00", "T18", 102, 205, 'E', 'S', 'N'},
    {42, "SHAMPOO BEM ESTAR 350ML", "UN", 7, 13, 15.90, 14, "00", "T18", 102, 205, 'E', 'S', 'N'},
    {43, "PAPEL HIGIÊNICO FOLHA DUPLA 12 ROLOS", "UN", 7, 16, 21.90, 40, "00", "T18", 102, 0, 'E', 'S', 'N'},
    {44, "PÃO FRANCÊS KG", "KG", 8, 14, 16.90, 8.5, "04", "T07", 105, 0, 'P', 'S', 'N'},
    {45, "PÃO DE FORMA TRADICIONAL 500G", "UN", 8, 14, 8.49, 20, "00", "T07", 105, 0, 'P', 'S', 'N'},
    {46, "BOLO DE CHOCOLATE CASEIRO", "UN", 8, 14, 18.00, 5, "04", "T07", 105, 0, 'N', 'S', 'N'},
    {47, "PRESUNTO COZIDO FATIADO KG", "KG", 9, 15, 36.90, 6.4, "00", "T12", 101, 0, 'P', 'S', 'N'},
    {48, "MORTADELA BOLOGNA KG", "KG", 9, 15, 19.90, 10, "00", "T12", 101, 0, 'B', 'S', 'S'},
    {49, "SALSICHA HOT DOG KG", "KG", 9, 15, 14.90, 12, "00", "T12", 101, 0, 'B', 'S', 'N'},
    {50, "MANGUEIRA DE JARDIM 1/2 POL", "MT", 10, 16, 4.50, 150, "00", "T18", 106, 0, 'V', 'S', 'N'},
    {51, "CORDA DE NYLON 8MM", "MT", 10, 16, 2.90, 85.5, "00", "T18", 106, 0, 'E', 'S', 'N'},
    {52, "PILHA ALCALINA AA CARTELA 4", "UN", 10, 16, 16.90, 30, "00", "R18", 102, 0, 'E', 'S', 'N'},
    {53, "FÓSFORO PACOTE 10 CAIXAS", "PC", 10, 16, 4.99, 40, "00", "T18", 102, 0, 'E', 'S', 'N'},
    {54, "SACOLA RETORNÁVEL", "UN", 10, 16, 3.00, 100, "07", "T18", 102, 0, 'E', 'S', 'N'},
    {55, "BOBINA PLÁSTICA PICOTADA", "UN", 10, 16, 45.00, 12, "02", "T18", 102, 0, 'E', 'S', 'N'},
    {56, "SERVIÇO DE ENTREGA EM DOMICÍLIO", "UN", 11, 16, 10.00, 0, "09", "S05", 0, 0, 'N', 'S', 'N'},
    {57, "ETIQUETA ADESIVA PARA BALANÇA", "UN", 10, 16, 29.90, 8, "07", "T18", 102, 0, 'E', 'S', 'N'},
    {58, "BALANÇA COMERCIAL 15KG", "UN", 10, 16, 890.00, 1, "08", "T18", 102, 0, 'E', 'S', 'N'},
    {59, "MASSA DE PIZZA CASEIRA KG", "KG", 8, 14, 22.00, 3.5, "04", "T07", 105, 0, 'B', 'S', 'N'},
    {60, "FARINHA DE TRIGO ESPECIAL 25KG", "UN", 8, 16, 98.00, 10, "01", "T07", 105, 0, 'E', 'S', 'N'},
    {61, "RECHEIO DE FRANGO PREPARADO KG", "KG", 8, 14, 32.00, 2, "03", "T07", 105, 0, 'B', 'S', 'N'},
    {62, "SORO DE LEITE KG", "KG", 3, 6, 3.00, 4, "05", "I", 101, 202, 'B', 'S', 'N'},
    {63, "MASSA BASE PARA PÃO KG", "KG", 8, 14, 9.00, 6.25, "06", "T07", 105, 0, 'B', 'S', 'N'},
    {64, "GÁS DE COZINHA P13", "UN", 10, 16, 110.00, 6, "10", "F", 102, 0, 'N', 'S', 'N'},
    {65, "CHAVEIRO BRINDE MERCADO MODELO", "UN", 10, 16, 0.00, 50, "99", "N", 0, 0, 'V', 'S', 'N'},
    {66, "BISCOITO RECHEADO CHOCOLATE 140G", "UN", 1, 16, 2.99, 0, "00", "T07", 101, 201, 'E', 'N', 'N'},
    {67, "CHOCOLATE AO LEITE 90G", "UN", 1, 16, 5.49, 12, "00", "T07", 101, 201, 'E', 'N', 'S'},
    {68, "VINAGRE DE ÁLCOOL 750ML", "UN", 1, 16, 2.79, 30, "00", "T07", 101, 0, 'E', 'S', '-'},
    {69, "MILHO VERDE EM CONSERVA 200G", "UN", 1, 16, 3.49, 44, "00", "T07", 101, 201, 'E', 'S', '-'},
    {70, "ERVILHA EM CONSERVA 200G", "UN", 1, 16, 3.29, 38, "00", "XX", 101, 201, 'E', 'S', 'N'},   // tax rate missing
    {71, "EXTRATO DE TOMATE 340G", "UN", 99, 16, 4.19, 52, "00", "T07", 101, 201, 'E', 'S', 'N'},   // group missing
    {72, "OVOS BRANCOS GRANDES", "DZ", 5, 16, 9.90, 30, "00", "I", 104, 0, 'E', 'S', 'N'},          // unit missing
    {73, "CARVÃO VEGETAL 5KG", "UN", 10, 99, 19.90, 15, "00", "T18", 106, 0, 'E', 'S', 'N'},        // subgroup missing
};
// clang-format on

struct Produto {
    int cd;
    // In referencia, codigodic, barras, prateleira, especificacao and caminho, a null string means
    // NULL in the table and an empty one means empty text. A field left unassigned is therefore
    // written as NULL.
    QString nome, un, tipo, ativo, aliq, referencia, codigodic, barras, embalagem, prateleira, especificacao, caminho;
    // estoque and pedido are two separate quantities of the same product. Manual adjustments can
    // move either one or both, and both may be negative.
    double estoque, pedido, compra, preco, atacado, peso;
    int grupo, sub, forn, fab;
    // One of the promotion letters explained above ProdutoDemo; read by gravarPromocao and not
    // stored in Produto.
    char promo;
};

// "UN" and any unit not tested here, "LT" included, get the general text.
QString embalagemDe(const QString& un) {
    if (un == QLatin1String("KG")) return QStringLiteral("A GRANEL");
    if (un == QLatin1String("CX")) return QStringLiteral("FARDO 12");
    if (un == QLatin1String("MT")) return QStringLiteral("ROLO 50M");
    if (un == QLatin1String("DZ")) return QStringLiteral("BANDEJA 12");
    if (un == QLatin1String("PC")) return QStringLiteral("PACOTE");
    return QStringLiteral("UNIDADE");
}

// Units sold in fractions. Their products keep decimal quantities and start with pedido equal to
// estoque.
bool fracionada(const QString& un) { return un == QLatin1String("KG") || un == QLatin1String("MT") || un == QLatin1String("LT"); }

// Builds a shelf label from the group's letter, the subgroup and a bay from 01 to 08. Product 1,
// in group 1 and subgroup 1, gives "A01-02". The letters wrap after 26, so the missing group 99
// still yields one: 98 % 26 = 20, the letter U. The group must be at least 1.
QString prateleiraDe(int grupo, int sub, int cd) {
    return QStringLiteral("%1%2-%3")
        .arg(QChar(char16_t('A' + (grupo - 1) % 26)))
        .arg(sub % 100, 2, 10, QLatin1Char('0'))
        .arg(cd % 8 + 1, 2, 10, QLatin1Char('0'));
}

// Turns the literal table into full products, deriving the remaining columns by fixed arithmetic,
// with no random draws. The quantities are those from before the adjustments; gerarAjustesDemo
// moves them afterwards.
std::vector<Produto> montarProdutosDemo() {
    const QHash<int, QString> especificacoes = {
        {1, QStringLiteral("Arroz branco tipo 1, grãos longos e finos.\nEmbalagem de 5 kg.")},
        {8, QStringLiteral("Azeite de oliva extra virgem, acidez máxima de 0,5%. Produto importado.")},
        {27, QStringLiteral("Corte bovino nobre, embalado a vácuo.\nConservar refrigerado entre 0 °C e 4 °C.")},
        {42, QStringLiteral("Shampoo para todos os tipos de cabelo. Não testado em animais.")},
        {58, QStringLiteral("Balança eletrônica com capacidade de 15 kg e divisão de 5 g. Aprovada pelo Inmetro.")},
    };
    // Product 27 has an empty path on purpose of the data: it is stored as empty text, while
    // products missing from this map get NULL.
    const QHash<int, QString> caminhos = {
        {1, QStringLiteral("https://fotos.exemplo.invalid/produtos/arroz-boa-mesa-5kg.jpg")},
        {8, QStringLiteral("C:\\Tavo\\Fotos\\azeite-olival.jpg")},
        {27, QStringLiteral("")},
    };

    std::vector<Produto> v;
    for (const ProdutoDemo& d : produtosDemo) {
        Produto p;
        p.cd = d.cd;
        p.nome = QString::fromUtf8(d.nome);
        p.un = QString::fromUtf8(d.un);
        p.tipo = QString::fromUtf8(d.tipo);
        p.ativo = QString(QLatin1Char(d.ativo));
        p.aliq = QString::fromUtf8(d.aliq);
        p.grupo = d.grupo;
        p.sub = d.sub;
        p.forn = d.forn;
        p.fab = d.fab;
        p.promo = d.promo;
        p.preco = d.preco;
        p.estoque = d.estoque;
        // Makes the two quantities differ for products sold whole: product 1 has 120 and 119,
        // product 2 has 45 and 43. Codes that are multiples of four keep them equal.
        p.pedido = fracionada(p.un) ? d.estoque : d.estoque - d.cd % 4;
        p.compra = arred(d.preco * 0.68, 2);
        p.atacado = arred(d.preco * 0.93, 2);
        p.peso = p.un == QLatin1String("KG") ? 1.0 : 0.0;
        // Codes that are multiples of five stay without a reference and so get NULL. Product 1
        // becomes RF0037.
        if (d.cd % 5 != 0) p.referencia = QStringLiteral("RF%1").arg(d.cd * 37 % 10000, 4, 10, QLatin1Char('0'));
        // Multiples of three have no internal code.
        if (d.cd % 3 != 0) p.codigodic = QStringLiteral("INT-%1").arg(d.cd, 4, 10, QLatin1Char('0'));
        switch (d.barras) {
            case 'E':
                // Three, four and five digits make the twelve ean13() needs. The four are the
                // manufacturer, as 0201 for product 1, or, when there is none, 9000 plus the
                // supplier's last three digits: product 39, from supplier 102, has the body
                // 789910200039.
                p.barras = ean13(QStringLiteral("789%1%2")
                                     .arg(d.fab > 0 ? d.fab : 9000 + d.forn % 1000, 4, 10, QLatin1Char('0'))
                                     .arg(d.cd, 5, 10, QLatin1Char('0')));
                break;
            case 'B':
                p.barras = barrasBalanca(d.cd);
                break;
            case 'P':
                // Seven digits and no check digit, the same as the start of what barrasBalanca
                // would give for this code.
                p.barras = QStringLiteral("2%1").arg(d.cd, 6, 10, QLatin1Char('0'));
                break;
            case 'V':
                // Assigning the empty literal makes the string non-null, so TouN keeps it as text.
                // The default branch leaves it null.
                p.barras = QStringLiteral("");
                break;
            default:
                break;  // NULL
        }
        p.embalagem = embalagemDe(p.un);
        // Codes ending in 7 have no shelf.
        if (d.cd % 10 != 7) p.prateleira = prateleiraDe(d.grupo, d.sub, d.cd);
        p.especificacao = especificacoes.value(d.cd);
        if (caminhos.contains(d.cd)) p.caminho = caminhos.value(d.cd);
        v.push_back(p);
    }
    return v;
}

// Used by both data sets. The values follow colunasProduto one by one, and the optional ones go
// through TouN or IouN so that absence reaches the table as NULL.
void gravarProduto(Lote& l, const Produto& p) {
    l({I(p.cd),         T(p.nome),          T(p.tipo),  T(p.ativo), R(p.estoque),       R(p.pedido),       R(p.compra),
       R(p.preco),      R(p.atacado),       T(p.un),    T(p.aliq),  TouN(p.referencia), TouN(p.codigodic), TouN(p.barras),
       T(p.embalagem),  TouN(p.prateleira), I(p.grupo), I(p.sub),   IouN(p.forn),       IouN(p.fab),       TouN(p.especificacao),
       TouN(p.caminho), R(p.peso)});
}

// Reads only cd, preco and promo, which lets gerarGrande call it with an otherwise blank Produto.
// The promotional prices are 85% and 80% of the normal price: for 6.99 they are 5.94 and 5.59. A
// product without a promotion keeps a row with NULL dates and zero prices; only '-' writes none.
void gravarPromocao(Lote& l, const Produto& p) {
    const ValorDado promoPreco = R(arred(p.preco * 0.85, 2));
    const ValorDado promoAtacado = R(arred(p.preco * 0.80, 2));
    switch (p.promo) {
        case 'S':
            l({I(p.cd), T("S"), D(-3), D(4), promoPreco, promoAtacado});
            break;
        case 'F':
            l({I(p.cd), T("S"), D(-10), D(-1), promoPreco, promoAtacado});
            break;
        case 'L':
            l({I(p.cd), T("N"), D(0), D(6), promoPreco, promoAtacado});
            break;
        case 'A':
            l({I(p.cd), T("N"), D(1), D(8), promoPreco, promoAtacado});
            break;
        case 'N':
            l({I(p.cd), T("N"), N, N, R(0), R(0)});
            break;
        default:
            break;  // no row
    }
}

// A past manual adjustment, written as the posting writes one.
struct AjusteDemo {
    // Written as six digits, 37 becoming "000037".
    int numero;
    // Days from today, negative for the past.
    int dia;
    const char* hora;
    int operador;
    // In a balance the quantities in linhas are the levels counted, and the movement is worked out
    // from them. Otherwise they are the movement itself, with somar giving its sign.
    bool balanco;
    char alterar;  // 'E' Estoque, 'P' Pedido, 'A' both
    bool somar;    // ignored for a balance
    bool cancelado;
    std::vector<std::pair<int, double>> linhas;  // product, quantity
};

// Picks the event text by what was moved and in which direction. Number 41, which takes from
// Pedido, gives "Ajuste Estq SAIDA PEDIDO". The balance is tested first, so somar has no effect
// there.
QString eventoDe(const AjusteDemo& a) {
    const int col = a.alterar == 'E' ? 0 : a.alterar == 'P' ? 1 : 2;
    static const char* balanco[] = {"Ajuste Estq BALANÇO ESTOQUE", "Ajuste Estq BALANÇO PEDIDO",
                                    "Ajuste Estq BALANÇO ESTOQ PEDIDO"};
    static const char* entrada[] = {"Ajuste Estq ENTRADA ESTOQ", "Ajuste Estq ENTRADA PEDIDO",
                                    "Ajuste Estq ENTRADA ESTOQ PEDIDO"};
    static const char* saida[] = {"Ajuste Estq SAIDA ESTOQ", "Ajuste Estq SAIDA PEDIDO", "Ajuste Estq SAIDA ESTOQ PEDIDO"};
    return QString::fromUtf8(a.balanco ? balanco[col] : a.somar ? entrada[col] : saida[col]);
}

// The status is one character and also tells the direction: 37 gets "7", 38 "+", 39 "6", 40 "="
// and 41 "S". It goes into both the header and its items, where it is part of what ties them
// together.
QString statusDe(const AjusteDemo& a) {
    if (a.balanco) return QStringLiteral("=");
    switch (a.alterar) {
        case 'E':
            return a.somar ? QStringLiteral("7") : QStringLiteral("6");
        case 'P':
            return a.somar ? QStringLiteral("T") : QStringLiteral("S");
        default:
            return a.somar ? QStringLiteral("+") : QStringLiteral("-");
    }
}

// Writes the past adjustments and applies them to produtos, which the caller must write only
// afterwards. Lancto is filled as the loop runs; the items and events wait in vectors until that
// table is closed.
void gerarAjustesDemo(Gravador& g, std::vector<Produto>& produtos) {
    // Applied in this order, from the oldest to the newest, so an adjustment would start from the
    // quantities left by earlier ones to the same product.
    const std::vector<AjusteDemo> ajustes = {
        {37, -12, "08:15:02", 2, false, 'E', true, true, {{1, 10}, {3, 5}}},
        {38, -10, "09:40:11", 2, false, 'A', true, false, {{13, 24}, {14, 12}, {19, 36}}},
        {39, -7, "17:05:45", 1, false, 'E', false, false, {{30, 2.5}, {31, 1.2}}},
        {40, -3, "10:22:30", 1, true, 'A', false, false, {{5, 58}, {12, 95}, {21, 12}}},
        {41, -1, "16:48:09", 2, false, 'P', false, false, {{36, 6}}},
    };
    auto produto = [&](int cd) -> Produto& {
        for (Produto& p : produtos)
            if (p.cd == cd) return p;
        // An adjustment naming a product outside the demo list stops the generator.
        std::abort();
    };

    Lote lc(g, QStringLiteral("Lancto"),
            {"dsFlag", "dsLancamento", "cdPessoa", "dsStatus", "dtEmissao", "Dt_Efefiva_E_S", "nrParcelas", "vlValor", "dsUf",
             "cdTipo", "vlDesconto", "vlAcrescimo", "cdComissao", "dsCancelado"});
    std::vector<std::vector<ValorDado>> itens, eventos;
    for (const AjusteDemo& a : ajustes) {
        const QString numero = QStringLiteral("%1").arg(a.numero, 6, 10, QLatin1Char('0'));
        const QString status = statusDe(a);
        const bool mudaE = a.alterar != 'P';
        const bool mudaP = a.alterar != 'E';
        // 36 for a movement in and 37 for one out. A balance replaces this with a value taken from
        // its first line.
        int tipo = a.somar ? 36 : 37;
        int linha = 0;
        for (const auto& [cd, q] : a.linhas) {
            Produto& p = produto(cd);
            const double e0 = p.estoque, p0 = p.pedido;
            // The names are those of the columns they fill: nrQtd carries the change to pedido and
            // vlPis the change to estoque. One that is not moved stays 0.
            double nrQtd = 0, vlPis = 0;
            if (a.balanco) {
                // A balance stores the difference to the count. For product 5, counted at 58 with
                // pedido 59 and estoque 60, nrQtd is -1 and vlPis is -2, and both quantities end
                // at 58.
                if (mudaP) nrQtd = q - p0;
                if (mudaE) vlPis = q - e0;
                // Only the first line decides the type of the whole adjustment, and equality
                // counts as out. Number 40 has 58 against a pedido of 59, hence 37, although its
                // second line goes up from 90 to 95.
                if (linha == 0) tipo = q <= (a.alterar == 'E' ? e0 : p0) ? 37 : 36;
            } else {
                // The quantities are listed as positive numbers, so taking out 2.5 becomes -2.5
                // here.
                const double s = a.somar ? q : -std::abs(q);
                if (mudaP) nrQtd = s;
                if (mudaE) vlPis = s;
            }
            // A cancelled adjustment still writes its rows with the full movement, but leaves the
            // product alone: number 37 shows +10 for product 1, whose stock stays 120.
            if (!a.cancelado) {
                // Rounding to three places keeps binary remainders of sums such as 12.35 - 0.35
                // out of the table.
                p.estoque = arred(e0 + vlPis, 3);
                p.pedido = arred(p0 + nrQtd, 3);
            }
            // Must come after the test for the first line and before the row is built, so that
            // item numbers start at 1.
            ++linha;
            // e0 and p0, the quantities before the change, go into nrBaseCalculoIcms and
            // nrBaseIcmsSub. A balance also marks its lines with "X" and a code for what was
            // moved: 1 for Estoque, 2 for both, 3 for Pedido.
            itens.push_back({I(linha), I(cd), T(numero), I(a.operador), T(status), R(p.compra), R(arred(nrQtd, 3)),
                             R(arred(vlPis, 3)), R(e0), R(p0), a.balanco ? T("X") : N,
                             a.balanco ? I(a.alterar == 'E'   ? 1
                                           : a.alterar == 'P' ? 3
                                                              : 2)
                                       : N,
                             N, a.cancelado ? T("S") : N});
        }
        // This code runs opposite to the one on the items: here 3 is Estoque and 1 is Pedido, with
        // 2 for both. The type can be written only now, once the loop has seen the first line.
        lc({I(a.alterar == 'E'   ? 3
              : a.alterar == 'P' ? 1
                                 : 2),
            T(numero), I(a.operador), T(status), D(a.dia), D(a.dia), R(1), R(0), T("SE"), I(tipo), R(0), R(0), N,
            a.cancelado ? T("S") : N});
        // One event per adjustment, cancelled ones included. The option goes in as the text "15",
        // not as a number.
        eventos.push_back({D(a.dia), T(a.hora), T(eventoDe(a)), T(numero), T(""), R(0), I(a.operador), T("15")});
    }
    // A sale of another program of the suite under the same number: only the
    // three-column join keeps it apart from adjustment 000040.
    lc({I(0), T("000040"), I(301), T("V"), D(-3), D(-3), R(1), R(16.98), T("SE"), I(1), R(0), R(0), I(2), N});
    // Two units of product 13 at 8.49 make the 16.98 of the header. The sale is written as a row
    // only; the product's quantities are not changed for it.
    itens.push_back({I(1), I(13), T("000040"), I(301), T("V"), R(8.49), R(-2), R(0), R(0), R(0), N, N, R(8.49), N});
    lc.fim();

    Lote li(g, QStringLiteral("IteLcto"),
            {"cdIteLcto", "cdProduto", "dsLancamento", "cdPessoa", "dsStatus", "vlUnitario", "nrQtd", "vlPis",
             "nrBaseCalculoIcms", "nrBaseIcmsSub", "dsNumSerie", "fl_Estoque", "vlunitario_Bruto", "dsCancelado"});
    for (const auto& r : itens) li(r);
    li.fim();

    Lote le(g, QStringLiteral("LogEventos"),
            {"dtEvento", "hrEvento", "dsEvento", "dsLancamento", "dsDocumento", "vlValor", "cdUsuario", "cdOpcao"});
    for (const auto& r : eventos) le(r);
    le.fim();
}

// Rows of a separate table that only record a change; produtos is not touched. In the demo it runs
// after gerarAjustesDemo, so the Pedido column shows the quantities those adjustments left.
void gerarAjustesAutomaticos(Gravador& g, const std::vector<Produto>& produtos) {
    Lote l(g, QStringLiteral("AjusteEstoque"),
           {"cdProduto", "Data", "Estoque_Old", "Pedido", "Valor", "Qtd_Ajuste", "Estoque_New"});
    // Quantity before and signed change. Product 1 goes from 125 by -5 to 120, its stock in the
    // demo table. Every code here must belong to a demo product, because the row takes its price
    // and pedido from there.
    const struct {
        int dia, cd;
        double antes, ajuste;
    } linhas[] = {
        {-1, 1, 125, -5}, {-1, 13, 90, 6},   {-1, 25, 24, 1.5},   {-1, 40, 205, -5},
        {-8, 3, 82, -2},  {-8, 19, 170, 10}, {-8, 30, 38.5, 1.5},
    };
    for (const auto& x : linhas) {
        const Produto* p = nullptr;
        for (const Produto& q : produtos)
            if (q.cd == x.cd) p = &q;
        // Valor is the change at the selling price, with its sign: -5 * 24.90 = -124.50 for
        // product 1.
        l({I(x.cd), D(x.dia), R(x.antes), R(p->pedido), R(arred(x.ajuste * p->preco, 2)), R(x.ajuste), R(x.antes + x.ajuste)});
    }
    l.fim();
}

// Builds the products once and passes the same vector through the adjustments and then into
// Produto and ItePromocao, so that the tables agree with one another.
void gerarDemo(Gravador& g) {
    gerarCadastros(g);
    gerarUsuarios(g);
    gerarConfiguracao(g, 41);

    std::vector<Produto> produtos = montarProdutosDemo();
    // Adjustments first: they move the quantities the products end with.
    gerarAjustesDemo(g, produtos);
    // Needs the adjusted products, and must itself finish before Produto is opened.
    gerarAjustesAutomaticos(g, produtos);

    Lote lp(g, QStringLiteral("Produto"), colunasProduto);
    for (const Produto& p : produtos) gravarProduto(lp, p);
    lp.fim();

    Lote li(g, QStringLiteral("ItePromocao"), colunasPromocao);
    for (const Produto& p : produtos) gravarPromocao(li, p);
    li.fim();

    Lote lc(g, QStringLiteral("CodAdicional"), {"cdProduto", "cdAdicional"});
    // Extra codes, with products that have one, two or three of them. Some are letters, one is
    // only digits and one has the length of an EAN. Product 67 is inactive and still has a code.
    const std::pair<int, const char*> codigos[] = {
        {1, "ARZ5"},   {1, "10001"},  {13, "COLA2L"}, {16, "AGUA500"}, {16, "7890000016009"},
        {21, "MUS01"}, {21, "MUS02"}, {21, "MUS03"},  {67, "CHOC90"},
    };
    for (const auto& [cd, cod] : codigos) lc({I(cd), T(cod)});
    lc.fim();

    Lote lv(g, QStringLiteral("VendasPerdidas"), {"cdProduto", "nrQtd", "data", "cdPessoa"});
    // Three units of product 4, whose stock is zero, asked for two days ago and recorded under
    // person 2.
    lv({I(4), R(3), D(-2), I(2)});
    lv.fim();
}

// ---------------------------------------------------------------------------
// Large data: N generated products, deterministic from the seed.

class Sorteio {
public:
    // Mixes the seed into a constant, so that small seeds, 0 among them, do not start from a
    // nearly blank state.
    explicit Sorteio(unsigned semente) : s_(0x9E3779B97F4A7C15ull ^ semente) {}
    quint64 proximo() {  // splitmix64: the same sequence on every platform
        quint64 z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be greater than zero. The remainder favours low values slightly, which is negligible
    // for the small ranges used here.
    int ate(int n) { return int(proximo() % quint64(n)); }  // 0 .. n-1
    // Takes one draw whatever the answer, so changing a percentage does not by itself shift the
    // sequence; what the chosen branch draws can.
    bool chance(int porCento) { return ate(100) < porCento; }
    // Uses the top 53 bits, as many as a double holds exactly, for a fraction from 0 up to but not
    // including 1, then stretches it over the range.
    double real(double de, double a) { return de + (a - de) * double(proximo() >> 11) / double(1ull << 53); }

private:
    // Advanced by a fixed step on each call, wrapping around in 64 bits; the output is mixed from
    // it but never fed back.
    quint64 s_;
};

struct Familia {
    const char* nome;
    int grupo, sub;
    const char* un;
    // Range in which the price of each product of the family is drawn.
    double precoMin, precoMax;
    const char* aliq;
};
// Group, subgroup, unit and rate must exist in the tables above, since no missing references are
// produced on purpose here. Adding or removing an entry changes which family a draw selects, and
// so the data that a given seed yields.
const Familia familias[] = {
    {"ARROZ", 1, 1, "UN", 4, 30, "T07"},
    {"FEIJÃO", 1, 1, "UN", 5, 12, "T07"},
    {"MACARRÃO", 1, 2, "UN", 3, 9, "T07"},
    {"ÓLEO", 1, 3, "UN", 5, 12, "T12"},
    {"AZEITE", 1, 3, "UN", 20, 60, "T18"},
    {"AÇÚCAR", 1, 16, "UN", 3, 8, "T07"},
    {"CAFÉ", 1, 18, "UN", 8, 30, "T07"},
    {"BISCOITO", 1, 16, "UN", 2, 8, "T12"},
    {"REFRIGERANTE", 2, 4, "UN", 3, 10, "T25"},
    {"SUCO", 2, 5, "UN", 4, 15, "T18"},
    {"ÁGUA MINERAL", 2, 17, "UN", 1, 5, "T18"},
    {"CERVEJA", 2, 19, "UN", 2, 12, "T25"},
    {"LEITE", 3, 6, "UN", 3, 8, "T07"},
    {"QUEIJO", 3, 7, "KG", 30, 90, "T12"},
    {"IOGURTE", 3, 6, "UN", 2, 9, "T12"},
    {"CARNE BOVINA", 4, 8, "KG", 25, 100, "F"},
    {"FRANGO", 4, 9, "KG", 10, 30, "F"},
    {"BANANA", 5, 10, "KG", 3, 9, "I"},
    {"TOMATE", 5, 11, "KG", 4, 12, "I"},
    {"DETERGENTE", 6, 12, "UN", 2, 6, "T18"},
    {"SABÃO", 6, 12, "UN", 5, 25, "T18"},
    {"DESINFETANTE", 6, 12, "UN", 4, 15, "T18"},
    {"SABONETE", 7, 13, "UN", 1, 6, "T18"},
    {"SHAMPOO", 7, 13, "UN", 8, 35, "T18"},
    {"PÃO", 8, 14, "UN", 5, 20, "T07"},
    {"PRESUNTO", 9, 15, "KG", 20, 50, "T12"},
    {"MANGUEIRA", 10, 16, "MT", 2, 8, "T18"},
    {"PILHA", 10, 16, "UN", 5, 30, "R18"},
    {"REFRESCO EM PÓ", 2, 5, "CX", 10, 40, "T18"},
};
const char* variantes[] = {"TRADICIONAL", "INTEGRAL", "LIGHT",    "ZERO",    "ESPECIAL",  "PREMIUM", "DIET",
                           "ORGÂNICO",    "EXTRA",    "CLÁSSICO", "FAMÍLIA", "ECONÔMICO", "TIPO 1",  "SUAVE"};
const char* marcas[] = {"BOA MESA",  "VALE VERDE", "SERRA AZUL",   "LIMPA TUDO", "BEM ESTAR",  "NONNA",
                        "DOCE LAR",  "OLIVAL",     "SOL NASCENTE", "RIO DOCE",   "CAMPO BELO", "TERRA NOSSA",
                        "BOM SABOR", "PRIMAVERA",  "ESTRELA",      "MONTE ALTO"};
const char* tamanhos[] = {"200G", "500G", "1KG", "2KG", "5KG", "350ML", "500ML", "1L", "2L", "90G", "170G", "PACOTE 3"};
// "00" is absent because gerarGrande gives it directly to 80% of the products and draws from this
// list for the rest.
const char* tiposItem[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "99"};
const int fornecedores[] = {101, 102, 103, 104, 105};
const int fabricantes[] = {201, 202, 203, 204, 205, 206, 207, 208};

// Picks one element with a single draw. The size is deduced from the array, so a list can grow
// without other changes, and the returned reference points into that array.
template <typename T, std::size_t n>
const T& um(Sorteio& s, const T (&lista)[n]) {
    return lista[s.ate(int(n))];
}

// Each product is drawn, written and dropped, keeping only what the later tables need. All values
// come from one Sorteio, so a draw added, removed or moved changes everything after it for the
// same seed.
void gerarGrande(Gravador& g, const OpcoesDados& o) {
    gerarCadastros(g);
    gerarUsuarios(g);
    gerarConfiguracao(g, 41);

    Sorteio s(o.semente);
    // A bijection of 0..10^9-1 (multiplier prime to 10): distinct products get
    // distinct, scattered EAN bodies.
    const quint64 desloc = s.proximo() % 1000000000ull;
    // Product 1 has the body 7919 + desloc and each next one is 7919 further on, modulo 10^9. The
    // nine digits after "789" complete the twelve that ean13() expects.
    auto eanDe = [&](int i) {
        const quint64 corpo = (quint64(i) * 7919ull + desloc) % 1000000000ull;
        return ean13(QStringLiteral("789%1").arg(corpo, 9, 10, QLatin1Char('0')));
    };

    Lote lp(g, QStringLiteral("Produto"), colunasProduto);
    // Indexed by product code, leaving slot 0 unused. '-' is the starting value, so a product not
    // drawn for a promotion gets no row.
    std::vector<char> promocoes(std::size_t(o.produtos) + 1, '-');
    std::vector<double> precos(std::size_t(o.produtos) + 1, 0);
    std::vector<int> adicionais;
    for (int i = 1; i <= o.produtos; ++i) {
        const Familia& f = um(s, familias);
        Produto p;
        p.cd = i;
        p.un = QString::fromUtf8(f.un);
        const bool frac = fracionada(p.un);
        p.nome = QStringLiteral("%1 %2 %3")
                     .arg(QString::fromUtf8(f.nome), QString::fromUtf8(um(s, variantes)), QString::fromUtf8(um(s, marcas)));
        // Fractional products end with their unit and draw no size, so they use one draw fewer
        // than the others.
        p.nome += frac ? QStringLiteral(" %1").arg(p.un) : QStringLiteral(" %1").arg(QString::fromUtf8(um(s, tamanhos)));
        // Long combinations are cut in mid-word: "REFRIGERANTE TRADICIONAL SOL NASCENTE PACOTE 3"
        // has 46 characters and ends at "PA".
        p.nome = p.nome.left(40);
        p.tipo = s.chance(80) ? QStringLiteral("00") : QString::fromUtf8(um(s, tiposItem));
        p.ativo = s.chance(90) ? QStringLiteral("S") : QStringLiteral("N");
        // Values 0 to 4 give no stock, 5 to 7 a negative stock from -1 to -10, and the remaining
        // 92% a positive one.
        const int faixa = s.ate(100);
        if (faixa < 5)
            p.estoque = 0;
        else if (faixa < 8)
            p.estoque = -double(1 + s.ate(10));
        else
            p.estoque = frac ? arred(s.real(0.5, 300), 3) : double(1 + s.ate(500));
        // Up to five units lower for products sold whole, and equal for the fractional ones, as in
        // the demo.
        p.pedido = frac ? p.estoque : p.estoque - s.ate(6);
        p.preco = arred(s.real(f.precoMin, f.precoMax), 2);
        p.compra = arred(p.preco * s.real(0.55, 0.8), 2);
        p.atacado = arred(p.preco * 0.93, 2);
        // One product in twenty or so is written as not taxed instead of with its family's rate.
        p.aliq = s.chance(5) ? QStringLiteral("N") : QString::fromUtf8(f.aliq);
        p.grupo = f.grupo;
        p.sub = f.sub;
        p.forn = um(s, fornecedores);
        // About a tenth have no manufacturer; the 0 becomes NULL when the row is written.
        p.fab = s.chance(90) ? um(s, fabricantes) : 0;
        // One draw shares out the barcode kinds. 0 to 4 is NULL and 5 to 9 empty text. For
        // fractional products 10 to 34 is a full store-made code, 35 to 59 its seven-digit part
        // and the rest an EAN; products sold whole take an EAN from 10 up.
        const int b = s.ate(100);
        if (b < 5)
            p.barras = QString();
        else if (b < 10)
            p.barras = QStringLiteral("");
        else if (frac && b < 35)
            p.barras = barrasBalanca(i);
        else if (frac && b < 60)
            p.barras = QStringLiteral("2%1").arg(i, 6, 10, QLatin1Char('0'));  // read through scale labels
        else
            p.barras = eanDe(i);
        // Drawn at random, so two products may share a reference, unlike the internal code below,
        // which is built from the product's own number.
        if (s.chance(60)) p.referencia = QStringLiteral("RF%1").arg(s.ate(100000), 5, 10, QLatin1Char('0'));
        if (s.chance(40)) p.codigodic = QStringLiteral("INT-%1").arg(i, 6, 10, QLatin1Char('0'));
        p.embalagem = embalagemDe(p.un);
        // A random number stands in for the product code, spreading the products over the eight
        // bays.
        if (s.chance(70)) p.prateleira = prateleiraDe(p.grupo, p.sub, s.ate(64));
        if (s.chance(2)) p.especificacao = QStringLiteral("Produto %1, linha %2.").arg(p.nome, QString::fromUtf8(f.nome));
        p.peso = frac ? 1.0 : arred(s.real(0.05, 5), 3);
        gravarProduto(lp, p);

        // 95% get a row, and of those about 5% a promotion in force. The other promotion kinds
        // appear only in the demo.
        if (s.chance(95)) promocoes[std::size_t(i)] = s.chance(5) ? 'S' : 'N';
        precos[std::size_t(i)] = p.preco;
        // Held back because CodAdicional cannot be opened while Produto is still being written.
        if (s.chance(2)) adicionais.push_back(i);
    }
    lp.fim();

    Lote li(g, QStringLiteral("ItePromocao"), colunasPromocao);
    // Rebuilds just the three fields gravarPromocao reads, so the full products need not be kept
    // in memory.
    for (int i = 1; i <= o.produtos; ++i) {
        Produto p;
        p.cd = i;
        p.preco = precos[std::size_t(i)];
        p.promo = promocoes[std::size_t(i)];
        gravarPromocao(li, p);
    }
    li.fim();

    Lote lc(g, QStringLiteral("CodAdicional"), {"cdProduto", "cdAdicional"});
    // The product's number is part of the code, so no two products share one.
    for (int i : adicionais) lc({I(i), T(QStringLiteral("AD%1").arg(i))});
    lc.fim();
}

}  // namespace

// A positive count selects the generated set with that many products; zero or less selects the
// demo, which ignores the seed.
void gerarDados(Gravador& g, const OpcoesDados& opcoes) {
    if (opcoes.produtos > 0)
        gerarGrande(g, opcoes);
    else
        gerarDemo(g);
}

}  // namespace brelmok::devdb
