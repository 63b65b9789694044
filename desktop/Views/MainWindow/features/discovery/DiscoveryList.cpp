/*
 * Fetches the stored discovery results, narrows and sorts them through DiscoveryListView::Apply,
 * and shows them as cards in the host panel. A change of sort, timeframe, buy-and-hold filter or
 * search text writes to view_ or the filter box and then calls OnDiscoveryFilter, which fetches
 * again rather than reusing results_. results_ holds the reply as received and feeds the menu's
 * timeframes, while shown_ holds the narrowed copy that the virtual list's builder indexes. shown_
 * must therefore be replaced before the row count is set. A click on a card turns its result into
 * a SavedStrategy and hands it to the strategy loader.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"

#include <QColor>
#include <QLayout>
#include <QLayoutItem>
#include <QMouseEvent>

#include "client_core/account/SavedStrategy.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTableRules.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTimeframes.h"
#include "desktop/controls/ToggleChip.h"
#include "desktop/controls/VirtualRowList.h"
#include "desktop/discovery/DiscoveryApiService.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// An absent text reads as an empty string, so the card's labels can be joined without testing each
// field.
QString Text(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

}  // namespace

DiscoveryList::DiscoveryList(MainWindow& window) : window_(window) {}

// Empties the layout from the front until takeAt returns null. The layout gives up its item, which
// is deleted here, while the widget stays a child of the host until its deferred deletion runs.
void DiscoveryList::ClearHost() {
    QLayout* layout = window_.DiscoveryListHost->Layout();
    // Deleted later: a rebuild may run inside a press handler of one of these cards.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            // Hidden at once, because the deferred deletion would otherwise leave the old card
            // visible beside the new content until the event loop comes round.
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
}

void DiscoveryList::OnDiscoveryFilter() {
    // Callbacks can still arrive while the window is closing; no new fetch starts then.
    if (window_.Lifetime().Ended()) return;
    FireAndForget(BuildDiscoveryListAsync());
}

QCoro::Task<> DiscoveryList::BuildDiscoveryListAsync() {
    // The token is a local of the coroutine, so it can be tested after the await without touching
    // this, which may be gone by then.
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    // 1. The client never throws: a failed read is an empty list.
    auto fetched = window_.DiscoveryClient().GetResultsAsync(std::nullopt, std::nullopt, std::nullopt);
    std::vector<DiscoveryResultDto> reply = co_await fetched;
    if (alive.expired()) co_return;
    // 2.
    results_ = std::move(reply);
    // 3. to 6.
    view_.Search = window_.DiscoveryFilter->text();
    // Read after the fetch, so text typed while the reply was under way already counts in this
    // rebuild.
    shown_ = DiscoveryListView::Apply(results_, view_);
    StackPanel* host = window_.DiscoveryListHost;
    // 7. to 9. One list of cards, kept while it stays in the host; it builds the cards in view.
    if (shown_.empty()) {
        // The list is emptied and forgotten before ClearHost runs. Its widget keeps the host as
        // parent until the deferred deletion, so without the reset CardRows would still return it
        // and the next rebuild would reuse a dying list.
        if (list_ != nullptr) list_->SetRows(0);
        list_ = nullptr;
        ClearHost();
        auto* empty = new TextBlock(QString::fromUtf8(EmptyText));
        empty->setObjectName(QStringLiteral("DiscoveryListEmpty"));
        empty->Foreground("TextSecondary").FontSize(12);
        empty->setWordWrap(true);
        host->AddWithMargin(empty, Thickness{2, 6, 2, 6}, Qt::AlignTop);
    } else {
        // Null on the first rebuild with results and after an empty one; the host then holds
        // nothing or the empty text, which has to go before the list is added.
        if (CardRows() == nullptr) {
            ClearHost();
            list_ = new VirtualRowList();
            list_->setObjectName(QStringLiteral("DiscoveryCards"));
            list_->SetSlotMargin(Thickness{0, 0, 0, 6});
            // The builder captures this and looks rows up in shown_ when asked, so a list kept
            // across rebuilds draws from the newest results. An index past the end of a shortened
            // shown_ yields a blank widget instead of an out-of-range read.
            list_->SetBuilder([this](int index, QWidget* /*reused: built anew*/) -> QWidget* {
                if (index < 0 || index >= static_cast<int>(shown_.size())) return new QWidget();
                return BuildDiscoveryCard(shown_[static_cast<std::size_t>(index)]);
            });
            host->Add(list_.data());
        }
        list_->SetRows(static_cast<int>(shown_.size()));
    }
    // Counted after the drawing, and not for a rebuild that stopped because the window went, so a
    // new count means the host is up to date.
    ++builds_;
}

// list_ is a QPointer and turns null when the widget is destroyed; the parent test also rejects a
// list that lives on outside the host.
VirtualRowList* DiscoveryList::CardRows() const {
    return list_ != nullptr && list_->parentWidget() == window_.DiscoveryListHost ? list_.data() : nullptr;
}

