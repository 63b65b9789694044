#pragma once

#include <optional>

#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

// What the drawing rail drives on the candle chart and on every lower pane.
class IDrawSurface {
public:
    virtual ~IDrawSurface() = default;

    virtual void SetTool(DrawTool tool) = 0;
    virtual void SetDrawingLook(const DrawingLook& look) = 0;
    virtual bool HasDrawings() const = 0;
    virtual int DrawingCount() const = 0;
    virtual void RemoveLastDrawing() = 0;
    virtual void ClearDrawings() = 0;
    virtual bool HasSelection() const = 0;
    virtual void ClearSelection() = 0;
    virtual std::optional<DrawingLook> GetSelectedLook() const = 0;
    virtual void ApplyLookToSelected(const DrawingLook& look) = 0;

protected:
    IDrawSurface() = default;
    IDrawSurface(const IDrawSurface&) = default;
    IDrawSurface& operator=(const IDrawSurface&) = default;
};

}  // namespace tavlin
