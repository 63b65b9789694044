#include "desktop/panes/TavlinTidePane.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include "desktop/chart/ChartPalette.h"
#include "desktop/panes/PaneText.h"

namespace tavlin {
namespace {

struct Colours {
    QColor Fast{QStringLiteral("#26c6da")};
    QColor Slow{QStringLiteral("#2979ff")};
    QColor FlowUp{QStringLiteral("#00E676")};
    QColor FlowDown{QStringLiteral("#FF1744")};
    QColor FlowLineUp{QStringLiteral("#00FF7B")};
    QColor FlowLineDown{QStringLiteral("#FF2255")};
    QColor Band{QStringLiteral("#ffd54f")};
    QColor Buy{QStringLiteral("#00E676")};
    QColor Sell{QStringLiteral("#FF1744")};
    QColor Gold{QStringLiteral("#FFD700")};
    QColor RsiNeutral{QStringLiteral("#b39ddb")};
};

const Colours& Palette() {
    static const Colours colours;
    return colours;
}

QColor WithAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

constexpr int RsiWindow = 14;

// The widest marker's reach from its slot, with its pen and antialiasing.
constexpr double OuterMarkerReach = 7.5 + 0.7 + 1.5;

// std::lround without the library call, for the pixel positions of the dense areas; positions far outside
// any picture are held at a billion pixels either way.
inline int Round(double v) {
    if (!(std::abs(v) < 1e9)) return v > 0 ? 1'000'000'000 : -1'000'000'000;
    return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(-v + 0.5);
}

}  // namespace

const std::vector<TavlinTidePane::LegendItem>& TavlinTidePane::Legend() {
    static const std::vector<LegendItem> legend = [] {
        const Colours& c = Palette();
        const auto text = [](const char* s) { return QString::fromUtf8(s); };
        return std::vector<LegendItem>{
            {LegendGlyph::Line, c.Fast, std::nullopt, text("Fast wave — quicker WaveTrend momentum line")},
            {LegendGlyph::Line, c.Slow, std::nullopt, text("Slow wave — smoothed signal line the dots ride on")},
            {LegendGlyph::Area, c.FlowUp, c.FlowDown,
             text("Money-flow area — green above zero (buying pressure), red below (selling)")},
            {LegendGlyph::Band, c.Band, std::nullopt,
             text("VWAP band — fast minus slow wave; swells as the waves diverge")},
            {LegendGlyph::Area, c.Sell, c.Buy,
             text("RSI regime glow — red from the top when overbought (RSI > 70), green from the bottom when "
                  "oversold (< 30); holds until it recovers past the 50 midline")},
            {LegendGlyph::Dot, c.Buy, std::nullopt, text("Buy — waves cross up in the oversold zone (≤ −53)")},
            {LegendGlyph::Dot, c.Sell, std::nullopt, text("Sell — waves cross down in the overbought zone (≥ +53)")},
            {LegendGlyph::Ring, c.Buy, std::nullopt,
             text("Bullish divergence — price makes a lower low, the wave a higher low")},
            {LegendGlyph::Ring, c.Sell, std::nullopt,
             text("Bearish divergence — price makes a higher high, the wave a lower high")},
            {LegendGlyph::GoldDot, c.Gold, std::nullopt,
             text("Big-money buy — a bullish divergence off a deep-oversold capitulation low (wave ≤ −100, "
                  "RSI < 30, now recovering). Rare.")},
        };
    }();
    return legend;
}

TavlinTidePane::TavlinTidePane(QWidget* parent)
    : DrawablePaneBase(parent), Title(QStringLiteral("Tavlin Tide(9,12,3)")) {}

void TavlinTidePane::SetData(PaneSeries wave1, PaneSeries wave2, PaneSeries moneyFlow, PaneSeries rsi,
                             PaneSeries buySignal, PaneSeries sellSignal, PaneSeries goldBuy, PaneSeries bullDiv,
                             PaneSeries bearDiv) {
    const PaneSeries* next[] = {&wave1,      &wave2,   &moneyFlow, &rsi,    &buySignal,
                                &sellSignal, &goldBuy, &bullDiv,   &bearDiv};
    const int changed = FirstChange(next);
    wave1_ = std::move(wave1);
    wave2_ = std::move(wave2);
    moneyFlow_ = std::move(moneyFlow);
    rsi_ = std::move(rsi);
    buy_ = std::move(buySignal);
    sell_ = std::move(sellSignal);
    gold_ = std::move(goldBuy);
    bullDiv_ = std::move(bullDiv);
    bearDiv_ = std::move(bearDiv);
    DataChangedFrom(changed);
}

void TavlinTidePane::SetDataFrom(int from, std::span<PaneSeries, 9> tails) {
    PaneSeries* now[] = {&wave1_, &wave2_, &moneyFlow_, &rsi_, &buy_, &sell_, &gold_, &bullDiv_, &bearDiv_};
    const std::size_t n = wave1_.size();
    const std::size_t start = std::min(static_cast<std::size_t>(std::max(from, 0)), n);
    const std::size_t count = start + tails[0].size();
    bool sameLength = count == n;
    for (int k = 0; k < 9; ++k) {
        sameLength = sameLength && now[k]->size() == n && tails[static_cast<std::size_t>(k)].size() == count - start;
    }
    // As FirstChange: the first slot whose values differ, the slot count when none does, 0 when the lengths
    // differ.
    int changed = static_cast<int>(count);
    for (int k = 0; k < 9; ++k) {
        PaneSeries& series = *now[k];
        PaneSeries& tail = tails[static_cast<std::size_t>(k)];
        if (sameLength) {
            const auto differs =
                std::mismatch(tail.begin(), tail.end(), series.begin() + static_cast<std::ptrdiff_t>(start));
            changed =
                std::min(changed, static_cast<int>(start + static_cast<std::size_t>(differs.first - tail.begin())));
        }
        series.resize(start);
        series.insert(series.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    }
    if (!sameLength) changed = 0;
    DataChangedFrom(changed);
}

void TavlinTidePane::DataChangedFrom(int changed) {
    // What a slot's smoothing, regime and markers depend on lies at or before it (the smoothing two slots
    // after it): the slots before the first change keep theirs.
    smoothStale_ = std::min(smoothStale_, changed);
    statesStale_ = std::min(statesStale_, changed);
    marksStale_ = std::min(marksStale_, changed);
    ++dataGeneration_;
    UpdateChangedFrom(changed);
}

int TavlinTidePane::FirstChange(const PaneSeries* const* next) const {
    const PaneSeries* now[] = {&wave1_, &wave2_, &moneyFlow_, &rsi_, &buy_, &sell_, &gold_, &bullDiv_, &bearDiv_};
    const std::size_t n = wave1_.size();
    int first = static_cast<int>(n);
    for (int k = 0; k < 9; ++k) {
        const PaneSeries& a = *now[k];
        const PaneSeries& b = *next[k];
        if (a.size() != n || b.size() != n) return 0;
        // Equal values compare equal; a NaN never does, which only repaints more.
        const auto differs = std::mismatch(a.begin(), a.end(), b.begin());
        first = std::min(first, static_cast<int>(differs.first - a.begin()));
    }
    return first;
}

std::optional<TavlinTidePane::MappingKey> TavlinTidePane::MappingNow() {
    const std::optional<Frame> frame = FrameFor(size(), static_cast<int>(wave1_.size()));
    if (!frame) return std::nullopt;
    const Frame& f = *frame;
    SmoothVisibleMoneyFlow(f.From, f.End);
    return MappingKey{f.From,
                      f.End,
                      f.S,
                      f.N,
                      wave1_.size(),
                      f.W,
                      f.H,
                      rangeHalf_,
                      RawRsiTrigger,
                      ChartPalette::Color("ChartBg", 255).rgba(),
                      ChartPalette::Color("TextSecondary", 90).rgba()};
}

void TavlinTidePane::UpdateChangedFrom(int changed) {
    const int n = static_cast<int>(wave1_.size());
    const std::optional<MappingKey> key = MappingNow();
    const auto whole = [this] {
        pending_.reset();
        update();
    };
    // The layout the positions below are read from is the last paint's: it must be the one on screen.
    if (!key || !shown_ || *key != *shown_ || rendered_ != shown_ || changed >= n || changed < 1) {
        whole();
        return;
    }
    // What a change at slot k reaches: the money flow's display smoothing from k − 2, whose line and area
    // run from the slot before; the waves, band, regimes (which only look back) and markers from k, the
    // markers reaching a ring's radius either side; a pixel of antialiasing and a margin beyond.
    const double reach = std::min(IndexToX(changed - 3) - 4, IndexToX(changed) - OuterMarkerReach - 4);
    const double ratio = std::max(1.0, devicePixelRatioF());
    const double left = std::floor((std::floor(reach * ratio) - 2) / ratio);
    // Where the area would reach the first visible slots, the whole pane goes.
    const int layerFrom = XToIndex(left - OuterMarkerReach - 8) - 2;
    if (left < 1 || layerFrom <= key->From) {
        whole();
        return;
    }
    const QRect area(static_cast<int>(left), 0, width() - static_cast<int>(left), height());
    if (pending_ && pending_->Key == *key) {
        pending_->Area |= area;
        pending_->LayerFrom = std::min(pending_->LayerFrom, layerFrom);
    } else if (!pending_) {
        pending_ = Pending{area, *key, layerFrom};
    } else {
        whole();
        return;
    }
    update(pending_->Area);
}

void TavlinTidePane::paintEvent(QPaintEvent* event) {
    // A repaint of no more than the area a change of the data asked for, under the same mapping, paints the
    // layers only from the changed slots on; everything else as usual.
    if (pending_ && pending_->Area.contains(event->region().boundingRect())) partial_ = pending_;
    pending_.reset();
    {
        QPainter painter(this);
        Render(painter, size());
    }
    partial_.reset();
    shown_ = rendered_;
    shownRatio_ = renderedRatio_;
}

QString TavlinTidePane::FormatValue(double value) const { return PaneText::Format(value, 0, 1); }

std::optional<std::vector<PaneLegendEntry>> TavlinTidePane::LegendValuesAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= wave1_.size()) return std::nullopt;
    const Colours& c = Palette();
    std::vector<PaneLegendEntry> entries;
    if (const auto v = At(wave1_, index)) entries.push_back({PaneText::Format(*v, 1, 1), c.Fast});
    if (const auto v = At(wave2_, index)) entries.push_back({PaneText::Format(*v, 1, 1), c.Slow});
    if (const auto v = At(rsi_, index)) {
        const RsiState state = static_cast<std::size_t>(index) < states_.size()
                                   ? states_[static_cast<std::size_t>(index)]
                                   : RsiState::Neutral;
        const QColor& colour = state == RsiState::Green ? c.Buy : state == RsiState::Red ? c.Sell : c.RsiNeutral;
        entries.push_back({QStringLiteral("RSI ") + PaneText::Format(*v, 0, 0), colour});
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

namespace {

// A present, finite entry; the whole-series passes below run over every loaded slot at each paint.
inline bool Present(const std::optional<double>& v) { return v.has_value() && std::isfinite(*v); }

// The half range from the largest magnitude among the visible slots.
double RangeHalfOf(double m) {
    m *= 1.1;
    // Values near the limits of a double would make the range infinite and every mapping NaN.
    return std::isfinite(m) ? std::max(100.0, m) : std::numeric_limits<double>::max();
}

}  // namespace

void TavlinTidePane::SmoothMoneyFlow(std::span<const std::optional<double>> flow, PaneSeries& out) {
    const std::size_t n = flow.size();
    out.resize(n);
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, n); ++i) {
        if (Present(flow[i])) {
            sum += *flow[i];
            ++count;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 < n && Present(flow[i + 2])) {
            sum += *flow[i + 2];
            ++count;
        }
        if (i >= 3 && Present(flow[i - 3])) {
            sum -= *flow[i - 3];
            --count;
        }
        // A sum that only ever adds and removes drifts; start it afresh whenever the window empties.
        if (count == 0) sum = 0;
        out[i] = count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    }
}

