#pragma once

#include <QObject>

namespace tavlin {

// The system's notifications that the network came or went or that addresses changed. Signals may
// come from any thread.
class INetworkChanges : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void AvailabilityChanged();
    void AddressChanged();
};

}  // namespace tavlin
