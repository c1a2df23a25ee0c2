// Scale labels and counting by scanner on the main window's first page, on the
// demo database. Demo products 30, 32, 44, 47 (KG) and 45 (UN) carry the
// seven-digit product part of the store's labels as their barcode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <memory>

#include "db/consulta.h"
#include "entry/etiquetabalanca.h"
#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "window/gradeajuste.h"
#include "window/listaconsulta.h"
#include "adjust/regrasentrada.h"
#include "banco_demo_teste.h"
#include "maos_operador.h"

using namespace brelmok;
using adjust::ModoEtiqueta;
using adjust::TfrmSaida;
using plataforma::Botao;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// A store label: "2", the product part's six digits, the value's five, and the
// check digit (or a wrong one).
QString etiqueta(int produto, int valor, bool digitoCerto = true) {
    const QString doze = QStringLiteral("2%1%2").arg(produto, 6, 10, QLatin1Char('0')).arg(valor, 5, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (doze.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    const int digito = (10 - soma % 10) % 10;
    return doze + QString::number(digitoCerto ? digito : (digito + 1) % 10);
}

// ---------------------------------------------------------------- the label itself

TEST(Etiqueta, PartesEDigitoVerificador) {
    struct Caso {
        QString codigo;
        bool etiqueta;
        const char* produto;
        int valor;
        bool digitoValido;
    } casos[] = {
        {etiqueta(30, 1234), true, "2000030", 1234, true},
        {etiqueta(30, 1234, false), true, "2000030", 1234, false},
        {S("2000021000001"), true, "2000021", 0, true},  // a demo weighed product's whole barcode
        {S("7890201000014"), false, "", 0, false},       // an EAN of a manufacturer
        {S("200003001234"), false, "", 0, false},        // twelve digits
        {S("20000300123456"), false, "", 0, false},      // fourteen
        {S("20000300A2345"), false, "", 0, false},
        {S("2 00030012345"), false, "", 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        const auto e = adjust::lerEtiqueta(c.codigo);
        ASSERT_EQ(e.has_value(), c.etiqueta);
        if (!e) continue;
        EXPECT_EQ(e->produto, S(c.produto));
        EXPECT_EQ(e->valor, c.valor);
        EXPECT_EQ(e->digitoValido, c.digitoValido);
    }
}

// The setting by prefix: what each of "20" to "29" reads as ('P' weight,
// 'R' price, '-' not a label), or an error naming the setting.
TEST(Etiqueta, RegrasPorPrefixo) {
    const struct {
        const char* texto;
        const char* modos;  // nullptr: refused
    } casos[] = {
        {"", "----------"},
        {"peso", "PPPPPPPPPP"},
        {" Preço ", "RRRRRRRRRR"},
        {"peso3", "PPPPPPPPPP"},
        {"20-24:peso,25-27:preco,28:peso3", "PPPPPRRRP-"},
        {" 29 : PRECO , 20:peso ", "P--------R"},
        {"22-22:preco", "--R-------"},
        {"S", nullptr},
        {"20-24:peso,24:preco", nullptr},  // 24 twice
        {"24-20:peso", nullptr},
        {"19:peso", nullptr},
        {"2a:peso", nullptr},
        {"200:peso", nullptr},
        {"20:kg", nullptr},
        {"20-24-26:peso", nullptr},
        {"20:peso,", nullptr},
        {":peso", nullptr},
        {"20 peso", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        QString erro;
        const auto r = adjust::RegrasEtiqueta::ler(S(c.texto), &erro);
        ASSERT_EQ(r.has_value(), c.modos != nullptr) << erro.toStdString();
        if (!r) {
            EXPECT_TRUE(erro.contains(S("EtiquetaBalanca"))) << erro.toStdString();
            continue;
        }
        QString modos;
        for (int p = 0; p < 10; ++p) {
            const auto m = r->modo(QStringLiteral("2%1").arg(p) + S("00030012342"));
            modos += m == ModoEtiqueta::Peso ? 'P' : m == ModoEtiqueta::Preco ? 'R' : '-';
        }
        EXPECT_EQ(modos, S(c.modos));
        EXPECT_EQ(r->ligada(), QString(S(c.modos)) != S("----------"));
        // Only thirteen digits starting with "2" are labels.
        for (const char* outro : {"200003001234", "20000300123456", "3000030012342", "2\u066300030012342"})
            EXPECT_EQ(r->modo(S(outro)), ModoEtiqueta::Desligada) << outro;
    }
    EXPECT_EQ(adjust::barrasCompletas(S("2000021")), S("2000021000001"));
    EXPECT_EQ(adjust::barrasCompletas(S("2000022")), S("2000022000000"));
}

TEST(Etiqueta, ConfiguracaoEQuantidade) {
    for (const auto& [texto, modo] : std::vector<std::pair<const char*, ModoEtiqueta>>{
             {"peso", ModoEtiqueta::Peso}, {" PESO ", ModoEtiqueta::Peso}, {"preco", ModoEtiqueta::Preco},
             {"Preço", ModoEtiqueta::Preco}, {"", ModoEtiqueta::Desligada}, {"S", ModoEtiqueta::Desligada}})
        EXPECT_EQ(adjust::modoEtiqueta(S(texto)), modo) << texto;
    for (const auto& [texto, ligado] : std::vector<std::pair<const char*, bool>>{
             {"S", true}, {"sim", true}, {" 1", true}, {"true", true}, {"", false}, {"N", false}, {"2", false}})
        EXPECT_EQ(adjust::configuracaoLigada(S(texto)), ligado) << texto;

    struct Caso {
        ModoEtiqueta modo;
        int valor;
        double preco;
        int casas;
        std::optional<double> quantidade;
    } casos[] = {
        {ModoEtiqueta::Peso, 1234, 5.99, 3, 1.234},
        {ModoEtiqueta::Peso, 0, 5.99, 3, 0.0},
        {ModoEtiqueta::Peso, 99999, 0, 3, 99.999},  // a weight needs no price
        {ModoEtiqueta::Preco, 1198, 5.99, 3, 2.0},
        {ModoEtiqueta::Preco, 1000, 3.0, 3, 3.333},
        {ModoEtiqueta::Preco, 1000, 3.0, 2, 3.33},
        {ModoEtiqueta::Preco, 500, 0.0, 3, std::nullopt},
        {ModoEtiqueta::Preco, 500, -1.0, 3, std::nullopt},
        {ModoEtiqueta::Desligada, 500, 1.0, 3, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.valor << " / " << c.preco);
        const auto q = adjust::quantidadeEtiqueta(c.modo, c.valor, c.preco, c.casas);
        ASSERT_EQ(q.has_value(), c.quantidade.has_value());
        if (q) {
            EXPECT_NEAR(*q, *c.quantidade, 1e-9);
        }
    }
}

// ---------------------------------------------------------------- the window

class Leitura : public teste::BancoDemoTeste {
protected:
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }
    void criar(const char* etiquetaBalanca, const char* contagem) {
        frm.reset();
        adjust::ConfiguracaoLocal local;
        local.etiquetaBalanca = S(etiquetaBalanca);
        local.contagemPorLeitura = S(contagem);
        frm = teste::janelaAtiva(ctx, local);
        plataforma.limpar();
    }
    void ler(const QString& codigo) { teste::digitarCodigo(*frm, codigo); }
    // Code -> quantity of every line of the grid.
    std::map<QString, QString> linhas() const {
        std::map<QString, QString> m;
        for (int i = 0; i < frm->ItensAjuste1->linhas(); ++i)
            m[frm->ItensAjuste1->celula(i, adjust::ColCodigo)] = frm->ItensAjuste1->celula(i, adjust::ColQuantidade);
        return m;
    }
    QString textos() const { return plataforma.textos().join('\n'); }
    // The screen's next update, which shows what the last scans changed.
    bool esperarTela() const {
        return QTest::qWaitFor([&] { return !frm->contagemPendenteNaTela(); }, 2000);
    }

    std::unique_ptr<TfrmSaida> frm;
};

// Keyed in, outside counting mode: the label shows its product and proposes
// its quantity; the line is made when the operator leaves the quantity.
TEST_F(Leitura, EtiquetaDigitadaPropoeAQuantidade) {
    struct Caso {
        const char* nome;
        const char* modo;
        QString codigo;
        QString mensagem;  // empty: none
        int produto;           // shown; -1: none
        const char* quantidade;
        const char* linha;  // quantity of the line after leaving EdtQtd; nullptr: no line
    } casos[] = {
        {"weight", "peso", etiqueta(30, 1234), {}, 30, "1,234", "1,234"},
        {"price", "preco", etiqueta(30, 1198), {}, 30, "2,000", "2,000"},
        {"price of a product whose sale price is 7,49", "preco", etiqueta(32, 1000), {}, 32, "1,335", "1,335"},
        {"wrong check digit", "peso", etiqueta(30, 1234, false), adjust::mensagens::kEtiquetaDigitoInvalido,
         -1, nullptr, nullptr},
        {"labels off", "", etiqueta(30, 1234), S("Produto não encontrado!"), -1, nullptr, nullptr},
        {"no product has that part", "peso", etiqueta(99, 1234), S("Produto não encontrado!"), -1, nullptr, nullptr},
        // 21 is registered by its whole label barcode "2000021000001".
        {"product registered by the whole label barcode", "peso", etiqueta(21, 2500), {}, 21, "2,500", "2,500"},
        // 33 has no barcode: its code is in digits 2-7.
        {"product found by its code", "peso", etiqueta(33, 2000), {}, 33, "2,000", "2,000"},
        {"prefix 20 is a price label", "20:preco,21-29:peso", etiqueta(30, 1198), {}, 30, "2,000", "2,000"},
        {"prefix 20 unlisted is no label", "21-29:peso", etiqueta(30, 1234), S("Produto não encontrado!"), -1, nullptr, nullptr},
        {"a whole barcode is never a label", "peso", S("2000021000001"), {}, 21, "0,000", nullptr},
        {"whole unit", "peso", etiqueta(45, 500), {}, 45, "0,500", nullptr},
        {"whole unit, whole quantity", "peso", etiqueta(45, 2000), {}, 45, "2,000", "2,000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        criar(c.modo, "");
        ler(c.codigo);
        EXPECT_EQ(textos(), c.mensagem);
        if (c.produto < 0) {
            EXPECT_EQ(frm->dblDescricao->chave(), -1);
            EXPECT_EQ(QApplication::focusWidget(), frm->EdtCodigo);
            EXPECT_EQ(frm->EdtCodigo->selectedText(), c.codigo);
            EXPECT_EQ(frm->ItensAjuste1->linhas(), 0);
            continue;
        }
        EXPECT_EQ(frm->EdtCodigo->text(), QString::number(c.produto));
        EXPECT_EQ(frm->dblDescricao->chave(), c.produto);
        EXPECT_EQ(frm->EdtQtd->text(), S(c.quantidade));
        if (!adjust::lerEtiqueta(c.codigo) || c.codigo == S("2000021000001")) {
            EXPECT_TRUE(frm->LblEtiqueta->text().isEmpty());
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), frm->EdtQtd);
        EXPECT_EQ(frm->EdtQtd->selectedText(), S(c.quantidade));
        EXPECT_TRUE(frm->LblEtiqueta->text().startsWith(S("Etiqueta de balança: "))) << frm->LblEtiqueta->text().toStdString();
        // Enter leaves the quantity as typed.
        plataforma.limpar();
        QTest::keyClick(frm->EdtQtd, Qt::Key_Return);
        if (c.linha) {
            EXPECT_EQ(textos(), QString());
            EXPECT_EQ(linhas(), (std::map<QString, QString>{{QString::number(c.produto), S(c.linha)}}));
            EXPECT_TRUE(frm->LblEtiqueta->text().isEmpty());
        } else {
            EXPECT_EQ(textos(), adjust::mensagens::kFracionado);
            EXPECT_EQ(frm->ItensAjuste1->linhas(), 0);
        }
    }
}

// Packs ("12x" then the scan) and Ctrl+Z, which takes the scans back one by
// one, in order, down to removing the line; each step shows the line's total.
TEST_F(Leitura, PacotesEDesfazerSeguemAAritmetica) {
    criar("peso", "S");
    const QString barras1 = valor(S("select cdFabricante from Produto where cdProduto = 1")).toString();
    auto desfazer = [this] { QTest::keyClick(frm->EdtCodigo, Qt::Key_Z, Qt::ControlModifier); };
    struct Passo {
        const char* nome;
        std::function<void()> fazer;
        std::map<QString, QString> linhas;  // every line after it
        const char* leitura;                // what the reading line starts with
        int bipes;                          // beeps so far
    } passos[] = {
        {"one unit", [&] { ler(S("1")); }, {{"1", "1,000"}}, "Última leitura: 1 ", 0},
        {"a pack of twelve", [&] { ler(S("12x1")); }, {{"1", "13,000"}}, "12 × Última leitura: 1 ", 0},
        {"a pack by barcode, capital X", [&] { ler(S("2X") + barras1); }, {{"1", "15,000"}}, "2 × Última leitura: 1 ", 0},
        {"a label", [&] { ler(etiqueta(30, 1234)); }, {{"1", "15,000"}, {"30", "1,234"}}, "Etiqueta de balança: 1,234 kg", 0},
        {"a pack of a label is refused", [&] { ler(S("3x") + etiqueta(30, 500)); }, {{"1", "15,000"}, {"30", "1,234"}},
         "Não contada: 3x", 1},
        {"a pack of zero is refused", [&] { ler(S("0x1")); }, {{"1", "15,000"}, {"30", "1,234"}}, "Não contada: 0x1", 2},
        {"undo the label: its line goes", desfazer, {{"1", "15,000"}}, "Leitura desfeita: 30 ", 2},
        {"undo the pack of two", desfazer, {{"1", "13,000"}}, "Leitura desfeita: 1 ", 2},
        {"undo the pack of twelve", desfazer, {{"1", "1,000"}}, "Leitura desfeita: 1 ", 2},
        {"undo the last unit: the line goes", desfazer, {}, "Leitura desfeita: 1 ", 2},
        {"nothing left to undo", desfazer, {}, "Nada a desfazer", 3},
        {"counting goes on", [&] { ler(S("5x1")); }, {{"1", "5,000"}}, "5 × Última leitura: 1 ", 3},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        p.fazer();
        ASSERT_TRUE(esperarTela());
        EXPECT_EQ(linhas(), p.linhas);
        EXPECT_TRUE(frm->LblEtiqueta->text().startsWith(S(p.leitura))) << frm->LblEtiqueta->text().toStdString();
        EXPECT_EQ(plataforma.bipes(), p.bipes);
        EXPECT_EQ(QApplication::focusWidget(), frm->EdtCodigo);
        EXPECT_EQ(textos(), QString());  // never a box
    }
    // The undo of a pack shows the line's new total.
    ler(S("4x1"));
    desfazer();
    ASSERT_TRUE(esperarTela());
    EXPECT_TRUE(frm->LblEtiqueta->text().endsWith(S("= 5,000"))) << frm->LblEtiqueta->text().toStdString();
    // F2 shows the corrected total too.
    frm->corrigirQuantidade(frm->ultimaLinhaLida(), S("7"));
    ASSERT_TRUE(esperarTela());
    EXPECT_TRUE(frm->LblEtiqueta->text().endsWith(S("= 7,000"))) << frm->LblEtiqueta->text().toStdString();

    // The pack typed shows beside the field until the scan.
    QTest::keyClicks(frm->EdtCodigo, S("12x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frm->LblMultiplicador->isVisible(); }, 10000)) << "the pack never showed";
    EXPECT_EQ(frm->LblMultiplicador->text(), S("× 12"));
    for (const QChar ch : QString(barras1)) QTest::keyClick(frm->EdtCodigo, ch.toLatin1());
    QTest::keyClick(frm->EdtCodigo, Qt::Key_Return);
    ASSERT_TRUE(esperarTela());
    EXPECT_FALSE(frm->LblMultiplicador->isVisible());
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{"1", "19,000"}}));

    // The refused scans' panel: its count in the first line, and a name of
    // its own for the file, written as the store's text files are.
    ASSERT_TRUE(frm->PnlImportacao->isVisible());
    EXPECT_EQ(frm->MemoImportacao->toPlainText().split('\n').value(0), S("Leituras não contadas (contagem por leitura): 2"));
    plataforma.setAgora(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
    const QString salvo = pasta.arquivo(S("recusadas.txt"));
    plataforma.responder(salvo);
    QTest::mouseClick(frm->BtnSalvarImportacao, Qt::LeftButton);
    ASSERT_FALSE(plataforma.dialogos().isEmpty());
    EXPECT_EQ(plataforma.dialogos().back().filtro.nomeInicial, S("leituras-recusadas-2026-12-14.txt"));
    QFile f(salvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("Leituras n\xe3o contadas (contagem por leitura): 2\r\n")) << bytes.left(80).toStdString();
}

// A label setting that does not parse is said at start, and no label is read.
TEST_F(Leitura, EtiquetaMalConfiguradaAvisaAoIniciar) {
    adjust::ConfiguracaoLocal local;
    local.etiquetaBalanca = S("20-24:kg");
    frm = teste::janelaAtiva(ctx, local);
    EXPECT_TRUE(textos().contains(S("A configuração EtiquetaBalanca (seção BRELMOK de Vostrel.ini) é inválida")))
        << textos().toStdString();
    EXPECT_TRUE(textos().contains(S("\"kg\""))) << textos().toStdString();
    plataforma.limpar();
    ler(etiqueta(30, 1234));
    EXPECT_EQ(textos(), S("Produto não encontrado!"));
}

// Counting mode: each scan counts on its product's line; nothing ever stops
// the next scan.
TEST_F(Leitura, ContagemPorLeituraSomaNaLinhaDoProduto) {
    criar("peso", "S");
    ASSERT_TRUE(frm->LblContagemPorLeitura->isVisible());
    EXPECT_TRUE(frm->LblContagemPorLeitura->text().startsWith(S("CONTAGEM POR LEITURA")));
    const QString barras1 = valor(S("select cdFabricante from Produto where cdProduto = 1")).toString();
    plataforma.setAgora(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    struct Caso {
        const char* nome;
        QString lido;
        const char* codigo;      // the line touched; nullptr: refused
        const char* quantidade;  // that line's quantity after the scan
        // Statements the scan runs (-1: not checked): a new product is
        // looked up and read, nothing asked twice; a counted one only found.
        int comandos = -1;
    } casos[] = {
        {"new product", S("1"), "1", "1,000", 2},
        {"same product again", S("1"), "1", "2,000", 1},
        {"its barcode", barras1, "1", "3,000", 1},
        {"code with leading zeros", S("0001"), "1", "4,000"},
        {"label of a new product", etiqueta(30, 1234), "30", "1,234"},
        {"label on the counted line", etiqueta(30, 766), "30", "2,000"},
        {"code on a weighed line", S("30"), "30", "3,000"},
        {"unknown code", S("999999"), nullptr, nullptr, 1},
        {"unknown barcode", S("7899999999999"), nullptr, nullptr},
        {"label with a wrong check digit", etiqueta(30, 500, false), nullptr, nullptr},
        {"inactive product", S("66"), nullptr, nullptr},
        {"fractional label on a whole unit", etiqueta(45, 500), nullptr, nullptr},
        {"label of nothing", etiqueta(30, 0), nullptr, nullptr},
        {"whole label on a whole unit", etiqueta(45, 2000), "45", "2,000"},
        {"count goes on after refusals", S("1"), "1", "5,000"},
    };
    std::map<QString, QString> esperado;
    QStringList recusadas;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        int comandos = 0;
        db::definirObservadorComandos([&](const QString&) { ++comandos; });
        ler(c.lido);
        db::definirObservadorComandos({});
        if (c.comandos >= 0) {
            EXPECT_EQ(comandos, c.comandos);
        }
        EXPECT_EQ(textos(), QString());  // never a box
        EXPECT_EQ(QApplication::focusWidget(), frm->EdtCodigo);
        EXPECT_TRUE(frm->EdtCodigo->text().isEmpty());
        if (c.codigo) {
            esperado[S(c.codigo)] = S(c.quantidade);
            const int linha = frm->ultimaLinhaLida();
            ASSERT_GE(linha, 0);
            EXPECT_EQ(frm->ItensAjuste1->celula(linha, adjust::ColCodigo), S(c.codigo));
            // The grid follows within one screen interval, not at every scan.
            ASSERT_TRUE(esperarTela());
            EXPECT_TRUE(frm->SgDados->selectionModel()->isRowSelected(linha, {}));
            EXPECT_TRUE(frm->SgDados->viewport()->updatesEnabled());
            EXPECT_TRUE(frm->LblEtiqueta->text().contains(S(c.codigo))) << frm->LblEtiqueta->text().toStdString();
            // The fields above the grid show that product, the code field
            // staying empty for the next scan.
            const adjust::LinhaAjuste& n = frm->ItensAjuste1->numeros(linha);
            EXPECT_EQ(frm->dblDescricao->currentText(), frm->ItensAjuste1->celula(linha, adjust::ColDescricao));
            EXPECT_EQ(frm->LblEstoque->text(), adjust::formatarNumero(n.estoqueAntes, S("0.000")));
            EXPECT_EQ(frm->edtCodigoBarras->text(), frm->ItensAjuste1->celula(linha, adjust::ColCodigoBarras));
        } else {
            recusadas << c.lido;
            // The field flashes red, then comes back to its colour.
            ASSERT_TRUE(esperarTela());
            EXPECT_EQ(frm->EdtCodigo->palette().color(QPalette::Base), QColor(255, 170, 170));
            EXPECT_TRUE(QTest::qWaitFor([&] { return frm->EdtCodigo->palette().color(QPalette::Base) != QColor(255, 170, 170); }, 2000));
        }
        EXPECT_EQ(linhas(), esperado);
        EXPECT_EQ(plataforma.bipes(), recusadas.size());
        double unidades = 0;
        for (const auto& [codigo, q] : esperado) unidades += adjust::numeroTelaOuZero(q);
        EXPECT_EQ(frm->LblTotaisGrade->text(),
                  S("Linhas: %1    Unidades: %2").arg(esperado.size()).arg(adjust::formatarNumero(unidades, S("0.000"))) +
                      (recusadas.isEmpty() ? QString() : S("    Recusadas: %1").arg(recusadas.size())));
    }
    // The panel lists every refused scan, with its time, in order.
    ASSERT_TRUE(esperarTela());
    ASSERT_TRUE(frm->PnlImportacao->isVisible());
    const QStringList painel = frm->MemoImportacao->toPlainText().split('\n');
    ASSERT_EQ(painel.size(), recusadas.size() + 1) << frm->MemoImportacao->toPlainText().toStdString();
    EXPECT_EQ(painel[0], S("Leituras não contadas (contagem por leitura): %1").arg(recusadas.size()));
    for (int i = 0; i < recusadas.size(); ++i) EXPECT_TRUE(painel[i + 1].startsWith(S("    09:30:05  ") + recusadas[i] + ' ')) << painel[i + 1].toStdString();
    EXPECT_TRUE(painel[3].endsWith(S("(etiqueta de balança com dígito verificador inválido)")));

    // What was scanned is shown as scanned, never taken as markup.
    const QString marcacao = S("<i>9</i><img src=a>");
    ler(marcacao);
    ASSERT_TRUE(esperarTela());
    EXPECT_TRUE(frm->LblEtiqueta->text().contains(marcacao));
    EXPECT_GE(frm->LblEtiqueta->sizeHint().width(), frm->LblEtiqueta->fontMetrics().horizontalAdvance(frm->LblEtiqueta->text()));

    // The lines carry the product's figures as a keyed line would.
    const int l30 = frm->ItensAjuste1->primeiraLinha(S("30"));
    EXPECT_EQ(frm->ItensAjuste1->celula(l30, adjust::ColDescricao), S("BANANA PRATA KG"));
    EXPECT_EQ(frm->ItensAjuste1->celula(l30, adjust::ColCodigoBarras), S("2000030"));
    EXPECT_EQ(frm->ItensAjuste1->celula(l30, adjust::ColPrecoCompra), S("0,00"));

    // A line removed while counting: the totals follow at the screen's pace.
    const int antes = frm->ItensAjuste1->linhas();
    plataforma.responder(plataforma::Botao::Sim);
    frm->SgDados->setFocus();
    frm->SgDados->setCurrentIndex(frm->ItensAjuste1->index(0, 0));
    QTest::keyClick(frm->SgDados, Qt::Key_Delete);
    ASSERT_EQ(frm->ItensAjuste1->linhas(), antes - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frm->LblTotaisGrade->text().startsWith(S("Linhas: %1 ").arg(antes - 1)); }, 5000))
        << "the totals never followed the removal: " << frm->LblTotaisGrade->text().toStdString();
}

// Keys are gathered while counting and given to the field in one go; what
// reaches the count must be what the field would have held, key by key.
TEST_F(Leitura, TeclasDaContagemComoDigitadas) {
    // '<' Backspace, '[' Home, '>' Enter; anything else typed as is.
    struct Caso {
        const char* nome;
        const char* teclas;
        const char* contado;  // the line counted; nullptr: refused
        const char* recusado;
    } casos[] = {
        {"a burst", "13>", "13", nullptr},
        {"backspace within the burst", "12<3>", "13", nullptr},
        {"home then a digit", "3[1>", "13", nullptr},
        {"longer than the field holds", "1234567890123456789012345>", nullptr, "12345678901234567890"},
        {"spaces around the code", " 13 >", "13", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        criar("", "S");
        frm->EdtCodigo->setFocus();
        for (const char* t = c.teclas; *t; ++t) {
            switch (*t) {
                case '<': QTest::keyClick(frm->EdtCodigo, Qt::Key_Backspace); break;
                case '[': QTest::keyClick(frm->EdtCodigo, Qt::Key_Home); break;
                case '>': QTest::keyClick(frm->EdtCodigo, Qt::Key_Return); break;
                default: QTest::keyClick(frm->EdtCodigo, *t);
            }
        }
        ASSERT_TRUE(esperarTela());
        if (c.contado) {
            EXPECT_EQ(linhas(), (std::map<QString, QString>{{S(c.contado), S("1,000")}}));
        } else {
            EXPECT_EQ(linhas(), (std::map<QString, QString>{}));
            EXPECT_TRUE(frm->MemoImportacao->toPlainText().contains(S("  ") + S(c.recusado) + S(" ("))) << frm->MemoImportacao->toPlainText().toStdString();
        }
        EXPECT_TRUE(frm->EdtCodigo->text().isEmpty());
    }
    // Typed by hand, each key shows in the field as it is typed; and one
    // that leaves the field takes what was typed with it.
    criar("", "S");
    frm->EdtCodigo->setFocus();
    QTest::keyClick(frm->EdtCodigo, '7');
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->EdtCodigo->text(), S("7"));
    QTest::keyClick(frm->EdtCodigo, '8');
    frm->BtnCancelar->setFocus();
    EXPECT_EQ(frm->EdtCodigo->text(), S("78"));
}

// F2 opens the quantity of the last line counted; the cursor comes back to
// the code field and the count goes on from the corrected figure.
TEST_F(Leitura, CorrecaoAMaoDaUltimaLinha) {
    criar("peso", "S");
    for (const char* c : {"1", "2", "2"}) ler(S(c));
    struct Caso {
        const char* digitado;
        const char* quantidade;  // of product 2's line after it
        int bipes;
    } casos[] = {
        {"7", "7,000", 0},
        {"2,5", "7,000", 1},              // product 2 is sold by the unit: refused as a scan would be
        {"abc", "7,000", 1},              // not a number: unchanged
        {"-3", "7,000", 1},               // a count is never negative
        {"7890201000014", "7,000", 1},    // a barcode scanned into it
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        plataforma.limpar();
        ASSERT_EQ(QApplication::focusWidget(), frm->EdtCodigo);
        QTest::keyClick(frm->EdtCodigo, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && editor->parentWidget() && editor->parentWidget()->parentWidget() == frm->SgDados);
        editor->selectAll();
        QTest::keyClicks(editor, S(c.digitado));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the editor commits once it has seen the key
        EXPECT_EQ(QApplication::focusWidget(), frm->EdtCodigo);
        EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("1,000")}, {S("2"), S(c.quantidade)}}));
        EXPECT_EQ(plataforma.bipes(), c.bipes);
        EXPECT_TRUE(plataforma.textos().isEmpty()) << textos().toStdString();
        // The last reading shows the corrected total, or why it was refused.
        ASSERT_TRUE(esperarTela());
        EXPECT_TRUE(frm->LblEtiqueta->text().startsWith(c.bipes ? S("Não contada: ") : S("Última leitura: 2 ")))
            << frm->LblEtiqueta->text().toStdString();
        if (!c.bipes) {
            EXPECT_TRUE(frm->LblEtiqueta->text().endsWith(S(" = ") + S(c.quantidade)));
        }
    }
    ler(S("2"));
    EXPECT_EQ(linhas()[S("2")], S("8,000"));
    // A line removed: F2 finds the product's line wherever it moved.
    plataforma.responder(Botao::Sim);
    frm->SgDadosDblClick(0);
    ASSERT_EQ(frm->ItensAjuste1->linhas(), 1);
    QTest::keyClick(frm->EdtCodigo, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, S("4"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("2"), S("4,000")}}));
}

