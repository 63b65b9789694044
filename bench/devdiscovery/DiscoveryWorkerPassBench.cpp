// One background pass of the development discovery service's worker over a scan set of 200 markets of
// one synthetic market on one timeframe (Quick, 1,000 hourly candles each, fetched from a loopback API),
// with all cores (goal: under 5 s). The reference is the same 200 Quick searches back to back over the
// candles already in memory, also with all cores: what the pass adds is fetching, reading and storing.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so that both share the
// machine's phases.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "devdiscovery/runs/DiscoveryRunService.h"
#include "devdiscovery/search/DiscoverySearch.h"
#include "devdiscovery/worker/DiscoveryWorkerService.h"
#include "tests/devdiscovery/search/DiscoveryCandles.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace {

using namespace tavlin;

constexpr int Markets = 200;
constexpr int CandleCount = 1000;

const std::vector<CandleDto>& Candles() {
    static const auto candles = devdiscovery::testing::WaveCandles(CandleCount);
    return candles;
}

std::vector<DiscoveryScanTarget> ScanSet() {
    std::vector<DiscoveryScanTarget> targets;
    for (int i = 0; i < Markets; ++i) {
        DiscoveryScanTarget target;
        target.TickerId = i + 1;
        target.Symbol = "SYN" + std::to_string(i) + "USDT";
        targets.push_back(target);
    }
    return targets;
}

void BM_ReferenceQuickSearchesBackToBack(benchmark::State& state) {
    DiscoveryRunRequest request;
    request.Timeframe = "1h";
    request.Thoroughness = DiscoveryThoroughness::Quick;
    const std::atomic<bool> canceled{false};
    for (auto _ : state) {
        std::size_t found = 0;
        for (int i = 0; i < Markets; ++i) {
            request.Symbol = "SYN" + std::to_string(i) + "USDT";
            found += devdiscovery::DiscoverySearch::Run(Candles(), request, 0, canceled, {}).Results.size();
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_WorkerPass200Markets(benchmark::State& state) {
    tavlin::testing::EnsureCoreApplication();
    tavlin::testing::TestServer api;
    api.Route("GET", "/api/candles/historical")
        .Respond(tavlin::testing::ScriptedResponse::Json(QByteArray::fromStdString(ApiJsonContext::Write(Candles()))));
    int scanned = 0;
    for (auto _ : state) {
        tavlin::testing::TestServer http;
        devdiscovery::DiscoveryRunService::Settings runs;
        runs.ApiBase = api.BaseUrl();
        runs.CandleLimit = CandleCount;
        devdiscovery::DiscoveryRunService service(http, runs);
        devdiscovery::DiscoveryWorkerService::Settings settings;
        settings.Timeframes = {"1h"};
        settings.Background = false;
        devdiscovery::DiscoveryWorkerService worker(http, service, settings);
        worker.SetScanSet(ScanSet());
        worker.SetEnabled(true);
        // The pass on a thread of its own; this thread answers for the candles.
        std::future<int> pass = std::async(std::launch::async, [&worker] { return worker.RunPass(); });
        while (pass.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QEventLoop().processEvents(QEventLoop::AllEvents, 5);
        }
        scanned = pass.get();
    }
    state.counters["scanned"] = scanned;
}

BENCHMARK(BM_ReferenceQuickSearchesBackToBack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WorkerPass200Markets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
