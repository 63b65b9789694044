#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PaneTesting.h"
#include "desktop/panes/PixelLayer.h"
#include "desktop/panes/TavlinTidePane.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin::testing {
namespace {

template <class Pane>
class Probe : public Pane {
public:
    using Pane::IndexToX;
    using Pane::ValueToY;
};

// Thousands of slots across the plot take the dense forms of lines and areas; they must still show the
// same picture: the fast wave's area between the zero line and the wave, nothing on the other side.
TEST(PaneDenseTest, DenseTideStillFillsTheWaveArea) {
    EnsureApplication();
    UseTheme();
    ResetSharedViewport();
    constexpr int Count = 4000;
    Probe<TavlinTidePane> pane;
    pane.resize(1200, 200);
    PaneSeries wave(Count, 80.0);
    for (int i = Count / 2; i < Count; ++i) wave[static_cast<std::size_t>(i)] = -80.0;
    pane.ShowTitle = false;
    pane.SetData(wave, {}, {}, {}, {}, {}, {}, {}, {});
    CandleChart::Viewport().StartIndex = 1000;
    CandleChart::Viewport().VisibleCount = 2000;
    const QImage image = PaintPane(pane);
    const QColor background = ThemeManager::GetColor("ChartBg");
    const auto at = [&](int slot, double value) {
        return image.pixelColor(static_cast<int>(pane.IndexToX(slot)), static_cast<int>(pane.ValueToY(value))).rgb();
    };
    EXPECT_NE(at(1500, 30), background.rgb()) << "area above zero where the wave is up";
    EXPECT_EQ(at(1500, -30), background.rgb()) << "nothing below zero there";
    EXPECT_NE(at(2500, -30), background.rgb()) << "area below zero where the wave is down";
    EXPECT_EQ(at(2500, 30), background.rgb());
    EXPECT_NE(at(1500, 80), background.rgb()) << "the line on top of the area";
    ResetSharedViewport();
}

// Pixels whose channels differ by more than 24 (the goldens' tolerance), and the largest difference.
struct Difference {
    long long Beyond = 0;
    int Worst = 0;
    double Share = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int worst =
                std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            d.Worst = std::max(d.Worst, worst);
            if (worst > 24) ++d.Beyond;
        }
    }
    d.Share = static_cast<double>(d.Beyond) / std::max(1, x.width() * x.height());
    return d;
}

// A minute walk the indicator service turns into every Tide series, markers included.
std::vector<CandleDto> MinuteWalk(int n) {
    std::vector<CandleDto> candles;
    std::uint64_t state = 7;
    const auto unit = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    double open = 42000;
    for (int i = 0; i < n; ++i) {
        const double close = open * (1 + 0.02 * (unit() - 0.495));
        const double high = std::max(open, close) * (1 + 0.004 * unit());
        const double low = std::min(open, close) * (1 - 0.004 * unit());
        candles.emplace_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerMinute),
                             TavlinTimeframe::OneMinute(), open, high, low, close, 100 + 900 * unit(), true);
        open = close;
    }
    return candles;
}

template <class Get>
PaneSeries Column(const std::vector<TavlinTidePoint>& points, Get get) {
    PaneSeries series;
    for (const TavlinTidePoint& p : points) series.push_back(get(p));
    return series;
}

