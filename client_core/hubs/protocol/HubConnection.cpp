/*
 * Runs the hub protocol over one WebSocket at a time and offers awaitable calls, handlers and
 * life-cycle events. StartAsync and ReconnectLoopAsync share ConnectTransportAsync, which gets a
 * token, negotiates, opens the socket and shakes hands; an Attempt lets a stop or a time limit cut
 * its current wait. Incoming text passes through OnText, OnRecord and Dispatch to a handler or to
 * a promise in pending_. TransportLost decides by state_ whether a loss fails the attempt, starts
 * reconnecting or closes. Code that waits or listens may call back in, so members are put in order
 * before promises are settled or events emitted.
 */
#include "client_core/hubs/protocol/HubConnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include "client_core/hubs/protocol/HubDelay.h"
#include "client_core/hubs/protocol/HubErrors.h"
#include "client_core/hubs/protocol/HubMessage.h"
#include "client_core/hubs/protocol/HubNegotiation.h"

namespace tavlin {

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time neither fakes nor hides a silence.
std::chrono::milliseconds Since(Clock::time_point then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
}

// Runs the provider and hands its outcome to the promise, so the attempt can give up on a slow
// provider without waiting for it.
QCoro::Task<> ForwardToken(HubAccessTokenProvider provider, HubPromise<std::optional<QString>> promise) {
    try {
        // Without a provider the attempt goes on with no token and sends no Authorization header.
        if (!provider) {
            promise.SetValue(std::nullopt);
            co_return;
        }
        auto task = provider();
        auto token = co_await task;
        promise.SetValue(std::move(token));
    } catch (...) {
        // The attempt doesn't await this coroutine, so the promise is the way for a failure to
        // reach it.
        promise.SetError(std::current_exception());
    }
}

template <class Handlers, class... Args>
void Emit(const Handlers& handlers, const Args&... args) {
    const auto copy = handlers;  // a handler may add handlers
    for (const auto& handler : copy) handler(args...);
}

}  // namespace

// One transport attempt (negotiate, WebSocket, handshake): whatever it waits on fails at once when it
// is aborted, and the network request under way is cut.
struct HubConnection::Attempt {
    bool aborted = false;
    std::exception_ptr error;
    // Fails the promise the attempt is waiting on at the moment; Waits replaces it at each new
    // step.
    std::function<void(std::exception_ptr)> failCurrent;
    // The reply deletes itself after it finishes; the QPointer then turns null, and a late abort
    // leaves it alone.
    QPointer<QNetworkReply> reply;

    void Abort(std::exception_ptr why) {
        // The first reason stands: a stop that comes after a timeout doesn't change the error the
        // attempt reports.
        if (aborted) return;
        aborted = true;
        error = why;
        // The wait gets its reason before the reply is cut. The other way round, the reply's
        // finished handler would first report a hub that couldn't be reached.
        if (failCurrent) failCurrent(why);
        if (reply) reply->abort();
    }
    void ThrowIfAborted() const {
        // Called after the waits, because an abort can arrive when the awaited promise has been
        // settled but the coroutine hasn't gone on yet.
        if (aborted) std::rethrow_exception(error);
    }
    template <class T>
    void Waits(const HubPromise<T>& promise) {
        // Has to be called before the promise is awaited; an abort would otherwise fail the
        // promise of the step before and leave this one waiting.
        failCurrent = [promise](std::exception_ptr why) { promise.SetError(why); };
    }
};

std::shared_ptr<HubConnection> HubConnection::Make(QUrl url, HubAccessTokenProvider tokenProvider,
                                                   std::shared_ptr<const IHubRetryPolicy> retryPolicy,
                                                   HubConnectionOptions options, Logger logger) {
    // The last reference may be dropped inside one of the connection's own callbacks. Deleting
    // through the event loop lets that call return before the object goes.
    return std::shared_ptr<HubConnection>(
        new HubConnection(std::move(url), std::move(tokenProvider), std::move(retryPolicy), options, std::move(logger)),
        [](HubConnection* connection) { connection->deleteLater(); });
}

