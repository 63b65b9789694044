#include "desktop/Views/MainWindow/MainWindow.h"

#include <QPainter>
#include <QVBoxLayout>

#include "client_core/storage/ILocalStorageService.h"
#include "desktop/layout/NamedControlLookup.h"
#include "desktop/platform/WindowChrome.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

MainWindow::MainWindow(ILocalStorageService& settings, std::string apiBase, QWidget* parent)
    : QWidget(parent), settings_(settings), apiBase_(std::move(apiBase)) {
    ThemeManager::LoadThemeSettings(settings);
    InitializeComponent(true);
    new WindowChrome(this, TitleBar);
    WireLibSplitter();
    WireScaleTransforms();
    RestoreLibrarySections();
    RestorePanelLayout();
    WireTimeAxis();
    WireDrawRail();
    WireRailIcons();
    WireBottomPanel();
    WireRightRail();
}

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
