// The chart workspace's user-facing speeds on loopback against the development server, with 5,000
// candles a chart: a market switch to its cached chart drawn and to the complete set drawn, start-up to
// the first chart drawn from the local store with a restored sign-in, a live candle applied and painted,
// and a ticker-picker keystroke over 120 rows. Each goes beside a reference measured in the same rounds
// (run with --benchmark_enable_random_interleaving=true and repetitions).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "bench/desktop/app/PaintCount.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/auth/ISecretStore.h"
#include "client_core/candles/ChartCandles.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/TickerPicker.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeTour.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/Flyout.h"
#include "devserver/DevServer.h"
#include "testserver/RunTask.h"

namespace tavlin {
namespace {

QApplication& Application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tavlin_bench_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    ApplicationStyles::Install(app);
    return app;
}

// The development server in-process on loopback, pushing nothing by itself.
devserver::DevServer& Server() {
    static auto* server = [] {
        devserver::DevServerSettings settings;
        settings.Port = 0;
        settings.BothLoopbackFamilies = false;
        settings.FeedInterval = std::chrono::milliseconds(0);
        settings.ResearchStepInterval = std::chrono::milliseconds(0);
        return new devserver::DevServer(settings);
    }();
    return *server;
}

class MemorySecrets : public ISecretStore {
public:
    QCoro::Task<std::optional<std::string>> ReadAsync(std::string key) override {
        const auto found = secrets_.find(key);
        co_return found == secrets_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    QCoro::Task<> WriteAsync(std::string key, std::string secret) override {
        secrets_[key] = std::move(secret);
        co_return;
    }
    QCoro::Task<> DeleteAsync(std::string key) override {
        secrets_.erase(key);
        co_return;
    }

private:
    std::map<std::string, std::string> secrets_;
};

void Pump(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// One data folder and keychain for the whole run, so that every composition root over them finds the
// candles and the session the earlier ones stored, as a restarted program does.
struct Machine {
    QTemporaryDir temp;
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();

    std::unique_ptr<AppServices> Root() {
        AppServices::Options options;
        options.DataRoot = QDir(temp.path()).filePath("Tavlin");
        options.ApiBase = Server().BaseUrl().toStdString();
        options.AppVersion = "0.1.0";
        options.Secrets = secrets;
        return std::make_unique<AppServices>(std::move(options));
    }
};

Machine& TheMachine() {
    static auto* machine = new Machine();
    return *machine;
}

WindowOptions Quick() {
    WindowOptions options;
    options.Timings.SplashFade = std::chrono::milliseconds(0);
    options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
    options.Chart.WarmUp = false;
    return options;
}

bool Settled(MainWindow& window) {
    const ChartLoading& loading = window.ChartLoad();
    return window.Startup().Finished() && window.AccountData().ShownAccountId().has_value() &&
           loading.SettledGeneration() == loading.LoadGeneration();
}

// A signed-in window on the whole history ("All": 5,000 candles) at 1h, shown and settled.
struct ChartSession {
    ChartSession() : services(TheMachine().Root()) {
        testing::RunTask(services->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                                   devserver::DevServer::DevAccountPassword));
        window = std::make_unique<MainWindow>(*services, Quick());
        window->resize(1200, 760);
        window->show();
        Pump([&] { return Settled(*window); });
        window->Prefs().OnRangePressed(0);
        Show("BTCUSD", "1h");
        // A fresh account opens the welcome tour over the whole window; the trader skips it (its first
        // screen's secondary button), leaving the working window.
        if (Button* skip = window->Tour().SecondaryButton()) {
            skip->click();
            Pump([&] { return window->findChild<QWidget*>(QStringLiteral("WelcomeOverlay")) == nullptr; }, 5000);
        }
        // The window settles (layouts, fades) before anything is measured.
        QElapsedTimer settling;
        settling.start();
        Pump([&] { return settling.elapsed() > 500; });
    }
    ~ChartSession() { window.reset(); }

    // The switch to the market, run to its end.
    void Show(const char* symbol, const char* timeframe) {
        ChartSelection& selection = window->ChartLoad().Selection();
        selection.Symbol = symbol;
        selection.Timeframe = TavlinTimeframe::Parse(timeframe);
        testing::RunTask(window->ChartLoad().ReloadCandlesAsync(), std::chrono::seconds(30));
    }

    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
};

ChartSession& Session() {
    static auto* session = new ChartSession();
    return *session;
}

// Reference: the chart with its 5,000 candles painted once more.
void BM_ReferenceChartRepaint(benchmark::State& state) {
    Application();
    MainWindow& window = *Session().window;
    for (auto _ : state) window.Chart->repaint();
    state.SetLabel(std::to_string(window.ChartLoad().Candles()->size()) + " candles");
}
BENCHMARK(BM_ReferenceChartRepaint)->Unit(benchmark::kMillisecond);

// A switch between two markets whose candles are cached: to the cached set drawn (and painted), and on
// to the complete set from the server drawn.
void BM_MarketSwitchToCachedAndCompleteChart(benchmark::State& state) {
    Application();
    ChartSession& session = Session();
    MainWindow& window = *session.window;
    session.Show("ETHUSD", "1h");  // both cached
    session.Show("BTCUSD", "1h");
    const char* symbols[] = {"ETHUSD", "BTCUSD"};
    int next = 0;
    std::vector<double> cached;
    for (auto _ : state) {
        const char* symbol = symbols[next++ % 2];
        window.ChartLoad().Selection().Symbol = symbol;
        const std::string key = std::string("Kraken|") + symbol + "|1h|Spot";
        QElapsedTimer clock;
        clock.start();
        auto switching = window.ChartLoad().ReloadCandlesAsync();
        Pump([&] { return window.ChartLoad().LoadedChartKey() == std::optional<std::string>(key); });
        window.Chart->repaint();
        cached.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        Pump([&] { return switching.isReady(); });
        window.Chart->repaint();
    }
    std::sort(cached.begin(), cached.end());
    state.counters["cached_ms_median"] = cached.empty() ? 0 : cached[cached.size() / 2];
    state.SetLabel(std::to_string(window.ChartLoad().Candles()->size()) + " candles; time = complete set drawn");
}
BENCHMARK(BM_MarketSwitchToCachedAndCompleteChart)->Unit(benchmark::kMillisecond);

using bench::PaintCount;

// A live candle of the chart's market applied to the chart's set and painted. The window paints what the
// candle marked to be repainted, as the event loop does at its next update request (a repaint() of the
// chart would force all of it and every control over it); each candle must have painted the chart.
void BM_LiveCandleAppliedAndPainted(benchmark::State& state) {
    Application();
    ChartSession& session = Session();
    MainWindow& window = *session.window;
    const ChartMarket market = window.ChartLoad().Selection().MarketKey();
    // Each candle differs from the one before, also across the benchmark's runs: the closes step around
    // the first run's last candle.
    static const CandleDto last = window.ChartLoad().Candles()->back();
    static int step = 0;
    QCoreApplication::processEvents();
    auto* count = new PaintCount(window.Chart);
    for (auto _ : state) {
        const double close = last.Close() * (1.0 + 0.001 * (++step % 7));
        const CandleDto minute(last.OpenTime(), TavlinTimeframe::OneMinute(), last.Open(), std::max(close, last.High()),
                               last.Low(), close, 1, false);
        const int before = count->Paints;
        window.ChartLoad().ChartData().ApplyLiveCandle(market, minute);
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        if (count->Paints == before) {
            state.SkipWithError("the live candle did not paint the chart");
            break;
        }
    }
    delete count;
    state.SetLabel(std::to_string(window.ChartLoad().Candles()->size()) + " candles");
}
BENCHMARK(BM_LiveCandleAppliedAndPainted)->Unit(benchmark::kMillisecond);

// Reference: a popup of 120 plain text rows built and painted.
void BM_ReferencePlainRowsPainted(benchmark::State& state) {
    Application();
    QWidget popup(nullptr, Qt::Popup);
    auto* layout = new QVBoxLayout(&popup);
    popup.resize(320, 400);
    popup.show();
    for (auto _ : state) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < 120; ++i) layout->addWidget(new QLabel(QStringLiteral("BTCUSD %1").arg(i)));
        QCoreApplication::processEvents();
        popup.repaint();
    }
    state.SetLabel("120 labels");
}
BENCHMARK(BM_ReferencePlainRowsPainted)->Unit(benchmark::kMillisecond);

