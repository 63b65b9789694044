/*
 * Checks vector icons from their text to their pixels. PathText::Parse turns path notation into a
 * QPainterPath or throws, IconGeometry::FromText wraps it so that a bad drawing is logged and left
 * empty, and IconGeometry::Icon puts paths into a widget whose grabbed image is measured. The
 * theme, the interface factor and the icon logger are shared by the process, so tests that change
 * them set their own starting point or restore a default.
 */
#include "desktop/theme/IconGeometry.h"

#include <gtest/gtest.h>

#include "client_core/logging/Logger.h"
#include "core/errors/Errors.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/KrakenBadge.h"
#include "desktop/theme/PathText.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

// Curve and arc arithmetic can leave tiny errors, so end points are compared within a millionth of
// a unit.
bool Near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

TEST(PathTextTest, ReadsEveryCommandToItsEndPoints) {
    // H keeps y and V keeps x, further pairs after L draw more lines, and Z returns to the
    // subpath's start, here (5, 5).
    const std::pair<const char*, QPointF> cases[] = {
        {"M1 2 L3 4", {3, 4}},         {"M1 2 H7", {7, 2}},           {"M1 2 V9", {1, 9}},
        {"M0 0 C1 1 2 2 3 0", {3, 0}}, {"M0 0 Q5 5 10 0", {10, 0}},   {"M3 11 A8 8 0 1 1 19 11", {19, 11}},
        {"M1,1 L2,2 3,3", {3, 3}},     {"M0 0 L1e1 -.5", {10, -0.5}}, {"M5 5 L9 9 Z", {5, 5}},
    };
    for (const auto& [text, end] : cases) {
        const QPainterPath path = PathText::Parse(text);
        EXPECT_TRUE(Near(path.currentPosition(), end))
            << text << " ends at " << path.currentPosition().x() << "," << path.currentPosition().y();
    }
}

TEST(PathTextTest, ArcsFollowTheirFlags) {
    // A half circle of radius 8 from (3,11) to (19,11): sweep 1 goes over the top (y 3), 0 under (y 19).
    const QRectF over = PathText::Parse("M3 11 A8 8 0 0 1 19 11").boundingRect();
    const QRectF under = PathText::Parse("M3 11 A8 8 0 0 0 19 11").boundingRect();
    EXPECT_NEAR(over.top(), 3, 0.05);
    EXPECT_NEAR(under.bottom(), 19, 0.05);
    // Radii too small for the end points grow until they reach.
    const QRectF grown = PathText::Parse("M0 0 A1 1 0 0 1 10 0").boundingRect();
    // The end points are 10 apart, so radius 1 grows to 5 and the half circle is 5 high.
    EXPECT_NEAR(grown.height(), 5, 0.05);
    // Compact flags, as the notation allows.
    EXPECT_TRUE(Near(PathText::Parse("M0 0 A5 5 0 11 10 0").currentPosition(), {10, 0}));
}

TEST(PathTextTest, RefusesTextThatIsNotAPath) {
    // These cover a missing first M, missing numbers, an unknown letter, an arc flag other than 0
    // or 1, and a lower-case relative command, which is not supported.
    for (const char* bad : {"L1 1", "M1", "M1 2 X3 4", "M1 2 A1 1 0 2 0 3 3", "M1 2 L3", "M1 2 l3 4", "M1 2 C1 2 3"}) {
        EXPECT_THROW(PathText::Parse(bad), ArgumentError) << bad;
    }
    EXPECT_TRUE(PathText::Parse("").isEmpty());
}

TEST(IconGeometryTest, EveryNamedDrawingParsesOnTheGridAndIsNewEachRead) {
    // Adding an icon means raising this count. The icon sheet in the theme goldens also relies on
    // 25, since its next two cells are taken.
    ASSERT_EQ(IconGeometry::All().size(), 25u);
    for (const NamedIcon& icon : IconGeometry::All()) {
        const QPainterPath path = IconGeometry::FromText(icon.PathText);
        EXPECT_FALSE(path.isEmpty()) << icon.Name;
        // Drawings may pass the 24-unit grid by half a unit on each side.
        EXPECT_TRUE(QRectF(0, 0, 24, 24).adjusted(-0.5, -0.5, 0.5, 0.5).contains(path.boundingRect())) << icon.Name;
    }
    EXPECT_TRUE(IconGeometry::SparklesRail().boundingRect().contains(IconGeometry::Sparkles().boundingRect()));
    EXPECT_TRUE(IconGeometry::Play().boundingRect().contains(QPointF(12, 12)));
    QPainterPath first = IconGeometry::Plus();
    const QPainterPath second = IconGeometry::Plus();
    first.lineTo(0, 0);
    EXPECT_NE(first, second);
}

TEST(IconGeometryTest, APathThatDoesNotParseDrawsNothingAndIsLogged) {
    auto [sink, logger] = CapturedLog::Make("test");
    IconGeometry::SetLogger(logger);
    // Q lacks its coordinates. Parse would throw here, but FromText answers with an empty path, so
    // one bad icon cannot stop a window from being built.
    EXPECT_TRUE(IconGeometry::FromText("M1 2 Q").isEmpty());
    EXPECT_EQ(sink->Count(LogLevel::Warning, "IconGeometry"), 1u);
    // The logger is static, so the test's own must not stay behind.
    IconGeometry::SetLogger(Logger());
}

TEST(IconGeometryTest, IconFrameScalesTheGridStrokesIncluded) {
    // The stroke colour checked below comes from the dark theme, whatever an earlier test applied.
    ThemeManager::ResetToDefaults();
    ThemeManager::ApplyTheme("Dark", "#0077EE");
    IconView* icon = IconGeometry::Icon({IconShape::Styled(IconGeometry::Plus())}, 16);
    // The icon has no parent widget, so the test has to own it.
    std::unique_ptr<IconView> owner(icon);
    EXPECT_EQ(icon->size(), QSize(16, 16));
    const QImage image = icon->grab().toImage();
    // The horizontal bar at y = 12 grid units = 8 px is 2.1 x 16/24 = 1.4 px thick.
    double coverage = 0;
    // Column 3 lies left of the vertical bar and crosses the horizontal one only. Summing its
    // alpha gives the thickness even where the edges are blurred over several pixels.
    for (int y = 0; y < 16; ++y) coverage += qAlpha(image.pixel(3, y)) / 255.0;
    EXPECT_NEAR(coverage, 1.4, 0.25);
    EXPECT_EQ(QColor::fromRgba(image.pixel(8, 8)).rgb() & 0xFFFFFF, 0x888888u);
    InterfaceScale::SetFactor(1.5);
    // An icon that already exists follows the new factor: 16 x 1.5 = 24.
    EXPECT_EQ(icon->size(), QSize(24, 24));
    InterfaceScale::SetFactor(1.0);
}

TEST(IconGeometryTest, BadgeIsAPurpleRoundedSquareWithTheMarkInside) {
    std::unique_ptr<KrakenBadge> badge(KrakenBadge::Create(13));
    EXPECT_EQ(badge->size(), QSize(13, 13));
    EXPECT_EQ(KrakenBadge::LogoColour(), QColor(0x71, 0x32, 0xF5));
    const QImage image = badge->grab().toImage();
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 32) << "rounded corner";
    EXPECT_EQ(QColor::fromRgba(image.pixel(1, 6)).rgb() & 0xFFFFFF, 0x7132F5u);
    // The purple has a red of only 113, so a value above 200 can come only from the mark.
    EXPECT_GT(qRed(image.pixel(6, 5)), 200) << "the white mark";
}

}  // namespace
}  // namespace tavlin::testing
