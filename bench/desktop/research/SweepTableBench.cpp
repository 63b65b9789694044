// The sweep's result table in the window: 1,000 and 10,000 rows shown and then sorted by a metric column
// (the first press: built again in the sorted order), each to the pane laid out. Goals: under 100 ms for
// 1,000 rows, under 1 s for 10,000. The reference lays out the same number of plain text lines in the
// same pane, so that the machine's swings show in both. Run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that the reference shares every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/controls/VirtualRowList.h"
#include "devserver/DevServer.h"
#include "tests/client_core/auth/FakeSecretStore.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

AppServices& Services() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage settings;
    static auto* server = [] {
        devserver::DevServerSettings options;
        options.Port = 0;
        options.BothLoopbackFamilies = false;
        options.FeedInterval = std::chrono::milliseconds(0);
        options.ResearchStepInterval = std::chrono::milliseconds(0);
        return new devserver::DevServer(options);
    }();
    static auto* services = [] {
        AppServices::Options options;
        options.DataRoot = QDir(folder.path()).filePath("Tavlin");
        options.ApiBase = server->BaseUrl().toStdString();
        options.AppVersion = "0.1.0";
        options.KeyValueStore = std::shared_ptr<ILocalStorageService>(&settings, [](ILocalStorageService*) {});
        options.Secrets = std::make_shared<testing::FakeSecretStore>();
        auto* root = new AppServices(std::move(options));
        testing::RunTask(root->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                               devserver::DevServer::DevAccountPassword));
        return root;
    }();
    return *services;
}

MainWindow& Window() {
    static MainWindow* window = [] {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        auto* w = new MainWindow(Services(), std::move(options));
        w->resize(1280, 820);
        w->show();
        QElapsedTimer clock;
        clock.start();
        while (!(w->Startup().Finished() && w->Startup().StartupSplash() == nullptr) && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        w->Results().SetPanelMode(1);
        w->Results().SelectTab(QStringLiteral("opt"), false);
        QApplication::processEvents();
        return w;
    }();
    return *window;
}

// A sweep of n stop-loss values with figures that vary, some NaN, one infinite profit factor.
std::vector<OptimizationRowDto> Rows(int n) {
    std::vector<OptimizationRowDto> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        OptimizationRowDto row;
        const double sl = 0.1 * (i + 1);
        row.ParameterValues = std::vector<double>{sl};
        row.FormattedValues = std::vector<std::string>{QString::number(sl).toStdString() + "%"};
        row.TotalReturn = 0.3 * std::sin(i * 0.37);
        row.SharpeRatio = i % 97 == 0 ? std::nan("") : 2 * std::cos(i * 0.11);
        row.SortinoRatio = row.SharpeRatio * 1.3;
        row.CalmarRatio = row.SharpeRatio * 0.7;
        row.ProfitFactor = i == 7 ? std::numeric_limits<double>::infinity() : 1 + std::sin(i * 0.05);
        row.MaxDrawdown = 0.1 + 0.05 * std::cos(i * 0.2);
        row.AlphaVsBenchmark = row.TotalReturn - 0.05;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Lets the layout run and the deferred deletions of the last table go.
void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_SweepTableShownAndSorted(benchmark::State& state) {
    MainWindow& w = Window();
    const std::vector<OptimizationRowDto> rows = Rows(static_cast<int>(state.range(0)));
    OptimizationJobRequest request;
    request.Parameters = std::vector<OptimizationParameterDto>{{"StopLossPct", 0.1, 0.1 * rows.size(), 0.1}};
    for (auto _ : state) {
        w.Sweep().ShowOptimizationResult(request, rows);
        w.Sweep().SortOpt("sharpe");
        Settle();
    }
    state.counters["rows"] = w.Sweep().OptTable() != nullptr ? w.Sweep().OptTable()->RowCount() : 0;
    w.ResearchResults().ClearOptResults();
    Settle();
}

// The reference: as many plain text lines in the same host, laid out the same way.
void BM_PlainLinesInTheSamePane(benchmark::State& state) {
    MainWindow& w = Window();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ResearchResults::EmptyHost(w.OptHost);
        for (int i = 0; i < n; ++i) w.OptHost->Add(new QLabel(QString::number(i)));
        Settle();
    }
    ResearchResults::EmptyHost(w.OptHost);
    Settle();
}

BENCHMARK(BM_SweepTableShownAndSorted)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLinesInTheSamePane)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
