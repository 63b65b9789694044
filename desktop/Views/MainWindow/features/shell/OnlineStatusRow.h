#pragma once

#include <QString>

#include "client_core/monitors/ConnectionState.h"

namespace tavlin {

// What the status bar shows for a connection state: the dot's colour (a theme key), the short text, and
// the tooltip that explains it, ending with the offer to check again.
struct OnlineStatusRow {
    const char* DotKey = "TextSecondary";
    QString Text;
    QString Tooltip;

    // The server is named by its address, with " (development)" when it runs on this machine; the
    // live-data state counts only while connected.
    static OnlineStatusRow For(ConnectionState state, bool liveDataReconnecting, const QString& serverAddress,
                               bool isLocalServer);
};

}  // namespace tavlin