HubConnection::HubConnection(QUrl url, HubAccessTokenProvider tokenProvider,
                             std::shared_ptr<const IHubRetryPolicy> retryPolicy, HubConnectionOptions options,
                             Logger logger)
    : url_(std::move(url)),
      tokenProvider_(std::move(tokenProvider)),
      retryPolicy_(std::move(retryPolicy)),
      options_(options),
      logger_(std::move(logger)),
      network_(new QNetworkAccessManager(this)),
      splitter_(options.MaximumMessageSize),
      keepAlive_(new QTimer(this)),
      serverTimeout_(new QTimer(this)) {
    // Both timers fire once and are armed again by their handlers for the time that is left, so
    // traffic doesn't have to restart them.
    keepAlive_->setSingleShot(true);
    serverTimeout_->setSingleShot(true);
    connect(keepAlive_, &QTimer::timeout, this, &HubConnection::OnKeepAliveTimer);
    connect(serverTimeout_, &QTimer::timeout, this, &HubConnection::OnServerTimeoutTimer);
}

HubConnection::~HubConnection() {
    // Dying quietly: nobody is left to hear a Closed event.
    reconnecting_.clear();
    reconnected_.clear();
    closed_.clear();
    Stop();
}

void HubConnection::OnRaw(const std::string& method, std::function<void(const HubArguments&)> handler) {
    // Stored behind a shared_ptr so that Dispatch can hold on to a handler while the list grows
    // under it.
    handlers_[method].push_back(std::make_shared<const std::function<void(const HubArguments&)>>(std::move(handler)));
}

void HubConnection::OnReconnecting(std::function<void(const std::exception*)> handler) {
    reconnecting_.push_back(std::move(handler));
}
void HubConnection::OnReconnected(std::function<void(const QString&)> handler) {
    reconnected_.push_back(std::move(handler));
}
void HubConnection::OnClosed(std::function<void(const std::exception*)> handler) {
    closed_.push_back(std::move(handler));
}

void HubConnection::EmitReconnecting(const std::exception* error) { Emit(reconnecting_, error); }
void HubConnection::EmitReconnected() { Emit(reconnected_, connectionId_); }
void HubConnection::EmitClosed(const std::exception* error) { Emit(closed_, error); }

QCoro::Task<> HubConnection::StartAsync(HubStopToken token) {
    if (state_ != HubConnectionState::Disconnected) {
        throw InvalidOperationError("The hub connection can only start when it is Disconnected; it is " +
                                    std::string(ToString(state_)) + ".");
    }
    // Keeps the connection alive across the wait even if the caller lets go of it.
    const auto self = shared_from_this();
    state_ = HubConnectionState::Connecting;
    // Taken before the wait, because Stop puts a new source in place of the one this start belongs
    // to.
    const auto lifetime = lifetime_.Token();
    try {
        auto connecting = ConnectTransportAsync(token);
        co_await connecting;
    } catch (...) {
        // Put back only if the state is still this start's; a Stop during the attempt has already
        // set it.
        if (state_ == HubConnectionState::Connecting) state_ = HubConnectionState::Disconnected;
        throw;
    }
    // The state alone isn't enough: a Stop followed by another StartAsync shows Connecting again,
    // and only the old lifetime token tells that this start was ended.
    if (lifetime.IsStopped() || state_ != HubConnectionState::Connecting) {
        throw HubCanceledError("The hub connection was stopped while it started.");
    }
    // The socket can close after the handshake was answered and before this coroutine goes on; the
    // closing then leaves no socket behind.
    if (socket_ == nullptr) {
        state_ = HubConnectionState::Disconnected;
        throw HubTransportError("The hub connection dropped right after the handshake.");
    }
    // A drop soon after this start counts from -1 + 1 = 0, so its first reconnect is asked for
    // with zero retries.
    outageRetries_ = -1;
    BecomeConnected();
    logger_.Debug("HubConnection: connected to {Url} ({ConnectionId})", url_.toString(), connectionId_);
}

void HubConnection::BecomeConnected() {
    state_ = HubConnectionState::Connected;
    // TransportLost measures from here whether the connection lasted long enough to count as
    // stable.
    connectedAt_ = Clock::now();
    StartTimers();
}

void HubConnection::Stop() {
    lifetime_.Stop();
    // Old waits and loops keep their stopped token, while the new source lets the connection be
    // started again.
    lifetime_ = HubStopSource();
    // Covers an attempt under way. If the lifetime hook has aborted it already, this call changes
    // nothing.
    if (attempt_) attempt_->Abort(std::make_exception_ptr(HubCanceledError("The hub connection was stopped.")));
    const auto previous = state_;
    CloseTransport();
    StopTimers();
    FailPending("The hub connection was stopped.");
    state_ = HubConnectionState::Disconnected;
    // A stop while connecting emits no Closed: the waiting StartAsync throws instead. The event
    // comes last, when the state is Disconnected and the pending calls have failed.
    if (previous == HubConnectionState::Connected || previous == HubConnectionState::Reconnecting) {
        EmitClosed(nullptr);
    }
}

