#pragma once

#include <QPointer>
#include <QString>
#include <unordered_map>

#include "api_contracts/market/TickerDto.h"

class QWidget;

namespace tavlin {

class Flyout;
class IWatchlistService;
class MainWindow;
class StackPanel;
class TextBox;

// The ticker picker under the chart toolbar's ticker pill: a search box over the tickers that can be
// charted. A row makes its ticker the chart's market and reloads the chart (the timeframe stays); a
// row's star adds the ticker to the watchlist or takes it off, and the picker stays open. Built on its
// first opening and kept; the list is refilled on every opening, keystroke and star, keeping the rows
// whose ticker and star are unchanged. UI thread only.
class TickerPicker {
public:
    TickerPicker(MainWindow& window, IWatchlistService& watchlist);

    // Opens the picker with an empty search and the keyboard in its box.
    void OnOpenTickerPicker();
    Flyout* BuildTickerFlyout();
    // The rows for the current search (at most TickerPickerFilter::MaxRows), or "No matches.".
    void RefreshTickerPickerList();

    // A row's press and its star's.
    void PickTicker(const TickerDto& ticker);
    void ToggleWatched(int tickerId);

    Flyout* PickerFlyout() const { return flyout_.data(); }
    TextBox* SearchBox() const { return searchBox_.data(); }
    StackPanel* List() const { return list_.data(); }
    const QString& Query() const { return query_; }

private:
    QWidget* BuildRow(const TickerDto& ticker, const QString& iconAsset, bool futures, bool delisted,
                      const QString& exchange);

    struct KeptRow {
        QPointer<QWidget> Row;
        TickerDto Ticker;
        bool Watched = false;
    };

    MainWindow& window_;
    IWatchlistService& watchlist_;
    QPointer<Flyout> flyout_;
    QPointer<TextBox> searchBox_;
    QPointer<StackPanel> list_;
    QString query_;
    // The rows of the last refill by ticker id.
    std::unordered_map<int, KeptRow> keptRows_;
};

}  // namespace tavlin
