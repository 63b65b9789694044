#pragma once

#include <memory>

#include "desktop/records/IndicatorPrefs.h"

class QWidget;

namespace tavlin {

class MainWindow;

// The indicator flyout of the chart's "ƒx" button: the overlays and the lower panes, each row with its
// remove button, and an "+ Add" menu per list. UI thread only.
class IndicatorFlyout {
public:
    explicit IndicatorFlyout(MainWindow& window);

    void OnAddOverlay();
    void OnAddOsc();
    void AddOverlay(OverlayKind kind, int period, double std);
    void AddOsc(OscKind kind, int p1, int p2, int p3);
    void RenderOverlayList();
    void RenderOscList();
    QWidget* OverlayListRow(const std::shared_ptr<OverlaySpec>& spec);
    QWidget* OscListRow(const std::shared_ptr<OscSpec>& spec);

private:
    MainWindow& window_;
};

}  // namespace tavlin
