#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/time/DateTime.h"

namespace tavlin::detail {

// Output columns of one kernel call, one allocation for all of them.
class OutputColumns {
public:
    OutputColumns(std::size_t n, std::size_t columns)
        : n_(n), data_(std::make_unique_for_overwrite<double[]>(n * columns)) {}
    double* operator[](std::size_t column) { return data_.get() + column * n_; }

private:
    std::size_t n_;
    std::unique_ptr<double[]> data_;
};

// Kernel slots hold NaN where there is no value.
inline std::optional<double> SlotValue(double slot) {
    return std::isnan(slot) ? std::nullopt : std::optional<double>(slot);
}

// One point per open time, its members read from the kernel's output columns.
template <class TPoint, class... TColumns>
std::vector<TPoint> AssemblePoints(const DateTime* times, std::size_t n, const TColumns*... columns) {
    std::vector<TPoint> points;
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) points.emplace_back(times[i], SlotValue(columns[i])...);
    return points;
}

}  // namespace tavlin::detail
