#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <ranges>
#include <span>
#include <type_traits>
#include <vector>

#include "core/candles/ICandle.h"
#include "indicators/service/CandleColumns.h"

namespace tavlin {

// A non-owning view of a contiguous candle list of any candle type (candles derived from ICandle, or
// pointers to them), so that one virtual Compute serves every caller's candle type without copying
// the list. The indicator service reads it as a candle range and copies the columns it needs once.
class CandleList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ICandle;
        using difference_type = std::ptrdiff_t;
        using reference = const ICandle&;
        using pointer = const ICandle*;

        Iterator() = default;
        reference operator*() const { return list_->At(index_); }
        pointer operator->() const { return &list_->At(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator previous = *this;
            ++index_;
            return previous;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class CandleList;
        Iterator(const CandleList* list, std::size_t index) : list_(list), index_(index) {}

        const CandleList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    CandleList() = default;

    template <class T>
    requires std::derived_from<T, ICandle> CandleList(
        std::span<const T> candles)  // NOLINT(google-explicit-constructor): a view, as std::span
        : data_(candles.data()), size_(candles.size()), at_(&CandleAt<T>), columns_(&ColumnsOf<T>) {}

    template <class T>
    requires std::derived_from<T, ICandle> CandleList(
        const std::vector<T>& candles)  // NOLINT(google-explicit-constructor)
        : CandleList(std::span<const T>(candles)) {}

    // Lists of pointers (raw or smart) to candles.
    template <class P>
    requires(!std::derived_from<P, ICandle>) && requires(const P& p) {
        { *p } -> std::convertible_to<const ICandle&>;
    }
    CandleList(std::span<const P> candles)  // NOLINT(google-explicit-constructor)
        : data_(candles.data()), size_(candles.size()), at_(&PointedAt<P>), columns_(&ColumnsOf<P>) {}

    template <class P>
    requires(!std::derived_from<P, ICandle>) && requires(const P& p) {
        { *p } -> std::convertible_to<const ICandle&>;
    }
    CandleList(const std::vector<P>& candles)  // NOLINT(google-explicit-constructor)
        : CandleList(std::span<const P>(candles)) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const ICandle& operator[](std::size_t index) const { return At(index); }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size_); }

    // The same view, whose indicator calls borrow the given columns of these very candles (made once by
    // CandleColumns::Shared) instead of copying their own: a backtest run or a chart computes several
    // indicators over one list. The columns must outlive the calls.
    CandleList WithColumns(const CandleColumns* shared) const {
        CandleList list = *this;
        list.shared_ = shared;
        return list;
    }

    // Every column of the candles, read through the concrete candle type (checked as quotes, or as given).
    CandleColumns CopyColumns(bool checkAsQuotes) const {
        if (shared_ != nullptr) return shared_->Borrow(checkAsQuotes);
        return columns_(data_, size_, checkAsQuotes);
    }

private:
    const ICandle& At(std::size_t index) const { return at_(data_, index); }

    template <class T>
    static const ICandle& CandleAt(const void* data, std::size_t index) {
        return static_cast<const T*>(data)[index];
    }
    template <class P>
    static const ICandle& PointedAt(const void* data, std::size_t index) {
        return *static_cast<const P*>(data)[index];
    }

    template <class E>
    static CandleColumns ColumnsOf(const void* data, std::size_t size, bool checkAsQuotes) {
        const std::span<const E> candles(static_cast<const E*>(data), size);
        return checkAsQuotes ? CandleColumns::Quotes<CandleColumns::All>(candles)
                             : CandleColumns::AsGiven<CandleColumns::All>(candles);
    }

    const void* data_ = nullptr;
    std::size_t size_ = 0;
    const ICandle& (*at_)(const void*, std::size_t) = nullptr;
    CandleColumns (*columns_)(const void*, std::size_t, bool) = &ColumnsOf<ICandle>;
    const CandleColumns* shared_ = nullptr;
};

static_assert(std::ranges::forward_range<const CandleList>);
static_assert(std::ranges::sized_range<const CandleList>);

}  // namespace tavlin
