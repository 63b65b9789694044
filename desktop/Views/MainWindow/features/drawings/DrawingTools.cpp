/*
 * Builds and runs the drawing rail and passes its state to the surfaces that can be drawn on: the
 * chart and the lower panes. One armed tool and one look are shared by the surfaces, except that
 * tools meant for the chart leave the panes without a tool. Signals from the surfaces come back
 * here to save drawings, keep the undo target and hold the selection to one surface. The look, the
 * magnet and the open state are read from the window's preferences, so they must be stored before
 * the rail is repainted. Placement runs separately, posted to the event loop after size changes.
 */
#include "desktop/Views/MainWindow/features/drawings/DrawingTools.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/drawings/DrawRailPlacement.h"
#include "desktop/Views/MainWindow/features/drawings/DrawingPersistence.h"
#include "desktop/Views/MainWindow/features/drawings/LineSample.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/panes/DrawablePaneBase.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// Fully transparent white, the resting look of rows and rail buttons.
const QColor Transparent(255, 255, 255, 0);

// The open rail shows an arrow to the left, the collapsed one an arrow to the right.
constexpr const char* CollapseOpen = "M15 18 L9 12 L15 6";
constexpr const char* CollapseClosed = "M9 18 L15 12 L9 6";

Path* RailIconPath(const char* text) {
    auto* path = new Path(IconGeometry::FromText(text), 18);
    path->Stroke("TextSecondary").StrokeThickness(2.13);
    return path;
}

// A colour worked out from the current theme at the time of the call, not a named brush, so
// RepaintDrawRail has to ask for it again. The alpha is 51 of 255 (20 %) black on the light theme
// and 26 of 255 (about 10 %) white otherwise.
ColorRef RailSeparatorBrush() {
    return ThemeManager::CurrentTheme() == QStringLiteral("Light") ? QColor(0, 0, 0, 0x33)
                                                                   : QColor(255, 255, 255, 0x1A);
}

double Px(double dips) { return InterfaceScale::ToPixelsRounded(dips); }
// The way back from widget sizes to the units DrawRailPlacement counts in: at a factor of 1.5, 30
// pixels are 20 DIPs.
double Dips(int pixels) { return pixels / InterfaceScale::Factor(); }

// Measure and Text work on the candle chart only.
bool ChartOnly(DrawTool tool) { return tool == DrawTool::Measure || tool == DrawTool::Text; }

// The note box: Enter commits, Escape cancels, losing focus commits; whichever comes first is the only one.
class NoteBoxKeys : public QObject {
public:
    // The box is the parent, so the filter is deleted together with it.
    NoteBoxKeys(TextBox* box, std::function<void(bool)> finish) : QObject(box), finish_(std::move(finish)) {
        box->installEventFilter(this);
    }

protected:
    // The finishing keys are consumed and do not reach the box. Losing focus is passed on, because
    // the box still has to handle that event itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                Finish(key != Qt::Key_Escape);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            Finish(true);
        }
        return false;
    }

private:
    void Finish(bool commit) {
        if (done_) return;
        // Set before the callback runs: hiding a focused box raises FocusOut, which comes back in
        // here with commit set. Without the flag, Escape would cancel the note and then add it
        // after all.
        done_ = true;
        finish_(commit);
    }

    std::function<void(bool)> finish_;
    bool done_ = false;
};

// Posts one reposition of the rail whenever a watched control is resized or moved.
class RailClamp : public QObject {
public:
    RailClamp(QObject* parent, std::function<void()> queue) : QObject(parent), queue_(std::move(queue)) {}

protected:
    // It watches and never consumes, so the controls get their events as usual. Many events in a
    // row are harmless, since the queue callback merges them.
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide ||
            type == QEvent::LayoutRequest) {
            queue_();
        }
        return false;
    }

private:
    std::function<void()> queue_;
};

}  // namespace

DrawingTools::DrawingTools(MainWindow& window) : window_(window) {}

DrawingTools::~DrawingTools() = default;

const std::vector<UiKit::ColourSwatch>& DrawingTools::DrawColorSwatches() {
    // Built at the first call and shared afterwards. The first entry has no colour value: picking
    // it removes the colour from the look, and the preview then shows the brand colour.
    static const std::vector<UiKit::ColourSwatch> swatches = {
        {std::nullopt, QStringLiteral("Accent")},
        {QStringLiteral("#F5F5DC"), QStringLiteral("Cream")},
        {QStringLiteral("#00E676"), QStringLiteral("Green")},
        {QStringLiteral("#FF1744"), QStringLiteral("Red")},
        {QStringLiteral("#FF9800"), QStringLiteral("Orange")},
        {QStringLiteral("#FFEB3B"), QStringLiteral("Yellow")},
        {QStringLiteral("#B388FF"), QStringLiteral("Purple")},
        {QStringLiteral("#26C6DA"), QStringLiteral("Cyan")},
    };
    return swatches;
}

