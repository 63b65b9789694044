#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "client_core/async/HubGate.h"
#include "client_core/hubs/ForeverRetryPolicy.h"
#include "client_core/hubs/HubBackgroundWork.h"
#include "client_core/hubs/HubHealth.h"
#include "client_core/hubs/HubSession.h"
#include "client_core/hubs/HubTimings.h"
#include "client_core/hubs/ILiveChannel.h"
#include "client_core/hubs/protocol/HubConnection.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// The hub address: the API base without trailing "/" characters, then the hub path.
QString HubAddress(const QString& apiBase, const QString& hubPath);

// What the stream hub clients share: one connection built on demand, the sign-in state followed,
// a ping when the hub is silent, a rebuild when it is stuck, and re-subscription after every reconnect
// through OnReconnectedAsync.
//
// A client lives on one thread with an event loop (the hub thread); its coroutines resume there. The
// session's change event may come from any thread and is moved onto it.
class HubClientBase : public virtual ILiveChannel {
public:
    HubClientBase(std::string clientName, const QString& apiBase, const QString& hubPath, HubSession session,
                  Logger logger, HubTimings timings = {});
    ~HubClientBase() override;
    HubClientBase(const HubClientBase&) = delete;
    HubClientBase& operator=(const HubClientBase&) = delete;

    bool IsWanted() const override;
    TimeSpan DownFor() const override;
    QCoro::Task<> CheckHealthAsync(std::stop_token token) override;

    bool IsConnected() const;
    std::optional<std::string> CurrentIdentity() const;
    // True when connected; false when the existing connection is busy connecting or reconnecting by
    // itself; fails when a new connection cannot be started.
    QCoro::Task<bool> EnsureConnectedAsync();
    QCoro::Task<> RebuildAsync(std::shared_ptr<HubConnection> stale, std::string reason);
    QCoro::Task<> CloseForSwitchAsync();
    // Derived classes clear their own state first, then call this.
    virtual QCoro::Task<> DisposeAsync();

    const QString& HubUrl() const { return hubUrl_; }
    const HubHealth& Health() const { return health_; }
    std::shared_ptr<HubConnection> Connection() const { return connection_; }

protected:
    virtual void RegisterHandlers(HubConnection& connection) = 0;
    virtual bool HasStreams() const = 0;
    virtual QCoro::Task<> OnReconnectedAsync();

    void OnAuthChanged();
    void StartBackground(QCoro::Task<> work) { background_.Start(std::move(work)); }
    DateTime Now() const { return timings_.Now(); }
    void MarkMessage() { health_.MarkMessage(Now()); }

    const std::string& ClientName() const { return clientName_; }
    const Logger& Log() const { return logger_; }
    const HubSession& Session() const { return session_; }
    const HubTimings& Timings() const { return timings_; }
    // Stops when the client is disposed: background waits end with it.
    HubStopToken DisposeToken() const { return disposing_.Token(); }
    bool IsDisposed() const { return disposed_; }

private:
    QCoro::Task<> ConnectAfterSignInAsync();
    QCoro::Task<> StartConnectionAsync(std::shared_ptr<HubConnection> connection);

    std::string clientName_;
    QString hubUrl_;
    HubSession session_;
    Logger logger_;
    HubTimings timings_;
    std::shared_ptr<const ForeverRetryPolicy> retryPolicy_;
    HubGate gate_;
    std::optional<std::string> connectedIdentity_;
    std::weak_ptr<HubConnection> selfClosed_;
    std::shared_ptr<HubConnection> connection_;
    HubHealth health_;
    HubBackgroundWork background_;
    HubStopSource disposing_;
    bool disposed_ = false;
    std::unique_ptr<QObject> home_;  // lives on the client's thread: session changes are posted to it
    std::function<void()> unsubscribeChanged_;
};

}  // namespace tavlin
