#pragma once

#include <string>
#include <vector>

#include "core/market/TavlinTimeframe.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// A base timeframe at which stored history is kept, and for how long (TimeSpan::MaxValue: unlimited).
struct CandleRetentionTier {
    TavlinTimeframe Timeframe;
    TimeSpan MaxAge;

    // The server's tiers, finest first: 1m 7 days, 5m 90, 15m 365, 1h 1825, 1d unlimited.
    static const std::vector<CandleRetentionTier>& Defaults();

    // The default tiers' timeframes that divide the requested one (by approximate span), coarsest
    // first; just "1m" when none does.
    static std::vector<TavlinTimeframe> TiersFor(const TavlinTimeframe& requested);

    // "1h (max age: 1825d)".
    std::string ToString() const;

    bool operator==(const CandleRetentionTier&) const = default;
};

}  // namespace tavlin
