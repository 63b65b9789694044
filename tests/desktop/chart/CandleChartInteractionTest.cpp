/*
 * Drives a chart with simulated mouse, wheel and key input and checks the viewport, selection,
 * drawings and signals that result. The fixture loads 1000 daily candles and shows 100 of them
 * from slot 400 at 10 px each, so expected slots can be worked out from pixel distances. Viewport
 * and hover are static and shared by all charts, so set-up resets the viewport before each test.
 * After a change, tests paint again before they read marker boxes, the delete button or slot
 * positions, because painting is what lays these out.
 */
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QSignalSpy>

#include "ChartTesting.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/CrosshairOverlay.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin::testing {
namespace {

// A 1076 x 600 chart: the plot is 1000 px wide, so 100 columns are 10 px each.
class CandleChartInteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        UseTheme();
        ResetSharedViewport();
        chart.resize(1076, 600);
        candles = DailyCandles(1000);
        chart.SetCandles(candles, {});
        View(400, 100);
    }

    // Fit-all mode is turned off first, as it would choose the visible range itself. The numbers
    // go into the shared viewport unchecked and are brought into range by the paint, which the
    // long-set test uses on purpose with starts and counts far out of range.
    void View(int start, int visible) {
        chart.SetFitAllMode(false);
        CandleChart::Viewport().StartIndex = start;
        CandleChart::Viewport().VisibleCount = visible;
        Paint(chart);
    }

    // Both ends carry the same time and price. The time is that of slot 450, in the middle of the
    // fixture's view.
    ChartDrawing HLineAt(double price) {
        ChartDrawing d;
        d.Type = static_cast<std::int32_t>(DrawTool::HLine);
        d.T1 = d.T2 = candles[450].OpenTime();
        d.P1 = d.P2 = price;
        return d;
    }

    CandleChart chart;
    // Kept beside the chart so that tests can look up the time or the high of a slot by its index.
    std::vector<CandleDto> candles;
};

TEST_F(CandleChartInteractionTest, WheelZoomKeepsTheSlotUnderThePointer) {
    QSignalSpy changed(&chart, &CandleChart::ViewportChanged);
    EXPECT_TRUE(Wheel(chart, {510, 300}, 120));
    EXPECT_EQ(CandleChart::VisibleCount(), 82);
    // The pointer is halfway along the plot. Before the zoom 50 of 100 columns lie to its left,
    // afterwards 41 of 82, so the view has to start at 450 - 41 = 409.
    EXPECT_EQ(CandleChart::StartIndex(), 409);
    EXPECT_EQ(changed.count(), 1);
    Paint(chart);
    // Slot 450 is still under x = 510 (within its column).
    EXPECT_NEAR(chart.IndexToX(450), 510, chart.Mapping().SlotWidth);
    EXPECT_EQ(chart.VerticalScale(), 1.0);
}

TEST_F(CandleChartInteractionTest, APanMovesByWholeSlots) {
    QSignalSpy changed(&chart, &CandleChart::ViewportChanged);
    Press(chart, {500, 300});
    // Ten moves of 2.5 px add up to 25 px, or 2.5 slots. Only the whole slots count, so the start
    // goes from 400 to 398, and the signal fires for those two changes rather than for each move.
    for (double x = 502.5; x <= 525; x += 2.5) Move(chart, {x, 300});
    EXPECT_EQ(CandleChart::StartIndex(), 398);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(chart.FitAllMode());
    Release(chart, {525, 300});
    Move(chart, {600, 300}, Qt::NoButton);  // released: moving no longer pans
    EXPECT_EQ(CandleChart::StartIndex(), 398);
}

TEST_F(CandleChartInteractionTest, AnAxisDragStretchesThePriceRangeWithoutAViewportEvent) {
    QSignalSpy changed(&chart, &CandleChart::ViewportChanged);
    Press(chart, {1050, 300});
    // The scale grows by a factor of e for each 100 px dragged upwards, so 50 px give exp(0.5),
    // about 1.65, however many moves the drag is made of.
    for (int y = 295; y >= 250; y -= 5) Move(chart, {1050, static_cast<double>(y)});
    EXPECT_NEAR(chart.VerticalScale(), std::exp(0.5), 1e-9);
    EXPECT_EQ(changed.count(), 0);
    // This ends 1700 px below the press, where the formula would give exp(-17). The scale stops at
    // its lower limit of 0.2 instead.
    for (int y = 250; y <= 2000; y += 50) Move(chart, {1050, static_cast<double>(y)});
    EXPECT_EQ(chart.VerticalScale(), 0.2);
    Release(chart, {1050, 2000});
    EXPECT_EQ(CandleChart::StartIndex(), 400);
}

