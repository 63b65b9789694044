// Where the window opens: the stored placement over lists of screens, its save once the window has been
// still, and maximised and minimised windows that keep the last normal placement.
#include "desktop/Views/MainWindow/features/shell/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <climits>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

using Where = WindowPlacement::RestorePlan::Where;

// The working area is 40 pixels shorter than the screen, so a plan that falls back to the whole
// screen instead of the working area fails the comparison.
const ScreenArea Primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
// To the right of the primary screen, with a panel along its top.
const ScreenArea Second{{1920, 0, 1280, 1024}, {1920, 30, 1280, 994}, false};

// PlanRestore is called directly, with no window. The plan says where the geometry came from, and
// the maximise flag is judged apart from it: a stored true survives even when the stored rectangle
// is turned down.
TEST(WindowPlacementTest, StoredPlacementsOverScreenListsOpenWhereTheyShould) {
    struct Case {
        const char* name;
        std::optional<WindowBounds> stored;
        std::vector<ScreenArea> screens;
        Where where;
        QRect geometry;
        bool maximize;
    };
    const std::vector<ScreenArea> both{Primary, Second};
    const QRect work = Primary.WorkingArea;
    // The rows sit on both sides of each limit. A size of 400 by 300 is still accepted, 399 or 299
    // is not. The second screen spans x 1920 to 3199, so a window at 3199 overlaps it by one
    // column and one at 3200 only touches it. A top of -600 with height 600 ends at 0 and shows
    // nothing. INT_MAX - 10 plus 1000 does not fit an int, so the overlap must not come from a
    // wrapped edge. With no screens any position passes, but the size limit still holds.
    const Case cases[] = {
        {"nothing stored", std::nullopt, both, Where::WorkingArea, work, false},
        {"on the primary screen",
         WindowBounds{100, 80, 800, 600, false},
         both,
         Where::Stored,
         {100, 80, 800, 600},
         false},
        {"smallest usable size", WindowBounds{10, 10, 400, 300, false}, both, Where::Stored, {10, 10, 400, 300}, false},
        {"one pixel too narrow", WindowBounds{10, 10, 399, 600, false}, both, Where::WorkingArea, work, false},
        {"one pixel too low", WindowBounds{10, 10, 800, 299, false}, both, Where::WorkingArea, work, false},
        {"on the second screen",
         WindowBounds{2000, 100, 800, 600, false},
         both,
         Where::Stored,
         {2000, 100, 800, 600},
         false},
        {"one pixel onto the second screen",
         WindowBounds{3199, 0, 800, 600, false},
         both,
         Where::Stored,
         {3199, 0, 800, 600},
         false},
        {"touching the second screen's right edge", WindowBounds{3200, 0, 800, 600, false}, both, Where::WorkingArea,
         work, false},
        {"touching the top edge from above", WindowBounds{100, -600, 800, 600, false}, both, Where::WorkingArea, work,
         false},
        {"on a screen that is gone", WindowBounds{-1920, 0, 1600, 900, false}, both, Where::WorkingArea, work, false},
        {"maximised on a screen that is gone",
         WindowBounds{-1920, 0, 1600, 900, true},
         {Primary},
         Where::WorkingArea,
         work,
         true},
        {"maximised and too small", WindowBounds{0, 0, 100, 100, true}, both, Where::WorkingArea, work, true},
        {"maximised", WindowBounds{100, 80, 800, 600, true}, both, Where::Stored, {100, 80, 800, 600}, true},
        {"far right, where the edge would wrap", WindowBounds{INT_MAX - 10, 0, 1000, 600, false}, both,
         Where::WorkingArea, work, false},
        {"no screens known",
         WindowBounds{-5000, -5000, 800, 600, false},
         {},
         Where::Stored,
         {-5000, -5000, 800, 600},
         false},
        {"no screens and nothing stored", std::nullopt, {}, Where::Centred, {}, false},
        {"no screens and too small", WindowBounds{0, 0, 399, 300, true}, {}, Where::Centred, {}, true},
        {"no screen marked primary", std::nullopt, {Second}, Where::Centred, {}, false},
    };
    for (const Case& c : cases) {
        const auto plan = WindowPlacement::PlanRestore(c.stored, c.screens);
        EXPECT_EQ(plan.Placement, c.where) << c.name;
        EXPECT_EQ(plan.Geometry, c.geometry) << c.name;
        EXPECT_EQ(plan.Maximize, c.maximize) << c.name;
    }
}

class WindowPlacementWindowTest : public ::testing::Test {
protected:
    // The theme is held by static calls and shared by the whole process, so it is reset before and
    // after each test.
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    // This write is recorded by the storage too, so a test that counts the window's own saves has
    // to clear the record afterwards.
    void Store(const WindowBounds& bounds) { WindowBoundsStore(store).Save(bounds); }
    // In a const method the member is const, while WindowBoundsStore is built over a storage it
    // may write to, hence the cast. Only Load is called here.
    std::optional<WindowBounds> Stored() const {
        return WindowBoundsStore(const_cast<InMemoryLocalStorage&>(store)).Load();
    }
    // Only writes under the bounds key are counted, so other settings the window saves do not
    // disturb the numbers.
    long BoundsWrites() const {
        return std::count(store.Writes().begin(), store.Writes().end(), std::string(WindowBoundsStore::Key));
    }

