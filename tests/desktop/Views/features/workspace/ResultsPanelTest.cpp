/*
 * The tests drive a real MainWindow over in-memory settings and read back what the results panel
 * did to the tabs, the rows, the badge, the clipboard and the stored keys. The fixture makes the
 * window on demand, and a test that needs a fresh start drops it first. Most tests walk a table of
 * cases through one window, so a case begins with the mode and size the one before it left. Layout
 * changes settle in the event loop, which is why events are processed before heights are read.
 */
#include "desktop/Views/MainWindow/features/workspace/ResultsPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSplitter>
#include <QTest>
#include <memory>
#include <set>
#include <vector>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// Both keys end in the server base, and the height and the size state are separate entries: a
// minimised panel can be stored beside the pixel height it will return to.
std::string HeightKey() { return "bottom_panel_height::" + DevServerBase(); }
std::string SizeStateKey() { return "bottom_panel_state::" + DevServerBase(); }

// The window works on the fixture's own settings object, so a test can plant a stored value before
// the window is made and read what the window wrote afterwards.
class ResultsPanelTest : public ::testing::Test {
protected:
    // The theme is static state shared by the whole test program, so it is reset on both sides of
    // a test.
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override {
        // The window goes first, so the theme reset does not reach widgets that are about to be
        // destroyed.
        window.reset();
        ThemeManager::ResetToDefaults();
    }

    // A window that already exists is kept, including one a test made itself without showing it.
    // The fixed size makes the heights comparable between tests, and the event pass lets the
    // layout reach it.
    MainWindow& Shown() {
        if (!window) window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    // Needs a window: call Shown() or assign one first, since the pointer is dereferenced
    // unchecked.
    ResultsPanel& Panel() { return window->Results(); }

    // The tab headers shown, by their panel names.
    std::set<std::string> ShownHeaders() const {
        std::set<std::string> shown;
        const std::pair<const char*, QWidget*> headers[] = {
            {"stats", window->StatsTab},        {"results", window->ResultsTab}, {"trades", window->TradesTab},
            {"returns", window->ReturnsTab},    {"tools", window->ToolsTabHost}, {"portfolio", window->PortfolioTab},
            {"discovery", window->DiscoveryTab}};
        for (const auto& [name, header] : headers) {
            // isHidden() looks at the header's own flag, so the answer does not depend on whether
            // its parents are on screen.
            if (!header->isHidden()) shown.insert(name);
        }
        return shown;
    }

    // The full height the chart, the splitter and the panel share. A hidden widget keeps its last
    // height, so take this while the three rows are shown, before a case hides one of them.
    int Centre() const {
        return window->ChartHostPanel->height() + window->BottomSplitter->height() + window->BottomPanel->height();
    }

    // The badge's text blocks (each is its own tooltip), left to right.
    std::vector<TextBlock*> BadgeTexts() const {
        std::vector<TextBlock*> texts;
        for (TextBlock* text : window->BadgeHost->findChildren<TextBlock*>()) {
            if (!text->text().isEmpty() && text->toolTip() == text->text()) texts.push_back(text);
        }
        return texts;
    }
    // The dot is known by its tooltip alone. Null means that the badge has no dot, which the badge
    // test uses as a result.
    Path* BadgeDot() const {
        for (Path* path : window->BadgeHost->findChildren<Path*>()) {
            if (path->toolTip() == "Unsaved changes") return path;
        }
        return nullptr;
    }

    // Declared before the window, so it is destroyed after it and the window never outlives its
    // settings.
    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
};

// Each case enters a mode, picks a panel there and then switches. A panel that belongs to the new
// mode stays, as trades does from mode 1 to mode 1; otherwise the new mode's first panel is taken,
// as returns gives way to stats in mode 0.
TEST_F(ResultsPanelTest, EachModeShowsItsHeadersAndReplacesAPanelOfAnotherMode) {
    struct Case {
        const char* Name;
        int FromMode;
        const char* FromPanel;
        int ToMode;
        const char* Selected;
    };
    const Case cases[] = {
        {"results from the stats", 0, "stats", 1, "results"},
        {"mode 1 keeps trades", 1, "trades", 1, "trades"},
        {"mode 1 keeps a tool tab", 1, "wf", 1, "tools"},
        {"portfolio from mode 1", 1, "trades", 2, "portfolio"},
        {"mode 2 keeps its panel", 2, "portfolio", 2, "portfolio"},
        {"discovery from a tool", 1, "compare", 3, "discovery"},
        {"results from discovery", 3, "discovery", 1, "results"},
        {"stats from the returns", 1, "returns", 0, "stats"},
    };
    // Indexed by the mode number, so the order of the sets must follow modes 0 to 3.
    const std::set<std::string> headers[] = {
        {"stats"}, {"results", "trades", "returns", "tools"}, {"portfolio"}, {"discovery"}};
    Shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Panel().SetPanelMode(c.FromMode);
        // The tools are selected by their own names, such as "wf" or "compare", but SelectedTab()
        // reports them together as "tools".
        Panel().SelectTab(c.FromPanel, false);
        Panel().SetPanelMode(c.ToMode);
        QApplication::processEvents();
        EXPECT_EQ(Panel().Mode(), c.ToMode);
        EXPECT_EQ(Panel().SelectedTab(), c.Selected);
        EXPECT_EQ(ShownHeaders(), headers[c.ToMode]);
        // Modes 2 and 3 fill the centre, so there is no size to choose and both size buttons go.
        const bool fills = c.ToMode >= 2;
        EXPECT_EQ(window->MinimizeBtn->isHidden(), fills);
        EXPECT_EQ(window->MaximizeBtn->isHidden(), fills);
        // The selected panel's header wears the active look.
        const std::string selected = c.Selected;
        // The tools header is a host with the text block inside it, so its text is named here; the
        // others are found by object name, which in lower case must begin with the panel name.
        TextBlock* active = selected == "tools" ? window->ToolsTab : nullptr;
        for (TextBlock* tab : {window->StatsTab, window->ResultsTab, window->TradesTab, window->ReturnsTab,
                               window->PortfolioTab, window->DiscoveryTab}) {
            if (tab->objectName().toLower().startsWith(QString::fromStdString(selected))) active = tab;
        }
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->ForegroundRef().Key(), "TextPrimary");
        EXPECT_EQ(active->font().weight(), QFont::DemiBold);
    }
}

