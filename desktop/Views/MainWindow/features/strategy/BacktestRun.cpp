/*
 * Runs the strategy described by the window's controls against the chart's candles and passes the
 * result to the views. RunBacktest numbers the run and starts a coroutine that gathers candles of
 * other timeframes; CompleteRun then calls the engine and updates the window. When a trade's stop
 * was assumed and no finer candles are cached, they are fetched on a pool thread, stored in
 * ChartFeed and followed by another run. Since the window may close during a wait, coroutines that
 * go on to use members hold a weak reference to the Alive token and test it after resuming.
 */
#include "desktop/Views/MainWindow/features/strategy/BacktestRun.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <set>

#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/ICandleLoader.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/strategy/ChartFeed.h"
#include "desktop/Views/MainWindow/features/strategy/ConditionBuilder.h"
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyEngine.h"
#include "desktop/Views/MainWindow/features/strategy/StrategySettingsForm.h"

namespace tavlin {

namespace {

// Passed as the limit of each load of another timeframe, however many candles the chart itself
// holds.
constexpr std::int32_t kOtherTimeframeLimit = 500;

// An empty stepper stays absent instead of becoming zero, so the settings form can tell the two
// apart.
std::optional<double> Read(const TavlinStepper* stepper) {
    const auto value = stepper->Value();
    return value ? std::optional<double>(value->ToDouble()) : std::nullopt;
}

// The distinct timeframes (by code) the strategy's series name, in the order they first appear.
std::vector<TavlinTimeframe> OtherTimeframes(const Strategy& strategy) {
    std::vector<TavlinTimeframe> timeframes;
    for (const auto& [indicator, timeframe] : strategy.RequiredSeries()) {
        // Series without a timeframe of their own add nothing. Series on A, none, B and A again
        // give A, B.
        if (timeframe && std::find(timeframes.begin(), timeframes.end(), *timeframe) == timeframes.end()) {
            timeframes.push_back(*timeframe);
        }
    }
    return timeframes;
}

// The finer candles of a span, read on a pool thread; a failure counts as none.
QFuture<std::optional<IntrabarCandles>> FetchIntrabarOnPool(std::shared_ptr<CoinCandleLibrary> library,
                                                            ChartFeed::Market market, DateTime from, DateTime to) {
    // QPromise is move-only; sharing it keeps the pool's lambda copyable and the promise alive
    // until the task has finished.
    auto promise = std::make_shared<QPromise<std::optional<IntrabarCandles>>>();
    QFuture<std::optional<IntrabarCandles>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, library = std::move(library), market = std::move(market), from, to] {
        std::optional<IntrabarCandles> candles;
        try {
            // waitFor blocks the thread it is called on, which is why this runs on the pool and
            // not on the UI thread.
            candles =
                QCoro::waitFor(library->TryGetIntrabarAsync(market.Exchange, market.Symbol, market.Market, from, to));
        } catch (const std::exception&) {
            candles.reset();
        }
        // Also reached after a caught failure, so the waiting coroutine resumes with no candles
        // instead of waiting forever.
        promise->addResult(std::move(candles));
        promise->finish();
    });
    return future;
}

}  // namespace

// Owned by the run feature and dropped with it: a resumption or a posted event that finds it gone stops.
struct BacktestRun::Alive {
    BacktestRun* Run;
};

BacktestRun::BacktestRun(MainWindow& window, BacktestServices services, Logger log)
    : window_(window),
      services_(std::move(services)),
      log_(std::move(log)),
      alive_(std::make_shared<Alive>(Alive{this})) {}

BacktestRun::~BacktestRun() = default;

void BacktestRun::UseServices(BacktestServices services) { services_ = std::move(services); }

