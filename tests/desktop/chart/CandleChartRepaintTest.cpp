// The chart keeps pieces of a paint (the layer under the pointer's marks, labels, markers) for the
// next ones; a repaint from them must look like a paint from scratch, and must follow every change.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QtTest/QTest>

#include "ChartTesting.h"
#include "desktop/chart/CandleChart.h"

namespace tavlin::testing {
namespace {

std::vector<CandleDto> Demo() {
    std::vector<CandleDto> candles;
    for (const ChartCandle& c : DemoCandles(DateTime::Utc(2025, 1, 1)))
        candles.push_back(Dto(c.T, c.O, c.H, c.L, c.C, c.V));
    return candles;
}

std::vector<std::optional<double>> Smoothed(const std::vector<CandleDto>& candles, double weight) {
    std::vector<std::optional<double>> values;
    double v = candles.front().Close();
    for (const CandleDto& c : candles) values.push_back(v += (c.Close() - v) * weight);
    return values;
}

// The largest difference in any channel of any pixel; images of different sizes differ by 255.
int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            most = std::max({most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                             std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
        }
    }
    return most;
}

// A chart with something of every kind: overlays, markers with a callout, labelled drawings, the pointer.
void Populate(CandleChart& chart, const std::vector<CandleDto>& candles) {
    const auto time = [&](int i) { return candles[static_cast<std::size_t>(i)].OpenTime(); };
    chart.resize(900, 560);
    chart.SetCandles(candles, {});
    chart.SetOverlays({{Smoothed(candles, 0.2), QColor(0xF5, 0xA5, 0x24), QStringLiteral("fast")},
                       {Smoothed(candles, 0.05), QColor(0xA7, 0x8B, 0xFA), QStringLiteral("slow")}});
    chart.SetTradeMarkers({{time(30), true, 1, QStringLiteral("Trade 1")},
                           {time(52), false, 1, QStringLiteral("Exit 1\nP&L +4.21%")},
                           {time(96), true, 12, QStringLiteral("Trade 12")}});
    std::vector<ChartDrawing> drawings;
    for (const DrawTool tool : {DrawTool::HLine, DrawTool::Measure, DrawTool::Text, DrawTool::Trend}) {
        ChartDrawing d;
        d.Type = static_cast<std::int32_t>(tool);
        d.T1 = time(60);
        d.P1 = candles[60].Low();
        d.T2 = time(80);
        d.P2 = candles[80].High();
        if (tool == DrawTool::Text) d.Label = QStringLiteral("Note");
        drawings.push_back(d);
    }
    chart.LoadDrawings(drawings);
    chart.SelectDrawing(3);
    Paint(chart);
    for (const auto& hit : chart.MarkerHitBoxes()) {
        if (hit.Marker == 1) {
            Press(chart, hit.Box.center());
            Release(chart, hit.Box.center());
        }
    }
    Move(chart, {chart.IndexToX(75) + 0.3, 300.4}, Qt::NoButton);
}

QImage PaintAt(CandleChart& chart, double ratio, double factor) {
    QImage image((QSizeF(chart.size()) * ratio * factor).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(factor, factor);
    chart.Render(painter, chart.size());
    return image;
}

class CandleChartRepaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        UseTheme(false);
        ResetSharedViewport();
    }
    void TearDown() override { UseTheme(false); }
};

TEST_F(CandleChartRepaintTest, RepaintsFromKeptPiecesMatchThePaintFromScratch) {
    struct Case {
        double Ratio;
        double Factor;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{1, 1.5}}) {
        SCOPED_TRACE(::testing::Message() << "ratio " << c.Ratio << " factor " << c.Factor);
        ResetSharedViewport();
        CandleChart chart;
        Populate(chart, Demo());
        const QImage first = PaintAt(chart, c.Ratio, c.Factor);
        const QImage second = PaintAt(chart, c.Ratio, c.Factor);
        const QImage third = PaintAt(chart, c.Ratio, c.Factor);
        // Text blended from a kept piece may round one step apart from text blended straight.
        EXPECT_LE(MaxDifference(first, second), 2);
        EXPECT_LE(MaxDifference(first, third), 2);
    }
}

