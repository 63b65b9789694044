#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/records/IndicatorPrefs.h"
#include "indicators/catalogue/IndicatorType.h"

namespace tavlin {

class IIndicator;

// What each kind of the indicator setup stands for: the indicator behind it, its names, parameter labels,
// colours, labels and default pane height; the colour palette of the overlays; the texts of the legend.
// Stateless; kinds outside the declared members get the treatment the views give them (an overlay shows
// the label of a Supertrend and draws nothing; a pane is built and computed like a money-flow wave).
struct IndicatorKinds {
    // The eight overlay colours; a new overlay takes the first unused one.
    static const std::array<QString, 8>& IndicatorPalette();
    // The pane line colours: "#26c6da", "#ffb74d", "#81c784", "#ba68c8".
    static const std::array<QString, 4>& PaneLineColors();
    // The 17 timeframe codes an indicator can be fixed to, shortest first.
    static const std::vector<QString>& IndicatorTimeframeChoices();

    static IndicatorType OverlayIndicatorType(OverlayKind kind);
    // A new indicator with the kind's default parameters (a money-flow wave for an unknown kind).
    static std::shared_ptr<IIndicator> CreateOscIndicator(OscKind kind);
    static QString OscShortName(OscKind kind);
    static QString OscFullName(OscKind kind);
    static std::vector<QString> OscParamLabels(OscKind kind);
    static QString OverlayShortName(OverlayKind kind);
    static QString OverlayFullName(OverlayKind kind);

    // The first palette colour no overlay uses (case ignored); with all in use, the one at count mod 8.
    static QString NextOverlayColor(const std::vector<std::shared_ptr<OverlaySpec>>& overlays);

    // "RSI (14)", "MACD (12,26,9)", "Tavlin Tide (9,12,3) @1d".
    static QString OscLabel(const OscSpec& spec);
    // The pane's own title: "RSI(14)", "MACD(12,26,9)" (an unknown kind: "MFW(P1)").
    static QString OscTitle(const OscSpec& spec);
    // "SMA (20)", "BB (20,2)", "Supertrend (10,3)", "EMA (50) @4h".
    static QString OverlayLegendLabel(const OverlaySpec& spec);
    // "N0" from 1000, "0.##" from 1, else "0.######" (by magnitude).
    static QString FormatLegendValue(double value);

    // Whether the Tide pane's RSI glow follows the raw RSI: by the trigger, Auto by the pane's timeframe
    // or, without one, the chart's.
    static bool UsesRawRsi(const OscSpec& spec, const std::string& chartTimeframe);
    // Every kind but Rsi, Macd and TavlinTide draws one line in a colour of its own.
    static bool IsSingleLineKind(OscKind kind);
    static QColor DefaultOscColor(OscKind kind);
    // The colour of the pane's line as the pane kind table gives it (the palette entry of its kind).
    static QColor PaneLineColor(OscKind kind);
    static double DefaultPaneHeight(OscKind kind);
    // "#RRGGBB" in upper case, alpha dropped.
    static QString ColorHex(const QColor& color);
    // "#RRGGBB" or "#RRGGBBAA" (hexadecimal digits of either case).
    static bool IsColorText(const QString& text);
    // The colour of such a text (the alpha from its last two digits), none for any other text.
    static std::optional<QColor> ParseColor(const QString& text);

    // The keys that find one indicator of a strategy once: "o:Sma:20:", "x:Macd:12:26:9:4h".
    static std::string OverlayDedupeKey(OverlayKind kind, int period, const std::optional<std::string>& tf);
    static std::string OscDedupeKey(OscKind kind, int p1, int p2, int p3, const std::optional<std::string>& tf);
};

}  // namespace tavlin
