/*
 * Turns the indicators named by a strategy's conditions into specs the chart could add, and words
 * the offer made to the user. The collecting method walks the series once, rounds each indicator's
 * parameters to whole numbers and hands them to one of two helpers, one for overlays and one for
 * panes. Each helper drops repeats, records the name and count, and then keeps a spec if the chart
 * has no match. The tooltip is built afterwards from those stored counts and names, so it needs no
 * access to the chart.
 */
#include "desktop/Views/MainWindow/features/indicators/PendingIndicators.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

namespace {

// To the nearest whole number, a half going to the even neighbour.
int Nearest(double value) { return static_cast<int>(std::nearbyint(value)); }

// Working state for one collecting pass. It holds references to the caller's result and to the
// chart's lists, so it must not outlive them. Seen is shared by overlays and panes and lives for
// that pass alone.
struct Collector {
    PendingIndicators& Result;
    const std::vector<OverlaySpec>& Overlays;
    const std::vector<OscSpec>& Oscillators;
    std::set<std::string> Seen;

    // Counting comes before the check against the chart, so an overlay already shown still adds to
    // Count and Names but not to the offered list.
    void AddPendingOverlay(OverlayKind kind, int period, const std::optional<std::string>& code, double std) {
        if (period <= 1) return;
        // The key leaves out std: two bands of the same kind, period and timeframe count as one,
        // and the first one met supplies the multiplier.
        if (!Seen.insert(IndicatorKinds::OverlayDedupeKey(kind, period, code)).second) return;
        const std::optional<QString> tf = code ? std::optional(QString::fromStdString(*code)) : std::nullopt;
        ++Result.Count;
        Result.Names.push_back(IndicatorKinds::OverlayShortName(kind) + QStringLiteral(" (") + QString::number(period) +
                               QLatin1Char(')') + (tf ? QStringLiteral(" @") + *tf : QString()));
        // Matches on the same three properties as the dedupe key, so an overlay on the chart with
        // another multiplier also counts as shown. A missing timeframe matches only a missing
        // timeframe.
        const bool shown = std::any_of(Overlays.begin(), Overlays.end(), [&](const OverlaySpec& o) {
            return o.Kind == kind && o.Period == period && o.Tf == tf;
        });
        if (shown) return;
        OverlaySpec spec;
        spec.Kind = kind;
        spec.Period = period;
        spec.Std = std;
        spec.Tf = tf;
        const auto& palette = IndicatorKinds::IndicatorPalette();
        // Counts the offers made so far as well, so that new overlays get successive colours. With
        // 3 overlays on the chart the first offer takes entry 3 and the next entry 4, wrapping
        // round at the palette's end.
        spec.Color = palette[(Overlays.size() + Result.Overlays.size()) % palette.size()];
        Result.Overlays.push_back(std::move(spec));
    }

    // Unlike overlays, panes are told apart by all three parameters: 12, 26, 9 and 12, 26, 5 are
    // two entries, although both names show just the 12. Kinds with a single parameter pass 0 for
    // the other two, and the chart's spec must hold the same zeros to match.
    void AddPendingOsc(OscKind kind, int p1, int p2, int p3, const std::optional<std::string>& code) {
        if (p1 <= 1) return;
        if (!Seen.insert(IndicatorKinds::OscDedupeKey(kind, p1, p2, p3, code)).second) return;
        const std::optional<QString> tf = code ? std::optional(QString::fromStdString(*code)) : std::nullopt;
        ++Result.Count;
        Result.Names.push_back(IndicatorKinds::OscShortName(kind) + QStringLiteral(" (") + QString::number(p1) +
                               QLatin1Char(')') + (tf ? QStringLiteral(" @") + *tf : QString()));
        const bool shown = std::any_of(Oscillators.begin(), Oscillators.end(), [&](const OscSpec& o) {
            return o.Kind == kind && o.P1 == p1 && o.P2 == p2 && o.P3 == p3 && o.Tf == tf;
        });
        if (shown) return;
        OscSpec spec;
        spec.Kind = kind;
        spec.P1 = p1;
        spec.P2 = p2;
        spec.P3 = p3;
        spec.Tf = tf;
        Result.Oscillators.push_back(std::move(spec));
    }
};

}  // namespace

