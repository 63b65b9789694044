/*
 * Pins the arithmetic behind scrolling, zooming and price scaling of the chart, without any
 * widget. Two pieces of state go through it: the horizontal view (first slot, number of columns,
 * candle count) and the vertical state (scale, offset, fit-all, log and centre flags). The
 * functions change both in place, so tests build a fresh view for nearly every call and then read
 * back its fields. Start indices may be negative and views may run past the last candle, since
 * empty columns are allowed on both sides.
 */
#include "desktop/chart/ChartViewport.h"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

using namespace ViewportMath;

TEST(ViewportMathTest, RightPaddingRoundsHalfToEven) {
    struct Case {
        int count;
        int padding;
    };
    // Padding is a tenth of the count. The counts ending in 5 land on a half and go to the even
    // neighbour: 2.5 gives 2, but 3.5 gives 4.
    const Case cases[] = {{0, 0}, {5, 0}, {15, 2}, {25, 2}, {35, 4}, {45, 4}, {140, 14}, {149, 15}, {1000, 100}};
    for (const Case& c : cases) EXPECT_EQ(RightPadding(c.count), c.padding) << c.count;
}

TEST(ViewportMathTest, RoundHalfEvenSaturatesAndIgnoresNan) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
    // Converting a double outside the integer range is undefined in C++, so huge values must be
    // limited before the cast.
    EXPECT_GT(RoundHalfEven(1e300), 1'000'000);
    EXPECT_LT(RoundHalfEven(-1e300), -1'000'000);
}

TEST(ViewportMathTest, SetCandlesShowsAllOrPinsTheKeptZoom) {
    struct Case {
        bool fitAll;
        int visibleBefore;
        int n;
        int start;
        int visible;
        bool fitAllAfter;
    };
    // In the last row the zoom of 100 columns is kept and gets 10 padding columns of its own: 500
    // + 10 - 100 = 410. The padding depends on the visible columns there, but on the candle count
    // when everything is shown.
    const Case cases[] = {
        {true, 0, 25, 0, 27, true},       // fit-all: 2 padding slots
        {false, 0, 25, 0, 27, true},      // no zoom yet
        {false, 300, 200, 0, 220, true},  // zoom wider than the set
        {false, 100, 500, 410, 100, false},
    };
    for (const Case& c : cases) {
        ChartViewport view{7, c.visibleBefore, 0};
        ChartVerticalState vertical;
        vertical.FitAllMode = c.fitAll;
        OnSetCandles(view, vertical, c.n);
        EXPECT_EQ(view.StartIndex, c.start) << c.n;
        EXPECT_EQ(view.VisibleCount, c.visible) << c.n;
        EXPECT_EQ(view.CandleCount, c.n);
        EXPECT_EQ(vertical.FitAllMode, c.fitAllAfter);
    }
}

TEST(ViewportMathTest, LiveUpdateFollowsOnlyAViewOfTheNewestSlots) {
    ChartVerticalState vertical;
    vertical.FitAllMode = false;
    // This view ends at slot 499, the newest before the update. Slot 500 would fall outside, so
    // the view is pinned again: 501 + 10 - 100 = 411.
    ChartViewport following{400, 100, 500};
    OnUpdateCandles(following, vertical, 501);
    EXPECT_EQ(following.StartIndex, 411);

    // The view ends at slot 199, far from the newest, so someone reading history is not moved by
    // new data.
    ChartViewport history{100, 100, 500};
    OnUpdateCandles(history, vertical, 501);
    EXPECT_EQ(history.StartIndex, 100);

    ChartViewport inside{410, 100, 500};  // the new slot already falls inside the padding columns
    OnUpdateCandles(inside, vertical, 501);
    EXPECT_EQ(inside.StartIndex, 410);

    vertical.FitAllMode = true;
    // In fit-all mode the view grows with the data: 600 candles plus 60 padding columns.
    ChartViewport fit{0, 90, 500};
    OnUpdateCandles(fit, vertical, 600);
    EXPECT_EQ(fit.VisibleCount, 660);
    EXPECT_EQ(fit.StartIndex, 0);
}

