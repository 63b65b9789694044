// Frame cost of the candle chart at 1920 x 1080, offscreen, against a bare QPainter loop over the same
// visible candles, and one wheel step (zoom plus repaint).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {
namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

std::vector<CandleDto> RandomWalk(int n) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> step(-0.01, 0.01);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CandleDto> candles;
    candles.reserve(static_cast<std::size_t>(n));
    double open = 42000;
    const DateTime first = DateTime::Utc(2015, 1, 1);
    for (int i = 0; i < n; ++i) {
        // Pulled back toward 42,000 so that a million steps stay at prices a market has.
        const double close = open * (1 + step(random)) + (42000 - open) * 0.001;
        const double high = std::max(open, close) * (1 + 0.004 * unit(random));
        const double low = std::min(open, close) * (1 - 0.004 * unit(random));
        candles.emplace_back(first.AddTicks(i * TimeSpan::TicksPerMinute), TavlinTimeframe::OneMinute(), open, high,
                             low, close, 100 + 900 * unit(random), true);
        open = close;
    }
    return candles;
}

// One chart per loaded count, reused by every benchmark of that count.
CandleChart& ChartWith(int loaded) {
    static std::vector<std::pair<int, CandleChart*>> charts;
    for (auto& [count, chart] : charts) {
        if (count == loaded) return *chart;
    }
    auto* chart = new CandleChart;
    chart->resize(Width, Height);
    const std::vector<CandleDto> candles = RandomWalk(loaded);
    chart->SetCandles(candles, {});
    charts.emplace_back(loaded, chart);
    return *chart;
}

void ShowLatest(CandleChart& chart, int visible) {
    chart.SetFitAllMode(false);
    CandleChart::Viewport().VisibleCount = visible;
    CandleChart::Viewport().StartIndex =
        static_cast<int>(chart.Slots().size()) - visible + CandleChart::RightPadding(visible);
}

void BM_ChartFrame(benchmark::State& state) {
    CandleChart& chart = ChartWith(static_cast<int>(state.range(0)));
    const int visible = static_cast<int>(state.range(1));
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ShowLatest(chart, visible);
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["loaded"] = static_cast<double>(state.range(0));
    state.counters["visible"] = visible;
}

// Frames of a pan: each shows the view one or two slots away from the last one.
void PanFrames(benchmark::State& state, CandleChart& chart, int visible) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        ShowLatest(chart, visible);
        CandleChart::Viewport().StartIndex -= 1 + step++ % 2;
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A pan: every frame shows the view one slot away from the last one, so nothing painted before is shown
// again as it was.
void BM_ChartPanFrame(benchmark::State& state) {
    CandleChart& chart = ChartWith(static_cast<int>(state.range(0)));
    const int visible = static_cast<int>(state.range(1));
    PanFrames(state, chart, visible);
    state.counters["loaded"] = static_cast<double>(state.range(0));
    state.counters["visible"] = visible;
}

// The same visible candles, wick and body per candle, straight QPainter calls and nothing else.
void BM_BareQPainterLoop(benchmark::State& state) {
    CandleChart& chart = ChartWith(static_cast<int>(state.range(0)));
    const int visible = static_cast<int>(state.range(1));
    ShowLatest(chart, visible);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width, Height));  // the mapping of a normalised view
    }
    const ChartMapping& map = chart.Mapping();
    const std::vector<ChartCandle>& slotList = chart.Slots();
    const int first = std::max(CandleChart::StartIndex(), 0);
    const int end =
        std::min<int>(CandleChart::StartIndex() + CandleChart::VisibleCount(), static_cast<int>(slotList.size()));
    const QColor background(14, 17, 23);
    const QColor green(38, 166, 154);
    const QColor red(239, 83, 80);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, Width, Height), background);
        const double body = std::max(1.0, 0.62 * map.SlotWidth);
        for (int i = first; i < end; ++i) {
            const ChartCandle& c = slotList[static_cast<std::size_t>(i)];
            const double x = map.IndexToX(i);
            const QColor& color = c.C >= c.O ? green : red;
            painter.setPen(color);
            painter.drawLine(QPointF(x, map.PriceToY(c.H)), QPointF(x, map.PriceToY(c.L)));
            const double top = std::min(map.PriceToY(c.O), map.PriceToY(c.C));
            painter.fillRect(
                QRectF(x - body / 2, top, body, std::max(1.0, std::abs(map.PriceToY(c.O) - map.PriceToY(c.C)))), color);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The floor of any frame: the background filled over the whole image, as the bare loop does first.
void BM_FrameFill(benchmark::State& state) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    const QColor background(14, 17, 23);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, Width, Height), background);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// What the chart pays instead of that fill when it shows a kept layer: one whole-frame copy, which reads
// the layer as well as writing the image.
void BM_FrameLayerCopy(benchmark::State& state) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    QImage layer(Width, Height, QImage::Format_RGB32);
    layer.fill(QColor(14, 17, 23));
    for (auto _ : state) {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), layer);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A working chart: two overlays, markers, a few drawings, the hovered slot and the crosshair.
