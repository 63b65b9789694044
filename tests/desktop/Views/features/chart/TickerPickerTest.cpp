// The ticker picker over the development server's market (over 120 tickers): what a search lists, a row
// switching the chart's market with its timeframe kept, and the star changing the watchlist with the
// picker left open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "client_core/account/IWatchlistService.h"
#include "desktop/Views/MainWindow/features/chart/TickerPicker.h"
#include "desktop/elements/Flyout.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

std::vector<Border*> Rows(TickerPicker& picker) {
    std::vector<Border*> rows;
    QBoxLayout* layout = picker.List()->Layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* item = layout->itemAt(i)->widget();
        // A row sits in its margin item.
        Border* row = item == nullptr ? nullptr
                      : item->objectName() == "TickerRow"
                          ? qobject_cast<Border*>(item)
                          : item->findChild<Border*>(QStringLiteral("TickerRow"), Qt::FindDirectChildrenOnly);
        if (row != nullptr) rows.push_back(row);
    }
    return rows;
}

std::vector<int> RowIds(TickerPicker& picker) {
    std::vector<int> ids;
    for (Border* row : Rows(picker)) ids.push_back(row->property("tickerId").toInt());
    return ids;
}

QStringList TextsOf(QWidget* row) {
    QStringList texts;
    for (TextBlock* text : row->findChildren<TextBlock*>()) texts << text->text();
    return texts;
}

Border* StarOf(Border* row) {
    for (Border* box : row->findChildren<Border*>()) {
        if (box->objectName().startsWith(QStringLiteral("Star"))) return box;
    }
    return nullptr;
}

bool ShowsNoMatches(TickerPicker& picker) {
    TextBlock* none = picker.List()->findChild<TextBlock*>(QStringLiteral("TickerNoMatches"));
    return none != nullptr && none->text() == "No matches." && Rows(picker).empty();
}

class TickerPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart_ = std::make_unique<ChartWindow>();
        Window().resize(1200, 760);
        Window().show();
        QApplication::processEvents();
        // The account's first reload has shown its data and its chart.
        ASSERT_TRUE(PumpUntil([&] {
            const ChartLoading& loading = Window().ChartLoad();
            return Window().AccountData().ShownAccountId().has_value() &&
                   loading.SettledGeneration() == loading.LoadGeneration();
        }));
    }
    MainWindow& Window() { return chart_->Window(); }
    TickerPicker& Picker() { return Window().Picker(); }
    IWatchlistService& Watchlist() { return *chart_->Services().Services().Get<IWatchlistService>(); }

    void Open() {
        QTest::mouseClick(Window().TickerPickerPill, Qt::LeftButton);
        ASSERT_NE(Picker().PickerFlyout(), nullptr);
        ASSERT_TRUE(Picker().PickerFlyout()->isVisible());
    }
    void Search(const QString& text) {
        Picker().SearchBox()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(Picker().SearchBox(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(Picker().SearchBox(), text);
        }
        // The new rows show.
        QApplication::processEvents();
    }
    Border* RowOf(int tickerId) {
        for (Border* row : Rows(Picker())) {
            if (row->property("tickerId").toInt() == tickerId) return row;
        }
        return nullptr;
    }
    const TickerDto& TickerNamed(const std::string& symbol, const std::string& exchange, const std::string& market) {
        for (const TickerDto& ticker : Window().Live().Tickers()) {
            if (ticker.Symbol == symbol && ticker.ExchangeName == exchange && ticker.MarketType == market)
                return ticker;
        }
        throw std::runtime_error("no such ticker: " + symbol);
    }

    std::unique_ptr<ChartWindow> chart_;
};

// A blank or white-space search lists the first 120 tickers that have an inception date, in the order of
// the window's list; a coin without one is never listed. The pill's chevron points up while it is open.
TEST_F(TickerPickerTest, ABlankSearchListsTheFirst120DatedTickers) {
    std::vector<int> dated;
    for (const TickerDto& ticker : Window().Live().Tickers()) {
        if (ticker.InceptionDate && dated.size() < 120) dated.push_back(ticker.TickerId);
    }
    ASSERT_GT(Window().Live().Tickers().size(), 120U);
    Open();
    EXPECT_EQ(Window().TickerArrow->GeometryData().elementAt(0).y, 15);  // "M18 15 …": up
    EXPECT_EQ(Picker().Query(), "");
    EXPECT_EQ(RowIds(Picker()), dated);
    Search(QStringLiteral("   "));
    EXPECT_EQ(RowIds(Picker()), dated);

    Picker().PickerFlyout()->hide();
    EXPECT_EQ(Window().TickerArrow->GeometryData().elementAt(0).y, 9);  // "M6 9 …": down
    // Opened again, the search starts empty.
    Open();
    EXPECT_EQ(Picker().SearchBox()->text(), "");
    EXPECT_EQ(RowIds(Picker()), dated);
}

