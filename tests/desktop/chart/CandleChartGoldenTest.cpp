/*
 * Paints the candle chart and the strips around it into images and compares them with stored
 * pictures. The parameterised tests run once in dark and once in light, the high-resolution test
 * in dark only. Each test resets the viewport first, because it is shared by all charts in the
 * process. The main test paints once to lay out slots and markers, then presses a marker and moves
 * the pointer, and paints again for the picture it compares.
 */
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QPainter>

#include "ChartTesting.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/ChartMath.h"
#include "desktop/chart/CrosshairOverlay.h"
#include "desktop/chart/TimeAxis.h"
#include "golden/GoldenImage.h"

namespace tavlin::testing {
namespace {

// The demo candle set with fixed times, so that the time axis reads the same every run.
std::vector<CandleDto> Demo() {
    std::vector<CandleDto> candles;
    for (const ChartCandle& c : DemoCandles(DateTime::Utc(2025, 1, 1)))
        candles.push_back(Dto(c.T, c.O, c.H, c.L, c.C, c.V));
    return candles;
}

// Keeps a running sum: each step adds the new close and, from index length on, takes off the close
// that left the window. With length 3 and closes 1, 2, 3, 4 the sums are 1, 3, 6 and 9, which
// gives empty, empty, 2 and 3. The result has one entry per candle, all empty if there are fewer
// candles than length. length must be positive.
std::vector<std::optional<double>> MovingAverage(const std::vector<CandleDto>& candles, int length) {
    std::vector<std::optional<double>> values(candles.size());
    double sum = 0;
    for (std::size_t i = 0; i < candles.size(); ++i) {
        sum += candles[i].Close();
        if (i >= static_cast<std::size_t>(length)) sum -= candles[i - static_cast<std::size_t>(length)].Close();
        if (i + 1 >= static_cast<std::size_t>(length)) values[i] = sum / length;
    }
    return values;
}

// The tool is stored as a plain 32-bit number, hence the cast. Label, colour, thickness and line
// style keep their defaults until the caller sets them.
ChartDrawing Drawing(DrawTool tool, DateTime t1, double p1, DateTime t2, double p2) {
    ChartDrawing d;
    d.Type = static_cast<std::int32_t>(tool);
    d.T1 = t1;
    d.P1 = p1;
    d.T2 = t2;
    d.P2 = p2;
    return d;
}

QString Golden(const QString& name) {
    return GoldenFolder(QStringLiteral("desktop/chart")) + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The parameter is true for the light theme and false for the dark one.
class CandleChartGoldenTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        EnsureApplication();
        UseTheme(GetParam());
        ResetSharedViewport();
    }
    // The theme outlives the test, so a light run has to hand back the dark one.
    void TearDown() override { UseTheme(false); }

