/*
 * Shows the favourite timeframes as a row of chips, with a button at the end that opens a menu of
 * timeframes. The current timeframe is kept in the window's chart selection, not here:
 * SelectTimeframe writes it there, repaints the chips and starts a reload. The favourites are kept
 * here: a star press in the menu changes the list, saves it and builds the row anew. The old
 * widgets are then replaced, not updated, and are deleted only once the event loop runs again.
 */
#include "desktop/Views/MainWindow/features/chart/TimeframeChips.h"

#include <QMouseEvent>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

const QColor Transparent(255, 255, 255, 0);

constexpr const char* StarGeometry =
    "M11.525 2.295 A0.53 0.53 0 0 1 12.475 2.295 L14.785 6.974 A2.123 2.123 0 0 0 16.38 8.134 L21.546 8.89 "
    "A0.53 0.53 0 0 1 21.84 9.794 L18.104 13.432 A2.123 2.123 0 0 0 17.493 15.31 L18.375 20.45 "
    "A0.53 0.53 0 0 1 17.604 21.01 L12.986 18.582 A2.122 2.122 0 0 0 11.013 18.582 L6.396 21.01 "
    "A0.53 0.53 0 0 1 5.626 20.45 L6.507 15.311 A2.122 2.122 0 0 0 5.896 13.432 L2.16 9.795 "
    "A0.53 0.53 0 0 1 2.454 8.889 L7.619 8.134 A2.122 2.122 0 0 0 9.216 6.974 Z";
constexpr const char* ChevronDownGeometry = "M6 9 L12 15 L18 9";

// The selected look of a pill (chip, "more" button) or its resting look.
void PaintPill(Border* pill, TextBlock* label, bool selected) {
    // Only the colours change: the border thickness set by the builders is the same in both looks,
    // so selecting a pill does not alter it.
    pill->Background(selected ? ColorRef("SelectedPill") : ColorRef(Transparent))
        .BorderBrush(selected ? ColorRef("WhiteHair") : ColorRef(Transparent));
    if (label != nullptr) {
        label->Foreground(selected ? "TextPrimary" : "TextSecondary").Weight(selected ? 700 : 400);
        label->update();
    }
    pill->update();
}

// Whether the press landed on the widget or inside it.
bool PressedOn(QWidget* widget, QObject* sender, QEvent* event) {
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    auto* from = qobject_cast<QWidget*>(sender);
    // An event that is no mouse event counts as a miss, which a menu row then treats as choosing
    // its timeframe.
    if (mouse == nullptr || from == nullptr || widget == nullptr) return false;
    // Goes through window coordinates, so sender and widget must share a window. A press at (10,
    // 5) in a sender at (100, 40) is (110, 45) in the window; for a widget at (105, 42) that is
    // (5, 3), inside if it is at least 6 wide and 4 high.
    const QPoint at = widget->mapFrom(from->window(), from->mapTo(from->window(), mouse->position().toPoint()));
    return widget->rect().contains(at);
}

}  // namespace

TimeframeChips::TimeframeChips(MainWindow& window, IAccountData& accounts, AccountLoadGuard& guard, Logger log)
    : window_(window), store_(accounts, guard, std::move(log)) {}

void TimeframeChips::LoadTimeframeFavorites() {
    // The chips go into the window's host panel, which has to exist by now; without it the
    // favourites are loaded but no chips are built.
    favorites_ = store_.LoadTimeframeFavorites();
    RebuildTimeframeChips();
}

void TimeframeChips::SaveTimeframeFavorites() { store_.SaveTimeframeFavorites(favorites_); }

void TimeframeChips::BuildTimeframeChips() {
    StackPanel* host = window_.TfHost;
    if (host == nullptr) return;
    // Adds to whatever the host holds, so RebuildTimeframeChips has to empty it first or the chips
    // would appear twice.
    for (const TavlinTimeframe& favourite : favorites_) {
        auto* chip = new Border();
        chip->setObjectName(QStringLiteral("TimeframeChip"));
        chip->CornerRadius(8).Padding({10, 8, 10, 3}).BorderThickness(1);
        chip->setCursor(Qt::PointingHandCursor);
        auto* label = chip->SetChild(new TextBlock(QString::fromStdString(favourite.Value())));
        label->Foreground("TextSecondary");
        // The timeframe is captured by value, since favorites_ may be replaced while the chip
        // lives. There is no check for the current one: pressing the selected chip reloads the
        // chart too.
        OnPointerPressed(chip, [this, favourite](QObject*, QEvent*) { SelectTimeframe(favourite); });
        chips_.emplace_back(chip, favourite);
        host->Add(chip, Qt::AlignVCenter);
    }
    host->Add(BuildTimeframeMoreButton(), Qt::AlignVCenter);
    HighlightTimeframeChips();
}

