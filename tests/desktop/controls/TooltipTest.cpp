/*
 * Checks tooltips at three depths: the arithmetic that places a popup, the size, shape and
 * painting of its bubble, and a popup opened over a real widget. The placement tests are plain
 * calls with made-up positions. The popup tests send a help event through Hover and then read the
 * current popup's geometry, colours and tail side. Theme, scale and current popup are static state
 * shared by the process, so the fixtures reset theme and scale before each test, and the popup
 * fixture hides the popup afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "desktop/app/ApplicationStyles.h"
#include "desktop/controls/TooltipBubble.h"
#include "desktop/controls/TooltipPlacement.h"
#include "desktop/controls/TooltipPopup.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

const QRectF Screen(0, 0, 1920, 1080);

TEST(TooltipPlacementTest, OpensAtThePointerAndSlidesAtTheScreenEdges) {
    struct Case {
        const char* name;
        QPointF pointer;
        bool above, right;
        QPointF topLeft;
    };
    const QSizeF popup(200, 60);
    // Opening above puts the top at pointer - 9 - height: 500 - 9 - 60 = 431. With the pointer at
    // 30 that gives -39, off the screen, so the popup goes below at 30 + 20 = 50. Opening right
    // starts half a pixel left of the pointer; from 1850 it would end at 2049.5, so it opens left
    // and starts at 1850 + 0.5 - 200 = 1650.5. At x = 0 the -0.5 is clamped to 0.
    const Case cases[] = {
        {"room everywhere: up and right, 9 above", {500, 500}, true, true, {499.5, 431}},
        {"near the top: below, 20 under the pointer", {500, 30}, false, true, {499.5, 50}},
        {"near the right edge: to the left", {1850, 500}, true, false, {1650.5, 431}},
        {"top right corner", {1900, 10}, false, false, {1700.5, 30}},
        {"at the bottom edge, slid up onto the screen", {800, 1079}, true, true, {799.5, 1010}},
        {"at the left edge", {0, 500}, true, true, {0, 431}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TooltipPlacementRequest request{popup, QRectF(100, 100, 50, 20), c.pointer, Screen, 1.0};
        const TooltipPlacementResult placed = TooltipPlacement::Place(request);
        EXPECT_EQ(placed.Above, c.above);
        EXPECT_EQ(placed.Right, c.right);
        EXPECT_EQ(placed.TopLeft, c.topLeft);
        const QRectF rect(placed.TopLeft, popup);
        EXPECT_TRUE(Screen.contains(rect)) << "never off screen";
    }
    // A popup taller than the room below the pointer near the bottom slides, it does not flip.
    TooltipPlacementRequest tall{QSizeF(200, 700), QRectF(), QPointF(500, 600), Screen, 1.0};
    // Above would start at 600 - 9 - 700, a negative top, so below is taken. From 620 the popup
    // would end at 1320, so its top is pulled up to 1080 - 700 = 380, which lets it cover the
    // pointer.
    const auto slid = TooltipPlacement::Place(tall);
    EXPECT_FALSE(slid.Above);
    EXPECT_EQ(slid.TopLeft, QPointF(499.5, 380));
}

TEST(TooltipPlacementTest, WithoutPointerOrScreenUsesTheAnchorCentreAndOpensUpRight) {
    // The anchor's centre (330, 310) stands in for the pointer. The gap of 9 grows with the scale
    // to 13.5, while the half pixel sideways stays as it is.
    TooltipPlacementRequest request{QSizeF(100, 40), QRectF(300, 300, 60, 20), std::nullopt, std::nullopt, 1.5};
    const auto placed = TooltipPlacement::Place(request);
    EXPECT_TRUE(placed.Above);
    EXPECT_TRUE(placed.Right);
    EXPECT_EQ(placed.TopLeft, QPointF(329.5, 310 - 13.5 - 40));
}

class TooltipBubbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        InterfaceScale::SetFactor(1.0);
    }
};

TEST_F(TooltipBubbleTest, MeasuresItsChildPlusChromeAndNeverNarrowerThanItsCornersAndTail) {
    TooltipBubble bubble;
    // 2 x 10 + 14 + 2 wide; as high as its two corners (20) plus the tail band, not a 2 px sliver.
    EXPECT_EQ(bubble.sizeHint(), QSize(36, 20 + 9));
    auto* child = new QWidget();
    child->setFixedSize(100, 20);
    bubble.SetChild(child);
    bubble.SetPadding(QMarginsF(12, 9, 12, 6));
    // Padding adds 12 + 12 across and 9 + 6 down, the 1 px border adds 2 each way, and the tail
    // band adds 9 to the height.
    EXPECT_EQ(bubble.sizeHint(), QSize(100 + 24 + 2, 20 + 15 + 2 + 9));
    bubble.resize(bubble.sizeHint());
    // The child sits at padding plus border, 12 + 1 and 9 + 1. The tail band is at the bottom
    // here; on top it would push the child down by 9.
    EXPECT_EQ(child->geometry(), QRect(13, 10, 100, 20));
    InterfaceScale::SetFactor(1.5);
    // The child's fixed 100 x 20 is not scaled, the chrome is: padding 24 becomes 36 across, and
    // down 15 + 9 becomes 22.5 + 13.5 = 36. The two borders become 3.
    EXPECT_EQ(bubble.sizeHint(), QSize(100 + 36 + 3, 20 + 36 + 3));
    InterfaceScale::SetFactor(1.0);
}

TEST_F(TooltipBubbleTest, OutlineKeepsCornersApartAndPutsTheTailAtTheRightEnd) {
    const QPainterPath low = TooltipBubble::Outline(QRectF(0, 0, 100, 12), 10, false, false);
    EXPECT_TRUE(low.contains(QPointF(50, 6)));
    // Radius 6 (half the height): the tail starts right where the left corner ends.
    EXPECT_TRUE(low.contains(QPointF(6.5, 15)));
    EXPECT_FALSE(low.contains(QPointF(5, 15)));
    const QPainterPath right = TooltipBubble::Outline(QRectF(0, 9, 100, 40), 10, true, true);
    // With radius 10 the right corner begins at x = 90, so the tail stands just left of it, in the
    // band above the body. The mirrored point at x = 11 must stay empty.
    EXPECT_TRUE(right.contains(QPointF(89, 4)));
    EXPECT_FALSE(right.contains(QPointF(11, 4)));
}

TEST_F(TooltipBubbleTest, DrawsNothingWithoutBrushes) {
    TooltipBubble bubble;
    bubble.resize(60, 40);
    QImage image = bubble.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(30, 15)), 0);
    bubble.SetBorderBrush(ThemeBrush::Mutable(Qt::red));
    // A brush alone must not leave a hairline: thickness 0 keeps even the leftmost pixel column
    // transparent.
    bubble.SetBorderThickness(0);
    image = bubble.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0);
}

class TooltipPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationStyles::Install(*qApp);
        ThemeManager::ResetToDefaults();
        InterfaceScale::SetFactor(1.0);
    }
    void TearDown() override { TooltipPopup::HideCurrent(); }

    // Sends the help event directly, so a test need not wait for the hover delay. The pointer is
    // recorded first because the event opens the popup at once and placement needs the position by
    // then.
    void Hover(QWidget& target, QPoint local) {
        QTest::mouseMove(&target, local);
        TooltipPlacement::RecordPointer(target.mapToGlobal(QPointF(local)));
        QHelpEvent help(QEvent::ToolTip, local, target.mapToGlobal(local));
        QApplication::sendEvent(&target, &help);
    }
};

TEST_F(TooltipPopupTest, EveryTooltipOpensAsABubbleWithTheDarkLookBeforeAnyTheme) {
    QWidget window;
    window.setGeometry(100, 400, 300, 200);
    auto* target = new QWidget(&window);
    target->setGeometry(50, 50, 100, 40);
    target->setToolTip("Fees are charged per side");
    window.show();
    Hover(*target, QPoint(20, 20));
    TooltipPopup* popup = TooltipPopup::Current();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Label()->text(), "Fees are charged per side");
    EXPECT_EQ(popup->Label()->font().family(), "Inter");
    EXPECT_EQ(popup->Label()->font().pixelSize(), 14);
    EXPECT_EQ(popup->Label()->palette().color(QPalette::WindowText), QColor(0xF5, 0xF5, 0xDC));
    const QImage image = popup->grab().toImage();
    // Row 5 is in the bubble's body because the tail hangs at the bottom; the mask then drops the
    // alpha byte before the colours are compared.
    const QRgb inside = image.pixel(image.width() / 2, 5);
    EXPECT_EQ(QColor::fromRgba(inside).rgb() & 0xFFFFFF, 0x0F0F0Fu);
    // Opened above the pointer, so the tail is at the bottom, at the left end.
    const QPointF pointer = target->mapToGlobal(QPointF(20, 20));
    EXPECT_LT(popup->geometry().bottom(), pointer.y());
    QTest::qWait(10);
    EXPECT_FALSE(popup->Bubble()->TailOnTop());
    EXPECT_FALSE(popup->Bubble()->TailOnRight());
    // The pointer leaving the element closes it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(TooltipPopupTest, ThemeChangeWhileClosedShowsTheNewColoursOnOpen) {
    QWidget window;
    window.setGeometry(100, 400, 300, 200);
    auto* target = new QWidget(&window);
    target->setGeometry(50, 50, 100, 40);
    target->setToolTip("Score");
    window.show();
    Hover(*target, QPoint(10, 10));
    // The popup has already been shown once in the default colours, so the theme change meets an
    // existing but hidden popup, and the second Hover must not bring back the old look.
    TooltipPopup::HideCurrent();
    ThemeManager::ApplyTheme("Light", "#EC4899");
    Hover(*target, QPoint(10, 10));
    TooltipPopup* popup = TooltipPopup::Current();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Label()->palette().color(QPalette::WindowText), QColor(0x1A, 0x1D, 0x21));
    const QImage image = popup->grab().toImage();
    EXPECT_EQ(QColor::fromRgba(image.pixel(image.width() / 2, 5)).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(TooltipPopupTest, NearTheTopOfTheScreenOpensBelowWithTheTailOnTop) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The target fills the top right corner of the usable screen. The pointer is 5 px from its top
    // and about 10 px from its right edge, too little for the popup above or to the right.
    window.setGeometry(area.right() - 200, area.top(), 200, 100);
    auto* target = new QWidget(&window);
    target->setGeometry(0, 0, 200, 100);
    target->setToolTip("A long enough explanation of the control");
    window.show();
    Hover(*target, QPoint(190, 5));
    TooltipPopup* popup = TooltipPopup::Current();
    ASSERT_TRUE(popup->isVisible());
    const QPointF pointer = target->mapToGlobal(QPointF(190, 5));
    EXPECT_GT(popup->geometry().top(), pointer.y());
    EXPECT_LE(popup->geometry().right(), area.right());
    QTest::qWait(10);
    EXPECT_TRUE(popup->Bubble()->TailOnTop());
    EXPECT_TRUE(popup->Bubble()->TailOnRight());
}

}  // namespace
}  // namespace tavlin::testing
