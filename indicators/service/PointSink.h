#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

#include "indicators/service/CandleColumns.h"
#include "indicators/service/CandleRange.h"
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

    // One point per row: the open time from the quote list when it reordered the candles, else from
    // the candles themselves.
    template <class TPoint, class R>
    std::vector<TPoint> Points(const R& candles, const CandleColumns& quotes) const {
        return Build<TPoint>(candles, quotes.Times(), std::make_index_sequence<N>());
    }

private:
    static std::optional<double> Slot(double value) {
        return std::isnan(value) ? std::nullopt : std::optional<double>(value);
    }

    // Hands the points to the vector's range constructor: one allocation and a plain construction loop,
    // without the capacity bookkeeping of a push per point.
    template <class TPoint, class TTimes>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TPoint;

        Iterator(TTimes times, const double* const* columns, std::size_t size, std::size_t index)
            : times_(times), columns_(columns), size_(size), index_(index) {}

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

        TTimes times_;
        const double* const* columns_;
        std::size_t size_;
        std::size_t index_;
    };

    template <class TPoint, class TTimes, std::size_t... I>
    std::vector<TPoint> FromTimes(TTimes times, std::index_sequence<I...>) const {
        const double* const columns[N] = {(columns_ + I * size_)...};
        return std::vector<TPoint>(Iterator<TPoint, TTimes>(times, columns, size_, 0),
                                   Iterator<TPoint, TTimes>(times, columns, size_, size_));
    }

    template <class TPoint, class R, std::size_t... I>
    std::vector<TPoint> Build(const R& candles, const DateTime* times, std::index_sequence<I...> indices) const {
        if (times != nullptr) return FromTimes<TPoint>(times, indices);
        if constexpr (std::ranges::random_access_range<const R>) {
            return FromTimes<TPoint>(CandleTimes<R>{std::ranges::begin(candles)}, indices);
        } else {
            std::vector<TPoint> points;
            points.reserve(size_);
            const double* const columns[N] = {(columns_ + I * size_)...};
            std::size_t i = 0;
            for (const auto& element : candles) {
                points.emplace_back(AsCandle(element).OpenTime(), Slot(columns[I][i])...);
                ++i;
            }
            return points;
        }
    }

    // Open times read from the candles by position.
    template <class R>
    struct CandleTimes {
        std::ranges::iterator_t<const R> first;
        DateTime operator[](std::size_t index) const {
            return AsCandle(first[static_cast<std::ranges::range_difference_t<const R>>(index)]).OpenTime();
        }
    };

    std::size_t size_;
    Workspace block_;
    double* columns_;
};

}  // namespace tavlin::detail