// Builds three stacked lines: score pill with summary, market with return, then both scores with
// the verdict. Ownership passes to the caller, who must parent the card.
Border* DiscoveryList::BuildDiscoveryCard(const DiscoveryResultDto& result) {
    const char* verdictBrush = DiscoveryTableRules::VerdictBrush(result.Verdict);
    auto* card = new Border();
    card->setObjectName(QStringLiteral("DiscoveryCard"));
    // The top byte is alpha, so this is white at zero opacity and the card starts out with no
    // visible fill.
    card->Background(ColorRef(QColor::fromRgba(0x00FFFFFFu))).CornerRadius(6).Padding({10, 8, 10, 8});
    auto* stack = card->SetChild(new StackPanel(Qt::Vertical));
    stack->Spacing(4);

    // 1. The score pill and the summary.
    auto* top = new Grid();
    // The pill takes the width it needs and the summary gets the rest, which is where its ellipsis
    // cuts in.
    top->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    auto* pill = new Border();
    QColor pillColour = ThemeManager::GetColor(verdictBrush);
    // 0x33 is 51 of 255, a 20% tint of the verdict colour; the score on top uses the same brush at
    // its own opacity and stays readable.
    pillColour.setAlpha(0x33);
    pill->Background(ColorRef(pillColour)).CornerRadius(4).Padding({7, 2, 7, 2});
    auto* score = pill->SetChild(new TextBlock(QString::number(result.OutOfSampleScore)));
    score->setObjectName(QStringLiteral("DiscoveryCardScore"));
    score->Foreground(verdictBrush).FontSize(13).Bold();
    top->PlaceWithMargin(pill, 0, 0, {}, Qt::AlignVCenter);
    auto* summary = new TextBlock(Text(result.SummaryText));
    summary->setObjectName(QStringLiteral("DiscoveryCardSummary"));
    summary->Foreground("TextPrimary").FontSize(12).CharacterEllipsis();
    top->PlaceWithMargin(summary, 0, 1, {8, 0, 0, 0}, Qt::AlignVCenter);
    stack->Add(top);

    // 2. The market line and the return.
    auto* middle = new Grid();
    middle->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* market = new TextBlock(Text(result.Symbol) + QStringLiteral(" · ") +
                                 DiscoveryTimeframes::TimeframeLabel(result.Timeframe) + QStringLiteral(" · ") +
                                 QString::number(result.TotalTrades) + QStringLiteral(" trades"));
    market->setObjectName(QStringLiteral("DiscoveryCardMarket"));
    market->Foreground("TextSecondary").FontSize(11).CharacterEllipsis();
    middle->PlaceWithMargin(market, 0, 0, {}, Qt::AlignVCenter);
    auto* ret = new TextBlock(NumberFormats::FormatSignedPercent(result.TotalReturn, 1));
    ret->setObjectName(QStringLiteral("DiscoveryCardReturn"));
    // The colour follows the unrounded return, not the one-decimal text.
    ret->Foreground(UiKit::SignBrush(result.TotalReturn)).FontSize(11).Weight(600);
    middle->PlaceWithMargin(ret, 0, 1, {}, Qt::AlignVCenter);
    stack->Add(middle);

    // 3. The scores and the verdict.
    auto* bottom =
        new TextBlock(QStringLiteral("IS %1 → OOS %2 · ").arg(result.InSampleScore).arg(result.OutOfSampleScore) +
                      DiscoveryTableRules::VerdictName(result.Verdict));
    bottom->setObjectName(QStringLiteral("DiscoveryCardScores"));
    bottom->Foreground("TextSecondary").FontSize(11);
    stack->Add(bottom);

    card->setCursor(Qt::PointingHandCursor);
    // The result is captured by value: a click may come after a rebuild has replaced shown_, and a
    // reference into it would dangle.
    OnPointerPressed(card, [this, result](QObject*, QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return;
        FireAndForget(OnDiscoveryCardClick(result));
    });
    UiKit::WireHover(card, [] { return false; });
    return card;
}

