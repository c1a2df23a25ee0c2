// One table: every way a line reaches the adjustment against every entry
// rule, through the real window on the demo database. Each path must give
// the rule's outcome; with the adjustment's checks switched off, every path
// must stray from it somewhere, which proves that each one goes through the
// adjustment's entry point rather than checking on its own.
//
// Demo products: 45 is sold by the unit (UN), 30 by weight (KG); both carry
// a store label's product part as their barcode. 66 is outside the screen's
// lookup list. In reference mode (installation KORVAN) each is typed by its
// internal reference, "REF" and its code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <QRadioButton>
#include <functional>
#include <set>
#include <optional>

#include "adjust/ajusteemcurso.h"
#include "adjust/itensajuste.h"
#include "adjust/produto.h"
#include "banco_demo_teste.h"
#include "common/grupoopcoes.h"
#include "journal/diarioajuste.h"
#include "maos_operador.h"
#include "window/frmprincipal.h"
#include "window/listaconsulta.h"

using namespace brelmok;
using adjust::TfrmSaida;
using plataforma::Botao;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

constexpr int kInteiro = 45, kFracionado = 30, kForaDaLista = 66;

QString etiqueta(int produto, int valor) {
    const QString doze = QStringLiteral("2%1%2").arg(produto, 6, 10, QLatin1Char('0')).arg(valor, 5, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (doze.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    return doze + QString::number((10 - soma % 10) % 10);
}

enum class Caminho { Codigo, Barras, Referencia, Descricao, Busca, Etiqueta, Importacao, Leitura, Pacote, F2, Editor, Restauracao };
const Caminho kCaminhos[] = {Caminho::Codigo,     Caminho::Barras,   Caminho::Referencia, Caminho::Descricao,
                             Caminho::Busca,      Caminho::Etiqueta, Caminho::Importacao, Caminho::Leitura,
                             Caminho::Pacote,     Caminho::F2,       Caminho::Editor,     Caminho::Restauracao};
const char* nome(Caminho c) {
    static const char* n[] = {"codigo",     "barras",  "referencia", "descricao", "busca", "etiqueta",
                              "importacao", "leitura", "pacote",     "f2",        "editor", "restauracao"};
    return n[int(c)];
}

// A rule's case: the product, the amount, what the grid holds first, the
// choices; and per path the product's quantity afterwards (nullopt: no line),
// or nothing when the path cannot meet the case.
struct Caso {
    const char* regra;
    int produto;
    const char* quantidade;
    double antes;           // the product's line before (0: none); for F2 and the editor, the line counted
    bool balanco = true;    // false: "Não", "Estoque", "Subtrair"
    std::function<std::optional<std::optional<double>>(Caminho)> esperado;
};

using Esperado = std::optional<std::optional<double>>;
const Esperado kNaoSeAplica = std::nullopt;
Esperado semLinha() { return std::optional<double>(); }
Esperado linha(double q) { return std::optional<double>(q); }
bool corrige(Caminho c) { return c == Caminho::F2 || c == Caminho::Editor; }
bool conta(Caminho c) { return c == Caminho::Importacao || c == Caminho::Leitura || c == Caminho::Pacote; }

const std::vector<Caso>& casos() {
    static const std::vector<Caso> t = {
        // A pack counts whole units only ("12x" and a scan).
        {"fracao_em_unidade_inteira", kInteiro, "1,5", 0, true,
         [](Caminho c) -> Esperado {
             if (c == Caminho::Pacote) return kNaoSeAplica;
             return corrige(c) ? linha(1) : semLinha();
         }},
        {"fracao_em_unidade_fracionada", kFracionado, "1,5", 0, true,
         [](Caminho c) -> Esperado {
             if (c == Caminho::Pacote) return kNaoSeAplica;
             return linha(1.5);
         }},
        {"produto_repetido", kFracionado, "1", 2, true,
         [](Caminho c) -> Esperado {
             if (corrige(c)) return kNaoSeAplica;
             return linha(conta(c) ? 3 : 2);  // a count adds to the line; a typed line is refused
         }},
        {"negativo_em_balanco", kFracionado, "-2", 0, true,
         [](Caminho c) -> Esperado {
             // A label is never negative, nor is a pack.
             if (c == Caminho::Leitura || c == Caminho::Pacote || c == Caminho::Etiqueta) return kNaoSeAplica;
             return corrige(c) ? linha(1) : semLinha();
         }},
        {"saldo_negativo_ao_subtrair", kFracionado, "5", 0, false,
         [](Caminho c) -> Esperado {
             // Only keyed lines and the journal's live under "Não".
             if (conta(c) || corrige(c) || c == Caminho::Etiqueta) return kNaoSeAplica;
             return semLinha();
         }},
        {"produto_fora_da_lista", kForaDaLista, "1", 0, true,
         [](Caminho c) -> Esperado {
             if (corrige(c) || c == Caminho::Descricao || c == Caminho::Etiqueta) return kNaoSeAplica;
             return semLinha();
         }},
    };
    return t;
}

class RegrasCaminhos : public teste::BancoDemoTeste {
protected:
    void SetUp() override {
        BancoDemoTeste::SetUp();
        plataforma.setAgora(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        // The stock "Subtrair" cannot go below, and negative stock refused.
        executar(S("update Produto set nrQtdContab = 1 where cdProduto = %1").arg(kFracionado));
        executar(S("update Configuracao set dsBloqEstqNegativo = 'N'"));
        executar(S("update Produto set CDCODIGODIC = 'REF' || cdProduto where cdProduto in (%1, %2, %3)")
                     .arg(kInteiro)
                     .arg(kFracionado)
                     .arg(kForaDaLista));
        instalacao = valor(S("select campo_19 from Configuracao")).toString();
    }
    void TearDown() override {
        frm.reset();
        BancoDemoTeste::TearDown();
    }
    QString barras(int cd) { return valor(S("select cdFabricante from Produto where cdProduto = %1").arg(cd)).toString(); }

    void abrir(Caminho c) {
        frm.reset();
        executar(S("update Configuracao set campo_19 = '%1'").arg(c == Caminho::Referencia ? S("korvan") : instalacao));
        adjust::ConfiguracaoLocal local;
        local.etiquetaBalanca = S("peso");
        if (c == Caminho::Leitura || c == Caminho::Pacote || c == Caminho::F2 || c == Caminho::Editor)
            local.contagemPorLeitura = S("S");
        frm = teste::janelaAtiva(ctx, local);
        frm->ajuste().setVerificarRegras(verificar);
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    }
    void escolher(bool balanco) {
        if (balanco) return;
        frm->RgBalanco->item(adjust::kBalancoNao)->click();
        frm->RGTipo->item(adjust::kTipoSubtrair)->click();
    }

    // The product's quantity in the grid after the path took the case.
    std::optional<double> aplicar(Caminho c, const Caso& k) {
        const QString cd = QString::number(k.produto);
        const QString q = S(k.quantidade);
        frm.reset();
        // Each case starts from an empty page: no journal of the last one offered back.
        QFile::remove(adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco()));
        if (c == Caminho::Restauracao) {
            escreverDiario(k);
            plataforma.responder(Botao::Sim);
            abrir(c);
        } else {
            abrir(c);
            escolher(k.balanco);
            if (k.antes > 0 && !corrige(c)) {
                adjust::LinhaGrade l;
                l[adjust::ColCodigo] = cd;
                l[adjust::ColQuantidade] = adjust::formatarNumero(k.antes, adjust::kPadraoQuantidade);
                EXPECT_TRUE(teste::incluirLinha(*frm, l).aceita());
            }
        }
        plataforma.limpar();
        switch (c) {
            case Caminho::Codigo:
                teste::lancarLinha(*frm, cd, q);
                break;
            case Caminho::Barras:
                teste::lancarLinha(*frm, barras(k.produto), q);
                break;
            case Caminho::Referencia:
                EXPECT_EQ(frm->configuracao().modoReferencia, S("S"));
                teste::lancarLinha(*frm, S("REF") + cd, q);
                break;
            case Caminho::Descricao: {
                const int i = frm->dblDescricao->modelo()->linhaDaChave(k.produto);
                if (i < 0) return std::nullopt;
                frm->dblDescricao->setCurrentIndex(i);
                emit frm->dblDescricao->activated(i);
                teste::digitarQuantidade(*frm, q);
                break;
            }
            case Caminho::Busca:
                frm->buscaProduto = [this, k](TfrmSaida&) { return adjust::TDOMProduto::ler(conexao, k.produto); };
                frm->EdtCodigo->setFocus();
                QTest::keyClick(frm->EdtCodigo, '*');
                teste::digitarQuantidade(*frm, q);
                break;
            case Caminho::Etiqueta:
                // The label proposes its quantity; leaving the field takes it.
                teste::digitarCodigo(*frm, etiqueta(k.produto, qRound(adjust::numeroTelaOuZero(q) * 1000)));
                frm->BtnCancelar->setFocus();
                break;
            case Caminho::Importacao: {
                const QString caminho = pasta.arquivo(S("contagem.txt"));
                QFile f(caminho);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write((cd + S("|") + q + S("\n")).toLatin1());
                f.close();
                plataforma.responder(S("|"));
                plataforma.responder(Botao::Sim);
                plataforma.responder(caminho);
                QTest::mouseClick(frm->btnImportarTexto, Qt::LeftButton);
                break;
            }
            case Caminho::Leitura:
                // A scan counts one unit; a label its weight.
                teste::digitarCodigo(*frm, q == S("1") ? barras(k.produto)
                                                       : etiqueta(k.produto, qRound(adjust::numeroTelaOuZero(q) * 1000)));
                break;
            case Caminho::Pacote:
                teste::digitarCodigo(*frm, q + S("x") + barras(k.produto));
                break;
            case Caminho::F2:
            case Caminho::Editor: {
                teste::digitarCodigo(*frm, barras(k.produto));  // counted once
                EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->contagemPendenteNaTela(); }, 2000));
                if (c == Caminho::Editor) {
                    frm->ItensAjuste1->setData(frm->ItensAjuste1->index(0, adjust::ColQuantidade), q);
                    break;
                }
                QTest::keyClick(frm->EdtCodigo, Qt::Key_F2);
                auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                if (!editor) {
                    ADD_FAILURE() << "no editor";
                    break;
                }
                editor->selectAll();
                QTest::keyClicks(editor, q);
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();
                break;
            }
            case Caminho::Restauracao:
                break;
        }
        (void)QTest::qWaitFor([&] { return !frm->contagemPendenteNaTela(); }, 2000);
        const int i = frm->ItensAjuste1->primeiraLinha(cd);
        if (i < 0) return std::nullopt;
        return frm->ItensAjuste1->numeros(i).quantidade;
    }

    // The journal a session killed while typing leaves: the choices, the
    // line before (if any), then the case's line, as their texts.
    void escreverDiario(const Caso& k) {
        const QString caminho = adjust::diario::caminhoDiario(plataforma.pastaDados(), plataforma.nomeComputador(), S("2"), conexao.identidadeBanco());
        adjust::diario::Cabecalho cab;
        cab.computador = plataforma.nomeComputador();
        cab.operador = S("2");
        cab.criado = plataforma.agora().toMSecsSinceEpoch();
        cab.banco = conexao.identidadeBanco();
        adjust::diario::Escritor e;
        e.abrir(caminho, cab);
        e.esvaziar();
        adjust::diario::Registro r;
        r.tipo = adjust::diario::Registro::Tipo::Escolhas;
        r.a = k.balanco ? adjust::kBalancoSim : adjust::kBalancoNao;
        r.b = adjust::kAlterarEstoque;
        r.c = k.balanco ? adjust::kTipoSomar : adjust::kTipoSubtrair;
        r.momento = cab.criado;
        e.gravar(r);
        auto incluir = [&](const QString& q) {
            adjust::diario::Registro l;
            l.tipo = adjust::diario::Registro::Tipo::Incluida;
            l.momento = cab.criado;
            l.celulas[adjust::ColCodigo] = QString::number(k.produto);
            l.celulas[adjust::ColQuantidade] = q;
            l.celulas[adjust::ColPrecoCompra] = l.celulas[adjust::ColPrecoVenda] = S("0,00");
            l.celulas[adjust::ColDifContab] = l.celulas[adjust::ColDifReal] = S("1,000");
            e.gravar(l);
        };
        if (k.antes > 0) incluir(adjust::formatarNumero(k.antes, adjust::kPadraoQuantidade));
        incluir(S(k.quantidade));
        e.sincronizar();
        e.fechar();
    }

    // Every path over every case; returns the paths that strayed.
    std::set<QString> percorrer() {
        std::set<QString> desviaram;
        for (Caminho c : kCaminhos) {
            for (const Caso& k : casos()) {
                const Esperado esperado = k.esperado(c);
                if (!esperado) continue;
                const std::optional<double> obtido = aplicar(c, k);
                if (obtido != *esperado) {
                    desviaram.insert(S(nome(c)));
                    if (verificar)
                        ADD_FAILURE() << nome(c) << " / " << k.regra << ": got "
                                      << (obtido ? QString::number(*obtido).toStdString() : "no line") << ", expected "
                                      << (*esperado ? QString::number(**esperado).toStdString() : "no line");
                }
            }
        }
        return desviaram;
    }

    bool verificar = true;
    QString instalacao;  // Configuracao.campo_19 as the demo has it
    std::unique_ptr<TfrmSaida> frm;
};

TEST_F(RegrasCaminhos, CadaCaminhoDaOResultadoDaRegra) {
    percorrer();
    // The panel, the beeps and the boxes are each path's own; none is a failure.
    plataforma.limpar();
}

// The checks live in one place: switched off there, every path lets a case
// through that it refused before.
TEST_F(RegrasCaminhos, SemAsRegrasDoAjusteTodoCaminhoDesvia) {
    verificar = false;
    const std::set<QString> desviaram = percorrer();
    for (Caminho c : kCaminhos) {
        // A pack is whole units of a product the scan found in the list: no
        // case of the table is one it could break.
        if (c == Caminho::Pacote) continue;
        EXPECT_TRUE(desviaram.count(S(nome(c)))) << nome(c);
    }
    plataforma.limpar();
}

}  // namespace
