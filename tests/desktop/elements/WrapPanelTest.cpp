/*
 * Checks where a wrapping panel puts children of fixed size, and the height it asks for at a given
 * width. Some tests drive the layout directly through heightForWidth and setGeometry, others
 * resize a shown window and let events run. The interface scale is shared state, so the fixture
 * sets it back to 1.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "desktop/elements/WrapPanel.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin::testing {
namespace {

QWidget* Chip(int width, int height = 20) {
    auto* chip = new QWidget;
    chip->setFixedSize(width, height);
    return chip;
}

class WrapPanelTest : public ::testing::Test {
protected:
    void TearDown() override { InterfaceScale::SetFactor(1.0); }
};

TEST_F(WrapPanelTest, ItemsWrapOntoNewLinesWhereTheRowIsFull) {
    struct Case {
        int width;
        std::vector<QPoint> places;
        int height;
    };
    // Chips of 50, 50, 30 and 70 with 4 between items and 6 between lines.
    const Case cases[] = {
        {300, {{0, 0}, {54, 0}, {108, 0}, {142, 0}}, 20},
        {130, {{0, 0}, {54, 0}, {0, 26}, {34, 26}}, 46},
        {100, {{0, 0}, {0, 26}, {54, 26}, {0, 52}}, 72},
        // Narrower than one chip: each chip on a line of its own, none dropped.
        {40, {{0, 0}, {0, 26}, {0, 52}, {0, 78}}, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        WrapPanel panel;
        panel.Spacing(4, 6);
        std::vector<QWidget*> chips{panel.Add(Chip(50)), panel.Add(Chip(50)), panel.Add(Chip(30)), panel.Add(Chip(70))};
        // At width 130 the first two chips take 50 + 4 + 50 = 104, and a third would need 138, so
        // it wraps. Two lines then need 20 + 6 + 20 = 46.
        EXPECT_EQ(panel.Layout()->heightForWidth(c.width), c.height);
        panel.Layout()->setGeometry(QRect(0, 0, c.width, c.height));
        for (std::size_t i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips[i]->pos(), c.places[i]) << i;
        }
    }
}

TEST_F(WrapPanelTest, HiddenItemsTakeNoPlaceAndTheParentGivesTheHeightTheLinesNeed) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* panel = new WrapPanel;
    column->addWidget(panel);
    column->addStretch(1);
    panel->Add(Chip(60));
    panel->Add(Chip(60))->hide();
    QWidget* third = panel->Add(Chip(60));
    window.resize(130, 200);
    window.show();
    QApplication::processEvents();
    // The hidden chip takes no width, so the third follows the first at 60. At width 100 the pair
    // would need 120, so the third wraps to y = 20 and the panel becomes 40 high.
    EXPECT_EQ(third->pos(), QPoint(60, 0));
    window.resize(100, 200);
    QApplication::processEvents();
    EXPECT_EQ(third->pos(), QPoint(0, 20));
    EXPECT_EQ(panel->height(), 40);
}

TEST_F(WrapPanelTest, GapsFollowTheInterfaceScale) {
    WrapPanel panel;
    panel.Spacing(4, 6);
    panel.Add(Chip(50));
    QWidget* second = panel.Add(Chip(50));
    InterfaceScale::SetFactor(1.5);
    panel.Layout()->setGeometry(QRect(0, 0, 300, 20));
    // The gap of 4 grows to 6, giving 50 + 6 = 56, while the chips keep their fixed size. Wrapped,
    // the line gap of 6 becomes 9, so the second line starts at 20 + 9 = 29.
    EXPECT_EQ(second->pos(), QPoint(56, 0));
    panel.Layout()->setGeometry(QRect(0, 0, 80, 60));
    EXPECT_EQ(second->pos(), QPoint(0, 29));
}

TEST_F(WrapPanelTest, ClearEmptiesTheHost) {
    WrapPanel panel;
    panel.Add(Chip(10));
    panel.Add(Chip(10));
    panel.Clear();
    EXPECT_EQ(panel.Layout()->count(), 0);
    // No events run in between, so the children must have left the panel by the time Clear
    // returns.
    EXPECT_TRUE(panel.findChildren<QWidget*>().isEmpty());
}

}  // namespace
}  // namespace tavlin::testing