TEST(ViewportMathTest, NormalisationClampsColumnsAndStart) {
    struct Case {
        int start;
        int visible;
        int n;
        int startAfter;
        int visibleAfter;
        int i0;
        int end;
    };
    // At least 10 columns are drawn, and at most the candle count plus its padding, as in 200 + 20
    // = 220. I0 and End bound the slots that really exist, End excluded: a start of -90 with 100
    // columns shows only slots 0 .. 9.
    const Case cases[] = {
        {0, 5, 100, 0, 10, 0, 10},          // fewer than 10 columns drawn as 10
        {0, 50, 3, 0, 10, 0, 3},            // 3 candles: at most max(10, 3) columns
        {0, 0, 140, 0, 140, 0, 140},        // 0 means all
        {-500, 100, 200, -90, 100, 0, 10},  // pan limits: keep 10
        {500, 100, 200, 190, 100, 190, 200},
        {0, 1'000'000, 200, 0, 220, 0, 200},
    };
    for (const Case& c : cases) {
        ChartViewport view{c.start, c.visible, 0};
        const VisibleSlots slotList = Normalise(view, c.n);
        EXPECT_EQ(view.StartIndex, c.startAfter) << c.start << " " << c.visible << " " << c.n;
        EXPECT_EQ(view.VisibleCount, c.visibleAfter);
        EXPECT_EQ(view.CandleCount, c.n);
        EXPECT_EQ(slotList.I0, c.i0);
        EXPECT_EQ(slotList.End, c.end);
    }
    ChartViewport view{0, 100, 200};
    const VisibleSlots bounds = PanBounds(view, 200);
    // At either limit 10 candles stay in view: 10 - 100 = -90 on the left, 200 - 10 = 190 on the
    // right.
    EXPECT_EQ(bounds.LowestStart, -90);
    EXPECT_EQ(bounds.HighestStart, 190);
}

TEST(ViewportMathTest, ToolbarCommands) {
    ChartVerticalState vertical;
    vertical.VerticalScale = 3;
    vertical.VerticalOffset = 0.2;
    ChartViewport around{600, 300, 1000};
    FitAroundView(around, vertical, 1000);
    // The middle of the old view is kept: 600 + 150 = 750, and half of the new 140 columns before
    // it is 680. Any vertical zoom or shift is reset as well.
    EXPECT_EQ(around.VisibleCount, 140);
    EXPECT_EQ(around.StartIndex, 680);
    EXPECT_FALSE(vertical.FitAllMode);
    EXPECT_EQ(vertical.VerticalScale, 1);
    EXPECT_EQ(vertical.VerticalOffset, 0);

    ChartViewport tiny{0, 10, 1};
    FitAroundView(tiny, vertical, 1);  // fewer than 2 slots: nothing
    EXPECT_EQ(tiny.VisibleCount, 10);

    ChartViewport pin{0, 100, 500};
    // Keeps the zoom and moves only the start. The centre flag is a request that the next price
    // range calculation carries out and clears.
    PinToLatest(pin, vertical, 500);
    EXPECT_EQ(pin.StartIndex, 410);
    EXPECT_EQ(pin.VisibleCount, 100);
    EXPECT_TRUE(vertical.CentreRequest);

    vertical.VerticalScale = 2;
    ChartViewport all{50, 20, 0};
    FitAll(all, vertical, 140);
    EXPECT_EQ(all.VisibleCount, 154);
    EXPECT_EQ(all.StartIndex, 0);
    EXPECT_TRUE(vertical.FitAllMode);
    EXPECT_EQ(vertical.VerticalScale, 1);
}

TEST(ViewportMathTest, WheelZoomKeepsTheSlotUnderThePointer) {
    ChartVerticalState vertical;
    // 1076 wide: plot 1000, 10 px per slot; x = 510 is over slot 450 of 400 .. 499.
    ChartViewport view{400, 100, 1000};
    ASSERT_TRUE(WheelZoom(view, vertical, 1000, 510, 1076, 120));
    // The pointer is halfway across the plot, so slot 450 must stay in the middle: 450 - 82 / 2 =
    // 409. Zooming out gives 450 - 122 / 2 = 389.
    EXPECT_EQ(view.VisibleCount, 82);
    EXPECT_EQ(view.StartIndex, 409);
    EXPECT_FALSE(vertical.FitAllMode);

    ChartViewport out{400, 100, 1000};
    ASSERT_TRUE(WheelZoom(out, vertical, 1000, 510, 1076, -120));
    EXPECT_EQ(out.VisibleCount, 122);
    EXPECT_EQ(out.StartIndex, 389);

    ChartViewport flat{400, 100, 1000};  // no vertical movement zooms out too
    ASSERT_TRUE(WheelZoom(flat, vertical, 1000, 510, 1076, 0));
    EXPECT_EQ(flat.VisibleCount, 122);

    ChartViewport six{0, 10, 6};
    // The view is already at the 10 column maximum for 6 candles, so zooming out leaves it as it
    // was, yet the call still reports that it handled the wheel. With a single candle it does not.
    ASSERT_TRUE(WheelZoom(six, vertical, 6, 300, 1076, -120));
    EXPECT_EQ(six.VisibleCount, 10);
    EXPECT_EQ(six.StartIndex, 0);

    ChartViewport one{0, 10, 1};
    EXPECT_FALSE(WheelZoom(one, vertical, 1, 300, 1076, 120));
}

