// What each indicator kind stands for and how the chart names it: labels, titles, legend numbers, the
// next palette colour, the RSI trigger, colours and the keys that find a strategy's indicator once.
#include <gtest/gtest.h>

#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "indicators/catalogue/IIndicator.h"

namespace tavlin::testing {
namespace {

OscSpec Osc(OscKind kind, int p1, int p2 = 0, int p3 = 0, std::optional<QString> tf = {}) {
    OscSpec spec;
    spec.Kind = kind;
    spec.P1 = p1;
    spec.P2 = p2;
    spec.P3 = p3;
    spec.Tf = std::move(tf);
    return spec;
}

OverlaySpec Overlay(OverlayKind kind, int period, double std = 2, std::optional<QString> tf = {}) {
    OverlaySpec spec;
    spec.Kind = kind;
    spec.Period = period;
    spec.Std = std;
    spec.Tf = std::move(tf);
    return spec;
}

// The label puts a space before the bracket and adds @ and the timeframe when one is set; the
// title has neither. Numbers a kind does not print are ignored: the Rsi row with 21, 5 and 6 still
// reads RSI (21), while Macd and TavlinTide print all three.
TEST(IndicatorKindsTest, PanesAreLabelledAndTitledByKind) {
    struct Case {
        OscSpec Spec;
        const char* Label;
        const char* Title;
    };
    const Case cases[] = {
        {Osc(OscKind::Rsi, 14), "RSI (14)", "RSI(14)"},
        {Osc(OscKind::Rsi, 21, 5, 6, "4h"), "RSI (21) @4h", "RSI(21)"},
        {Osc(OscKind::Macd, 12, 26, 9), "MACD (12,26,9)", "MACD(12,26,9)"},
        {Osc(OscKind::TavlinTide, 9, 12, 3, "1d"), "Tavlin Tide (9,12,3) @1d", "Tavlin Tide(9,12,3)"},
        {Osc(OscKind::StochRsi, 14), "Stoch RSI (14)", "StochRSI(14)"},
        {Osc(OscKind::Mfw, 60), "MFW (60)", "MFW(60)"},
        {Osc(OscKind::Rvol, 20), "RVOL (20)", "RVOL(20)"},
        {Osc(OscKind::Stoch, 14), "Stoch (14)", "Stoch(14)"},
        // A number beyond the kinds is built like a money-flow wave.
        {Osc(static_cast<OscKind>(42), 7), "MFW (7)", "MFW(7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(IndicatorKinds::OscLabel(c.Spec), QString::fromUtf8(c.Label));
        EXPECT_EQ(IndicatorKinds::OscTitle(c.Spec), QString::fromUtf8(c.Title));
    }
}

// Std shows for Bb and St but not for Dc, whose 7 is dropped, and it carries no needless decimals:
// 2 stays 2 and 2.5 keeps its half. Kind 9 gets the Supertrend wording, although the computation
// hands on no series for such a kind.
TEST(IndicatorKindsTest, OverlayChipsShowTheirParameters) {
    struct Case {
        OverlaySpec Spec;
        const char* Label;
    };
    const Case cases[] = {
        {Overlay(OverlayKind::Sma, 20), "SMA (20)"},
        {Overlay(OverlayKind::Ema, 50, 2, "4h"), "EMA (50) @4h"},
        {Overlay(OverlayKind::Bb, 20, 2), "BB (20,2)"},
        {Overlay(OverlayKind::Bb, 20, 2.5), "BB (20,2.5)"},
        {Overlay(OverlayKind::Dc, 20, 7), "DC (20)"},
        {Overlay(OverlayKind::St, 10, 3), "Supertrend (10,3)"},
        {Overlay(static_cast<OverlayKind>(9), 10, 3), "Supertrend (10,3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(IndicatorKinds::OverlayLegendLabel(c.Spec), QString::fromUtf8(c.Label));
    }
}

// The format is chosen by the unrounded absolute value: 1000 and -1500.4 get a thousands separator
// and no decimals, but 999.999 is below the limit and so comes out as 1000 without a comma. The
// half in 43250.5 goes up to 43,251, not to the even 43,250, and trailing zeros are dropped, so 1
// stays 1.
TEST(IndicatorKindsTest, LegendValuesReadByMagnitude) {
    struct Case {
        double Value;
        const char* Text;
    };
    const Case cases[] = {
        {43250.5, "43,251"},       {1000, "1,000"}, {-1500.4, "-1,500"}, {999.999, "1000"}, {1.23456, "1.23"}, {1, "1"},
        {0.000123456, "0.000123"}, {0.5, "0.5"},    {-0.25, "-0.25"},    {0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(IndicatorKinds::FormatLegendValue(c.Value), QString::fromUtf8(c.Text));
    }
}

// While a palette colour is free, the lowest free index wins. Once all eight are taken, the index
// is the number of overlays modulo eight: eight overlays give 8 % 8 = 0 and ten give 10 % 8 = 2.
TEST(IndicatorKindsTest, ANewOverlayTakesTheFirstPaletteColourNotInUse) {
    const auto& palette = IndicatorKinds::IndicatorPalette();
    const auto overlays = [](std::vector<const char*> colours) {
        std::vector<std::shared_ptr<OverlaySpec>> list;
        for (const char* colour : colours) {
            auto spec = std::make_shared<OverlaySpec>();
            spec->Color = QString::fromLatin1(colour);
            list.push_back(spec);
        }
        return list;
    };
    struct Case {
        const char* Name;
        std::vector<const char*> Colours;
        QString Expected;
    };
    // The last row also holds eight overlays, but #2196f3 is there twice and #81c784 not at all,
    // so the gap at index 2 wins over the count, which would give 0.
    const Case cases[] = {
        {"none yet", {}, palette[0]},
        {"after the default", {"#2196f3"}, palette[1]},
        {"case is ignored", {"#2196F3", "#26C6DA"}, palette[2]},
        {"a gap is filled", {"#2196f3", "#26c6da", "#ffb74d"}, palette[2]},
        {"all eight: by count",
         {"#2196f3", "#26c6da", "#81c784", "#ffb74d", "#ef5350", "#ec407a", "#ba68c8", "#5c6bc0"},
         palette[0]},
        {"all eight and two more",
         {"#2196f3", "#26c6da", "#81c784", "#ffb74d", "#ef5350", "#ec407a", "#ba68c8", "#5c6bc0", "#000000", "#111111"},
         palette[2]},
        {"eight after one was removed",
         {"#2196f3", "#26c6da", "#ffb74d", "#ef5350", "#ec407a", "#ba68c8", "#5c6bc0", "#2196f3"},
         palette[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IndicatorKinds::NextOverlayColor(overlays(c.Colours)), c.Expected);
    }
}

// The pane's own Tf goes before the chart's: 1w on a 1h chart is raw, 1h on a 1d chart is not.
// Letter case matters, 1M being a month and 1m a minute. Among the multiples of a day 3d counts
// but 2d does not, so length alone does not settle it. Raw and Average ignore the timeframe, and a
// mode beyond the enum acts as Auto.
TEST(IndicatorKindsTest, TheTideFollowsTheRawRsiOnDailyAndLongerTimeframes) {
    struct Case {
        const char* Name;
        RsiTriggerMode Mode;
        std::optional<QString> Tf;
        const char* Chart;
        bool Raw;
    };
    const Case cases[] = {
        {"auto on a daily chart", RsiTriggerMode::Auto, {}, "1d", true},
        {"auto on a 4h chart", RsiTriggerMode::Auto, {}, "4h", false},
        {"auto fixed to 1w on a 1h chart", RsiTriggerMode::Auto, "1w", "1h", true},
        {"auto fixed to 1h on a 1d chart", RsiTriggerMode::Auto, "1h", "1d", false},
        {"one month", RsiTriggerMode::Auto, {}, "1M", true},
        {"one minute is not a month", RsiTriggerMode::Auto, {}, "1m", false},
        {"three days", RsiTriggerMode::Auto, "3d", "5m", true},
        {"two days", RsiTriggerMode::Auto, "2d", "5m", false},
        {"raw always", RsiTriggerMode::Raw, {}, "5m", true},
        {"average always", RsiTriggerMode::Average, {}, "1w", false},
        {"an unknown trigger is auto", static_cast<RsiTriggerMode>(7), {}, "1d", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OscSpec spec = Osc(OscKind::TavlinTide, 9, 12, 3, c.Tf);
        spec.RsiTrigger = c.Mode;
        EXPECT_EQ(IndicatorKinds::UsesRawRsi(spec, c.Chart), c.Raw);
    }
}

// Single-line does not mean one component: Rsi hands on one series and is still not a single-line
// kind. The parameter labels can also name more numbers than the pane label prints, as StochRsi
// has three of them but reads Stoch RSI (14).
TEST(IndicatorKindsTest, ColoursHeightsAndNamesOfThePaneKinds) {
    struct Case {
        OscKind Kind;
        const char* Colour;
        bool SingleLine;
        double Height;
        const char* FullName;
        std::vector<QString> Labels;
    };
    const Case cases[] = {
        {OscKind::Rsi, "#ba68c8", false, 110, "Relative Strength Index", {"Period"}},
        {OscKind::Macd, "#ba68c8", false, 120, "MACD", {"Fast Period", "Slow Period", "Signal Period"}},
        {OscKind::Mfi, "#26c6da", true, 110, "Money Flow Index", {"Period"}},
        {OscKind::StochRsi,
         "#ffb74d",
         true,
         110,
         "Stochastic RSI",
         {"RSI Period", "Stochastic Period", "Signal Period"}},
        {OscKind::Cmf, "#81c784", true, 110, "Chaikin Money Flow", {"Period"}},
        {OscKind::Mfw, "#ba68c8", true, 110, "Money Flow Wave", {"Period", "Multiplier", "Smoothing"}},
        {OscKind::TavlinTide, "#ba68c8", false, 150, "Tavlin Tide", {"Channel Length", "Average Length", "MA Length"}},
        {OscKind::Atr, "#ffb74d", true, 110, "Average True Range", {"Period"}},
        {OscKind::Rvol, "#26c6da", true, 110, "Relative Volume", {"Period"}},
        {OscKind::Adx, "#ffb74d", true, 110, "Average Directional Index", {"Period"}},
        {OscKind::Stoch, "#ba68c8", true, 110, "Stochastic", {"Period", "Signal Period"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FullName);
        EXPECT_EQ(IndicatorKinds::DefaultOscColor(c.Kind), QColor(QString::fromLatin1(c.Colour)));
        EXPECT_EQ(IndicatorKinds::IsSingleLineKind(c.Kind), c.SingleLine);
        EXPECT_EQ(IndicatorKinds::DefaultPaneHeight(c.Kind), c.Height);
        EXPECT_EQ(IndicatorKinds::OscFullName(c.Kind), QString::fromUtf8(c.FullName));
        EXPECT_EQ(IndicatorKinds::OscParamLabels(c.Kind), c.Labels);
        // CreateOscIndicator must return an object for each kind in the table, since its result is
        // dereferenced at once.
        EXPECT_FALSE(IndicatorKinds::CreateOscIndicator(c.Kind)->Description().empty());
    }
    EXPECT_EQ(IndicatorKinds::ColorHex(QColor(QStringLiteral("#26c6da"))), QStringLiteral("#26C6DA"));
    // The fourth argument is the alpha, 0x78, which the text leaves out, so a translucent colour
    // does not survive a trip through ColorHex.
    EXPECT_EQ(IndicatorKinds::ColorHex(QColor(0x12, 0x34, 0x56, 0x78)), QStringLiteral("#123456"));
}

// Alpha comes last: #ef535080 is red ef, green 53, blue 50 and alpha 80. QColor's own reading of
// eight digits puts alpha first, and it also accepts names such as red, so handing it the text
// unchecked would give other results. Seven digits, a missing hash or a leading space give
// nullopt.
TEST(IndicatorKindsTest, ColourTextsAreHashAndSixOrEightHexDigits) {
    struct Case {
        const char* Text;
        std::optional<QColor> Colour;
    };
    const Case cases[] = {
        {"#ef5350", QColor(0xef, 0x53, 0x50)},
        {"#EF5350", QColor(0xef, 0x53, 0x50)},
        {"#ef535080", QColor(0xef, 0x53, 0x50, 0x80)},
        {"ef5350", std::nullopt},
        {"#ef535", std::nullopt},
        {"#ef5350f", std::nullopt},
        {"#gg5350", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
        {" #ef5350", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IndicatorKinds::ParseColor(QString::fromLatin1(c.Text)), c.Colour);
    }
}

TEST(IndicatorKindsTest, DedupeKeys) {
    EXPECT_EQ(IndicatorKinds::OverlayDedupeKey(OverlayKind::Sma, 20, std::nullopt), "o:Sma:20:");
    EXPECT_EQ(IndicatorKinds::OverlayDedupeKey(OverlayKind::Bb, 20, "4h"), "o:Bb:20:4h");
    EXPECT_EQ(IndicatorKinds::OscDedupeKey(OscKind::Macd, 12, 26, 9, std::nullopt), "x:Macd:12:26:9:");
    EXPECT_EQ(IndicatorKinds::OscDedupeKey(OscKind::Rsi, 14, 0, 0, "1d"), "x:Rsi:14:0:0:1d");
    EXPECT_EQ(IndicatorKinds::OscDedupeKey(OscKind::TavlinTide, 9, 12, 3, std::nullopt), "x:TavlinTide:9:12:3:");
}

}  // namespace
}  // namespace tavlin::testing
