// The Tide's series kept from one computation to the next: after each change of a candle list, what
// KeptTideSeries gives must be what the whole computation over the new list gives, bit for bit, and a
// change of the last bars must be worked out again only from the kept state near the end.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "indicators/own/KeptTideSeries.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using Candles = std::vector<CandleDto>;

// A random walk of hourly candles from a seed.
class Walk {
public:
    explicit Walk(std::uint64_t seed) : state_(seed) {}
    CandleDto Next(DateTime open) {
        const double close = price_ * (1 + 0.03 * (Unit() - 0.495));
        const CandleDto candle(open, std::nullopt, price_, std::max(price_, close) * (1 + 0.005 * Unit()),
                               std::min(price_, close) * (1 - 0.005 * Unit()), close, 100 + 900 * Unit(), true);
        price_ = close;
        return candle;
    }
    double Unit() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
    double price_ = 100;
};

DateTime Hour(std::size_t i) {
    return DateTime::Utc(2025, 1, 1).AddTicks(static_cast<std::int64_t>(i) * TimeSpan::TicksPerHour);
}

Candles History(std::size_t n, std::uint64_t seed = 7) {
    Walk walk(seed);
    Candles list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(walk.Next(Hour(i)));
    return list;
}

// The candle with other prices.
CandleDto With(const CandleDto& c, double open, double high, double low, double close) {
    return CandleDto(c.OpenTime(), std::nullopt, open, high, low, close, c.Volume(), true);
}

// The last candle's close moved by a factor, its high and low stretched to hold it.
void Tick(Candles& list, double factor) {
    const CandleDto& last = list.back();
    const double close = last.Close() * factor;
    list.back() = With(last, last.Open(), std::max(last.High(), close), std::min(last.Low(), close), close);
}

void NewBar(Candles& list) {
    Walk walk(list.size() * 31 + 5);
    list.push_back(walk.Next(Hour(list.size())));
    const CandleDto& c = list.back();
    list.back() =
        With(c, list[list.size() - 2].Close(), std::max(c.High(), list[list.size() - 2].Close()), c.Low(), c.Close());
}

::testing::AssertionResult SameSeries(const std::vector<ColumnSeries>& got, const std::vector<ColumnSeries>& want) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " series, not " << want.size();
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (got[k].Values.size() != want[k].Values.size() || got[k].Present != want[k].Present) {
            return ::testing::AssertionFailure() << "series " << k << ": other slots";
        }
        for (std::size_t i = 0; i < got[k].Values.size(); ++i) {
            if (std::bit_cast<std::uint64_t>(got[k].Values[i]) != std::bit_cast<std::uint64_t>(want[k].Values[i])) {
                return ::testing::AssertionFailure()
                       << "series " << k << ", bar " << i << ": " << got[k].Values[i] << " not " << want[k].Values[i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct Step {
    std::function<void(Candles&)> Change;
    // The candles before the change (counted from the end of the list before it) given as unchanged.
    std::size_t Back;
    bool Resumed;  // worked out again from the kept state, not from the first bar
};

TEST(KeptTideSeriesTest, EachChangeGivesTheWholeComputationBitForBitTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto tick = [](double factor) { return [factor](Candles& l) { Tick(l, factor); }; };
    const auto grow = [](Candles& l) { NewBar(l); };
    const auto tickAndGrow = [](Candles& l) {
        Tick(l, 1.004);
        NewBar(l);
    };
    struct Case {
        const char* Name;
        Candles Start;
        std::vector<Step> Steps;
    };
    std::vector<Case> cases = {
        {"ticks on the last bar", History(400), {{tick(1.01), 1, true}, {tick(0.98), 1, true}, {tick(1.0), 1, true}}},
        {"a new bar, then ticks on it", History(400), {{grow, 0, true}, {tick(1.02), 1, true}, {tick(0.97), 1, true}}},
        {"the last bar finished and a new one", History(400), {{tickAndGrow, 1, true}, {tick(1.01), 1, true}}},
        {"a change a few bars back",
         History(400),
         {{[](Candles& l) { l[l.size() - 5] = With(l[l.size() - 5], 100, 130, 90, 125); }, 5, false},
          {tick(1.01), 1, true}}},
        {"nothing known unchanged", History(300), {{tick(1.01), 300, false}, {tick(1.01), 1, true}}},
        {"a missing close on the last bar, then again a price",
         History(300),
         {{[nan](Candles& l) { l.back() = With(l.back(), l.back().Open(), l.back().High(), l.back().Low(), nan); }, 1,
           true},
          {tick(1.0), 1, true},
          {[](Candles& l) { l.back() = With(l.back(), 100, 104, 96, 101); }, 1, true}}},
        {"a missing close far back (the windows keep NaN apart)",
         [nan] {
             Candles l = History(300);
             l[120] = With(l[120], l[120].Open(), l[120].High(), l[120].Low(), nan);
             return l;
         }(),
         {{tick(1.01), 1, true}, {grow, 0, true}, {tick(0.99), 1, true}}},
        {"a bar without range at the end",
         History(300),
         {{[](Candles& l) { l.back() = With(l.back(), 120, 120, 120, 120); }, 1, true}, {grow, 0, true}}},
    };
    // A history that grows from shorter than every warm-up past the money flow's second window, a tick
    // before each new bar.
    {
        Case growing{"growing from 3 bars to 140", History(3), {}};
        for (int i = 0; i < 137; ++i) {
            growing.Steps.push_back({tick(1.0 + 0.001 * (i % 5)), 1, true});
            growing.Steps.push_back({grow, 0, true});
        }
        cases.push_back(std::move(growing));
    }
    const int parameters[][3] = {{9, 12, 3}, {5, 7, 1}, {10, 21, 4}};
    for (const auto& [channel, average, maLength] : parameters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.Name << " (" << channel << "," << average << "," << maLength << ")");
            Candles list = c.Start;
            KeptTideSeries kept(channel, average, maLength);
            {
                const CandleColumns columns = CandleColumns::AsGiven<CandleColumns::All>(list);
                ASSERT_TRUE(SameSeries(kept.Update(columns, 0),
                                       IndicatorService::TavlinTideSeries(list, channel, average, maLength, false)));
                EXPECT_EQ(kept.ComputedFrom(), 0u);
            }
            int step = 0;
            for (const Step& s : c.Steps) {
                SCOPED_TRACE(step++);
                const std::size_t before = list.size();
                const std::size_t unchanged = before - s.Back;
                s.Change(list);
                const CandleColumns columns = CandleColumns::AsGiven<CandleColumns::All>(list);
                const std::vector<ColumnSeries>& got = kept.Update(columns, unchanged);
                ASSERT_TRUE(
                    SameSeries(got, IndicatorService::TavlinTideSeries(list, channel, average, maLength, false)));
                // A list of a bar or two before the change had no state to keep.
                EXPECT_EQ(kept.ComputedFrom() > 0, s.Resumed && before >= 3);
            }
        }
    }
}

TEST(KeptTideSeriesTest, AnEmptyListAndBadLengths) {
    KeptTideSeries kept(9, 12, 3);
    const Candles none;
    EXPECT_TRUE(kept.Update(CandleColumns::AsGiven<CandleColumns::All>(none), 0).empty());
    const Candles list = History(50);
    KeptTideSeries bad(9, 0, 3);
    EXPECT_ANY_THROW(bad.Update(CandleColumns::AsGiven<CandleColumns::All>(list), 0));
}

}  // namespace
}  // namespace tavlin
