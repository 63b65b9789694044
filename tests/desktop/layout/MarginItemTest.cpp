/*
 * Checks that a margin around a laid-out child shifts it, changes the room it takes and follows
 * the interface scale. Children go into ordinary Qt box and grid layouts through AddWithMargin and
 * PlaceWithMargin, and positions are read once the parent is shown and its events have run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

#include "desktop/layout/MarginItem.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin::testing {
namespace {

QWidget* Box(int width, int height) {
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

class MarginItemTest : public ::testing::Test {
protected:
    void TearDown() override { InterfaceScale::SetFactor(1.0); }
};

TEST_F(MarginItemTest, AMarginMovesTheChildAndANegativeOneLetsItReachPastItsSlot) {
    struct Case {
        Thickness margin;
        QPoint childAt;
        int nextTop;  // where the sibling below starts
    };
    // A thickness lists left, top, right and bottom. With {8, 4, 0, 2} the child starts at (8, 4)
    // and its slot is 4 + 20 + 2 = 26 high, which is where the sibling begins.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, 20},
        {{8, 4, 0, 2}, {8, 4}, 26},
        // A nudge: the child sits 1 higher and takes 2 less room, the sibling moves up by the same.
        {{0, -1, 0, -1}, {0, -1}, 18},
        {{-8, 0, -8, 0}, {-8, 0}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nextTop);
        QWidget parent;
        auto* column = new QVBoxLayout(&parent);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QWidget* child = AddWithMargin(column, Box(40, 20), c.margin);
        QWidget* next = Box(40, 10);
        column->addWidget(next);
        column->addStretch(1);
        parent.resize(100, 100);
        parent.show();
        QApplication::processEvents();
        // The box was made without a parent, so adding it to the layout must also hand it to the
        // layout's widget.
        EXPECT_EQ(child->parentWidget(), &parent);
        EXPECT_EQ(child->pos(), c.childAt);
        EXPECT_EQ(next->y(), c.nextTop);
    }
}

TEST_F(MarginItemTest, AlignedChildrenKeepTheirSizeInsideTheMargin) {
    QWidget parent;
    auto* grid = new QGridLayout(&parent);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* stretchy = new QWidget;
    QWidget* right = PlaceWithMargin(grid, Box(20, 10), {0, 0, 7, 0}, 0, 0, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(stretchy, 1, 0);
    parent.resize(100, 50);
    parent.show();
    QApplication::processEvents();
    // Right alignment leaves the margin of 7 free, so the child starts at 100 - 7 - 20 = 73. Its
    // own y is used as the expected one, so the vertical place is not checked here.
    EXPECT_EQ(right->geometry(), QRect(100 - 7 - 20, right->y(), 20, 10));
}

TEST_F(MarginItemTest, AHiddenChildTakesNoRoomAndTheMarginFollowsTheScale) {
    QWidget parent;
    auto* column = new QVBoxLayout(&parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* hidden = AddWithMargin(column, Box(40, 20), {0, 10, 0, 10});
    hidden->hide();
    QWidget* shown = AddWithMargin(column, Box(40, 20), {0, 10, 0, 0});
    column->addStretch(1);
    parent.resize(100, 100);
    parent.show();
    QApplication::processEvents();
    EXPECT_FALSE(hidden->isVisible());
    // The hidden child's margins must vanish with it: with them and its height the second child
    // would start at 50. The 10 left is that child's own top margin, which doubles to 20 below
    // without any new layout call.
    EXPECT_EQ(shown->y(), 10);
    InterfaceScale::SetFactor(2.0);
    QApplication::processEvents();
    EXPECT_EQ(shown->y(), 20);
}

}  // namespace
}  // namespace tavlin::testing
