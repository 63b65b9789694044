/*
 * Drives the Research drawer, which shows either the list of tool cards or the setup of one tool.
 * The workspace's OpenTool decides which: OpenResearchTool sets it, ShowResearchCards clears it,
 * and the link of the empty tab is worked out from it together with the drawer's visibility. An
 * event filter on the drawer redraws the cards when it appears and drops stale results when it
 * goes, whoever caused the change. WireResearchDrawer has to run before that filter and the links
 * respond.
 */
#include "desktop/Views/MainWindow/features/research/ToolDrawer.h"

#include <QEvent>
#include <QLayout>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"
#include "desktop/controls/LoadingOverlay.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/StyleClasses.h"

namespace tavlin {

namespace {

constexpr const char* kInfoGeometry = "M22 12 A10 10 0 1 1 2 12 A10 10 0 1 1 22 12 Z M12 16 V12 M12 8 H12.01";

// Tells the drawer of every change of its visibility.
class VisibilityWatch : public QObject {
public:
    // The drawer is the QObject parent and deletes the watch with itself; the window and the tools
    // are only referenced, so they must outlive its events.
    VisibilityWatch(QWidget* drawer, MainWindow& window, ToolDrawer& tools)
        : QObject(drawer), window_(window), tools_(tools) {
        drawer->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // These two events report the widget's own show and hide even while an ancestor is hidden,
        // which matches the isHidden test below.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            const bool shown = !static_cast<QWidget*>(watched)->isHidden();
            // Repeated events for the same state are ignored, so the cards are rebuilt once per
            // real change. The starting value false fits a drawer that is hidden when the watch is
            // installed.
            if (shown != shown_) {
                shown_ = shown;
                tools_.RefreshToolsEmptyLink();
                if (shown) {
                    tools_.RenderResearchCards();
                } else {
                    window_.ResearchResults().DropStaleToolResults();
                }
            }
        }
        // The event is only observed; returning false lets the drawer handle it as usual.
        return false;
    }

private:
    MainWindow& window_;
    ToolDrawer& tools_;
    bool shown_ = false;
};

}  // namespace

ToolDrawer::ToolDrawer(MainWindow& window) : window_(window) {}

// Each call would install another watch and build another link, so this belongs in the one-time
// setup of the window.
void ToolDrawer::WireResearchDrawer() {
    MainWindow& w = window_;
    // 1.
    new VisibilityWatch(w.ResearchDrawer, w, *this);
    // 2.
    ResearchRuns::SetRunButtonState(w.OptBarRunBtn, false, QStringLiteral("Run the sweep"));
    ResearchRuns::SetRunButtonState(w.WfRunBtn, false, QStringLiteral("Run the walk-forward"));
    ResearchRuns::SetRunButtonState(w.SearchBtn, false, QStringLiteral("Run the condition search"));
    // 3.
    UiKit::UnderlineOnHover(w.ToolsEmptyOpen);
    // 4.
    TextBlock* link = SignInFlow::LinkText(QStringLiteral("Open Backtest"));
    link->setObjectName(QStringLiteral("ResearchOpenBacktest"));
    link->FontSize(12);
    link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    OnPointerPressed(link, [this](QObject*, QEvent*) { window_.OnBacktestToggle(nullptr, nullptr); });
    w.ResearchNoStrategyLinkHost->SetChild(link);
}

void ToolDrawer::ShowDrawer() {
    window_.SetDrawerState(MainWindow::ResearchTools);
    window_.Layout().ApplyDrawerState();
    window_.Results().SetPanelMode(1);
}

void ToolDrawer::OnResearchToggle() {
    MainWindow& w = window_;
    // A visible drawer is closed by the same press. The state is reset only if it still names the
    // research tools, so another drawer's state is not overwritten.
    if (!w.ResearchDrawer->isHidden()) {
        if (w.CurrentDrawer() == MainWindow::ResearchTools) w.SetDrawerState(MainWindow::NoDrawer);
        w.Layout().ApplyDrawerState();
        return;
    }
    // An active tool tab brings back that tool's setup; otherwise the drawer opens on the cards.
    const std::optional<std::string> key =
        w.Workspace().ActiveToolTab([](const std::string& tab) { return ResearchTool::IsTool(tab); });
    if (key) {
        OpenResearchTool(*key);
        return;
    }
    ShowResearchCards();
    ShowDrawer();
}

