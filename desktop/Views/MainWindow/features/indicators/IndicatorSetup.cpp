/*
 * Turns an account's stored specs into separately shared objects and back into plain values.
 * Loading refills both lists, then redraws the menu lists, then the overlays and panes that read
 * them; saving copies both lists out and hands them over together. The loaded flag stays down
 * while the lists are being swapped, so a save asked for in between writes nothing.
 */
#include "desktop/Views/MainWindow/features/indicators/IndicatorSetup.h"

#include <algorithm>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorPrefsStore.h"

namespace tavlin {

IndicatorSetup::IndicatorSetup(MainWindow& window, IAccountData& accounts, AccountLoadGuard& guard, Logger log)
    : window_(window), store_(std::make_unique<IndicatorPrefsStore>(accounts, guard, std::move(log))) {}

IndicatorSetup::~IndicatorSetup() = default;

void IndicatorSetup::LoadIndicatorPrefs() {
    // 1 to 5. The read arms saving for the open account once it returned.
    indicatorPrefsLoaded_ = false;
    // If this read throws, the previous lists stay in place, but the flag is already down, so they
    // can't be saved.
    const IndicatorPrefsStore::Setup setup = store_->LoadIndicatorPrefs();
    overlays_.clear();
    for (const OverlaySpec& overlay : setup.Overlays) overlays_.push_back(std::make_shared<OverlaySpec>(overlay));
    oscillators_.clear();
    for (const OscSpec& osc : setup.Oscillators) oscillators_.push_back(std::make_shared<OscSpec>(osc));
    // 6.
    window_.IndicatorMenu().RenderOverlayList();
    window_.IndicatorMenu().RenderOscList();
    // 7, 8.
    indicatorPrefsLoaded_ = true;
    // Needs the flag raised just above, or the save would return without writing.
    if (setup.NeedsSave) SaveIndicatorPrefs();
    // 9.
    window_.Overlays().ApplyOverlays();
    window_.Panes().BuildOscPanes();
}

void IndicatorSetup::SaveIndicatorPrefs() {
    if (!indicatorPrefsLoaded_ || !store_->CanSave()) return;
    std::vector<OverlaySpec> overlays;
    overlays.reserve(overlays_.size());
    for (const auto& overlay : overlays_) overlays.push_back(*overlay);
    std::vector<OscSpec> oscillators;
    oscillators.reserve(oscillators_.size());
    for (const auto& osc : oscillators_) oscillators.push_back(*osc);
    store_->SaveIndicatorPrefs(overlays, oscillators);
}

bool IndicatorSetup::RemoveOverlay(const OverlaySpec* spec) {
    const auto it = std::find_if(overlays_.begin(), overlays_.end(), [&](const auto& o) { return o.get() == spec; });
    if (it == overlays_.end()) return false;
    // Drops only the list's own reference; a caller that holds the shared pointer can still use
    // the spec after this.
    overlays_.erase(it);
    return true;
}

bool IndicatorSetup::RemoveOsc(const OscSpec* spec) {
    const auto it =
        std::find_if(oscillators_.begin(), oscillators_.end(), [&](const auto& o) { return o.get() == spec; });
    if (it == oscillators_.end()) return false;
    oscillators_.erase(it);
    return true;
}

}  // namespace tavlin
