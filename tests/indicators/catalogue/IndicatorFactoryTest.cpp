/*
 * Checks how IndicatorFactory turns JSON into indicator objects and how it refuses bad input. Read
 * parses the text and hands the result to FromJson, so the tests state their input as plain JSON.
 * The error type tells the cause apart: a malformed value, an absent member, or a kind that has no
 * class. The last test closes the circle by writing objects with ToJson and reading them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "indicators/catalogue/BollingerBands.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "indicators/catalogue/MoneyFlowWave.h"
#include "indicators/catalogue/Supertrend.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

using testing::MessageOf;

std::shared_ptr<IIndicator> Read(const char* text) { return IndicatorFactory::FromJson(json::Parse(text)); }

TEST(IndicatorFactoryTest, ReadsTheTypeAndEveryParameter) {
    // The type name matches in any letter case, the order of the members does not matter, and the
    // additional members component and timeframe are ignored. The cast gives null if the factory
    // built another class, hence the check before the members are read.
    const auto bands = std::dynamic_pointer_cast<BollingerBands>(
        Read(R"({"component":"UpperBand","StdDev":2.5,"type":"bollingerBANDS","Period":30,"timeframe":"1h"})"));
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->Period, 30);
    EXPECT_EQ(bands->StdDev, 2.5);

    // Floating parameters take integer tokens too.
    const auto supertrend =
        std::dynamic_pointer_cast<Supertrend>(Read(R"({"type":"Supertrend","Period":7,"Multiplier":2})"));
    ASSERT_NE(supertrend, nullptr);
    EXPECT_EQ(supertrend->Multiplier, 2.0);
    EXPECT_EQ(supertrend->Label(), "ST(7,2)");

    const auto wave = std::dynamic_pointer_cast<MoneyFlowWave>(
        Read(R"({"type":"MoneyFlowWave","Period":30,"Multiplier":100,"Smoothing":4})"));
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->Smoothing, 4);

    // Periods are not checked here; computing fails later.
    EXPECT_EQ(Read(R"({"type":"Sma","Period":0})")->Label(), "SMA(0)");
    EXPECT_EQ(Read(R"({"type":"Rsi","Period":-3})")->Label(), "RSI(-3)");
    // This and the next value are the limits of a 32-bit integer, and both are accepted; the
    // refusal test below uses the numbers one step beyond them.
    EXPECT_EQ(Read(R"({"type":"Rsi","Period":2147483647})")->Label(), "RSI(2147483647)");
    EXPECT_EQ(Read(R"({"type":"Rsi","Period":-2147483648})")->Label(), "RSI(-2147483648)");
}

TEST(IndicatorFactoryTest, RefusesMalformedObjects) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Members that are present but unusable. Integer parameters need an integer token, so 20.0 and
    // 2e1 are refused although both equal 20. A null type is treated as an empty name and fails as
    // unknown, while a numeric type fails for not being a string.
    const Case formatErrors[] = {
        {R"({"type":"Foo","Period":5})", "Unknown IndicatorType 'Foo'"},
        {R"({"type":null,"Period":5})", "Unknown IndicatorType ''"},
        {R"({"type":"Sma","Period":2147483648})", "The JSON member 'Period' must be an integer within 32 bits."},
        {R"({"type":"Sma","Period":-2147483649})", "The JSON member 'Period' must be an integer within 32 bits."},
        {R"({"type":"Sma","Period":20.0})", "The JSON member 'Period' must be an integer within 32 bits."},
        {R"({"type":"Sma","Period":2e1})", "The JSON member 'Period' must be an integer within 32 bits."},
        {R"({"type":"Sma","Period":"20"})", "The JSON member 'Period' must be an integer within 32 bits."},
        {R"({"type":"Sma","Period":null})", "The JSON member 'Period' must be an integer within 32 bits."},
        {R"({"type":"BollingerBands","Period":20,"StdDev":"2"})", "The JSON member 'StdDev' must be a number."},
        {R"({"type":"Supertrend","Period":10,"Multiplier":true})", "The JSON member 'Multiplier' must be a number."},
        {R"({"type":5,"Period":5})", "The JSON member 'type' must be a string."},
    };
    for (const Case& c : formatErrors) {
        EXPECT_EQ(MessageOf<JsonFormatError>([&] { Read(c.json); }), c.message) << c.json;
    }

    // Absent members raise a different error type from malformed ones, and defaults are not filled
    // in. Parameter names are case-sensitive, unlike the type name, so "period" leaves Period
    // missing.
    const Case missing[] = {
        {R"({"Period":5})", "The JSON member 'type' is missing."},
        {R"({"type":"Sma"})", "The JSON member 'Period' is missing."},
        {R"({"type":"Sma","period":5})", "The JSON member 'Period' is missing."},
        {R"({"type":"Macd","Period":12,"SignalPeriod":9})", "The JSON member 'SlowPeriod' is missing."},
        {R"({"type":"MoneyFlowWave","Period":60,"Multiplier":150})", "The JSON member 'Smoothing' is missing."},
    };
    for (const Case& c : missing) {
        EXPECT_EQ(MessageOf<MissingKeyError>([&] { Read(c.json); }), c.message) << c.json;
    }

    // Price is a known name, so parsing succeeds and the failure comes from having no class to
    // create. The message shows the saved spelling rather than the "PRICE" of the input; a number
    // outside the enum is shown as digits.
    EXPECT_EQ(MessageOf<NotSupportedError>([] { Read(R"({"type":"PRICE","component":"Close"})"); }),
              "Unknown indicator type 'Price'");
    EXPECT_EQ(MessageOf<NotSupportedError>([] { IndicatorFactory::Create(static_cast<IndicatorType>(40)); }),
              "Unknown indicator type '40'");
    EXPECT_THROW(Read("[]"), JsonFormatError);
}

TEST(IndicatorFactoryTest, EveryClassRoundTripsThroughJson) {
    for (int number = 0; number < static_cast<int>(IndicatorType::Price); ++number) {
        const auto type = static_cast<IndicatorType>(number);
        const std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(type);
        const std::vector<IndicatorParameterInfo> infos = indicator->ParameterInfos();
        for (std::size_t i = 0; i < infos.size(); ++i) {
            // Gives the parameters distinct values by position: 5, 8 and 11, plus 0.125 for
            // floating ones, so a floating second parameter becomes 8.125. Swapped, dropped or
            // truncated values would then show up after reading. The fraction 0.125 is exact in
            // binary, so no rounding enters the comparison.
            indicator->SetParameterValue(i, 3.0 * static_cast<double>(i) + 5.0 + (infos[i].Floating ? 0.125 : 0.0));
        }
        const std::string text = json::Write(indicator->ToJson());
        SCOPED_TRACE(text);
        const std::shared_ptr<IIndicator> read = IndicatorFactory::FromJson(json::Parse(text));
        EXPECT_EQ(read->Type(), type);
        EXPECT_EQ(read->Label(), indicator->Label());
        EXPECT_EQ(read->Parameters(), indicator->Parameters());
        // Writing the object again must give the same text, which also catches a change in member
        // order or number format that the comparisons above would miss.
        EXPECT_EQ(json::Write(read->ToJson()), text);
    }
}

}  // namespace
}  // namespace tavlin
