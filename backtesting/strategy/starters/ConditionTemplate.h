#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backtesting/strategy/model/ConditionOperator.h"
#include "core/market/TavlinTimeframe.h"
#include "indicators/catalogue/IndicatorType.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

// The strategy builder's palette: the indicators a condition can use, their defaults, components and
// operators, and the series reference built from what the user picked. A key is an indicator type's
// full name ("Relative Strength Index"), or "Price".
struct ConditionTemplate {
    // Sixteen indicators with their class defaults, in palette order. Shared: callers only read them.
    static const std::vector<std::shared_ptr<IIndicator>>& Palette();
    // Palette indicators by full name.
    static const std::map<std::string, std::shared_ptr<IIndicator>, std::less<>>& ByName();
    // The sixteen full names in palette order, then "Price".
    static const std::vector<std::string>& PaletteKeys();

    // The operators offered for a component (saved name) of an indicator type; empty when the type has
    // no entry.
    static std::span<const ConditionOperator> OperatorsByType(IndicatorType type, std::string_view component);

    // The short name of the key's type; "Price" for "Price"; any other text unchanged.
    static std::string ShortNameFor(std::string_view key);
    static bool HasParameters(std::string_view key);
    // The first parameter as an integer (truncated, saturated); 0 without parameters or for an unknown key.
    static int DefaultPeriod(std::string_view key);
    // (label, value) of the parameters after the first; none for Bollinger Bands, whose second parameter
    // is a multiplier.
    static std::vector<std::pair<std::string, int>> GetExtraPeriods(std::string_view key);
    // Display names of the components; the five price components for "Price".
    static std::vector<std::string> GetComponents(std::string_view key);
    // Empty for an unknown key.
    static std::span<const ConditionOperator> GetOperators(std::string_view key, std::string_view component);

    // A new indicator of the key's type with the first parameter = period and, for the types that take
    // them, the second and third (their defaults when missing); null for "Price" and unknown keys.
    static std::shared_ptr<IIndicator> CreateIndicator(std::string_view key, int period,
                                                       std::optional<int> second = std::nullopt,
                                                       std::optional<int> third = std::nullopt);
    // The component of the created indicator on the timeframe; a price reference (never on another
    // timeframe) for "Price" and for keys without an indicator.
    static SeriesRefPtr BuildSeriesRef(std::string_view key, int period, std::string_view component,
                                       std::optional<int> second = std::nullopt,
                                       std::optional<int> third = std::nullopt,
                                       const std::optional<TavlinTimeframe>& timeframe = std::nullopt);
};

}  // namespace tavlin
