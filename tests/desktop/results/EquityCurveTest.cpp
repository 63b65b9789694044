/*
 * Checks an EquityCurve from its data up to its pixels: value range, axis labels, line colour,
 * hover read-out and the painted picture. Tests feed it through SetData with equity, benchmark,
 * times and starting capital, then query it or paint it with Painted. Pictures are compared with a
 * reference, such as a curve that was never filled or a fresh one with the same data, so no stored
 * images are needed. SetData can refuse its input and leave the earlier curve in place, and
 * several tests depend on that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "desktop/results/EquityCurve.h"
#include "desktop/results/ResultsText.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

class EquityCurveTest : public ::testing::Test {
protected:
    // The theme is static and outlives a test, so it is set afresh here and reset in TearDown; the
    // colour checks would otherwise depend on test order.
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(QStringLiteral("Dark"), QStringLiteral("#0077EE"));
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }
};

// The control painted on a transparent picture of w x h.
QImage Painted(const EquityCurve& curve, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    curve.Render(painter, QSizeF(w, h));
    return image;
}

bool AllTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return false;
        }
    }
    return true;
}

TEST_F(EquityCurveTest, ValueRangeWidensBothSeriesByEightPercent) {
    struct Case {
        std::vector<double> equity;
        std::vector<double> benchmark;
        double min;
        double max;
    };
    // Both series share one range, widened by 8 % of its span on each side: 50 to 300 spans 250,
    // the margin is 20, and the result is 30 to 320. A flat range gets no margin below. In the
    // last case 1e-12 is less than the gap between neighbouring doubles at 1e6, so the two values
    // are equal and count as flat.
    const Case cases[] = {
        {{100, 200}, {}, 92, 208},        {{100, 200}, {50, 300}, 30, 320},
        {{-100, 50, 100}, {}, -116, 116}, {{5, 5, 5}, {}, 5, 6},  // flat: a span of 1 above the value
        {{5, 5}, {5, 5, 5, 5}, 5, 6},     {{1e6, 1e6 + 1e-12}, {}, 1e6, 1e6 + 1},
    };
    for (const Case& c : cases) {
        const EquityCurve::Range range = EquityCurve::ValueRange(c.equity, c.benchmark);
        EXPECT_NEAR(range.Min, c.min, 1e-9);
        EXPECT_NEAR(range.Max, c.max, 1e-9);
    }
}

TEST_F(EquityCurveTest, LabelsRunOnTheNiceStepAcrossTheRange) {
    struct Case {
        EquityCurve::Range range;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {{92, 208}, {"$100", "$150", "$200"}},
        {{9200, 10800}, {"$9,500", "$10,000", "$10,500"}},
        {{5, 6}, {"$5.00", "$5.25", "$5.50", "$5.75", "$6.00"}},
        {{-116, 116}, {"$-100", "$0", "$100"}},
        // Far from zero the step still advances.
        {{1e17, 1e17 + 1}, {}},
    };
    for (const Case& c : cases) {
        double step = 0;
        const std::vector<double> values = EquityCurve::LabelValues(c.range, &step);
        // At 1e17 neighbouring doubles lie 16 apart, so 1e17 + 1 is 1e17 again and adding a small
        // step changes nothing. No texts are expected there; the call has to end with a bounded
        // number of values.
        if (c.texts.empty()) {
            EXPECT_LE(values.size(), 64U);
            continue;
        }
        ASSERT_EQ(values.size(), c.texts.size()) << c.range.Min;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(ResultsText::DollarLabel(values[i], step).toStdString(), c.texts[i]);
        }
    }
}

TEST_F(EquityCurveTest, LineTurnsRedOnlyWhenBehind) {
    struct Case {
        const char* name;
        std::vector<double> equity;
        std::vector<double> benchmark;
        double capital;
        bool red;
    };
    // With a benchmark of two or more values, the last equity against the capital is compared with
    // the benchmark's last value against its first: 10 % against 20 % is behind, -5 % against -10
    // % is not. Without one, the last equity is compared with the capital. Equality is never
    // behind, and a zero divisor makes that return 0.
    const Case cases[] = {
        {"ends at its capital", {10000, 10000}, {}, 10000, false},
        {"one cent below", {10000, 9999.99}, {}, 10000, true},
        {"above its capital", {10000, 10001}, {}, 10000, false},
        {"trails the benchmark", {10000, 11000}, {100, 120}, 10000, true},
        {"equal returns", {10000, 12000}, {100, 120}, 10000, false},
        {"beats a falling benchmark while losing", {10000, 9500}, {100, 90}, 10000, false},
        {"one-value benchmark counts as none", {10000, 9000}, {100}, 10000, true},
        {"zero capital: strategy return 0", {10000, 9000}, {100, 90}, 0, false},
        {"zero first benchmark: its return 0", {10000, 9000}, {0, 90}, 10000, true},
    };
    for (const Case& c : cases) {
        EquityCurve curve;
        curve.SetData(c.equity, c.benchmark, {}, c.capital);
        EXPECT_EQ(curve.IsBehind(), c.red) << c.name;
        EXPECT_EQ(curve.LineColor(), ThemeManager::GetColor(c.red ? "AccentRed" : "AccentGreen")) << c.name;
    }
    // The colour is looked up at the time of asking, so a theme change shows at the next paint.
    EquityCurve curve;
    const std::vector<double> up{1, 2};
    curve.SetData(up, {}, {}, 1);
    // No SetData follows the theme change, so a colour stored earlier would show up as the Dark
    // one.
    ThemeManager::ApplyTheme(QStringLiteral("Light"), QStringLiteral("#0077EE"));
    EXPECT_EQ(curve.LineColor(), ThemeManager::GetColor("AccentGreen"));
}

TEST_F(EquityCurveTest, ShortInputLeavesTheCurveAsItWas) {
    EquityCurve curve;
    const std::vector<double> one{10000};
    curve.SetData(one, {}, {}, 10000);
    curve.SetData({}, {}, {}, 10000);
    EXPECT_FALSE(curve.HasData());

    const std::vector<double> shown{10000, 10500, 11000};
    // A benchmark with a single value is dropped by itself; the equity beside it is still taken.
    curve.SetData(shown, one, {}, 10000);
    EXPECT_TRUE(curve.HasData());
    EXPECT_TRUE(curve.Benchmark().empty());
    // Too short an equity series is refused as a whole, so the three values shown before remain.
    curve.SetData(one, {}, {}, 5);
    EXPECT_EQ(curve.Equity(), shown);
}

// Cleared, the curve paints what a never-filled one paints, and takes new data again.
TEST_F(EquityCurveTest, ClearingShowsNoCurveUntilTheNextData) {
    EquityCurve empty;
    const QImage never = Painted(empty, 300, 120);
    EquityCurve curve;
    const std::vector<double> shown{10000, 10500, 11000};
    const std::vector<double> hold{10000, 10200, 10300};
    curve.SetData(shown, hold, {}, 10000);
    // The hover is set before clearing, so the picture comparison below would also catch a
    // read-out left behind.
    curve.SetHover(QPointF(150, 60));
    curve.Clear();
    EXPECT_FALSE(curve.HasData());
    EXPECT_TRUE(curve.Equity().empty());
    EXPECT_TRUE(curve.Benchmark().empty());
    EXPECT_EQ(Painted(curve, 300, 120), never);
    curve.SetData(shown, {}, {}, 10000);
    EXPECT_TRUE(curve.HasData());
    EXPECT_EQ(curve.Equity(), shown);
}

TEST_F(EquityCurveTest, ValuesThatAreNotFiniteCarryTheLastValue) {
    EquityCurve curve;
    const std::vector<double> gappy{NAN, 100, INFINITY, 120, NAN};
    const std::vector<double> bench{NAN, NAN};
    curve.SetData(gappy, bench, {}, 100);
    // A gap takes the last finite value before it, and a leading gap takes the first finite one.
    // The length stays 5, so each value keeps its index.
    EXPECT_EQ(curve.Equity(), (std::vector<double>{100, 100, 100, 120, 120}));
    EXPECT_TRUE(curve.Benchmark().empty());
    // A series without any number is no curve at all.
    const std::vector<double> none{NAN, NAN, NAN};
    curve.SetData(none, {}, {}, 100);
    // The refused series has three values, so a size of 5 shows that the earlier curve is still
    // held.
    EXPECT_EQ(curve.Equity().size(), 5U);
}

TEST_F(EquityCurveTest, HoverReadout) {
    // 400 x 200: plot width 340, bottom 200; values 0 .. 100 over 101 bars.
    std::vector<double> equity;
    std::vector<DateTime> times;
    for (int i = 0; i <= 100; ++i) {
        equity.push_back(10000 + 25.5 * i);
        // There are 60 times for 101 values. A value takes the time at its own index, and indices
        // past the end take the last time: index 100 reads 59 hours after the start, Jan 7 11:00.
        if (i < 60) times.push_back(DateTime::Utc(2024, 1, 5).AddTicks(i * TimeSpan::TicksPerHour));
    }
    EquityCurve curve;
    // Local time would make the expected texts depend on the time zone of the machine.
    curve.SetUseLocalTime(false);
    curve.SetData(equity, {}, times, 10000);
    const QSizeF size(400, 200);
    struct Case {
        double px;
        double py;
        int index;  // -1: no read-out
        const char* date;
        const char* value;
    };
    // The index is x / 340 * 100 rounded, so x 170 gives 50 and the value 10000 + 25.5 * 50 =
    // 11275. The plot runs from y 22 to 200 and the pointer may lie 4 pixels outside it, hence
    // hits at 18 and 204. Sideways there is no such allowance.
    const Case cases[] = {
        {340, 100, 100, "Jan 7, 2024  11:00", "$12,550"},  // right plot edge: the last value, the last time
        {0, 100, 0, "Jan 5, 2024", "$10,000"},             // midnight: the date alone
        {1.7, 100, 0, "Jan 5, 2024", "$10,000"},           // 0.5 rounds to even
        {5.1, 100, 2, "Jan 5, 2024  02:00", "$10,051"},    // 1.5 rounds to even: 10051 is 10000 + 51
        {170, 18, 50, "Jan 7, 2024  02:00", "$11,275"},
        {170, 204, 50, "Jan 7, 2024  02:00", "$11,275"},
        {170, 17.9, -1, "", ""},
        {170, 204.1, -1, "", ""},
        {340.1, 100, -1, "", ""},
        {-0.1, 100, -1, "", ""},
    };
    for (const Case& c : cases) {
        const auto readout = curve.HoverAt(size, QPointF(c.px, c.py));
        if (c.index < 0) {
            EXPECT_FALSE(readout) << c.px << "," << c.py;
            continue;
        }
        ASSERT_TRUE(readout) << c.px << "," << c.py;
        EXPECT_EQ(readout->Index, c.index);
        EXPECT_EQ(readout->DateText.toStdString(), c.date);
        EXPECT_EQ(readout->ValueText.toStdString(), c.value);
    }

    // Near the right edge the box flips to the left of the point; near the top it stays below y 24.
    const auto right = curve.HoverAt(size, QPointF(340, 100));
    EXPECT_LE(right->Box.right(), right->Point.x() - 12 + 1e-9);
    EXPECT_GE(right->Box.top(), 24);
    // The 12 pixel gap is measured from the read-out's Point, not from the pointer's x.
    const auto left = curve.HoverAt(size, QPointF(10, 100));
    EXPECT_DOUBLE_EQ(left->Box.left(), left->Point.x() + 12);
    EXPECT_LE(left->Box.bottom(), 200 - 2 + 1e-9);  // the lowest point's box stays above the bottom
    // Without times there is no date line and the box is one line lower.
    EquityCurve plain;
    plain.SetData(equity, {}, {}, 10000);
    const auto noDate = plain.HoverAt(size, QPointF(170, 100));
    EXPECT_TRUE(noDate->DateText.isEmpty());
    EXPECT_LT(noDate->Box.height(), left->Box.height());
}

TEST_F(EquityCurveTest, SmallControlsDrawLittleOrNothing) {
    EquityCurve empty;
    EXPECT_TRUE(AllTransparent(Painted(empty, 19, 100)));
    EXPECT_FALSE(AllTransparent(Painted(empty, 60, 40)));  // the empty state, even on a small panel

    EquityCurve curve;
    const std::vector<double> equity{10000, 10200, 9900, 10400};
    curve.SetData(equity, {}, {}, 10000);
    // The label column takes 60 pixels of width and the top 22 of height. 69 wide or 31 high
    // leaves 9 for the plot and nothing is drawn; 70 x 32 leaves 10 both ways and is the smallest
    // that draws.
    EXPECT_TRUE(AllTransparent(Painted(curve, 69, 200)));
    EXPECT_TRUE(AllTransparent(Painted(curve, 300, 31)));
    EXPECT_FALSE(AllTransparent(Painted(curve, 70, 32)));
}

TEST_F(EquityCurveTest, BadSeriesStillPaint) {
    struct Case {
        const char* name;
        std::vector<double> equity;
        std::vector<double> benchmark;
        double capital;
    };
    // The difference between 1e308 and -1e308 is beyond the largest double and becomes infinite,
    // so scaling has to cope with that. Each case must still leave some mark, with the hover set
    // as well.
    const Case cases[] = {
        {"negative equity", {10000, -2500, -8000}, {}, 10000},
        {"all equal", {7, 7, 7, 7}, {7, 7}, 7},
        {"huge spread", {-1e308, 1e308}, {}, 0},
        {"capital not a number", {1, 2, 3}, {}, NAN},
        {"benchmark longer", {1, 2}, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
    };
    for (const Case& c : cases) {
        EquityCurve curve;
        curve.SetData(c.equity, c.benchmark, {}, c.capital);
        curve.SetHover(QPointF(150, 100));
        EXPECT_FALSE(AllTransparent(Painted(curve, 400, 200))) << c.name;
    }
}

TEST_F(EquityCurveTest, BenchmarkOfAnotherLengthSpansThePlot) {
    // A flat strategy along the bottom and a 3-bar benchmark that ends at the top: its line must reach
    // the right plot edge (x 340) at the top, where nothing else draws.
    std::vector<double> equity(500, 100);
    const std::vector<double> benchmark{100, 100, 200};
    EquityCurve curve;
    curve.SetLabel(QString());
    curve.SetData(equity, benchmark, {}, 100);
    const QImage image = Painted(curve, 400, 200);
    const EquityCurve::Range range = EquityCurve::ValueRange(equity, benchmark);
    // The range is 92 to 208, so the value 200 lies at 200 - 108 / 116 * 178, about y 34. The
    // pixel there must be painted and the one 15 below it must not.
    const int top = static_cast<int>(200 - (200 - range.Min) / (range.Max - range.Min) * 178);
    EXPECT_GT(qAlpha(image.pixel(338, top)), 0);
    EXPECT_EQ(qAlpha(image.pixel(338, top + 15)), 0);
}

TEST_F(EquityCurveTest, PointerShowsAndLeavingHidesTheReadout) {
    EquityCurve curve;
    const std::vector<double> equity{10000, 10400, 10100, 10900, 11200};
    curve.SetData(equity, {}, {}, 10000);
    curve.resize(400, 200);
    curve.show();
    const QImage before = curve.grab().toImage();
    // Qt passes a move without a pressed button just to widgets with mouse tracking on, so the
    // read-out appearing depends on that setting too.
    QMouseEvent move(QEvent::MouseMove, QPointF(170, 100), QPointF(170, 100), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&curve, &move);
    const QImage hovered = curve.grab().toImage();
    EXPECT_NE(hovered, before);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&curve, &leave);
    EXPECT_EQ(curve.grab().toImage(), before);
}

// The downsampled points are kept for the last two plot widths. Each step paints one curve after the steps
// before it; the picture must be that of a curve painted once from scratch with the same data at that
// width, whichever widths came before and however the data changed in between.
TEST_F(EquityCurveTest, KeptDownsamplingFollowsWidthAndDataTable) {
    // The sine gives the shape and the remainder term a repeatable jaggedness, so picking other
    // points changes the picture. The product stays below 16 million for 2000 values, well within
    // int.
    const auto wave = [](int n, double phase) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i) values.push_back(10000 + 900 * std::sin(i / 37.0 + phase) + (i * 7919) % 211);
        return values;
    };
    const std::vector<double> first = wave(2000, 0);
    const std::vector<double> firstBench = wave(2000, 1.3);
    const std::vector<double> second = wave(2000, 0.6);
    const std::vector<double> shorter = wave(900, 2.0);
    // With Equity set, a null Benchmark means none. The first step must name an equity, because
    // the fresh curve reads it through the pointer.
    struct Step {
        const char* Name;
        int Width;
        const std::vector<double>* Equity;  // null: the data as before
        const std::vector<double>* Benchmark;
    };
    // After 620 and 587, the width 701 pushes out 620, which must then be computed again and
    // leaves 701 and 620 kept. The new data arrives at 701 and is followed by 620, so points kept
    // from the old data would show at either width. The last steps change the length, drop the
    // benchmark and return to earlier data, which must not bring back older points.
    const Step steps[] = {
        {"first width", 620, &first, &firstBench},
        {"a second width", 587, nullptr, nullptr},
        {"the first again", 620, nullptr, nullptr},
        {"the second again", 587, nullptr, nullptr},
        {"a third width", 701, nullptr, nullptr},
        {"the first after the third", 620, nullptr, nullptr},
        {"new data at a kept width", 701, &second, &firstBench},
        {"an older width under the new data", 620, nullptr, nullptr},
        {"a shorter series without benchmark", 620, &shorter, nullptr},
        {"back to the old data", 701, &first, &firstBench},
    };
    static const std::vector<double> none;
    EquityCurve curve;
    const std::vector<double>* equity = nullptr;
    const std::vector<double>* benchmark = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Equity != nullptr) {
            equity = step.Equity;
            benchmark = step.Benchmark != nullptr ? step.Benchmark : &none;
            curve.SetData(*equity, *benchmark, {}, 10000);
        }
        // A curve made anew for each step has nothing kept, so its picture is the reference.
        EquityCurve fresh;
        fresh.SetData(*equity, *benchmark, {}, 10000);
        EXPECT_EQ(Painted(curve, step.Width, 240), Painted(fresh, step.Width, 240));
    }
}

}  // namespace
}  // namespace tavlin::testing
