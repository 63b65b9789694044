/*
 * Checks how the bottom panel's tab strip shares a changing width between its tab headers and an
 * overflow button with a menu. The fixture starts a real window and shows every header; the tests
 * then resize the window or set its drawer, and compare the strip's list of folded tabs with the
 * boxes on screen and the menu's actions. Geometry is read only after the event loop ran, because
 * Qt may post layout work to it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <memory>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/controls/TabStrip.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// Gives the widget's box in the ancestor's coordinates, so that boxes of widgets with different
// parents can be compared. The first argument must be a parent of the second, direct or not, as
// mapTo requires.
QRect BoxIn(const QWidget& ancestor, const QWidget& w) { return {w.mapTo(&ancestor, QPoint(0, 0)), w.size()}; }

class MainWindowTabStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
        strip = window->BottomPanel->findChild<TabStrip*>();
        ASSERT_NE(strip, nullptr);
        // The strip with all seven headers shown; which of them a mode shows is the results panel's.
        for (int i = 0; i < strip->TabCount(); ++i) strip->TabAt(i)->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        ThemeManager::ResetToDefaults();
    }

    // Must outlive the window, whose services keep a pointer to it without owning it. Members are
    // destroyed in reverse order, and TearDown drops the window earlier still.
    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
    TabStrip* strip = nullptr;
};

// From the widest centre column down to its minimum, every tab shows whole or is offered by the
// overflow button, no two labels overlap, and the strip keeps clear of the panel's buttons.
TEST_F(MainWindowTabStripTest, EveryTabIsWholeOrInTheOverflowAtEveryWidth) {
    struct Case {
        const char* name;
        int windowWidth;  // 0: the window's minimum
        int drawer;
        bool folds;
    };
    const Case cases[] = {
        {"wide window", 1920, MainWindow::NoDrawer, false},
        {"default", 1200, MainWindow::NoDrawer, false},
        {"default, drawer open", 1200, MainWindow::BacktestDrawer, true},
        {"1280, drawer open", 1280, MainWindow::ResearchTools, true},
        {"panel 560", 560 + 48 + 240 + 5 + 48, MainWindow::NoDrawer, true},
        {"minimum", 0, MainWindow::NoDrawer, true},
        {"minimum, drawer open", 0, MainWindow::History, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->SetDrawerState(c.drawer);
        QApplication::processEvents();
        // Asked for after the drawer state was set, so that it is the minimum of the window in
        // that state.
        const int width = c.windowWidth > 0 ? c.windowWidth : window->minimumSizeHint().width();
        window->resize(width, 760);
        QApplication::processEvents();

        const std::vector<QWidget*> folded = strip->FoldedTabs();
        EXPECT_EQ(!folded.empty(), c.folds) << strip->width();
        std::unique_ptr<QMenu> menu(strip->BuildOverflowMenu());
        const QList<QAction*> offered = menu->actions();
        ASSERT_EQ(offered.size(), static_cast<int>(folded.size()));
        EXPECT_EQ(strip->OverflowButton()->isVisible(), !folded.empty());

        std::vector<QRect> shown;
        const QRect header = BoxIn(*window->BottomPanel, *strip);
        for (int i = 0; i < strip->TabCount(); ++i) {
            QWidget* tab = strip->TabAt(i);
            if (std::find(folded.begin(), folded.end(), tab) != folded.end()) continue;
            const QRect box = BoxIn(*window->BottomPanel, *tab);
            // Whole: as wide as its text wants, inside the strip and the panel.
            EXPECT_GE(tab->width(), tab->sizeHint().width()) << tab->objectName().toStdString();
            EXPECT_TRUE(header.contains(box)) << tab->objectName().toStdString();
            EXPECT_TRUE(window->BottomPanel->rect().contains(box)) << tab->objectName().toStdString();
            shown.push_back(box);
        }
        if (!folded.empty()) {
            const QRect button = BoxIn(*window->BottomPanel, *strip->OverflowButton());
            EXPECT_TRUE(header.contains(button));
            // The button joins the tabs' boxes, so the pairwise check below also catches a tab
            // that runs under it.
            shown.push_back(button);
        }
        for (std::size_t a = 0; a < shown.size(); ++a) {
            for (std::size_t b = a + 1; b < shown.size(); ++b) {
                // Boxes that only touch pass: one covering x 0 to 9 does not intersect one that
                // starts at 10.
                EXPECT_FALSE(shown[a].intersects(shown[b])) << a << " and " << b;
            }
        }
        // Folded tabs are the last ones, in order, each offered by its name.
        for (std::size_t i = 0; i < folded.size(); ++i) {
            // With seven tabs and three folded, the folded ones must be index 7 - 3 + 0 = 4, then
            // 5 and 6.
            EXPECT_EQ(folded[i],
                      strip->TabAt(strip->TabCount() - static_cast<int>(folded.size()) + static_cast<int>(i)));
        }
        // Clear of the panel's buttons.
        EXPECT_LE(header.right(), BoxIn(*window->BottomPanel, *window->MinimizeBtn).left());
    }
}

TEST_F(MainWindowTabStripTest, ChoosingAFoldedTabSelectsItAndTheButtonShowsIt) {
    window->resize(window->minimumSizeHint().width(), 760);
    QApplication::processEvents();
    ASSERT_FALSE(strip->FoldedTabs().empty());
    EXPECT_FALSE(strip->OverflowHoldsCurrent());
    std::unique_ptr<QMenu> menu(strip->BuildOverflowMenu());
    QAction* last = menu->actions().back();
    EXPECT_EQ(last->text(), "Discovery");
    EXPECT_FALSE(last->isChecked());
    // Triggering the action stands in for a click in the menu: the results panel must then report
    // the new tab and show its content, while the tab itself stays folded.
    last->trigger();
    EXPECT_EQ(window->Results().SelectedTab(), "discovery");
    EXPECT_TRUE(strip->OverflowHoldsCurrent());
    EXPECT_FALSE(window->DiscoveryContent->isHidden());
    // The check mark is looked for in a new menu, since the first was built before the choice.
    std::unique_ptr<QMenu> again(strip->BuildOverflowMenu());
    EXPECT_TRUE(again->actions().back()->isChecked());
    // Widened again, every tab is back in the row.
    window->resize(1600, 760);
    QApplication::processEvents();
    EXPECT_TRUE(strip->FoldedTabs().empty());
    EXPECT_FALSE(strip->OverflowButton()->isVisible());
}

}  // namespace
}  // namespace tavlin::testing
