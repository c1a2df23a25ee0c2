// "Importar Texto" and "Gerar Texto" through the real main window on the demo
// database: count files written by the tests, the platform double answering
// the input box, the questions and the file dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

#include "common/texto.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "adjust/regrasentrada.h"
#include "db/consulta.h"
#include <map>
#include "banco_demo_teste.h"
#include "common/filtroenter.h"
#include "maos_operador.h"

using namespace brelmok;
using adjust::ItensAjuste;
using adjust::TfrmSaida;
using plataforma::Botao;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

const QString kArquivoInvalido = S("Arquivo inválido. Verifique se o digito separador está correto!");
const QString kPerguntaChave =
    S("Deseja pesquisar os produtos que estão no arquivo pelo Código do Produto ou Código de Barras?");

class ImportacaoJanela : public teste::BancoDemoTeste {
protected:
    void SetUp() override {
        BancoDemoTeste::SetUp();
        frm = teste::janelaAtiva(ctx);
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
        plataforma.limpar();
    }
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }

    QString arquivo(const QByteArray& bytes, const char* nome = "contagem.txt") {
        const QString caminho = pasta.arquivo(S(nome));
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return caminho;
    }
    // The operator's answers up to the file dialog, then the click.
    void importar(const QByteArray& bytes, Botao chave = Botao::Sim, const QString& separador = S("|")) {
        plataforma.responder(separador);
        plataforma.responder(chave);
        plataforma.responder(arquivo(bytes));
        QTest::mouseClick(frm->btnImportarTexto, Qt::LeftButton);
    }
    // The grid as "code=quantity" texts.
    QStringList linhas() const {
        QStringList l;
        for (int i = 0; i < grade().linhas(); ++i)
            l << grade().celula(i, adjust::ColCodigo) + S("=") + grade().celula(i, adjust::ColQuantidade);
        return l;
    }
    ItensAjuste& grade() const { return *frm->ItensAjuste1; }
    QString barras(int cd) { return valor(S("select cdFabricante from Produto where cdProduto = %1").arg(cd)).toString(); }
    QString resumo() const { return frm->MemoImportacao->toPlainText(); }

    std::unique_ptr<TfrmSaida> frm;
};

