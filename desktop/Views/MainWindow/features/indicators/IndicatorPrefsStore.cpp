/*
 * Converts the indicator setup between its stored JSON text and the lists the chart works with.
 * Loading passes the text of the guarded item through Parse, which either accepts the payload and
 * repairs its colours or gives the defaults as a whole. Saving builds the complete text first and
 * only then hands it to the item. Parse itself writes nothing; it raises NeedsSave and leaves the
 * write to its caller.
 */
#include "desktop/Views/MainWindow/features/indicators/IndicatorPrefsStore.h"

#include <exception>

#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "desktop/records/DesktopJsonContext.h"

namespace tavlin {

namespace {

// True for an empty text too, as the search then also finds nothing.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

// item_ is declared before log_ and so is initialised first; it receives log before the move takes
// its content.
IndicatorPrefsStore::IndicatorPrefsStore(IAccountData& accounts, AccountLoadGuard& guard, Logger log)
    : item_(accounts, guard, Kind, Key, AccountLoadGuard::Indicators, log), log_(std::move(log)) {}

IndicatorPrefsStore::Setup IndicatorPrefsStore::Defaults() {
    Setup setup;
    OverlaySpec sma;
    sma.Kind = OverlayKind::Sma;
    sma.Period = 20;
    sma.Std = 2.0;
    sma.Color = IndicatorKinds::IndicatorPalette()[0];
    setup.Overlays.push_back(sma);
    OscSpec tide;
    tide.Kind = OscKind::TavlinTide;
    tide.P1 = 9;
    tide.P2 = 12;
    tide.P3 = 3;
    setup.Oscillators.push_back(tide);
    return setup;
}

IndicatorPrefsStore::Setup IndicatorPrefsStore::Parse(const std::optional<std::string>& payload) {
    if (!payload || Blank(*payload)) return Defaults();
    // Read into a setup of its own: a payload that fails anywhere gives the defaults as a whole.
    Setup setup;
    try {
        if (payload->find('\0') != std::string::npos) return Defaults();
        const std::optional<IndicatorPrefs> prefs = DesktopJsonContext::Default().IndicatorPrefs.Deserialize(*payload);
        if (!prefs) return Defaults();
        // A list the payload lacks stays empty and is not filled from the defaults: with overlays
        // alone, the setup has no panes.
        if (prefs->Overlays) setup.Overlays = *prefs->Overlays;
        if (prefs->Oscillators) setup.Oscillators = *prefs->Oscillators;
        // ToJson writes version 1, so once the setup is saved the next read keeps its timeframes.
        if (prefs->Version <= 0) {
            for (OverlaySpec& overlay : setup.Overlays) overlay.Tf.reset();
            for (OscSpec& osc : setup.Oscillators) osc.Tf.reset();
            setup.NeedsSave = true;
        }
    } catch (const std::exception&) {
        return Defaults();
    }
    // After this loop each overlay has a colour. The third one (i = 2) with an unusable colour
    // gets "#81c784"; the ninth wraps round to entry 0.
    for (std::size_t i = 0; i < setup.Overlays.size(); ++i) {
        std::optional<QString>& colour = setup.Overlays[i].Color;
        if (!colour || !IndicatorKinds::IsColorText(*colour)) {
            colour = IndicatorKinds::IndicatorPalette()[i % IndicatorKinds::IndicatorPalette().size()];
        }
    }
    for (OscSpec& osc : setup.Oscillators) {
        if (osc.Color && !IndicatorKinds::IsColorText(*osc.Color)) osc.Color.reset();
    }
    return setup;
}

std::string IndicatorPrefsStore::ToJson(const std::vector<OverlaySpec>& overlays,
                                        const std::vector<OscSpec>& oscillators) {
    IndicatorPrefs prefs;
    prefs.Version = 1;
    prefs.Overlays = overlays;
    prefs.Oscillators = oscillators;
    return DesktopJsonContext::Default().IndicatorPrefs.Serialize(prefs);
}

IndicatorPrefsStore::Setup IndicatorPrefsStore::LoadIndicatorPrefs() { return Parse(item_.Read()); }

bool IndicatorPrefsStore::SaveIndicatorPrefs(const std::vector<OverlaySpec>& overlays,
                                             const std::vector<OscSpec>& oscillators) {
    std::string payload;
    try {
        payload = ToJson(overlays, oscillators);
    } catch (const std::exception& error) {
        // A value that cannot be written (a non-finite Std) leaves the stored setup as it was.
        log_.Warning(error, "MainWindow: could not write the indicator setup");
        return false;
    }
    return item_.Write(payload);
}

}  // namespace tavlin