// Reference mode: the scanned text is the internal reference; the line is
// the product that carries it.
TEST_F(Leitura, ContagemNoModoReferencia) {
    executar(S("update Configuracao set campo_19 = 'KORVAN'"));
    executar(S("update Produto set CDCODIGODIC = 'DUPLA' where cdProduto in (4, 5)"));
    criar("", "S");
    for (const char* r : {"INT-0001", "INT-0002", "INT-0001", "1", "DUPLA"}) ler(S(r));
    EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("2,000")}, {S("2"), S("1,000")}}));
    EXPECT_EQ(textos(), QString());
    ASSERT_TRUE(esperarTela());
    const QString painel = frm->MemoImportacao->toPlainText();
    EXPECT_TRUE(painel.contains(S("  1 (produto não encontrado)"))) << painel.toStdString();
    EXPECT_TRUE(painel.contains(S("  DUPLA (mais de um produto com essa referência)"))) << painel.toStdString();
}

// Off, or with "Balanço" "Não", Enter on a code only shows the product and a
// second line of the same code is refused, as always.
TEST_F(Leitura, ForaDaContagemNadaMuda) {
    struct Caso {
        const char* nome;
        const char* contagem;
        bool balancoNao;
    } casos[] = {{"mode off", "", false}, {"mode on, Balanço Não", "S", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        criar("peso", c.contagem);
        if (c.balancoNao) {
            frm->RgBalanco->item(adjust::kBalancoNao)->click();
            EXPECT_TRUE(frm->LblContagemPorLeitura->isVisible());
            EXPECT_TRUE(frm->LblContagemPorLeitura->text().startsWith(S("Contagem por leitura parada")));
        } else {
            EXPECT_FALSE(frm->LblContagemPorLeitura->isVisible());
        }
        ler(S("1"));
        EXPECT_EQ(frm->ItensAjuste1->linhas(), 0);
        EXPECT_EQ(frm->EdtCodigo->text(), S("1"));
        teste::digitarQuantidade(*frm, S("3"));
        ASSERT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("3,000")}}));
        plataforma.limpar();
        ler(S("1"));
        teste::digitarQuantidade(*frm, S("2"));
        EXPECT_EQ(textos(), adjust::mensagens::kItemRepetido);
        EXPECT_EQ(linhas(), (std::map<QString, QString>{{S("1"), S("3,000")}}));
        // The quantity is corrected in place (F2) in any mode, through the same rules.
        EXPECT_TRUE(frm->ItensAjuste1->flags(frm->ItensAjuste1->index(0, adjust::ColQuantidade)) & Qt::ItemIsEditable);
    }
}

