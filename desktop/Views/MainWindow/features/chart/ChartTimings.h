#pragma once

#include <chrono>
#include <functional>

#include "core/time/DateTime.h"

namespace tavlin {

// The chart workspace's own waits and its clock. The defaults are the program's; tests and benchmarks
// shorten the waits and fix the clock.
struct ChartTimings {
    // A chart switch that has drawn nothing after this long shows the spinner.
    std::chrono::milliseconds LoadingWashDelay{150};
    // Between leaving one market's live candles and joining the next (also before the very first join).
    std::chrono::milliseconds LiveResubscribeDelay{500};
    // How often the chart coin and the watched coins are refreshed in the candle library.
    std::chrono::milliseconds WarmUpInterval{10 * 60 * 1000};
    // False: the candle library is never asked to refresh a coin (tests that do not want downloads).
    bool WarmUp = true;
    // The chart candles' clock; the current UTC time when empty.
    std::function<DateTime()> Clock;
};

}  // namespace tavlin
