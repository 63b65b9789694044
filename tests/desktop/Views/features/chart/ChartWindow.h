#pragma once

// A started window over the shared development server, with the waits its chart tests need: until a
// condition holds, and until a chart switch has been handled. The candle route can be broken (dropped,
// hung, malformed) and mended again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartLoading.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/shell/AccountData.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {

// Pumps events until the condition holds or the limit passed; whether it held.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

// Pumps events for this long.
inline void PumpFor(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline const char* const CandleRoute = "/api/candles/historical";

// The candle route answers this from now on.
inline void BreakCandleRoute(devserver::ScriptedResponse answer) {
    SharedDevServer().Http().Route("GET", CandleRoute).Respond(std::move(answer));
}

// The market's own routes answer again.
inline void MendCandleRoute() {
    SharedDevServer().Market().Serve(SharedDevServer().Http(), [] { return MarketTime(); });
}

// The window on the shared server, started and signed in, with its composition root.
class ChartWindow {
public:
    // With a theme, the window opens in it (as the stored theme settings say).
    explicit ChartWindow(WindowOptions options = {}, WindowServices::Setup setup = {}, const char* theme = nullptr) {
        if (theme != nullptr) {
            ThemeManager::ResetToDefaults();
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            ThemeManager::SaveThemeSettings(store_);
        }
        services_ = std::make_unique<WindowServices>(store_, std::move(setup));
        window_ = StartedWindow(*services_, std::move(options));
        // The account's first reload loads the chart once more: a test's own loads start after it, so it
        // never overtakes them.
        const bool settled = PumpUntil(
            [&] {
                return window_->AccountData().ShownAccountId().has_value() &&
                       Chart().SettledGeneration() == Chart().LoadGeneration();
            },
            std::chrono::seconds(30));
        if (!settled) ADD_FAILURE() << "The account's first reload did not end";
    }
    ~ChartWindow() {
        window_.reset();
        services_.reset();
    }

    MainWindow& Window() { return *window_; }
    ChartLoading& Chart() { return window_->ChartLoad(); }
    WindowServices& Services() { return *services_; }
    InMemoryLocalStorage& Store() { return store_; }

    // A chart switch to the selection as it now stands, run to its end.
    void Reload() { RunTask(Chart().ReloadCandlesAsync()); }
    // The market's ticker when the list has it (as a picker selects it), else the bare selection.
    void Select(TavlinExchange exchange, std::string symbol, TavlinMarket market, const char* timeframe) {
        for (const TickerDto& ticker : window_->Live().Tickers()) {
            if (ticker.Symbol == symbol && MarketAvailability::ParseExchange(ticker.ExchangeName) == exchange &&
                MarketAvailability::ParseMarket(ticker.MarketType) == market) {
                Chart().SelectTicker(ticker);
            }
        }
        ChartSelection& selection = Chart().Selection();
        selection.Exchange = exchange;
        selection.Symbol = std::move(symbol);
        selection.Market = market;
        selection.Timeframe = TavlinTimeframe::Parse(timeframe);
    }
    // The chart holds the stream's candles on the server's hub.
    bool JoinedLive(const std::string& exchange, const std::string& symbol, const std::string& market) {
        return PumpUntil([&] {
            return SharedDevServer().CandleHub().SubscribedMarkets().contains({exchange, symbol, market});
        });
    }
    // The chart's loading overlay, if one was made.
    LoadingOverlay* Overlay() { return window_->ChartHostPanel->findChild<LoadingOverlay*>("ChartLoadingOverlay"); }
    bool ShowsMessage() {
        LoadingOverlay* overlay = Overlay();
        return overlay != nullptr && overlay->isVisibleTo(window_.get()) && !overlay->Message()->isHidden();
    }
    QString Message() { return ShowsMessage() ? Overlay()->Message()->text() : QString(); }
    bool ShowsSpinner() {
        LoadingOverlay* overlay = Overlay();
        return overlay != nullptr && overlay->isVisibleTo(window_.get()) && overlay->Message()->isHidden();
    }

private:
    InMemoryLocalStorage store_;
    std::unique_ptr<WindowServices> services_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace tavlin::testing
