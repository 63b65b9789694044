/*
 * Checks the geometry, colours and text that LayoutFor computes for a gauge of a given size,
 * without showing or painting a widget. Setters put the score, texts and thickness in place, then
 * LayoutFor returns an optional layout: empty when the size is too small, otherwise a track with
 * an optional bar and an optional number pill. Expected colours are mostly read from ThemeManager,
 * so the fixture applies a known theme before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/controls/LinearScoreGauge.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

class LinearScoreGaugeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme is process-wide state. It is reset here and again in TearDown, so one test's
        // theme cannot reach the next.
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(QStringLiteral("Dark"), QStringLiteral("#0077EE"));
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }
};

TEST_F(LinearScoreGaugeTest, BarFollowsTheScore) {
    struct Case {
        double value;
        bool hasValue;
        double barWidth;  // 0: no bar
        const char* colourKey;
    };
    // 200 x 20 with thickness 11: the track is 192 long.
    const Case cases[] = {
        {39.9, true, 39.9 * 1.92, "AccentRed"},
        {40, true, 40 * 1.92, "Amber"},
        {69.9, true, 69.9 * 1.92, "Amber"},
        {70, true, 70 * 1.92, "AccentGreen"},
        {1, true, 11, "AccentRed"},  // a dot of the track's thickness, not a sliver
        {0.5, true, 0, nullptr},
        {80, false, 0, nullptr},
        {150, true, 192, "AccentGreen"},
        {-10, true, 0, nullptr},
        {NAN, true, 0, nullptr},
    };
    // The track has 192 / 100 = 1.92 per point, so 40 gives 76.8. A score of 1 would be 1.92 wide
    // and is raised to the thickness of 11, while 0.5 draws nothing. 150 is held at the full 192,
    // and a negative score or NaN draws no bar.
    for (const Case& c : cases) {
        LinearScoreGauge gauge;
        gauge.SetShowNumber(false);
        gauge.SetBarThickness(11);
        gauge.SetValue(c.value);
        gauge.SetHasValue(c.hasValue);
        const auto layout = gauge.LayoutFor(QSizeF(200, 20));
        ASSERT_TRUE(layout);
        // The track is inset by 4 on the left and right, 200 - 8 = 192, and centred on y = 9, one
        // above half of the height 20.
        EXPECT_EQ(layout->Track, QRectF(4, 9 - 5.5, 192, 11));
        EXPECT_FALSE(layout->Pill);
        if (c.colourKey == nullptr) {
            EXPECT_FALSE(layout->Bar) << c.value;
            continue;
        }
        ASSERT_TRUE(layout->Bar) << c.value;
        EXPECT_NEAR(layout->Bar->width(), c.barWidth, 1e-9) << c.value;
        EXPECT_EQ(layout->BarColor, ThemeManager::GetColor(c.colourKey)) << c.value;
    }
}

TEST_F(LinearScoreGaugeTest, TrackThicknessAndSizeLimits) {
    struct Case {
        QSizeF size;
        double thickness;
        double track;  // 0: nothing drawn
    };
    // Thickness is capped at the height less 4, so 30 becomes 16 at a height of 20. Zero or a
    // negative thickness means that full 16.
    const Case cases[] = {
        {{200, 20}, 11, 11}, {{200, 20}, 30, 16}, {{200, 20}, 0, 16}, {{200, 20}, -3, 16},
        {{39, 20}, 0, 0},    {{200, 13}, 0, 0},   {{61, 40}, 0, 0},   {{62, 40}, 0, 36},
    };
    // Too small a width or height gives no layout at all. At 40 high the track is 36 thick, and a
    // width of 62 leaves 62 - 8 = 54, one and a half times that; at 61 nothing is drawn.
    for (const Case& c : cases) {
        LinearScoreGauge gauge;
        gauge.SetBarThickness(c.thickness);
        const auto layout = gauge.LayoutFor(c.size);
        if (c.track == 0) {
            EXPECT_FALSE(layout) << c.size.width() << "x" << c.size.height();
            continue;
        }
        ASSERT_TRUE(layout);
        EXPECT_DOUBLE_EQ(layout->Track.height(), c.track);
        EXPECT_DOUBLE_EQ(layout->Radius, c.track / 2);
    }
}

TEST_F(LinearScoreGaugeTest, NumberModeTextColourAndPill) {
    struct Case {
        double value;
        bool hasValue;
        const char* displayText;  // nullptr: unset
        const char* text;
        const char* colourKey;  // nullptr: the fixed amber
        double pillLeft;        // NaN: not checked
    };
    // Halves round to even, so 62.5 reads 62 and 63.5 reads 64. A display text replaces the number
    // but not the colour, so A+ at 120 keeps the green of a full score. An empty display text
    // counts as set and shows nothing, unlike one that was never set.
    const Case cases[] = {
        {0, false, nullptr, "—", "TextSecondary", 5}, {0, true, nullptr, "0", "AccentRed", 5},
        {50, true, nullptr, "50", nullptr, NAN},      {100, true, nullptr, "100", "AccentGreen", NAN},
        {62.5, true, nullptr, "62", nullptr, NAN},    {63.5, true, nullptr, "64", nullptr, NAN},
        {120, true, "A+", "A+", "AccentGreen", NAN},  {70, true, "", "", nullptr, NAN},
    };
    for (const Case& c : cases) {
        LinearScoreGauge gauge;
        gauge.SetValue(c.value);
        gauge.SetHasValue(c.hasValue);
        if (c.displayText != nullptr) gauge.SetDisplayText(QString::fromUtf8(c.displayText));
        const auto layout = gauge.LayoutFor(QSizeF(240, 30));
        ASSERT_TRUE(layout && layout->Pill);
        EXPECT_EQ(layout->Text.toStdString(), c.text) << c.value;
        // The gradient goes with a real score; without a value the gauge shows a dash in the
        // secondary text colour instead.
        EXPECT_EQ(layout->Gradient, c.hasValue);
        if (c.colourKey != nullptr) {
            EXPECT_EQ(layout->NumberColor, ThemeManager::GetColor(c.colourKey)) << c.value;
        } else if (c.value == 50) {
            // 50 is the middle of the gradient, where the colour is the fixed amber itself, so a
            // literal can stand for it.
            EXPECT_EQ(layout->NumberColor, QColor(QStringLiteral("#f4c20a")));
        }
        if (!std::isnan(c.pillLeft)) {
            EXPECT_DOUBLE_EQ(layout->Pill->left(), c.pillLeft);
        }
        // 26 is the track thickness at this height, 30 - 4, which gives a font size of 14.3 unless
        // SetNumberSize overrides it.
        EXPECT_DOUBLE_EQ(layout->FontSize, 0.55 * 26);
    }

    // At 100 the pill ends 5 from the right edge; a sample sizes every pill alike.
    LinearScoreGauge full;
    full.SetValue(100);
    EXPECT_DOUBLE_EQ(full.LayoutFor(QSizeF(240, 30))->Pill->right(), 240 - 5);
    LinearScoreGauge a;
    LinearScoreGauge b;
    a.SetValue(7);
    b.SetValue(88);
    // 7 and 88 have different digit counts; measuring both pills by the same 100 makes their
    // widths equal.
    a.SetPillSample(QStringLiteral("100"));
    b.SetPillSample(QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(a.LayoutFor(QSizeF(240, 30))->Pill->width(), b.LayoutFor(QSizeF(240, 30))->Pill->width());
    a.SetNumberSize(20);
    EXPECT_DOUBLE_EQ(a.LayoutFor(QSizeF(240, 30))->FontSize, 20);
    // The pill is never wider than the track less 2.
    LinearScoreGauge wide;
    wide.SetValue(50);
    wide.SetDisplayText(QStringLiteral("A very long display text"));
    // The track is 60 - 8 = 52 long, so the long text is held to a pill of 50.
    EXPECT_DOUBLE_EQ(wide.LayoutFor(QSizeF(60, 30))->Pill->width(), 60 - 8 - 2);
}

TEST_F(LinearScoreGaugeTest, GradientColourChannelsRoundToEven) {
    const QColor red = ThemeManager::GetColor("AccentRed");
    const QColor green = ThemeManager::GetColor("AccentGreen");
    const QColor amber = LinearScoreGauge::Amber();
    // nearbyint rounds ties to even in the default rounding mode, which matters at f = 0.5:
    // channels 10 and 11 give 10.5 and then 10, while 10 and 13 give 11.5 and then 12.
    const auto mix = [](const QColor& x, const QColor& y, double f) {
        const auto c = [f](int p, int q) { return static_cast<int>(std::nearbyint(p + (q - p) * f)); };
        return QColor(c(x.red(), y.red()), c(x.green(), y.green()), c(x.blue(), y.blue()));
    };
    struct Case {
        double t;
        QColor expected;
    };
    // Two legs meet at t = 0.5, so 0.25 is halfway from red to amber, hence the factor 0.5. Values
    // outside 0 to 1 take the end colours.
    const Case cases[] = {
        {-1, red},  {0, red},   {0.25, mix(red, amber, 0.5)}, {0.5, amber}, {0.75, mix(amber, green, 0.5)},
        {1, green}, {2, green},
    };
    for (const Case& c : cases) {
        const QColor colour = LinearScoreGauge::GradientColor(c.t);
        EXPECT_EQ(colour, c.expected) << c.t;
        EXPECT_EQ(colour.alpha(), 255);
    }
}

}  // namespace
}  // namespace tavlin::testing
