/*
 * Runs a repeating check of the user hub, the server and the internet, and publishes the outcome
 * as one state. Start subscribes to hub and network changes, which only set the loop's relay, and
 * then starts the loop. Each pass awaits CheckAsync, stores the result through SetState and
 * returns the pause before the next one. Dispose undoes the subscriptions and stops the loop.
 */
#include "client_core/monitors/ConnectionMonitor.h"

#include <QHostAddress>
#include <exception>
#include <utility>

#include "client_core/http/HttpErrors.h"

namespace tavlin {

// The base address is read once here, so later changes to the settings do not reach the server
// address or the local flag.
ConnectionMonitor::ConnectionMonitor(IConnectionProbes& probes, IUserHubService& userHub,
                                     const TavlinApiSettings& settings, Logger logger, INetworkChanges* network,
                                     Timings timings)
    : probes_(probes),
      userHub_(userHub),
      logger_(std::move(logger)),
      network_(network),
      timings_(timings),
      loop_(std::make_shared<PollLoop>()),
      serverAddress_(ServerAddressOf(QUrl(QString::fromStdString(settings.BaseUrl)))),
      isLocalServer_(IsLoopbackHost(QUrl(QString::fromStdString(settings.BaseUrl)))) {}

ConnectionMonitor::~ConnectionMonitor() { Dispose(); }

QString ConnectionMonitor::ServerAddressOf(const QUrl& baseUrl) {
    QString host = baseUrl.host();
    if (host.contains(QLatin1Char(':'))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');  // an IPv6 address keeps its brackets before a port
    }
    const int port = baseUrl.port();
    const QString scheme = baseUrl.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    // QUrl gives -1 when the address names no port. An https address with port 443 yields the bare
    // host, while http with port 443 yields "host:443".
    if (port < 0 || port == defaultPort) {
        return host;
    }
    return host + QLatin1Char(':') + QString::number(port);
}

bool ConnectionMonitor::IsLoopbackHost(const QUrl& baseUrl) {
    const QString host = baseUrl.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Only numeric addresses parse; any other name gives a null address and counts as not
    // loopback, as no lookup is made.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void ConnectionMonitor::Start() {
    if (started_ || disposed_) {
        return;
    }
    started_ = true;
    // The handler captures the relay and not the monitor, so running it touches no member.
    hubHandle_ = userHub_.ConnectionChanged.Subscribe([relay = loop_->Relay()] { relay->Set(); });
    if (network_) {
        // Direct: the notification may come on a system thread, and a set is safe from any thread.
        auto relay = loop_->Relay();
        connect(
            network_, &INetworkChanges::AvailabilityChanged, this, [relay] { relay->Set(); }, Qt::DirectConnection);
        connect(
            network_, &INetworkChanges::AddressChanged, this, [relay] { relay->Set(); }, Qt::DirectConnection);
    }
    PollLoop::Start(loop_, this,
                    {[this](std::stop_token cancel) { return PassAsync(cancel); },
                     [this](const std::exception& error) { logger_.Warning(error, "Connection check failed"); },
                     timings_.AfterFailure});
}

void ConnectionMonitor::CheckNow() {
    if (!disposed_) {
        loop_->Wake();
    }
}

// The destructor calls this as well, so a second run must do nothing. The hub is used here and
// therefore still has to exist.
void ConnectionMonitor::Dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (hubHandle_) {
        userHub_.ConnectionChanged.Unsubscribe(*hubHandle_);
        hubHandle_.reset();
    }
    // The QPointer is null if the network object has already been destroyed, and its connections
    // went with it.
    if (network_) {
        disconnect(network_, nullptr, this, nullptr);
    }
    loop_->Stop();
}

QCoro::Task<std::chrono::milliseconds> ConnectionMonitor::PassAsync(std::stop_token cancel) {
    // The monitor may be destroyed while the check is awaited; after that wait, members may be
    // used only if this pointer is still set.
    QPointer<ConnectionMonitor> self(this);
    auto check = CheckAsync(cancel);
    const ConnectionState state = co_await check;
    if (cancel.stop_requested() || !self) {
        co_return std::chrono::milliseconds(0);  // the loop ends before it pauses
    }
    SetState(state);
    co_return state == ConnectionState::Connected ? timings_.AfterConnected : timings_.AfterOther;
}

// Goes from the cheapest evidence to the dearest: a connected hub needs no request, and the
// internet is probed only after the server failed. A reachable server counts as Connected even
// without internet.
QCoro::Task<ConnectionState> ConnectionMonitor::CheckAsync(std::stop_token cancel) {
    if (userHub_.IsConnected()) {
        co_return ConnectionState::Connected;
    }
    auto server = probes_.ServerReachableAsync(cancel);
    if (co_await server) {
        co_return ConnectionState::Connected;
    }
    auto internet = probes_.InternetReachableAsync(cancel);
    if (co_await internet) {
        co_return ConnectionState::ServerUnreachable;
    }
    co_return ConnectionState::Offline;
}

void ConnectionMonitor::SetState(ConnectionState state) {
    if (state == state_) {
        return;
    }
    logger_.Information("Connection: {From} → {To}", ToString(state_), ToString(state));
    // Stored before the signal so that slots reading State see the new value. The state begins as
    // Unknown, which CheckAsync does not return, so the first completed check emits Changed.
    state_ = state;
    emit Changed();
}

}  // namespace tavlin
