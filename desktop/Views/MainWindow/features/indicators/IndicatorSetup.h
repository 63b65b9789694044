#pragma once

#include <memory>
#include <vector>

#include "client_core/logging/Logger.h"
#include "desktop/records/IndicatorPrefs.h"

namespace tavlin {

class AccountLoadGuard;
class IAccountData;
class IndicatorPrefsStore;
class MainWindow;

// The chart's indicator setup for the open account: the live overlay and lower-pane lists, loaded from
// the account (or defaulted), edited in place by the flyout, the chips and the settings panels, and saved
// whole after every edit. The lists hold their specs by pointer, so a row or chip keeps the very spec it
// shows and removes exactly that one, however the list changed meanwhile. UI thread only.
class IndicatorSetup {
public:
    using OverlayList = std::vector<std::shared_ptr<OverlaySpec>>;
    using OscList = std::vector<std::shared_ptr<OscSpec>>;

    IndicatorSetup(MainWindow& window, IAccountData& accounts, AccountLoadGuard& guard, Logger log);
    ~IndicatorSetup();
    IndicatorSetup(const IndicatorSetup&) = delete;
    IndicatorSetup& operator=(const IndicatorSetup&) = delete;

    OverlayList& Overlays() { return overlays_; }
    const OverlayList& Overlays() const { return overlays_; }
    OscList& Oscillators() { return oscillators_; }
    const OscList& Oscillators() const { return oscillators_; }
    bool Loaded() const { return indicatorPrefsLoaded_; }

    // Replaces the live setup with the open account's (or the default), then redraws what shows it.
    void LoadIndicatorPrefs();
    // Writes the live setup, once the open account's setup was loaded.
    void SaveIndicatorPrefs();

    // Removes that very pane setup (not an equal one); false when the list no longer holds it.
    bool RemoveOverlay(const OverlaySpec* spec);
    bool RemoveOsc(const OscSpec* spec);

private:
    MainWindow& window_;
    std::unique_ptr<IndicatorPrefsStore> store_;
    OverlayList overlays_;
    OscList oscillators_;
    bool indicatorPrefsLoaded_ = false;
};

}  // namespace tavlin
