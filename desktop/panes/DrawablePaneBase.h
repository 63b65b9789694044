#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "core/time/DateTime.h"
#include "desktop/chart/ChartDrawing.h"
#include "desktop/chart/IDrawSurface.h"
#include "desktop/panes/PaneDrawing.h"
#include "desktop/panes/PixelLayer.h"

namespace tavlin {

// One value per chart slot, none where the indicator has no value.
using PaneSeries = std::vector<std::optional<double>>;

// One readout of a pane's legend row.
struct PaneLegendEntry {
    QString Text;
    QColor Color;
    bool operator==(const PaneLegendEntry&) const = default;
};

// The base of the lower indicator panes. A pane keeps no viewport of its own: every paint reads the candle
// chart's shared one, so all panes scroll, zoom and hover in step with the chart. The base holds the
// layout of the last paint with its mappings, the common frame of a paint, the pane's own drawings and the
// pointer and key handling that places and edits them.
class DrawablePaneBase : public QWidget, public IDrawSurface {
    Q_OBJECT

public:
    using PaneDrawing = tavlin::PaneDrawing;

    ~DrawablePaneBase() override;

    // Open time of every chart slot, index-aligned with the pane's series. Setting it does not repaint.
    const std::vector<DateTime>& Times() const { return times_; }
    void SetTimes(std::vector<DateTime> times) { times_ = std::move(times); }

    // Replaces the drawings without raising DrawingsChanged.
    void LoadDrawings(std::vector<PaneDrawing> drawings);
    const std::vector<PaneDrawing>& Drawings() const { return drawings_; }
    const std::optional<PaneDrawing>& PendingDrawing() const { return pending_; }
    int SelectedDrawing() const { return selected_; }
    DrawTool ActiveTool() const { return tool_; }
    const DrawingLook& CurrentLook() const { return look_; }
    std::optional<QRectF> DeleteButton() const {
        return deleteShown_ ? std::optional<QRectF>(deleteRect_) : std::nullopt;
    }
    bool PointerCaptured() const { return captured_; }

    // Drawing surface.
    void SetTool(DrawTool tool) override;
    void SetDrawingLook(const DrawingLook& look) override { look_ = look; }
    bool HasDrawings() const override { return !drawings_.empty(); }
    int DrawingCount() const override { return static_cast<int>(drawings_.size()); }
    void RemoveLastDrawing() override;
    void ClearDrawings() override;
    bool HasSelection() const override { return selected_ >= 0; }
    void ClearSelection() override;
    std::optional<DrawingLook> GetSelectedLook() const override;
    void ApplyLookToSelected(const DrawingLook& look) override;

    // The label of a horizontal-line drawing: "0.##" in the current culture unless a pane says otherwise.
    virtual QString FormatValue(double value) const;
    // The readouts at a slot, one per series with a value there, in the pane's series order; none when the
    // slot lies outside the data or no series has a value.
    virtual std::optional<std::vector<PaneLegendEntry>> LegendValuesAt(int index) const = 0;

    // The whole paint into any painter at the given size, as paintEvent does it.
    virtual void Render(QPainter& painter, QSizeF size) = 0;

    // Layout of the last paint.
    double PlotLeft() const { return left_; }
    double PlotRight() const { return right_; }
    double PlotTop() const { return top_; }
    double PlotBottom() const { return bottom_; }
    double SlotWidth() const { return slotWidth_; }
    double ValueMin() const { return min_; }
    double ValueMax() const { return max_; }
    int LayoutStart() const { return start_; }

signals:
    void DrawingsChanged();
    void ToolAutoReset();
    void SelectionChanged();

protected:
    DrawablePaneBase(QWidget* parent = nullptr);

    // The frame of a paint once the pane has data and room: plot rectangle and the visible slots
    // [From, End) of the shared viewport.
    struct Frame {
        double W = 0, H = 0;
        double Left = 0, Top = 0, Right = 0, Bottom = 0;
        double PW = 0, PH = 0;
        int S = 0, N = 0;
        int From = 0, End = 0;
        double SlotWidth() const { return PW / N; }
    };
    // Background and the early ends of a paint: nothing below 20 x 20, the background only without two
    // primary entries, without plot room or without visible slots.
    std::optional<Frame> BeginFrame(QPainter& painter, QSizeF size, int primaryLength) const;
    // The frame a paint at the given size would have now, without painting.
    static std::optional<Frame> FrameFor(QSizeF size, int primaryLength);

    void SetLayout(int start, double left, double right, double top, double bottom, double slotWidth, double min,
                   double max);
    double ValueToY(double v) const { return bottom_ - (v - min_) / std::max(1e-9, max_ - min_) * plotHeight_; }
    double YToValue(double y) const;
    double IndexToX(double i) const { return left_ + (i - start_) * slotWidth_ + slotWidth_ / 2; }
    int XToIndex(double x) const;
    double TimeToX(DateTime t) const;
    DateTime XToTime(double x) const;
    int IndexOfTime(DateTime t) const;
    int HitTest(double x, double y) const;

