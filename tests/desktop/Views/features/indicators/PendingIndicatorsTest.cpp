// A strategy's indicators measured against the chart's setup: what is counted and named once, what is
// offered, how offered overlays are coloured, and the pill's tooltip.
#include <gtest/gtest.h>

#include "desktop/Views/MainWindow/features/indicators/PendingIndicators.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/IndicatorFactory.h"

namespace tavlin::testing {
namespace {

// Builds a strategy's indicators and the chart's specs by hand, passes them to
// PendingIndicators::Collect and compares the count, the names, the offered overlays and panes,
// and the tooltip with expected values. Three small builders feed the tables, and the rows are
// independent, as Collect gets its input as arguments. An indicator given no timeframe carries an
// empty optional, which is a different value from a named one. Parameters are set by position on
// an indicator the factory has just created, so their order in a row matters.
PendingIndicators::Series Uses(IndicatorType type, std::vector<double> parameters, const char* tf = nullptr) {
    std::shared_ptr<IIndicator> indicator = IndicatorFactory::Create(type);
    for (std::size_t i = 0; i < parameters.size(); ++i) indicator->SetParameterValue(i, parameters[i]);
    return {indicator, tf != nullptr ? std::optional(TavlinTimeframe::Parse(tf)) : std::nullopt};
}

// Leaves colour and deviation at the spec's defaults, since the table compares kind, period and
// timeframe.
OverlaySpec Overlay(OverlayKind kind, int period, std::optional<QString> tf = {}) {
    OverlaySpec spec;
    spec.Kind = kind;
    spec.Period = period;
    spec.Tf = std::move(tf);
    return spec;
}

// A period left out stays 0. That matters because expected panes are compared as whole specs: an
// RSI pane must come out as 14, 0, 0.
OscSpec Osc(OscKind kind, int p1, int p2 = 0, int p3 = 0, std::optional<QString> tf = {}) {
    OscSpec spec;
    spec.Kind = kind;
    spec.P1 = p1;
    spec.P2 = p2;
    spec.P3 = p3;
    spec.Tf = std::move(tf);
    return spec;
}

TEST(PendingIndicatorsTest, CountsNamesAndOffersWhatTheChartLacks) {
    struct Case {
        const char* Name;
        std::vector<PendingIndicators::Series> Series;
        std::vector<OverlaySpec> Overlays;
        std::vector<OscSpec> Oscillators;
        int Count;
        std::vector<QString> Names;
        std::vector<OverlaySpec> Offered;
        std::vector<OscSpec> OfferedPanes;
    };
    std::vector<Case> cases;
    // The two entries are separate objects with equal parameters, so duplicates have to be found
    // by value and not by pointer.
    cases.push_back({"RSI twice counts once",
                     {Uses(IndicatorType::Rsi, {14}), Uses(IndicatorType::Rsi, {14})},
                     {},
                     {},
                     1,
                     {"RSI (14)"},
                     {},
                     {Osc(OscKind::Rsi, 14)}});
    // The timeframe is part of an indicator's identity. The results keep the order of the
    // strategy's list, so the daily RSI comes first in both names and panes.
    cases.push_back({"the same RSI on another timeframe is another indicator",
                     {Uses(IndicatorType::Rsi, {14}, "1d"), Uses(IndicatorType::Rsi, {14})},
                     {},
                     {},
                     2,
                     {"RSI (14) @1d", "RSI (14)"},
                     {},
                     {Osc(OscKind::Rsi, 14, 0, 0, "1d"), Osc(OscKind::Rsi, 14)}});
    // A name shows just the first parameter, so 12/26/9 and 12/30/9 both read "MACD (12)" and yet
    // count as two. The count includes what the chart already has: 3 are used, RSI 14 and MACD
    // 12/26/9 match a pane, and one is left to offer.
    cases.push_back({"a pane from the flyout matches; MACD only with all three periods",
                     {Uses(IndicatorType::Rsi, {14}), Uses(IndicatorType::Macd, {12, 26, 9}),
                      Uses(IndicatorType::Macd, {12, 30, 9})},
                     {},
                     {Osc(OscKind::Rsi, 14), Osc(OscKind::Macd, 12, 26, 9)},
                     3,
                     {"RSI (14)", "MACD (12)", "MACD (12)"},
                     {},
                     {Osc(OscKind::Macd, 12, 30, 9)}});
    // The loop below checks kind, period and timeframe; the rounded deviation itself is read in
    // the palette test.
    cases.push_back({"Bollinger's 2.5 goes to the even 2, the period's half likewise",
                     {Uses(IndicatorType::BollingerBands, {20, 2.5}), Uses(IndicatorType::Supertrend, {10, 3.5})},
                     {},
                     {},
                     2,
                     {"BB (20)", "Supertrend (10)"},
                     {Overlay(OverlayKind::Bb, 20), Overlay(OverlayKind::St, 10)},
                     {}});
    // 1.4 is treated as 1 here, so the limit applies to the whole-number period. The Tide's first
    // parameter is 9, so it is left out by its type, and an entry with a null indicator must be
    // skipped too.
    cases.push_back({"a first parameter of 1 or less and the Tide are neither counted nor offered",
                     {Uses(IndicatorType::Sma, {1}),
                      Uses(IndicatorType::Rsi, {1.4}),
                      Uses(IndicatorType::TavlinTide, {9, 12, 3}),
                      {nullptr, std::nullopt}},
                     {},
                     {},
                     0,
                     {},
                     {},
                     {}});
    // The bands with deviation 3 match the chart's 20-period bands. The 4h SMA stays on offer
    // because the chart's SMA 50 has no timeframe of its own. Count is still 2, as it counts what
    // is used and not what is missing.
    cases.push_back({"an overlay on the chart matches by kind, period and timeframe, not by deviation",
                     {Uses(IndicatorType::BollingerBands, {20, 3}), Uses(IndicatorType::Sma, {50}, "4h")},
                     {Overlay(OverlayKind::Bb, 20), Overlay(OverlayKind::Sma, 50)},
                     {},
                     2,
                     {"BB (20)", "SMA (50) @4h"},
                     {Overlay(OverlayKind::Sma, 50, "4h")},
                     {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PendingIndicators pending = PendingIndicators::Collect(c.Series, c.Overlays, c.Oscillators);
        EXPECT_EQ(pending.Count, c.Count);
        EXPECT_EQ(pending.Names, c.Names);
        // This must be an ASSERT: the loop indexes both vectors up to the expected size, and a
        // shorter result would be read past its end.
        ASSERT_EQ(pending.Overlays.size(), c.Offered.size());
        for (std::size_t i = 0; i < c.Offered.size(); ++i) {
            EXPECT_EQ(pending.Overlays[i].Kind, c.Offered[i].Kind);
            EXPECT_EQ(pending.Overlays[i].Period, c.Offered[i].Period);
            EXPECT_EQ(pending.Overlays[i].Tf, c.Offered[i].Tf);
        }
        // Panes are compared with the spec's own equality, so the expected ones need the Auto
        // trigger that an offered pane carries. This is why the cases are not const.
        for (OscSpec& pane : c.OfferedPanes) pane.RsiTrigger = RsiTriggerMode::Auto;
        EXPECT_EQ(pending.Oscillators, c.OfferedPanes);
    }
}

TEST(PendingIndicatorsTest, OfferedOverlaysContinueThePaletteAfterTheChartsOwn) {
    // Three overlays stand on the chart, so the first offered one takes the colour that follows
    // theirs. The 1d bands are offered although 20-period bands are shown, because the timeframe
    // differs.
    const std::vector<OverlaySpec> shown{Overlay(OverlayKind::Sma, 20), Overlay(OverlayKind::Ema, 50),
                                         Overlay(OverlayKind::Bb, 20)};
    const PendingIndicators pending = PendingIndicators::Collect(
        {Uses(IndicatorType::Sma, {100}), Uses(IndicatorType::BollingerBands, {20, 2.5}, "1d")}, shown, {});
    ASSERT_EQ(pending.Overlays.size(), 2u);
    EXPECT_EQ(pending.Overlays[0].Color, QStringLiteral("#ffb74d"));
    EXPECT_EQ(pending.Overlays[1].Color, QStringLiteral("#ef5350"));
    // 2.5 lies midway between 2 and 3 and goes to the even one; rounding halves up would give 3.
    EXPECT_EQ(pending.Overlays[1].Std, 2);
}

TEST(PendingIndicatorsTest, TheTooltipNamesEveryIndicatorAndWhatAPressAdds) {
    struct Case {
        const char* Name;
        std::vector<PendingIndicators::Series> Series;
        std::vector<OverlaySpec> Overlays;
        const char* Tooltip;
    };
    // The names list what the strategy uses, shown or not; the ending depends on the chart. With 2
    // used and 1 missing it gives the number, and with none shown it says "them", even for a
    // single indicator.
    const Case cases[] = {
        {"one of two missing",
         {Uses(IndicatorType::Rsi, {14}), Uses(IndicatorType::Sma, {50})},
         {Overlay(OverlayKind::Sma, 50)},
         "This strategy uses 2 indicators: RSI (14), SMA (50) \u2014 click to add the 1 not on the chart."},
        {"all missing",
         {Uses(IndicatorType::Rsi, {14}), Uses(IndicatorType::Sma, {50})},
         {},
         "This strategy uses 2 indicators: RSI (14), SMA (50) \u2014 click to add them."},
        {"one",
         {Uses(IndicatorType::Ema, {21}, "4h")},
         {},
         "This strategy uses 1 indicator: EMA (21) @4h \u2014 click to add them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The dash takes more than one byte in the narrow literal, so the text is decoded as UTF-8
        // before comparing.
        EXPECT_EQ(PendingIndicators::Collect(c.Series, c.Overlays, {}).Tooltip(), QString::fromUtf8(c.Tooltip));
    }
}

}  // namespace
}  // namespace tavlin::testing