// Each count file on a fresh grid: what reaches the grid, the boxes shown
// (the "Erro" box keeps the lines applied before it), and the panel. One bad
// line never stops the import: it is listed with its reason and the next
// line is read; only a file with no readable line at all is refused.
TEST_F(ImportacaoJanela, ArquivosDeContagem) {
    const QByteArray b1 = barras(1).toLatin1(), b2 = barras(2).toLatin1();
    struct Caso {
        const char* nome;
        QByteArray arquivo;
        Botao chave;
        QString separador;
        QStringList grade;
        QString erro;           // the "Erro" box's text; empty: none
        QStringList mensagens;  // other boxes, in order
        QStringList noResumo;   // lines the panel holds
    };
    const Caso casos[] = {
        {"CR LF", "1|2\r\n21|3,5\r\n", Botao::Sim, S("|"), {S("1=2"), S("21=3,5")}, {}, {}, {S("Linhas lidas: 2")}},
        // As typing would: products 1 and 2 are sold by the unit, 21 by weight.
        {"a fraction for a unit sold whole", "1|1,5\n21|2,5\n2|2,5\n", Botao::Sim, S("|"), {S("21=2,5")}, {}, {},
         {S("    linha 1: 1 (unidade UN não aceita quantidade fracionada (1,500))"),
          S("    linha 3: 2 (unidade UN não aceita quantidade fracionada (2,500))")}},
        {"a negative count", "1|-2\n", Botao::Sim, S("|"), {}, {}, {}, {S("    linha 1: 1 (quantidade negativa (-2,000))")}},
        {"LF, a last line without an end", "1|2\n2|3", Botao::Sim, S("|"), {S("1=2"), S("2=3")}, {}, {}, {}},
        {"blank line skipped", "1|2\n\n2|3\n", Botao::Sim, S("|"), {S("1=2"), S("2=3")}, {}, {},
         {S("Linhas lidas: 3 (1 em branco)"), S("Importação concluída.")}},
        {"a line of blanks", "1|2\n   \n2|3\n", Botao::Sim, S("|"), {S("1=2"), S("2=3")}, {}, {},
         {S("    linha 2:  (linha sem o separador)"), S("Importação concluída.")}},
        {"no separator", "1|2\n2\n", Botao::Sim, S("|"), {S("1=2")}, {}, {}, {S("    linha 2: 2 (linha sem o separador)")}},
        {"empty quantity", "1|\n", Botao::Sim, S("|"), {}, kArquivoInvalido, {}, {}},
        {"third field ignored", "1|2|xyz\n", Botao::Sim, S("|"), {S("1=2")}, {}, {}, {}},
        {"same code twice", "1|2\n1|3\n", Botao::Sim, S("|"), {S("1=5")}, {}, {},
         {S("Linhas incluídas na grade: 1"), S("Linhas somadas a linhas da grade: 1")}},
        {"by barcode, an unknown one skipped", "7890000000000|4\n" + b2 + "|3\n", Botao::Nao, S("|"), {S("2=3")}, {}, {},
         {S("    linha 1: 7890000000000 (produto não encontrado)")}},
        {"a barcode of 1252 letters", "CAF\xc9 \x80|4\n" + b1 + "|1\n", Botao::Nao, S("|"), {S("1=1")}, {}, {},
         {S("    linha 1: CAFÉ € (produto não encontrado)")}},
        {"a non-numeric code by product code", "1|2\nabc|2\n3|1\n", Botao::Sim, S("|"), {S("1=2"), S("3=1")}, {}, {},
         {S("    linha 2: abc (código de produto inválido: não é um número)")}},
        {"a barcode by product code", b2 + "|2\n1|3\n", Botao::Sim, S("|"), {S("1=3")}, {}, {},
         {S("    linha 1: ") + QString::fromLatin1(b2) + S(" (código de produto grande demais (parece um código de barras))")}},
        {"a 20-digit code", "12345678901234567890|2\n", Botao::Sim, S("|"), {}, {}, {},
         {S("    linha 1: 12345678901234567890 (código de produto grande demais (parece um código de barras))")}},
        {"a non-numeric quantity", "1|2\n2|dois\n", Botao::Sim, S("|"), {S("1=2")}, {}, {},
         {S("    linha 2: 2 (quantidade inválida: dois)")}},
        {"automatic: codes and barcodes mixed", "1|2\n" + b2 + "|3\nxyz|1\n", Botao::Ok, S("|"), {S("1=2"), S("2=3")}, {}, {},
         {S("    linha 3: xyz (produto não encontrado)"), S("Importação concluída.")}},
        {"separator \xe2\x82\xac in 1252", "1\x80" "2\r\n2\x80" "3\r\n", Botao::Sim, S("€"), {S("1=2"), S("2=3")}, {}, {}, {}},
        {"an inactive product is not among the screen's", "66|2\n1|3\n", Botao::Sim, S("|"), {S("1=3")}, {},
         {S("Produto não encontrado!")}, {S("    linha 1: 66 (produto fora da lista de produtos da tela)")}},
        // A product file read back by product code: its barcode would be the
        // quantity, cut short by the field.
        {"the export file read back", "1|" + b1 + "|ARROZ|X|119|9,9|R|\r\n", Botao::Sim, S("|"), {}, {}, {},
         {S("    linha 1: 1 (quantidade grande demais: ") + QString::fromLatin1(b1) + S(")")}},
        {"a long quantity in a shorter form", "21|2,50000000000\n", Botao::Sim, S("|"), {S("21=2,5")}, {}, {}, {}},
        {"an empty file", "", Botao::Sim, S("|"), {}, {}, {}, {S("Linhas lidas: 0")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        frm->limparTela();
        plataforma.limpar();
        importar(c.arquivo, c.chave, c.separador);
        EXPECT_EQ(linhas(), c.grade);
        QStringList outras;
        QString erro;
        for (const auto& cx : plataforma.caixas()) {
            if (cx.titulo == S("Erro")) {
                EXPECT_EQ(cx.tipo, plataforma::TipoMensagem::Erro);
                erro = cx.texto;
            } else if (cx.texto != kPerguntaChave) {
                outras << cx.texto;
            }
        }
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(outras, c.mensagens);
        EXPECT_EQ(plataforma.respostasPendentes(), 0);
        EXPECT_TRUE(frm->PnlImportacao->isVisible());
        for (const QString& l : c.noResumo) EXPECT_TRUE(resumo().split('\n').contains(l)) << resumo().toStdString();
        EXPECT_EQ(frm->RgBalanco->itemIndex(), adjust::kBalancoSim);
    }
    // The line's figures are the product's: quantity as the file wrote it.
    frm->limparTela();
    importar("21|2,5\n");
    ASSERT_EQ(grade().linhas(), 1);
    EXPECT_EQ(grade().celula(0, adjust::ColDescricao), valor(S("select nmProduto from Produto where cdProduto = 21")).toString());
    EXPECT_EQ(grade().celula(0, adjust::ColDifReal), S("12,000"));
}

// A file of many lines is looked up a block at a time: across the blocks'
// edges every line counts as a line alone would, by code, by barcode and
// "Automático", the unknown ones listed, a product's lines added together.
TEST_F(ImportacaoJanela, ArquivoGrandeLidoEmBlocos) {
    db::Consulta lista(conexao);
    lista.setSql(adjust::ListasProdutos::sqlProcura(true));
    lista.abrir();
    std::vector<std::pair<QString, QString>> produtos;  // code, barcode (one product alone holds it)
    for (lista.primeiro(); !lista.eof(); lista.proximo()) {
        const QString cd = lista.campo(S("cdProduto")).texto(), b = lista.campo(S("cdFabricante")).texto();
        if (b.size() == 13 && valor(S("select count(*) from Produto where cdFabricante = '%1'").arg(b)).toInt() == 1)
            produtos.emplace_back(cd, b);
    }
    ASSERT_GE(produtos.size(), 10u);
    const struct {
        const char* nome;
        Botao chave;
        int porBarras;  // every n-th line by its barcode (0: none)
    } casos[] = {{"by code", Botao::Sim, 0}, {"by barcode", Botao::Nao, 1}, {"automatic", Botao::Ok, 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QByteArray arquivo;
        std::map<QString, int> esperado;
        int desconhecidas = 0;
        for (int i = 0; i < 1234; ++i) {
            if (i % 97 == 5) {
                arquivo += c.chave == Botao::Sim ? "999999|1\n" : "7899999999999|1\n";
                ++desconhecidas;
                continue;
            }
            const auto& [cd, b] = produtos[size_t(i * 7) % produtos.size()];
            const bool barras = c.porBarras > 0 && i % c.porBarras == 0;
            arquivo += (barras ? b : cd).toLatin1() + "|1\n";
            ++esperado[cd];
        }
        frm->limparTela();
        plataforma.limpar();
        int comandos = 0;
        db::definirObservadorComandos([&](const QString&) { ++comandos; });
        importar(arquivo, c.chave);
        db::definirObservadorComandos({});
        // A few statements a block, not one a line.
        EXPECT_LT(comandos, 60) << comandos;
        EXPECT_GT(comandos, 2) << comandos;
        std::map<QString, int> grade;
        for (int i = 0; i < this->grade().linhas(); ++i)
            grade[this->grade().celula(i, adjust::ColCodigo)] += int(adjust::numeroTelaOuZero(this->grade().celula(i, adjust::ColQuantidade)));
        EXPECT_EQ(grade, esperado);
        EXPECT_TRUE(resumo().contains(S("Linhas não importadas: %1").arg(desconhecidas))) << resumo().toStdString();
    }
}

// However a line came in (typed, or read from a file as "20", "28,5" or
// "115,000"), the grid shows its quantities with the configured decimals and
// its money with two; the cells that get posted keep their text.
TEST_F(ImportacaoJanela, GradeMostraOsNumerosNumSoFormato) {
    const struct {
        const char* casasQtd;
        QStringList quantidades;  // shown, in grid order
        QString difContab;        // the first line's "Dif Contab" shown
    } casos[] = {
        {"3", {S("5,000"), S("20,000"), S("28,500"), S("115,000")}, {}},
        {"2", {S("5,00"), S("20,00"), S("28,50"), S("115,00")}, {}},
        {"0", {S("5,000"), S("20,000"), S("28,500"), S("115,000")}, {}},  // outside 1..6: the usual three
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.casasQtd);
        executar(S("update Configuracao set casasQtd = %1").arg(S(c.casasQtd)));
        frm = teste::janelaAtiva(ctx);
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
        plataforma.limpar();
        teste::lancarLinha(*frm, S("1"), S("5"));
        importar("2|20\n21|28,5\n3|115,000\n");
        ASSERT_EQ(grade().linhas(), 4) << resumo().toStdString();
        const QStringList celulas = {grade().celula(1, adjust::ColQuantidade), grade().celula(2, adjust::ColQuantidade),
                                     grade().celula(3, adjust::ColQuantidade)};
        EXPECT_EQ(celulas, (QStringList{S("20"), S("28,5"), S("115,000")}));
        QStringList mostradas;
        for (int i = 0; i < 4; ++i) mostradas << grade().index(i, adjust::ColQuantidade).data().toString();
        EXPECT_EQ(mostradas, c.quantidades);
        for (int i = 0; i < 4; ++i) {
            const QString estoque = grade().index(i, adjust::ColDifContab).data().toString();
            const int casas = c.quantidades.first().size() - c.quantidades.first().indexOf(',') - 1;
            EXPECT_EQ(estoque.size() - estoque.indexOf(',') - 1, casas) << estoque.toStdString();
            const QString preco = grade().index(i, adjust::ColPrecoVenda).data().toString();
            EXPECT_TRUE(preco.isEmpty() || preco.indexOf(',') == preco.size() - 3) << preco.toStdString();
        }
        frm->limparTela();  // nothing left for the next window to bring back
    }
}

// In reference mode a typed code is a reference; the file's code is the
// product's own, even when another product carries it as its reference.
TEST_F(ImportacaoJanela, ModoReferenciaImportaPeloCodigoDoProduto) {
    executar(S("update Configuracao set campo_19 = 'korvan'"));
    executar(S("update Produto set CDCODIGODIC = '1' where cdProduto = 7"));
    frm = teste::janelaAtiva(ctx);
    ASSERT_EQ(frm->configuracao().modoReferencia, S("S"));
    teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    plataforma.limpar();
    importar("1|5\n");
    EXPECT_EQ(linhas(), QStringList{S("1=5")});
    EXPECT_EQ(grade().celula(0, adjust::ColDescricao), valor(S("select nmProduto from Produto where cdProduto = 1")).toString());
    EXPECT_EQ(plataforma.textos(), QStringList{kPerguntaChave});
}

// A question asked on a line shows that line's product behind it; "Não"
// leaves the line out, and the panel says so.
TEST_F(ImportacaoJanela, PerguntaDaLinhaMostraOProduto) {
    frm->ChBVlCusto->setChecked(true);
    QStringList vistos;
    plataforma.aoMostrar([&](const plataforma::Caixa& c) {
        if (c.texto == kPerguntaChave) return;
        vistos << frm->EdtCodigo->text() + S(" ") + frm->LblUnidade->text() + S(" ") + frm->EdtQtd->text();
        plataforma.responder(Botao::Nao);
    });
    importar("1|2\n21|0\n");
    EXPECT_EQ(vistos, QStringList{S("21 KG 0")});
    EXPECT_EQ(linhas(), QStringList{S("1=2")});
    EXPECT_TRUE(resumo().contains(S("    linha 2: 21 (quantidade zero não confirmada)"))) << resumo().toStdString();
}

// The questions before the file: the separator box and its loop, the key
// question with its captions, "Cancelar".
TEST_F(ImportacaoJanela, PerguntasAntesDoArquivo) {
    // Empty: nothing more is asked.
    plataforma.responder(QString());
    QTest::mouseClick(frm->btnImportarTexto, Qt::LeftButton);
    ASSERT_EQ(plataforma.entradas().size(), 1);
    EXPECT_EQ(plataforma.entradas()[0].titulo, S("Digite o dígito separador dos campos no arquivo texto"));
    EXPECT_EQ(plataforma.entradas()[0].rotulo, S("Dígito Separador"));
    EXPECT_EQ(plataforma.entradas()[0].proposta, S("|"));
    EXPECT_TRUE(plataforma.caixas().isEmpty());

    // Two characters: the warning, asked again; then the box cancelled gives "|".
    // The key question: three captions, "Cód Barras" focused; "Cancelar" ends
    // it with "Balanço" and the grid as they were.
    teste::lancarLinha(*frm, S("1"), S("4"));  // in the window's start choice
    const int balanco = frm->RgBalanco->itemIndex();
    plataforma.limpar();
    plataforma.responder(S("ab"));
    plataforma.responder(Botao::Cancelar);
    plataforma.responder(Botao::Cancelar);
    QTest::mouseClick(frm->btnImportarTexto, Qt::LeftButton);
    EXPECT_EQ(plataforma.entradas().size(), 2);
    ASSERT_EQ(plataforma.caixas().size(), 2);
    const auto aviso = plataforma.caixas()[0];
    EXPECT_EQ(aviso.texto, S("Separador inválido! Digite somente um caractere. Ex.: Pipe(|) Hífen(-) Ponto e vírgula(;) etc..."));
    EXPECT_EQ(aviso.titulo, S("Atenção"));
    EXPECT_EQ(aviso.tipo, plataforma::TipoMensagem::Aviso);
    const auto chave = plataforma.caixas()[1];
    EXPECT_EQ(chave.texto, kPerguntaChave);
    EXPECT_EQ(chave.titulo, S("Confirmação"));
    EXPECT_EQ(chave.padrao, Botao::Nao);
    EXPECT_EQ(chave.botoes, (QList<Botao>{Botao::Sim, Botao::Nao, Botao::Ok, Botao::Cancelar}));
    EXPECT_EQ(chave.rotulos, (QList<QPair<Botao, QString>>{{Botao::Sim, S("Cód Produto")},
                                                            {Botao::Nao, S("Cód Barras")},
                                                            {Botao::Ok, S("Automático")},
                                                            {Botao::Cancelar, S("Cancelar")}}));
    EXPECT_TRUE(plataforma.dialogos().isEmpty());
    EXPECT_EQ(frm->RgBalanco->itemIndex(), balanco);
    EXPECT_EQ(linhas(), QStringList{S("1=4,000")});
    EXPECT_FALSE(frm->PnlImportacao->isVisible());
    EXPECT_TRUE(frm->ganchoEnter->ativo());  // the hook is back on
}

// Lines already in the grid: "Não" keeps them (and the earlier choice) and the
// file is merged into them; "Sim" clears them first. The file dialog keeps
// the last name.
TEST_F(ImportacaoJanela, LinhasJaNaGrade) {
    frm->RgBalanco->item(adjust::kBalancoNao)->click();
    struct Caso {
        Botao descartar;
        int balanco;
        QStringList grade;
    } casos[] = {
        {Botao::Nao, adjust::kBalancoNao, {S("1=6"), S("2=4,000"), S("3=1")}},
        {Botao::Sim, adjust::kBalancoSim, {S("1=2"), S("3=1")}},
    };
    for (const Caso& c : casos) {
        frm->RgBalanco->item(adjust::kBalancoNao)->click();
        teste::lancarLinha(*frm, S("1"), S("4"));
        teste::lancarLinha(*frm, S("2"), S("4"));
        plataforma.limpar();
        plataforma.responder(S("|"));
        plataforma.responder(Botao::Sim);
        plataforma.responder(c.descartar);  // discard the lines?
        plataforma.responder(arquivo("1|2\n3|1\n"));
        QTest::mouseClick(frm->btnImportarTexto, Qt::LeftButton);
        EXPECT_EQ(plataforma.respostasPendentes(), 0);
        EXPECT_EQ(frm->RgBalanco->itemIndex(), c.balanco);
        EXPECT_EQ(linhas(), c.grade);
        frm->limparTela();
    }
    ASSERT_EQ(plataforma.dialogos().size(), 1);
    EXPECT_FALSE(plataforma.dialogos()[0].salvar);
    EXPECT_EQ(plataforma.dialogos()[0].filtro.nomeInicial, pasta.arquivo(S("contagem.txt")));
    EXPECT_EQ(plataforma.dialogos()[0].filtro.filtro, S("Arquivo Texto (*.txt)|*.txt"));
}

// A long import shows its progress over the window, modal, and a second
// import cannot start meanwhile; the panel can be copied and saved.
TEST_F(ImportacaoJanela, ProgressoEPainel) {
    QStringList vistos;
    bool segundaIniciou = false;
    plataforma.aoMostrar([&](const plataforma::Caixa& c) {
        if (c.texto != S("Produto não encontrado!")) return;
        // The first box holds the import past the half second.
        if (vistos.isEmpty()) QThread::msleep(600);
        auto* p = frm->findChild<QProgressDialog*>(S("DlgProgresso"));
        vistos << (p && p->isVisible() ? p->labelText() + (p->isModal() ? S(" modal") : QString()) : S("nada"));
        const int entradas = plataforma.entradas().size();
        frm->btnImportarTextoClick();
        segundaIniciou = segundaIniciou || plataforma.entradas().size() != entradas;
    });
    importar("66|1\n67|1\n1|1\n");
    EXPECT_EQ(vistos, (QStringList{S("nada"), S("Linha 2 de 3 modal")}));
    EXPECT_FALSE(segundaIniciou);
    EXPECT_EQ(frm->findChild<QProgressDialog*>(S("DlgProgresso")), nullptr);
    EXPECT_EQ(linhas(), QStringList{S("1=1")});

    QTest::mouseClick(frm->BtnCopiarImportacao, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), resumo());
    const QString salvo = pasta.arquivo(S("resumo.txt"));
    plataforma.responder(salvo);
    QTest::mouseClick(frm->BtnSalvarImportacao, Qt::LeftButton);
    QFile f(salvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Windows-1252 and CR LF, as the store's other text files.
    EXPECT_EQ(common::de1252(f.readAll()), QString(resumo()).replace(S("\n"), S("\r\n")) + S("\r\n"));
    ASSERT_FALSE(plataforma.dialogos().isEmpty());
    EXPECT_EQ(plataforma.dialogos().back().filtro.nomeInicial, S("importacao.txt"));
    EXPECT_TRUE(resumo().contains(S("    linha 2: 67 (produto fora da lista de produtos da tela)")));
    QTest::mouseClick(frm->BtnFecharImportacao, Qt::LeftButton);
    EXPECT_FALSE(frm->PnlImportacao->isVisible());
}

// The product file written, then a count file imported and posted: the
// database holds what the count file says.
TEST_F(ImportacaoJanela, ExportaImportaELanca) {
    const QString produtos = pasta.arquivo(S("produtos.txt"));
    plataforma.aoMostrar([](const plataforma::Caixa&) {});
    // The options dialog is closed by its "Ok" as soon as it shows.
    QTimer::singleShot(0, frm.get(), [this] {
        for (QWidget* j : QApplication::topLevelWidgets())
            if (j->objectName() == S("formOpcoesGerarTexto") && j->isVisible())
                if (auto* ok = j->findChild<QPushButton*>(S("Button1"))) ok->click();
    });
    plataforma.responder(produtos);
    QTest::mouseClick(frm->BtnGerarTexto, Qt::LeftButton);
    ASSERT_EQ(plataforma.dialogos().size(), 1);
    EXPECT_TRUE(plataforma.dialogos()[0].salvar);
    EXPECT_EQ(plataforma.dialogos()[0].filtro.nomeInicial, S("produtos.txt"));
    QFile f(produtos);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray exportado = f.readAll();
    EXPECT_EQ(exportado.count("\r\n"), valor(S("select count(*) from Produto p join Pessoa pe on pe.cdPessoa = p.cdPessoa")).toInt());
    EXPECT_TRUE(exportado.startsWith("1|" + barras(1).toLatin1() + "|ARROZ BRANCO TIPO 1 BOA MESA 5KG|")) << exportado.left(80).toStdString();

    // A count by barcode, the same product twice, a kilo product with a fraction.
    importar(barras(1).toLatin1() + "|30\r\n" + barras(21).toLatin1() + "|2,5\r\n" + barras(1).toLatin1() + "|3\r\n", Botao::Nao);
    EXPECT_EQ(linhas(), (QStringList{S("1=33"), S("21=2,5")}));
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    QTest::mouseClick(frm->BtnConfirmar, Qt::LeftButton);
    ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << plataforma.textos().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 1")).toDouble(), 33);
    EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = 21")).toDouble(), 2.5);
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 2);
}

}  // namespace
