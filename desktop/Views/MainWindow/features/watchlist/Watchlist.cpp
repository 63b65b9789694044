/*
 * Builds the watchlist section and handles its presses, filter, sorting and edit mode. Nearly
 * every change ends in BuildWatchlist, which empties the host, splits the listed ids into
 * available and unavailable tickers, and fills the host again. Rows of available tickers are
 * carried over in keptRows_ when their ticker is unchanged, so a rebuild mostly moves widgets
 * instead of making them. Opening or deleting a row runs as a coroutine that selects a chart
 * ticker and reloads the candles. The edit switches of the strategy and portfolio lists are kept
 * here too.
 */
#include "desktop/Views/MainWindow/features/watchlist/Watchlist.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <set>

#include "api_contracts/market/TickerKey.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/MarketEquivalent.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/Views/MainWindow/features/watchlist/WatchlistOrder.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

// Fully transparent white, the resting look of rows and rail buttons.
const QColor Transparent(255, 255, 255, 0);

constexpr int PortfolioTab = 2;

// The grid both kinds of row share: icon, symbol and tags, free width, price column, trash button.
Grid* RowGrid(Border* row) {
    row->CornerRadius(6).Padding({8, 7, 8, 7}).BorderThickness(1);
    auto* grid = row->SetChild(new Grid());
    grid->Columns(
        {{GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    return grid;
}

TextBlock* SymbolText(const std::string& symbol, const char* colour) {
    auto* text = new TextBlock(QString::fromStdString(symbol));
    text->Foreground(colour).Weight(600);
    return text;
}

}  // namespace

Watchlist::Watchlist(MainWindow& window, IWatchlistService& watchlist, ITickerStreamService& tickerStream,
                     CoinCandleLibrary& library)
    : window_(window), watchlist_(watchlist), tickerStream_(tickerStream), library_(library) {}

// The coroutines hold their own reference to this flag and read it after a wait, when the object
// itself may be gone.
Watchlist::~Watchlist() { *alive_ = false; }

void Watchlist::ClearHost() {
    StackPanel* host = window_.WatchlistHost;
    QLayout* layout = host->Layout();
    // Rows in keptRows_ leave the layout but are neither hidden nor deleted here. The build that
    // follows must place each of them again or drop it.
    std::set<const QWidget*> kept;
    for (const auto& [id, entry] : keptRows_) kept.insert(entry.Row.data());
    // Deleted later: a build may run inside a press handler of one of these rows.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget(); child != nullptr && !kept.contains(child)) {
            child->hide();
            child->deleteLater();
        }
        // takeAt hands the layout item over to the caller; deleting it does not delete the widget
        // it held.
        delete item;
    }
}

void Watchlist::DropKeptRows() {
    for (auto& [id, entry] : keptRows_) {
        // The pointer is null if the row was destroyed in the meantime. Hiding comes first because
        // deleteLater acts only once control is back in the event loop, and the row would show
        // until then.
        if (entry.Row) {
            entry.Row->hide();
            entry.Row->deleteLater();
        }
    }
    keptRows_.clear();
}

Border* Watchlist::TakeKeptRow(const TickerDto& ticker) {
    const auto found = keptRows_.find(ticker.TickerId);
    if (found == keptRows_.end()) return nullptr;
    KeptRow entry = std::move(found->second);
    // A row leaves the map as soon as it is asked for, so what remains at the end of a build is
    // just the rows nobody wanted.
    keptRows_.erase(found);
    // Every field counts: the row shows some of them and its handlers capture the whole ticker.
    if (!entry.Row || !entry.Trash || entry.Ticker != ticker) {
        if (entry.Row) {
            entry.Row->hide();
            entry.Row->deleteLater();
        }
        return nullptr;
    }
    // The edit mode may have changed since the row was last placed.
    entry.Trash->setVisible(watchEditMode_);
    return entry.Row;
}

