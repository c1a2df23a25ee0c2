// A posting killed (SIGKILL) at each of its steps, in a process of its own
// with the real main window, and the next login on the same database and
// journal: whatever the moment, once the operator accepts what is offered,
// the lines are posted exactly once. On the embedded database and over ODBC.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>

#include "adjust/itensajuste.h"
#include "adjust/lancamento.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "diario_linhas.h"
#include "journal/diarioajuste.h"
#include "maos_operador.h"
#include "platform/plataformateste.h"
#include "support/bancoteste.h"

using namespace brelmok;
using plataforma::Botao;
namespace diario = adjust::diario;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

const QString kPergunta = S("Há um ajuste não lançado deste operador nesta estação");
const QString kSucesso = S("Lançamento efetuado com sucesso!");
const QString kDanificado = S("O arquivo de recuperação está danificado");


// What the journal holds once the process is dead: the death may also have
// torn the record being written.
enum class Diario { Intacto, UltimoRasgado, DesfechoRasgado };

struct Caso {
    const char* passo;  // where the posting stopped
    Diario diario;
    bool oferece;    // the next login offers the lines
    bool jaLancado;  // ... or says they were posted
    const char* porque;
};
const Caso kCasos[] = {
    {"inicio", Diario::Intacto, true, false, "before the transaction: nothing posted, the lines offered"},
    {"linha1", Diario::Intacto, true, false, "during the item inserts: rolled back, offered"},
    {"emcurso", Diario::Intacto, true, false, "recorded in flight, not committed: the database has no such posting"},
    {"emcurso", Diario::UltimoRasgado, true, false, "the in-flight record torn: as if absent, offered"},
    {"confirmado", Diario::Intacto, false, true, "committed, the journal not told: found in the database"},
    {"confirmado", Diario::DesfechoRasgado, false, true, "committed, the outcome torn: found in the database"},
    {"concluido", Diario::Intacto, false, false, "the outcome recorded: the journal holds no line"},
    {"fim", Diario::Intacto, false, false, "the posting done and the screen cleared"},
};

// Where the last framed record begins.
qsizetype inicioDoUltimo(const QByteArray& b) {
    qsizetype pos = 0, ultimo = 0;
    while (pos + 8 <= b.size()) {
        ultimo = pos;
        quint32 n = 0;
        for (int i = 0; i < 4; ++i) n |= quint32(quint8(b[pos + i])) << (8 * i);
        pos += 8 + qsizetype(n);
    }
    return ultimo;
}

QByteArray ler(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void gravar(const QString& arquivo, const QByteArray& b) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(b), b.size());
}

QStringList linhas(db::Conexao& c, const QString& sql) {
    db::Consulta q(c);
    q.setSql(sql);
    q.abrir();
    QStringList r;
    for (; !q.eof(); q.proximo()) {
        QStringList campos;
        for (int i = 0; i < q.numeroColunas(); ++i) campos << q.campo(i).texto();
        r << campos.join(QLatin1Char('|'));
    }
    return r;
}

// What a posting leaves: the adjustments after the demo's, their items, the
// counter and every product's two quantities.
QStringList resultado(db::Conexao& c) {
    QStringList r;
    r << linhas(c, S("select count(*) from Lancto where dsLancamento > '000041'"));
    r << linhas(c, S("select nrPedidos from Sequencial"));
    r << linhas(c, S("select dsLancamento, cdIteLcto, cdProduto, dsStatus, nrQtd, vlPis from IteLcto "
                     "where dsLancamento > '000041' order by dsLancamento, cdIteLcto"));
    r << linhas(c, S("select cdProduto, nrQtdContab, nrQtdReal from Produto order by cdProduto"));
    return r;
}

