/*
 * Keeps one bar's channel lines in three numbered slots, top line first, and gives them out
 * through getters, keyed values and text. KeySuffixes lists its entries in the same order, so
 * Values can pair slot and suffix by index.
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

// Donchian channel of the bars before a candle; Middle is the centre line.
class DonchianPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 3> KeySuffixes{"_Upper", "_Middle", "_Lower"};

    // The Donchian kernel leaves the candle's own bar out of the window, so its high can lie above
    // upper. With period 3, highs 10, 12, 11 and lows 8, 9, 7 give the next bar 12, 9.5 and 7.
    DonchianPoint(DateTime timestamp, std::optional<double> upper, std::optional<double> middle,
                  std::optional<double> lower)
        : data_(timestamp, upper, middle, lower) {}

    DateTime Timestamp() const { return data_.Timestamp(); }
    std::optional<double> Upper() const { return data_.Get(0); }
    std::optional<double> Middle() const { return data_.Get(1); }
    std::optional<double> Lower() const { return data_.Get(2); }

    IndicatorValues Values() const override {
        return {{KeySuffixes[0], data_.Get(0)}, {KeySuffixes[1], data_.Get(1)}, {KeySuffixes[2], data_.Get(2)}};
    }

    bool operator==(const DonchianPoint& other) const { return data_ == other.data_; }
    std::string ToString() const {
        return detail::FormatPoint("DonchianPoint", data_.Timestamp(),
                                   {{"Upper", data_.Get(0)}, {"Middle", data_.Get(1)}, {"Lower", data_.Get(2)}});
    }

private:
    detail::PointStorage<3> data_;
};

}  // namespace tavlin
