/*
 * Pins the texts and parameters that indicator objects expose without computing anything: labels,
 * JSON, parameter descriptors, descriptions and component keys. The first test walks a table of
 * defaults with objects from IndicatorFactory; the others change members on local objects and read
 * the texts back. Labels matter most, because component keys start with them and so change
 * whenever a parameter does. Two tests cover ownership: components of a factory-made object refer
 * to that same object, while those of a stack object must hold a copy.
 */
#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json/Json.h"
#include "indicators/catalogue/Adx.h"
#include "indicators/catalogue/BollingerBands.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "indicators/catalogue/Macd.h"
#include "indicators/catalogue/MoneyFlowWave.h"
#include "indicators/catalogue/Rsi.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Stochastic.h"
#include "indicators/catalogue/Supertrend.h"
#include "indicators/catalogue/TavlinTide.h"

namespace tavlin {
namespace {

// Keeps the order of Components(), so comparing the result with an expected list also checks the
// order of the outputs.
std::vector<std::string> KeysOf(const IIndicator& indicator) {
    std::vector<std::string> keys;
    for (const SeriesRefPtr& component : indicator.Components()) keys.push_back(component->Key());
    return keys;
}

// Every class with its defaults: label, JSON object, parameter labels and component keys.
TEST(IndicatorClassesTest, DefaultsOfEveryClass) {
    // The json text is compared character by character, so the order of the members and the number
    // format count: a StdDev of 2 must be written as 2, not 2.0. The parameter labels are display
    // texts and may differ from the JSON names, as with "Fast Period" for Period in the MACD row.
    struct Case {
        IndicatorType type;
        const char* label;
        const char* json;
        std::vector<std::string> parameterLabels;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {IndicatorType::Sma, "SMA(20)", R"({"type":"Sma","Period":20})", {"Period"}, {"SMA(20)"}},
        {IndicatorType::Ema, "EMA(20)", R"({"type":"Ema","Period":20})", {"Period"}, {"EMA(20)"}},
        {IndicatorType::Rsi, "RSI(14)", R"({"type":"Rsi","Period":14})", {"Period"}, {"RSI(14)"}},
        {IndicatorType::Mfi, "MFI(14)", R"({"type":"Mfi","Period":14})", {"Period"}, {"MFI(14)"}},
        {IndicatorType::Cmf, "CMF(20)", R"({"type":"Cmf","Period":20})", {"Period"}, {"CMF(20)"}},
        {IndicatorType::Atr, "ATR(14)", R"({"type":"Atr","Period":14})", {"Period"}, {"ATR(14)"}},
        {IndicatorType::RelativeVolume,
         "RVOL(20)",
         R"({"type":"RelativeVolume","Period":20})",
         {"Period"},
         {"RVOL(20)"}},
        {IndicatorType::Macd,
         "MACD(12,26,9)",
         R"({"type":"Macd","Period":12,"SlowPeriod":26,"SignalPeriod":9})",
         {"Fast Period", "Slow Period", "Signal Period"},
         {"MACD(12,26,9)_MACDLine", "MACD(12,26,9)_SignalLine", "MACD(12,26,9)_Histogram"}},
        {IndicatorType::BollingerBands,
         "BB(20,2)",
         R"({"type":"BollingerBands","Period":20,"StdDev":2})",
         {"Period", "Std Dev"},
         {"BB(20,2)_UpperBand", "BB(20,2)_MiddleBand", "BB(20,2)_LowerBand"}},
        {IndicatorType::StochRsi,
         "StochRSI(14,14,3)",
         R"({"type":"StochRsi","RsiPeriod":14,"StochPeriod":14,"SignalPeriod":3})",
         {"RSI Period", "Stochastic Period", "Signal Period"},
         {"StochRSI(14,14,3)_%K", "StochRSI(14,14,3)_%D"}},
        {IndicatorType::MoneyFlowWave,
         "MFW(60,150,9)",
         R"({"type":"MoneyFlowWave","Period":60,"Multiplier":150,"Smoothing":9})",
         {"Period", "Multiplier", "Smoothing"},
         {"MFW(60,150,9)"}},
        {IndicatorType::TavlinTide,
         "TavlinTide(9,12,3)",
         R"({"type":"TavlinTide","Channel":9,"Average":12,"MaLength":3})",
         {"Channel Length", "Average Length", "MA Length"},
         {"TavlinTide(9,12,3)_Wave1", "TavlinTide(9,12,3)_Wave2", "TavlinTide(9,12,3)_MoneyFlow",
          "TavlinTide(9,12,3)_RSI", "TavlinTide(9,12,3)_StochK", "TavlinTide(9,12,3)_StochD",
          "TavlinTide(9,12,3)_BuySignal", "TavlinTide(9,12,3)_SellSignal", "TavlinTide(9,12,3)_GoldBuy",
          "TavlinTide(9,12,3)_BullDiv", "TavlinTide(9,12,3)_BearDiv"}},
        {IndicatorType::Donchian,
         "DC(20)",
         R"({"type":"Donchian","Period":20})",
         {"Period"},
         {"DC(20)_Upper", "DC(20)_Middle", "DC(20)_Lower"}},
        {IndicatorType::Adx,
         "ADX(14)",
         R"({"type":"Adx","Period":14})",
         {"Period"},
         {"ADX(14)_ADX", "ADX(14)_+DI", "ADX(14)_-DI"}},
        {IndicatorType::Stochastic,
         "Stoch(14,3)",
         R"({"type":"Stochastic","Period":14,"SignalPeriod":3})",
         {"Period", "Signal Period"},
         {"Stoch(14,3)_%K", "Stoch(14,3)_%D"}},
        {IndicatorType::Supertrend,
         "ST(10,3)",
         R"({"type":"Supertrend","Period":10,"Multiplier":3})",
         {"Period", "Multiplier"},
         {"ST(10,3)"}},
    };
    // Sixteen is the number of kinds below IndicatorType::Price, which has no class. A row dropped
    // from the table fails here instead of silently reducing the coverage.
    ASSERT_EQ(std::size(cases), 16u);
    for (const Case& c : cases) {
        // The object must be owned by a shared pointer here, because the component check below
        // expects references to this very object.
        const std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(c.type);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(indicator->Type(), c.type);
        EXPECT_EQ(indicator->Label(), c.label);
        EXPECT_EQ(json::Write(indicator->ToJson()), c.json);
        std::vector<std::string> labels;
        for (const ParameterDescriptor& parameter : indicator->Parameters()) {
            labels.push_back(parameter.Label);
            // An untouched object reports its defaults as current values; the next test shows the
            // two diverging once a member is set.
            EXPECT_EQ(parameter.Value, parameter.DefaultValue);
            EXPECT_FALSE(parameter.Description.empty());
        }
        EXPECT_EQ(labels, c.parameterLabels);
        EXPECT_EQ(KeysOf(*indicator), c.keys);
        for (const SeriesRefPtr& component : indicator->Components()) {
            EXPECT_EQ(component->Indicator(), indicator);  // shares the object, not a copy
            EXPECT_FALSE(component->Timeframe().has_value());
        }
    }
}

// Members are assigned directly, with no call to refresh anything, so labels and descriptors must
// be built from the current values when asked for. SlowPeriod is left alone and keeps its 26 in
// the label. In the descriptors the current value comes before the default: Period gives 8 and 12,
// SignalPeriod gives 5 and 9.
TEST(IndicatorClassesTest, ParametersFollowTheMembers) {
    Macd macd;
    macd.Period = 8;
    macd.SignalPeriod = 5;
    EXPECT_EQ(macd.Label(), "MACD(8,26,5)");
    const std::vector<ParameterDescriptor> parameters = macd.Parameters();
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0],
              (ParameterDescriptor{"Fast Period", 8, 12, "Short-term EMA length. Reacts quickly to price changes."}));
    EXPECT_EQ(parameters[2],
              (ParameterDescriptor{"Signal Period", 5, 9, "EMA of the MACD line. Crossovers generate signals."}));

