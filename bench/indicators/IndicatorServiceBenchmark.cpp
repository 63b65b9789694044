// Throughput of every indicator over 1,000,000 candles, and the cost of one call over the 5,000 candles
// of a typical backtest. The Kernel group runs the arithmetic alone over price arrays already in memory
// (arrays in, arrays out), the measure array-based indicator libraries are compared by.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/candles/ICandle.h"
#include "core/memory/LargeBlockHeap.h"
#include "core/time/TimeSpan.h"
#include "indicators/service/IndicatorKernels.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

// Laid out like the server candle: a final ICandle whose reads the compiler can inline.
class BenchCandle final : public ICandle {
public:
    // The values are stored as given, with no check that high and low enclose open and close;
    // Candles below keeps that rule when it builds the series.
    BenchCandle(DateTime time, double open, double high, double low, double close, double volume)
        : time_(time), open_(open), high_(high), low_(low), close_(close), volume_(volume) {}
    DateTime OpenTime() const override { return time_; }
    double Open() const override { return open_; }
    double High() const override { return high_; }
    double Low() const override { return low_; }
    double Close() const override { return close_; }
    double Volume() const override { return volume_; }

private:
    DateTime time_;
    double open_, high_, low_, close_, volume_;
};

// The series is built once, on the first call, from a fixed seed, so all benchmarks of a run read
// the same prices. Only a count of exactly 1,000,000 gets the whole series; every other count gets
// the first 5,000 candles, so a further size needs a series of its own here before it can be
// passed as an Arg.
const std::vector<BenchCandle>& Candles(std::size_t count) {
    static const std::vector<BenchCandle> candles = [] {
        std::mt19937_64 generator(42);
        std::uniform_real_distribution<double> step(-0.01, 0.01), wick(0, 0.005), volume(1, 1000);
        std::vector<BenchCandle> result;
        result.reserve(1'000'000);
        double close = 30000;
        const DateTime start = DateTime::Utc(2020, 1, 1);
        for (std::int64_t i = 0; i < 1'000'000; ++i) {
            // Each candle opens at the close before it and moves by at most 1 %, which gives a
            // gapless random walk: from 30000, a step of 0.01 closes at 30300.
            const double open = close;
            close = open * (1 + step(generator));
            // The wicks start from the outer ends of the body, so high is never below and low
            // never above open or close. With open 30000, close 30300 and both wicks near 0.005,
            // high is about 30451.5 and low about 29850.
            const double high = std::max(open, close) * (1 + wick(generator));
            const double low = std::min(open, close) * (1 - wick(generator));
            // Candle i opens i minutes after the start, so the times rise evenly without gaps or
            // duplicates.
            result.emplace_back(start.AddTicks(i * TimeSpan::TicksPerMinute), open, high, low, close,
                                volume(generator));
        }
        return result;
    }();
    // A copy of the first 5,000 candles, because the indicators are handed a whole vector and not
    // a range. It must stand after the full series, from which it is filled.
    static const std::vector<BenchCandle> small(candles.begin(), candles.begin() + 5000);
    return count == candles.size() ? candles : small;
}

