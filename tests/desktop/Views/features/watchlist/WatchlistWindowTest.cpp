// The WATCHLIST section of a started window over the development server: what a build shows (the empty
// text, the filter, unavailable rows, tags, the chart's ticker), live prices in the rows, deleting coins
// and where the chart goes, edit mode, the sort menu, highlights, and a row press that opens its chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api_contracts/market/TickerKey.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "desktop/Views/MainWindow/features/watchlist/Watchlist.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

using devserver::ScriptedResponse;

const TickerDto& Listed(const char* exchange, const char* symbol, const char* market) {
    const TickerDto* ticker = SharedDevServer().Market().Find(exchange, symbol, market);
    EXPECT_NE(ticker, nullptr) << symbol;
    return *ticker;
}

class WatchlistWindowTest : public ::testing::Test {
protected:
    WatchlistWindowTest() : watchlist(*chart.Services().Services().Get<IWatchlistService>()) {}

    MainWindow& Window() { return chart.Window(); }
    Watchlist& Watch() { return chart.Window().Watch(); }
    // The list replaced, the section rebuilt as the change notification does.
    void WatchOnly(const std::vector<std::int32_t>& ids) {
        for (const std::int32_t id : watchlist.GetTickerIds()) watchlist.Remove(id);
        for (const std::int32_t id : ids) watchlist.Add(id);
        QApplication::processEvents();
        Watch().BuildWatchlist();
        QApplication::processEvents();
    }
    // The rows' symbols in display order; unavailable rows marked with "!".
    std::string Rows() {
        std::string text;
        QLayout* layout = Window().WatchlistHost->Layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* row = layout->itemAt(i)->widget();
            if (row == nullptr || row->isHidden()) continue;
            std::string entry;
            if (row->objectName() == "WatchlistEmpty") {
                entry = "empty";
            } else {
                entry = row->findChild<TextBlock*>()->text().toStdString();
                for (TextBlock* block : row->findChildren<TextBlock*>()) {
                    const QString tag = block->text();
                    if (tag == "FUT" || tag == "DELISTED") {
                        entry += '+';
                        entry += tag.toStdString();
                    }
                }
                if (row->objectName() == "UnavailableWatchRow") entry += "!";
            }
            if (!text.empty()) text += ',';
            text += entry;
        }
        return text;
    }
    Border* RowOf(std::int32_t id) {
        for (const auto& [row, rowId] : Watch().WatchRows()) {
            if (rowId == id) return row;
        }
        return nullptr;
    }

    ChartWindow chart;
    IWatchlistService& watchlist;
    const TickerDto& btc = Listed("kraken", "BTCUSD", "spot");
    const TickerDto& eth = Listed("kraken", "ETHUSD", "spot");
    const TickerDto& btcFutures = Listed("kraken", "BTCUSD", "futures");
    const TickerDto& ethMargin = Listed("kraken", "ETHUSD", "margin");
};

TEST_F(WatchlistWindowTest, ABuildShowsTheWatchedCoinsFilteredWithTheirTagsOrTheEmptyText) {
    WatchOnly({});
    EXPECT_EQ(Rows(), "empty");
    EXPECT_EQ(Window().WatchlistHost->findChild<TextBlock*>("WatchlistEmpty")->text(),
              QString::fromUtf8(Watchlist::EmptyText));

    // A delisted coin that still has its history is listed, with its tag.
    const TickerDto* delisted = nullptr;
    for (const TickerDto& t : SharedDevServer().Market().Tickers()) {
        if (!t.IsActive && t.InceptionDate) delisted = &t;
    }
    ASSERT_NE(delisted, nullptr);
    WatchOnly({eth.TickerId, btcFutures.TickerId, ethMargin.TickerId, delisted->TickerId, btc.TickerId});
    const std::string delistedRow = delisted->Symbol + "+DELISTED";
    EXPECT_EQ(Rows(), "ETHUSD,BTCUSD+FUT,ETHUSD+FUT," + delistedRow + ",BTCUSD");

    struct Case {
        const char* Filter;
        std::string Expected;
    };
    const Case cases[] = {
        {"  btc ", "BTCUSD+FUT,BTCUSD"},
        {"ETH", "ETHUSD,ETHUSD+FUT"},
        {"zzz", "empty"},
        {"", "ETHUSD,BTCUSD+FUT,ETHUSD+FUT," + delistedRow + ",BTCUSD"},
    };
    for (const Case& c : cases) {
        // Typing into the filter box rebuilds the section.
        Window().WatchFilter->setText(QString::fromLatin1(c.Filter));
        QApplication::processEvents();
        EXPECT_EQ(Rows(), c.Expected) << c.Filter;
    }
    // Every row's tooltip names its exchange's data.
    EXPECT_EQ(RowOf(btc.TickerId)->toolTip(), "Market Data: Kraken");
}