void TavlinTidePane::AverageRsi(std::span<const std::optional<double>> rsi, PaneSeries& out) {
    RsiAverageState kept;
    AverageRsiFrom(rsi, 0, out, kept);
}

void TavlinTidePane::AverageRsiFrom(std::span<const std::optional<double>> rsi, std::size_t from, PaneSeries& out,
                                    RsiAverageState& kept) {
    const std::size_t n = rsi.size();
    const std::size_t window = RsiWindow;
    from = std::min({from, n, kept.Sums.size(), kept.Counts.size(), out.size()});
    out.resize(n);
    kept.Sums.resize(n);
    kept.Counts.resize(n);
    double sum = from > 0 ? kept.Sums[from - 1] : 0;
    std::size_t count = from > 0 ? kept.Counts[from - 1] : 0;
    for (std::size_t i = from; i < n; ++i) {
        if (Present(rsi[i])) {
            sum += *rsi[i];
            ++count;
        }
        if (i >= window && Present(rsi[i - window])) {
            sum -= *rsi[i - window];
            --count;
        }
        if (count == 0) sum = 0;
        out[i] = count == window ? std::optional<double>(sum / RsiWindow) : std::nullopt;
        kept.Sums[i] = sum;
        kept.Counts[i] = static_cast<std::uint8_t>(count);
    }
}

