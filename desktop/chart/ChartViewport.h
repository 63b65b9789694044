#pragma once

#include <span>

#include "desktop/chart/ChartCandle.h"

namespace tavlin {

// The viewport every chart pane shares: which slot columns are shown and which slot is hovered.
struct ChartViewport {
    int StartIndex = 0;    // slot in the leftmost column; negative leaves empty columns left of the data
    int VisibleCount = 0;  // columns across the plot; 0 or less means all slots until the next render
    int CandleCount = 0;   // slot count of the candle set last given to or drawn by a chart
    bool Hovered = false;
    int HoverIndex = 0;
};

// A chart's own vertical and mode state.
struct ChartVerticalState {
    bool FitAllMode = true;
    bool LogScale = false;
    double VerticalScale = 1.0;
    double VerticalOffset = 0.0;
    bool CentreRequest = false;  // one-shot: centre the price range on the last close at the next render
};

// The slots a render shows after normalisation: i0 .. end - 1, and the start bounds of a pan.
struct VisibleSlots {
    int I0 = 0;
    int End = 0;
    int LowestStart = 0;
    int HighestStart = 0;
};

struct PriceRange {
    double Lo = 0;
    double Hi = 0;
};

// The viewport rules of the chart, as plain functions over the shared and the vertical state, so that
// every rule is checked without a window.
namespace ViewportMath {

constexpr double PlotLeft = 10;
constexpr double AxisWidth = 66;
constexpr double MinVerticalScale = 0.2;
constexpr double MaxVerticalScale = 8.0;

// Nearest integer, an exact half going to the even neighbour; saturates far outside the int range.
int RoundHalfEven(double value);
// Empty slots kept right of the last candle: 0.1 x count, half to even (5 -> 0, 25 -> 2, 140 -> 14).
int RightPadding(int count);
// Slots that must stay in view at either edge while panning.
int EdgeCandles(int visible, int n);
// The column count a render or a zoom allows: at least 10, at most max(10, n + padding).
int ClampColumns(int visible, int n);
// The highest start the zoom and the toolbar commands allow.
int CommandMaxStart(int visible, int n);

void OnSetCandles(ChartViewport& view, ChartVerticalState& vertical, int n);
void OnUpdateCandles(ChartViewport& view, const ChartVerticalState& vertical, int n);
// Render-time normalisation; writes the result back to the viewport.
VisibleSlots Normalise(ChartViewport& view, int n);
// The pan bounds for the current column count, as the normalisation computes them.
VisibleSlots PanBounds(const ChartViewport& view, int n);

void FitAll(ChartViewport& view, ChartVerticalState& vertical, int n);
void FitAroundView(ChartViewport& view, ChartVerticalState& vertical, int n);
void PinToLatest(ChartViewport& view, ChartVerticalState& vertical, int n);

// One wheel step anchored at x on a chart of the given width; false when ignored (fewer than 2 slots).
bool WheelZoom(ChartViewport& view, ChartVerticalState& vertical, int n, double x, double width, double deltaY);

// A pan drag's state between moves.
struct PanDrag {
    double LastX = 0;
    double LastY = 0;
};
// One pointer move of a pan drag; true when the start or the vertical shift moved (ViewportChanged).
bool PanStep(ChartViewport& view, ChartVerticalState& vertical, int n, double width, double pricePlotHeight,
             PanDrag& drag, double x, double y);

// The vertical zoom after an axis drag by dy pixels (up zooms in).
double AxisDragScale(double scale, double dy);

// The hovered slot under x with the last render's slot width and start, (false, 0) outside the columns.
struct HoverSlot {
    bool Hovered = false;
    int Index = 0;
};
HoverSlot HoverAt(double x, double slotWidth, int visibleCount, int startIndex, int n);

// The visible price range of a render (padded, zoomed, shifted), consuming the centre request. Values
// that are not finite take no part, so a bad candle cannot blank the whole chart.
PriceRange ComputePriceRange(std::span<const ChartCandle> slotList, const VisibleSlots& visible,
                             ChartVerticalState& vertical);

}  // namespace ViewportMath

}  // namespace tavlin
