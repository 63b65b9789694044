/*
 * Keeps one bar's three optional MACD values in a packed PointStorage, where slots 0, 1 and 2 tie
 * the constructor, getters, key suffixes and Values() together.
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

// MACD line, its signal line and the histogram between them.
class MacdPoint final : public IIndicatorPoint {
public:
    // Entry i names slot i of data_, so reordering only this array would put values under the
    // wrong key.
    static constexpr std::array<std::string_view, 3> KeySuffixes{"_MACDLine", "_SignalLine", "_Histogram"};

    // PointSink passes its columns here by position, so this parameter order must match the
    // kernel's output order.
    MacdPoint(DateTime timestamp, std::optional<double> macd, std::optional<double> signal,
              std::optional<double> histogram)
        : data_(timestamp, macd, signal, histogram) {}

    DateTime Timestamp() const { return data_.Timestamp(); }
    std::optional<double> Macd() const { return data_.Get(0); }
    std::optional<double> Signal() const { return data_.Get(1); }
    std::optional<double> Histogram() const { return data_.Get(2); }

    // A missing component keeps its pair with an empty Value, so even a warm-up bar yields three
    // entries.
    IndicatorValues Values() const override {
        return {{KeySuffixes[0], data_.Get(0)}, {KeySuffixes[1], data_.Get(1)}, {KeySuffixes[2], data_.Get(2)}};
    }

    bool operator==(const MacdPoint& other) const { return data_ == other.data_; }
    std::string ToString() const {
        return detail::FormatPoint("MacdPoint", data_.Timestamp(),
                                   {{"Macd", data_.Get(0)}, {"Signal", data_.Get(1)}, {"Histogram", data_.Get(2)}});
    }

private:
    detail::PointStorage<3> data_;
};

}  // namespace tavlin
