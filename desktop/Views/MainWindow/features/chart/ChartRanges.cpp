/*
 * Turns a range in days into the number of candles a chart load requests for a timeframe.
 */
#include "desktop/Views/MainWindow/features/chart/ChartRanges.h"

#include <algorithm>

#include "core/errors/Errors.h"

namespace tavlin {

bool ChartRanges::IsRangeChoice(int days) {
    return std::any_of(RangeChoices.begin(), RangeChoices.end(),
                       [days](const RangeChoice& choice) { return choice.Days == days; });
}

std::int32_t ChartRanges::CandlesForRange(int rangeDays, const TavlinTimeframe& timeframe) {
    if (rangeDays < 0) {
        return NoRangeCandles;
    }
    if (rangeDays == AllDays) {
        return MaximumCandles;
    }
    double seconds = 0;
    try {
        seconds = timeframe.ApproximateSpan().TotalSeconds();
    } catch (const InvalidOperationError&) {
        // A code outside the shared timeframes has no length to count bars by.
        return NoRangeCandles;
    }
    // Negated so that NaN is caught along with zero and negative lengths, before the division.
    if (!(seconds > 0)) {
        return NoRangeCandles;
    }
    // With one-hour bars, 30 days give 720; with one-day bars they give 30, raised to 80. Clamping
    // before the cast keeps a huge quotient within the integer's range.
    const double bars = static_cast<double>(rangeDays) * 86400.0 / seconds;
    return static_cast<std::int32_t>(
        std::clamp(bars, static_cast<double>(MinimumCandles), static_cast<double>(MaximumCandles)));
}

}  // namespace tavlin
