#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/time/DateTime.h"
#include "indicators/service/CandleRange.h"
#include "indicators/service/Workspace.h"

namespace tavlin {

class CandleColumns;

// A candle list that copies its own columns: a type-erased list does it with its concrete candle type, which
// spares a virtual call per candle and field.
template <class R>
concept CopiesOwnColumns = requires(const R& candles, bool check) {
    { candles.CopyColumns(check) } -> std::same_as<CandleColumns>;
};

// The candles of one indicator call copied once into contiguous arrays: the open times and the price
// and volume columns the indicator reads. The kernels run over these arrays, never over the candles.
class CandleColumns {
public:
    enum Column : unsigned { Open = 1u, High = 2u, Low = 4u, Close = 8u, Volume = 16u };
    static constexpr unsigned Prices = Open | High | Low | Close;
    static constexpr unsigned All = Prices | Volume;

    // One more than the largest 28-digit decimal (2^96 = 79,228,162,514,264,337,593,543,950,336): a quote of
    // this magnitude or more, or a non-finite one, cannot be converted.
    static constexpr double DecimalLimit = 0x1p96;
    // The longest list SharedInto writes into sized vectors rather than appends to (about 1 MB of
    // columns).
    static constexpr std::size_t kSizedFillLimit = 20'000;

    // The quote list of the standard indicators: every price and volume of every candle must be finite
    // and below DecimalLimit in magnitude (else OverflowError), and the rows are ordered by open time (stable for
    // equal times), whatever order the candles came in.
    template <unsigned Columns, CandleRange R>
    static CandleColumns Quotes(const R& candles) {
        if constexpr (CopiesOwnColumns<R>) {
            return candles.CopyColumns(true);
        } else {
            CandleColumns result;
            result.Fill<Columns, true>(candles);
            return result;
        }
    }

    // The candles as given: input order, values unchecked (NaN flows through the own indicators).
    template <unsigned Columns, CandleRange R>
    static CandleColumns AsGiven(const R& candles) {
        if constexpr (CopiesOwnColumns<R>) {
            return candles.CopyColumns(false);
        } else {
            CandleColumns result;
            result.Fill<Columns, false>(candles);
            return result;
        }
    }

    // Every column of the candles as given, copied once to serve every indicator of one backtest run or
    // chart: each call borrows them (Borrow, CandleList::WithColumns) instead of copying its own.
    template <CandleRange R>
    static CandleColumns Shared(const R& candles) {
        CandleColumns result;
        result.Fill<All, true, false>(candles);
        return result;
    }

    // Shared, written into vectors of the caller (times, then open, high, low, close and volume; each
    // emptied first) instead of arrays of its own, so that the caller can hand the columns on after the
    // run. The vectors must outlive what this returns and stay unchanged meanwhile.
    // visit(candle) sees each candle on the same pass, for what else the caller reads of them.
    template <CandleRange R, class TVisit>
    static CandleColumns SharedInto(const R& candles, std::vector<DateTime>& times,
                                    std::vector<double>* const (&columns)[5], TVisit&& visit) {
        CandleColumns result;
        result.size_ = static_cast<std::size_t>(std::ranges::size(candles));
        times.clear();
        times.reserve(result.size_);
        for (std::vector<double>* column : columns) {
            column->clear();
            column->reserve(result.size_);
        }
        if (result.size_ <= kSizedFillLimit) {
            // Sized first (zeros that stay in cache at this length), then written through plain
            // pointers: twice as fast as a push_back per value, which checks the room and stores the end
            // of six vectors at every candle.
            times.resize(result.size_);
            for (std::vector<double>* column : columns) column->resize(result.size_);
            DateTime* const time = times.data();
            double* const open = columns[0]->data();
            double* const high = columns[1]->data();
            double* const low = columns[2]->data();
            double* const close = columns[3]->data();
            double* const volume = columns[4]->data();
            result.Scan<true, false>(candles, [&](std::size_t i, const auto& candle, DateTime t, double o, double h,
                                                  double l, double c, double v) {
                visit(candle);
                time[i] = t;
                open[i] = o;
                high[i] = h;
                low[i] = l;
                close[i] = c;
                volume[i] = v;
            });
        } else {
            // Longer lists would stream the zeros out to memory and back: appending costs less then.
            std::vector<double>& open = *columns[0];
            std::vector<double>& high = *columns[1];
            std::vector<double>& low = *columns[2];
            std::vector<double>& close = *columns[3];
            std::vector<double>& volume = *columns[4];
            result.Scan<true, false>(candles, [&](std::size_t, const auto& candle, DateTime t, double o, double h,
                                                  double l, double c, double v) {
                visit(candle);
                times.push_back(t);
                open.push_back(o);
                high.push_back(h);
                low.push_back(l);
                close.push_back(c);
                volume.push_back(v);
            });
        }
        result.times_ = times.data();
        for (std::size_t column = 0; column < 5; ++column) result.columns_[column] = columns[column]->data();
        return result;
    }

