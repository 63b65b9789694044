/*
 * Decides what the bottom panel shows, how tall it is and what its tabs and badge say. The mode,
 * the selected panel and the chosen size live in the window's WorkspaceState; SetPanelMode,
 * SelectTab and SetPanelSize change it first and then bring the widgets in line. The size last put
 * on the widgets is kept apart in appliedPanelSize_, and the difference between the two tells
 * whether there is anything to do. Heights are remembered without the interface scale and
 * converted to pixels only when the splitter is set.
 */
#include "desktop/Views/MainWindow/features/workspace/ResultsPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QSplitter>
#include <QStringList>
#include <cmath>

#include "client_core/account/WorkspaceState.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

// Re-lays the results in the same resize that changed their width, before anything is painted at the
// new width, so the old arrangement never shows at the new size.
class ResultsWidthWatch : public QObject {
public:
    // The results widget is the parent and deletes the filter with itself. The panel is only
    // referred to, so it must outlive the events of that widget.
    ResultsWidthWatch(QWidget* results, ResultsPanel& panel) : QObject(results), panel_(panel) {
        results->installEventFilter(this);
    }

protected:
    // The widget already has its new width when the event arrives. The width is divided by the
    // scale before the margins come off, as these are unscaled: 1500 pixels at factor 1.5 count as
    // 1000 less the margins. The event is passed on in every case, so the widget still handles its
    // own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* results = static_cast<QWidget*>(watched);
            const Thickness& m = MainWindow::BottomContentMargin;
            panel_.ApplyResultsLayout(results->width() / InterfaceScale::Factor() - m.Left - m.Right);
        }
        return false;
    }

private:
    ResultsPanel& panel_;
};

struct PanelEntry {
    const char* Name;
    TextBlock* Tab;
    QWidget* Header;  // what shows or hides with the mode: the tab, or the research tab's host
};

// The panels in the order of the table of panels; the research panel's content is the remembered tool's.
std::vector<PanelEntry> Panels(const MainWindow& w) {
    // The names must be those the workspace uses, since they are compared with SelectedPanel and
    // given to PanelBelongsTo.
    return {{"stats", w.StatsTab, w.StatsTab},
            {"results", w.ResultsTab, w.ResultsTab},
            {"trades", w.TradesTab, w.TradesTab},
            {"returns", w.ReturnsTab, w.ReturnsTab},
            {"tools", w.ToolsTab, w.ToolsTabHost},
            {"portfolio", w.PortfolioTab, w.PortfolioTab},
            {"discovery", w.DiscoveryTab, w.DiscoveryTab}};
}

// Accepts the fixed panel names and the tool names the workspace knows; SelectTab ignores
// everything else.
bool IsKnownName(const std::string& name) {
    for (const char* known : {"stats", "results", "trades", "returns", "tools", "portfolio", "discovery"}) {
        if (name == known) return true;
    }
    return WorkspaceState::IsToolPanel(name);
}

QString SizeText(int size) { return QString::fromStdString(WorkspaceState::DrawerSizeName(size)); }

// The tooltip carries the whole text, because the block cuts it with an ellipsis when the room is
// short.
TextBlock* BadgeText(const QString& text, const char* foreground) {
    auto* block = new TextBlock(text);
    block->Foreground(foreground).FontSize(12).Weight(600).CharacterEllipsis();
    block->setToolTip(text);
    block->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return block;
}

}  // namespace

ResultsPanel::ResultsPanel(MainWindow& window, ILocalStorageService& store, std::string apiBase, Logger log)
    : window_(window), heightStore_(store, apiBase, log) {}

WorkspaceState& ResultsPanel::Workspace() const { return window_.Workspace(); }

QString ResultsPanel::SelectedTab() const { return QString::fromStdString(Workspace().SelectedPanel); }

int ResultsPanel::Mode() const { return Workspace().Mode; }