// The grid's titles are measured once, not at every new line; a larger font
// is measured again and the titles stay whole.
TEST_F(Leitura, TitulosDaGradeMedidosDeNovoComOutraFonte) {
    criar("peso", "S");
    QHeaderView* h = frm->SgDados->horizontalHeader();
    const int altura = h->sizeHint().height();
    for (const char* c : {"1", "2", "3"}) ler(S(c));
    ASSERT_EQ(frm->ItensAjuste1->linhas(), 3);
    EXPECT_EQ(h->sizeHint().height(), altura);
    QFont f = h->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    h->setFont(f);
    ler(S("4"));
    ASSERT_TRUE(esperarTela());
    QCoreApplication::processEvents();
    EXPECT_GT(h->sizeHint().height(), altura);
    EXPECT_GE(h->height(), h->sizeHint().height());
}

// The counted grid is posted as any other: balance mode sets each product's
// stock to its count.
TEST_F(Leitura, ContagemLancadaNoBanco) {
    criar("peso", "S");
    teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    for (const QString& c : {S("1"), S("1"), etiqueta(30, 1500), S("30"), S("999999"), S("2")}) ler(c);
    plataforma.limpar();
    plataforma.responder(Botao::Sim);
    QTest::mouseClick(frm->BtnConfirmar, Qt::LeftButton);
    ASSERT_TRUE(plataforma.mostrou(S("Lançamento efetuado com sucesso!"))) << textos().toStdString();
    const std::map<int, double> contagem = {{1, 2}, {30, 2.5}, {2, 1}};
    for (const auto& [cd, q] : contagem) {
        SCOPED_TRACE(cd);
        // The item records the change of stock, the product holds the count.
        EXPECT_DOUBLE_EQ(valor(S("select vlPis + nrBaseCalculoIcms from IteLcto where dsLancamento = '000042' and cdProduto = %1").arg(cd))
                             .toDouble(),
                         q);
        EXPECT_DOUBLE_EQ(valor(S("select nrQtdContab from Produto where cdProduto = %1").arg(cd)).toDouble(), q);
    }
    EXPECT_EQ(valor(S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(), 3);
}

// The grid frozen while scans stream in: whatever happened to the lines
// meanwhile, it thaws showing every line of the model where it belongs, the
// last one scrolled to and painted in its row.
TEST(GradeCongelada, MostraAoDescongelarOQueMudouNoModelo) {
    auto linha = [](QStandardItemModel& m, const QString& texto) { m.appendRow(new QStandardItem(texto)); };
    auto acrescentar = [&](QStandardItemModel& m, int n) {
        for (int i = 0; i < n; ++i) linha(m, S("N%1").arg(m.rowCount()));
    };
    struct Caso {
        const char* nome;
        std::function<void(QStandardItemModel&)> mudar;
    } casos[] = {
        {"lines added", [&](QStandardItemModel& m) { acrescentar(m, 40); }},
        {"a line added, then removed", [&](QStandardItemModel& m) {
             acrescentar(m, 40);
             m.removeRow(m.rowCount() - 1);
         }},
        {"an old line removed among added ones", [&](QStandardItemModel& m) {
             acrescentar(m, 20);
             m.removeRow(2);
             acrescentar(m, 20);
         }},
        {"lines added, then all cleared and added again", [&](QStandardItemModel& m) {
             acrescentar(m, 40);
             m.removeRows(0, m.rowCount());
             acrescentar(m, 3);
         }},
        {"lines added, then the model reset", [&](QStandardItemModel& m) {
             acrescentar(m, 40);
             m.clear();
             acrescentar(m, 30);
         }},
        {"lines added, then moved", [&](QStandardItemModel& m) {
             acrescentar(m, 40);
             m.moveRow({}, 0, {}, m.rowCount());
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStandardItemModel m;
        acrescentar(m, 10);
        adjust::GradeAjuste g;
        g.setModel(&m);
        g.verticalHeader()->setDefaultSectionSize(22);
        g.resize(240, 200);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        g.congelar();
        c.mudar(m);
        const QModelIndex ultima = m.index(m.rowCount() - 1, 0);
        g.descongelar([&] { g.scrollTo(ultima); });
        QCoreApplication::processEvents();
        EXPECT_EQ(g.verticalHeader()->count(), m.rowCount());
        EXPECT_EQ(g.verticalHeader()->length(), 22 * m.rowCount());
        const QRect r = g.visualRect(ultima);
        ASSERT_TRUE(g.viewport()->rect().contains(r)) << r.y();
        EXPECT_EQ(g.indexAt(r.center()), ultima);
        // Its text is on the screen: the row differs from an empty one.
        const QImage tela = g.viewport()->grab().toImage();
        int escuros = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) escuros += qGray(tela.pixel(x, y)) < 100;
        EXPECT_GT(escuros, 10) << m.data(ultima).toString().toStdString();
    }
}

}  // namespace
