#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/Json.h"
#include "core/market/TavlinTimeframe.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/SeriesComponent.h"

namespace tavlin {

// Names one series: an output of an indicator, or a price component, optionally on a timeframe other
// than the chart's (or the backtest's) own. Immutable, and compared by identity: the price
// references and WithTimeframe hand out shared instances, so references live in SeriesRefPtr.
class SeriesRef : public std::enable_shared_from_this<SeriesRef> {
    struct Token {
        explicit Token() = default;
    };

public:
    // The (first, second, third) parameter values of the referenced indicator as integers.
    struct Periods {
        int First = 0;
        std::optional<int> Second;
        std::optional<int> Third;

        bool operator==(const Periods&) const = default;
    };

    // The single "Value" output; the key is the indicator's label at this moment.
    static SeriesRefPtr Create(std::shared_ptr<IIndicator> indicator);
    // That output; the key is the label followed by the component's key suffix.
    static SeriesRefPtr Create(std::shared_ptr<IIndicator> indicator, const SeriesComponent& component);
    // A new price reference with no indicator and no timeframe; the shared ones are in PriceSeries.
    static SeriesRefPtr ForPrice(const SeriesComponent& component);

    // Null for a price series.
    const std::shared_ptr<IIndicator>& Indicator() const { return indicator_; }
    const std::string& Component() const { return component_; }
    const std::string& ComponentDisplayName() const { return componentDisplayName_; }
    // None means the chart's or the backtest's own timeframe; price series never carry one.
    const std::optional<TavlinTimeframe>& Timeframe() const { return timeframe_; }
    // The key of the computed series: "SMA(20)", "MACD(12,26,9)_SignalLine", "Price_Close". It never
    // includes the timeframe.
    const std::string& Key() const { return key_; }
    bool IsPrice() const { return indicator_ == nullptr; }

    // A copy on the timeframe with the same key; this same reference for no timeframe or a price series.
    SeriesRefPtr WithTimeframe(const std::optional<TavlinTimeframe>& timeframe) const;

    // "Price (Close)", "MACD (12,26,9) Signal Line", "SMA (20)".
    std::string DisplayName() const;
    // The full name of the indicator's type, or "Price".
    std::string TypeFullName() const;
    // (0, none, none) for a price series.
    Periods GetPeriods() const;

    // The indicator's object followed by "component" (and "timeframe" when set); for a price series
    // {"type": "Price", "component": name}.
    json::Json ToJson() const;
    // MissingKeyError for a missing "type" or "component", JsonFormatError for a null one, an unknown
    // type name or a malformed parameter, NotSupportedError for a type without a class (see
    // IndicatorFactory), ArgumentError for an unknown timeframe code.
    static SeriesRefPtr FromJson(const json::Json& element);

    // The indicator's component whose saved name, else display name, equals the name (case-sensitive);
    // "Value" and any unknown name give the first component.
    static SeriesRefPtr FindComponent(const std::shared_ptr<IIndicator>& indicator, std::string_view name);
    // The shared price reference named (or displayed) by the text; "Close" for anything unknown.
    static SeriesRefPtr ResolvePriceComponent(std::string_view name);

    SeriesRef(Token, std::shared_ptr<IIndicator> indicator, std::string component, std::string componentDisplayName,
              std::optional<TavlinTimeframe> timeframe, std::string key);

private:
    std::shared_ptr<IIndicator> indicator_;
    std::string component_;
    std::string componentDisplayName_;
    std::optional<TavlinTimeframe> timeframe_;
    std::string key_;
};

}  // namespace tavlin
