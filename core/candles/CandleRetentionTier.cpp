/*
 * Holds the retention table and picks from it the timeframes a requested one can be built from. A
 * tier qualifies when its length fits the requested length a whole number of times. Defaults must
 * stay ordered finest first, since TiersFor walks it backwards and falls back to its front.
 */
#include "core/candles/CandleRetentionTier.h"

#include <cmath>
#include <cstdio>

namespace tavlin {

const std::vector<CandleRetentionTier>& CandleRetentionTier::Defaults() {
    static const std::vector<CandleRetentionTier> defaults{
        {TavlinTimeframe::OneMinute(), TimeSpan::FromDays(7)},
        {TavlinTimeframe::FiveMinutes(), TimeSpan::FromDays(90)},
        {TavlinTimeframe::FifteenMinutes(), TimeSpan::FromDays(365)},
        {TavlinTimeframe::OneHour(), TimeSpan::FromDays(1825)},
        {TavlinTimeframe::OneDay(), TimeSpan::MaxValue()},
    };
    return defaults;
}

// For 30m, 1d and 1h are too long, so the result is 15m, 5m, 1m.
std::vector<TavlinTimeframe> CandleRetentionTier::TiersFor(const TavlinTimeframe& requested) {
    const double requestedMs = requested.ApproximateSpan().TotalMilliseconds();
    std::vector<TavlinTimeframe> result;
    const auto& tiers = Defaults();
    for (auto tier = tiers.rbegin(); tier != tiers.rend(); ++tier) {
        const double tierMs = tier->Timeframe.ApproximateSpan().TotalMilliseconds();
        if (tierMs <= requestedMs && std::fmod(requestedMs, tierMs) == 0.0) result.push_back(tier->Timeframe);
    }
    if (result.empty()) result.push_back(tiers.front().Timeframe);
    return result;
}

// An unlimited age also prints as a number of days.
std::string CandleRetentionTier::ToString() const {
    char days[32];
    std::snprintf(days, sizeof days, "%.0f", MaxAge.TotalDays());
    return Timeframe.Value() + " (max age: " + days + "d)";
}

}  // namespace tavlin