TEST_F(WatchlistWindowTest, ACoinNoLongerListedIsNamedThenShownDimmedWhateverTheFilterAndCanOnlyBeDeleted) {
    ASSERT_FALSE(SharedDevServer().Market().RetiredTickers().empty());
    const TickerDto& retired = SharedDevServer().Market().RetiredTickers().front();
    WatchOnly({retired.TickerId, btc.TickerId});
    // Hidden until its name arrives, then shown after the listed coins.
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "BTCUSD," + retired.Symbol + "!"; })) << Rows();
    Border* row = Window().WatchlistHost->findChild<Border*>("UnavailableWatchRow");
    ASSERT_NE(row, nullptr);
    bool saysNotAvailable = false;
    for (TextBlock* block : row->findChildren<TextBlock*>()) saysNotAvailable |= block->text() == "Not available";
    EXPECT_TRUE(saysNotAvailable);
    EXPECT_EQ(
        row->toolTip().toStdString(),
        MarketAvailability::UnavailableText(retired.Symbol, MarketAvailability::ParseExchange(retired.ExchangeName)));
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    // Never filtered away, and not highlighted as a chart row.
    Window().WatchFilter->setText("zzz");
    QApplication::processEvents();
    EXPECT_EQ(Rows(), retired.Symbol + "!");
    EXPECT_EQ(Watch().WatchRows().size(), 0U);
    Window().WatchFilter->clear();
    QApplication::processEvents();

    // Its trash button (shown outside edit mode too) deletes it; the list's change rebuilds the section.
    row = Window().WatchlistHost->findChild<Border*>("UnavailableWatchRow");
    Border* trash = row->findChild<Border*>("TrashIcon");
    ASSERT_NE(trash, nullptr);
    EXPECT_FALSE(trash->isHidden());
    QTest::mouseClick(trash, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "BTCUSD"; })) << Rows();
    EXPECT_EQ(watchlist.GetTickerIds(), std::vector<std::int32_t>{btc.TickerId});
    EXPECT_FALSE(Window().Live().UnavailableNames().contains(retired.TickerId));
}

TEST_F(WatchlistWindowTest, AFailingNamesCallIsTriedAgainAfterTheNextTickerList) {
    const TickerDto& retired = SharedDevServer().Market().RetiredTickers().front();
    SharedDevServer().Http().Route("GET", "/api/tickers/names").Respond(ScriptedResponse::WithStatus(500));
    WatchOnly({retired.TickerId, btc.TickerId});
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Rows(), "BTCUSD");
    // Asked once: another build does not ask again.
    EXPECT_TRUE(Window().Live().NamesRequested().contains(retired.TickerId));

    SharedDevServer().Market().Serve(SharedDevServer().Http(), [] { return MarketTime(); });
    Window().Live().ApplyTickers(Window().Live().Tickers());
    Watch().BuildWatchlist();
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "BTCUSD," + retired.Symbol + "!"; })) << Rows();
}

