#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/Views/MainWindow/features/chart/GuardedAccountItem.h"
#include "desktop/records/IndicatorPrefs.h"

namespace tavlin {

// The chart's indicator setup as the open account keeps it: the item "indicators"/"main" under the
// account-loaded key "indicators". A write waits until the open account's item was read; a stored setup
// that is missing, blank, JSON null, malformed or unusable reads as the default setup (never as whatever
// was shown before, which may be another account's). Failures are logged, never raised.
class IndicatorPrefsStore {
public:
    static constexpr const char* Kind = "indicators";
    static constexpr const char* Key = "main";

    // The setup a read gives, and whether it must be written back at once (a format-0 setup that lost
    // its fixed timeframes).
    struct Setup {
        std::vector<OverlaySpec> Overlays;
        std::vector<OscSpec> Oscillators;
        bool NeedsSave = false;
        bool operator==(const Setup&) const = default;
    };

    IndicatorPrefsStore(IAccountData& accounts, AccountLoadGuard& guard, Logger log);

    // Reads the open account's setup; arms saving unless the read failed.
    Setup LoadIndicatorPrefs();
    // Writes the setup as format 1; true when written.
    bool SaveIndicatorPrefs(const std::vector<OverlaySpec>& overlays, const std::vector<OscSpec>& oscillators);
    bool CanSave() const { return item_.IsArmed(); }

    // One 20-period SMA in the first palette colour and one Tide pane 9, 12, 3.
    static Setup Defaults();
    // What a stored payload (none: nothing stored) reads as. Colours that are not "#RRGGBB[AA]" become the
    // overlay's palette colour by position, or no colour (the kind's own) on a pane.
    static Setup Parse(const std::optional<std::string>& payload);
    static std::string ToJson(const std::vector<OverlaySpec>& overlays, const std::vector<OscSpec>& oscillators);

private:
    GuardedAccountItem item_;
    Logger log_;
};

}  // namespace tavlin
