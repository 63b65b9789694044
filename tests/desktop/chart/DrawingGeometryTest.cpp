/*
 * Pins how drawings on the chart are hit, which handles and delete button they get, and how a
 * measurement is worded. The fixture sets up a mapping with round numbers, so each expected pixel
 * can be worked out by hand: slot s lies at x = 15 + 10 s and price p at y = 512 - p. Tests build
 * drawings from hours and prices and ask a geometry object made from that mapping. The helper
 * functions for segments, rays, pens and clipping are tested without the fixture.
 */
#include "desktop/chart/DrawingGeometry.h"

#include <vector>

#include <gtest/gtest.h>

#include "desktop/chart/DrawingHelpers.h"

namespace tavlin::testing {
namespace {

DateTime Hour(double h) {
    return DateTime::Utc(2024, 1, 1).AddTicks(static_cast<std::int64_t>(h * TimeSpan::TicksPerHour));
}

ChartDrawing Make(DrawTool tool, double t1, double p1, double t2, double p2) {
    ChartDrawing d;
    d.Type = static_cast<std::int32_t>(tool);
    d.T1 = Hour(t1);
    d.P1 = p1;
    d.T2 = Hour(t2);
    d.P2 = p2;
    return d;
}

// Hourly slots, 10 px each from x = 15 (slot 0), prices 0 .. 500 over y 512 .. 12: 1 px per price unit.
class DrawingGeometryTest : public ::testing::Test {
protected:
    DrawingGeometryTest() {
        for (int i = 0; i < 100; ++i) slotList.push_back(ChartCandle{1, 1, 1, 1, 1, Hour(i)});
        mapping.Lo = 0;
        mapping.Hi = 500;
        mapping.PlotBottom = 512;
        mapping.PlotHeight = 500;
        mapping.SlotWidth = 10;
        mapping.Slots = slotList;
    }

    // Built anew on each call, so a test that changes the mapping must do so before it asks for
    // the geometry. Text is measured as 7 x 15 px per character, which keeps the expected boxes
    // independent of installed fonts.
    DrawingGeometry Geometry() const {
        return DrawingGeometry(mapping, 1076, 640, [](const QString& text) { return QSizeF(text.size() * 7.0, 15); });
    }

