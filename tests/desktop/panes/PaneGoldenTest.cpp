/*
 * Renders the four indicator panes as one stacked picture and compares it with a stored image, in
 * the dark and in the light theme. The demo candles feed both a CandleChart and the indicator
 * calculations. Painting the chart sets the shared viewport, a hover is placed on it, and the
 * panes then follow both when the sheet is rendered. Locale, theme, styles and viewport are fixed
 * beforehand, since each can change the pixels.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QVBoxLayout>
#include <QWidget>

#include "PaneTesting.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/panes/MacdPane.h"
#include "desktop/panes/OscillatorPane.h"
#include "desktop/panes/RsiPane.h"
#include "desktop/panes/TavlinTidePane.h"
#include "golden/GoldenImage.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin::testing {
namespace {

constexpr int Width = 1000;
constexpr int PaneHeight = 150;

std::vector<CandleDto> Demo() {
    std::vector<CandleDto> candles;
    for (const ChartCandle& c : DemoCandles(DateTime::Utc(2025, 1, 1)))
        candles.push_back(Dto(c.T, c.O, c.H, c.L, c.C, c.V));
    return candles;
}

// Picks one field out of an indicator's points. The result keeps their number and order, so entry
// i matches candle i as long as the service returns one point per candle.
template <class Point, class Get>
PaneSeries Column(const std::vector<Point>& points, Get get) {
    PaneSeries series;
    series.reserve(points.size());
    for (const Point& p : points) series.push_back(get(p));
    return series;
}

// Leaving colour out keeps the ColorHex that a new PaneDrawing starts with.
PaneDrawing Drawing(DrawTool tool, DateTime t1, double v1, DateTime t2, double v2, const char* colour = nullptr) {
    PaneDrawing d;
    d.Type = static_cast<std::int32_t>(tool);
    d.T1 = t1;
    d.V1 = v1;
    d.T2 = t2;
    d.V2 = v2;
    if (colour != nullptr) d.ColorHex = QString::fromLatin1(colour);
    return d;
}

// The four panes on the demo candles under the chart's viewport, one drawing each, a slot hovered.
std::unique_ptr<QWidget> Sheet(const std::vector<CandleDto>& candles) {
    auto sheet = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(sheet.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    std::vector<DateTime> times;
    for (const CandleDto& c : candles) times.push_back(c.OpenTime());
    // The index is not checked. The drawings below reach up to time(100) and time(last - 20), so
    // at least 101 candles are needed.
    const auto time = [&](int i) { return times[static_cast<std::size_t>(i)]; };
    const int last = static_cast<int>(times.size()) - 1;

    // The panes start without a parent; adding them to the layout further down hands them to the
    // sheet, which deletes them with itself.
    auto* macd = new MacdPane;
    const auto macdPoints = IndicatorService::Macd(candles, 12, 26, 9);
    macd->SetTimes(times);
    macd->SetSeries(Column(macdPoints, [](const MacdPoint& p) { return p.Macd(); }),
                    Column(macdPoints, [](const MacdPoint& p) { return p.Signal(); }),
                    Column(macdPoints, [](const MacdPoint& p) { return p.Histogram(); }));
    macd->LoadDrawings({Drawing(DrawTool::Trend, time(40), -1, time(100), 2, "#f5a524")});

    auto* oscillator = new OscillatorPane;
    oscillator->Title = QStringLiteral("Stoch(14,3)");
    const auto stochastic = IndicatorService::Stochastic(candles, 14, 3);
    oscillator->SetTimes(times);
    oscillator->SetValues(Column(stochastic, [](const StochasticPoint& p) { return p.K(); }));
    oscillator->LoadDrawings({Drawing(DrawTool::Rect, time(60), 30, time(80), 70)});

    auto* rsi = new RsiPane;
    rsi->SetTimes(times);
    rsi->SetValues(Column(IndicatorService::Rsi(candles, 14), [](const IndicatorPoint& p) { return p.Value(); }));
    // Both anchors of each line coincide: the value 62.5 places the horizontal one, the time
    // twenty slots before the last candle the vertical one.
    rsi->LoadDrawings({Drawing(DrawTool::HLine, time(0), 62.5, time(0), 62.5),
                       Drawing(DrawTool::VLine, time(last - 20), 0, time(last - 20), 0, "#a78bfa")});

    auto* tide = new TavlinTidePane;
    const auto points = IndicatorService::TavlinTide(candles, 9, 12, 3);
    tide->SetTimes(times);
    tide->SetData(Column(points, [](const TavlinTidePoint& p) { return p.Wave1(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.Wave2(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.MoneyFlow(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.Rsi(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.BuySignal(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.SellSignal(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.GoldBuy(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.BullDiv(); }),
                  Column(points, [](const TavlinTidePoint& p) { return p.BearDiv(); }));
    tide->LoadDrawings({Drawing(DrawTool::Ray, time(20), -60, time(50), -20, "#ff6d00")});

    for (DrawablePaneBase* pane : std::initializer_list<DrawablePaneBase*>{macd, oscillator, rsi, tide}) {
        // Fixed sizes settle the size of the sheet: four panes of 150 and three gaps of 2 give
        // 1000 by 606 pixels.
        pane->setFixedSize(Width, PaneHeight);
        layout->addWidget(pane);
    }
    return sheet;
}

class PaneGoldenTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        EnsureApplication();
        // The gaps between the panes show the window's ground, as the application's styles paint it;
        // without them the picture would depend on whether an earlier test installed them.
        ApplicationStyles::Install(*qApp);
        UseTheme(GetParam());
        ResetSharedViewport();
    }
    // Theme and viewport outlive the test, so the dark theme and a fresh viewport are put back for
    // the next one.
    void TearDown() override {
        UseTheme(false);
        ResetSharedViewport();
    }
};

TEST_P(PaneGoldenTest, PanesOnTheDemoCandles) {
    ScopedLocale locale(EnglishLocale());
    const std::vector<CandleDto> candles = Demo();
    CandleChart chart;  // the viewport the panes follow, as the chart's paint leaves it
    chart.resize(Width, 500);
    chart.SetCandles(candles, {});
    Paint(chart);
    // Start and count come from the viewport the paint above left, so the order matters. With 90
    // visible slots the hover lands 60 slots after the first.
    CandleChart::SetHover(true, CandleChart::StartIndex() + CandleChart::VisibleCount() * 2 / 3);

    std::unique_ptr<QWidget> sheet = Sheet(candles);
    sheet->setAutoFillBackground(true);
    sheet->show();
    // Lets the events caused by show() and the layout run before the picture is taken.
    QApplication::processEvents();
    const QImage image = RenderWidget(*sheet);
    const QString name = GetParam() ? QStringLiteral("panes_light.png") : QStringLiteral("panes_dark.png");
    EXPECT_TRUE(MatchesGolden(image, GoldenFolder(QStringLiteral("desktop/panes")) + QLatin1Char('/') + name));
}

// Bool() yields false and true; the generator names those cases Dark and Light.
INSTANTIATE_TEST_SUITE_P(Themes, PaneGoldenTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Light" : "Dark"; });

}  // namespace
}  // namespace tavlin::testing
