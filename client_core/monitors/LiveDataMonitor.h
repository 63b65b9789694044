#pragma once

#include <QPointer>
#include <array>
#include <chrono>
#include <memory>
#include <stop_token>

#include "client_core/async/PollLoop.h"
#include "client_core/hubs/ILiveChannel.h"
#include "client_core/logging/Logger.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/ILiveDataMonitor.h"
#include "client_core/monitors/INetworkChanges.h"

namespace tavlin {

// The live-data monitor's pace.
struct LiveDataMonitorTimings {
    std::chrono::milliseconds Interval = std::chrono::seconds(15);
    std::chrono::milliseconds AfterFailure = std::chrono::seconds(15);  // after a pass that threw
    // A wanted stream hub down this long makes live data "reconnecting".
    TimeSpan ReconnectingAfter = TimeSpan::FromSeconds(10);
};

// Drives the health passes of the three hubs every 15 s while the connection monitor says Connected
// (and at once when it turns Connected or the network's addresses change), and reports live data as
// reconnecting while a wanted stream hub (candles or tickers) has been down for 10 s or more.
class LiveDataMonitor final : public ILiveDataMonitor {
    Q_OBJECT

public:
    using Timings = LiveDataMonitorTimings;

    // Everything given must outlive the monitor; network may be null.
    LiveDataMonitor(ILiveChannel& candleHub, ILiveChannel& tickerStream, ILiveChannel& userHub,
                    IConnectionMonitor& connection, Logger logger, INetworkChanges* network = nullptr,
                    Timings timings = {});
    ~LiveDataMonitor() override;

    bool IsReconnecting() const override { return isReconnecting_; }
    void Start() override;
    void Dispose() override;

    // The class name a channel's log lines carry ("CandleHubService").
    static QString ChannelName(const ILiveChannel& channel);

private:
    // One pass of the loop: the health checks, then the regular pause.
    QCoro::Task<std::chrono::milliseconds> PassAsync(std::stop_token cancel);
    QCoro::Task<> CheckAsync(std::stop_token cancel);
    void OnConnectionChanged();
    void Wake();

    std::array<ILiveChannel*, 3> channels_;
    std::array<ILiveChannel*, 2> streamChannels_;
    QPointer<IConnectionMonitor> connection_;
    Logger logger_;
    QPointer<INetworkChanges> network_;
    Timings timings_;
    std::shared_ptr<PollLoop> loop_;
    bool started_ = false;
    bool disposed_ = false;
    bool isReconnecting_ = false;
};

}  // namespace tavlin
