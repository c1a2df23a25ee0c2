/*
 * Builds the model of a printed report from a query that a derived report has prepared. The
 * constructor reads the company's name; abrir() then copies the rows into a compact table, puts
 * the shared page header into a new model, lets montar() add the derived report's own parts, and
 * last works out the document title and identification pairs. Labels and parameters must therefore
 * be set before abrir(), though texts used only for the title and identification may still change
 * inside montar().
 */
#include "report/relmodelo.h"

#include "db/conexao.h"
#include "report/tabelacompacta.h"

namespace brelmok::relatorio {

TFrmMdRel::TFrmMdRel(db::Conexao& conexao) : ADOQryRelDados(conexao), ADOQryConfig(conexao) {
    ADOQryConfig.adicionarLinha(QStringLiteral("Select dsMenPromocional,nmEmpresa,dsPrazoOrcamento,dsEndereco,"));
    ADOQryConfig.adicionarLinha(QStringLiteral("dsCgc,dsInscricao,dsCidade"));
    ADOQryConfig.adicionarLinha(QStringLiteral("From Configuracao"));
    ADOQryConfig.abrir();
    // Without a configuration row the design caption stays.
    if (!ADOQryConfig.vazia()) QRLblEmpresa = ADOQryConfig.campo(QStringLiteral("nmEmpresa")).texto();
    ADOQryConfig.fechar();
}

TFrmMdRel::~TFrmMdRel() = default;

void TFrmMdRel::abrir() {
    // Read once into compact rows: the query's own copy of a whole catalogue
    // would take several times the memory.
    std::shared_ptr<TabelaCompacta> tabela;
    // The callback makes the table on the first row and appends to it from then on; returning true
    // asks for the next row.
    ADOQryRelDados.percorrer([&](const QVariant* linha) {
        if (!tabela) tabela = std::make_shared<TabelaCompacta>(ADOQryRelDados.numeroColunas());
        tabela->acrescentar(linha);
        return true;
    });
    // No row came, so the callback never ran: an empty table still gives the model a source that
    // is not null.
    if (!tabela) tabela = std::make_shared<TabelaCompacta>(ADOQryRelDados.numeroColunas());
    // Starting from an empty model lets abrir() run again without doubling the columns and header
    // items. The side margins of 28 must agree with kLargura, which takes 2 * 28 off the page
    // width.
    modelo_ = Relatorio();
    modelo_.margemEsquerda = modelo_.margemDireita = 28;
    modelo_.margemSuperior = modelo_.margemInferior = 30;
    modelo_.titulo = legenda;
    for (int i = 0; i < ADOQryRelDados.numeroColunas(); ++i) modelo_.colunas << ADOQryRelDados.nomeColuna(i);
    modelo_.fonte = std::move(tabela);
    // The header goes in before montar(), so the derived report adds its items after it and finds
    // columns and rows already in place.
    cabecalhoBase(modelo_);
    montar(modelo_);
    // What the files say they hold: the caption and the title, once when
    // they are the same.
    const QString legendaLimpa = legenda.trimmed(), titulo = QRLblTitulo.trimmed();
    // With caption "Vendas" and title "Por dia" this gives "Vendas - Por dia"; if either is blank
    // the other stands alone.
    modelo_.tituloDocumento = titulo.isEmpty() || legendaLimpa == titulo ? legendaLimpa
                              : legendaLimpa.isEmpty()                  ? titulo
                                                                        : legendaLimpa + QStringLiteral(" - ") + titulo;
    modelo_.identificacao = {{QStringLiteral("Empresa"), QRLblEmpresa}};
    if (!titulo.isEmpty() && titulo != legendaLimpa) modelo_.identificacao.emplace_back(QStringLiteral("Relatório"), titulo);
    modelo_.identificacao.insert(modelo_.identificacao.end(), escolhas_.begin(), escolhas_.end());
}

// Two lines of text, at 0 and 16, and a rule at 31, all inside kAlturaBase (34). Left-hand texts
// end at w - 130 and the right-hand block starts at w - 120, which keeps 10 points between them.
void TFrmMdRel::cabecalhoBase(Relatorio& r) const {
    const double w = kLargura;
    auto& e = r.cabecalhoPagina.elementos;
    Elemento empresa = em(rotulo(QRLblEmpresa, 0, w - 130), 0, 15);
    empresa.negrito = true;
    empresa.tamanho = 11;
    e.push_back(empresa);
    e.push_back(em(rotulo(QStringLiteral("Página:"), w - 120, 70, Qt::AlignRight), 0, 15));
    Elemento numero = em(pagina(w - 46, 46, Qt::AlignRight), 0, 15);
    numero.texto = QStringLiteral("%1");
    e.push_back(numero);
    double x = 0;
    if (mostraPrograma) {
        e.push_back(em(rotulo(QRLblPrograma, 0, 80), 16, 14));
        x = 84;
    }
    // The title's width shrinks by as much as its start moves, so its right edge stays at w - 130
    // with or without the program label.
    Elemento titulo = em(rotulo(QRLblTitulo, x, w - 130 - x), 16, 14);
    titulo.negrito = true;
    titulo.tamanho = 10;
    e.push_back(titulo);
    e.push_back(em(dataHora(w - 120, 120, Qt::AlignRight), 16, 14));
    e.push_back(traco(0, w, 31));
}

}  // namespace brelmok::relatorio
