#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "desktop/controls/TooltipPlacement.h"
#include "desktop/controls/TooltipPopup.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/PopupTranslucency.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

// What a screen without a compositing manager shows of a popup: its paint over black, and nothing of
// it outside its mask (the desktop shows there).
QImage AsShownWithoutCompositor(QWidget& popup) {
    QImage shot(popup.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    popup.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

// The pixels the popup shows within 2 of its shape's edge: where a black frame or black corners
// would be.
std::vector<QColor> EdgePixels(const QWidget& popup, const QImage& shot) {
    const QRegion mask = popup.mask();
    std::vector<QColor> edge;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!mask.contains(QPoint(x, y))) continue;
            bool nearOutside = false;
            for (int dy = -2; dy <= 2 && !nearOutside; ++dy) {
                for (int dx = -2; dx <= 2 && !nearOutside; ++dx) {
                    nearOutside = !mask.contains(QPoint(x + dx, y + dy));
                }
            }
            if (nearOutside) edge.push_back(shot.pixelColor(x, y));
        }
    }
    return edge;
}

int Brightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

class PopupTranslucencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(QStringLiteral("Light"), QStringLiteral("#0077EE"));
        target = std::make_unique<QWidget>();
        target->setGeometry(200, 200, 120, 40);
        target->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        TooltipPopup::HideCurrent();
        PopupTranslucency::OverrideForTesting(std::nullopt);
        target.reset();
        ThemeManager::ResetToDefaults();
    }

    std::unique_ptr<QWidget> target;
};

TEST_F(PopupTranslucencyTest, WithoutTranslucencyPopupsTakeTheirOutlineAsShapeAndShowNoBlack) {
    PopupTranslucency::OverrideForTesting(false);

    Flyout flyout(target.get(), Flyout::Placement::BottomEdgeAlignedLeft);
    auto* content = flyout.SetContent(new QWidget());
    content->setFixedSize(200, 120);
    flyout.Open();
    QApplication::processEvents();

    TooltipPlacement::RecordPointer(target->mapToGlobal(QPointF(30, 30)));
    TooltipPopup::ShowFor(target.get(), QStringLiteral("Fees per side"));
    QApplication::processEvents();
    TooltipPopup* tooltip = TooltipPopup::Current();
    ASSERT_NE(tooltip, nullptr);

    for (QWidget* popup : std::initializer_list<QWidget*>{&flyout, tooltip}) {
        SCOPED_TRACE(popup->metaObject()->className());
        const QRegion mask = popup->mask();
        ASSERT_FALSE(mask.isEmpty());
        // The rounded corners are cut out of the window.
        const int w = popup->width();
        const int h = popup->height();
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
            EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
        }
        // What stays shows the popup's own light colours up to its edge: no black corner, no black frame.
        const QImage shot = AsShownWithoutCompositor(*popup);
        const std::vector<QColor> edge = EdgePixels(*popup, shot);
        ASSERT_GT(edge.size(), 100U);
        int darkest = 3 * 255;
        for (const QColor& c : edge) darkest = std::min(darkest, Brightness(c));
        EXPECT_GT(darkest, 3 * 150);
    }
    flyout.hide();
}

TEST_F(PopupTranslucencyTest, WithTranslucencyPopupsKeepNoMask) {
    PopupTranslucency::OverrideForTesting(true);
    Flyout flyout(target.get(), Flyout::Placement::Bottom);
    flyout.SetContent(new QWidget())->setFixedSize(100, 60);
    flyout.Open();
    TooltipPlacement::RecordPointer(target->mapToGlobal(QPointF(30, 30)));
    TooltipPopup::ShowFor(target.get(), QStringLiteral("Stop-loss hit"));
    QApplication::processEvents();
    EXPECT_TRUE(flyout.mask().isEmpty());
    EXPECT_TRUE(TooltipPopup::Current()->mask().isEmpty());
    flyout.hide();
}

}  // namespace
}  // namespace tavlin::testing
