#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "desktop/elements/Border.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/ImageDifference.h"

namespace tavlin::testing {
namespace {

class BorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme("Dark", "#0077EE");
    }
    void TearDown() override {
        InterfaceScale::SetFactor(1.0);
        ThemeManager::ResetToDefaults();
    }
};

// A box whose count of fillings into its kept picture the test reads.
class CountedBorder : public Border {
public:
    using Border::Border;
    using Border::Renderings;
};

// A rounded card with an edge, as the window's cards are: "Brand" inside an "Amber" edge of 2.
void RoundedCard(Border& box) {
    box.Background("Brand").BorderBrush("Amber").BorderThickness(Thickness(2)).CornerRadius(10);
    box.resize(90, 50);
}

// A box painted as Border paints its rounded drawing, straight onto `background`.
QImage FilledStraight(const Border& box, const QColor& background, const QColor& fill, const QColor& edge,
                      double radius, double thickness) {
    QImage expected(box.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(background);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outerBox(box.rect());
    QPainterPath outer;
    outer.addRoundedRect(outerBox, radius, radius);
    painter.fillPath(outer, edge);
    QPainterPath inner;
    inner.addRoundedRect(outerBox.adjusted(thickness, thickness, -thickness, -thickness), radius - thickness,
                         radius - thickness);
    painter.fillPath(inner, fill);
    painter.end();
    return expected;
}

// Both the first paint (filled in place) and the repaint drawn from the kept picture look as the rounded
// box filled straight onto the background does (to the rounding of a colour level), over a dark and a light
// background and with a translucent fill over which the edge shows.
TEST_F(BorderTest, TheKeptPictureLooksAsTheFilledBox) {
    struct Case {
        QColor Background;
        QColor Fill;
    };
    const Case cases[] = {
        {QColor(0x20, 0x20, 0x30), ThemeManager::GetColor("Brand")},
        {QColor(0xf4, 0xf4, 0xf0), ThemeManager::GetColor("Brand")},
        {QColor(0xf4, 0xf4, 0xf0), QColor(0x10, 0x80, 0x40, 0x60)},
    };
    for (const Case& c : cases) {
        CountedBorder box;
        RoundedCard(box);
        box.Background(c.Fill);
        box.setAutoFillBackground(true);
        QPalette palette = box.palette();
        palette.setColor(QPalette::Window, c.Background);
        box.setPalette(palette);
        const QImage expected = FilledStraight(box, c.Background, c.Fill, ThemeManager::GetColor("Amber"), 10, 2);
        const QImage first = box.grab().toImage();
        EXPECT_EQ(box.Renderings(), 0);
        const QImage kept = box.grab().toImage();
        EXPECT_EQ(box.Renderings(), 1);
        EXPECT_LE(LargestChannelDifference(first, expected), 2);
        EXPECT_LE(LargestChannelDifference(kept, expected), 2);
    }
}

// The picture is kept across repaints of the same box (moving it included) and filled again after any
// change of what it shows: each change paints exactly what a new box made that way paints from its own
// kept picture, and fills the picture once.
TEST_F(BorderTest, RepaintsKeepThePictureUntilWhatItShowsChanges) {
    CountedBorder box;
    RoundedCard(box);
    (void)box.grab();
    (void)box.grab();
    box.move(30, 40);
    (void)box.grab();
    EXPECT_EQ(box.Renderings(), 1);

    struct Change {
        const char* Name;
        std::function<void(Border&)> Apply;
        bool OnTheBox;  // else a change of the theme or the scale, which a fresh box shares
    };
    const Change changes[] = {
        {"background", [](Border& b) { b.Background("Amber"); }, true},
        {"border brush", [](Border& b) { b.BorderBrush("TextSecondary"); }, true},
        {"thickness", [](Border& b) { b.BorderThickness(Thickness(4)); }, true},
        {"corner radius", [](Border& b) { b.CornerRadius(6); }, true},
        {"size", [](Border& b) { b.resize(120, 44); }, true},
        {"theme", [](Border&) { ThemeManager::ApplyTheme("Light", "#0077EE"); }, false},
        {"interface scale", [](Border&) { InterfaceScale::SetFactor(1.5); }, false},
    };
    std::vector<const Change*> applied;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        const QImage before = box.grab().toImage();
        const int renderings = box.Renderings();
        change.Apply(box);
        applied.push_back(&change);
        const QImage inPlace = box.grab().toImage();
        const QImage after = box.grab().toImage();
        EXPECT_EQ(box.Renderings(), renderings + 1);
        EXPECT_NE(after, before);
        EXPECT_LE(LargestChannelDifference(inPlace, after), 2);
        CountedBorder fresh;
        RoundedCard(fresh);
        for (const Change* done : applied) {
            if (done->OnTheBox) done->Apply(fresh);
        }
        (void)fresh.grab();
        EXPECT_EQ(after, fresh.grab().toImage());
    }
}

// A box stretched at every paint (as a resize stretches the panels) is filled in place each time and keeps
// no picture; square boxes never keep one.
TEST_F(BorderTest, ABoxThatChangesAtEveryPaintKeepsNothing) {
    CountedBorder rounded;
    RoundedCard(rounded);
    CountedBorder square;
    square.Background("Brand").BorderBrush("Amber").BorderThickness(Thickness(1));
    square.resize(90, 50);
    for (int width = 90; width < 100; ++width) {
        rounded.resize(width, 50);
        (void)rounded.grab();
        (void)square.grab();
    }
    EXPECT_EQ(rounded.Renderings(), 0);
    EXPECT_EQ(square.Renderings(), 0);
}

}  // namespace
}  // namespace tavlin::testing
