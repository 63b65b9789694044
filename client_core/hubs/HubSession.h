#pragma once

#include <functional>
#include <optional>
#include <string>

#include "client_core/hubs/protocol/HubConnection.h"

namespace tavlin {

// What the hub clients need of the sign-in session: whether someone is signed in, whose account it is,
// a fresh access token for each connect, and the change event (sign-in, sign-out, refresh).
struct HubSession {
    std::function<bool()> IsSignedIn;
    // The signed-in account's id as text; nothing while signed out or without a user.
    std::function<std::optional<std::string>()> AccountId;
    HubAccessTokenProvider AccessToken;
    // Adds a handler of the change event, which may come on any thread; gives back the removal.
    std::function<std::function<void()>(std::function<void()>)> SubscribeChanged;
};

}  // namespace tavlin