// An unknown key returns before anything is touched. After that the order matters: stale results
// are dropped before OpenTool changes, and the setup is in place before the drawer is shown and
// the tab selected.
void ToolDrawer::OpenResearchTool(const std::string& key) {
    const ResearchTool* tool = ResearchTool::Find(key);
    if (tool == nullptr) return;
    MainWindow& w = window_;
    // 1.
    w.ResearchResults().DropStaleToolResults();
    // 2.
    w.Workspace().OpenTool = key;
    // 3.
    w.ResearchTitle->hide();
    w.ResearchBack->show();
    w.ResearchToolTitle->setText(tool->Name.toUpper());
    w.ResearchCardsView->hide();
    // OpenTool is already set here, so the link of the empty tab becomes visible again.
    RefreshToolsEmptyLink();
    // 4.
    w.OptSetup->setVisible(key == "opt");
    w.WfSetup->setVisible(key == "wf");
    PlaceSweepGrid(key);
    w.CompareSetup->setVisible(key == "compare");
    w.SearchSetup->setVisible(key == "search");
    w.OptBarRunBtn->setVisible(key == "opt");
    w.WfRunBtn->setVisible(key == "wf");
    w.SearchBtn->setVisible(key == "search");
    w.ResearchToolInfo->show();
    // The comparison starts its runs by itself and has none of the three run buttons, so it needs
    // no footer.
    w.ResearchFooter->setVisible(key != "compare");
    // 5.
    w.ResearchResults().SnapshotToolConfig();
    // 6.
    if (w.CurrentDrawer() != MainWindow::ResearchTools) ShowDrawer();
    // 7.
    w.Results().SelectTab(QString::fromStdString(key), true);
}

// The sweep and the walk-forward share a single grid widget, which moves into the slot of the tool
// being opened. For other keys, or when it already sits there, it stays where it is.
void ToolDrawer::PlaceSweepGrid(const std::string& key) {
    MainWindow& w = window_;
    Border* target = key == "wf" ? w.WfGridSlot : key == "opt" ? w.OptGridSlot : nullptr;
    if (target == nullptr || target->Child() == w.OptGridHost) return;
    for (Border* slot : {w.OptGridSlot, w.WfGridSlot}) {
        // The old slot gives the grid up first, so two slots never hold the same widget.
        if (slot->Child() == w.OptGridHost) slot->TakeChild();
    }
    target->SetChild(w.OptGridHost);
    // Qt hides a widget when its parent changes, so the moved grid has to be shown again.
    w.OptGridHost->show();
}

// Switches the content only and leaves the drawer's visibility to the caller. OpenTool is cleared
// before the cards are rendered because the link refresh in there reads it.
void ToolDrawer::ShowResearchCards() {
    MainWindow& w = window_;
    w.ResearchResults().DropStaleToolResults();
    w.Workspace().OpenTool.reset();
    w.ResearchTitle->show();
    w.ResearchBack->hide();
    w.ResearchToolInfo->hide();
    w.ResearchCardsView->show();
    for (QWidget* hidden :
         {static_cast<QWidget*>(w.OptSetup), static_cast<QWidget*>(w.WfSetup), static_cast<QWidget*>(w.CompareSetup),
          static_cast<QWidget*>(w.SearchSetup), static_cast<QWidget*>(w.ResearchFooter)}) {
        hidden->hide();
    }
    RenderResearchCards();
}

void ToolDrawer::RenderResearchCards() {
    MainWindow& w = window_;
    // 1.
    RefreshToolsEmptyLink();
    // 2.
    const int n = w.EntryConditionCount();
    w.ResearchNoStrategy->setVisible(n <= 0);
    // 3.
    ResearchResults::EmptyHost(w.ResearchCardsHost);
    // The cards are rebuilt from nothing each time, since their handlers and dimming are fixed at
    // creation and must follow the current count of entry conditions.
    for (const ResearchTool& tool : ResearchTool::All()) w.ResearchCardsHost->Add(ResearchCard(tool, n > 0));
}

