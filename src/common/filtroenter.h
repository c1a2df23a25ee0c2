#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;

namespace brelmok::common {

// The Enter-as-Tab hook of the main window: while it is on (ProcessaMsg), every
// press of Enter or Return that reaches the focused widget anywhere in the
// application is delivered as usual and is then followed by a Tab key press
// sent to the widget that has the focus at that moment, so Enter moves to the
// next field. NaoProcessaMsg switches it off: Enter is only Enter.
//
// The Tab is dropped when the hook was switched off at any time while the
// Enter was being handled: that is a handler showing a box, an input box or a
// search window with the hook off ("message hook off"), and the Enter belonged
// to that interaction (the box would have taken the Tab). Keys sent straight
// to a widget that does not have the focus (a window, say) are left alone.
//
// One object per application window that owns the hook (the main window);
// it installs itself on the application only while on and removes itself when
// switched off or destroyed. User-interface thread only.
class GanchoEnter : public QObject {
    Q_OBJECT
public:
    explicit GanchoEnter(QObject* parent = nullptr);  // starts off
    ~GanchoEnter() override;

    void ProcessaMsg();     // on
    void NaoProcessaMsg();  // off
    bool ativo() const { return ativo_; }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    bool ativo_ = false;
    quint64 desligamentos_ = 0;  // counts NaoProcessaMsg calls
    QList<QEvent*> entregando_;  // Enter presses being delivered by the hook itself
};

// Switches the hook off for the life of the object and restores the state it
// found ("message hook off" around a box). A null hook does nothing, so
// routines used without a main window can take one unconditionally.
class SemEnterTab {
public:
    explicit SemEnterTab(GanchoEnter* gancho);
    explicit SemEnterTab(GanchoEnter& gancho) : SemEnterTab(&gancho) {}
    ~SemEnterTab();
    SemEnterTab(const SemEnterTab&) = delete;
    SemEnterTab& operator=(const SemEnterTab&) = delete;

private:
    QPointer<GanchoEnter> gancho_;  // the hook may go first (its window closed)
    bool estavaAtivo_;
};

}  // namespace brelmok::common
