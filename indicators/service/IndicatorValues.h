#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace tavlin {

// One component of an indicator point: the suffix that follows the indicator's label in the key of
// the component's series, and the component's value at that point (none during warm-up).
struct IndicatorValue {
    std::string_view KeySuffix;
    std::optional<double> Value;
};

// The (key suffix, value) pairs of one point in component order. The capacity is fixed (the Tide has
// the most components) so that reading a point's components never touches the heap.
class IndicatorValues {
public:
    static constexpr std::size_t MaxComponents = 11;

    IndicatorValues() = default;
    IndicatorValues(std::initializer_list<IndicatorValue> values) {
        for (const IndicatorValue& value : values) items_[size_++] = value;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const IndicatorValue& operator[](std::size_t index) const { return items_[index]; }
    const IndicatorValue* begin() const { return items_.data(); }
    const IndicatorValue* end() const { return items_.data() + size_; }

private:
    std::array<IndicatorValue, MaxComponents> items_{};
    std::size_t size_ = 0;
};

}  // namespace tavlin
