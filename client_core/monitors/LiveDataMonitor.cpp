/*
 * Checks three live channels one after another while the connection monitor says Connected, then
 * folds the state of the candle and ticker streams into one reconnecting flag. Start hands
 * PassAsync to a poll loop, and each pass returns the pause before the next. A connection that
 * turns Connected or a changed address wakes that loop early. Dispose, also run by the destructor,
 * cuts the signals and stops the loop, and Start does nothing afterwards.
 */
#include "client_core/monitors/LiveDataMonitor.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>

#include "client_core/async/OperationCanceledError.h"
#include "client_core/http/HttpErrors.h"

namespace tavlin {

LiveDataMonitor::LiveDataMonitor(ILiveChannel& candleHub, ILiveChannel& tickerStream, ILiveChannel& userHub,
                                 IConnectionMonitor& connection, Logger logger, INetworkChanges* network,
                                 Timings timings)
    : channels_{&candleHub, &tickerStream, &userHub},
      streamChannels_{&candleHub, &tickerStream},
      connection_(&connection),
      logger_(std::move(logger)),
      network_(network),
      timings_(timings),
      loop_(std::make_shared<PollLoop>()) {}

LiveDataMonitor::~LiveDataMonitor() { Dispose(); }

QString LiveDataMonitor::ChannelName(const ILiveChannel& channel) {
    const char* mangled = typeid(channel).name();
    int status = 0;
    // The demangler allocates its result with malloc, so it is freed here once QString has copied
    // it; on failure the mangled name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled != nullptr ? demangled : mangled);
    std::free(demangled);
    // In "tavlin::CandleHubService" the last "::" is at index 6, so the name starts at 8:
    // "CandleHubService".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope >= 0 ? name.mid(scope + 2) : name;
}

void LiveDataMonitor::Start() {
    if (started_ || disposed_) {
        return;
    }
    started_ = true;
    if (connection_) {
        connect(connection_, &IConnectionMonitor::Changed, this, &LiveDataMonitor::OnConnectionChanged);
    }
    if (network_) {
        auto relay = loop_->Relay();
        // A direct connection runs on whichever thread emits, so the lambda holds just the relay
        // and touches no member; passing this as context lets Dispose disconnect it.
        connect(
            network_, &INetworkChanges::AddressChanged, this, [relay] { relay->Set(); }, Qt::DirectConnection);
    }
    PollLoop::Start(loop_, this,
                    {[this](std::stop_token cancel) { return PassAsync(cancel); },
                     [this](const std::exception& error) { logger_.Warning(error, "Live data check failed"); },
                     timings_.AfterFailure});
}

void LiveDataMonitor::OnConnectionChanged() {
    if (connection_ && connection_->State() == ConnectionState::Connected) {
        Wake();
    }
}

void LiveDataMonitor::Wake() {
    if (!disposed_) {
        loop_->Wake();
    }
}

void LiveDataMonitor::Dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (connection_) {
        disconnect(connection_, nullptr, this, nullptr);
    }
    if (network_) {
        disconnect(network_, nullptr, this, nullptr);
    }
    loop_->Stop();
}

QCoro::Task<std::chrono::milliseconds> LiveDataMonitor::PassAsync(std::stop_token cancel) {
    const std::chrono::milliseconds interval = timings_.Interval;  // the monitor may be gone after the check
    auto check = CheckAsync(cancel);
    co_await check;
    co_return interval;
}

QCoro::Task<> LiveDataMonitor::CheckAsync(std::stop_token cancel) {
    // Read before any wait: the monitor may be gone when a pass resumes.
    const std::array<ILiveChannel*, 3> channels = channels_;
    const Logger logger = logger_;
    // Turns null once the monitor is destroyed, which can happen during an await below.
    QPointer<LiveDataMonitor> self(this);
    if (connection_ && connection_->State() == ConnectionState::Connected) {
        for (ILiveChannel* channel : channels) {
            try {
                auto pass = channel->CheckHealthAsync(cancel);
                co_await pass;
            } catch (const std::exception& error) {
                // A failure during a stop ends the pass; otherwise it is logged and the next
                // channel still gets its check.
                if (cancel.stop_requested()) {
                    throw OperationCanceledError();
                }
                logger.Warning("{Channel}: health check failed ({Error})", ChannelName(*channel),
                               std::string(error.what()));
            }
            if (cancel.stop_requested() || !self) {
                throw OperationCanceledError();
            }
        }
    }
    bool reconnecting = false;
    for (ILiveChannel* channel : streamChannels_) {
        // The user hub doesn't count here. With the default limit, a wanted stream down for 10 s
        // sets the flag and one down for 9 s doesn't.
        if (channel->IsWanted() && channel->DownFor() >= timings_.ReconnectingAfter) {
            reconnecting = true;
        }
    }
    if (reconnecting != isReconnecting_) {
        logger_.Information("Live data: {State}", reconnecting ? "reconnecting" : "back");
        // Stored before the signal, so that a handler asking IsReconnecting sees the new value.
        isReconnecting_ = reconnecting;
        emit Changed();
    }
}

}  // namespace tavlin
