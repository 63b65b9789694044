// The sweep's request parameters, texts and signatures as tables, without a window.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "desktop/Views/MainWindow/features/research/SweepSpecs.h"
#include "desktop/Views/MainWindow/features/research/ToolSignatures.h"

namespace tavlin {
namespace {

// Tables over plain rows and DTOs that pin what a sweep sends and shows. Select turns the grid's
// rows into request parameters with clamped values, Summary and the label functions turn those
// into display text, and the signature functions turn them into strings that can be compared.
// Summary formats with the default QLocale, which the whole process shares, so the test that
// changes it puts the C locale back at its end.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SweepSpecsTest, TheSwitchedOnRowsAreSentWithTheirClamps) {
    struct Case {
        const char* name;
        // An empty optional is a field without a value. It gets its default first (min 1, max 10,
        // step 1) and is clamped afterwards: with min 30 and no max, the default 10 is raised to
        // 30.
        std::optional<double> min, max, step;
        double sentMin, sentMax, sentStep;
    };
    const Case cases[] = {
        {"as entered", 1, 20, 1, 1, 20, 1},
        {"a max below the min is raised to it", 25, 10, 1, 25, 25, 1},
        {"an empty max sends 10", 2, std::nullopt, 1, 2, 10, 1},
        {"an empty max under a larger min sends the min", 30, std::nullopt, 1, 30, 30, 1},
        {"an empty min sends 1", std::nullopt, 5, 1, 1, 5, 1},
        {"a step of 0 sends 0.1", 1, 5, 0, 1, 5, 0.1},
        {"a step under 0.1 sends 0.1", 1, 5, 0.05, 1, 5, 0.1},
        {"an empty step sends 1", 1, 5, std::nullopt, 1, 5, 1},
        {"a NaN step sends 0.1", 1, 5, kNaN, 1, 5, 0.1},
        {"the smallest step stays", 1, 5, 0.1, 1, 5, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto specs = SweepSpecs::Select({{"StopLossPct", true, c.min, c.max, c.step}});
        // The checks below index the first element, so a wrong size has to end the test here.
        ASSERT_EQ(specs.size(), 1u);
        EXPECT_EQ(specs[0].Name, "StopLossPct");
        EXPECT_DOUBLE_EQ(specs[0].Min, c.sentMin);
        EXPECT_DOUBLE_EQ(specs[0].Max, c.sentMax);
        EXPECT_DOUBLE_EQ(specs[0].Step, c.sentStep);
    }
}

TEST(SweepSpecsTest, OnlySwitchedOnRowsAreSentInGridOrder) {
    const auto none = SweepSpecs::Select({{"StopLossPct", false, 1, 20, 1}, {"TakeProfitPct", false, 1, 50, 2}});
    EXPECT_TRUE(none.empty());
    const auto both = SweepSpecs::Select({{"StopLossPct", true, 1, 20, 1}, {"TakeProfitPct", true, 1, 50, 2}});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].Name, "StopLossPct");
    EXPECT_EQ(both[1].Name, "TakeProfitPct");
}

TEST(SweepSpecsTest, SummaryAndLabelsReadAsTheHeaderShowsThem) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    OptimizationParameterDto sl{"StopLossPct", 1, 20, 1};
    OptimizationParameterDto tp{"TakeProfitPct", 1.5, 50.125, 2};
    OptimizationParameterDto other{"EntryOffset", 0, 3, 1};
    EXPECT_EQ(SweepSpecs::Summary({sl}), QString::fromUtf8("Stop-Loss 1–20%"));
    // Numbers carry at most two decimals without trailing zeros: 50.125 reads 50.13 and 1.5 stays
    // 1.5.
    EXPECT_EQ(SweepSpecs::Summary({sl, tp}), QString::fromUtf8("Stop-Loss 1–20% × Take-Profit 1.5–50.13%"));
    // A name without a label of its own is shown as it is, and its range gets no percent sign.
    EXPECT_EQ(SweepSpecs::Summary({other}), QString::fromUtf8("EntryOffset 0–3"));
    EXPECT_EQ(SweepSpecs::ParamLabel("TakeProfitPct"), "Take-Profit");
    EXPECT_EQ(SweepSpecs::ParamLabel("EntryOffset"), "EntryOffset");
    // The objective's label, by its member name and case-sensitively.
    EXPECT_EQ(SweepSpecs::TargetLabel("TotalReturn"), "Return");
    EXPECT_EQ(SweepSpecs::TargetLabel("SharpeRatio"), "Sharpe");
    EXPECT_EQ(SweepSpecs::TargetLabel("AlphaVsBenchmark"), "Alpha");
    EXPECT_EQ(SweepSpecs::TargetLabel("sharperatio"), "sharperatio");
    EXPECT_EQ(SweepSpecs::TargetLabel("Score"), "Score");
    // Another culture writes its own decimal mark.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SweepSpecs::Summary({tp}), QString::fromUtf8("Take-Profit 1,5–50,13%"));
    QLocale::setDefault(QLocale::c());
}

TEST(ToolSignaturesTest, TheSignaturesNameEveryRangeAndTheObjective) {
    OptimizationParameterDto sl{"StopLossPct", 1, 20, 1};
    OptimizationParameterDto tp{"TakeProfitPct", 1.5, 50, 0.1};
    EXPECT_EQ(ToolSignatures::OptConfigSig({}), "");
    EXPECT_EQ(ToolSignatures::OptConfigSig({sl}), "StopLossPct:1:20:1");
    EXPECT_EQ(ToolSignatures::OptConfigSig({sl, tp}), "StopLossPct:1:20:1|TakeProfitPct:1.5:50:0.1");
    // The objective is appended as its enum number, so the same ranges under another objective
    // give another signature.
    EXPECT_EQ(ToolSignatures::WfConfigSig({sl}, OptimizationTarget::SharpeRatio), "StopLossPct:1:20:1|obj=1");
    // A change below the shown decimals still counts.
    OptimizationParameterDto finer{"StopLossPct", 1, 20.001, 1};
    // Summary would round 20.001 to 20, so comparing the shown texts would miss this change.
    EXPECT_NE(ToolSignatures::OptConfigSig({sl}), ToolSignatures::OptConfigSig({finer}));
}

}  // namespace
}  // namespace tavlin