QCoro::Task<> HubConnection::StopAsync() {
    Stop();
    co_return;
}

QCoro::Task<QByteArray> HubConnection::NegotiateAsync(std::shared_ptr<Attempt> attempt, QUrl url,
                                                      std::optional<QString> token) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain;charset=UTF-8");
    // An HTTP redirect would carry the bearer token to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (token) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    QNetworkReply* reply = network_->post(request, QByteArray());
    attempt->reply = reply;
    HubPromise<QByteArray> done;
    // From here an abort fails this wait directly instead of depending on the reply to finish.
    attempt->Waits(done);
    const auto limit = static_cast<qint64>(options_.MaximumMessageSize);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64) {
        // Cuts an oversized answer while it is still arriving rather than after it has filled
        // memory.
        if (received > limit) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, done, limit] {
        // The attribute is missing when no HTTP answer came, and toInt then gives 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            done.SetError(std::make_exception_ptr(
                HubTransportError("The hub couldn't be reached: " + reply->errorString().toStdString())));
        } else if (status != 200) {
            // A redirect ends here as well, since it isn't followed: a 307 fails the attempt with
            // its number in the text.
            done.SetError(std::make_exception_ptr(
                HubTransportError("The hub's negotiate answered HTTP " + std::to_string(status) + ".")));
        } else {
            // One byte past the limit is enough to tell: with a limit of 1000, a body of 1000
            // passes and a read of 1001 is refused.
            const QByteArray body = reply->read(limit + 1);
            if (body.size() > limit || reply->error() != QNetworkReply::NoError) {
                done.SetError(std::make_exception_ptr(HubTransportError("The hub's negotiate answer is too large.")));
            } else {
                done.SetValue(body);
            }
        }
        reply->deleteLater();
    });
    co_return co_await done;
}

