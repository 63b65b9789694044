#pragma once

#include <map>

#include "desktop/controls/Decimal.h"

namespace tavlin {

class MainWindow;
class TavlinStepper;
class ToggleSwitch;

// The Backtest drawer's three gated settings, each a switch in front of its stepper: stop-loss
// (default 2 %), take-profit (4 %) and the funding rate (0.01 %). Switching a gate off remembers the
// stepper's value and sets it to 0 (none); switching it on brings back the remembered value, else the
// default; either schedules an automatic run. A locked stepper is drawn at 40 %. The remembered values
// live as long as the window. UI thread only.
class GatedSettings {
public:
    explicit GatedSettings(MainWindow& window);

    // The three gates, then the switches follow the values.
    void WireGates();
    void WireGate(ToggleSwitch* toggle, TavlinStepper* stepper, Decimal fallback);
    void OnGateToggled(ToggleSwitch* toggle, TavlinStepper* stepper);
    // Each switch is on exactly when its setting applies to a run, without changing a value or scheduling
    // a run: stop-loss and take-profit above 0, funding at any rate other than 0.
    void SyncGatesFromValues();
    static void ApplyGateLook(const ToggleSwitch* toggle, TavlinStepper* stepper);

    bool GateSyncing() const { return gateSyncing_; }

private:
    // Whether the stepper's value makes its setting apply (an empty stepper counts as 0).
    bool Applies(const TavlinStepper* stepper) const;
    bool IsFunding(const TavlinStepper* stepper) const;

    MainWindow& window_;
    bool gateSyncing_ = false;
    std::map<const TavlinStepper*, Decimal> gateDefaults_;
    std::map<const TavlinStepper*, Decimal> gateRememberedValues_;
};

}  // namespace tavlin
