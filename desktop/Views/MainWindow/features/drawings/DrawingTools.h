#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/time/DateTime.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

class Border;
class DrawablePaneBase;
class Ellipse;
class IDrawSurface;
class LineSample;
class MainWindow;
class Path;
class StackPanel;
class TextBox;

// The drawing rail at the left edge of the chart area: arms the drawing tools of the candle chart and the
// lower panes, snaps to candles with the magnet, sets the weight, style and colour of new drawings (or of
// the selected one), undoes the last drawing and clears them all, and collapses to its expand button. It
// drives every surface through IDrawSurface alone and treats the chart and the panes as one set. The
// magnet, the rail's open state and the look of new drawings are chart preferences; the armed tool is
// not stored. UI thread only.
class DrawingTools {
public:
    // A lower pane as the rail and the drawing store know it: the surface and its pane label.
    struct PaneSurface {
        DrawablePaneBase* Pane = nullptr;
        QString Label;
    };

    explicit DrawingTools(MainWindow& window);
    ~DrawingTools();
    DrawingTools(const DrawingTools&) = delete;
    DrawingTools& operator=(const DrawingTools&) = delete;

    // Once at construction: the rail's buttons into DrawRailHost, and the candle chart's drawing events.
    void BuildDrawTools();
    // Once at construction: the rail follows the sizes of the chart host, the legend and itself.
    void WireDrawRailClamp();

    // The candle chart first, then every lower pane in pane order.
    std::vector<IDrawSurface*> AllSurfaces() const;
    IDrawSurface* SelectedSurface() const;

    // The lower panes, after every build of them: each new pane gets the armed tool and the rail's look,
    // loads its stored drawings and is hooked to the rail; the old panes are dropped from the undo
    // bookkeeping.
    void SetPanes(std::vector<PaneSurface> panes);

    void SelectDrawTool(DrawTool tool);
    void OnAnyToolAutoReset();
    void NoteDrawingCount(IDrawSurface* surface);
    void OnSurfaceSelectionChanged(IDrawSurface* surface);
    void ToggleMagnet();
    void ToggleDrawRail();
    void OpenWeightFlyout();
    void OpenColorFlyout();
    void UndoLastDrawing();
    void ClearAllDrawings();
    void OnChartTextRequested(DateTime time, double price, QPointF position);

    DrawingLook CurrentDrawingLook() const;
    // Changes the selected drawing's look, or else the rail's look for new drawings (stored with the chart
    // preferences); the previews follow in both cases.
    void ChangeDrawingLook(const std::function<DrawingLook(DrawingLook)>& change);

    void RenderToolButtons();
    void RenderMagnetButton();
    void ApplyDrawRailOpen();
    void RefreshLookPreviews();
    void RepaintDrawRail();

    void QueuePositionDrawRail();
    void PositionDrawRail();

    DrawTool ActiveDrawTool() const { return activeDrawTool_; }
    IDrawSurface* LastDrawnSurface() const { return lastDrawnSurface_; }
    bool MagnetOn() const;
    bool DrawRailOpen() const;
    // The look new drawings get.
    DrawingLook RailLook() const;

    // The eight colour choices of the colour flyout, the accent first.
    static const std::vector<UiKit::ColourSwatch>& DrawColorSwatches();
    // The weights of the weight flyout.
    static constexpr double Weights[] = {1.0, 1.6, 3.0};

private:
    struct ToolButton {
        Border* Button = nullptr;
        Path* Icon = nullptr;
        DrawTool Tool = DrawTool::None;
    };

    Border* MakeRailButton(QWidget* content, const QString& tooltip, std::function<void()> action);
    Border* RailSeparator();
    void AddToolBtn(const char* path, const char* tooltip, DrawTool tool);
    static void ArmLook(Border* button, Path* icon, bool armed);
    void HookSurface(IDrawSurface* surface, QObject* sender);

    MainWindow& window_;
    DrawTool activeDrawTool_ = DrawTool::None;
    std::vector<ToolButton> drawToolButtons_;
    QPointer<StackPanel> drawToolsPanel_;
    QPointer<Border> collapseButton_;
    QPointer<Path> drawRailCollapseIcon_;
    QPointer<LineSample> weightPreview_;
    QPointer<Path> magnetIcon_;
    QPointer<Path> undoIcon_;
    QPointer<Path> clearIcon_;
    QPointer<Border> weightButton_;
    QPointer<Border> magnetButton_;
    QPointer<Border> colorButton_;
    QPointer<Ellipse> colorDot_;
    std::vector<QPointer<Border>> railSeparators_;
    std::vector<PaneSurface> panes_;
    std::map<IDrawSurface*, int> surfaceDrawingCounts_;
    IDrawSurface* lastDrawnSurface_ = nullptr;
    bool drawRailPositionQueued_ = false;
    bool built_ = false;
};

}  // namespace tavlin
