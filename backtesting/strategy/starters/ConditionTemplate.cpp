/*
 * Backs the condition builder: it lists the indicators on offer, answers questions about one of
 * them by key, and turns the user's choices into a series reference. One shared set of default
 * indicators is built on first use, and the name map points at those same objects. Lookups read
 * defaults from that set, while CreateIndicator makes a fresh object to hold the user's values.
 * "Price" is not in the map, so methods that support it test for it before or instead of the
 * lookup.
 */
#include "backtesting/strategy/starters/ConditionTemplate.h"

#include "backtesting/strategy/model/ConditionOperatorExtensions.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/TruncateToInt32.h"

namespace tavlin {

namespace {

constexpr std::string_view PriceKey = "Price";

// This order is what the user sees, because Palette and PaletteKeys both follow it. A type left
// out is unknown to every key lookup, even if OperatorsByType has a case for it.
constexpr IndicatorType PaletteOrder[] = {IndicatorType::Sma,
                                          IndicatorType::Ema,
                                          IndicatorType::Rsi,
                                          IndicatorType::Mfi,
                                          IndicatorType::Cmf,
                                          IndicatorType::MoneyFlowWave,
                                          IndicatorType::Macd,
                                          IndicatorType::BollingerBands,
                                          IndicatorType::StochRsi,
                                          IndicatorType::TavlinTide,
                                          IndicatorType::Atr,
                                          IndicatorType::Donchian,
                                          IndicatorType::RelativeVolume,
                                          IndicatorType::Adx,
                                          IndicatorType::Stochastic,
                                          IndicatorType::Supertrend};

// The raw pointer stays valid for as long as the static map does, and null means the key is not in
// the palette. The map's transparent comparator lets a string_view be looked up without building a
// string.
const IIndicator* Find(std::string_view key) {
    const auto& byName = ConditionTemplate::ByName();
    const auto found = byName.find(key);
    return found == byName.end() ? nullptr : found->second.get();
}

}  // namespace

const std::vector<std::shared_ptr<IIndicator>>& ConditionTemplate::Palette() {
    static const std::vector<std::shared_ptr<IIndicator>> palette = [] {
        std::vector<std::shared_ptr<IIndicator>> indicators;
        for (const IndicatorType type : PaletteOrder) indicators.push_back(IndicatorFactory::Create(type));
        return indicators;
    }();
    return palette;
}

const std::map<std::string, std::shared_ptr<IIndicator>, std::less<>>& ConditionTemplate::ByName() {
    static const std::map<std::string, std::shared_ptr<IIndicator>, std::less<>> byName = [] {
        std::map<std::string, std::shared_ptr<IIndicator>, std::less<>> map;
        // Calling Palette here forces it to be built first, so the map shares its objects instead
        // of creating a second set.
        for (const auto& indicator : Palette())
            map.emplace(IndicatorTypeExtensions::FullName(indicator->Type()), indicator);
        return map;
    }();
    return byName;
}

const std::vector<std::string>& ConditionTemplate::PaletteKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (const auto& indicator : Palette()) names.push_back(IndicatorTypeExtensions::FullName(indicator->Type()));
        // Price has no palette indicator, so its name is added separately at the end.
        names.push_back(IndicatorTypeExtensions::FullName(IndicatorType::Price));
        return names;
    }();
    return keys;
}

// The component matters for Macd, Adx and TavlinTide only, whose components differ in kind; the
// other types give one operator set for all of theirs. The comparisons are exact and expect saved
// names.
std::span<const ConditionOperator> ConditionTemplate::OperatorsByType(IndicatorType type, std::string_view component) {
    using Ops = ConditionOperatorExtensions;
    switch (type) {
        case IndicatorType::Sma:
        case IndicatorType::Ema:
        case IndicatorType::BollingerBands:
        case IndicatorType::Donchian:
        case IndicatorType::Supertrend:
        case IndicatorType::Price: return Ops::LineOperators();
        case IndicatorType::Rsi:
        case IndicatorType::Mfi:
        case IndicatorType::Cmf:
        case IndicatorType::MoneyFlowWave:
        case IndicatorType::RelativeVolume:
        case IndicatorType::Stochastic: return Ops::OscillatorOperators();
        case IndicatorType::StochRsi: return Ops::AllComparisons();
        case IndicatorType::Atr: return Ops::LevelOperators();
        // The histogram is offered level operators, while the other two lines can be compared with
        // each other.
        case IndicatorType::Macd: return component == "Histogram" ? Ops::LevelOperators() : Ops::LineOperators();
        case IndicatorType::Adx: return component == "ADX" ? Ops::LevelOperators() : Ops::LineOperators();
        case IndicatorType::TavlinTide:
            // These five components are events that fire on a bar, so they are matched before the
            // two continuous cases below.
            for (const std::string_view signal : {"BuySignal", "SellSignal", "GoldBuy", "BullDiv", "BearDiv"}) {
                if (component == signal) return Ops::SignalOperators();
            }
            return component == "MoneyFlow" ? Ops::OscillatorOperators() : Ops::LineOperators();
    }
    // Reached by a type without a case above, so a newly added type offers no operators until it
    // gets one.
    return {};
}

