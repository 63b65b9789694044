#pragma once

#include <QObject>

namespace tavlin {

// Whether live data (candles, tickers) is reconnecting. Changed is emitted on the thread that started
// the monitor whenever IsReconnecting flips.
class ILiveDataMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool IsReconnecting() const = 0;
    // Starts the pass loop; later calls do nothing.
    virtual void Start() = 0;
    // Ends the loop and drops every subscription.
    virtual void Dispose() = 0;

signals:
    void Changed();
};

}  // namespace tavlin
