#pragma once
// The operator's hands on the real program: a step driver polled from the
// program's own event loop, the login typed into the real dialog, and a
// connection editor that must never show.

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "access/pedesenh.h"
#include "app/editorconexao.h"
#include "platform/plataformateste.h"
#include "window/frmprincipal.h"

namespace brelmok::teste {

// Steps of the operator, each taken when its condition holds, polled from the
// program's own event loop.
class Operador : public QObject {
public:
    struct Passo {
        const char* nome;
        std::function<bool()> pronto;
        std::function<void()> agir;
    };
    explicit Operador(std::vector<Passo> passos, int limiteMs = 60000) : passos_(std::move(passos)) {
        connect(&relogio_, &QTimer::timeout, this, [this] { tique(); });
        relogio_.start(20);
        limite_.setSingleShot(true);
        connect(&limite_, &QTimer::timeout, this, [this] {
            ADD_FAILURE() << "step never ready: " << (feitos_ < passos_.size() ? passos_[feitos_].nome : "-");
            QCoreApplication::exit(99);
        });
        limite_.start(limiteMs);
    }
    size_t feitos() const { return feitos_; }

private:
    void tique() {
        if (feitos_ >= passos_.size() || !passos_[feitos_].pronto()) return;
        const Passo& p = passos_[feitos_++];
        SCOPED_TRACE(p.nome);
        p.agir();
        // A step that could not be taken leaves at once, not at the time limit.
        if (::testing::Test::HasFatalFailure()) QCoreApplication::exit(99);
    }
    std::vector<Passo> passos_;
    size_t feitos_ = 0;
    QTimer relogio_, limite_;
};

template <class T>
T* visivel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

inline void entrar(const char* usuario, const char* senha) {
    access::TFrmPedeSenha* d = visivel<access::TFrmPedeSenha>();
    auto* u = d->findChild<QComboBox*>("editUsuario");
    auto* s = d->findChild<QLineEdit*>("EditSenha");
    u->lineEdit()->clear();
    QTest::keyClicks(u->lineEdit(), QString::fromLatin1(usuario));
    s->setFocus();
    QTest::keyClicks(s, QString::fromLatin1(senha));
    QTest::keyClick(s, Qt::Key_Return);
}

// "Confirmar" answered Yes: whether the program said the posting was done.
inline bool confirmarLancamento(adjust::TfrmSaida& j, plataforma::PlataformaTeste& p) {
    p.responder(plataforma::Botao::Sim);
    j.BtnConfirmar->click();
    return p.mostrou(QStringLiteral("Lançamento efetuado com sucesso!"));
}

// "Sair" answered Yes, from the event loop: the program's run ends.
inline void sair(adjust::TfrmSaida& j, plataforma::PlataformaTeste& p) {
    p.responder(plataforma::Botao::Sim);
    QTimer::singleShot(0, j.BtnSair, &QPushButton::click);
}

class EditorNunca : public app::EditorConexao {
public:
    QString editar(const QString& semente, QWidget*) override {
        ADD_FAILURE() << "editor shown";
        return semente;
    }
};

}  // namespace brelmok::teste
