#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstddef>

namespace tavlin::devserver {

// The limits and timings of a hub's connections.
struct HubServerSettings {
    // The server's own pings; zero sends none. A client drops a connection silent for twice this.
    std::chrono::milliseconds KeepAliveInterval{15'000};
    // A connection that has not completed the handshake by then is refused and closed.
    std::chrono::milliseconds HandshakeTimeout{15'000};
    // The largest record, and the largest WebSocket message (in characters), a connection may send;
    // more closes it with the protocol's error.
    qsizetype MaximumMessageSize = 1024 * 1024;
    // How many of the latest invocations Invocations() keeps.
    std::size_t InvocationLogCapacity = 10'000;
};

}  // namespace tavlin::devserver
