#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavlin {

// A series held as plain columns: a value per bar and a presence flag per bar (1 where the bar has its
// value, which may be NaN), or no flags at all when every bar has one. It takes 9 bytes a bar where
// optional slots take 16, and it is what the series kernels write, so it is handed on without a copy.
// The value of a bar without one is unspecified.
struct ColumnSeries {
    std::vector<double> Values;
    std::vector<std::uint8_t> Present;

    std::size_t Size() const { return Values.size(); }
    bool Has(std::size_t i) const { return Present.empty() || Present[i] != 0; }
    std::optional<double> At(std::size_t i) const { return Has(i) ? std::optional<double>(Values[i]) : std::nullopt; }
};

}  // namespace tavlin
