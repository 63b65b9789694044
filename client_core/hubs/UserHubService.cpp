/*
 * Holds one hub connection that matches the signed-in account and passes its announcements on as
 * events. A session change leads to SyncAsync, which compares the wanted account with the
 * connected one, stops the old connection and starts ConnectAsync for the new one in the
 * background. After the first success the connection reconnects by itself, and CheckHealthAsync
 * steps in when it is silent or down too long. Syncs, rebuilds and disposal change the connection
 * only while they hold gate_, and look at disposed_ once they are inside.
 */
#include "client_core/hubs/UserHubService.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "client_core/hubs/HubClientBase.h"
#include "client_core/hubs/HubConnectionBuilderExtensions.h"
#include "client_core/hubs/HubStopFollower.h"
#include "client_core/hubs/protocol/HubDelay.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin {

// The retry policy and the health record are built from timings_, and the background work from
// logger_, so those two must stay declared ahead of them in the class.
UserHubService::UserHubService(const QString& apiBase, HubSession session, Logger logger, HubTimings timings)
    : session_(std::move(session)),
      logger_(std::move(logger)),
      hubUrl_(HubAddress(apiBase, "/hubs/user")),
      timings_(std::move(timings)),
      retryPolicy_(std::make_shared<const ForeverRetryPolicy>(timings_.RetryDelays)),
      health_(timings_.Now(), timings_.PingSilence, timings_.RebuildAfter),
      background_(logger_, "UserHub"),
      home_(std::make_unique<QObject>()) {}

UserHubService::~UserHubService() {
    if (unsubscribeChanged_) unsubscribeChanged_();
}

bool UserHubService::IsConnected() const {
    return connection_ && connection_->State() == HubConnectionState::Connected;
}

bool UserHubService::IsWanted() const { return session_.IsSignedIn(); }

TimeSpan UserHubService::DownFor() const { return IsWanted() ? health_.DownFor(Now()) : TimeSpan::Zero(); }

void UserHubService::Start() {
    if (started_) return;
    started_ = true;
    if (session_.SubscribeChanged) {
        QPointer<QObject> home = home_.get();
        unsubscribeChanged_ = session_.SubscribeChanged([this, home] {
            if (!home) return;
            // A change raised on the home thread is handled at once. From another thread it is
            // queued to the home object, and Qt drops the queued call if that object is destroyed
            // first.
            if (QThread::currentThread() == home->thread()) {
                OnSessionChanged();
            } else {
                QMetaObject::invokeMethod(
                    home.data(), [this] { OnSessionChanged(); }, Qt::QueuedConnection);
            }
        });
    }
    // The event reports later changes only, so an account that is already signed in needs this
    // first sync. Subscribing comes before it so that a change in between isn't missed.
    background_.Start(SyncAsync());
}

void UserHubService::OnSessionChanged() {
    if (!disposed_) background_.Start(SyncAsync());
}

QCoro::Task<> UserHubService::SyncAsync() {
    auto entering = gate_.EnterAsync();
    auto lock = co_await entering;
    // Checked after the wait, since disposal may have held the gate in the meantime.
    if (disposed_) co_return;
    try {
        std::optional<std::string> wanted;
        if (session_.IsSignedIn() && session_.AccountId) wanted = session_.AccountId();
        // Account 7 wanted and connected is left alone, as after a token refresh, and so is nobody
        // wanted and nobody connected. Account 7 with no connection object goes on to build one.
        if (wanted == connectedAccount_ && (!wanted || connection_)) co_return;
        StopLocked();
        if (wanted) {
            connectedAccount_ = wanted;
            // The time until the first connect succeeds counts as down time too.
            health_.MarkDown(Now());
            connection_ = Build();
            connectStop_.emplace();
            // Started in the background, not awaited: its retries can go on without end, and
            // waiting here would hold the gate against a sign-out.
            background_.Start(ConnectAsync(connection_, connectStop_->Token()));
        }
    } catch (const std::exception& error) {
        logger_.Warning(error, "UserHub: sync failed");
    }
}

std::shared_ptr<HubConnection> UserHubService::Build() {
    HubConnectionBuilder builder;
    builder.WithUrl(QUrl(hubUrl_), session_.AccessToken)
        .WithAutomaticReconnect(retryPolicy_)
        .WithOptions(timings_.Protocol)
        .WithLogger(logger_.ForCategory("HubConnection"));
    auto connection = AddApiJsonProtocol(builder).Build();
    connection->On<>("AccountChanged", [this] {
        health_.MarkMessage(Now());
        logger_.Information("UserHub: account changed");
        AccountChanged.Raise();
    });
    connection->On<>("SyncChanged", [this] {
        health_.MarkMessage(Now());
        SyncChanged.Raise();
    });
    connection->On<std::optional<std::string>>("ResearchJobUpdated", [this](const std::optional<std::string>& id) {
        health_.MarkMessage(Now());
        // A missing id, or one that doesn't parse as a Uuid, raises no event but has still counted
        // as a sign of life.
        if (!id) return;
        if (const auto job = Uuid::TryParse(*id)) ResearchJobUpdated.Raise(*job);
    });
    connection->On<>("NewAppVersion", [this] {
        health_.MarkMessage(Now());
        NewAppVersion.Raise();
    });
    connection->OnReconnected([this](const QString&) {
        health_.MarkConnected(Now());
        logger_.Information("UserHub: reconnected");
        ConnectionChanged.Raise();
        // Announcements made during the outage weren't heard, so both are raised as if something
        // had changed.
        AccountChanged.Raise();
        SyncChanged.Raise();
    });
    connection->OnReconnecting([this](const std::exception* error) {
        health_.MarkDown(Now());
        logger_.Warning("UserHub: connection lost ({Error}) — reconnecting", error != nullptr ? error->what() : "");
        ConnectionChanged.Raise();
    });
    connection->OnClosed([this](const std::exception* error) {
        health_.MarkDown(Now());
        if (error != nullptr) logger_.Warning(*error, "UserHub: connection closed");
        ConnectionChanged.Raise();
    });
    return connection;
}