    std::vector<ChartCandle> slotList;
    ChartMapping mapping;
};

TEST_F(DrawingGeometryTest, LinesHitWithinSixPixels) {
    // Trend from (15, 412) to (115, 312): a 45 degree line.
    const ChartDrawing trend = Make(DrawTool::Trend, 0, 100, 10, 200);
    const DrawingGeometry g = Geometry();
    struct Case {
        double x, y;
        bool hit;
    };
    // Adding the same amount to x and y moves at right angles to this line, so d / sqrt(2) on each
    // axis gives a distance of d from its midpoint (65, 362). Beyond the ends the distance runs to
    // the end point: (9, 412) is exactly 6 px away and still hits.
    const double off5 = 5 / std::sqrt(2.0);
    const double off7 = 7 / std::sqrt(2.0);
    const Case cases[] = {
        {65 + off5, 362 + off5, true},
        {65 + off7, 362 + off7, false},
        {15, 412, true},
        {9, 412, true},
        {8.9, 412, false},
        {121, 312, true},
    };
    for (const Case& c : cases) EXPECT_EQ(g.Hits(trend, c.x, c.y), c.hit) << c.x << "," << c.y;

    // Price 100 lies at y = 412, so 406 is just within the 6 px and 405 is not. The anchor's time
    // plays no part in the hit.
    const ChartDrawing hline = Make(DrawTool::HLine, 3, 100, 3, 100);
    EXPECT_TRUE(g.Hits(hline, 900, 406));
    EXPECT_FALSE(g.Hits(hline, 900, 405));
    EXPECT_FALSE(g.Hits(hline, 1017, 412));  // past the plot's right edge

    const ChartDrawing vline = Make(DrawTool::VLine, 3, 0, 3, 0);
    EXPECT_TRUE(g.Hits(vline, 51, 5));
    EXPECT_TRUE(g.Hits(vline, 45, 640));

    // A ray runs on to the plot edge.
    const ChartDrawing ray = Make(DrawTool::Ray, 0, 100, 1, 101);
    // The ray climbs 1 px per 10 px from (15, 412), so 990 px further on it has risen by 99. The
    // trend line with the same anchors ends at x = 25 and misses.
    EXPECT_TRUE(g.Hits(ray, 1005, 412 - 99));
    EXPECT_FALSE(g.Hits(Make(DrawTool::Trend, 0, 100, 1, 101), 1005, 412 - 99));
}

TEST_F(DrawingGeometryTest, BoxesAndTextsHitInsideTheirInflatedBounds) {
    const DrawingGeometry g = Geometry();
    const ChartDrawing rect = Make(DrawTool::Rect, 0, 100, 10, 200);  // x 15 .. 115, y 312 .. 412
    EXPECT_TRUE(g.Hits(rect, 60, 350));
    // The box grows by 6 px on each side to x 9 .. 121, y 306 .. 418, edges included. The measure
    // drawing below has its corners swapped and must give the same box.
    EXPECT_TRUE(g.Hits(rect, 9, 306));
    EXPECT_FALSE(g.Hits(rect, 8.9, 350));
    EXPECT_TRUE(g.Hits(Make(DrawTool::Measure, 10, 200, 0, 100), 121, 418));

    ChartDrawing text = Make(DrawTool::Text, 0, 100, 0, 100);
    // A text without a label, whether unset or empty, has nothing to click on.
    EXPECT_FALSE(g.Hits(text, 16, 413));
    text.Label = QString();
    EXPECT_FALSE(g.Hits(text, 16, 413));
    text.Label = QStringLiteral("note");  // 28 x 15 at (15, 412)
    EXPECT_TRUE(g.Hits(text, 16, 413));
    // The anchor is the top left corner: the text ends at (43, 427), and 6 px more gives (49, 433)
    // as the last point that hits.
    EXPECT_TRUE(g.Hits(text, 49, 433));
    EXPECT_FALSE(g.Hits(text, 50, 434));

    ChartDrawing unknown = Make(DrawTool::Trend, 0, 100, 10, 200);
    unknown.Type = 42;
    EXPECT_FALSE(g.Hits(unknown, 15, 412));
}

TEST_F(DrawingGeometryTest, NewestDrawingWinsAndFarAnchorsStillHit) {
    const DrawingGeometry g = Geometry();
    const std::vector<ChartDrawing> drawings = {Make(DrawTool::HLine, 0, 100, 0, 100),
                                                Make(DrawTool::HLine, 0, 101, 0, 101),
                                                // far outside the data on both sides, through (515, 212)
                                                Make(DrawTool::Trend, -100000, 300, 100000, 300)};
    // The result is an index into the list, or -1 when nothing is near. The last row misses
    // because the nearest line, at y = 212, is 12 px away.
    EXPECT_EQ(g.HitTest(drawings, 515, 211), 2);
    EXPECT_EQ(g.HitTest(drawings, 300, 406), 1);  // both lines are near: the newer wins
    EXPECT_EQ(g.HitTest(drawings, 300, 200), -1);
}

TEST_F(DrawingGeometryTest, HandlesAndDeleteAnchor) {
    const DrawingGeometry g = Geometry();
    const ChartDrawing hline = Make(DrawTool::HLine, -50, 100, -50, 100);
    // A horizontal line has one handle, 6 px inside the plot's left edge at x = 10, wherever its
    // time lies. A vertical line has its handle at its own x, halfway down the height left after
    // the lower part and the gap are taken off.
    ASSERT_EQ(g.HandlePoints(hline).size(), 1u);
    EXPECT_EQ(g.HandlePoints(hline)[0], QPointF(16, 412));
    const ChartDrawing vline = Make(DrawTool::VLine, 2, 0, 2, 0);
    EXPECT_EQ(g.HandlePoints(vline)[0], QPointF(35, (640 - 0.16 * 640 - 8) / 2));
    const ChartDrawing trend = Make(DrawTool::Trend, 0, 100, 10, 200);
    // The anchor is the middle of the right side of the drawing's bounds: x 115 and (312 + 412) /
    // 2 = 362 here, and 15 + 28 = 43 for the text below.
    EXPECT_EQ(g.DeleteAnchor(trend), QPointF(115, 362));
    ChartDrawing text = Make(DrawTool::Text, 0, 100, 0, 100);
    text.Label = QStringLiteral("note");
    EXPECT_EQ(g.DeleteAnchor(text), QPointF(43, 419.5));
    // The button stays inside the plot clip.
    EXPECT_EQ(DrawingHelpers::DeleteButtonRect({1005, 5}, g.PlotClip()), QRectF(988, 14, 20, 20));
}

TEST_F(DrawingGeometryTest, MeasureLabel) {
    // 4 h 25 min slots: 12 slots are 2 days 5 hours.
    const auto slot = [](int i) { return Hour(0).AddTicks(i * 265 * TimeSpan::TicksPerMinute); };
    std::vector<ChartCandle> wide;
    for (int i = 0; i < 20; ++i) wide.push_back(ChartCandle{1, 1, 1, 1, 1, slot(i)});
    mapping.Slots = wide;
    ChartDrawing down = Make(DrawTool::Measure, 0, 100, 0, 90);
    // Set after Make, which places times on the hourly grid. 12 slots of 265 min are 3180 min, or
    // 53 h, hence "2d 5h".
    down.T2 = slot(12);
    EXPECT_EQ(Geometry().MeasureLabel(down).toStdString(), "-10.00%   -10.00   12 bars   2d 5h");
    // The start price is 0, so no percentage can be worked out; the label shows +0.00% instead of
    // dividing by zero.
    ChartDrawing up = Make(DrawTool::Measure, 0, 0, 0, 5);
    up.T2 = slot(1);
    EXPECT_EQ(Geometry().MeasureLabel(up).toStdString(), "+0.00%   +5.00   1 bars   4h 25m");
}

TEST(DrawingHelpersTest, SegmentsRaysAndPens) {
    // Both ends are equal, so the segment has no direction and must be treated as a point. The
    // next case is sqrt(41), about 6.4 px, away and misses.
    EXPECT_TRUE(DrawingHelpers::NearSegment({3, 4}, {0, 0}, {0, 0}));  // distance 5 from a point
    EXPECT_FALSE(DrawingHelpers::NearSegment({5, 4}, {0, 0}, {0, 0}));
    EXPECT_EQ(DrawingHelpers::RectFromCorners({10, 50}, {4, 20}), QRectF(4, 20, 6, 30));
    EXPECT_EQ(DrawingHelpers::ExtendRay({10, 10}, {20, 20}, 0, 100), QPointF(100, 100));
    EXPECT_EQ(DrawingHelpers::ExtendRay({10, 10}, {0, 20}, 0, 100), QPointF(0, 20));
    // Equal x values give no slope to follow; the result is then the right limit at the second
    // point's y.
    EXPECT_EQ(DrawingHelpers::ExtendRay({10, 10}, {10, 30}, 0, 100), QPointF(100, 30));

    DrawingLook dotted{2, QStringLiteral("#ff0000"), DrawLineStyle::Dotted};
    const QPen pen = DrawingHelpers::CreatePen(dotted, dotted.Color(Qt::blue));
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin);
    // Qt counts dash lengths in pen widths: at width 2 the dash is 0.2 px and the gap 5 px, and
    // the round caps turn such short dashes into dots.
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{0.1, 2.5}));
    EXPECT_EQ(pen.color(), QColor(255, 0, 0));
    EXPECT_EQ(DrawingHelpers::CreatePen({1, {}, DrawLineStyle::Dashed}, Qt::blue).dashPattern(), (QList<qreal>{4, 3}));
    EXPECT_EQ(DrawingHelpers::CreatePen({1, {}, DrawLineStyle::Solid}, Qt::blue).capStyle(), Qt::FlatCap);
    EXPECT_EQ((DrawingLook{1.6, QStringLiteral("not a colour"), DrawLineStyle::Solid}.Color(Qt::blue)),
              QColor(Qt::blue));
    EXPECT_EQ(DrawingLook::Default(), (DrawingLook{1.6, std::nullopt, DrawLineStyle::Solid}));

    QPointF a(-1e9, 50);
    QPointF b(1e9, 50);
    // The two points are changed in place to the clipped ends. The second segment lies wholly left
    // of the rectangle, so the call returns false.
    ASSERT_TRUE(DrawingHelpers::ClipSegment(a, b, QRectF(0, 0, 100, 100)));
    EXPECT_EQ(a, QPointF(0, 50));
    EXPECT_EQ(b, QPointF(100, 50));
    QPointF c(-10, -10);
    QPointF d(-5, 200);
    EXPECT_FALSE(DrawingHelpers::ClipSegment(c, d, QRectF(0, 0, 100, 100)));
}

}  // namespace
}  // namespace tavlin::testing
