#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "core/time/DateTime.h"

class QTimer;

namespace tavlin::devserver {

class HubServer;
class SyntheticMarket;

// The live side of the synthetic market: on every beat, the forming one-minute candle of each market
// some connection of the candle hub subscribed to (and the finished one when a minute has closed), and
// a tick of each ticker some connection of the ticker hub watches. Lives on the hubs' thread.
class MarketFeed : public QObject {
public:
    using Clock = std::function<DateTime()>;

    MarketFeed(const SyntheticMarket& market, HubServer& candles, HubServer& tickers, Clock clock);

    // Zero stops the beats.
    void SetInterval(std::chrono::milliseconds interval);
    // One beat now; the number of messages it sent.
    int Beat();

private:
    const SyntheticMarket& market_;
    HubServer& candles_;
    HubServer& tickers_;
    Clock clock_;
    QTimer* timer_ = nullptr;
    std::int64_t lastMinute_ = 0;
};

}  // namespace tavlin::devserver
