/*
 * Looks up the display names of an indicator kind in a constant table and supplies the converter
 * for its saved names. The three name methods share NameOf and differ only in the column they
 * select. Saved names come from the enum's member list instead, so changing a display text leaves
 * saved documents readable.
 */
#include "indicators/catalogue/IndicatorType.h"

#include <array>
#include <type_traits>

namespace tavlin {

namespace {

// One row per kind; a row's position must equal the enum number, so Rsi = 2 reads the third row. A
// new kind needs its row at the matching place and a larger array size.
struct TypeNames {
    std::string_view full;
    std::string_view shortName;
    std::string_view abbreviation;
};

// Indexed by the enum's number.
constexpr std::array<TypeNames, 17> Names = {{
    {"Simple Moving Average", "SMA", "SMA"},
    {"Exponential Moving Average", "EMA", "EMA"},
    {"Relative Strength Index", "RSI", "RSI"},
    {"Money Flow Index", "MFI", "MFI"},
    {"MACD", "MACD", "MACD"},
    {"Bollinger Bands", "BB", "BB"},
    {"Stochastic RSI", "Stoch RSI", "StochRSI"},
    {"Chaikin Money Flow", "CMF", "CMF"},
    {"Money Flow Wave", "MFW", "MFW"},
    {"Tavlin Tide", "Tavlin Tide", "TavlinTide"},
    {"Average True Range", "ATR", "ATR"},
    {"Donchian Channels", "DC", "DC"},
    {"Relative Volume", "RVOL", "RVOL"},
    {"Average Directional Index", "ADX", "ADX"},
    {"Stochastic", "Stoch", "Stoch"},
    {"Supertrend", "Supertrend", "ST"},
    {"Price", "Price", "Price"},
}};

template <class TSelect>
std::string NameOf(IndicatorType type, TSelect select) {
    const auto number = static_cast<std::underlying_type_t<IndicatorType>>(type);
    // The range check comes before the indexing: 17 gives "17" and -1 gives "-1" instead of a read
    // outside the table.
    if (number < 0 || static_cast<std::size_t>(number) >= Names.size()) return std::to_string(number);
    return std::string(select(Names[static_cast<std::size_t>(number)]));
}

}  // namespace

std::string IndicatorTypeExtensions::FullName(IndicatorType type) {
    return NameOf(type, [](const TypeNames& names) { return names.full; });
}

std::string IndicatorTypeExtensions::ShortName(IndicatorType type) {
    return NameOf(type, [](const TypeNames& names) { return names.shortName; });
}

std::string IndicatorTypeExtensions::Abbreviation(IndicatorType type) {
    return NameOf(type, [](const TypeNames& names) { return names.abbreviation; });
}

// The converter is built on the first call and then shared, so the returned reference stays valid
// until the program ends.
const WireNames<IndicatorType>& IndicatorTypeExtensions::Wire() {
    // Indicator types are saved under their member names.
    static const WireNames<IndicatorType> wire(EnumInfo<IndicatorType>::Members);
    return wire;
}

}  // namespace tavlin
