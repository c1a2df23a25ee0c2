/*
 * Checks a scripted double of Plataforma, which stands in for message boxes, inputs, dialogs,
 * beeps, clock and URL fetches. Answers queued with responder are taken in order by the calls that
 * need one, and the boxes, inputs and dialogs shown are recorded for reading afterwards. Three
 * results are kept apart: answers left over (respostasPendentes), calls that found no answer
 * (semRoteiro) and answers that did not suit the call (falhas). The script must therefore be in
 * place before the call, or be added by the aoMostrar hook while the box is open.
 */
#include <gtest/gtest.h>

#include <QPrinter>
#include <functional>
#include <optional>
#include <variant>

#include "impressao.h"
#include "platform/plataformateste.h"

using namespace brelmok::plataforma;

namespace brelmok::plataforma {
// gtest finds PrintTo by argument-dependent lookup, so it sits in this namespace rather than the
// global one; failed comparisons then show the button's name.
void PrintTo(Botao b, std::ostream* os) { *os << nomeBotao(b).toStdString(); }
}  // namespace brelmok::plataforma

// Four answers serve six calls: the two OK boxes take none, so nothing is pending at the end.
TEST(PlataformaTeste, RespondeNaOrdemDoRoteiroEAsCaixasDeOkNaoGastamRespostas) {
    PlataformaTeste p;
    p.responder(Botao::Sim);
    // The input's answer and the file path are both plain strings; only their place in the queue
    // decides which call gets which.
    p.responder(QStringLiteral("|"));
    p.responder(QStringLiteral("/tmp/contagem.txt"));
    p.responder(Botao::Nao);

    p.informacao(QStringLiteral("Ajuste gravado"));  // OK only: takes nothing from the script
    EXPECT_TRUE(p.pergunta(QStringLiteral("Deseja importar?")));
    EXPECT_EQ(p.entrada(QStringLiteral("Separador"), QStringLiteral("Caractere:"), QStringLiteral(";")), QStringLiteral("|"));
    EXPECT_EQ(p.abrirArquivo({}), QStringLiteral("/tmp/contagem.txt"));
    p.mensagem(QStringLiteral("Arquivo lido"));
    EXPECT_FALSE(p.pergunta(QStringLiteral("Deseja realmente sair do sistema?")));

    // Only boxes appear here: the input and the file dialog go to entradas and dialogos instead.
    EXPECT_EQ(p.textos(),
              (QStringList{"Ajuste gravado", "Deseja importar?", "Arquivo lido", "Deseja realmente sair do sistema?"}));
    EXPECT_EQ(p.ultimoTexto(), QStringLiteral("Deseja realmente sair do sistema?"));
    EXPECT_EQ(p.respostasPendentes(), 0);
    EXPECT_TRUE(p.semRoteiro().isEmpty()) << p.semRoteiro().join('\n').toStdString();
    EXPECT_TRUE(p.falhas().isEmpty()) << p.falhas().join('\n').toStdString();
    ASSERT_EQ(p.entradas().size(), 1);
    // The record keeps the value offered, ";", and not the "|" that was answered.
    EXPECT_EQ(p.entradas()[0].proposta, QStringLiteral(";"));
    // OK boxes are recorded too, so the first question is at index 1, after informacao.
    EXPECT_EQ(p.caixas()[1].resposta, Botao::Sim);
}

// An OK box looks at the next answer and takes it only if it is Ok. Pending goes from 2 to 1 with
// aviso, stays at 1 with erro, and pergunta then uses the Sim.
TEST(PlataformaTeste, OkRoteirizadoEhConsumidoPelaCaixaDeOkEOutroBotaoFicaParaAPergunta) {
    PlataformaTeste p;
    p.responder(Botao::Ok);
    p.responder(Botao::Sim);
    p.aviso(QStringLiteral("Atenção"));
    EXPECT_EQ(p.respostasPendentes(), 1);
    p.erro(QStringLiteral("Falhou"));  // Sim is not for an OK box: stays scripted
    EXPECT_EQ(p.respostasPendentes(), 1);
    EXPECT_TRUE(p.pergunta(QStringLiteral("Continuar?")));
    EXPECT_TRUE(p.falhas().isEmpty());
}

