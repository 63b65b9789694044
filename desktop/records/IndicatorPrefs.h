#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

namespace tavlin {

// The numbers of these enums are stored; numbers beyond the named members are kept as they are.
enum class OverlayKind : std::int32_t { Sma = 0, Ema = 1, Bb = 2, Dc = 3, St = 4 };

enum class OscKind : std::int32_t {
    Rsi = 0,
    Macd = 1,
    Mfi = 2,
    StochRsi = 3,
    Cmf = 4,
    Mfw = 5,
    TavlinTide = 6,
    Atr = 7,
    Rvol = 8,
    Adx = 9,
    Stoch = 10
};

enum class RsiTriggerMode : std::int32_t { Auto = 0, Raw = 1, Average = 2 };

// One price overlay of the chart's indicator setup.
struct OverlaySpec {
    OverlayKind Kind = OverlayKind::Sma;
    std::int32_t Period = 0;
    double Std = 2;
    std::optional<QString> Color = QStringLiteral("#2196f3");
    std::optional<QString> Tf;  // a timeframe code

    bool operator==(const OverlaySpec&) const = default;
};

// One lower oscillator pane of the chart's indicator setup.
struct OscSpec {
    OscKind Kind = OscKind::Rsi;
    std::int32_t P1 = 0;
    std::int32_t P2 = 0;
    std::int32_t P3 = 0;
    std::optional<QString> Tf;
    RsiTriggerMode RsiTrigger = RsiTriggerMode::Auto;
    std::optional<QString> Color;

    bool operator==(const OscSpec&) const = default;
};

// The chart's indicator setup as it is stored. A list that is absent (stored as null) is not the same
// as an empty one: callers fall back to their own default setup for an absent list.
struct IndicatorPrefs {
    std::int32_t Version = 0;
    std::optional<std::vector<OverlaySpec>> Overlays = std::vector<OverlaySpec>{};
    std::optional<std::vector<OscSpec>> Oscillators = std::vector<OscSpec>{};

    bool operator==(const IndicatorPrefs&) const = default;
};

}  // namespace tavlin