    Rsi rsi;
    rsi.Period = 7;
    EXPECT_EQ(rsi.Parameters(),
              (std::vector<ParameterDescriptor>{{"Period", 7, 14, "Lookback window for gain/loss calculation."}}));
    ASSERT_EQ(rsi.Components().size(), 1u);
    // An indicator with one output still names its component "Value", but the key carries no
    // suffix and equals the plain label.
    EXPECT_EQ(rsi.Components()[0]->Component(), "Value");
    EXPECT_EQ(rsi.Components()[0]->Key(), "RSI(7)");

    Supertrend supertrend;
    // In double arithmetic this sum is not 0.3 but the neighbouring value written
    // 0.30000000000000004. Label and JSON must keep all those digits: rounding would give two
    // different multipliers the same key, and the value read back from JSON would differ from the
    // one saved.
    supertrend.Multiplier = 0.1 + 0.2;
    EXPECT_EQ(supertrend.Label(), "ST(10,0.30000000000000004)");
    EXPECT_EQ(json::Write(supertrend.ToJson()),
              R"({"type":"Supertrend","Period":10,"Multiplier":0.30000000000000004})");
}

// A comma-decimal locale must not reach labels: they key the computed series.
TEST(IndicatorClassesTest, LabelsIgnoreTheLocale) {
    // The grouping string holds the byte 3, meaning groups of three digits. Text formatted through
    // this locale would show 2.5 as 2,5 and 1000 as 1.000, so the two labels below cover the
    // decimal point and the thousands separator separately.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale takes ownership of the facet, so it is not deleted here. The call returns the
    // former global locale, which is kept for restoring.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    BollingerBands bands;
    bands.StdDev = 2.5;
    Macd macd;
    macd.SlowPeriod = 1000;
    // Both labels must be built while the comma locale is installed, or the test would prove
    // nothing. The global locale is shared by the whole process, so it is put back before the
    // expectations, keeping their output and later tests unaffected.
    const std::string bandsLabel = bands.Label();
    const std::string macdLabel = macd.Label();
    std::locale::global(previous);
    EXPECT_EQ(bandsLabel, "BB(20,2.5)");
    EXPECT_EQ(macdLabel, "MACD(12,1000,9)");
}