void Watchlist::BuildWatchlist() {
    LiveMarket& live = window_.Live();
    // 1.
    ClearHost();
    // The row list and the price labels refer to widgets of the previous build, some of which are
    // about to go, so both are emptied and filled again below.
    watchRows_.clear();
    live.WatchPriceLabels().clear();
    // 2, 3, 4, 5.
    const std::vector<std::int32_t> ids = watchlist_.GetTickerIds();
    const auto& byId = live.TickersById();
    const auto& names = live.UnavailableNames();
    std::vector<TickerDto> available;
    std::vector<TickerDto> unavailable;
    std::vector<std::int32_t> toName;
    // Each id takes one of three ways. With ids 5, 8 and 9, where 5 is a known ticker and 8 has
    // only a stored name, 5 gets a normal row, 8 a dimmed one, and 9 is queued for a name. Until
    // the ticker list has loaded nothing is queued, since every id would look unknown; an id whose
    // name was already requested is not queued again.
    for (const std::int32_t id : ids) {
        if (const auto found = byId.find(id); found != byId.end()) {
            available.push_back(found->second);
            continue;
        }
        if (const auto named = names.find(id); named != names.end()) {
            unavailable.push_back(named->second);
        } else if (!live.Tickers().empty() && !live.NamesRequested().contains(id)) {
            toName.push_back(id);
        }
    }
    // Names arriving rebuild the section (LiveMarket).
    if (!toName.empty()) FireAndForget(live.NameUnavailableWatchAsync(std::move(toName)));
    // 6, 7. The ticks are read once for the whole build.
    const WatchlistOrder::Ticks ticks = tickerStream_.LatestTicks();
    // Only the available tickers are filtered and sorted; unavailable ones follow them in the
    // list's own order.
    available = WatchlistOrder::FilterAndSort(std::move(available), watchFilter_.toStdString(), watchSort_, ticks);
    // 8.
    StackPanel* host = window_.WatchlistHost;
    // The list is checked after filtering, so a filter that matches nothing also leads here when
    // there are no unavailable rows.
    if (available.empty() && unavailable.empty()) {
        auto* empty = new TextBlock(QString::fromUtf8(EmptyText));
        empty->setObjectName(QStringLiteral("WatchlistEmpty"));
        empty->Foreground("TextSecondary").FontSize(11);
        empty->setWordWrap(true);
        host->AddWithMargin(empty, Thickness{2, 0, 0, 0});
        // ClearHost spared the kept rows, and this early return skips the drop at the end of the
        // build.
        DropKeptRows();
        return;
    }
    // 9.
    ChartLoading& chart = window_.ChartLoad();
    // The chart's ticker is not among the known ones, so one is picked by the selection's symbol
    // and market. This comes before the highlight, which reads the chart's ticker.
    if (!byId.contains(chart.ChartTickerId())) {
        const ChartSelection& selection = chart.Selection();
        if (const auto pick =
                WatchlistOrder::ChartTickerFor(available, live.Tickers(), selection.Symbol, selection.Market)) {
            chart.SelectTicker(*pick);
        }
    }
    // 10.
    auto& labels = live.WatchPriceLabels();
    // Collected apart from keptRows_, which TakeKeptRow is still emptying while the loop runs.
    std::unordered_map<std::int32_t, KeptRow> built;
    for (const TickerDto& ticker : available) {
        Border* row = TakeKeptRow(ticker);
        // Null means the ticker is new to the section or one of its fields has changed.
        if (row == nullptr) row = BuildRow(ticker);
        built[ticker.TickerId] = {row, row->findChild<Border*>(QStringLiteral("TrashIcon")), ticker};
        host->AddWithMargin(row, Thickness{0, 0, 0, 3});
        watchRows_.emplace_back(row, ticker.TickerId);
        // The labels and the ticks share this key, made of exchange, symbol and market type,
        // because a symbol alone can occur on several exchanges or markets.
        const std::string id = TickerKey::ToId(ticker.ExchangeName, ticker.Symbol, ticker.MarketType);
        auto* price = row->findChild<TextBlock*>(QStringLiteral("WatchPrice"));
        auto* change = row->findChild<TextBlock*>(QStringLiteral("WatchChange"));
        labels[id] = {price, change};
        // Reused rows are refreshed as well. Without a tick, a new row keeps its dash and a reused
        // one what it last showed.
        if (const auto tick = ticks.find(id); tick != ticks.end())
            LiveMarket::ShowTickInRow(*price, *change, tick->second);
    }
    for (const TickerDto& ticker : unavailable) {
        host->AddWithMargin(BuildUnavailableWatchRow(ticker), Thickness{0, 0, 0, 3});
    }
    // What is left belongs to tickers that were removed, filtered out or changed into unavailable
    // ones. It must go before the assignment, which would forget these rows without deleting them.
    DropKeptRows();
    keptRows_ = std::move(built);
    // 11.
    HighlightWatchRows();
    // Subscribes for the rows just shown, so after the filter. The list is moved from, which is
    // why this comes last.
    FireAndForget(live.SubscribeWatchlistTicksAsync(std::move(available)));
}

