#pragma once

#include <chrono>
#include <cstddef>

namespace tavlin {

// The protocol's own clocks and limits. Tests shrink them to milliseconds.
struct HubConnectionOptions {
    // Negotiate, WebSocket upgrade and handshake of one transport attempt together.
    std::chrono::milliseconds HandshakeTimeout{15'000};
    // A ping frame goes out when nothing was sent for this long, so the server keeps us.
    std::chrono::milliseconds KeepAliveInterval{15'000};
    // Nothing heard for this long counts as a dead connection.
    std::chrono::milliseconds ServerTimeout{30'000};
    // Largest message accepted; a bigger one (or an unterminated run of text that grows past it)
    // closes the transport rather than holding memory for a peer that misbehaves.
    std::size_t MaximumMessageSize = 1u << 20;
    // A connection lost sooner than this after it came up counts as the outage before it going on: the
    // retry policy is asked with the retries of that outage plus one instead of from zero.
    std::chrono::milliseconds StableConnection{30'000};
    // How many negotiate redirects (to the same host) are followed.
    int MaximumRedirects = 5;
};

}  // namespace tavlin
