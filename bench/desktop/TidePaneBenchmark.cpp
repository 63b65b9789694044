// Frame cost of the Tide pane at 1200 x 200, offscreen, with 100,000 candles loaded and 2,000 visible. The
// RSI regimes run over the whole series once (they are kept until the data change), the smoothing and the
// range over the visible slots whenever these change, everything else over the visible slots each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/panes/TavlinTidePane.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

constexpr int Loaded = 100'000;
constexpr int Visible = 2'000;

std::vector<CandleDto> Walk(int n) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> step(-0.01, 0.0102);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CandleDto> candles;
    candles.reserve(static_cast<std::size_t>(n));
    double open = 42000;
    const DateTime first = DateTime::Utc(2015, 1, 1);
    for (int i = 0; i < n; ++i) {
        const double close = open * (1 + step(random));
        const double high = std::max(open, close) * (1 + 0.004 * unit(random));
        const double low = std::min(open, close) * (1 - 0.004 * unit(random));
        candles.emplace_back(first.AddTicks(i * TimeSpan::TicksPerMinute), TavlinTimeframe::OneMinute(), open, high,
                             low, close, 100 + 900 * unit(random), true);
        open = close;
    }
    return candles;
}

template <class Get>
PaneSeries Column(const std::vector<TavlinTidePoint>& points, Get get) {
    PaneSeries series;
    series.reserve(points.size());
    for (const TavlinTidePoint& p : points) series.push_back(get(p));
    return series;
}

TavlinTidePane& Pane() {
    static TavlinTidePane* pane = [] {
        auto* p = new TavlinTidePane;
        p->resize(1200, 200);
        const auto points = IndicatorService::TavlinTide(Walk(Loaded), 9, 12, 3);
        p->SetData(Column(points, [](const TavlinTidePoint& t) { return t.Wave1(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.Wave2(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.MoneyFlow(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.Rsi(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.BuySignal(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.SellSignal(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.GoldBuy(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.BullDiv(); }),
                   Column(points, [](const TavlinTidePoint& t) { return t.BearDiv(); }));
        return p;
    }();
    return *pane;
}

// Arg 0: a repaint of the same slots (the pointer moving), where the pane lays the last picture of its
// dense layers again; 1: the chart scrolled by a slot every frame, so the smoothing, the range and every
// layer are worked out afresh each time: the cost of a whole paint.
void BM_TidePaneFrame(benchmark::State& state) {
    if (QCoreApplication::instance() == nullptr) {
        state.SkipWithError("needs the application object of the benchmark main");
        return;
    }
    TavlinTidePane& pane = Pane();
    ChartViewport& view = CandleChart::Viewport();
    const ChartViewport saved = view;
    view.StartIndex = Loaded - Visible;
    view.VisibleCount = Visible;
    view.CandleCount = Loaded;
    view.Hovered = true;
    view.HoverIndex = Loaded - Visible / 3;
    pane.SetDrawingLook({});
    QImage image(1200, 200, QImage::Format_ARGB32_Premultiplied);
    const bool scrolling = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        if (scrolling) view.StartIndex = Loaded - Visible - (frame++ % 2);
        QPainter painter(&image);
        pane.Render(painter, QSizeF(1200, 200));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    view = saved;
}

}  // namespace
}  // namespace tavlin

BENCHMARK(tavlin::BM_TidePaneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
