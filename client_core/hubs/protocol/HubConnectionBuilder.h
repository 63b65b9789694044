#pragma once

#include <QUrl>
#include <memory>

#include "client_core/hubs/protocol/HubConnection.h"

namespace tavlin {

// Sets up one hub connection: address and token provider, the protocol, automatic reconnect, clocks.
// A builder builds once; each build is a new connection.
//   auto connection = AddApiJsonProtocol(HubConnectionBuilder().WithUrl(url, token))
//                         .WithAutomaticReconnect(policy).Build();
class HubConnectionBuilder {
public:
    HubConnectionBuilder& WithUrl(QUrl url, HubAccessTokenProvider tokenProvider) {
        url_ = std::move(url);
        tokenProvider_ = std::move(tokenProvider);
        return *this;
    }
    HubConnectionBuilder& WithAutomaticReconnect(std::shared_ptr<const IHubRetryPolicy> policy) {
        retryPolicy_ = std::move(policy);
        return *this;
    }
    HubConnectionBuilder& WithOptions(HubConnectionOptions options) {
        options_ = options;
        return *this;
    }
    HubConnectionBuilder& WithLogger(Logger logger) {
        logger_ = std::move(logger);
        return *this;
    }
    // The JSON hub protocol; arguments travel in the server API's JSON form.
    HubConnectionBuilder& WithJsonProtocol() {
        hasProtocol_ = true;
        return *this;
    }

    // InvalidOperationError without an address or a protocol, or on a second call.
    std::shared_ptr<HubConnection> Build();

private:
    QUrl url_;
    HubAccessTokenProvider tokenProvider_;
    std::shared_ptr<const IHubRetryPolicy> retryPolicy_;
    HubConnectionOptions options_;
    Logger logger_;
    bool hasProtocol_ = false;
    bool built_ = false;
};

}  // namespace tavlin
