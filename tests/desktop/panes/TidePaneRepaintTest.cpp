// A change of the Tide's series repaints only the columns it reaches while the pane's mapping stands; what
// is on screen afterwards must be the picture a pane painted from scratch with the new series shows.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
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

namespace tavlin::testing {
namespace {

// Whether two series hold the same slots, values compared bit for bit (a NaN equals the same NaN).
bool SameBits(const PaneSeries& a, const PaneSeries& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) return false;
        if (a[i] && std::bit_cast<std::uint64_t>(*a[i]) != std::bit_cast<std::uint64_t>(*b[i])) return false;
    }
    return true;
}

// The slots of a set from `from` on, as SetDataFrom takes them.
std::array<PaneSeries, 9> TailsOf(const TideSet& set, int from) {
    std::array<PaneSeries, 9> tails;
    for (std::size_t k = 0; k < set.size(); ++k) {
        tails[k].assign(set[k].begin() + std::min<std::ptrdiff_t>(from, static_cast<std::ptrdiff_t>(set[k].size())),
                        set[k].end());
    }
    return tails;
}

// The series handed on from a slot (the slots before it unchanged) must show exactly what the whole new
// series show on a fresh pane: the same series, regimes and pixels, after the partial repaint the change
// asked for and after a whole one. Each case is a run of steps, each a change of the set and the slot it
// is handed on from; the kept smoothing, regimes and markers carry over from step to step.
TEST(TidePaneRepaintTest, SeriesHandedOnFromASlotMatchTheWholeSeriesTable) {
    EnsureApplication();
    UseTheme();
    struct Step {
        std::function<void(TideSet&)> Change;
        int Back;  // the slot handed on from, counted from the end of the new set
    };
    struct Case {
        const char* Name;
        int Count;
        std::vector<Step> Steps;
    };
    const auto raiseLast = [](double by) {
        return [by](TideSet& s) {
            *s[Wave1].back() += by;
            *s[Wave2].back() += by / 3;
            *s[Flow].back() -= by;
            *s[Rsi].back() += by / 10;
        };
    };
    const auto newBar = [](TideSet& s) {
        for (PaneSeries& series : s) series.push_back(series.back());
    };
    const Case cases[] = {
        {"a tick at the last slot", 1500, {{raiseLast(2), 1}}},
        {"three ticks in a row", 1500, {{raiseLast(2), 1}, {raiseLast(-5), 1}, {raiseLast(1.5), 1}}},
        {"a new bar", 1500, {{newBar, 2}}},
        {"a tick, then a new bar, then a tick on it", 1500, {{raiseLast(3), 1}, {newBar, 2}, {raiseLast(-2), 1}}},
        {"a change a few slots back",
         1500,
         {{[](TideSet& s) {
               *s[Wave2][1500 - 5] += 6;
               *s[Flow][1500 - 4] += 9;
               s[Bull][1500 - 3] = 1.0;
           },
           5}}},
        {"everything handed on", 1500, {{raiseLast(4), 1500}}},
        {"the averaged RSI enters the oversold regime", 1500, {{[](TideSet& s) { SetLast(s[Rsi], 14, 4.0); }, 14}}},
        {"slots going missing at the end",
         1500,
         {{[](TideSet& s) {
               SetLast(s[Rsi], 3, std::nullopt);
               SetLast(s[Flow], 2, std::nullopt);
               s[Wave1].back().reset();
           },
           3}}},
        {"a gap of empty slots handed on",
         1500,
         {{[](TideSet& s) {
               for (PaneSeries& series : s) {
                   series.push_back(std::nullopt);
                   series.push_back(std::nullopt);
               }
           },
           3}}},
        {"a history shorter than the warm-up",
         12,
         {{[](TideSet& s) {
               s[Wave1].back() = 5.0;
               s[Rsi].back().reset();
           },
           1},
          {newBar, 2}}},
    };
    for (const double ratio : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.Name << ", ratio " << ratio);
            ResetSharedViewport();
            ChartViewport& view = CandleChart::Viewport();
            const int visible = std::min(c.Count, 600);
            view.StartIndex = c.Count - visible;
            view.VisibleCount = visible;
            view.CandleCount = c.Count;

            TideSet set = Computed(c.Count);
            TavlinTidePane pane;
            pane.resize(900, 150);
            Load(pane, set);
            QImage screen = Screen(pane, ratio);
            pane.render(&screen);
            for (const Step& step : c.Steps) {
                step.Change(set);
                const int from = static_cast<int>(set[Wave1].size()) - step.Back;
                std::array<PaneSeries, 9> tails = TailsOf(set, from);
                pane.SetDataFrom(from, tails);
                if (const std::optional<QRect> area = pane.PartialRepaint()) {
                    pane.render(&screen, area->topLeft(), QRegion(*area));
                } else {
                    pane.render(&screen);
                }

                TavlinTidePane fresh;
                fresh.resize(900, 150);
                Load(fresh, set);
                QImage expected = Screen(fresh, ratio);
                fresh.render(&expected);
                for (std::size_t k = 0; k < set.size(); ++k) EXPECT_TRUE(SameBits(*pane.Series()[k], set[k])) << k;
                EXPECT_EQ(pane.RsiStates(), fresh.RsiStates());
                EXPECT_EQ(MaxDifference(screen, expected), 0);
                QImage again = Screen(pane, ratio);
                pane.render(&again);
                EXPECT_EQ(MaxDifference(again, expected), 0);
            }
        }
    }
    ResetSharedViewport();
}

