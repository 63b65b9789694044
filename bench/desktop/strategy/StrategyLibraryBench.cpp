// The strategy library in a shown window over the development server in-process: the STRATEGIES list
// built with 500 saved strategies, one keystroke in its filter box over them, and a saved strategy loaded
// onto the chart to its results drawn, from 5,000 hourly candles the candle store already holds. The
// references do the same kind of work in the same rounds: 500 plain labels built, laid out and drawn in
// the list, and the engine alone on the loaded chart's candles. Run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that the references share every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>
#include <memory>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartRanges.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyEngine.h"
#include "desktop/app/AppServices.h"
#include "devserver/DevServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/client_core/auth/FakeSecretStore.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

// Sets both the number of generated saved strategies and the number of labels in the reference, so
// the two list benchmarks stay comparable in size. The account ends up with 501 entries, because
// Window() adds the loadable "Load me" strategy after these.
constexpr int SavedCount = 500;

// Created on first call and never deleted, so it outlives the window and the services that talk to
// it. Services() takes its address and LoadedSample() reads its tickers, so both must go through
// this one instance.
devserver::DevServer& Server() {
    static auto* server = [] {
        devserver::DevServerSettings options;
        // Port 0 asks for any free port, so the address is known only once the server exists and
        // has to be read from BaseUrl().
        options.Port = 0;
        options.BothLoopbackFamilies = false;
        options.FeedInterval = std::chrono::milliseconds(0);
        options.ResearchStepInterval = std::chrono::milliseconds(0);
        return new devserver::DevServer(options);
    }();
    return *server;
}

// Builds the composition root on first call and signs it in before handing it out, so the window
// starts with a session. The root is held by a raw pointer and never destroyed.
AppServices& Services() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage settings;
    static auto* services = [] {
        AppServices::Options options;
        options.DataRoot = QDir(folder.path()).filePath("Tavlin");
        options.ApiBase = Server().BaseUrl().toStdString();
        options.AppVersion = "0.1.0";
        // The deleter does nothing because settings is a static object; a normal deleter would try
        // to free memory that never came from new.
        options.KeyValueStore = std::shared_ptr<ILocalStorageService>(&settings, [](ILocalStorageService*) {});
        options.Secrets = std::make_shared<testing::FakeSecretStore>();
        auto* root = new AppServices(std::move(options));
        testing::RunTask(root->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                               devserver::DevServer::DevAccountPassword));
        return root;
    }();
    return *services;
}

// Enters when RSI(14) crosses above level, and leaves when the close crosses below SMA(50). With a
// level of 30, a move of the RSI from 28 to 31 is an entry.
Strategy Sample(double level) {
    Strategy strategy;
    const auto rsi = ConditionTemplate::BuildSeriesRef("Relative Strength Index", 14, "Value");
    const auto close = ConditionTemplate::BuildSeriesRef("Price", 0, "Close");
    const auto sma = ConditionTemplate::BuildSeriesRef("Simple Moving Average", 50, "Value");
    ConditionGroup entry;
    entry.Conditions.push_back(Condition::Compare(rsi, ConditionOperator::CrossesAbove, level));
    ConditionGroup exit;
    // With a single condition in the group, Or and And give the same answer; the choice counts
    // only once a second exit condition is added.
    exit.Logic = ConditionLogic::Or;
    exit.Conditions.push_back(std::make_shared<Condition>(close, ConditionOperator::CrossesBelow, sma));
    StrategyMapper::AddGroups(strategy.Entry, {entry});
    StrategyMapper::AddGroups(strategy.Exit, {exit});
    return strategy;
}

// The saved strategy of the loads: BTCUSDT spot on Binance at 1h.
SavedStrategy LoadedSample() {
    SavedStrategy s;
    s.Id = "bench-load";
    s.Name = "Load me";
    s.StrategyJson = Strategy::WriteStrategyJson(Sample(30));
    s.Symbol = "BTCUSDT";
    s.Exchange = TavlinExchange::Binance;
    s.Market = TavlinMarket::Spot;
    s.Timeframe = TavlinTimeframe::OneHour();
    // The ticker id is looked up among the server's own tickers, and both symbol and market type
    // must match, since a symbol alone need not name one market. Without a match TickerId keeps
    // its default.
    for (const TickerDto& t : Server().Market().Tickers()) {
        if (t.Symbol == "BTCUSDT" && t.MarketType == "spot") s.TickerId = t.TickerId;
    }
    return s;
}

// Ends a timed round: pending layout work runs first, then the widgets given to deleteLater are
// destroyed by an explicit flush, since processEvents alone does not promise that. repaint() comes
// last and paints at once, so the drawing falls inside the measured time.
void Drawn(MainWindow& w) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.LibraryPane->repaint();
}