void TavlinTidePane::ComputeRsiStates(std::span<const std::optional<double>> rsi, std::vector<RsiState>& out) {
    ComputeRsiStatesFrom(rsi, 0, out);
}

void TavlinTidePane::ComputeRsiStatesFrom(std::span<const std::optional<double>> rsi, std::size_t from,
                                          std::vector<RsiState>& out) {
    from = std::min({from, rsi.size(), out.size()});
    out.resize(rsi.size());
    RsiState state = from > 0 ? out[from - 1] : RsiState::Neutral;
    for (std::size_t i = from; i < rsi.size(); ++i) {
        if (Present(rsi[i])) {
            const double v = *rsi[i];
            const bool decide = state == RsiState::Neutral || (state == RsiState::Green && v >= 50) ||
                                (state == RsiState::Red && v <= 50);
            if (decide) state = v < 30 ? RsiState::Green : v > 70 ? RsiState::Red : RsiState::Neutral;
        }
        out[i] = state;
    }
}

void TavlinTidePane::SmoothVisibleMoneyFlow(int from, int end) {
    const bool same = smoothedValid_ && from == smoothedFrom_ && end == smoothedEnd_ &&
                      smoothed_.size() == moneyFlow_.size() && rangeValid_;
    // A repaint under a moving pointer shows the same slots: nothing to do.
    if (same && smoothStale_ == INT_MAX) return;
    int first = from;
    if (same) {
        // The same slots after a change: a slot's window reaches two slots after it, so those before the
        // change less two keep their smoothing, and the range goes on from their largest magnitude.
        first = std::max(from, smoothStale_ - 2);
    } else if (smoothed_.size() != moneyFlow_.size()) {
        // Only the visible slots are read; the window reaches two slots either side of them.
        smoothed_.assign(moneyFlow_.size(), std::nullopt);
    } else {
        const int stop = std::min<int>(smoothedEnd_, static_cast<int>(smoothed_.size()));
        for (int i = std::max(0, smoothedFrom_); i < stop; ++i) smoothed_[static_cast<std::size_t>(i)].reset();
    }
    smoothedFrom_ = from;
    smoothedEnd_ = end;
    smoothedValid_ = true;
    smoothStale_ = INT_MAX;
    for (int i = first; i < end && static_cast<std::size_t>(i) < moneyFlow_.size(); ++i) {
        double sum = 0;
        int count = 0;
        for (int k = i - 2; k <= i + 2; ++k) {
            const double v = ValueAt(moneyFlow_, k);
            if (std::isfinite(v)) {
                sum += v;
                ++count;
            }
        }
        smoothed_[static_cast<std::size_t>(i)] = count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    }
    // The range over the visible slots, as RangeHalf gives it: the largest magnitude up to each slot is kept,
    // and the maximum of a sequence goes on from any prefix of it unchanged.
    rangeMax_.resize(static_cast<std::size_t>(std::max(0, end - from)));
    double m = first > from ? rangeMax_[static_cast<std::size_t>(first - from - 1)] : 0;
    for (int i = first; i < end; ++i) {
        m = std::max(m, std::abs(ValueAt(wave1_, i)));
        m = std::max(m, std::abs(ValueAt(wave2_, i)));
        m = std::max(m, 1.25 * std::abs(ValueAt(smoothed_, i)));
        rangeMax_[static_cast<std::size_t>(i - from)] = m;
    }
    rangeHalf_ = RangeHalfOf(m);
    rangeValid_ = true;
}

