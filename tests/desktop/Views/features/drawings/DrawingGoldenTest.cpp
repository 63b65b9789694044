// Pictures of the watchlist and the drawing rail in both themes: the watchlist with live prices, a FUT
// and a DELISTED row, an unavailable row, and in edit mode; the rail open and collapsed; each tool drawn
// on the chart and one on a pane; the weight and colour flyouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "client_core/account/IWatchlistService.h"
#include "desktop/Views/MainWindow/features/drawings/DrawingTools.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/panes/RsiPane.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/hubs/HubServer.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

// The theme name is lowered only for the file name, so "watchlist" with "Dark" gives
// watchlist_dark.png in this folder.
QString Golden(const char* name, const char* theme) {
    return GoldenFolder("desktop/Views/features/drawings") + "/" + name + "_" + QString::fromLatin1(theme).toLower() +
           ".png";
}

// Handling one event can post others, so several rounds run before a picture is taken. Widgets
// given to deleteLater are flushed by hand, because processEvents leaves them waiting while no
// event loop runs. The hover belongs to the chart class rather than to one chart and is reset
// last, so that nothing the events set there shows in a picture.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CandleChart::SetHover(false, -1);
}

// Several flyouts of one name can hang below the anchor at once, so hidden ones are passed over
// and the first visible one is taken. The result is null when none is open, which callers must
// check before grabbing it.
Flyout* OpenFlyout(QWidget* anchor, const char* name) {
    for (Flyout* flyout : anchor->findChildren<Flyout*>(QString::fromLatin1(name))) {
        if (flyout->isVisible()) return flyout;
    }
    return nullptr;
}

// A part of the window as it shows there, over the backgrounds of what holds it.
QImage InPlace(QWidget& window, QWidget* part) {
    // The part has to be a descendant of the window: mapTo turns its top left corner into the
    // window coordinates that grab expects.
    return window.grab(QRect(part->mapTo(&window, QPoint(0, 0)), part->size())).toImage();
}

// Tools that need one point are given the same point twice. Without a colour ColorHex stays empty,
// and the thickness is not set here, so it keeps the default of ChartDrawing.
ChartDrawing Drawn(DrawTool tool, DateTime t1, double p1, DateTime t2, double p2, std::optional<QString> colour = {},
                   DrawLineStyle style = DrawLineStyle::Solid, std::optional<QString> label = {}) {
    ChartDrawing d;
    d.Type = static_cast<std::int32_t>(tool);
    d.T1 = t1;
    d.P1 = p1;
    d.T2 = t2;
    d.P2 = p2;
    d.ColorHex = std::move(colour);
    d.LineStyle = style;
    d.Label = std::move(label);
    return d;
}