bool DrawingTools::MagnetOn() const { return window_.Prefs().Prefs().Magnet; }
bool DrawingTools::DrawRailOpen() const { return window_.Prefs().Prefs().DrawRailOpen; }
DrawingLook DrawingTools::RailLook() const { return window_.Prefs().Prefs().Look(); }

// --- Surfaces ----------------------------------------------------------------------------------------

std::vector<IDrawSurface*> DrawingTools::AllSurfaces() const {
    // The chart comes first, then the panes in their given order. The search for a selection and
    // the fallback of undo both depend on this order.
    std::vector<IDrawSurface*> surfaces{window_.Chart};
    for (const PaneSurface& pane : panes_) surfaces.push_back(pane.Pane);
    return surfaces;
}

// Returns the first surface with a selection; OnSurfaceSelectionChanged clears the others, so
// normally there is no second one.
IDrawSurface* DrawingTools::SelectedSurface() const {
    for (IDrawSurface* surface : AllSurfaces()) {
        if (surface->HasSelection()) return surface;
    }
    return nullptr;
}

void DrawingTools::HookSurface(IDrawSurface* surface, QObject* sender) {
    // A sender that is not a pane gets no hooks here. The chart's signals are connected in
    // BuildDrawTools instead.
    if (auto* pane = qobject_cast<DrawablePaneBase*>(sender)) {
        QObject::connect(pane, &DrawablePaneBase::ToolAutoReset, &window_, [this] { OnAnyToolAutoReset(); });
        QObject::connect(pane, &DrawablePaneBase::DrawingsChanged, &window_, [this, pane, surface] {
            window_.Drawings().SavePaneDrawings(*pane);
            NoteDrawingCount(surface);
        });
        QObject::connect(pane, &DrawablePaneBase::SelectionChanged, &window_,
                         [this, surface] { OnSurfaceSelectionChanged(surface); });
    }
}

// Compares the new list with the old one by address. Panes that left are forgotten, new ones are
// set up, and a pane in both lists is left as it is, so that it is neither loaded again nor hooked
// twice.
void DrawingTools::SetPanes(std::vector<PaneSurface> panes) {
    const auto listed = [](const std::vector<PaneSurface>& list, const DrawablePaneBase* pane) {
        return std::any_of(list.begin(), list.end(), [pane](const PaneSurface& p) { return p.Pane == pane; });
    };
    // The panes that went leave the undo bookkeeping.
    for (const PaneSurface& old : panes_) {
        if (listed(panes, old.Pane)) continue;
        surfaceDrawingCounts_.erase(old.Pane);
        if (lastDrawnSurface_ == old.Pane) lastDrawnSurface_ = nullptr;
        window_.Drawings().ForgetPane(old.Pane);
    }
    // The old list is kept for the loop below, which needs it to tell new panes from those that
    // stayed.
    const std::vector<PaneSurface> previous = std::move(panes_);
    panes_ = std::move(panes);
    const DrawingLook look = RailLook();
    for (const PaneSurface& entry : panes_) {
        DrawablePaneBase* pane = entry.Pane;
        if (listed(previous, pane)) continue;
        // A new pane: the armed tool and the rail's look, its stored drawings, and the rail's hooks.
        pane->SetTool(ChartOnly(activeDrawTool_) ? DrawTool::None : activeDrawTool_);
        pane->SetDrawingLook(look);
        window_.Drawings().LoadPaneDrawings(*pane, entry.Label);
        // The starting count is taken after the load, so stored drawings do not pass for fresh
        // ones. A pane loaded with 3 becomes the undo target when its count reaches 4.
        surfaceDrawingCounts_[pane] = pane->DrawingCount();
        HookSurface(pane, pane);
        // A pane that goes forgets itself, so that nothing calls into it afterwards.
        QObject::connect(pane, &QObject::destroyed, &window_, [this, pane] {
            // The destroyed signal comes from the QObject destructor, when the pane's own part is
            // already gone. Its address serves here to find entries, and no method of the pane may
            // be called.
            std::erase_if(panes_, [pane](const PaneSurface& p) { return p.Pane == pane; });
            surfaceDrawingCounts_.erase(pane);
            if (lastDrawnSurface_ == pane) lastDrawnSurface_ = nullptr;
            window_.Drawings().ForgetPane(pane);
        });
    }
}

