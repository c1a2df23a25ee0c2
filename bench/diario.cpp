// Entering 5,000 lines through the main window's fields on a 100,000-product
// database, with the journal of unposted work and without it (the grid's
// changes not journaled): what the journal costs the operator.
#include "window/frmprincipal.h"
#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "ambiente.h"
#include "comum.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <random>
#include <vector>

using namespace brelmok;

namespace {
constexpr int kLinhas = 5000;
}

int main(int argc, char** argv) {
    bench::Ambiente ambiente(argc, argv);
    QTemporaryDir dados;
    ambiente.plataforma.setPastaDados(dados.path());
    adjust::TfrmSaida frm(ambiente.ctx);
    frm.fabricaLogin = [](adjust::TfrmSaida& f) { return new QDialog(&f); };
    if (!frm.FormCreate({})) return 1;
    frm.show();
    QApplication::setActiveWindow(&frm);
    (void)QTest::qWaitForWindowActive(&frm);
    // The operator's login opens the journal.
    frm.janelaLogin().setCredenciais(QStringLiteral("MARIA"), QStringLiteral("1234"));
    frm.janelaLogin().EdtSenhaExit();
    QCoreApplication::processEvents();
    if (frm.CodigoOperador.isEmpty()) {
        std::fprintf(stderr, "login refused\n");
        return 1;
    }
    const auto diario = frm.ajuste().aoMudar();

    std::vector<QString> codigos;
    // Every product the lookup list holds, read whole here only.
    db::Consulta lista(ambiente.conexao);
    lista.setSql(adjust::ListasProdutos::sqlProcura(true));
    lista.abrir();
    for (lista.primeiro(); !lista.eof(); lista.proximo()) codigos.push_back(lista.campo(QStringLiteral("cdProduto")).texto());
    std::mt19937 aleatorio(7);
    std::shuffle(codigos.begin(), codigos.end(), aleatorio);
    codigos.resize(kLinhas);

    // The lines keyed in as the operator does: code and Enter, the quantity,
    // the field left; the event loop runs between lines (the journal's
    // batched sync among what it runs).
    auto digitar = [&](bool comDiario) {
        frm.ajuste().setAoMudar(comDiario ? diario : nullptr);
        frm.limparTela();
        QCoreApplication::processEvents();
        QElapsedTimer relogio;
        relogio.start();
        for (int i = 0; i < kLinhas; ++i) {
            frm.EdtCodigo->setFocus();
            frm.EdtCodigo->clear();
            QTest::keyClicks(frm.EdtCodigo, codigos[size_t(i)]);
            QTest::keyClick(frm.EdtCodigo, Qt::Key_Return);
            frm.EdtQtd->setFocus();
            frm.EdtQtd->setText(QString::number(i % 40 + 1));
            frm.BtnCancelar->setFocus();
            QCoreApplication::processEvents();
        }
        const double ms = double(relogio.nsecsElapsed()) / 1e6;
        if (frm.ItensAjuste1->linhas() != kLinhas) {
            std::fprintf(stderr, "%d lines entered, %d expected: %s\n", frm.ItensAjuste1->linhas(), kLinhas,
                         qPrintable(ambiente.plataforma.textos().join(QLatin1Char('\n'))));
            std::exit(1);
        }
        return ms;
    };
    digitar(true);  // warm-up
    const double razao = bench::razaoMediana(5, [&] { return digitar(true); }, [&] { return digitar(false); });
    bench::figura("enter-5000-lines-journal-vs-none", razao, "x", "<= 1.1x");
    return 0;
}