// The card is created without a parent, so the caller must add it to a host that takes it over.
Border* ToolDrawer::ResearchCard(const ResearchTool& tool, bool enabled) {
    auto* card = new Border();
    card->setObjectName(QStringLiteral("ResearchCard_") + QString::fromStdString(tool.Key));
    card->Background("CardRaised").BorderBrush("Divider").BorderThickness(1).CornerRadius(8).Padding({12, 10, 12, 10});
    auto* stack = card->SetChild(new StackPanel(Qt::Vertical));
    stack->Spacing(6);

    auto* first = stack->Add(new Grid());
    first->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* name = first->Place(new TextBlock(tool.Name), 0, 0);
    name->FontSize(13).Weight(600).Foreground("TextPrimary").CharacterEllipsis();
    name->setToolTip(tool.Name);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* buttons = first->Place(new StackPanel(Qt::Horizontal), 0, 1);
    buttons->Spacing(4);
    auto* info = new Border();
    info->setObjectName(QStringLiteral("ResearchCardInfo"));
    StyleClasses::Add(info, QStringLiteral("iconBtn"));
    info->Padding({2, 2, 2, 2});
    info->SetChild(
        IconGeometry::Icon({IconShape::Styled(IconGeometry::FromText(kInfoGeometry), {QStringLiteral("icon")})}, 14));
    Clickable(info, QStringLiteral("What ") + tool.Name + QStringLiteral(" is for"));
    const QString toolName = tool.Name;
    // The handler keeps its own name and a shared hold on the lines, so it does not depend on the
    // tool reference after this method returns.
    const std::shared_ptr<const QStringList> lines = tool.Explainer;
    // Handled here, so the card itself never hears of the press.
    OnPointerPressed(info, [this, toolName, lines, info](QObject*, QEvent*) { ShowExplainer(toolName, *lines, info); });
    buttons->AddWithMargin(info, {4, -2, -2, -2}, Qt::AlignVCenter);
    first->Layout()->setAlignment(buttons, Qt::AlignVCenter);

    auto* description = stack->Add(new TextBlock(tool.Description));
    description->FontSize(12).Foreground("TextSecondary");
    description->setWordWrap(true);

    // Hover, cursor and press are wired only for an enabled card. The info button was wired above,
    // so the explainer can be read even on a disabled one.
    if (enabled) {
        card->setCursor(Qt::PointingHandCursor);
        OnPointerEntered(card, [card](QObject*, QEvent*) {
            card->Background("BrandHoverWash").BorderBrush("WhiteHair");
            card->update();
        });
        OnPointerExited(card, [card](QObject*, QEvent*) {
            card->Background("CardRaised").BorderBrush("Divider");
            card->update();
        });
        OnPointerPressed(card, [this, key = tool.Key](QObject*, QEvent*) { OpenResearchTool(key); });
    } else {
        // This only dims the card; what disables it is the absence of a press handler.
        LoadingOverlay::SetOpacity(*card, 0.5);
    }
    return card;
}

void ToolDrawer::ShowExplainer(const QString& name, const QStringList& lines, QWidget* anchor) {
    auto* stack = new StackPanel(Qt::Vertical);
    stack->setObjectName(QStringLiteral("ExplainerContent"));
    stack->Spacing(8);
    stack->setContentsMargins(InterfaceScale::ToPixelsRounded(6), InterfaceScale::ToPixelsRounded(6),
                              InterfaceScale::ToPixelsRounded(6), InterfaceScale::ToPixelsRounded(6));
    stack->setMaximumWidth(InterfaceScale::ToPixelsRounded(340));
    stack->Add(UiKit::Caption(QStringLiteral("WHAT ") + name.toUpper() + QStringLiteral(" IS FOR")));
    for (const QString& line : lines) {
        auto* text = stack->Add(new TextBlock(line));
        text->Foreground("TextPrimary").FontSize(12);
        text->setWordWrap(true);
    }
    auto* flyout = new Flyout(anchor, Flyout::Placement::BottomEdgeAlignedRight);
    flyout->setObjectName(QStringLiteral("ResearchExplainer"));
    flyout->SetContent(stack);
    // Deletion is deferred because the flyout is still emitting its own signal at this point. Once
    // it is gone, the QPointer explainer_ reads as null.
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    explainer_ = flyout;
    flyout->Open();
}

void ToolDrawer::RefreshToolsEmptyLink() {
    MainWindow& w = window_;
    // The link is hidden only while the cards are on view: a hidden drawer or an open tool brings
    // it back.
    const bool cardsShown = !w.ResearchDrawer->isHidden() && !w.Workspace().OpenTool.has_value();
    w.ToolsEmptyOpen->setVisible(!cardsShown);
}

void ToolDrawer::OnResearchBack() {
    MainWindow& w = window_;
    // The key is copied because ShowResearchCards clears OpenTool, and the tab check below still
    // needs it.
    const std::optional<std::string> key = w.Workspace().OpenTool;
    ShowResearchCards();
    // The emptiness test comes after stale results were dropped by ShowResearchCards, so it sees
    // what is left. The view goes to the tools tab only if ClearToolTab reports true.
    if (key && w.Workspace().ClearToolTab(*key, w.ResearchResults().IsToolTabEmpty(*key))) {
        w.Results().SelectTab(QStringLiteral("tools"), true);
    }
}

void ToolDrawer::OnResearchToolInfo() {
    const std::optional<std::string>& open = window_.Workspace().OpenTool;
    const ResearchTool* tool = open ? ResearchTool::Find(*open) : nullptr;
    // With no tool open, or a key that Find does not know, the press does nothing.
    if (tool == nullptr) return;
    ShowExplainer(tool->Name, *tool->Explainer, window_.ResearchToolInfo);
}

// The cards are prepared first, so OpenTool is already empty when the drawer's appearance
// refreshes the link.
void ToolDrawer::OnOpenResearchTools() {
    ShowResearchCards();
    ShowDrawer();
}

}  // namespace tavlin
