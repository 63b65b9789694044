/*
 * Checks that indicators computed through CandleList agree with results obtained directly from the
 * concrete candles. Walk builds a deterministic hourly series, and ValuesOf reduces a point list
 * to the first value of each point, so whole series can be compared in one assertion. The expected
 * numbers come from IndicatorService rather than from constants, so the tests pin agreement
 * between the two routes, not the arithmetic itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/errors/Errors.h"
#include "indicators/catalogue/CandleList.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/catalogue/TavlinTide.h"
#include "indicators/service/IndicatorService.h"
#include "tavlin_testing/TestCandle.h"

namespace tavlin {
namespace {

using testing::TestCandle;

std::vector<TestCandle> Walk(int count) {
    std::vector<TestCandle> candles;
    for (int i = 0; i < count; ++i) {
        const double close = 100 + 5 * std::sin(i / 3.0);
        candles.emplace_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerHour), close - 0.5, close + 1,
                             close - 1, close, 10 + i % 4);
    }
    return candles;
}

std::vector<std::optional<double>> ValuesOf(const IndicatorPointList& points) {
    std::vector<std::optional<double>> values;
    for (std::size_t i = 0; i < points.size(); ++i) values.push_back(points[i].Values()[0].Value);
    return values;
}

// A list seen through CandleList must give what the service gives on the concrete list, whatever the
// list holds: candles, raw pointers or shared pointers.
TEST(CandleListTest, EveryListKindComputesLikeTheConcreteList) {
    const auto candles = Walk(40);
    // These pointers refer to elements of candles, so that vector must stay alive and unchanged
    // while they are used; the shared pointers own copies instead.
    std::vector<const TestCandle*> pointers;
    std::vector<std::shared_ptr<const ICandle>> shared;
    for (const auto& candle : candles) {
        pointers.push_back(&candle);
        shared.push_back(std::make_shared<TestCandle>(candle));
    }
    Sma sma;
    sma.Period = 5;
    // Optionals are equal when both are empty or both hold the same number, so points without a
    // value are compared too.
    std::vector<std::optional<double>> expected;
    for (const auto& point : IndicatorService::Sma(candles, 5)) expected.push_back(point.Value());

    EXPECT_EQ(ValuesOf(sma.Compute(CandleList(candles))), expected);
    EXPECT_EQ(ValuesOf(sma.Compute(CandleList(pointers))), expected);
    EXPECT_EQ(ValuesOf(sma.Compute(CandleList(shared))), expected);
    EXPECT_TRUE(sma.Compute(CandleList()).empty());

    const TavlinTide tide;
    EXPECT_EQ(tide.Compute(CandleList(candles)).size(), candles.size());
}

TEST(CandleListTest, QuoteChecksStillApply) {
    auto candles = Walk(10);
    // The close prices stay valid: a NaN in the volume alone must already make the average throw.
    candles[4].volume = std::nan("");
    Sma sma;
    sma.Period = 3;
    EXPECT_THROW(sma.Compute(CandleList(candles)), OverflowError);
}

}  // namespace
}  // namespace tavlin
