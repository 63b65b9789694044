#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/records/ValueEquality.h"
#include "core/time/DateTime.h"

namespace tavlin::detail {

// The members of a point record packed tight: the open time as ticks and kind, N values and one
// presence bit per value. A single-value point takes 32 bytes with its vtable pointer instead of 40, so
// a million of them stay in one reusable heap block rather than a fresh memory mapping.
template <std::size_t N>
class PointStorage {
    static_assert(N <= 16);

public:
    template <class... TValues>
    explicit PointStorage(DateTime timestamp, TValues... values)
        : ticks_(timestamp.Ticks()), kind_(static_cast<std::uint8_t>(timestamp.Kind())) {
        static_assert(sizeof...(TValues) == N);
        std::size_t index = 0;
        (Set(index++, values), ...);
    }

    DateTime Timestamp() const { return DateTime(ticks_, static_cast<DateTimeKind>(kind_)); }
    std::optional<double> Get(std::size_t index) const {
        return (present_ >> index & 1u) != 0 ? std::optional<double>(values_[index]) : std::nullopt;
    }

    // Time stamps by instant; two missing values are equal, and so are two NaNs.
    bool operator==(const PointStorage& other) const {
        if (ticks_ != other.ticks_ || present_ != other.present_) return false;
        for (std::size_t i = 0; i < N; ++i) {
            if ((present_ >> i & 1u) == 0) continue;
            if (!SameValue(values_[i], other.values_[i])) return false;
        }
        return true;
    }

private:
    void Set(std::size_t index, const std::optional<double>& value) {
        values_[index] = value.value_or(0.0);
        present_ = static_cast<std::uint16_t>(present_ | (value.has_value() ? 1u << index : 0u));
    }

    std::int64_t ticks_;
    std::array<double, N> values_;
    std::uint16_t present_ = 0;
    std::uint8_t kind_;
};

}  // namespace tavlin::detail
