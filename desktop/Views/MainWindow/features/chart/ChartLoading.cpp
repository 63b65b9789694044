/*
 * Runs a chart switch as a coroutine on the UI thread and spreads the resulting candles to the
 * views. Each switch takes a new generation, and after its wait it acts on the outcome only if
 * that generation is still the newest. The candles themselves arrive through the change callback
 * of the candle source, not through the load's result, so a set can be on screen while the load is
 * still running. A second counter records which generation has settled, and the delayed spinner
 * appears only while the two differ. Callbacks and coroutines that may outlive the object hold a
 * shared alive flag and test it before touching members.
 */
#include "desktop/Views/MainWindow/features/chart/ChartLoading.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "client_core/account/IWatchlistService.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/ICandleLoader.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartRanges.h"
#include "desktop/Views/MainWindow/features/chart/LiveMarket.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/controls/LoadingOverlay.h"
#include "desktop/theme/KrakenBadge.h"

namespace tavlin {

namespace {

// Gives the conditional before the first draw a finished task of the same type when there is
// nothing left to load for.
QCoro::Task<> NothingAsync() { co_return; }

}  // namespace

ChartLoading::ChartLoading(MainWindow& window, ICandleLoader& loader, std::shared_ptr<ITavlinApiService> api,
                           CoinCandleLibrary& library, IWatchlistService& watchlist, Logger log, ChartTimings timings)
    : window_(window),
      loader_(loader),
      api_(std::move(api)),
      library_(library),
      watchlist_(watchlist),
      log_(std::move(log)),
      timings_(std::move(timings)) {}

ChartLoading::~ChartLoading() {
    *alive_ = false;
    for (const CompletionSource<bool>& wait : pending_) wait.Abandon();
}

DateTime ChartLoading::Now() const { return timings_.Clock ? timings_.Clock() : DateTime::UtcNow(); }

QCoro::Task<> ChartLoading::DelayAsync(std::chrono::milliseconds delay) {
    const CompletionSource<bool> elapsed;
    // Finished waits are swept out on each call; otherwise the list would grow by one entry for
    // every delay ever made.
    std::erase_if(pending_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    pending_.push_back(elapsed);
    // The window is the timer's context, so the timer never fires once the window is destroyed.
    // That is why the wait is also kept in pending_, where the destructor can end it. The callback
    // holds only the completion, not this object.
    QTimer::singleShot(delay, &window_, [elapsed] { elapsed.TrySetResult(true); });
    co_await elapsed;
}

ChartCandles& ChartLoading::ChartData() {
    if (!chartData_) {
        const std::shared_ptr<ITavlinApiService> api = api_;
        const std::shared_ptr<bool> alive = alive_;
        // Captures the service and not this object, so a request made late by a load that outlives
        // the window still has what it needs.
        auto fetch = [api](ChartSeries series, DateTime since, std::int32_t limit) {
            return FetchCandlesSinceAsync(api, std::move(series), since, limit);
        };
        // The gap fills wait through the window's own delays: the window going ends them.
        auto delay = [this, alive](std::chrono::milliseconds span) -> QCoro::Task<> {
            if (!*alive) throw OperationCanceledError();
            return DelayAsync(span);
        };
        // Falls back to the system clock once the object is gone, because Now() reads a member.
        auto clock = [this, alive] { return *alive ? Now() : DateTime::UtcNow(); };
        chartData_ = std::make_shared<ChartCandles>(loader_, std::move(fetch), std::move(delay), std::move(clock),
                                                    log_.ForCategory("ChartCandles"));
        chartData_->OnChanged([this, alive](const ChartCandlesChange& change) {
            if (*alive) OnChartCandlesChanged(change);
        });
    }
    return *chartData_;
}

// Static, with its arguments taken by value, so the suspended request owns its service reference
// and series and points into nothing of the caller.
QCoro::Task<std::optional<std::vector<CandleDto>>> ChartLoading::FetchCandlesSinceAsync(
    std::shared_ptr<ITavlinApiService> api, ChartSeries series, DateTime since, std::int32_t limit) {
    auto asking =
        api->GetHistoricalCandlesAsync(series.Exchange, series.Symbol, series.Timeframe, series.Market, limit, since);
    std::vector<CandleDto> answer = co_await asking;
    co_return LoadedCandles(std::move(answer));
}

QCoro::Task<> ChartLoading::ReloadCandlesAsync() {
    // 1. Off the UI thread: the switch runs there, and this waits for it.
    if (QThread::currentThread() != window_.thread()) {
        const CompletionSource<bool> done;
        // The queued call runs on the window's thread, where the thread test above is false, so
        // the nested ReloadCandlesAsync does the real work and this caller only waits for done.
        QMetaObject::invokeMethod(
            &window_,
            [this, done] {
                // The inner lambda captures nothing and gets its data as parameters: a coroutine
                // copies parameters into its frame, while captures would die with the temporary
                // lambda.
                FireAndForget([](ChartLoading& loading, CompletionSource<bool> done) -> QCoro::Task<> {
                    auto reloading = loading.ReloadCandlesAsync();
                    co_await reloading;
                    done.TrySetResult(true);
                }(*this, done));
            },
            Qt::QueuedConnection);
        co_await done;
        co_return;
    }

    // Copied before the first wait, since alive_ itself can't be read once the object may be gone.
    const std::shared_ptr<bool> alive = alive_;
    // 2. This switch's generation.
    const std::uint32_t generation = ++chartLoadGeneration_;
    // 3. The account's last chart.
    window_.Layout().SaveLastChart(selection_);
    // 4. The other timeframes' candles of the indicators are forgotten with the switch.
    window_.StrategyIndicators().ClearOtherTimeframeCandles();
    // 5. What this load is for.
    const std::string symbol = selection_.Symbol;
    // Symbol and timeframe are local copies because selection_ can change during the wait, and the
    // messages and the log must name what this load was for.
    const TavlinTimeframe timeframe = selection_.Timeframe;
    LiveMarket& live = window_.Live();

    // 6. A market known to be gone is not loaded.
    if (!live.Tickers().empty() && !live.IsAvailable(selection_.Exchange, symbol, selection_.Market)) {
        // The new generation was taken before this exit, so a load still running for the previous
        // market is overtaken and can't put its own outcome over this message.
        settledLoadGeneration_ = chartLoadGeneration_;
        HideChartOverlay();
        ShowChartMessage(
            QString::fromStdString(MarketAvailability::ChartUnavailableMessage(symbol, selection_.Exchange)));
        co_return;
    }

    // 7, 8. The wash if nothing is drawn in time, then the load.
    ShowChartLoadingSoon(generation);
    const ChartSeries series = selection_.Series(window_.Prefs().CandlesForRange(timeframe));
    // Called for its effect: it makes the source on first use, so the shared pointer copied next
    // is not null.
    ChartData();
    const std::shared_ptr<ChartCandles> data = chartData_;  // lives until this load has ended
    // The other timeframes the indicators use are loaded before the first set is drawn.
    ChartCandles::BeforeDraw beforeDraw = [alive, &indicators = window_.StrategyIndicators()]() {
        // The indicators are held by reference and belong to the window, so they are touched only
        // after the flag is tested.
        return *alive ? indicators.EnsureIndicatorMtfAsync() : NothingAsync();
    };
    auto loading = data->LoadAsync(series, std::move(beforeDraw));
    const ChartLoadOutcome outcome = co_await loading;
    // Tested before the generation, which is a member. If this load took generation 5 and a newer
    // switch took 6, the comparison below ends it without touching the overlay, which by then
    // belongs to switch 6.
    if (!*alive) co_return;

    // 9. Overtaken by a newer switch.
    if (outcome.Result == ChartLoadResult::Superseded || chartLoadGeneration_ != generation) co_return;

    // 10. The loading phase has ended.
    settledLoadGeneration_ = generation;
    // Drawing a set has already hidden the overlay; this covers a load that ended without one.
    HideChartOverlay();

    // 11. Why nothing could be drawn.
    if (outcome.Result == ChartLoadResult::NotEnoughHistory || outcome.Result == ChartLoadResult::Failed) {
        std::string text;
        // Availability is asked again because the ticker list may have arrived or changed during
        // the wait. A market that is gone then takes precedence over the history and connection
        // texts.
        if (!live.Tickers().empty() && !live.IsAvailable(selection_.Exchange, symbol, selection_.Market)) {
            text = MarketAvailability::ChartUnavailableMessage(symbol, selection_.Exchange);
        } else if (outcome.Result == ChartLoadResult::NotEnoughHistory) {
            text = symbol + " doesn't have enough history at " + timeframe.Value() + " yet. Try a shorter timeframe.";
        } else {
            text = "Couldn't load " + symbol + " \u00b7 " + timeframe.Value() +
                   ". Check your connection, or try again in a moment.";
        }
        ShowChartMessage(QString::fromStdString(text));
    }

    // 12. A complete set refreshes the library's copies.
    if (outcome.CompleteCount >= 2) QueueWarmUp();

    // 13.
    const std::string drawn = outcome.DrawnFromCacheMs < 0
                                  ? std::string("after the API")
                                  : "from cache in " + std::to_string(outcome.DrawnFromCacheMs) + "ms";
    // A negative DrawnFromCacheMs stands for no drawing from the cache: -1 logs "after the API",
    // 35 logs "from cache in 35ms".
    log_.Information(
        "Chart switch {Symbol} {Tf}: drawn {Drawn} \u2014 complete {Complete}ms ({Cached} cached, {Total} bars)",
        symbol, timeframe.Value(), drawn, outcome.CompleteMs, outcome.CachedCount, outcome.CompleteCount);
}

void ChartLoading::OnChartCandlesChanged(const ChartCandlesChange& change) {
    // Stored before either branch, because ApplyNewCandleSet reads the slots from the member and
    // not from its arguments.
    chartSlots_ = change.Slots;
    if (!change.IsNewSet) {
        // A live candle or a gap fill.
        candles_ = change.Candles;
        window_.Live().ApplyLiveCandleUpdate(*candles_);
        return;
    }
    ApplyNewCandleSet(change.Candles, change.Refit);
    // The current generation settles at the first drawn set, even if the load goes on to fetch the
    // complete one, so a spinner timer still pending won't cover the candles.
    settledLoadGeneration_ = chartLoadGeneration_;
    HideChartOverlay();
}

// The drawn set and its key are replaced before any view is told, since FeedStrategyWorkspace and
// outside readers take them from the members. The live subscription starts last and is not
// awaited, so the views already hold the new set and drawing doesn't wait for it.
void ChartLoading::ApplyNewCandleSet(std::shared_ptr<const std::vector<CandleDto>> candles, bool refit) {
    // 1.
    candles_ = std::move(candles);
    loadedChartKey_ = ChartKey();
    // 2.
    if (resultsLoadingOverlay_) resultsLoadingOverlay_->Hide();
    // 3.
    if (!chartSlots_) chartSlots_ = ChartSlots::Empty();
    // A missing slot map was replaced by an empty one just above, so this reference is never to
    // null.
    const ChartSlots& slotMap = *chartSlots_;
    if (refit) {
        window_.Chart->SetCandles(*candles_, slotMap);
    } else {
        window_.Chart->UpdateCandles(*candles_, slotMap);
    }
    // 4.
    window_.FeedTimeAxis();
    // The strategy workspace reads the chart through its feed.
    FeedStrategyWorkspace();
    // 5.
    window_.Drawings().LoadChartDrawings();
    // 6.
    window_.ResultViews().UpdateStats(*candles_);
    // 7.
    window_.Overlays().ApplyOverlays();
    // 8.
    window_.Panes().BuildOscPanes();
    // 9. RunBacktest while a strategy is active: filled by the strategy workspace.
    // 10. RefreshLoadedStrategyUi and ClearToolResults: filled by the strategy workspace.
    // 11.
    FireAndForget(window_.Live().SubscribeLiveCandlesAsync());
}

void ChartLoading::FeedStrategyWorkspace() {
    ChartFeed& feed = window_.Feed();
    feed.SetMarket({selection_.Exchange, selection_.Symbol, selection_.Market, selection_.Timeframe, chartTickerId_});
    // Before the first set the feed gets an empty list, so this can be called at any time.
    feed.SetCandles(candles_ ? *candles_ : std::vector<CandleDto>{});
    const LiveMarket& live = window_.Live();
    // An empty ticker list means availability isn't known yet and counts as available, matching
    // the test in ReloadCandlesAsync.
    feed.SetMarketAvailable(live.Tickers().empty() ||
                            live.IsAvailable(selection_.Exchange, selection_.Symbol, selection_.Market));
    // The badge names the drawn timeframe.
    window_.Results().RenderPanelBadge();
}

void ChartLoading::ShowChartLoadingSoon(std::uint32_t generation) {
    const std::shared_ptr<bool> alive = alive_;
    QTimer::singleShot(timings_.LoadingWashDelay, &window_, [this, alive, generation] {
        if (!*alive) return;
        // If switch 7 is current and 6 has settled, the spinner shows. If 7 has settled, nothing
        // is left to wait for, and if 8 is current, this timer is stale and 8 relies on its own.
        if (chartLoadGeneration_ == generation && settledLoadGeneration_ != generation) {
            ChartOverlay().ShowLoading(QString());
        }
    });
}

void ChartLoading::ShowChartMessage(const QString& text) {
    ChartOverlay().ShowMessage(text);
    // The portfolio mode of the bottom panel keeps its own content.
    if (window_.Results().SelectedTab() == QStringLiteral("portfolio")) return;
    // The pointer is a QPointer, so it turns null if Qt destroys the overlay with its host, and
    // the overlay is then made again.
    if (!resultsLoadingOverlay_) {
        resultsLoadingOverlay_ = window_.BottomContentHost->Add(new LoadingOverlay());
    }
    resultsLoadingOverlay_->ShowMessage(text);
}

LoadingOverlay& ChartLoading::ChartOverlay() {
    if (!chartLoadingOverlay_) {
        chartLoadingOverlay_ = window_.ChartHostPanel->Add(new LoadingOverlay());
        chartLoadingOverlay_->setObjectName(QStringLiteral("ChartLoadingOverlay"));
    }
    return *chartLoadingOverlay_;
}

void ChartLoading::HideChartOverlay() {
    // Tests the pointer directly instead of going through ChartOverlay(), which would create an
    // overlay just to hide it.
    if (chartLoadingOverlay_) chartLoadingOverlay_->Hide();
}

void ChartLoading::QueueWarmUp() {
    if (!warmUpTimer_) {
        warmUpTimer_ = std::make_unique<QTimer>();
        warmUpTimer_->setInterval(timings_.WarmUpInterval);
        // Each tick calls this method again, where the existing timer skips the set-up. The timer
        // is owned by this object and stops with it, so no tick can reach a destroyed one.
        QObject::connect(warmUpTimer_.get(), &QTimer::timeout, warmUpTimer_.get(), [this] { QueueWarmUp(); });
        warmUpTimer_->start();
    }
    // Counted even when timings_.WarmUp is off and nothing is requested.
    ++warmUpRuns_;
    if (!timings_.WarmUp) return;
    std::int32_t chartCoin = -1;
    // A market the library has no ticker id for is skipped, and the watchlist is still warmed.
    if (library_.TryGetTickerId(selection_.Exchange, selection_.Symbol, selection_.Market, chartCoin)) {
        library_.RequestCoin(chartCoin, true);
    }
    window_.Watch().WarmWatchlistCoins();
}

QCoro::Task<> ChartLoading::ShowAccountLastChartAsync() {
    LiveMarket& live = window_.Live();
    // 1.
    if (live.Tickers().empty()) co_return;
    // 2, 3.
    const ChartSelection defaults = ChartSelection::DefaultChart();
    // The defaults go in before the restore, so whatever the restore doesn't set comes from the
    // default chart and not from the previous account.
    selection_.Exchange = defaults.Exchange;
    selection_.Symbol = defaults.Symbol;
    selection_.Market = defaults.Market;
    selection_.Timeframe = defaults.Timeframe;
    window_.Layout().RestoreLastChart();
    // 4.
    live.EnsureChartMarketAvailable();
    // 5.
    for (const TickerDto& ticker : live.Tickers()) {
        // All three must match, since one symbol can be listed on several exchanges and as both
        // spot and futures. Without a match the selection is still loaded.
        if (ticker.Symbol == selection_.Symbol &&
            MarketAvailability::ParseExchange(ticker.ExchangeName) == selection_.Exchange &&
            MarketAvailability::ParseMarket(ticker.MarketType) == selection_.Market) {
            SelectTicker(ticker);
            break;
        }
    }
    // 6.
    window_.Watch().HighlightWatchRows();
    window_.Timeframes().HighlightTimeframeChips();
    // 7.
    auto reloading = ReloadCandlesAsync();
    co_await reloading;
}

void ChartLoading::SelectTicker(const TickerDto& ticker) {
    // 1. The timeframe stays.
    chartTickerId_ = ticker.TickerId;
    selection_.Symbol = ticker.Symbol;
    selection_.Exchange = MarketAvailability::ParseExchange(ticker.ExchangeName);
    selection_.Market = MarketAvailability::ParseMarket(ticker.MarketType);
    // 2. The pill.
    window_.TickerLabel->setText(QString::fromStdString(ticker.Symbol));
    // A ticker without a base asset uses its whole symbol to find the icon.
    const QString coin = QString::fromStdString(ticker.BaseAsset.value_or(ticker.Symbol));
    window_.TickerIconHost->SetChild(CoinIconView::Create(coin, 20, window_.CoinIcons()));
    window_.TickerFutTag->setVisible(MarketTags::IsFuturesMarket(ticker.MarketType));
    // 3.
    window_.Results().RenderPanelBadge();
    ShowDataSource();
}

void ChartLoading::SelectChartTickerIfNone() {
    const LiveMarket& live = window_.Live();
    if (live.Tickers().empty() || live.TickersById().contains(chartTickerId_)) return;
    for (const TickerDto& ticker : live.Tickers()) {
        // The exchange is not compared, so the first listing of the symbol and market wins, and
        // SelectTicker then moves the selection to that listing's exchange.
        if (ticker.Symbol == selection_.Symbol &&
            MarketAvailability::ParseMarket(ticker.MarketType) == selection_.Market) {
            SelectTicker(ticker);
            return;
        }
    }
}

void ChartLoading::ShowDataSource() {
    window_.DataSourceText->setText(QString::fromStdString(EnumToString(selection_.Exchange)));
    const bool kraken = selection_.Exchange == TavlinExchange::Kraken;
    // The badge is built once, the first time Kraken is shown; for other exchanges it is hidden
    // and kept.
    if (kraken && window_.DataSourceLogo->Child() == nullptr) {
        window_.DataSourceLogo->SetChild(KrakenBadge::Create(13));
    }
    window_.DataSourceLogo->setVisible(kraken);
}

}  // namespace tavlin
