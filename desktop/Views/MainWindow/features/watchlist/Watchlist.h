#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "api_contracts/market/TickerDto.h"

namespace tavlin {

class Border;
class CoinCandleLibrary;
class ITickerStreamService;
class IWatchlistService;
class MainWindow;

// The WATCHLIST section of the library: a row per watched coin with its live price and move, dimmed
// "Not available" rows for coins the server no longer offers, four sorts, a text filter and an edit
// mode with delete buttons; a row press opens the coin's chart. Also the edit modes of the strategy and
// portfolio sections, whose lists read them. A build keeps the row of a coin whose ticker has not
// changed and only moves it into its new place, so refiltering, resorting and list changes cost little;
// the press and delete handlers use only the ticker they captured. UI thread only.
class Watchlist {
public:
    Watchlist(MainWindow& window, IWatchlistService& watchlist, ITickerStreamService& tickerStream,
              CoinCandleLibrary& library);
    // A row press still waiting for its chart resumes into nothing.
    ~Watchlist();
    Watchlist(const Watchlist&) = delete;
    Watchlist& operator=(const Watchlist&) = delete;

    void BuildWatchlist();
    // Selected: the chart's ticker, unless the bottom panel shows portfolios.
    void HighlightWatchRows();

    void OnWatchSearchToggle();
    void OnWatchSort();
    void OnWatchFilter(const QString& text);
    void OnToggleWatchEdit();
    void OnToggleStrategyEdit();
    void OnTogglePortfolioEdit();
    void OnStrategyRefresh();

    // The sort menu's choice (0 added, 1 name, 2 move high to low, 3 low to high), then a build.
    void SetWatchSort(int sort);
    int WatchSort() const { return watchSort_; }
    const QString& WatchFilterText() const { return watchFilter_; }
    bool WatchEditMode() const { return watchEditMode_; }
    bool StrategyEditMode() const { return strategyEditMode_; }
    bool PortfolioEditMode() const { return portfolioEditMode_; }
    // Edit mode set from outside (a collapsing section leaves it); the icon follows, the list is rebuilt.
    void SetWatchEditMode(bool on);
    void SetStrategyEditMode(bool on);
    void SetPortfolioEditMode(bool on);

    // The built rows of available coins in display order, with their ticker ids.
    const std::vector<std::pair<QPointer<Border>, std::int32_t>>& WatchRows() const { return watchRows_; }

    // A row press: the coin becomes the chart's, then its candles load.
    QCoro::Task<> OpenWatchedAsync(TickerDto ticker);
    // A row's trash button: the coin leaves the list; the chart moves to the next watched coin when it
    // showed this one.
    QCoro::Task<> DeleteWatchedAsync(TickerDto ticker);
    void DeleteUnavailable(const TickerDto& ticker);

    // Asks the candle library to refresh every available watched coin, not urgently.
    void WarmWatchlistCoins();

    static constexpr const char* EmptyText =
        "Watchlist empty \u2014 star a coin in the ticker picker above the chart to add it.";

private:
    Border* BuildRow(const TickerDto& ticker);
    Border* BuildUnavailableWatchRow(const TickerDto& ticker);
    // Takes every row out of the host; the rows of available coins are kept for the next build, the
    // rest is deleted later.
    void ClearHost();
    // The kept row of this ticker, taken from the kept set, when it shows exactly this ticker.
    Border* TakeKeptRow(const TickerDto& ticker);
    // Deletes (later) the kept rows no build took.
    void DropKeptRows();

    struct KeptRow {
        QPointer<Border> Row;
        QPointer<Border> Trash;
        TickerDto Ticker;
    };

    MainWindow& window_;
    IWatchlistService& watchlist_;
    ITickerStreamService& tickerStream_;
    CoinCandleLibrary& library_;

    std::vector<std::pair<QPointer<Border>, std::int32_t>> watchRows_;
    // The rows of the last build by ticker id, and those taken out for the build running now.
    std::unordered_map<std::int32_t, KeptRow> keptRows_;
    int watchSort_ = 0;
    QString watchFilter_;
    bool watchEditMode_ = false;
    bool strategyEditMode_ = false;
    bool portfolioEditMode_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
