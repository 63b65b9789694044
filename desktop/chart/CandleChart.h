#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "api_contracts/market/CandleDto.h"
#include "desktop/chart/CandleRaster.h"
#include "desktop/chart/ChartCandle.h"
#include "desktop/chart/ChartDrawing.h"
#include "desktop/chart/ChartMapping.h"
#include "desktop/chart/ChartSlotList.h"
#include "desktop/chart/ChartSpriteCache.h"
#include "desktop/chart/ChartViewport.h"
#include "desktop/chart/IDrawSurface.h"
#include "desktop/chart/KeptSlotRows.h"
#include "desktop/chart/TradeMarker.h"

class QPainter;

namespace tavlin {

// Raises HoverChanged for the one hovered slot that every chart pane shares.
class ChartHoverNotifier : public QObject {
    Q_OBJECT

signals:
    void HoverChanged();
};

// A price overlay of the chart's indicators: one optional value per slot.
struct ChartOverlaySeries {
    std::vector<std::optional<double>> Values;
    QColor Color;
    QString Label;

    bool operator==(const ChartOverlaySeries&) const = default;
};

// The candle chart: candles in equally wide time slots under the viewport all chart panes share, with the
// price grid, volume, overlays, trade markers, drawings, the latest-price tag and an OHLC legend, painted
// from its data on every paint.
class CandleChart : public QWidget, public IDrawSurface {
    Q_OBJECT

public:
    using Candle = ChartCandle;

    explicit CandleChart(QWidget* parent = nullptr);
    ~CandleChart() override;

    // The shared viewport, one for the whole program (UI thread only).
    static ChartViewport& Viewport();
    static int StartIndex() { return Viewport().StartIndex; }
    static int VisibleCount() { return Viewport().VisibleCount; }
    static int CandleCount() { return Viewport().CandleCount; }
    static ViewportMath::HoverSlot Hover() { return {Viewport().Hovered, Viewport().HoverIndex}; }
    // Stores the pair and raises HoverChanged only when it differs from the stored one.
    static void SetHover(bool hovered, int index);
    static ChartHoverNotifier& HoverNotifier();
    static int RightPadding(int count) { return ViewportMath::RightPadding(count); }

    // Candle input. Fewer than two candles are ignored.
    void SetCandles(std::span<const CandleDto> candles, const ChartSlots& slotMap);
    void UpdateCandles(std::span<const CandleDto> candles, const ChartSlots& slotMap);
    const std::vector<ChartCandle>& Slots() const { return slots_; }

    // Toolbar commands.
    void FitAll();
    void FitAroundView();
    void PinToLatest();
    bool FitAllMode() const { return vertical_.FitAllMode; }
    void SetFitAllMode(bool on) { vertical_.FitAllMode = on; }
    bool LogScale() const { return vertical_.LogScale; }
    void SetLogScale(bool on);
    double VerticalScale() const { return vertical_.VerticalScale; }
    double VerticalOffset() const { return vertical_.VerticalOffset; }

    // The mapping of the last paint.
    const ChartMapping& Mapping() const { return mapping_; }
    double IndexToX(double i) const { return mapping_.IndexToX(i); }
    double PriceToY(double p) const { return mapping_.PriceToY(p); }
    double YToPrice(double y) const { return mapping_.YToPrice(y); }
    ChartDataPoint DataPointAt(QPointF p) const { return mapping_.DataPointAt(p.x(), p.y(), magnet_); }

    // Overlays and trade markers; both are emptied by SetCandles.
    void SetOverlays(std::vector<ChartOverlaySeries> series);
    void SetTradeMarkers(std::vector<TradeMarker> markers);
    const std::vector<TradeMarker>& TradeMarkers() const { return markers_; }
    int SelectedTradeMarker() const { return selectedMarker_; }
    struct MarkerHitBox {
        int Marker = 0;
        QRectF Box;
    };
    const std::vector<MarkerHitBox>& MarkerHitBoxes() const { return hitBoxes_; }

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

    void AddTextDrawing(DateTime time, double price, const QString& label);
    void LoadDrawings(std::vector<ChartDrawing> drawings);
    void SelectDrawing(int index);
    bool DeleteSelectedDrawing();
    void CommitPendingDrawing();
    const std::vector<ChartDrawing>& Drawings() const { return drawings_; }
    int SelectedDrawing() const { return selected_; }
    const std::optional<ChartDrawing>& PendingDrawing() const { return pending_; }
    DrawTool ActiveTool() const { return tool_; }
    bool MagnetMode() const { return magnet_; }
    void SetMagnetMode(bool on) { magnet_ = on; }
    int HitTestDrawing(QPointF p) const;
    std::optional<QRectF> DeleteButton() const { return deleteButton_; }