// With an empty queue each call falls back to a default and is noted in semRoteiro, which is not a
// failure: falhas stays empty.
TEST(PlataformaTeste, SemRoteiroRespondeOPadraoEAnota) {
    PlataformaTeste p;
    EXPECT_FALSE(p.pergunta(QStringLiteral("Zerar?"), nullptr, {}, Botao::Nao));
    Caixa tres;
    tres.texto = QStringLiteral("Como pesquisar?");
    tres.botoes = {Botao::Sim, Botao::Nao, Botao::Cancelar};
    EXPECT_EQ(p.mostrar(tres), Botao::Sim);  // no default: the first button
    // An unscripted input returns the value it proposed.
    EXPECT_EQ(p.entrada(QStringLiteral("T"), QStringLiteral("Quantidade"), QStringLiteral("1")), QStringLiteral("1"));
    // An unscripted file dialog returns an empty path, the same result a scripted Cancelar gives.
    EXPECT_EQ(p.salvarArquivo({}), QString());
    p.mensagem(QStringLiteral("só OK"));  // never counts as unscripted

    // The four notes are the question, the three-button box, the input and the save dialog.
    const QStringList sem = p.semRoteiro();
    ASSERT_EQ(sem.size(), 4) << sem.join('\n').toStdString();
    EXPECT_TRUE(sem[0].contains(QStringLiteral("Zerar?")));
    EXPECT_TRUE(p.caixas()[0].semRoteiro);
    // Index 2 is the OK box: the input and the save dialog between it and the other boxes are not
    // in this list.
    EXPECT_FALSE(p.caixas()[2].semRoteiro);
    EXPECT_TRUE(p.entradas()[0].semRoteiro);
    EXPECT_TRUE(p.dialogos()[0].semRoteiro);
    EXPECT_TRUE(p.dialogos()[0].salvar);
    EXPECT_TRUE(p.falhas().isEmpty());
}