Strategy BacktestRun::BuildStrategy() const {
    const ConditionBuilder& builder = window_.Builder();
    Strategy strategy = StrategyMapper::FromGroups(builder.EntryGroupModels(), builder.ExitGroupModels(),
                                                   builder.EntryGroupLogic(), builder.ExitGroupLogic());
    StrategySettingsForm form;
    form.Capital = Read(window_.InCap);
    form.StopLoss = Read(window_.InSl);
    form.TakeProfit = Read(window_.InTp);
    form.PositionSize = Read(window_.InPosSize);
    // Both combos are passed by position, so the order of their items must stay in step with what
    // the settings form expects.
    form.DirectionIndex = window_.CbDirection->currentIndex();
    form.OrderTypeIndex = window_.CbOrderType->currentIndex();
    form.EntryOffset = Read(window_.InEntryOffset);
    form.EntryTimeout = Read(window_.InEntryTimeout);
    form.LimitOffset = Read(window_.InLimitOffset);
    form.TakerFee = Read(window_.InTakerFee);
    form.MakerFee = Read(window_.InMakerFee);
    form.Slippage = Read(window_.InSlippage);
    form.Funding = Read(window_.InFunding);
    form.FundingHours = Read(window_.InFundingHours);
    form.ApplyTo(strategy);
    return strategy;
}

std::string BacktestRun::MtfCandleKey(const std::string& timeframeCode) const {
    // For the feed's default market the key is "Kraken|BTCUSD|Spot|" followed by the timeframe
    // code.
    const ChartFeed::Market& market = window_.Feed().CurrentMarket();
    return EnumToString(market.Exchange) + "|" + market.Symbol + "|" + EnumToString(market.Market) + "|" +
           timeframeCode;
}

void BacktestRun::RunBacktest() {
    // Done before the checks below, so a pending automatic run is cancelled even when this call
    // starts nothing.
    window_.AutoRuns().StopAutoRunTimer();
    // A refused call leaves the generation as it is, so an earlier run that is still waiting for
    // candles may complete.
    if (!window_.Feed().IsChartReady(2) || window_.Builder().EntryConditionCount() <= 0) return;
    const int run = ++runGeneration_;
    // The strategy is built now and passed by value: edits made while this run waits do not change
    // it.
    FireAndForget(RunAsync(run, BuildStrategy()));
}

QCoro::Task<> BacktestRun::RunAsync(int run, Strategy strategy) {
    const std::weak_ptr<Alive> alive = alive_;
    auto gathering = GatherMtfCandlesAsync(strategy);
    const std::optional<TimeframeCandles> other = co_await gathering;
    // The token is tested first because runGeneration_ is a member and may be read only while the
    // object exists.
    if (alive.expired() || runGeneration_ != run) co_return;  // the window went, or a newer run started
    CompleteRun(run, strategy, other ? &*other : nullptr);
}

void BacktestRun::CompleteRun(int run, const Strategy& strategy, const TimeframeCandles* other) {
    try {
        ChartFeed& feed = window_.Feed();
        // Null here means no finer candles for the current span, and the same pointer later
        // decides whether to fetch them.
        const IntrabarCandles* intrabar = feed.CachedIntrabar();
        QElapsedTimer stopwatch;
        stopwatch.start();
        BacktestResult result = StrategyEngine::Run(feed.Candles(), other, intrabar, strategy);
        // Only the engine is timed, not the view updates. AutoRun reads this value to choose its
        // delay or to pause.
        lastRunMilliseconds_ = stopwatch.elapsed();
        ++engineRuns_;
        // Must be worked out before the result is moved into the views below.
        const bool stopAssumed = std::any_of(result.Trades().begin(), result.Trades().end(),
                                             [](const Trade& trade) { return trade.StopAssumed; });
        window_.ResultViews().UpdateResults(std::move(result));
        if (!window_.BtDrawer->isHidden() && window_.Results().Mode() == 0) window_.Results().SetPanelMode(1);
        // The repeated run finds the cache filled, so its pointer is not null and it does not
        // fetch again.
        if (intrabar == nullptr && stopAssumed) LoadIntrabarThenRerun(run);
        strategyOnChart_ = true;
        RefreshLoadedStrategyUi();
        UpdateRobustness(strategy, run);
        ReportActivatedOnce();
        ReportFeatureUsed("backtest", false);
    } catch (const std::exception& error) {
        // A run never shows an error; the views keep what they showed.
        log_.Debug(error, "Backtest run {Run} ended without results", run);
    }
    // Outside the try block so the button is refreshed after a failed run too, and after the new
    // duration is stored.
    window_.AutoRuns().UpdateAutoRunButton();
}

