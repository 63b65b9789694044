/*
 * Holds one timestamped pair of optional readings in a two-slot store, slot 0 for %K and slot 1
 * for %D. The getters, the keyed values, the text form and equality all go to that one store, so
 * the slot numbers must agree throughout.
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

// Slow stochastic %K and its signal line %D.
class StochasticPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 2> KeySuffixes{"_%K", "_%D"};

    StochasticPoint(DateTime timestamp, std::optional<double> k, std::optional<double> d) : data_(timestamp, k, d) {}

    DateTime Timestamp() const { return data_.Timestamp(); }
    std::optional<double> K() const { return data_.Get(0); }
    std::optional<double> D() const { return data_.Get(1); }

    // Suffix i labels slot i, so reordering KeySuffixes without the constructor's arguments would
    // publish %D under "_%K".
    IndicatorValues Values() const override { return {{KeySuffixes[0], data_.Get(0)}, {KeySuffixes[1], data_.Get(1)}}; }

    bool operator==(const StochasticPoint& other) const { return data_ == other.data_; }
    std::string ToString() const {
        return detail::FormatPoint("StochasticPoint", data_.Timestamp(), {{"K", data_.Get(0)}, {"D", data_.Get(1)}});
    }

private:
    detail::PointStorage<2> data_;
};

}  // namespace tavlin
