#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/DateTime.h"
#include "indicators/service/IIndicatorPoint.h"
#include "indicators/service/PointText.h"

namespace tavlin {

// The point of a single-output indicator; its one pair has the empty suffix, so the key is the label.
class IndicatorPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 1> KeySuffixes{""};

    IndicatorPoint(DateTime timestamp, std::optional<double> value) : timestamp_(timestamp), value_(value) {}

    DateTime Timestamp() const { return timestamp_; }
    std::optional<double> Value() const { return value_; }

    IndicatorValues Values() const override { return {{KeySuffixes[0], value_}}; }

    bool operator==(const IndicatorPoint& other) const {
        return timestamp_ == other.timestamp_ && SameIndicatorValue(value_, other.value_);
    }
    std::string ToString() const { return detail::FormatPoint("IndicatorPoint", timestamp_, {{"Value", value_}}); }

private:
    DateTime timestamp_;
    std::optional<double> value_;
};

}  // namespace tavlin