// Each row scripts one answer and makes one call. The answer is used up whether it suits the call
// or not, so a mismatch shows in falhas and never as pending or unscripted.
TEST(PlataformaTeste, RespostaQueNaoServeParaAChamadaEhFalha) {
    struct Caso {
        const char* nome;
        std::function<void(PlataformaTeste&)> roteiro;
        std::function<void(PlataformaTeste&)> chamada;
        bool falha;
    };
    // False even though Sim is the default button of pergunta: a wrong answer is not treated like
    // a missing one.
    auto pergunta = [](PlataformaTeste& p) { EXPECT_FALSE(p.pergunta(QStringLiteral("Gravar?"))); };
    auto okCancelar = [](PlataformaTeste& p) {
        Caixa c;
        c.texto = QStringLiteral("Confirma?");
        c.botoes = {Botao::Ok, Botao::Cancelar};
        EXPECT_EQ(p.mostrar(c), Botao::Nenhum);
    };
    // Mismatch, Cancelar and Ok all give back the proposed "7", so only the count in falhas tells
    // the mismatch apart.
    auto entrada = [](PlataformaTeste& p) {
        EXPECT_EQ(p.entrada({}, QStringLiteral("Código"), QStringLiteral("7")), QStringLiteral("7"));
    };
    // Ok carries no path, so it fails here although an input accepts it.
    auto arquivo = [](PlataformaTeste& p) { EXPECT_EQ(p.abrirArquivo({}), QString()); };
    const Caso casos[] = {
        {"texto para pergunta", [](auto& p) { p.responder(QStringLiteral("x")); }, pergunta, true},
        {"botão ausente na caixa", [](auto& p) { p.responder(Botao::Sim); }, okCancelar, true},
        {"Sim para entrada", [](auto& p) { p.responder(Botao::Sim); }, entrada, true},
        {"Cancelar para entrada", [](auto& p) { p.responder(Botao::Cancelar); }, entrada, false},
        {"Ok para entrada", [](auto& p) { p.responder(Botao::Ok); }, entrada, false},
        {"Ok para arquivo", [](auto& p) { p.responder(Botao::Ok); }, arquivo, true},
        {"Cancelar para arquivo", [](auto& p) { p.responder(Botao::Cancelar); }, arquivo, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PlataformaTeste p;
        c.roteiro(p);
        c.chamada(p);
        EXPECT_EQ(p.falhas().size(), c.falha ? 1 : 0) << p.falhas().join('\n').toStdString();
        EXPECT_EQ(p.respostasPendentes(), 0);
        EXPECT_TRUE(p.semRoteiro().isEmpty());
    }
}

// The queue is empty when pergunta is called. The hook runs before the answer is looked up, so the
// Nao it adds is used and the box does not count as unscripted.
TEST(PlataformaTeste, GanchoVeACaixaAbertaEPodeResponder) {
    PlataformaTeste p;
    QString vista;
    p.aoMostrar([&](const Caixa& c) {
        vista = c.texto;
        p.responder(Botao::Nao);
    });
    EXPECT_FALSE(p.pergunta(QStringLiteral("Excluir o item?")));
    EXPECT_EQ(vista, QStringLiteral("Excluir o item?"));
    EXPECT_TRUE(p.semRoteiro().isEmpty());
}

TEST(PlataformaTeste, RegistraBipesRelogioEUrlsELimpaTudo) {
    PlataformaTeste p;
    const QDateTime fixo(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    p.setAgora(fixo);
    // The setting decides only what ajustarRelogio returns; the requested time is recorded even
    // when it returns false.
    p.setResultadoAjusteRelogio(false);
    p.bipe();
    p.bipe();
    EXPECT_FALSE(p.ajustarRelogio(fixo.addSecs(60)));
    EXPECT_EQ(p.agora(), fixo);  // the double's clock is not moved by a setting
    p.setBuscarUrl([](const QUrl&, qint64, int) {
        RespostaHttp r;
        r.ok = true;
        r.status = 200;
        r.corpo = "jpeg";
        return r;
    });
    EXPECT_EQ(p.buscarUrl(QUrl(QStringLiteral("http://exemplo/a.jpg")), 10, 10).corpo, QByteArray("jpeg"));
    // Left unused: without it the pending count would be 0 even before limpar.
    p.responder(Botao::Sim);

    EXPECT_EQ(p.bipes(), 2);
    EXPECT_EQ(p.relogiosAjustados(), QList<QDateTime>{fixo.addSecs(60)});
    EXPECT_EQ(p.urlsBuscadas().size(), 1);

    p.limpar();
    EXPECT_EQ(p.bipes(), 0);
    EXPECT_TRUE(p.relogiosAjustados().isEmpty());
    EXPECT_EQ(p.respostasPendentes(), 0);
}

TEST(Plataforma, AtalhosMostramOTipoEOsBotoesDeCadaCaixa) {
    struct Caso {
        const char* nome;
        // Called through the base type, so the default arguments are the ones Plataforma declares.
        std::function<void(Plataforma&)> chamar;
        TipoMensagem tipo;
        QList<Botao> botoes;
        Botao padrao;
        QString titulo;
    };
    const QList<Botao> ok{Botao::Ok};
    const QList<Botao> simNao{Botao::Sim, Botao::Nao};
    const QString t = QStringLiteral("Texto");
    const Caso casos[] = {
        {"mensagem", [&](Plataforma& p) { p.mensagem(t); }, TipoMensagem::Simples, ok, Botao::Nenhum, {}},
        {"informacao", [&](Plataforma& p) { p.informacao(t, nullptr, "Info"); }, TipoMensagem::Informacao, ok, Botao::Nenhum,
         "Info"},
        {"aviso", [&](Plataforma& p) { p.aviso(t); }, TipoMensagem::Aviso, ok, Botao::Nenhum, {}},
        {"erro", [&](Plataforma& p) { p.erro(t, nullptr, "Erro"); }, TipoMensagem::Erro, ok, Botao::Nenhum, "Erro"},
        {"relatarErro", [&](Plataforma& p) { p.relatarErro(t); }, TipoMensagem::Erro, ok, Botao::Nenhum, {}},
        {"pergunta", [&](Plataforma& p) { p.pergunta(t); }, TipoMensagem::Pergunta, simNao, Botao::Sim, {}},
        {"pergunta de aviso, Não por padrão",
         [&](Plataforma& p) { p.pergunta(t, nullptr, {}, Botao::Nao, TipoMensagem::Aviso); },
         TipoMensagem::Aviso,
         simNao,
         Botao::Nao,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PlataformaTeste p;
        // The questions take this Sim; the OK boxes leave it in the queue.
        p.responder(Botao::Sim);
        c.chamar(p);
        ASSERT_EQ(p.caixas().size(), 1);
        const CaixaMostrada m = p.caixas()[0];
        EXPECT_EQ(m.tipo, c.tipo);
        EXPECT_EQ(m.botoes, c.botoes);
        EXPECT_EQ(m.padrao, c.padrao);
        EXPECT_EQ(m.titulo, c.titulo);
        EXPECT_EQ(m.texto, t);
    }
}

TEST(PlataformaTeste, DialogoDeImpressaoRespondeDoRoteiroEAnota) {
    struct Caso {
        const char* nome;
        // nullopt means that nothing is scripted for the row.
        std::optional<std::variant<Botao, QString>> resposta;
        bool aceito;
        QString registrado;
        int falhas, semRoteiro;
    };
    const Caso casos[] = {
        {"nome da impressora", QStringLiteral("Caixa-01"), true, QStringLiteral("Caixa-01"), 0, 0},
        {"Ok aceita a impressora como está", Botao::Ok, true, {}, 0, 0},
        {"Cancelar", Botao::Cancelar, false, {}, 0, 0},
        {"botão que o diálogo não tem", Botao::Sim, false, {}, 1, 0},
        {"sem roteiro cancela", std::nullopt, false, {}, 0, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PlataformaTeste p;
        // visit picks the responder overload for the type held, a button or a printer name.
        if (c.resposta) std::visit([&](const auto& r) { p.responder(r); }, *c.resposta);
        QPrinter impressora;
        impressora.setOutputFormat(QPrinter::PdfFormat);
        EXPECT_EQ(p.escolherImpressora(impressora), c.aceito);
        ASSERT_EQ(p.dialogos().size(), 1);
        // Print and file dialogs share one list; this flag tells them apart.
        EXPECT_TRUE(p.dialogos()[0].impressora);
        EXPECT_FALSE(p.dialogos()[0].salvar);
        // Empty for Ok as well as for Cancelar, so the returned value, not this text, tells
        // acceptance from refusal.
        EXPECT_EQ(p.dialogos()[0].resposta, c.registrado);
        EXPECT_EQ(p.falhas().size(), c.falhas);
        EXPECT_EQ(p.semRoteiro().size(), c.semRoteiro);
        // The unsuitable Sim is used up too, as with the other calls.
        EXPECT_EQ(p.respostasPendentes(), 0);
        // A name no printer has leaves the output where the program put it.
        EXPECT_EQ(impressora.outputFormat(), QPrinter::PdfFormat);
    }
}
