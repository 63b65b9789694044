#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"
#include "core/market/WireNames.h"

namespace tavlin {

// The kinds of indicator a chart or a condition can use. Price is no indicator: it types the price series.
enum class IndicatorType {
    Sma = 0,
    Ema = 1,
    Rsi = 2,
    Mfi = 3,
    Macd = 4,
    BollingerBands = 5,
    StochRsi = 6,
    Cmf = 7,
    MoneyFlowWave = 8,
    TavlinTide = 9,
    Atr = 10,
    Donchian = 11,
    RelativeVolume = 12,
    Adx = 13,
    Stochastic = 14,
    Supertrend = 15,
    Price = 16,
};

template <>
struct EnumInfo<IndicatorType> {
    static constexpr std::string_view Name = "IndicatorType";
    static constexpr std::pair<IndicatorType, std::string_view> Members[] = {
        {IndicatorType::Sma, "Sma"},
        {IndicatorType::Ema, "Ema"},
        {IndicatorType::Rsi, "Rsi"},
        {IndicatorType::Mfi, "Mfi"},
        {IndicatorType::Macd, "Macd"},
        {IndicatorType::BollingerBands, "BollingerBands"},
        {IndicatorType::StochRsi, "StochRsi"},
        {IndicatorType::Cmf, "Cmf"},
        {IndicatorType::MoneyFlowWave, "MoneyFlowWave"},
        {IndicatorType::TavlinTide, "TavlinTide"},
        {IndicatorType::Atr, "Atr"},
        {IndicatorType::Donchian, "Donchian"},
        {IndicatorType::RelativeVolume, "RelativeVolume"},
        {IndicatorType::Adx, "Adx"},
        {IndicatorType::Stochastic, "Stochastic"},
        {IndicatorType::Supertrend, "Supertrend"},
        {IndicatorType::Price, "Price"},
    };
};

// The names of each kind: the full name keys the builder's palette, the short name is what users read,
// and the abbreviation (never with a blank) starts every label. A number outside the enum gives its
// decimal text.
struct IndicatorTypeExtensions {
    static std::string FullName(IndicatorType type);
    static std::string ShortName(IndicatorType type);
    static std::string Abbreviation(IndicatorType type);

    // The saved names, equal to the member names; parsing ignores case.
    static const WireNames<IndicatorType>& Wire();
};

}  // namespace tavlin
