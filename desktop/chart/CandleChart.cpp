/*
 * Runs the candle chart widget: it takes in candles, overlays, markers and drawings, turns
 * pointer, wheel and key input into panning, zooming, hovering and selecting, and decides how much
 * to repaint. New candles pass through ReplaceSlots, which finds the first changed slot, and then
 * through ViewportMath, which adjusts the view. Each paint leaves a record in painted_, and
 * UpdateChangedFrom compares against it to repaint only the changed columns where that is enough.
 * The horizontal view and the hover are shared by all charts, while the vertical state, tool and
 * selection belong to each one. Pointer positions are converted with ChartScale::Dip before they
 * are tested.
 */
#include "desktop/chart/CandleChart.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include "desktop/chart/DrawingGeometry.h"
#include "desktop/theme/ChartFonts.h"
#include "desktop/theme/ChartScale.h"

namespace tavlin {

namespace {

constexpr double AxisWidth = ViewportMath::AxisWidth;

}  // namespace

// Mouse tracking brings moves without a pressed button, which the hover needs. With tab focus
// only, a click does not focus the chart by itself; mousePressEvent does so when it hits a
// drawing, so that Delete reaches it. The opaque attribute stops Qt from clearing the background,
// so a paint has to fill its whole area.
CandleChart::CandleChart(QWidget* parent) : QWidget(parent), slots_(DemoCandles(DateTime::UtcNow())) {
    mapping_.Slots = slots_;
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ChartScale::FollowScaleAndTheme(this);
}

CandleChart::~CandleChart() = default;

double CandleChart::DipWidth() const { return ChartScale::DipSize(*this).width(); }

// One view for every chart in the process: a pan or zoom in one chart moves the slot range of the
// others. Changing it repaints nothing, so callers follow it with update() and, where the range
// moved, ViewportChanged.
ChartViewport& CandleChart::Viewport() {
    static ChartViewport shared;
    return shared;
}

ChartHoverNotifier& CandleChart::HoverNotifier() {
    // Never destroyed: panes may still disconnect from it while the program exits.
    static auto* notifier = new ChartHoverNotifier;
    return *notifier;
}

void CandleChart::SetHover(bool hovered, int index) {
    ChartViewport& view = Viewport();
    // Emitting only on a real change keeps a listener that sets the same hover again from going
    // round in a loop.
    if (view.Hovered == hovered && view.HoverIndex == index) return;
    view.Hovered = hovered;
    view.HoverIndex = index;
    emit HoverNotifier().HoverChanged();
}

// Returns the first slot whose candle differs. With 500 slots of which only the last moved it
// gives 499, with nothing changed it gives 500, and with a different number of slots it gives 0,
// since everything may have shifted.
int CandleChart::ReplaceSlots(std::span<const CandleDto> candles, const ChartSlots& slotMap) {
    std::vector<ChartCandle> next = InSlots(candles, slotMap);
    // The first slot that differs from the ones the kept rectangles and layer were built from.
    int changed = 0;
    if (next.size() == slots_.size()) {
        const auto differs = std::mismatch(next.begin(), next.end(), slots_.begin());
        changed = static_cast<int>(differs.first - next.begin());
    }
    // Several updates can arrive before the next paint, so the lowest index is kept: 480 followed
    // by 499 must stay 480, or slots 480 to 498 would be drawn from old rectangles.
    for (KeptRects* kept : {&candleRects_, &volumeRects_}) kept->ChangedFrom = std::min(kept->ChangedFrom, changed);
    candleRows_.Changed(changed);
    volumeRows_.Changed(changed);
    layerChangedFrom_ = std::min(layerChangedFrom_, changed);
    slots_ = std::move(next);
    // Set again with every replacement, so that the mapping never works on the earlier slots.
    mapping_.Slots = slots_;
    ++dataVersion_;
    return changed;
}

void CandleChart::RefreshMarkerSlots() { markerSlots_ = MarkerSlots(markers_, slots_); }

// Starts over with another set of candles: overlays, markers and the vertical state go, while the
// drawings stay, as they are anchored by time and price and not by slot. Fewer than two candles
// leave the chart as it was.
void CandleChart::SetCandles(std::span<const CandleDto> candles, const ChartSlots& slotMap) {
    if (candles.size() < 2) return;
    ReplaceSlots(candles, slotMap);
    // Dropping the overlays changes the whole layer, even where the new candles equal the old
    // ones.
    layerChangedFrom_ = 0;
    overlays_.clear();
    ++dataVersion_;
    markers_.clear();
    markerLabels_.clear();
    markerSlots_.clear();
    hitBoxes_.clear();
    selectedMarker_ = -1;
    vertical_.VerticalScale = 1;
    vertical_.VerticalOffset = 0;
    ViewportMath::OnSetCandles(Viewport(), vertical_, static_cast<int>(slots_.size()));
    update();
    emit ViewportChanged();
}

void CandleChart::UpdateCandles(std::span<const CandleDto> candles, const ChartSlots& slotMap) {
    if (candles.size() < 2) return;
    const int changed = ReplaceSlots(candles, slotMap);
    // Markers hold slot indices, which may point elsewhere after the replacement.
    RefreshMarkerSlots();
    // A copy, because Viewport() returns the shared object that the next call changes; a reference
    // would always compare equal.
    const ChartViewport before = Viewport();
    ViewportMath::OnUpdateCandles(Viewport(), vertical_, static_cast<int>(slots_.size()));
    UpdateChangedFrom(changed);
    const ChartViewport& after = Viewport();
    if (after.StartIndex != before.StartIndex || after.VisibleCount != before.VisibleCount ||
        after.CandleCount != before.CandleCount) {
        emit ViewportChanged();
    }
}

void CandleChart::FitAll() {
    ViewportMath::FitAll(Viewport(), vertical_, static_cast<int>(slots_.size()));
    update();
    emit ViewportChanged();
}

void CandleChart::FitAroundView() {
    ViewportMath::FitAroundView(Viewport(), vertical_, static_cast<int>(slots_.size()));
    update();
    emit ViewportChanged();
}

void CandleChart::PinToLatest() {
    ViewportMath::PinToLatest(Viewport(), vertical_, static_cast<int>(slots_.size()));
    update();
    emit ViewportChanged();
}

void CandleChart::SetLogScale(bool on) {
    if (vertical_.LogScale == on) return;
    vertical_.LogScale = on;
    update();
}

void CandleChart::SetOverlays(std::vector<ChartOverlaySeries> series) {
    // Compared before the move, while overlays_ still holds the series that were shown.
    const int changed = FirstChangedValue(overlays_, series);
    overlays_ = std::move(series);
    ++overlayVersion_;
    layerChangedFrom_ = std::min(layerChangedFrom_, changed);
    UpdateChangedFrom(changed);
}

// The lowest index at which any series differs: first differences at 498 and 499 give 498. Another
// number of series, colour, label or length gives 0, and equal series give the largest int, which
// UpdateChangedFrom takes as nothing to repaint.
int CandleChart::FirstChangedValue(const std::vector<ChartOverlaySeries>& a, const std::vector<ChartOverlaySeries>& b) {
    if (a.size() != b.size()) return 0;
    int first = std::numeric_limits<int>::max();
    for (std::size_t k = 0; k < a.size(); ++k) {
        const ChartOverlaySeries& x = a[k];
        const ChartOverlaySeries& y = b[k];
        if (x.Color != y.Color || x.Label != y.Label || x.Values.size() != y.Values.size()) return 0;
        const auto differs = std::mismatch(x.Values.begin(), x.Values.end(), y.Values.begin());
        if (differs.first != x.Values.end())
            first = std::min(first, static_cast<int>(differs.first - x.Values.begin()));
    }
    return first;
}

void CandleChart::UpdateChangedFrom(int from) {
    const int n = static_cast<int>(slots_.size());
    if (from >= n) return;  // nothing shown changed
    const QSizeF size = ChartScale::DipSize(*this);
    const double factor = InterfaceScale::Factor();
    // The narrow repaint is only right on top of a paint with the same size, scale and slot count.
    // It also needs an unchanged slot before the first changed one, so a change at slot 0 repaints
    // everything.
    if (!painted_ || painted_->W != size.width() || painted_->H != size.height() || painted_->Factor != factor ||
        painted_->Count != n || vertical_.CentreRequest || from < 1) {
        update();
        return;
    }
    const PaintedView& shown = *painted_;
    // The mapping a paint would use now, worked out as the paint does, on copies.
    ChartViewport view = Viewport();
    const VisibleSlots visible = ViewportMath::Normalise(view, n);
    ChartVerticalState vertical = vertical_;
    const PriceRange range = ViewportMath::ComputePriceRange(slots_, visible, vertical);
    // The tallest volume in view sets the scale of the bars, so a new maximum changes the height
    // of all of them and not just of the changed one.
    double maxVolume = 0;
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
        if (!c.IsEmpty() && std::isfinite(c.V)) maxVolume = std::max(maxVolume, c.V);
    }
    // A last candle that moves inside the shown price range passes. One that pushes the high above
    // range.Hi shifts every candle's height, and the whole chart is painted.
    const bool stands = view.StartIndex == shown.Start && view.VisibleCount == shown.Visible && range.Lo == shown.Lo &&
                        range.Hi == shown.Hi && vertical_.LogScale == shown.Log && maxVolume == shown.MaxVolume &&
                        from - 1 >= visible.I0;
    // Trade markers on the changed slots move with their candles.
    const bool markersMove =
        std::any_of(markerSlots_.begin(), markerSlots_.end(), [from](int slot) { return slot >= from - 1; });
    if (!stands || markersMove) {
        update();
        return;
    }
    ChartMapping mapping = mapping_;
    mapping.Lo = range.Lo;
    mapping.Hi = range.Hi;
    // In a pane 1000 wide and 500 high with 100 visible slots, the plot ends at 500 - 80 - 8 =
    // 412, is 400 high, and each slot is (1000 - 76) / 100 = 9.24 wide.
    mapping.PlotBottom = shown.H - 0.16 * shown.H - 8;
    mapping.PlotHeight = mapping.PlotBottom - 12;
    mapping.PlotLeft = 10;
    mapping.SlotWidth = (shown.W - 76) / shown.Visible;
    mapping.StartIndex = shown.Start;
    mapping.Log = shown.Log;
    mapping.Slots = slots_;
    // The changed slots' columns from the last unchanged one (whose overlay segments reach into them)
    // to the right edge, with the price axis; the legend's lines as shown and as they will be; the
    // latest-close row where it was and where it will be.
    const double left = std::min(mapping.IndexToX(from - 1) - mapping.SlotWidth / 2 - 4, shown.W - AxisWidth - 2);
    std::vector<QRectF> areas{QRectF(left, 0, shown.W - left, shown.H)};
    const auto legend = LayOutLegend(slots_[static_cast<std::size_t>(LegendIndex(visible))], shown.W);
    for (const std::vector<QRectF>* rects : {&shown.Legend, &legend.Backings}) {
        for (const QRectF& r : *rects) areas.push_back(r.adjusted(-2, -2, 2, 2));
    }
    for (const double y : {shown.CloseY, mapping.PriceToY(slots_.back().C)}) {
        // A price far outside the range gives a row that is not on screen, and a huge or
        // non-finite one would not survive the conversion to whole pixels below.
        if (std::isfinite(y) && std::abs(y) < 1e6) areas.emplace_back(0, y - 4, shown.W, 8);
    }
    QRegion region;
    for (const QRectF& area : areas) {
        // Rounded outwards with one more pixel for antialiasing: at factor 1.25, x from 10 to 13
        // becomes 12.5 to 16.25, then 12 to 17, and finally 11 to 18.
        region += QRectF(area.x() * factor, area.y() * factor, area.width() * factor, area.height() * factor)
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1);
    }
    update(region & rect());
}

