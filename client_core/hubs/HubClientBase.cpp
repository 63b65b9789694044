/*
 * Owns one hub connection at a time and replaces it when the account changes, the hub stops
 * answering or an outage lasts too long. Connecting, closing for an account change and rebuilding
 * pass through one gate, because each can be overtaken by another while it is suspended.
 * CheckHealthAsync asks the health record which step is due. After a connect by sign-in, health
 * check or rebuild, OnReconnectedAsync lets the derived client restore its streams. DisposeAsync
 * stops the connection and then waits for background work that still uses this object.
 */
#include "client_core/hubs/HubClientBase.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "client_core/hubs/HubConnectionBuilderExtensions.h"
#include "client_core/hubs/HubStopFollower.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin {

QString HubAddress(const QString& apiBase, const QString& hubPath) {
    QString base = apiBase;
    while (base.endsWith('/')) base.chop(1);
    return base + hubPath;
}

// Members are initialized in the order of their declaration. The retry policy, health record and
// background work read the members, not the parameters, because those have been moved from by
// then.
HubClientBase::HubClientBase(std::string clientName, const QString& apiBase, const QString& hubPath, HubSession session,
                             Logger logger, HubTimings timings)
    : clientName_(std::move(clientName)),
      hubUrl_(HubAddress(apiBase, hubPath)),
      session_(std::move(session)),
      logger_(std::move(logger)),
      timings_(std::move(timings)),
      retryPolicy_(std::make_shared<const ForeverRetryPolicy>(timings_.RetryDelays)),
      health_(timings_.Now(), timings_.PingSilence, timings_.RebuildAfter),
      background_(logger_, clientName_),
      home_(std::make_unique<QObject>()) {
    logger_.Information("{Client}: Hub URL = {Url}", clientName_, hubUrl_);
    if (session_.SubscribeChanged) {
        // The guarded pointer turns null once home_ is destroyed, so a late event does nothing. A
        // call still queued for home_ is dropped together with it.
        QPointer<QObject> home = home_.get();
        unsubscribeChanged_ = session_.SubscribeChanged([this, home] {
            if (!home) return;
            if (QThread::currentThread() == home->thread()) {
                OnAuthChanged();
            } else {
                QMetaObject::invokeMethod(
                    home.data(), [this] { OnAuthChanged(); }, Qt::QueuedConnection);
            }
        });
    }
}

HubClientBase::~HubClientBase() {
    // DisposeAsync empties this function after calling it, so the session isn't unsubscribed
    // twice.
    if (unsubscribeChanged_) unsubscribeChanged_();
}

bool HubClientBase::IsWanted() const { return session_.IsSignedIn() && HasStreams(); }

// A client without a sign-in or streams reports zero, so being idle doesn't look like an outage.
TimeSpan HubClientBase::DownFor() const { return IsWanted() ? health_.DownFor(Now()) : TimeSpan::Zero(); }

bool HubClientBase::IsConnected() const { return connection_ && connection_->State() == HubConnectionState::Connected; }

std::optional<std::string> HubClientBase::CurrentIdentity() const {
    if (!session_.IsSignedIn()) return std::nullopt;
    return session_.AccountId ? session_.AccountId() : std::nullopt;
}

void HubClientBase::OnAuthChanged() {
    if (disposed_) return;
    const auto identity = CurrentIdentity();
    if (IsConnected() && identity == connectedIdentity_) return;  // a token refresh
    // A change from account A to B lands here while still connected under A, and the background
    // work closes that connection before opening the next. Without an identity, an existing
    // connection is only closed.
    if (identity) {
        StartBackground(ConnectAfterSignInAsync());
    } else if (connection_) {
        StartBackground(CloseForSwitchAsync());
    }
}

QCoro::Task<> HubClientBase::ConnectAfterSignInAsync() {
    try {
        // A connection still open here must go first, or EnsureConnectedAsync would report success
        // on the old account's connection.
        if (IsConnected()) {
            auto closing = CloseForSwitchAsync();
            co_await closing;
        }
        auto connecting = EnsureConnectedAsync();
        if (co_await connecting) {
            auto resubscribing = OnReconnectedAsync();
            co_await resubscribing;
        }
    } catch (const std::exception& error) {
        logger_.Debug(error, "{Client}: connect after sign-in failed — the retry will try again", clientName_);
    }
}