// --- Building the rail -------------------------------------------------------------------------------

Border* DrawingTools::MakeRailButton(QWidget* content, const QString& tooltip, std::function<void()> action) {
    auto* button = new Border();
    button->Width(30).Height(28).CornerRadius(6).Background(Transparent).BorderBrush(Transparent);
    button->ChildAlignment(Qt::AlignCenter);
    Clickable(button, tooltip);
    button->SetChild(content);
    // The action runs on the press, not on the release.
    OnPointerPressed(button, [action = std::move(action)](QObject*, QEvent*) { action(); });
    return button;
}

Border* DrawingTools::RailSeparator() {
    auto* separator = new Border();
    separator->setObjectName(QStringLiteral("RailSeparator"));
    separator->Width(22).Height(1).Background(RailSeparatorBrush());
    // Remembered so that a theme change can give the separator its new colour.
    railSeparators_.emplace_back(separator);
    return separator;
}

void DrawingTools::AddToolBtn(const char* path, const char* tooltip, DrawTool tool) {
    Path* icon = RailIconPath(path);
    Border* button = MakeRailButton(icon, QString::fromUtf8(tooltip), [this, tool] { SelectDrawTool(tool); });
    // The name carries the tool's numeric value, so renumbering the enumeration changes the names
    // by which these buttons can be found.
    button->setObjectName(QStringLiteral("DrawTool%1").arg(static_cast<int>(tool)));
    drawToolButtons_.push_back({button, icon, tool});
    drawToolsPanel_->Add(button, Qt::AlignHCenter);
}