void DiscoveryList::OnDiscoverySearchToggle() {
    TextBox* box = window_.DiscoveryFilter;
    // isHidden reports the box's own hide flag, whereas isVisible would also be false whenever a
    // parent is not on screen and the toggle would then stick on showing.
    const bool show = box->isHidden();
    box->setVisible(show);
    window_.DiscoverySearchBtn->Stroke(show ? "Brand" : "TextSecondary");
    window_.DiscoverySearchBtn->update();
    if (show) {
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Clearing an empty box changes nothing, so the rebuild is started here as well.
    const bool hadText = !box->text().isEmpty();
    // Closing the box also drops its text, so a search the user can no longer see does not go on
    // narrowing the list.
    box->setText(QString());
    if (!hadText) OnDiscoveryFilter();
}

// The menu is put together anew on each call, so its check marks reflect view_ at the moment it
// opens.
void DiscoveryList::OnDiscoverySort() {
    const auto rebuild = [this] { OnDiscoveryFilter(); };
    UiKit::MenuSection sorts{QStringLiteral("SORT BY"), {}};
    const std::pair<const char*, int> sortItems[] = {{"Out-of-Sample Score", DiscoveryListView::OutOfSampleScore},
                                                     {"Return (High\u2192Low)", DiscoveryListView::ReturnHighToLow},
                                                     {"Symbol (A\u2013Z)", DiscoveryListView::SymbolAToZ},
                                                     {"Most Recent", DiscoveryListView::MostRecent}};
    for (const auto& [label, choice] : sortItems) {
        // Copied per iteration because the callback runs when an item is picked, long after the
        // loop variables and the local array are gone.
        const int mode = choice;
        sorts.Items.push_back({QString::fromUtf8(label),
                               [this, mode, rebuild] {
                                   view_.SortMode = mode;
                                   rebuild();
                               },
                               view_.SortMode == mode});
    }
    UiKit::MenuSection timeframes{QStringLiteral("TIMEFRAME"), {}};
    timeframes.Items.push_back({QStringLiteral("All Timeframes"),
                                [this, rebuild] {
                                    // A timeframe changes what the button's colour signals, so the
                                    // button is refreshed here; the sort items leave it alone,
                                    // since an order hides nothing.
                                    view_.TimeframeFilter.clear();
                                    RefreshDiscoverySortButton();
                                    rebuild();
                                },
                                view_.TimeframeFilter.empty()});
    // The codes come from the unfiltered results_, so choosing one timeframe does not take the
    // others out of the menu.
    for (const std::string& code : DiscoveryListView::TimeframeItems(results_)) {
        timeframes.Items.push_back(
            {DiscoveryTimeframes::TimeframeLabel(code),
             [this, code, rebuild] {
                 view_.TimeframeFilter = code;
                 RefreshDiscoverySortButton();
                 rebuild();
             },
             QString::fromStdString(view_.TimeframeFilter).compare(QString::fromStdString(code), Qt::CaseInsensitive) ==
                 0});
    }
    UiKit::MenuSection hold{QStringLiteral("BEATS BUY & HOLD"), {}};
    const std::pair<const char*, DiscBhFilter> holdItems[] = {{"All Strategies", DiscBhFilter::Off},
                                                              {"Beats B&H Return", DiscBhFilter::Return},
                                                              {"Beats B&H Risk-Adjusted", DiscBhFilter::RiskAdjusted}};
    for (const auto& [label, choice] : holdItems) {
        const DiscBhFilter value = choice;
        // No rebuild is passed in: SetDiscBhFilter restyles the button and starts the rebuild
        // itself.
        hold.Items.push_back(
            {QString::fromUtf8(label), [this, value] { SetDiscBhFilter(value); }, view_.BhFilter == value});
    }
    UiKit::ShowGroupedMenu(window_.DiscoverySortBtn, {sorts, timeframes, hold});
}

// Brand colour tells that a menu choice is hiding results. The sort mode and the search text do
// not count.
void DiscoveryList::RefreshDiscoverySortButton() {
    const bool narrowed = !view_.TimeframeFilter.empty() || view_.BhFilter != DiscBhFilter::Off;
    window_.DiscoverySortBtn->Stroke(narrowed ? "Brand" : "TextSecondary");
    window_.DiscoverySortBtn->update();
}

// Both the menu and the run form's chips change the filter through here, which keeps them in step.
// The value is stored first, because the button refresh and the rebuild read it from view_.
void DiscoveryList::SetDiscBhFilter(DiscBhFilter value) {
    view_.BhFilter = value;
    for (const auto& [chip, chipValue] : window_.DiscRuns().BhChips()) StyleChip(chip, chipValue == value);
    if (window_.DiscoverySortBtn != nullptr) RefreshDiscoverySortButton();
    // The centre redraws from results it already holds, without a fetch, and is left alone when it
    // has none; the list below fetches again.
    if (!window_.DiscCenter().DiscoveryCenterResults().empty()) window_.DiscCenter().RedrawDiscoveryTable();
    OnDiscoveryFilter();
}

// The result is taken by value so the coroutine owns it across the await, even if the card whose
// handler started it is deleted meanwhile.
QCoro::Task<> DiscoveryList::OnDiscoveryCardClick(DiscoveryResultDto result) {
    // 1.
    if (window_.CurrentDrawer() == LayoutPersistence::Discovery) window_.SetDrawerState(LayoutPersistence::NoDrawer);
    // 2. A fresh id: the library never holds what this opens.
    SavedStrategy strategy;
    strategy.Name = result.SummaryText.value_or(std::string());
    strategy.StrategyJson = result.StrategyJson.value_or(std::string());
    strategy.TickerId = result.TickerId;
    strategy.Symbol = result.Symbol.value_or(std::string());
    strategy.Exchange = result.Exchange;
    strategy.Market = result.Market;
    strategy.Timeframe = DiscoveryTimeframes::ParseTimeframeOrDay(result.Timeframe);
    strategy.SavedAtUtc = result.FoundAtUtc;
    strategy.Return = result.TotalReturn;
    // The out-of-sample score, the same number as in the card's pill, stands for the strategy's
    // strength; the in-sample score is not carried over.
    strategy.Strength = result.OutOfSampleScore;
    // 3.
    auto load = window_.StrategyLoads().LoadStrategyAsync(std::move(strategy), false);
    co_await load;
}

}  // namespace tavlin
