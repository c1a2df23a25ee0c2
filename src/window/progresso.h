#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>

class QWidget;

namespace brelmok::adjust {

// Progress of a long operation run on the user-interface thread. Nothing
// shows for the first half second; then a dialog modal to the owner's window
// shows the count, and the screen is repainted five times a second, so
// the window stays alive while no other input reaches it. avancar() costs a
// clock read between repaints: call it for every line.
class Progresso {
public:
    // 'formato' takes %1 (done) and %2 (total): "Linha %1 de %2".
    Progresso(QWidget* dono, QString titulo, QString formato, int total = 0);
    ~Progresso();
    Progresso(const Progresso&) = delete;
    Progresso& operator=(const Progresso&) = delete;

    void setTotal(int total) { total_ = total; }
    // Runs before each repaint: work that keeps the screen behind catches up.
    void setAntesDePintar(std::function<void()> f) { antesDePintar_ = std::move(f); }
    void avancar(int feitas);
    bool visivel() const { return dialogo_ != nullptr; }

private:
    void mostrar();

    QWidget* dono_;
    QString titulo_;
    QString formato_;
    int total_;
    QElapsedTimer relogio_;
    qint64 ultimaPintura_ = 0;
    QPointer<QProgressDialog> dialogo_;
    std::function<void()> antesDePintar_;
};

}  // namespace brelmok::adjust
