/*
 * Converts pixels to times and prices and back, from the plain values the last render left in the
 * mapping. Horizontally both directions go through a fractional slot index, whose whole values are
 * slot centres. Times are interpolated between neighbouring slots, so the slots must be in time
 * order. Vertically the price is spread over the plot height, linearly or by log10. The snapping
 * methods chain these conversions with a nearest-candle search.
 */
#include "desktop/chart/ChartMapping.h"

#include <algorithm>
#include <cmath>

#include "desktop/chart/ChartSlotList.h"

namespace tavlin {

namespace {

// The floor keeps a zero or negative price at -9 instead of an infinity or NaN.
double LogPrice(double value) { return std::log10(std::max(1e-9, value)); }

// A time offset from a slot time, held inside the calendar so that extreme zoom or pan cannot throw.
DateTime Offset(DateTime base, double ticks) {
    // An infinite slot offset times a zero spacing gives NaN, which clamp would let through to
    // llround.
    if (std::isnan(ticks)) return base;
    const double target =
        std::clamp(static_cast<double>(base.Ticks()) + ticks, 0.0, static_cast<double>(DateTime::MaxTicks));
    // Tick counts this large exceed what a double holds exactly, so MaxTicks may have been rounded
    // up above; the integer min brings it back.
    return DateTime(std::min(static_cast<std::int64_t>(std::llround(target)), DateTime::MaxTicks), DateTimeKind::Utc);
}

double TicksBetween(DateTime a, DateTime b) { return static_cast<double>(b.Ticks() - a.Ticks()); }

}  // namespace

double ChartMapping::IndexToX(double index) const {
    return PlotLeft + (index - StartIndex) * SlotWidth + SlotWidth / 2;
}

DateTime ChartMapping::XToTime(double x) const {
    const auto n = static_cast<double>(Slots.size());
    if (Slots.empty()) return DateTime::MinValue();
    // The inverse of IndexToX: with PlotLeft 10, StartIndex 5 and SlotWidth 8, x = 30 gives 20 / 8
    // + 5 - 0.5 = 7, the centre of slot 7.
    const double f = (x - PlotLeft) / std::max(1e-6, SlotWidth) + StartIndex - 0.5;
    if (std::isnan(f)) return Slots.front().T;
    // Outside the data the end spacing is carried on: f = -2 with slots 60 s apart is 120 s before
    // the first slot.
    if (f <= 0) return Offset(Slots.front().T, f * FirstSpacingSeconds(Slots) * 1e7);
    if (f >= n - 1) return Offset(Slots.back().T, (f - (n - 1)) * LastSpacingSeconds(Slots) * 1e7);
    // Here 0 < f < n - 1, so slot i + 1 exists.
    const auto i = static_cast<std::size_t>(std::floor(f));
    return Offset(Slots[i].T, TicksBetween(Slots[i].T, Slots[i + 1].T) * (f - static_cast<double>(i)));
}

double ChartMapping::TimeToIndex(DateTime t) const {
    const std::size_t n = Slots.size();
    if (n == 0) return 0;
    const DateTime first = Slots.front().T;
    const DateTime last = Slots.back().T;
    if (t <= first) {
        const double spacing = FirstSpacingSeconds(Slots);
        // One slot, or two at the same time, has no spacing to divide by, so the end index itself
        // is returned.
        return spacing > 0 ? TicksBetween(first, t) / 1e7 / spacing : 0;
    }
    if (t >= last) {
        const double spacing = LastSpacingSeconds(Slots);
        return spacing > 0 ? static_cast<double>(n - 1) + TicksBetween(last, t) / 1e7 / spacing
                           : static_cast<double>(n - 1);
    }
    // The search keeps T[lo] <= t < T[hi], true at the start because both ends were handled above.
    // For slots at 0, 60 and 180 s, t = 120 s ends with lo = 1 and gives 1 + 60 / 120 = 1.5.
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (t < Slots[mid].T) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    const double span = TicksBetween(Slots[lo].T, Slots[hi].T);
    return span > 0 ? static_cast<double>(lo) + TicksBetween(Slots[lo].T, t) / span : static_cast<double>(lo);
}

double ChartMapping::TimeToX(DateTime t) const {
    return (TimeToIndex(t) - StartIndex) * SlotWidth + PlotLeft + SlotWidth / 2;
}

bool ChartMapping::IsTimeInData(DateTime t) const {
    if (Slots.empty()) return false;
    const double f = TimeToIndex(t);
    // Half a slot beyond each end centre still counts, which covers the full width of the first
    // and last slots.
    return f >= -0.5 && f <= static_cast<double>(Slots.size()) - 0.5;
}

double ChartMapping::PriceToY(double price) const {
    // The floors here and below prevent division by zero on a flat range. Nothing is clamped, so
    // prices outside Lo to Hi land outside the plot.
    const double h = std::max(1.0, PlotHeight);
    if (Log) {
        const double gLo = LogPrice(Lo);
        return PlotBottom - (LogPrice(price) - gLo) / std::max(1e-9, LogPrice(Hi) - gLo) * h;
    }
    return PlotBottom - (price - Lo) / std::max(1e-9, Hi - Lo) * h;
}

double ChartMapping::YToPrice(double y) const {
    const double h = std::max(1.0, PlotHeight);
    if (Log) {
        const double gLo = LogPrice(Lo);
        return std::pow(10.0, gLo + (LogPrice(Hi) - gLo) * (PlotBottom - y) / h);
    }
    return Lo + (Hi - Lo) * (PlotBottom - y) / h;
}

double ChartMapping::NearestPrice(const ChartCandle& candle, double price) {
    double best = candle.C;
    for (const double q : {candle.O, candle.H, candle.L}) {
        // Against a gap's NaN prices this is never true and NaN is returned; both callers pass
        // only slots from NearestCandleIndex, which skips gaps.
        if (std::abs(q - price) < std::abs(best - price)) best = q;
    }
    return best;
}

ChartDataPoint ChartMapping::DataPointAt(double x, double y, bool magnet) const {
    ChartDataPoint point{XToTime(x), YToPrice(y)};
    // Outside the data the pointer stays free even with the magnet, so drawings can be anchored
    // before or after the candles.
    if (magnet && IsTimeInData(point.Time)) {
        const int i = NearestCandleIndex(Slots, point.Time);
        if (i >= 0) {
            const ChartCandle& candle = Slots[static_cast<std::size_t>(i)];
            point.Time = candle.T;
            point.Price = NearestPrice(candle, point.Price);
        }
    }
    return point;
}

QPointF ChartMapping::SnapToCandle(double x, double y) const {
    const DateTime t = XToTime(x);
    if (!IsTimeInData(t)) return {x, y};
    const int i = NearestCandleIndex(Slots, t);
    if (i < 0) return {x, y};
    return {IndexToX(i), PriceToY(NearestPrice(Slots[static_cast<std::size_t>(i)], YToPrice(y)))};
}

}  // namespace tavlin
