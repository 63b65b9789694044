/*
 * Checks a built MainWindow from outside: which controls exist, where the layout puts them and
 * which colours reach the screen. Each window test builds its window over the fixture's settings
 * store, and the two that look at pixels resize it, show it and run the event loop before they
 * measure. The theme is global state shared between tests, so the fixture resets it before each
 * one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/NamedControlLookup.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/ErrorMessage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// x of the widget's left edge in the window's coordinates.
int LeftIn(const QWidget& window, const QWidget& w) { return w.mapTo(&window, QPoint(0, 0)).x(); }
int TopIn(const QWidget& window, const QWidget& w) { return w.mapTo(&window, QPoint(0, 0)).y(); }

class MainWindowFrameTest : public ::testing::Test {
protected:
    // Without this reset, the Light theme applied by one test would still be active in whichever
    // test runs next.
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    // Being a fixture member, the store outlives the window, which is a local of the test body.
    InMemoryLocalStorage settings;
};

TEST_F(MainWindowFrameTest, EveryNamedControlIsFoundRightAfterConstruction) {
    auto windowOwner = OwnedWindow(settings);
    MainWindow& window = *windowOwner;
// The control list calls this macro once per entry, so a control added to the list is checked here
// with no further edit.
#define TAVLIN_EXPECT_FOUND(Type, Name) EXPECT_NE(window.Name, nullptr) << #Name;
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_EXPECT_FOUND)
#undef TAVLIN_EXPECT_FOUND
}

TEST_F(MainWindowFrameTest, AControlOfAnotherTypeIsAnErrorNamingBothTypes) {
    QWidget root;
    Element<QLabel>("TitleBar")->setParent(&root);
    const std::string message =
        MessageOf<InvalidOperationError>([&] { (void)FindNamedControl<Border>(root, "TitleBar", "Border"); });
    EXPECT_EQ(message, "The control 'TitleBar' is a QLabel, but a Border was expected.");
    // An absent name gives null, while a name held by the wrong type throws.
    EXPECT_EQ(FindNamedControl<Border>(root, "Missing", "Border"), nullptr);
}

TEST_F(MainWindowFrameTest, FrameGeometryAt1200By760) {
    auto windowOwner = OwnedWindow(settings);
    MainWindow& window = *windowOwner;
    window.resize(1200, 760);
    window.show();
    // Pending layout requests are handled here; sizes read earlier could be stale.
    QApplication::processEvents();

    EXPECT_EQ(window.size(), QSize(1200, 760));
    EXPECT_EQ(window.TitleBar->height(), 28);
    EXPECT_EQ(TopIn(window, *window.RootGrid), 28);

    // Columns: icon rail 48, library 240, splitter 5, centre, drawers 0 (hidden), right rail 48.
    EXPECT_EQ(LeftIn(window, *window.LibraryPane), 48);
    EXPECT_EQ(window.LibraryPane->width(), 240);
    EXPECT_EQ(LeftIn(window, *window.LibrarySplitter), 288);
    EXPECT_EQ(window.LibrarySplitter->width(), 5);
    EXPECT_EQ(LeftIn(window, *window.CenterGrid), 293);
    // 293 is 48 + 240 + 5, which leaves 859 pixels for the centre.
    EXPECT_EQ(window.CenterGrid->width(), 1200 - 293 - 48);
    EXPECT_FALSE(window.DrawerSplitter->isVisible());
    for (QWidget* drawer :
         std::initializer_list<QWidget*>{window.ResearchDrawer, window.HistoryDrawer, window.DiscoveryDrawer,
                                         window.BtDrawer, window.PortfolioDrawer}) {
        EXPECT_FALSE(drawer->isVisible());
    }

    // Rows of the centre: chart host, splitter, bottom panel of 230; the status bar of 22 below all.
    EXPECT_EQ(window.BottomPanel->height(), 230);
    EXPECT_EQ(TopIn(window, *window.BottomPanel) + 230, 760 - 22);
    EXPECT_EQ(window.ChartHostPanel->height(), 760 - 28 - 22 - 230 - 5);

    // The status bar spans the whole width at the bottom and lies above its siblings.
    QWidget* statusBar = window.childAt(600, 760 - 11);
    ASSERT_NE(statusBar, nullptr);
    // childAt returns the deepest widget at the point, so climb to the ancestor that sits directly
    // in RootGrid.
    while (statusBar->parentWidget() != window.RootGrid) {
        statusBar = statusBar->parentWidget();
    }
    // The geometry is relative to RootGrid, which starts 28 below the window's top: 760 - 28 - 22
    // = 710.
    EXPECT_EQ(statusBar->geometry(), QRect(0, 760 - 28 - 22, 1200, 22));
    EXPECT_EQ(window.RootGrid->children().last(), statusBar);
    // Near both ends the hit must be the bar itself, so neither rail may cover it.
    EXPECT_EQ(window.childAt(5, 760 - 11), statusBar);
    EXPECT_EQ(window.childAt(1195, 760 - 11), statusBar);

    const QImage shot = window.grab().toImage();
    // Saving the picture is optional and has no effect on the result.
    if (const QByteArray dir = qgetenv("TAVLIN_SHOTS"); !dir.isEmpty()) {
        shot.save(QString::fromUtf8(dir) + "/main-window-frame.png");
    }
    // The page, the rails and the status bar show their theme colours.
    EXPECT_EQ(shot.pixelColor(20, 100), ThemeManager::GetColor("IconRailBg"));
    EXPECT_EQ(shot.pixelColor(100, 100), ThemeManager::GetColor("PaneBg"));
    EXPECT_EQ(shot.pixelColor(600, 760 - 8), ThemeManager::GetColor("StatusBarBg"));
}

TEST_F(MainWindowFrameTest, AThemeChangeRecoloursTheFrameInPlace) {
    auto windowOwner = OwnedWindow(settings);
    MainWindow& window = *windowOwner;
    window.resize(1200, 760);
    window.show();
    // The theme changes after the window is shown, so widgets that already exist have to pick up
    // the new colours.
    ThemeManager::ApplyTheme("Light", "#0077EE");
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 100), ThemeManager::GetColor("PaneBg"));
    // Pins the colour itself, since the comparison above would also hold if the theme had never
    // changed.
    EXPECT_EQ(ThemeManager::GetColor("PaneBg"), QColor("#FFFFFF"));
}

}  // namespace
}  // namespace tavlin::testing
