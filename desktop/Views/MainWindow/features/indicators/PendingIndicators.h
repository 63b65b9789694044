#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/market/TavlinTimeframe.h"
#include "desktop/records/IndicatorPrefs.h"

namespace tavlin {

class IIndicator;

// The indicators a strategy's conditions use, measured against the chart's setup: how many distinct ones
// it uses and their names, and the overlays and panes the chart lacks, ready to be added. Tide and price
// series are never offered or counted, nor an indicator whose first parameter is 1 or less.
struct PendingIndicators {
    using Series = std::pair<std::shared_ptr<IIndicator>, std::optional<TavlinTimeframe>>;

    std::vector<OverlaySpec> Overlays;
    std::vector<OscSpec> Oscillators;
    int Count = 0;
    std::vector<QString> Names;

    // `series` in the order the conditions name them; offered overlays take the palette colours after
    // the chart's own.
    static PendingIndicators Collect(const std::vector<Series>& series, const std::vector<OverlaySpec>& overlays,
                                     const std::vector<OscSpec>& oscillators);

    int Missing() const { return static_cast<int>(Overlays.size() + Oscillators.size()); }
    // "This strategy uses 2 indicators: RSI (14), SMA (50) — click to add the 1 not on the chart."
    QString Tooltip() const;
};

}  // namespace tavlin
