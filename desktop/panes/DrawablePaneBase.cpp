/*
 * Places, paints and edits the drawings of a lower chart pane, and maps between pixels and times
 * or values. A pane's Render takes a frame from BeginFrame, stores its scale with SetLayout,
 * paints its series and finishes with RenderDrawings; the mouse handlers then use that stored
 * layout to turn clicks into anchors. Drawings keep times and values, not pixels, so they follow
 * scrolling and zooming. A new drawing waits in pending_ until CommitPendingDrawing moves it to
 * drawings_. The selection is an index into drawings_, so code that replaces or shortens the list
 * also clears it.
 */
#include "desktop/panes/DrawablePaneBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/time/TimeSpan.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/ChartViewport.h"
#include "desktop/chart/DrawingHelpers.h"
#include "desktop/panes/PaneText.h"
#include "desktop/theme/ChartFonts.h"

namespace tavlin {
namespace {

// Width at the right edge kept for value labels. FrameFor ends the plot there and mousePressEvent
// starts no drawing in it, so both depend on this one number.
constexpr double LabelStrip = 66;

// QPainter misbehaves far outside its raster; anchors extrapolated far beyond the data land there.
double Tame(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -1e6, 1e6);
}
QPointF Tame(QPointF p) { return {Tame(p.x()), Tame(p.y())}; }

double SecondsBetween(DateTime a, DateTime b) {
    return static_cast<double>(b.Ticks() - a.Ticks()) / static_cast<double>(TimeSpan::TicksPerSecond);
}

// base + seconds, held inside the calendar's range instead of failing.
DateTime Shifted(DateTime base, double seconds) {
    const double ticks = static_cast<double>(base.Ticks()) + seconds * static_cast<double>(TimeSpan::TicksPerSecond);
    // Written as a negation so that NaN also lands here, before the cast to an integer, which is
    // undefined for NaN and for values out of range.
    if (!(ticks > 0)) return DateTime(0, base.Kind());
    if (ticks >= static_cast<double>(DateTime::MaxTicks)) return DateTime(DateTime::MaxTicks, base.Kind());
    return DateTime(static_cast<std::int64_t>(ticks), base.Kind());
}

}  // namespace