// The size state and the mode decide the two rows, the content and the splitter; the portfolio and
// discovery modes fill the chart area without touching the size the user chose.
TEST_F(ResultsPanelTest, SizeAndModeDecideTheRows) {
    // Header is checked as less than 60 pixels, Normal as exactly 230 and Fills as the whole
    // centre measured at the start.
    enum class Height { Header, Normal, Fills };
    struct Case {
        const char* Name;
        int Mode;
        const char* Size;
        bool ChartShown;
        Height Panel;
        bool ContentShown;
        bool SplitterShown;
    };
    // The order matters, as one window goes through the rows. The seventh row, for example, starts
    // in mode 3 with the size "normal" left by the sixth, and must come out minimised.
    const Case cases[] = {
        {"normal", 1, "normal", true, Height::Normal, true, true},
        {"minimised", 1, "min", true, Height::Header, false, false},
        {"maximised", 1, "max", false, Height::Fills, true, false},
        {"stats minimised", 0, "min", true, Height::Header, false, false},
        {"portfolio over a minimised panel", 2, "min", false, Height::Fills, true, false},
        {"discovery over a normal panel", 3, "normal", false, Height::Fills, true, false},
        {"back from the portfolio, minimised", 1, "min", true, Height::Header, false, false},
        {"back from discovery, normal", 0, "normal", true, Height::Normal, true, true},
    };
    MainWindow& w = Shown();
    // Measured once, while the three rows are still shown; later cases hide the chart or the
    // splitter and the sum would no longer be the centre.
    const int centre = Centre();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The size is set while the previous case's mode is still on, so it must be stored even
        // when that mode fills the centre and shows nothing of it.
        Panel().SetPanelSize(c.Size);
        Panel().SetPanelMode(c.Mode);
        QApplication::processEvents();
        // The user's size is kept whatever the mode shows.
        EXPECT_EQ(settings.Get(SizeStateKey(), ""), c.Size);
        EXPECT_EQ(w.Workspace().PanelSize, WorkspaceState::ParseDrawerSize(std::string(c.Size)));
        EXPECT_EQ(w.ChartHostPanel->isVisible(), c.ChartShown);
        EXPECT_EQ(w.BottomContentHost->isVisible(), c.ContentShown);
        EXPECT_EQ(w.BottomSplitter->isVisible(), c.SplitterShown);
        switch (c.Panel) {
            case Height::Header: EXPECT_LT(w.BottomPanel->height(), 60); break;
            case Height::Normal: EXPECT_EQ(w.BottomPanel->height(), 230); break;
            case Height::Fills: EXPECT_EQ(w.BottomPanel->height(), centre); break;
        }
        // The applied size and the stored one part in the filling modes: the portfolio over a
        // minimised panel applies "max" while the settings still say "min".
        EXPECT_EQ(Panel().AppliedPanelSize(), c.Mode >= 2 ? QString("max") : QString(c.Size));
    }
}

