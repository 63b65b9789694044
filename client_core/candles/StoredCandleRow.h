#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/candles/ICandle.h"
#include "core/time/DateTime.h"

namespace tavlin {

// One row of the local candle store: a candle of one of the stored tiers of a coin.
class StoredCandleRow final : public ICandle {
public:
    StoredCandleRow() = default;
    StoredCandleRow(std::int32_t tickerId, std::string timeframe, std::int64_t openTimeMs, double open, double high,
                    double low, double close, double volume)
        : TickerId(tickerId),
          Timeframe(std::move(timeframe)),
          OpenTimeMs(openTimeMs),
          OpenPrice(open),
          HighPrice(high),
          LowPrice(low),
          ClosePrice(close),
          VolumeAmount(volume) {}

    std::int32_t TickerId = 0;
    std::string Timeframe;  // the tier's timeframe code
    std::int64_t OpenTimeMs = 0;
    double OpenPrice = 0;
    double HighPrice = 0;
    double LowPrice = 0;
    double ClosePrice = 0;
    double VolumeAmount = 0;

    DateTime OpenTime() const override { return DateTime::FromUnixMilliseconds(OpenTimeMs); }
    double Open() const override { return OpenPrice; }
    double High() const override { return HighPrice; }
    double Low() const override { return LowPrice; }
    double Close() const override { return ClosePrice; }
    double Volume() const override { return VolumeAmount; }

    bool operator==(const StoredCandleRow& other) const {
        return TickerId == other.TickerId && Timeframe == other.Timeframe && OpenTimeMs == other.OpenTimeMs &&
               OpenPrice == other.OpenPrice && HighPrice == other.HighPrice && LowPrice == other.LowPrice &&
               ClosePrice == other.ClosePrice && VolumeAmount == other.VolumeAmount;
    }
};

// The synchronisation state of one stored coin.
struct StoredCoinState {
    std::int32_t TickerId = 0;
    std::int64_t LatestChangeId = 0;  // the server's change number the copy is up to
    bool Complete = false;            // the first synchronisation has finished
    std::int64_t SyncedAtTicks = 0;   // UTC ticks of the last synchronisation's start
    std::int64_t LastUsedTicks = 0;   // UTC ticks of the coin's last use

    bool operator==(const StoredCoinState&) const = default;
};

}  // namespace tavlin
