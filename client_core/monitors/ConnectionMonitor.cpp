#include "client_core/monitors/ConnectionMonitor.h"

#include <QHostAddress>
#include <exception>
#include <utility>

#include "client_core/http/HttpErrors.h"
#include "client_core/monitors/WakeRelay.h"

namespace tavlin {

// What the check loop shares with the monitor: it outlives the monitor until the loop has ended.
struct ConnectionMonitor::Loop {
    AsyncSignal wake{1};   // wakes collapse: several during one check make one more check
    AsyncSignal delay{1};  // never set: a pause that only the stop ends early
    std::stop_source stop;
    std::shared_ptr<WakeRelay> relay = std::make_shared<WakeRelay>(&wake);  // for the hub's thread
};

ConnectionMonitor::ConnectionMonitor(IConnectionProbes& probes, IUserHubService& userHub,
                                     const TavlinApiSettings& settings, Logger logger, INetworkChanges* network,
                                     Timings timings)
    : probes_(probes),
      userHub_(userHub),
      logger_(std::move(logger)),
      network_(network),
      timings_(timings),
      loop_(std::make_shared<Loop>()),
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
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void ConnectionMonitor::Start() {
    if (started_ || disposed_) {
        return;
    }
    started_ = true;
    hubHandle_ = userHub_.ConnectionChanged.Subscribe([relay = loop_->relay] { relay->Set(); });
    if (network_) {
        // Direct: the notification may come on a system thread, and a set is safe from any thread.
        auto relay = loop_->relay;
        connect(
            network_, &INetworkChanges::AvailabilityChanged, this, [relay] { relay->Set(); }, Qt::DirectConnection);
        connect(
            network_, &INetworkChanges::AddressChanged, this, [relay] { relay->Set(); }, Qt::DirectConnection);
    }
    RunAsync(QPointer<ConnectionMonitor>(this), loop_);
}

void ConnectionMonitor::CheckNow() {
    if (!disposed_) {
        loop_->relay->Set();
    }
}

void ConnectionMonitor::Dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (hubHandle_) {
        userHub_.ConnectionChanged.Unsubscribe(*hubHandle_);
        hubHandle_.reset();
    }
    if (network_) {
        disconnect(network_, nullptr, this, nullptr);
    }
    loop_->relay->Detach();
    loop_->stop.request_stop();
}

QCoro::Task<> ConnectionMonitor::RunAsync(QPointer<ConnectionMonitor> self, std::shared_ptr<Loop> loop) {
    const std::stop_token token = loop->stop.get_token();
    while (!token.stop_requested() && self) {
        bool failed = false;
        try {
            auto check = self->CheckAsync(token);
            const ConnectionState state = co_await check;
            if (token.stop_requested() || !self) {
                break;
            }
            self->SetState(state);
            const auto pause =
                state == ConnectionState::Connected ? self->timings_.AfterConnected : self->timings_.AfterOther;
            auto wait = loop->wake.WaitAsync(pause, token);
            co_await wait;
        } catch (const std::exception& error) {
            if (token.stop_requested()) {
                break;
            }
            if (self) self->logger_.Warning(error, "Connection check failed");
            failed = true;
        }
        if (failed && self) {
            try {
                auto pause = loop->delay.WaitAsync(self->timings_.AfterFailure, token);
                co_await pause;
            } catch (const OperationCanceledError&) {
                break;
            }
        }
    }
}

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
    state_ = state;
    emit Changed();
}

}  // namespace tavlin