TEST_F(CandleChartRepaintTest, PanningBackAndForthShowsEachViewAsFirstPainted) {
    CandleChart chart;
    Populate(chart, Demo());
    CandleChart::Viewport().VisibleCount = 60;
    CandleChart::Viewport().StartIndex = 40;
    chart.SetFitAllMode(false);
    std::vector<QImage> views;
    for (int i = 0; i < 6; ++i) {
        CandleChart::Viewport().StartIndex = 40 + i % 2;
        views.push_back(Paint(chart));
    }
    EXPECT_GT(MaxDifference(views[0], views[1]), 24);
    EXPECT_LE(MaxDifference(views[0], views[4]), 2);
    EXPECT_LE(MaxDifference(views[1], views[5]), 2);
}

TEST_F(CandleChartRepaintTest, KeptPiecesFollowCandlesOverlaysThemeAndPointer) {
    const std::vector<CandleDto> candles = Demo();
    std::vector<CandleDto> raised = candles;
    raised.back() = Dto(raised.back().OpenTime(), raised.back().Open(), raised.back().High() * 1.02,
                        raised.back().Low(), raised.back().High() * 1.01);
    const auto fresh = [&](const std::vector<CandleDto>& set, bool light, QColor overlay) {
        UseTheme(light);
        ResetSharedViewport();
        CandleChart chart;
        Populate(chart, candles);
        chart.UpdateCandles(set, {});
        chart.SetOverlays({{Smoothed(set, 0.2), overlay, QStringLiteral("fast")}});
        return Paint(chart);
    };
    const QImage updated = fresh(raised, false, QColor(0xF5, 0xA5, 0x24));
    const QImage recoloured = fresh(candles, false, QColor(0x20, 0xC0, 0xF0));
    const QImage light = fresh(candles, true, QColor(0x20, 0xC0, 0xF0));

    UseTheme(false);
    ResetSharedViewport();
    CandleChart chart;
    Populate(chart, candles);
    chart.SetOverlays({{Smoothed(candles, 0.2), QColor(0xF5, 0xA5, 0x24), QStringLiteral("fast")}});
    for (int i = 0; i < 3; ++i) Paint(chart);
    chart.UpdateCandles(raised, {});
    chart.SetOverlays({{Smoothed(raised, 0.2), QColor(0xF5, 0xA5, 0x24), QStringLiteral("fast")}});
    Paint(chart);
    EXPECT_LE(MaxDifference(Paint(chart), updated), 2);

    chart.UpdateCandles(candles, {});
    chart.SetOverlays({{Smoothed(candles, 0.2), QColor(0x20, 0xC0, 0xF0), QStringLiteral("fast")}});
    Paint(chart);
    EXPECT_LE(MaxDifference(Paint(chart), recoloured), 2);

    UseTheme(true);
    Paint(chart);
    EXPECT_LE(MaxDifference(Paint(chart), light), 2);

    // The pointer moves on: the legend and the crosshair follow it over the kept layer.
    const QImage before = Paint(chart);
    Move(chart, {chart.IndexToX(20), 200}, Qt::NoButton);
    EXPECT_GT(MaxDifference(Paint(chart), before), 24);
}

