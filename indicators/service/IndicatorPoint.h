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

// The point of a single-output indicator; its one pair has the empty suffix, so the key is the label.
class IndicatorPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 1> KeySuffixes{""};

    IndicatorPoint(DateTime timestamp, std::optional<double> value) : data_(timestamp, value) {}

    DateTime Timestamp() const { return data_.Timestamp(); }
    std::optional<double> Value() const { return data_.Get(0); }

    IndicatorValues Values() const override { return {{KeySuffixes[0], data_.Get(0)}}; }

    bool operator==(const IndicatorPoint& other) const { return data_ == other.data_; }
    std::string ToString() const {
        return detail::FormatPoint("IndicatorPoint", data_.Timestamp(), {{"Value", data_.Get(0)}});
    }

private:
    detail::PointStorage<1> data_;
};

}  // namespace tavlin
