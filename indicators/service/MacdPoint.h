#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/PointText.h"

namespace tavlin {

// MACD line, its signal line and the histogram between them.
class MacdPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 3> KeySuffixes{"_MACDLine", "_SignalLine", "_Histogram"};

    MacdPoint(DateTime timestamp, std::optional<double> macd, std::optional<double> signal,
              std::optional<double> histogram)
        : timestamp_(timestamp), macd_(macd), signal_(signal), histogram_(histogram) {}

    DateTime Timestamp() const { return timestamp_; }
    std::optional<double> Macd() const { return macd_; }
    std::optional<double> Signal() const { return signal_; }
    std::optional<double> Histogram() const { return histogram_; }

    IndicatorValues Values() const override {
        return {{KeySuffixes[0], macd_}, {KeySuffixes[1], signal_}, {KeySuffixes[2], histogram_}};
    }

    bool operator==(const MacdPoint& other) const {
        return timestamp_ == other.timestamp_ && SameIndicatorValue(macd_, other.macd_) &&
               SameIndicatorValue(signal_, other.signal_) && SameIndicatorValue(histogram_, other.histogram_);
    }
    std::string ToString() const {
        return detail::FormatPoint("MacdPoint", timestamp_,
                                   {{"Macd", macd_}, {"Signal", signal_}, {"Histogram", histogram_}});
    }

private:
    DateTime timestamp_;
    std::optional<double> macd_;
    std::optional<double> signal_;
    std::optional<double> histogram_;
};

}  // namespace tavlin