void TimeframeChips::RebuildTimeframeChips() {
    // The pointers are reset before the widgets go, so nothing paints a chip about to be deleted.
    // If there is no host they stay null, and UpdateMoreButton and ShowTimeframeMenu return at
    // once.
    chips_.clear();
    moreButton_ = nullptr;
    moreLabel_ = nullptr;
    moreChevron_ = nullptr;
    if (StackPanel* host = window_.TfHost) {
        // The chips may be the sender of the press that rebuilds them: they go once it was handled.
        for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Deletion is deferred, so the old widget leaves the layout now; otherwise old and new
            // chips would be in it together until then.
            host->Layout()->removeWidget(child);
            child->hide();
            child->deleteLater();
        }
    }
    BuildTimeframeChips();
}

void TimeframeChips::HighlightTimeframeChips() {
    const TavlinTimeframe& current = window_.ChartLoad().Selection().Timeframe;
    for (const auto& [chip, timeframe] : chips_) {
        PaintPill(chip, qobject_cast<TextBlock*>(chip->Child()), timeframe == current);
    }
    UpdateMoreButton();
}

Border* TimeframeChips::BuildTimeframeMoreButton() {
    moreLabel_ = new TextBlock();
    moreLabel_->setObjectName(QStringLiteral("TimeframeMoreLabel"));
    moreLabel_->Foreground("TextSecondary");
    moreLabel_->hide();
    moreChevron_ = new Path(IconGeometry::FromText(ChevronDownGeometry), 20);
    moreChevron_->Stroke("TextSecondary").StrokeThickness(2.16);
    auto* row = new StackPanel(Qt::Horizontal);
    row->Spacing(4);
    row->Add(moreLabel_, Qt::AlignVCenter);
    row->AddWithMargin(moreChevron_, {-3, -3, -3, -3}, Qt::AlignVCenter);

    moreButton_ = new Border();
    moreButton_->setObjectName(QStringLiteral("TimeframeMoreButton"));
    moreButton_->CornerRadius(8).Padding({8, 6, 8, 6}).BorderThickness(1).Background(Transparent);
    moreButton_->SetChild(row);
    Clickable(moreButton_, QString::fromUtf8(TimeframeFavorites::MoreButtonTooltip.data(),
                                             static_cast<qsizetype>(TimeframeFavorites::MoreButtonTooltip.size())));
    Border* button = moreButton_;
    OnPointerEntered(button, [this, button](QObject*, QEvent*) {
        // The wash is for the resting look only. When the current timeframe is not a favourite the
        // button wears the selected look, which this would paint over.
        if (TimeframeFavorites::Contains(favorites_, window_.ChartLoad().Selection().Timeframe)) {
            button->Background("BrandHoverWash");
            button->update();
        }
    });
    OnPointerExited(button, [this](QObject*, QEvent*) { UpdateMoreButton(); });
    OnPointerPressed(button, [this](QObject*, QEvent*) { ShowTimeframeMenu(); });
    return moreButton_;
}

void TimeframeChips::UpdateMoreButton() {
    if (moreButton_ == nullptr) return;
    const TimeframeFavorites::MoreButton more =
        TimeframeFavorites::More(favorites_, window_.ChartLoad().Selection().Timeframe);
    moreLabel_->setText(QString::fromStdString(more.Label));
    moreLabel_->setVisible(more.OffRow);
    moreChevron_->Stroke(more.OffRow ? "TextPrimary" : "TextSecondary");
    moreChevron_->update();
    PaintPill(moreButton_, moreLabel_, more.OffRow);
}

Flyout* TimeframeChips::ShowTimeframeMenu() {
    if (moreButton_ == nullptr) return nullptr;
    if (menu_) menu_->hide();
    auto* flyout = new Flyout(moreButton_, Flyout::Placement::BottomEdgeAlignedLeft);
    flyout->setObjectName(QStringLiteral("TimeframeMenu"));
    auto* panel = new StackPanel(Qt::Vertical);
    panel->Spacing(1);
    const int margin = InterfaceScale::ToPixelsRounded(6);
    panel->setContentsMargins(margin, margin, margin, margin);
    panel->setMinimumWidth(InterfaceScale::ToPixelsRounded(190));
    flyout->SetContent(panel);
    bool first = true;
    for (const TimeframeFavorites::MenuGroup& group :
         TimeframeFavorites::Menu(favorites_, window_.ChartLoad().Selection().Timeframe)) {
        if (!first) {
            auto* separator = new Border();
            separator->Height(1).Background("WhiteHair");
            panel->AddWithMargin(separator, Thickness{0, 4, 0, 2});
        }
        first = false;
        panel->Add(UiKit::Caption(QString::fromStdString(group.Caption), Thickness{8, 4, 8, 2}));
        for (const TimeframeFavorites::MenuRow& row : group.Rows) panel->Add(TimeframeMenuRow(row, flyout));
    }
    // Each opening builds a new menu, so a closed one is deleted. That happens later because a
    // row's press handler may have closed it and still be running.
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    menu_ = flyout;
    flyout->Open();
    return flyout;
}

