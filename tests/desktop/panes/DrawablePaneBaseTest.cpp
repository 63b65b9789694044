/*
 * Tests the drawing support of the indicator panes through an RSI pane: the mappings between
 * pixels, slots, times and values, the hit test, and the mouse and key steps that place, select
 * and delete drawings. The first tests set a layout by hand, so that expected pixels can be worked
 * out on paper. The placement tests paint a real pane first and then send it events, comparing the
 * results with the pane's own mappings. Viewport and hover are shared through CandleChart by all
 * panes, so the fixture resets the viewport around each test.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <QSignalSpy>

#include "PaneTesting.h"
#include "desktop/panes/RsiPane.h"

namespace tavlin::testing {
namespace {

// The RSI pane with the base's mappings and editing steps in reach of the tests.
class ProbePane : public RsiPane {
public:
    using DrawablePaneBase::CommitPendingDrawing;
    using DrawablePaneBase::HitTest;
    using DrawablePaneBase::IndexOfTime;
    using DrawablePaneBase::IndexToX;
    using DrawablePaneBase::SelectDrawing;
    using DrawablePaneBase::SetLayout;
    using DrawablePaneBase::TimeToX;
    using DrawablePaneBase::ValueToY;
    using DrawablePaneBase::XToIndex;
    using DrawablePaneBase::XToTime;
    using DrawablePaneBase::YToValue;
};

// Sets just the tool and the two anchors. The look keeps the defaults of PaneDrawing, so drawings
// built from equal arguments differ only in what a test changes afterwards.
PaneDrawing Line(DrawTool tool, DateTime t1, double v1, DateTime t2, double v2) {
    PaneDrawing d;
    d.Type = static_cast<std::int32_t>(tool);
    d.T1 = t1;
    d.V1 = v1;
    d.T2 = t2;
    d.V2 = v2;
    return d;
}

class DrawablePaneBaseTest : public ::testing::Test {
protected:
    // The application must exist before any widget is created. The reset here guards against state
    // left by other tests, the one in TearDown keeps this test's state from the next.
    void SetUp() override {
        EnsureApplication();
        UseTheme();
        ResetSharedViewport();
    }
    void TearDown() override { ResetSharedViewport(); }
};

TEST_F(DrawablePaneBaseTest, XToIndexRoundsHalfToEven) {
    ProbePane pane;
    pane.SetLayout(0, 10, 110, 0, 100, 10, 0, 100);  // slot k centred at 15 + 10k
    struct Case {
        double x;
        int index;
    };
    // With x = 15 + 10k, x 20 lies at slot 0.5 and goes to 0, 30 at 1.5 goes to 2, 40 at 2.5 goes
    // to 2 and 50 at 3.5 goes to 4. The same holds left of the first slot: x 0 is -1.5 and goes to
    // -2.
    const Case cases[] = {{15, 0}, {19.9, 0}, {20, 0}, {20.1, 1}, {30, 2},
                          {40, 2}, {50, 4},   {10, 0}, {0, -2},   {-5, -2}};
    for (const Case& c : cases) EXPECT_EQ(pane.XToIndex(c.x), c.index) << "x = " << c.x;

    // The rounding is done relative to the first visible slot, which is added afterwards: x 20
    // gives 5 + round(0.5) = 5 and x 30 gives 5 + round(1.5) = 7. Rounding the sums 5.5 and 6.5 to
    // even would give 6 for both.
    pane.SetLayout(5, 10, 110, 0, 100, 10, 0, 100);
    EXPECT_EQ(pane.XToIndex(20), 5);
    EXPECT_EQ(pane.XToIndex(30), 7);
    EXPECT_DOUBLE_EQ(pane.IndexToX(5), 15);
    // A position too large for an int is held at the largest index instead of overflowing in the
    // conversion.
    EXPECT_EQ(pane.XToIndex(std::numeric_limits<double>::max()), std::numeric_limits<int>::max());
}

TEST_F(DrawablePaneBaseTest, IndexOfTimeAndTimeToXPlaceTimesOnSlots) {
    ProbePane pane;
    const std::vector<DateTime> times = DailyTimes(5);
    const DateTime first = times.front();
    const auto hours = [&](double h) { return first.AddTicks(static_cast<std::int64_t>(h * TimeSpan::TicksPerHour)); };
    pane.SetLayout(0, 10, 110, 0, 100, 10, 0, 100);

    EXPECT_EQ(pane.IndexOfTime(first), 0);
    EXPECT_DOUBLE_EQ(pane.TimeToX(first), 10) << "no slot times: the plot's left edge";
    EXPECT_EQ(pane.XToTime(50).Ticks(), DateTime::MinValue().Ticks());

    pane.SetTimes(times);
    struct Case {
        double hoursFromFirst;
        int index;    // IndexOfTime
        double slot;  // fractional slot of TimeToX
    };
    // A time between two slots belongs to the later one: 1 hour after the first day is already
    // slot 1, and 36 hours is slot 2. Outside the data the two mappings part: IndexOfTime stays at
    // 0 or 4, while TimeToX goes on in fractions, so 108 hours is slot 4 + 12/24 = 4.5, at x 60.
    const Case cases[] = {
        {-48, 0, -2}, {-12, 0, -0.5}, {0, 0, 0},     {1, 1, 1},   {24, 1, 1},
        {36, 2, 2},   {96, 4, 4},     {108, 4, 4.5}, {144, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hoursFromFirst);
        EXPECT_EQ(pane.IndexOfTime(hours(c.hoursFromFirst)), c.index);
        EXPECT_NEAR(pane.TimeToX(hours(c.hoursFromFirst)), 15 + 10 * c.slot, 1e-9);
    }
    // The kind of a time takes no part.
    EXPECT_EQ(pane.IndexOfTime(times[3].SpecifyKind(DateTimeKind::Local)), 3);

    // Anchors snap to whole slots, extrapolated by the first and last interval beyond the data.
    EXPECT_EQ(pane.XToTime(35).Ticks(), times[2].Ticks());
    // x -5 is slot -2, two days before the first time; x 85 is slot 7, three days after the last
    // one, which is slot 4.
    EXPECT_EQ(pane.XToTime(-5).Ticks(), first.AddTicks(-2 * TimeSpan::TicksPerDay).Ticks());
    EXPECT_EQ(pane.XToTime(85).Ticks(), times[4].AddTicks(3 * TimeSpan::TicksPerDay).Ticks());
    // Far beyond the calendar the time holds at its end instead of failing.
    EXPECT_EQ(pane.XToTime(1e30).Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(pane.XToTime(-1e30).Ticks(), 0);
}

TEST_F(DrawablePaneBaseTest, ValueMappingsInvertEachOtherAndNeverDivideByZero) {
    ProbePane pane;
    EXPECT_DOUBLE_EQ(pane.ValueToY(0.5), 0.5) << "the layout before the first paint";
    pane.SetLayout(0, 10, 110, 8, 108, 10, -50, 50);
    // The range of 100 covers 100 pixels with the highest value at the top, so 0 lies 50 pixels
    // below y 8.
    EXPECT_DOUBLE_EQ(pane.ValueToY(0), 58);
    EXPECT_DOUBLE_EQ(pane.ValueToY(50), 8);
    EXPECT_DOUBLE_EQ(pane.YToValue(pane.ValueToY(17.25)), 17.25);
    pane.SetLayout(0, 10, 110, 8, 8, 0, 5, 5);  // zero range, zero height, zero slot width
    EXPECT_TRUE(std::isfinite(pane.ValueToY(7)));
    EXPECT_TRUE(std::isfinite(pane.IndexToX(3)));
    EXPECT_GT(pane.SlotWidth(), 0);
}

TEST_F(DrawablePaneBaseTest, PaneDrawingEqualityIgnoresTheKindAndTakesNaNAsEqual) {
    const DateTime t = DateTime::Utc(2024, 3, 1);
    const PaneDrawing a = Line(DrawTool::Trend, t, std::nan(""), t, 2);
    // Differs from a in the kind of T1 alone. V1 is NaN in both, which a plain == would call
    // unequal.
    PaneDrawing b = Line(DrawTool::Trend, t.SpecifyKind(DateTimeKind::Local), std::nan(""), t, 2);
    EXPECT_EQ(a, b);
    // Values are compared without a tolerance.
    b.V2 = 2.0000001;
    EXPECT_NE(a, b);
    PaneDrawing c = a;
    c.ColorHex = QStringLiteral("#ff0000");
    EXPECT_NE(a, c);
    c = a;
    c.LineStyle = DrawLineStyle::Dotted;
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.ToString().startsWith(QStringLiteral("PaneDrawing { Type = 2, T1 = ")));
    EXPECT_TRUE(a.ToString().contains(QStringLiteral("Look = DrawingLook { Thickness = 1.6")));
}

TEST_F(DrawablePaneBaseTest, HitTestFindsTheNewestDrawingUnderThePoint) {
    ProbePane pane;
    pane.SetTimes(DailyTimes(10));
    pane.SetLayout(0, 10, 110, 0, 100, 10, 0, 100);
    const std::vector<DateTime> t = DailyTimes(10);
    pane.LoadDrawings({Line(DrawTool::HLine, t[0], 50, t[0], 50),   // y 50 across the plot
                       Line(DrawTool::VLine, t[3], 0, t[3], 0),     // x 45
                       Line(DrawTool::Rect, t[5], 80, t[7], 60),    // x 65..85, y 20..40
                       Line(DrawTool::Ray, t[0], 90, t[1], 90),     // y 10, to the right edge
                       Line(DrawTool::Text, t[2], 30, t[2], 30)});  // kept, never hit
    struct Case {
        double x, y;
        int hit;
    };
    // A line is hit 3 pixels away but not 7. At (45, 50) both the horizontal and the vertical line
    // match, and the later index wins. (60, 30) is 5 pixels left of the rectangle and still hits
    // it. (35, 70) is the text's anchor, and (5, 10) lies before the start of the ray, which runs
    // only to the right.
    const Case cases[] = {{100, 53, 0}, {100, 57, -1}, {45, 50, 1},  {47, 95, 1}, {60, 30, 2},
                          {75, 30, 2},  {105, 10, 3},  {35, 70, -1}, {5, 10, -1}};
    for (const Case& c : cases) EXPECT_EQ(pane.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// Holds a pane of 40 daily slots, all visible and already painted, ready to receive mouse and key
// events.
class PanePlacementTest : public DrawablePaneBaseTest {
protected:
    void SetUp() override {
        DrawablePaneBaseTest::SetUp();
        pane.resize(300, 150);
        pane.SetTimes(DailyTimes(40));
        pane.SetValues(Sine(40, 30, 10));
        CandleChart::Viewport().StartIndex = 0;
        CandleChart::Viewport().VisibleCount = 40;
        // Painting comes last because the layout used by the mappings follows from the size, data
        // and viewport set above; before the first paint only a placeholder layout is there.
        PaintPane(pane);
    }
    ProbePane pane;
};

TEST_F(PanePlacementTest, OneClickCommitsLinesAndTheToolFallsBack) {
    // Both signals write to one list, so their order is checked too: the drawing is reported
    // before the tool falls back.
    std::vector<std::string> events;
    QObject::connect(&pane, &DrawablePaneBase::DrawingsChanged, [&] { events.push_back("changed"); });
    QObject::connect(&pane, &DrawablePaneBase::ToolAutoReset, [&] { events.push_back("reset"); });
    pane.SetTool(DrawTool::HLine);
    Press(pane, {100, 60});
    EXPECT_TRUE(pane.PendingDrawing().has_value());
    EXPECT_TRUE(pane.PointerCaptured()) << "the pointer belongs to the pane while a drawing is placed";
    Release(pane, {100, 60});
    ASSERT_EQ(pane.DrawingCount(), 1);
    EXPECT_FALSE(pane.PointerCaptured());
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "reset"}));
    EXPECT_EQ(pane.ActiveTool(), DrawTool::None);
    EXPECT_NEAR(pane.Drawings()[0].V1, pane.YToValue(60), 1e-9);
    // The value is taken from the exact pixel, while the time snaps to a whole slot, so both are
    // compared through the pane's mappings.
    EXPECT_EQ(pane.Drawings()[0].T1.Ticks(), pane.XToTime(100).Ticks());
}

TEST_F(PanePlacementTest, TrendClickedWithoutDragStaysPendingUntilTheNextPress) {
    DrawingLook look;
    look.Thickness = 3;
    look.ColorHex = QStringLiteral("#ff8800");
    look.LineStyle = DrawLineStyle::Dashed;
    pane.SetDrawingLook(look);
    pane.SetTool(DrawTool::Trend);
    Press(pane, {50, 40});
    Release(pane, {52, 41});  // 3 px: not a drag
    ASSERT_TRUE(pane.PendingDrawing().has_value());
    // No button is held, yet the second anchor of the pending line follows the pointer.
    Move(pane, {150, 90}, Qt::NoButton);
    EXPECT_EQ(pane.PendingDrawing()->T2.Ticks(), pane.XToTime(150).Ticks());
    // This press fixes the second anchor at its own position, not at that of the last move, and
    // commits without waiting for a release.
    Press(pane, {160, 100});
    ASSERT_EQ(pane.DrawingCount(), 1);
    const PaneDrawing& d = pane.Drawings()[0];
    EXPECT_EQ(d.T2.Ticks(), pane.XToTime(160).Ticks());
    EXPECT_EQ(d.Look(), look);

    pane.SetTool(DrawTool::Rect);
    Press(pane, {50, 40});
    Move(pane, {80, 70});
    Release(pane, {80, 70});
    EXPECT_EQ(pane.DrawingCount(), 2) << "a drag of more than 4 px commits at the release";
}

TEST_F(PanePlacementTest, PressInTheLabelStripDoesNothing) {
    pane.SetTool(DrawTool::HLine);
    // At a width of 300 this is x 234. The press is ignored entirely, so the tool stays armed for
    // a later one inside the plot.
    Press(pane, {pane.width() - 66.0, 60});
    Release(pane, {pane.width() - 66.0, 60});
    EXPECT_FALSE(pane.PendingDrawing().has_value());
    EXPECT_EQ(pane.DrawingCount(), 0);
    EXPECT_EQ(pane.ActiveTool(), DrawTool::HLine);
}

TEST_F(PanePlacementTest, SelectionDeleteAndKeys) {
    const std::vector<DateTime> t = pane.Times();
    pane.LoadDrawings({Line(DrawTool::HLine, t[0], 50, t[0], 50), Line(DrawTool::VLine, t[20], 0, t[20], 0)});
    QSignalSpy changed(&pane, &DrawablePaneBase::DrawingsChanged);
    QSignalSpy selection(&pane, &DrawablePaneBase::SelectionChanged);
    EXPECT_FALSE(Key(pane, Qt::Key_Delete)) << "not handled without a selection";
    EXPECT_FALSE(Key(pane, Qt::Key_Escape));

    const double y50 = pane.ValueToY(50);
    // No tool is armed, so a press on a drawing selects it.
    Press(pane, {100, y50});
    EXPECT_EQ(pane.SelectedDrawing(), 0);
    EXPECT_EQ(selection.count(), 1);
    PaintPane(pane);
    ASSERT_TRUE(pane.DeleteButton().has_value());
    EXPECT_TRUE(Key(pane, Qt::Key_Escape));
    EXPECT_FALSE(pane.HasSelection());

    const double x20 = pane.IndexToX(20);
    Press(pane, {x20, 30});
    ASSERT_EQ(pane.SelectedDrawing(), 1);
    PaintPane(pane);
    const QRectF button = *pane.DeleteButton();
    Press(pane, button.center());
    EXPECT_EQ(pane.DrawingCount(), 1);
    // Only the deletion has counted so far: selecting and deselecting do not raise
    // DrawingsChanged.
    EXPECT_EQ(changed.count(), 1);

    Press(pane, {100, y50});
    EXPECT_TRUE(Key(pane, Qt::Key_Backspace));
    EXPECT_EQ(pane.DrawingCount(), 0);
    EXPECT_EQ(changed.count(), 2);

    pane.RemoveLastDrawing();
    pane.ClearDrawings();
    pane.LoadDrawings({Line(DrawTool::HLine, t[0], 50, t[0], 50)});
    EXPECT_EQ(changed.count(), 2) << "empty removals and loads raise nothing";
}

TEST_F(PanePlacementTest, LookOfTheSelectionAndArmingDeselects) {
    const std::vector<DateTime> t = pane.Times();
    pane.LoadDrawings({Line(DrawTool::HLine, t[0], 50, t[0], 50)});
    EXPECT_FALSE(pane.GetSelectedLook().has_value());
    pane.SelectDrawing(0);
    ASSERT_TRUE(pane.GetSelectedLook().has_value());
    DrawingLook look;
    look.Thickness = 4;
    QSignalSpy changed(&pane, &DrawablePaneBase::DrawingsChanged);
    pane.ApplyLookToSelected(look);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pane.Drawings()[0].Thickness, 4);
    // Created after SelectDrawing, so it counts just the deselection caused by arming a tool.
    QSignalSpy selection(&pane, &DrawablePaneBase::SelectionChanged);
    pane.SetTool(DrawTool::Ray);
    EXPECT_FALSE(pane.HasSelection());
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(PanePlacementTest, PointerSetsAndLeavingClearsTheSharedHover) {
    QSignalSpy hover(&CandleChart::HoverNotifier(), &ChartHoverNotifier::HoverChanged);
    // 0.4 of a slot right of the centre still rounds to slot 7, and so does the further 0.1 pixel
    // below as long as slots are wider than one pixel.
    const double x = pane.IndexToX(7) + pane.SlotWidth() * 0.4;
    Move(pane, {x, 50}, Qt::NoButton);
    EXPECT_TRUE(CandleChart::Hover().Hovered);
    EXPECT_EQ(CandleChart::Hover().Index, 7);
    Move(pane, {x + 0.1, 50}, Qt::NoButton);
    EXPECT_EQ(hover.count(), 1) << "the same slot raises nothing";
    // This position is beyond the plot, so the index is held at the last of the 40 visible slots.
    Move(pane, {pane.width() - 1.0, 50}, Qt::NoButton);
    EXPECT_EQ(CandleChart::Hover().Index, 39) << "held inside the visible columns";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&pane, &leave);
    EXPECT_FALSE(CandleChart::Hover().Hovered);
}

TEST_F(PanePlacementTest, DrawingsWithoutSlotTimesSitAtTheLeftEdge) {
    ProbePane bare;
    bare.resize(300, 150);
    bare.SetValues(Sine(40, 30, 10));
    PaintPane(bare);
    // Without SetTimes every position maps to the smallest time, and every time maps back to the
    // left edge. The line clicked at x 150 therefore ends up at PlotLeft.
    bare.SetTool(DrawTool::VLine);
    Press(bare, {150, 60});
    Release(bare, {150, 60});
    ASSERT_EQ(bare.DrawingCount(), 1);
    EXPECT_EQ(bare.Drawings()[0].T1.Ticks(), DateTime::MinValue().Ticks());
    EXPECT_DOUBLE_EQ(bare.TimeToX(bare.Drawings()[0].T1), bare.PlotLeft());
}

}  // namespace
}  // namespace tavlin::testing
