// The watchlist and the drawings in a shown window over the development server in-process: a build of
// the section with 100 watched coins, one tick shown in its row (posted from the hub's side, run on the
// window's thread), and one drawing change on the chart saved to the account. The reference builds and
// deletes 100 plain labels, the same kind of work a build does, so that the machine's swings show in it
// too. Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the
// reference shares every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "api_contracts/market/TickerKey.h"
#include "bench/desktop/app/BenchRoot.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "devserver/DevServer.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

constexpr int WatchedCoins = 100;

// The composition root of the benchmark's window, signed in at a development server of its own.
AppServices& Services() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage settings;
    static AppServices& services = bench::SignedInServices(bench::NewServer(), folder, settings);
    return services;
}

void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One shown window watching 100 listed coins, with 20 drawings on its chart; built once and kept.
MainWindow& Window() {
    static MainWindow* window = [] {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        options.Chart.WarmUp = false;
        auto* w = new MainWindow(Services(), std::move(options));
        w->resize(1280, 820);
        w->show();
        QElapsedTimer clock;
        clock.start();
        while (!(w->Startup().Finished() && w->Startup().StartupSplash() == nullptr) && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        auto& watchlist = *Services().Get<IWatchlistService>();
        int added = 0;
        for (const auto& [id, ticker] : w->Live().TickersById()) {
            if (added == WatchedCoins) break;
            watchlist.Add(id);
            ++added;
        }
        Settle();
        w->Watch().BuildWatchlist();
        Settle();
        for (int i = 0; i < 20; ++i) w->Chart->AddTextDrawing(DateTime::Utc(2026, 5, 1), 100 + i, "note");
        w->Chart->SelectDrawing(0);
        Settle();
        return w;
    }();
    return *window;
}

void BM_Reference100Labels(benchmark::State& state) {
    Window();
    StackPanel host;
    for (auto _ : state) {
        for (int i = 0; i < WatchedCoins; ++i) {
            auto* row = new Border();
            row->SetChild(new TextBlock(QStringLiteral("BTCUSD")));
            host.Add(row);
        }
        while (QLayoutItem* item = host.Layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
}

void BM_BuildWatchlist100Coins(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        w.Watch().BuildWatchlist();
        Settle();
    }
    state.counters["rows"] = static_cast<double>(w.Watch().WatchRows().size());
}

void BM_TickShownInItsRow(benchmark::State& state) {
    MainWindow& w = Window();
    const TickerDto& ticker = w.Live().TickersById().begin()->second;
    double last = 100;
    for (auto _ : state) {
        last += 0.01;
        w.Live().OnTickerTick(
            TickerTickDto(ticker.ExchangeName, ticker.Symbol, ticker.MarketType, last, 0.01, 1, DateTime::UtcNow()));
        QApplication::sendPostedEvents(&w, QEvent::MetaCall);
    }
    const auto row =
        w.Live().WatchPriceLabels().find(TickerKey::ToId(ticker.ExchangeName, ticker.Symbol, ticker.MarketType));
    if (row == w.Live().WatchPriceLabels().end() || row->second.first->text().isEmpty()) state.SkipWithError("no row");
}

void BM_DrawingChangeSaved(benchmark::State& state) {
    MainWindow& w = Window();
    DrawingLook look = *w.Chart->GetSelectedLook();
    for (auto _ : state) {
        look.Thickness = look.Thickness == 1.6 ? 3.0 : 1.6;
        w.Chart->ApplyLookToSelected(look);
    }
    state.counters["drawings"] = static_cast<double>(w.Chart->DrawingCount());
}

BENCHMARK(BM_Reference100Labels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWatchlist100Coins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickShownInItsRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawingChangeSaved)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavlin
