#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerTickDto.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin::devserver {

class HttpServer;

// An invented market whose candles are a pure function of the seed, the ticker and the time, so that
// every query (any range, any limit, any moment of a forming candle) sees the same history.
//
// Its tickers, in id order: six Binance USDT coins in spot (ids 1-6) and futures (7-12); Kraken USD
// spot coins (BTCUSD first); a Kraken BTCUSD futures and an ETHUSD margin market; two delisted coins,
// one with an inception date and one without. Retired coins are known only by their names.
//
// Within a minute the price runs from the open through the high and the low (in a seeded order) to the
// close, which is the next minute's open; a forming candle is that path up to the moment asked for.
class SyntheticMarket {
public:
    using Clock = std::function<DateTime()>;

    explicit SyntheticMarket(std::uint32_t seed = 42);

    // The listed tickers, active and delisted, in id order.
    const std::vector<TickerDto>& Tickers() const { return tickers_; }
    // Coins no longer listed, known only to the ticker names.
    const std::vector<TickerDto>& RetiredTickers() const { return retired_; }

    // The listed ticker of the exchange, symbol and market, the names in any letter case ("Kraken",
    // "kraken"; "Spot", "spot"); an empty exchange or market matches any. Nothing when none is listed.
    const TickerDto* Find(std::string_view exchange, std::string_view symbol, std::string_view market) const;

    // Up to limit finalized candles of the symbol: from start on when it is given, else the latest ones
    // that open before end (or before now); the candle still forming is included, not finalized.
    // The market is the wire name ("spot", "futures"); an empty one takes the first market of the symbol.
    std::vector<CandleDto> Candles(const std::string& symbol, const std::string& market,
                                   const TavlinTimeframe& timeframe, int limit, std::optional<DateTime> start,
                                   std::optional<DateTime> end, DateTime now) const;
    // The same for a ticker of Tickers(). A delisted coin's history ends at its delisting; one without an
    // inception date has none.
    std::vector<CandleDto> Candles(const TickerDto& ticker, const TavlinTimeframe& timeframe, int limit,
                                   std::optional<DateTime> start, std::optional<DateTime> end, DateTime now) const;

    // The finished one-minute candle of the ticker opening at that Unix minute; nothing for an unknown id
    // or a minute outside its history.
    std::optional<CandleDto> MinuteCandle(std::int32_t tickerId, std::int64_t unixMinute) const;

    // The ticker's price at now: the forming minute's close, its change since the day opened (as a
    // fraction: 0.01 is one percent) and the day's volume in the quote asset. Nothing for a delisted coin.
    std::optional<TickerTickDto> Tick(const TickerDto& ticker, DateTime now) const;

    // Serves the version, the ticker lists, ticker names, historical candles (up to the clock's time)
    // and (empty) coin icons.
    void Serve(HttpServer& server, Clock clock = &DateTime::UtcNow) const;

private:
    struct Listing {
        double Price = 1;                  // around which the price swings
        std::optional<DateTime> Delisted;  // when its history ends
    };

    const Listing& ListingOf(const TickerDto& ticker) const;
    CandleDto CandleAt(const TickerDto& ticker, const TavlinTimeframe& timeframe, DateTime open, DateTime now) const;

    std::uint32_t seed_;
    std::vector<TickerDto> tickers_;
    std::vector<Listing> listings_;  // beside tickers_
    std::vector<TickerDto> retired_;
};

}  // namespace tavlin::devserver