PendingIndicators PendingIndicators::Collect(const std::vector<Series>& series,
                                             const std::vector<OverlaySpec>& overlays,
                                             const std::vector<OscSpec>& oscillators) {
    PendingIndicators result;
    // The collector writes straight into result, so result has to be declared first and is
    // complete once the loop ends.
    Collector collect{result, overlays, oscillators, {}};
    for (const auto& [indicator, timeframe] : series) {
        if (!indicator) continue;
        std::vector<int> values;
        for (const ParameterDescriptor& parameter : indicator->Parameters()) values.push_back(Nearest(parameter.Value));
        // An indicator without parameters gets 0 here, which both helpers reject, so it needs no
        // check of its own.
        const int a = values.empty() ? 0 : values[0];
        const std::optional<int> b = values.size() > 1 ? std::optional(values[1]) : std::nullopt;
        const std::optional<int> c = values.size() > 2 ? std::optional(values[2]) : std::nullopt;
        const std::optional<std::string> code = timeframe ? std::optional(timeframe->Value()) : std::nullopt;
        switch (indicator->Type()) {
            case IndicatorType::Sma: collect.AddPendingOverlay(OverlayKind::Sma, a, code, 2); break;
            case IndicatorType::Ema: collect.AddPendingOverlay(OverlayKind::Ema, a, code, 2); break;
            case IndicatorType::BollingerBands:
                // A second parameter that is absent falls back to a fixed default, here and in the
                // cases below; one that is present is used as rounded, even if it is 0.
                collect.AddPendingOverlay(OverlayKind::Bb, a, code, b.value_or(2));
                break;
            case IndicatorType::Donchian: collect.AddPendingOverlay(OverlayKind::Dc, a, code, 0); break;
            case IndicatorType::Supertrend: collect.AddPendingOverlay(OverlayKind::St, a, code, b.value_or(3)); break;
            case IndicatorType::Rsi: collect.AddPendingOsc(OscKind::Rsi, a, 0, 0, code); break;
            case IndicatorType::Mfi: collect.AddPendingOsc(OscKind::Mfi, a, 0, 0, code); break;
            case IndicatorType::Macd:
                collect.AddPendingOsc(OscKind::Macd, a, b.value_or(26), c.value_or(9), code);
                break;
            case IndicatorType::StochRsi: collect.AddPendingOsc(OscKind::StochRsi, a, 0, 0, code); break;
            case IndicatorType::Cmf: collect.AddPendingOsc(OscKind::Cmf, a, 0, 0, code); break;
            case IndicatorType::MoneyFlowWave: collect.AddPendingOsc(OscKind::Mfw, a, 0, 0, code); break;
            case IndicatorType::Atr: collect.AddPendingOsc(OscKind::Atr, a, 0, 0, code); break;
            case IndicatorType::RelativeVolume: collect.AddPendingOsc(OscKind::Rvol, a, 0, 0, code); break;
            case IndicatorType::Adx: collect.AddPendingOsc(OscKind::Adx, a, 0, 0, code); break;
            case IndicatorType::Stochastic: collect.AddPendingOsc(OscKind::Stoch, a, 0, 0, code); break;
            case IndicatorType::TavlinTide:
            case IndicatorType::Price: break;
        }
    }
    return result;
}

QString PendingIndicators::Tooltip() const {
    QStringList names;
    for (const QString& name : Names) names << name;
    // Every offered spec was counted first, so this is at most Count. Equality means that nothing
    // is on the chart yet, and the text says "them"; with 3 used and 1 missing it says "the 1 not
    // on the chart".
    const int missing = Missing();
    const QString object =
        missing == Count ? QStringLiteral("them") : QStringLiteral("the %1 not on the chart").arg(missing);
    // Each arg call fills the lowest-numbered marker still left, so the calls must stay in the
    // order %1 to %4.
    return QStringLiteral("This strategy uses %1 indicator%2: %3 \u2014 click to add %4.")
        .arg(Count)
        .arg(Count == 1 ? QString() : QStringLiteral("s"))
        .arg(names.join(QStringLiteral(", ")))
        .arg(object);
}

}  // namespace tavlin
