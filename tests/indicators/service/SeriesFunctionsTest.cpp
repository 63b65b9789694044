/*
 * Checks the functions that work on a bare series instead of candles: EMA, SMA, RSI and the
 * stochastic. Expected results are written out slot by slot and compared by ExpectSeries. A slot
 * can be empty, NaN or a number, and the tests fix how each function treats gaps and NaN, which
 * differs from one to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "IndicatorFixtures.h"
#include "core/errors/Errors.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using Series = IndicatorService::Series;
constexpr std::nullopt_t none = std::nullopt;
const double nan = std::numeric_limits<double>::quiet_NaN();

void ExpectSeries(const Series& actual, const Series& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        // Stops before an empty slot could be dereferenced below. A NaN counts as a value here, so
        // it does not match an empty slot.
        ASSERT_EQ(actual[i].has_value(), expected[i].has_value());
        if (!expected[i]) continue;
        if (std::isnan(*expected[i])) {
            EXPECT_TRUE(std::isnan(*actual[i]));
        } else {
            EXPECT_NEAR(*actual[i], *expected[i], 1e-12 * std::max(1.0, std::fabs(*expected[i])));
        }
    }
}

// In the first case the seed 1.5 lands on slot 3, then come 2.5 and 3.5.
TEST(SeriesFunctions, EmaOfSeriesSeedsAfterTheLeadingEmptySlots) {
    // alpha = 2 / 3; the seed is the mean of the first two values.
    ExpectSeries(IndicatorService::EmaOfSeries(Series{none, none, 1, 2, 3, 4}, 2),
                 {none, none, none, 1.5, 2.0 / 3 * 3 + 1.0 / 3 * 1.5, 2.0 / 3 * 4 + 1.0 / 3 * (2 + 0.5)});
    // A later empty slot gives an empty result and keeps the average.
    ExpectSeries(IndicatorService::EmaOfSeries(Series{1, 2, none, 4}, 2),
                 {none, 1.5, none, 2.0 / 3 * 4 + 1.0 / 3 * 1.5});
    // Two values cannot seed a period of 3, so the whole result stays empty.
    ExpectSeries(IndicatorService::EmaOfSeries(Series{none, 1, 2}, 3), {none, none, none});
    ExpectSeries(IndicatorService::EmaOfSeries(Series{none, none}, 1), {none, none});
    // A gap inside the seed window throws, unlike a gap after the seed, which only empties its own
    // slot.
    EXPECT_THROW(IndicatorService::EmaOfSeries(Series{none, 1, none, 3}, 2), InvalidOperationError);
}

TEST(SeriesFunctions, SmaOfSeriesNeedsAFullWindow) {
    // After the gap the window has to fill again: slot 3 has only the 4, slot 4 averages 4 and 5.
    ExpectSeries(IndicatorService::SmaOfSeries(Series{1, 2, none, 4, 5, 6}, 2), {none, 1.5, none, none, 4.5, 5.5});
    ExpectSeries(IndicatorService::SmaOfSeries(Series{1, 2}, 3), {none, none});
    // A NaN stays inside the mean only while it is inside the window.
    ExpectSeries(IndicatorService::SmaOfSeries(Series{1, nan, 3, 5, 7}, 2), {none, nan, nan, 4, 6});
}

TEST(SeriesFunctions, RsiOfSeriesUsesWilderSmoothing) {
    // The ratio of 3.5 gives 100 - 100 / 4.5, about 77.78; the next change of +0.5 makes it 4.25
    // and the RSI about 80.95.
    const double gain = 3.5 / 3, loss = 1.0 / 3;  // changes +1, -1, +2.5
    const double nextGain = (gain * 2 + 0.5) / 3, nextLoss = (loss * 2) / 3;
    ExpectSeries(IndicatorService::RsiOfSeries(std::vector<double>{1, 2, 1, 3.5, 4}, 3),
                 {none, none, none, 100 - 100 / (gain / loss + 1), 100 - 100 / (nextGain / nextLoss + 1)});
    // No loss gives 100, even when there was no gain either.
    ExpectSeries(IndicatorService::RsiOfSeries(std::vector<double>{5, 5, 5, 5}, 2), {none, none, 100, 100});
    ExpectSeries(IndicatorService::RsiOfSeries(std::vector<double>{1, 2, 3}, 3), {none, none, none});
}

TEST(SeriesFunctions, StochOfSeriesPlacesTheValueInItsWindow) {
    ExpectSeries(IndicatorService::StochOfSeries(Series{none, 1, 3, 2, none, 5}, 2), {none, none, 100, 0, none, none});
    ExpectSeries(IndicatorService::StochOfSeries(Series{4, 4, 4}, 2), {none, 0, 0});
    // The range of a window holding NaN is NaN, which is not positive.
    ExpectSeries(IndicatorService::StochOfSeries(Series{1, nan, 2, 3}, 2), {none, 0, 0, 100});
    // The first full window is 1, 5, 3, where 3 lies halfway between 1 and 5; then 2 is the lowest
    // of its window and 4 the highest.
    ExpectSeries(IndicatorService::StochOfSeries(Series{1, 5, 3, 2, 4}, 3), {none, none, 50, 0, 100});
}

TEST(SeriesFunctions, PeriodsBelowOneAreRejected) {
    const Series series{1, 2, 3};
    EXPECT_THROW(IndicatorService::EmaOfSeries(series, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::SmaOfSeries(series, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::RsiOfSeries(std::vector<double>{1, 2, 3}, -3), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::StochOfSeries(series, 0), ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace tavlin