TEST_F(CandleChartInteractionTest, PressOrderIsDeleteButtonThenMarkerThenSelectionThenDrag) {
    chart.LoadDrawings({HLineAt(460)});
    std::vector<TradeMarker> markers = {{candles[420].OpenTime(), true, 1, QStringLiteral("Entry\nLong")}};
    chart.SetTradeMarkers(markers);
    Paint(chart);
    const double y = chart.PriceToY(460);

    // Selecting the line focuses the chart and starts a pan.
    QSignalSpy selection(&chart, &CandleChart::SelectionChanged);
    // Three pixels below the line still count as a hit, so the line can be picked without exact
    // aim.
    Press(chart, {700, y + 3});
    EXPECT_EQ(chart.SelectedDrawing(), 0);
    EXPECT_EQ(selection.count(), 1);
    Move(chart, {720, y + 3});
    EXPECT_EQ(CandleChart::StartIndex(), 398);  // dragging a drawing pans; the drawing never moves
    Release(chart, {720, y + 3});
    EXPECT_EQ(chart.Drawings().front(), HLineAt(460));

    // A marker press toggles the marker and leaves the drawing selected.
    Paint(chart);
    ASSERT_EQ(chart.MarkerHitBoxes().size(), 1u);
    const QPointF label = chart.MarkerHitBoxes()[0].Box.center();
    Press(chart, label);
    EXPECT_EQ(chart.SelectedTradeMarker(), 0);
    EXPECT_EQ(chart.SelectedDrawing(), 0);
    Release(chart, label);
    Press(chart, label);
    EXPECT_EQ(chart.SelectedTradeMarker(), -1);
    Release(chart, label);
    // Selects the marker once more, so that the delete press below can be seen to leave the marker
    // selection alone.
    Press(chart, label);
    Release(chart, label);
    EXPECT_EQ(chart.SelectedTradeMarker(), 0);

    // The delete button comes first of all.
    Paint(chart);
    // The button is there because the drawing is still selected after the marker presses.
    ASSERT_TRUE(chart.DeleteButton().has_value());
    QSignalSpy drawings(&chart, &CandleChart::DrawingsChanged);
    Press(chart, chart.DeleteButton()->center());
    EXPECT_EQ(chart.DrawingCount(), 0);
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_EQ(chart.SelectedTradeMarker(), 0);
    // Deleting has already happened on the press, so it doesn't matter where the button is let go.
    Release(chart, {0, 0});

    // A press on empty plot deselects the marker.
    Press(chart, {300, 100});
    EXPECT_EQ(chart.SelectedTradeMarker(), -1);
    Release(chart, {300, 100});
}

TEST_F(CandleChartInteractionTest, KeysActOnlyOnASelection) {
    chart.LoadDrawings({HLineAt(460), HLineAt(470)});
    // False means that the chart left the key alone. With no selection even Delete must not touch
    // the drawings.
    EXPECT_FALSE(Key(chart, Qt::Key_Delete));
    EXPECT_FALSE(Key(chart, Qt::Key_Escape));
    EXPECT_EQ(chart.DrawingCount(), 2);

    chart.SelectDrawing(1);
    EXPECT_FALSE(Key(chart, Qt::Key_A));
    QSignalSpy drawings(&chart, &CandleChart::DrawingsChanged);
    // Backspace deletes the selected line like Delete would. Index 1 is the line at 470, so the
    // one at 460 remains.
    EXPECT_TRUE(Key(chart, Qt::Key_Backspace));
    EXPECT_EQ(chart.DrawingCount(), 1);
    EXPECT_EQ(chart.Drawings().front().P1, 460);
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_FALSE(chart.HasSelection());

    chart.SelectDrawing(0);
    QSignalSpy selection(&chart, &CandleChart::SelectionChanged);
    EXPECT_TRUE(Key(chart, Qt::Key_Escape));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(chart.DrawingCount(), 1);
}

