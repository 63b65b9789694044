#include "desktop/Views/MainWindow/MainWindow.h"

#include <QPainter>
#include <QVBoxLayout>

#include "client_core/logging/Logger.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/WindowChrome.h"
#include "desktop/elements/NamedControlLookup.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

Logger& WindowLog() {
    static Logger logger;
    return logger;
}

}  // namespace

MainWindow::MainWindow(ILocalStorageService& settings, std::string apiBase, QWidget* parent) : QWidget(parent) {
    ThemeManager::LoadThemeSettings(settings);
    InitializeComponent(true);

    // The features, in the order of start-up. Their constructors only keep what they are given; every
    // feature exists before the first one is wired, so each may call any other from the start.
    layout_ = std::make_unique<LayoutPersistence>(*this, settings, std::move(apiBase), WindowLog());
    library_ = std::make_unique<LibraryShell>(*this);
    results_ = std::make_unique<ResultsPanel>(*this);
    dialogs_ = std::make_unique<DialogKit>(*this);
    ui_ = std::make_unique<UiKit>(*this, WindowLog());
    feed_ = std::make_unique<ChartFeed>();
    builder_ = std::make_unique<ConditionBuilder>(*this);
    backtests_ = std::make_unique<BacktestRun>(*this, BacktestServices{}, WindowLog());
    resultViews_ = std::make_unique<ResultsViews>(*this);

    new WindowChrome(this, TitleBar);
    library_->WireLibrarySplitters();
    WireScaleTransforms();
    layout_->RestoreLibrarySections();
    layout_->RestorePanelLayout();
    WireTimeAxis();
    WireDrawRail();
    library_->WireRailIcons();
    results_->WireResultsResponsiveLayout();
    builder_->WireBuilder();
}

MainWindow::~MainWindow() {
    // Hidden first, the flyouts close and the pointer leaves while every control and feature is there.
    // Then the controls go before the features, since their event filters and hooks call into those.
    hide();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void MainWindow::SetLogger(const Logger& logger) { WindowLog() = logger.ForCategory("MainWindow"); }

void MainWindow::InitializeComponent(bool loadLayout) {
    if (loadLayout) {
        LoadLayout();
    }
#define TAVLIN_LOOK_UP(Type, Name) Name = FindNamedControl<::tavlin::Type>(*this, QStringLiteral(#Name), #Type);
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_LOOK_UP)
#undef TAVLIN_LOOK_UP
}

void MainWindow::LoadLayout() { PopulateLayout(); }

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemeManager::GetColor("PageBg"));
}

}  // namespace tavlin
