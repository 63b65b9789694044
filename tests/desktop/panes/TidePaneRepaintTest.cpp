// A change of the Tide's series repaints only the columns it reaches while the pane's mapping stands; what
// is on screen afterwards must be the picture a pane painted from scratch with the new series shows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QRegion>

#include "PaneTesting.h"
#include "desktop/panes/TavlinTidePane.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin::testing {
namespace {

// The nine series in the order SetData takes them.
using TideSet = std::array<PaneSeries, 9>;
enum Series : std::uint8_t { Wave1, Wave2, Flow, Rsi, Buy, Sell, Gold, Bull, Bear };

TideSet Computed(int n) {
    std::vector<CandleDto> candles;
    std::uint64_t state = 11;
    const auto unit = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    double open = 42000;
    for (int i = 0; i < n; ++i) {
        const double close = open * (1 + 0.02 * (unit() - 0.495));
        candles.emplace_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerMinute),
                             TavlinTimeframe::OneMinute(), open, std::max(open, close) * (1 + 0.004 * unit()),
                             std::min(open, close) * (1 - 0.004 * unit()), close, 100 + 900 * unit(), true);
        open = close;
    }
    TideSet set;
    for (const TavlinTidePoint& p : IndicatorService::TavlinTide(candles, 9, 12, 3)) {
        const std::optional<double> values[] = {p.Wave1(),      p.Wave2(),   p.MoneyFlow(), p.Rsi(),    p.BuySignal(),
                                                p.SellSignal(), p.GoldBuy(), p.BullDiv(),   p.BearDiv()};
        for (std::size_t k = 0; k < set.size(); ++k) set[k].push_back(values[k]);
    }
    return set;
}

void Load(TavlinTidePane& pane, TideSet set) {
    pane.SetData(std::move(set[Wave1]), std::move(set[Wave2]), std::move(set[Flow]), std::move(set[Rsi]),
                 std::move(set[Buy]), std::move(set[Sell]), std::move(set[Gold]), std::move(set[Bull]),
                 std::move(set[Bear]));
}

// The largest difference in any channel of any pixel; images of different sizes differ by 255.
int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int most = 0;
    for (int row = 0; row < a.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(row));
        for (int col = 0; col < a.width(); ++col) {
            most = std::max({most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                             std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
        }
    }
    return most;
}

