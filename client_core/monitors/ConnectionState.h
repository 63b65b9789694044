#pragma once

#include <string_view>

namespace tavlin {

// How connected the application is, as the status bar shows it.
enum class ConnectionState { Unknown = 0, Connected = 1, ServerUnreachable = 2, Offline = 3 };

constexpr std::string_view ToString(ConnectionState state) {
    switch (state) {
        case ConnectionState::Unknown: return "Unknown";
        case ConnectionState::Connected: return "Connected";
        case ConnectionState::ServerUnreachable: return "ServerUnreachable";
        case ConnectionState::Offline: return "Offline";
    }
    return "Unknown";
}

}  // namespace tavlin
