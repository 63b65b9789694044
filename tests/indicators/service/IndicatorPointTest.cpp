/*
 * Checks the point records that indicators return and the list that holds them. Each record offers
 * its members as pairs of key suffix and optional value, and the list reads any record type
 * through that shared form. The tests fix the order of the pairs, since callers pick values by
 * position, and also cover equality, text form and access by concrete type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "indicators/service/IndicatorPointList.h"

namespace tavlin {
namespace {

const DateTime t0 = DateTime::Utc(2024, 1, 2);
const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> Suffixes(const IIndicatorPoint& point) {
    std::vector<std::string> suffixes;
    for (const IndicatorValue& value : point.Values()) suffixes.emplace_back(value.KeySuffix);
    return suffixes;
}

using Names = std::vector<std::string>;

TEST(IndicatorPoint, ValuesPairTheComponentSuffixesWithTheMembersInOrder) {
    const MacdPoint macd(t0, 1.5, 2.5, std::nullopt);
    const IndicatorValues values = macd.Values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].KeySuffix, "_MACDLine");
    EXPECT_EQ(values[0].Value, 1.5);
    EXPECT_EQ(values[1].KeySuffix, "_SignalLine");
    EXPECT_EQ(values[1].Value, 2.5);
    EXPECT_EQ(values[2].KeySuffix, "_Histogram");
    // A missing member keeps its place in the list, so the positions of the others do not shift.
    EXPECT_FALSE(values[2].Value.has_value());

    const IndicatorPoint single(t0, 4.0);
    ASSERT_EQ(single.Values().size(), 1u);
    // A record with a single value has an empty suffix, so its key is that of the indicator alone.
    EXPECT_EQ(single.Values()[0].KeySuffix, "");
    EXPECT_EQ(single.Values()[0].Value, 4.0);

    EXPECT_EQ(Suffixes(AdxPoint(t0, 1, 2, 3)), (Names{"_ADX", "_+DI", "_-DI"}));
    EXPECT_EQ(Suffixes(BollingerBandPoint(t0, 1, 2, 3)), (Names{"_UpperBand", "_MiddleBand", "_LowerBand"}));
    EXPECT_EQ(Suffixes(DonchianPoint(t0, 1, 2, 3)), (Names{"_Upper", "_Middle", "_Lower"}));
    EXPECT_EQ(Suffixes(StochasticPoint(t0, 1, 2)), (Names{"_%K", "_%D"}));
    EXPECT_EQ(Suffixes(StochRsiPoint(t0, 1, 2)), (Names{"_%K", "_%D"}));
    const TavlinTidePoint tide(t0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    EXPECT_EQ(Suffixes(tide), (Names{"_Wave1", "_Wave2", "_MoneyFlow", "_RSI", "_StochK", "_StochD", "_BuySignal",
                                     "_SellSignal", "_GoldBuy", "_BullDiv", "_BearDiv"}));
    // The members were given the values 1 to 11 in order, so two swapped members would show.
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(tide.Values()[i].Value, static_cast<double>(i + 1));
}

TEST(IndicatorPoint, EqualityTreatsMissingAndNaNAsEqualToThemselves) {
    EXPECT_EQ(IndicatorPoint(t0, std::nullopt), IndicatorPoint(t0, std::nullopt));
    // A NaN is unequal to itself under the plain comparison of doubles, so the records must treat
    // this case specially.
    EXPECT_EQ(IndicatorPoint(t0, nan), IndicatorPoint(t0, nan));
    EXPECT_NE(IndicatorPoint(t0, nan), IndicatorPoint(t0, std::nullopt));
    EXPECT_NE(IndicatorPoint(t0, 0.0), IndicatorPoint(t0, std::nullopt));
    // One tick is enough to make two points differ.
    EXPECT_NE(IndicatorPoint(t0, 1.0), IndicatorPoint(t0.AddTicks(1), 1.0));
    // Time stamps compare by instant, not by kind.
    EXPECT_EQ(IndicatorPoint(t0, 1.0), IndicatorPoint(t0.SpecifyKind(DateTimeKind::Unspecified), 1.0));
    EXPECT_NE(AdxPoint(t0, 1, 2, 3), AdxPoint(t0, 1, 2, 4));
}

TEST(IndicatorPoint, TextNamesTheRecordAndEveryMember) {
    // A missing value is written as nothing, which leaves two blanks before the closing brace,
    // while NaN is written by name.
    EXPECT_EQ(MacdPoint(t0, 1.5, -2, std::nullopt).ToString(),
              "MacdPoint { Timestamp = 2024-01-02T00:00:00.0000000Z, Macd = 1.5, Signal = -2, Histogram =  }");
    EXPECT_EQ(IndicatorPoint(t0, nan).ToString(),
              "IndicatorPoint { Timestamp = 2024-01-02T00:00:00.0000000Z, Value = NaN }");
}

TEST(IndicatorPointList, ReadsAnyRecordThroughTheContract) {
    // The suffixes come from the record type and not from the points, so they are known even when
    // the list is empty.
    const IndicatorPointList empty(std::vector<AdxPoint>{});
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.KeySuffixes().size(), 3u);
    EXPECT_EQ(empty.KeySuffixes()[1], "_+DI");

    const IndicatorPointList list(std::vector<StochasticPoint>{{t0, 1, 2}, {t0.AddTicks(5), std::nullopt, 4}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.Timestamp(1), t0.AddTicks(5));
    EXPECT_EQ(list[1].Values()[1].Value, 4.0);
    ASSERT_NE(list.TryGet<StochasticPoint>(), nullptr);
    // Both stochastic records have the same suffixes, yet the lookup goes by type and gives null
    // for the wrong one.
    EXPECT_EQ(list.TryGet<StochRsiPoint>(), nullptr);
}

}  // namespace
}  // namespace tavlin