// The candle and volume rectangles of all but the last few slots are kept from paint to paint while the
// mapping stands. Each step changes the set of one chart painted before; every paint must look like a chart
// painted from scratch with that set: a price-only change of the last candle reuses the kept ones, the rest
// (an earlier candle, the price scale or the tallest volume moved, a new bar) build them anew. Thin slots
// share device columns, wide ones do not.
TEST_F(CandleChartRepaintTest, LiveCandleOverKeptRectanglesMatchesAFreshPaintTable) {
    const auto changed = [](std::vector<CandleDto> set, std::size_t back, double high, double low, double close,
                            double volume) {
        CandleDto& c = set[set.size() - 1 - back];
        c = Dto(c.OpenTime(), c.Open(), c.High() * high, c.Low() * low, close > 0 ? close : c.Close(),
                c.Volume() * volume);
        return set;
    };
    std::vector<CandleDto> dense;
    for (int i = 0; i < 3000; ++i) {
        const double o = 100 + 20 * std::sin(i / 40.0) + (i % 7);
        dense.push_back(Dto(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerHour), o, o + 3 + i % 5,
                            o - 2 - i % 3, o + (i % 2 == 0 ? 1.5 : -1.5), 50 + (i * 37) % 90));
    }
    for (const std::vector<CandleDto>& start : {Demo(), dense}) {
        SCOPED_TRACE(start.size());
        const double close = start.back().Close();
        struct Step {
            const char* Name;
            std::vector<CandleDto> Set;
        };
        std::vector<CandleDto> grown = start;
        grown.push_back(Dto(start.back().OpenTime().AddTicks(TimeSpan::TicksPerHour), close, close + 1, close - 1,
                            close + 0.5, 60));
        const Step steps[] = {
            {"last close up, inside the scale", changed(start, 0, 1, 1, close * 1.001, 1)},
            {"last close down, inside the scale", changed(start, 0, 1, 1, close * 0.999, 1)},
            {"last close back", start},
            {"last volume a little lower", changed(start, 0, 1, 1, 0, 0.9)},
            {"an earlier candle changed", changed(start, 20, 1.01, 0.99, 0, 1)},
            {"last high moving the scale", changed(start, 0, 1.3, 1, 0, 1)},
            {"last volume the tallest", changed(start, 0, 1, 1, 0, 40)},
            {"a new bar", grown},
            {"the new bar's close", changed(grown, 0, 1, 1, close * 1.002, 1)},
        };
        ResetSharedViewport();
        CandleChart chart;
        chart.resize(900, 560);
        chart.SetCandles(start, {});
        for (int i = 0; i < 2; ++i) Paint(chart);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.Name);
            chart.UpdateCandles(step.Set, {});
            const QImage kept = Paint(chart);
            const ChartViewport view = CandleChart::Viewport();
            CandleChart fresh;
            fresh.resize(900, 560);
            fresh.SetCandles(step.Set, {});
            CandleChart::Viewport() = view;
            EXPECT_LE(MaxDifference(kept, Paint(fresh)), 2);
            CandleChart::Viewport() = view;
        }
    }
}

// Candles for the live-candle tables: 3,000 hourly ones, so thin that many share a device column.
std::vector<CandleDto> DenseCandles() {
    std::vector<CandleDto> dense;
    for (int i = 0; i < 3000; ++i) {
        const double o = 100 + 20 * std::sin(i / 40.0) + (i % 7);
        dense.push_back(Dto(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerHour), o, o + 3 + i % 5,
                            o - 2 - i % 3, o + (i % 2 == 0 ? 1.5 : -1.5), 50 + (i * 37) % 90));
    }
    return dense;
}

// The set with one candle (`back` from the end) changed: high and low and volume scaled, close set.
std::vector<CandleDto> ChangedCandle(std::vector<CandleDto> set, std::size_t back, double high, double low,
                                     double close, double volume) {
    CandleDto& c = set[set.size() - 1 - back];
    c = Dto(c.OpenTime(), c.Open(), c.High() * high, c.Low() * low, close > 0 ? close : c.Close(), c.Volume() * volume);
    return set;
}

// The middle of the range of the candle `back` from the end.
double Middle(const std::vector<CandleDto>& set, std::size_t back) {
    const CandleDto& c = set[set.size() - 1 - back];
    return (c.High() + c.Low()) / 2;
}

std::vector<ChartOverlaySeries> LinesOf(const std::vector<CandleDto>& set) {
    return {{Smoothed(set, 0.2), QColor(0xF5, 0xA5, 0x24), QStringLiteral("fast")},
            {Smoothed(set, 0.05), QColor(0xA7, 0x8B, 0xFA), QStringLiteral("slow")}};
}