QCoro::Task<bool> HubClientBase::EnsureConnectedAsync() {
    if (IsConnected()) co_return true;
    auto entering = gate_.EnterAsync();
    auto lock = co_await entering;
    // Both checks follow the wait for the gate, during which the client may have been disposed or
    // another caller may have connected.
    if (disposed_) throw HubCanceledError(clientName_ + " is disposed.");
    if (IsConnected()) co_return true;
    if (connection_) {
        const auto state = connection_->State();
        // The connection is already working on it, so replacing it would throw that attempt away.
        // The caller gets false and can try later.
        if (state == HubConnectionState::Connecting || state == HubConnectionState::Reconnecting) co_return false;
        const auto old = std::move(connection_);
        connection_.reset();
        try {
            old->Stop();
        } catch (const std::exception&) {
            // a failed start leaves nothing worth reporting behind
        }
    }

    HubConnectionBuilder builder;
    builder.WithUrl(QUrl(hubUrl_), session_.AccessToken)
        .WithAutomaticReconnect(retryPolicy_)
        .WithOptions(timings_.Protocol)
        .WithLogger(logger_.ForCategory("HubConnection"));
    auto connection = AddApiJsonProtocol(builder).Build();
    RegisterHandlers(*connection);
    // The raw pointer serves only for comparison in the closed handler. Capturing the shared
    // pointer there would make the connection own itself and never be freed.
    HubConnection* raw = connection.get();
    connection->OnReconnecting([this](const std::exception* error) {
        health_.MarkDown(Now());
        logger_.Warning("{Client}: Connection lost ({Error}) — reconnecting", clientName_,
                        error != nullptr ? error->what() : "");
    });
    connection->OnReconnected([this](const QString& connectionId) {
        health_.MarkConnected(Now());
        logger_.Information("{Client}: Reconnected ({ConnectionId})", clientName_, connectionId);
        // The handler can't await, so re-subscription runs as background work, whose failures are
        // logged and which disposal waits for.
        StartBackground(OnReconnectedAsync());
    });
    connection->OnClosed([this, raw](const std::exception* error) {
        // A connection that this client closed itself is recognized here and not marked as down.
        // If the weak pointer has expired, it yields null and matches no connection.
        if (selfClosed_.lock().get() == raw) {
            logger_.Information("{Client}: Connection closed on purpose (account change or rebuild)", clientName_);
            return;
        }
        health_.MarkDown(Now());
        if (error != nullptr) {
            logger_.Warning(*error, "{Client}: Connection closed", clientName_);
        } else {
            logger_.Warning("{Client}: Connection closed", clientName_);
        }
    });
    // Stored before the start is awaited, so disposal can find and stop a connection that is still
    // starting. If the start fails, the connection stays here until a later call replaces it.
    connection_ = connection;
    // Read before the wait, so an account change during the start shows up as a difference in
    // OnAuthChanged.
    connectedIdentity_ = CurrentIdentity();
    health_.MarkDown(Now());
    auto starting = StartConnectionAsync(connection);
    co_await starting;
    health_.MarkConnected(Now());
    logger_.Information("{Client}: Connected to hub", clientName_);
    co_return true;
}

QCoro::Task<> HubClientBase::StartConnectionAsync(std::shared_ptr<HubConnection> connection) {
    // One token serves two limits: it stops on disposal or when the connect timeout runs out.
    HubStopSource limit = HubStopSource::LinkedTo(disposing_.Token());
    limit.StopAfter(timings_.ConnectTimeout);
    try {
        auto start = connection->StartAsync(limit.Token());
        co_await start;
    } catch (const HubCanceledError&) {
        // The disposed flag tells the two causes apart. Disposal stays a cancellation, while a
        // timeout of 5000 ms becomes a transport error saying "within 5000 ms."
        if (disposed_) throw;
        throw HubTransportError("The hub didn't connect within " + std::to_string(timings_.ConnectTimeout.count()) +
                                " ms.");
    }
}

