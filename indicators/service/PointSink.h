#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "indicators/service/CandleColumns.h"
#include "indicators/service/RecycledVectors.h"
#include "indicators/service/Workspace.h"

namespace tavlin::detail {

// Collects a kernel's output, sink(i, values...) for every bar in order with NaN standing for "no
// value", into plain columns (writing arrays keeps the kernel's loop free of calls, so its running
// values stay in registers), and turns them into the result list at the end.
template <std::size_t N>
class PointSink {
public:
    explicit PointSink(std::size_t size) : size_(size), block_(N * size * sizeof(double)), columns_(block_.Doubles()) {}

    template <class... TValues>
    void operator()(std::size_t i, TValues... values) {
        static_assert(sizeof...(TValues) == N);
        std::size_t column = 0;
        ((columns_[column++ * size_ + i] = values), ...);
    }

    // One point per row, with the open times of the quote list.
    template <class TPoint>
    std::vector<TPoint> Points(const CandleColumns& quotes) const {
        return Build<TPoint>(quotes.Times(), std::make_index_sequence<N>());
    }

    // One series per column, a slot per row.
    std::vector<std::vector<std::optional<double>>> Series() const {
        std::vector<std::vector<std::optional<double>>> series(N);
        for (std::size_t column = 0; column < N; ++column) {
            const double* const values = columns_ + column * size_;
            series[column] = RecycledVectors<std::optional<double>>::Take(size_);
            for (std::size_t i = 0; i < size_; ++i) series[column].push_back(Slot(values[i]));
        }
        return series;
    }

private:
    static std::optional<double> Slot(double value) {
        return std::isnan(value) ? std::nullopt : std::optional<double>(value);
    }

    // Hands the points to the vector's range constructor: one allocation and a plain construction loop,
    // without the capacity bookkeeping of a push per point.
    template <class TPoint>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TPoint;

        Iterator(const DateTime* times, const double* const* columns, std::size_t index)
            : times_(times), columns_(columns), index_(index) {}

        TPoint operator*() const { return Make(std::make_index_sequence<N>()); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        difference_type operator-(const Iterator& other) const {
            return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        template <std::size_t... I>
        TPoint Make(std::index_sequence<I...>) const {
            return TPoint(times_[index_], Slot(columns_[I][index_])...);
        }

        const DateTime* times_;
        const double* const* columns_;
        std::size_t index_;
    };

    template <class TPoint, std::size_t... I>
    std::vector<TPoint> Build(const DateTime* times, std::index_sequence<I...>) const {
        const double* const columns[N] = {(columns_ + I * size_)...};
        return std::vector<TPoint>(Iterator<TPoint>(times, columns, 0), Iterator<TPoint>(times, columns, size_));
    }

    std::size_t size_;
    Workspace block_;
    double* columns_;
};

}  // namespace tavlin::detail
