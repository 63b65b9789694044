#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/time/DateTime.h"
#include "indicators/service/CandleRange.h"

namespace tavlin {

// The candles of one indicator call copied once into contiguous arrays: the open times and the price
// and volume columns the indicator reads. The kernels run over these arrays, never over the candles.
class CandleColumns {
public:
    enum Column : unsigned { Open = 1u, High = 2u, Low = 4u, Close = 8u, Volume = 16u };
    static constexpr unsigned Prices = Open | High | Low | Close;
    static constexpr unsigned All = Prices | Volume;

    // Magnitude of the largest 28-digit decimal; a quote beyond it, or a non-finite one, cannot be
    // converted.
    static constexpr double DecimalMax = 79228162514264337593543950335.0;

    // The quote list of the standard indicators: every price and volume of every candle must be finite
    // and within DecimalMax (else OverflowError), and the rows are ordered by open time (stable for
    // equal times), whatever order the candles came in.
    template <unsigned Columns, CandleRange R>
    static CandleColumns Quotes(const R& candles) {
        CandleColumns result;
        result.Fill<Columns, true>(candles);
        return result;
    }

    // The candles as given: input order, values unchecked (NaN flows through the own indicators).
    template <unsigned Columns, CandleRange R>
    static CandleColumns AsGiven(const R& candles) {
        CandleColumns result;
        result.Fill<Columns, false>(candles);
        return result;
    }

    CandleColumns(CandleColumns&&) noexcept = default;
    CandleColumns& operator=(CandleColumns&&) noexcept = default;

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

    static bool Convertible(double value) { return std::fabs(value) <= DecimalMax; }

    template <unsigned Columns, bool Check, class R>
    void Fill(const R& candles) {
        Allocate(static_cast<std::size_t>(std::ranges::size(candles)), Columns);
        DateTime* times = times_;
        [[maybe_unused]] double* const open = columns_[0];
        [[maybe_unused]] double* const high = columns_[1];
        [[maybe_unused]] double* const low = columns_[2];
        [[maybe_unused]] double* const close = columns_[3];
        [[maybe_unused]] double* const volume = columns_[4];
        bool unconvertible = false;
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
                // Bitwise so that the check adds no branch to the copy.
                unconvertible |=
                    !Convertible(o) | !Convertible(h) | !Convertible(l) | !Convertible(c) | !Convertible(v);
                ascending &= time.Ticks() >= previous;
                previous = time.Ticks();
            }
            std::construct_at(times + i, time);
            if constexpr ((Columns & Open) != 0) open[i] = o;
            if constexpr ((Columns & High) != 0) high[i] = h;
            if constexpr ((Columns & Low) != 0) low[i] = l;
            if constexpr ((Columns & Close) != 0) close[i] = c;
            if constexpr ((Columns & Volume) != 0) volume[i] = v;
            ++i;
        }
        if (unconvertible) ThrowOverflow();
        if (!ascending) SortByTime();
    }

    struct FreeBuffer {
        void operator()(std::byte* buffer) const;
    };

    std::size_t size_ = 0;
    std::unique_ptr<std::byte, FreeBuffer> buffer_;
    DateTime* times_ = nullptr;
    double* columns_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

}  // namespace tavlin