// With no tool remembered the optional equals none of the names, so the empty page is the answer,
// as it is for an unlisted name.
QWidget* ResultsPanel::ToolContent() const {
    const MainWindow& w = window_;
    const std::optional<std::string>& tool = Workspace().ToolTab;
    if (tool == "opt") return w.OptContent;
    if (tool == "wf") return w.WfContent;
    if (tool == "compare") return w.CompareContent;
    if (tool == "search") return w.SearchContent;
    return w.ToolsEmpty;
}

// The workspace takes the new mode before the widgets are touched, because the size, the selected
// tab and the badge are all read back from it. Calling this again with the same mode refreshes
// everything except the tab contents. The tab is selected without reveal, so a change of mode does
// not by itself reopen a minimised panel.
void ResultsPanel::SetPanelMode(int mode) {
    MainWindow& w = window_;
    // 1. The portfolio covers the chart; a loading wash on it would only show through.
    if (mode == 2) {
        if (auto* overlay = w.ChartHostPanel->findChild<QWidget*>(QStringLiteral("ChartLoadingOverlay"))) {
            overlay->hide();
        }
    }
    // 2.
    const bool changed = Workspace().SetMode(mode);
    // 3.
    for (const PanelEntry& panel : Panels(w)) {
        panel.Header->setVisible(WorkspaceState::PanelBelongsTo(mode, std::string(panel.Name)));
    }
    // 4.
    ApplyPanelSizeState();
    // 5.
    const bool fills = mode == 2 || mode == 3;
    // In the modes where the panel fills the window there is no size to choose.
    w.MinimizeBtn->setVisible(!fills);
    w.MaximizeBtn->setVisible(!fills);
    // 6. The watchlist rows; the strategy card and portfolio card highlights: filled by the strategy
    //    library and the portfolios.
    w.Watch().HighlightWatchRows();
    // 7.
    if (changed) SelectTab(SelectedTab(), false);
    // 8.
    RenderPanelBadge();
    w.ResultViews().RefreshResultNotesButton();
}

// An unknown name changes nothing. With reveal, a panel of size 1 goes back to size 0 so that the
// chosen content can be seen; this is left out while restoringOpenDrawer_ is set, and for
// portfolio and discovery, whose size does not come from PanelSize.
void ResultsPanel::SelectTab(const QString& name, bool reveal) {
    const std::string key = name.toStdString();
    if (!IsKnownName(key)) return;
    MainWindow& w = window_;
    WorkspaceState& workspace = Workspace();
    // 1.
    if (reveal && !restoringOpenDrawer_ && workspace.PanelSize == 1 && !workspace.IsPortfolioOrDiscovery()) {
        // Set before ApplyPanelSizeState, which compares this value with the applied size, and
        // saved once both agree.
        workspace.PanelSize = 0;
        ApplyPanelSizeState();
        window_.Layout().SavePanelSizeState();
    }
    // 2.
    workspace.SelectPanel(key);
    // 3. Hidden first, so two contents never show at once, not even for a moment. Other children of the
    //    host (the loading message) keep their own state.
    QWidget* shown = nullptr;
    // The workspace's panel decides, not the name passed in: the list below knows only panel
    // names, and a tool's content is found through ToolContent.
    const std::string& selected = workspace.SelectedPanel;
    if (selected == "stats") shown = w.StatsContent;
    if (selected == "results") shown = w.ResultsContent;
    if (selected == "trades") shown = w.TradesContent;
    if (selected == "returns") shown = w.ReturnsContent;
    if (selected == "tools") shown = ToolContent();
    if (selected == "portfolio") shown = w.PortfolioContent;
    if (selected == "discovery") shown = w.DiscoveryContent;
    for (QWidget* content : {static_cast<QWidget*>(w.StatsContent), static_cast<QWidget*>(w.ResultsContent),
                             static_cast<QWidget*>(w.TradesContent), static_cast<QWidget*>(w.ReturnsContent),
                             static_cast<QWidget*>(w.OptContent), static_cast<QWidget*>(w.WfContent),
                             static_cast<QWidget*>(w.CompareContent), static_cast<QWidget*>(w.SearchContent),
                             static_cast<QWidget*>(w.ToolsEmpty), static_cast<QWidget*>(w.PortfolioContent),
                             static_cast<QWidget*>(w.DiscoveryContent)}) {
        if (content != shown) content->hide();
    }
    // A selection that matches no content leaves the pointer null and all the listed contents
    // hidden. The comparison is triggered after its content is shown, and again each time it is
    // selected.
    if (shown != nullptr) shown->show();
    // 4.
    if (shown == w.CompareContent) w.Comparison().TriggerCompare();
    // 5.
    w.Tools().RefreshToolsEmptyLink();
    w.ResearchTabs().RefreshToolsTabLabel();
    HighlightTabs();
    RenderPanelBadge();
}