TEST(ViewportMathTest, PanMovesByWholeSlotsAndCarriesTheRest) {
    ChartVerticalState vertical;
    // Plot 1000 wide over 100 columns: 10 px per slot.
    ChartViewport view{400, 100, 1000};
    PanDrag drag{500, 300};
    // Each step is only a quarter of a slot. The drag has to remember the distance not yet used,
    // or a slow drag would never move the chart.
    for (double x = 502.5; x <= 525; x += 2.5) PanStep(view, vertical, 1000, 1076, 400, drag, x, 300);
    EXPECT_EQ(view.StartIndex, 398);  // 25 px to the right: back by 2, the half slot still counts
    PanStep(view, vertical, 1000, 1076, 400, drag, 530, 300);
    EXPECT_EQ(view.StartIndex, 397);

    ChartViewport single{400, 100, 1000};
    PanDrag once{500, 300};
    EXPECT_TRUE(PanStep(single, vertical, 1000, 1076, 400, once, 525, 300));
    EXPECT_EQ(single.StartIndex, 398);
    // Once a step moves the view, the pointer position becomes the new reference, so the 5 px
    // beyond two slots are lost. This is why one big jump and many small steps can end
    // differently.
    EXPECT_EQ(once.LastX, 525);  // the half slot is dropped

    ChartViewport vertical_pan{400, 100, 1000};
    PanDrag down{500, 300};
    ChartVerticalState shifted;
    EXPECT_TRUE(PanStep(vertical_pan, shifted, 1000, 1076, 400, down, 500, 340));
    // Vertical movement counts as a share of the plot height: 40 / 400 = 0.1. The half pixel that
    // follows is too small to report a change.
    EXPECT_DOUBLE_EQ(shifted.VerticalOffset, 0.1);
    EXPECT_FALSE(PanStep(vertical_pan, shifted, 1000, 1076, 400, down, 500, 340.5));

    ChartViewport edge{185, 100, 200};
    PanDrag far{1000, 0};
    // 101000 px to the left would be 10100 slots; the start stops at the right pan limit, 200 -
    // 10.
    PanStep(edge, vertical, 200, 1076, 400, far, -100000, 0);
    EXPECT_EQ(edge.StartIndex, 190);
}

TEST(ViewportMathTest, AxisDragStretchesWithinLimits) {
    // The scale is multiplied by exp(-dy / 100), so dragging up stretches and equal drags up and
    // down cancel out. The result is held within 0.2 .. 8.
    EXPECT_NEAR(AxisDragScale(1, -50), std::exp(0.5), 1e-12);
    EXPECT_NEAR(AxisDragScale(1, 50), std::exp(-0.5), 1e-12);
    EXPECT_EQ(AxisDragScale(7, -1000), 8.0);
    EXPECT_EQ(AxisDragScale(0.3, 1000), 0.2);
}

TEST(ViewportMathTest, HoverFollowsTheColumns) {
    struct Case {
        double x;
        bool hovered;
        int index;
    };
    // 10 px slots, 100 columns from slot 40 of 120.
    const Case cases[] = {{9.9, false, 0},   {10, true, 40},     {19.99, true, 40}, {20, true, 41},
                          {1010, true, 119}, {1010.1, false, 0}, {995, true, 119}};
    for (const Case& c : cases) {
        const HoverSlot hover = HoverAt(c.x, 10, 100, 40, 120);
        EXPECT_EQ(hover.Hovered, c.hovered) << c.x;
        EXPECT_EQ(hover.Index, c.index) << c.x;
    }
    // A zero slot width gives no hover instead of a division by zero.
    EXPECT_FALSE(HoverAt(50, 0, 100, 0, 10).Hovered);
}