    // The whole paint into any painter, at the given size in device-independent pixels.
    void Render(QPainter& painter, QSizeF size);

signals:
    void ViewportChanged();
    void DrawingsChanged();
    void SelectionChanged();
    void ToolAutoReset();
    void TextRequested(tavlin::DateTime time, double price, QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Gesture {
        bool Active = false;
        double X = 0;
        double Y = 0;
    };

    // Returns the first slot that differs from the ones shown before (the slot count when none does).
    int ReplaceSlots(std::span<const CandleDto> candles, const ChartSlots& slotMap);
    // Asks for a repaint of what a change of the slots and overlay values from the given slot on alters
    // where the last paint's mapping still stands, of the whole chart otherwise.
    void UpdateChangedFrom(int from);
    // The first slot whose overlay values differ between the two lists; 0 when the lists differ in more
    // than values.
    static int FirstChangedValue(const std::vector<ChartOverlaySeries>& a, const std::vector<ChartOverlaySeries>& b);
    void RefreshMarkerSlots();
    void UpdateHover(QPointF p, bool keepOutside);
    void UpdateCursor(QPointF p);
    QSizeF TextSize(const QString& text) const;
    double DipWidth() const;

    void PaintGrid(QPainter& painter, double width, double height);
    void PaintGridLabels(QPainter& painter, double width, double height);
    void PaintCandles(QPainter& painter, const VisibleSlots& visible, int fromColumn);
    // With `fromColumn`, the rectangles that end left of that device column are left out.
    void DrawDeviceRects(QPainter& painter, const std::vector<QRect>& rects, const QColor& color,
                         int fromColumn = std::numeric_limits<int>::min()) const;
    // With `fromX`, only what reaches right of it is drawn; the painter is clipped there.
    void PaintLayer(QPainter& painter, const VisibleSlots& visible, double width, double height,
                    const QColor& background, double fromX = -std::numeric_limits<double>::infinity());
    void PaintUpper(QPainter& painter, const VisibleSlots& visible, double width, double height, double maxVolume);
    std::vector<QRectF> HoverDots(const VisibleSlots& visible, double height) const;
    bool HoverDotsOnlyOverLayer(const VisibleSlots& visible, double height, double scale) const;
    // The overlay lines from the given one on.
    // The overlay lines from the given one on; with `fromX`, only the parts that reach right of it.
    void PaintOverlays(QPainter& painter, const VisibleSlots& visible, std::size_t first = 0,
                       double fromX = -std::numeric_limits<double>::infinity());
    void PaintHoverDots(QPainter& painter, const VisibleSlots& visible, double height);
    void PaintLatestCloseLine(QPainter& painter, double width, double height);
    void PaintDrawings(QPainter& painter, double width, double height);
    void PaintDrawing(QPainter& painter, const ChartDrawing& drawing, double width, double height);
    void PaintVolume(QPainter& painter, const VisibleSlots& visible, double width, double height, double maxVolume);
    void PaintMarkers(QPainter& painter);
    void PaintCallout(QPainter& painter, double width, double height);
    void PaintSelection(QPainter& painter, double width, double height);
    void PaintPriceTags(QPainter& painter, double width, double height);
    void PaintLegend(QPainter& painter, const VisibleSlots& visible, double width);
    // Where the legend's parts and its backings go for the given candle.
    struct LegendLayout {
        std::vector<std::pair<QString, QString>> Parts;  // none for an empty slot
        std::vector<QPointF> At;
        std::vector<QRectF> Backings;
    };
    LegendLayout LayOutLegend(const ChartCandle& candle, double width);
    // The legend's texts, kept for the candle they were made for: at a new width they are only laid out.
    std::optional<ChartCandle> legendCandle_;
    std::vector<std::pair<QString, QString>> legendParts_;
    int LegendIndex(const VisibleSlots& visible) const;

    std::vector<ChartCandle> slots_;
    ChartVerticalState vertical_;
    ChartMapping mapping_;

    std::vector<ChartOverlaySeries> overlays_;
    std::vector<TradeMarker> markers_;
    std::vector<int> markerSlots_;
    // The markers' numbers as their labels show them, and their widths; emptied with every new list.
    std::vector<QString> markerLabels_;
    std::vector<double> markerLabelWidths_;
    std::vector<MarkerHitBox> hitBoxes_;
    int selectedMarker_ = -1;

    std::vector<ChartDrawing> drawings_;
    std::optional<ChartDrawing> pending_;
    DrawTool tool_ = DrawTool::None;
    DrawingLook look_;
    int selected_ = -1;
    Gesture placingStart_;
    std::optional<QRectF> deleteButton_;
    bool magnet_ = false;

    Gesture pointer_;
    Gesture pan_;
    Gesture axis_;

    // What the kept layer (background, grid, price labels, candles, overlay lines) was painted from.
    struct LayerKey {
        double W = 0;
        double H = 0;
        double Scale = 0;
        int Start = 0;
        int Visible = 0;
        double Lo = 0;
        double Hi = 0;
        bool Log = false;
        std::uint64_t Data = 0;
        std::uint64_t Overlays = 0;
        int Hints = 0;
        std::array<QRgb, 5> Colors{};
        bool operator==(const LayerKey&) const = default;
    };
    // Raised whenever the candles change, and whenever the overlays do.
    std::uint64_t dataVersion_ = 0;
    std::uint64_t overlayVersion_ = 0;
    std::optional<LayerKey> layerKey_;
    // The first slot whose candle or overlay values changed since the kept layer was painted: a paint
    // under the same view repaints the layer only from there on.
    int layerChangedFrom_ = 0;
    // What the last paint on screen showed that a live candle can change, with the mapping it showed it
    // under: the region a change asks to repaint is worked out against it.
    struct PaintedView {
        double W = 0;
        double H = 0;
        double Factor = 0;
        int Start = 0;
        int Visible = 0;
        int Count = 0;
        double Lo = 0;
        double Hi = 0;
        bool Log = false;
        double MaxVolume = 0;
        double CloseY = 0;
        std::vector<QRectF> Legend;
    };
    std::optional<PaintedView> rendered_;
    std::optional<PaintedView> painted_;
    // What the second kept layer (the latest-close row, drawings, volume, trade markers over the first
    // one) was painted from besides the first layer's key.
    struct UpperKey {
        LayerKey Layer;
        QRgb Brand = 0;
        std::vector<ChartDrawing> Drawings;
        std::optional<ChartDrawing> Pending;
        std::vector<TradeMarker> Markers;
        std::vector<int> MarkerSlots;
        bool operator==(const UpperKey&) const = default;
    };
    std::optional<UpperKey> upperKey_;
    QImage upper_;
    std::optional<LayerKey> paintKey_;
    std::optional<LayerKey> volumeKey_;
    QImage layer_;
    // The overlay lines painted into the kept layer: lines added after them are painted over it.
    std::vector<ChartOverlaySeries> layerOverlays_;
    ChartSpriteCache sprites_;

    // The rectangles of the candles and of the volume bars before the last few visible slots, as the last
    // paint built them: a paint under the same mapping whose slots changed only from there on (a live
    // candle) builds just the rest. Any other change builds them all.
    struct RectGeometry {
        double Lo = 0;
        double Hi = 0;
        double PlotBottom = 0;
        double PlotHeight = 0;
        double PlotLeft = 0;
        double SlotWidth = 0;
        int StartIndex = 0;
        bool Log = false;
        double Scale = 0;
        double Height = 0;
        double MaxVolume = 0;
        int First = 0;
        std::array<QRgb, 2> Colors{};
        bool operator==(const RectGeometry&) const = default;
    };
    struct KeptRects {
        std::optional<RectGeometry> Geometry;
        int Until = 0;  // the rectangles of the slots before this one
        std::vector<QRect> Up, Down;
        // The first slot that changed since they were built; none while the slots are as they were.
        int ChangedFrom = 0;
    };
    RectGeometry GeometryOf(const VisibleSlots& visible, double height, double maxVolume, QRgb up, QRgb down) const;
    // Where a paint's loop over the visible slots starts: the lists restored from the kept ones where they
    // still hold, emptied otherwise; `keepAt` is the slot at whose start the lists are to be kept.
    int ResumeRects(KeptRects& kept, const RectGeometry& geometry, const VisibleSlots& visible, int& keepAt);
    static void KeepRects(KeptRects& kept, const RectGeometry& geometry, int until, const std::vector<QRect>& up,
                          const std::vector<QRect>& down);
    KeptRects candleRects_;
    KeptRects volumeRects_;
    // The device rows of each visible candle and volume bar, kept while the vertical mapping stands: a
    // paint at a new width (a resize) works out only their columns.
    struct RowMapping {
        double Lo = 0;
        double Hi = 0;
        double PlotBottom = 0;
        double PlotHeight = 0;
        bool Log = false;
        double Scale = 0;
        bool operator==(const RowMapping&) const = default;
    };
    struct CandleRows {
        int WickTop = 0;
        int WickBottom = 0;
        int BodyTop = 0;
        int BodyBottom = 0;
        bool Shown = false;
        bool Up = false;
    };
    struct VolumeMapping {
        double Height = 0;
        double MaxVolume = 0;
        double Scale = 0;
        bool operator==(const VolumeMapping&) const = default;
    };
    struct VolumeRow {
        int Top = 0;
        bool Shown = false;
        bool Up = false;
    };
    KeptSlotRows<RowMapping, CandleRows> candleRows_;
    KeptSlotRows<VolumeMapping, VolumeRow> volumeRows_;
    long long volumeRowCount_ = 0;  // the pixel rows of the kept volume bars

    // Buffers of the paint, kept between paints so that a paint allocates nothing per bar.
    CandleRaster volume_;
    std::vector<QRect> upRects_, downRects_;
    double deviceScale_ = 1;
    std::vector<double> gridPrices_;
    std::vector<double> gridRows_;
    std::vector<QPointF> line_;
    std::vector<QRectF> dots_;
};

}  // namespace tavlin
