/*
 * Times the roll-up of one-minute candles into hourly bars: a synthetic series is built once,
 * outside the timed loop, and each iteration aggregates that same series afresh.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/candles/CandleAggregation.h"

namespace tavlin {
namespace {

struct MinuteCandle final : ICandle {
    MinuteCandle(DateTime t, double o, double h, double l, double c, double v)
        : time(t), open(o), high(h), low(l), close(c), volume(v) {}
    DateTime time;
    double open, high, low, close, volume;
    DateTime OpenTime() const override { return time; }
    double Open() const override { return open; }
    double High() const override { return high; }
    double Low() const override { return low; }
    double Close() const override { return close; }
    double Volume() const override { return volume; }
};

struct Bar {
    DateTime start;
    double open, high, low, close, volume;
};

void AggregateMinutesToHours(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<MinuteCandle> candles;
    candles.reserve(count);
    const DateTime start = DateTime::Utc(2022, 1, 1);
    for (std::size_t i = 0; i < count; ++i) {
        // A slow wave between 90 and 110 that repeats about every 3,142 candles (2π × 500).
        const double price = 100 + 10 * std::sin(static_cast<double>(i) / 500.0);
        // High and low sit 1 away from the open, so the close at +0.5 stays inside them; candles
        // 0, 7, 14 and so on carry zero volume.
        candles.emplace_back(start.AddTicks(static_cast<std::int64_t>(i) * TimeSpan::TicksPerMinute), price, price + 1,
                             price - 1, price + 0.5, (i % 7 == 0) ? 0.0 : 3.0);
    }
    for (auto _ : state) {
        auto bars = CandleAggregation::Aggregate(
            candles, TavlinTimeframe::OneHour(),
            [](DateTime t, double o, double h, double l, double c, double v) { return Bar{t, o, h, l, c, v}; });
        benchmark::DoNotOptimize(bars.data());
    }
    // The rate counts minute candles read, not bars produced: 1,000,000 per iteration, though they
    // span only about 16,667 hours.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(AggregateMinutesToHours)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