void DrawingTools::BuildDrawTools() {
    // 1.
    StackPanel* host = window_.DrawRailHost;
    // Taking an item moves the rest up, so index 0 is right until the layout is empty. The taken
    // layout item belongs to this code and is deleted at once, while its widget goes later through
    // the event loop.
    while (QLayoutItem* item = host->Layout()->takeAt(0)) {
        if (QWidget* child = item->widget()) child->deleteLater();
        delete item;
    }
    // Both lists refer to the widgets just discarded and must be empty before the new ones are
    // added.
    drawToolButtons_.clear();
    railSeparators_.clear();
    // 2.
    CandleChart* chart = window_.Chart;
    // The chart stays while the rail can be built again. Connecting a second time would save and
    // count each change twice.
    if (!built_) {
        QObject::connect(chart, &CandleChart::ToolAutoReset, &window_, [this] { OnAnyToolAutoReset(); });
        QObject::connect(chart, &CandleChart::DrawingsChanged, &window_, [this, chart] {
            window_.Drawings().SaveChartDrawings();
            NoteDrawingCount(chart);
        });
        QObject::connect(chart, &CandleChart::SelectionChanged, &window_,
                         [this, chart] { OnSurfaceSelectionChanged(chart); });
        QObject::connect(
            chart, &CandleChart::TextRequested, &window_,
            [this](DateTime time, double price, QPointF position) { OnChartTextRequested(time, price, position); });
    }
    built_ = true;
    // 3.
    drawRailCollapseIcon_ = RailIconPath(CollapseOpen);
    collapseButton_ =
        MakeRailButton(drawRailCollapseIcon_, QStringLiteral("Collapse tools"), [this] { ToggleDrawRail(); });
    collapseButton_->setObjectName(QStringLiteral("DrawRailCollapse"));
    // Placed in the host beside the tools panel, not inside it, so the button stays visible when
    // the panel is hidden and can open it again.
    host->Add(collapseButton_.data(), Qt::AlignHCenter);
    // 4.
    drawToolsPanel_ = new StackPanel(Qt::Vertical);
    drawToolsPanel_->setObjectName(QStringLiteral("DrawToolsPanel"));
    drawToolsPanel_->Spacing(6);
    // 5.
    AddToolBtn("M2 12 H22", "Horizontal line", DrawTool::HLine);
    AddToolBtn("M12 2 V22", "Vertical line", DrawTool::VLine);
    AddToolBtn("M3 20 L21 4", "Trend line", DrawTool::Trend);
    AddToolBtn("M13 5 H19 V11 M19 5 L5 19", "Ray line", DrawTool::Ray);
    AddToolBtn("M4 6 H20 A2 2 0 0 1 22 8 V16 A2 2 0 0 1 20 18 H4 A2 2 0 0 1 2 16 V8 A2 2 0 0 1 4 6 Z", "Rectangle",
               DrawTool::Rect);
    AddToolBtn(
        "M21.3 15.3 A2.4 2.4 0 0 1 21.3 18.7 L18.7 21.3 A2.4 2.4 0 0 1 15.3 21.3 L2.7 8.7 A2.41 2.41 0 0 1 2.7 "
        "5.3 L5.3 2.7 A2.41 2.41 0 0 1 8.7 2.7 Z M14.5 12.5 L16.5 10.5 M11.5 9.5 L13.5 7.5 M8.5 6.5 L10.5 4.5 "
        "M17.5 15.5 L19.5 13.5",
        "Measure", DrawTool::Measure);
    AddToolBtn("M12 4 V20 M4 7 V5 A1 1 0 0 1 5 4 H19 A1 1 0 0 1 20 5 V7 M9 20 H15", "Text note", DrawTool::Text);
    // 6.
    drawToolsPanel_->AddWithMargin(RailSeparator(), {0, 4, 0, 4}, Qt::AlignHCenter);
    // 7.
    magnetIcon_ = RailIconPath(
        "M6 15 L2 11 L8.75 4.23 A7.79 7.79 0 0 1 19.75 15.23 L13 22 L9 18 L15.39 11.64 A2.14 2.14 0 0 0 12.39 8.64 Z "
        "M5 "
        "8 L9 12 M12 15 L16 19");
    magnetButton_ =
        MakeRailButton(magnetIcon_, QStringLiteral("Magnet: snap to candle O/H/L/C"), [this] { ToggleMagnet(); });
    magnetButton_->setObjectName(QStringLiteral("MagnetBtn"));
    drawToolsPanel_->Add(magnetButton_.data(), Qt::AlignHCenter);
    // Gives the chart the stored setting, which otherwise would reach it at the next toggle.
    chart->SetMagnetMode(MagnetOn());
    // 8.
    weightPreview_ = new LineSample(18, 18, 2);
    weightButton_ =
        MakeRailButton(weightPreview_, QStringLiteral("Line weight & style"), [this] { OpenWeightFlyout(); });
    weightButton_->setObjectName(QStringLiteral("WeightBtn"));
    drawToolsPanel_->Add(weightButton_.data(), Qt::AlignHCenter);
    // 9.
    colorDot_ = new Ellipse(15);
    colorButton_ = MakeRailButton(colorDot_, QStringLiteral("Line color"), [this] { OpenColorFlyout(); });
    colorButton_->setObjectName(QStringLiteral("ColorBtn"));
    drawToolsPanel_->Add(colorButton_.data(), Qt::AlignHCenter);
    // 10.
    const DrawingLook look = RailLook();
    for (IDrawSurface* surface : AllSurfaces()) surface->SetDrawingLook(look);
    // Needs both the weight preview and the colour dot, which is why it follows their creation;
    // with either missing it would return without painting.
    RefreshLookPreviews();
    // 11.
    drawToolsPanel_->AddWithMargin(RailSeparator(), {0, 4, 0, 4}, Qt::AlignHCenter);
    // 12.
    undoIcon_ = RailIconPath("M9 14 L4 9 L9 4 M4 9 H14.5 A5.5 5.5 0 0 1 14.5 20 H11");
    Border* undo = MakeRailButton(undoIcon_, QStringLiteral("Undo last drawing"), [this] { UndoLastDrawing(); });
    undo->setObjectName(QStringLiteral("UndoDrawingBtn"));
    drawToolsPanel_->Add(undo, Qt::AlignHCenter);
    // 13.
    clearIcon_ = RailIconPath(
        "M3 6 H21 M19 6 V20 A2 2 0 0 1 17 22 H7 A2 2 0 0 1 5 20 V6 M8 6 V4 A2 2 0 0 1 10 2 H14 A2 2 0 0 1 16 4 V6 M10 "
        "11 "
        "V17 M14 11 V17");
    clearIcon_->Stroke("AccentRed");
    Border* clear = MakeRailButton(clearIcon_, QStringLiteral("Clear all drawings"), [this] { ClearAllDrawings(); });
    clear->setObjectName(QStringLiteral("ClearDrawingsBtn"));
    drawToolsPanel_->Add(clear, Qt::AlignHCenter);
    // 14.
    host->Add(drawToolsPanel_.data());
    // New buttons start in their resting look. These calls bring back the armed tool, the magnet
    // and the open state, which all outlive a rebuild.
    RenderToolButtons();
    RenderMagnetButton();
    ApplyDrawRailOpen();
}

// --- Tools -------------------------------------------------------------------------------------------

