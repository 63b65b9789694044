// The discovery views in a shown window: the centre's table of 500 results in 10 timeframe groups,
// redrawn with every group expanded and with every group collapsed (goals: under 100 ms and 20 ms), and
// the DISCOVERY list rebuilt with 1,000 cards from a loopback service (goal: under 150 ms). The
// reference builds and deletes 1,000 plain labels in a panel, so that the machine's swings show in it
// too. Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the
// reference shares every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include "bench/desktop/app/BenchRoot.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTimeframes.h"
#include "desktop/app/AppServices.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"
#include "tests/support/testserver/TestServer.h"

namespace tavlin {
namespace {

// One signed-in set of services serves the whole run, built on the first call. The folder and the
// settings are statics declared ahead of it, because both must exist before SignedInServices
// receives them and must outlast this call.
AppServices& Services() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage settings;
    static AppServices& services = bench::SignedInServices(bench::NewServer(), folder, settings);
    return services;
}

// processEvents() leaves deleteLater() requests pending when no event loop is running, so they are
// sent by hand, with nullptr meaning every receiver. Without the second call, widgets dropped that
// way would pile up from one iteration to the next.
void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every field is computed from the row index, so equal arguments give equal rows in every run. n
// must be at least timeframes, or the rank's divisor becomes zero, and timeframes must not exceed
// the length of DiscoveryScanTimeframes.
std::vector<DiscoveryResultDto> Results(int n, int timeframes) {
    std::vector<DiscoveryResultDto> list;
    for (int i = 0; i < n; ++i) {
        DiscoveryResultDto r;
        // With 500 rows and 10 timeframes the rank runs from 1 to 50 and starts again: row 49 gets
        // 50, row 50 gets 1.
        r.Rank = i % (n / timeframes) + 1;
        r.Symbol = i % 3 == 0 ? "ETHUSDT" : "BTCUSDT";
        // Consecutive rows go to different timeframes, so 500 rows over 10 give each group 50.
        r.Timeframe = DiscoveryTimeframes::DiscoveryScanTimeframes[static_cast<std::size_t>(i % timeframes)];
        r.SummaryText = "RSI(14) < 30 & Close crosses above SMA(20) · SL " + std::to_string(2 + i % 7) + "% · TP 9%";
        r.InSampleScore = 40 + i % 50;
        r.OutOfSampleScore = 20 + (i * 7) % 70;
        r.Verdict = static_cast<WalkForwardVerdict>(i % 3);
        // The remainder is at most 3, so the passed folds never exceed the total set below.
        r.FoldsPassed = i % 4;
        r.FoldsTotal = 3;
        r.LockboxTrades = i % 6;
        r.LockboxAlpha = (i % 5 - 2) * 0.01;
        // Runs from -0.065 to 0.065, so the rows mix losses, zero and gains.
        r.TotalReturn = (i % 11 - 5) * 0.013;
        r.BuyHoldReturn = 0.01;
        r.SharpeRatio = (i % 9) * 0.2;
        r.MaxDrawdown = -0.01 * (i % 30);
        r.TotalTrades = 5 + i % 40;
        r.RobustnessVerdict = static_cast<RobustnessVerdict>(i % 4);
        r.RobustnessSamples = i % 6;
        r.EvaluationsRun = 945;
        r.ElapsedSeconds = 75;
        r.FoundAtUtc = DateTime::Utc(2026, 12, 1);
        list.push_back(std::move(r));
    }
    return list;
}

// Listening on port 0 lets the system pick an unused port. The probe is closed before returning so
// that the caller's server can bind the number.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The loopback discovery service of the list: health and 1,000 stored results.
testing::TestServer& Service() {
    static auto* service = [] {
        auto* server = new testing::TestServer(FreePort());
        server->Route("GET", "/discovery/health").Respond(devserver::ScriptedResponse::Json("{\"ok\":true}"));
        // Serialised once, while the service is set up, so the timed list builds do not pay for
        // writing the JSON.
        const std::string body = DiscoveryJsonContext::Default().Write(Results(1000, 10));
        server->Route("GET", "/discovery/results")
            .Respond(devserver::ScriptedResponse::Json(QByteArray::fromStdString(body)));
        return server;
    }();
    return *service;
}

MainWindow& Window() {
    static MainWindow* window = [] {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        options.Chart.WarmUp = false;
        // Calling Service() here starts the loopback service before the window that will ask it
        // for results exists.
        options.Discovery.Launcher.Port = Service().Port();
        auto* w = new MainWindow(Services(), std::move(options));
        w->resize(1280, 820);
        w->show();
        QElapsedTimer clock;
        clock.start();
        // Waits for both the end of start-up and the splash's removal, but for 30 seconds at most.
        while (!(w->Startup().Finished() && w->Startup().StartupSplash() == nullptr) && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        w->Results().SetPanelMode(3);
        w->Results().SelectTab(QStringLiteral("discovery"), false);
        Settle();
        return w;
    }();
    return *window;
}

void BM_Reference1000Labels(benchmark::State& state) {
    // Builds the shared window before the host panel, so the reference runs beside the same open
    // window as the other benchmarks.
    Window();
    StackPanel host;
    host.show();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            auto* row = new Border();
            row->SetChild(new TextBlock(QStringLiteral("RSI(14) < 30 · SL 5% · TP 9%")));
            host.Add(row);
        }
        QApplication::processEvents();
        // takeAt() hands over the layout item without deleting its widget, so both are deleted
        // here. The deletion is immediate and belongs to the timed work.
        while (QLayoutItem* item = host.Layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
}

// Puts the shared window into a known state before timing. ToggleGroup flips a group, so expanding
// relies on the fresh render having collapsed them all.
void Render(MainWindow& w, bool expanded) {
    w.DiscCenter().RenderDiscoveryResults(Results(500, 10));  // several groups: all collapsed
    if (expanded) {
        for (const char* code : DiscoveryTimeframes::DiscoveryScanTimeframes)
            w.DiscCenter().ToggleGroup(std::string(code));
    }
    Settle();
}

void BM_Table500ResultsAllExpanded(benchmark::State& state) {
    MainWindow& w = Window();
    Render(w, true);
    for (auto _ : state) {
        // Only the redraw of results already handed over is timed, together with the layout and
        // deletions that Settle() runs.
        w.DiscCenter().RedrawDiscoveryTable();
        Settle();
    }
    state.counters["rows"] = static_cast<double>(w.DiscoveryResultsHost->findChildren<Border*>("DiscoveryRow").size());
}

void BM_Table500ResultsAllCollapsed(benchmark::State& state) {
    MainWindow& w = Window();
    // Renders again because the window is shared and an expanded run may have come just before.
    Render(w, false);
    for (auto _ : state) {
        w.DiscCenter().RedrawDiscoveryTable();
        Settle();
    }
    state.counters["rows"] = static_cast<double>(w.DiscoveryResultsHost->findChildren<Border*>("DiscoveryRow").size());
}

void BM_DiscoveryList1000Cards(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        // RunTask drives the coroutine to its end, so each iteration holds a whole rebuild before
        // Settle() lays it out.
        testing::RunTask(w.DiscList().BuildDiscoveryListAsync());
        Settle();
    }
    state.counters["cards"] = static_cast<double>(w.DiscoveryListHost->findChildren<Border*>("DiscoveryCard").size());
}

// Each benchmark repeats until about half a second is measured. The library may call a function
// several times to find the iteration count, so the set-up ahead of each loop has to be
// repeatable.
BENCHMARK(BM_Reference1000Labels)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Table500ResultsAllExpanded)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Table500ResultsAllCollapsed)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DiscoveryList1000Cards)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace tavlin
