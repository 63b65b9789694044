/*
 * Runs the search popup that changes the chart's market. Each refill takes the query and the
 * window's ticker list through TickerPickerFilter, reuses a widget from the last refill where
 * ticker and star are the same, and builds the rest. A press on a row sets the chart selection,
 * hides the popup and starts a reload; a press on a star changes the watchlist and refills.
 * keptRows_ carries the widgets from one refill to the next.
 */
#include "desktop/Views/MainWindow/features/chart/TickerPicker.h"

#include <QSignalBlocker>

#include "client_core/account/IWatchlistService.h"
#include "client_core/async/FireAndForget.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/Views/MainWindow/features/chart/TickerPickerFilter.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeChips.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr const char* ChevronUp = "M18 15 L12 9 L6 15";
constexpr const char* ChevronDown = "M6 9 L12 15 L18 9";

}  // namespace

TickerPicker::TickerPicker(MainWindow& window, IWatchlistService& watchlist) : window_(window), watchlist_(watchlist) {}

void TickerPicker::OnOpenTickerPicker() {
    if (!flyout_) BuildTickerFlyout();
    // Cleared by hand, because the signal that normally updates query_ is blocked below.
    query_.clear();
    {
        // Emptying the box is not a keystroke: the list is built once, below.
        const QSignalBlocker quiet(searchBox_.data());
        searchBox_->clear();
    }
    RefreshTickerPickerList();
    flyout_->Open();
    searchBox_->setFocus(Qt::PopupFocusReason);
}

Flyout* TickerPicker::BuildTickerFlyout() {
    auto* flyout = new Flyout(window_.TickerPickerPill, Flyout::Placement::BottomEdgeAlignedLeft);
    flyout->setObjectName(QStringLiteral("TickerPicker"));
    auto* box = new TextBox();
    box->setObjectName(QStringLiteral("TickerSearchBox"));
    box->setPlaceholderText(QStringLiteral("Search ticker\u2026"));
    QFont font = box->font();
    font.setPixelSize(InterfaceScale::ToPixelsRounded(12));
    box->setFont(font);
    QObject::connect(box, &QLineEdit::textChanged, flyout, [this](const QString& text) {
        query_ = text;
        RefreshTickerPickerList();
    });
    auto* list = new StackPanel(Qt::Vertical);
    list->setObjectName(QStringLiteral("TickerList"));
    list->setContentsMargins(0, 0, InterfaceScale::ToPixelsRounded(14), 0);  // room for the scroll bar
    auto* scroll = new ScrollViewer();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->SetContent(list);
    scroll->setMaximumHeight(InterfaceScale::ToPixelsRounded(360));
    auto* content = new StackPanel(Qt::Vertical);
    content->Width(300).Spacing(8);
    content->Add(box);
    content->Add(scroll);
    flyout->SetContent(content);
    // The pill's chevron points up while the picker is open.
    QObject::connect(flyout, &Flyout::Opened, flyout, [this] {
        if (window_.TickerArrow) window_.TickerArrow->Data(IconGeometry::FromText(ChevronUp));
    });
    QObject::connect(flyout, &Flyout::Closed, flyout, [this] {
        if (window_.TickerArrow) window_.TickerArrow->Data(IconGeometry::FromText(ChevronDown));
    });
    // These are QPointers: if the flyout is destroyed, flyout_ reads null and the next opening
    // builds a new one.
    flyout_ = flyout;
    searchBox_ = box;
    list_ = list;
    return flyout;
}

void TickerPicker::RefreshTickerPickerList() {
    // Null until the flyout has been built; ToggleWatched may be called before that and then only
    // changes the watchlist.
    if (!list_) return;
    QBoxLayout* layout = list_->Layout();
    std::unordered_map<int, KeptRow> kept = std::move(keptRows_);
    // A moved-from map is valid but its content is unspecified, so it is emptied before it is
    // filled again.
    keptRows_.clear();
    std::unordered_map<const QWidget*, int> keptIds;
    for (const auto& [id, entry] : kept) keptIds.emplace(entry.Row.data(), id);
    // A star's press refills the list under it: the old rows go once the press was handled.
    auto drop = [](QWidget* row) {
        row->hide();
        row->deleteLater();
    };
    // takeAt hands over the layout item, which must be deleted here. That does not delete its
    // widget, so a kept row survives and can be added again below; the stretch from the last
    // refill has no widget and just goes.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* row = item->widget(); row != nullptr && !keptIds.contains(row)) drop(row);
        delete item;
    }
    const std::vector<TickerPickerFilter::Row> rows =
        TickerPickerFilter::Candidates(window_.Live().Tickers(), query_.toStdString());
    if (rows.empty()) {
        auto* none = new TextBlock(QString::fromUtf8(TickerPickerFilter::NoMatches.data(),
                                                     static_cast<qsizetype>(TickerPickerFilter::NoMatches.size())));
        none->setObjectName(QStringLiteral("TickerNoMatches"));
        none->Foreground("TextSecondary").FontSize(11);
        list_->AddWithMargin(none, Thickness{2, 4, 0, 0});
    }
    for (const TickerPickerFilter::Row& row : rows) {
        // Points into the window's ticker list, which must not be replaced during this loop;
        // keptRows_ stores a copy.
        const TickerDto& ticker = *row.Ticker;
        const bool watched = watchlist_.Contains(ticker.TickerId);
        QWidget* widget = nullptr;
        // The row's looks and handlers all follow from its ticker and its star.
        if (const auto found = kept.find(ticker.TickerId); found != kept.end()) {
            // The stored copy is compared by value, so a new server list with the same data keeps
            // the widgets. If the watched flag flips from false to true, the row is dropped and
            // built again with the new star.
            if (found->second.Row && found->second.Ticker == ticker && found->second.Watched == watched) {
                widget = found->second.Row;
            } else if (found->second.Row) {
                drop(found->second.Row);
            }
            // Taken out of the map so that the last loop drops only rows that are no longer
            // listed. Should an id occur twice, the second row is built fresh and replaces the
            // first in keptRows_; the next refill then does not know the first and drops it.
            kept.erase(found);
        }
        if (widget == nullptr) {
            widget = BuildRow(ticker, QString::fromStdString(row.IconAsset), row.Futures, row.Delisted,
                              QString::fromStdString(EnumToString(row.Exchange)));
        }
        keptRows_[ticker.TickerId] = {widget, ticker, watched};
        list_->AddWithMargin(widget, Thickness{0, 0, 0, 2});
    }
    // Left over are rows the search no longer finds; the layout loop spared them, so they have to
    // go here.
    for (auto& [id, entry] : kept) {
        if (entry.Row) drop(entry.Row);
    }
    list_->AddStretch();
}