DrawablePaneBase::DrawablePaneBase(QWidget* parent) : QWidget(parent) {
    // Tab focus leaves out focus by click, so mousePressEvent calls setFocus itself when a drawing
    // is hit; the delete and escape keys need that focus.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DrawablePaneBase::~DrawablePaneBase() = default;

// A pending drawing and the selected index belong to the old content, so both are dropped.
// SelectionChanged goes out only if something was selected.
void DrawablePaneBase::LoadDrawings(std::vector<PaneDrawing> drawings) {
    drawings_ = std::move(drawings);
    pending_.reset();
    dragging_ = false;
    if (ClearSelectionQuietly()) emit SelectionChanged();
    update();
}

// Clears the selection without a signal or repaint and reports whether there was one, so that
// callers can emit SelectionChanged after changing their own state.
bool DrawablePaneBase::ClearSelectionQuietly() {
    deleteShown_ = false;
    if (selected_ < 0) return false;
    selected_ = -1;
    return true;
}

// Switching tools drops a half-placed drawing. Choosing a real tool also clears the selection, as
// a press then places an anchor instead of selecting; going back to None leaves the selection
// alone.
void DrawablePaneBase::SetTool(DrawTool tool) {
    tool_ = tool;
    pending_.reset();
    dragging_ = false;
    if (tool != DrawTool::None) {
        if (ClearSelectionQuietly()) {
            update();
            emit SelectionChanged();
        }
        setCursor(Qt::CrossCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void DrawablePaneBase::RemoveLastDrawing() {
    if (drawings_.empty()) return;
    drawings_.pop_back();
    if (ClearSelectionQuietly()) emit SelectionChanged();
    emit DrawingsChanged();
    update();
}

void DrawablePaneBase::ClearDrawings() {
    if (drawings_.empty()) return;
    drawings_.clear();
    if (ClearSelectionQuietly()) emit SelectionChanged();
    emit DrawingsChanged();
    update();
}

void DrawablePaneBase::ClearSelection() {
    if (selected_ < 0) return;
    selected_ = -1;
    deleteShown_ = false;
    update();
    emit SelectionChanged();
}

std::optional<DrawingLook> DrawablePaneBase::GetSelectedLook() const {
    if (selected_ < 0 || selected_ >= DrawingCount()) return std::nullopt;
    return drawings_[static_cast<std::size_t>(selected_)].Look();
}

void DrawablePaneBase::ApplyLookToSelected(const DrawingLook& look) {
    if (selected_ < 0 || selected_ >= DrawingCount()) return;
    auto& d = drawings_[static_cast<std::size_t>(selected_)];
    d = d.WithLook(look);
    emit DrawingsChanged();
    update();
}

QString DrawablePaneBase::FormatValue(double value) const { return PaneText::Format(value, 0, 2); }

// ---- layout and mappings ----

std::optional<DrawablePaneBase::Frame> DrawablePaneBase::BeginFrame(QPainter& painter, QSizeF size,
                                                                    int primaryLength) const {
    if (size.width() < 20 || size.height() < 20) return std::nullopt;
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), ChartPalette::Color("ChartBg", 255));
    return FrameFor(size, primaryLength);
}

// Worked example: 400 x 120 gives a plot from x 10 to 334 and y 8 to 114. With S = -5, N = 50 and
// 30 entries, From is 0 and End is 30, while the slot width still divides PW by all 50 slots.
std::optional<DrawablePaneBase::Frame> DrawablePaneBase::FrameFor(QSizeF size, int primaryLength) {
    Frame f;
    f.W = size.width();
    f.H = size.height();
    if (f.W < 20 || f.H < 20) return std::nullopt;
    if (primaryLength < 2) return std::nullopt;
    f.Left = 10;
    f.Top = 8;
    f.Right = f.W - LabelStrip;
    f.Bottom = f.H - 6;
    f.PW = f.Right - f.Left;
    f.PH = f.Bottom - f.Top;
    if (f.PW < 10 || f.PH < 10) return std::nullopt;
    f.S = CandleChart::StartIndex();
    f.N = CandleChart::VisibleCount();
    if (f.N <= 0 || f.S >= primaryLength) return std::nullopt;
    f.From = std::max(f.S, 0);
    // Added as long long, since S + N could overflow an int before the minimum brings it back into
    // range.
    f.End = static_cast<int>(std::min<long long>(primaryLength, static_cast<long long>(f.S) + f.N));
    if (f.End <= f.From) return std::nullopt;
    return f;
}

// The pixel mappings and HitTest read these fields, so a pane must call this before it converts
// values or paints drawings. The lower bounds on height and slot width keep the divisions in
// YToValue and XToIndex away from zero.
void DrawablePaneBase::SetLayout(int start, double left, double right, double top, double bottom, double slotWidth,
                                 double min, double max) {
    start_ = start;
    left_ = left;
    right_ = right;
    top_ = top;
    bottom_ = bottom;
    plotHeight_ = std::max(1.0, bottom - top);
    slotWidth_ = std::max(1e-6, slotWidth);
    min_ = min;
    max_ = max;
}

// The inverse of ValueToY while the range is at least 1e-9. With top 8, bottom 108 and values from
// -2 to 2, y = 33 lies three quarters up and gives 4 * 0.75 - 2 = 1.
double DrawablePaneBase::YToValue(double y) const { return (max_ - min_) * ((bottom_ - y) / plotHeight_) + min_; }

// Picks the slot whose centre is nearest. With left 10, slot width 8 and start 100, x = 31 gives
// (31 - 10 - 4) / 8 = 2.125, hence slot 102. The result may lie before the first slot or past the
// last; XToTime extrapolates from it.
int DrawablePaneBase::XToIndex(double x) const {
    // nearbyint rounds an exact half to the even neighbour in the default rounding mode.
    const double index = start_ + std::nearbyint((x - left_ - slotWidth_ / 2) / slotWidth_);
    if (std::isnan(index)) return start_;
    return static_cast<int>(std::clamp(index, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// Needs times_ in ascending order for the binary search. Times outside the data give the first or
// last slot; a time between two slots gives the later one, so 10:02 between 10:00 and 10:05 gives
// the slot of 10:05.
int DrawablePaneBase::IndexOfTime(DateTime t) const {
    const int n = static_cast<int>(times_.size());
    if (n == 0 || t.Ticks() <= times_.front().Ticks()) return 0;
    if (t.Ticks() >= times_.back().Ticks()) return n - 1;
    const auto it =
        std::lower_bound(times_.begin(), times_.end(), t, [](DateTime a, DateTime b) { return a.Ticks() < b.Ticks(); });
    return static_cast<int>(it - times_.begin());
}

// Inside the data a time snaps to a slot; outside it the first or last gap is taken as the step
// and carried on. With 10 slots a minute apart, a time two minutes after the last gives c = 9 + 2
// = 11. A single slot or a zero gap has no step, so the point stays at the edge slot.
double DrawablePaneBase::TimeToX(DateTime t) const {
    const int n = static_cast<int>(times_.size());
    if (n == 0) return left_;
    const double first = n >= 2 ? SecondsBetween(times_[0], times_[1]) : 0;
    const double last = n >= 2 ? SecondsBetween(times_[static_cast<std::size_t>(n - 2)], times_.back()) : 0;
    double c = 0;
    if (t.Ticks() < times_.front().Ticks()) {
        c = first > 0 ? SecondsBetween(times_.front(), t) / first : 0;
    } else if (t.Ticks() > times_.back().Ticks()) {
        c = (n - 1) + (last > 0 ? SecondsBetween(times_.back(), t) / last : 0);
    } else {
        c = IndexOfTime(t);
    }
    return left_ + (c - start_) * slotWidth_ + slotWidth_ / 2;
}

// Mirrors TimeToX, so an anchor placed beyond the data returns to the same slot: for 10 slots a
// minute apart, index 11 gives last * (11 - 10 + 1), two minutes after the last time. Without
// times it gives DateTime::MinValue.
DateTime DrawablePaneBase::XToTime(double x) const {
    const int n = static_cast<int>(times_.size());
    if (n == 0) return DateTime::MinValue();
    const int i = XToIndex(x);
    const double first = n >= 2 ? SecondsBetween(times_[0], times_[1]) : 0;
    const double last = n >= 2 ? SecondsBetween(times_[static_cast<std::size_t>(n - 2)], times_.back()) : 0;
    if (i < 0) return Shifted(times_.front(), first * i);
    if (i < n) return times_[static_cast<std::size_t>(i)];
    return Shifted(times_.back(), last * (static_cast<double>(i) - n + 1));
}

QPointF DrawablePaneBase::Anchor1(const PaneDrawing& d) const { return {TimeToX(d.T1), ValueToY(d.V1)}; }
QPointF DrawablePaneBase::Anchor2(const PaneDrawing& d) const { return {TimeToX(d.T2), ValueToY(d.V2)}; }

// Walks backwards because RenderDrawings paints in list order: where drawings overlap, the one
// painted last, on top, wins. A rectangle is hit in its whole interior plus the tolerance, the
// lines only near their stroke. Returns -1 for no hit.
int DrawablePaneBase::HitTest(double x, double y) const {
    const QPointF p(x, y);
    for (int i = DrawingCount() - 1; i >= 0; --i) {
        const PaneDrawing& d = drawings_[static_cast<std::size_t>(i)];
        const QPointF a = Anchor1(d);
        const QPointF b = Anchor2(d);
        bool hit = false;
        switch (d.Tool()) {
            case DrawTool::HLine: hit = DrawingHelpers::NearSegment(p, {left_, a.y()}, {right_, a.y()}); break;
            case DrawTool::Trend: hit = DrawingHelpers::NearSegment(p, a, b); break;
            case DrawTool::Rect: {
                const double g = DrawingHelpers::HitTolerance;
                hit = DrawingHelpers::RectFromCorners(a, b).adjusted(-g, -g, g, g).contains(p);
                break;
            }
            case DrawTool::VLine: hit = DrawingHelpers::NearSegment(p, {a.x(), top_}, {a.x(), bottom_}); break;
            case DrawTool::Ray:
                hit = DrawingHelpers::NearSegment(p, a, DrawingHelpers::ExtendRay(a, b, left_, right_));
                break;
            default: break;
        }
        if (hit) return i;
    }
    return -1;
}

// ---- frame pieces ----

std::optional<int> DrawablePaneBase::HoveredIn(const Frame& frame) {
    const ViewportMath::HoverSlot hover = CandleChart::Hover();
    if (!hover.Hovered || hover.Index < frame.From || hover.Index >= frame.End) return std::nullopt;
    return hover.Index;
}

void DrawablePaneBase::DrawHoverDot(QPainter& painter, int index, const QColor& color, double value) const {
    const double x = IndexToX(index);
    if (x < left_ - 1 || x > right_ + 1) return;
    // std::clamp needs its lower bound first, so the limits are ordered before use. A value
    // outside the range puts the dot on the plot's edge.
    const double v = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    const double y = ValueToY(v);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(x, y), 3, 3);
    painter.restore();
}

void DrawablePaneBase::DrawValueLabel(QPainter& painter, const Frame& frame, const QString& text, double y) const {
    const QFont font = ChartFonts::Font(10);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ChartPalette::Color("TextSecondary", 255));
    const double top = y - metrics.height() / 2;
    painter.drawText(QPointF(frame.Right + 6, top + metrics.ascent()), text);
}

void DrawablePaneBase::DrawTitle(QPainter& painter, const Frame& frame, const QString& title,
                                 const QColor& color) const {
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(frame.Left + 4, frame.Top + 1 + metrics.ascent()), title);
}

// ---- drawings ----

std::vector<QPointF> DrawablePaneBase::Handles(const PaneDrawing& d) const {
    // Each branch returns at least one point, which RenderDrawings relies on when it calls
    // front(). A horizontal line has one handle at its anchor's x, held inside the plot.
    const QPointF a = Anchor1(d);
    switch (d.Tool()) {
        case DrawTool::HLine: {
            // A plot narrower than 12 px leaves no room between the insets: keep the handle at the centre.
            const double lo = left_ + 6, hi = right_ - 6;
            return {{lo <= hi ? std::clamp(a.x(), lo, hi) : (left_ + right_) / 2, a.y()}};
        }
        case DrawTool::VLine: return {{a.x(), (top_ + bottom_) / 2}};
        default: return {a, Anchor2(d)};
    }
}

void DrawablePaneBase::PaintDrawing(QPainter& painter, const PaneDrawing& d, const QColor& brand) {
    const QColor color = d.Look().Color(brand);
    painter.setPen(DrawingHelpers::CreatePen(d.Look(), color));
    painter.setBrush(Qt::NoBrush);
    const QPointF a = Tame(Anchor1(d));
    const QPointF b = Tame(Anchor2(d));
    switch (d.Tool()) {
        case DrawTool::HLine: {
            painter.drawLine(QPointF(left_, a.y()), QPointF(right_, a.y()));
            const QFont font = ChartFonts::Font(10);
            const QFontMetricsF metrics(font);
            const QString label = FormatValue(d.V1);
            painter.setFont(font);
            painter.setPen(color);
            const double top = a.y() - metrics.height() - 1;
            painter.drawText(QPointF(right_ - metrics.horizontalAdvance(label) - 4, top + metrics.ascent()), label);
            break;
        }
        case DrawTool::Trend: painter.drawLine(a, b); break;
        case DrawTool::Rect: {
            const QRectF r(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                           std::abs(b.y() - a.y()));
            QColor fill = color;
            fill.setAlpha(0x22);
            painter.fillRect(r, fill);
            painter.drawRect(r);
            break;
        }
        case DrawTool::VLine: painter.drawLine(QPointF(a.x(), top_), QPointF(a.x(), top_ + plotHeight_)); break;
        case DrawTool::Ray: painter.drawLine(a, Tame(DrawingHelpers::ExtendRay(a, b, left_, right_))); break;
        default: break;
    }
}

void DrawablePaneBase::RenderDrawings(QPainter& painter) {
    // Cleared first and set again only if this paint draws the button, so deleteRect_ is not used
    // once its button is gone.
    deleteShown_ = false;
    if (drawings_.empty() && !pending_) return;
    const QColor brand = ChartPalette::Color("Brand");
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(QRectF(left_, top_, right_ - left_, plotHeight_));
    for (const PaneDrawing& d : drawings_) PaintDrawing(painter, d, brand);
    if (pending_) PaintDrawing(painter, *pending_, brand);
    // Handles and button are drawn unclipped, so those at the plot's edge are not cut off.
    painter.setClipping(false);
    if (selected_ >= 0 && selected_ < DrawingCount()) {
        const PaneDrawing& d = drawings_[static_cast<std::size_t>(selected_)];
        std::vector<QPointF> handles = Handles(d);
        for (QPointF& p : handles) p = Tame(p);
        const QColor background = ChartPalette::Color("ChartBg", 255);
        DrawingHelpers::DrawHandles(painter, handles, d.Look().Color(brand), background);
        double maxX = handles.front().x(), minY = handles.front().y(), maxY = minY;
        for (const QPointF& p : handles) {
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        const QRectF plot(left_, top_, right_ - left_, plotHeight_);
        deleteRect_ = DrawingHelpers::DrawDeleteButton(painter, QPointF(maxX, (minY + maxY) / 2), plot, background,
                                                       ChartPalette::Color("AccentRed"));
        deleteShown_ = true;
    }
    painter.restore();
}

void DrawablePaneBase::SelectDrawing(int index) {
    if (index == selected_) return;
    selected_ = index;
    deleteShown_ = false;
    update();
    emit SelectionChanged();
}

void DrawablePaneBase::DeleteSelectedDrawing() {
    if (selected_ < 0 || selected_ >= DrawingCount()) return;
    // Erased before ClearSelection, which resets the index needed here. SelectionChanged therefore
    // goes out before DrawingsChanged, with the list already shortened.
    drawings_.erase(drawings_.begin() + selected_);
    ClearSelection();
    emit DrawingsChanged();
}

// Ends placing for the drag and for the second click alike. The drawing is stored before SetTool,
// which discards anything pending, and the tool falls back to None, so the next drawing needs a
// tool chosen again.
void DrawablePaneBase::CommitPendingDrawing() {
    if (!pending_) return;
    drawings_.push_back(*pending_);
    pending_.reset();
    dragging_ = false;
    emit DrawingsChanged();
    SetTool(DrawTool::None);
    emit ToolAutoReset();
    update();
}

// ---- toolkit events ----

void DrawablePaneBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Render(painter, size());
}

// Placing takes either one drag or two clicks. The first press sets both anchors to the same
// point; a drag is committed on release, otherwise the drawing stays pending and the second press
// fixes the second anchor. Without a tool the delete button is tested before the drawings it may
// cover, and a press on empty space clears the selection.
void DrawablePaneBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    const double y = event->position().y();
    if (tool_ != DrawTool::None) {
        if (x >= width() - LabelStrip) {
            event->ignore();
            return;
        }
        const DateTime t = XToTime(x);
        const double v = YToValue(y);
        if (!pending_) {
            PaneDrawing d;
            d.Type = static_cast<std::int32_t>(tool_);
            d.T1 = d.T2 = t;
            d.V1 = d.V2 = v;
            d.Thickness = look_.Thickness;
            d.ColorHex = look_.ColorHex;
            d.LineStyle = look_.LineStyle;
            pending_ = d;
            dragging_ = true;
            pressX_ = x;
            pressY_ = y;
            captured_ = true;
            // Keeps moves and the release coming here when the pointer leaves the pane during the
            // drag; captured_ remembers that the release has to undo it.
            if (isVisible()) grabMouse();
            update();
        } else {
            pending_->T2 = t;
            pending_->V2 = v;
            CommitPendingDrawing();
        }
        event->accept();
        return;
    }
    if (deleteShown_ && x >= deleteRect_.left() && x <= deleteRect_.right() && y >= deleteRect_.top() &&
        y <= deleteRect_.bottom()) {
        DeleteSelectedDrawing();
        event->accept();
        return;
    }
    const int hit = HitTest(x, y);
    SelectDrawing(hit);
    if (hit < 0) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void DrawablePaneBase::UpdateCursor(double x, double y) {
    const bool overButton = deleteShown_ && deleteRect_.contains(QPointF(x, y));
    setCursor(overButton || HitTest(x, y) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DrawablePaneBase::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    const double y = event->position().y();
    // Only the second anchor follows the pointer. Horizontal and vertical lines are painted from
    // the first one, so they stay where they were pressed.
    if (pending_) {
        pending_->T2 = XToTime(x);
        pending_->V2 = YToValue(y);
        update();
        return;
    }
    if (tool_ == DrawTool::None) UpdateCursor(x, y);
    const int visible = CandleChart::VisibleCount();
    if (slotWidth_ > 0 && visible > 0) {
        const int s = CandleChart::StartIndex();
        // With left_ 10 and slot width 8, x = 31 gives column 2. The clamp keeps positions left of
        // the plot on the first visible slot and those over the label strip on the last.
        const double cols = std::trunc((x - left_) / slotWidth_);
        const double h =
            std::clamp(static_cast<double>(s) + cols, static_cast<double>(s), static_cast<double>(s) + visible - 1);
        CandleChart::SetHover(true, static_cast<int>(h));
    }
    update();
}

void DrawablePaneBase::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Released before the early return below, so the grab ends even if the pending drawing was
    // dropped during the drag, for example by SetTool.
    if (captured_) {
        captured_ = false;
        if (QWidget::mouseGrabber() == this) releaseMouse();
    }
    if (!pending_) return;
    const double x = event->position().x();
    const double y = event->position().y();
    const DrawTool type = pending_->Tool();
    // Lines with one anchor need no drag. Others commit when the pointer moved more than 4 px,
    // both axes added: 3 across and 2 down commits, 2 and 2 leaves the drawing waiting for a
    // second click.
    if (type == DrawTool::HLine || type == DrawTool::VLine ||
        (dragging_ && std::abs(x - pressX_) + std::abs(y - pressY_) > 4)) {
        CommitPendingDrawing();
    }
}

void DrawablePaneBase::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    CandleChart::SetHover(false, 0);
    update();
}

void DrawablePaneBase::keyPressEvent(QKeyEvent* event) {
    // Without a selection the key is ignored and so reaches the parent widget.
    if (selected_ < 0) {
        event->ignore();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            DeleteSelectedDrawing();
            event->accept();
            return;
        case Qt::Key_Escape:
            ClearSelection();
            event->accept();
            return;
        default: event->ignore();
    }
}

}  // namespace tavlin