QCoro::Task<> UserHubService::ConnectAsync(std::shared_ptr<HubConnection> connection, HubStopToken token) {
    for (int attempt = 0; !token.IsStopped(); ++attempt) {
        // A new limit for each try, linked to the token, so it ends for a timeout as well as for a
        // stop.
        HubStopSource limit = HubStopSource::LinkedTo(token);
        limit.StopAfter(timings_.ConnectTimeout);
        std::string failure;
        try {
            auto starting = connection->StartAsync(limit.Token());
            co_await starting;
            health_.MarkConnected(Now());
            logger_.Information("UserHub: connected");
            ConnectionChanged.Raise();
            co_return;
        } catch (const HubCanceledError&) {
            // Both causes arrive as the same error. A stopped token means the connection was given
            // up; otherwise the time ran out and the loop tries again.
            if (token.IsStopped()) co_return;
            failure = "The hub didn't connect within " + std::to_string(timings_.ConnectTimeout.count()) + " ms.";
        } catch (const std::exception& error) {
            if (token.IsStopped()) co_return;
            failure = error.what();
        }
        // The policy is asked with the number of tries made, so the first failure passes 1, not 0.
        const auto delay = retryPolicy_->DelayFor(attempt + 1);
        logger_.Warning("UserHub: connect failed ({Error}); retrying in {Delay}s", failure,
                        static_cast<double>(delay.count()) / 1000.0);
        auto waiting = HubDelay(delay, token);
        if (!co_await waiting) co_return;
    }
}

QCoro::Task<> UserHubService::CheckHealthAsync(std::stop_token token) {
    if (!session_.IsSignedIn()) co_return;
    // A local copy, because a sync can replace the member during the waits below; RebuildAsync
    // compares the two before it acts.
    const auto connection = connection_;
    if (!connection) {
        auto syncing = SyncAsync();
        co_await syncing;
        co_return;
    }
    const auto verdict = health_.Judge(connection->State(), Now());
    if (verdict == HubVerdict::Connect || verdict == HubVerdict::Rebuild) {
        const auto down = health_.DownFor(Now());
        // A Disconnected connection gives the verdict Connect at once, but ConnectAsync is
        // normally still retrying it. With the default 120 s, 30 s down is left to that loop,
        // while 125 s leads to a rebuild.
        if (down >= ToTimeSpan(timings_.RebuildAfter)) {
            auto rebuilding = RebuildAsync(connection, "down for " + HubHealth::FormatDownTime(down));
            co_await rebuilding;
        }
        co_return;
    }
    if (verdict == HubVerdict::Ping) {
        // Must live until the probe ends, since it owns the hook that carries the caller's stop
        // over.
        const HubStopFollower stop(token, home_.get());
        auto probe = HubHealth::AnswersAsync(connection, stop.Token(), timings_.PingTimeout);
        if (co_await probe) {
            health_.MarkMessage(Now());
        } else {
            auto rebuilding = RebuildAsync(connection, "it didn't answer a ping");
            co_await rebuilding;
        }
    }
}

QCoro::Task<> UserHubService::RebuildAsync(std::shared_ptr<HubConnection> stale, std::string reason) {
    {
        auto entering = gate_.EnterAsync();
        auto lock = co_await entering;
        // Several passes may ask to rebuild the same connection; the first replaces it and the
        // later ones find a different pointer here.
        if (!stale || connection_ != stale || disposed_) co_return;
        logger_.Warning("UserHub: rebuilding the connection — {Why}", reason);
        if (connectStop_) connectStop_->Stop();
        connectStop_.reset();
        connection_.reset();
        connectedAccount_.reset();
        // Stop emits Closed to the handlers set in Build. It is posted to the event loop to run
        // outside this step, and the captured pointer keeps the connection alive until then.
        QTimer::singleShot(0, home_.get(), [stale] { stale->Stop(); });
    }
    // The block above has ended to free the gate, which SyncAsync enters itself. With the
    // connected account cleared, that sync sees a difference and builds anew.
    auto syncing = SyncAsync();
    co_await syncing;
}

void UserHubService::StopLocked() {
    if (connectStop_) connectStop_->Stop();
    connectStop_.reset();
    connectedAccount_.reset();
    if (!connection_) return;
    // Moved out before the stop, so a handler that runs during it already finds IsConnected false.
    const auto connection = std::move(connection_);
    connection_.reset();
    try {
        connection->Stop();
    } catch (const std::exception& error) {
        logger_.Debug(error, "UserHub: dispose failed");
    }
    // The connection emits no Closed when it is stopped while still connecting, so the change is
    // announced here.
    ConnectionChanged.Raise();
}

QCoro::Task<> UserHubService::DisposeAsync() {
    if (unsubscribeChanged_) {
        unsubscribeChanged_();
        unsubscribeChanged_ = nullptr;
    }
    {
        auto entering = gate_.EnterAsync();
        auto lock = co_await entering;
        // Set while the gate is held: a sync that waited behind this one sees it and leaves
        // without building a connection.
        disposed_ = true;
        StopLocked();
    }
    // Background work uses this object's members, so the object must not be destroyed before this
    // wait is over.
    auto idle = background_.WaitIdleAsync();
    co_await idle;
}

}  // namespace tavlin
