#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <string>

#include "desktop/Views/MainWindow/features/research/ResearchTool.h"

class QWidget;

namespace tavlin {

class Border;
class Flyout;
class MainWindow;

// The Research drawer: the cards of the research tools (disabled, with a notice, while the builder has
// no entry condition), the explainer popup of a tool, opening the drawer on the cards or on one tool,
// the back button, and the "Open Research Tools" link of the empty research tab. The open tool is the
// workspace state's OpenTool. UI thread only.
class ToolDrawer {
public:
    explicit ToolDrawer(MainWindow& window);

    // Once at construction: the drawer's visibility changes, the run buttons' idle look, the empty tab's
    // link, the notice's "Open Backtest".
    void WireResearchDrawer();

    void OnResearchToggle();
    void OpenResearchTool(const std::string& key);
    void ShowResearchCards();
    void RenderResearchCards();
    Border* ResearchCard(const ResearchTool& tool, bool enabled);
    void ShowExplainer(const QString& name, const QStringList& lines, QWidget* anchor);
    void PlaceSweepGrid(const std::string& key);
    void RefreshToolsEmptyLink();
    void OnResearchBack();
    void OnResearchToolInfo();
    void OnOpenResearchTools();

    // The explainer while it is open.
    Flyout* Explainer() const { return explainer_.data(); }

private:
    // Drawer state 2, the drawer shown, the panel in strategy results.
    void ShowDrawer();

    MainWindow& window_;
    QPointer<Flyout> explainer_;
};

}  // namespace tavlin
