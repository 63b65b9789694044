#include "client_core/monitors/LiveDataMonitor.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>

#include "client_core/http/HttpErrors.h"
#include "client_core/monitors/WakeRelay.h"

namespace tavlin {

struct LiveDataMonitor::Loop {
    AsyncSignal wake{1};
    AsyncSignal delay{1};  // never set: a pause that only the stop ends early
    std::stop_source stop;
    std::shared_ptr<WakeRelay> relay = std::make_shared<WakeRelay>(&wake);  // for notification threads
};

LiveDataMonitor::LiveDataMonitor(ILiveChannel& candleHub, ILiveChannel& tickerStream, ILiveChannel& userHub,
                                 IConnectionMonitor& connection, Logger logger, INetworkChanges* network,
                                 Timings timings)
    : channels_{&candleHub, &tickerStream, &userHub},
      streamChannels_{&candleHub, &tickerStream},
      connection_(&connection),
      logger_(std::move(logger)),
      network_(network),
      timings_(timings),
      loop_(std::make_shared<Loop>()) {}

LiveDataMonitor::~LiveDataMonitor() { Dispose(); }

QString LiveDataMonitor::ChannelName(const ILiveChannel& channel) {
    const char* mangled = typeid(channel).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled != nullptr ? demangled : mangled);
    std::free(demangled);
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
        auto relay = loop_->relay;
        connect(
            network_, &INetworkChanges::AddressChanged, this, [relay] { relay->Set(); }, Qt::DirectConnection);
    }
    RunAsync(QPointer<LiveDataMonitor>(this), loop_);
}

void LiveDataMonitor::OnConnectionChanged() {
    if (connection_ && connection_->State() == ConnectionState::Connected) {
        Wake();
    }
}

void LiveDataMonitor::Wake() {
    if (!disposed_) {
        loop_->relay->Set();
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
    loop_->relay->Detach();
    loop_->stop.request_stop();
}

QCoro::Task<> LiveDataMonitor::RunAsync(QPointer<LiveDataMonitor> self, std::shared_ptr<Loop> loop) {
    const std::stop_token token = loop->stop.get_token();
    while (!token.stop_requested() && self) {
        bool failed = false;
        try {
            auto check = self->CheckAsync(token);
            co_await check;
            if (token.stop_requested() || !self) {
                break;
            }
            auto wait = loop->wake.WaitAsync(self->timings_.Interval, token);
            co_await wait;
        } catch (const std::exception& error) {
            if (token.stop_requested()) {
                break;
            }
            if (self) self->logger_.Warning(error, "Live data check failed");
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

QCoro::Task<> LiveDataMonitor::CheckAsync(std::stop_token cancel) {
    // Read before any wait: the monitor may be gone when a pass resumes.
    const std::array<ILiveChannel*, 3> channels = channels_;
    const Logger logger = logger_;
    QPointer<LiveDataMonitor> self(this);
    if (connection_ && connection_->State() == ConnectionState::Connected) {
        for (ILiveChannel* channel : channels) {
            try {
                auto pass = channel->CheckHealthAsync(cancel);
                co_await pass;
            } catch (const std::exception& error) {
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
        if (channel->IsWanted() && channel->DownFor() >= timings_.ReconnectingAfter) {
            reconnecting = true;
        }
    }
    if (reconnecting != isReconnecting_) {
        logger_.Information("Live data: {State}", reconnecting ? "reconnecting" : "back");
        isReconnecting_ = reconnecting;
        emit Changed();
    }
}

}  // namespace tavlin