void DrawingTools::SelectDrawTool(DrawTool tool) {
    // Choosing the armed tool again disarms it: Trend followed by Trend leaves None, Trend
    // followed by Ray leaves Ray.
    activeDrawTool_ = activeDrawTool_ == tool ? DrawTool::None : tool;
    window_.Chart->SetTool(activeDrawTool_);
    // With Measure armed the chart gets Measure and the panes get None, which also takes a
    // previous tool away from them.
    const DrawTool paneTool = ChartOnly(activeDrawTool_) ? DrawTool::None : activeDrawTool_;
    for (const PaneSurface& pane : panes_) pane.Pane->SetTool(paneTool);
    RenderToolButtons();
}

// One surface has dropped its tool, but the others still have theirs armed. They are reset here as
// well, so the rail and the surfaces agree.
void DrawingTools::OnAnyToolAutoReset() {
    activeDrawTool_ = DrawTool::None;
    for (IDrawSurface* surface : AllSurfaces()) surface->SetTool(DrawTool::None);
    RenderToolButtons();
}

void DrawingTools::ArmLook(Border* button, Path* icon, bool armed) {
    button->Background(armed ? ColorRef("SelectedPill") : ColorRef(Transparent));
    // The border is 1 thick in both states and changes colour alone, so arming a button does not
    // change its border width.
    button->BorderThickness(1).BorderBrush(armed ? ColorRef("WhiteHair") : ColorRef(Transparent));
    icon->Stroke(armed ? "TextPrimary" : "TextSecondary");
    button->update();
    icon->update();
}

void DrawingTools::RenderToolButtons() {
    // Compares with the single armed tool, so None lights no button and any other tool lights its
    // own.
    for (const ToolButton& entry : drawToolButtons_) ArmLook(entry.Button, entry.Icon, entry.Tool == activeDrawTool_);
}

void DrawingTools::ToggleMagnet() {
    const bool on = !MagnetOn();
    window_.Chart->SetMagnetMode(on);
    // Stored before the repaint, because RenderMagnetButton reads the preference and would
    // otherwise show the old state.
    window_.Prefs().SetMagnet(on);
    RenderMagnetButton();
}

void DrawingTools::RenderMagnetButton() {
    if (!magnetButton_ || !magnetIcon_) return;
    ArmLook(magnetButton_, magnetIcon_, MagnetOn());
}

// --- Looks -------------------------------------------------------------------------------------------

DrawingLook DrawingTools::CurrentDrawingLook() const {
    // A selected drawing's look goes before the rail's, so the previews and flyouts show the look
    // that a change would act on.
    if (IDrawSurface* selected = SelectedSurface()) {
        if (const auto look = selected->GetSelectedLook()) return *look;
    }
    return RailLook();
}

// Applies one edit either to the selected drawing or to the rail. The callback gets the whole look
// and returns it with its edit, so picking a weight keeps colour and style.
void DrawingTools::ChangeDrawingLook(const std::function<DrawingLook(DrawingLook)>& change) {
    // 3 follows whatever happens in 1 or 2.
    struct Refresh {
        DrawingTools& tools;
        // The destructor runs at the early return as well as at the end, and so after the new look
        // has been applied or stored.
        ~Refresh() { tools.RefreshLookPreviews(); }
    } refresh{*this};
    // 1.
    if (IDrawSurface* selected = SelectedSurface()) {
        if (const auto look = selected->GetSelectedLook()) {
            // The rail's own look and the preferences stay untouched, so restyling one drawing
            // does not alter the look of the next one drawn.
            selected->ApplyLookToSelected(change(*look));
            return;
        }
    }
    // 2.
    const DrawingLook look = change(RailLook());
    for (IDrawSurface* surface : AllSurfaces()) surface->SetDrawingLook(look);
    // Must be done before this scope ends: the refresh reads the rail's look back from the
    // preferences.
    window_.Prefs().SetDrawingLook(look);
}

void DrawingTools::RefreshLookPreviews() {
    if (!weightPreview_ || !colorDot_) return;
    const DrawingLook look = CurrentDrawingLook();
    weightPreview_->ApplyStrokeStyle(look.Thickness, look.LineStyle);
    // The colour at full opacity; none is the accent.
    const QColor parsed = look.ColorHex ? look.Color(QColor()) : QColor();
    // Invalid stands for both cases without a usable colour: none set, or one that did not parse
    // and fell back to the empty QColor.
    if (parsed.isValid()) {
        QColor opaque = parsed;
        opaque.setAlpha(255);
        colorDot_->Fill(opaque);
    } else {
        colorDot_->Fill("Brand");
    }
    colorDot_->update();
}

