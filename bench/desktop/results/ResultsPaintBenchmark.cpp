// Frame cost of the results charts: an equity curve of 100,000 bars with its benchmark at 1200 x 300,
// with and without the hover read-out, the downsampling alone, and a comparison of three long series.
// The application object and the theme come from the suite's main.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include "core/time/DateTime.h"
#include "desktop/chart/ChartMath.h"
#include "desktop/results/ComparisonChart.h"
#include "desktop/results/EquityCurve.h"

namespace tavlin {
namespace {

constexpr int Width = 1200;
constexpr int Height = 300;
constexpr int Bars = 100'000;

std::vector<double> Walk(int n, double start, int seed) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n));
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(seed + 1);
    double v = start;
    for (int i = 0; i < n; ++i) {
        values.push_back(v);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v *= 1 + 0.00001 + 0.004 * (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5);
    }
    return values;
}

EquityCurve& Curve() {
    static EquityCurve* curve = [] {
        auto* c = new EquityCurve;
        std::vector<DateTime> times;
        times.reserve(Bars);
        for (int i = 0; i < Bars; ++i) times.push_back(DateTime::Utc(2015, 1, 1).AddTicks(i * TimeSpan::TicksPerHour));
        c->SetData(Walk(Bars, 10000, 1), Walk(Bars, 10000, 2), times, 10000);
        return c;
    }();
    return *curve;
}

// Arg 0: a repaint (the pointer moved off the plot); 1: with the hover read-out; 2: a new width every
// frame, as while the window is resized, so the series are downsampled afresh each time.
void BM_EquityCurveFrame(benchmark::State& state) {
    EquityCurve& curve = Curve();
    const bool hover = state.range(0) != 0;
    const bool resizing = state.range(0) == 2;
    curve.SetHover(hover ? std::optional<QPointF>(QPointF(700, 150)) : std::nullopt);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        curve.Render(painter, QSizeF(resizing ? Width - (frame++ % 2) : Width, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bars"] = Bars;
}

// The part of a frame that grows with the bars: both series reduced to the plot's 1140 columns.
void BM_EquityDownsample(benchmark::State& state) {
    const std::vector<double> values = Walk(Bars, 10000, 1);
    for (auto _ : state) {
        auto points = ChartMath::Downsample(
            values, Width - 60, [](int i) { return i * 0.0114; }, [](double v) { return v * 0.01; });
        benchmark::DoNotOptimize(points.data());
    }
}

void BM_ComparisonFrame(benchmark::State& state) {
    ComparisonChart chart;
    std::vector<ComparisonChart::Series> series;
    const QColor colours[] = {QColor(0x2f, 0x9b, 0xff), QColor(0xe0, 0x6c, 0xff), QColor(0xff, 0xa6, 0x2b)};
    for (int s = 0; s < 3; ++s) {
        auto returns = std::make_shared<std::vector<double>>();
        for (const double v : Walk(Bars, 100, s)) returns->push_back(v / 100 - 1);
        series.push_back({QStringLiteral("Series %1").arg(s), returns, colours[s]});
    }
    chart.SetSeries(series);
    chart.SetHover(QPointF(700, 80));
    QImage image(Width, 170, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width, 170));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_EquityCurveFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityDownsample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComparisonFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