    // Columns over the caller's vectors (times, then open, high, low, close and volume, all of one size),
    // serving as Shared's do: `finiteQuotes` and `ascending` say what Shared would have found of the rows
    // (every price and volume finite and below DecimalLimit; open times not descending). The vectors must
    // outlive what this returns and stay unchanged meanwhile.
    static CandleColumns Over(std::vector<DateTime>& times, std::vector<double>* const (&columns)[5], bool finiteQuotes,
                              bool ascending);
    // Whether a row's prices and volume pass as quotes (finite and below DecimalLimit in magnitude).
    static bool QuoteRow(double open, double high, double low, double close, double volume) {
        return std::max({Magnitude(open), Magnitude(high), Magnitude(low), Magnitude(close), Magnitude(volume)}) <
               Magnitude(DecimalLimit);
    }

    // Columns that borrow this one's arrays, for one indicator call: the quote list when checkAsQuotes
    // (the same checks and order as Quotes, so OverflowError or a sorted copy as there), else as given.
    // Only for columns made by Shared, which must outlive what this returns.
    CandleColumns Borrow(bool checkAsQuotes) const;

    CandleColumns(CandleColumns&&) noexcept = default;
    CandleColumns& operator=(CandleColumns&&) = delete;

    std::size_t Size() const { return size_; }
    const DateTime* Times() const { return times_; }
    // Columns not asked for are null.
    const double* OpenColumn() const { return columns_[0]; }
    const double* HighColumn() const { return columns_[1]; }
    const double* LowColumn() const { return columns_[2]; }
    const double* CloseColumn() const { return columns_[3]; }
    const double* VolumeColumn() const { return columns_[4]; }

private:
    CandleColumns() = default;

    void Allocate(std::size_t size, unsigned columns);
    void SortByTime();
    [[noreturn]] static void ThrowOverflow();

    static std::uint64_t Magnitude(double value) {
        return std::bit_cast<std::uint64_t>(value) & 0x7FFF'FFFF'FFFF'FFFFu;
    }

    // Check: whether the rows pass as quotes and come in time order is worked out on the way; Quotes
    // (Apply) then raises the overflow error or sorts, Shared keeps the answers for Borrow.
    template <unsigned Columns, bool Check, bool Apply = Check, class R>
    void Fill(const R& candles) {
        Allocate(static_cast<std::size_t>(std::ranges::size(candles)), Columns);
        DateTime* const times = times_;
        [[maybe_unused]] double* const open = columns_[0];
        [[maybe_unused]] double* const high = columns_[1];
        [[maybe_unused]] double* const low = columns_[2];
        [[maybe_unused]] double* const close = columns_[3];
        [[maybe_unused]] double* const volume = columns_[4];
        Scan<Check, Apply>(
            candles, [&](std::size_t i, const auto&, DateTime time, double o, double h, double l, double c, double v) {
                std::construct_at(times + i, time);
                if constexpr ((Columns & Open) != 0) open[i] = o;
                if constexpr ((Columns & High) != 0) high[i] = h;
                if constexpr ((Columns & Low) != 0) low[i] = l;
                if constexpr ((Columns & Close) != 0) close[i] = c;
                if constexpr ((Columns & Volume) != 0) volume[i] = v;
            });
    }

    // One pass over the candles, handing each row to write(index, candle, time, open, high, low, close,
    // volume).
    template <bool Check, bool Apply, class R, class TWrite>
    void Scan(const R& candles, TWrite&& write) {
        // The largest magnitude as raw bits: NaN and the infinities sort above every finite value, so one
        // integer maximum catches all three and anything beyond the decimal range, without a branch.
        std::uint64_t largest = 0;
        bool ascending = true;
        std::int64_t previous = std::numeric_limits<std::int64_t>::min();
        std::size_t i = 0;
        for (const auto& element : candles) {
            const auto& candle = detail::AsCandle(element);
            const DateTime time = candle.OpenTime();
            const double o = candle.Open();
            const double h = candle.High();
            const double l = candle.Low();
            const double c = candle.Close();
            const double v = candle.Volume();
            if constexpr (Check) {
                largest = std::max({largest, Magnitude(o), Magnitude(h), Magnitude(l), Magnitude(c), Magnitude(v)});
                ascending &= time.Ticks() >= previous;
                previous = time.Ticks();
            }
            write(i, candle, time, o, h, l, c, v);
            ++i;
        }
        finiteQuotes_ = largest < Magnitude(DecimalLimit);
        ascending_ = ascending;
        if constexpr (Apply) {
            if (!finiteQuotes_) ThrowOverflow();
            if (!ascending) SortByTime();
        }
    }

    std::size_t size_ = 0;
    bool finiteQuotes_ = true;
    bool ascending_ = true;
    // Declared in the order of allocation, so that they are released in reverse.
    std::optional<detail::Workspace> timeBuffer_;
    std::optional<detail::Workspace> buffer_;
    DateTime* times_ = nullptr;
    double* columns_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

}  // namespace tavlin
