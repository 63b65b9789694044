/*
 * Shows the saved strategies as cards in the window's list host. BuildStrategyList takes a
 * filtered and sorted copy of the library into shown_, and from then on rows are addressed by
 * their index in that copy; the virtual list calls CardShape and BuildCard back with such indexes.
 * HighlightStrategyCards repaints the built cards in place when only the selection or the unsaved
 * state has changed. The header handlers edit the library's view and rebuild, and dots_ maps a
 * strategy id to the unsaved mark on its card.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyList.h"

#include <QLayout>
#include <QLayoutItem>

#include "client_core/account/SavedStrategy.h"
#include "client_core/async/FireAndForget.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyDirection.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyListView.h"
#include "desktop/controls/VirtualRowList.h"

namespace tavlin {

namespace {

constexpr int PortfolioMode = 2;

}  // namespace

StrategyList::StrategyList(MainWindow& window) : window_(window) {}

void StrategyList::ClearHost() {
    QLayout* layout = window_.StrategyListHost->Layout();
    // Deleted later: a build may run inside a press handler of one of these cards.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            // The widget lives on until the event loop deletes it, so it is hidden to keep it off
            // the new content.
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
}

void StrategyList::BuildStrategyList() {
    StrategyLibrary& library = window_.SavedStrategies();
    StackPanel* host = window_.StrategyListHost;
    // 1.
    dots_.clear();
    // A snapshot by value: later edits of the library show only after another build.
    shown_ = StrategyListView::ApplyStrategyView(library.Strategies(), library.LibraryView());
    editMode_ = window_.Watch().StrategyEditMode();
    // 3.
    if (shown_.empty()) {
        // The list is emptied before it is let go: its deletion waits for the event loop, and its
        // builder still calls into this object.
        if (list_ != nullptr) list_->SetRows(0);
        list_ = nullptr;
        ClearHost();
        auto* empty = new TextBlock(QString::fromUtf8(library.Strategies().empty() ? NoStrategiesText : NoMatchText));
        empty->setObjectName(QStringLiteral("StrategyListEmpty"));
        empty->Foreground("TextSecondary").FontSize(11);
        empty->setWordWrap(true);
        host->Add(empty, Qt::AlignTop);
        return;
    }
    // 2. One list, kept while it stays in the host; it builds the cards in view.
    if (StrategyRows() == nullptr) {
        ClearHost();
        list_ = new VirtualRowList();
        list_->setObjectName(QStringLiteral("StrategyRows"));
        list_->SetSlotMargin(Thickness{0, 0, 0, 4});
        list_->SetBuilder([this](int index, QWidget* reused) { return BuildCard(index, reused); });
        host->Add(list_.data());
    }
    // shown_ already holds the new rows here, as the shape callback and BuildCard index into it.
    list_->SetShapedRows(static_cast<int>(shown_.size()),
                         [this](int index) { return CardShape(shown_[static_cast<std::size_t>(index)]); });
    HighlightStrategyCards();
}

// The QPointer turns null when the list is destroyed, and the parent test rejects one that no
// longer sits in the host, so BuildStrategyList then makes a new list.
VirtualRowList* StrategyList::StrategyRows() const {
    return list_ != nullptr && list_->parentWidget() == window_.StrategyListHost ? list_.data() : nullptr;
}

std::vector<std::pair<QPointer<Border>, std::string>> StrategyList::StrategyCards() const {
    std::vector<std::pair<QPointer<Border>, std::string>> cards;
    if (VirtualRowList* list = StrategyRows()) {
        for (int index : list->BuiltRows()) {
            // Built rows can outnumber shown_ once it has been replaced by a shorter copy; such a
            // row has no strategy.
            if (index >= static_cast<int>(shown_.size())) continue;
            cards.emplace_back(static_cast<Border*>(list->RowWidget(index)),
                               shown_[static_cast<std::size_t>(index)].Id);
        }
    }
    return cards;
}

// Packs the second line (0, 1 or 2) and the tags (4) into one number, so each combination has its
// own sum. A short strategy with a strength gives 1 + 4 = 5, an example being scored without one 2
// + 4 = 6, and an untagged strategy without a strength 0.
int StrategyList::CardShape(const SavedStrategy& s) {
    // The tags (StrategyCard::StrategyTags): futures, short or example.
    bool tagged = s.IsExample || MarketTags::IsFuturesMarket(EnumToString(s.Market));
    if (!tagged) {
        // Reading the direction parses the document, so the answer is kept per id and reused while
        // the hash is the same. A strategy saved again with another document gets a new hash and
        // is read afresh.
        const std::size_t document = std::hash<std::string>()(s.StrategyJson);
        auto found = shortByDocument_.find(s.Id);
        if (found == shortByDocument_.end() || found->second.first != document) {
            found = shortByDocument_
                        .insert_or_assign(s.Id, std::pair(document, StrategyDirection(s) == TradeDirection::Short))
                        .first;
        }
        tagged = found->second.second;
    }
    // The second line: the score row, the scoring note, or none.
    const int second = s.Strength ? 1 : (s.IsExample && window_.SavedStrategies().IsExampleBeingScored(s.Id)) ? 2 : 0;
    return second + (tagged ? 4 : 0);
}

QWidget* StrategyList::BuildCard(int index, QWidget* /*reused: a card is built anew for its strategy*/) {
    if (index < 0 || index >= static_cast<int>(shown_.size())) return new QWidget();
    const SavedStrategy& s = shown_[static_cast<std::size_t>(index)];
    StrategyCard::Options options;
    // The strategy is captured by copy, because a rebuild replaces shown_ and would leave a
    // reference into it dangling. Passing false lets the load move the chart to the strategy's own
    // market.
    options.OnClick = [this, s] { FireAndForget(window_.StrategyLoads().LoadStrategyAsync(s, false)); };
    options.EditMode = editMode_;
    // The id is copied too, as BuildStrategyList replaces shown_ while this handler runs.
    options.OnDelete = [this, id = s.Id] {
        window_.SavedStrategies().RemoveStrategy(id);
        BuildStrategyList();
    };
    options.Interactive = true;
    options.IsSelected = [this, id = s.Id] { return IsStrategyCardSelected(id); };
    options.UnsavedDots = &dots_;
    Border* card = StrategyCard::BuildStrategyCard(window_, s, std::move(options));
    // Built after the list's highlight: its own look and mark now.
    const bool selected = IsStrategyCardSelected(s.Id);
    StrategyCard::ApplySelectedLook(card, selected);
    if (const auto dot = dots_.find(s.Id); dot != dots_.end() && dot->second) {
        // The selection is tested first, so an unselected card does not cost a serialising of the
        // builder.
        dot->second->setVisible(selected && window_.SavedStrategies().HasUnsavedStrategyChanges());
    }
    return card;
}

