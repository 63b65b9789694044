#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/PointText.h"

namespace tavlin {

// Slow stochastic %K and its signal line %D.
class StochasticPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 2> KeySuffixes{"_%K", "_%D"};

    StochasticPoint(DateTime timestamp, std::optional<double> k, std::optional<double> d)
        : timestamp_(timestamp), k_(k), d_(d) {}

    DateTime Timestamp() const { return timestamp_; }
    std::optional<double> K() const { return k_; }
    std::optional<double> D() const { return d_; }

    IndicatorValues Values() const override { return {{KeySuffixes[0], k_}, {KeySuffixes[1], d_}}; }

    bool operator==(const StochasticPoint& other) const {
        return timestamp_ == other.timestamp_ && SameIndicatorValue(k_, other.k_) && SameIndicatorValue(d_, other.d_);
    }
    std::string ToString() const { return detail::FormatPoint("StochasticPoint", timestamp_, {{"K", k_}, {"D", d_}}); }

private:
    DateTime timestamp_;
    std::optional<double> k_;
    std::optional<double> d_;
};

}  // namespace tavlin
