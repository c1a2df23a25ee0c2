#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "common/filtroenter.h"
#include "platform/plataformateste.h"

using brelmok::common::GanchoEnter;
using brelmok::common::SemEnterTab;

namespace {

// Counts the Enter presses that reach a widget (the window, after the field
// has ignored them).
class ContaEnter : public QObject {
public:
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) ++n;
        }
        return false;
    }
};

// A window with three fields, shown and active, the focus in the first.
class Gancho : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&janela);
        for (QLineEdit** e : {&a, &b, &c}) {
            *e = new QLineEdit(&janela);
            layout->addWidget(*e);
        }
        a->setObjectName("a");
        b->setObjectName("b");
        c->setObjectName("c");
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        a->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), a);
        gancho = std::make_unique<GanchoEnter>();
    }

    QString foco() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

    QWidget janela;
    QLineEdit* a = nullptr;
    QLineEdit* b = nullptr;
    QLineEdit* c = nullptr;
    std::unique_ptr<GanchoEnter> gancho;
};

}  // namespace

TEST_F(Gancho, EnterMoveOFocoEContinuaEntregue) {
    EXPECT_FALSE(gancho->ativo());
    gancho->ProcessaMsg();
    EXPECT_TRUE(gancho->ativo());
    ContaEnter naJanela;
    janela.installEventFilter(&naJanela);
    QSignalSpy enterEmA(a, &QLineEdit::returnPressed);
    QSignalSpy enterEmB(b, &QLineEdit::returnPressed);

    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "b");
    EXPECT_EQ(enterEmA.count(), 1);  // the Enter itself still arrives, once
    EXPECT_EQ(enterEmB.count(), 0);
    EXPECT_EQ(naJanela.n, 1);  // and goes on to the parent once

    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(foco(), "c");
    EXPECT_EQ(enterEmB.count(), 1);
}

TEST_F(Gancho, NaoProcessaMsgEOGuarda) {
    gancho->ProcessaMsg();
    gancho->NaoProcessaMsg();
    QSignalSpy enterEmA(a, &QLineEdit::returnPressed);
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "a");
    EXPECT_EQ(enterEmA.count(), 1);

    gancho->ProcessaMsg();
    {
        SemEnterTab semTab(*gancho);
        EXPECT_FALSE(gancho->ativo());
        QTest::keyClick(a, Qt::Key_Return);
        EXPECT_EQ(foco(), "a");
    }
    EXPECT_TRUE(gancho->ativo());
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "b");

    // Off before: off after.
    gancho->NaoProcessaMsg();
    { SemEnterTab semTab(gancho.get()); }
    EXPECT_FALSE(gancho->ativo());
    { SemEnterTab semTab(nullptr); }  // no hook: nothing to do
}

TEST_F(Gancho, CaixaDuranteOEnter) {
    // An Enter handler that shows a box: with the hook off around it ("message
    // hook off") the focus stays where the handler leaves it; with the hook on
    // the Enter moves it as well.
    brelmok::plataforma::PlataformaTeste plataforma;
    bool desligar = true;
    QObject::connect(a, &QLineEdit::returnPressed, a, [&] {
        if (desligar) {
            SemEnterTab semTab(*gancho);
            plataforma.informacao(QStringLiteral("Produto não encontrado!"));
        } else {
            plataforma.informacao(QStringLiteral("Produto não encontrado!"));
        }
        a->setFocus();
        a->selectAll();
    });
    gancho->ProcessaMsg();

    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "a");
    EXPECT_TRUE(gancho->ativo());

    desligar = false;
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "b");
    EXPECT_EQ(plataforma.textos().size(), 2);
}

TEST_F(Gancho, TabSaiDeOndeOFocoEsta) {
    // The Tab follows the Enter's handling, from the field that then has the
    // focus, as a key press queued behind the Enter would.
    QObject::connect(a, &QLineEdit::returnPressed, b, [this] { b->setFocus(); });
    gancho->ProcessaMsg();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "c");
}

TEST_F(Gancho, DestruidoDeixaDeAgir) {
    gancho->ProcessaMsg();
    gancho.reset();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "a");

    // A new one starts off and acts only once on.
    GanchoEnter outro;
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "a");
    outro.ProcessaMsg();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(foco(), "b");
}
