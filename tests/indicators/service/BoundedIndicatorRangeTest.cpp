/*
 * Checks that indicators with a fixed scale stay within it and reach its ends exactly. A table
 * ties each output's name and limits to a function that computes it from candles. The first test
 * runs every output over long random lists and counts the values outside the limits. The second
 * looks outputs up by name and runs them over steadily rising, falling or flat bars, where the
 * result must equal the expected number without tolerance. All candles come from seeded
 * generators, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "IndicatorFixtures.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using testing::Component;
using testing::HourlyTime;
using testing::OptionalSeries;
using testing::RandomWalkCandles;
using testing::TestCandle;

using Candles = std::vector<TestCandle>;

// Every bounded output of the standard indicators, with its scale.
struct Output {
    std::string name;
    double low;
    double high;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    OptionalSeries (*series)(const Candles&);
};

// The last number in each lambda is the position of the output among the values of its point, so
// ADX, +DI and -DI are 0, 1 and 2 of the same result. The order must match the point records, and
// the names must match those in the case table below.
const Output outputs[] = {
    {"RSI(14)", 0, 100, [](const Candles& c) { return Component(IndicatorService::Rsi(c, 14), 0); }},
    {"MFI(14)", 0, 100, [](const Candles& c) { return Component(IndicatorService::Mfi(c, 14), 0); }},
    {"CMF(20)", -1, 1, [](const Candles& c) { return Component(IndicatorService::Cmf(c, 20), 0); }},
    {"ADX(14)", 0, 100, [](const Candles& c) { return Component(IndicatorService::Adx(c, 14), 0); }},
    {"+DI(14)", 0, 100, [](const Candles& c) { return Component(IndicatorService::Adx(c, 14), 1); }},
    {"-DI(14)", 0, 100, [](const Candles& c) { return Component(IndicatorService::Adx(c, 14), 2); }},
    {"Stochastic %K", 0, 100, [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 14, 3), 0); }},
    {"Stochastic %D", 0, 100, [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 14, 3), 1); }},
    {"StochRSI %K", 0, 100, [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 14, 14, 3), 0); }},
    {"StochRSI %D", 0, 100, [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 14, 14, 3), 1); }},
    {"Tide RSI", 0, 100, [](const Candles& c) { return Component(IndicatorService::TavlinTide(c, 9, 12, 3), 3); }},
    {"Tide StochK", 0, 100, [](const Candles& c) { return Component(IndicatorService::TavlinTide(c, 9, 12, 3), 4); }},
    {"Tide StochD", 0, 100, [](const Candles& c) { return Component(IndicatorService::TavlinTide(c, 9, 12, 3), 5); }},
};

// A name that is not in the table throws and so fails the test, instead of silently checking
// nothing.
const Output& OutputNamed(const std::string& name) {
    for (const Output& output : outputs) {
        if (output.name == name) return output;
    }
    throw std::logic_error("no output " + name);
}

enum class Shape { Rising, Falling, Flat };

// Candles that rise (each closes at its high, its low at the open), fall (the mirror) or stay flat, with
// uneven steps and volumes so that the running sums carry rounding from bar to bar.
void Append(Candles& candles, Shape shape, std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    // Dividing a raw 32-bit draw by 2^32 gives a value from 0 up to but not including 1. The
    // standard fixes the output of mt19937 but not that of its distributions, so a seed gives the
    // same bars everywhere.
    const auto uniform = [&generator] { return static_cast<double>(generator()) / 4294967296.0; };
    // Goes on from the last close, so that the stretch joins the earlier bars without a gap.
    double close = candles.empty() ? 100.0 : candles.back().close;
    for (std::size_t k = 0; k < count; ++k) {
        const double open = close;
        // The step is at least 0.1, so a rising or falling bar always moves. It is drawn for flat
        // bars too, although they do not use it.
        const double step = 0.1 + uniform() * 0.9;
        close = shape == Shape::Rising ? open + step : shape == Shape::Falling ? open - step : open;
        const double high = shape == Shape::Falling ? open : close;
        const double low = shape == Shape::Falling ? close : open;
        // The index goes on from the bars already present, which keeps the times one hour apart
        // across the join.
        candles.emplace_back(HourlyTime(candles.size()), open, high, low, close, 10 + uniform() * 990);
    }
}

Candles Walk(std::size_t count, std::uint32_t seed) {
    Candles candles = RandomWalkCandles(count, 100, seed);
    return candles;
}

TEST(BoundedIndicatorRangeTest, OutputsNeverLeaveTheirScale) {
    // Random walks, with flat and empty-volume bars, and the same walks run into steady stretches.
    std::vector<Candles> lists{Walk(5000, 7), Walk(5000, 20240501)};
    Candles mixed = Walk(3000, 11);
    Append(mixed, Shape::Rising, 80, 1);
    Append(mixed, Shape::Flat, 80, 2);
    Append(mixed, Shape::Falling, 80, 3);
    const Candles tail = Walk(1000, 12);
    for (const TestCandle& candle : tail) {
        const double shift = mixed.back().close - tail.front().open;
        mixed.emplace_back(HourlyTime(mixed.size()), candle.open + shift, candle.high + shift, candle.low + shift,
                           candle.close + shift, candle.volume);
    }
    lists.push_back(mixed);
    for (const Output& output : outputs) {
        for (std::size_t list = 0; list < lists.size(); ++list) {
            const OptionalSeries values = output.series(lists[list]);
            std::size_t outside = 0;
            // Missing values are skipped, while NaN counts as outside: both comparisons are false
            // for it and the negation makes that true. Testing for "below low or above high" would
            // let NaN through.
            for (const auto& value : values) outside += value && !(*value >= output.low && *value <= output.high);
            // Checked once per list, so a broken output gives one count instead of thousands of
            // messages.
            EXPECT_EQ(outside, 0u) << output.name << " on list " << list;
        }
    }
}

// Where the exact answer is a bound, the value is that bound: a condition "<= 0" or ">= 100" holds.
TEST(BoundedIndicatorRangeTest, SteadyWindowsLandExactlyOnTheBounds) {
    struct Case {
        const char* output;
        Shape shape;
        bool afterWalk;  // the stretch follows a random walk, whose rounding the running sums still carry
        double expected;
    };
    // In a rise from 100 to 100.5 the upward movement and the true range are both 0.5, so +DI is
    // 100 * 0.5 / 0.5 = 100. Flat bars leave nothing to divide, and each output has its own
    // answer: 100 for RSI and MFI, 0 for ADX and the stochastics. RSI has no rows after a walk,
    // because its smoothing keeps a share of the older losses and only approaches 100. StochRSI
    // can have them, since it asks only where RSI stands within its recent range.
    const Case cases[] = {
        // From the first bar on, the smoothed averages hold nothing but the steady movement.
        {"RSI(14)", Shape::Rising, false, 100},
        {"RSI(14)", Shape::Falling, false, 0},
        {"RSI(14)", Shape::Flat, false, 100},
        {"+DI(14)", Shape::Rising, false, 100},
        {"-DI(14)", Shape::Rising, false, 0},
        {"ADX(14)", Shape::Rising, false, 100},
        {"+DI(14)", Shape::Falling, false, 0},
        {"-DI(14)", Shape::Falling, false, 100},
        {"ADX(14)", Shape::Falling, false, 100},
        {"ADX(14)", Shape::Flat, false, 0},
        // Windowed outputs reach the bound once the window lies inside the stretch.
        {"MFI(14)", Shape::Rising, true, 100},
        {"MFI(14)", Shape::Falling, true, 0},
        {"MFI(14)", Shape::Flat, true, 100},
        {"CMF(20)", Shape::Rising, true, 1},
        {"CMF(20)", Shape::Falling, true, -1},
        {"Stochastic %K", Shape::Rising, true, 100},
        {"Stochastic %D", Shape::Rising, true, 100},
        {"Stochastic %K", Shape::Falling, true, 0},
        {"Stochastic %D", Shape::Falling, true, 0},
        {"Stochastic %K", Shape::Flat, true, 0},
        {"Stochastic %D", Shape::Flat, true, 0},
        {"StochRSI %K", Shape::Rising, true, 100},
        {"StochRSI %D", Shape::Rising, true, 100},
        {"StochRSI %K", Shape::Falling, true, 0},
        {"StochRSI %D", Shape::Falling, true, 0},
        {"StochRSI %K", Shape::Flat, true, 0},
        {"StochRSI %D", Shape::Flat, true, 0},
        {"Tide StochK", Shape::Rising, true, 100},
        {"Tide StochD", Shape::Rising, true, 100},
        {"Tide StochK", Shape::Falling, true, 0},
        {"Tide StochD", Shape::Falling, true, 0},
        {"Tide RSI", Shape::Rising, false, 100},
        {"Tide RSI", Shape::Falling, false, 0},
    };
    constexpr std::size_t kStretch = 80;  // longer than every warm-up and window above
    for (const Case& c : cases) {
        for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
            Candles candles = c.afterWalk ? Walk(1500, seed) : Candles{};
            // The index counts from the start of the whole list. After a walk of 1500 bars the
            // checks cover bars 1540 to 1579, otherwise bars 30 to 79; the bars skipped give the
            // averages and windows time to fill.
            const std::size_t first = candles.size() + (c.afterWalk ? 40 : 30);
            Append(candles, c.shape, kStretch, seed);
            const OptionalSeries values = OutputNamed(c.output).series(candles);
            for (std::size_t i = first; i < candles.size(); ++i) {
                // A missing value stops the test before the next line dereferences it, so an
                // output that yields nothing cannot pass.
                ASSERT_TRUE(values[i].has_value()) << c.output << " bar " << i;
                // The comparison is exact on purpose: a value a rounding error short of 100 fails.
                ASSERT_EQ(*values[i], c.expected)
                    << c.output << ", shape " << static_cast<int>(c.shape) << ", seed " << seed << ", bar " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tavlin
