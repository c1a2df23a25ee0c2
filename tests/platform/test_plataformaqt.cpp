#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "impressao.h"
#include "platform/plataformaqt.h"

using namespace brelmok::plataforma;

namespace {

struct CasoCaixa {
    const char* nome;
    Caixa caixa;
    QMessageBox::Icon icone;
    QMap<QMessageBox::StandardButton, QString> botoes;  // every button and its caption
    QMessageBox::StandardButton padrao;                 // NoButton: not checked
    QString titulo;
    QString texto;
};

Caixa caixa(TipoMensagem tipo, QString texto, QList<Botao> botoes, Botao padrao = Botao::Nenhum, QString titulo = {},
            QList<QPair<Botao, QString>> rotulos = {}) {
    Caixa c;
    c.tipo = tipo;
    c.texto = std::move(texto);
    c.botoes = std::move(botoes);
    c.padrao = padrao;
    c.titulo = std::move(titulo);
    c.rotulos = std::move(rotulos);
    return c;
}

// Answers the next modal message box by pressing one of its buttons; polls,
// since the box opens only once the caller's loop runs.
void pressionarQuandoAbrir(QMessageBox::StandardButton qual) {
    auto* t = new QTimer(qApp);
    QObject::connect(t, &QTimer::timeout, t, [t, qual] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            box->button(qual)->click();
        }
    });
    t->start(5);
}

}  // namespace

TEST(PlataformaQt, ConstroiACaixaComIconeBotoesLegendasPadraoETitulo) {
    const QString app = QGuiApplication::applicationDisplayName();
    const CasoCaixa casos[] = {
        {"simples",
         caixa(TipoMensagem::Simples, "Acesso Negado!", {Botao::Ok}),
         QMessageBox::NoIcon,
         {{QMessageBox::Ok, "OK"}},
         QMessageBox::NoButton,
         app,
         "Acesso Negado!"},
        {"erro com título",
         caixa(TipoMensagem::Erro, "Falhou", {Botao::Ok}, Botao::Nenhum, "Erro"),
         QMessageBox::Critical,
         {{QMessageBox::Ok, "OK"}},
         QMessageBox::NoButton,
         "Erro",
         "Falhou"},
        {"informação",
         caixa(TipoMensagem::Informacao, "Feito", {Botao::Ok}),
         QMessageBox::Information,
         {{QMessageBox::Ok, "OK"}},
         QMessageBox::NoButton,
         app,
         "Feito"},
        {"aviso Sim/Não, Não por padrão",
         caixa(TipoMensagem::Aviso, "Sair?", {Botao::Sim, Botao::Nao}, Botao::Nao),
         QMessageBox::Warning,
         {{QMessageBox::Yes, "&Sim"}, {QMessageBox::No, "&Não"}},
         QMessageBox::No,
         app,
         "Sair?"},
        {"pergunta com legendas trocadas",
         caixa(TipoMensagem::Pergunta, "Pesquisar por?", {Botao::Sim, Botao::Nao, Botao::Cancelar}, Botao::Sim, {},
               {{Botao::Sim, "Cód Produto"}, {Botao::Nao, "Descrição"}}),
         QMessageBox::Question,
         {{QMessageBox::Yes, "Cód Produto"}, {QMessageBox::No, "Descrição"}, {QMessageBox::Cancel, "Cancelar"}},
         QMessageBox::Yes,
         app,
         "Pesquisar por?"},
        {"texto simples com CR",
         caixa(TipoMensagem::Informacao, "<b>Brelmok</b> foi atualizado(a).\rReinicie.", {Botao::Ok}),
         QMessageBox::Information,
         {{QMessageBox::Ok, "OK"}},
         QMessageBox::NoButton,
         app,
         "<b>Brelmok</b> foi atualizado(a).\nReinicie."},
    };
    for (const CasoCaixa& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto box = PlataformaQt::construirCaixa(c.caixa);
        EXPECT_EQ(box->icon(), c.icone);
        EXPECT_EQ(box->windowTitle(), c.titulo);
        EXPECT_EQ(box->text(), c.texto);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->buttons().size(), c.botoes.size());
        for (auto it = c.botoes.cbegin(); it != c.botoes.cend(); ++it) {
            QAbstractButton* b = box->button(it.key());
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), it.value());
        }
        if (c.padrao != QMessageBox::NoButton) {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(box->defaultButton()), box->button(c.padrao));
        }
    }
}

TEST(PlataformaQt, MostrarDevolveOBotaoPressionadoTambemDeOutraThread) {
    PlataformaQt p;
    const Caixa pergunta = caixa(TipoMensagem::Pergunta, "Gravar?", {Botao::Sim, Botao::Nao}, Botao::Sim);

    pressionarQuandoAbrir(QMessageBox::No);
    EXPECT_EQ(p.mostrar(pergunta), Botao::Nao);

    // From a worker: the box opens on the user-interface thread, the worker waits.
    Botao daThread = Botao::Nenhum;
    bool terminou = false;
    pressionarQuandoAbrir(QMessageBox::Yes);
    std::thread t([&] {
        daThread = p.mostrar(pergunta);
        QMetaObject::invokeMethod(
            qApp, [&] { terminou = true; }, Qt::QueuedConnection);
    });
    while (!terminou) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    t.join();
    EXPECT_EQ(daThread, Botao::Sim);
}

TEST(FiltroQt, ConverteParesDescricaoPadrao) {
    const std::pair<const char*, const char*> casos[] = {
        {"Arquivo Texto (*.txt)|*.txt", "Arquivo Texto (*.txt)"},
        {"Arquivo Texto (*.txt)|*.txt|Todos os arquivos (*.*)|*.*", "Arquivo Texto (*.txt);;Todos os arquivos (*)"},
        {"Texto|*.txt", "Texto (*.txt)"},
        {"Planilhas (Excel)|*.xls;*.xlsx", "Planilhas (Excel) (*.xls *.xlsx)"},
        {"Textos (*.txt;*.csv)|*.txt;*.csv", "Textos (*.txt *.csv)"},
        {"Texto|*.txt|Sobra", "Texto (*.txt)"},
        {"Imagens (*.png *.jpg)", "Imagens (*.png *.jpg)"},  // already Qt's form
        {"", ""},
    };
    for (const auto& [delphi, qt] : casos) EXPECT_EQ(filtroQt(QString::fromUtf8(delphi)), QString::fromUtf8(qt)) << delphi;
}

// Qt's print dialog, accepted or closed; what it sets on the printer is Qt's.
TEST(PlataformaQt, EscolherImpressoraDizSeODialogoFoiAceito) {
    for (const bool aceitar : {true, false}) {
        SCOPED_TRACE(aceitar ? "aceito" : "cancelado");
        PlataformaQt p;
        QPrinter impressora;
        impressora.setOutputFileName(QStringLiteral("/tmp/nao-usado.pdf"));
        QString titulo;
        auto* t = new QTimer(qApp);
        QObject::connect(t, &QTimer::timeout, t, [t, aceitar, &titulo] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                t->stop();
                t->deleteLater();
                titulo = d->windowTitle();
                aceitar ? d->accept() : d->reject();
            }
        });
        t->start(5);
        EXPECT_EQ(p.escolherImpressora(impressora), aceitar);
        EXPECT_EQ(titulo, QStringLiteral("Imprimir"));
    }
}