QCoro::Task<std::optional<BacktestRun::TimeframeCandles>> BacktestRun::GatherMtfCandlesAsync(Strategy strategy) {
    const std::vector<TavlinTimeframe> timeframes = OtherTimeframes(strategy);
    // No value means the strategy needs no other timeframe, and the engine then gets a null
    // pointer. An empty map means candles were wanted but none came.
    if (timeframes.empty()) co_return std::nullopt;
    const std::weak_ptr<Alive> alive = alive_;
    const ChartFeed::Market market = window_.Feed().CurrentMarket();
    // The local copy keeps the loader alive across the waits, even if UseServices replaces the
    // services meanwhile.
    const std::shared_ptr<ICandleLoader> loader = services_.Candles;
    TimeframeCandles result;
    for (const TavlinTimeframe& timeframe : timeframes) {
        const std::string key = MtfCandleKey(timeframe.Value());
        std::vector<CandleDto> list;
        if (const auto cached = mtfCandleCache_.find(key); cached != mtfCandleCache_.end()) {
            list = cached->second;
        } else {
            if (loader) {
                auto loading =
                    loader->LoadAsync(market.Exchange, market.Symbol, timeframe, market.Market, kOtherTimeframeLimit);
                LoadedCandles loaded = co_await loading;
                // The cache written below is a member, so the coroutine must stop here once the
                // object is gone.
                if (alive.expired()) co_return std::nullopt;
                if (loaded) list = std::move(*loaded);
            }
            // An empty answer is kept too, so later runs do not ask again until the chart reloads.
            mtfCandleCache_[key] = list;
        }
        // A timeframe without candles is left out of the map, so the engine never receives an
        // empty list for it.
        if (!list.empty()) result.emplace(timeframe, std::move(list));
    }
    co_return result;
}

// After its first wait this uses only its parameters and locals, no members, so it needs no Alive
// check. Keep it so, or add the check.
QCoro::Task<std::optional<BacktestRun::TimeframeCandles>> BacktestRun::GatherMtfFor(Strategy strategy,
                                                                                    TavlinExchange exchange,
                                                                                    std::string symbol,
                                                                                    TavlinMarket market) {
    const std::vector<TavlinTimeframe> timeframes = OtherTimeframes(strategy);
    if (timeframes.empty()) co_return std::nullopt;
    const std::shared_ptr<ICandleLoader> loader = services_.Candles;
    TimeframeCandles result;
    if (!loader) co_return result;
    for (const TavlinTimeframe& timeframe : timeframes) {
        auto loading = loader->LoadAsync(exchange, symbol, timeframe, market, kOtherTimeframeLimit);
        LoadedCandles loaded = co_await loading;
        if (loaded && !loaded->empty()) result.emplace(timeframe, std::move(*loaded));
    }
    co_return result;
}

void BacktestRun::RefreshLoadedStrategyUi() { window_.StrategyPills().RefreshLoadedStrategyUi(); }

void BacktestRun::ReportActivatedOnce() {
    // While signed out or without services the flag stays down, so a later run can still report.
    if (activatedReported_ || !services_.Auth || !services_.Api || !services_.Auth->IsSignedIn()) return;
    // Set before the call goes out, so a report that fails is not sent again by this object.
    activatedReported_ = true;
    FireAndForget(services_.Api->ReportActivatedAsync());
}

void BacktestRun::UpdateRobustness(const Strategy& strategy, int run) {
    window_.Robustness().UpdateRobustness(strategy, run);
}

