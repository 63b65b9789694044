/*
 * Lays candles out as parallel arrays, one for the times and one per column, where index i is the
 * same candle in each. A view either owns its arrays, through Allocate, or only points into arrays
 * held elsewhere, as Over and the unsorted path of Borrow do. SortByTime rewrites the arrays in
 * place, so Borrow runs it only on a private copy.
 */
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
    // Columns are packed back to back in ascending bit order: High | Low (6) over 100 rows takes
    // 200 doubles, with columns_[1] at offset 0 and columns_[2] at offset 100.
    for (unsigned column = 0; column < 5; ++column) {
        if ((columns & (1u << column)) != 0) {
            columns_[column] = next;
            next += size;
        }
    }
}

void CandleColumns::SortByTime() {
    // order[i] is the old row that moves to place i: times 30, 10, 20 give 1, 2, 0. The rows are
    // read from copies because writing in place would overwrite some still to be read.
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

CandleColumns CandleColumns::Borrow(bool checkAsQuotes) const {
    if (checkAsQuotes && !finiteQuotes_) ThrowOverflow();
    CandleColumns view;
    view.size_ = size_;
    view.finiteQuotes_ = finiteQuotes_;
    view.ascending_ = ascending_;
    if (checkAsQuotes && !ascending_) {
        // The quote list comes in time order: a copy of its own, sorted.
        view.Allocate(size_, All);
        std::copy(times_, times_ + size_, view.times_);
        // There is no null test here, so the source must hold all five columns, as Shared's does.
        for (std::size_t column = 0; column < 5; ++column) {
            std::copy(columns_[column], columns_[column] + size_, view.columns_[column]);
        }
        view.SortByTime();
        return view;
    }
    view.times_ = times_;
    std::copy(std::begin(columns_), std::end(columns_), std::begin(view.columns_));
    return view;
}

CandleColumns CandleColumns::Over(std::vector<DateTime>& times, std::vector<double>* const (&columns)[5],
                                  bool finiteQuotes, bool ascending) {
    CandleColumns view;
    // The row count comes from times alone, so a shorter column would be read past its end.
    view.size_ = times.size();
    view.finiteQuotes_ = finiteQuotes;
    view.ascending_ = ascending;
    view.times_ = times.data();
    for (std::size_t column = 0; column < 5; ++column) {
        view.columns_[column] = columns[column]->data();
    }
    return view;
}

void CandleColumns::ThrowOverflow() { throw OverflowError("Value was either too large or too small for a Decimal."); }

}  // namespace tavlin
