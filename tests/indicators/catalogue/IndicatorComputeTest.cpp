/*
 * Runs the indicator classes over synthetic candles and checks that their different routes to a
 * result agree. Points from Compute are compared with IndicatorService, with the keys of
 * Components(), with a run on borrowed columns and with the output of ComputeSeries. Several tests
 * loop over the kinds below IndicatorType::Price through IndicatorFactory, so a new kind placed
 * there is covered without editing them. Invalid periods and NaN prices must surface as exceptions
 * from Compute, not from setting the members.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/Errors.h"
#include "core/time/DateTime.h"
#include "indicators/catalogue/CandleList.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "indicators/catalogue/MoneyFlowWave.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/service/IndicatorService.h"
#include "tavlin_testing/TestCandle.h"

namespace tavlin {
namespace {

using testing::TestCandle;

// The closes follow a sine wave with a slow upward drift, so the series both rises and falls.
// Candle 0 has close 100, open 99.5, high 102 and low 98; the volume cycles from 1000 to 1060 over
// seven candles. No random numbers are used, so a failure repeats exactly.
std::vector<TestCandle> Candles(int count) {
    std::vector<TestCandle> candles;
    for (int i = 0; i < count; ++i) {
        const double close = 100 + 10 * std::sin(i * 0.3) + i * 0.1;
        candles.emplace_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerHour), close - 0.5, close + 2,
                             close - 2, close, 1000 + 10 * (i % 7));
    }
    return candles;
}

// The keys of a computed point (label + key suffix) are the keys of the indicator's component
// references, in the same order: the backtest files each component's series under them.
TEST(IndicatorComputeTest, PointKeysLineUpWithComponentKeys) {
    const std::vector<TestCandle> candles = Candles(80);
    // Relies on the enum numbers running from 0 without gaps, with Price after the last kind that
    // has a class; the factory refuses Price itself.
    for (int number = 0; number < static_cast<int>(IndicatorType::Price); ++number) {
        const std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(static_cast<IndicatorType>(number));
        SCOPED_TRACE(indicator->Label());
        const IndicatorPointList points = indicator->Compute(candles);
        // There must be one point for each candle, including early ones that may have no value
        // yet. The assertion stops the test here because the last point is indexed below.
        ASSERT_EQ(points.size(), candles.size());
        const std::vector<SeriesRefPtr> components = indicator->Components();
        const IndicatorValues values = points[candles.size() - 1].Values();
        ASSERT_EQ(values.size(), components.size());
        for (std::size_t k = 0; k < components.size(); ++k) {
            EXPECT_EQ(indicator->Label() + std::string(values[k].KeySuffix), components[k]->Key());
        }
        EXPECT_EQ(points.Timestamp(0), candles[0].OpenTime());
    }
}

TEST(IndicatorComputeTest, ComputesWithTheObjectsParameters) {
    const std::vector<TestCandle> candles = Candles(30);
    Sma sma;
    sma.Period = 5;
    const IndicatorPointList points = sma.Compute(candles);
    const std::vector<IndicatorPoint>* typed = points.TryGet<IndicatorPoint>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(*typed, IndicatorService::Sma(candles, 5));

    // The wave's smoothing is carried but not computed with.
    MoneyFlowWave wave;
    wave.Period = 10;
    wave.Multiplier = 120;
    wave.Smoothing = 2;
    // The temporary point list lives until the end of the full expression, so the pointer from
    // TryGet stays valid for this comparison.
    EXPECT_EQ(*wave.Compute(candles).TryGet<IndicatorPoint>(), IndicatorService::MoneyFlowWave(candles, 10, 120));
}

TEST(IndicatorComputeTest, AcceptsListsOfPointersToCandles) {
    const std::vector<TestCandle> candles = Candles(30);
    std::vector<const ICandle*> pointers;
    std::vector<std::shared_ptr<const TestCandle>> shared;
    for (const TestCandle& candle : candles) {
        pointers.push_back(&candle);
        shared.push_back(std::make_shared<const TestCandle>(candle));
    }
    Sma sma;
    const std::vector<IndicatorPoint> expected = IndicatorService::Sma(candles, sma.Period);
    EXPECT_EQ(*sma.Compute(pointers).TryGet<IndicatorPoint>(), expected);
    EXPECT_EQ(*sma.Compute(shared).TryGet<IndicatorPoint>(), expected);
    // An empty list is not an error: it gives an empty result, even though the period is larger
    // than the list.
    EXPECT_TRUE(sma.Compute(std::vector<TestCandle>{}).empty());
}

TEST(IndicatorComputeTest, FailuresComeFromTheService) {
    std::vector<TestCandle> candles = Candles(30);
    Sma sma;
    // Assigning 0 succeeds; the period is refused when computing. It is then set back to a valid
    // 3, so the second failure can only come from the NaN close.
    sma.Period = 0;
    EXPECT_THROW(sma.Compute(candles), ArgumentOutOfRangeError);
    sma.Period = 3;
    candles[4].close = std::nan("");
    EXPECT_THROW(sma.Compute(candles), OverflowError);
}

// Columns copied once and lent to every call give what each call's own copy gives: the same checks, the
// same order (a list out of time order still comes back sorted) and the same values.
TEST(IndicatorComputeTest, BorrowedColumnsGiveWhatEachCallsOwnCopyGives) {
    std::vector<TestCandle> shuffled = Candles(80);
    // Two candles trade places, so the list is no longer in time order and both routes have to put
    // it right in the same way.
    std::swap(shuffled[10], shuffled[40]);
    for (const std::vector<TestCandle>& candles : {Candles(80), shuffled}) {
        // The columns are read from the candles once and lent by address to the calls below, so
        // this object must outlive them. It belongs to this exact list: the next pass of the outer
        // loop builds its own.
        const CandleColumns shared = CandleColumns::Shared(candles);
        for (int number = 0; number < static_cast<int>(IndicatorType::Price); ++number) {
            const std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(static_cast<IndicatorType>(number));
            SCOPED_TRACE(indicator->Label());
            const IndicatorPointList own = indicator->Compute(candles);
            const IndicatorPointList borrowed = indicator->Compute(CandleList(candles).WithColumns(&shared));
            ASSERT_EQ(borrowed.size(), own.size());
            for (std::size_t i = 0; i < own.size(); ++i) {
                // Timestamps are compared as well as values, since a difference in sorting could
                // otherwise go unnoticed where neighbouring values are equal or empty.
                ASSERT_EQ(borrowed.Timestamp(i), own.Timestamp(i)) << i;
                const IndicatorValues a = own[i].Values();
                const IndicatorValues b = borrowed[i].Values();
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t k = 0; k < a.size(); ++k) {
                    // Presence is checked first, because dereferencing an empty optional is
                    // undefined.
                    ASSERT_EQ(a[k].Value.has_value(), b[k].Value.has_value()) << i;
                    if (a[k].Value) {
                        ASSERT_EQ(*a[k].Value, *b[k].Value) << i;
                    }
                }
            }
        }
    }
    std::vector<TestCandle> bad = Candles(5);
    bad[3].close = std::nan("");
    // Building the columns stands outside the expectation: it must accept the NaN, and the refusal
    // must come from Compute, just as without lent columns.
    const CandleColumns shared = CandleColumns::Shared(bad);
    EXPECT_THROW((void)IndicatorFactory::Create(IndicatorType::Sma)->Compute(CandleList(bad).WithColumns(&shared)),
                 OverflowError);
}

// Every class computes its series directly, and they are what splitting its points gives, bit for bit, with
// the same key suffixes: the backtest takes either. The own indicators let NaN, bars without range and
// bars without volume through.
TEST(IndicatorComputeTest, DirectSeriesEqualTheSplitPoints) {
    std::vector<TestCandle> rough = Candles(120);
    // Three separate irregularities: candle 50 has no usable close, candle 70 has four equal
    // prices and therefore a range of 0, and candle 90 has no volume. The last two would make a
    // division by range or by volume a division by zero.
    rough[50].close = std::nan("");
    rough[70].high = rough[70].low = rough[70].open = rough[70].close;
    rough[90].volume = 0;
    for (const std::vector<TestCandle>& candles : {Candles(120), rough}) {
        for (int number = 0; number < static_cast<int>(IndicatorType::Price); ++number) {
            const std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(static_cast<IndicatorType>(number));
            SCOPED_TRACE(indicator->Label());
            std::optional<std::vector<IndicatorSeries>> series;
            IndicatorPointList points;
            try {
                // The points are computed first because they decide whether this kind accepts the
                // list; after a refusal there is nothing to compare the series with.
                points = indicator->Compute(candles);
            } catch (const OverflowError&) {
                continue;  // a standard indicator refuses the NaN close
            }
            series = indicator->ComputeSeries(candles);
            ASSERT_TRUE(series);
            // The index k ties three things together: the suffix, the direct series and the value
            // at the same position within each point. A different order in one of them would fail.
            const std::span<const std::string_view> suffixes = points.KeySuffixes();
            ASSERT_EQ(series->size(), suffixes.size());
            for (std::size_t k = 0; k < suffixes.size(); ++k) {
                const IndicatorSeries& component = (*series)[k];
                EXPECT_EQ(component.KeySuffix, suffixes[k]);
                ASSERT_EQ(component.Size(), points.size());
                for (std::size_t i = 0; i < points.size(); ++i) {
                    const std::optional<double> expected = points[i].Values()[k].Value;
                    const std::optional<double> value = component.At(i);
                    ASSERT_EQ(value.has_value(), expected.has_value()) << k << " at " << i;
                    if (expected) {
                        // Comparing bits instead of numbers lets a NaN match an identical NaN,
                        // which == never does, and tells 0.0 from -0.0, which == treats as equal.
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(*expected))
                            << k << " at " << i;
                    }
                }
            }
        }
    }
    // Without candles there is no series at all, not a list of empty ones, so callers must test
    // the optional before using it.
    EXPECT_FALSE(IndicatorFactory::Create(IndicatorType::TavlinTide)->ComputeSeries(std::vector<TestCandle>{}));
}

}  // namespace
}  // namespace tavlin
