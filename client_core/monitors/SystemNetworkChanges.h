#pragma once

#include "client_core/monitors/INetworkChanges.h"

namespace tavlin {

// The network notifications of the machine, through Qt's network information backend when one is
// available (on a machine without one nothing is ever announced and the monitors rely on their
// schedule).
class SystemNetworkChanges final : public INetworkChanges {
    Q_OBJECT

public:
    explicit SystemNetworkChanges(QObject* parent = nullptr);
};

}  // namespace tavlin