// Reads the selection from the workspace, so it has to run after SelectPanel. The chevron comes
// after the loop because it copies the colour the loop has just given the tab.
void ResultsPanel::HighlightTabs() {
    MainWindow& w = window_;
    const std::string& selected = Workspace().SelectedPanel;
    for (const PanelEntry& panel : Panels(w)) {
        const bool active = selected == panel.Name;
        panel.Tab->Foreground(active ? "TextPrimary" : "TextSecondary").Weight(active ? 600 : 400);
    }
    // The research chevron wears the colour of its tab's text.
    w.ToolsTabChevron->Stroke(w.ToolsTab->ForegroundRef().Key());
}

// Builds the badge anew on each call: icons in column 0, text in column 1 and the unsaved mark in
// column 2. The portfolio and strategy sources are callbacks that may be unset; the badge then
// reads as a new portfolio, or as the chart alone.
void ResultsPanel::RenderPanelBadge() {
    MainWindow& w = window_;
    Grid* badge = w.BadgeHost;
    QLayout* layout = badge->Layout();
    // A layout item does not own its widget, so the two are deleted separately. Index 0 is taken
    // until nothing is left, as the remaining items move down.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) delete widget;
        delete item;
    }
    bool unsaved = false;
    if (Workspace().Mode == 2) {
        const PortfolioBadge portfolio = portfolioSource_ ? portfolioSource_() : PortfolioBadge{};
        if (portfolio.LoadedName) {
            auto* coins = new StackPanel(Qt::Horizontal);
            QStringList seen;
            for (const QString& coin : portfolio.Coins) {
                // A coin held more than once gets one icon: BTC, ETH, BTC gives two, the second
                // shifted by -5. The list of seen coins also tells which icon is the first.
                if (seen.contains(coin)) continue;
                // Each icon after the first overlaps the one before by 5.
                coins->AddWithMargin(CoinIconView::Create(coin, 18, w.CoinIcons()),
                                     {seen.isEmpty() ? 0.0 : -5.0, 0, 0, 0}, Qt::AlignVCenter);
                seen.push_back(coin);
            }
            badge->PlaceWithMargin(coins, 0, 0, {0, 0, 6, 0}, Qt::AlignVCenter, -2);
            badge->Place(BadgeText(*portfolio.LoadedName, "TextPrimary"), 0, 1);
        } else {
            badge->Place(BadgeText(QStringLiteral("New Portfolio"), "TextSecondary"), 0, 1);
        }
        // Taken for a portfolio without a name too, so a new one can carry the mark.
        unsaved = portfolio.Unsaved;
    } else {
        const ChartSelection& chart = w.ChartLoad().Selection();
        QString coin = QString::fromStdString(chart.Symbol);
        const auto& tickers = w.Live().TickersById();
        // The icon goes by the base asset. The ticker's symbol stands in when it has none, and the
        // chart's symbol when the ticker is not among the live ones.
        if (const auto ticker = tickers.find(w.ChartLoad().ChartTickerId()); ticker != tickers.end()) {
            coin = QString::fromStdString(ticker->second.BaseAsset.value_or(ticker->second.Symbol));
        }
        badge->PlaceWithMargin(CoinIconView::Create(coin, 18, w.CoinIcons()), 0, 0, {0, 0, 6, 0}, Qt::AlignVCenter, -2);
        QString text = QString::fromStdString(chart.Symbol);
        if (const std::optional<LoadedStrategyBadge> strategy = strategySource_ ? strategySource_() : std::nullopt) {
            // A strategy with an automatic name is shown by the last four characters of its id, so
            // an id ending in 9f3c reads "#9f3c".
            text += QString::fromUtf8(" · ") +
                    (strategy->AutoNamed ? QStringLiteral("#") + strategy->Id.right(4) : strategy->Name);
            unsaved = strategy->Unsaved;
        }
        text += QString::fromUtf8(" · ") + QString::fromStdString(chart.Timeframe.Value());
        badge->Place(BadgeText(text, "TextPrimary"), 0, 1);
    }
    if (unsaved) {
        badge->PlaceWithMargin(UnsavedDot(), 0, 2, UnsavedDotMargin, Qt::AlignVCenter);
    }
}