// One live tick of the tables below: the candles and the overlay lines drawn on them.
struct LiveTick {
    const char* Name;
    std::vector<CandleDto> Set;
    std::vector<ChartOverlaySeries> Lines;
    bool InsideTheScale;  // the price scale, the columns and the tallest volume stand
};

std::vector<LiveTick> LiveTicks(const std::vector<CandleDto>& start) {
    const double close = start.back().Close();
    std::vector<CandleDto> grown = start;
    grown.push_back(
        Dto(start.back().OpenTime().AddTicks(TimeSpan::TicksPerHour), close, close + 1, close - 1, close + 0.5, 60));
    double above = 0;  // a high above every candle's
    for (const CandleDto& c : start) above = std::max(above, c.High() * 1.2);
    const auto tick = [](const char* name, std::vector<CandleDto> set, bool inside) {
        std::vector<ChartOverlaySeries> lines = LinesOf(set);
        return LiveTick{name, std::move(set), std::move(lines), inside};
    };
    std::vector<LiveTick> ticks = {
        tick("last close up, inside the scale", ChangedCandle(start, 0, 1, 1, close * 1.001, 1), true),
        tick("last close down, inside the scale", ChangedCandle(start, 0, 1, 1, close * 0.999, 1), true),
        tick("last close back", start, true),
        tick("last volume a little lower", ChangedCandle(start, 0, 1, 1, 0, 0.9), true),
        tick("the second last candle's close", ChangedCandle(start, 1, 1, 1, Middle(start, 1), 1), true),
        tick("an earlier candle's close", ChangedCandle(start, 20, 1, 1, Middle(start, 20), 1), true),
        tick("last high moving the scale", ChangedCandle(start, 0, above / start.back().High(), 1, 0, 1), false),
        tick("last close back under the old scale", ChangedCandle(start, 0, 1, 1, close * 1.001, 1), false),
        tick("last volume the tallest", ChangedCandle(start, 0, 1, 1, 0, 40), false),
        tick("last volume back", start, false),
        tick("a new bar", grown, false),
        tick("the new bar's close", ChangedCandle(grown, 0, 1, 1, close * 1.002, 1), true),
    };
    // The candles stay, an overlay value some slots back moves (an indicator that looks back).
    LiveTick earlier =
        tick("an overlay value some slots back moved", ChangedCandle(grown, 0, 1, 1, close * 1.002, 1), true);
    auto& values = earlier.Lines[1].Values;
    values[values.size() - 12] = *values[values.size() - 12] * 1.004;
    ticks.push_back(std::move(earlier));
    return ticks;
}

// A live candle over the kept layer repaints the layer only from the changed slots on, overlay lines
// included. Each tick starts from what the one before left; every paint must give the same pixels as a
// chart painted from its own kept layer with that set, at each pixel ratio and interface scale, over thin
// slots (thin strokes) and wide ones (the pen).
TEST_F(CandleChartRepaintTest, LiveCandleOverTheKeptLayerMatchesAFullPaintTable) {
    struct Scale {
        double Ratio;
        double Factor;
    };
    for (const std::vector<CandleDto>& start : {Demo(), DenseCandles()}) {
        for (const Scale scale : {Scale{1, 1}, Scale{2, 1}, Scale{1, 1.5}}) {
            SCOPED_TRACE(::testing::Message()
                         << start.size() << " candles, ratio " << scale.Ratio << " factor " << scale.Factor);
            ResetSharedViewport();
            CandleChart chart;
            chart.resize(900, 560);
            chart.SetCandles(start, {});
            chart.SetOverlays(LinesOf(start));
            for (int i = 0; i < 2; ++i) PaintAt(chart, scale.Ratio, scale.Factor);
            for (const LiveTick& tick : LiveTicks(start)) {
                SCOPED_TRACE(tick.Name);
                chart.UpdateCandles(tick.Set, {});
                chart.SetOverlays(tick.Lines);
                const QImage kept = PaintAt(chart, scale.Ratio, scale.Factor);
                const ChartViewport view = CandleChart::Viewport();
                CandleChart fresh;
                fresh.resize(900, 560);
                fresh.SetCandles(tick.Set, {});
                fresh.SetOverlays(tick.Lines);
                CandleChart::Viewport() = view;
                const QImage straight = PaintAt(fresh, scale.Ratio, scale.Factor);
                // The second paint of a view paints its whole layer and draws it.
                const QImage layered = PaintAt(fresh, scale.Ratio, scale.Factor);
                EXPECT_EQ(MaxDifference(kept, layered), 0);
                EXPECT_LE(MaxDifference(kept, straight), 2);
                CandleChart::Viewport() = view;
            }
        }
    }
}