// The comparison is by bytes, so an en dash, an em dash or a true minus sign replaced by an ASCII
// hyphen fails. Source files must keep one encoding for both sides to match.
TEST(IndicatorClassesTest, TextsKeepTheirTypographicCharacters) {
    EXPECT_EQ(Rsi().Description(),
              "Measures the speed and magnitude of price changes on a 0–100 scale. Above 70 is overbought, below 30 "
              "is oversold.");
    EXPECT_EQ(Adx().Description(),
              "Average Directional Index. Measures trend STRENGTH (not direction) on a 0–100 scale — above ~25 "
              "signals a strong trend. The +DI/−DI lines show direction: +DI above −DI is bullish.");
    EXPECT_EQ(MoneyFlowWave().Description(),
              "WaveTrend-style money-flow wave. Measures the candle body ratio (close−open)/(high−low) scaled and "
              "smoothed. Positive = bullish momentum, negative = bearish.");
    EXPECT_EQ(Stochastic().Parameters()[0].Description, "Lookback for %K (the high–low range window).");
    EXPECT_EQ(Supertrend().Parameters()[1].Description, "ATR multiplier — higher = wider bands and fewer flips.");
    EXPECT_EQ(TavlinTide().Parameters()[2].Description, "Smoothing of the slow wave (Wave 2).");
}

// No shared pointer owns this Macd, so its components cannot share ownership of it. They carry a
// copy taken with the current parameters, which is why the label shows the changed 5 and not the
// default 12.
TEST(IndicatorClassesTest, ComponentsOfAnUnsharedObjectHoldACopy) {
    Macd macd;
    macd.Period = 5;
    const std::vector<SeriesRefPtr> components = macd.Components();
    ASSERT_EQ(components.size(), 3u);
    ASSERT_NE(components[0]->Indicator(), nullptr);
    EXPECT_EQ(components[0]->Indicator()->Label(), "MACD(5,26,9)");
    EXPECT_EQ(components[1]->Key(), "MACD(5,26,9)_SignalLine");
}

TEST(IndicatorClassesTest, CloneCopiesTheParameters) {
    TavlinTide tide;
    // A value other than the default 9 shows that the clone takes over the current state instead
    // of starting as a fresh object.
    tide.Channel = 10;
    const std::shared_ptr<IIndicator> copy = tide.Clone();
    EXPECT_EQ(copy->Type(), IndicatorType::TavlinTide);
    EXPECT_EQ(copy->Label(), "TavlinTide(10,12,3)");
    EXPECT_NE(copy.get(), &tide);
}

}  // namespace
}  // namespace tavlin
