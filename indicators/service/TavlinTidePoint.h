/*
 * Keeps the eleven optional values of one bar in a fixed-size store, addressed by position. The
 * constructor's argument order decides which slot a value lands in, and the getters, Values and
 * ToString read it back by the same number. Those positions are the only link between a name and
 * its value, so a change to the order has to be made in each of these places together.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/PointStorage.h"
#include "indicators/service/PointText.h"

namespace tavlin {

// One bar of the Tide oscillator: the two waves, money flow, RSI, stochastic RSI and five signal
// marks. The signals are always present and hold 0 or 1.
class TavlinTidePoint final : public IIndicatorPoint {
public:
    // The index of a suffix is also the slot of its value: "_RSI" stands at index 3, and Rsi()
    // reads slot 3.
    static constexpr std::array<std::string_view, 11> KeySuffixes{"_Wave1",   "_Wave2",   "_MoneyFlow", "_RSI",
                                                                  "_StochK",  "_StochD",  "_BuySignal", "_SellSignal",
                                                                  "_GoldBuy", "_BullDiv", "_BearDiv"};

    // All values after the timestamp share one type, so two swapped arguments still compile and
    // merely trade slots. The 0-or-1 rule for the signals rests with whoever builds the point.
    TavlinTidePoint(DateTime timestamp, std::optional<double> wave1, std::optional<double> wave2,
                    std::optional<double> moneyFlow, std::optional<double> rsi, std::optional<double> stochK,
                    std::optional<double> stochD, std::optional<double> buySignal, std::optional<double> sellSignal,
                    std::optional<double> goldBuy, std::optional<double> bullDiv, std::optional<double> bearDiv)
        : data_(timestamp, wave1, wave2, moneyFlow, rsi, stochK, stochD, buySignal, sellSignal, goldBuy, bullDiv,
                bearDiv) {}

    DateTime Timestamp() const { return data_.Timestamp(); }
    std::optional<double> Wave1() const { return data_.Get(0); }
    std::optional<double> Wave2() const { return data_.Get(1); }
    std::optional<double> MoneyFlow() const { return data_.Get(2); }
    std::optional<double> Rsi() const { return data_.Get(3); }
    std::optional<double> StochK() const { return data_.Get(4); }
    std::optional<double> StochD() const { return data_.Get(5); }
    std::optional<double> BuySignal() const { return data_.Get(6); }
    std::optional<double> SellSignal() const { return data_.Get(7); }
    std::optional<double> GoldBuy() const { return data_.Get(8); }
    std::optional<double> BullDiv() const { return data_.Get(9); }
    std::optional<double> BearDiv() const { return data_.Get(10); }

    IndicatorValues Values() const override {
        return {{KeySuffixes[0], data_.Get(0)}, {KeySuffixes[1], data_.Get(1)},  {KeySuffixes[2], data_.Get(2)},
                {KeySuffixes[3], data_.Get(3)}, {KeySuffixes[4], data_.Get(4)},  {KeySuffixes[5], data_.Get(5)},
                {KeySuffixes[6], data_.Get(6)}, {KeySuffixes[7], data_.Get(7)},  {KeySuffixes[8], data_.Get(8)},
                {KeySuffixes[9], data_.Get(9)}, {KeySuffixes[10], data_.Get(10)}};
    }

    bool operator==(const TavlinTidePoint& other) const { return data_ == other.data_; }
    // The labels are literals of their own and differ from KeySuffixes ("Rsi" here, "_RSI" there),
    // so renaming a suffix leaves this text unchanged.
    std::string ToString() const {
        return detail::FormatPoint("TavlinTidePoint", data_.Timestamp(),
                                   {{"Wave1", data_.Get(0)},
                                    {"Wave2", data_.Get(1)},
                                    {"MoneyFlow", data_.Get(2)},
                                    {"Rsi", data_.Get(3)},
                                    {"StochK", data_.Get(4)},
                                    {"StochD", data_.Get(5)},
                                    {"BuySignal", data_.Get(6)},
                                    {"SellSignal", data_.Get(7)},
                                    {"GoldBuy", data_.Get(8)},
                                    {"BullDiv", data_.Get(9)},
                                    {"BearDiv", data_.Get(10)}});
    }

private:
    // The size equals the number of suffixes and of values passed by the constructor. A further
    // value needs a larger size, a parameter, a suffix, a getter and an entry in both Values and
    // ToString.
    detail::PointStorage<11> data_;
};

}  // namespace tavlin