// Three strokes of length 12 cross at (12, 12) and form a six-armed star: one is vertical, the
// others run 10.392 across and 6 up or down. The path has no parent yet; the caller places it in a
// layout.
Path* ResultsPanel::UnsavedDot() {
    auto* dot = new Path(IconGeometry::FromText("M12 6 V18 M17.196 9 L6.804 15 M6.804 9 L17.196 15"), 20);
    dot->Stroke("Amber").StrokeThickness(2.4);
    dot->setToolTip(QStringLiteral("Unsaved changes"));
    return dot;
}

// Toggles against the applied size, and always returns to normal: minimising a maximised panel and
// pressing again does not bring the maximised size back.
void ResultsPanel::OnToggleMinimize() {
    SetPanelSize(appliedPanelSize_ == QLatin1String("min") ? QStringLiteral("normal") : QStringLiteral("min"));
}

void ResultsPanel::OnToggleMaximize() {
    SetPanelSize(appliedPanelSize_ == QLatin1String("max") ? QStringLiteral("normal") : QStringLiteral("max"));
}

// Stores the choice even while portfolio or discovery holds the panel at its maximum; it then
// takes effect once they are left.
void ResultsPanel::SetPanelSize(const QString& text) {
    Workspace().PanelSize = WorkspaceState::ParseDrawerSize(text.toStdString());
    ApplyPanelSizeState();
    window_.Layout().SavePanelSizeState();
}

// Portfolio and discovery force "max" without writing it to PanelSize, so the user's own size
// returns afterwards. An unchanged size stops here, which spares the layout work in
// ApplyPanelSize.
void ResultsPanel::ApplyPanelSizeState() {
    const QString wanted =
        Workspace().IsPortfolioOrDiscovery() ? QStringLiteral("max") : SizeText(Workspace().PanelSize);
    if (wanted != appliedPanelSize_) ApplyPanelSize(wanted);
}

// Expects the panel to be the second row of the splitter and gives the chart what remains: rows of
// 500 and 300 with 200 asked become 600 and 200. A request above the total leaves the chart 0
// instead of a negative size. Without a splitter as parent nothing happens.
void ResultsPanel::SetPanelRowHeight(int pixels) {
    auto* rows = qobject_cast<QSplitter*>(window_.BottomPanel->parentWidget());
    if (rows == nullptr) return;
    const QList<int> sizes = rows->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    rows->setSizes({std::max(0, total - pixels), pixels});
}