void CandleChart::SetTradeMarkers(std::vector<TradeMarker> markers) {
    markers_ = std::move(markers);
    markerLabels_.clear();
    RefreshMarkerSlots();
    // The selection is an index into the markers just replaced.
    selectedMarker_ = -1;
    update();
}

// ---- drawings ----

void CandleChart::SetTool(DrawTool tool) {
    tool_ = tool;
    // Every tool change drops a half-placed drawing, so whoever wants to keep it must store it
    // first, as CommitPendingDrawing does.
    pending_.reset();
    placingStart_ = {};
    if (tool != DrawTool::None) ClearSelection();
    setCursor(tool != DrawTool::None ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

void CandleChart::RemoveLastDrawing() {
    if (drawings_.empty()) return;
    drawings_.pop_back();
    ClearSelection();
    emit DrawingsChanged();
    update();
}

void CandleChart::ClearDrawings() {
    if (drawings_.empty()) return;
    drawings_.clear();
    ClearSelection();
    emit DrawingsChanged();
    update();
}

void CandleChart::ClearSelection() {
    if (selected_ < 0) return;
    selected_ = -1;
    deleteButton_.reset();
    update();
    emit SelectionChanged();
}

std::optional<DrawingLook> CandleChart::GetSelectedLook() const {
    if (selected_ < 0 || selected_ >= DrawingCount()) return std::nullopt;
    return drawings_[static_cast<std::size_t>(selected_)].Look();
}

// Changes the selected drawing only; look_, which new drawings start with, stays as it is.
void CandleChart::ApplyLookToSelected(const DrawingLook& look) {
    if (selected_ < 0 || selected_ >= DrawingCount()) return;
    ChartDrawing& drawing = drawings_[static_cast<std::size_t>(selected_)];
    drawing = drawing.WithLook(look);
    emit DrawingsChanged();
    update();
}

void CandleChart::AddTextDrawing(DateTime time, double price, const QString& label) {
    if (label.trimmed().isEmpty()) return;
    ChartDrawing drawing;
    drawing.Type = static_cast<std::int32_t>(DrawTool::Text);
    // A text has a single anchor, so both ends hold the same time and price.
    drawing.T1 = drawing.T2 = time;
    drawing.P1 = drawing.P2 = price;
    drawing.Label = label;
    drawing = drawing.WithLook(look_);
    drawings_.push_back(std::move(drawing));
    emit DrawingsChanged();
    update();
}

// Emits no DrawingsChanged, so a listener that saves on that signal is not run by loading.
void CandleChart::LoadDrawings(std::vector<ChartDrawing> drawings) {
    drawings_ = std::move(drawings);
    pending_.reset();
    placingStart_ = {};
    ClearSelection();
    update();
}

// An index of -1 selects nothing. The delete button's rectangle belonged to the earlier selection
// and must not take clicks for the new one.
void CandleChart::SelectDrawing(int index) {
    if (index == selected_) return;
    selected_ = index;
    deleteButton_.reset();
    update();
    emit SelectionChanged();
}

bool CandleChart::DeleteSelectedDrawing() {
    if (selected_ < 0 || selected_ >= DrawingCount()) return false;
    drawings_.erase(drawings_.begin() + selected_);
    // Erasing shifts the later indices down: after deleting drawing 2, the old 3 is the new 2, and
    // a kept selection would point at it.
    ClearSelection();
    emit DrawingsChanged();
    return true;
}

void CandleChart::CommitPendingDrawing() {
    if (pending_) drawings_.push_back(*pending_);
    pending_.reset();
    placingStart_ = {};
    emit DrawingsChanged();
    SetTool(DrawTool::None);
    emit ToolAutoReset();
    update();
}

QSizeF CandleChart::TextSize(const QString& text) const {
    // Measured at the unscaled size 12, to match the unscaled pane size that HitTestDrawing gives
    // the geometry.
    const QFontMetricsF metrics(ChartFonts::Font(12));
    return {metrics.horizontalAdvance(text), metrics.height()};
}

int CandleChart::HitTestDrawing(QPointF p) const {
    const QSizeF size = ChartScale::DipSize(*this);
    const DrawingGeometry geometry(mapping_, size.width(), size.height(),
                                   [this](const QString& t) { return TextSize(t); });
    return geometry.HitTest(drawings_, p.x(), p.y());
}

// ---- pointer and keys ----

void CandleChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press is always taken: Qt sends the drag's moves and release only to the widget that took it.
    event->accept();
    const QPointF p = ChartScale::Dip(event->position());
    const double axisLeft = DipWidth() - AxisWidth;
    const auto startDrag = [&] {
        if (p.x() >= axisLeft) {
            axis_ = {true, p.x(), p.y()};
        } else {
            pan_ = {true, p.x(), p.y()};
        }
    };
    // Without a tool the targets are tried in turn: delete button, trade marker, drawing. The
    // first two end the press, so neither starts a pan or changes the drawing underneath.
    if (tool_ == DrawTool::None) {
        if (deleteButton_ && p.x() >= deleteButton_->left() && p.x() <= deleteButton_->right() &&
            p.y() >= deleteButton_->top() && p.y() <= deleteButton_->bottom()) {
            DeleteSelectedDrawing();
            update();
            return;
        }
        for (const MarkerHitBox& hit : hitBoxes_) {
            const QRectF& r = hit.Box;
            if (p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom()) {
                // A second press on the selected marker deselects it.
                selectedMarker_ = selectedMarker_ == hit.Marker ? -1 : hit.Marker;
                update();
                return;
            }
        }
        if (selectedMarker_ >= 0) {
            selectedMarker_ = -1;
            update();
        }
        // A miss gives a negative index, which clears the selection. The drag starts either way,
        // so the chart can also be panned from on top of a drawing.
        const int hit = HitTestDrawing(p);
        SelectDrawing(hit);
        if (hit >= 0) setFocus(Qt::MouseFocusReason);
        startDrag();
        return;
    }
    if (p.x() >= axisLeft) {
        startDrag();
        return;
    }
    const ChartDataPoint point = DataPointAt(p);
    if (tool_ == DrawTool::Text) {
        emit TextRequested(point.Time, point.Price, p);
        SetTool(DrawTool::None);
        emit ToolAutoReset();
        return;
    }
    // Reached when the first press was released without a drag: the second press sets the other
    // end and finishes the drawing.
    if (pending_) {
        pending_->T2 = point.Time;
        pending_->P2 = point.Price;
        CommitPendingDrawing();
        return;
    }
    ChartDrawing drawing;
    drawing.Type = static_cast<std::int32_t>(tool_);
    // Both ends start at the pressed point; moves then carry the second one along.
    drawing.T1 = drawing.T2 = point.Time;
    drawing.P1 = drawing.P2 = point.Price;
    pending_ = drawing.WithLook(look_);
    placingStart_ = {true, p.x(), p.y()};
    update();
}

// With keepOutside, a pointer that leaves the slots keeps the last hovered one, which
// mouseMoveEvent uses while a drawing is being placed.
void CandleChart::UpdateHover(QPointF p, bool keepOutside) {
    const ViewportMath::HoverSlot hover = ViewportMath::HoverAt(p.x(), mapping_.SlotWidth, VisibleCount(),
                                                                mapping_.StartIndex, static_cast<int>(slots_.size()));
    if (!hover.Hovered && keepOutside) return;
    SetHover(hover.Hovered, hover.Index);
}

void CandleChart::UpdateCursor(QPointF p) {
    if (tool_ != DrawTool::None) return;
    if (p.x() >= DipWidth() - AxisWidth) {
        setCursor(Qt::SizeVerCursor);
        return;
    }
    const auto inside = [&p](const QRectF& r) {
        return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
    };
    bool hand = deleteButton_ && inside(*deleteButton_);
    for (const MarkerHitBox& hit : hitBoxes_) hand = hand || inside(hit.Box);
    hand = hand || HitTestDrawing(p) >= 0;
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CandleChart::mouseMoveEvent(QMouseEvent* event) {
    // Left ignored so that the move also goes on to the parent widget.
    event->ignore();
    const QPointF p = ChartScale::Dip(event->position());
    const bool snap = magnet_ && tool_ != DrawTool::None;
    // Only the stored pointer position snaps; the hover and cursor follow the real one.
    const QPointF point = snap ? mapping_.SnapToCandle(p.x(), p.y()) : p;
    if (pending_) {
        const ChartDataPoint data = DataPointAt(p);
        pending_->T2 = data.Time;
        pending_->P2 = data.Price;
        pointer_ = {true, point.x(), point.y()};
        UpdateHover(p, true);
        update();
        return;
    }
    const bool leftDown = (event->buttons() & Qt::LeftButton) != 0;
    if (axis_.Active && leftDown) {
        // Each move applies the distance since the last one, so the stored position has to advance
        // with it.
        vertical_.VerticalScale = ViewportMath::AxisDragScale(vertical_.VerticalScale, p.y() - axis_.Y);
        axis_.X = p.x();
        axis_.Y = p.y();
        update();
        return;
    }
    UpdateCursor(p);
    if (pan_.Active && leftDown) {
        ViewportMath::PanDrag drag{pan_.X, pan_.Y};
        // The stored position advances only when the step is taken; otherwise the next move is
        // measured from the same point and small movements are not lost.
        if (ViewportMath::PanStep(Viewport(), vertical_, static_cast<int>(slots_.size()), DipWidth(),
                                  mapping_.PlotHeight, drag, p.x(), p.y())) {
            pan_.X = drag.LastX;
            pan_.Y = drag.LastY;
            emit ViewportChanged();
        }
    }
    pointer_ = {true, point.x(), point.y()};
    UpdateHover(p, false);
    update();
}

void CandleChart::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    event->ignore();
    if (pending_) {
        const QPointF p = ChartScale::Dip(event->position());
        const bool oneAnchor = pending_->Tool() == DrawTool::HLine || pending_->Tool() == DrawTool::VLine;
        // Horizontal and vertical distances are added: 3 and 2 make 5 and finish the drawing,
        // while 2 and 2 make 4 and leave it waiting for a second press. Horizontal and vertical
        // lines need one point and finish at once.
        const bool dragged =
            placingStart_.Active && std::abs(p.x() - placingStart_.X) + std::abs(p.y() - placingStart_.Y) > 4;
        if (oneAnchor || dragged) CommitPendingDrawing();
    }
    pan_ = {};
    axis_ = {};
}

void CandleChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointer_ = {};
    SetHover(false, 0);
    update();
}