    InMemoryLocalStorage store;
};

TEST_F(WindowPlacementWindowTest, AStoredPlacementIsAppliedBeforeTheWindowShows) {
    Store({30, 20, 700, 500, false});
    auto window = OwnedWindow(store);
    // The window has not been shown yet, so the geometry checked next was set during construction.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(30, 20, 700, 500));
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(WindowPlacementWindowTest, WithoutAStoredPlacementTheWindowFillsThePrimaryWorkingArea) {
    // The key is present but its text is cut off: an unreadable value has to end in the same place
    // as no value at all.
    store.Set(WindowBoundsStore::Key, std::string("{broken"));
    auto window = OwnedWindow(store);
    EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

TEST_F(WindowPlacementWindowTest, TheWindowIsSavedOnce600MsAfterItLastMoved) {
    Store({30, 20, 700, 500, false});
    store.ClearWrites();  // only the window's own saves count
    auto window = OwnedWindow(store);
    window->show();
    // The first observation at start-up saves too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return BoundsWrites() == 1; }, 3000));
    const QTimer* timer = window->Placement().BoundsSaveTimer();
    EXPECT_EQ(timer->interval(), 600);

    // Three changes in a row must lead to a single save, taken after the last of them and holding
    // the final values 70, 45, 720 and 510.
    window->move(60, 40);
    window->move(70, 45);
    window->resize(720, 510);
    // Delivers the move and resize events. The timer must now be running with the count still at
    // 1, so nothing was written straight away.
    QApplication::processEvents();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(BoundsWrites(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 3000));
    // Leaves room for a surplus save to show up before the count is compared with 2.
    QTest::qWait(50);
    EXPECT_EQ(BoundsWrites(), 2);
    EXPECT_EQ(Stored(), (WindowBounds{70, 45, 720, 510, false}));
}

TEST_F(WindowPlacementWindowTest, MaximisingKeepsTheLastNormalPlacementAndReopensMaximised) {
    Store({30, 20, 700, 500, false});
    {
        auto window = OwnedWindow(store);
        window->show();
        window->showMaximized();
        QApplication::processEvents();
        // Closing saves at once, without the 600 ms wait. The inner scope then destroys this
        // window before the next one reads the store.
        window->close();
    }
    EXPECT_EQ(Stored(), (WindowBounds{30, 20, 700, 500, true}));

    auto again = OwnedWindow(store);
    EXPECT_TRUE(again->windowState().testFlag(Qt::WindowMaximized));
    again->show();
    QApplication::processEvents();
    // Leaving the maximised state has to lead back to the stored 700 by 500, which shows that the
    // normal placement was handed over along with the flag.
    again->showNormal();
    QApplication::processEvents();
    // The offscreen platform puts a restored window back by its own frame's offset of a pixel or two.
    EXPECT_EQ(again->size(), QSize(700, 500));
    // The Manhattan length adds both axes, so a shift of two pixels each way (2 + 2 = 4) still
    // passes.
    EXPECT_LE((again->pos() - QPoint(30, 20)).manhattanLength(), 4);
    // Saves directly instead of waiting for the timer; the stored flag must drop back to false.
    again->Placement().SaveWindowBounds();
    EXPECT_FALSE(Stored()->Maximized);
}

TEST_F(WindowPlacementWindowTest, QuittingWhileMinimisedKeepsWhatWasStored) {
    Store({30, 20, 700, 500, false});
    auto window = OwnedWindow(store);
    window->show();
    window->showMinimized();
    QApplication::processEvents();
    window->close();
    // A normal window that was minimised reopens normal, where it was.
    EXPECT_EQ(Stored(), (WindowBounds{30, 20, 700, 500, false}));
}

TEST_F(WindowPlacementWindowTest, APressOnTheLockupIsTakenAndTheTitleBarsDoubleClickMaximises) {
    Store({30, 20, 700, 500, false});
    auto window = OwnedWindow(store);
    window->show();
    QApplication::processEvents();
    // The point is relative to the lockup. The press must stop there: if it went on to the title
    // bar, the window would maximise.
    QTest::mouseDClick(window->TitleLockup, Qt::LeftButton, {}, QPoint(4, 4));
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), QRect(30, 20, 700, 500));
    QTest::mouseDClick(window->TitleBar, Qt::LeftButton, {}, QPoint(window->TitleBar->width() / 2, 10));
    QApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    // The same gesture on a maximised window undoes it.
    QTest::mouseDClick(window->TitleBar, Qt::LeftButton, {}, QPoint(window->TitleBar->width() / 2, 10));
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
}

}  // namespace
}  // namespace tavlin::testing