TEST_F(CandleChartInteractionTest, AClickWithTheLineToolPlacesOneLineAndResetsTheTool) {
    std::vector<std::string> events;
    // Both handlers write to one list, because the order of the two signals matters here and two
    // separate spies would only give counts.
    QObject::connect(&chart, &CandleChart::DrawingsChanged, [&] { events.push_back("drawings"); });
    QObject::connect(&chart, &CandleChart::ToolAutoReset, [&] { events.push_back("reset"); });
    chart.SetMagnetMode(true);
    chart.SetTool(DrawTool::HLine);
    const double x = chart.IndexToX(450);
    // A price 0.2 above the candle's high is near enough for the magnet, which pulls the line on
    // to the high itself.
    const double y = chart.PriceToY(candles[450].High() + 0.2);
    Press(chart, {x, y});
    Release(chart, {x, y});
    ASSERT_EQ(chart.DrawingCount(), 1);
    EXPECT_EQ(chart.Drawings()[0].Tool(), DrawTool::HLine);
    EXPECT_DOUBLE_EQ(chart.Drawings()[0].P1, candles[450].High());  // snapped
    EXPECT_EQ(chart.Drawings()[0].T1, candles[450].OpenTime());
    EXPECT_EQ(chart.ActiveTool(), DrawTool::None);
    EXPECT_EQ(events, (std::vector<std::string>{"drawings", "reset"}));
}

TEST_F(CandleChartInteractionTest, ATrendLineByDragOrByTwoClicksIsTheSameDrawing) {
    const QPointF a(300, 200);
    const QPointF b(600, 150);
    chart.SetTool(DrawTool::Trend);
    Press(chart, a);
    Move(chart, b);
    Release(chart, b);
    ASSERT_EQ(chart.DrawingCount(), 1);
    // Copied before the second line is drawn, so that the two can be compared as whole values,
    // points and look included.
    const ChartDrawing dragged = chart.Drawings()[0];

    chart.SetTool(DrawTool::Trend);
    // A press and release on one spot fixes only the first point. The move without a button
    // carries the open end along, and the second press sets it.
    Press(chart, a);
    Release(chart, a);
    EXPECT_TRUE(chart.PendingDrawing().has_value());
    Move(chart, b, Qt::NoButton);
    Press(chart, b);
    Release(chart, b);
    ASSERT_EQ(chart.DrawingCount(), 2);
    EXPECT_EQ(chart.Drawings()[1], dragged);
    EXPECT_EQ(chart.ActiveTool(), DrawTool::None);

    // Three pixels is a click, not a drag: the line stays pending until SetTool drops it.
    chart.SetTool(DrawTool::Trend);
    Press(chart, a);
    Move(chart, a + QPointF(2, 1));
    Release(chart, a + QPointF(2, 1));
    EXPECT_TRUE(chart.PendingDrawing().has_value());
    chart.SetTool(DrawTool::Rect);
    EXPECT_FALSE(chart.PendingDrawing().has_value());
    EXPECT_EQ(chart.DrawingCount(), 2);
}

TEST_F(CandleChartInteractionTest, TheTextToolAsksForTheNote) {
    QSignalSpy requested(&chart, &CandleChart::TextRequested);
    QSignalSpy reset(&chart, &CandleChart::ToolAutoReset);
    chart.SetTool(DrawTool::Text);
    Press(chart, {500, 200});
    // The request comes on the press and no drawing is made yet. The note is added only when
    // AddTextDrawing is called with its text, and a text of nothing but spaces is dropped.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(chart.ActiveTool(), DrawTool::None);
    EXPECT_EQ(chart.DrawingCount(), 0);
    chart.AddTextDrawing(candles[450].OpenTime(), 500, QStringLiteral("   "));
    EXPECT_EQ(chart.DrawingCount(), 0);
    chart.AddTextDrawing(candles[450].OpenTime(), 500, QStringLiteral("breakout"));
    ASSERT_EQ(chart.DrawingCount(), 1);
    EXPECT_EQ(chart.Drawings()[0].Label, QStringLiteral("breakout"));
}

// The price axis claims the press ahead of the active tool: x = 1050 lies beyond the plot, so no
// line is begun and the 50 px drag stretches the range by exp(0.5).
TEST_F(CandleChartInteractionTest, AToolPressOnThePriceAxisStretchesInstead) {
    chart.SetTool(DrawTool::Trend);
    Press(chart, {1050, 300});
    Move(chart, {1050, 250});
    Release(chart, {1050, 250});
    EXPECT_FALSE(chart.PendingDrawing().has_value());
    EXPECT_NEAR(chart.VerticalScale(), std::exp(0.5), 1e-9);
}

