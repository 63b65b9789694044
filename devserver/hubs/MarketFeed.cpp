/*
 * Turns the clock's time into pushes on two hubs. A beat counts the whole minutes passed since the
 * one before, asks the market for that many candles plus the forming one, and then goes through
 * the tickers for ticks. Subscriptions are read from the hubs on each beat, so a new one takes
 * effect at the next. Only the minute of the last beat is carried over, whether the timer or a
 * caller started it.
 */
#include "devserver/hubs/MarketFeed.h"

#include <QTimer>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "core/market/TavlinTimeframe.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/market/SyntheticMarket.h"

namespace tavlin::devserver {

namespace {

std::int64_t UnixMinute(DateTime time) { return (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute; }

}  // namespace

MarketFeed::MarketFeed(const SyntheticMarket& market, HubServer& candles, HubServer& tickers, Clock clock)
    : market_(market), candles_(candles), tickers_(tickers), clock_(std::move(clock)) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { Beat(); });
    // Starting at the current minute keeps the first beat from counting earlier time as finished
    // minutes.
    lastMinute_ = UnixMinute(clock_());
}

void MarketFeed::SetInterval(std::chrono::milliseconds interval) {
    if (interval.count() > 0) {
        timer_->start(interval);
    } else {
        timer_->stop();
    }
}

int MarketFeed::Beat() {
    const DateTime now = clock_();
    const std::int64_t minute = UnixMinute(now);
    // A clock set back finishes nothing.
    const auto finished = static_cast<int>(std::clamp<std::int64_t>(minute - lastMinute_, 0, MaxFinishedPerBeat));
    // Moves on even when the limit cut the count: after a gap of 25 minutes the last 10 go out and
    // the older 15 are never sent.
    lastMinute_ = minute;
    const TavlinTimeframe& oneMinute = TavlinTimeframe::OneMinute();
    int sent = 0;
    for (const auto& [exchange, symbol, market] : candles_.SubscribedMarkets()) {
        const TickerDto* ticker = market_.Find(exchange, symbol, market);
        if (ticker == nullptr || !ticker->IsActive) continue;
        // The finished minutes first, oldest first, then the one forming.
        const std::vector<CandleDto> latest =
            market_.Candles(*ticker, oneMinute, finished + 1, std::nullopt, std::nullopt, now);
        if (latest.empty()) continue;
        sent += candles_.PushCandles(exchange, symbol, market, latest, static_cast<int>(latest.size()));
    }
    const std::set<std::string> watched = tickers_.SubscribedTickers();
    for (const TickerDto& ticker : market_.Tickers()) {
        if (!watched.contains(TickerKey::ToId(ticker.ExchangeName, ticker.Symbol, ticker.MarketType))) continue;
        if (const auto tick = market_.Tick(ticker, now)) sent += tickers_.PushTicker(*tick);
    }
    return sent;
}

}  // namespace tavlin::devserver
