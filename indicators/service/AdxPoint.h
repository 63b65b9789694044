/*
 * Holds one bar's three readings in fixed slots, 0 for ADX, 1 for +DI and 2 for -DI, which the
 * constructor fills and the getters, Values and ToString read by number. Reordering them in one
 * place alone would put a reading under the wrong name or key without a compile error.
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

// Average directional index with the two directional indicators.
class AdxPoint final : public IIndicatorPoint {
public:
    static constexpr std::array<std::string_view, 3> KeySuffixes{"_ADX", "_+DI", "_-DI"};

    AdxPoint(DateTime timestamp, std::optional<double> adx, std::optional<double> pdi, std::optional<double> mdi)
        : data_(timestamp, adx, pdi, mdi) {}

    DateTime Timestamp() const { return data_.Timestamp(); }
    // Can be empty while the other two are set: with period 14 the Adx kernel gives both DIs from
    // bar 14, but this average only from bar 27.
    std::optional<double> Adx() const { return data_.Get(0); }
    std::optional<double> Pdi() const { return data_.Get(1); }
    std::optional<double> Mdi() const { return data_.Get(2); }

    IndicatorValues Values() const override {
        return {{KeySuffixes[0], data_.Get(0)}, {KeySuffixes[1], data_.Get(1)}, {KeySuffixes[2], data_.Get(2)}};
    }

    bool operator==(const AdxPoint& other) const { return data_ == other.data_; }
    std::string ToString() const {
        return detail::FormatPoint("AdxPoint", data_.Timestamp(),
                                   {{"Adx", data_.Get(0)}, {"Pdi", data_.Get(1)}, {"Mdi", data_.Get(2)}});
    }

private:
    detail::PointStorage<3> data_;
};

}  // namespace tavlin
