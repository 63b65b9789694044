#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "core/time/DateTime.h"

class QTimer;

namespace tavlin::devserver {

class HubServer;
class SyntheticMarket;

// The live side of the synthetic market, beating on a timer and reading the time from its clock: on
// every beat the forming one-minute candle of each market some connection of the candle hub subscribed
// to, preceded by the minutes that finished since the last beat; and a tick of each ticker some
// connection of the ticker hub watches. Markets are matched in any letter case ("Kraken", "Spot" as the
// window sends them, or the wire names) and each connection hears them under the names it subscribed
// with; delisted and unknown markets get nothing. Lives on the hubs' thread.
class MarketFeed : public QObject {
public:
    using Clock = std::function<DateTime()>;

    // At most this many finished minutes go out in one beat, after a beat came late.
    static constexpr int MaxFinishedPerBeat = 10;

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
