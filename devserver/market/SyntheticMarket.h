#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin::devserver {

class HttpServer;

// A small invented market whose candles are a pure function of the seed, the symbol and the open
// time, so that every query (any range, any limit) sees the same history.
class SyntheticMarket {
public:
    explicit SyntheticMarket(std::uint32_t seed = 42);

    const std::vector<TickerDto>& Tickers() const { return tickers_; }
    // Up to limit finalized candles of the symbol: from start on when it is given, else the latest ones
    // that open before end (or before now); the candle still forming is included, not finalized.
    // The market is the wire name ("spot", "futures"); an empty one takes the first market of the symbol.
    std::vector<CandleDto> Candles(const std::string& symbol, const std::string& market,
                                   const TavlinTimeframe& timeframe, int limit, std::optional<DateTime> start,
                                   std::optional<DateTime> end, DateTime now) const;

    // The finished one-minute candle of the ticker opening at that Unix minute; nothing for an unknown id.
    std::optional<CandleDto> MinuteCandle(std::int32_t tickerId, std::int64_t unixMinute) const;

    // Serves the version, the ticker lists, ticker names, historical candles and (empty) coin icons.
    void Serve(HttpServer& server) const;

private:
    CandleDto CandleAt(const TickerDto& ticker, const TavlinTimeframe& timeframe, DateTime open, DateTime now) const;
    double PriceAt(std::uint64_t key, double base, std::int64_t unixMinutes) const;

    std::uint32_t seed_;
    std::vector<TickerDto> tickers_;
};

}  // namespace tavlin::devserver