// A workstation: the real main window on the connection, the operator's login.
struct Estacao {
    Estacao(const QString& texto, const QString& dados) {
        conexao.setStringConexao(texto);
        conexao.abrir();
        plataforma.setPastaDados(dados);
        plataforma.setAgora(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    }
    ~Estacao() { frm.reset(); }
    void entrar() {
        frm = teste::janelaAtiva(ctx);
        teste::confirmarOperador(*frm, S("MARIA"), S("1234"));
    }
    db::Conexao conexao;
    plataforma::PlataformaTeste plataforma;
    common::TabelaPermissoes permissoes;
    common::Contexto ctx{conexao, plataforma, permissoes, {}};
    std::unique_ptr<adjust::TfrmSaida> frm;
};

TEST(LancamentoInterrompido, CadaPassoLancaUmaVez) {
    for (const teste::CaminhoBanco& caminho : teste::kCaminhosBanco) {
        SCOPED_TRACE(caminho.nome);
        teste::PastaTemporaria pasta;
        const auto texto = [&](const QString& arquivo) { return caminho.stringConexao(arquivo); };

        // The same five lines posted without interruption.
        QStringList referencia;
        {
            QTemporaryDir dados;
            Estacao e(texto(teste::novoBancoDemo(pasta.caminho())), dados.path());
            e.entrar();
            const auto script = teste::linhasDiario();
            for (size_t i = 0; i < 5; ++i) teste::lancarLinha(*e.frm, script[i].first, script[i].second);
            e.plataforma.responder(Botao::Sim);
            e.frm->BtnConfirmar->click();
            ASSERT_TRUE(e.plataforma.mostrou(kSucesso)) << e.plataforma.textos().join('\n').toStdString();
            referencia = resultado(e.conexao);
        }

        for (const Caso& caso : kCasos) {
            SCOPED_TRACE(std::string(caso.passo) + ": " + caso.porque);
            const QString banco = teste::novoBancoDemo(pasta.caminho());
            QTemporaryDir dados;

            QProcess filho;
            filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            filho.start(QStringLiteral(BRELMOK_DIARIO_AJUDANTE), {texto(banco), dados.path(), S("lancar"), S(caso.passo)});
            ASSERT_TRUE(filho.waitForStarted());
            QByteArray saida;
            QDeadlineTimer prazo(120000);
            while (!saida.contains("parado\n") && filho.state() == QProcess::Running && !prazo.hasExpired()) {
                filho.waitForReadyRead(100);
                saida += filho.readAllStandardOutput();
            }
            ASSERT_TRUE(saida.contains("parado\n")) << "the posting never reached step " << caso.passo
                                                    << " (waited 120 s; the helper said: " << saida.toStdString() << ")";
            filho.kill();
            ASSERT_TRUE(filho.waitForFinished(10000));

            const QStringList achados = QDir(dados.path()).entryList({S("*.diario")}, QDir::Files);
            ASSERT_EQ(achados.size(), 1) << achados.join(' ').toStdString();
            const QString arquivo = QDir(dados.path()).filePath(achados.first());
            QByteArray bytes = ler(arquivo);
            ASSERT_FALSE(bytes.isEmpty()) << arquivo.toStdString();
            if (caso.diario == Diario::UltimoRasgado) {
                const qsizetype inicio = inicioDoUltimo(bytes);
                ASSERT_EQ(diario::ler(bytes).registros.back().tipo, diario::Registro::Tipo::EmCurso);
                bytes.truncate(inicio + (bytes.size() - inicio) / 2);
            } else if (caso.diario == Diario::DesfechoRasgado) {
                const diario::Estado e = diario::reproduzir(diario::ler(bytes).registros);
                ASSERT_TRUE(e.emCurso);
                diario::Registro r;
                r.tipo = diario::Registro::Tipo::Desfecho;
                r.a = e.emCurso->numero;
                r.b = 1;
                const QByteArray desfecho = diario::codificar(r);
                bytes += desfecho.left(desfecho.size() - 3);
            }
            gravar(arquivo, bytes);

            // The next login on the same database and journal.
            Estacao e(texto(banco), dados.path());
            e.plataforma.responder(Botao::Sim);
            e.entrar();
            const QStringList textos = e.plataforma.textos();
            const QString todos = textos.join('\n');
            EXPECT_EQ(textos.filter(kPergunta).size(), caso.oferece ? 1 : 0) << todos.toStdString();
            EXPECT_EQ(textos.count(S("O ajuste 000042 já foi lançado.")), caso.jaLancado ? 1 : 0) << todos.toStdString();
            EXPECT_EQ(textos.filter(kDanificado).size(), caso.diario == Diario::Intacto ? 0 : 1) << todos.toStdString();
            EXPECT_EQ(e.frm->ItensAjuste1->linhas(), caso.oferece ? 5 : 0);
            if (e.frm->ItensAjuste1->linhas() > 0) {
                e.plataforma.responder(Botao::Sim);
                e.frm->BtnConfirmar->click();
                EXPECT_TRUE(e.plataforma.mostrou(kSucesso)) << e.plataforma.textos().join('\n').toStdString();
            }
            EXPECT_EQ(resultado(e.conexao), referencia);
            EXPECT_TRUE(e.plataforma.falhas().isEmpty()) << e.plataforma.falhas().join('\n').toStdString();
            e.frm.reset();

            // Nothing left to offer a third time.
            const diario::Estado resto = diario::reproduzir(diario::ler(ler(arquivo)).registros);
            EXPECT_TRUE(resto.linhas.empty());
            EXPECT_FALSE(resto.emCurso);
        }
    }
}

}  // namespace