// Applies the size unconditionally, even when it is already the current one. The height of the
// normal size must be read before appliedPanelSize_ changes and before any widget is hidden,
// otherwise the height of the header or of the maximised panel would be remembered as the user's.
void ResultsPanel::ApplyPanelSize(const QString& text) {
    MainWindow& w = window_;
    // 1. A panel the window has not shown yet has no height of the user's.
    if (appliedPanelSize_ == QLatin1String("normal") && w.BottomPanel->isVisible()) {
        const double height = w.BottomPanel->height() / InterfaceScale::Factor();
        // Lower heights are not remembered, so a collapsed row does not replace a useful value.
        if (height > RememberedAbove) normalPanelHeight_ = std::round(height);
    }
    // 2.
    appliedPanelSize_ = text == QLatin1String("min") || text == QLatin1String("max") ? text : QStringLiteral("normal");
    const bool minimized = appliedPanelSize_ == QLatin1String("min");
    const bool maximized = appliedPanelSize_ == QLatin1String("max");
    // 3. The chart row goes to nothing while the panel is maximised; the minimised panel row sizes to
    //    the header line alone.
    w.BottomContentHost->setVisible(!minimized);
    w.BottomSplitter->KeepHidden(minimized || maximized);
    w.ChartHostPanel->setVisible(!maximized);
    if (minimized) {
        // The minimum goes first, since the normal one would hold the panel above its header. The
        // content is hidden by now, and invalidating its layout makes the size hint count the
        // header alone. The maximum then pins the panel to that height.
        w.BottomPanel->MinHeight(0);
        w.BottomContentHost->parentWidget()->layout()->invalidate();
        const int header = w.BottomPanel->sizeHint().height();
        w.BottomPanel->setMaximumHeight(header);
        SetPanelRowHeight(header);
    } else {
        // Lifts the pin a minimised panel leaves behind; without this the panel could not grow
        // again.
        w.BottomPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        w.BottomPanel->MinHeight(maximized ? 0 : NormalPanelMinimum);
        // A maximised panel needs no row height, as the hidden chart leaves it the room. Back at
        // normal it gets the remembered height, or the default when none large enough is known.
        if (!maximized) {
            SetPanelRowHeight(InterfaceScale::ToPixelsRounded(
                normalPanelHeight_ > RememberedAbove ? normalPanelHeight_ : DefaultPanelHeight));
        }
    }
    // 4.
    UpdateSizeButtons();
}

// Reads the applied size, so it runs after that has changed. The chevron points up while the panel
// is minimised and down otherwise.
void ResultsPanel::UpdateSizeButtons() {
    MainWindow& w = window_;
    const bool minimized = appliedPanelSize_ == QLatin1String("min");
    const bool maximized = appliedPanelSize_ == QLatin1String("max");
    w.BtnChevron->Data(IconGeometry::FromText(minimized ? "M18 15 L12 9 L6 15" : "M6 9 L12 15 L18 9"));
    w.BtnChevron->setToolTip(minimized ? QStringLiteral("Restore") : QStringLiteral("Minimize to tab bar"));
    w.BtnMaximize->Data(IconGeometry::FromText(maximized ? "M14 10 L21 3 M20 10 H14 V4 M3 21 L10 14 M4 14 H10 V20"
                                                         : "M15 3 H21 V9 M21 3 L14 10 M3 21 L10 14 M9 21 H3 V15"));
    w.BtnMaximize->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize results"));
}

// Walks depth first, a widget's own text before that of its children, one line for each non-empty
// block. The order is that of the child lists, not of positions on screen, and hidden blocks
// inside the root are included.
QString ResultsPanel::CollectText(const QWidget* root) {
    QStringList lines;
    const std::function<void(const QWidget*)> walk = [&](const QWidget* element) {
        if (const auto* text = qobject_cast<const TextBlock*>(element); text != nullptr && !text->text().isEmpty()) {
            lines.push_back(text->text());
        }
        for (const QObject* child : element->children()) {
            if (const auto* widget = qobject_cast<const QWidget*>(child)) walk(widget);
        }
    };
    walk(root);
    return lines.join(QLatin1Char('\n'));
}

void ResultsPanel::OnCopyActiveTab() {
    const MainWindow& w = window_;
    // 1. The research contents count in their own order; the discovery results are not copied.
    const QWidget* active = nullptr;
    for (const QWidget* content :
         {static_cast<const QWidget*>(w.StatsContent), static_cast<const QWidget*>(w.ResultsContent),
          static_cast<const QWidget*>(w.TradesContent), static_cast<const QWidget*>(w.ReturnsContent),
          static_cast<const QWidget*>(w.OptContent), static_cast<const QWidget*>(w.WfContent),
          static_cast<const QWidget*>(w.CompareContent), static_cast<const QWidget*>(w.PortfolioContent),
          static_cast<const QWidget*>(w.SearchContent)}) {
        // Asks whether the content itself was hidden, not whether it can be seen. In a minimised
        // panel only the host is hidden, so the selected content is still found and can be copied.
        if (!content->isHidden()) {
            active = content;
            break;
        }
    }
    // Nothing is found for discovery or the empty tools page, and the clipboard keeps what it had.
    if (active == nullptr) return;
    // 2.
    const QString text = CollectText(active);
    // 3.
    if (!text.isEmpty()) CopyText(text);
}