void DrawingTools::OpenWeightFlyout() {
    if (!weightButton_) return;
    // 1.
    const DrawingLook look = CurrentDrawingLook();
    // 2.
    auto* flyout = new Flyout(weightButton_, Flyout::Placement::RightEdgeAlignedBottom);
    flyout->setObjectName(QStringLiteral("WeightFlyout"));
    // Each opening builds a new flyout, so a closed one is dropped. The deletion is deferred,
    // which lets a pressed row finish its handler before it goes.
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    auto* stack = new StackPanel(Qt::Vertical);
    stack->Spacing(2);
    stack->setContentsMargins(Px(4), Px(4), Px(4), Px(4));
    stack->setMinimumWidth(Px(90));
    flyout->SetContent(stack);
    const auto caption = [stack](const char* text, double top) {
        auto* block = new TextBlock(QString::fromUtf8(text));
        block->Foreground("TextSecondary").FontSize(11);
        stack->AddWithMargin(block, {8, top, 8, 2});
    };
    // Makes one row whose sample is drawn with the values it offers. Weight rows combine their
    // weight with the current style, style rows combine their style with the current thickness.
    const auto option = [this, stack, flyout](bool selected, double thickness, DrawLineStyle style,
                                              const QString& tooltip, std::function<DrawingLook(DrawingLook)> pick) {
        auto* line = new LineSample(48, 14, 0);
        line->Stroke(selected ? "TextPrimary" : "TextSecondary");
        line->ApplyStrokeStyle(thickness, style);
        auto* border = new Border();
        border->setObjectName(QStringLiteral("LookOption"));
        border->setProperty("selected", selected);
        border->Padding({8, 6, 8, 6}).CornerRadius(4);
        border->Background(selected ? ColorRef("SelectedPill") : ColorRef(Transparent));
        border->SetChild(line);
        Clickable(border, tooltip);
        // The row keeps the selected state it was built with. That is enough, because a pick hides
        // the flyout and the next opening builds fresh rows.
        OnPointerEntered(border, [border, selected](QObject*, QEvent*) {
            if (!selected) border->Background("BrandHoverWash");
            border->update();
        });
        OnPointerExited(border, [border, selected](QObject*, QEvent*) {
            border->Background(selected ? ColorRef("SelectedPill") : ColorRef(Transparent));
            border->update();
        });
        OnPointerPressed(border, [this, flyout, pick = std::move(pick)](QObject*, QEvent*) {
            // The edit is applied to whatever is selected at the press, not to the look read when
            // the flyout opened.
            ChangeDrawingLook(pick);
            flyout->hide();
        });
        stack->Add(border);
    };
    // 3, 4.
    caption("WEIGHT", 4);
    for (const double weight : Weights) {
        // Compared with a tolerance because these are floating-point values: a difference of 0.004
        // still marks the row, one of 0.1 does not. A thickness that matches no weight leaves the
        // group without a marked row.
        option(std::abs(weight - look.Thickness) < 0.01, weight, look.LineStyle, QString(), [weight](DrawingLook l) {
            l.Thickness = weight;
            return l;
        });
    }
    // 5, 6.
    caption("STYLE", 12);
    const std::pair<DrawLineStyle, const char*> styles[] = {
        {DrawLineStyle::Solid, "Solid"}, {DrawLineStyle::Dashed, "Dashed"}, {DrawLineStyle::Dotted, "Dotted"}};
    for (const auto& [style, name] : styles) {
        // The style is copied into the callback by value, so the pick does not depend on the loop
        // variable, which is gone by the time of the press.
        option(style == look.LineStyle, look.Thickness, style, QString::fromLatin1(name),
               [style = style](DrawingLook l) {
                   l.LineStyle = style;
                   return l;
               });
    }
    // 7.
    flyout->Open();
}

void DrawingTools::OpenColorFlyout() {
    if (!colorButton_) return;
    // The callback replaces the colour alone and goes through ChangeDrawingLook, so it too reaches
    // the selected drawing first and the rail otherwise.
    Flyout* flyout = UiKit::ShowSwatchFlyout(
        colorButton_, DrawColorSwatches(), CurrentDrawingLook().ColorHex,
        [this](std::optional<QString> colour) {
            ChangeDrawingLook([colour](DrawingLook l) {
                l.ColorHex = colour;
                return l;
            });
        },
        Flyout::Placement::RightEdgeAlignedBottom, 132);
    flyout->setObjectName(QStringLiteral("ColorFlyout"));
}

// --- Text note ---------------------------------------------------------------------------------------