TEST(DrawingGoldenTest, TheWatchlistAndTheDrawingRailInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // Each theme gets its own window at one fixed size, so nothing toggled or drawn under the
        // first theme carries over into the second's pictures.
        ChartWindow chart({}, {}, theme);
        MainWindow& w = chart.Window();
        w.resize(1200, 760);
        w.show();
        Settle();

        // The watchlist: live prices, FUT and DELISTED tags, a coin no longer listed.
        auto& watchlist = *chart.Services().Services().Get<IWatchlistService>();
        const auto& market = SharedDevServer().Market();
        const TickerDto* delisted = nullptr;
        // There is no break, so the last inactive ticker with an inception date wins.
        for (const TickerDto& t : market.Tickers()) {
            if (!t.IsActive && t.InceptionDate) delisted = &t;
        }
        ASSERT_NE(delisted, nullptr);
        const TickerDto* btc = market.Find("kraken", "BTCUSD", "spot");
        const TickerDto* eth = market.Find("kraken", "ETHUSD", "spot");
        const TickerDto* btcFutures = market.Find("kraken", "BTCUSD", "futures");
        for (const TickerDto* t : {btc, eth, btcFutures, delisted}) watchlist.Add(t->TickerId);
        // This id belongs to a retired ticker and produces the unavailable row awaited next.
        watchlist.Add(market.RetiredTickers().front().TickerId);
        ASSERT_TRUE(PumpUntil([&] { return w.WatchlistHost->findChild<Border*>("UnavailableWatchRow") != nullptr; }));
        // Ticks are pushed only once the hub has at least three subscribed tickers, as many as get
        // a price below.
        ASSERT_TRUE(PumpUntil([&] { return SharedDevServer().TickerHub().SubscribedTickers().size() >= 3; }));
        // The three changes cover a rise, a fall and exactly zero.
        const std::pair<const TickerDto*, std::pair<double, double>> ticks[] = {
            {btc, {64250.5, 0.0123}}, {eth, {3120.25, -0.0345}}, {btcFutures, {64310, 0}}};
        for (const auto& [t, tick] : ticks) {
            // A tick names its coin by exchange, symbol and market type together, which keeps
            // BTCUSD spot at 64250.5 apart from BTCUSD futures at 64310.
            SharedDevServer().TickerHub().PushTicker(
                TickerTickDto(t->ExchangeName, t->Symbol, t->MarketType, tick.first, tick.second, 10, MarketTime()));
        }
        // A row without a price shows a dash. Exactly three prices are awaited, since the delisted
        // coin is sent no tick and waiting for four would time out.
        ASSERT_TRUE(PumpUntil([&] {
            int priced = 0;
            for (TextBlock* price : w.WatchlistHost->findChildren<TextBlock*>("WatchPrice")) {
                priced += price->isVisibleTo(&w) && price->text() != QStringLiteral("\u2014") ? 1 : 0;
            }
            return priced == 3;
        }));
        Settle();
        EXPECT_TRUE(MatchesGolden(InPlace(w, w.WatchScroll), Golden("watchlist", theme)));
        w.Watch().OnToggleWatchEdit();
        Settle();
        EXPECT_TRUE(MatchesGolden(InPlace(w, w.WatchScroll), Golden("watchlist_edit", theme)));
        // Edit mode is a toggle, so the second call leaves it before the rail is pictured.
        w.Watch().OnToggleWatchEdit();

        // The rail collapsed, then open with a tool armed and the magnet on.
        DrawingTools& tools = w.DrawTools();
        Settle();
        EXPECT_TRUE(MatchesGolden(w.DrawRail->grab().toImage(), Golden("rail_collapsed", theme)));
        tools.ToggleDrawRail();
        tools.SelectDrawTool(DrawTool::Trend);
        tools.ToggleMagnet();
        Settle();
        EXPECT_TRUE(MatchesGolden(w.DrawRail->grab().toImage(), Golden("rail_open", theme)));
        // Selecting the armed tool again disarms it, so the chart pictures are taken with no tool
        // active. The magnet stays on.
        tools.SelectDrawTool(DrawTool::Trend);

        // Each tool on the chart, in the chart's own time and price range.
        const std::vector<CandleDto>& candles = *chart.Chart().Candles();
        // The share is scaled to the last index and cut down to a whole one: with 11 candles, 0.75
        // gives 7.5 and so candle 7. The list must not be empty, as size() - 1 would wrap around.
        const auto at = [&](double share) {
            return candles[static_cast<std::size_t>(share * static_cast<double>(candles.size() - 1))];
        };
        // Prices come from the candles themselves, so the drawings lie near the traded range
        // whatever data the server supplies.
        const double lo = at(0.7).Low();
        const double hi = at(0.9).High();
        const double mid = (lo + hi) / 2;
        // The set covers all three line styles, and drawings both with a colour of their own and
        // without one, which take the accent.
        w.Chart->LoadDrawings({
            Drawn(DrawTool::HLine, at(0.8).OpenTime(), hi, at(0.8).OpenTime(), hi),
            Drawn(DrawTool::VLine, at(0.75).OpenTime(), mid, at(0.75).OpenTime(), mid, QStringLiteral("#FF9800")),
            Drawn(DrawTool::Trend, at(0.7).OpenTime(), lo, at(0.85).OpenTime(), hi, QStringLiteral("#00E676"),
                  DrawLineStyle::Dashed),
            Drawn(DrawTool::Ray, at(0.72).OpenTime(), mid, at(0.78).OpenTime(), hi, QStringLiteral("#B388FF"),
                  DrawLineStyle::Dotted),
            Drawn(DrawTool::Rect, at(0.86).OpenTime(), lo, at(0.92).OpenTime(), mid, QStringLiteral("#26C6DA")),
            Drawn(DrawTool::Measure, at(0.93).OpenTime(), lo, at(0.98).OpenTime(), hi),
            Drawn(DrawTool::Text, at(0.8).OpenTime(), lo, at(0.8).OpenTime(), lo, QStringLiteral("#FFEB3B"),
                  DrawLineStyle::Solid, QStringLiteral("Support")),
        });
        Settle();
        EXPECT_TRUE(MatchesGolden(w.ChartHostPanel->grab().toImage(), Golden("chart_tools", theme)));

        // One on a pane.
        RsiPane pane;
        // This pane stands alone outside the window and is never shown, so its size has to be set
        // by hand to fix that of the picture.
        pane.resize(600, 140);
        std::vector<DateTime> times;
        PaneSeries values;
        for (const CandleDto& c : candles) {
            times.push_back(c.OpenTime());
            // The time is pushed first, so the wave starts at size 1: 50 + 25 * sin(1/9), about
            // 52.8. Values stay between 25 and 75, and both lists end up equally long.
            values.emplace_back(50 + 25 * std::sin(static_cast<double>(times.size()) / 9));
        }
        pane.SetTimes(times);
        pane.SetValues(values);
        PaneDrawing trend;
        trend.Type = static_cast<std::int32_t>(DrawTool::Trend);
        trend.T1 = at(0.7).OpenTime();
        // The end values 30 and 70 lie within the wave's 25 to 75.
        trend.V1 = 30;
        trend.T2 = at(0.95).OpenTime();
        trend.V2 = 70;
        trend.ColorHex = QStringLiteral("#FF1744");
        pane.LoadDrawings({trend});
        Settle();
        EXPECT_TRUE(MatchesGolden(pane.grab().toImage(), Golden("pane_trend", theme)));

        // The flyouts.
        tools.OpenWeightFlyout();
        Settle();
        Flyout* weight = OpenFlyout(w.DrawRailHost, "WeightFlyout");
        ASSERT_NE(weight, nullptr);
        EXPECT_TRUE(MatchesGolden(weight->grab().toImage(), Golden("weight_flyout", theme)));
        // Hidden before the next one opens, so the two flyouts never overlap.
        weight->hide();
        tools.OpenColorFlyout();
        Settle();
        Flyout* colour = OpenFlyout(w.DrawRailHost, "ColorFlyout");
        ASSERT_NE(colour, nullptr);
        EXPECT_TRUE(MatchesGolden(colour->grab().toImage(), Golden("color_flyout", theme)));
        colour->hide();
        Settle();
    }
    // The theme is shared by the whole process and would otherwise stay on Light for the tests
    // that follow.
    ThemeManager::ResetToDefaults();
}

}  // namespace
}  // namespace tavlin::testing
