#include "indicators/service/CandleColumns.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <numeric>
#include <vector>

#include "core/errors/Errors.h"

namespace tavlin {

void CandleColumns::Allocate(std::size_t size, unsigned columns) {
    size_ = size;
    if (size == 0) return;
    times_ = reinterpret_cast<DateTime*>(timeBuffer_.emplace(size * sizeof(DateTime)).Data());
    const std::size_t columnCount = static_cast<std::size_t>(std::popcount(columns));
    double* next = buffer_.emplace(size * columnCount * sizeof(double)).Doubles();
    for (unsigned column = 0; column < 5; ++column) {
        if ((columns & (1u << column)) != 0) {
            columns_[column] = next;
            next += size;
        }
    }
}

void CandleColumns::SortByTime() {
    std::vector<std::size_t> order(size_);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return times_[a].Ticks() < times_[b].Ticks(); });
    std::vector<DateTime> times(times_, times_ + size_);
    for (std::size_t i = 0; i < size_; ++i) times_[i] = times[order[i]];
    std::vector<double> values(size_);
    for (double* column : columns_) {
        if (column == nullptr) continue;
        std::copy(column, column + size_, values.begin());
        for (std::size_t i = 0; i < size_; ++i) column[i] = values[order[i]];
    }
}

void CandleColumns::ThrowOverflow() { throw OverflowError("Value was either too large or too small for a Decimal."); }

}  // namespace tavlin
