/*
 * Checks the texts, font size and boxes of axis labels, both as two charts produce them and by
 * direct placement. The first test fills an EquityCurve or a ComparisonChart, asks it for the
 * labels of a given control size without painting, and compares the texts that Texts reads out.
 * ExpectFitted then checks the geometry of the same result. The last test hands positions and
 * texts straight to AxisLabels::Place, so shrinking and dropping show apart from any chart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/results/AxisLabels.h"
#include "desktop/results/ComparisonChart.h"
#include "desktop/results/EquityCurve.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

std::vector<std::string> Texts(const AxisLabels& labels) {
    std::vector<std::string> texts;
    for (const AxisLabels::Placed& p : labels.Labels()) texts.push_back(p.Text.toStdString());
    return texts;
}

// Every label lies whole inside the control, clear of the right edge, and none touches another.
void ExpectFitted(const AxisLabels& labels, QSizeF size) {
    std::set<std::string> seen;
    const auto& placed = labels.Labels();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const QRectF box = placed[i].Box;
        // The right edge is a floating-point sum of left and width, hence the tolerance of 1e-9 on
        // the 2 pixel gap.
        EXPECT_LE(box.right(), size.width() - 2 + 1e-9) << placed[i].Text.toStdString();
        EXPECT_GE(box.top(), 0);
        EXPECT_LE(box.bottom(), size.height());
        EXPECT_TRUE(seen.insert(placed[i].Text.toStdString()).second)
            << "two labels read " << placed[i].Text.toStdString();
        // Starting at i + 1 compares each pair once. QRectF::intersects is false for boxes that
        // merely share an edge, so one label may stand directly on the next.
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            EXPECT_FALSE(box.intersects(placed[j].Box))
                << placed[i].Text.toStdString() << " / " << placed[j].Text.toStdString();
        }
    }
}

// The flat and quarter-step cases of both charts: the texts drawn, lowest first.
TEST(AxisLabelsTest, FlatAndQuarterStepLabelsReadApartAndFitTheirColumn) {
    ThemeManager::ResetToDefaults();
    struct EquityCase {
        const char* name;
        std::vector<double> equity;
        QSizeF size;
        std::vector<std::string> texts;
        bool shrunk;
    };
    // Flat data gets a range of 1 above its value, so 10,000 runs to 10,001 in steps of 0.25 and
    // needs two decimals. 9,500 to 10,500 is widened by 80 on each side to 9,420 to 10,580, where
    // a step of 500 gives three labels.
    const EquityCase equityCases[] = {
        {"flat",
         {10000, 10000, 10000},
         {360, 150},
         {"$10,000.00", "$10,000.25", "$10,000.50", "$10,000.75", "$10,001.00"},
         true},
        // Lower, the label above the flat line's own gives way instead of running into it.
        {"flat and low", {10000, 10000}, {360, 110}, {"$10,000.00", "$10,000.50", "$10,000.75", "$10,001.00"}, true},
        {"flat and small", {5, 5}, {360, 150}, {"$5.00", "$5.25", "$5.50", "$5.75", "$6.00"}, false},
        {"flat at millions",
         {1234567, 1234567},
         {360, 150},
         {"$1,234,567.00", "$1,234,567.25", "$1,234,567.50", "$1,234,567.75", "$1,234,568.00"},
         true},
        // A step of 2.5 needs one decimal; whole dollars would read 10,003 and 10,008.
        {"half-quarter steps", {10000, 10008}, {360, 150}, {"$10,000.0", "$10,002.5", "$10,005.0", "$10,007.5"}, false},
        {"whole steps", {9500, 10500}, {360, 150}, {"$9,500", "$10,000", "$10,500"}, false},
    };
    for (const EquityCase& c : equityCases) {
        SCOPED_TRACE(c.name);
        EquityCurve curve;
        curve.SetData(c.equity, {}, {}, 10000);
        const AxisLabels labels = curve.ValueLabels(c.size);
        EXPECT_EQ(Texts(labels), c.texts);
        // Comparing the two flags catches both a font that stays at 11 where the column is too
        // narrow and one that shrinks without need.
        EXPECT_EQ(labels.FontSize() < 11, c.shrunk) << labels.FontSize();
        EXPECT_GE(labels.FontSize(), 7);
        ExpectFitted(labels, c.size);
    }

    struct ComparisonCase {
        const char* name;
        std::vector<std::vector<double>> series;
        std::vector<std::string> texts;
    };
    // Zero belongs to the range even when the data stays away from it: 0.1 to 0.2 becomes 0 to
    // 0.2, so 0% is labelled too.
    const ComparisonCase comparisonCases[] = {
        // Flat: quarter-percent steps, so neighbours never read alike.
        {"flat", {{0, 0, 0}}, {"0%", "+0.25%", "+0.50%", "+0.75%", "+1.00%"}},
        {"steps of 2.5 %", {{0, 0.08}}, {"0%", "+2.5%", "+5.0%", "+7.5%"}},
        {"whole steps", {{0.1, 0.2}}, {"0%", "+10%", "+20%"}},
        {"below zero", {{-0.02, -0.01}}, {"-2%", "-1%", "0%"}},
    };
    const QSizeF size(400, 170);
    for (const ComparisonCase& c : comparisonCases) {
        SCOPED_TRACE(c.name);
        std::vector<ComparisonChart::Series> series;
        for (const auto& values : c.series) {
            series.push_back({QStringLiteral("s"), std::make_shared<const std::vector<double>>(values), Qt::blue});
        }
        ComparisonChart chart;
        chart.SetSeries(series);
        const AxisLabels labels = chart.PercentLabels(size);
        EXPECT_EQ(Texts(labels), c.texts);
        ExpectFitted(labels, size);
    }
}

TEST(AxisLabelsTest, ShrinksOnlyAsFarAsTheWidestNeedsAndDropsTheCrowded) {
    const std::vector<AxisLabels::Wanted> wanted{{100, "$1"}, {95, "$2"}, {60, "$3"}};
    const AxisLabels roomy = AxisLabels::Place(wanted, {0, 200, 0, 120}, 11);
    EXPECT_EQ(roomy.FontSize(), 11);
    // The second lies 5 above the first: it gives way; the third is clear.
    EXPECT_EQ(Texts(roomy), (std::vector<std::string>{"$1", "$3"}));
    // Thirteen characters need more than 40 pixels at size 11. A lone label has no neighbour to
    // give way to, so front() can be read.
    const AxisLabels tight = AxisLabels::Place({{50, "$1,234,567.25"}}, {0, 40, 0, 120}, 11);
    EXPECT_LT(tight.FontSize(), 11);
    EXPECT_LE(tight.Labels().front().Box.width(), 40);
}

}  // namespace
}  // namespace tavlin::testing
