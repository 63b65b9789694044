#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "client_core/api/TavlinApiSettings.h"
#include "client_core/http/HttpClient.h"
#include "client_core/monitors/IConnectionProbes.h"

namespace tavlin {

// The probes over a network client of their own (not the API client: no token, no default headers).
class ConnectionProbes final : public IConnectionProbes {
public:
    struct Options {
        // The public address whose TCP port tells that the internet is there.
        QString InternetHost = QStringLiteral("1.1.1.1");
        quint16 InternetPort = 443;
        std::chrono::milliseconds ServerTimeout = std::chrono::seconds(5);
        std::chrono::milliseconds InternetTimeout = std::chrono::seconds(2);
        // Whether any interface other than loopback and tunnels is up; without one the TCP probe is
        // not even tried.
        std::function<bool()> NetworkAvailable = &ConnectionProbes::SystemHasUsableNetwork;
    };

    // The server probe asks GET /api/version of the API base address.
    explicit ConnectionProbes(const TavlinApiSettings& settings);
    ConnectionProbes(const TavlinApiSettings& settings, Options options,
                     std::shared_ptr<HttpMessageHandler> handler = nullptr);

    QCoro::Task<bool> ServerReachableAsync(std::stop_token cancel) override;
    QCoro::Task<bool> InternetReachableAsync(std::stop_token cancel) override;

    static bool SystemHasUsableNetwork();

private:
    Options options_;
    HttpClient client_;
};

}  // namespace tavlin