QCoro::Task<> HubClientBase::CloseForSwitchAsync() {
    auto entering = gate_.EnterAsync();
    auto lock = co_await entering;
    if (!connection_) co_return;
    logger_.Information("{Client}: the account changed — closing this connection", clientName_);
    const auto connection = std::move(connection_);
    connection_.reset();
    connectedIdentity_.reset();
    // Set before Stop, so the closed handler can already see that this close was intended.
    selfClosed_ = connection;
    try {
        connection->Stop();
    } catch (const std::exception&) {
        // the connection is gone either way
    }
}

QCoro::Task<> HubClientBase::CheckHealthAsync(std::stop_token token) {
    if (!session_.IsSignedIn() || !HasStreams()) co_return;
    // This copy keeps the connection alive across the awaits below and tells RebuildAsync which
    // connection was judged.
    const auto connection = connection_;
    const auto verdict =
        health_.Judge(connection ? std::optional<HubConnectionState>(connection->State()) : std::nullopt, Now());
    switch (verdict) {
        case HubVerdict::Connect: {
            logger_.Information("{Client}: not connected — connecting", clientName_);
            auto connecting = EnsureConnectedAsync();
            if (co_await connecting) {
                auto resubscribing = OnReconnectedAsync();
                co_await resubscribing;
            }
            co_return;
        }
        case HubVerdict::Ping: {
            const HubStopFollower stop(token, home_.get());
            auto probe = HubHealth::AnswersAsync(connection, stop.Token(), timings_.PingTimeout);
            if (co_await probe) {
                // An answered ping counts like a received message, so the silence is measured
                // afresh.
                health_.MarkMessage(Now());
            } else {
                auto rebuilding = RebuildAsync(connection, "it didn't answer a ping");
                co_await rebuilding;
            }
            co_return;
        }
        case HubVerdict::Rebuild: {
            auto rebuilding =
                RebuildAsync(connection, "reconnecting for " + HubHealth::FormatDownTime(health_.DownFor(Now())));
            co_await rebuilding;
            co_return;
        }
        case HubVerdict::Nothing: co_return;
    }
}

QCoro::Task<> HubClientBase::RebuildAsync(std::shared_ptr<HubConnection> stale, std::string reason) {
    {
        auto entering = gate_.EnterAsync();
        auto lock = co_await entering;
        // While this waited for the gate, another caller may have replaced the connection. The
        // newer one must not be torn down on an old verdict.
        if (!stale || connection_ != stale) co_return;
        logger_.Warning("{Client}: rebuilding the connection — {Why}", clientName_, reason);
        selfClosed_ = stale;
        connection_.reset();
        connectedIdentity_.reset();
        // Stopped outside the gate and after this pass, as a disposal on the side.
        QTimer::singleShot(0, home_.get(), [stale] { stale->Stop(); });
    }
    // The block above has released the gate by now. EnsureConnectedAsync enters the same gate and
    // would otherwise wait for its own caller.
    auto connecting = EnsureConnectedAsync();
    if (co_await connecting) {
        auto resubscribing = OnReconnectedAsync();
        co_await resubscribing;
    }
}

QCoro::Task<> HubClientBase::OnReconnectedAsync() { co_return; }

QCoro::Task<> HubClientBase::DisposeAsync() {
    if (unsubscribeChanged_) {
        unsubscribeChanged_();
        unsubscribeChanged_ = nullptr;
    }
    // Set before the stop source fires, because StartConnectionAsync reads the flag to tell
    // disposal from a timeout.
    disposed_ = true;
    disposing_.Stop();
    if (connection_) {
        const auto connection = std::move(connection_);
        connection_.reset();
        selfClosed_ = connection;
        connection->Stop();
    }
    // Waited for last, after the stop token has ended pending delays and connection starts.
    // Background work must not await this method itself, since it would wait for its own end.
    auto idle = background_.WaitIdleAsync();
    co_await idle;
}

}  // namespace tavlin
