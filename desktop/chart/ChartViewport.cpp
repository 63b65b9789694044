/*
 * Turns candle updates, wheel steps, drags and toolbar commands into a first slot, a column count
 * and a price range. Input functions change the viewport and vertical state directly; Normalise
 * then forces the viewport into legal bounds, and its slot range goes to ComputePriceRange, which
 * applies the stored zoom and shift. Both calls must see the same candle set, since the slot range
 * is used as raw indices. Leaving fit-all mode is a side effect of zooming, panning and pinning,
 * and that flag decides whether later candles refit the view.
 */
#include "desktop/chart/ChartViewport.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace tavlin::ViewportMath {

namespace {

long long ClampLL(long long value, long long lo, long long hi) { return std::max(lo, std::min(value, hi)); }

// Saturates at a quarter of the int range, so callers can still add or subtract a few such results
// without overflowing int.
int ToInt(long long value) {
    return static_cast<int>(ClampLL(value, std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4));
}

// The 1e-9 floor keeps the logarithm finite for zero and negative prices.
double LogPrice(double value) { return std::log10(std::max(1e-9, value)); }

}  // namespace

// NaN becomes 0, and the clamp comes before the cast because converting an out-of-range double to
// int is undefined. 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    constexpr double limit = std::numeric_limits<int>::max() / 4;
    value = std::clamp(value, -limit, limit);
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless changed.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    if (saved != FE_TONEAREST) std::fesetround(saved);
    return static_cast<int>(rounded);
}

int RightPadding(int count) { return RoundHalfEven(0.1 * static_cast<double>(count)); }

// A tenth of the columns but at least 8, capped by the slots that exist: 50 columns over 200 slots
// keep 8, over 3 slots keep 3.
int EdgeCandles(int visible, int n) { return std::min(std::max(RoundHalfEven(0.1 * visible), 8), std::max(n, 1)); }

int ClampColumns(int visible, int n) {
    if (visible < 10) return 10;
    return ToInt(std::min<long long>(visible, std::max<long long>(10, static_cast<long long>(n) + RightPadding(n))));
}

int CommandMaxStart(int visible, int n) {
    return ToInt(std::max<long long>(0, static_cast<long long>(n) - visible + RightPadding(visible)));
}

// A view as wide as the data plus padding switches to fit-all; a narrower one keeps its width and
// jumps to the newest candle. With 200 slots and 50 columns the start is 200 - 50 + 5 = 155,
// leaving five empty columns at the right.
void OnSetCandles(ChartViewport& view, ChartVerticalState& vertical, int n) {
    view.CandleCount = n;
    const int m = n + RightPadding(n);
    if (vertical.FitAllMode || view.VisibleCount <= 0 || view.VisibleCount >= m) {
        vertical.FitAllMode = true;
        view.VisibleCount = m;
        view.StartIndex = 0;
    } else {
        view.StartIndex = n - view.VisibleCount + RightPadding(view.VisibleCount);
    }
}

void OnUpdateCandles(ChartViewport& view, const ChartVerticalState& vertical, int n) {
    const int old = view.CandleCount;
    view.CandleCount = n;
    if (n == old) return;
    // New candles first fill the empty columns on the right without moving the view, in fit-all
    // mode too. From start 155 with 50 columns the last column is 204, so the view stays put up to
    // 204 slots.
    if (n > old && static_cast<long long>(view.StartIndex) + view.VisibleCount - 1 >= n) return;
    if (vertical.FitAllMode) {
        view.VisibleCount = n + RightPadding(n);
        view.StartIndex = 0;
        return;
    }
    // Tested against the old count: a view that reached the end of the old data keeps following
    // it, while one scrolled back stays where it is.
    const bool followed = static_cast<long long>(view.StartIndex) + view.VisibleCount >= old;
    view.VisibleCount = std::clamp(view.VisibleCount, 1, std::max(1, n + RightPadding(n)));
    if (followed) view.StartIndex = std::max(0, n - view.VisibleCount + RightPadding(view.VisibleCount));
}