// Minor page faults of this process so far: a call that keeps taking fresh memory from the system shows
// thousands per iteration.
std::int64_t PageFaults() {
    // The counter covers the whole process and only grows, so a single reading says nothing; Run
    // subtracts one taken before its loop.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times one indicator call per iteration on the series chosen by the benchmark's argument. The
// candles and one untimed call come first, so neither building the series nor first-use allocation
// falls into the measured time.
template <class TCompute>
void Run(benchmark::State& state, TCompute compute) {
    LargeBlockHeap::Install();
    const auto& candles = Candles(static_cast<std::size_t>(state.range(0)));
    // The first call sizes the per-thread arena and the heap; what a repeated call costs is measured.
    (void)compute(candles);
    // Read after the untimed call, so that the page faults of the first use stay out of the
    // average.
    const std::int64_t faults = PageFaults();
    for (auto _ : state) {
        // The points are created and destroyed within the iteration, so the time includes
        // allocating and releasing the result as well as computing it.
        auto points = compute(candles);
        // Letting the pointer escape and then clobbering memory makes the compiler treat the
        // points as read; otherwise it could drop work whose result nobody uses.
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    // kAvgIterations divides the difference by the iterations: 3,000 faults over 10 iterations are
    // shown as 300.
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(PageFaults() - faults), benchmark::Counter::kAvgIterations);
    // One item is one candle, so the rates of the two sizes can be compared directly.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(candles.size()));
}

using List = std::vector<BenchCandle>;

// The call is pasted behind "IndicatorService::" and must name its candles `c`, the lambda's
// parameter. Its commas sit inside parentheses, so the macro still sees one argument. The final
// semicolon comes from the place of use.
#define TAVLIN_INDICATOR_BENCHMARK(name, call)                            \
    void BM_##name(benchmark::State& state) {                             \
        Run(state, [](const List& c) { return IndicatorService::call; }); \
    }                                                                     \
    BENCHMARK(BM_##name)->Arg(1'000'000)->Arg(5'000)->Unit(benchmark::kMicrosecond)

// Where an indicator also has a Kernel benchmark below, both use the same parameters. Keep them
// equal, or the gap between the two times no longer shows what is spent outside the arithmetic.
TAVLIN_INDICATOR_BENCHMARK(Sma, Sma(c, 20));
TAVLIN_INDICATOR_BENCHMARK(Ema, Ema(c, 20));
TAVLIN_INDICATOR_BENCHMARK(Rsi, Rsi(c, 14));
TAVLIN_INDICATOR_BENCHMARK(Mfi, Mfi(c, 14));
TAVLIN_INDICATOR_BENCHMARK(Cmf, Cmf(c, 20));
TAVLIN_INDICATOR_BENCHMARK(Atr, Atr(c, 14));
TAVLIN_INDICATOR_BENCHMARK(Donchian, Donchian(c, 20));
TAVLIN_INDICATOR_BENCHMARK(Adx, Adx(c, 14));
TAVLIN_INDICATOR_BENCHMARK(Stochastic, Stochastic(c, 14, 3));
TAVLIN_INDICATOR_BENCHMARK(Supertrend, Supertrend(c, 10, 3.0));
TAVLIN_INDICATOR_BENCHMARK(Macd, Macd(c, 12, 26, 9));
TAVLIN_INDICATOR_BENCHMARK(BollingerBands, BollingerBands(c, 20, 2.0));
TAVLIN_INDICATOR_BENCHMARK(StochRsi, StochRsi(c, 14, 14, 3));
// This one and the two after it have no counterpart in the Kernel group.
TAVLIN_INDICATOR_BENCHMARK(RelativeVolume, RelativeVolume(c, 20));
TAVLIN_INDICATOR_BENCHMARK(MoneyFlowWave, MoneyFlowWave(c, 60, 150));
TAVLIN_INDICATOR_BENCHMARK(TavlinTide, TavlinTide(c, 9, 12, 3));

// The floor under a single call on a million candles, whatever the arithmetic: reading every field of
// every candle once (the candle-to-column conversion must, to check them as quotes), at the bench candle's
// 64 bytes and at the 136 bytes of the server's candle, and writing a million 32-byte points into memory
// that is already the process's own.
void BM_FloorReadCandles(benchmark::State& state) {
    constexpr std::size_t n = 1'000'000;
    const auto stride = static_cast<std::size_t>(state.range(0));
    // The stride is in bytes and must be a multiple of 8: 64 bytes are 8 doubles per candle, 136
    // bytes are 17. Filling the vector touches its memory before the timing starts.
    std::vector<double> candles(n * stride / sizeof(double), 1.0);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The product is formed before the division: candle 2 at a stride of 136 starts at 272
            // / 8 = double 34.
            const double* fields = candles.data() + i * stride / sizeof(double);
            sum += fields[1] + fields[2] + fields[3] + fields[4] + fields[5] + fields[6];
        }
        // Without a use of the sum the compiler could remove the whole loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
// The arguments are strides in bytes here, not candle counts as in the indicator benchmarks.
BENCHMARK(BM_FloorReadCandles)->Arg(64)->Arg(136)->Unit(benchmark::kMicrosecond);

void BM_FloorWritePoints(benchmark::State& state) {
    constexpr std::size_t n = 1'000'000;
    // Four 8-byte words make one 32-byte point. The vector zeroes them on construction, so the
    // pages are already mapped when the loop first writes.
    std::vector<std::uint64_t> points(n * 4);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            points[4 * i] = 1;
            points[4 * i + 1] = i;
            points[4 * i + 2] = i;
            points[4 * i + 3] = 1;
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_FloorWritePoints)->Unit(benchmark::kMicrosecond);

// One column per price field; the same index in all five belongs to the same candle.
struct Arrays {
    std::vector<double> open, high, low, close, volume;
};

// Built once from the same million candles the indicator benchmarks read, so both groups work on
// identical prices.
const Arrays& Columns() {
    static const Arrays arrays = [] {
        Arrays a;
        for (const BenchCandle& c : Candles(1'000'000)) {
            a.open.push_back(c.Open());
            a.high.push_back(c.High());
            a.low.push_back(c.Low());
            a.close.push_back(c.Close());
            a.volume.push_back(c.Volume());
        }
        return a;
    }();
    return arrays;
}

// Times a kernel that reports its results through a callback. The output arrays are allocated
// before the loop, so the harness itself allocates nothing in the timed part. A kernel is given
// the writer that takes as many values as it emits per index, and its indices must stay below n,
// as the writes are unchecked.
template <class TKernel>
void RunKernel(benchmark::State& state, TKernel kernel) {
    const Arrays& a = Columns();
    const std::size_t n = a.close.size();
    std::vector<double> out0(n), out1(n), out2(n);
    const auto one = [&](std::size_t i, double v) { out0[i] = v; };
    const auto two = [&](std::size_t i, double v, double w) {
        out0[i] = v;
        out1[i] = w;
    };
    const auto three = [&](std::size_t i, double v, double w, double x) {
        out0[i] = v;
        out1[i] = w;
        out2[i] = x;
    };
    for (auto _ : state) {
        kernel(a, n, one, two, three);
        benchmark::DoNotOptimize(out0.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// The lambda receives all three writers although a call names just one; the void casts silence the
// unused-parameter warnings. There is no Arg, since the columns always hold the full million
// candles.
#define TAVLIN_KERNEL_BENCHMARK(name, call)                                                      \
    void BM_Kernel##name(benchmark::State& state) {                                              \
        RunKernel(state, [](const Arrays& a, std::size_t n, auto& one, auto& two, auto& three) { \
            (void)one;                                                                           \
            (void)two;                                                                           \
            (void)three;                                                                         \
            kernels::call;                                                                       \
        });                                                                                      \
    }                                                                                            \
    BENCHMARK(BM_Kernel##name)->Unit(benchmark::kMicrosecond)

TAVLIN_KERNEL_BENCHMARK(Sma, Sma(a.close.data(), n, 20, one));
TAVLIN_KERNEL_BENCHMARK(Ema, Ema(a.close.data(), n, 20, one));
TAVLIN_KERNEL_BENCHMARK(Rsi, Rsi(a.close.data(), n, 14, one));
TAVLIN_KERNEL_BENCHMARK(Mfi, Mfi(a.high.data(), a.low.data(), a.close.data(), a.volume.data(), n, 14, one));
TAVLIN_KERNEL_BENCHMARK(Cmf, Cmf(a.high.data(), a.low.data(), a.close.data(), a.volume.data(), n, 20, one));
TAVLIN_KERNEL_BENCHMARK(Atr, Atr(a.high.data(), a.low.data(), a.close.data(), n, 14, one));
TAVLIN_KERNEL_BENCHMARK(Donchian, Donchian(a.high.data(), a.low.data(), n, 20, three));
TAVLIN_KERNEL_BENCHMARK(Adx, Adx(a.high.data(), a.low.data(), a.close.data(), n, 14, three));
TAVLIN_KERNEL_BENCHMARK(Stochastic, Stochastic(a.high.data(), a.low.data(), a.close.data(), n, 14, 3, two));
TAVLIN_KERNEL_BENCHMARK(Supertrend, Supertrend(a.high.data(), a.low.data(), a.close.data(), n, 10, 3.0, one));
TAVLIN_KERNEL_BENCHMARK(Macd, Macd(a.close.data(), n, 12, 26, 9, three));
TAVLIN_KERNEL_BENCHMARK(BollingerBands, BollingerBands(a.close.data(), n, 20, 2.0, three));
TAVLIN_KERNEL_BENCHMARK(StochRsi, StochRsi(a.close.data(), n, 14, 14, 3, two));

}  // namespace
}  // namespace tavlin
