// The window's remembered layout beyond the library: the open drawer and its width, the bottom tab and
// panel size, the pane heights and each account's last chart. What a window stores, when, and what the
// next window makes of it, bad values ignored one by one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSplitter>
#include <QTest>

#include "client_core/account/IAccountData.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "tests/desktop/Views/features/chart/ChartAccountFixture.h"

namespace tavlin::testing {
namespace {

std::string Key(const char* literal) { return literal + DevServerBase(); }

std::unique_ptr<MainWindow> Shown(ILocalStorageService& store, const std::string& server = {}) {
    auto window = OwnedWindow(store, {server});
    window->resize(1200, 760);
    window->show();
    QApplication::processEvents();
    return window;
}

QWidget* DrawerCell(MainWindow& window) { return window.ResearchDrawer->parentWidget(); }

class LayoutPersistenceTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    InMemoryLocalStorage store;
};

// The stored drawer is reopened by start-up, which writes none meanwhile; from then on every drawer
// change is stored. Another server's drawer, a name in another case and an unknown one open nothing.
TEST_F(LayoutPersistenceTest, TheStoredDrawerReopensAndEveryLaterChangeIsStored) {
    struct Case {
        const char* Stored;
        int Drawer;
    };
    const Case cases[] = {
        {"backtest", MainWindow::BacktestDrawer}, {"portfolio", MainWindow::PortfolioTools},
        {"research", MainWindow::ResearchTools},  {"history", MainWindow::History},
        {"History", MainWindow::NoDrawer},        {"sideways", MainWindow::NoDrawer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        InMemoryLocalStorage fresh;
        fresh.Set(Key("right_drawer::"), c.Stored);
        fresh.Set("right_drawer::" + NobodyListens, "history");
        fresh.ClearWrites();
        auto window = Shown(fresh);
        EXPECT_TRUE(window->Layout().LayoutRestored());
        EXPECT_FALSE(window->Layout().ReopeningDrawer());
        EXPECT_EQ(window->CurrentDrawer(), c.Drawer);
        EXPECT_EQ(DrawerCell(*window)->isVisible(), c.Drawer != MainWindow::NoDrawer);
        for (const std::string& key : fresh.Writes()) EXPECT_FALSE(key.starts_with("right_drawer::")) << key;
        EXPECT_EQ(fresh.Get(Key("right_drawer::"), ""), c.Stored);
    }

    auto window = Shown(store);
    QTest::mouseClick(window->HistoryRailHost, Qt::LeftButton);
    EXPECT_EQ(store.Get(Key("right_drawer::"), "-"), "history");
    QTest::mouseClick(window->BtRailHost, Qt::LeftButton);
    EXPECT_EQ(store.Get(Key("right_drawer::"), "-"), "backtest");
    QTest::mouseClick(window->BtRailHost, Qt::LeftButton);
    EXPECT_EQ(store.Get(Key("right_drawer::"), "-"), "");
}

// A drawer width dragged to is stored once, 600 ms after the drag rests, and the next window opens its
// drawer that wide.
TEST_F(LayoutPersistenceTest, ADraggedDrawerWidthIsStoredOnceTheDragRestsAndComesBack) {
    {
        auto window = Shown(store);
        QTest::mouseClick(window->HistoryRailHost, Qt::LeftButton);
        QApplication::processEvents();
        auto* columns = qobject_cast<QSplitter*>(DrawerCell(*window)->parentWidget());
        ASSERT_NE(columns, nullptr);
        QList<int> sizes = columns->sizes();
        ASSERT_EQ(sizes.size(), 3);
        EXPECT_EQ(sizes[2], 330);
        sizes[1] -= 90;
        sizes[2] += 90;
        columns->setSizes(sizes);
        emit columns->splitterMoved(sizes[0] + sizes[1], 2);
        EXPECT_EQ(window->RememberedDrawerWidth(), 420);
        EXPECT_FALSE(store.Has(Key("right_drawer_width::")));
        QTest::qWait(300);
        // A second move restarts the wait.
        emit columns->splitterMoved(sizes[0] + sizes[1], 2);
        QTest::qWait(400);
        EXPECT_FALSE(store.Has(Key("right_drawer_width::")));
        QTest::qWait(400);
        EXPECT_EQ(store.Get(Key("right_drawer_width::"), ""), "420");
    }
    auto window = Shown(store);
    EXPECT_EQ(window->CurrentDrawer(), MainWindow::History);
    EXPECT_EQ(window->RememberedDrawerWidth(), 420);
    EXPECT_EQ(DrawerCell(*window)->width(), 420);
}

// Each stored size and state is read on its own: a bad one leaves its default and costs the others
// nothing.
TEST_F(LayoutPersistenceTest, EachBadSizeOrStateIsIgnoredAlone) {
    struct Case {
        const char* Name;
        const char* DrawerWidth;
        const char* PanelState;
        const char* PaneHeights;
        int ExpectedWidth;
        int ExpectedPanel;
        std::optional<double> Rsi;
        std::optional<double> Macd;
    };
    // The panel's size states.
    enum Size { Normal = 0, Minimized = 1, Maximized = 2 };
    const Case cases[] = {
        {"all good", "400", "max", "RSI\t120\nMACD\t90", 400, Size::Maximized, 120, 90},
        {"minimised", "400", "min", "RSI\t120", 400, Size::Minimized, 120, std::nullopt},
        {"a narrow drawer", "100", "max", "RSI\t120", 330, Size::Maximized, 120, std::nullopt},
        {"a garbled drawer", "wide", "min", "MACD\t90", 330, Size::Minimized, std::nullopt, 90},
        {"a state in another case", "400", "MAX", "RSI\t120", 400, Size::Normal, 120, std::nullopt},
        {"bad pane lines", "400", "normal", "\tRSI\t120\nMACD 90\nRSI\t30\nATR\t75\nRSI\t130", 400, Size::Normal, 130,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage fresh;
        fresh.Set(Key("right_drawer_width::"), c.DrawerWidth);
        fresh.Set(Key("bottom_panel_state::"), c.PanelState);
        fresh.Set(Key("pane_heights::"), c.PaneHeights);
        fresh.Set(Key("library_width::"), "300");
        auto window = Shown(fresh);
        EXPECT_EQ(window->RememberedDrawerWidth(), c.ExpectedWidth);
        EXPECT_EQ(window->Workspace().PanelSize, c.ExpectedPanel);
        EXPECT_EQ(window->Layout().PaneHeight("RSI"), c.Rsi);
        EXPECT_EQ(window->Layout().PaneHeight("MACD"), c.Macd);
        EXPECT_EQ(window->LibraryPane->width(), 300);
    }
}

// The panel's size state is stored as it changes, and the result tabs as they are chosen; a stored tab
// comes back only in its own mode (the chart statistics mode keeps "stats").
TEST_F(LayoutPersistenceTest, ThePanelSizeAndTheChosenTabAreStored) {
    {
        auto window = Shown(store);
        QTest::mouseClick(window->MinimizeBtn, Qt::LeftButton);
        EXPECT_EQ(store.Get(Key("bottom_panel_state::"), ""), "min");
        QTest::mouseClick(window->MaximizeBtn, Qt::LeftButton);
        EXPECT_EQ(store.Get(Key("bottom_panel_state::"), ""), "max");
        QTest::mouseClick(window->TradesTab, Qt::LeftButton);
        EXPECT_EQ(store.Get(Key("bottom_tab::"), ""), "trades");
    }
    auto window = Shown(store);
    EXPECT_EQ(window->Workspace().PanelSize, 2);  // maximised
    EXPECT_EQ(window->Results().SelectedTab(), "stats");
}

// Two accounts on one server keep their own last charts; each window opens its account's.
TEST_F(LayoutPersistenceTest, TwoAccountsKeepTheirOwnLastCharts) {
    const Uuid first = *Uuid::TryParse("11111111-1111-1111-1111-111111111111");
    const Uuid second = *Uuid::TryParse("22222222-2222-2222-2222-222222222222");
    const auto open = [&](const Uuid& account, const char* symbol, const char* timeframe) {
        WindowServices services(store);
        auto accounts = std::make_shared<SwitchableAccounts>();
        accounts->Open(account);
        services.Services().Services().RegisterInstance<IAccountData>(accounts);
        auto window = StartedWindow(services);
        const std::optional<std::string> opened = window->ChartLoad().LoadedChartKey();
        if (symbol != nullptr) {
            ChartSelection& selection = window->ChartLoad().Selection();
            selection.Symbol = symbol;
            selection.Timeframe = TavlinTimeframe::Parse(timeframe);
            RunTask(window->ChartLoad().ReloadCandlesAsync());
        }
        return opened;
    };
    EXPECT_EQ(open(first, "ETHUSD", "4h"), std::optional<std::string>("Kraken|BTCUSD|1d|Spot"));
    EXPECT_EQ(open(second, "SOLUSD", "1h"), std::optional<std::string>("Kraken|BTCUSD|1d|Spot"));
    EXPECT_EQ(open(first, nullptr, nullptr), std::optional<std::string>("Kraken|ETHUSD|4h|Spot"));
    EXPECT_EQ(open(second, nullptr, nullptr), std::optional<std::string>("Kraken|SOLUSD|1h|Spot"));
    EXPECT_EQ(store.Get(Key("last_chart::") + "::11111111-1111-1111-1111-111111111111", ""), "Kraken|ETHUSD|Spot|4h");
}

}  // namespace
}  // namespace tavlin::testing