QWidget* TickerPicker::BuildRow(const TickerDto& ticker, const QString& iconAsset, bool futures, bool delisted,
                                const QString& exchange) {
    auto* row = new Border();
    row->setObjectName(QStringLiteral("TickerRow"));
    row->setProperty("tickerId", ticker.TickerId);
    row->CornerRadius(6).Padding({6, 5, 6, 5}).Background(QColor(255, 255, 255, 0));
    row->setCursor(Qt::PointingHandCursor);
    auto* grid = row->SetChild(new Grid());
    grid->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});

    grid->PlaceWithMargin(CoinIconView::Create(iconAsset, 24, window_.CoinIcons()), 0, 0, {0, 0, 9, 0},
                          Qt::AlignVCenter);
    auto* symbol = new TextBlock(QString::fromStdString(ticker.Symbol));
    symbol->setObjectName(QStringLiteral("TickerSymbol"));
    symbol->Foreground("TextPrimary").Weight(600);
    if (futures || delisted) {
        auto* tagged = new StackPanel(Qt::Horizontal);
        tagged->Add(symbol, Qt::AlignVCenter);
        if (futures) tagged->AddWithMargin(MarketTags::FuturesTag(), {6, 0, 0, 0}, Qt::AlignVCenter);
        if (delisted) {
            tagged->AddWithMargin(MarketTags::SmallTag(QStringLiteral("DELISTED")), {6, 0, 0, 0}, Qt::AlignVCenter);
        }
        // The stretch takes the spare width, so the tags stay next to the symbol.
        tagged->AddStretch();
        grid->PlaceWithMargin(tagged, 0, 1, {}, Qt::AlignVCenter);
    } else {
        grid->PlaceWithMargin(symbol, 0, 1, {}, Qt::AlignVCenter);
    }
    auto* venue = new TextBlock(exchange);
    venue->Foreground("TextSecondary").FontSize(11);
    grid->PlaceWithMargin(venue, 0, 2, {8, 0, 10, 0}, Qt::AlignVCenter);
    const int id = ticker.TickerId;
    Border* star = TimeframeChips::StarIcon(watchlist_.Contains(id));
    // The star takes its press: the row does not also react.
    OnPointerPressed(star, [this, id](QObject*, QEvent*) { ToggleWatched(id); });
    grid->PlaceWithMargin(star, 0, 3, {}, Qt::AlignVCenter);

    UiKit::WireHover(row, [] { return false; });
    // Copied, since the row can outlive the list entry behind the reference. A kept row's copy
    // stays right, because a changed ticker gets a new row.
    const TickerDto picked = ticker;
    OnPointerPressed(row, [this, picked](QObject*, QEvent*) { PickTicker(picked); });
    return row;
}

void TickerPicker::PickTicker(const TickerDto& ticker) {
    window_.ChartLoad().SelectTicker(ticker);
    if (flyout_) flyout_->hide();
    // HighlightWatchRows: filled by the watchlist.
    FireAndForget(window_.ChartLoad().ReloadCandlesAsync());
}

void TickerPicker::ToggleWatched(int tickerId) {
    if (watchlist_.Contains(tickerId)) {
        watchlist_.Remove(tickerId);
    } else {
        watchlist_.Add(tickerId);
    }
    // Refilled after the change, so Contains gives the new state; the toggled row no longer
    // matches its stored flag and is replaced, while the others stay.
    RefreshTickerPickerList();
    // BuildWatchlist: filled by the watchlist.
}

}  // namespace tavlin
