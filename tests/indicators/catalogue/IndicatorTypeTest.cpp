/*
 * Pins the names and numbers of the indicator kinds, and the lookup from saved name back to kind.
 * One table states the expected number and four texts for each kind, and the remaining tests cover
 * what lies outside it. The two directions treat unknown input differently: naming an unknown
 * number falls back to its digits, while parsing an unknown name throws.
 */
#include <gtest/gtest.h>

#include "core/errors/Errors.h"
#include "indicators/catalogue/IndicatorType.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

using testing::MessageOf;

TEST(IndicatorTypeTest, NamesOfEveryKind) {
    // The numbers are pinned because code that casts integers to IndicatorType depends on them
    // running from 0 with Price last. The texts are separate because they differ for some kinds:
    // StochRsi has the short name "Stoch RSI" but the abbreviation "StochRSI", and Supertrend is
    // abbreviated to "ST".
    struct Case {
        IndicatorType type;
        int number;
        const char* saved;
        const char* full;
        const char* shortName;
        const char* abbreviation;
    };
    const Case cases[] = {
        {IndicatorType::Sma, 0, "Sma", "Simple Moving Average", "SMA", "SMA"},
        {IndicatorType::Ema, 1, "Ema", "Exponential Moving Average", "EMA", "EMA"},
        {IndicatorType::Rsi, 2, "Rsi", "Relative Strength Index", "RSI", "RSI"},
        {IndicatorType::Mfi, 3, "Mfi", "Money Flow Index", "MFI", "MFI"},
        {IndicatorType::Macd, 4, "Macd", "MACD", "MACD", "MACD"},
        {IndicatorType::BollingerBands, 5, "BollingerBands", "Bollinger Bands", "BB", "BB"},
        {IndicatorType::StochRsi, 6, "StochRsi", "Stochastic RSI", "Stoch RSI", "StochRSI"},
        {IndicatorType::Cmf, 7, "Cmf", "Chaikin Money Flow", "CMF", "CMF"},
        {IndicatorType::MoneyFlowWave, 8, "MoneyFlowWave", "Money Flow Wave", "MFW", "MFW"},
        {IndicatorType::TavlinTide, 9, "TavlinTide", "Tavlin Tide", "Tavlin Tide", "TavlinTide"},
        {IndicatorType::Atr, 10, "Atr", "Average True Range", "ATR", "ATR"},
        {IndicatorType::Donchian, 11, "Donchian", "Donchian Channels", "DC", "DC"},
        {IndicatorType::RelativeVolume, 12, "RelativeVolume", "Relative Volume", "RVOL", "RVOL"},
        {IndicatorType::Adx, 13, "Adx", "Average Directional Index", "ADX", "ADX"},
        {IndicatorType::Stochastic, 14, "Stochastic", "Stochastic", "Stoch", "Stoch"},
        {IndicatorType::Supertrend, 15, "Supertrend", "Supertrend", "Supertrend", "ST"},
        {IndicatorType::Price, 16, "Price", "Price", "Price", "Price"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(static_cast<int>(c.type), c.number);
        EXPECT_EQ(IndicatorTypeExtensions::Wire().ToName(c.type), c.saved);
        EXPECT_EQ(IndicatorTypeExtensions::FullName(c.type), c.full);
        EXPECT_EQ(IndicatorTypeExtensions::ShortName(c.type), c.shortName);
        EXPECT_EQ(IndicatorTypeExtensions::Abbreviation(c.type), c.abbreviation);
        // Abbreviations begin the labels, as in "ST(10,3)", and those become series keys, so they
        // must stay free of spaces.
        EXPECT_EQ(IndicatorTypeExtensions::Abbreviation(c.type).find(' '), std::string::npos);
    }
    // Ties the table to the registered names: a kind added there without a row here makes the
    // counts differ.
    EXPECT_EQ(IndicatorTypeExtensions::Wire().Entries().size(), std::size(cases));
}

TEST(IndicatorTypeTest, NumberOutsideTheTableNamesItself) {
    // 17 is the first number after Price, and -1 below lies just under the first kind, so both
    // edges of the range are covered. The result is the plain decimal number instead of an
    // exception.
    const auto outside = static_cast<IndicatorType>(17);
    EXPECT_EQ(IndicatorTypeExtensions::FullName(outside), "17");
    EXPECT_EQ(IndicatorTypeExtensions::ShortName(static_cast<IndicatorType>(-1)), "-1");
    EXPECT_EQ(IndicatorTypeExtensions::Abbreviation(outside), "17");
}

// Letter case is ignored, but the whole name must match: "Smaa" is refused although it begins with
// a known name, and the message repeats the input as given.
TEST(IndicatorTypeTest, SavedNamesParseIgnoringCase) {
    EXPECT_EQ(IndicatorTypeExtensions::Wire().Parse("sma"), IndicatorType::Sma);
    EXPECT_EQ(IndicatorTypeExtensions::Wire().Parse("SMA"), IndicatorType::Sma);
    EXPECT_EQ(IndicatorTypeExtensions::Wire().Parse("bollingerbands"), IndicatorType::BollingerBands);
    EXPECT_EQ(MessageOf<JsonFormatError>([] { IndicatorTypeExtensions::Wire().Parse("Smaa"); }),
              "Unknown IndicatorType 'Smaa'");
    // The Tide's former saved name is not known here; documents are migrated before they are read.
    EXPECT_EQ(MessageOf<JsonFormatError>([] { IndicatorTypeExtensions::Wire().Parse("TavlinSignal"); }),
              "Unknown IndicatorType 'TavlinSignal'");
}

}  // namespace
}  // namespace tavlin