std::string ConditionTemplate::ShortNameFor(std::string_view key) {
    if (key == PriceKey) return std::string(PriceKey);
    if (const IIndicator* indicator = Find(key)) return IndicatorTypeExtensions::ShortName(indicator->Type());
    return std::string(key);
}

bool ConditionTemplate::HasParameters(std::string_view key) {
    const IIndicator* indicator = Find(key);
    return indicator != nullptr && !indicator->ParameterInfos().empty();
}

int ConditionTemplate::DefaultPeriod(std::string_view key) {
    const IIndicator* indicator = Find(key);
    // The empty check must come before ParameterValue(0), which needs a first parameter to exist.
    if (indicator == nullptr || indicator->ParameterInfos().empty()) return 0;
    return detail::TruncateToInt32(indicator->ParameterValue(0));
}

std::vector<std::pair<std::string, int>> ConditionTemplate::GetExtraPeriods(std::string_view key) {
    std::vector<std::pair<std::string, int>> periods;
    const IIndicator* indicator = Find(key);
    if (indicator == nullptr || indicator->Type() == IndicatorType::BollingerBands) return periods;
    const std::vector<ParameterDescriptor> parameters = indicator->Parameters();
    // Starts at 1 because DefaultPeriod already reports parameter 0. An indicator with three
    // parameters gives two pairs, and one with a single parameter gives none.
    for (std::size_t i = 1; i < parameters.size(); ++i) {
        periods.emplace_back(parameters[i].Label, detail::TruncateToInt32(parameters[i].Value));
    }
    return periods;
}

std::vector<std::string> ConditionTemplate::GetComponents(std::string_view key) {
    std::vector<std::string> names;
    if (key == PriceKey) {
        for (const std::string& name : PriceSeries::ComponentNames()) names.push_back(name);
        return names;
    }
    if (const IIndicator* indicator = Find(key)) {
        for (const SeriesComponent& component : indicator->ComponentRecords()) names.push_back(component.DisplayName);
    }
    return names;
}

std::span<const ConditionOperator> ConditionTemplate::GetOperators(std::string_view key, std::string_view component) {
    if (key == PriceKey) return OperatorsByType(IndicatorType::Price, component);
    const auto found = ByName().find(key);
    if (found == ByName().end()) return {};
    // The caller's component text is resolved to a reference first, and the reference's own
    // Component() is passed on, since OperatorsByType compares saved names while GetComponents
    // hands out display names.
    const SeriesRefPtr ref = SeriesRef::FindComponent(found->second, component);
    return OperatorsByType(found->second->Type(), ref->Component());
}

std::shared_ptr<IIndicator> ConditionTemplate::CreateIndicator(std::string_view key, int period,
                                                               std::optional<int> second, std::optional<int> third) {
    const IIndicator* entry = Find(key);
    if (entry == nullptr) return nullptr;
    const IndicatorType type = entry->Type();
    // The palette object is shared by all callers, so the user's values go into a new indicator
    // and the defaults stay unchanged.
    std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(type);
    indicator->SetParameterValue(0, period);
    // Extra values are applied only where listed, and each is independent. For Macd with period
    // 12, no second and third 9, parameter 0 becomes 12, parameter 1 keeps its default and
    // parameter 2 becomes 9.
    switch (type) {
        case IndicatorType::Macd:
        case IndicatorType::StochRsi:
        case IndicatorType::MoneyFlowWave:
        case IndicatorType::TavlinTide:
            if (second) indicator->SetParameterValue(1, *second);
            if (third) indicator->SetParameterValue(2, *third);
            break;
        case IndicatorType::Stochastic:
        case IndicatorType::Supertrend:
            if (second) indicator->SetParameterValue(1, *second);
            break;
        // Other types ignore second and third. Bollinger Bands therefore keeps its default
        // multiplier even when a second value is passed.
        default: break;
    }
    return indicator;
}

SeriesRefPtr ConditionTemplate::BuildSeriesRef(std::string_view key, int period, std::string_view component,
                                               std::optional<int> second, std::optional<int> third,
                                               const std::optional<TavlinTimeframe>& timeframe) {
    // Returns before WithTimeframe is reached, so the timeframe argument has no effect on "Price".
    if (key == PriceKey) return SeriesRef::ResolvePriceComponent(component);
    const std::shared_ptr<IIndicator> indicator = CreateIndicator(key, period, second, third);
    const SeriesRefPtr ref =
        indicator ? SeriesRef::FindComponent(indicator, component) : SeriesRef::ResolvePriceComponent(component);
    return ref->WithTimeframe(timeframe);
}

}  // namespace tavlin
