/*
 * Checks the catalogue from which conditions are put together by name. A key such as "MACD" leads
 * to its operators, default periods and components, and further to a new indicator or a series
 * reference made from chosen parameters. Price is offered as a key like the others but has no
 * indicator behind it, so it takes its own path in the lookups. Unknown keys get empty lists, null
 * pointers or a price reference instead of errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backtesting/strategy/model/ConditionOperatorExtensions.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/Macd.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/Supertrend.h"

namespace tavlin {
namespace {

using Op = ConditionOperator;
using Ops = std::vector<ConditionOperator>;

// A span has no equality operator, so the operators are copied into a vector that can be compared.
Ops ToVector(std::span<const ConditionOperator> ops) { return Ops(ops.begin(), ops.end()); }

TEST(ConditionTemplate, ThePaletteInOrderWithPriceLast) {
    std::vector<std::string> labels;
    for (const auto& indicator : ConditionTemplate::Palette()) labels.push_back(indicator->Label());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"SMA(20)", "EMA(20)", "RSI(14)", "MFI(14)", "CMF(20)", "MFW(60,150,9)",
                                        "MACD(12,26,9)", "BB(20,2)", "StochRSI(14,14,3)", "TavlinTide(9,12,3)",
                                        "ATR(14)", "DC(20)", "RVOL(20)", "ADX(14)", "Stoch(14,3)", "ST(10,3)"}));
    const auto& keys = ConditionTemplate::PaletteKeys();
    // Price brings the keys to 17 against 16 indicators. The assertion stops the test before the
    // index 9 below could run past a shorter list.
    ASSERT_EQ(keys.size(), 17u);
    EXPECT_EQ(keys.front(), "Simple Moving Average");
    EXPECT_EQ(keys[9], "Tavlin Tide");
    EXPECT_EQ(keys.back(), "Price");
    EXPECT_EQ(ConditionTemplate::ByName().size(), 16u);
    // Compares pointers: the map and the palette must hand out the same object, not two with equal
    // settings.
    EXPECT_EQ(ConditionTemplate::ByName().at("MACD"), ConditionTemplate::Palette()[6]);
}

TEST(ConditionTemplate, OperatorsForEachOperand) {
    const Ops line = ToVector(ConditionOperatorExtensions::LineOperators());
    const Ops oscillator = ToVector(ConditionOperatorExtensions::OscillatorOperators());
    const Ops level = ToVector(ConditionOperatorExtensions::LevelOperators());
    const Ops fires = {Op::Fires};
    // The line and level lists are spelled out here, so the cases below rest on known contents.
    // The level list is the line list without the two crossings.
    EXPECT_EQ(line, (Ops{Op::CrossesAbove, Op::CrossesBelow, Op::GreaterThan, Op::LessThan, Op::Rising, Op::Falling}));
    EXPECT_EQ(level, (Ops{Op::GreaterThan, Op::LessThan, Op::Rising, Op::Falling}));
    struct Case {
        const char* key;
        const char* component;
        Ops expected;
    };
    // The operators depend on the component, not on the key alone: the MACD signal line may be
    // crossed, its histogram may not. A component the indicator does not have falls back to its
    // first one. An unknown key gets an empty list, and keys are case-sensitive, so "macd" is
    // unknown.
    const Case cases[] = {
        {"MACD", "Signal Line", line},
        {"MACD", "Histogram", level},
        {"MACD", "nonsense", line},  // the first component, the MACD line
        {"Tavlin Tide", "Buy Signal", fires},
        {"Tavlin Tide", "BearDiv", fires},
        {"Tavlin Tide", "MoneyFlow", oscillator},
        {"Tavlin Tide", "Stoch RSI %K", line},
        {"Tavlin Tide", "Value", line},  // Wave 1
        {"Average Directional Index", "ADX", level},
        {"Average Directional Index", "-DI", line},
        {"Stochastic RSI", "%D", ToVector(ConditionOperatorExtensions::AllComparisons())},
        {"Average True Range", "Value", level},
        {"Relative Volume", "Value", oscillator},
        {"Supertrend", "Value", line},
        {"Price", "Volume", line},
        {"Unknown", "Value", {}},
        {"macd", "Histogram", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToVector(ConditionTemplate::GetOperators(c.key, c.component)), c.expected)
            << c.key << " / " << c.component;
    }
}

TEST(ConditionTemplate, NamesParametersAndComponentsOfAKey) {
    EXPECT_EQ(ConditionTemplate::ShortNameFor("Relative Strength Index"), "RSI");
    EXPECT_EQ(ConditionTemplate::ShortNameFor("Price"), "Price");
    // An unknown key comes back unchanged, so there is still a name to show.
    EXPECT_EQ(ConditionTemplate::ShortNameFor("Something else"), "Something else");

    EXPECT_TRUE(ConditionTemplate::HasParameters("Bollinger Bands"));
    EXPECT_FALSE(ConditionTemplate::HasParameters("Price"));
    EXPECT_FALSE(ConditionTemplate::HasParameters("Unknown"));
    // The default period is the first number in the label: 60 in MFW(60,150,9) and 10 in ST(10,3).
    // Price has no parameters and gives 0.
    EXPECT_EQ(ConditionTemplate::DefaultPeriod("Money Flow Wave"), 60);
    EXPECT_EQ(ConditionTemplate::DefaultPeriod("Supertrend"), 10);
    EXPECT_EQ(ConditionTemplate::DefaultPeriod("Price"), 0);

    using Periods = std::vector<std::pair<std::string, int>>;
    // The extra periods are the further parameters that can be picked. MACD(12,26,9) leaves 26 and
    // 9 after its first period, in the order in which CreateIndicator takes them.
    EXPECT_EQ(ConditionTemplate::GetExtraPeriods("MACD"), (Periods{{"Slow Period", 26}, {"Signal Period", 9}}));
    // The label BB(20,2) shows a second number, but it is not offered as an extra period, just as
    // CreateIndicator ignores a second value for this key.
    EXPECT_EQ(ConditionTemplate::GetExtraPeriods("Bollinger Bands"), Periods{});
    EXPECT_EQ(ConditionTemplate::GetExtraPeriods("Simple Moving Average"), Periods{});
    // The multiplier is listed as the whole number 3, although the indicator keeps it as a
    // floating-point value.
    EXPECT_EQ(ConditionTemplate::GetExtraPeriods("Supertrend"), (Periods{{"Multiplier", 3}}));
    EXPECT_EQ(ConditionTemplate::GetExtraPeriods("Unknown"), Periods{});

    using Names = std::vector<std::string>;
    // The order matters, because the first component is the one used when a name is not
    // recognised.
    EXPECT_EQ(ConditionTemplate::GetComponents("MACD"), (Names{"MACD Line", "Signal Line", "Histogram"}));
    EXPECT_EQ(ConditionTemplate::GetComponents("Price"), (Names{"Close", "Open", "High", "Low", "Volume"}));
    EXPECT_EQ(ConditionTemplate::GetComponents("Unknown"), Names{});
}

TEST(ConditionTemplate, CreatesIndicatorsFromThePickedParameters) {
    struct Case {
        const char* key;
        int period;
        std::optional<int> second, third;
        const char* label;
    };
    // A parameter left empty keeps its default: MACD with 8 alone becomes MACD(8,26,9), and Tavlin
    // Tide with 10 and 4 keeps its middle 12. Values an indicator has no place for are dropped,
    // such as 99 for Supertrend or 3 and 4 for the simple moving average.
    const Case cases[] = {
        {"MACD", 8, std::nullopt, std::nullopt, "MACD(8,26,9)"},
        {"MACD", 8, 21, 5, "MACD(8,21,5)"},
        {"Supertrend", 7, 2, 99, "ST(7,2)"},
        {"Bollinger Bands", 30, 3, std::nullopt, "BB(30,2)"},
        {"Stochastic RSI", 10, 12, 4, "StochRSI(10,12,4)"},
        {"Money Flow Wave", 40, 100, 5, "MFW(40,100,5)"},
        {"Tavlin Tide", 10, std::nullopt, 4, "TavlinTide(10,12,4)"},
        {"Stochastic", 9, 5, 7, "Stoch(9,5)"},
        {"Simple Moving Average", 50, 3, 4, "SMA(50)"},
        {"Average Directional Index", 21, std::nullopt, std::nullopt, "ADX(21)"},
    };
    for (const Case& c : cases) {
        const auto indicator = ConditionTemplate::CreateIndicator(c.key, c.period, c.second, c.third);
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        ASSERT_NE(indicator, nullptr) << c.key;
        EXPECT_EQ(indicator->Label(), c.label);
    }
    const auto supertrend =
        std::dynamic_pointer_cast<Supertrend>(ConditionTemplate::CreateIndicator("Supertrend", 7, 2));
    ASSERT_NE(supertrend, nullptr);
    // The second parameter arrives as the integer 2 and must end up in Multiplier, not in a
    // period.
    EXPECT_EQ(supertrend->Multiplier, 2.0);
    // Price has no indicator to create, so callers must be ready for null from a key that the
    // palette itself offers.
    EXPECT_EQ(ConditionTemplate::CreateIndicator("Price", 14), nullptr);
    EXPECT_EQ(ConditionTemplate::CreateIndicator("Unknown", 14), nullptr);
    // 12 is the default period, so the settings are equal and just the pointers differ. Changing a
    // created indicator must leave the palette alone.
    EXPECT_NE(ConditionTemplate::CreateIndicator("MACD", 12), ConditionTemplate::Palette()[6]) << "a new object";
}

TEST(ConditionTemplate, BuildsSeriesReferences) {
    const auto fourHours = std::optional(TavlinTimeframe::FourHours());
    // The result equals the plain High reference although four hours was passed, so a price
    // reference does not take on the timeframe.
    EXPECT_EQ(ConditionTemplate::BuildSeriesRef("Price", 0, "High", std::nullopt, std::nullopt, fourHours),
              PriceSeries::HighRef());
    // An unknown key is treated like Price: the component still picks the price series, and one
    // that is not recognised falls back to Close.
    EXPECT_EQ(ConditionTemplate::BuildSeriesRef("Unknown", 14, "Low", std::nullopt, std::nullopt, fourHours),
              PriceSeries::LowRef());
    EXPECT_EQ(ConditionTemplate::BuildSeriesRef("Unknown", 14, "nonsense"), PriceSeries::CloseRef());

    const auto signal = ConditionTemplate::BuildSeriesRef("MACD", 10, "Signal Line", 20, 5, fourHours);
    // The key is the label, an underscore and the component without its space. The timeframe is
    // not part of it and has to be read separately.
    EXPECT_EQ(signal->Key(), "MACD(10,20,5)_SignalLine");
    EXPECT_EQ(signal->Timeframe(), TavlinTimeframe::FourHours());
    const auto rsi = ConditionTemplate::BuildSeriesRef("Relative Strength Index", 7, "Value");
    // An indicator with a single value has no component suffix, so its key is just the label.
    EXPECT_EQ(rsi->Key(), "RSI(7)");
    // Without a timeframe argument the reference carries none.
    EXPECT_EQ(rsi->Timeframe(), std::nullopt);
}

}  // namespace
}  // namespace tavlin