void DrawingTools::OnChartTextRequested(DateTime time, double price, QPointF position) {
    // 1.
    Grid* grid = window_.ChartGrid;
    // A child of the grid that is placed by hand, over the chart.
    auto* box = new TextBox(grid);
    box->setObjectName(QStringLiteral("ChartNoteBox"));
    box->setPlaceholderText(QStringLiteral("Note\u2026"));
    QFont font = box->font();
    font.setPixelSize(static_cast<int>(Px(14)));
    box->setFont(font);
    box->setFixedWidth(static_cast<int>(Px(160)));
    // The requested position is relative to the chart, while the box moves in the grid's
    // coordinates. With the chart at (10, 20), a position of (-5, 40) puts the box at (10, 60), as
    // negative parts count as 0.
    const QPoint at = window_.Chart->mapTo(grid, QPoint(0, 0));
    box->move(at.x() + static_cast<int>(std::max(0.0, position.x())),
              at.y() + static_cast<int>(std::max(0.0, position.y())));
    box->show();
    box->raise();
    // 2, 4. Whichever comes first of Enter, Escape and losing focus; the box goes either way.
    QPointer<TextBox> guarded(box);
    // Time and price are captured by value, so the note goes to the requested point even if the
    // chart has moved while the text was typed.
    new NoteBoxKeys(box, [this, guarded, time, price](bool commit) {
        if (!guarded) return;
        // The text has to be taken before the box is hidden and given up for deletion.
        if (commit) window_.Chart->AddTextDrawing(time, price, guarded->text());
        guarded->hide();
        guarded->deleteLater();
    });
    // 3.
    QTimer::singleShot(0, box, [guarded] {
        // Runs once the event that asked for the note has been handled. Focus given earlier could
        // be lost in that same handling, and the loss would finish the box before anything was
        // typed.
        if (guarded) guarded->setFocus(Qt::OtherFocusReason);
    });
}

// --- Undo and clear ----------------------------------------------------------------------------------

void DrawingTools::NoteDrawingCount(IDrawSurface* surface) {
    const int count = surface->DrawingCount();
    const auto known = surfaceDrawingCounts_.find(surface);
    // A growing count means something was drawn; a surface without a known count is treated the
    // same way. From 2 to 3 makes the surface the undo target, from 3 to 2 leaves the target
    // alone.
    if (known == surfaceDrawingCounts_.end() || count > known->second) lastDrawnSurface_ = surface;
    // Recorded for a falling count too. After an undo from 3 to 2, the next drawing is again seen
    // as growth.
    surfaceDrawingCounts_[surface] = count;
}

// Takes from the surface drawn on last while it has drawings, and otherwise from the first surface
// that has some. Since a removal does not move the target, repeated presses empty one surface
// before turning to another.
void DrawingTools::UndoLastDrawing() {
    IDrawSurface* target =
        lastDrawnSurface_ != nullptr && lastDrawnSurface_->HasDrawings() ? lastDrawnSurface_ : nullptr;
    if (target == nullptr) {
        for (IDrawSurface* surface : AllSurfaces()) {
            if (surface->HasDrawings()) {
                target = surface;
                break;
            }
        }
    }
    if (target != nullptr) target->RemoveLastDrawing();
}

void DrawingTools::ClearAllDrawings() {
    for (IDrawSurface* surface : AllSurfaces()) {
        if (surface->HasDrawings()) surface->ClearDrawings();
    }
}

void DrawingTools::OnSurfaceSelectionChanged(IDrawSurface* surface) {
    // A surface that lost its selection reports here as well. Without this test, clearing the
    // others would let their reports clear the surface that was just selected.
    if (surface->HasSelection()) {
        for (IDrawSurface* other : AllSurfaces()) {
            if (other != surface) other->ClearSelection();
        }
    }
    RefreshLookPreviews();
}

// --- Collapsing --------------------------------------------------------------------------------------

void DrawingTools::ToggleDrawRail() {
    // Stored first, because ApplyDrawRailOpen takes the state from the preferences.
    window_.Prefs().SetDrawRailOpen(!DrawRailOpen());
    ApplyDrawRailOpen();
}