QCoro::Task<> HubConnection::ConnectTransportAsync(HubStopToken token) {
    auto attempt = std::make_shared<Attempt>();
    attempt_ = attempt;
    const auto abortWith = [attempt](auto error) { attempt->Abort(std::make_exception_ptr(error)); };
    // The caller's token, the connection's lifetime and the timer below can each abort the
    // attempt. They are locals, so they are gone once it ends.
    HubStopHook callerStop(token,
                           [abortWith] { abortWith(HubCanceledError("The hub connection attempt was stopped.")); });
    HubStopHook ownerStop(lifetime_.Token(),
                          [abortWith] { abortWith(HubCanceledError("The hub connection was stopped.")); });
    QTimer limit;
    limit.setSingleShot(true);
    const auto limitMs = options_.HandshakeTimeout.count();
    QObject::connect(&limit, &QTimer::timeout, [abortWith, limitMs] {
        abortWith(
            HubTransportError("The hub didn't complete the handshake within " + std::to_string(limitMs) + " ms."));
    });
    // One limit runs over the whole attempt, token and negotiate included, not just over the
    // handshake its name mentions.
    limit.start(options_.HandshakeTimeout);

    try {
        HubPromise<std::optional<QString>> tokenPromise;
        // Registered before the provider starts, so a slow provider can't hold the attempt past a
        // stop or the limit.
        attempt->Waits(tokenPromise);
        ForwardToken(tokenProvider_, tokenPromise);
        std::optional<QString> accessToken = co_await tokenPromise;
        attempt->ThrowIfAborted();

        QUrl hubUrl = url_;
        HubNegotiation negotiation;
        for (int redirects = 0;; ++redirects) {
            auto negotiating = NegotiateAsync(attempt, HubNegotiation::NegotiateUrl(hubUrl), accessToken);
            const QByteArray body = co_await negotiating;
            attempt->ThrowIfAborted();
            negotiation =
                HubNegotiation::Read(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
            if (!negotiation.RedirectUrl) break;
            const QUrl target(QString::fromStdString(*negotiation.RedirectUrl));
            // Compared with the configured address, not with the last hop, so a chain of redirects
            // can't move away step by step and take the token along.
            if (!HubNegotiation::IsSameOrigin(url_, target)) {
                logger_.Warning("HubConnection: refused a negotiate redirect from {Url} to another host ({Host})",
                                url_.toString(), target.host());
                throw HubTransportError("The hub's negotiate answer points to another host (" +
                                        target.host().toStdString() + "); it was not followed.");
            }
            // With a maximum of 2, the redirects numbered 0 and 1 are followed and the third
            // answer that redirects throws.
            if (redirects >= options_.MaximumRedirects) throw HubTransportError("The hub redirected too many times.");
            hubUrl = target;
            // A token that comes with the redirect replaces the provider's for the next negotiate
            // and for the WebSocket.
            if (negotiation.AccessToken) accessToken = QString::fromStdString(*negotiation.AccessToken);
        }

        CloseTransport();
        // Raised even when there was no old socket to close, so records of an earlier transport
        // can't pass for this one's.
        ++transportGeneration_;
        handshakeDone_ = false;
        // Half a message left from the previous socket must not be joined to the first text of
        // this one.
        splitter_.Reset();
        socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        socket_->setMaxAllowedIncomingMessageSize(options_.MaximumMessageSize);
        socket_->setMaxAllowedIncomingFrameSize(options_.MaximumMessageSize);
        QNetworkRequest request(HubNegotiation::WebSocketUrl(hubUrl, negotiation.ConnectionToken));
        if (accessToken) request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());

        HubSignal opened;
        attempt->Waits(opened);
        // The handlers compare this pointer with the member, which tells them whether their socket
        // is still the current one.
        QWebSocket* socket = socket_;
        connect(socket, &QWebSocket::connected, this, [opened] { opened.SetValue({}); });
        connect(socket, &QWebSocket::disconnected, this, [this, opened, socket] {
            if (!opened.IsDone()) {
                // A socket that closes before it opened never sends connected, so the wait has to
                // be failed here.
                opened.SetError(std::make_exception_ptr(HubTransportError("The hub's WebSocket could not be opened: " +
                                                                          socket->errorString().toStdString())));
            }
            if (socket == socket_) OnSocketGone();
        });
        connect(socket, &QWebSocket::textMessageReceived, this, &HubConnection::OnText);
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& data) {
            if (socket != socket_) return;
            FailProtocol("The hub sent a binary frame of " + std::to_string(data.size()) +
                         " bytes; its protocol is text.");
        });
        socket->open(request);
        co_await opened;
        attempt->ThrowIfAborted();

        HubSignal handshake;
        attempt->Waits(handshake);
        // In place before the request goes out, because OnRecord ignores a record that arrives
        // while no handshake is pending.
        handshake_ = handshake;
        lastReceived_ = Clock::now();
        SendText(HubProtocol::HandshakeRequest());
        co_await handshake;
        attempt->ThrowIfAborted();
        connectionId_ = QString::fromStdString(negotiation.ConnectionId);
    } catch (...) {
        handshake_.reset();
        if (attempt_ == attempt) attempt_.reset();
        CloseTransport();
        throw;
    }
    handshake_.reset();
    if (attempt_ == attempt) attempt_.reset();
}