// The regimes' RSI average and the regimes worked out again from a slot on, from what was kept of an
// earlier series, are those of the whole new series, bit for bit: over changes at the end, a few slots back
// and at the start, with missing and non-finite values and series shorter than the window.
TEST(TidePaneRepaintTest, RegimesWorkedOutFromASlotMatchTheWholeSeriesTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto wave = [](int n, double phase) {
        PaneSeries s;
        for (int i = 0; i < n; ++i) s.emplace_back(50 + 45 * std::sin((i + phase) * 0.21) + 0.1 * (i % 7));
        return s;
    };
    struct Case {
        const char* Name;
        PaneSeries Before;
        std::function<void(PaneSeries&)> Change;
        std::size_t From;
    };
    const Case cases[] = {
        {"the last value", wave(200, 0), [](PaneSeries& s) { s.back() = 12.5; }, 199},
        {"a new slot", wave(200, 0), [](PaneSeries& s) { s.push_back(88.0); }, 199},
        {"a value a few slots back", wave(200, 1), [](PaneSeries& s) { s[195] = 3.0; }, 195},
        {"values going missing", wave(200, 2),
         [](PaneSeries& s) {
             s[190].reset();
             s[199].reset();
         },
         190},
        {"a NaN and an infinity", wave(200, 3),
         [nan](PaneSeries& s) {
             s[192] = nan;
             s[198] = std::numeric_limits<double>::infinity();
         },
         192},
        {"a run of missing slots that empties the window", wave(200, 4),
         [](PaneSeries& s) {
             for (std::size_t i = 170; i < 190; ++i) s[i].reset();
         },
         170},
        {"shorter than the window", wave(9, 0), [](PaneSeries& s) { s.back() = 80.0; }, 8},
        {"from the first slot", wave(200, 5), [](PaneSeries& s) { s[0] = 1.0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PaneSeries after = c.Before;
        c.Change(after);

        PaneSeries average, expectedAverage;
        TavlinTidePane::RsiAverageState kept;
        TavlinTidePane::AverageRsiFrom(c.Before, 0, average, kept);
        TavlinTidePane::AverageRsiFrom(after, c.From, average, kept);
        TavlinTidePane::AverageRsi(after, expectedAverage);
        EXPECT_TRUE(SameBits(average, expectedAverage));

        for (const PaneSeries* trigger : {&after, &expectedAverage}) {
            const PaneSeries before = trigger == &after ? c.Before : [&] {
                PaneSeries a;
                TavlinTidePane::AverageRsi(c.Before, a);
                return a;
            }();
            std::vector<TavlinTidePane::RsiState> states, expected;
            TavlinTidePane::ComputeRsiStatesFrom(before, 0, states);
            TavlinTidePane::ComputeRsiStatesFrom(*trigger, c.From, states);
            TavlinTidePane::ComputeRsiStates(*trigger, expected);
            EXPECT_EQ(states, expected);
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
