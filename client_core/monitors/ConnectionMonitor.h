#pragma once

#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include "client_core/api/TavlinApiSettings.h"
#include "client_core/async/PollLoop.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/logging/Logger.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/IConnectionProbes.h"
#include "client_core/monitors/INetworkChanges.h"

namespace tavlin {

// How long the connection monitor waits between checks.
struct ConnectionMonitorTimings {
    std::chrono::milliseconds AfterConnected = std::chrono::seconds(30);
    std::chrono::milliseconds AfterOther = std::chrono::seconds(10);
    std::chrono::milliseconds AfterFailure = std::chrono::seconds(10);  // after a check that threw
};

// Judges connectivity: Connected while the user hub is connected or the server answers, else
// ServerUnreachable when the internet is there, else Offline. Checks at start, then 30 s after a
// Connected result and 10 s after any other, and at once when the user hub's connection or the
// network changes or CheckNow is called.
class ConnectionMonitor final : public IConnectionMonitor {
    Q_OBJECT

public:
    using Timings = ConnectionMonitorTimings;

    // The probes, the hub and the network notifications (which may be null) must outlive the monitor.
    ConnectionMonitor(IConnectionProbes& probes, IUserHubService& userHub, const TavlinApiSettings& settings,
                      Logger logger, INetworkChanges* network = nullptr, Timings timings = {});
    ~ConnectionMonitor() override;

    ConnectionState State() const override { return state_; }
    QString ServerAddress() const override { return serverAddress_; }
    bool IsLocalServer() const override { return isLocalServer_; }
    void Start() override;
    void CheckNow() override;
    void Dispose() override;

    // "host" or "host:port" of a base address, and whether its host is a loopback host.
    static QString ServerAddressOf(const QUrl& baseUrl);
    static bool IsLoopbackHost(const QUrl& baseUrl);

private:
    // One pass of the loop: a check, then the pause its state asks for.
    QCoro::Task<std::chrono::milliseconds> PassAsync(std::stop_token cancel);
    QCoro::Task<ConnectionState> CheckAsync(std::stop_token cancel);
    void SetState(ConnectionState state);

    IConnectionProbes& probes_;
    IUserHubService& userHub_;
    Logger logger_;
    QPointer<INetworkChanges> network_;
    Timings timings_;
    std::shared_ptr<PollLoop> loop_;
    QString serverAddress_;
    ConnectionState state_ = ConnectionState::Unknown;
    bool started_ = false;
    bool disposed_ = false;
    bool isLocalServer_ = false;
    std::optional<int> hubHandle_;
};

}  // namespace tavlin
