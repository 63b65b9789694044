/*
 * Checks that the four panes stay aligned with the candle chart above them and cope with poor
 * input. The chart and the panes share one static viewport and hover: the chart's paint settles
 * the visible slots, and each pane lays itself out from them when painted. The tests therefore
 * paint the chart first, then the panes, and compare positions or pixels. Scrolling, zooming and
 * hovering are driven by simulated mouse events, and both set-up and tear-down reset the shared
 * state.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PaneTesting.h"
#include "desktop/panes/MacdPane.h"
#include "desktop/panes/OscillatorPane.h"
#include "desktop/panes/RsiPane.h"
#include "desktop/panes/TavlinTidePane.h"

namespace tavlin::testing {
namespace {

// Makes the mapping functions public, so that tests can ask a pane where it places a slot or a
// value.
template <class Pane>
class Probe : public Pane {
public:
    using Pane::IndexToX;
    using Pane::ValueToY;
};

constexpr int Count = 300;
constexpr int Width = 900;

// The candle chart with the four panes stacked under it, as the chart workspace builds them.
class PaneViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        UseTheme();
        ResetSharedViewport();
        chart.resize(Width, 400);
        const std::vector<CandleDto> candles = DailyCandles(Count);
        chart.SetCandles(candles, {});
        std::vector<DateTime> times;
        for (const CandleDto& c : candles) times.push_back(c.OpenTime());
        for (DrawablePaneBase* pane : Panes()) {
            pane->resize(Width, 140);
            pane->SetTimes(times);
        }
        macd.SetSeries(Sine(Count, 2, 40), Sine(Count, 1.5, 40, 5), Sine(Count, 0.5, 40, 10));
        oscillator.SetValues(Sine(Count, 40, 30));
        oscillator.Symmetric = true;
        // Lifts the wave to 25 to 75, within the RSI scale. Sine leaves no gaps, so each entry can
        // be dereferenced.
        rsi.SetValues([] {
            PaneSeries s = Sine(Count, 25, 50);
            for (auto& v : s) *v += 50;
            return s;
        }());
        tide.SetData(Sine(Count, 60, 30), Sine(Count, 50, 30, 3), Sine(Count, 20, 20), Sine(Count, 30, 60), {}, {}, {},
                     {}, {});
    }
    // A test may leave the static viewport scrolled, even before the first candle, which would
    // shift the next test's panes.
    void TearDown() override { ResetSharedViewport(); }

    // Base pointers to the fixture's own members; the fixture keeps ownership.
    std::vector<DrawablePaneBase*> Panes() { return {&macd, &oscillator, &rsi, &tide}; }

    // Paints the chart and every pane and checks that their slot columns line up.
    void ExpectPanesFollowTheChart(const char* step) {
        SCOPED_TRACE(step);
        // The chart must be painted before the panes, and each pane before its layout is read,
        // since both take their layout from the latest paint.
        Paint(chart);
        const ChartMapping& mapping = chart.Mapping();
        for (DrawablePaneBase* pane : Panes()) {
            PaintPane(*pane);
            EXPECT_EQ(pane->LayoutStart(), CandleChart::StartIndex());
            EXPECT_NEAR(pane->SlotWidth(), mapping.SlotWidth, 1e-9);
        }
        const int s = CandleChart::StartIndex();
        // First, middle and last visible slot: with start 100 and 90 slots these are 100, 145 and
        // 189. An error in slot width would show most at the far end.
        for (const int i : {s, s + CandleChart::VisibleCount() / 2, s + CandleChart::VisibleCount() - 1}) {
            EXPECT_NEAR(macd.IndexToX(i), chart.IndexToX(i), 1e-9);
            EXPECT_NEAR(oscillator.IndexToX(i), chart.IndexToX(i), 1e-9);
            EXPECT_NEAR(rsi.IndexToX(i), chart.IndexToX(i), 1e-9);
            EXPECT_NEAR(tide.IndexToX(i), chart.IndexToX(i), 1e-9);
        }
    }

    CandleChart chart;
    Probe<MacdPane> macd;
    Probe<OscillatorPane> oscillator;
    Probe<RsiPane> rsi;
    Probe<TavlinTidePane> tide;
};

TEST_F(PaneViewportTest, EveryPaneShowsTheChartsSlotsWhileItScrollsAndZooms) {
    ExpectPanesFollowTheChart("first paint");
    ASSERT_TRUE(Wheel(chart, {400, 200}, 120));
    ExpectPanesFollowTheChart("zoomed in");
    // Dragging 200 pixels to the right in forty small moves brings older candles into view, so the
    // view then ends before candle 300.
    Press(chart, {500, 200});
    for (double x = 505; x <= 700; x += 5) Move(chart, {x, 200});
    Release(chart, {700, 200});
    ExpectPanesFollowTheChart("panned to older candles");
    EXPECT_LT(CandleChart::StartIndex() + CandleChart::VisibleCount(), Count) << "the pan moved the view";
    ASSERT_TRUE(Wheel(chart, {400, 200}, -120 * 6));
    ExpectPanesFollowTheChart("zoomed out");
    CandleChart::Viewport().StartIndex = -20;  // empty slots left of the first candle
    ExpectPanesFollowTheChart("before the first candle");
    chart.PinToLatest();
    ExpectPanesFollowTheChart("pinned to the latest");
}

TEST_F(PaneViewportTest, EveryPaneShowsTheHoverOfTheChartAndSetsIt) {
    ExpectPanesFollowTheChart("first paint");
    const int h = CandleChart::StartIndex() + CandleChart::VisibleCount() / 3;
    Move(chart, {chart.IndexToX(h), 150}, Qt::NoButton);
    ASSERT_TRUE(CandleChart::Hover().Hovered);
    ASSERT_EQ(CandleChart::Hover().Index, h);

    // The dot drawn last on each pane sits on its series at the hovered slot.
    struct Dot {
        DrawablePaneBase* pane;
        double x, y;
        QColor colour;
    };
    const auto value = [h](const PaneSeries& s) { return *s[static_cast<std::size_t>(h)]; };
    // Painted once up front so that ValueToY below works with the vertical range of the current
    // series.
    PaintPane(macd);
    PaintPane(oscillator);
    PaintPane(rsi);
    PaintPane(tide);
    // The MACD row looks up the signal series given in SetUp, whose dot is drawn last there; the
    // tide row looks up the first wave.
    const Dot dots[] = {
        {&macd, macd.IndexToX(h), macd.ValueToY(value(Sine(Count, 1.5, 40, 5))), QColor(QStringLiteral("#ffa726"))},
        {&oscillator, oscillator.IndexToX(h), oscillator.ValueToY(value(oscillator.Values())),
         QColor(QStringLiteral("#b388ff"))},
        {&rsi, rsi.IndexToX(h), rsi.ValueToY(value(rsi.Values())), QColor(QStringLiteral("#b388ff"))},
        {&tide, tide.IndexToX(h), tide.ValueToY(value(tide.Wave1())), QColor(QStringLiteral("#26c6da"))},
    };
    for (const Dot& d : dots) {
        const QImage image = PaintPane(*d.pane);
        // Truncating the coordinates picks the pixel that contains the dot's centre.
        EXPECT_EQ(image.pixelColor(static_cast<int>(d.x), static_cast<int>(d.y)).rgb(), d.colour.rgb())
            << d.pane->metaObject()->className();
    }

    // Pointing at a pane sets the same shared slot the chart would set for that column; leaving clears it.
    const int other = h + 5;
    for (DrawablePaneBase* pane : Panes()) {
        Move(*pane, {chart.IndexToX(other), 60}, Qt::NoButton);
        EXPECT_EQ(CandleChart::Hover().Index, other) << pane->metaObject()->className();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane, &leave);
        EXPECT_FALSE(CandleChart::Hover().Hovered);
    }
}

TEST_F(PaneViewportTest, BadInputDrawsSomethingSound) {
    ExpectPanesFollowTheChart("first paint");
    const QColor background = ThemeManager::GetColor("ChartBg");

    // Series shorter than the candles, NaN entries, secondary series shorter still.
    macd.SetSeries(Sine(120, 2, 40), Sine(10, 1, 40), Series({std::nan(""), 1, -1}));
    oscillator.SetValues(Series({1, std::nan(""), 3}));
    rsi.SetValues(Sine(50, 400, 20));
    tide.SetData(Sine(100, 60, 30), Sine(3, 50, 30), Series({std::nan("")}), Sine(7, 30, 60), Series({1}), {}, {}, {},
                 {});
    // The short series begin at slot 0, so the view is moved there to show their entries.
    CandleChart::Viewport().StartIndex = 0;
    for (DrawablePaneBase* pane : Panes()) EXPECT_FALSE(IsUniform(PaintPane(*pane), background));

    // Nothing but missing values: the MACD is flat and shows its background only; the others their frame.
    const PaneSeries missing(Count, std::optional<double>(std::nan("")));
    macd.SetSeries(missing, missing, missing);
    oscillator.SetValues(missing);
    oscillator.Symmetric = false;
    oscillator.AutoRange = true;
    rsi.SetValues(missing);
    tide.SetData(missing, missing, missing, missing, missing, missing, missing, missing, missing);
    EXPECT_TRUE(IsUniform(PaintPane(macd), background));
    // The casts give the list one element type; the pointers to the three Probe types would not
    // allow one to be deduced.
    for (DrawablePaneBase* pane : {static_cast<DrawablePaneBase*>(&oscillator), static_cast<DrawablePaneBase*>(&rsi),
                                   static_cast<DrawablePaneBase*>(&tide)}) {
        const QImage image = PaintPane(*pane);
        EXPECT_FALSE(IsUniform(image, background)) << "the levels and labels still show";
    }

    // A flat window of zeros: the MACD has no range; a fixed range with Min equal to Max still paints.
    macd.SetSeries(PaneSeries(Count, 0.0), PaneSeries(Count, 0.0), PaneSeries(Count, 0.0));
    EXPECT_TRUE(IsUniform(PaintPane(macd), background));
    oscillator.AutoRange = false;
    // Leaves a span of zero to divide by. The picture is not compared; the step is passed when the
    // paint returns.
    oscillator.Min = oscillator.Max = 50;
    oscillator.SetValues(PaneSeries(Count, 50.0));
    PaintPane(oscillator);

    // Too small to paint: a pane 1 px high draws nothing at all, one 22 px high its background only.
    for (DrawablePaneBase* pane : Panes()) {
        pane->resize(Width, 1);
        // Magenta survives only if the pane paints nothing. In the two sizes after it, a uniform
        // background shows that the pane filled its whole area, as the default sentinel is gone.
        // The last one is tall enough but, at 80 pixels, too narrow.
        EXPECT_TRUE(IsUniform(PaintPane(*pane, Qt::magenta), Qt::magenta));
        pane->resize(Width, 22);
        EXPECT_TRUE(IsUniform(PaintPane(*pane), background));
        pane->resize(80, 140);
        EXPECT_TRUE(IsUniform(PaintPane(*pane), background));
    }
}

}  // namespace
}  // namespace tavlin::testing
