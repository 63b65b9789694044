#include <benchmark/benchmark.h>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "core/json/Json.h"

namespace tavlin {
namespace {

// A chart's worth of candles as the server sends them: about 250 bytes each.
const std::vector<CandleDto>& Candles() {
    static const std::vector<CandleDto> candles = [] {
        std::mt19937 random(42);
        std::normal_distribution<double> move(0, 0.008);
        std::vector<CandleDto> list;
        const DateTime start = DateTime::Utc(2024, 1, 1);
        double close = 64000.5;
        for (std::int64_t i = 0; i < 5000; ++i) {
            const double open = close;
            close = open * (1 + move(random));
            const DateTime time = start.AddTicks(i * TimeSpan::TicksPerHour);
            list.emplace_back(time, TavlinTimeframe::OneHour(), open, std::max(open, close) * 1.001,
                              std::min(open, close) * 0.999, close, 1234.5678 + static_cast<double>(i), true,
                              time.AddTicks(TimeSpan::TicksPerHour - TimeSpan::TicksPerSecond));
        }
        return list;
    }();
    return candles;
}

void WriteCandles(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ApiJsonContext::Write(Candles());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(WriteCandles)->Unit(benchmark::kMillisecond);

void ReadCandles(benchmark::State& state) {
    const std::string text = ApiJsonContext::Write(Candles());
    for (auto _ : state) {
        const auto candles = ApiJsonContext::Read<std::vector<CandleDto>>(text);
        benchmark::DoNotOptimize(candles.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(ReadCandles)->Unit(benchmark::kMillisecond);

// A page of stored candles as the server sends it: 5,000 rows of seven numbers.
void ReadStoredCandlesPage(benchmark::State& state) {
    auto rows = std::make_shared<std::vector<std::vector<double>>>();
    for (const CandleDto& candle : Candles()) {
        rows->push_back({static_cast<double>(candle.OpenTime().Ticks() / TimeSpan::TicksPerMillisecond), 60,
                         candle.Open(), candle.High(), candle.Low(), candle.Close(), candle.Volume()});
    }
    const std::string text = ApiJsonContext::Write(StoredCandlesPageDto(7, std::move(rows), 1714528800000));
    for (auto _ : state) {
        const auto page = ApiJsonContext::Read<StoredCandlesPageDto>(text);
        benchmark::DoNotOptimize(page.Rows().get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(ReadStoredCandlesPage)->Unit(benchmark::kMillisecond);

// The parse alone, depth limit included, without mapping the document to records.
void ParseCandles(benchmark::State& state) {
    const std::string text = ApiJsonContext::Write(Candles());
    for (auto _ : state) {
        const json::Json document = json::Parse(text);
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseCandles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
