#include "devserver/hubs/MarketFeed.h"

#include <QTimer>
#include <cctype>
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

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::int64_t UnixMinute(DateTime time) { return (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute; }

}  // namespace

MarketFeed::MarketFeed(const SyntheticMarket& market, HubServer& candles, HubServer& tickers, Clock clock)
    : market_(market), candles_(candles), tickers_(tickers), clock_(std::move(clock)) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { Beat(); });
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
    const bool minuteClosed = minute != lastMinute_;
    lastMinute_ = minute;
    const TavlinTimeframe& oneMinute = TavlinTimeframe::OneMinute();
    int sent = 0;
    for (const auto& [exchange, symbol, market] : candles_.SubscribedMarkets()) {
        if (Lower(exchange) != "binance") continue;
        // The finished minute first, then the one forming.
        const int wanted = minuteClosed ? 2 : 1;
        const std::vector<CandleDto> latest =
            market_.Candles(symbol, Lower(market), oneMinute, wanted, std::nullopt, std::nullopt, now);
        if (latest.empty()) continue;
        sent += candles_.PushCandles(exchange, symbol, market, latest, static_cast<int>(latest.size()));
    }
    const std::set<std::string> watched = tickers_.SubscribedTickers();
    for (const TickerDto& ticker : market_.Tickers()) {
        if (!watched.contains(TickerKey::ToId(ticker.ExchangeName, ticker.Symbol, ticker.MarketType))) continue;
        const auto day = market_.Candles(ticker.Symbol, ticker.MarketType, TavlinTimeframe::OneDay(), 2, std::nullopt,
                                         std::nullopt, now);
        const auto current =
            market_.Candles(ticker.Symbol, ticker.MarketType, oneMinute, 1, std::nullopt, std::nullopt, now);
        if (current.empty() || day.empty()) continue;
        const double last = current.back().Close();
        const double open = day.back().Open();
        const double change = open > 0 ? (last - open) / open * 100 : 0;
        const double quoteVolume = day.back().Volume() * last;
        sent += tickers_.PushTicker(
            TickerTickDto(ticker.ExchangeName, ticker.Symbol, ticker.MarketType, last, change, quoteVolume, now));
    }
    return sent;
}

}  // namespace tavlin::devserver
