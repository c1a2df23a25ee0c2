// Database faults at each entry point of the main window: the error is shown
// once with the database's own text, the program and the window go on, the
// typed lines stay, and the database holds what it held (or exactly the
// adjustment that was committed before the fault).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "window/frmprincipal.h"
#include "common/grupoopcoes.h"
#include "textfiles/frmopcoesgerartexto.h"
#include "adjust/itensajuste.h"
#include "window/listaconsulta.h"
#include "adjust/regrasentrada.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "fixtures.h"
#include "maos_operador.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using adjust::TfrmSaida;
using plataforma::Botao;
using plataforma::TipoMensagem;

namespace {

// Decodes as UTF-8, which the accented message texts compared below depend on.
QString S(const char* t) { return QString::fromUtf8(t); }

// One fresh demo database with the real main window over it, its login
// dialog the real one; a second connection plays whoever breaks the database.
class Cena {
public:
    // local: the workstation's settings (counting by scanner, scale labels).
    explicit Cena(const adjust::ConfiguracaoLocal& local = {}) {
        // The order matters: the file must exist before either connection opens it, and the main
        // connection is open before the window that reads through it is created.
        const QString arquivo = teste::novoBancoDemo(pasta.caminho());
        conexao.setStringConexao(QStringLiteral("Provider=SQLite;Data Source=") + arquivo);
        conexao.abrir();
        outra = teste::abrirBanco(arquivo);
        frm = std::make_unique<TfrmSaida>(ctx);
        frm->FormCreate(local);
        frm->show();
        // Focus and key events go to the active window, so the scene activates it and waits before
        // a case starts typing.
        QApplication::setActiveWindow(frm.get());
        (void)QTest::qWaitForWindowActive(frm.get());
    }
    // The window goes first, because it works through the connection and the context. The folder
    // object is declared first among the members, so it is destroyed after both connections have
    // gone.
    ~Cena() {
        frm.reset();
        outra.reset();
    }

    template <class T = QWidget>
    T* w(const char* nome) const {
        // A missing widget is reported by name, but null is still returned, since a function with
        // a result cannot use ASSERT. The caller goes on to use the pointer.
        T* x = frm->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_TRUE(x) << nome;
        return x;
    }
    QString texto(const char* nome) const {
        // Tries a label first and then a line edit, so a case can read either kind by name. If
        // neither exists, w() reports the failure.
        if (auto* l = frm->findChild<QLabel*>(QString::fromLatin1(nome))) return l->text();
        return w<QLineEdit>(nome)->text();
    }
    adjust::ItensAjuste& grade() const { return *frm->ItensAjuste1; }

    // Runs on the second connection, so it still works while the window's own connection is
    // closed, and the window gets no sign of the change until its next query.
    void executarOutra(const QString& sql) {
        db::Consulta q(*outra);
        q.setSql(sql);
        (void)q.executar();
    }
    // Makes queries on the table fail while keeping its rows: "Grupo" becomes "Grupo_fora" and
    // devolver() gives the name back, so the contents can still be compared afterwards.
    void renomear(const char* tabela) { executarOutra(S("ALTER TABLE %1 RENAME TO %1_fora").arg(S(tabela))); }
    void devolver(const char* tabela) { executarOutra(S("ALTER TABLE %1_fora RENAME TO %1").arg(S(tabela))); }

    void confirmarOperador(const QString& usuario) { teste::confirmarOperador(*frm, usuario, S("1234")); }
    void digitarCodigo(const QString& codigo) { teste::digitarCodigo(*frm, codigo); }
    void digitarQuantidade(const QString& qtd) { teste::digitarQuantidade(*frm, qtd); }
    void lancarLinha(const QString& codigo, const QString& qtd) { teste::lancarLinha(*frm, codigo, qtd); }
    void clicar(const char* nome) { QTest::mouseClick(w(nome), Qt::LeftButton); }