void CandleChart::wheelEvent(QWheelEvent* event) {
    const QPointF p = ChartScale::Dip(event->position());
    // When no zoom takes place the event is passed on, so a surrounding scroll area can use it.
    if (!ViewportMath::WheelZoom(Viewport(), vertical_, static_cast<int>(slots_.size()), p.x(), DipWidth(),
                                 event->angleDelta().y())) {
        event->ignore();
        return;
    }
    event->accept();
    update();
    emit ViewportChanged();
}

void CandleChart::keyPressEvent(QKeyEvent* event) {
    // Without a selection every key goes on to the parent, Delete and Escape included.
    if (selected_ < 0) {
        event->ignore();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            DeleteSelectedDrawing();
            update();
            event->accept();
            return;
        case Qt::Key_Escape:
            ClearSelection();
            event->accept();
            return;
        default: event->ignore();
    }
}

void CandleChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    painter.scale(factor, factor);
    // The painter carries the scale, so Render works in unscaled units on the full pane even when
    // Qt clips the paint to a small region.
    Render(painter, ChartScale::DipSize(*this));
    painted_ = rendered_;
    // Added here because Render is not given the factor, and UpdateChangedFrom has to notice when
    // it changes.
    if (painted_) painted_->Factor = factor;
}

}  // namespace tavlin