    QString Theme() const { return GetParam() ? QStringLiteral("light") : QStringLiteral("dark"); }
};

TEST_P(CandleChartGoldenTest, DemoChartWithOverlaysMarkersAndDrawings) {
    const std::vector<CandleDto> candles = Demo();
    const auto time = [&](int i) { return candles[static_cast<std::size_t>(i)].OpenTime(); };
    const auto low = [&](int i) { return candles[static_cast<std::size_t>(i)].Low(); };
    const auto high = [&](int i) { return candles[static_cast<std::size_t>(i)].High(); };

    CandleChart chart;
    chart.resize(1200, 760);
    chart.SetCandles(candles, {});
    chart.SetOverlays({{MovingAverage(candles, 20), QColor(0xF5, 0xA5, 0x24), QStringLiteral("SMA 20")},
                       {MovingAverage(candles, 7), QColor(0xA7, 0x8B, 0xFA), QStringLiteral("SMA 7")}});
    chart.SetTradeMarkers({{time(30), true, 1, QStringLiteral("Trade 1 · Long")},
                           {time(52), false, 1, QStringLiteral("Exit 1 · Take profit\nP&L +4.21%")},
                           {time(96), true, 2, QStringLiteral("Trade 2 · Long")},
                           {time(118), false, 2, QStringLiteral("Exit 2 · Stop loss")}});
    // The note's price is 3 percent above the high of candle 12, so that it stands clear of the
    // candle: a high of 100 would put it at 103.
    ChartDrawing text = Drawing(DrawTool::Text, time(12), high(12) * 1.03, time(12), 0);
    text.Label = QStringLiteral("Breakout");
    ChartDrawing dashed = Drawing(DrawTool::HLine, time(0), low(64), time(0), low(64));
    dashed.LineStyle = DrawLineStyle::Dashed;
    ChartDrawing dotted = Drawing(DrawTool::Ray, time(100), low(100), time(112), high(112));
    dotted.LineStyle = DrawLineStyle::Dotted;
    dotted.ColorHex = QStringLiteral("#FFE05A9B");
    dotted.Thickness = 2;
    chart.LoadDrawings({dashed, Drawing(DrawTool::Trend, time(8), low(8), time(44), high(44)),
                        Drawing(DrawTool::Rect, time(70), high(74), time(84), low(80)),
                        Drawing(DrawTool::Measure, time(124), low(124), time(136), high(134)),
                        Drawing(DrawTool::VLine, time(90), 0, time(90), 0), text, dotted});
    // Drawings are numbered from zero in the order loaded, so this selects the trend line, which
    // follows the dashed horizontal line.
    chart.SelectDrawing(1);

    // This first paint is needed for what it lays out, the marker boxes and slot positions used
    // below. Its picture is replaced by the second one.
    QImage image = Paint(chart);
    // The sell marker of the first trade shows its callout; the pointer rests over slot 75.
    for (const auto& hit : chart.MarkerHitBoxes()) {
        if (hit.Marker == 1) {
            Press(chart, hit.Box.center());
            Release(chart, hit.Box.center());
        }
    }
    ASSERT_EQ(chart.SelectedTradeMarker(), 1);
    Move(chart, {chart.IndexToX(75), 300}, Qt::NoButton);
    image = Paint(chart);
    // The overlay is given no chart. It finds the hovered slot through the state that CandleChart
    // shares, which the Move above has just set.
    CrosshairOverlay overlay;
    QPainter painter(&image);
    overlay.Render(painter, image.size());
    painter.end();
    EXPECT_TRUE(MatchesGolden(image, Golden(QStringLiteral("candle_chart_") + Theme())));
}

TEST_P(CandleChartGoldenTest, TimeAxisAndEmptyState) {
    const std::vector<CandleDto> candles = Demo();
    CandleChart chart;
    chart.resize(1200, 760);
    chart.SetCandles(candles, {});
    // Nothing is kept of this picture. The paint comes first so that the chart has been laid out
    // at 1200 px before the axis, which gets no reference to it, is drawn at the same width.
    Paint(chart);
    CandleChart::SetHover(true, 75);

    TimeAxis axis;
    for (const CandleDto& c : candles) axis.Times.push_back(c.OpenTime());
    // Labels in local time would depend on the time zone of the machine and break the comparison.
    axis.UseLocalTime = false;
    QImage image(1200, 28 + 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    axis.Render(painter, QSizeF(1200, 28));
    // Moves the origin below the 28 px axis strip, so that the empty state can be drawn in its own
    // coordinates from zero.
    painter.translate(0, 28);
    painter.fillRect(QRectF(0, 0, 1200, 200), ThemeManager::GetColor("ChartBg"));
    ChartMath::DrawEmptyState(painter, QStringLiteral("Run a backtest to see the equity curve."), 1200, 200);
    painter.end();
    EXPECT_TRUE(MatchesGolden(image, Golden(QStringLiteral("chart_strips_") + Theme())));
}

TEST(CandleChartGoldenHiDpiTest, DoublePixelRatioKeepsCandleEdgesOnWholePixels) {
    EnsureApplication();
    UseTheme(false);
    ResetSharedViewport();
    CandleChart chart;
    chart.resize(600, 380);
    chart.SetCandles(Demo(), {});
    QImage image(1200, 760, QImage::Format_ARGB32_Premultiplied);
    // The chart still draws in a space of 600 by 380, and each of its units covers two image
    // pixels.
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    chart.Render(painter, QSizeF(600, 380));
    painter.end();
    // Between the legend and the volume strip, away from the dotted latest-close line, a candle's colour
    // runs straight up to its edge: no half-covered column beside it.
    const QRgb green = ThemeManager::GetColor("AccentGreen").rgb();
    // From here on rows and columns count image pixels, so logical positions are doubled.
    const int closeRow = static_cast<int>(chart.PriceToY(chart.Slots().back().C) * 2);
    int edges = 0;
    // The lower bound works out as 380 - 60.8 - 8 = 311.2, doubled and cut to 622, so rows 160 to
    // 621 are scanned.
    for (int y = 160; y < static_cast<int>((380 - 0.16 * 380 - 8) * 2); ++y) {
        if (std::abs(y - closeRow) <= 3) continue;
        for (int x = 1; x < (600 - 66) * 2; ++x) {
            if (image.pixel(x, y) != green) continue;
            const QRgb left = image.pixel(x - 1, y);
            // A half-covered column would carry roughly half the green channel. With a green of
            // 180, left neighbours from 61 to 119 are counted, while the darker background and the
            // full colour fall outside.
            if (left != green && qGreen(left) > qGreen(green) / 3 && qGreen(left) < qGreen(green) * 2 / 3) ++edges;
        }
    }
    EXPECT_EQ(edges, 0);
    chart.SetOverlays({{MovingAverage(Demo(), 20), QColor(0xF5, 0xA5, 0x24), QStringLiteral("SMA 20")}});
    painter.begin(&image);
    chart.Render(painter, QSizeF(600, 380));
    painter.end();
    // Set back to 1 so that the picture is compared as plain 1200 by 760 pixels.
    image.setDevicePixelRatio(1);
    EXPECT_TRUE(MatchesGolden(image, Golden(QStringLiteral("candle_chart_dark_2x"))));
}

INSTANTIATE_TEST_SUITE_P(Themes, CandleChartGoldenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Light" : "Dark"; });

}  // namespace
}  // namespace tavlin::testing
