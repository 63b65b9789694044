/*
 * Carries one bar's three band values from the constructor to its readers: getters, keyed pairs,
 * equality and text. The values sit in named fields, so Values matches band to suffix by hand and
 * must follow the order of KeySuffixes.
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

// Bollinger Bands: the moving average in the middle, the deviation bands around it.
class BollingerBandPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 3> KeySuffixes{"_UpperBand", "_MiddleBand", "_LowerBand"};

    // Takes the bands from the top down, the order in which the BollingerBands kernel hands them
    // out; swapped arguments would still compile. Closes 1 and 3 with period 2 and 2 deviations
    // have mean 2 and variance 1, which gives 4, 2 and 0.
    BollingerBandPoint(DateTime timestamp, std::optional<double> upper, std::optional<double> middle,
                       std::optional<double> lower)
        : timestamp_(timestamp), upper_(upper), middle_(middle), lower_(lower) {}

    DateTime Timestamp() const { return timestamp_; }
    std::optional<double> Upper() const { return upper_; }
    std::optional<double> Middle() const { return middle_; }
    std::optional<double> Lower() const { return lower_; }

    IndicatorValues Values() const override {
        return {{KeySuffixes[0], upper_}, {KeySuffixes[1], middle_}, {KeySuffixes[2], lower_}};
    }

    bool operator==(const BollingerBandPoint& other) const {
        return timestamp_ == other.timestamp_ && SameIndicatorValue(upper_, other.upper_) &&
               SameIndicatorValue(middle_, other.middle_) && SameIndicatorValue(lower_, other.lower_);
    }
    std::string ToString() const {
        return detail::FormatPoint("BollingerBandPoint", timestamp_,
                                   {{"Upper", upper_}, {"Middle", middle_}, {"Lower", lower_}});
    }

private:
    DateTime timestamp_;
    std::optional<double> upper_;
    std::optional<double> middle_;
    std::optional<double> lower_;
};

}  // namespace tavlin