// Each group is open, high, low, close; the candles are one day apart.
std::vector<ChartCandle> Flat(std::initializer_list<std::array<double, 4>> prices) {
    std::vector<ChartCandle> slotList;
    int day = 0;
    for (const auto& p : prices) {
        slotList.push_back(
            ChartCandle{p[0], p[1], p[2], p[3], 1, DateTime::Utc(2024, 1, 1).AddTicks(day++ * TimeSpan::TicksPerDay)});
    }
    return slotList;
}

TEST(ViewportMathTest, PriceRangeIsPaddedZoomedAndShifted) {
    const auto slotList = Flat({{100, 110, 90, 105}, {105, 120, 100, 110}});
    const VisibleSlots all{0, 2, 0, 0};
    ChartVerticalState plain;
    // Lows and highs span 90 .. 120, and 5% of 30 is added at each end. The cases below start from
    // this padded span of 33: scale 2 halves it around 105, and offset 0.5 moves it up by 16.5.
    PriceRange r = ComputePriceRange(slotList, all, plain);
    EXPECT_DOUBLE_EQ(r.Lo, 88.5);
    EXPECT_DOUBLE_EQ(r.Hi, 121.5);

    ChartVerticalState zoomed;
    zoomed.VerticalScale = 2;
    r = ComputePriceRange(slotList, all, zoomed);
    EXPECT_DOUBLE_EQ(r.Lo, 96.75);
    EXPECT_DOUBLE_EQ(r.Hi, 113.25);

    ChartVerticalState shifted;
    shifted.VerticalOffset = 0.5;
    r = ComputePriceRange(slotList, all, shifted);
    EXPECT_DOUBLE_EQ(r.Lo, 105);
    EXPECT_DOUBLE_EQ(r.Hi, 138);

    ChartVerticalState centred;
    centred.CentreRequest = true;
    r = ComputePriceRange(slotList, all, centred);
    EXPECT_FALSE(centred.CentreRequest);
    // The range is centred on the last close, 110.
    EXPECT_DOUBLE_EQ((r.Lo + r.Hi) / 2, 110);

    ChartVerticalState log;
    log.LogScale = true;
    r = ComputePriceRange(slotList, all, log);
    // In log mode the 5% padding is taken from the span of the logarithms, not from the prices.
    EXPECT_NEAR(std::log10(r.Lo), std::log10(90) - (std::log10(120) - std::log10(90)) * 0.05, 1e-12);
}

TEST(ViewportMathTest, PriceRangeSurvivesBadPrices) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<ChartCandle> slotList;
        bool log;
    };
    // The exact range does not matter here; it must be finite and in order so that painting can go
    // on. The centre request is set so that the offset, which is derived from the range, is
    // checked too.
    const Case cases[] = {
        {"infinite high", Flat({{100, inf, 90, 105}, {100, 110, 95, 100}}), false},
        {"nan low", Flat({{100, 110, nan, 105}, {100, 110, 95, 100}}), false},
        {"all bad", Flat({{nan, inf, -inf, 1}, {nan, nan, nan, 2}}), false},
        {"zero and negative in log", Flat({{0, 0, -5, 0}, {-1, 2, -3, 1}}), true},
        {"flat", Flat({{5, 5, 5, 5}, {5, 5, 5, 5}}), false},
    };
    for (const Case& c : cases) {
        ChartVerticalState vertical;
        vertical.LogScale = c.log;
        vertical.CentreRequest = true;
        const PriceRange r = ComputePriceRange(c.slotList, VisibleSlots{0, 2, 0, 0}, vertical);
        EXPECT_TRUE(std::isfinite(r.Lo) && std::isfinite(r.Hi)) << c.name;
        EXPECT_LE(r.Lo, r.Hi) << c.name;
        EXPECT_TRUE(std::isfinite(vertical.VerticalOffset)) << c.name;
    }
}

TEST(ViewportMathTest, PriceRangeOfOnlyEmptySlotsUsesTheLastSlot) {
    auto slotList = Flat({{100, 110, 90, 105}, {105, 120, 100, 110}});
    slotList.insert(slotList.begin(), ChartCandle::Empty(DateTime::Utc(2023, 12, 31)));
    ChartVerticalState vertical;
    // Only the empty slot is in view, so the range comes from the last candle: 100 .. 120 with 5%
    // of 20 added at each end.
    const PriceRange r = ComputePriceRange(slotList, VisibleSlots{0, 1, 0, 0}, vertical);
    EXPECT_DOUBLE_EQ(r.Lo, 100 - 1);
    EXPECT_DOUBLE_EQ(r.Hi, 120 + 1);
}

}  // namespace
}  // namespace tavlin::testing