TEST_F(CandleChartInteractionTest, DrawingSurfaceSignals) {
    QSignalSpy drawings(&chart, &CandleChart::DrawingsChanged);
    QSignalSpy selection(&chart, &CandleChart::SelectionChanged);
    chart.LoadDrawings({HLineAt(460)});
    EXPECT_EQ(selection.count(), 0);
    // Nothing is selected yet, so the look has no drawing to go to and no signal is raised.
    chart.ApplyLookToSelected({3, QStringLiteral("#FF00FF00"), DrawLineStyle::Dashed});
    EXPECT_EQ(drawings.count(), 0);
    chart.SelectDrawing(0);
    chart.ApplyLookToSelected({3, QStringLiteral("#FF00FF00"), DrawLineStyle::Dashed});
    EXPECT_EQ(drawings.count(), 1);
    EXPECT_EQ(chart.GetSelectedLook(), (DrawingLook{3, QStringLiteral("#FF00FF00"), DrawLineStyle::Dashed}));
    // A load drops the selection and reports that, but raises no DrawingsChanged, so a listener
    // that saves on that signal isn't set off by loading.
    chart.LoadDrawings({HLineAt(470), HLineAt(480)});
    EXPECT_EQ(selection.count(), 2);  // selected, then cleared by the load
    EXPECT_EQ(drawings.count(), 1);
    chart.RemoveLastDrawing();
    EXPECT_EQ(chart.DrawingCount(), 1);
    chart.ClearDrawings();
    EXPECT_FALSE(chart.HasDrawings());
    chart.ClearDrawings();
    // The three are the look change, the removal and the first clear. The second clear finds
    // nothing to remove and stays silent.
    EXPECT_EQ(drawings.count(), 3);
}