double TavlinTidePane::RangeHalf(std::span<const std::optional<double>> wave1,
                                 std::span<const std::optional<double>> wave2,
                                 std::span<const std::optional<double>> smoothedFlow, int from, int end) {
    double m = 0;
    for (int i = from; i < end; ++i) {
        // std::max keeps m where a value is NaN (none).
        m = std::max(m, std::abs(ValueAt(wave1, i)));
        m = std::max(m, std::abs(ValueAt(wave2, i)));
        m = std::max(m, 1.25 * std::abs(ValueAt(smoothedFlow, i)));
    }
    return RangeHalfOf(m);
}

// clipTop and clipBottom (device rows) bound the area when it goes to the pixel layer; through the
// painter its clip does that.
template <class Values>
void TavlinTidePane::FillRuns(QPainter& painter, const Frame& f, double y0, Values&& valueAt, int clipTop,
                              int clipBottom) {
    if (Dense(painter)) {
        // Slots narrower than the pixels: the area as one span per device column from the zero line to
        // the line between the neighbouring values, the same picture a polygon of thousands of vertices
        // gives, at a fraction of the rasterizer's cost. Worked out in device pixels, stepping from the
        // first visible slot: the mapping is linear.
        const double scale = DeviceScale(painter);
        const double xStep = SlotWidth() * scale;
        const double xFirst = IndexToX(f.From) * scale;
        const double yZero = ValueToY(0) * scale;
        const double yUnit = (ValueToY(0) - ValueToY(1)) * scale;
        const double base = y0 * scale;
        const QRgb colour = PixelLayer::Premultiplied(painter.brush().color());
        rects_.clear();
        bool previous = false;
        double px = 0, py = 0;
        for (int i = f.From; i < f.End; ++i) {
            const double v = valueAt(i);
            if (!std::isfinite(v)) {
                previous = false;
                continue;
            }
            const double x = xFirst + (i - f.From) * xStep;
            const double y = yZero - v * yUnit;
            if (previous) {
                // The device columns whose centres lie in [px, x).
                for (double c = std::ceil(px - 0.5); c + 0.5 < x; c += 1) {
                    const double yc = py + (y - py) * (c + 0.5 - px) / (x - px);
                    const int top = Round(std::min(base, yc));
                    const int bottom = Round(std::max(base, yc));
                    if (direct_) {
                        layer_.FillColumn(Round(c), top, bottom, colour, clipTop, clipBottom);
                    } else if (bottom > top) {
                        rects_.emplace_back(Round(c), top, 1, bottom - top);
                    }
                }
            }
            previous = true;
            px = x;
            py = y;
        }
        if (direct_) return;
        if (!rects_.empty()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.scale(1 / scale, 1 / scale);
            painter.drawRects(rects_.data(), static_cast<int>(rects_.size()));
            painter.restore();
        }
        return;
    }
    points_.clear();
    const auto flush = [&] {
        if (!points_.empty()) {
            const double lastX = points_.back().x();
            points_.emplace_back(lastX, y0);
            painter.drawPolygon(points_.data(), static_cast<int>(points_.size()));
        }
        points_.clear();
    };
    for (int i = f.From; i < f.End; ++i) {
        const double v = valueAt(i);
        if (!std::isfinite(v)) {
            flush();
            continue;
        }
        const double x = IndexToX(i);
        if (points_.empty()) points_.emplace_back(x, y0);
        points_.emplace_back(x, ValueToY(v));
    }
    flush();
}

