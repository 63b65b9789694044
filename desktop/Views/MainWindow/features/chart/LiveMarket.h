#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerTickDto.h"
#include "client_core/async/CompletionSource.h"
#include "client_core/candles/ChartSeries.h"
#include "client_core/logging/Logger.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "desktop/elements/TextBlock.h"

class QObject;

namespace tavlin {

class CoinCandleLibrary;
class ICandleHubService;
class ITavlinApiService;
class ITickerStreamService;
class MainWindow;

// The server's ticker list and the window's two live feeds: which markets are available (and where the
// chart moves when its market is gone), whether there is a chart to run on, the watchlist rows' ticks,
// and the chart market's live candles, joined after each chart load whenever the market changed. Hub
// callbacks only post to the UI thread; everything else runs there.
class LiveMarket {
public:
    // The candle stream the window holds or is about to join, by member names ("Kraken", "Spot").
    struct LiveStream {
        std::string Exchange;
        std::string Symbol;
        std::string Market;
        bool operator==(const LiveStream&) const = default;
    };
    using PriceLabels = std::pair<QPointer<TextBlock>, QPointer<TextBlock>>;

    LiveMarket(MainWindow& window, std::shared_ptr<ICandleHubService> candleHub, ITickerStreamService& tickerStream,
               std::shared_ptr<ITavlinApiService> api, CoinCandleLibrary& library, Logger log,
               std::chrono::milliseconds resubscribeDelay);
    // The hub callbacks that still arrive post nothing.
    ~LiveMarket();
    LiveMarket(const LiveMarket&) = delete;
    LiveMarket& operator=(const LiveMarket&) = delete;

    // Once, at construction: the ticker stream's ticks reach the watchlist rows.
    void WireTickerTicks();

    // Installs the server's list: the active tickers and those with an inception date, ordered by symbol;
    // the chart moves off a market that is gone; the candle library learns the ids.
    void ApplyTickers(std::vector<TickerDto> tickers);
    const std::vector<TickerDto>& Tickers() const { return tickers_; }
    const std::map<std::int32_t, TickerDto>& TickersById() const { return tickersById_; }

    bool IsAvailable(TavlinExchange exchange, std::string_view symbol, TavlinMarket market) const;
    // Moves the chart selection to an equivalent market when its own is gone; loads nothing.
    void EnsureChartMarketAvailable();
    bool IsChartReady(std::size_t minimumCandles) const;
    std::optional<std::string> ChartNotReadyReason() const;
    std::string ChartUnavailableMessage(std::string_view symbol) const;
    std::string ResolveBaseAsset(const std::optional<std::string>& symbol) const;

    // Names of watched coins the list no longer offers, asked once per id until the next ApplyTickers.
    QCoro::Task<> NameUnavailableWatchAsync(std::vector<std::int32_t> tickerIds);
    const std::map<std::int32_t, TickerDto>& UnavailableNames() const { return unavailableNames_; }
    const std::set<std::int32_t>& NamesRequested() const { return namesRequested_; }
    // A deleted unavailable row's name is dropped with it.
    void ForgetUnavailableName(std::int32_t tickerId) { unavailableNames_.erase(tickerId); }
    // The ticker stream follows exactly these rows.
    QCoro::Task<> SubscribeWatchlistTicksAsync(std::vector<TickerDto> tickers);
    // The labels of a watchlist row, by TickerKey.ToId; the watchlist fills this with every build.
    std::map<std::string, PriceLabels>& WatchPriceLabels() { return watchPriceLabels_; }
    // On the hub thread: posts the tick to its row.
    void OnTickerTick(const TickerTickDto& tick);
    static void ShowTickInRow(TextBlock& price, TextBlock& change, const TickerTickDto& tick);

    // After every new candle set: joins the chart market's candles unless the window holds them already;
    // of several quick switches only the last is joined.
    QCoro::Task<> SubscribeLiveCandlesAsync();
    // On the hub thread: posts the candle to the chart's candle set, which takes it only for its market.
    void OnLiveCandle(const ChartMarket& market, const CandleDto& candle);
    // A live candle or gap fill: the views that follow the last candle.
    void ApplyLiveCandleUpdate(const std::vector<CandleDto>& candles);
    const std::optional<LiveStream>& LiveCandleStream() const { return liveCandleStream_; }

private:
    // Where hub threads post: cleared, under its lock, when the window goes.
    struct UiPost {
        std::mutex Lock;
        QObject* Target = nullptr;
    };
    template <typename Job>
    static void Post(const std::shared_ptr<UiPost>& post, Job job);
    QCoro::Task<> DelayAsync(std::chrono::milliseconds delay);

    MainWindow& window_;
    std::shared_ptr<ICandleHubService> candleHub_;
    ITickerStreamService& tickerStream_;
    std::shared_ptr<ITavlinApiService> api_;
    CoinCandleLibrary& library_;
    Logger log_;
    std::chrono::milliseconds resubscribeDelay_;

    std::vector<TickerDto> tickers_;
    std::map<std::int32_t, TickerDto> tickersById_;
    std::map<std::int32_t, TickerDto> unavailableNames_;
    std::set<std::int32_t> namesRequested_;
    std::map<std::string, PriceLabels> watchPriceLabels_;
    std::optional<LiveStream> liveCandleStream_;
    int tickSubscription_ = 0;
    std::shared_ptr<UiPost> post_;
    std::vector<CompletionSource<bool>> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
