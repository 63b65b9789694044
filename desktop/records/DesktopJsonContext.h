#pragma once

#include <vector>

#include "desktop/chart/ChartDrawing.h"
#include "desktop/panes/PaneDrawing.h"
#include "desktop/records/IndicatorPrefs.h"
#include "desktop/records/JsonTypeInfo.h"
#include "desktop/records/WindowBounds.h"

namespace tavlin {

// The one serializer of the records the desktop keeps itself (drawings, indicator setup, window
// bounds). Members are written compactly in their declared order, every one of them, enums as numbers;
// reading matches member names exactly, skips unknown members and gives missing ones their defaults.
class DesktopJsonContext {
public:
    static const DesktopJsonContext& Default();

    const JsonTypeInfo<std::vector<tavlin::ChartDrawing>> ListChartDrawing;
    const JsonTypeInfo<std::vector<tavlin::PaneDrawing>> ListPaneDrawing;
    const JsonTypeInfo<tavlin::IndicatorPrefs> IndicatorPrefs;
    const JsonTypeInfo<tavlin::WindowBounds> WindowBounds;

    // The element entries, also used for the nested members.
    const JsonTypeInfo<tavlin::ChartDrawing> ChartDrawing;
    const JsonTypeInfo<tavlin::PaneDrawing> PaneDrawing;
    const JsonTypeInfo<tavlin::OverlaySpec> OverlaySpec;
    const JsonTypeInfo<tavlin::OscSpec> OscSpec;
    const JsonTypeInfo<std::vector<tavlin::OverlaySpec>> ListOverlaySpec;
    const JsonTypeInfo<std::vector<tavlin::OscSpec>> ListOscSpec;

    // A list holding more elements than this is refused on reading rather than built.
    static constexpr std::size_t MaxListLength = 10'000;

private:
    DesktopJsonContext();
};

}  // namespace tavlin