TEST_F(WatchlistWindowTest, WithoutAnAvailableChartTickerABuildSelectsTheWatchedCoinOfTheChartsMarket) {
    struct Case {
        const char* Name;
        std::vector<std::int32_t> Watched;
        const char* Symbol;
        TavlinMarket Market;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {"the watched coin of the market",
         {eth.TickerId, btcFutures.TickerId, btc.TickerId},
         "BTCUSD",
         TavlinMarket::Futures,
         btcFutures.TickerId},
        {"a listed ticker of the market when none is watched",
         {eth.TickerId},
         "BTCUSD",
         TavlinMarket::Spot,
         btc.TickerId},
    };
    for (const Case& c : cases) {
        // A ticker the list does not have: as at start, when none is selected.
        TickerDto gone = btc;
        gone.TickerId = 999999;
        chart.Chart().SelectTicker(gone);
        chart.Chart().Selection().Symbol = c.Symbol;
        chart.Chart().Selection().Market = c.Market;
        WatchOnly(c.Watched);
        EXPECT_EQ(chart.Chart().ChartTickerId(), c.Expected) << c.Name;
    }
    // A chart on an available coin that is not watched keeps it.
    chart.Chart().SelectTicker(btc);
    WatchOnly({eth.TickerId});
    EXPECT_EQ(chart.Chart().ChartTickerId(), btc.TickerId);
    // Only the chart's row is highlighted, and none while the bottom panel shows portfolios.
    WatchOnly({eth.TickerId, btc.TickerId});
    EXPECT_EQ(RowOf(btc.TickerId)->BackgroundRef().Resolve(), ThemeManager::GetColor("SelectedPill"));
    EXPECT_EQ(RowOf(eth.TickerId)->BackgroundRef().Resolve().alpha(), 0);
    Window().Results().SetPanelMode(2);
    EXPECT_EQ(RowOf(btc.TickerId)->BackgroundRef().Resolve().alpha(), 0);
}

TEST_F(WatchlistWindowTest, LiveTicksFillTheirRowsAndTicksWithoutARowOrAfterARebuildDoNoHarm) {
    WatchOnly({btc.TickerId, eth.TickerId});
    const std::string btcId = TickerKey::ToId(btc.ExchangeName, btc.Symbol, btc.MarketType);
    const std::string ethId = TickerKey::ToId(eth.ExchangeName, eth.Symbol, eth.MarketType);
    ASSERT_TRUE(PumpUntil([&] {
        const auto subscribed = SharedDevServer().TickerHub().SubscribedTickers();
        return subscribed.contains(btcId) && subscribed.contains(ethId);
    }));
    const auto price = [&](std::int32_t id) { return RowOf(id)->findChild<TextBlock*>("WatchPrice")->text(); };
    const auto change = [&](std::int32_t id) { return RowOf(id)->findChild<TextBlock*>("WatchChange"); };
    EXPECT_EQ(price(btc.TickerId), QStringLiteral("\u2014"));

    struct Case {
        double Move;
        const char* Text;
        const char* Colour;
    };
    const Case cases[] = {{0.0123, "+1.23%", "AccentGreen"},
                          {-0.05, "-5.00%", "AccentRed"},
                          {0, "0.00%", "TextSecondary"},
                          {std::numeric_limits<double>::quiet_NaN(), "", "TextSecondary"}};
    for (const Case& c : cases) {
        const TickerTickDto tick(btc.ExchangeName, btc.Symbol, btc.MarketType, 64250.5, c.Move, 10, MarketTime());
        // A move that JSON cannot carry reaches the window as the stream hands it on.
        if (std::isfinite(c.Move)) {
            SharedDevServer().TickerHub().PushTicker(tick);
        } else {
            Window().Live().OnTickerTick(tick);
        }
        ASSERT_TRUE(PumpUntil([&] {
            return change(btc.TickerId)->text() == c.Text && price(btc.TickerId) != "\u2014";
        })) << c.Text
            << " got " << change(btc.TickerId)->text().toStdString();
        EXPECT_EQ(change(btc.TickerId)->ForegroundRef().Resolve(), ThemeManager::GetColor(c.Colour)) << c.Text;
    }
    // A rebuild shows the last tick at once, in its new row.
    WatchOnly({eth.TickerId, btc.TickerId});
    EXPECT_NE(price(btc.TickerId), QStringLiteral("\u2014"));
    // A tick of a coin without a row, and ticks while the hub is down: the rows keep their prices.
    Window().Live().OnTickerTick(TickerTickDto("kraken", "NOPEUSD", "spot", 1, 0.1, 1, MarketTime()));
    SharedDevServer().TickerHub().DropConnections();
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_NE(price(btc.TickerId), QStringLiteral("\u2014"));
}

