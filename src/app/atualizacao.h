#pragma once

#include <QThread>

namespace brelmok::app {

// Placeholder of the update-check worker: one short-lived thread per timer
// tick. It does nothing yet; the self-update work replaces it through
// TDModulo::setFabricaAtualizacao.
class TAtualizacao : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

protected:
    void run() override {}  // Execute
};

}  // namespace brelmok::app
