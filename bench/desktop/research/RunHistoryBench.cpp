// The History drawer rendering a history of 200 runs of every kind and status (cleared, every row built,
// laid out and drawn) in a shown window over the development server. Goal: under 100 ms. The reference
// builds and draws 200 plain labels in the same host. Run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true so that the reference shares every round.
#include <benchmark/benchmark.h>

#include <QLabel>
#include <QTemporaryDir>
#include <stdexcept>

#include "api_contracts/registry/ApiJsonContext.h"
#include "bench/desktop/app/BenchRoot.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/RunHistory.h"
#include "devserver/http/HttpServer.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin {
namespace {

// Two benchmarks share one lazily built window. Made-up jobs are serialised once into a scripted
// answer of the development server, which the window then loads as it would a real history. Each
// round rebuilds the content of the same host widget, settles the event queue and repaints the
// drawer. Neither benchmark restores the host afterwards, so each has to replace whatever the
// other left there.
constexpr int Runs = 200;

std::vector<ResearchJobDto> History() {
    static const char* const kinds[] = {"optimization", "walk-forward", "condition-search", "portfolio"};
    static const char* const statuses[] = {"succeeded", "running", "failed", "succeeded", "cancelled", "queued"};
    static const char* const symbols[] = {"BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "ADAUSDT"};
    std::vector<ResearchJobDto> jobs;
    for (int i = 0; i < Runs; ++i) {
        ResearchJobDto job;
        job.Id = Uuid::NewRandom();
        // Both cycles have even length, so a kind meets only the statuses of its own parity:
        // portfolio runs (i = 3, 7, 11) come out queued, running and succeeded, while failed ones
        // (i = 2, 8) are condition searches and optimizations.
        job.Kind = kinds[i % 4];
        job.Status = statuses[i % 6];
        job.Progress = 0.37;
        // Newest first, 45 minutes apart: the last job, i = 199, lies 8,955 minutes back, a little
        // over six days, so the rows span several dates.
        job.CreatedAt = DateTime::UtcNow() - TimeSpan::FromMinutes(45.0 * i);
        if (job.Status == "failed") job.Error = "Not enough candles";
        if (job.Kind == "portfolio") {
            job.Summary = "3 strategies";
            // The modulo wraps round the five symbols: i = 3 gives XRPUSDT, ADAUSDT and BTCUSDT.
            job.Symbols = std::vector<std::string>{symbols[i % 5], symbols[(i + 1) % 5], symbols[(i + 2) % 5]};
        } else {
            job.Symbol = symbols[i % 5];
            job.Timeframe = "1h";
            job.Market = i % 3 == 0 ? "futures" : "spot";
            job.Summary = "StopLossPct 1–20 × TakeProfitPct 2–40 · objective SharpeRatio";
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

MainWindow& Setup() {
    // Built on the first call and kept for the process; the folder and settings are static because
    // the services go on using them.
    static MainWindow* window = [] {
        bench::Application();
        static QTemporaryDir folder;
        static testing::InMemoryLocalStorage settings;
        devserver::DevServer& server = bench::NewServer();
        // Scripted before sign-in, so that no request of the window can reach the route ahead of
        // this answer.
        server.Http()
            .Route("GET", "/api/research/jobs")
            .Respond(devserver::ScriptedResponse::Json(QByteArray::fromStdString(ApiJsonContext::Write(History()))));
        AppServices& services = bench::SignedInServices(server, folder, settings);
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        auto* w = new MainWindow(services, std::move(options));
        w->resize(1280, 820);
        w->show();
        bench::Pump([&] { return w->Startup().Finished() && !w->Live().TickersById().empty(); }, 30000);
        w->RunHistories().OnHistoryToggle();
        bench::Pump([&] { return !w->RunHistories().HistoryLoading(); });
        // Stops the run if the wait ended without the full list, since a shorter history would
        // give a flattering time.
        if (w->RunHistories().HistoryJobs().size() != Runs) throw std::runtime_error("the history did not load");
        QApplication::processEvents();
        return w;
    }();
    return *window;
}

void Settle() {
    QApplication::processEvents();
    // processEvents leaves deleteLater deletions pending here, so they are sent explicitly;
    // otherwise old widgets would pile up from round to round.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_HistoryOf200RunsRendered(benchmark::State& state) {
    MainWindow& w = Setup();
    for (auto _ : state) {
        w.RunHistories().RenderHistory();
        Settle();
        // repaint draws at once, keeping the painting inside the timed round, where update would
        // only queue it.
        w.HistoryDrawer->repaint();
    }
    // The rows built: those in view of the 200.
    state.counters["rows"] =
        static_cast<double>(w.HistoryHost->findChildren<QWidget*>(QStringLiteral("HistoryRow")).size());
}

// The reference: as many plain labels built, laid out and drawn in the same host.
void BM_PlainLabelsInTheHistoryHost(benchmark::State& state) {
    MainWindow& w = Setup();
    for (auto _ : state) {
        // Clearing is timed too, as it is part of a render.
        ResearchResults::EmptyHost(w.HistoryHost);
        for (int i = 0; i < Runs; ++i) w.HistoryHost->Add(new QLabel(QString::number(i)));
        Settle();
        w.HistoryDrawer->repaint();
    }
}

BENCHMARK(BM_HistoryOf200RunsRendered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelsInTheHistoryHost)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