QImage Screen(const TavlinTidePane& pane, double ratio) {
    QImage image((QSizeF(pane.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(1, 2, 3));
    return image;
}

// Sets a series' last `count` values (a value or none).
void SetLast(PaneSeries& series, int count, std::optional<double> value) {
    for (int k = 1; k <= count; ++k) series[series.size() - static_cast<std::size_t>(k)] = value;
}

// Each step changes the series of a pane painted on screen before and paints what it asked to repaint
// over that screen (through the pane's own paint event), as the window would. Every result must equal,
// pixel for pixel, a fresh pane painted with the new series: the partial repaint paints the same pixels
// inside its area, and the pixels outside it do not change. Changes of the last slots ask for an area at
// the right end; those that move the mapping (the symmetric range, a new bar) the whole pane. Thin slots
// (the dense pixel layer) and wide ones (through the painter), at pixel ratios 1 and 2.
TEST(TidePaneRepaintTest, LiveChangesRepaintedInPartMatchAFreshPaintTable) {
    EnsureApplication();
    UseTheme();
    constexpr int Count = 1500;
    const TideSet base = Computed(Count);
    const double range = [&] {
        double m = 0;
        for (const PaneSeries* s : {&base[Wave1], &base[Wave2]})
            for (const auto& v : *s)
                if (v) m = std::max(m, std::abs(*v));
        return m;
    }();
    struct Case {
        const char* Name;
        std::function<void(TideSet&, bool&)> Change;  // the flag: the regimes follow the raw RSI
        bool Partial;
    };
    const Case cases[] = {
        {"last waves up inside the range",
         [](TideSet& s, bool&) {
             *s[Wave1].back() += 3;
             *s[Wave2].back() += 1;
         },
         true},
        {"last waves and flow down inside the range",
         [](TideSet& s, bool&) {
             *s[Wave1].back() -= 4;
             *s[Flow].back() -= 6;
         },
         true},
        {"a value that moves the range", [range](TideSet& s, bool&) { s[Wave1].back() = 3 * range + 50; }, false},
        {"a new bar",
         [](TideSet& s, bool&) {
             for (PaneSeries& series : s) series.push_back(series.back());
         },
         false},
        {"a change a few slots back",
         [](TideSet& s, bool&) {
             *s[Wave2][Count - 5] += 6;
             *s[Flow][Count - 4] += 9;
         },
         true},
        {"a marker on the last slot",
         [](TideSet& s, bool&) {
             s[Buy].back() = 1.0;
             s[Gold].back() = 1.0;
         },
         true},
        {"the averaged RSI enters the oversold regime", [](TideSet& s, bool&) { SetLast(s[Rsi], 14, 4.0); }, true},
        {"the raw RSI enters the overbought regime",
         [](TideSet& s, bool& raw) {
             raw = true;
             SetLast(s[Rsi], 1, 96.0);
         },
         true},
        {"the last RSI goes missing", [](TideSet& s, bool&) { SetLast(s[Rsi], 1, std::nullopt); }, true},
    };
    for (const int visible : {600, 40}) {
        for (const double ratio : {1.0, 2.0}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << c.Name << ", " << visible << " slots, ratio " << ratio);
                ResetSharedViewport();
                ChartViewport& view = CandleChart::Viewport();
                view.StartIndex = Count - visible;
                view.VisibleCount = visible;
                view.CandleCount = Count;

                TideSet next = base;
                bool raw = false;
                c.Change(next, raw);

                TavlinTidePane pane;
                pane.resize(900, 150);
                // A regime trigger that changes with the data counts as a change of the mapping; here it is
                // the same before and after.
                pane.RawRsiTrigger = raw;
                Load(pane, base);
                QImage screen = Screen(pane, ratio);
                pane.render(&screen);
                Load(pane, next);
                const std::optional<QRect> area = pane.PartialRepaint();
                EXPECT_EQ(area.has_value(), c.Partial);
                if (area) {
                    EXPECT_GT(area->left(), 450);
                    EXPECT_EQ(area->right(), pane.width() - 1);
                    EXPECT_EQ(area->height(), pane.height());
                    pane.render(&screen, area->topLeft(), QRegion(*area));
                } else {
                    pane.render(&screen);
                }

                TavlinTidePane fresh;
                fresh.resize(900, 150);
                fresh.RawRsiTrigger = raw;
                Load(fresh, next);
                QImage expected = Screen(fresh, ratio);
                fresh.render(&expected);
                EXPECT_EQ(MaxDifference(screen, expected), 0);

                // The next whole paint (the pointer moving) shows the same picture.
                QImage again = Screen(pane, ratio);
                pane.render(&again);
                EXPECT_EQ(MaxDifference(again, expected), 0);
            }
        }
    }
    ResetSharedViewport();
}

// A partial repaint waits only for the paint it asked for: any other repaint of the pane, and a second
// change under another mapping, paint the whole pane.
TEST(TidePaneRepaintTest, AnythingButTheAskedAreaPaintsTheWholePane) {
    EnsureApplication();
    UseTheme();
    constexpr int Count = 900;
    ResetSharedViewport();
    ChartViewport& view = CandleChart::Viewport();
    view.StartIndex = Count - 400;
    view.VisibleCount = 400;
    view.CandleCount = Count;
    const TideSet base = Computed(Count);
    TideSet raised = base;
    *raised[Wave1].back() += 2;

    TavlinTidePane pane;
    pane.resize(900, 150);
    Load(pane, base);
    // Nothing painted yet: no mapping to keep to.
    EXPECT_FALSE(pane.PartialRepaint().has_value());
    QImage screen = Screen(pane, 1);
    pane.render(&screen);
    Load(pane, raised);
    ASSERT_TRUE(pane.PartialRepaint().has_value());
    // The viewport moves before the next paint: the range and slots differ, the whole pane goes.
    view.StartIndex -= 50;
    Load(pane, base);
    EXPECT_FALSE(pane.PartialRepaint().has_value());
    pane.render(&screen);
    view.StartIndex += 50;
    pane.render(&screen);
    Load(pane, raised);
    ASSERT_TRUE(pane.PartialRepaint().has_value());
    // A whole paint meanwhile (another part of the window asked) is a whole paint as ever.
    pane.render(&screen);
    EXPECT_FALSE(pane.PartialRepaint().has_value());
    TavlinTidePane fresh;
    fresh.resize(900, 150);
    Load(fresh, raised);
    QImage expected = Screen(fresh, 1);
    fresh.render(&expected);
    EXPECT_EQ(MaxDifference(screen, expected), 0);
    ResetSharedViewport();
}

}  // namespace
}  // namespace tavlin::testing