QCoro::Task<> HubConnection::ReconnectLoopAsync(std::weak_ptr<HubConnection> weak, HubStopToken stop,
                                                std::string reason, int retries) {
    // Stays the same over the retries, so the policy sees the length of the whole outage.
    const auto droppedAt = Clock::now();
    for (;;) {
        std::chrono::milliseconds delay{0};
        {
            // The strong pointer lives in this block only. The loop then waits without owning the
            // connection, which can be destroyed during a long delay.
            const auto self = weak.lock();
            if (!self || stop.IsStopped()) co_return;
            const auto next = self->retryPolicy_->NextRetryDelay(HubRetryContext{retries, Since(droppedAt), reason});
            // The policy gives up by returning nothing. That is the end of the outage, and Closed
            // carries the latest failure.
            if (!next) {
                self->state_ = HubConnectionState::Disconnected;
                const HubTransportError error(reason);
                self->EmitClosed(&error);
                co_return;
            }
            delay = *next;
        }
        auto waiting = HubDelay(delay, stop);
        const bool waited = co_await waiting;
        // The delay was cut short by a stop, and Stop sets the state and emits the event itself.
        if (!waited) co_return;
        // Held from here through the attempt, whose coroutine works on the connection's members.
        auto self = weak.lock();
        if (!self || stop.IsStopped()) co_return;
        bool connected = false;
        try {
            auto connecting = self->ConnectTransportAsync(stop);
            co_await connecting;
            // The handshake may have succeeded and the socket still be gone by now; that counts as
            // a failed try.
            connected = self->socket_ != nullptr;
            if (!connected) reason = "The hub connection dropped right after the handshake.";
        } catch (const std::exception& error) {
            reason = error.what();
        }
        // Checked before anything is reported: after a stop the connection no longer belongs to
        // this loop.
        if (stop.IsStopped() || self->state_ != HubConnectionState::Reconnecting) co_return;
        if (!connected) {
            ++retries;
            self->logger_.Debug("HubConnection: reconnect attempt {Attempt} to {Url} failed ({Error})", retries,
                                self->url_.toString(), reason);
            continue;
        }
        // Remembers how many retries the outage took. If it ended with 3 and the connection dies
        // before it is stable, the next loop starts at 4; after a stable spell it starts at 0.
        self->outageRetries_ = retries;
        self->BecomeConnected();
        self->EmitReconnected();
        co_return;
    }
}

void HubConnection::OnText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // One text can hold several records, and handling one may close the transport. The number then
    // differs, and the rest of the text is dropped instead of reaching the next connection.
    const auto generation = transportGeneration_;
    const bool fits = splitter_.Feed(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                                     [this, generation](std::string_view record) {
                                         if (generation == transportGeneration_) OnRecord(record);
                                     });
    if (!fits && generation == transportGeneration_) {
        FailProtocol("The hub sent a message past the size limit of " + std::to_string(options_.MaximumMessageSize) +
                     " bytes.");
    }
}

void HubConnection::OnRecord(std::string_view record) {
    // Only whole records count as a sign of life: text that never completes one is silence.
    lastReceived_ = Clock::now();
    if (!handshakeDone_) {
        if (!handshake_) return;  // nothing was asked yet
        // A copy, since settling it may let the attempt go on and clear the member.
        const HubSignal handshake = *handshake_;
        try {
            if (const auto refusal = HubProtocol::ReadHandshakeResponse(record)) {
                handshake.SetError(
                    std::make_exception_ptr(HubTransportError("The hub refused the handshake: " + *refusal)));
            } else {
                // Set before the promise is settled: a record right behind the answer, in the same
                // text, must be decoded as a hub message and not as a second handshake.
                handshakeDone_ = true;
                handshake.SetValue({});
            }
        } catch (...) {
            handshake.SetError(std::current_exception());
        }
        return;
    }
    try {
        HubProtocol::Decode(record, [this](const HubIncoming& message) { Dispatch(message); });
    } catch (const HubTransportError& error) {
        FailProtocol(error.what());
    }
}

void HubConnection::FailProtocol(const std::string& error) {
    // The owner's events carry the error; here it is only the trace of what the transport saw.
    logger_.Debug("HubConnection: {Url} broke the protocol ({Error}) — closing the transport", url_.toString(), error);
    // Reconnecting is allowed, so a broken message costs the connection but the retry policy still
    // decides what follows.
    TransportLost(error, true);
}

