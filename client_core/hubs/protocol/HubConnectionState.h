/*
 * Names the states a hub connection can be in and gives each a fixed text. The returned views
 * point at string literals, so they never dangle.
 */
#pragma once

#include <string_view>

namespace tavlin {

enum class HubConnectionState { Disconnected, Connecting, Connected, Reconnecting };

constexpr std::string_view ToString(HubConnectionState state) {
    switch (state) {
        case HubConnectionState::Disconnected: return "Disconnected";
        case HubConnectionState::Connecting: return "Connecting";
        case HubConnectionState::Connected: return "Connected";
        case HubConnectionState::Reconnecting: return "Reconnecting";
    }
    return "Unknown";
}

}  // namespace tavlin
