/*
 * Holds the account's portfolios in memory and mirrors them to the item store and to a list of
 * cards. A change made here goes to portfolios_ first, then through PersistPortfolios to the store
 * and BuildPortfolioList to the screen. Cards refer to portfolios by id, because the filter and
 * sort make their order differ from the stored one. Selection and the unsaved mark come from the
 * drawer and the results mode, and are applied to existing cards without a rebuild.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLibrary.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <exception>

#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioBuilder.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioCoinStack.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioListOrder.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLookup.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

// The results mode in which the loaded portfolio's card counts as selected.
constexpr int PortfolioMode = 2;

}  // namespace

PortfolioLibrary::PortfolioLibrary(MainWindow& window, IAccountData& accounts, Logger log)
    : window_(window), accounts_(accounts), log_(std::move(log)) {}

// The pointer leads into portfolios_, so it must not be kept across a reload, a delete or any
// other change of the list. An unknown id gives null.
const SavedPortfolio* PortfolioLibrary::Find(const std::string& id) const {
    for (const SavedPortfolio& p : portfolios_) {
        if (p.Id == id) return &p;
    }
    return nullptr;
}

void PortfolioLibrary::ReloadPortfolios() {
    // Cleared before the read, so a failed one cannot leave the previously held portfolios in the
    // list.
    portfolios_.clear();
    try {
        portfolios_ = SavedItemStore::LoadPortfolios(*accounts_.Store());
    } catch (const std::exception& error) {
        // Unread, the list stays empty and is never written over what the account holds.
        log_.Warning(error, "Could not read the saved portfolios");
        return;
    }
    // Must come before the backfill: that may persist, and PersistPortfolios returns without
    // writing until the mark is set.
    window_.AccountData().MarkLoadedForAccount(AccountLoadGuard::Portfolios);
    BackfillPortfolioStrategyIds();
}

void PortfolioLibrary::PersistPortfolios() {
    if (!window_.AccountData().IsLoadedForAccount(AccountLoadGuard::Portfolios)) return;
    try {
        SavedItemStore::SavePortfolios(*accounts_.Store(), portfolios_);
    } catch (const std::exception& error) {
        // A failed write is only logged. The change stays in memory, and the next successful call
        // stores it, since the whole list is written each time.
        log_.Warning(error, "Could not store the saved portfolios");
    }
}

void PortfolioLibrary::BackfillPortfolioStrategyIds() {
    // Matches against the strategies held at this moment, so they need to be loaded first for the
    // ids to be found. The store is written only when the lookup returns true.
    if (PortfolioLookup::BackfillPortfolioStrategyIds(portfolios_, window_.SavedStrategies().Strategies())) {
        PersistPortfolios();
    }
}

const SavedStrategy* PortfolioLibrary::ResolvePortfolioStrategy(const PortfolioItemDto& item) const {
    return PortfolioLookup::ResolvePortfolioStrategy(item, window_.SavedStrategies().Strategies());
}

void PortfolioLibrary::StoreReturn(const std::string& id, double totalReturn) {
    bool found = false;
    for (SavedPortfolio& p : portfolios_) {
        if (p.Id != id) continue;
        p.Return = totalReturn;
        found = true;
    }
    // An unknown id costs neither a write nor a rebuild of the cards.
    if (!found) return;
    PersistPortfolios();
    BuildPortfolioList();
}

QWidget* PortfolioLibrary::BuildPortfolioCoinStack(const SavedPortfolio& portfolio) {
    std::vector<std::optional<std::string>> symbols;
    if (portfolio.Items) {
        for (const PortfolioItemDto& item : *portfolio.Items) {
            const SavedStrategy* s = ResolvePortfolioStrategy(item);
            // An item without a matching strategy goes in as none, which StackAssets skips, so it
            // adds neither an icon nor to the "+n".
            symbols.push_back(s ? std::optional<std::string>(s->Symbol) : std::nullopt);
        }
    }
    return PortfolioCoinStack::CoinStack(window_, symbols, 20);
}

Border* PortfolioLibrary::BuildCard(const SavedPortfolio& portfolio, bool editMode) {
    auto* card = new Border();
    card->setObjectName(QStringLiteral("PortfolioCard"));
    card->CornerRadius(6).Padding({8, 6, 8, 6}).BorderThickness(1);
    card->setCursor(Qt::PointingHandCursor);
    auto* outer = card->SetChild(new Grid());
    outer->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* lines = outer->PlaceWithMargin(new StackPanel(Qt::Vertical), 0, 0, {}, Qt::AlignVCenter);
    lines->Spacing(4);

    // The top line: the unsaved mark, the name and the return.
    auto* top = lines->Add(new Grid());
    top->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    Path* dot = ResultsPanel::UnsavedDot();
    dot->setObjectName(QStringLiteral("PortfolioUnsavedDot"));
    // Starts hidden; HighlightPortfolioCards decides on it once the card is registered in cards_.
    dot->hide();
    top->PlaceWithMargin(dot, 0, 0, {0, -2, 5, 0}, Qt::AlignVCenter);
    auto* name =
        top->PlaceWithMargin(new TextBlock(QString::fromStdString(portfolio.Name)), 0, 1, {}, Qt::AlignVCenter);
    name->setObjectName(QStringLiteral("PortfolioName"));
    name->Foreground("TextPrimary").FontSize(12).Weight(600).CharacterEllipsis();
    name->setToolTip(QString::fromStdString(portfolio.Name));
    auto* value = top->PlaceWithMargin(new TextBlock(PortfolioListOrder::ReturnText(portfolio.Return)), 0, 2,
                                       {8, 0, 0, 0}, Qt::AlignVCenter);
    value->setObjectName(QStringLiteral("PortfolioReturn"));
    // A return of exactly 0 is green; the neutral colour is kept for a portfolio that has no
    // stored return.
    value->Foreground(!portfolio.Return ? "TextSecondary" : (*portfolio.Return >= 0 ? "AccentGreen" : "AccentRed"))
        .FontSize(12)
        .Weight(600);

    // The coins, then the caption.
    lines->Add(BuildPortfolioCoinStack(portfolio));
    auto* caption = lines->Add(new TextBlock(PortfolioListOrder::CardCaption(portfolio)));
    caption->setObjectName(QStringLiteral("PortfolioCaption"));
    caption->Foreground("TextSecondary").FontSize(10);

    // The delete icon of the edit mode: no confirmation, the drawer stays as it is.
    Border* trash = UiKit::BuildTrashIcon(false, QStringLiteral("Delete"), 15, 2.24, 2);
    trash->setObjectName(QStringLiteral("PortfolioDelete"));
    outer->PlaceWithMargin(trash, 0, 1, {6, 0, 2, 0}, Qt::AlignVCenter);
    trash->setVisible(editMode);
    // The id is captured by value, because the handler erases the portfolio it belongs to.
    // Accepting the press marks it as handled here, as the card underneath has its own press
    // handler that loads the portfolio.
    OnPointerPressed(trash, [this, id = portfolio.Id](QObject*, QEvent* e) {
        e->accept();
        std::erase_if(portfolios_, [&](const SavedPortfolio& p) { return p.Id == id; });
        PersistPortfolios();
        BuildPortfolioList();
    });

    // Passed as a callback rather than a fixed flag, since the selection can change while the card
    // stays.
    UiKit::WireHover(card, [this, id = portfolio.Id] { return IsLoadedPortfolioSelected(id); });
    // The card holds its own copy of the portfolio, so an edit to portfolios_ reaches a click only
    // after BuildPortfolioList has made new cards. LoadPortfolio takes it by value, which lets the
    // coroutine outlive the card.
    OnPointerPressed(card, [this, shown = portfolio](QObject*, QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return;
        FireAndForget(window_.PortfolioEditor().LoadPortfolio(shown));
    });
    cards_.push_back({card, portfolio.Id, dot});
    return card;
}

// Rebuilds every card from a filtered and sorted view. That view is a separate vector, so a filter
// hides portfolios without dropping them from what PersistPortfolios writes.
void PortfolioLibrary::BuildPortfolioList() {
    // 1. Deleted later: a build may run inside a press handler of one of these cards.
    QLayout* layout = window_.PortfolioListHost->Layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            // Hidden at once, because deleteLater leaves the old card alive until the event loop
            // runs and it would still show beside the new ones.
            child->hide();
            child->deleteLater();
        }
        // takeAt hands over the layout item but does not delete it, and deleting it leaves its
        // widget alone.
        delete item;
    }
    // Emptied before the loop below, where BuildCard appends an entry for each new card.
    cards_.clear();
    // 2. and 3.
    const std::vector<SavedPortfolio> shown = PortfolioListOrder::ApplyPortfolioView(portfolios_, filterText_, sort_);
    // 4.
    const bool editMode = window_.Watch().PortfolioEditMode();
    for (const SavedPortfolio& p : shown) {
        window_.PortfolioListHost->AddWithMargin(BuildCard(p, editMode), Thickness{0, 0, 0, 4});
    }
    // 5.
    HighlightPortfolioCards();
}

// With nothing loaded, as for a new portfolio, no card is selected; outside the portfolio mode
// none is either.
bool PortfolioLibrary::IsLoadedPortfolioSelected(const std::string& id) const {
    const std::optional<SavedPortfolio>& loaded = window_.PortfolioEditor().LoadedPortfolio();
    return window_.Results().Mode() == PortfolioMode && loaded && loaded->Id == id;
}

void PortfolioLibrary::HighlightPortfolioCards() {
    const bool dirty = window_.PortfolioEditor().IsPortfolioDirty();
    for (const Card& card : cards_) {
        // The pointers turn null when their widgets are destroyed, so an entry can outlast its
        // card.
        if (!card.Frame) continue;
        const bool selected = IsLoadedPortfolioSelected(card.PortfolioId);
        StrategyCard::ApplySelectedLook(card.Frame, selected);
        // The unsaved state belongs to the drawer, so only the selected card can show the mark,
        // and leaving the portfolio mode hides it even while changes are pending.
        if (card.Dot) card.Dot->setVisible(selected && dirty);
    }
}

void PortfolioLibrary::OnPortfolioFilter(const QString& text) {
    filterText_ = text.toStdString();
    BuildPortfolioList();
}

void PortfolioLibrary::OnPortfolioSort() {
    // The position of a label is the value kept in sort_ and given to ApplyPortfolioView, so the
    // order here must match the meaning there, and the loop bound must match the number of labels.
    // The default 0 is "Recent".
    static const char* const labels[] = {"Recent", "Name (A\u2013Z)", "Return (High\u2192Low)",
                                         "Return (Low\u2192High)"};
    std::vector<UiKit::MenuItem> items;
    for (int sort = 0; sort < 4; ++sort) {
        items.push_back({QString::fromUtf8(labels[sort]),
                         [this, sort] {
                             sort_ = sort;
                             BuildPortfolioList();
                         },
                         sort_ == sort});
    }
    UiKit::ShowMenu(window_.PortfolioSortBtn, std::move(items));
}

void PortfolioLibrary::OnPortfolioSearchToggle() {
    UiKit::ToggleSearchBox(window_.PortfolioFilter, window_.PortfolioSearchBtn);
}

}  // namespace tavlin
