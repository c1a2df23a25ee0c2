// The team count on the real program: its start-up, its login, the main
// window's "Contagem em Equipe", a phone over TLS counting into the grid,
// and the posting, which ends the team count.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSslCertificate>
#include <QTcpServer>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>

#include "app/inicializacao.h"
#include "clienteequipe.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "operador_teste.h"
#include "platform/plataformateste.h"
#include "programa_real.h"
#include "window/equipejanela.h"

using namespace brelmok;
using brelmok::equipe::teste::Cliente;
using brelmok::equipe::teste::Resposta;

namespace {

class EquipeReal : public teste::ProgramaReal {};

TEST_F(EquipeReal, UmCelularContaNoProgramaReal) {
    // Listening on port 0 makes the system pick a free port. The socket closes at the end of this
    // block, before the program starts and binds that number itself.
    quint16 porta = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        porta = s.serverPort();
    }
    {
        QFile ini(pasta.filePath("Vostrel.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // EquipePorta gets the port found above, the same one the phone's client connects to
        // further down.
        ini.write(QStringLiteral("[BRELMOK]\r\nContagemPorLeitura=S\r\nEquipeEndereco=127.0.0.1\r\nEquipePorta=%1\r\n")
                      .arg(porta)
                      .toLatin1());
    }
    plataforma::PlataformaTeste plataforma;
    plataforma.setPastaExecutavel(pasta.path());
    teste::EditorNunca editor;
    auto principal = [] { return teste::visivel<adjust::TfrmSaida>(); };
    // Filled in by the last step while the window is up and checked after executarPrograma
    // returns, when the window can no longer be asked.
    std::map<QString, QString> grade;
    bool lancado = false, encerrada = false;
    QString endereco;

    teste::Operador op(
        {
            {"login", [] { return teste::visivel<access::TFrmPedeSenha>() != nullptr; }, [] { teste::entrar("MARIA", "1234"); }},
            teste::janelaAtiva(),
            {"equipe",
             [&] { return principal() && principal()->BtnEquipe->isEnabled(); },
             [&] {
                 adjust::TfrmSaida& j = *principal();
                 j.BtnEquipe->click();
                 ASSERT_TRUE(j.equipe() && j.equipe()->ativa()) << plataforma.textos().join('\n').toStdString();
                 ASSERT_TRUE(j.equipe()->janela()->isVisible());
                 endereco = j.equipe()->servidor().enderecoPagina();
                 // The certificate is read only once the team count is active, and the client is
                 // built with it for the TLS connection.
                 const auto certs = QSslCertificate::fromPath(plataforma.pastaDados() + "/equipe-certificado.pem");
                 ASSERT_FALSE(certs.isEmpty());
                 Cliente c(certs.first(), porta);
                 // The token is everything after the first "=" of the page address's query, so a
                 // token that itself ends in "=" stays whole: "x=ab=" gives "ab=".
                 const QString token = QUrl(endereco).query().section('=', 1);
                 // Two credentials are in play: the page's token authorises the pairing, and the
                 // "chave" in the reply authorises the readings. Both requests carry the same
                 // "dispositivo".
                 const Resposta p = c.pedir("POST", "/api/parear",
                                            QJsonDocument(QJsonObject{{"dispositivo", "celular-real-xx"}, {"nome", "Ana"}}).toJson(),
                                            {{"Authorization", "Bearer " + token.toLatin1()}});
                 ASSERT_EQ(p.status, 200) << p.corpo.toStdString();
                 QJsonArray l;
                 int seq = 0;
                 // The readings are numbered 1 to 4. "1" and "3x1" add 1 and 3 to product 1, "2"
                 // adds 1 to product 2, and "999999" must leave no row in the grid although the
                 // request still answers 200.
                 for (const char* t : {"1", "3x1", "2", "999999"}) l.append(QJsonObject{{"seq", ++seq}, {"texto", t}});
                 const Resposta r = c.pedir("POST", "/api/leituras",
                                            QJsonDocument(QJsonObject{{"dispositivo", "celular-real-xx"}, {"leituras", l}}).toJson(),
                                            {{"Authorization", "Bearer " + p.json.value("chave").toString().toLatin1()}});
                 ASSERT_EQ(r.status, 200) << r.corpo.toStdString();
                 j.mostrarContagem();
                 for (int i = 0; i < j.ItensAjuste1->linhas(); ++i)
                     grade[j.ItensAjuste1->celula(i, adjust::ColCodigo)] = j.ItensAjuste1->celula(i, adjust::ColQuantidade);
                 lancado = teste::confirmarLancamento(j, plataforma);
                 // Read after the posting and before sair, so it shows that the posting ended the
                 // count, not the program's exit.
                 encerrada = !j.equipe()->ativa();
                 teste::sair(j, plataforma);
             }},
        },
        120000);
    EXPECT_EQ(app::executarPrograma(*qApp, plataforma, editor), 0);
    // A failed ASSERT inside a step only leaves that step's lambda, so the values gathered there
    // are checked again out here.
    ASSERT_EQ(op.feitos(), 3u);
    EXPECT_EQ(grade, (std::map<QString, QString>{{"1", "4,000"}, {"2", "1,000"}}));
    EXPECT_TRUE(lancado) << plataforma.textos().join('\n').toStdString();
    EXPECT_TRUE(encerrada);
    EXPECT_TRUE(plataforma.falhas().isEmpty()) << plataforma.falhas().join('\n').toStdString();

    // The balance posted: the stock is what the phone counted.
    db::Conexao conexao;
    conexao.setStringConexao("Provider=SQLite;Data Source=" + banco);
    conexao.abrir();
    db::Consulta q(conexao);
    q.setSql("select cdProduto, nrQtdContab from Produto where cdProduto in (1, 2) order by cdProduto");
    q.abrir();
    ASSERT_EQ(q.quantidade(), 2);
    EXPECT_EQ(q.campo(1).real(), 4);
    q.proximo();
    EXPECT_EQ(q.campo(1).real(), 1);
}

}  // namespace