void ResultsPanel::CopyText(const QString& text) {
    if (QApplication::instance() == nullptr) return;
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(text);
}

// Without a usable stored height the current layout stays. The value is also remembered, so
// returning to the normal size later finds it.
void ResultsPanel::RestoreResultsPanelHeight() {
    const std::optional<double> height = heightStore_.ReadHeight();
    if (!height) return;
    normalPanelHeight_ = *height;
    SetPanelRowHeight(InterfaceScale::ToPixelsRounded(*height));
}

// Only the normal size shows the user's height; in the other two the remembered one is saved in
// its place. The scale is taken out, so 450 pixels at factor 1.5 are stored as 300 and fit again
// under another scale.
void ResultsPanel::SaveResultsPanelHeight() {
    const double height = appliedPanelSize_ == QLatin1String("normal")
                              ? window_.BottomPanel->height() / InterfaceScale::Factor()
                              : normalPanelHeight_;
    heightStore_.SaveHeight(height);
}

void ResultsPanel::WireResultsResponsiveLayout() {
    new ResultsWidthWatch(window_.ResultsContent, *this);
    // The minimised panel is pinned to its header's height, which the scale changes.
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, &window_, [this](double) {
        // Calls ApplyPanelSize directly, since ApplyPanelSizeState would see "min" already applied
        // and skip the new measurement.
        if (appliedPanelSize_ == QLatin1String("min")) ApplyPanelSize(QStringLiteral("min"));
    });
}

// The width is unscaled and without the content margins, as the width watch passes it. Widths
// below 1 come from a widget not laid out yet or squeezed to nothing and change nothing.
void ResultsPanel::ApplyResultsLayout(double width) {
    // 1.
    if (width < 1) return;
    MainWindow& w = window_;
    // 2. One line of all KPIs while each gets 140, else two lines of four.
    const int cells = w.ResKpis->layout() != nullptr ? w.ResKpis->layout()->count() : 0;
    // With eight cells at 140 each, a width of 1120 gives one line of eight and 1119 gives four
    // columns. An empty grid also gets four.
    w.ResKpis->Columns(cells > 0 && width >= ResultsKpiCellWidth * cells ? cells : 4);
    // 3.
    const bool narrow = width < ResultsNarrowBelow;
    // The columns above follow every width, but the boxes move only when the width crosses the
    // threshold.
    if (resultsNarrow_ == narrow) return;
    resultsNarrow_ = narrow;
    // 4. The equity box's margin toward the gauges is the grid's spacing: 24 beside them, 16 above them.
    QGridLayout* grid = w.ResultsGrid->Layout();
    // Both boxes leave their old cells before the grid changes shape, so neither is held in two
    // places. Removing them from the layout neither deletes nor hides them.
    grid->removeWidget(w.ResEquityBox);
    grid->removeWidget(w.ResGauges);
    if (narrow) {
        w.ResultsGrid->Columns({{GridLength::Star()}})
            .Rows({{GridLength::Auto()}, {GridLength::Auto()}})
            .ColumnSpacing(0)
            .RowSpacing(16);
        grid->addWidget(w.ResEquityBox, 0, 0);
        // Left alignment keeps the gauges at their own width instead of stretching them over the
        // whole row.
        grid->addWidget(w.ResGauges, 1, 0, Qt::AlignLeft);
    } else {
        w.ResultsGrid->Columns({{GridLength::Star()}, {GridLength::Auto()}})
            .Rows({{GridLength::Auto()}})
            .ColumnSpacing(24)
            .RowSpacing(0);
        grid->addWidget(w.ResEquityBox, 0, 0);
        grid->addWidget(w.ResGauges, 0, 1);
    }
}

}  // namespace tavlin