Border* Watchlist::BuildRow(const TickerDto& ticker) {
    auto* row = new Border();
    row->setObjectName(QStringLiteral("WatchRow"));
    Grid* grid = RowGrid(row);
    Clickable(row, QString::fromStdString(
                       MarketTags::MarketDataText(MarketAvailability::ParseExchange(ticker.ExchangeName))));
    // Column 0: the coin.
    const QString coin = QString::fromStdString(ticker.BaseAsset.value_or(ticker.Symbol));
    grid->PlaceWithMargin(CoinIconView::Create(coin, 24, window_.CoinIcons()), 0, 0, {0, 0, 9, 0}, Qt::AlignVCenter);
    // Column 1: symbol and tags.
    auto* name = grid->Place(new StackPanel(Qt::Horizontal), 0, 1);
    grid->Layout()->setAlignment(name, Qt::AlignVCenter);
    name->AddWithMargin(SymbolText(ticker.Symbol, "TextPrimary"), {}, Qt::AlignVCenter, 2);
    if (MarketTags::IsFuturesMarket(ticker.MarketType)) {
        name->AddWithMargin(MarketTags::FuturesTag(), {6, 0, 0, 0}, Qt::AlignVCenter);
    }
    if (!ticker.IsActive) {
        name->AddWithMargin(MarketTags::SmallTag(QStringLiteral("DELISTED")), {6, 0, 0, 0}, Qt::AlignVCenter);
    }
    // Column 3: price and move.
    auto* prices = grid->PlaceWithMargin(new StackPanel(Qt::Vertical), 0, 3, {6, 0, 4, 0}, Qt::AlignVCenter);
    // A dash stands in until the first tick arrives.
    auto* price = prices->Add(new TextBlock(QStringLiteral("\u2014")), Qt::AlignRight);
    // BuildWatchlist finds the labels of new and reused rows by these object names; a changed name
    // would leave it with null pointers.
    price->setObjectName(QStringLiteral("WatchPrice"));
    price->Foreground("TextPrimary").Weight(600).FontSize(12);
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* change = prices->Add(new TextBlock(QString()), Qt::AlignRight);
    change->setObjectName(QStringLiteral("WatchChange"));
    change->Foreground("TextSecondary").FontSize(11);
    change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Column 4: the trash button, in edit mode.
    Border* trash = UiKit::BuildTrashIcon(false, QStringLiteral("Delete"), 15, 2.24, 2);
    grid->PlaceWithMargin(trash, 0, 4, {2, 0, 2, 0}, Qt::AlignVCenter);
    // The button is made even outside edit mode, so that a reused row only has to show or hide it.
    trash->setVisible(watchEditMode_);
    // The trash button takes its press, so the row never sees it.
    OnPointerPressed(trash, [this, ticker](QObject*, QEvent*) { FireAndForget(DeleteWatchedAsync(ticker)); });

    const std::int32_t id = ticker.TickerId;
    // The chart's ticker is asked for at the time of the hover, as a kept row can outlive many
    // changes of the chart.
    UiKit::WireHover(row, [this, id] { return id == window_.ChartLoad().ChartTickerId(); });
    // The handler holds a copy of the whole ticker, so a row must not be reused once any field
    // differs.
    OnPointerPressed(row, [this, ticker](QObject*, QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return;
        FireAndForget(OpenWatchedAsync(ticker));
    });
    return row;
}

