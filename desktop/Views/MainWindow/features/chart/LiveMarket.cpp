/*
 * Connects the window to live market data: the offered tickers, the watchlist's prices and the
 * chart's live candles. Ticks and candles reach the window as jobs queued through a shared post
 * handle, whose target the destructor clears under a lock. Coroutines and queued jobs hold a copy
 * of the alive flag and test it before touching members, since this object may be gone when they
 * run. Applying tickers replaces the list first, because the lookups and the chart's market check
 * read it.
 */
#include "desktop/Views/MainWindow/features/chart/LiveMarket.h"

#include <QMetaObject>
#include <QTimer>
#include <cmath>
#include <exception>

#include "api_contracts/market/TickerKey.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/hubs/ICandleHubService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "client_core/text/NumberFormats.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartLoading.h"
#include "desktop/Views/MainWindow/features/chart/ChartReadiness.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"

namespace tavlin {

LiveMarket::LiveMarket(MainWindow& window, std::shared_ptr<ICandleHubService> candleHub,
                       ITickerStreamService& tickerStream, std::shared_ptr<ITavlinApiService> api,
                       CoinCandleLibrary& library, Logger log, std::chrono::milliseconds resubscribeDelay)
    : window_(window),
      candleHub_(std::move(candleHub)),
      tickerStream_(tickerStream),
      api_(std::move(api)),
      library_(library),
      log_(std::move(log)),
      resubscribeDelay_(resubscribeDelay),
      post_(std::make_shared<UiPost>()) {
    // The handle is shared with callbacks that can outlive this object; the target is what the
    // destructor takes away from them.
    post_->Target = &window_;
}

LiveMarket::~LiveMarket() {
    *alive_ = false;
    // The subscribed callback holds a plain `this`, so it has to be removed before the members go.
    // Zero stands for no subscription.
    if (tickSubscription_ != 0) tickerStream_.TickReceived.Unsubscribe(tickSubscription_);
    {
        // Under the same lock as Post: a job is either queued before this point, and then stopped
        // by the alive flag, or finds no target.
        const std::lock_guard lock(post_->Lock);
        post_->Target = nullptr;
    }
    // Ends the waits still open, so that a coroutine suspended in DelayAsync is not left waiting
    // for a timer that may no longer fire.
    for (const CompletionSource<bool>& wait : pending_) wait.Abandon();
}

// Queues the job for the window's thread, whichever thread calls. Static in use: it needs only the
// handle, so a late callback can call it without reaching through `this`. Without a target the job
// is dropped.
template <typename Job>
void LiveMarket::Post(const std::shared_ptr<UiPost>& post, Job job) {
    const std::lock_guard lock(post->Lock);
    if (post->Target != nullptr) QMetaObject::invokeMethod(post->Target, std::move(job), Qt::QueuedConnection);
}

// A wait the destructor can end early: the timer and pending_ hold copies of the same completion
// source, and whichever acts first finishes it.
QCoro::Task<> LiveMarket::DelayAsync(std::chrono::milliseconds delay) {
    const CompletionSource<bool> elapsed;
    // Finished waits are cleared out on each new one, so the list does not grow with every chart
    // switch.
    std::erase_if(pending_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    pending_.push_back(elapsed);
    QTimer::singleShot(delay, &window_, [elapsed] { elapsed.TrySetResult(true); });
    co_await elapsed;
}

void LiveMarket::WireTickerTicks() {
    // A second call must not subscribe again, or each tick would be handled twice and the first
    // subscription's id would be lost.
    if (tickSubscription_ != 0) return;
    tickSubscription_ = tickerStream_.TickReceived.Subscribe([this](const TickerTickDto& tick) { OnTickerTick(tick); });
}

// --- Tickers and availability ------------------------------------------------------------------------

void LiveMarket::ApplyTickers(std::vector<TickerDto> tickers) {
    // 1, 2.
    tickers_ = MarketAvailability::AvailableTickers(std::move(tickers));
    // 3.
    tickersById_.clear();
    // Should an id occur twice, the later ticker wins.
    for (const TickerDto& ticker : tickers_) tickersById_[ticker.TickerId] = ticker;
    // 4.
    unavailableNames_.clear();
    // A new list may drop other coins, so ids asked for under the old one may be asked for again.
    namesRequested_.clear();
    // 5.
    EnsureChartMarketAvailable();
    // 6.
    library_.IndexTickers(tickers_);
}

bool LiveMarket::IsAvailable(TavlinExchange exchange, std::string_view symbol, TavlinMarket market) const {
    return MarketAvailability::IsAvailable(tickers_, exchange, symbol, market);
}

// Changes the selection in place when the check proposes another market. The timeframe stays, and
// no load is started here.
void LiveMarket::EnsureChartMarketAvailable() {
    ChartSelection& selection = window_.ChartLoad().Selection();
    if (const auto moved = MarketAvailability::EnsureChartMarketAvailable(tickers_, selection.MarketKey())) {
        selection.Exchange = moved->Exchange;
        selection.Symbol = moved->Symbol;
        selection.Market = moved->Market;
    }
}

bool LiveMarket::IsChartReady(std::size_t minimumCandles) const {
    const ChartLoading& chart = window_.ChartLoad();
    ChartReadiness::Drawn drawn;
    // Without candles the count stays empty, which the readiness check treats as not ready even
    // for a minimum of zero.
    if (const auto* candles = chart.Candles()) drawn.CandleCount = candles->size();
    drawn.ChartKey = chart.LoadedChartKey();
    return ChartReadiness::IsChartReady(chart.Selection(), tickers_, drawn, minimumCandles);
}

std::optional<std::string> LiveMarket::ChartNotReadyReason() const {
    const ChartLoading& chart = window_.ChartLoad();
    ChartReadiness::Drawn drawn;
    if (const auto* candles = chart.Candles()) drawn.CandleCount = candles->size();
    drawn.ChartKey = chart.LoadedChartKey();
    return ChartReadiness::ChartNotReadyReason(chart.Selection(), tickers_, drawn);
}

std::string LiveMarket::ChartUnavailableMessage(std::string_view symbol) const {
    return MarketAvailability::ChartUnavailableMessage(symbol, window_.ChartLoad().Selection().Exchange);
}

std::string LiveMarket::ResolveBaseAsset(const std::optional<std::string>& symbol) const {
    return MarketAvailability::ResolveBaseAsset(tickers_, symbol);
}

// --- Watchlist names and prices ------------------------------------------------------------------------

QCoro::Task<> LiveMarket::NameUnavailableWatchAsync(std::vector<std::int32_t> tickerIds) {
    // Copied into the coroutine, because after a co_await `this` may already be destroyed and
    // alive_ could not be read.
    const std::shared_ptr<bool> alive = alive_;
    // 1. Before the request, so that a rebuild meanwhile does not ask again.
    for (const std::int32_t id : tickerIds) namesRequested_.insert(id);
    // 2. An unreachable server answers with nothing.
    std::vector<TickerDto> names;
    try {
        auto asking = api_->GetTickerNamesAsync(std::move(tickerIds));
        names = co_await asking;
    } catch (const std::exception& error) {
        // Tested before logging, since log_ is a member too.
        if (!*alive) co_return;
        log_.Warning(error, "Watchlist: naming the coins no longer offered failed");
    }
    if (!*alive) co_return;
    // 3.
    bool named = false;
    for (TickerDto& ticker : names) {
        // The ticker list may have been replaced during the request; a coin offered again keeps
        // its current entry and needs no fallback name.
        if (tickersById_.contains(ticker.TickerId)) continue;
        unavailableNames_[ticker.TickerId] = std::move(ticker);
        // Only a newly stored name leads to a rebuild. Together with namesRequested_ this keeps a
        // request without results from setting off another round.
        named = true;
    }
    // 4.
    if (named) window_.Watch().BuildWatchlist();
}

QCoro::Task<> LiveMarket::SubscribeWatchlistTicksAsync(std::vector<TickerDto> tickers) {
    const std::shared_ptr<bool> alive = alive_;
    std::vector<TickerKey> keys;
    keys.reserve(tickers.size());
    // The keys are complete before the first suspension, so the call sends one full set rather
    // than a change to the earlier one.
    for (const TickerDto& ticker : tickers) keys.emplace_back(ticker.ExchangeName, ticker.Symbol, ticker.MarketType);
    try {
        auto setting = tickerStream_.SetSubscriptionsAsync(std::move(keys));
        co_await setting;
    } catch (const std::exception& error) {
        if (!*alive) co_return;
        log_.Warning(error, "Live watchlist prices: subscribing failed");
    }
}

// Takes a copy of the tick and leaves the row lookup to the queued job, so labels are touched only
// on the window's thread.
void LiveMarket::OnTickerTick(const TickerTickDto& tick) {
    Post(post_, [this, alive = alive_, tick] {
        if (!*alive) return;
        // Looked up when the job runs, not when the tick arrived, so a watchlist rebuilt in
        // between gets the price in its present row.
        const auto row = watchPriceLabels_.find(TickerKey::ToId(tick.Exchange(), tick.Symbol(), tick.Market()));
        // Ticks can still come in for a coin without a row, or for a row whose labels are missing;
        // they are dropped.
        if (row == watchPriceLabels_.end() || !row->second.first || !row->second.second) return;
        ShowTickInRow(*row->second.first, *row->second.second, tick);
    });
}

void LiveMarket::ShowTickInRow(TextBlock& price, TextBlock& change, const TickerTickDto& tick) {
    price.setText(NumberFormats::FormatPrice(tick.Last()));
    const double moved = tick.ChangePercent();
    // A move that is not a number shows as no move at all, neutral.
    change.setText(std::isfinite(moved) ? NumberFormats::FormatSignedPercent(moved, 2) : QString());
    // NaN fails both comparisons and so ends in the neutral colour, as does a move of exactly
    // zero.
    change.Foreground(moved > 0 ? "AccentGreen" : moved < 0 ? "AccentRed" : "TextSecondary");
}

// --- Live candles --------------------------------------------------------------------------------------

QCoro::Task<> LiveMarket::SubscribeLiveCandlesAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // A reference to the live selection, which can change during the waits; what is needed later
    // is therefore copied into `wanted` and `market` before the first co_await.
    const ChartSelection& selection = window_.ChartLoad().Selection();
    // 1.
    const LiveStream wanted{EnumToString(selection.Exchange), selection.Symbol, EnumToString(selection.Market)};
    // 2. Held already: another timeframe of the market, or a refit.
    if (liveCandleStream_ && *liveCandleStream_ == wanted) co_return;
    // 3. Taken at once, before any wait, so that a newer call sees it.
    const std::optional<LiveStream> previous = liveCandleStream_;
    // Settles overlapping calls. Going from A to B to C quickly, the call for B records B and
    // waits; the call for C records C; when B's call resumes it finds C here and returns without
    // joining.
    liveCandleStream_ = wanted;
    // 4.
    const ChartMarket market = selection.MarketKey();
    // An own share keeps the hub alive across the waits, even if this object is destroyed
    // meanwhile.
    const std::shared_ptr<ICandleHubService> hub = candleHub_;
    // 5.
    if (previous) {
        // Failing to leave the old stream is only logged; the new one is still joined.
        try {
            auto leaving = hub->UnsubscribeAsync(previous->Exchange, previous->Symbol, previous->Market);
            co_await leaving;
        } catch (const std::exception& error) {
            if (!*alive) co_return;
            log_.Debug(error, "Live candles: leaving {Symbol} failed", previous->Symbol);
        }
        if (!*alive) co_return;
    }
    // 6. Also before the very first join.
    try {
        // The pause also lets a quick run of switches settle, since only the call whose stream is
        // still recorded goes on to join.
        auto waiting = DelayAsync(resubscribeDelay_);
        co_await waiting;
    } catch (const std::exception&) {
        co_return;  // the window went
    }
    if (!*alive) co_return;
    // 7. A newer call took over.
    if (!liveCandleStream_ || !(*liveCandleStream_ == wanted)) co_return;
    // 8.
    try {
        const std::shared_ptr<UiPost> post = post_;
        // Carries its own copies of the handle and the flag, so a candle arriving after the
        // destructor ran can be turned away without reading a member.
        auto callback = [this, post, alive, market](const CandleDto& candle) {
            Post(post, [this, alive, market, candle] {
                // The candle is applied with the market its stream was joined for, not with
                // whatever is selected when the job runs.
                if (*alive) window_.ChartLoad().ChartData().ApplyLiveCandle(market, candle);
            });
        };
        auto joining = hub->SubscribeAsync(wanted.Exchange, wanted.Symbol, wanted.Market, std::move(callback));
        co_await joining;
    } catch (const std::exception& error) {
        // Both the log and the recorded stream are members, so the flag is tested first.
        if (!*alive) co_return;
        log_.Warning(error, "Live candles: joining {Symbol} failed", wanted.Symbol);
        // Forgotten while it still names this stream, so that reloading the market tries again.
        if (liveCandleStream_ && *liveCandleStream_ == wanted) liveCandleStream_.reset();
    }
}

void LiveMarket::OnLiveCandle(const ChartMarket& market, const CandleDto& candle) {
    Post(post_, [this, alive = alive_, market, candle] {
        if (*alive) window_.ChartLoad().ChartData().ApplyLiveCandle(market, candle);
    });
}

void LiveMarket::ApplyLiveCandleUpdate(const std::vector<CandleDto>& candles) {
    // 1. The right edge stays pinned when the last candle was in view.
    const auto& slotMap = window_.ChartLoad().ChartSlotMap();
    // Before a slot map exists the shared empty one is passed, as the chart takes a reference and
    // not an optional.
    window_.Chart->UpdateCandles(candles, slotMap ? *slotMap : *ChartSlots::Empty());
    // 2.
    window_.Overlays().ApplyOverlays();
    // 3. The lower panes, then the time axis.
    window_.Panes().RefeedOscPanes();
    // The strategy feed copies only the candles that changed.
    const ChartCandles& chart = window_.ChartLoad().ChartData();
    // Compares addresses, not contents: the revision and the first changed index describe only the
    // chart's own list. Any other vector, even an equal copy, is handed over without them.
    if (&candles == &chart.Candles()) {
        window_.Feed().SetChartCandles(candles, chart.Revision(), chart.ChangedFrom());
    } else {
        window_.Feed().SetCandles(candles);
    }
    // 4.
    window_.ResultViews().UpdateStats(candles);
}

}  // namespace tavlin