// Every series of a computed Tide, handed to the pane.
void LoadTide(TavlinTidePane& pane, const std::vector<TavlinTidePoint>& points) {
    pane.SetData(Column(points, [](const TavlinTidePoint& t) { return t.Wave1(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.Wave2(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.MoneyFlow(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.Rsi(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.BuySignal(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.SellSignal(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.GoldBuy(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.BullDiv(); }),
                 Column(points, [](const TavlinTidePoint& t) { return t.BearDiv(); }));
}

// The dense layers written straight into pixels must give the picture the painter gives, at both
// scales and under an offset painter (a pane painted as part of a larger widget).
TEST(PaneDenseTest, DenseTideThroughThePixelLayerLooksAsThroughThePainter) {
    EnsureApplication();
    UseTheme();
    ResetSharedViewport();
    constexpr int Count = 6000;
    TavlinTidePane pane;
    pane.resize(1200, 200);
    const auto points = IndicatorService::TavlinTide(MinuteWalk(Count), 9, 12, 3);
    LoadTide(pane, points);
    ChartViewport& view = CandleChart::Viewport();
    view.StartIndex = Count - 2000;
    view.VisibleCount = 2000;
    view.CandleCount = Count;
    view.Hovered = true;
    view.HoverIndex = Count - 700;

    struct Case {
        const char* Name;
        double Scale;
        QPoint Offset;
    };
    for (const Case& c : {Case{"100 %", 1.0, {}}, Case{"150 %", 1.5, {}}, Case{"offset", 1.0, {7, 5}}}) {
        SCOPED_TRACE(c.Name);
        const auto paint = [&](bool direct) {
            QImage image(static_cast<int>(1200 * c.Scale) + 20, static_cast<int>(200 * c.Scale) + 20,
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.Scale);
            image.fill(QColor(1, 2, 3));
            QPainter painter(&image);
            painter.translate(c.Offset);
            pane.DirectPixels = direct;
            pane.Render(painter, QSizeF(1200, 200));
            return image;
        };
        const QImage reference = paint(false);
        const QImage direct = paint(true);
        // Twice, for the layer is reused.
        const QImage again = paint(true);
        const Difference d = Compare(direct, reference);
        EXPECT_LE(d.Share, 0.002) << d.Beyond << " pixels beyond the tolerance, worst " << d.Worst;
        EXPECT_EQ(Compare(again, direct).Worst, 0);
    }
    pane.DirectPixels = true;
    ResetSharedViewport();
}

// A repaint showing the same slots lays the last picture of the dense layers again. Whatever else changes
// (the pointer, the slots, the data, where and how large the pane is painted) the pane must look as a
// pane painted for the first time in that state.
TEST(PaneDenseTest, DenseTideRepaintsLookAsFirstPaints) {
    EnsureApplication();
    UseTheme();
    ResetSharedViewport();
    const auto tide = [](int count) { return IndicatorService::TavlinTide(MinuteWalk(count), 9, 12, 3); };
    const auto first = tide(5000);
    const auto second = tide(4500);
    ChartViewport& view = CandleChart::Viewport();
    view.StartIndex = 2500;
    view.VisibleCount = 2000;
    view.CandleCount = 5000;
    view.Hovered = true;
    view.HoverIndex = 3000;
    TavlinTidePane kept;
    kept.resize(1200, 200);
    LoadTide(kept, first);
    const auto paint = [](TavlinTidePane& pane, QPoint offset) {
        QImage image(1220, 220, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(1, 2, 3));
        QPainter painter(&image);
        painter.translate(offset);
        pane.Render(painter, QSizeF(pane.size()));
        return image;
    };
    const auto expectFresh = [&](const char* step, const std::vector<TavlinTidePoint>& points, QPoint offset) {
        SCOPED_TRACE(step);
        TavlinTidePane fresh;
        fresh.resize(kept.size());
        LoadTide(fresh, points);
        EXPECT_EQ(Compare(paint(kept, offset), paint(fresh, offset)).Worst, 0);
    };
    expectFresh("first paint", first, {});
    expectFresh("the same again", first, {});
    view.HoverIndex = 3100;
    expectFresh("the pointer moved", first, {});
    view.StartIndex = 2501;
    expectFresh("scrolled by a slot", first, {});
    view.VisibleCount = 1990;
    expectFresh("zoomed", first, {});
    LoadTide(kept, second);
    expectFresh("new data", second, {});
    expectFresh("painted elsewhere", second, {6, 4});
    kept.resize(1100, 180);
    expectFresh("resized", second, {6, 4});
    ResetSharedViewport();
}

// Single segments against the raster engine's own one-pixel anti-aliased pen: steep, shallow, both
// directions, sub-pixel ends, short ones inside a pixel, and ones that leave the picture.
TEST(PaneDenseTest, PixelLayerSegmentsMatchTheCosmeticPen) {
    EnsureApplication();
    struct Line {
        QPointF A, B;
    };
    const std::vector<Line> lines{
        {{10.2, 3.7}, {14.9, 40.3}},  {{30.5, 45.1}, {27.25, 2.6}}, {{2.3, 20.4}, {58.7, 31.9}},
        {{57.1, 8.8}, {3.6, 2.2}},    {{20.0, 20.0}, {20.0, 35.0}}, {{5.0, 50.5}, {45.0, 50.5}},
        {{40.3, 30.3}, {40.6, 30.8}}, {{-8.0, 10.0}, {12.0, 58.0}}, {{50.0, 55.0}, {70.0, 70.0}},
    };
    const QColor colour(0x26, 0xc6, 0xda);
    for (const bool caps : {true, false}) {
        for (const Line& l : lines) {
            SCOPED_TRACE(std::to_string(l.A.x()) + "," + std::to_string(l.A.y()) + " caps " + (caps ? "on" : "off"));
            QImage reference(60, 60, QImage::Format_ARGB32_Premultiplied);
            reference.fill(QColor(20, 20, 20));
            QImage direct = reference;
            {
                QPainter painter(&reference);
                painter.setRenderHint(QPainter::Antialiasing);
                QPen pen(colour, 0);
                pen.setCapStyle(caps ? Qt::SquareCap : Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(l.A, l.B);
            }
            {
                QPainter painter(&direct);
                PixelLayer layer;
                ASSERT_TRUE(layer.Begin(painter, QSizeF(60, 60)));
                layer.Segment(l.A, l.B, PixelLayer::Premultiplied(colour), caps, caps);
                layer.End(painter);
            }
            const Difference d = Compare(direct, reference);
            EXPECT_LE(d.Worst, 24) << d.Beyond << " pixels beyond the tolerance";
        }
    }
}

// Segments wholly inside the picture take a walk without checks; cut by its edge, the checked one. Drawn
// into a picture large enough for the first and one that cuts them (at the right or at the bottom), they
// must give the same pixels away from the cut: steep and shallow, both directions, thin slivers, caps on
// and off, over a translucent layer already written.
TEST(PaneDenseTest, PixelLayerWalksInsideAndAtTheEdgeAgree) {
    EnsureApplication();
    struct Line {
        QPointF A, B;
    };
    const std::vector<Line> lines{
        {{44.2, 3.3}, {58.9, 55.1}}, {{57.3, 50.6}, {45.1, 6.4}},  {{6.4, 30.2}, {70.3, 48.9}},
        {{73.1, 44.6}, {9.7, 33.3}}, {{48.6, 20.2}, {49.4, 24.9}}, {{20.3, 38.4}, {27.9, 39.3}},
        {{12.3, 5.2}, {63.7, 36.1}}, {{40.2, 3.1}, {47.9, 57.4}},
    };
    const QColor colour(0x26, 0xc6, 0xda);
    const auto paint = [&](QSize size, const Line& l, bool caps) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 20, 20));
        QPainter painter(&image);
        PixelLayer layer;
        EXPECT_TRUE(layer.Begin(painter, QSizeF(size)));
        layer.FillColumn(35, 0, size.height(), PixelLayer::Premultiplied(QColor(255, 0, 0, 100)));
        layer.Segment(l.A, l.B, PixelLayer::Premultiplied(colour), caps, caps);
        layer.End(painter);
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    for (const bool caps : {true, false}) {
        for (const Line& l : lines) {
            SCOPED_TRACE(std::to_string(l.A.x()) + "," + std::to_string(l.A.y()) + " caps " + (caps ? "on" : "off"));
            const QImage whole = paint(QSize(80, 60), l, caps);
            for (const QSize cut : {QSize(50, 60), QSize(80, 40)}) {
                const QImage part = paint(cut, l, caps);
                int worst = 0;
                for (int y = 0; y < cut.height(); ++y) {
                    for (int x = 0; x < cut.width(); ++x) {
                        const QRgb p = whole.pixel(x, y), q = part.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q))});
                    }
                }
                EXPECT_LE(worst, 2) << "cut at " << cut.width() << " x " << cut.height();
            }
        }
    }
}

// Columns are whole device pixels, source-over, cut to their clip rows.
TEST(PaneDenseTest, PixelLayerColumnsBlendAndClip) {
    EnsureApplication();
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 200));
    QImage reference = image;
    const QColor half(255, 0, 0, 128);
    {
        QPainter painter(&image);
        PixelLayer layer;
        ASSERT_TRUE(layer.Begin(painter, QSizeF(10, 10)));
        layer.FillColumn(2, 1, 8, PixelLayer::Premultiplied(half), 3, 6);
        layer.FillColumn(4, -5, 50, PixelLayer::Premultiplied(half));
        layer.FillColumn(12, 0, 10, PixelLayer::Premultiplied(half));  // outside: nothing
        layer.End(painter);
    }
    {
        QPainter painter(&reference);
        painter.fillRect(QRect(2, 3, 1, 3), half);
        painter.fillRect(QRect(4, 0, 1, 10), half);
    }
    EXPECT_LE(Compare(image, reference).Worst, 2);
}

// A transform the layer cannot follow leaves the painting to the painter.
TEST(PaneDenseTest, PixelLayerRefusesRotationsAndHalfPixelOffsets) {
    EnsureApplication();
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PixelLayer layer;
    painter.rotate(10);
    EXPECT_FALSE(layer.Begin(painter, QSizeF(20, 20)));
    painter.resetTransform();
    painter.translate(0.5, 0);
    EXPECT_FALSE(layer.Begin(painter, QSizeF(20, 20)));
    painter.resetTransform();
    EXPECT_TRUE(layer.Begin(painter, QSizeF(20, 20)));
}

}  // namespace
}  // namespace tavlin::testing