void BacktestRun::ReportFeatureUsed(const std::string& feature, bool) {
    if (!services_.Auth || !services_.Api || !services_.Auth->IsSignedIn()) return;
    FireAndForget(services_.Api->ReportFeatureUsedAsync(feature));
}

void BacktestRun::LoadIntrabarThenRerun(int run) {
    const std::optional<std::string> key = window_.Feed().IntrabarKey();
    // Stops when the chart has fewer than two candles, or when this span already has an answer,
    // even one without candles. That keeps a span with no finer data from being fetched after
    // every run.
    if (!key || window_.Feed().IntrabarFilledFor(*key)) return;
    HookCoinReady();
    FireAndForget(LoadIntrabarAsync(run, *key));
}

QCoro::Task<> BacktestRun::LoadIntrabarAsync(int run, std::string key) {
    const std::weak_ptr<Alive> alive = alive_;
    const ChartFeed& feed = window_.Feed();
    const ChartFeed::Market market = feed.CurrentMarket();
    const DateTime from = feed.Candles().front().OpenTime();
    // The last candle's open time plus one step, so its whole bar is covered: daily candles
    // opening on the 1st to the 10th give an end on the 11th.
    const DateTime to = market.Timeframe.AddSteps(feed.Candles().back().OpenTime(), 1);
    std::optional<IntrabarCandles> candles;
    if (services_.Library) {
        auto fetching = FetchIntrabarOnPool(services_.Library, market, from, to);
        candles = co_await fetching;
        if (alive.expired()) co_return;
    }
    const bool found = candles && !candles->Empty();
    // Stored even when nothing was found or there is no library, which marks the span as asked.
    window_.Feed().FillIntrabar(key, std::move(candles));
    // Runs again only if candles came, no newer run has started and the chart still shows the same
    // span; otherwise the repeat would gain nothing or replace newer work.
    if (found && runGeneration_ == run && window_.Feed().IntrabarKey() == key) RunBacktest();
}

void BacktestRun::HookCoinReady() {
    // Without a library the flag stays down, so the hook can still be made after UseServices
    // supplies one.
    if (coinReadyHooked_ || !services_.Library) return;
    coinReadyHooked_ = true;
    // The library calls on its download thread and cannot unsubscribe: the handler only posts to the
    // UI thread, where the feature may already be gone.
    services_.Library->OnCoinUpdated([alive = std::weak_ptr<Alive>(alive_)](std::int32_t tickerId) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        QMetaObject::invokeMethod(
            app,
            [alive, tickerId] {
                // Locked on the UI thread, when the event is delivered, not when it is posted: the
                // feature may go in between.
                if (const std::shared_ptr<Alive> live = alive.lock()) live->Run->OnCoinUpdated(tickerId);
            },
            Qt::QueuedConnection);
    });
}

void BacktestRun::OnCoinUpdated(std::int32_t tickerId) {
    ChartFeed& feed = window_.Feed();
    // Only the chart's own coin matters, and only if the earlier fetch brought no candles.
    if (tickerId != feed.CurrentMarket().TickerId || !feed.IntrabarFilledEmpty()) return;
    // Without this, LoadIntrabarThenRerun would take the span as already answered and return. It
    // comes before the checks below so that a later run can fetch too.
    feed.ClearIntrabar();
    // The shown run assumed stops that the stored coin can now decide: fetch its finer candles, and the
    // run repeats once with them. A run without assumed stops would only repeat itself.
    const auto& shown = window_.ResultViews().LastResult();
    if (!strategyOnChart_ || !shown) return;
    const auto& trades = shown->Trades();
    if (std::any_of(trades.begin(), trades.end(), [](const Trade& trade) { return trade.StopAssumed; })) {
        // Passing the current generation lets the repeat go ahead unless another run starts during
        // the fetch.
        LoadIntrabarThenRerun(runGeneration_);
    }
}

}  // namespace tavlin
