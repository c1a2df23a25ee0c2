#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>

class QWidget;

namespace brelmok::common {

// Progress of a long operation run on the user-interface thread. Nothing
// shows for the first half second; then a dialog modal to the owner's window
// shows the count, and the screen is repainted five times a second, so
// the window stays alive while no other input reaches it. avancar() costs a
// clock read between repaints: call it for every line.
//
// A cancellable one has a "Cancelar" button (Esc too); once pressed,
// avancar() answers false and the work is expected to stop.
class Progresso {
public:
    // 'formato' takes %1 (done) and %2 (total): "Linha %1 de %2".
    Progresso(QWidget* dono, QString titulo, QString formato, int total = 0, bool cancelavel = false);
    ~Progresso();
    Progresso(const Progresso&) = delete;
    Progresso& operator=(const Progresso&) = delete;

    void setTotal(int total) { total_ = total; }
    // Runs before each repaint: work that keeps the screen behind catches up.
    void setAntesDePintar(std::function<void()> f) { antesDePintar_ = std::move(f); }
    // False once the operator cancelled. 'texto' replaces the formatted count.
    bool avancar(int feitas, const QString& texto = {});
    bool visivel() const { return dialogo_ != nullptr; }
    bool cancelado() const { return cancelado_; }

private:
    void mostrar();

    QWidget* dono_;
    QString titulo_;
    QString formato_;
    int total_;
    bool cancelavel_;
    bool cancelado_ = false;
    QElapsedTimer relogio_;
    qint64 ultimaPintura_ = 0;
    QPointer<QProgressDialog> dialogo_;
    std::function<void()> antesDePintar_;
};

}  // namespace brelmok::common