TEST_F(ResultsPanelTest, MaximisedAndRestoredThePanelReturnsToItsPixelHeight) {
    // A height the user dragged to comes back.
    MainWindow& w = Shown();
    // The panel's parent is the splitter itself, so setting its sizes stands in for a drag.
    auto* rows = qobject_cast<QSplitter*>(w.BottomPanel->parentWidget());
    // The two sizes must add up to the room the splitter has to give, here the centre less 5;
    // otherwise QSplitter would scale them and the panel would not be exactly 340 high.
    rows->setSizes({Centre() - 5 - 340, 340});
    QApplication::processEvents();
    // The first click leaves the normal size, which is when 340 has to be remembered; the second
    // comes back to it.
    QTest::mouseClick(w.MaximizeBtn, Qt::LeftButton);
    QTest::mouseClick(w.MaximizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.BottomPanel->height(), 340);
    EXPECT_EQ(Panel().NormalPanelHeight(), 340);
}

TEST_F(ResultsPanelTest, MaximisedBeforeTheWindowShowedThePanelRestoresTo230) {
    // A stored "max" restored at start-up leaves the normal size before the panel had a height of its own.
    window = OwnedWindow(settings);
    ASSERT_FALSE(window->BottomPanel->isVisible());
    Panel().SetPanelSize("max");
    // Zero means that no normal height has been taken yet. Going back to "normal" must then fall
    // back to 230 and not give a panel without height.
    EXPECT_EQ(Panel().NormalPanelHeight(), 0);
    Shown();
    Panel().SetPanelSize("normal");
    QApplication::processEvents();
    EXPECT_EQ(window->BottomPanel->height(), 230);
}