void TavlinTidePane::PaintGlow(QPainter& painter, const Frame& f) {
    const double depth = std::min(30.0, 0.32 * f.PH);
    const double sw = SlotWidth();
    const Colours& c = Palette();
    const auto stateAt = [&](int i) {
        return static_cast<std::size_t>(i) < states_.size() ? states_[static_cast<std::size_t>(i)] : RsiState::Neutral;
    };
    int i = f.From;
    while (i < f.End) {
        const RsiState state = stateAt(i);
        int j = i;
        while (j + 1 < f.End && stateAt(j + 1) == state) ++j;
        if (state != RsiState::Neutral) {
            const double x0 = std::max(f.Left, IndexToX(i) - sw / 2);
            const double x1 = std::min(f.Right, IndexToX(j) + sw / 2);
            if (x1 > x0) {
                const bool red = state == RsiState::Red;
                const QRectF rect(x0, red ? f.Top : f.Bottom - depth, x1 - x0, depth);
                const QColor& colour = red ? c.Sell : c.Buy;
                QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
                gradient.setColorAt(0, WithAlpha(colour, red ? 130 : 0));
                gradient.setColorAt(1, WithAlpha(colour, red ? 0 : 130));
                painter.fillRect(rect, gradient);
            }
        }
        i = j + 1;
    }
}