    // The hovered slot when it lies among the visible slots of the frame.
    static std::optional<int> HoveredIn(const Frame& frame);
    void DrawHoverDot(QPainter& painter, int index, const QColor& color, double value) const;
    void DrawValueLabel(QPainter& painter, const Frame& frame, const QString& text, double y) const;
    void DrawTitle(QPainter& painter, const Frame& frame, const QString& title, const QColor& color) const;
    // Open figures over the runs of consecutive visible slots with a value, each value through toY; the
    // dense form goes into `layer` when one is given.
    template <class ToY>
    void StrokeRuns(QPainter& painter, const Frame& frame, std::span<const std::optional<double>> values, ToY&& toY,
                    PixelLayer* layer = nullptr);
    void RenderDrawings(QPainter& painter);
    static double DeviceScale(const QPainter& painter) {
        return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    }
    // Slots narrower than three device pixels: lines and areas take their dense forms.
    bool Dense(const QPainter& painter) const { return slotWidth_ * DeviceScale(painter) < 3; }

    void SelectDrawing(int index);
    void DeleteSelectedDrawing();
    void CommitPendingDrawing();

    // A present, finite entry of a series; out-of-range indices and NaN read as no value.
    static std::optional<double> At(std::span<const std::optional<double>> series, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= series.size()) return std::nullopt;
        const std::optional<double>& v = series[static_cast<std::size_t>(index)];
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    }
    // The same entry as a number, NaN where At gives none: for the loops over every visible slot, which
    // would otherwise copy an optional per slot through memory.
    static double ValueAt(std::span<const std::optional<double>> series, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= series.size())
            return std::numeric_limits<double>::quiet_NaN();
        const std::optional<double>& v = series[static_cast<std::size_t>(index)];
        return v.has_value() && std::isfinite(*v) ? *v : std::numeric_limits<double>::quiet_NaN();
    }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Reused by every paint so that walking the visible slots allocates nothing per slot.
    std::vector<QPointF> points_;

private:
    QPointF Anchor1(const PaneDrawing& d) const;
    QPointF Anchor2(const PaneDrawing& d) const;
    std::vector<QPointF> Handles(const PaneDrawing& d) const;
    void PaintDrawing(QPainter& painter, const PaneDrawing& d, const QColor& brand);
    bool ClearSelectionQuietly();
    void UpdateCursor(double x, double y);

    std::vector<PaneDrawing> drawings_;
    std::optional<PaneDrawing> pending_;
    DrawingLook look_;
    std::vector<DateTime> times_;
    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 1;
    double plotHeight_ = 1;
    double slotWidth_ = 1;
    double min_ = 0, max_ = 1;
    int start_ = 0;
    DrawTool tool_ = DrawTool::None;
    int selected_ = -1;
    bool dragging_ = false;
    double pressX_ = 0, pressY_ = 0;
    bool deleteShown_ = false;
    QRectF deleteRect_;
    bool captured_ = false;
};

template <class ToY>
void DrawablePaneBase::StrokeRuns(QPainter& painter, const Frame& frame, std::span<const std::optional<double>> values,
                                  ToY&& toY, PixelLayer* layer) {
    points_.clear();
    const double scale = DeviceScale(painter);
    const bool dense = Dense(painter);
    const QPen pen = painter.pen();
    const auto flush = [&] {
        if (points_.size() >= 2) {
            if (dense && layer != nullptr) {
                const QRgb colour = PixelLayer::Premultiplied(pen.color());
                const auto count = static_cast<int>(points_.size());
                layer->PolylinePair(points_.data(), count, colour, 0.25);
            } else if (dense) {
                // Where slots are narrower than the line is wide, two one-pixel strokes half a pixel apart
                // give the same look at a fraction of the cost of a wide anti-aliased stroke.
                QPen thin(pen.brush(), 0);
                painter.setPen(thin);
                const QPointF shift(0.25 / scale, 0.25 / scale);
                for (QPointF& p : points_) p -= shift;
                painter.drawPolyline(points_.data(), static_cast<int>(points_.size()));
                for (QPointF& p : points_) p += 2 * shift;
                painter.drawPolyline(points_.data(), static_cast<int>(points_.size()));
                painter.setPen(pen);
            } else {
                // Short pieces sharing their end segments: the stroker's cost grows much faster than the
                // length of the line.
                constexpr std::size_t piece = 8;
                for (std::size_t from = 0; from + 1 < points_.size(); from += piece) {
                    const std::size_t count = std::min(piece + 2, points_.size() - from);
                    painter.drawPolyline(points_.data() + from, static_cast<int>(count));
                }
            }
        }
        points_.clear();
    };
    for (int i = frame.From; i < frame.End; ++i) {
        const double v = ValueAt(values, i);
        if (!std::isfinite(v)) {
            flush();
            continue;
        }
        points_.emplace_back(IndexToX(i), toY(v));
    }
    flush();
}

}  // namespace tavlin
