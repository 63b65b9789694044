#include "client_core/monitors/SystemNetworkChanges.h"

#include <QNetworkInformation>

namespace tavlin {

SystemNetworkChanges::SystemNetworkChanges(QObject* parent) : INetworkChanges(parent) {
    if (!QNetworkInformation::loadDefaultBackend()) {
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (info == nullptr) {
        return;
    }
    connect(info, &QNetworkInformation::reachabilityChanged, this, &INetworkChanges::AvailabilityChanged);
    // A new medium (Wi-Fi to cable, a VPN coming up) is the nearest Qt gets to "the addresses changed".
    connect(info, &QNetworkInformation::transportMediumChanged, this, &INetworkChanges::AddressChanged);
}

}  // namespace tavlin