TEST_F(CandleChartInteractionTest, HoverIsSharedAndRaisedOnlyOnChange) {
    // The notifier is static like the hover it reports, so the spy listens to it and not to this
    // chart.
    QSignalSpy hover(&CandleChart::HoverNotifier(), &ChartHoverNotifier::HoverChanged);
    Move(chart, {515, 300}, Qt::NoButton);
    EXPECT_EQ(CandleChart::Hover().Index, 450);
    EXPECT_TRUE(CandleChart::Hover().Hovered);
    // Still inside the 10 px column of slot 450, so the hover doesn't change and no second signal
    // follows.
    Move(chart, {517, 300}, Qt::NoButton);
    EXPECT_EQ(hover.count(), 1);
    Move(chart, {1050, 300}, Qt::NoButton);  // the price axis
    EXPECT_FALSE(CandleChart::Hover().Hovered);
    EXPECT_EQ(chart.cursor().shape(), Qt::SizeVerCursor);
    Move(chart, {515, 300}, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_FALSE(CandleChart::Hover().Hovered);
    // The four changes are on to slot 450, off to the price axis, back to the slot, and out with
    // the leave event.
    EXPECT_EQ(hover.count(), 4);

    // The crosshair overlay draws its line through the hovered candle's centre.
    CandleChart::SetHover(true, 450);
    Paint(chart);
    ASSERT_TRUE(CrosshairOverlay::LineX(1076).has_value());
    EXPECT_DOUBLE_EQ(*CrosshairOverlay::LineX(1076), chart.IndexToX(450));
    // Slot 300 lies left of the visible range of 400 to 499, so there is no line at either width.
    CandleChart::SetHover(true, 300);
    EXPECT_FALSE(CrosshairOverlay::LineX(1076).has_value());
    EXPECT_FALSE(CrosshairOverlay::LineX(70).has_value());
}

TEST_F(CandleChartInteractionTest, TooFewCandlesChangeNothing) {
    chart.SetOverlays({{std::vector<std::optional<double>>(1000, 100.0), Qt::red, QStringLiteral("SMA")}});
    chart.SetTradeMarkers({{candles[420].OpenTime(), true, 1, {}}});
    QSignalSpy changed(&chart, &CandleChart::ViewportChanged);
    // Sets of no candle or one candle are turned away whole, by SetCandles and UpdateCandles
    // alike: slots, markers and viewport stay as they were.
    chart.SetCandles({}, {});
    chart.SetCandles(std::span(candles).first(1), {});
    chart.UpdateCandles(std::span(candles).first(1), {});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(chart.Slots().size(), 1000u);
    EXPECT_EQ(chart.TradeMarkers().size(), 1u);
    chart.SetCandles(std::span(candles).first(25), {});
    EXPECT_TRUE(chart.TradeMarkers().empty());
    // The count is 25 plus a tenth, 27.5, cut to a whole number. The long set below reaches 55,000
    // columns for 50,000 candles in the same proportion.
    EXPECT_EQ(CandleChart::VisibleCount(), 27);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CandleChartInteractionTest, MarkersFindTheirSlotWhenMarkersOrCandlesChange) {
    // Six daily slots with gaps at 2 and 3: a marker halfway between them is 1.5 days from the
    // candles at 1 and 4, and the earlier one wins the tie.
    const std::vector<CandleDto> all = DailyCandles(6);
    std::vector<DateTime> slotTimes;
    for (const CandleDto& candle : all) slotTimes.push_back(candle.OpenTime());
    const std::vector<CandleDto> held = {all[0], all[1], all[4], all[5]};
    // Gives for each slot the position of its candle in held, or -1 for a gap. Slot 4, for
    // example, holds candle 2.
    const std::vector<int> indices = {0, 1, -1, -1, 2, 3};
    chart.SetCandles(held, {slotTimes, indices});
    ASSERT_EQ(chart.Slots().size(), 6u);
    EXPECT_TRUE(chart.Slots()[2].IsEmpty());
    const DateTime middle = slotTimes[2].AddTicks(TimeSpan::TicksPerDay / 2);
    chart.SetTradeMarkers({{middle, false, 7, {}}});
    Paint(chart);
    ASSERT_EQ(chart.MarkerHitBoxes().size(), 1u);
    EXPECT_DOUBLE_EQ(chart.MarkerHitBoxes()[0].Box.center().x(), chart.IndexToX(1));

    // A live update fills the gap: the marker moves to the filled slot without being set again.
    const std::vector<CandleDto> filled = {all[0], all[1], all[2], all[4], all[5]};
    // The new candle shifts those behind it, so slot 4 now points to candle 3. The marker is half
    // a day from slot 2 and 1.5 days from slot 4, which makes slot 2 the nearest.
    const std::vector<int> filledIndices = {0, 1, 2, -1, 3, 4};
    chart.UpdateCandles(filled, {slotTimes, filledIndices});
    Paint(chart);
    ASSERT_EQ(chart.MarkerHitBoxes().size(), 1u);
    EXPECT_DOUBLE_EQ(chart.MarkerHitBoxes()[0].Box.center().x(), chart.IndexToX(2));
}

// The checks are few on purpose of scope: each case has to get through painting, zooming, panning,
// hovering and fitting without a crash or an endless loop.
TEST_F(CandleChartInteractionTest, BadInputDrawsSomethingSound) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const DateTime t0 = DateTime::Utc(2024, 1, 1);
    const auto day = [&](int i) { return t0.AddTicks(i * TimeSpan::TicksPerDay); };
    struct Case {
        const char* name;
        std::vector<std::array<double, 5>> prices;  // open, high, low, close, volume per day
        bool log;
    };
    const Case cases[] = {
        {"nan prices", {{nan, nan, nan, 5, 1}, {1, 2, 0.5, 1.5, 1}, {1, nan, 0.5, nan, 1}}, false},
        {"infinite prices", {{1, inf, -inf, 2, inf}, {1, 2, 0.5, 1.5, 1}}, false},
        {"zero and negative in log", {{0, 0, -3, -1, 1}, {-5, 2, -8, 1, 1}}, true},
        {"flat", {{5, 5, 5, 5, 0}, {5, 5, 5, 5, 0}}, false},
        {"huge", {{1e300, 1e308, 1e-300, 1e300, 1}, {1, 2, 0.5, 1.5, 1}}, false},
        {"50,000 slots", {}, false},
    };
    const std::vector<CandleDto> many = DailyCandles(50000);
    const auto candlesOf = [&](const Case& c) {
        // An empty price list stands for the long set here, not for a chart without candles.
        if (c.prices.empty()) return many;
        std::vector<CandleDto> list;
        for (std::size_t i = 0; i < c.prices.size(); ++i) {
            const auto& p = c.prices[i];
            list.push_back(Dto(day(static_cast<int>(i)), p[0], p[1], p[2], p[3], p[4]));
        }
        return list;
    };
    // Times centuries outside the candles and prices of 1e200 either way lead to coordinates far
    // beyond the widget, which the drawing and hit-test code must cope with.
    ChartDrawing far;
    far.Type = static_cast<std::int32_t>(DrawTool::Ray);
    far.T1 = DateTime::Utc(1900, 1, 1);
    far.P1 = -1e200;
    far.T2 = DateTime::Utc(2500, 1, 1);
    far.P2 = 1e200;
    ChartDrawing box = far;
    box.Type = static_cast<std::int32_t>(DrawTool::Measure);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSharedViewport();
        chart.SetCandles(candlesOf(c), {});
        chart.SetLogScale(c.log);
        chart.LoadDrawings({far, box, HLineAt(inf)});
        chart.SetTradeMarkers({{day(1), true, 1, QStringLiteral("a\nb")}, {day(0), false, 2, {}}});
        chart.SelectDrawing(1);
        Paint(chart);
        // Three steps in and seven out, so the zoom ends further out than it began.
        for (const int delta : {120, 120, 120, -120, -120, -120, -120, -120, -120, -120})
            Wheel(chart, {300, 300}, delta);
        Press(chart, {500, 300});
        Move(chart, {-1e7, 1e7});
        Release(chart, {-1e7, 1e7});
        Paint(chart);
        Move(chart, {400, 200}, Qt::NoButton);
        chart.FitAroundView();
        chart.PinToLatest();
        Paint(chart);
        // -1 means that nothing was hit. Either outcome is accepted, as only a sound return value
        // matters with such drawings.
        EXPECT_GE(chart.HitTestDrawing({400, 200}), -1);
        // The setting stays on the chart, so it is switched off before the next case loads its
        // candles.
        chart.SetLogScale(false);
    }
    // Extreme zoom and pan on the long set.
    chart.SetCandles(many, {});
    View(-1'000'000, 10);
    View(1'000'000, 10);
    // However far the start is pushed, it stops at 49,992, which keeps the last eight candles in
    // view.
    EXPECT_EQ(CandleChart::StartIndex(), 50000 - 8);
    View(0, 1'000'000);
    EXPECT_EQ(CandleChart::VisibleCount(), 55000);
    // The fixture's chart gives up 76 of its 1076 px around the plot, so a width of 19 leaves no
    // room for one and 80 leaves only a few pixels. Painting has to survive both.
    chart.resize(19, 600);
    Paint(chart);
    chart.resize(80, 40);
    Paint(chart);
}

