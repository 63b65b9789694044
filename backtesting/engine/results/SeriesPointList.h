#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "backtesting/engine/results/IndicatorSeriesPoint.h"
#include "core/time/DateTime.h"

namespace tavlin {

// A read-only list of IndicatorSeriesPoint: a computed series paired with the open times of its own
// candles, point n being (time n, value n) up to the shorter of the two. The engine hands over the
// series it evaluated and one time list per candle list, so a result costs no copy per point.
class SeriesPointList {
public:
    using Values = std::vector<std::optional<double>>;

    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = IndicatorSeriesPoint;
        using difference_type = std::ptrdiff_t;
        using reference = IndicatorSeriesPoint;
        using pointer = void;

        Iterator() = default;
        IndicatorSeriesPoint operator*() const { return (*list_)[index_]; }
        IndicatorSeriesPoint operator[](difference_type n) const {
            return (*list_)[static_cast<std::size_t>(static_cast<difference_type>(index_) + n)];
        }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator previous = *this;
            ++index_;
            return previous;
        }
        Iterator& operator--() {
            --index_;
            return *this;
        }
        Iterator operator--(int) {
            Iterator previous = *this;
            --index_;
            return previous;
        }
        Iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
        auto operator<=>(const Iterator& other) const { return index_ <=> other.index_; }

    private:
        friend class SeriesPointList;
        Iterator(const SeriesPointList* list, std::size_t index) : list_(list), index_(index) {}

        const SeriesPointList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    SeriesPointList() = default;
    SeriesPointList(std::shared_ptr<const std::vector<DateTime>> times, std::shared_ptr<const Values> values);
    // Over a column of plain values with a presence flag per value (1: present), or with every value
    // present when there are no flags (the price series of a run).
    SeriesPointList(std::shared_ptr<const std::vector<DateTime>> times,
                    std::shared_ptr<const std::vector<double>> column,
                    std::shared_ptr<const std::vector<std::uint8_t>> present = nullptr);
    explicit SeriesPointList(const std::vector<IndicatorSeriesPoint>& points);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    IndicatorSeriesPoint operator[](std::size_t n) const {
        if (column_) {
            if (present_ && (*present_)[n] == 0) return {(*times_)[n], std::nullopt};
            return {(*times_)[n], (*column_)[n]};
        }
        return {(*times_)[n], (*values_)[n]};
    }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size_); }

    // The times of the points; the list may be longer than size().
    const std::vector<DateTime>& Times() const;

    bool operator==(const SeriesPointList& other) const;

private:
    std::shared_ptr<const std::vector<DateTime>> times_;
    std::shared_ptr<const Values> values_;
    std::shared_ptr<const std::vector<double>> column_;         // set instead of values_
    std::shared_ptr<const std::vector<std::uint8_t>> present_;  // with column_; null or empty: all present
    std::size_t size_ = 0;
};

}  // namespace tavlin
