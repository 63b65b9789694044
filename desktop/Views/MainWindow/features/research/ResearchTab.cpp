/*
 * Labels the tab that leads to the research tools and decides what a press on it does. The label
 * and the press both start from the workspace's remembered tool key, while the chevron, the menu
 * and the press also ask the research results which tools hold something. A press ends in one of
 * three places: the tool drawer, the menu built here, or the bottom panel's "tools" tab. The
 * menu's rows lead back to the same drawer calls.
 */
#include "desktop/Views/MainWindow/features/research/ResearchTab.h"

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ToolDrawer.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

// One row of the menu: its text in a padded, rounded border that lights up under the pointer.
Border* ToolsMenuRow(const QString& text, const char* foreground) {
    auto* row = new Border();
    row->setObjectName(QStringLiteral("ToolsMenuRow"));
    row->Padding({10, 7, 10, 7}).CornerRadius(4).Background(QColor(Qt::transparent));
    row->setCursor(Qt::PointingHandCursor);
    auto* label = new TextBlock(text);
    label->Foreground(foreground).FontSize(13);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->SetChild(label);
    UiKit::WireRowHover(row);
    return row;
}

}  // namespace

ResearchTab::ResearchTab(MainWindow& window) : window_(window) {}

void ResearchTab::RefreshToolsTabLabel() {
    const std::optional<std::string>& remembered = window_.Workspace().ToolTab;
    // A remembered key that matches no tool gives a null pointer here, so the label falls back
    // just as it does when nothing is remembered.
    const ResearchTool* tool = remembered ? ResearchTool::Find(*remembered) : nullptr;
    window_.ToolsTab->setText(tool != nullptr ? tool->Name : QStringLiteral("Research"));
    RefreshToolsTabChevron();
}

void ResearchTab::RefreshToolsTabChevron() {
    window_.ToolsTabChevronBox->setVisible(!window_.ResearchResults().ToolsWithResults().empty());
}

void ResearchTab::OnToolsTab() {
    MainWindow& w = window_;
    // 1.
    const std::vector<ResearchTool> list = w.ResearchResults().ToolsWithResults();
    // 2.
    const std::optional<std::string>& remembered = w.Workspace().ToolTab;
    // isHidden() reports whether the drawer itself was hidden, even if a parent is not on screen.
    // The result is read only when a tool is remembered, so two empty optionals comparing equal
    // here has no effect.
    const bool same = !w.ResearchDrawer->isHidden() && w.Workspace().OpenTool == remembered;
    // 3.
    if (remembered) {
        // With the remembered tool already open and its panel selected, reopening it would change
        // nothing, so the press falls through to the menu, or to the tab if no tool has results.
        if (!(same && w.Workspace().SelectedPanel == "tools")) {
            w.Tools().OpenResearchTool(*remembered);
            return;
        }
    } else if (list.size() == 1) {
        // 4.
        w.Tools().OpenResearchTool(list.front().Key);
        return;
    }
    // 5.
    if (!list.empty()) {
        OpenToolsMenu(list);
    } else {
        w.Results().SelectTab(QStringLiteral("tools"), true);
    }
}

void ResearchTab::OpenToolsMenu(const std::vector<ResearchTool>& tools) {
    MainWindow& w = window_;
    auto* flyout = new Flyout(w.ToolsTabHost, Flyout::Placement::Top);
    flyout->setObjectName(QStringLiteral("ToolsMenu"));
    auto* stack = new StackPanel(Qt::Vertical);
    stack->setContentsMargins(InterfaceScale::ToPixelsRounded(4), InterfaceScale::ToPixelsRounded(4),
                              InterfaceScale::ToPixelsRounded(4), InterfaceScale::ToPixelsRounded(4));
    stack->setMinimumWidth(InterfaceScale::ToPixelsRounded(210));
    for (const ResearchTool& tool : tools) {
        Border* row = ToolsMenuRow(tool.Name, "TextPrimary");
        // The handler keeps its own copy of the key, because tools refers to the caller's vector,
        // which in OnToolsTab is a local.
        OnPointerPressed(row, [this, flyout, key = tool.Key](QObject*, QEvent*) {
            flyout->hide();
            window_.Tools().OpenResearchTool(key);
        });
        stack->Add(row);
    }
    auto* divider = new Border();
    divider->Height(1).Background("Divider");
    stack->AddWithMargin(divider, {6, 4, 6, 4});
    Border* all = ToolsMenuRow(QString::fromUtf8("All research tools…"), "TextSecondary");
    OnPointerPressed(all, [this, flyout](QObject*, QEvent*) {
        flyout->hide();
        window_.Tools().OnOpenResearchTools();
    });
    stack->Add(all);
    flyout->SetContent(stack);
    // Deletion waits for the event loop, so a row's handler that hides the flyout can finish while
    // that row still exists. Once the flyout is destroyed, menu_ reads as null.
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    menu_ = flyout;
    flyout->Open();
}

}  // namespace tavlin