CandleChart& BusyChart() {
    static CandleChart* chart = [] {
        auto* c = new CandleChart;
        c->resize(Width, Height);
        const std::vector<CandleDto> candles = RandomWalk(100'000);
        c->SetCandles(candles, {});
        std::vector<std::optional<double>> fast(candles.size());
        std::vector<std::optional<double>> slow(candles.size());
        double f = candles[0].Close();
        double m = f;
        for (std::size_t i = 0; i < candles.size(); ++i) {
            f += (candles[i].Close() - f) * 0.2;
            m += (candles[i].Close() - m) * 0.05;
            fast[i] = f;
            slow[i] = m;
        }
        c->SetOverlays({{fast, QColor(245, 165, 36), QStringLiteral("EMA 9")},
                        {slow, QColor(167, 139, 250), QStringLiteral("EMA 39")}});
        std::vector<TradeMarker> markers;
        for (int i = 0; i < 200; ++i) {
            markers.push_back({candles[static_cast<std::size_t>(99'000 + i * 5)].OpenTime(), i % 2 == 0, i / 2, {}});
        }
        c->SetTradeMarkers(markers);
        std::vector<ChartDrawing> drawings;
        for (const DrawTool tool :
             {DrawTool::HLine, DrawTool::Trend, DrawTool::Rect, DrawTool::Measure, DrawTool::Ray}) {
            ChartDrawing d;
            d.Type = static_cast<std::int32_t>(tool);
            d.T1 = candles[99'200].OpenTime();
            d.P1 = candles[99'200].Low();
            d.T2 = candles[99'700].OpenTime();
            d.P2 = candles[99'700].High();
            drawings.push_back(d);
        }
        c->LoadDrawings(drawings);
        c->SelectDrawing(1);
        return c;
    }();
    return *chart;
}

void MovePointer(CandleChart& chart, QPointF p) {
    QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
}

void BM_ChartFrameWithOverlays(benchmark::State& state) {
    CandleChart* chart = &BusyChart();
    const int visible = static_cast<int>(state.range(0));
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    ShowLatest(*chart, visible);
    {
        QPainter painter(&image);
        chart->Render(painter, QSizeF(Width, Height));
    }
    QMouseEvent move(QEvent::MouseMove, QPointF(Width / 2.0, Height / 3.0), QPointF(Width / 2.0, Height / 3.0),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    for (auto _ : state) {
        ShowLatest(*chart, visible);
        QPainter painter(&image);
        chart->Render(painter, QSizeF(Width, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The busy chart while the pointer sweeps across it: a new hovered slot, legend and crosshair every frame.
void BM_ChartFrameWithOverlaysPointerMoving(benchmark::State& state) {
    CandleChart& chart = BusyChart();
    const int visible = static_cast<int>(state.range(0));
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    ShowLatest(chart, visible);
    int step = 0;
    for (auto _ : state) {
        ShowLatest(chart, visible);
        MovePointer(chart, QPointF(200 + (step * 37) % 1500, Height / 3.0 + step % 50));
        ++step;
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    MovePointer(chart, QPointF(Width / 2.0, Height / 3.0));
}

// The busy chart panned by a slot every frame.
void BM_ChartFrameWithOverlaysPanning(benchmark::State& state) {
    CandleChart& chart = BusyChart();
    const int visible = static_cast<int>(state.range(0));
    PanFrames(state, chart, visible);
}

// The busy chart at a new width every frame, as while the window is resized: every slot moves sideways,
// nothing moves up or down.
void BM_ChartFrameWithOverlaysResizing(benchmark::State& state) {
    CandleChart& chart = BusyChart();
    const int visible = static_cast<int>(state.range(0));
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    ShowLatest(chart, visible);
    int frame = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width - 1 - frame++ % 2, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_WheelStep(benchmark::State& state) {
    CandleChart& chart = ChartWith(100'000);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    ShowLatest(chart, 2000);
    bool in = true;
    for (auto _ : state) {
        QWheelEvent wheel(QPointF(Width / 2.0, Height / 2.0), QPointF(Width / 2.0, Height / 2.0), QPoint(),
                          QPoint(0, in ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &wheel);
        in = !in;
        QPainter painter(&image);
        chart.Render(painter, QSizeF(Width, Height));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void Counts(benchmark::internal::Benchmark* b) {
    for (const int loaded : {5'000, 100'000, 1'000'000}) {
        for (const int visible : {150, 2'000}) b->Args({loaded, visible});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ChartFrame)->Apply(Counts);
BENCHMARK(BM_BareQPainterLoop)->Apply(Counts);
BENCHMARK(BM_ChartPanFrame)->Apply(Counts);
BENCHMARK(BM_FrameFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLayerCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrameWithOverlays)->Arg(150)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrameWithOverlaysPointerMoving)->Arg(150)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrameWithOverlaysPanning)->Arg(150)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrameWithOverlaysResizing)->Arg(150)->Arg(2'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin

// The chart is a widget: the benchmarks need an application object and a theme, as the window has.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tavlin::ThemeManager::ApplyTheme(QStringLiteral("Dark"), QStringLiteral("#0077EE"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
