#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "plataforma.h"

class QWidget;

namespace brelmok::plataforma {

// Where errors stop. Qt's event loop is not exception-safe: an error that
// leaves a slot, an event handler or a timer crosses Qt's own frames and ends
// the process. Every entry point from the event loop therefore runs through
// tratarEvento, which shows the error's own text through the default error
// report and lets the program go on with the window as the handler left it.

// The text of an error as the operator sees it.
QString textoDoErro(const std::exception& e);
// Shows the current exception (inside a catch) and never throws.
void relatarExcecaoAtual(Plataforma& plataforma, QWidget* dono) noexcept;

// Runs one handler; false when it ended with an error (already shown).
template <class F>
bool tratarEvento(Plataforma& plataforma, QWidget* dono, F&& f) noexcept {
    try {
        std::invoke(std::forward<F>(f));
        return true;
    } catch (...) {
        relatarExcecaoAtual(plataforma, dono);
    }
    return false;
}

// connect() whose slot runs through tratarEvento. The slot takes the signal's
// arguments or none; the boxes are owned by 'dono' while it lives.
template <class Emissor, class Sinal, class F>
QMetaObject::Connection conectar(Emissor* emissor, Sinal sinal, QObject* contexto, Plataforma& plataforma, QWidget* dono, F f) {
    QPointer<QWidget> d(dono);
    return QObject::connect(emissor, sinal, contexto, [&plataforma, d, f = std::move(f)](auto&&... args) {
        tratarEvento(plataforma, d.data(), [&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    });
}

}  // namespace brelmok::plataforma