void DrawingTools::ApplyDrawRailOpen() {
    if (!drawToolsPanel_ || !drawRailCollapseIcon_ || !collapseButton_) return;
    const bool open = DrawRailOpen();
    drawToolsPanel_->setVisible(open);
    // The rail's scroll viewer sizes to its content, but a change inside it stops at its viewport: the
    // rail and its band are told their size changed, so the open rail grows to show its tools.
    for (QWidget* w = window_.DrawRailHost; w != nullptr && w != window_.DrawRailBand; w = w->parentWidget()) {
        // Notifies the layout that the widget sits in. The walk can therefore stop below the band:
        // the step on the band's direct child already reaches the band's own layout.
        w->updateGeometry();
    }
    drawRailCollapseIcon_->Data(IconGeometry::FromText(open ? CollapseOpen : CollapseClosed));
    collapseButton_->setToolTip(open ? QStringLiteral("Collapse tools") : QStringLiteral("Expand tools"));
    // Showing or hiding the tools changes the rail's height, so its placement is worked out again.
    QueuePositionDrawRail();
}

// --- Keeping the rail inside the chart area ----------------------------------------------------------

void DrawingTools::WireDrawRailClamp() {
    // The rail owns the filter. It also watches the rail itself, so a placement that resizes the
    // rail queues another one; PositionDrawRail ends this by setting values only when they differ.
    auto* clamp = new RailClamp(window_.DrawRail, [this] { QueuePositionDrawRail(); });
    for (QWidget* watched :
         std::initializer_list<QWidget*>{window_.ChartHostPanel, window_.OverlayLegendHost, window_.DrawRail}) {
        watched->installEventFilter(clamp);
    }
    QueuePositionDrawRail();
}

void DrawingTools::QueuePositionDrawRail() {
    // Ten size events in one turn of the event loop lead to one placement, made when the layout
    // has had its chance to settle.
    if (drawRailPositionQueued_) return;
    drawRailPositionQueued_ = true;
    QTimer::singleShot(0, window_.DrawRail, [this] {
        // Lowered before the placement, so that events raised during it can queue the next one
        // instead of being dropped.
        drawRailPositionQueued_ = false;
        PositionDrawRail();
    });
}

void DrawingTools::PositionDrawRail() {
    QWidget* legend = window_.OverlayLegendHost;
    // Mapped into the chart host, as the legend need not be its direct child and its own position
    // would then have another origin.
    const QPoint legendTop = legend->mapTo(window_.ChartHostPanel, QPoint(0, 0));
    // Asks whether the legend would show if the host did, so a window that is not on screen yet
    // does not make the legend count as hidden. A hidden legend is passed on with height 0, and
    // its top is then ignored.
    const bool legendShown = legend->isVisibleTo(window_.ChartHostPanel);
    DrawRailPlacement placement;
    if (!DrawRailPlacement::Compute(Dips(window_.ChartHostPanel->height()), Dips(legendTop.y()),
                                    legendShown ? Dips(legend->height()) : 0, Dips(window_.ChartBottomBar->height()),
                                    Dips(window_.TimeAxisStrip->height()), placement)) {
        return;
    }
    const int available = static_cast<int>(Px(placement.Available));
    Border* rail = window_.DrawRail;
    // Set only on a real difference, since a new maximum height can resize the rail and bring the
    // filter back here.
    if (std::abs(rail->maximumHeight() - available) > 0) rail->setMaximumHeight(available);
    Panel* band = window_.DrawRailBand;
    if (std::abs(band->maximumHeight() - available) > 0) band->setMaximumHeight(available);
    // In a parent that is not a Panel the band gets its height limit but no margin.
    auto* host = qobject_cast<Panel*>(band->parentWidget());
    if (host != nullptr) {
        // A shift of up to half a DIP is ignored, which keeps rounding between pixels and DIPs
        // from causing another layout: a Top of 118.4 leaves a margin of 118 as it is.
        const std::optional<Thickness> margin = host->AlignedMargin(band);
        if (!margin || std::abs(margin->Top - placement.Top) > 0.5)
            host->SetAlignedMargin(band, {10, placement.Top, 0, 0});
    }
}

// --- Theme change ------------------------------------------------------------------------------------

void DrawingTools::RepaintDrawRail() {
    if (!drawToolsPanel_) return;
    // The tool and magnet icons are not in this list because ArmLook sets their strokes in the
    // render calls at the end. These two have no armed state and are stroked directly.
    for (Path* path : {drawRailCollapseIcon_.data(), undoIcon_.data()}) {
        if (path != nullptr) path->Stroke("TextSecondary");
    }
    if (weightPreview_) weightPreview_->Stroke("TextSecondary");
    if (clearIcon_) clearIcon_->Stroke("AccentRed");
    RefreshLookPreviews();
    for (const QPointer<Border>& separator : railSeparators_) {
        // Computed again for the new theme, unlike the named brushes, which are simply set anew.
        if (separator) separator->Background(RailSeparatorBrush());
    }
    RenderToolButtons();
    RenderMagnetButton();
}

}  // namespace tavlin