void HubConnection::Dispatch(const HubIncoming& message) {
    switch (message.Type) {
        case HubMessageType::Invocation: {
            const auto found = handlers_.find(std::string(message.Target));
            if (found == handlers_.end() || found->second.empty()) {
                logger_.Warning("HubConnection: no handler for {Method} — message dropped", message.Target);
                return;
            }
            const HubArguments arguments(message.Arguments);
            auto& list = found->second;
            // Goes by index and reads the size anew each time, because a handler may add another
            // and move the list. One added to this method is called for this message too.
            for (std::size_t i = 0; i < list.size(); ++i) {
                // Keeps the running handler alive should the list change.
                const auto handler = list[i];
                // The failure of one handler is logged and the next one still runs.
                try {
                    (*handler)(arguments);
                } catch (const HubBindingError& error) {
                    logger_.Warning("HubConnection: the arguments of {Method} didn't bind ({Error}) — message dropped",
                                    message.Target, error.what());
                } catch (const std::exception& error) {
                    logger_.Warning(error, "HubConnection: a handler of {Method} failed ({Error})", message.Target,
                                    error.what());
                }
            }
            return;
        }
        case HubMessageType::Completion: {
            const auto found = pending_.find(std::string(message.InvocationId));
            if (found == pending_.end()) {
                logger_.Debug("HubConnection: completion for unknown invocation {Id}", message.InvocationId);
                return;
            }
            // Copied and removed before it is settled, because the waiting code may send another
            // invocation at once and change the map.
            const HubSignal done = found->second;
            pending_.erase(found);
            if (message.Error) {
                // The server's own error has a different type from a lost connection, so callers
                // such as the health check can count it as an answer.
                done.SetError(std::make_exception_ptr(HubError(*message.Error)));
            } else {
                done.SetValue({});
            }
            return;
        }
        // Needs no reply; OnRecord has already noted the time it arrived.
        case HubMessageType::Ping: return;
        case HubMessageType::Close:
            logger_.Information("HubConnection: {Url} closed the connection ({Error}, reconnect {Allowed})",
                                url_.toString(), message.Error.value_or(""), message.AllowReconnect);
            // The server decides here whether reconnecting is allowed; without permission the
            // connection ends as Disconnected.
            TransportLost(message.Error, message.AllowReconnect);
            return;
        case HubMessageType::StreamItem:
        case HubMessageType::StreamInvocation:
        case HubMessageType::CancelInvocation:
        case HubMessageType::Ack:
        case HubMessageType::Sequence:
            logger_.Debug("HubConnection: ignored a message of type {Type}", static_cast<int>(message.Type));
            return;
    }
    // The switch has no default, so a type number outside the enum ends up here.
    logger_.Warning("HubConnection: dropped a message of unknown type {Type} from {Url}",
                    static_cast<int>(message.Type), url_.toString());
}

void HubConnection::OnSocketGone() {
    const QString why = socket_ != nullptr ? socket_->closeReason() : QString();
    // The WebSocket itself refuses a frame or message past the limit and closes with "too much data".
    const bool tooLarge = socket_ != nullptr && socket_->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData;
    const std::string tooLargeText = "The hub's WebSocket closed: a message passed the size limit of " +
                                     std::to_string(options_.MaximumMessageSize) + " bytes (" + why.toStdString() +
                                     ").";
    if (state_ == HubConnectionState::Connecting || state_ == HubConnectionState::Reconnecting) {
        // Still inside a transport attempt: let the attempt fail or find the socket gone.
        if (handshake_) {
            handshake_->SetError(std::make_exception_ptr(
                HubTransportError(tooLarge ? tooLargeText : "The hub closed the WebSocket during the handshake.")));
        }
        // Leaves no socket, which is what StartAsync and the reconnect loop look for when the
        // handshake had already succeeded.
        CloseTransport();
        return;
    }
    if (tooLarge) {
        FailProtocol(tooLargeText);
        return;
    }
    TransportLost(
        why.isEmpty() ? std::string("The hub's WebSocket closed.") : "The hub's WebSocket closed: " + why.toStdString(),
        true);
}

void HubConnection::TransportLost(std::optional<std::string> error, bool allowReconnect) {
    if (state_ != HubConnectionState::Connected) {
        // Inside a transport attempt: the attempt fails with this error, even when its handshake was
        // already answered in the same frame.
        const auto failure =
            std::make_exception_ptr(HubTransportError(error.value_or("The hub closed the connection.")));
        if (handshake_) handshake_->SetError(failure);
        // Also reaches an attempt whose handshake is answered but which hasn't gone on yet; its
        // ThrowIfAborted then raises this failure.
        if (attempt_) attempt_->Abort(failure);
        CloseTransport();
        return;
    }
    CloseTransport();
    StopTimers();
    const std::string reason = error.value_or("The hub closed the connection.");
    // Calls under way fail instead of being sent again: the server may have carried them out
    // before the loss.
    FailPending("The hub connection was lost: " + reason);
    const HubTransportError failure(reason);
    if (allowReconnect && retryPolicy_) {
        state_ = HubConnectionState::Reconnecting;
        logger_.Debug("HubConnection: lost {Url} ({Error}) — reconnecting", url_.toString(), reason);
        EmitReconnecting(&failure);
        // A handler of the event may have called Stop, and then no loop may start.
        if (state_ == HubConnectionState::Reconnecting) {
            // A connection that dies soon after it came up is the same outage going on: its retries
            // go on counting, so that a peer that breaks every connection is not retried at once for ever.
            const int retries = Since(connectedAt_) < options_.StableConnection ? outageRetries_ + 1 : 0;
            // Runs on its own with a weak pointer and the current lifetime token, so it ends when
            // the connection is stopped or destroyed.
            ReconnectLoopAsync(weak_from_this(), lifetime_.Token(), reason, retries);
        }
        return;
    }
    state_ = HubConnectionState::Disconnected;
    // A close without an error text reaches the handlers as null, as a local Stop does.
    EmitClosed(error ? &failure : nullptr);
}