Border* TimeframeChips::TimeframeMenuRow(const TimeframeFavorites::MenuRow& row, Flyout* flyout) {
    auto* label = new TextBlock(QString::fromStdString(row.Label));
    label->FontSize(13).Foreground(row.Current ? "TextPrimary" : "TextSecondary").Weight(row.Current ? 600 : 400);
    Border* star = StarIcon(row.Favourite);
    star->setToolTip(QString::fromStdString(row.StarTooltip));

    auto* item = new Border();
    item->setObjectName(QStringLiteral("TimeframeMenuRow"));
    item->setProperty("timeframe", QString::fromStdString(row.Timeframe.Value()));
    auto* grid = item->SetChild(new Grid());
    grid->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    grid->Place(label, 0, 0)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->Place(star, 0, 1);
    // Kept for the way out: leaving the row puts this colour back. The current row ignores the
    // pointer coming in, so it keeps its selected look.
    const ColorRef resting = row.Current ? ColorRef("SelectedPill") : ColorRef(Transparent);
    item->Padding({8, 2, 2, 2}).CornerRadius(4).Background(resting);
    item->setCursor(Qt::PointingHandCursor);
    const bool current = row.Current;
    OnPointerEntered(item, [item, current](QObject*, QEvent*) {
        if (current) return;
        item->Background("BrandHoverWash");
        item->update();
    });
    OnPointerExited(item, [item, resting](QObject*, QEvent*) {
        item->Background(resting);
        item->update();
    });
    const TavlinTimeframe timeframe = row.Timeframe;
    OnPointerPressed(item, [this, flyout, star, timeframe](QObject* sender, QEvent* event) {
        // The star has no handler of its own in this menu, so where the press landed in the row
        // decides between the two actions.
        const bool onStar = PressedOn(star, sender, event);
        flyout->hide();
        if (onStar) {
            // This may rebuild the chips and with them moreButton_, so the menu is opened
            // afterwards, to hang from the new button.
            ToggleTimeframeFavorite(timeframe);
            // Opened anew, so the stars show the new state.
            ShowTimeframeMenu();
            return;
        }
        // Pressing the current timeframe only closes the menu, with no reload.
        if (!(timeframe == window_.ChartLoad().Selection().Timeframe)) SelectTimeframe(timeframe);
    });
    return item;
}

void TimeframeChips::ToggleTimeframeFavorite(const TavlinTimeframe& timeframe) {
    std::optional<TimeframeFavorites::List> toggled = TimeframeFavorites::Toggle(favorites_, timeframe);
    // The only favourite stays: nothing is saved or rebuilt.
    if (!toggled) return;
    // Set before the two calls, which both read favorites_: one to save it, one to build the
    // chips.
    favorites_ = std::move(*toggled);
    SaveTimeframeFavorites();
    RebuildTimeframeChips();
}

void TimeframeChips::SelectTimeframe(const TavlinTimeframe& timeframe) {
    window_.ChartLoad().Selection().Timeframe = timeframe;
    HighlightTimeframeChips();
    // The chart switch stores the last chart; nothing else is saved here.
    FireAndForget(window_.ChartLoad().ReloadCandlesAsync());
}

// The star is fixed once built: to show a new state, callers build another. They also handle the
// press themselves.
Border* TimeframeChips::StarIcon(bool on) {
    auto* path = new Path(IconGeometry::FromText(StarGeometry), 16);
    path->Stroke(on ? "Brand" : "TextSecondary").StrokeThickness(1.95);
    if (on) path->Fill("Brand");
    auto* box = new Border();
    box->setObjectName(on ? QStringLiteral("StarOn") : QStringLiteral("StarOff"));
    box->Padding({6, 4, 6, 4}).Background(Transparent);
    box->setCursor(Qt::PointingHandCursor);
    box->SetChild(path);
    return box;
}

}  // namespace tavlin
