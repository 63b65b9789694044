/*
 * Tests the window's own frame in two parts: which edges a point would resize, worked out from a
 * size and a point alone, and the title bar's buttons and double click on a started window. The
 * second part sends mouse events to the widgets and reads the window's state after the event loop
 * ran. Its steps build on each other: each maximise is undone before the next, and closing comes
 * last because it hides the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "desktop/Views/MainWindow/CaptionButtons.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/WindowChrome.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

TEST(WindowChromeTest, TheBandAlongTheEdgesResizesAndCornersTakeTwoEdges) {
    struct Case {
        QPoint point;
        Qt::Edges edges;
    };
    const QSize size(800, 600);
    // The band is four pixels deep: in a width of 800 the columns 0 to 3 and 796 to 799 resize,
    // while 4 and 795 do not. Empty braces as the second value mean no edge.
    const Case cases[] = {
        {{400, 300}, {}},
        {{0, 300}, Qt::LeftEdge},
        {{3, 300}, Qt::LeftEdge},
        {{4, 300}, {}},
        {{799, 300}, Qt::RightEdge},
        {{796, 300}, Qt::RightEdge},
        {{795, 300}, {}},
        {{400, 0}, Qt::TopEdge},
        {{400, 599}, Qt::BottomEdge},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge},
        {{798, 598}, Qt::RightEdge | Qt::BottomEdge},
        {{799, 0}, Qt::RightEdge | Qt::TopEdge},
        {{0, 599}, Qt::LeftEdge | Qt::BottomEdge},
        // Outside the window nothing resizes.
        {{-1, 300}, {}},
        {{800, 300}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowChrome::EdgesAt(size, c.point), c.edges) << c.point.x() << "," << c.point.y();
    }
}

class WindowChromeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }

    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowChromeWindowTest, TheWindowDrawsItsOwnTitleBarWithWindowButtons) {
    if (!WindowChrome::DrawsOwnFrame()) GTEST_SKIP() << "the system draws the title bar here";
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    auto* buttons = window->TitleBar->findChild<CaptionButtons*>();
    ASSERT_NE(buttons, nullptr);
    // At the bar's right end, inside the bar and above its divider.
    const QRect box(buttons->mapTo(window.get(), QPoint(0, 0)), buttons->size());
    // QRect::right() is the last column inside the box, so in a window 1200 wide the buttons must
    // end at 1199.
    EXPECT_EQ(box.right(), window->width() - 1);
    EXPECT_LT(box.bottom(), window->TitleBar->height() - 1);

    const auto press = [&](CaptionButtons::Button b) {
        // ButtonRect is used in the coordinates of the widget that is clicked, so its centre needs
        // no mapping.
        QTest::mouseClick(buttons, Qt::LeftButton, {}, buttons->ButtonRect(b).center());
        QApplication::processEvents();
    };
    press(CaptionButtons::Button::Maximize);
    EXPECT_TRUE(window->isMaximized());
    press(CaptionButtons::Button::Maximize);
    EXPECT_FALSE(window->isMaximized());

    // A double click on the bar maximises and restores.
    const QPoint onBar(100, window->TitleBar->height() / 2);
    QTest::mouseDClick(window->TitleBar, Qt::LeftButton, {}, onBar);
    QApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    QTest::mouseDClick(window->TitleBar, Qt::LeftButton, {}, onBar);
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());

    press(CaptionButtons::Button::Close);
    // The window object must still exist after closing: the fixture owns it and deletes it in
    // TearDown.
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace tavlin::testing