// These rows never enter keptRows_: each build deletes the old ones and makes them anew.
Border* Watchlist::BuildUnavailableWatchRow(const TickerDto& ticker) {
    auto* row = new Border();
    row->setObjectName(QStringLiteral("UnavailableWatchRow"));
    Grid* grid = RowGrid(row);
    row->Background(Transparent).BorderBrush(Transparent);
    const TavlinExchange exchange = MarketAvailability::ParseExchange(ticker.ExchangeName);
    row->setToolTip(QString::fromStdString(MarketAvailability::UnavailableText(ticker.Symbol, exchange)));
    // Without a stated base asset, the coin is derived from the symbol.
    const QString coin = QString::fromStdString(ticker.BaseAsset.value_or(MarketEquivalent::BaseAsset(ticker.Symbol)));
    grid->PlaceWithMargin(CoinIconView::Create(coin, 24, window_.CoinIcons()), 0, 0, {0, 0, 9, 0}, Qt::AlignVCenter);
    auto* symbol = grid->PlaceWithMargin(SymbolText(ticker.Symbol, "TextSecondary"), 0, 1, {}, Qt::AlignVCenter, 2);
    (void)symbol;
    auto* note = grid->PlaceWithMargin(new TextBlock(QStringLiteral("Not available")), 0, 3, {6, 0, 4, 0},
                                       Qt::AlignVCenter | Qt::AlignRight);
    note->Foreground("TextSecondary").FontSize(11);
    Border* trash = UiKit::BuildTrashIcon(false, QStringLiteral("Delete"), 15, 2.24, 2);
    grid->PlaceWithMargin(trash, 0, 4, {2, 0, 2, 0}, Qt::AlignVCenter);
    OnPointerPressed(trash, [this, ticker](QObject*, QEvent*) {
        // Posted: the list's change rebuilds the section, and this button goes with it.
        QTimer::singleShot(0, &window_, [this, ticker] { DeleteUnavailable(ticker); });
    });
    // Dimmed, with no press, hover or highlight.
    auto* dim = new QGraphicsOpacityEffect(row);
    dim->setOpacity(0.6);
    row->setGraphicsEffect(dim);
    return row;
}

void Watchlist::HighlightWatchRows() {
    const bool portfolio = window_.Workspace().Mode == 2;
    const std::int32_t chartId = window_.ChartLoad().ChartTickerId();
    for (const auto& [row, id] : watchRows_) {
        // A row may have been destroyed since the last build.
        if (!row) continue;
        // In portfolio mode no row is marked, not even the chart's.
        const bool selected = !portfolio && id == chartId;
        row->Background(selected ? ColorRef("SelectedPill") : ColorRef(Transparent));
        row->BorderBrush(selected ? ColorRef("WhiteHair") : ColorRef(Transparent));
        row->update();
    }
}

// The ticker is taken by value: the row whose handler started this can be rebuilt and deleted
// during the waits.
QCoro::Task<> Watchlist::OpenWatchedAsync(TickerDto ticker) {
    const std::shared_ptr<bool> alive = alive_;
    // 1.
    auto confirming = window_.PortfolioEditor().ConfirmLeaveDirtyPortfolioAsync();
    const bool leave = co_await confirming;
    // Declining to leave the portfolio changes nothing: the chart, the highlight and the drawer
    // stay as they are.
    if (!*alive || !leave) co_return;
    // 2.
    window_.ChartLoad().SelectTicker(ticker);
    // Must follow SelectTicker, because the highlight compares each row with the chart's current
    // ticker.
    HighlightWatchRows();
    // 3.
    LayoutPersistence& layout = window_.Layout();
    // Only the portfolio tools are closed; another open drawer stays.
    if (layout.CurrentDrawer() == LayoutPersistence::PortfolioTools) layout.SetDrawerState(LayoutPersistence::NoDrawer);
    layout.ApplyDrawerState();
    // 4. SetPanelMode (1 with a strategy, else 0): filled by the strategy workspace.
    // 5.
    ChartLoading& chart = window_.ChartLoad();
    auto reloading = chart.ReloadCandlesAsync();
    co_await reloading;
    if (!*alive) co_return;
}

// Removes a watched ticker and, if the chart was showing it, moves the chart to the first
// remaining one that is known. The chart is compared before the removal, and the new ticker is
// selected before the rebuild so that its row is highlighted.
QCoro::Task<> Watchlist::DeleteWatchedAsync(TickerDto ticker) {
    const std::shared_ptr<bool> alive = alive_;
    ChartLoading& chart = window_.ChartLoad();
    // 2.
    const bool wasChart = ticker.TickerId == chart.ChartTickerId();
    // 3.
    watchlist_.Remove(ticker.TickerId);
    // 4.
    bool moved = false;
    if (wasChart) {
        const auto& byId = window_.Live().TickersById();
        // With 7, 3 and 9 listed, 7 on the chart and 3 not available, deleting 7 skips 3 and
        // selects 9. If none qualifies, moved stays false and no candles are reloaded.
        for (const std::int32_t id : watchlist_.GetTickerIds()) {
            if (const auto next = byId.find(id); next != byId.end()) {
                chart.SelectTicker(next->second);
                moved = true;
                break;
            }
        }
    }
    // 5.
    BuildWatchlist();
    // 6.
    if (moved) {
        auto reloading = chart.ReloadCandlesAsync();
        co_await reloading;
    }
    if (!*alive) co_return;
}