void TavlinTidePane::PaintMoneyFlowLine(QPainter& painter, const Frame& f) {
    // Segments of one colour go out in one call: the same strokes, far fewer trips through the painter.
    upLines_.clear();
    downLines_.clear();
    double a = ValueAt(smoothed_, f.From);
    for (int j = f.From + 1; j < f.End; ++j) {
        const double b = ValueAt(smoothed_, j);
        if (std::isfinite(a) && std::isfinite(b)) {
            const QLineF line(IndexToX(j - 1), ValueToY(1.25 * a), IndexToX(j), ValueToY(1.25 * b));
            (b >= 0 ? upLines_ : downLines_).push_back(line);
        }
        a = b;
    }
    const Colours& c = Palette();
    const bool dense = Dense(painter);
    const double scale = DeviceScale(painter);
    const auto stroke = [&](const std::vector<QLineF>& lines, const QColor& colour) {
        if (lines.empty()) return;
        if (direct_) {
            const QRgb premultiplied = PixelLayer::Premultiplied(colour);
            if (qAlpha(premultiplied) == 255) {
                // Opaque: the two strokes may go segment by segment.
                layer_.SegmentPairs(lines.data(), static_cast<int>(lines.size()), premultiplied, 0.5);
                return;
            }
            for (const QPointF shift : {QPointF(-0.5, -0.5), QPointF(0.5, 0.5)}) {
                for (const QLineF& l : lines) {
                    layer_.Segment(layer_.Map(l.p1()) + shift, layer_.Map(l.p2()) + shift, premultiplied, true, true);
                }
            }
            return;
        }
        if (!dense) {
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
            return;
        }
        // Two one-pixel strokes a pixel apart give the 2 px line where its segments are shorter than it
        // is wide, without a curve per round cap.
        painter.setPen(QPen(colour, 0));
        painter.translate(-0.5 / scale, -0.5 / scale);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        painter.translate(1 / scale, 1 / scale);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        painter.translate(-0.5 / scale, -0.5 / scale);
    };
    stroke(upLines_, c.FlowLineUp);
    stroke(downLines_, c.FlowLineDown);
}

namespace {

constexpr int SpritePhases = 8;
constexpr double OuterMarkerRadius = 7.5 + 0.7;  // the gold ring and half its pen

}  // namespace

void TavlinTidePane::StampMarker(Marker marker, QPointF centre) {
    const double scale = layer_.Scale();
    if (scale != spriteScale_) {
        sprites_.assign(6 * SpritePhases * SpritePhases, PixelLayer::Sprite());
        spriteScale_ = scale;
    }
    const QPointF p = layer_.Map(centre);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e6 || std::abs(p.y()) > 1e6) return;
    double cx = std::floor(p.x());
    double cy = std::floor(p.y());
    int fx = static_cast<int>(std::lround((p.x() - cx) * SpritePhases));
    int fy = static_cast<int>(std::lround((p.y() - cy) * SpritePhases));
    if (fx == SpritePhases) {
        fx = 0;
        cx += 1;
    }
    if (fy == SpritePhases) {
        fy = 0;
        cy += 1;
    }
    static constexpr double reach[] = {5.7, 5.7, 3.6, 3.6, 5.5, OuterMarkerRadius};  // radius and half the pen
    const int half = static_cast<int>(std::ceil(reach[static_cast<int>(marker)] * scale)) + 2;
    PixelLayer::Sprite& sprite = sprites_[static_cast<std::size_t>(
        static_cast<int>(marker) * SpritePhases * SpritePhases + fy * SpritePhases + fx)];
    if (sprite.IsNull()) {
        QImage image(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        QPainter sp(&image);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.translate(half + static_cast<double>(fx) / SpritePhases, half + static_cast<double>(fy) / SpritePhases);
        sp.scale(scale, scale);
        const Colours& c = Palette();
        const auto ring = [&](double radius, const QColor& colour) {
            sp.setPen(QPen(colour, 1.4));
            sp.setBrush(Qt::NoBrush);
            sp.drawEllipse(QPointF(0, 0), radius, radius);
        };
        const auto dot = [&](double radius, const QColor& colour) {
            sp.setPen(Qt::NoPen);
            sp.setBrush(colour);
            sp.drawEllipse(QPointF(0, 0), radius, radius);
        };
        switch (marker) {
            case Marker::BearRing: ring(5, c.Sell); break;
            case Marker::BullRing: ring(5, c.Buy); break;
            case Marker::SellDot: dot(3.6, c.Sell); break;
            case Marker::BuyDot: dot(3.6, c.Buy); break;
            case Marker::GoldDot: dot(5.5, c.Gold); break;
            case Marker::GoldRing: ring(7.5, c.Gold); break;
        }
        sp.end();
        sprite = PixelLayer::MakeSprite(image);
    }
    layer_.Stamp(sprite, static_cast<int>(cx) - half, static_cast<int>(cy) - half);
}