// Opening takes both a reveal and no drawer restore in progress. The third case has the reveal but
// also the restore flag, so the panel stays minimised and the stored state stays "min".
TEST_F(ResultsPanelTest, AMinimisedPanelOpensForATabOnlyWhenItIsRevealed) {
    struct Case {
        const char* Name;
        int Mode;
        bool Reveal;
        bool RestoringDrawer;
        const char* Applied;
        const char* Stored;
    };
    const Case cases[] = {
        {"revealed", 1, true, false, "normal", "normal"},
        {"not revealed", 1, false, false, "min", "min"},
        {"revealed while the drawer is restored", 1, true, true, "min", "min"},
        {"revealed in the stats mode", 0, true, false, "normal", "normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MainWindow& w = Shown();
        Panel().SetPanelMode(c.Mode);
        // Relies on the panel having the normal size, which the end of the previous case restored;
        // the assertion after it stops the test if the click did not minimise.
        QTest::mouseClick(w.MinimizeBtn, Qt::LeftButton);
        ASSERT_EQ(settings.Get(SizeStateKey(), ""), "min");
        // The flag is on only around the selection. Left set, it would keep the panel closed in
        // the next case too.
        Panel().SetRestoringOpenDrawer(c.RestoringDrawer);
        Panel().SelectTab(c.Mode == 0 ? "stats" : "trades", c.Reveal);
        Panel().SetRestoringOpenDrawer(false);
        QApplication::processEvents();
        EXPECT_EQ(Panel().AppliedPanelSize(), c.Applied);
        EXPECT_EQ(settings.Get(SizeStateKey(), ""), c.Stored);
        EXPECT_EQ(w.BottomContentHost->isVisible(), QString(c.Applied) == "normal");
        if (QString(c.Applied) == "normal") {
            // Opening means the normal height, not just any visible content.
            EXPECT_EQ(w.BottomPanel->height(), 230);
        }
        Panel().SetPanelSize("normal");
    }
    // In the portfolio mode the panel fills the area anyway: the stored minimised size stays.
    Panel().SetPanelSize("min");
    Panel().SetPanelMode(2);
    Panel().SelectTab("portfolio", true);
    EXPECT_EQ(settings.Get(SizeStateKey(), ""), "min");
    // 1 is the number the workspace holds for "min", the size set just before the mode changed.
    EXPECT_EQ(window->Workspace().PanelSize, 1);
}

// Both limits are included: 120 is taken and 119 is not, 1200 is taken and 1201 is not. A value
// outside them, a word or an empty text gives 230, without being clamped to the nearer limit.
TEST_F(ResultsPanelTest, AStoredHeightFrom120To1200IsTheStartingHeight) {
    struct Case {
        const char* Stored;
        int Height;
    };
    const Case cases[] = {{"119", 230}, {"120", 120}, {"312", 312}, {"1201", 230}, {"tall", 230}, {"", 230}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        // Written while the last case's window still exists, so the test also relies on a window
        // that is destroyed without being closed not writing its own height over the value.
        settings.Set(HeightKey(), std::string(c.Stored));
        window.reset();
        Shown();
        EXPECT_EQ(window->BottomPanel->height(), c.Height);
    }
    // 1200 is taken, though the window can only give the panel what the chart's minimum leaves.
    settings.Set(HeightKey(), std::string("1200"));
    window.reset();
    Shown();
    // The wish and the result differ: 1200 is kept as the normal height although the window is
    // only 760 high, and the chart is squeezed to 160.
    EXPECT_EQ(Panel().NormalPanelHeight(), 1200);
    EXPECT_EQ(window->ChartHostPanel->height(), 160);
}

// The height is written on closing and is the last normal one, not the one on screen: dragged to
// 280 and then minimised, the panel is a mere header when the window closes, yet "280" is stored.
TEST_F(ResultsPanelTest, ClosingStoresTheNormalHeightAndNeverATinyOne) {
    struct Case {
        const char* Name;
        int Height;        // dragged to before
        const char* Size;  // then the size state
        std::optional<std::string> Stored;
    };
    const Case cases[] = {
        {"normal", 310, "normal", "310"},
        {"minimised", 280, "min", "280"},
        {"maximised", 250, "max", "250"},
        {"smallest", 120, "normal", "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The old window must go before the settings it works on are replaced. Empty settings then
        // keep the height stored by one case from becoming the starting height of the next.
        window.reset();
        settings = InMemoryLocalStorage();
        MainWindow& w = Shown();
        auto* rows = qobject_cast<QSplitter*>(w.BottomPanel->parentWidget());
        rows->setSizes({Centre() - 5 - c.Height, c.Height});
        QApplication::processEvents();
        // Makes sure the drag gave exactly the wanted height; if the layout had adjusted it, the
        // stored value would be compared with the wrong number.
        ASSERT_EQ(w.BottomPanel->height(), c.Height);
        Panel().SetPanelSize(c.Size);
        QApplication::processEvents();
        w.close();
        EXPECT_EQ(settings.Has(HeightKey()), c.Stored.has_value());
        if (c.Stored) {
            EXPECT_EQ(settings.Get(HeightKey(), ""), *c.Stored);
        }
    }
    // Minimised from the start, no normal height was ever taken: nothing is stored.
    window.reset();
    settings = InMemoryLocalStorage();
    // Never shown, so minimising finds no laid-out height to remember and closing has nothing to
    // write.
    window = OwnedWindow(settings);
    Panel().SetPanelSize("min");
    window->close();
    EXPECT_FALSE(settings.Has(HeightKey()));
}

// A saved name is shown as it is, while an auto-named strategy is shown as "#" and the tail of its
// id: "5d1c0e2a-77b0" gives "#77b0", and the short id "ab" is used whole.
TEST_F(ResultsPanelTest, TheBadgeNamesTheMarketTheStrategyAndThePortfolio) {
    using Strategy = std::optional<ResultsPanel::LoadedStrategyBadge>;
    struct Case {
        const char* Name;
        int Mode;
        Strategy Loaded;
        ResultsPanel::PortfolioBadge Portfolio;
        QString Middle;  // between the symbol and the timeframe; for the portfolio mode the whole text
        const char* Foreground;
        bool Dot;
        // Distinct coins: BTC, ETH, BTC, SOL count as 3. Outside the portfolio mode it is the
        // chart's one coin, and a new portfolio has 0 and so no icon.
        int Coins;
    };
    const Case cases[] = {
        {"no strategy", 0, std::nullopt, {}, "", "TextPrimary", false, 1},
        {"a named strategy",
         1,
         Strategy({"Momentum", "5d1c0e2a", false, false}),
         {},
         "Momentum",
         "TextPrimary",
         false,
         1},
        {"auto-named", 1, Strategy({"Strategy 3", "5d1c0e2a-77b0", true, false}), {}, "#77b0", "TextPrimary", false, 1},
        {"auto-named, short id", 1, Strategy({"Strategy 4", "ab", true, false}), {}, "#ab", "TextPrimary", false, 1},
        {"unsaved", 1, Strategy({"Momentum", "5d1c0e2a", false, true}), {}, "Momentum", "TextPrimary", true, 1},
        {"new portfolio", 2, std::nullopt, {}, "New Portfolio", "TextSecondary", false, 0},
        {"a portfolio",
         2,
         std::nullopt,
         {QString("Core"), {"BTC", "ETH", "BTC", "SOL"}, false},
         "Core",
         "TextPrimary",
         false,
         3},
        {"an unsaved portfolio", 2, std::nullopt, {QString("Core"), {"BTC"}, true}, "Core", "TextPrimary", true, 1},
    };
    Shown();
    // Read from the chart, so the expected text does not depend on which symbol and timeframe a
    // new window starts with.
    const ChartSelection& chart = window->ChartLoad().Selection();
    const QString symbol = QString::fromStdString(chart.Symbol);
    const QString timeframe = QString::fromStdString(chart.Timeframe.Value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The sources refer to the table row itself, which lives until the test body ends, so the
        // badge may ask them again at any later render within it.
        Panel().UseStrategyBadgeSource([&c] { return c.Loaded; });
        Panel().UsePortfolioBadgeSource([&c] { return c.Portfolio; });
        Panel().SetPanelMode(c.Mode);
        // Neighbouring cases often share a mode and differ only in what the sources return, so the
        // render is asked for explicitly.
        Panel().RenderPanelBadge();
        const std::vector<TextBlock*> texts = BadgeTexts();
        ASSERT_EQ(texts.size(), 1u);
        const QString dot = QString::fromUtf8(" · ");
        // Without a strategy the middle part goes together with its separator, leaving symbol, one
        // dot and timeframe; a portfolio's name stands alone.
        const QString expected =
            c.Mode == 2 ? c.Middle : symbol + (c.Middle.isEmpty() ? QString() : dot + c.Middle) + dot + timeframe;
        EXPECT_EQ(texts.front()->text(), expected);
        EXPECT_EQ(texts.front()->ForegroundRef().Key(), c.Foreground);
        EXPECT_EQ(texts.front()->font().weight(), QFont::DemiBold);
        EXPECT_EQ(BadgeDot() != nullptr, c.Dot);
        if (c.Dot) {
            EXPECT_EQ(BadgeDot()->StrokeKey(), "Amber");
        }
        // The coin icon of the chart, or the stack of the portfolio's distinct coins, in column 0.
        EXPECT_EQ(window->BadgeHost->Layout()->count(), (c.Coins > 0 ? 1 : 0) + 1 + (c.Dot ? 1 : 0));
        if (c.Mode == 2 && c.Coins > 0) {
            auto* stack = window->BadgeHost->findChild<StackPanel*>();
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->Layout()->count(), c.Coins);
        }
    }
}

// Where two contents are visible, the table lists the one that must lose first, so the order in
// which they are shown cannot be what decides.
TEST_F(ResultsPanelTest, CopyTakesTheFirstVisibleContentInItsOrder) {
    MainWindow& w = Shown();
    struct Case {
        const char* Name;
        std::vector<QWidget*> Visible;
        QWidget* Copied;    // whose text reaches the clipboard; none: the clipboard is left as it was
        QString FirstLine;  // where it is known
    };
    // Empties the returns header so that the last case has a visible content with no text to
    // collect.
    w.ReturnsHeader->setText(QString());
    const Case cases[] = {
        {"the stats", {w.StatsContent}, w.StatsContent, w.StatSymbol->text()},
        {"the results before the trades", {w.TradesContent, w.ResultsContent}, w.ResultsContent, "TOTAL RETURN"},
        {"the trades before the portfolio", {w.PortfolioContent, w.TradesContent}, w.TradesContent, "#"},
        {"a research tool", {w.CompareContent}, w.CompareContent, ""},
        {"the portfolio before the condition search", {w.SearchContent, w.PortfolioContent}, w.PortfolioContent, ""},
        {"discovery is not copied", {w.DiscoveryContent}, nullptr, ""},
        {"the research tab's empty state is not copied", {w.ToolsEmpty}, nullptr, ""},
        {"a content without text", {w.ReturnsContent}, nullptr, ""},
    };
    QClipboard* clipboard = QApplication::clipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the direct children are hidden; what lies inside a content keeps its own state and
        // comes back with it.
        for (QWidget* child : w.BottomContentHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            child->hide();
        }
        for (QWidget* content : c.Visible) content->show();
        // A marker that tells "nothing was copied" from "an empty text was copied": the cases
        // without a copied content must leave it in place.
        clipboard->setText("before");
        // The copy button passes its press on.
        QTest::mouseClick(w.BtnCopy->parentWidget(), Qt::LeftButton);
        const QString copied = clipboard->text();
        if (c.Copied == nullptr) {
            EXPECT_EQ(copied, "before");
            continue;
        }
        EXPECT_EQ(copied, ResultsPanel::CollectText(c.Copied));
        // Guards the comparison above it: the clipboard must really have been written.
        EXPECT_NE(copied, "before");
        if (!c.FirstLine.isEmpty()) {
            EXPECT_EQ(copied.split('\n').front(), c.FirstLine);
        }
    }
    // A tool's own empty message is part of its content and is copied, unlike the empty state of
    // the tab as a whole.
    EXPECT_TRUE(ResultsPanel::CollectText(w.CompareContent).contains(w.CompareEmpty->text()));
}

// One line for each text. The empty block adds no blank line, and the plain box adds nothing of
// its own but is still searched. The tree is never shown, so collecting does not need visible
// widgets.
TEST_F(ResultsPanelTest, CollectedTextIsDepthFirstEachElementBeforeItsChildren) {
    QWidget root;
    // The children are owned by their Qt parents and go with root, so nothing is deleted by hand.
    auto* first = new TextBlock("first", &root);
    new TextBlock("inside first", first);
    auto* box = new QWidget(&root);
    new TextBlock("", box);
    new TextBlock("in the box", box);
    new TextBlock("last", &root);
    EXPECT_EQ(ResultsPanel::CollectText(&root), "first\ninside first\nin the box\nlast");
}

}  // namespace
}  // namespace tavlin::testing