// The region a shown chart asks to repaint for a live tick.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRegion> Regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// The pixels in which two images differ.
QRegion Differences(const QImage& a, const QImage& b) {
    QRegion region;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] != q[col]) region += QRect(col, row, 1, 1);
        }
    }
    return region;
}

// A live tick on a shown chart asks to repaint only what it changes while the price scale, the columns
// and the tallest volume stand (the last slots' columns with the price axis, the legend, the latest-close
// row), and the whole chart otherwise; the same candles again ask for nothing. Every pixel in which a
// fresh paint of the new set differs from one of the old set must lie in the region.
TEST_F(CandleChartRepaintTest, LiveCandleAsksToRepaintWhatItChangesTable) {
    for (const std::vector<CandleDto>& start : {Demo(), DenseCandles()}) {
        SCOPED_TRACE(start.size());
        ResetSharedViewport();
        CandleChart chart;
        chart.resize(900, 560);
        chart.SetCandles(start, {});
        chart.SetOverlays(LinesOf(start));
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.repaint();
        PaintRegions regions(&chart);
        const auto freshPaint = [&](const LiveTick& tick) {
            const ChartViewport view = CandleChart::Viewport();
            CandleChart fresh;
            fresh.resize(900, 560);
            fresh.SetCandles(tick.Set, {});
            fresh.SetOverlays(tick.Lines);
            CandleChart::Viewport() = view;
            const QImage image = Paint(fresh);
            CandleChart::Viewport() = view;
            return image;
        };
        QImage before = freshPaint({"start", start, LinesOf(start), true});
        for (const LiveTick& tick : LiveTicks(start)) {
            SCOPED_TRACE(tick.Name);
            regions.Regions.clear();
            chart.UpdateCandles(tick.Set, {});
            chart.SetOverlays(tick.Lines);
            QCoreApplication::sendPostedEvents(&chart, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            ASSERT_EQ(regions.Regions.size(), 1u);
            const QRegion asked = regions.Regions.front();
            const QImage after = freshPaint(tick);
            const QRegion changed = Differences(before, after);
            EXPECT_FALSE(changed.isEmpty());
            EXPECT_TRUE((changed - asked).isEmpty()) << "missed around " << (changed - asked).boundingRect().x() << ","
                                                     << (changed - asked).boundingRect().y();
            long long area = 0;
            for (const QRect& r : asked) area += static_cast<long long>(r.width()) * r.height();
            if (tick.InsideTheScale) {
                EXPECT_LT(area, 900 * 560 / 3);
            } else {
                EXPECT_EQ(asked, QRegion(chart.rect()));
            }
            before = after;
        }
        regions.Regions.clear();
        chart.UpdateCandles(LiveTicks(start).back().Set, {});
        chart.SetOverlays(LiveTicks(start).back().Lines);
        QCoreApplication::processEvents();
        EXPECT_TRUE(regions.Regions.empty());
    }
}

// Overlay lines changed while the view stands are painted into the kept layer: over it where lines were
// only added after those it holds, anew otherwise. Each step starts from what the one before left, the
// first from a layer not kept yet; every paint must look like a chart painted from scratch with the lines.
TEST_F(CandleChartRepaintTest, OverlayLinesChangedOverTheKeptLayerMatchAFreshPaintTable) {
    const std::vector<CandleDto> candles = Demo();
    const ChartOverlaySeries fast{Smoothed(candles, 0.2), QColor(0xF5, 0xA5, 0x24), QStringLiteral("fast")};
    const ChartOverlaySeries slow{Smoothed(candles, 0.05), QColor(0xA7, 0x8B, 0xFA), QStringLiteral("slow")};
    const ChartOverlaySeries mid{Smoothed(candles, 0.1), QColor(0x20, 0xC0, 0xF0), QStringLiteral("mid")};
    ChartOverlaySeries recoloured = fast;
    recoloured.Color = QColor(0xE0, 0x40, 0x60);
    ChartOverlaySeries moved = mid;
    moved.Values.back() = *moved.Values.back() * 1.01;
    const struct {
        const char* Name;
        std::vector<ChartOverlaySeries> Lines;
    } steps[] = {
        {"one added to a layer not kept yet", {fast, slow, mid}},
        {"two added after those kept", {fast, slow, mid, recoloured, slow}},
        {"one added in front", {moved, fast, slow, mid, recoloured, slow}},
        {"the last one's last value moved", {moved, fast, slow, mid, recoloured, moved}},
        {"one taken away", {moved, fast, mid, recoloured, moved}},
        {"one recoloured", {moved, recoloured, mid, recoloured, moved}},
        {"all taken away", {}},
        {"one added to none", {slow}},
    };
    std::vector<QImage> expected;
    for (const auto& step : steps) {
        ResetSharedViewport();
        CandleChart fresh;
        Populate(fresh, candles);
        fresh.SetOverlays(step.Lines);
        expected.push_back(Paint(fresh));
    }
    ResetSharedViewport();
    CandleChart chart;
    Populate(chart, candles);
    chart.UpdateCandles(candles, {});
    Paint(chart);  // painted straight: the layer of this view is kept from its second paint on
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].Name);
        chart.SetOverlays(steps[i].Lines);
        EXPECT_LE(MaxDifference(Paint(chart), expected[i]), 2);
        EXPECT_LE(MaxDifference(Paint(chart), expected[i]), 2);
    }
    EXPECT_GT(MaxDifference(expected[0], expected[1]), 24);
}

