/*
 * Checks how a ComparisonChart filters its series, scales and labels them, answers hover positions
 * and paints at small sizes. Each test builds series with Make, hands them over with SetSeries,
 * and then queries the chart directly or paints it into a transparent image through Painted.
 * AllTransparent tells whether that painting left any mark. The theme is shared static state, so
 * the fixture sets a fixed one before each test and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include "desktop/results/ComparisonChart.h"
#include "desktop/results/ResultsText.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

using Series = ComparisonChart::Series;

// Each call puts its values into a new shared list. Two series made from equal numbers therefore
// hold different lists, which the equality checks below rely on.
Series Make(const char* name, std::vector<double> values, QColor colour = QColor(0x33, 0x99, 0xff)) {
    return Series{QString::fromLatin1(name), std::make_shared<const std::vector<double>>(std::move(values)), colour};
}

QImage Painted(const ComparisonChart& chart, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill AllTransparent could see marks
    // that the chart never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    chart.Render(painter, QSizeF(w, h));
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

class ComparisonChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(QStringLiteral("Dark"), QStringLiteral("#0077EE"));
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }
};

TEST_F(ComparisonChartTest, RangeAlwaysHoldsZeroAndLabelsReadAsPercent) {
    struct Case {
        std::vector<std::vector<double>> series;
        double min;
        double max;
        std::vector<const char*> labels;
    };
    // The range joins zero to the data and then widens by 8 % of the span on each side. For -0.3
    // to 0.1 the span is 0.4 and the margin 0.032, giving -0.332 to 0.132; at a step of 0.2 just
    // -20% and 0% fall inside. Data that is zero throughout gets 0 to 0.01 without a margin.
    const Case cases[] = {
        {{{0.1, 0.2}}, -0.016, 0.216, {"0%", "+10%", "+20%"}},
        {{{0, 0, 0}}, 0, 0.01, {"0%", "+0.25%", "+0.50%", "+0.75%", "+1.00%"}},
        {{{-0.3, 0.1}, {0, -0.1, 0.05}}, -0.332, 0.132, {"-20%", "0%"}},
        {{{-0.02, -0.01}}, -0.0216, 0.0016, {"-2%", "-1%", "0%"}},
        {{{1.5, 3.0}}, -0.24, 3.24, {"0%", "+100%", "+200%", "+300%"}},
    };
    for (const Case& c : cases) {
        std::vector<Series> series;
        for (const auto& values : c.series) series.push_back(Make("s", values));
        ComparisonChart chart;
        chart.SetSeries(series);
        const ComparisonChart::Range range = chart.ValueRange();
        EXPECT_NEAR(range.Min, c.min, 1e-12);
        EXPECT_NEAR(range.Max, c.max, 1e-12);
        // LabelValues also reports its step, which PercentLabel needs to choose the decimals:
        // 0.0025 calls for two, 0.1 for none.
        double step = 0;
        const std::vector<double> values = ComparisonChart::LabelValues(range, &step);
        ASSERT_EQ(values.size(), c.labels.size()) << c.max;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(ResultsText::PercentLabel(values[i], step).toStdString(), c.labels[i]);
        }
    }
}

TEST_F(ComparisonChartTest, KeepsOnlySeriesThatCanBeDrawn) {
    // Dropped are an empty list, a single value, a list of nothing but NaN and a null list. A NaN
    // between numbers is no reason to drop a series, so b stays.
    const Series none = Make("none", {});
    const Series one = Make("one", {0.1});
    const Series gaps = Make("gaps", {NAN, NAN});
    const Series absent{QStringLiteral("absent"), nullptr, Qt::red};
    const Series a = Make("a", {0, 0.1});
    const Series b = Make("b", {0, NAN, 0.2});
    const Series all[] = {none, a, one, gaps, absent, b};
    ComparisonChart chart;
    chart.SetSeries(all);
    ASSERT_EQ(chart.HeldSeries().size(), 2U);
    // Equality looks at the list itself, not at its numbers, so this also shows that the chart
    // shares the caller's list. The order given is kept.
    EXPECT_EQ(chart.HeldSeries()[0], a);
    EXPECT_EQ(chart.HeldSeries()[1], b);

    // Equal by name, colour and the same list; a copy of the values is another series.
    EXPECT_EQ(a, (Series{a.Name, a.ReturnPct, a.Color}));
    EXPECT_FALSE(a == Make("a", {0, 0.1}));

    const Series dropped[] = {none, one};
    chart.SetSeries(dropped);
    EXPECT_TRUE(chart.HeldSeries().empty());
    EXPECT_TRUE(AllTransparent(Painted(chart, 300, 170)));
}

TEST_F(ComparisonChartTest, HoverTakesEachSeriesAtItsOwnProportionalIndex) {
    // 300 x 170: plot from x 2 to 244 (width 242), bottom 166.
    const Series a = Make("Current (Current)", {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.123},
                          QColor(0x22, 0xcc, 0x88));
    const Series b = Make("B", {0, -0.05, 0.5}, QColor(0xff, 0x55, 0x55));
    const Series both[] = {a, b};
    ComparisonChart chart;
    chart.SetSeries(both);
    const QSizeF size(300, 170);
    struct Case {
        double px;
        double py;
        int indexA;  // -1: no box
        int indexB;
        const char* valueA;
        const char* valueB;
    };
    // The index is the pointer's share of the plot width times the last index, rounded. At x 62.5
    // the share is 60.5 / 242 = 0.25, which gives 2.5 for eleven values and 0.5 for three. Below
    // the plot, 4 more pixels still count: 170 hits, 170.1 misses.
    const Case cases[] = {
        {244, 80, 10, 2, "+12.3%", "+50.0%"},                                     // right edge: every last value
        {2, 80, 0, 0, "0.0%", "0.0%"},        {123, 80, 5, 1, "+5.0%", "-5.0%"},  // halfway: (3 - 1) x 0.5 is exactly 1
        {62.5, 80, 2, 0, "+2.0%", "0.0%"},   // a quarter: 2.5 and 0.5 round to even
        {123, 170, 5, 1, "+5.0%", "-5.0%"},  // at the very bottom the box still shows
        {123, 0, 5, 1, "+5.0%", "-5.0%"},     {1.9, 80, -1, -1, "", ""},
        {244.1, 80, -1, -1, "", ""},          {123, 170.1, -1, -1, "", ""},
    };
    for (const Case& c : cases) {
        const auto box = chart.HoverAt(size, QPointF(c.px, c.py));
        if (c.indexA < 0) {
            EXPECT_FALSE(box) << c.px << "," << c.py;
            continue;
        }
        ASSERT_TRUE(box) << c.px << "," << c.py;
        ASSERT_EQ(box->Rows.size(), 2U);
        EXPECT_EQ(box->Rows[0].Index, c.indexA) << c.px;
        EXPECT_EQ(box->Rows[1].Index, c.indexB) << c.px;
        EXPECT_EQ(box->Rows[0].ValueText.toStdString(), c.valueA);
        EXPECT_EQ(box->Rows[1].ValueText.toStdString(), c.valueB);
        EXPECT_EQ(box->Rows[1].Color, b.Color);
        EXPECT_GE(box->Box.top(), 6);
        EXPECT_GE(box->Box.left(), 4);
    }
    const auto right = chart.HoverAt(size, QPointF(244, 80));
    EXPECT_LE(right->Box.right(), 244 - 12 + 1e-9);  // flipped to the left of the pointer
    // With room on the right the box starts 12 pixels after the pointer: 20 + 12 = 32.
    const auto left = chart.HoverAt(size, QPointF(20, 80));
    EXPECT_DOUBLE_EQ(left->Box.left(), 32);
    EXPECT_DOUBLE_EQ(left->Box.height(), 2 * left->RowHeight + 2 + 16);
    // Both series end at the right plot edge whatever their length.
    EXPECT_DOUBLE_EQ(right->Rows[0].Point.x(), 244);
    EXPECT_DOUBLE_EQ(right->Rows[1].Point.x(), 244);
}

TEST_F(ComparisonChartTest, LowAndNarrowControlsStaySound) {
    const Series a = Make("a", {0, 0.1, -0.2});
    const Series one[] = {a};
    ComparisonChart chart;
    chart.SetSeries(one);
    chart.SetShowLegend(true);
    // Legend and hover are both on, so their painting also runs at these sizes.
    chart.SetHover(QPointF(30, 10));
    EXPECT_TRUE(AllTransparent(Painted(chart, 19, 170)));
    // In the hover test a width of 300 leaves a plot of 242, so 58 pixels go to the margins. A
    // width of 67 leaves 9 and draws nothing; 68 leaves 10 and draws.
    EXPECT_TRUE(AllTransparent(Painted(chart, 67, 170)));  // plot narrower than 10
    EXPECT_FALSE(AllTransparent(Painted(chart, 68, 170)));
    EXPECT_FALSE(AllTransparent(Painted(chart, 300, 21)));  // labels keep to the top
}

}  // namespace
}  // namespace tavlin::testing