TEST_F(TickerPickerTest, ASearchListsTheSymbolsThatHoldItWithTheirTags) {
    struct Case {
        const char* Query;
        QStringList Symbols;
        int Futures;   // rows with the FUT tag
        int Delisted;  // rows with the DELISTED tag
    };
    const Case cases[] = {
        // Anywhere in the symbol, any case; the margin market wears FUT too.
        {"btc", {"BTCUSD", "BTCUSD", "BTCUSDT", "BTCUSDT"}, 2, 0},
        {" ethusd ", {"ETHUSD", "ETHUSD", "ETHUSDT", "ETHUSDT"}, 2, 0},
        {"LUNA", {"LUNAUSD"}, 0, 1},
        // FTT has no inception date; BSV is known only by name.
        {"ftt", {}, 0, 0},
        {"bsv", {}, 0, 0},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Query);
        Search(QString::fromUtf8(c.Query));
        QStringList symbols;
        int futures = 0;
        int delisted = 0;
        for (Border* row : Rows(Picker())) {
            const QStringList texts = TextsOf(row);
            symbols << row->findChild<TextBlock*>(QStringLiteral("TickerSymbol"))->text();
            futures += texts.contains("FUT") ? 1 : 0;
            delisted += texts.contains("DELISTED") ? 1 : 0;
        }
        symbols.sort();
        EXPECT_EQ(symbols, c.Symbols);
        EXPECT_EQ(futures, c.Futures);
        EXPECT_EQ(delisted, c.Delisted);
        EXPECT_EQ(ShowsNoMatches(Picker()), c.Symbols.isEmpty());
    }
}

TEST_F(TickerPickerTest, BeforeTheTickersAreKnownThereAreNoMatches) {
    Window().Live().ApplyTickers({});
    Open();
    EXPECT_TRUE(ShowsNoMatches(Picker()));
}

// A row makes its ticker the chart's market and reloads it at the chart's timeframe; a delisted coin can
// be picked as well.
TEST_F(TickerPickerTest, PickingARowSwitchesTheMarketAndKeepsTheTimeframe) {
    Window().ChartLoad().Selection().Timeframe = TavlinTimeframe::Parse("4h");
    Open();
    Search(QStringLiteral("eth"));
    const TickerDto& eth = TickerNamed("ETHUSD", "kraken", "spot");
    Border* row = RowOf(eth.TickerId);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(Picker().PickerFlyout()->isVisible());
    EXPECT_EQ(Window().ChartLoad().ChartTickerId(), eth.TickerId);
    EXPECT_EQ(Window().TickerLabel->text(), "ETHUSD");
    EXPECT_TRUE(PumpUntil(
        [&] { return Window().ChartLoad().LoadedChartKey() == std::optional<std::string>("Kraken|ETHUSD|4h|Spot"); }));

    Open();
    Search(QStringLiteral("luna"));
    const TickerDto& luna = TickerNamed("LUNAUSD", "kraken", "spot");
    QTest::mouseClick(RowOf(luna.TickerId), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Window().ChartLoad().ChartTickerId(), luna.TickerId);
    EXPECT_EQ(Window().TickerLabel->text(), "LUNAUSD");
}

// The star adds the ticker to the watchlist and takes it off again; the picker stays open, with the same
// search, the star redrawn, and the chart as it was.
TEST_F(TickerPickerTest, TheStarChangesTheWatchlistAndKeepsThePickerOpen) {
    Open();
    Search(QStringLiteral("doge"));
    const TickerDto& doge = TickerNamed("DOGEUSD", "kraken", "spot");
    if (Watchlist().Contains(doge.TickerId)) Watchlist().Remove(doge.TickerId);
    Picker().RefreshTickerPickerList();
    QApplication::processEvents();
    const std::uint32_t generation = Window().ChartLoad().LoadGeneration();
    const std::int32_t chartTicker = Window().ChartLoad().ChartTickerId();

    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched);
        Border* star = StarOf(RowOf(doge.TickerId));
        ASSERT_NE(star, nullptr);
        QTest::mouseClick(star, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(Watchlist().Contains(doge.TickerId), watched);
        EXPECT_TRUE(Picker().PickerFlyout()->isVisible());
        EXPECT_EQ(Picker().Query(), "doge");
        EXPECT_EQ(StarOf(RowOf(doge.TickerId))->objectName(), watched ? "StarOn" : "StarOff");
    }
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Window().ChartLoad().LoadGeneration(), generation);
    EXPECT_EQ(Window().ChartLoad().ChartTickerId(), chartTicker);
}

// The list keeps the row of a ticker still listed and unchanged; a star renews only its own row.
TEST_F(TickerPickerTest, ARefillKeepsTheRowsStillListedAndAStarRenewsOnlyItsRow) {
    Open();
    Search(QStringLiteral("usd"));
    const TickerDto& doge = TickerNamed("DOGEUSD", "kraken", "spot");
    const TickerDto& btc = TickerNamed("BTCUSD", "kraken", "spot");
    const QPointer<Border> dogeRow = RowOf(doge.TickerId);
    const QPointer<Border> btcRow = RowOf(btc.TickerId);
    ASSERT_TRUE(dogeRow && btcRow);

    Search(QStringLiteral("btc"));
    EXPECT_EQ(RowOf(btc.TickerId), btcRow.data());
    EXPECT_EQ(RowOf(doge.TickerId), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dogeRow.isNull());

    const std::vector<int> before = RowIds(Picker());
    const QPointer<Border> otherRow = Rows(Picker()).back();
    ASSERT_NE(otherRow.data(), btcRow.data());
    const bool watched = Watchlist().Contains(btc.TickerId);
    QTest::mouseClick(StarOf(btcRow), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(RowIds(Picker()), before);
    EXPECT_NE(RowOf(btc.TickerId), btcRow.data());
    EXPECT_EQ(StarOf(RowOf(btc.TickerId))->objectName(), watched ? "StarOff" : "StarOn");
    EXPECT_EQ(Rows(Picker()).back(), otherRow.data());
    // A kept row still picks its ticker.
    QTest::mouseClick(otherRow, Qt::LeftButton);
    EXPECT_EQ(Window().ChartLoad().ChartTickerId(), before.back());
}

}  // namespace
}  // namespace tavlin::testing
