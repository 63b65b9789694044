#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "client_core/async/HubGate.h"
#include "client_core/hubs/ForeverRetryPolicy.h"
#include "client_core/hubs/HubBackgroundWork.h"
#include "client_core/hubs/HubHealth.h"
#include "client_core/hubs/HubSession.h"
#include "client_core/hubs/HubTimings.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/hubs/protocol/HubConnection.h"

namespace tavlin {

// Keeps one connection to "/hubs/user" while an account is signed in and turns the server's
// announcements into events. Unlike the stream hubs it follows the account id itself and runs its own
// connect loop. Lives on one thread with an event loop, like the stream hubs.
class UserHubService final : public IUserHubService {
public:
    UserHubService(const QString& apiBase, HubSession session, Logger logger, HubTimings timings = {});
    ~UserHubService() override;

    bool IsConnected() const override;
    bool IsWanted() const override;
    TimeSpan DownFor() const override;
    // Once per run: follows the session from now on and aligns the connection with it.
    void Start() override;
    QCoro::Task<> CheckHealthAsync(std::stop_token token) override;
    QCoro::Task<> DisposeAsync() override;

    const QString& HubUrl() const { return hubUrl_; }
    std::shared_ptr<HubConnection> Connection() const { return connection_; }
    const HubHealth& Health() const { return health_; }

    // Aligns the connection with the session (nothing for a token refresh of the same account).
    QCoro::Task<> SyncAsync();

private:
    std::shared_ptr<HubConnection> Build();
    QCoro::Task<> ConnectAsync(std::shared_ptr<HubConnection> connection, HubStopToken token);
    QCoro::Task<> RebuildAsync(std::shared_ptr<HubConnection> stale, std::string reason);
    void StopLocked();
    void OnSessionChanged();
    DateTime Now() const { return timings_.Now(); }

    HubSession session_;
    Logger logger_;
    QString hubUrl_;
    HubTimings timings_;
    std::shared_ptr<const ForeverRetryPolicy> retryPolicy_;
    HubGate gate_;
    std::shared_ptr<HubConnection> connection_;
    std::optional<HubStopSource> connectStop_;
    HubHealth health_;
    bool started_ = false;
    bool disposed_ = false;
    std::optional<std::string> connectedAccount_;
    HubBackgroundWork background_;
    std::unique_ptr<QObject> home_;
    std::function<void()> unsubscribeChanged_;
};

}  // namespace tavlin
