/*
 * Builds two sheets of result charts with fixed data and hands their builders to
 * ExpectSheetsMatchGoldens, which compares them with stored pictures. Walk supplies repeatable
 * price paths, Sized fixes a chart's size at the current interface scale, and a grid places the
 * charts side by side. The builders capture nothing, so a picture depends on the literals here,
 * the theme and the scale. Changing a seed, a length or a hover point changes the picture and
 * calls for a new golden.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <QGridLayout>

#include "desktop/results/ComparisonChart.h"
#include "desktop/results/EquityCurve.h"
#include "golden/ThemedGoldens.h"

namespace tavlin::testing {
namespace {

// A random walk from a fixed seed, the same on every machine.
std::vector<double> Walk(int n, double start, double drift, double wobble, int seed) {
    std::vector<double> values;
    // The +1 keeps seed 0 from starting with a zero state. Unsigned arithmetic wraps by
    // definition, so the sequence does not depend on the platform.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(seed + 1);
    double v = start;
    for (int i = 0; i < n; ++i) {
        // The value is stored before it moves, so the first element is exactly `start`.
        values.push_back(v);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fill a double exactly and give a unit in [0, 1). With drift 0.0012 and
        // wobble 0.01 a step multiplies by 0.9962 up to just under 1.0062.
        const double unit = static_cast<double>(state >> 11) * 0x1.0p-53;
        v *= 1 + drift + wobble * (unit - 0.5);
    }
    return values;
}

template <class Control>
Control* Sized(Control* control, double w, double h) {
    // The size is converted when the sheet is built: at a factor of 1.5, 360 x 150 becomes 540 x
    // 225 pixels.
    control->setFixedSize(InterfaceScale::ToPixelsRounded(w), InterfaceScale::ToPixelsRounded(h));
    return control;
}

TEST(ResultsGoldenTest, EquityCurveSheet) {
    ExpectSheetsMatchGoldens("desktop/results", "equity_curve", [] {
        auto sheet = std::make_unique<QWidget>();
        // The grid belongs to the sheet and addWidget makes the charts its children, so the plain
        // `new` calls need no delete.
        auto* grid = new QGridLayout(sheet.get());

        // Ahead of its benchmark, with dates and the read-out on the right half (flipped box).
        auto* ahead = Sized(new EquityCurve, 360, 150);
        std::vector<DateTime> days;
        // Steps of whole days keep each time at midnight; the last one, 399 days on, is 3 February
        // 2025.
        for (int i = 0; i < 400; ++i) days.push_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerDay));
        ahead->SetData(Walk(400, 10000, 0.0012, 0.01, 1), Walk(400, 10000, 0.0004, 0.012, 2), days, 10000);
        ahead->SetHover(QPointF(280, 80));
        grid->addWidget(ahead, 0, 0);

        // Behind its benchmark: red, with a time of day in the read-out.
        auto* behind = Sized(new EquityCurve, 360, 150);
        std::vector<DateTime> hours;
        for (int i = 0; i < 100000; ++i)
            hours.push_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerHour));
        // UTC keeps the hour in the read-out independent of the machine's zone.
        behind->SetUseLocalTime(false);
        // The two lines differ in length, 100000 points against 250. Before the random part, the
        // drifts add up to about 0.4 for the equity and 0.75 for the benchmark.
        behind->SetData(Walk(100000, 10000, 0.000004, 0.004, 3), Walk(250, 10000, 0.003, 0.01, 4), hours, 10000);
        behind->SetHover(QPointF(60, 100));
        grid->addWidget(behind, 0, 1);

        // Before any run.
        grid->addWidget(Sized(new EquityCurve, 360, 150), 1, 0);

        // Into negative equity without a benchmark, a portfolio's label.
        auto* negative = Sized(new EquityCurve, 360, 150);
        negative->SetLabel(QStringLiteral("Portfolio"));
        const std::vector<double> losing{10000, 8000, 9000, 4000, 1500, -500, -2200, -1800};
        negative->SetData(losing, {}, {}, 10000);
        grid->addWidget(negative, 1, 1);

        // Flat: the line runs along the bottom, cents on the axis.
        auto* flat = Sized(new EquityCurve, 360, 120);
        // Round brackets matter: this is fifty values of 10000, while braces would make a list of
        // two.
        const std::vector<double> same(50, 10000);
        flat->SetData(same, {}, {}, 10000);
        grid->addWidget(flat, 2, 0);
        return sheet;
    });
}

TEST(ResultsGoldenTest, ComparisonChartSheet) {
    ExpectSheetsMatchGoldens("desktop/results", "comparison_chart", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());
        const auto returns = [](std::vector<double> equity) {
            auto out = std::make_shared<std::vector<double>>();
            // Returns are fractions of the first value, so 110 after 100 gives 0.1 and each series
            // starts at 0. The equity must not be empty, because front() is read.
            for (const double v : equity) out->push_back(v / equity.front() - 1);
            return std::shared_ptr<const std::vector<double>>(out);
        };
        // The lengths 100000, 300 and 40 must share one time axis. The values sit behind shared
        // pointers to const, so both charts below can use the same series.
        const std::vector<ComparisonChart::Series> series{
            {QStringLiteral("RSI dip (Current)"), returns(Walk(100000, 100, 0.000004, 0.003, 1)),
             QColor(0x2f, 0x9b, 0xff)},
            {QStringLiteral("Breakout"), returns(Walk(300, 100, -0.0008, 0.01, 2)), QColor(0xe0, 0x6c, 0xff)},
            {QStringLiteral("Trend follow"), returns(Walk(40, 100, 0.004, 0.02, 3)), QColor(0xff, 0xa6, 0x2b)},
        };
        auto* hovered = Sized(new ComparisonChart, 420, 170);
        hovered->SetSeries(series);
        hovered->SetHover(QPointF(330, 60));
        grid->addWidget(hovered, 0, 0);

        auto* legend = Sized(new ComparisonChart, 420, 170);
        legend->SetShowLegend(true);
        legend->SetSeries(series);
        legend->SetHover(QPointF(40, 120));
        grid->addWidget(legend, 0, 1);

        // All zero: the range [0, 1 %] with one-decimal labels; beside it a chart without series.
        auto* zero = Sized(new ComparisonChart, 420, 100);
        const std::vector<ComparisonChart::Series> flat{
            {QStringLiteral("Flat"), std::make_shared<const std::vector<double>>(20, 0.0), QColor(0x2f, 0x9b, 0xff)}};
        zero->SetSeries(flat);
        grid->addWidget(zero, 1, 0);
        grid->addWidget(Sized(new ComparisonChart, 420, 100), 1, 1);
        return sheet;
    });
}

}  // namespace
}  // namespace tavlin::testing
