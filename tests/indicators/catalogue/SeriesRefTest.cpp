/*
 * Pins down how a series reference names one output of an indicator or one price column, and how
 * it is found again by name or from JSON. The tests build references from default or adjusted
 * indicators, or take the shared price references, and compare keys, display texts, periods and
 * timeframes. Comparing two reference pointers here asks whether they are the same object, while
 * comparing keys asks whether they name the same series. Two rules run through the cases: a key is
 * fixed when its reference is made, and an unknown component name leads to a default series
 * instead of an error.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "indicators/catalogue/Adx.h"
#include "indicators/catalogue/BollingerBands.h"
#include "indicators/catalogue/Donchian.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "indicators/catalogue/Macd.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/catalogue/StochRsi.h"
#include "indicators/catalogue/Supertrend.h"
#include "indicators/catalogue/TavlinTide.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

using json::Json;
using testing::MessageOf;

// Matches the saved name exactly, without the fallback that FindComponent has. ADD_FAILURE records
// a miss but does not stop the test, so the null result reaches the caller; the table test below
// checks for it before use.
SeriesRefPtr ComponentOf(const std::shared_ptr<IIndicator>& indicator, const std::string& name) {
    for (const SeriesRefPtr& component : indicator->Components()) {
        if (component->Component() == name) return component;
    }
    ADD_FAILURE() << "no component " << name;
    return nullptr;
}

TEST(SeriesRefTest, KeysAndDisplayNames) {
    auto bands = std::make_shared<BollingerBands>();
    // Set before the references are made, because the key takes its parameters at that moment; the
    // fraction shows that 2.5 is written out in full.
    bands->StdDev = 2.5;
    struct Case {
        SeriesRefPtr ref;
        const char* key;
        const char* displayName;
        const char* typeFullName;
    };
    // A key is the short name with its parameters, then an underscore and the saved component
    // name. A reference made by Create without a component here has no such suffix, as in
    // "SMA(20)". The display text uses the component's display name instead, so Donchian's "Upper"
    // reads "Upper Band".
    const Case cases[] = {
        {ComponentOf(std::make_shared<Macd>(), "SignalLine"), "MACD(12,26,9)_SignalLine", "MACD (12,26,9) Signal Line",
         "MACD"},
        {ComponentOf(std::make_shared<Macd>(), "MACDLine"), "MACD(12,26,9)_MACDLine", "MACD (12,26,9) MACD Line",
         "MACD"},
        {SeriesRef::Create(std::make_shared<Sma>()), "SMA(20)", "SMA (20)", "Simple Moving Average"},
        {ComponentOf(bands, "UpperBand"), "BB(20,2.5)_UpperBand", "BB (20,2.5) Upper Band", "Bollinger Bands"},
        {ComponentOf(std::make_shared<StochRsi>(), "%K"), "StochRSI(14,14,3)_%K", "Stoch RSI (14,14,3) %K",
         "Stochastic RSI"},
        {SeriesRef::Create(std::make_shared<Supertrend>()), "ST(10,3)", "Supertrend (10,3)", "Supertrend"},
        {ComponentOf(std::make_shared<TavlinTide>(), "BuySignal"), "TavlinTide(9,12,3)_BuySignal",
         "Tavlin Tide (9,12,3) Buy Signal", "Tavlin Tide"},
        {ComponentOf(std::make_shared<Adx>(), "+DI"), "ADX(14)_+DI", "ADX (14) +DI", "Average Directional Index"},
        {ComponentOf(std::make_shared<Donchian>(), "Upper"), "DC(20)_Upper", "DC (20) Upper Band", "Donchian Channels"},
        {PriceSeries::CloseRef(), "Price_Close", "Price (Close)", "Price"},
        {PriceSeries::VolumeRef(), "Price_Volume", "Price (Volume)", "Price"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A null reference ends the whole test here, before the lines below dereference it; the
        // trace tells which row it was.
        ASSERT_NE(c.ref, nullptr);
        EXPECT_EQ(c.ref->Key(), c.key);
        EXPECT_EQ(c.ref->DisplayName(), c.displayName);
        EXPECT_EQ(c.ref->TypeFullName(), c.typeFullName);
    }
}

TEST(SeriesRefTest, KeyIsFixedAtConstruction) {
    auto sma = std::make_shared<Sma>();
    const SeriesRefPtr ref = SeriesRef::Create(sma);
    // The reference shares this object, so the change from 20 to 50 reaches its display text but
    // not the key it already stored.
    sma->Period = 50;
    EXPECT_EQ(ref->Key(), "SMA(20)");
    EXPECT_EQ(ref->DisplayName(), "SMA (50)");  // display text follows the indicator as it is now
}

TEST(SeriesRefTest, PriceSeries) {
    const std::span<const std::string> names = PriceSeries::ComponentNames();
    // The order is part of the check, with Close first.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"Close", "Open", "High", "Low", "Volume"}));
    for (const SeriesComponent& component : PriceSeries::Components()) {
        EXPECT_EQ(component.Name, component.DisplayName);
        // For price series the key needs no parameters: the component "High" gives "Price_High".
        EXPECT_EQ(PriceSeries::KeyFor(component), "Price_" + component.Name);
    }
    const SeriesRefPtr high = PriceSeries::HighRef();
    // A price reference has no indicator behind it, so code that walks over mixed references must
    // expect null here.
    EXPECT_EQ(high->Indicator(), nullptr);
    EXPECT_EQ(high->Component(), "High");
    EXPECT_EQ(high->Key(), "Price_High");
    EXPECT_EQ(PriceSeries::HighRef(), high);  // one shared instance
    // A new price reference is another object with the same key.
    const SeriesRefPtr fresh = SeriesRef::ForPrice(PriceSeries::High());
    EXPECT_NE(fresh, high);
    EXPECT_EQ(fresh->Key(), high->Key());
}

TEST(SeriesRefTest, WithTimeframe) {
    const SeriesRefPtr price = PriceSeries::OpenRef();
    // A price reference ignores the request and returns itself, so callers may apply a timeframe
    // to any reference without first asking what kind it is.
    EXPECT_EQ(price->WithTimeframe(TavlinTimeframe::FourHours()), price);
    EXPECT_FALSE(price->WithTimeframe(TavlinTimeframe::FourHours())->Timeframe().has_value());

    const SeriesRefPtr signal = ComponentOf(std::make_shared<Macd>(), "SignalLine");
    // Asking for the state the reference already has makes no new object.
    EXPECT_EQ(signal->WithTimeframe(std::nullopt), signal);
    const SeriesRefPtr onFourHours = signal->WithTimeframe(TavlinTimeframe::FourHours());
    EXPECT_NE(onFourHours, signal);
    // The timeframe is not part of the key. The same series on two timeframes therefore has one
    // key, and a lookup by key alone cannot tell them apart.
    EXPECT_EQ(onFourHours->Key(), signal->Key());
    EXPECT_EQ(onFourHours->Component(), "SignalLine");
    // The new reference shares the indicator with the old one, so a later parameter change is seen
    // through both.
    EXPECT_EQ(onFourHours->Indicator(), signal->Indicator());
    EXPECT_EQ(onFourHours->Timeframe(), TavlinTimeframe::FourHours());
    // References are not changed in place: the one the call was made on still has no timeframe.
    EXPECT_FALSE(signal->Timeframe().has_value());
    // A second call replaces the timeframe rather than keeping the first one.
    EXPECT_EQ(onFourHours->WithTimeframe(TavlinTimeframe::OneDay())->Timeframe(), TavlinTimeframe::OneDay());
}

TEST(SeriesRefTest, Periods) {
    auto bands = std::make_shared<BollingerBands>();
    bands->StdDev = 2.5;
    auto sma = std::make_shared<Sma>();
    sma->Period = 50;
    using Periods = SeriesRef::Periods;
    // Periods are whole numbers, so a deviation of 2.5 is reported as 2, and a parameter the
    // indicator does not have is reported as missing.
    EXPECT_EQ(SeriesRef::Create(bands, bands->ComponentRecords()[0])->GetPeriods(), (Periods{20, 2, std::nullopt}));
    EXPECT_EQ(ComponentOf(std::make_shared<TavlinTide>(), "Wave1")->GetPeriods(), (Periods{9, 12, 3}));
    EXPECT_EQ(SeriesRef::Create(sma)->GetPeriods(), (Periods{50, std::nullopt, std::nullopt}));
    // Price has no parameters, yet the first period is 0 and not missing, since that member always
    // holds a number.
    EXPECT_EQ(PriceSeries::CloseRef()->GetPeriods(), (Periods{0, std::nullopt, std::nullopt}));
    bands->StdDev = -2.9;
    // Rounding down would give -3 here, which is why a negative value is tried although it makes
    // no sense as a deviation.
    EXPECT_EQ(SeriesRef::Create(bands)->GetPeriods().Second, -2);  // toward zero
}

// Components whose display names collide with other components' saved names show the lookup order.
class CollidingNames final : public IIndicator {
public:
    IndicatorType Type() const override { return IndicatorType::Sma; }
    std::string_view Description() const override { return ""; }
    std::vector<IndicatorParameterInfo> ParameterInfos() const override { return {}; }
    double ParameterValue(std::size_t) const override { return 0; }
    void SetParameterValue(std::size_t, double) override {}
    std::span<const SeriesComponent> ComponentRecords() const override {
        // Each record is a saved name followed by a display name, and each display name but the
        // last repeats the next record's saved name. The array is static because the returned span
        // only points at it and must stay valid after the call.
        static const std::array<SeriesComponent, 3> records = {
            {{"First", "Second"}, {"Second", "Third"}, {"Third", "Value"}}};
        return records;
    }
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<CollidingNames>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList&) const override { return {}; }
};

TEST(SeriesRefTest, FindComponentPrefersSavedNamesThenDisplayNamesThenTheFirst) {
    const auto indicator = std::make_shared<CollidingNames>();
    struct Case {
        const char* name;
        const char* found;
    };
    // One pass that tested both names of each record would answer "Second" with First, because
    // First is displayed as "Second" and comes earlier. The expected answer needs a full pass over
    // the saved names before any display name is looked at.
    const Case cases[] = {
        {"Second", "Second"},  // the saved name wins over the first component's display name
        {"Third", "Third"},
        {"Value", "First"},  // "Value" always means the first output, even as another's display name
        {"Unknown", "First"},
        {"second", "First"},  // case-sensitive
        {"", "First"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeriesRef::FindComponent(indicator, c.name)->Component(), c.found) << c.name;
    }

    // The table above never depends on a display name for its answer, so this indicator supplies
    // that step: "Signal Line" is no saved name and is found only by its display name.
    const auto macd = std::make_shared<Macd>();
    EXPECT_EQ(SeriesRef::FindComponent(macd, "Signal Line")->Component(), "SignalLine");
    EXPECT_EQ(SeriesRef::FindComponent(macd, "Histogram")->Component(), "Histogram");
    // An unknown name gives the first output, neither null nor an exception.
    EXPECT_EQ(SeriesRef::FindComponent(macd, "Bogus")->Component(), "MACDLine");
    EXPECT_EQ(SeriesRef::FindComponent(macd, "Signal Line")->Indicator(), macd);
}

TEST(SeriesRefTest, ResolvePriceComponent) {
    EXPECT_EQ(SeriesRef::ResolvePriceComponent("High"), PriceSeries::HighRef());
    EXPECT_EQ(SeriesRef::ResolvePriceComponent("Volume"), PriceSeries::VolumeRef());
    EXPECT_EQ(SeriesRef::ResolvePriceComponent("Close"), PriceSeries::CloseRef());
    // The match is exact, so "high" counts as unknown and falls back to Close, just as "Typical"
    // does.
    EXPECT_EQ(SeriesRef::ResolvePriceComponent("high"), PriceSeries::CloseRef());
    EXPECT_EQ(SeriesRef::ResolvePriceComponent("Typical"), PriceSeries::CloseRef());
}

TEST(SeriesRefTest, FromJsonReadsPriceAndIndicatorSeries) {
    EXPECT_EQ(SeriesRef::FromJson(json::Parse(R"({"type":"Price","component":"High"})")), PriceSeries::HighRef());
    // Only "Close" is an exact name; the other two reach the same shared reference through the
    // fallback for unknown price components.
    for (const char* component : {"close", "Close", "Typical"}) {
        const Json element = {{"type", "Price"}, {"component", component}};
        EXPECT_EQ(SeriesRef::FromJson(element), PriceSeries::CloseRef()) << component;
    }
    // A timeframe on a price series is ignored, whatever it says.
    EXPECT_EQ(SeriesRef::FromJson(json::Parse(R"({"type":"Price","component":"Low","timeframe":"7m"})")),
              PriceSeries::LowRef());

    // The type is matched without regard to case, unlike member names and component names.
    const SeriesRefPtr sma =
        SeriesRef::FromJson(json::Parse(R"({"type":"sma","Period":50,"component":"Value","timeframe":"4h"})"));
    EXPECT_EQ(sma->Key(), "SMA(50)");
    EXPECT_EQ(sma->Indicator()->Type(), IndicatorType::Sma);
    EXPECT_EQ(sma->Timeframe(), TavlinTimeframe::FourHours());

    // Only a text is read as a timeframe. A number or null means that there is none and raises no
    // error, whereas an unknown text such as "7m" is rejected in the error test below.
    const SeriesRefPtr numericTimeframe =
        SeriesRef::FromJson(json::Parse(R"({"type":"Sma","Period":50,"component":"Value","timeframe":240})"));
    EXPECT_FALSE(numericTimeframe->Timeframe().has_value());
    const SeriesRefPtr nullTimeframe =
        SeriesRef::FromJson(json::Parse(R"({"type":"Sma","Period":50,"component":"Value","timeframe":null})"));
    EXPECT_FALSE(nullTimeframe->Timeframe().has_value());

    const char* macd = R"({"type":"Macd","Period":12,"SlowPeriod":26,"SignalPeriod":9,"component":"%s"})";
    const auto macdWith = [macd](const std::string& component) {
        std::string text = macd;
        // The placeholder is plain text to be swapped, not a printf format; the 2 is its length.
        text.replace(text.find("%s"), 2, component);
        return SeriesRef::FromJson(json::Parse(text));
    };
    // A display name is accepted on reading, but the key carries the saved name.
    EXPECT_EQ(macdWith("Signal Line")->Key(), "MACD(12,26,9)_SignalLine");
    EXPECT_EQ(macdWith("Histogram")->Key(), "MACD(12,26,9)_Histogram");
    EXPECT_EQ(macdWith("Nonsense")->Key(), "MACD(12,26,9)_MACDLine");
}

TEST(SeriesRefTest, FromJsonErrors) {
    struct Case {
        const char* json;
        const char* message;
    };
    // In these rows the members are present but hold null or an unknown kind, which is a format
    // error. A member that is absent altogether raises MissingKeyError instead, as the checks
    // after the loop show.
    const Case formatErrors[] = {
        {R"({"type":null,"component":"Value"})", "SeriesRef JSON missing 'type' property"},
        {R"({"type":"Sma","Period":5,"component":null})", "SeriesRef JSON missing 'component' property"},
        {R"({"type":"Smaa","Period":5,"component":"Value"})", "Unknown IndicatorType 'Smaa'"},
        // The former name of the Tide is only understood through migration.
        {R"({"type":"TavlinSignal","Channel":9,"Average":12,"MaLength":3,"component":"Wave1"})",
         "Unknown IndicatorType 'TavlinSignal'"},
    };
    for (const Case& c : formatErrors) {
        EXPECT_EQ(MessageOf<JsonFormatError>([&] { SeriesRef::FromJson(json::Parse(c.json)); }), c.message) << c.json;
    }
    EXPECT_THROW(SeriesRef::FromJson(json::Parse(R"({"component":"Value"})")), MissingKeyError);
    EXPECT_THROW(SeriesRef::FromJson(json::Parse(R"({"type":"Sma","Period":5})")), MissingKeyError);
    // The lower-case type and the timeframe are both acceptable, so the error comes from the
    // absent Period: parameters are not filled in from their defaults.
    EXPECT_THROW(SeriesRef::FromJson(json::Parse(R"({"type":"sma","component":"Value","timeframe":"4h"})")),
                 MissingKeyError);
    EXPECT_THROW(SeriesRef::FromJson(json::Parse(R"({"Type":"Sma","Period":5,"component":"Value"})")),
                 MissingKeyError);  // member names are case-sensitive
    // A type that is not text and a root that is not an object are format errors, not missing
    // keys.
    EXPECT_THROW(SeriesRef::FromJson(json::Parse(R"({"type":3,"component":"Value"})")), JsonFormatError);
    EXPECT_THROW(SeriesRef::FromJson(json::Parse(R"(["type","Sma"])")), JsonFormatError);

    // The price check is exact, the type lookup is not: "price" finds the Price kind, which has no class.
    EXPECT_EQ(MessageOf<NotSupportedError>(
                  [] { SeriesRef::FromJson(json::Parse(R"({"type":"price","component":"Close"})")); }),
              "Unknown indicator type 'Price'");
    // Everything but the timeframe is valid here, and the message repeats the rejected text.
    EXPECT_EQ(MessageOf<ArgumentError>([] {
                  SeriesRef::FromJson(json::Parse(R"({"type":"Sma","Period":5,"component":"Value","timeframe":"7m"})"));
              }),
              "Invalid timeframe: '7m'");
}

TEST(SeriesRefTest, EveryReferenceRoundTripsThroughJson) {
    std::vector<SeriesRefPtr> refs(PriceSeries::Components().size());
    for (std::size_t i = 0; i < refs.size(); ++i) refs[i] = SeriesRef::ForPrice(PriceSeries::Components()[i]);
    // Counts from 0 up to Price, so it relies on the kinds being numbered without gaps and on
    // Price coming after every kind that the factory can create. A kind added behind Price would
    // not be covered.
    for (int number = 0; number < static_cast<int>(IndicatorType::Price); ++number) {
        const std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(static_cast<IndicatorType>(number));
        // Parameters off their defaults, so that a parameter read from the wrong member shows.
        const std::vector<IndicatorParameterInfo> infos = indicator->ParameterInfos();
        for (std::size_t i = 0; i < infos.size(); ++i) {
            // A first parameter with default 20 becomes 21, and a floating second one with default
            // 3 becomes 3 + 2 + 0.25 = 5.25. The values must be set before the components are
            // asked for, because keys do not follow later changes.
            indicator->SetParameterValue(
                i, infos[i].DefaultValue + static_cast<double>(i + 1) + (infos[i].Floating ? 0.25 : 0.0));
        }
        for (const SeriesRefPtr& component : indicator->Components()) {
            // Each output goes in twice, without and with a timeframe, so both the absent and the
            // written member are read back.
            refs.push_back(component);
            refs.push_back(component->WithTimeframe(TavlinTimeframe::OneMonth()));
        }
    }
    for (const SeriesRefPtr& ref : refs) {
        const std::string text = json::Write(ref->ToJson());
        SCOPED_TRACE(text);
        const SeriesRefPtr read = SeriesRef::FromJson(json::Parse(text));
        EXPECT_EQ(read->Key(), ref->Key());
        EXPECT_EQ(read->Component(), ref->Component());
        EXPECT_EQ(read->ComponentDisplayName(), ref->ComponentDisplayName());
        // Compared on its own because equal keys say nothing about the timeframe.
        EXPECT_EQ(read->Timeframe(), ref->Timeframe());
        // Writing the reference that was read must give the same text again, which also covers the
        // parameters, the member order and the form of the numbers.
        EXPECT_EQ(json::Write(read->ToJson()), text);
    }
}

TEST(SeriesRefTest, JsonForm) {
    const SeriesRefPtr signal =
        ComponentOf(std::make_shared<Macd>(), "SignalLine")->WithTimeframe(TavlinTimeframe::OneHour());
    // The members come in a fixed order: type, parameters, component, timeframe. The timeframe is
    // left out when there is none, and a price series has no parameters to write.
    EXPECT_EQ(
        json::Write(signal->ToJson()),
        R"({"type":"Macd","Period":12,"SlowPeriod":26,"SignalPeriod":9,"component":"SignalLine","timeframe":"1h"})");
    EXPECT_EQ(json::Write(SeriesRef::Create(std::make_shared<Sma>())->ToJson()),
              R"({"type":"Sma","Period":20,"component":"Value"})");
    EXPECT_EQ(json::Write(PriceSeries::CloseRef()->ToJson()), R"({"type":"Price","component":"Close"})");
}

}  // namespace
}  // namespace tavlin