    teste::PastaTemporaria pasta;
    db::Conexao conexao;
    std::unique_ptr<db::Conexao> outra;
    plataforma::PlataformaTeste plataforma;
    common::TabelaPermissoes permissoes;
    // Holds the connection, platform and permissions declared above it, so it has to stay after
    // them and before the window that uses it.
    common::Contexto ctx{conexao, plataforma, permissoes, pasta.caminho()};
    std::unique_ptr<TfrmSaida> frm;
};

// What the grid must hold after the event, compared with just before the fault. Mantidas compares
// the product codes in order, Limpas wants no lines, and MaisUma checks the number of lines alone.
enum class Linhas { Mantidas, Limpas, MaisUma };
// Inalterado compares a full copy of the tables; Lancado expects the one adjustment that was
// posted before the fault.
enum class Banco { Inalterado, Lancado };

// One fault scenario. The loop runs preparar, falhar, evento, depois and desfazer in that order,
// so depois sees the window while the fault still holds, and desfazer has to leave the tables
// readable under their own names again.
struct Caso {
    const char* nome;
    std::function<void(Cena&)> preparar;  // before the fault: lines, operator
    std::function<void(Cena&)> falhar;
    std::function<void(Cena&)> evento;    // the entry point
    std::function<void(Cena&)> desfazer;
    const char* erro;  // part of the one error box; nullptr: no error box
    Linhas linhas;
    Banco banco = Banco::Inalterado;
    std::function<void(Cena&)> depois = {};  // what else the handler must have done
    adjust::ConfiguracaoLocal local = {};     // the workstation's settings
};

// With this setting a typed code counts one unit at once, with no quantity entered: code 1 gives
// "1,000", and the same code again gives "2,000" on the same line.
adjust::ConfiguracaoLocal contagem() {
    adjust::ConfiguracaoLocal l;
    l.contagemPorLeitura = QStringLiteral("S");
    return l;
}
adjust::ConfiguracaoLocal contagemComEtiquetas() {
    adjust::ConfiguracaoLocal l = contagem();
    l.etiquetaBalanca = QStringLiteral("peso");
    return l;
}
adjust::ConfiguracaoLocal etiquetas() {
    adjust::ConfiguracaoLocal l;
    l.etiquetaBalanca = QStringLiteral("peso");
    return l;
}

// A workstation that closed with a line of "Balanço" "Não" unposted: its
// journal is there for MARIA's next login.
void linhaNaoLancada(Cena& c) {
    // The order matters here: the operator is confirmed first, and the choice of "Não" comes
    // before the line because changing it later would ask to clear the grid.
    c.confirmarOperador(S("MARIA"));
    c.w<QRadioButton>("RgBalanco_1")->click();
    c.lancarLinha(S("1"), S("5"));
    // The new window is built before the assignment destroys the old one; FormCreate runs after
    // the old one is gone. No operator is confirmed in the new window, so its grid is still empty
    // when the case starts.
    c.frm = std::make_unique<TfrmSaida>(c.ctx);
    c.frm->FormCreate({});
    c.frm->show();
}

void umaLinha(Cena& c) { c.lancarLinha(S("1"), S("5")); }
void operadorEDuasLinhas(Cena& c) {
    c.confirmarOperador(S("MARIA"));
    c.lancarLinha(S("1"), S("5"));
    c.lancarLinha(S("2"), S("3"));
}
// ADM holds the right to cancel an adjustment.
void operadorAdmEUmaLinha(Cena& c) {
    c.confirmarOperador(S("ADM"));
    c.lancarLinha(S("1"), S("5"));
}
adjust::ConfiguracaoLocal limiteDeAprovacao() {
    adjust::ConfiguracaoLocal l;
    l.limiteAprovacaoAjuste = QStringLiteral("0,01");
    return l;
}
void fecharConexao(Cena& c) { c.conexao.fechar(); }
void abrirConexao(Cena& c) { c.conexao.abrir(); }
auto renomeada(const char* t) {
    return std::pair<std::function<void(Cena&)>, std::function<void(Cena&)>>{[t](Cena& c) { c.renomear(t); },
                                                                              [t](Cena& c) { c.devolver(t); }};
}
void confirmar(Cena& c) {
    c.plataforma.responder(Botao::Sim);
    c.clicar("BtnConfirmar");
}

// SQLite's own wording. The comparison ignores case and looks for this part alone, so the table
// name that follows does not matter.
const char* const kSemTabela = "no such table";
const char* const kFechada = "A conexão com o banco de dados não está aberta.";

TEST(FalhasNaJanela, CadaPontoDeEntradaMostraOErroEContinua) {
    const auto [semAliquotas, comAliquotas] = renomeada("Aliquotas");
    const auto [semSequencial, comSequencial] = renomeada("Sequencial");
    const auto [semPessoa, comPessoa] = renomeada("Pessoa");
    const auto [semProduto, comProduto] = renomeada("Produto");
    const auto [semSenha, comSenha] = renomeada("Senha");
    const auto [semUnidade, comUnidade] = renomeada("UNIDADE");
    const auto [semSubGrupo, comSubGrupo] = renomeada("SubGrupo");
    const auto [semIteLcto, comIteLcto] = renomeada("IteLcto");
    const auto [semAjusteEstoque, comAjusteEstoque] = renomeada("AjusteEstoque");
    const auto nada = [](Cena&) {};

    const Caso casos[] = {
        // The name lists are read as they are looked at: opened, the first page fails.
        {"lista de descricoes aberta", umaLinha, semProduto,
         [](Cena& c) {
             c.frm->dblDescricao->recarregar();  // as after a posting: read when next opened
             c.frm->dblDescricao->showPopup();
             c.frm->dblDescricao->hidePopup();
         },
         comProduto, kSemTabela, Linhas::Mantidas},
        {"letra digitada na lista de descricoes", umaLinha, semProduto,
         [](Cena& c) { QTest::keyClick(c.frm->dblDescricao, Qt::Key_A); }, comProduto, kSemTabela, Linhas::Mantidas},
        {"codigo com Enter", umaLinha, semAliquotas, [](Cena& c) { c.digitarCodigo(S("2")); }, comAliquotas, kSemTabela,
         Linhas::Mantidas},
        {"descricao escolhida", umaLinha,
         [](Cena& c) {
             c.frm->dblDescricao->recarregar();
             c.frm->dblDescricao->modelo()->carregar();  // the names on the list, then the database gone
             c.conexao.fechar();
         },
         [](Cena& c) { emit c.frm->dblDescricao->activated(c.frm->dblDescricao->modelo()->linhaDaChave(2)); }, abrirConexao,
         kFechada, Linhas::Mantidas},
        // A fraction check that cannot read UNIDADE allows the fraction.
        {"saida da quantidade", [](Cena& c) { c.digitarCodigo(S("2")); }, semUnidade,
         [](Cena& c) { c.digitarQuantidade(S("1,5")); }, comUnidade, nullptr, Linhas::MaisUma},
        {"escolha Pedido", umaLinha, semSequencial,
         [](Cena& c) {
             c.plataforma.responder(Botao::Sim);
             c.w<QRadioButton>("RGAjustar_1")->click();
         },
         comSequencial, kSemTabela, Linhas::Limpas, Banco::Inalterado,
         [](Cena& c) {
             // The choice is made and its own handling ran around the failure.
             EXPECT_EQ(c.w<common::GrupoOpcoes>("RGAjustar")->itemIndex(), adjust::kAlterarPedido);
             EXPECT_EQ(c.w<QLabel>("Label34")->text(), adjust::textoLabel34(adjust::kAlterarPedido));
         }},
        // Cancelling reads nothing: it clears the screen with the database gone.
        {"cancelar", umaLinha, fecharConexao,
         [](Cena& c) {
             c.plataforma.responder(Botao::Sim);
             c.clicar("BtnCancelar");
         },
         abrirConexao, nullptr, Linhas::Limpas},
        {"logoff e a lista do login", umaLinha, semSenha, [](Cena& c) { c.clicar("btnLogoff"); }, comSenha, kSemTabela,
         Linhas::Limpas},
        // A refused operator asks for a new login from a timer; its user list fails.
        {"login pedido pelo temporizador", nada,
         [](Cena& c) {
             c.plataforma.aoMostrar([&c](const plataforma::Caixa& caixa) {
                 if (caixa.texto == S("Acesso Negado!")) c.renomear("Senha");
             });
         },
         [](Cena& c) { c.confirmarOperador(S("JOAO")); }, comSenha, kSemTabela, Linhas::Mantidas},
        {"confirmar sem poder ler o numero", operadorEDuasLinhas, semSequencial, confirmar, comSequencial, kSemTabela,
         Linhas::Mantidas},
        {"confirmar com a gravacao falhando", operadorEDuasLinhas,
         [](Cena& c) {
             c.executarOutra(S("CREATE TRIGGER falha BEFORE INSERT ON IteLcto BEGIN SELECT RAISE(ABORT, 'falha injetada'); END"));
         },
         confirmar, [](Cena& c) { c.executarOutra(S("DROP TRIGGER falha")); }, "Não foi possível efetuar lançamentos!",
         Linhas::Mantidas},
        // The text operations: the export's query, the import's lookup.
        {"gerar texto", operadorEDuasLinhas, semPessoa,
         [](Cena& c) {
             QTimer::singleShot(0, c.frm.get(), [&c] {
                 if (auto* d = c.frm->findChild<adjust::TformOpcoesGerarTexto*>()) d->Button1->click();
             });
             c.clicar("BtnGerarTexto");
         },
         comPessoa, kSemTabela, Linhas::Mantidas, Banco::Inalterado,
         [](Cena& c) { EXPECT_TRUE(c.plataforma.dialogos().isEmpty()); }},
        {"importar texto", operadorEDuasLinhas, semProduto,
         [](Cena& c) {
             const QString arquivo = c.pasta.arquivo(S("contagem.txt"));
             QFile f(arquivo);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("3|4\n");
             f.close();
             c.plataforma.responder(S("|"));
             c.plataforma.responder(Botao::Sim);
             c.plataforma.responder(arquivo);
             c.clicar("btnImportarTexto");
         },
         comProduto, kSemTabela, Linhas::Mantidas, Banco::Inalterado,
         [](Cena& c) {
             EXPECT_TRUE(c.frm->MemoImportacao->toPlainText().contains(S("Importação interrompida na linha 1")));
         }},
        // "Imprimir" on each report page: the error, and no preview (a modal
        // window would be counted).
        {"imprimir estoque", umaLinha, semSubGrupo,
         [](Cena& c) {
             c.frm->Pagecontrol->setCurrentWidget(c.frm->TabSheet4);
             c.clicar("BtnImprimir");
         },
         comSubGrupo, kSemTabela, Linhas::Mantidas},
        {"imprimir ajustes", umaLinha, semIteLcto,
         [](Cena& c) {
             c.frm->Pagecontrol->setCurrentWidget(c.frm->TabSheet6);
             c.clicar("BtnImprimir");
         },
         comIteLcto, kSemTabela, Linhas::Mantidas},
        {"imprimir ajustes com codigo colado", umaLinha, nada,
         [](Cena& c) {
             c.frm->Pagecontrol->setCurrentWidget(c.frm->TabSheet6);
             c.frm->cbCodigo->setText(S("12a"));
             c.clicar("BtnImprimir");
         },
         [](Cena& c) { c.frm->cbCodigo->clear(); }, "não é um número", Linhas::Mantidas},
        // The supplier list reads its code from the database on each choice.
        {"escolher fabricante", umaLinha, semPessoa,
         [](Cena& c) {
             c.frm->Pagecontrol->setCurrentWidget(c.frm->TabSheet4);
             c.frm->CBxFornecedor->setCurrentIndex(0);
         },
         comPessoa, kSemTabela, Linhas::Mantidas,
         Banco::Inalterado, [](Cena& c) { EXPECT_TRUE(c.frm->EdtCdFAb->text().isEmpty()); }},
        {"imprimir diario", umaLinha, semAjusteEstoque,
         [](Cena& c) {
             c.frm->Pagecontrol->setCurrentWidget(c.frm->TabSheet3);
             c.clicar("BtnImprimir");
         },
         comAjusteEstoque, kSemTabela, Linhas::Mantidas},
        // The error is shown; the field is empty for the next scan.
        {"leitura na contagem", [](Cena& c) { c.digitarCodigo(S("1")); }, semAliquotas,
         [](Cena& c) { c.digitarCodigo(S("2")); }, comAliquotas, kSemTabela, Linhas::Mantidas, Banco::Inalterado,
         [](Cena& c) {
             EXPECT_TRUE(c.frm->EdtCodigo->text().isEmpty());
             EXPECT_EQ(QApplication::focusWidget(), c.frm->EdtCodigo);
             EXPECT_EQ(c.grade().celula(0, adjust::ColQuantidade), S("1,000"));
         },
         contagem()},
        // A pack, and a label whose product is found by its code, counted
        // while the product's figures fail: the same error, nothing counted.
        {"pacote na contagem", [](Cena& c) { c.digitarCodigo(S("1")); }, semAliquotas,
         [](Cena& c) { c.digitarCodigo(S("3x2")); }, comAliquotas, kSemTabela, Linhas::Mantidas, Banco::Inalterado,
         [](Cena& c) {
             EXPECT_TRUE(c.frm->EdtCodigo->text().isEmpty());
             EXPECT_EQ(c.grade().celula(0, adjust::ColQuantidade), S("1,000"));
         },
         contagem()},
        {"etiqueta na contagem pelo codigo", [](Cena& c) { c.digitarCodigo(S("1")); }, semAliquotas,
         [](Cena& c) { c.digitarCodigo(S("2000033010005")); }, comAliquotas, kSemTabela, Linhas::Mantidas,
         Banco::Inalterado,
         [](Cena& c) {
             EXPECT_TRUE(c.frm->EdtCodigo->text().isEmpty());
             EXPECT_EQ(QApplication::focusWidget(), c.frm->EdtCodigo);
         },
         contagemComEtiquetas()},
        // A scale label keyed in, its product's figures failing.
        {"etiqueta digitada", umaLinha, semAliquotas,
         [](Cena& c) { c.digitarCodigo(S("2000030012347")); }, comAliquotas, kSemTabela, Linhas::Mantidas,
         Banco::Inalterado, {}, etiquetas()},
        // The lines come back although the lists the restored choice rebuilds
        // fail, and the product's list cannot be asked.
        {"login que recupera linhas", linhaNaoLancada, semProduto,
         [](Cena& c) {
             c.plataforma.responder(Botao::Sim);
             c.confirmarOperador(S("MARIA"));
         },
         comProduto, kSemTabela, Linhas::MaisUma, Banco::Inalterado,
         [](Cena& c) { EXPECT_EQ(c.w<common::GrupoOpcoes>("RgBalanco")->itemIndex(), adjust::kBalancoNao); }},
        // What "Confirmar" asks before it posts, and the cancellation.
        {"confirmar sem poder ler o estoque", operadorEDuasLinhas, semProduto, confirmar, comProduto, kSemTabela,
         Linhas::Mantidas},
        {"aprovacao sem poder ler as senhas", operadorEDuasLinhas,
         [](Cena& c) {
             c.plataforma.aoDialogo(S("FrmAprovacaoAjuste"), [](QDialog& d) {
                 d.findChild<QLineEdit*>(S("EdtUsuarioAprovador"))->setText(S("ADM"));
                 d.findChild<QLineEdit*>(S("EdtSenhaAprovador"))->setText(S("1234"));
                 return int(QDialog::Accepted);
             });
             c.renomear("Senha");
         },
         [](Cena& c) { c.clicar("BtnConfirmar"); }, comSenha, kSemTabela, Linhas::Mantidas, Banco::Inalterado, {},
         limiteDeAprovacao()},
        {"gerar recontagem", operadorEDuasLinhas,
         [](Cena& c) {
             c.plataforma.aoDialogo(S("FrmRevisaoBalanco"), [](QDialog& d) {
                 d.findChild<QPushButton*>(S("BtnGerarRecontagem"))->click();
                 return int(QDialog::Rejected);
             });
             c.renomear("Pessoa");
         },
         [](Cena& c) { c.clicar("BtnConfirmar"); }, comPessoa, kSemTabela, Linhas::Mantidas, Banco::Inalterado,
         [](Cena& c) { EXPECT_TRUE(c.plataforma.dialogos().isEmpty()); }},
        {"cancelar ajuste sem poder ler a lista", operadorAdmEUmaLinha, semIteLcto,
         [](Cena& c) { c.clicar("BtnCancelarAjuste"); }, comIteLcto, kSemTabela, Linhas::Mantidas},
        {"cancelar ajuste com a gravacao falhando", operadorAdmEUmaLinha,
         [](Cena& c) {
             c.executarOutra(S("CREATE TRIGGER falha BEFORE UPDATE ON Lancto BEGIN SELECT RAISE(ABORT, 'falha injetada'); END"));
             c.plataforma.aoDialogo(S("FrmCancelarAjuste"), [&c](QDialog& d) {
                 d.findChild<QLineEdit*>(S("EdtNumeroAjuste"))->setText(S("40"));
                 d.findChild<QPushButton*>(S("BtnVerAjuste"))->click();
                 c.plataforma.responder(Botao::Sim);
                 d.findChild<QPushButton*>(S("BtnConfirmarCancelamento"))->click();
                 return int(QDialog::Rejected);
             });
         },
         [](Cena& c) { c.clicar("BtnCancelarAjuste"); }, [](Cena& c) { c.executarOutra(S("DROP TRIGGER falha")); },
         "Nada foi alterado", Linhas::Mantidas},
        {"limpar a tela depois do lancamento", operadorEDuasLinhas,
         [](Cena& c) {
             c.plataforma.aoMostrar([&c](const plataforma::Caixa& caixa) {
                 if (caixa.texto.startsWith(S("Lançamento efetuado com sucesso!"))) c.renomear("Produto");
             });
         },
         // Clearing the screen reads no product: the posting ends without a word more.
         confirmar, comProduto, nullptr, Linhas::Limpas, Banco::Lancado,
         [](Cena& c) { EXPECT_EQ(c.texto("EdtLancto"), S("000043")); }},
        // The report offered after a posting, its data gone: told, and the posting stays posted.
        {"relatorio oferecido depois do lancamento", operadorEDuasLinhas,
         [](Cena& c) {
             c.plataforma.aoMostrar([&c](const plataforma::Caixa& caixa) {
                 if (caixa.texto.startsWith(S("Imprimir o relatório do movimento"))) c.renomear("IteLcto");
             });
         },
         [](Cena& c) {
             c.plataforma.responder(Botao::Sim);  // the posting
             c.plataforma.responder(Botao::Sim);  // its report
             c.clicar("BtnConfirmar");
         },
         comIteLcto, kSemTabela, Linhas::Limpas, Banco::Lancado,
         [](Cena& c) { EXPECT_TRUE(c.plataforma.dialogos().isEmpty()); }},
        // Backspace back to the whole list asks the chosen product's name.
        {"backspace na lista de descricoes",
         [](Cena& c) {
             umaLinha(c);
             QTest::keyClick(c.frm->dblDescricao, Qt::Key_A);
         },
         semProduto, [](Cena& c) { QTest::keyClick(c.frm->dblDescricao, Qt::Key_Backspace); }, comProduto, kSemTabela,
         Linhas::Mantidas},
    };

    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Cena c(k.local);
        k.preparar(c);
        ASSERT_TRUE(c.plataforma.falhas().isEmpty());
        const QStringList linhasAntes = [&] {
            QStringList l;
            for (int i = 0; i < c.grade().linhas(); ++i) l << c.grade().celula(i, adjust::ColCodigo);
            return l;
        }();
        const QStringList bancoAntes = teste::copiaTabelas(c.conexao);
        c.plataforma.limpar();
        if (k.banco == Banco::Lancado) {
            ASSERT_FALSE(linhasAntes.isEmpty());
        }

        // A login dialog that opens although its list failed is closed and counted.
        int modais = 0;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto* m = QApplication::activeModalWidget()) {
                ++modais;
                m->close();
            }
        });
        vigia.start(200);

        k.falhar(c);
        k.evento(c);
        const auto errosMostrados = [&] {
            QStringList erros;
            for (const auto& cx : c.plataforma.caixas())
                if (cx.tipo == TipoMensagem::Erro) erros << cx.texto;
            return erros;
        };
        // The error may come from a timer the handler started.
        if (k.erro) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !errosMostrados().isEmpty(); }, 30000)) << "no error box";
        }
        QCoreApplication::processEvents();
        vigia.stop();
        const QStringList erros = errosMostrados();
        if (k.erro) {
            ASSERT_EQ(erros.size(), 1) << c.plataforma.textos().join('\n').toStdString();
            EXPECT_TRUE(erros.first().contains(S(k.erro), Qt::CaseInsensitive)) << erros.first().toStdString();
        } else {
            EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        }
        EXPECT_EQ(modais, 0);
        EXPECT_TRUE(c.plataforma.falhas().isEmpty()) << c.plataforma.falhas().join('\n').toStdString();

        QStringList linhasDepois;
        for (int i = 0; i < c.grade().linhas(); ++i) linhasDepois << c.grade().celula(i, adjust::ColCodigo);
        switch (k.linhas) {
            case Linhas::Mantidas:
                EXPECT_EQ(linhasDepois, linhasAntes);
                break;
            case Linhas::Limpas:
                EXPECT_TRUE(linhasDepois.isEmpty());
                break;
            case Linhas::MaisUma:
                EXPECT_EQ(linhasDepois.size(), linhasAntes.size() + 1);
                break;
        }
        if (k.depois) k.depois(c);

        k.desfazer(c);
        c.plataforma.aoMostrar({});
        if (k.banco == Banco::Inalterado) {
            EXPECT_EQ(teste::copiaTabelas(c.conexao), bancoAntes);
        } else {
            // Exactly the adjustment committed before the fault.
            EXPECT_EQ(teste::valor(c.conexao, S("select count(*) from Lancto where dsLancamento = '000042'")).toInt(), 1);
            EXPECT_EQ(teste::valor(c.conexao, S("select count(*) from IteLcto where dsLancamento = '000042'")).toInt(),
                      linhasAntes.size());
            EXPECT_EQ(teste::valor(c.conexao, S("select nrPedidos from Sequencial")).toInt(), 42);
        }

        // The window still answers: a product is looked up and shown.
        c.plataforma.limpar();
        ASSERT_TRUE(c.frm->isVisible());
        c.digitarCodigo(S("1"));
        EXPECT_TRUE(c.plataforma.textos().isEmpty()) << c.plataforma.textos().join('\n').toStdString();
        if (k.local.contagemPorLeitura == QLatin1String("S"))
            EXPECT_EQ(c.grade().celula(c.grade().primeiraLinha(S("1")), adjust::ColQuantidade), S("2,000"));
        else
            EXPECT_EQ(c.texto("LblUnidade"), S("UN"));
    }
}

}  // namespace
