// The library shell around the lists: a collapsing section closes its filter and leaves its edit mode,
// its header buttons fade out in place, the lists' scroll bars show only under the pointer, the drawer
// column keeps a dragged width, and the rail lights the icon under the pointer and of what is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSplitter>
#include <QTest>

#include "client_core/account/IWatchlistService.h"
#include "desktop/Views/MainWindow/features/shell/LibraryShell.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

// The chart member is built before the constructor body runs, so Window() is usable there. The
// styles are installed before the window is first shown, and the events are processed so that the
// layout has settled when a test reads sizes or visibility.
class LibraryShellTest : public ::testing::Test {
protected:
    LibraryShellTest() {
        ApplicationStyles::Install(*qApp);
        Window().resize(1200, 760);
        Window().show();
        QApplication::processEvents();
    }
    MainWindow& Window() { return chart.Window(); }
    ChartWindow chart;
};

TEST_F(LibraryShellTest, CollapsingASectionClosesItsFilterLeavesEditModeAndFadesItsHeaderButtons) {
    auto& watchlist = *chart.Services().Services().Get<IWatchlistService>();
    // Gives the watchlist at least one row, which the delete button check at the end of this test
    // needs.
    watchlist.Add(chart.Chart().ChartTickerId());
    QApplication::processEvents();
    Watchlist& lists = Window().Watch();
    // Pointers to members let the same steps run on three sections. Section is the index that
    // SectionCollapsed and HeaderIcons take, so it must match the section that Toggle collapses.
    struct Case {
        const char* Name;
        int Section;
        void (LibraryShell::*Toggle)();
        TextBox* MainWindow::*Filter;
        Path* MainWindow::*Search;
        Path* MainWindow::*Edit;
        bool (Watchlist::*EditMode)() const;
        void (Watchlist::*ToggleEdit)();
    };
    const Case cases[] = {
        {"watchlist", 0, &LibraryShell::OnToggleWatchSection, &MainWindow::WatchFilter, &MainWindow::WatchSearchBtn,
         &MainWindow::WatchEditBtn, &Watchlist::WatchEditMode, &Watchlist::OnToggleWatchEdit},
        {"strategies", 1, &LibraryShell::OnToggleStrategySection, &MainWindow::StrategyFilter,
         &MainWindow::StrategySearchBtn, &MainWindow::StrategyEditBtn, &Watchlist::StrategyEditMode,
         &Watchlist::OnToggleStrategyEdit},
        {"portfolios", 2, &LibraryShell::OnTogglePortfolioSection, &MainWindow::PortfolioFilter,
         &MainWindow::PortfolioSearchBtn, &MainWindow::PortfolioEditBtn, &Watchlist::PortfolioEditMode,
         &Watchlist::OnTogglePortfolioEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MainWindow& w = Window();
        // An open filter and edit mode.
        UiKit::ToggleSearchBox(w.*c.Filter, w.*c.Search);
        (w.*c.Filter)->setText("b");
        (lists.*c.ToggleEdit)();
        // Without this check, edit mode being off after the collapse would prove nothing, since it
        // might never have been on.
        ASSERT_TRUE((lists.*c.EditMode)());
        EXPECT_EQ((w.*c.Edit)->StrokeKey(), "Brand");

        (w.Library().*c.Toggle)();
        EXPECT_TRUE(w.SectionCollapsed(c.Section));
        EXPECT_TRUE((w.*c.Filter)->isHidden());
        // Hiding the box isn't enough: the "b" typed above must be cleared as well.
        EXPECT_TRUE((w.*c.Filter)->text().isEmpty());
        EXPECT_EQ((w.*c.Search)->StrokeKey(), "TextSecondary");
        EXPECT_FALSE((lists.*c.EditMode)());
        EXPECT_EQ((w.*c.Edit)->StrokeKey(), "TextSecondary");
        // Every header icon faded out in its place; its button takes no presses.
        for (Path* icon : w.Library().HeaderIcons(c.Section)) {
            EXPECT_FALSE(icon->isVisible());
            // With this size policy a hidden icon keeps its space in the layout, so the rest of
            // the header doesn't shift.
            EXPECT_TRUE(icon->sizePolicy().retainSizeWhenHidden());
            // The attribute is checked on the icon's parent, the widget that serves as the button.
            // Qt then passes mouse events by that widget and its children.
            EXPECT_TRUE(icon->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        (w.Library().*c.Toggle)();
        // The second toggle expands the section again, which must undo both the hiding and the
        // mouse block.
        for (Path* icon : w.Library().HeaderIcons(c.Section)) {
            EXPECT_TRUE(icon->isVisible());
            EXPECT_FALSE(icon->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }
    // The watchlist's delete buttons went with its edit mode (on the rows now shown; rows of an earlier
    // build wait hidden for their deletion).
    ASSERT_FALSE(lists.WatchRows().empty());
    for (const auto& [row, id] : lists.WatchRows()) {
        ASSERT_TRUE(row);
        // isHidden is true for a widget that is itself hidden, whereas isVisible would also be
        // false when just an ancestor was hidden.
        for (Border* trash : row->findChildren<Border*>("TrashIcon")) {
            EXPECT_TRUE(trash->isHidden()) << id;
        }
    }
}

TEST_F(LibraryShellTest, TheListsScrollBarsShowOnlyUnderThePointerButDiscoverysStays) {
    MainWindow& w = Window();
    // The policy is read before any pointer event and compared afterwards, so the test holds
    // whatever policy the discovery list starts with.
    const Qt::ScrollBarPolicy discovery = w.DiscoveryScroll->verticalScrollBarPolicy();
    for (ScrollViewer* scroll : {w.WatchScroll, w.StrategyScroll, w.PortfolioScroll}) {
        EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // sendEvent delivers the event before it returns, so the policy can be checked on the next
        // line without running the event loop.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(scroll, &enter);
        EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(scroll, &leave);
        EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.DiscoveryScroll, &enter);
    EXPECT_EQ(w.DiscoveryScroll->verticalScrollBarPolicy(), discovery);
}

TEST_F(LibraryShellTest, TheDrawerColumnRemembersAWidthAbove240Only) {
    MainWindow& w = Window();
    // Opens the drawer, sets its column to the given width and closes it again; the width to
    // remember is judged after the close. A failed ASSERT leaves just this lambda, and the test
    // goes on with the next line.
    const auto closeAt = [&](int width) {
        w.SetDrawerState(MainWindow::BacktestDrawer);
        QApplication::processEvents();
        // The drawer sits in a cell and the cell sits in the splitter, hence two parents up. The
        // cast gives null if that nesting changes.
        auto* region = qobject_cast<QSplitter*>(w.BtDrawer->parentWidget()->parentWidget());
        ASSERT_NE(region, nullptr);
        QList<int> sizes = region->sizes();
        const int index = region->indexOf(w.BtDrawer->parentWidget());
        // The left neighbour takes up the difference so that the total stays the same, since
        // QSplitter would otherwise redistribute the sizes. Narrowing a 330 wide drawer to 300
        // gives the neighbour 30 more.
        sizes[index - 1] += sizes[index] - width;
        sizes[index] = width;
        region->setSizes(sizes);
        QApplication::processEvents();
        // Confirms that the splitter accepted the width; a minimum size could have forced another
        // one, and the checks after the close would then test the wrong value.
        ASSERT_EQ(region->sizes()[index], width);
        w.SetDrawerState(MainWindow::NoDrawer);
        QApplication::processEvents();
        EXPECT_TRUE(w.DrawerSplitter->isHidden());
    };
    closeAt(300);
    EXPECT_EQ(w.RememberedDrawerWidth(), 300);
    closeAt(240);
    // 240 itself is not remembered, so the 300 from the earlier close stays.
    EXPECT_EQ(w.RememberedDrawerWidth(), 300);
    // Opening again gives the remembered width, with the splitter.
    w.SetDrawerState(MainWindow::History);
    QApplication::processEvents();
    // The history drawer opens at the width set on the backtest drawer, so the width belongs to
    // the column and not to a single drawer.
    EXPECT_EQ(w.HistoryDrawer->parentWidget()->width(), 300);
    EXPECT_FALSE(w.DrawerSplitter->isHidden());
}

TEST_F(LibraryShellTest, EachRailIconLightsUnderThePointerAndWhileItsRegionIsOpen) {
    MainWindow& w = Window();
    struct Case {
        const char* Name;
        QWidget* Host;
        Path* Icon;
    };
    const Case cases[] = {
        {"library", w.LibraryRailHost, w.LibraryRailBtn},
        {"backtest", w.BtRailHost, w.BtRailBtn},
        {"research", w.ResearchRailHost, w.ResearchRailBtn},
        {"portfolio", w.PortRailHost, w.PortRailBtn},
        {"discovery", w.DiscoveryRailHost, w.DiscoveryRailBtn},
        {"history", w.HistoryRailHost, w.HistoryRailBtn},
        {"settings", w.SettingsBtn, w.SettingsRailIcon},
        {"notifications", w.NotificationsRailHost, w.NotificationsRailIcon},
    };
    for (const Case& c : cases) {
        // The resting key is read from each icon instead of being assumed, because an icon whose
        // region is open may already rest lit.
        const std::string resting = c.Icon->StrokeKey();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c.Host, &enter);
        EXPECT_EQ(c.Icon->StrokeKey(), "Brand") << c.Name;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.Host, &leave);
        EXPECT_EQ(c.Icon->StrokeKey(), resting) << c.Name;
    }
    // The history drawer open keeps its icon lit after the pointer left; closed, it goes back.
    w.SetDrawerState(MainWindow::History);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.HistoryRailHost, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.HistoryRailHost, &leave);
    // The leave event alone would put the icon back to its resting key; the open drawer has to win
    // over it.
    EXPECT_EQ(w.HistoryRailBtn->StrokeKey(), "Brand");
    w.SetDrawerState(MainWindow::NoDrawer);
    // No pointer event is sent between the close and this check, so closing the drawer must itself
    // recolour the icon.
    EXPECT_EQ(w.HistoryRailBtn->StrokeKey(), "TextPrimary");
    // The notifications flyout open lights the bell.
    w.Library().SetNotificationsOpen(true);
    // The pointer never touches the bell here, so SetNotificationsOpen must set the stroke by
    // itself, both on opening and on closing.
    EXPECT_EQ(w.NotificationsRailIcon->StrokeKey(), "Brand");
    w.Library().SetNotificationsOpen(false);
    EXPECT_EQ(w.NotificationsRailIcon->StrokeKey(), "TextPrimary");
}

}  // namespace
}  // namespace tavlin::testing
