#pragma once

#include <QObject>
#include <QString>

#include "client_core/monitors/ConnectionState.h"

namespace tavlin {

// The connectivity that the status bar shows. Changed is emitted on the thread that started the
// monitor (the UI thread) whenever State moves.
class IConnectionMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual ConnectionState State() const = 0;
    // The API server as "host" or "host:port" (the port only when it isn't the scheme's default).
    virtual QString ServerAddress() const = 0;
    // The API server is on this machine.
    virtual bool IsLocalServer() const = 0;
    // Starts the check loop; later calls do nothing.
    virtual void Start() = 0;
    // Checks again at once (several calls during one check make one extra check).
    virtual void CheckNow() = 0;
    // Ends the loop and drops every subscription; the monitor stays readable.
    virtual void Dispose() = 0;

signals:
    void Changed();
};

}  // namespace tavlin
