#pragma once
// A window's first size: its usual one, cut to the screen it opens on (the
// owner's, for a dialog), with room left for the frame.
#include <QScreen>
#include <QSize>
#include <QWidget>

namespace brelmok::adjust {

inline void redimensionarNaTela(QWidget& janela, QSize usual) {
    const QWidget* onde = janela.parentWidget() ? janela.parentWidget() : &janela;
    if (const QScreen* tela = onde->screen()) usual = usual.boundedTo(tela->availableSize() - QSize(24, 48));
    janela.resize(usual);
}

}  // namespace brelmok::adjust