void Watchlist::DeleteUnavailable(const TickerDto& ticker) {
    // Done before the removal, so that the rebuild it sets off already finds the name gone.
    window_.Live().ForgetUnavailableName(ticker.TickerId);
    // The list's change notification rebuilds the section.
    watchlist_.Remove(ticker.TickerId);
}

void Watchlist::OnWatchSearchToggle() { UiKit::ToggleSearchBox(window_.WatchFilter, window_.WatchSearchBtn); }

void Watchlist::OnWatchFilter(const QString& text) {
    // Each edit of the text rebuilds the section. Rows that still match are reused; those filtered
    // out are dropped and built again when they return.
    watchFilter_ = text;
    BuildWatchlist();
}

void Watchlist::OnWatchSort() {
    // The position in this array is the value stored in watchSort_ and passed to FilterAndSort, so
    // the order here cannot change alone.
    static const char* const labels[] = {"Added", "Name (A\u2013Z)", "% Move (High\u2192Low)",
                                         "% Move (Low\u2192High)"};
    UiKit::MenuSection section;
    for (int sort = 0; sort < 4; ++sort) {
        section.Items.push_back(
            {QString::fromUtf8(labels[sort]), [this, sort] { SetWatchSort(sort); }, sort == watchSort_});
    }
    UiKit::ShowGroupedMenu(window_.WatchSortBtn, {section});
}

void Watchlist::SetWatchSort(int sort) {
    // Keeps the value within the four menu entries: 7 becomes 3 and -1 becomes 0.
    watchSort_ = std::clamp(sort, 0, 3);
    BuildWatchlist();
}

void Watchlist::SetWatchEditMode(bool on) {
    // Set before the rebuild, during which both new and reused rows read it to show or hide their
    // trash button.
    watchEditMode_ = on;
    window_.WatchEditBtn->Stroke(on ? "Brand" : "TextSecondary");
    window_.WatchEditBtn->update();
    BuildWatchlist();
}

void Watchlist::SetStrategyEditMode(bool on) {
    // The flag is kept here, but the list it affects is built by the strategy listing, so it has
    // to be set before that call.
    strategyEditMode_ = on;
    window_.StrategyEditBtn->Stroke(on ? "Brand" : "TextSecondary");
    window_.StrategyEditBtn->update();
    window_.StrategyListing().BuildStrategyList();
}

void Watchlist::SetPortfolioEditMode(bool on) {
    portfolioEditMode_ = on;
    window_.PortfolioEditBtn->Stroke(on ? "Brand" : "TextSecondary");
    window_.PortfolioEditBtn->update();
    window_.SavedPortfolios().BuildPortfolioList();
}

void Watchlist::OnToggleWatchEdit() { SetWatchEditMode(!watchEditMode_); }
void Watchlist::OnToggleStrategyEdit() { SetStrategyEditMode(!strategyEditMode_); }
void Watchlist::OnTogglePortfolioEdit() { SetPortfolioEditMode(!portfolioEditMode_); }
void Watchlist::OnStrategyRefresh() {
    // Reloaded first, so that the list is built after the reload was asked for.
    window_.SavedStrategies().ReloadStrategies();
    window_.StrategyListing().BuildStrategyList();
}

void Watchlist::WarmWatchlistCoins() {
    const auto& byId = window_.Live().TickersById();
    // Goes through the whole watchlist whatever the filter hides, and skips ids without a known
    // ticker.
    for (const std::int32_t id : watchlist_.GetTickerIds()) {
        if (const auto ticker = byId.find(id); ticker != byId.end())
            library_.RequestCoin(ticker->second.TickerId, false);
    }
}

}  // namespace tavlin
