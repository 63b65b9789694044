#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/candles/ICandle.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// Folds an ordered run of candles into a coarser timeframe.
struct CandleAggregation {
    // The running open, high, low, close and volume of one output bar.
    struct Bucket {
        double Open = 0;
        double High = 0;
        double Low = 0;
        double Close = 0;
        double Volume = 0;
        bool Started = false;

        template <CandleLike TCandle>
        void Add(const TCandle& candle) {
            if (!Started) {
                Started = true;
                Open = candle.Open();
                High = candle.High();
                Low = candle.Low();
            }
            High = MaxPropagatingNaN(High, candle.High());
            Low = MinPropagatingNaN(Low, candle.Low());
            Close = candle.Close();
            Volume += candle.Volume();
        }

    private:
        static double MaxPropagatingNaN(double a, double b) {
            return std::isnan(a) || std::isnan(b) ? std::nan("") : (a > b ? a : b);
        }
        static double MinPropagatingNaN(double a, double b) {
            return std::isnan(a) || std::isnan(b) ? std::nan("") : (a < b ? a : b);
        }
    };

    // One output candle per run of inputs sharing a bucket start (target.Floor of the open time).
    // Prices come from the bars that traded (volume not exactly 0) when the bucket has any, else from
    // every bar; the volume always sums every bar. The factory gets (start, open, high, low, close,
    // volume) and builds the output, which may be of another type than the input. No sorting, no gap
    // filling: an out-of-order candle opens a bucket of its own.
    template <CandleLike TIn, class TFactory>
    static auto Aggregate(std::span<const TIn> candles, const TavlinTimeframe& target, TFactory&& factory)
        -> std::vector<std::invoke_result_t<TFactory&, DateTime, double, double, double, double, double>> {
        using TOut = std::invoke_result_t<TFactory&, DateTime, double, double, double, double, double>;
        std::vector<TOut> result;
        if (candles.empty()) return result;

        // Resolve the bar length once: looking the code up per candle would dominate the loop.
        const bool calendar = target.IsCalendarBased();
        const std::int64_t step = calendar ? 0 : target.ToTimeSpan().Ticks();
        const auto bucketStart = [&](DateTime time) {
            return calendar ? target.Floor(time) : DateTime(time.Ticks() - time.Ticks() % step, time.Kind());
        };

        Bucket all;
        Bucket traded;
        DateTime currentStart = bucketStart(candles.front().OpenTime());
        const auto closeBucket = [&] {
            const Bucket& prices = traded.Started ? traded : all;
            result.push_back(factory(currentStart, prices.Open, prices.High, prices.Low, prices.Close, all.Volume));
        };
        for (const TIn& candle : candles) {
            const std::int64_t ticks = candle.OpenTime().Ticks();
            // Inside the current fixed-length bar the floor is known without dividing.
            const bool sameBar = !calendar && ticks >= currentStart.Ticks() && ticks - currentStart.Ticks() < step;
            if (!sameBar) {
                const DateTime start = bucketStart(candle.OpenTime());
                if (start != currentStart) {
                    closeBucket();
                    all = Bucket{};
                    traded = Bucket{};
                    currentStart = start;
                }
            }
            all.Add(candle);
            if (candle.Volume() != 0.0) traded.Add(candle);  // NaN volume counts as traded
        }
        closeBucket();
        return result;
    }

    template <CandleLike TIn, class TFactory>
    static auto Aggregate(const std::vector<TIn>& candles, const TavlinTimeframe& target, TFactory&& factory) {
        return Aggregate(std::span<const TIn>(candles), target, std::forward<TFactory>(factory));
    }
};

}  // namespace tavlin
