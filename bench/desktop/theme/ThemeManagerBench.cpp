#include <benchmark/benchmark.h>

#include "desktop/theme/ThemeManager.h"

namespace tavlin {
namespace {

// Every chart paint looks its colours up by key, so the lookup must stay a plain hash probe.
void BM_GetColor(benchmark::State& state) {
    ThemeManager::ApplyTheme("Dark", "#0077EE");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ThemeManager::GetColor("ChartBg"));
        benchmark::DoNotOptimize(ThemeManager::GetColor("TextPrimary"));
    }
}
BENCHMARK(BM_GetColor);

void BM_ApplyTheme(benchmark::State& state) {
    bool light = false;
    for (auto _ : state) {
        ThemeManager::ApplyTheme(light ? "Light" : "Dark", "#6D4AFF");
        light = !light;
    }
}
BENCHMARK(BM_ApplyTheme);

}  // namespace
}  // namespace tavlin
