#pragma once

#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// The negotiate answer of a hub: where to open the WebSocket, or where to ask again.
struct HubNegotiation {
    std::string ConnectionId;
    std::string ConnectionToken;  // the WebSocket's id under negotiate version 1
    std::optional<std::string> RedirectUrl;
    std::optional<std::string> AccessToken;  // comes with a redirect
    bool OffersWebSockets = false;

    // HubTransportError for an answer that isn't a negotiate answer, carries "error", or offers no WebSockets.
    static HubNegotiation Read(std::string_view body);

    // hub URL + "/negotiate" with negotiateVersion=1, keeping the hub URL's own query.
    static QUrl NegotiateUrl(const QUrl& hubUrl);
    // ws:// or wss:// of the hub URL with id=<token>.
    static QUrl WebSocketUrl(const QUrl& hubUrl, const std::string& connectionToken);
    // A redirect must stay on the scheme, host and port that the program was configured with; a peer
    // that sends the bearer token elsewhere is not followed.
    static bool IsSameOrigin(const QUrl& configured, const QUrl& redirect);
};

}  // namespace tavlin
