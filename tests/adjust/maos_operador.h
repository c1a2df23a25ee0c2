#pragma once
// The operator's hands on the main window, shared by the window tests: what
// is typed goes through the real fields, filters and exits.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <gtest/gtest.h>
#include <memory>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QtTest/QTest>

#include "access/janelalogin.h"
#include "window/frmprincipal.h"
#include "common/contexto.h"

namespace brelmok::teste {

// A main window created on that context and active, its login dialog an
// empty stand-in (the tests hand the operator over themselves).
inline std::unique_ptr<adjust::TfrmSaida> janelaAtiva(common::Contexto& ctx, const adjust::ConfiguracaoLocal& local = {}) {
    auto frm = std::make_unique<adjust::TfrmSaida>(ctx);
    frm->fabricaLogin = [](adjust::TfrmSaida& f) { return new QDialog(&f); };
    frm->FormCreate(local);
    frm->show();
    QApplication::setActiveWindow(frm.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    return frm;
}

// The login dialog's hand-over of a user to the main window.
inline void confirmarOperador(adjust::TfrmSaida& f, const QString& usuario, const QString& senha) {
    f.janelaLogin().setCredenciais(usuario, senha);
    f.janelaLogin().EdtSenhaExit();
    f.janelaLogin().setLogin(usuario.toUpper());
    QCoreApplication::processEvents();
}

// Code typed and Enter pressed in EdtCodigo.
inline void digitarCodigo(adjust::TfrmSaida& f, const QString& codigo) {
    f.EdtCodigo->setFocus();
    f.EdtCodigo->clear();
    QTest::keyClicks(f.EdtCodigo, codigo);
    QTest::keyClick(f.EdtCodigo, Qt::Key_Return);
}

// Quantity typed in EdtQtd and the field left.
inline void digitarQuantidade(adjust::TfrmSaida& f, const QString& qtd) {
    f.EdtQtd->setFocus();
    f.EdtQtd->setText(qtd);
    f.BtnCancelar->setFocus();
}

// A line put straight into the adjustment, through its entry point; numeric
// cells left empty read as zero.
inline adjust::ResultadoEntrada incluirLinha(adjust::TfrmSaida& f, adjust::LinhaGrade l) {
    using namespace adjust;
    for (int c : {int(ColQuantidade), int(ColPrecoCompra), int(ColPrecoVenda), int(ColDifContab), int(ColDifReal)})
        if (l[size_t(c)].isEmpty()) l[size_t(c)] = QStringLiteral("0");
    return f.ajuste().lancar(EntradaLinha::nova(l, {}));
}

inline void lancarLinha(adjust::TfrmSaida& f, const QString& codigo, const QString& qtd) {
    digitarCodigo(f, codigo);
    digitarQuantidade(f, qtd);
}

}  // namespace brelmok::teste