TEST_F(WatchlistWindowTest, DeletingTheChartsCoinMovesTheChartToTheNextWatchedCoinAndTheLastOneLeavesIt) {
    WatchOnly({btc.TickerId, eth.TickerId, btcFutures.TickerId});
    chart.Chart().SelectTicker(eth);
    chart.Reload();
    Watch().OnToggleWatchEdit();
    EXPECT_TRUE(Watch().WatchEditMode());
    EXPECT_EQ(Window().WatchEditBtn->StrokeKey(), "Brand");
    Border* trash = RowOf(btc.TickerId)->findChild<Border*>("TrashIcon");
    ASSERT_TRUE(trash->isVisibleTo(&Window()));

    // Another coin: the chart stays; the press never reaches the row.
    QTest::mouseClick(trash, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "ETHUSD,BTCUSD+FUT"; })) << Rows();
    EXPECT_EQ(chart.Chart().ChartTickerId(), eth.TickerId);

    // The chart's coin: the chart moves to the first remaining watched coin and loads it.
    QTest::mouseClick(RowOf(eth.TickerId)->findChild<Border*>("TrashIcon"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil(
        [&] { return chart.Chart().LoadedChartKey() == std::optional<std::string>("Kraken|BTCUSD|1d|Futures"); }));
    EXPECT_EQ(chart.Chart().ChartTickerId(), btcFutures.TickerId);

    // The last one: the chart stays as it is.
    QTest::mouseClick(RowOf(btcFutures.TickerId)->findChild<Border*>("TrashIcon"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return Rows() == "empty"; })) << Rows();
    EXPECT_EQ(chart.Chart().ChartTickerId(), btcFutures.TickerId);

    // Leaving edit mode greys the icon and hides the delete buttons.
    WatchOnly({btc.TickerId});
    Watch().OnToggleWatchEdit();
    EXPECT_EQ(Window().WatchEditBtn->StrokeKey(), "TextSecondary");
    EXPECT_TRUE(RowOf(btc.TickerId)->findChild<Border*>("TrashIcon")->isHidden());
}

TEST_F(WatchlistWindowTest, TheSortMenuMarksItsChoiceAndReordersTheRows) {
    WatchOnly({eth.TickerId, btcFutures.TickerId, btc.TickerId});
    Watch().OnWatchSort();
    Flyout* menu = nullptr;
    for (Flyout* flyout : Window().WatchSortBtn->findChildren<Flyout*>("GroupedMenu")) {
        if (flyout->isVisible()) menu = flyout;
    }
    ASSERT_NE(menu, nullptr);
    std::vector<QString> labels;
    for (TextBlock* block : menu->findChildren<TextBlock*>()) labels.push_back(block->text());
    const std::vector<QString> expected = {"Added", "Name (A\u2013Z)", "% Move (High\u2192Low)",
                                           "% Move (Low\u2192High)"};
    for (const QString& label : expected) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label.toStdString();
    }
    menu->hide();
    Watch().SetWatchSort(1);
    EXPECT_EQ(Rows(), "BTCUSD+FUT,BTCUSD,ETHUSD");
    // Without ticks, both move sorts keep the watchlist's order.
    Watch().SetWatchSort(2);
    EXPECT_EQ(Rows(), "ETHUSD,BTCUSD+FUT,BTCUSD");
    Watch().SetWatchSort(3);
    EXPECT_EQ(Rows(), "ETHUSD,BTCUSD+FUT,BTCUSD");
}