void HubConnection::CloseTransport() {
    if (socket_ == nullptr) return;
    // Cleared first, so that code called from here on finds no current socket.
    QWebSocket* socket = std::exchange(socket_, nullptr);
    ++transportGeneration_;
    // Must come before the abort, which would otherwise report disconnected to OnSocketGone and
    // treat a wanted close as a loss.
    socket->disconnect(this);
    socket->abort();
    // Often called from one of the socket's own signals, so the deletion waits for the event loop.
    socket->deleteLater();
    splitter_.Reset();
}

void HubConnection::FailPending(const std::string& reason) {
    // Moved out first, since a failed wait may go on at once and touch the map during the loop.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, done] : pending) done.SetError(std::make_exception_ptr(HubTransportError(reason)));
}

void HubConnection::SendText(const std::string& text) {
    // Without a socket the text is dropped silently; a caller that needs an answer relies on its
    // promise being failed.
    if (socket_ == nullptr) return;
    socket_->sendTextMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    lastSent_ = Clock::now();
}

QCoro::Task<> HubConnection::InvokeRawAsync(std::string method, std::string argumentsJson, HubStopToken token) {
    if (state_ != HubConnectionState::Connected) {
        throw HubTransportError("'" + method + "' can't be sent: the hub connection is " +
                                std::string(ToString(state_)) + ".");
    }
    if (token.IsStopped()) throw HubCanceledError("'" + method + "' was stopped before it was sent.");
    const auto self = shared_from_this();
    // The counter goes on across reconnects, so a late completion can't match a newer call.
    const std::string id = std::to_string(++nextInvocationId_);
    HubSignal done;
    // Registered before sending, so that the completion finds it however soon it comes.
    pending_.emplace(id, done);
    SendText(HubProtocol::Invocation(id, method, argumentsJson));
    HubStopHook stop(token, [this, id, done, method] {
        // Removes the call locally and tells the server nothing; a completion that still arrives
        // is logged as unknown.
        pending_.erase(id);
        done.SetError(
            std::make_exception_ptr(HubCanceledError("'" + method + "' was stopped before the hub answered.")));
    });
    co_await done;
}

void HubConnection::StartTimers() {
    // Both times start fresh, so the quiet before the connection was up doesn't count against it.
    lastReceived_ = Clock::now();
    lastSent_ = Clock::now();
    keepAlive_->start(options_.KeepAliveInterval);
    serverTimeout_->start(options_.ServerTimeout);
}

void HubConnection::StopTimers() {
    keepAlive_->stop();
    serverTimeout_->stop();
}

void HubConnection::OnKeepAliveTimer() {
    if (state_ != HubConnectionState::Connected) return;
    const auto quiet = Since(lastSent_);
    if (quiet >= options_.KeepAliveInterval) {
        SendText(HubProtocol::Ping());
        keepAlive_->start(options_.KeepAliveInterval);
    } else {
        // Other traffic also keeps the link alive. With an interval of 15 s and a last send 6 s
        // ago, it looks again in 9 s.
        keepAlive_->start(options_.KeepAliveInterval - quiet);
    }
}

void HubConnection::OnServerTimeoutTimer() {
    if (state_ != HubConnectionState::Connected) return;
    const auto silent = Since(lastReceived_);
    if (silent >= options_.ServerTimeout) {
        logger_.Debug("HubConnection: nothing heard from {Url} for {Silent} ms — the connection counts as lost",
                      url_.toString(), silent.count());
        TransportLost(std::string("Server timeout elapsed without receiving a message from the server."), true);
    } else {
        // Waits just for the rest: with a timeout of 30 s and a record 12 s ago, it fires again in
        // 18 s.
        serverTimeout_->start(options_.ServerTimeout - silent);
    }
}

}  // namespace tavlin
