/*
 * Keeps a local mirror of coin candles up to date and answers chart and backtest lookups from it.
 * Callers first index tickers, which maps exchange, symbol and market to a ticker id; lookups then
 * check whether that coin is stored complete. A coin that is not goes to the queue, whose loop
 * downloads it through the sync object and tells subscribers. Two in-memory maps, guarded by one
 * mutex, remember completeness and the last sync time; the queue has its own mutex, and neither is
 * held across a wait.
 */
#include "client_core/candles/CoinCandleLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <limits>

#include "client_core/async/OperationCanceledError.h"
#include "core/market/TimeExtensions.h"
#include "core/text/TextCase.h"

namespace tavlin {

namespace {

// After a wait: when the library went meanwhile, the caller ends here without touching it.
void ThrowIfGone(const std::shared_ptr<std::atomic<bool>>& alive) {
    // The flag is reached through the caller's own shared pointer, since alive_ itself is a member
    // and may be gone.
    if (!alive->load()) {
        throw OperationCanceledError();
    }
}

}  // namespace

CoinCandleLibrary::CoinCandleLibrary(ICoinCandleStore& store, CoinCandleSync& sync, Logger logger, Clock clock)
    : store_(store),
      sync_(sync),
      logger_(std::move(logger)),
      clock_(std::move(clock)),
      queueSignal_(0, std::numeric_limits<int>::max()) {
    if (!clock_) {
        clock_ = [] { return DateTime::UtcNow(); };
    }
    // The coroutine runs up to its first wait inside this call and already reads the clock, so the
    // default clock has to be set before. The loop is also the last member declared, so what it
    // uses is constructed by then.
    loop_.emplace(RunQueueAsync());
}

CoinCandleLibrary::~CoinCandleLibrary() {
    // Told first: the stop resumes the waiting loop on a later turn, after this object is gone.
    alive_->store(false);
    // Does not wait for the loop; a caller that needs it finished awaits DisposeAsync first.
    cancellation_.request_stop();
}

// The list has no lock and the loop iterates it while calling out, so add handlers on the loop's
// thread and not from inside a handler.
void CoinCandleLibrary::OnCoinUpdated(UpdatedHandler handler) { updatedHandlers_.push_back(std::move(handler)); }

std::string CoinCandleLibrary::Key(const std::string& exchange, const std::string& symbol, const std::string& market) {
    // Case is evened out so that spelling differences meet in one entry: "Binance", "btcusdt",
    // "Spot" become binance, BTCUSDT, spot. The line breaks keep neighbouring parts from running
    // together.
    return ToLowerInvariant(exchange) + '\n' + ToUpperInvariant(symbol) + '\n' + ToLowerInvariant(market);
}

void CoinCandleLibrary::IndexTickers(const std::vector<TickerDto>& tickers) {
    std::lock_guard lock(mapsMutex_);
    for (const TickerDto& ticker : tickers) {
        // Adds or overwrites; a ticker absent from a later list keeps its earlier entry.
        tickerIndex_[Key(ticker.ExchangeName, ticker.Symbol, ticker.MarketType)] = ticker.TickerId;
    }
}

bool CoinCandleLibrary::TryGetTickerId(TavlinExchange exchange, const std::string& symbol, TavlinMarket market,
                                       std::int32_t& tickerId) const {
    std::lock_guard lock(mapsMutex_);
    // The enums go through their wire names, so a ticker is found when its DTO texts equal those
    // names apart from case. On a miss tickerId is left untouched.
    const auto found =
        tickerIndex_.find(Key(ExchangeWireNames::ToWireName(exchange), symbol, MarketWireNames::ToWireName(market)));
    if (found == tickerIndex_.end()) {
        return false;
    }
    tickerId = found->second;
    return true;
}

std::optional<bool> CoinCandleLibrary::CachedComplete(std::int32_t tickerId) const {
    std::lock_guard lock(mapsMutex_);
    const auto found = complete_.find(tickerId);
    // An empty result means "not looked up yet", which differs from a known false.
    return found == complete_.end() ? std::nullopt : std::optional<bool>(found->second);
}

// A cached false is also answered without reading the store; a successful SyncAsync turns it into
// true.
QCoro::Task<bool> CoinCandleLibrary::IsCompleteAsync(std::int32_t tickerId) {
    if (const auto cached = CachedComplete(tickerId)) {
        co_return *cached;
    }
    const auto alive = alive_;
    auto reading = store_.GetStateAsync(tickerId);
    const std::optional<StoredCoinState> state = co_await reading;
    ThrowIfGone(alive);
    // A coin without a state row counts as not complete.
    const bool complete = state && state->Complete;
    std::lock_guard lock(mapsMutex_);
    complete_[tickerId] = complete;
    co_return complete;
}

bool CoinCandleLibrary::IsFresh(std::int32_t tickerId) const {
    std::lock_guard lock(mapsMutex_);
    const auto found = toppedUp_.find(tickerId);
    // Exactly 30 s is no longer fresh. The times live in memory, so after a start a coin counts as
    // stale until its first sync.
    return found != toppedUp_.end() && clock_().Ticks() - found->second.Ticks() < FreshTicks;
}

void CoinCandleLibrary::RequestCoin(std::int32_t tickerId, bool urgent) {
    // A coin whose state is still unknown goes on to the queue, where the loop reads the store and
    // decides.
    if (CachedComplete(tickerId).value_or(false)) {
        auto marking = store_.MarkUsedAsync(tickerId, clock_());
        (void)marking;  // runs on; a failed stamp only ages the coin
        if (IsFresh(tickerId)) {
            return;
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        // The coin being handled has already left the queue, so a request during its download
        // queues it again; the loop then finds it complete and fresh and does nothing.
        const auto queued = std::find(queue_.begin(), queue_.end(), tickerId);
        if (queued != queue_.end()) {
            if (!urgent) {
                return;
            }
            // With 5, 7, 9 waiting, an urgent 9 gives 9, 5, 7, while an ordinary request for 9
            // keeps its place.
            queue_.erase(queued);
        }
        if (urgent) {
            queue_.push_front(tickerId);
        } else {
            queue_.push_back(tickerId);
        }
    }
    // Moving a coin to the front releases a permit too, so permits may outnumber entries but do
    // not fall short of them.
    queueSignal_.Release();
}

std::vector<std::int32_t> CoinCandleLibrary::QueuedCoins() const {
    std::lock_guard lock(queueMutex_);
    return {queue_.begin(), queue_.end()};
}

// The queue loop and TopUpAsync both come through here and wait at the same gate.
QCoro::Task<std::int32_t> CoinCandleLibrary::SyncAsync(std::int32_t tickerId, std::stop_token cancel) {
    const auto alive = alive_;
    // Held here, so that the lease below releases a gate that still exists.
    const std::shared_ptr<AsyncGate> gate = downloadGate_;
    auto entering = gate->EnterAsync(cancel);
    AsyncGate::Lease lease = co_await entering;
    ThrowIfGone(alive);
    auto syncing = sync_.SyncAsync(tickerId, cancel);
    const std::int32_t count = co_await syncing;
    ThrowIfGone(alive);
    std::lock_guard lock(mapsMutex_);
    // Reached when the sync returned normally; a failure leaves both maps as they were, so the
    // coin is tried again on its next request. The 30 s count from the end of the sync.
    complete_[tickerId] = true;
    toppedUp_[tickerId] = clock_();
    co_return count;
}

// Clears coins unused for 90 days, then handles one queued coin per turn until stopped. A failed
// coin is logged and not queued again by the loop.
QCoro::Task<> CoinCandleLibrary::RunQueueAsync() {
    // Every wait below may resume after the library went: it then ends without touching it.
    const auto alive = alive_;
    // A local copy of the token can still be read after the library has gone.
    const std::stop_token cancel = cancellation_.get_token();
    try {
        auto removing = store_.RemoveUnusedAsync(clock_() - TimeSpan::FromDays(UnusedDays), cancel);
        const std::vector<std::int32_t> removed = co_await removing;
        ThrowIfGone(alive);
        // A removed coin must be downloaded again before anything is built from it.
        std::lock_guard lock(mapsMutex_);
        // With the entries gone, the next IsCompleteAsync asks the store instead of answering from
        // memory.
        for (const std::int32_t id : removed) {
            complete_.erase(id);
            toppedUp_.erase(id);
        }
    } catch (const OperationCanceledError&) {
        if (alive->load()) {
            loopEnded_ = true;
        }
        co_return;
    } catch (const std::exception& error) {
        if (!alive->load()) {
            co_return;
        }
        // Clearing is housekeeping, so its failure does not keep the queue from running.
        logger_.Warning("CoinCandleLibrary: clearing unused coins failed ({Error})", error.what());
    }
    while (!cancel.stop_requested()) {
        try {
            auto waiting = queueSignal_.WaitAsync(cancel);
            co_await waiting;
        } catch (const OperationCanceledError&) {
            break;
        }
        if (!alive->load()) {
            co_return;
        }
        std::optional<std::int32_t> next;
        {
            std::lock_guard lock(queueMutex_);
            if (!queue_.empty()) {
                next = queue_.front();
                queue_.pop_front();
            }
        }
        // A surplus permit from an urgent move finds the queue empty and ends here.
        if (!next) {
            continue;
        }
        const std::int32_t tickerId = *next;
        try {
            auto checking = IsCompleteAsync(tickerId);
            const bool complete = co_await checking;
            ThrowIfGone(alive);
            QElapsedTimer watch;
            watch.start();
            if (!complete) {
                auto syncing = SyncAsync(tickerId, cancel);
                // SyncAsync checks the alive flag after its own waits and throws, which is why no
                // further check follows.
                const std::int32_t count = co_await syncing;
                logger_.Information("CoinCandleLibrary: coin {TickerId} downloaded — {Count} candles in {Ms}ms",
                                    tickerId, count, watch.elapsed());
                // By now the coin is marked complete, so a handler that calls TryBuildAsync gets
                // candles. The top-up branch below calls no handlers.
                for (const auto& handler : updatedHandlers_) {
                    handler(tickerId);
                }
            } else if (!IsFresh(tickerId)) {
                auto syncing = SyncAsync(tickerId, cancel);
                const std::int32_t count = co_await syncing;
                logger_.Debug(
                    "CoinCandleLibrary: coin {TickerId} topped up in the background — {Count} candles in {Ms}ms",
                    tickerId, count, watch.elapsed());
            }
        } catch (const OperationCanceledError&) {
            if (!alive->load()) {
                co_return;
            }
            // Tells the library's own stop from a cancellation inside one download, which is
            // logged like other failures while the loop goes on.
            if (cancel.stop_requested()) {
                break;
            }
            logger_.Warning("CoinCandleLibrary: downloading coin {TickerId} failed ({Error})", tickerId,
                            "The operation was canceled.");
        } catch (const std::exception& error) {
            if (!alive->load()) {
                co_return;
            }
            logger_.Warning("CoinCandleLibrary: downloading coin {TickerId} failed ({Error})", tickerId, error.what());
        }
    }
    if (alive->load()) {
        loopEnded_ = true;
    }
}

QCoro::Task<std::optional<std::vector<CandleDto>>> CoinCandleLibrary::TryBuildAsync(
    TavlinExchange exchange, std::string symbol, TavlinMarket market, TavlinTimeframe timeframe,
    std::optional<std::int32_t> limit, std::optional<DateTime> from, std::optional<DateTime> to,
    std::stop_token cancel) {
    std::int32_t tickerId = 0;
    // An unknown symbol has no id to queue, so nothing is requested for it.
    if (!TryGetTickerId(exchange, symbol, market, tickerId)) {
        co_return std::nullopt;
    }
    const auto alive = alive_;
    auto checking = IsCompleteAsync(tickerId);
    const bool complete = co_await checking;
    ThrowIfGone(alive);
    if (!complete) {
        // The caller gets no candles now; a handler registered with OnCoinUpdated learns when a
        // new build is worth trying.
        RequestCoin(tickerId, true);
        co_return std::nullopt;
    }
    // Builds from what is stored without topping it up. Nothing of the library is read after this
    // wait, so no alive check is needed.
    auto building = store_.BuildAsync(tickerId, timeframe, from, limit, to, clock_(), cancel);
    co_return co_await building;
}

QCoro::Task<std::optional<IntrabarCandles>> CoinCandleLibrary::TryGetIntrabarAsync(TavlinExchange exchange,
                                                                                   std::string symbol,
                                                                                   TavlinMarket market, DateTime from,
                                                                                   DateTime to, std::stop_token) {
    std::int32_t tickerId = 0;
    if (!TryGetTickerId(exchange, symbol, market, tickerId)) {
        co_return std::nullopt;
    }
    const auto alive = alive_;
    auto checking = IsCompleteAsync(tickerId);
    const bool complete = co_await checking;
    ThrowIfGone(alive);
    if (!complete) {
        co_return std::nullopt;
    }
    auto reading = store_.GetStoredAsync(tickerId, TimeExtensions::ToUnixMs(from), TimeExtensions::ToUnixMs(to));
    const std::vector<StoredCandleRow> rows = co_await reading;
    std::vector<IntrabarCandle> candles;
    candles.reserve(rows.size());
    std::string lastCode;
    TimeSpan span;
    for (const StoredCandleRow& row : rows) {
        // Rows of one timeframe come in runs, so its code is parsed when it changes rather than
        // per row.
        if (row.Timeframe != lastCode) {
            lastCode = row.Timeframe;
            span = TavlinTimeframe::Parse(lastCode).ApproximateSpan();
        }
        candles.push_back(
            IntrabarCandle{row.OpenTime(), span, row.OpenPrice, row.HighPrice, row.LowPrice, row.ClosePrice});
    }
    co_return IntrabarCandles(std::move(candles));
}

// False means unknown or not complete, and no download is queued. True means fresh or just
// synchronised; a failing sync throws to the caller.
QCoro::Task<bool> CoinCandleLibrary::TopUpAsync(TavlinExchange exchange, std::string symbol, TavlinMarket market,
                                                std::stop_token cancel) {
    std::int32_t tickerId = 0;
    if (!TryGetTickerId(exchange, symbol, market, tickerId)) {
        co_return false;
    }
    const auto alive = alive_;
    auto checking = IsCompleteAsync(tickerId);
    const bool complete = co_await checking;
    ThrowIfGone(alive);
    if (!complete) {
        co_return false;
    }
    if (!IsFresh(tickerId)) {
        auto syncing = SyncAsync(tickerId, cancel);
        co_await syncing;
    }
    co_return true;
}

QCoro::Task<> CoinCandleLibrary::DisposeAsync() {
    cancellation_.request_stop();
    if (loop_) {
        try {
            // The loop is a member, so the library must stay alive until this wait ends.
            co_await *loop_;
        } catch (...) {
            // The loop logs its own failures; ending it is all that is asked here.
        }
    }
}

}  // namespace tavlin