TEST_F(WatchlistWindowTest, ARebuildMovesTheRowsOfUnchangedCoinsAndReplacesTheRowsItLetGo) {
    WatchOnly({eth.TickerId, btc.TickerId});
    const QPointer<Border> btcRow = RowOf(btc.TickerId);
    const QPointer<Border> ethRow = RowOf(eth.TickerId);
    ASSERT_TRUE(btcRow && ethRow);

    Watch().SetWatchSort(1);
    EXPECT_EQ(Rows(), "BTCUSD,ETHUSD");
    EXPECT_EQ(RowOf(btc.TickerId), btcRow.data());
    // A kept row follows edit mode like a new one.
    Watch().SetWatchEditMode(true);
    ASSERT_EQ(RowOf(btc.TickerId), btcRow.data());
    EXPECT_TRUE(btcRow->findChild<Border*>("TrashIcon")->isVisibleTo(btcRow));
    Watch().SetWatchEditMode(false);
    EXPECT_FALSE(btcRow->findChild<Border*>("TrashIcon")->isVisibleTo(btcRow));

    // Filtered out, the row goes; filtered back in, the coin gets a new row that still opens its chart.
    Window().WatchFilter->setText(QStringLiteral("eth"));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(btcRow.isNull());
    EXPECT_EQ(RowOf(eth.TickerId), ethRow.data());
    Window().WatchFilter->setText(QString());
    QApplication::processEvents();
    EXPECT_EQ(Rows(), "BTCUSD,ETHUSD");
    QTest::mouseClick(RowOf(btc.TickerId), Qt::LeftButton);
    EXPECT_EQ(chart.Chart().ChartTickerId(), btc.TickerId);

    // Emptied, every row goes.
    WatchOnly({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ethRow.isNull());
    EXPECT_EQ(Rows(), "empty");
}

TEST_F(WatchlistWindowTest, ARowPressOpensItsChartAndAWindowClosedMeanwhileIsNotResumedInto) {
    WatchOnly({btc.TickerId, eth.TickerId});
    Window().SetDrawerState(LayoutPersistence::PortfolioTools);
    QTest::mouseClick(RowOf(eth.TickerId), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil(
        [&] { return chart.Chart().LoadedChartKey() == std::optional<std::string>("Kraken|ETHUSD|1d|Spot"); }));
    EXPECT_EQ(chart.Chart().ChartTickerId(), eth.TickerId);
    EXPECT_EQ(Window().TickerLabel->text(), "ETHUSD");
    // The portfolio drawer closes with the press.
    EXPECT_EQ(Window().CurrentDrawer(), LayoutPersistence::NoDrawer);
    EXPECT_EQ(RowOf(eth.TickerId)->BackgroundRef().Resolve(), ThemeManager::GetColor("SelectedPill"));
}

TEST(WatchlistWindowClosingTest, AWindowClosedWhileARowPressWaitsForItsCandlesIsNotResumedInto) {
    InMemoryLocalStorage store;
    auto window = OwnedWindow(store);
    auto& list = *window->Services().Get<IWatchlistService>();
    const TickerDto& sol = Listed("kraken", "SOLUSD", "spot");
    list.Add(sol.TickerId);
    QApplication::processEvents();
    window->Watch().BuildWatchlist();
    // Slow rather than hung: the answer comes after the window went, and the load it ends leaves nothing behind.
    BreakCandleRoute([] {
        ScriptedResponse slow;
        slow.Delay = std::chrono::milliseconds(400);
        return slow;
    }());
    Border* row = nullptr;
    for (const auto& [r, id] : window->Watch().WatchRows()) {
        if (id == sol.TickerId) row = r;
    }
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    PumpFor(std::chrono::milliseconds(100));
    window.reset();
    PumpFor(std::chrono::milliseconds(800));
    MendCandleRoute();
}

}  // namespace
}  // namespace tavlin::testing