bool StrategyList::IsStrategyCardSelected(const std::string& id) const {
    const auto& loaded = window_.SavedStrategies().LoadedStrategy();
    return window_.Results().Mode() != PortfolioMode && loaded && loaded->Id == id;
}

// Touches only the cards that are built; one scrolled into view later gets its look in BuildCard.
void StrategyList::HighlightStrategyCards() {
    bool unsavedAsked = false;
    bool unsaved = false;
    for (const auto& [card, id] : StrategyCards()) {
        if (!card) continue;
        const bool selected = IsStrategyCardSelected(id);
        StrategyCard::ApplySelectedLook(card, selected);
        if (const auto dot = dots_.find(id); dot != dots_.end() && dot->second) {
            // The unsaved test serialises the builder: asked once, and only for a selected card.
            if (selected && !unsavedAsked) {
                unsaved = window_.SavedStrategies().HasUnsavedStrategyChanges();
                unsavedAsked = true;
            }
            dot->second->setVisible(selected && unsaved);
        }
    }
}

// The menu's actions keep a reference to the view and may run after this method has returned, so
// the view must outlive the menu. The strategies are read only here, for the timeframe items.
void StrategyList::ShowStrategySortMenu(QWidget* anchor, StrategyListView& view,
                                        const std::vector<SavedStrategy>& strategies, std::function<void()> onChanged) {
    const auto change = [&view, onChanged](std::function<void(StrategyListView&)> edit) {
        return [&view, onChanged, edit] {
            edit(view);
            if (onChanged) onChanged();
        };
    };
    struct SortItem {
        const char* Label;
        int Sort;
    };
    // The menu's order differs from the enum's numbers, so each entry carries its own value.
    static const SortItem sorts[] = {{"Recent", StrategyListView::Recent},
                                     {"Name (A\u2013Z)", StrategyListView::Name},
                                     {"Return (High\u2192Low)", StrategyListView::ReturnHighToLow},
                                     {"Return (Low\u2192High)", StrategyListView::ReturnLowToHigh},
                                     {"Strength (High\u2192Low)", StrategyListView::StrengthHighToLow}};
    UiKit::MenuSection sortSection{QStringLiteral("SORT BY"), {}};
    for (const SortItem& item : sorts) {
        sortSection.Items.push_back({QString::fromUtf8(item.Label),
                                     change([sort = item.Sort](StrategyListView& v) { v.SortBy = sort; }),
                                     view.SortBy == item.Sort});
    }
    UiKit::MenuSection timeframeSection{QStringLiteral("TIMEFRAME"), {}};
    timeframeSection.Items.push_back({QStringLiteral("All Timeframes"),
                                      change([](StrategyListView& v) { v.Timeframe.clear(); }),
                                      view.Timeframe.empty()});
    for (const std::string& code : StrategyListView::TimeframeItems(strategies)) {
        const QString text = QString::fromStdString(code);
        // Ticked ignoring case, the way ApplyStrategyView matches it: a view set to 1H ticks the
        // item 1h.
        timeframeSection.Items.push_back(
            {text, change([code](StrategyListView& v) { v.Timeframe = code; }),
             QString::fromStdString(view.Timeframe).compare(text, Qt::CaseInsensitive) == 0});
    }
    UiKit::MenuSection directionSection{QStringLiteral("DIRECTION"), {}};
    directionSection.Items.push_back({QStringLiteral("All Directions"),
                                      change([](StrategyListView& v) { v.Direction.reset(); }),
                                      !view.Direction.has_value()});
    // An unset direction equals neither side, so only All Directions is ticked then.
    directionSection.Items.push_back({QStringLiteral("Long Only"),
                                      change([](StrategyListView& v) { v.Direction = TradeDirection::Long; }),
                                      view.Direction == TradeDirection::Long});
    directionSection.Items.push_back({QStringLiteral("Short Only"),
                                      change([](StrategyListView& v) { v.Direction = TradeDirection::Short; }),
                                      view.Direction == TradeDirection::Short});
    UiKit::ShowGroupedMenu(anchor, {sortSection, timeframeSection, directionSection});
}

void StrategyList::OnStrategyFilter(const QString& text) {
    // Kept as typed; ApplyStrategyView trims it when comparing.
    window_.SavedStrategies().LibraryView().Filter = text.toStdString();
    BuildStrategyList();
}

void StrategyList::OnStrategySearchToggle() {
    UiKit::ToggleSearchBox(window_.StrategyFilter, window_.StrategySearchBtn);
}

void StrategyList::OnStrategySort() {
    StrategyLibrary& library = window_.SavedStrategies();
    ShowStrategySortMenu(window_.StrategySortBtn, library.LibraryView(), library.Strategies(), [this] {
        PaintSortButton();
        BuildStrategyList();
    });
}

void StrategyList::PaintSortButton() {
    // A change of sort alone leaves the colour as it is.
    window_.StrategySortBtn->Stroke(window_.SavedStrategies().LibraryView().IsFiltered() ? "Brand" : "TextSecondary");
    window_.StrategySortBtn->update();
}

}  // namespace tavlin
