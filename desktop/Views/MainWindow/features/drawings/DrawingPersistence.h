#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/values/Uuid.h"
#include "desktop/Views/MainWindow/features/drawings/DrawingStore.h"

namespace tavlin {

class DrawablePaneBase;
class IAccountData;
class MainWindow;

// The drawings of the chart and of each lower pane, per account and market: read with every new candle
// set (and a synchronised change), written with every change. Each surface's drawings are written under
// the market and account they were read for, never under the selection of the moment: a switch still
// loading, or a load that failed, leaves the shown drawings saving where they came from. Nothing is
// written for a surface whose read did not return, nor while signed out. UI thread only.
class DrawingPersistence {
public:
    DrawingPersistence(MainWindow& window, IAccountData& accounts, Logger log);

    // The chart selection's key, Kraken::BTCUSD::Spot.
    std::string DrawingsKey() const;
    std::string PaneDrawingsKey(const QString& paneLabel) const;

    // The selection's stored drawings onto the chart, without raising its change.
    void LoadChartDrawings();
    // The chart's drawings under the key and account they were read for.
    void SaveChartDrawings();
    // The pane's stored drawings for the selection's market and its label, into the pane; its later
    // saves go to that key.
    void LoadPaneDrawings(DrawablePaneBase& pane, const QString& paneLabel);
    void SavePaneDrawings(DrawablePaneBase& pane);
    // A pane that went with a rebuild.
    void ForgetPane(const DrawablePaneBase* pane) { paneItems_.erase(pane); }

    // The key the chart's drawings are written under; none before a read returned.
    std::optional<std::string> ChartItemKey() const;

private:
    struct Item {
        std::optional<Uuid> Account;
        std::string Key;
    };

    MainWindow& window_;
    IAccountData& accounts_;
    DrawingStore store_;
    std::optional<Item> chartItem_;
    std::map<const DrawablePaneBase*, Item> paneItems_;
};

}  // namespace tavlin