VisibleSlots PanBounds(const ChartViewport& view, int n) {
    const int v = view.VisibleCount;
    const int keep = EdgeCandles(v, n);
    VisibleSlots bounds;
    bounds.LowestStart = keep - v;
    // The highest start is never below the lowest, as std::clamp in Normalise requires. For 50
    // columns over 200 slots the range is -42 to 192, which leaves 8 slots visible at either
    // extreme.
    bounds.HighestStart = std::max(bounds.LowestStart, n - keep);
    return bounds;
}

VisibleSlots Normalise(ChartViewport& view, int n) {
    // A count of 0 or less means all slots, here without the right padding; ClampColumns still
    // raises it to 10 for short or empty data.
    int v = view.VisibleCount > 0 ? view.VisibleCount : n;
    v = ClampColumns(v, n);
    view.VisibleCount = v;
    view.CandleCount = n;
    VisibleSlots visible = PanBounds(view, n);
    view.StartIndex = std::clamp(view.StartIndex, visible.LowestStart, visible.HighestStart);
    // A negative start shows empty columns, so the first index is cut to 0 and the end to n. With
    // no slots both are 0 and loops over the range do nothing.
    visible.I0 = std::max(view.StartIndex, 0);
    visible.End = ToInt(std::min<long long>(static_cast<long long>(view.StartIndex) + v, n));
    return visible;
}

void FitAll(ChartViewport& view, ChartVerticalState& vertical, int n) {
    vertical.FitAllMode = true;
    vertical.VerticalScale = 1;
    vertical.VerticalOffset = 0;
    view.VisibleCount = n + RightPadding(n);
    view.StartIndex = 0;
    view.CandleCount = n;
}

void FitAroundView(ChartViewport& view, ChartVerticalState& vertical, int n) {
    if (n < 2) return;
    // Keeps the middle slot in place while the width becomes at most 140 columns: start 300 with
    // 400 columns has centre 500, so the new start is 430.
    const long long centre = view.VisibleCount / 2 + static_cast<long long>(view.StartIndex);
    const int v = std::min(n, 140);
    view.VisibleCount = v;
    view.StartIndex = ToInt(ClampLL(centre - v / 2, 0, CommandMaxStart(v, n)));
    vertical.VerticalScale = 1;
    vertical.VerticalOffset = 0;
    vertical.FitAllMode = false;
}

void PinToLatest(ChartViewport& view, ChartVerticalState& vertical, int n) {
    vertical.FitAllMode = false;
    // Only requests the vertical centring; the offset is worked out by the next ComputePriceRange,
    // when the range is known.
    vertical.CentreRequest = true;
    view.StartIndex = std::max(0, n - std::max(view.VisibleCount, 1) + RightPadding(view.VisibleCount));
}

bool WheelZoom(ChartViewport& view, ChartVerticalState& vertical, int n, double x, double width, double deltaY) {
    if (n < 2) return false;
    vertical.FitAllMode = false;
    const int old = view.VisibleCount;
    const double s = (width - 76) / std::max(old, 1);
    const double offset = std::trunc((x - PlotLeft) / std::max(1e-6, s));
    // The slot under the pointer, limited to real data so that zooming over empty columns holds on
    // to the nearest candle.
    const long long anchor = ClampLL(
        static_cast<long long>(view.StartIndex) + static_cast<long long>(std::clamp(offset, -1e12, 1e12)), 0, n - 1);
    int v = RoundHalfEven(old * (deltaY > 0 ? 0.82 : 1.22));
    v = ClampColumns(v, n);
    // The anchor's share of the old width is kept in the new one. Anchor 150 with start 100 and
    // 100 columns has share 0.5; zooming in gives 82 columns and start 150 - 41 = 109.
    const double f = static_cast<double>(anchor - view.StartIndex) / std::max(old, 1);
    view.VisibleCount = v;
    view.StartIndex = ToInt(ClampLL(RoundHalfEven(static_cast<double>(anchor) - f * v), 0, CommandMaxStart(v, n)));
    return true;
}

