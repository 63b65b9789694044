/*
 * Keeps one widget at the front of the overlay legend in step with the loaded strategy by
 * discarding it and building a new one on each refresh. The refresh decides whether a pill belongs
 * there, the builder reads the label and the unsaved state, and the trash icon starts the
 * detaching of the strategy. The wider refresh adds the panel badge and the card highlight, and
 * does nothing while automatic runs are suppressed.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyPill.h"

#include <QEvent>
#include <QTransform>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// The flask is drawn on a 28 by 28 canvas; the icon frame scales a 24 by 24 grid.
constexpr double CanvasToGrid = 24.0 / 28.0;

// Path and stroke shrink by the same 24/28, which keeps their proportions: a point at 28 lands on
// 24, and a thickness of 2.4 becomes about 2.06. The brush is fetched at build time.
IconShape FlaskShape(const char* pathText, double thickness) {
    IconShape shape =
        IconShape::Styled(QTransform::fromScale(CanvasToGrid, CanvasToGrid).map(IconGeometry::FromText(pathText)), {});
    shape.Stroke = ThemeManager::GetBrush("Brand");
    shape.StrokeThickness = thickness * CanvasToGrid;
    return shape;
}

QWidget* FlaskIcon() {
    // Two shapes, because the outline and the two circles inside it need different stroke widths.
    IconView* icon = IconGeometry::Icon(
        {FlaskShape("M9 2 V6.5 Q9 8 8.426 9.386 L3.966 20.152 Q3.2 22 5.2 22 H18.8 Q20.8 22 20.034 20.152 "
                    "L15.574 9.386 Q15 8 15 6.5 V2 M7.4 2 H16.6",
                    2.4),
         FlaskShape("M15.46 17.08 A1.76 1.76 0 1 1 11.94 17.08 A1.76 1.76 0 1 1 15.46 17.08 Z "
                    "M12.58 12.92 A1.28 1.28 0 1 1 10.02 12.92 A1.28 1.28 0 1 1 12.58 12.92 Z",
                    0.9)},
        15);
    icon->setObjectName(QStringLiteral("StrategyPillFlask"));
    return icon;
}

}  // namespace

StrategyPill::StrategyPill(MainWindow& window) : window_(window) {}

// The drawer's label is set first and independently of the pill, so it is right even when no pill
// is shown.
void StrategyPill::RefreshStrategyPill() {
    // 1.
    const bool unsaved = window_.SavedStrategies().HasUnsavedStrategyChanges();
    window_.StrategyUnsavedLabel->setVisible(unsaved);
    // 2.
    if (QWidget* old = pill_.data()) {
        window_.OverlayLegendHost->Layout()->removeWidget(old);
        old->hide();
        // Later: the pill's own delete icon may be the press that got here.
        old->deleteLater();
        // The old widget lives on until the event loop deletes it, so the QPointer would not be
        // null yet; clearing it keeps Pill() from returning a discarded widget.
        pill_.clear();
    }
    // 3.
    if (window_.Backtests().StrategyOnChart() && window_.EntryConditionCount() > 0) {
        pill_ = BuildStrategyPill();
        window_.OverlayLegendHost->Layout()->insertWidget(0, pill_, 0, Qt::AlignLeft);
    }
}

// Returns a widget without a parent; inserting it into the legend's layout gives it one.
QWidget* StrategyPill::BuildStrategyPill() {
    auto* pill = new Border();
    pill->setObjectName(QStringLiteral("StrategyPill"));
    pill->Background("SelectedPill").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(5).Padding({7, 3, 7, 3});
    pill->ChildAlignment(Qt::AlignVCenter);
    auto* row = pill->SetChild(new StackPanel(Qt::Horizontal));
    row->Spacing(6);
    row->Add(FlaskIcon(), Qt::AlignVCenter);
    const QString text = window_.SavedStrategies().CurrentStrategyLabel();
    auto* label = row->Add(new TextBlock(text), Qt::AlignVCenter);
    label->setObjectName(QStringLiteral("CurrentStrategyLabel"));
    label->Foreground("TextPrimary").FontSize(12).Weight(600).CharacterEllipsis();
    label->setMaximumWidth(InterfaceScale::ToPixelsRounded(220));
    // The label is cut with an ellipsis beyond 220 scaled pixels, so the tooltip carries the full
    // text.
    label->setToolTip(text);
    Border* trash = UiKit::BuildTrashIcon(true, QStringLiteral("Remove strategy from chart"), 13, 2.2, 1);
    trash->setObjectName(QStringLiteral("StrategyPillRemove"));
    row->Add(trash, Qt::AlignVCenter);
    OnPointerPressed(trash, [this](QObject*, QEvent* e) {
        // Accepted so that the press does not travel on to the widgets beneath the icon.
        e->accept();
        FireAndForget(window_.StrategyClears().DetachStrategy());
    });
    // With unsaved changes the pill is wrapped in a row with the note, and that row is returned.
    // The caller stores the outermost widget, so removing it takes pill and note together.
    if (!window_.SavedStrategies().HasUnsavedStrategyChanges()) return pill;
    auto* withNote = new StackPanel(Qt::Horizontal);
    withNote->setObjectName(QStringLiteral("StrategyPillRow"));
    withNote->Add(pill, Qt::AlignVCenter);
    auto* note = new TextBlock(QStringLiteral("Unsaved changes"));
    note->setObjectName(QStringLiteral("StrategyPillUnsaved"));
    note->Foreground("Amber").FontSize(11).Weight(600);
    withNote->AddWithMargin(note, {8, 0, 0, 0}, Qt::AlignVCenter);
    return withNote;
}

void StrategyPill::RefreshLoadedStrategyUi() {
    // While a form is being filled its half-written state would look like unsaved changes. A
    // refresh skipped here is not made up for later, so whoever suppresses it must refresh
    // afterwards.
    if (window_.AutoRuns().SuppressAutoRun()) return;
    RefreshStrategyPill();
    window_.Results().RenderPanelBadge();
    window_.StrategyListing().HighlightStrategyCards();
}

}  // namespace tavlin