// The pointer's marks (hover dots, crosshair, legend) over the kept layers, wherever the pointer rests:
// over candles, markers, drawings and the volume strip.
TEST_F(CandleChartRepaintTest, PointerMarksOverKeptLayersMatchAFreshPaint) {
    const std::vector<CandleDto> candles = Demo();
    CandleChart kept;
    Populate(kept, candles);
    for (int i = 0; i < 3; ++i) Paint(kept);
    for (const int slot : {20, 30, 52, 64, 75, 96, 120, 139}) {
        for (const double y : {120.0, 300.4, 500.0}) {
            SCOPED_TRACE(::testing::Message() << "slot " << slot << " y " << y);
            const QPointF p(kept.IndexToX(slot), y);
            CandleChart fresh;
            Populate(fresh, candles);
            Move(fresh, p, Qt::NoButton);
            const QImage expected = Paint(fresh);
            Move(kept, p, Qt::NoButton);
            Paint(kept);
            EXPECT_LE(MaxDifference(Paint(kept), expected), 2);
        }
    }
}

// A paint at a new width keeps what does not depend on the width (the candles' and volume bars' rows,
// the markers' places, text layouts). Each step changes one chart painted before, the way a resize, a
// live candle, the price scale, the theme or the pixel ratio does; every paint must look like a chart
// painted once from scratch in that state. Over thin slots sharing device columns and wide ones, with
// trade markers on them.
TEST_F(CandleChartRepaintTest, PaintsAtNewWidthsMatchAFreshPaintTable) {
    struct State {
        int Width = 900;
        int Height = 560;
        std::vector<CandleDto> Set;
        bool Log = false;
        bool Light = false;
        double Ratio = 1;
        int Shift = 0;  // slots the view is panned to the left
    };
    const auto markersOn = [](const std::vector<CandleDto>& set) {
        std::vector<TradeMarker> markers;
        for (std::size_t i = 5, k = 1; i + 3 < set.size(); i += set.size() / 9, ++k)
            markers.push_back({set[i].OpenTime(), k % 2 == 1, static_cast<int>(k), QStringLiteral("Trade")});
        return markers;
    };
    const auto setUp = [&](CandleChart& chart, const State& state, bool fresh) {
        UseTheme(state.Light);
        chart.resize(state.Width, state.Height);
        chart.SetLogScale(state.Log);
        if (fresh) {
            chart.SetCandles(state.Set, {});
            chart.SetTradeMarkers(markersOn(state.Set));
        } else {
            chart.UpdateCandles(state.Set, {});
        }
    };
    for (const std::vector<CandleDto>& start : {Demo(), DenseCandles()}) {
        SCOPED_TRACE(start.size());
        const double close = start.back().Close();
        struct Step {
            const char* Name;
            std::function<void(State&)> Change;
        };
        const Step steps[] = {
            {"one pixel wider", [](State& s) { s.Width = 901; }},
            {"back", [](State& s) { s.Width = 900; }},
            {"much narrower", [](State& s) { s.Width = 613; }},
            {"the last close, live", [&](State& s) { s.Set = ChangedCandle(s.Set, 0, 1, 1, close * 1.001, 1); }},
            {"wider after the live candle", [](State& s) { s.Width = 880; }},
            {"an earlier candle", [&](State& s) { s.Set = ChangedCandle(s.Set, 30, 1.01, 0.99, 0, 1.5); }},
            {"narrower after it", [](State& s) { s.Width = 870; }},
            {"lower", [](State& s) { s.Height = 470; }},
            {"wider and taller",
             [](State& s) { s = State{s.Width + 40, 530, s.Set, s.Log, s.Light, s.Ratio, s.Shift}; }},
            {"log scale", [](State& s) { s.Log = true; }},
            {"log scale, narrower", [](State& s) { s.Width = 700; }},
            {"linear, panned", [](State& s) { s = State{s.Width, s.Height, s.Set, false, s.Light, s.Ratio, 3}; }},
            {"panned, wider", [](State& s) { s.Width = 760; }},
            {"light theme", [](State& s) { s.Light = true; }},
            {"light theme, narrower", [](State& s) { s.Width = 740; }},
            {"pixel ratio 2", [](State& s) { s.Ratio = 2; }},
            {"pixel ratio 2, wider", [](State& s) { s.Width = 790; }},
            {"pixel ratio 1.25, narrower",
             [](State& s) { s = State{650, s.Height, s.Set, s.Log, s.Light, 1.25, s.Shift}; }},
        };
        State state;
        state.Set = start;
        ResetSharedViewport();
        CandleChart chart;
        setUp(chart, state, true);
        // Shows all but the last 40 slots' worth of the set, so that a pan changes the price scale.
        const auto view = [&](const State& s) {
            chart.SetFitAllMode(false);
            CandleChart::Viewport().VisibleCount = static_cast<int>(s.Set.size()) - 40;
            CandleChart::Viewport().StartIndex =
                40 - s.Shift * 7 + CandleChart::RightPadding(CandleChart::VisibleCount());
        };
        view(state);
        for (int i = 0; i < 2; ++i) PaintAt(chart, state.Ratio, 1);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.Name);
            step.Change(state);
            setUp(chart, state, false);
            view(state);
            const ChartViewport shown = CandleChart::Viewport();
            const QImage kept = PaintAt(chart, state.Ratio, 1);
            CandleChart fresh;
            setUp(fresh, state, true);
            fresh.SetFitAllMode(false);
            CandleChart::Viewport() = shown;
            EXPECT_LE(MaxDifference(kept, PaintAt(fresh, state.Ratio, 1)), 2);
            CandleChart::Viewport() = shown;
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
