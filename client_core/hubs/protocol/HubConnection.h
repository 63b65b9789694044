#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "client_core/async/HubPromise.h"
#include "client_core/hubs/protocol/HubBinding.h"
#include "client_core/hubs/protocol/HubConnectionOptions.h"
#include "client_core/hubs/protocol/HubConnectionState.h"
#include "client_core/hubs/protocol/HubRecordSplitter.h"
#include "client_core/hubs/protocol/HubRetryPolicy.h"
#include "client_core/hubs/protocol/HubStopSource.h"
#include "client_core/logging/Logger.h"

class QNetworkAccessManager;
class QWebSocket;
class QTimer;

namespace tavlin {

// Gives the bearer token for each connect and reconnect; nothing sends no token.
using HubAccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

// One connection to a hub over the JSON hub protocol: negotiate, a WebSocket carrying the bearer token,
// the handshake, then invocations, completions, pings and close messages, each record ending with U+001E.
// It keeps itself alive with pings, counts a silent server as gone, and reconnects on its own when it
// has a retry policy. A peer that breaks the protocol (a record that isn't a protocol message, a member
// of the wrong type, a binary frame, a message past the size limit) loses the transport as a dropped
// connection would; the events carry the error.
//
// The connection belongs to the thread that made it: call it, and get its events and handlers, there.
// Own it through Make's shared pointer, whose deleter defers the deletion to the event loop so that a
// handler may drop the last reference.
class HubConnection : public QObject, public std::enable_shared_from_this<HubConnection> {
    Q_OBJECT

public:
    static std::shared_ptr<HubConnection> Make(QUrl url, HubAccessTokenProvider tokenProvider,
                                               std::shared_ptr<const IHubRetryPolicy> retryPolicy,
                                               HubConnectionOptions options, Logger logger);
    ~HubConnection() override;

    HubConnectionState State() const { return state_; }
    const QString& ConnectionId() const { return connectionId_; }
    const QUrl& Url() const { return url_; }

    // Disconnected → Connected, or fails: HubTransportError (the hub unreachable, refused or garbled),
    // HubCanceledError (the token stopped it, or Stop came first), InvalidOperationError when not Disconnected.
    QCoro::Task<> StartAsync(HubStopToken token = {});
    // Ends the connection and any reconnect; the Closed event follows when it was connected or reconnecting.
    void Stop();
    QCoro::Task<> StopAsync();

    // Registers a handler of a server method; several handlers of one method run in registration order.
    template <class... Args, class F>
    void On(const std::string& method, F handler) {
        OnRaw(method, BindHubHandler<Args...>(method, std::move(handler)));
    }
    void OnRaw(const std::string& method, std::function<void(const HubArguments&)> handler);

    // Invokes a hub method and waits for its completion: HubError when the server answered with an error,
    // HubTransportError when the connection is not there or drops first, HubCanceledError when the token stops.
    template <class... Args>
    QCoro::Task<> InvokeAsync(std::string method, const Args&... args) {
        return InvokeRawAsync(std::move(method), WriteHubArguments(args...), {});
    }
    template <class... Args>
    QCoro::Task<> InvokeWithStopAsync(HubStopToken token, std::string method, const Args&... args) {
        return InvokeRawAsync(std::move(method), WriteHubArguments(args...), std::move(token));
    }
    QCoro::Task<> InvokeRawAsync(std::string method, std::string argumentsJson, HubStopToken token);

    // Events; the exception is what broke the connection, or null.
    void OnReconnecting(std::function<void(const std::exception*)> handler);
    void OnReconnected(std::function<void(const QString& connectionId)> handler);
    void OnClosed(std::function<void(const std::exception*)> handler);

    // Feeds text as if it came from a transport past its handshake: the decode-and-dispatch path on its
    // own, for benchmarks.
    void DispatchTextForTesting(const QString& text) {
        handshakeDone_ = true;
        OnText(text);
    }

private:
    HubConnection(QUrl url, HubAccessTokenProvider tokenProvider, std::shared_ptr<const IHubRetryPolicy> retryPolicy,
                  HubConnectionOptions options, Logger logger);

    struct Attempt;

    QCoro::Task<> ConnectTransportAsync(HubStopToken token);
    QCoro::Task<QByteArray> NegotiateAsync(std::shared_ptr<Attempt> attempt, QUrl url, std::optional<QString> token);
    static QCoro::Task<> ReconnectLoopAsync(std::weak_ptr<HubConnection> weak, HubStopToken stop, std::string reason,
                                            int retries);
    void BecomeConnected();

    void OnText(const QString& text);
    void OnRecord(std::string_view record);
    void FailProtocol(const std::string& error);
    void OnSocketGone();
    void Dispatch(const HubIncoming& message);
    void TransportLost(std::optional<std::string> error, bool allowReconnect);
    void EmitReconnecting(const std::exception* error);
    void EmitReconnected();
    void EmitClosed(const std::exception* error);
    void CloseTransport();
    void FailPending(const std::string& reason);
    void SendText(const std::string& text);
    void StartTimers();
    void StopTimers();
    void OnKeepAliveTimer();
    void OnServerTimeoutTimer();

    QUrl url_;
    HubAccessTokenProvider tokenProvider_;
    std::shared_ptr<const IHubRetryPolicy> retryPolicy_;
    HubConnectionOptions options_;
    Logger logger_;

    HubConnectionState state_ = HubConnectionState::Disconnected;
    QString connectionId_;
    QNetworkAccessManager* network_ = nullptr;  // child
    QWebSocket* socket_ = nullptr;              // child while a transport is open
    std::shared_ptr<Attempt> attempt_;          // the transport attempt under way
    HubStopSource lifetime_;                    // stopped by Stop: ends attempts and the reconnect loop
    HubRecordSplitter splitter_;
    bool handshakeDone_ = false;
    std::optional<HubSignal> handshake_;  // answered by the first record of a new transport
    std::uint64_t transportGeneration_ = 0;

    std::int64_t nextInvocationId_ = 0;
    std::unordered_map<std::string, HubSignal> pending_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<const std::function<void(const HubArguments&)>>>>
        handlers_;
    std::vector<std::function<void(const std::exception*)>> reconnecting_;
    std::vector<std::function<void(const QString&)>> reconnected_;
    std::vector<std::function<void(const std::exception*)>> closed_;

    QTimer* keepAlive_ = nullptr;      // child
    QTimer* serverTimeout_ = nullptr;  // child
    std::chrono::steady_clock::time_point lastReceived_;
    std::chrono::steady_clock::time_point lastSent_;
    std::chrono::steady_clock::time_point connectedAt_;
    int outageRetries_ = -1;  // failed tries of the outage that the last reconnect ended; -1 after a start
};

}  // namespace tavlin