// One shown window whose account holds 500 saved strategies (with returns, strengths and a few examples),
// the chart at the "All" range (5,000 candles), stored once by a first load.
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
        // Besides the end of the start-up, this waits for a shown account, because the strategies
        // below are written to the account's store. The wait ends after 30 seconds at the latest.
        while (!(w->Startup().Finished() && w->Startup().StartupSplash() == nullptr &&
                 w->AccountData().ShownAccountId().has_value()) &&
               clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::vector<SavedStrategy> saved;
        const std::string document = Strategy::WriteStrategyJson(Sample(30));
        for (int i = 0; i < SavedCount; ++i) {
            SavedStrategy s = LoadedSample();
            s.Id = SavedStrategy::NewId();
            s.Name = "Strategy " + std::to_string(i);
            s.StrategyJson = document;
            s.Timeframe = i % 3 == 0 ? TavlinTimeframe::FourHours() : TavlinTimeframe::OneHour();
            // Runs through -0.08 to 0.08 in steps of 0.01: i = 0 gives -0.08, i = 16 gives 0.08,
            // and i = 17 starts over.
            s.Return = (i % 17 - 8) / 100.0;
            s.Strength = i % 101;
            s.IsExample = i % 50 == 0;
            saved.push_back(std::move(s));
        }
        saved.push_back(LoadedSample());
        IAccountData& accounts = *Services().Get<IAccountData>();
        SavedItemStore::SaveStrategies(*accounts.Store(), saved);
        // The strategies were written straight to the store, so the window has to read them again
        // before its list can show them.
        w->SavedStrategies().ReloadStrategies();
        // The range is chosen before the load, so that the first load already asks for the full
        // range.
        w->Prefs().OnRangePressed(ChartRanges::AllDays);
        testing::RunTask(w->StrategyLoads().LoadStrategyAsync(LoadedSample(), false), std::chrono::seconds(60));
        Drawn(*w);
        return w;
    }();
    return *window;
}

void BM_Reference_500LabelsDrawn(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        QLayout* layout = w.StrategyListHost->Layout();
        // takeAt hands the layout item to the caller but not its widget, so each is disposed of
        // separately. The widget is hidden first because deleteLater leaves it alive until Drawn()
        // flushes the deletions. Clearing the previous round's labels is part of the measured
        // time.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* child = item->widget()) {
                child->hide();
                child->deleteLater();
            }
            delete item;
        }
        for (int i = 0; i < SavedCount; ++i) {
            auto* label = new TextBlock(QStringLiteral("Strategy %1").arg(i));
            label->FontSize(12).Weight(600);
            w.StrategyListHost->AddWithMargin(label, Thickness{0, 0, 0, 4});
        }
        Drawn(w);
    }
}

void BM_BuildStrategyList500(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        w.StrategyListing().BuildStrategyList();
        Drawn(w);
    }
    state.counters["cards"] = static_cast<double>(w.StrategyListing().ShownStrategies().size());
    state.counters["built"] = static_cast<double>(w.StrategyListing().StrategyCards().size());
}

void BM_FilterKeystroke500(benchmark::State& state) {
    MainWindow& w = Window();
    // One keystroke each round: "Strategy 1" (111 cards) becomes "Strategy 12" (11) and back.
    bool longer = false;
    // Sets the starting text outside the timed loop, so the first round is already a real change,
    // from "Strategy 1" to "Strategy 12".
    w.StrategyFilter->setText(QStringLiteral("Strategy 1"));
    Drawn(w);
    for (auto _ : state) {
        longer = !longer;
        w.StrategyFilter->setText(longer ? QStringLiteral("Strategy 12") : QStringLiteral("Strategy 1"));
        Drawn(w);
    }
    // The window is shared by all the benchmarks here, so the filter is emptied again and the full
    // list drawn before another one runs.
    w.StrategyFilter->setText(QString());
    Drawn(w);
}

void BM_Reference_EngineOnTheChart(benchmark::State& state) {
    MainWindow& w = Window();
    // Takes the strategy from the window, where the load in Window() put it, and builds it once
    // outside the loop, so that only the engine's run is timed.
    const Strategy strategy = w.Backtests().BuildStrategy();
    for (auto _ : state) {
        BacktestResult result = StrategyEngine::Run(w.Feed().Candles(), nullptr, nullptr, strategy);
        benchmark::DoNotOptimize(result.Trades().data());
    }
    state.counters["candles"] = static_cast<double>(w.Feed().Candles().size());
}

void BM_LoadStrategyToResultsDrawn(benchmark::State& state) {
    MainWindow& w = Window();
    const SavedStrategy saved = LoadedSample();
    for (auto _ : state) {
        testing::RunTask(w.StrategyLoads().LoadStrategyAsync(saved, false), std::chrono::seconds(60));
        // Drawn() is not used here because it paints the library pane; a load shows its outcome in
        // the bottom panel and on the chart, so those two are painted instead.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.BottomPanel->repaint();
        w.Chart->repaint();
    }
    state.counters["candles"] = static_cast<double>(w.Feed().Candles().size());
    state.counters["runs"] = static_cast<double>(w.Backtests().EngineRuns());
}

// Random interleaving can start with any of these, so each calls Window() before its loop:
// whichever comes first pays for the set-up outside its timed rounds.
BENCHMARK(BM_Reference_500LabelsDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStrategyList500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_EngineOnTheChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStrategyToResultsDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