// A keystroke in the ticker picker that keeps 120 rows: the list built anew, laid out and painted.
void BM_PickerKeystrokeWith120Rows(benchmark::State& state) {
    Application();
    MainWindow& window = *Session().window;
    TickerPicker& picker = window.Picker();
    picker.OnOpenTickerPicker();
    const QString texts[] = {QStringLiteral(" "), QString()};
    int next = 0;
    for (auto _ : state) {
        picker.SearchBox()->setText(texts[next++ % 2]);
        QCoreApplication::processEvents();
        picker.PickerFlyout()->repaint();
    }
    state.SetLabel(std::to_string(picker.List()->findChildren<Border*>(QStringLiteral("TickerRow")).size()) + " rows");
    picker.PickerFlyout()->hide();
}
BENCHMARK(BM_PickerKeystrokeWith120Rows)->Unit(benchmark::kMillisecond);

// Reference: a plain window of the same size built, shown and painted.
void BM_ReferencePlainWindowShown(benchmark::State& state) {
    Application();
    for (auto _ : state) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        for (int i = 0; i < 40; ++i) layout->addWidget(new QWidget());
        window.resize(1200, 760);
        window.show();
        window.repaint();
    }
}
BENCHMARK(BM_ReferencePlainWindowShown)->Unit(benchmark::kMillisecond);

// Start-up with a restored sign-in: from the window's construction to its first chart drawn, which
// comes from the local store the earlier runs filled (the composition root is made before the clock).
void BM_StartToFirstChartFromTheLocalStore(benchmark::State& state) {
    Application();
    Session();  // the local store holds the charts
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<AppServices> services = TheMachine().Root();
        testing::RunTask(services->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                                   devserver::DevServer::DevAccountPassword));
        state.ResumeTiming();
        auto window = std::make_unique<MainWindow>(*services, Quick());
        window->resize(1200, 760);
        window->show();
        Pump([&] { return window->ChartLoad().Candles() != nullptr; });
        window->Chart->repaint();
        state.PauseTiming();
        if (window->ChartLoad().Candles() == nullptr) state.SkipWithError("no chart was drawn");
        Pump([&] { return Settled(*window); });
        window.reset();
        services.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstChartFromTheLocalStore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
