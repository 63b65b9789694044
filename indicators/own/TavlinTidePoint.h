/*
 * Holds the results of one candle as a timestamp and eleven optional doubles, and gives them out
 * by name, as suffix and value pairs, as text and for comparison. The position in the array ties
 * it all together: the constructor fills it, and the getters, Values and ToString read it by the
 * same fixed indices. ComputeTavlinTideSeries orders its columns the same way. There are no
 * setters, so a point changes just by assignment as a whole.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/PointText.h"

namespace tavlin {

// One bar of the Tide oscillator: the two waves, money flow, RSI, stochastic RSI and five signal
// marks. The signals are always present and hold 0 or 1.
class TavlinTidePoint final : public IIndicatorPoint {
public:
    // Entry i is the suffix of members_[i]. A new component needs the same position here, in the
    // constructor, in Values and ToString, and in the column order of ComputeTavlinTideSeries,
    // which also takes its column count from this array.
    static constexpr std::array<std::string_view, 11> KeySuffixes{"_Wave1",   "_Wave2",   "_MoneyFlow", "_RSI",
                                                                  "_StochK",  "_StochD",  "_BuySignal", "_SellSignal",
                                                                  "_GoldBuy", "_BullDiv", "_BearDiv"};

    // Eleven arguments of one type in a row: two swapped ones still compile and end up under each
    // other's suffix.
    TavlinTidePoint(DateTime timestamp, std::optional<double> wave1, std::optional<double> wave2,
                    std::optional<double> moneyFlow, std::optional<double> rsi, std::optional<double> stochK,
                    std::optional<double> stochD, std::optional<double> buySignal, std::optional<double> sellSignal,
                    std::optional<double> goldBuy, std::optional<double> bullDiv, std::optional<double> bearDiv)
        : timestamp_(timestamp), members_{wave1,     wave2,      moneyFlow, rsi,     stochK, stochD,
                                          buySignal, sellSignal, goldBuy,   bullDiv, bearDiv} {}

    DateTime Timestamp() const { return timestamp_; }
    std::optional<double> Wave1() const { return members_[0]; }
    std::optional<double> Wave2() const { return members_[1]; }
    std::optional<double> MoneyFlow() const { return members_[2]; }
    std::optional<double> Rsi() const { return members_[3]; }
    std::optional<double> StochK() const { return members_[4]; }
    std::optional<double> StochD() const { return members_[5]; }
    std::optional<double> BuySignal() const { return members_[6]; }
    std::optional<double> SellSignal() const { return members_[7]; }
    std::optional<double> GoldBuy() const { return members_[8]; }
    std::optional<double> BullDiv() const { return members_[9]; }
    std::optional<double> BearDiv() const { return members_[10]; }

    // The pairs are listed by hand, so a component added to the array does not appear here by
    // itself. Empty components are passed on as well, which keeps all eleven suffixes in the
    // result.
    IndicatorValues Values() const override {
        return {{KeySuffixes[0], members_[0]}, {KeySuffixes[1], members_[1]},  {KeySuffixes[2], members_[2]},
                {KeySuffixes[3], members_[3]}, {KeySuffixes[4], members_[4]},  {KeySuffixes[5], members_[5]},
                {KeySuffixes[6], members_[6]}, {KeySuffixes[7], members_[7]},  {KeySuffixes[8], members_[8]},
                {KeySuffixes[9], members_[9]}, {KeySuffixes[10], members_[10]}};
    }

    // Stops at the first difference. Values go through SameIndicatorValue, because the == of
    // std::optional would call two NaN values different.
    bool operator==(const TavlinTidePoint& other) const {
        if (timestamp_ != other.timestamp_) return false;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (!SameIndicatorValue(members_[i], other.members_[i])) return false;
        }
        return true;
    }
    // The labels are spelled out here and are not the suffixes without their underscore: the
    // fourth is Rsi, where the suffix is _RSI.
    std::string ToString() const {
        return detail::FormatPoint("TavlinTidePoint", timestamp_,
                                   {{"Wave1", members_[0]},
                                    {"Wave2", members_[1]},
                                    {"MoneyFlow", members_[2]},
                                    {"Rsi", members_[3]},
                                    {"StochK", members_[4]},
                                    {"StochD", members_[5]},
                                    {"BuySignal", members_[6]},
                                    {"SellSignal", members_[7]},
                                    {"GoldBuy", members_[8]},
                                    {"BullDiv", members_[9]},
                                    {"BearDiv", members_[10]}});
    }

private:
    DateTime timestamp_;
    // Same order as KeySuffixes; both sizes are written as 11 and must change together.
    std::array<std::optional<double>, 11> members_;
};

}  // namespace tavlin
