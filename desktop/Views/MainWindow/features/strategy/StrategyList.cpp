#include "desktop/Views/MainWindow/features/strategy/StrategyList.h"

#include <QLayout>
#include <QLayoutItem>

#include "client_core/account/SavedStrategy.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyListView.h"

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
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
}

void StrategyList::BuildStrategyList() {
    // 1.
    ClearHost();
    cards_.clear();
    dots_.clear();
    StrategyLibrary& library = window_.SavedStrategies();
    StackPanel* host = window_.StrategyListHost;
    // 2.
    const std::vector<SavedStrategy> shown =
        StrategyListView::ApplyStrategyView(library.Strategies(), library.LibraryView());
    const bool editMode = window_.Watch().StrategyEditMode();
    for (const SavedStrategy& s : shown) {
        StrategyCard::Options options;
        options.OnClick = [this, s] { FireAndForget(window_.StrategyLoads().LoadStrategyAsync(s, false)); };
        options.EditMode = editMode;
        options.OnDelete = [this, id = s.Id] {
            window_.SavedStrategies().RemoveStrategy(id);
            BuildStrategyList();
        };
        options.Interactive = true;
        options.IsSelected = [this, id = s.Id] { return IsStrategyCardSelected(id); };
        options.UnsavedDots = &dots_;
        Border* card = StrategyCard::BuildStrategyCard(window_, s, std::move(options));
        cards_.emplace_back(card, s.Id);
        host->AddWithMargin(card, Thickness{0, 0, 0, 4});
    }
    // 3.
    if (shown.empty()) {
        auto* empty = new TextBlock(QString::fromUtf8(library.Strategies().empty() ? NoStrategiesText : NoMatchText));
        empty->setObjectName(QStringLiteral("StrategyListEmpty"));
        empty->Foreground("TextSecondary").FontSize(11);
        empty->setWordWrap(true);
        host->Add(empty, Qt::AlignTop);
        return;
    }
    HighlightStrategyCards();
}

bool StrategyList::IsStrategyCardSelected(const std::string& id) const {
    const auto& loaded = window_.SavedStrategies().LoadedStrategy();
    return window_.Results().Mode() != PortfolioMode && loaded && loaded->Id == id;
}

void StrategyList::HighlightStrategyCards() {
    bool unsavedAsked = false;
    bool unsaved = false;
    for (const auto& [card, id] : cards_) {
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
        timeframeSection.Items.push_back(
            {text, change([code](StrategyListView& v) { v.Timeframe = code; }),
             QString::fromStdString(view.Timeframe).compare(text, Qt::CaseInsensitive) == 0});
    }
    UiKit::MenuSection directionSection{QStringLiteral("DIRECTION"), {}};
    directionSection.Items.push_back({QStringLiteral("All Directions"),
                                      change([](StrategyListView& v) { v.Direction.reset(); }),
                                      !view.Direction.has_value()});
    directionSection.Items.push_back({QStringLiteral("Long Only"),
                                      change([](StrategyListView& v) { v.Direction = TradeDirection::Long; }),
                                      view.Direction == TradeDirection::Long});
    directionSection.Items.push_back({QStringLiteral("Short Only"),
                                      change([](StrategyListView& v) { v.Direction = TradeDirection::Short; }),
                                      view.Direction == TradeDirection::Short});
    UiKit::ShowGroupedMenu(anchor, {sortSection, timeframeSection, directionSection});
}

void StrategyList::OnStrategyFilter(const QString& text) {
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
    window_.StrategySortBtn->Stroke(window_.SavedStrategies().LibraryView().IsFiltered() ? "Brand" : "TextSecondary");
    window_.StrategySortBtn->update();
}

}  // namespace tavlin