bool PanStep(ChartViewport& view, ChartVerticalState& vertical, int n, double width, double pricePlotHeight,
             PanDrag& drag, double x, double y) {
    if (n <= 1) return false;
    bool changed = false;
    const double s = (width - 76) / std::max(view.VisibleCount, 1);
    // Truncation ignores moves shorter than a column, and LastX stays put until one is crossed, so
    // slow drags add up.
    const double steps = std::trunc((drag.LastX - x) / std::max(1e-6, s));
    const long long d = static_cast<long long>(std::clamp(steps, -1e12, 1e12));
    if (d != 0) {
        vertical.FitAllMode = false;
        const VisibleSlots bounds = PanBounds(view, n);
        view.StartIndex = ToInt(ClampLL(view.StartIndex + d, bounds.LowestStart, bounds.HighestStart));
        drag.LastX = x;
        changed = true;
    }
    const double dy = y - drag.LastY;
    if (std::abs(dy) >= 1) {
        vertical.FitAllMode = false;
        // Stored as a fraction of the plot height, so it scales with the price range: 50 px down
        // on a 500 px plot adds 0.1, raising both bounds by a tenth of the range.
        vertical.VerticalOffset += dy / std::max(1.0, pricePlotHeight);
        drag.LastY = y;
        changed = true;
    }
    return changed;
}

// Exponential, so equal drags multiply the zoom equally and opposite ones cancel out within the
// limits.
double AxisDragScale(double scale, double dy) {
    return std::clamp(scale * std::exp(-0.01 * dy), MinVerticalScale, MaxVerticalScale);
}

HoverSlot HoverAt(double x, double slotWidth, int visibleCount, int startIndex, int n) {
    // The negated comparison also rejects a NaN slot width.
    if (!(slotWidth > 0) || visibleCount <= 0 || x < PlotLeft || x > PlotLeft + slotWidth * visibleCount) return {};
    const long long index =
        static_cast<long long>(startIndex) + static_cast<long long>(std::trunc((x - PlotLeft) / slotWidth));
    // Empty columns beside the data report the nearest existing slot.
    return {true, ToInt(ClampLL(index, 0, std::max(n - 1, 0)))};
}

PriceRange ComputePriceRange(std::span<const ChartCandle> slotList, const VisibleSlots& visible,
                             ChartVerticalState& vertical) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slotList[static_cast<std::size_t>(i)];
        if (c.IsEmpty()) continue;
        any = true;
        if (std::isfinite(c.L)) lo = std::min(lo, c.L);
        if (std::isfinite(c.H)) hi = std::max(hi, c.H);
    }
    // With no candle in view, the last slot's prices keep the axis meaningful.
    if (!any && !slotList.empty()) {
        lo = slotList.back().L;
        hi = slotList.back().H;
    }
    if (!std::isfinite(lo) && !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    } else if (!std::isfinite(lo)) {
        lo = hi;
    } else if (!std::isfinite(hi)) {
        hi = lo;
    }
    // From here to the final power, all steps work in log10 units, so padding, zoom and shift look
    // even on a log axis.
    if (vertical.LogScale) {
        lo = LogPrice(lo);
        hi = LogPrice(hi);
    }
    // Lows and highs of 100 to 200 become 95 to 205; a vertical scale of 2 then halves that around
    // 150, to 122.5 to 177.5.
    const double d = (hi - lo) * 0.05;
    lo -= d;
    hi += d;
    if (std::abs(vertical.VerticalScale - 1) > 1e-9) {
        const double mid = (lo + hi) / 2;
        const double half = (hi - lo) / 2 / vertical.VerticalScale;
        lo = mid - half;
        hi = mid + half;
    }
    // Must follow the zoom, because the offset is a fraction of the zoomed range. A flat range
    // gives 0 instead of a division by zero.
    if (vertical.CentreRequest) {
        vertical.CentreRequest = false;
        double c = slotList.empty() ? 0 : slotList.back().C;
        if (vertical.LogScale) c = LogPrice(c);
        vertical.VerticalOffset = hi - lo > 0 && std::isfinite(c) ? (c - (lo + hi) / 2) / (hi - lo) : 0;
    }
    if (std::abs(vertical.VerticalOffset) > 1e-9 && std::isfinite(vertical.VerticalOffset)) {
        const double shift = vertical.VerticalOffset * (hi - lo);
        lo += shift;
        hi += shift;
    }
    if (vertical.LogScale) {
        lo = std::pow(10.0, lo);
        hi = std::pow(10.0, hi);
    }
    return {lo, hi};
}

}  // namespace tavlin::ViewportMath