TEST_F(CandleChartInteractionTest, PointerPositionsAreReadInDipsUnderTheInterfaceScale) {
    // The factor is global, so it is put back to 1.0 at the end. Otherwise later tests would have
    // their pixel positions divided by 1.5.
    InterfaceScale::SetFactor(1.5);
    chart.resize(1614, 900);  // 1076 x 600 DIPs
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The painter is scaled and the size passed in DIPs, 1614 / 1.5 = 1076 by 900 / 1.5 = 600, so
    // the columns come out at 10 units as in the unscaled tests.
    painter.scale(1.5, 1.5);
    chart.Render(painter, QSizeF(1076, 600));
    painter.end();
    EXPECT_DOUBLE_EQ(chart.Mapping().SlotWidth, 10);
    // The event carries widget pixels: 772.5 / 1.5 = 515, which is slot 450. The height isn't
    // scaled, but 300 / 1.5 = 200 is still inside the plot.
    Move(chart, {515 * 1.5, 300}, Qt::NoButton);
    EXPECT_EQ(CandleChart::Hover().Index, 450);
    EXPECT_TRUE(Wheel(chart, {510 * 1.5, 300}, 120));
    EXPECT_EQ(CandleChart::StartIndex(), 409);
    Move(chart, {1050 * 1.5, 300}, Qt::NoButton);
    EXPECT_EQ(chart.cursor().shape(), Qt::SizeVerCursor);
    InterfaceScale::SetFactor(1.0);
}

}  // namespace
}  // namespace tavlin::testing
