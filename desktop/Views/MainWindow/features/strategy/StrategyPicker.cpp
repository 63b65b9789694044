/*
 * Builds a pop-up whose cards are rendered from a shared, unchanging list through the caller's
 * view. Each change of the filter text or the sort menu writes to that view and runs the same
 * render closure, which empties the rows and fills them again. Because the view belongs to the
 * caller, its filter and sorting are still there when the picker is next opened with it. The
 * widgets are laid out and rendered once before the pop-up opens, and its closing schedules its
 * deletion.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyPicker.h"

#include <QLayout>
#include <QLayoutItem>
#include <memory>

#include "client_core/account/SavedStrategy.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyList.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyListView.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

const QColor Transparent(255, 255, 255, 0);

// A border of the "iconBtn" look around a 12-pixel small icon.
Border* IconButton(const char* pathText, const QString& tooltip, Path*& icon) {
    // Built without a parent; the grid it is placed in takes it over. The icon goes out through
    // the reference so that the caller can recolour it later.
    auto* box = new Border();
    box->setProperty("class", QStringLiteral("iconBtn"));
    box->Background(Transparent).Padding(3);
    Clickable(box, tooltip);
    icon = box->SetChild(SmallIcon(IconGeometry::FromText(pathText), 12, true));
    return box;
}

// Takes the first item until the layout is empty. takeAt hands the item to the caller, hence the
// delete, but not its widget, which needs its own removal.
void ClearRows(StackPanel* rows) {
    QLayout* layout = rows->Layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            // deleteLater waits for the event loop, so without hiding the old card would still be
            // painted among the new ones.
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
}

}  // namespace

Flyout* StrategyPicker::ShowStrategyPicker(MainWindow& window, QWidget* anchor, Flyout::Placement placement,
                                           StrategyListView& view, std::vector<SavedStrategy> strategies,
                                           Decorate decorate, Pick onPick, QString emptyText, Extend extend) {
    auto* popup = new Flyout(anchor, placement);
    popup->setObjectName(QStringLiteral("StrategyPicker"));
    auto* panel = new StackPanel(Qt::Vertical);
    panel->setObjectName(QStringLiteral("StrategyPickerPanel"));
    panel->Spacing(6);
    panel->setMinimumWidth(InterfaceScale::ToPixelsRounded(280));
    panel->setMaximumWidth(InterfaceScale::ToPixelsRounded(340));
    popup->SetContent(window.Settings().UiScaled(panel));
    // Shared, because the render closure is copied into several handlers that run after this
    // function has returned; each copy then points to one list.
    const auto all = std::make_shared<const std::vector<SavedStrategy>>(std::move(strategies));

    // 2. The rows, re-rendered whenever the filter or the view changes.
    auto* scroll = new ScrollViewer();
    scroll->setObjectName(QStringLiteral("StrategyPickerScroll"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(InterfaceScale::ToPixelsRounded(360));
    auto* rows = new StackPanel(Qt::Vertical);
    rows->setObjectName(QStringLiteral("StrategyPickerRows"));
    scroll->setWidget(rows);
    // The widgets and the shared list are captured by value, the window and the view by reference,
    // so each run sees the view's current filter and sorting.
    const auto render = [&window, popup, rows, scroll, &view, all, decorate, onPick, emptyText] {
        ClearRows(rows);
        const std::vector<SavedStrategy> shown = StrategyListView::ApplyStrategyView(*all, view);
        for (const SavedStrategy& s : shown) {
            StrategyCard::Options options;
            // The strategy is copied into the handler, since the vector it comes from ends with
            // this render. The pop-up is deleted through the event loop, so hiding it first leaves
            // this closure intact while onPick runs.
            options.OnClick = [popup, onPick, s] {
                popup->hide();
                if (onPick) onPick(s);
            };
            options.Interactive = true;
            // Only the card gets the decorated copy; the click handler above keeps the undecorated
            // one.
            rows->AddWithMargin(StrategyCard::BuildStrategyCard(window, decorate ? decorate(s) : s, std::move(options)),
                                Thickness{0, 0, 0, 4});
        }
        if (shown.empty()) {
            auto* empty = new TextBlock(all->empty() ? emptyText : QString::fromUtf8(NoMatchText));
            empty->setObjectName(QStringLiteral("StrategyPickerEmpty"));
            empty->Foreground("TextSecondary").FontSize(12);
            empty->setWordWrap(true);
            rows->AddWithMargin(empty, Thickness{8, 8, 8, 8});
        }
        rows->adjustSize();
        // The list is as tall as its rows up to the cap: at a scale of 1, rows of 150 pixels give
        // a minimum of 150, and rows of 900 give 360 and a scroll bar.
        scroll->setMinimumHeight(std::min(rows->sizeHint().height(), InterfaceScale::ToPixelsRounded(360)));
    };

    // 1. The header and the filter box, when there is anything to search.
    if (!all->empty()) {
        auto* header = panel->Add(new Grid());
        header->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
        header->PlaceWithMargin(UiKit::Caption(QStringLiteral("SAVED STRATEGIES")), 0, 0, {}, Qt::AlignVCenter);
        Path* searchIcon = nullptr;
        Path* sortIcon = nullptr;
        Border* search = IconButton("M21 21 L16.66 16.66 M19 11 A8 8 0 1 1 3 11 A8 8 0 1 1 19 11 Z",
                                    QStringLiteral("Search"), searchIcon);
        search->setObjectName(QStringLiteral("StrategyPickerSearch"));
        Border* sort = IconButton("M21 16 L17 20 L13 16 M17 20 V4 M3 8 L7 4 L11 8 M7 4 V20",
                                  QStringLiteral("Sort & filter"), sortIcon);
        sort->setObjectName(QStringLiteral("StrategyPickerSort"));
        header->PlaceWithMargin(search, 0, 1, {0, 0, 7, 0}, Qt::AlignVCenter);
        header->PlaceWithMargin(sort, 0, 2, {}, Qt::AlignVCenter);
        auto* filter = panel->Add(new TextBox());
        filter->setObjectName(QStringLiteral("StrategyPickerFilter"));
        filter->setPlaceholderText(QString::fromUtf8("Filter strategies\u2026"));
        QFont small = filter->font();
        small.setPixelSize(InterfaceScale::ToPixelsRounded(11));
        filter->setFont(small);
        filter->setText(QString::fromStdString(view.Filter));
        // A filter left from an earlier opening shows its box at once; otherwise the list would be
        // narrowed with no sign of why.
        filter->setVisible(!view.Filter.empty());
        // isHidden is asked rather than isVisible, which is false for every child until the pop-up
        // itself is shown.
        searchIcon->Stroke(filter->isHidden() ? "TextSecondary" : "Brand");
        sortIcon->Stroke(view.IsFiltered() ? "Brand" : "TextSecondary");
        // Connected after the text was set, so the initial filter does not trigger a render before
        // the scroll area is in the panel. With the pop-up as context the connection ends with it.
        QObject::connect(filter, &QLineEdit::textChanged, popup, [&view, render](const QString& text) {
            view.Filter = text.toStdString();
            render();
        });
        OnPointerPressed(search,
                         [filter, searchIcon](QObject*, QEvent*) { UiKit::ToggleSearchBox(filter, searchIcon); });
        // The menu changes the view in place and then calls back; the icon is recoloured there
        // because the choice may have switched filtering on or off.
        OnPointerPressed(sort, [sort, sortIcon, &view, all, render](QObject*, QEvent*) {
            StrategyList::ShowStrategySortMenu(sort, view, *all, [sortIcon, &view, render] {
                sortIcon->Stroke(view.IsFiltered() ? "Brand" : "TextSecondary");
                sortIcon->update();
                render();
            });
        });
    }
    panel->Add(scroll);
    // Runs for an empty list too, which is how emptyText gets shown.
    render();

    // 3.
    if (extend) extend(panel, popup);
    // Connected before opening, so that no closing can be missed. deleteLater lets the handlers
    // still running inside the pop-up finish first.
    QObject::connect(popup, &Flyout::Closed, popup, &QObject::deleteLater);
    popup->Open();
    return popup;
}

}  // namespace tavlin