void TavlinTidePane::PaintMarkers(QPainter& painter, const Frame& f) {
    const Colours& c = Palette();
    const auto marks = [](const PaneSeries& s, int j) {
        const auto v = At(s, j);
        return v && *v >= 0.5;
    };
    const auto ring = [&](QPointF p, double radius, const QColor& colour) {
        painter.setPen(QPen(colour, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(p, radius, radius);
    };
    const auto dot = [&](QPointF p, double radius, const QColor& colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(p, radius, radius);
    };
    if (marksStale_ != INT_MAX) {
        // Which markers each slot carries, one byte a slot: the flags depend on the slot's data alone, and
        // are worked out again from the first changed slot on.
        marks_.resize(wave2_.size(), 0);
        for (int j = std::min<int>(marksStale_, static_cast<int>(marks_.size())); j < static_cast<int>(marks_.size());
             ++j) {
            marks_[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(
                (marks(bearDiv_, j) ? 1 : 0) | (marks(bullDiv_, j) ? 2 : 0) | (marks(sell_, j) ? 4 : 0) |
                (marks(buy_, j) ? 8 : 0) | (marks(gold_, j) ? 16 : 0));
        }
        marksStale_ = INT_MAX;
    }
    for (int j = std::max(f.From, 0); j < f.End && j < static_cast<int>(marks_.size()); ++j) {
        const std::uint8_t m = marks_[static_cast<std::size_t>(j)];
        if (m == 0) continue;
        const auto w = At(wave2_, j);
        if (!w) continue;
        const bool bear = (m & 1) != 0, bull = (m & 2) != 0, sell = (m & 4) != 0, buy = (m & 8) != 0,
                   gold = (m & 16) != 0;
        const QPointF p(IndexToX(j), ValueToY(*w));
        if (direct_) {
            if (bear) StampMarker(Marker::BearRing, p);
            if (bull) StampMarker(Marker::BullRing, p);
            if (sell) StampMarker(Marker::SellDot, p);
            if (buy) StampMarker(Marker::BuyDot, p);
            if (gold) {
                StampMarker(Marker::GoldDot, p);
                StampMarker(Marker::GoldRing, p);
            }
            continue;
        }
        if (bear) ring(p, 5, c.Sell);
        if (bull) ring(p, 5, c.Buy);
        if (sell) dot(p, 3.6, c.Sell);
        if (buy) dot(p, 3.6, c.Buy);
        if (gold) {
            dot(p, 5.5, c.Gold);
            ring(p, 7.5, c.Gold);
        }
    }
}

void TavlinTidePane::PaintLayers(QPainter& painter, const Frame& f, double y0, QSizeF size) {
    const Colours& c = Palette();
    layered_ = false;
    direct_ = DirectPixels && Dense(painter) && layer_.Begin(painter, size) &&
              std::abs(layer_.Scale() - DeviceScale(painter)) < 1e-9;
    // Values as numbers, NaN for none (see ValueAt).
    const auto wave = [](const PaneSeries& s) { return [&s](int i) { return ValueAt(s, i); }; };
    painter.setPen(Qt::NoPen);
    painter.setBrush(WithAlpha(c.Slow, 70));
    FillRuns(painter, f, y0, wave(wave2_));
    painter.setBrush(WithAlpha(c.Fast, 90));
    FillRuns(painter, f, y0, wave(wave1_));

    painter.setBrush(Qt::NoBrush);
    const auto toY = [&](double v) { return ValueToY(v); };
    QPen line(c.Slow, 1.4);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    PixelLayer* layer = direct_ ? &layer_ : nullptr;
    StrokeRuns(painter, f, wave2_, toY, layer);
    line.setColor(c.Fast);
    painter.setPen(line);
    StrokeRuns(painter, f, wave1_, toY, layer);

    painter.setPen(Qt::NoPen);
    painter.setBrush(WithAlpha(c.Band, 235));
    FillRuns(painter, f, y0, [&](int i) { return ValueAt(wave1_, i) - ValueAt(wave2_, i); });

    const auto flow = [&](int i) { return 1.25 * ValueAt(smoothed_, i); };
    if (direct_) {
        const double scale = layer_.Scale();
        const auto row = [scale](double y) { return static_cast<int>(std::lround(y * scale)); };
        painter.setBrush(WithAlpha(c.FlowUp, 135));
        FillRuns(painter, f, y0, flow, row(f.Top), row(y0));
        painter.setBrush(WithAlpha(c.FlowDown, 135));
        FillRuns(painter, f, y0, flow, row(y0), row(f.Bottom));
    } else {
        painter.setClipRect(QRectF(f.Left, f.Top, f.PW, std::max(0.0, y0 - f.Top)));
        painter.setBrush(WithAlpha(c.FlowUp, 135));
        FillRuns(painter, f, y0, flow);
        painter.setClipRect(QRectF(f.Left, y0, f.PW, std::max(0.0, f.Bottom - y0)));
        painter.setBrush(WithAlpha(c.FlowDown, 135));
        FillRuns(painter, f, y0, flow);
        painter.setClipping(false);
    }

    PaintMoneyFlowLine(painter, f);
    PaintMarkers(painter, f);
    layered_ = direct_;
    if (direct_) {
        layer_.End(painter);
        direct_ = false;
    }
}

void TavlinTidePane::Render(QPainter& painter, QSizeF size) {
    rendered_.reset();
    const std::optional<Frame> frame = BeginFrame(painter, size, static_cast<int>(wave1_.size()));
    if (!frame) return;
    const Frame& f = *frame;
    const Colours& c = Palette();
    // The range follows the visible slots, and so is kept with the smoothing.
    SmoothVisibleMoneyFlow(f.From, f.End);
    const double r = rangeHalf_;
    rendered_ = MappingKey{f.From,
                           f.End,
                           f.S,
                           f.N,
                           wave1_.size(),
                           f.W,
                           f.H,
                           r,
                           RawRsiTrigger,
                           ChartPalette::Color("ChartBg", 255).rgba(),
                           ChartPalette::Color("TextSecondary", 90).rgba()};
    renderedRatio_ = DeviceScale(painter);
    SetLayout(f.S, f.Left, f.Right, f.Top, f.Bottom, f.SlotWidth(), -r, r);
    const double y0 = f.Top + f.PH / 2;
    // The regimes depend on the history up to their slot but on nothing else: they are worked out again
    // from the first changed slot on, and in full when the trigger changes.
    if (!statesValid_ || statesRaw_ != RawRsiTrigger) statesStale_ = 0;
    if (statesStale_ != INT_MAX) {
        const auto from = static_cast<std::size_t>(statesStale_);
        if (RawRsiTrigger) {
            ComputeRsiStatesFrom(rsi_, from, states_);
        } else {
            AverageRsiFrom(rsi_, from, averagedRsi_, rsiAverage_);
            ComputeRsiStatesFrom(averagedRsi_, from, states_);
        }
        statesValid_ = true;
        statesRaw_ = RawRsiTrigger;
        statesStale_ = INT_MAX;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintGlow(painter, f);

    QPen guide(ChartPalette::Color("TextSecondary", 70), 1);
    guide.setDashPattern({3, 3});
    painter.setPen(guide);
    for (const double level : {50.0, -50.0}) {
        const double y = ValueToY(level);
        painter.drawLine(QPointF(f.Left, y), QPointF(f.Right, y));
    }
    painter.setPen(QPen(ChartPalette::Color("TextSecondary", 90), 1));
    painter.drawLine(QPointF(f.Left, y0), QPointF(f.Right, y0));

    // A repaint that shows the same slots the same way (the pointer moving) lays the last picture of the
    // dense layers again.
    const LayerKey key{dataGeneration_, f.From,   f.End,        f.Left,        f.Top,
                       f.Right,         f.Bottom, size.width(), size.height(), r};
    // A repaint clipped to the changed slots under the mapping of the last paint on screen: the dense
    // layers from a few slots left of the clip on, the same pixels there as a whole paint. (Through the
    // painter, wide slots' lines go in pieces counted from the first slot; they are painted whole, clipped.)
    if (partial_ && partial_->Key == *rendered_ && shown_ == rendered_ && shownRatio_ == renderedRatio_ &&
        partial_->LayerFrom > f.From && DirectPixels && Dense(painter)) {
        layerKey_.reset();
        Frame from = f;
        from.From = std::min(partial_->LayerFrom, f.End);
        PaintLayers(painter, from, y0, size);
    } else if (!(DirectPixels && Dense(painter) && layerKey_ == key && layer_.Repeat(painter))) {
        layerKey_.reset();
        PaintLayers(painter, f, y0, size);
        if (layered_) layerKey_ = key;
    }
    painter.restore();

    for (const double level : {50.0, 0.0, -50.0})
        DrawValueLabel(painter, f, PaneText::Format(level, 0, 0), ValueToY(level));
    if (ShowTitle) DrawTitle(painter, f, Title, c.Fast);
    if (const auto h = HoveredIn(f)) {
        if (const auto v = At(wave2_, *h)) DrawHoverDot(painter, *h, c.Slow, *v);
        if (const auto v = At(wave1_, *h)) DrawHoverDot(painter, *h, c.Fast, *v);
    }
    RenderDrawings(painter);
}

}  // namespace tavlin
