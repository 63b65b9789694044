// The drawing rail and the drawings' storage in a started window over the development server: arming
// tools across the chart and the panes, the undo target, looks of the selection against the rail's
// look, the note box, the rail's place in the chart area, and the drawings kept per account and market
// under the key they were read for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <memory>
#include <string>

#include "client_core/account/IAccountData.h"
#include "client_core/auth/IAuthSession.h"
#include "desktop/Views/MainWindow/features/drawings/DrawingTools.h"
#include "desktop/Views/MainWindow/features/drawings/LineSample.h"
#include "desktop/panes/RsiPane.h"
#include "desktop/scale/InterfaceScale.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

using devserver::ScriptedResponse;

// A lower pane whose drawing can be selected from the test, as a click would.
class TestPane : public RsiPane {
public:
    using DrawablePaneBase::SelectDrawing;
};

PaneDrawing PaneLine(double value) {
    PaneDrawing d;
    d.Type = static_cast<std::int32_t>(DrawTool::HLine);
    d.T1 = d.T2 = DateTime::Utc(2026, 5, 1);
    d.V1 = d.V2 = value;
    return d;
}

class DrawingToolsWindowTest : public ::testing::Test {
protected:
    MainWindow& Window() { return chart.Window(); }
    DrawingTools& Tools() { return chart.Window().DrawTools(); }
    CandleChart& Candles() { return *chart.Window().Chart; }
    std::optional<std::string> Stored(const std::string& key) {
        return chart.Services().Services().Get<IAccountData>()->Store()->Get("drawings", key);
    }
    void Note(double price, const char* text) {
        Candles().AddTextDrawing(DateTime::Utc(2026, 5, 1), price, QString::fromLatin1(text));
    }
    // A pane as the lower panes hand it to the rail.
    TestPane* AddPane(const char* label) {
        auto* pane = new TestPane();
        panes.emplace_back(pane);
        labels.push_back(QString::fromLatin1(label));
        std::vector<DrawingTools::PaneSurface> surfaces;
        for (std::size_t i = 0; i < panes.size(); ++i) surfaces.push_back({panes[i].get(), labels[i]});
        Tools().SetPanes(surfaces);
        return pane;
    }
    // A change a pane makes (placing, editing, deleting raise it the same way).
    static void PaneDraws(TestPane& pane, std::vector<PaneDrawing> drawings) {
        pane.LoadDrawings(std::move(drawings));
        emit pane.DrawingsChanged();
    }
    Border* Button(const char* name) { return Window().DrawRailHost->findChild<Border*>(name); }

    ChartWindow chart;
    std::vector<std::unique_ptr<TestPane>> panes;
    std::vector<QString> labels;
};

TEST_F(DrawingToolsWindowTest, TheRailHoldsItsButtonsInOrderAndCollapsesToItsExpandButton) {
    std::vector<QString> tooltips;
    for (Border* button : Window().DrawRailHost->findChildren<Border*>()) {
        if (button->objectName().startsWith("DrawTool")) tooltips.push_back(button->toolTip());
    }
    EXPECT_EQ(tooltips, (std::vector<QString>{"Horizontal line", "Vertical line", "Trend line", "Ray line", "Rectangle",
                                              "Measure", "Text note"}));
    // Collapsed until the account's preferences open it.
    auto* panel = Window().DrawRailHost->findChild<StackPanel*>("DrawToolsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Button("DrawRailCollapse")->toolTip(), "Expand tools");
    QTest::mouseClick(Button("DrawRailCollapse"), Qt::LeftButton);
    EXPECT_TRUE(Tools().DrawRailOpen());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(Button("DrawRailCollapse")->toolTip(), "Collapse tools");
    // The open rail grows to show its tools (as far as the chart area lets it).
    Window().show();
    const int collapsed = Button("DrawRailCollapse")->height();
    EXPECT_TRUE(PumpUntil([&] { return Window().DrawRail->height() > 4 * collapsed; }))
        << Window().DrawRail->height() << " against a button of " << collapsed;
    // The magnet snaps the chart and lights its button.
    QTest::mouseClick(Button("MagnetBtn"), Qt::LeftButton);
    EXPECT_TRUE(Candles().MagnetMode());
    EXPECT_EQ(Button("MagnetBtn")->BackgroundRef().Resolve(), ThemeManager::GetColor("SelectedPill"));
    QTest::mouseClick(Button("MagnetBtn"), Qt::LeftButton);
    EXPECT_FALSE(Candles().MagnetMode());
}

TEST_F(DrawingToolsWindowTest, ArmingAToolReachesEverySurfaceButMeasureAndTextStayOnTheChart) {
    TestPane* pane = AddPane("RSI 14");
    struct Case {
        DrawTool Press;
        DrawTool Chart;
        DrawTool Pane;
    };
    const Case cases[] = {
        {DrawTool::HLine, DrawTool::HLine, DrawTool::HLine},
        {DrawTool::HLine, DrawTool::None, DrawTool::None},  // the armed tool again disarms it
        {DrawTool::Trend, DrawTool::Trend, DrawTool::Trend},
        {DrawTool::Measure, DrawTool::Measure, DrawTool::None},
        {DrawTool::Text, DrawTool::Text, DrawTool::None},
        {DrawTool::Ray, DrawTool::Ray, DrawTool::Ray},
    };
    for (const Case& c : cases) {
        Tools().SelectDrawTool(c.Press);
        EXPECT_EQ(Candles().ActiveTool(), c.Chart) << static_cast<int>(c.Press);
        EXPECT_EQ(pane->ActiveTool(), c.Pane) << static_cast<int>(c.Press);
        for (Border* button : Window().DrawRailHost->findChildren<Border*>()) {
            if (!button->objectName().startsWith("DrawTool")) continue;
            const bool armed = button->objectName() == QStringLiteral("DrawTool%1").arg(static_cast<int>(c.Chart));
            EXPECT_EQ(button->BackgroundRef().Resolve().alpha() != 0, armed) << button->toolTip().toStdString();
        }
    }
    // A new pane takes the armed tool (not Measure or Text) and the rail's look.
    Tools().SelectDrawTool(DrawTool::Measure);
    TestPane* second = AddPane("MACD");
    EXPECT_EQ(second->ActiveTool(), DrawTool::None);
    EXPECT_EQ(second->CurrentLook(), Tools().RailLook());
    // A surface that finished its drawing disarms every surface.
    Tools().SelectDrawTool(DrawTool::Rect);
    emit pane->ToolAutoReset();
    EXPECT_EQ(Tools().ActiveDrawTool(), DrawTool::None);
    EXPECT_EQ(Candles().ActiveTool(), DrawTool::None);
    EXPECT_EQ(second->ActiveTool(), DrawTool::None);
}

TEST_F(DrawingToolsWindowTest, UndoTakesTheSurfaceThatDrewLastThenTheFirstWithDrawings) {
    TestPane* pane = AddPane("RSI 14");
    // Loaded drawings never make a surface the undo target.
    Candles().LoadDrawings({});
    PaneDraws(*pane, {PaneLine(30)});
    Note(100, "a");
    Note(110, "b");
    EXPECT_EQ(Tools().LastDrawnSurface(), static_cast<IDrawSurface*>(&Candles()));
    Tools().UndoLastDrawing();
    EXPECT_EQ(Candles().DrawingCount(), 1);
    EXPECT_EQ(pane->DrawingCount(), 1);
    // The chart still has drawings: the second undo takes the chart again.
    Tools().UndoLastDrawing();
    EXPECT_EQ(Candles().DrawingCount(), 0);
    EXPECT_EQ(pane->DrawingCount(), 1);
    // Then the first surface with drawings.
    Tools().UndoLastDrawing();
    EXPECT_EQ(pane->DrawingCount(), 0);
    Tools().UndoLastDrawing();  // nothing left: nothing happens

    // Clear empties every surface at once, without asking.
    Note(100, "a");
    PaneDraws(*pane, {PaneLine(30), PaneLine(40)});
    QTest::mouseClick(Button("ClearDrawingsBtn"), Qt::LeftButton);
    EXPECT_FALSE(Candles().HasDrawings());
    EXPECT_FALSE(pane->HasDrawings());
    // A rebuild of the panes forgets the old ones as undo targets.
    PaneDraws(*pane, {PaneLine(30)});
    panes.clear();
    labels.clear();
    Tools().SetPanes({});
    EXPECT_EQ(Tools().LastDrawnSurface(), nullptr);
    EXPECT_EQ(Tools().AllSurfaces().size(), 1U);
}

TEST_F(DrawingToolsWindowTest, ALookPickChangesTheSelectedDrawingOnlyElseTheRailsLookForNewDrawings) {
    TestPane* pane = AddPane("RSI 14");
    PaneDraws(*pane, {PaneLine(30), PaneLine(40)});
    Note(100, "a");
    const DrawingLook railBefore = Tools().RailLook();
    const auto pickWeight = [&](int option) {
        Tools().OpenWeightFlyout();
        QApplication::processEvents();
        Flyout* flyout = Window().DrawRailHost->findChild<Flyout*>("WeightFlyout");
        ASSERT_NE(flyout, nullptr);
        const QList<Border*> options = flyout->findChildren<Border*>("LookOption");
        ASSERT_EQ(options.size(), 6);
        QTest::mouseClick(options[option], Qt::LeftButton);
        QApplication::processEvents();
    };

    // A selected pane drawing: that drawing alone takes the weight, and the selection is the only one.
    Candles().SelectDrawing(0);
    pane->SelectDrawing(1);
    EXPECT_FALSE(Candles().HasSelection());
    EXPECT_EQ(Tools().SelectedSurface(), static_cast<IDrawSurface*>(pane));
    pickWeight(2);  // 3.0
    EXPECT_DOUBLE_EQ(pane->Drawings()[1].Thickness, 3.0);
    EXPECT_DOUBLE_EQ(pane->Drawings()[0].Thickness, 1.6);
    EXPECT_EQ(Tools().RailLook(), railBefore);
    EXPECT_EQ(Candles().Drawings()[0].Look(), railBefore);
    // The preview shows the selected drawing's look.
    auto* preview = Button("WeightBtn")->findChild<LineSample*>();
    EXPECT_DOUBLE_EQ(preview->Thickness(), 3.0);
    // The style options show the selection's weight, the weight options its style; the selected ones marked.
    Tools().OpenWeightFlyout();
    Flyout* open = Window().DrawRailHost->findChild<Flyout*>("WeightFlyout");
    ASSERT_NE(open, nullptr);
    std::vector<bool> marked;
    for (Border* option : open->findChildren<Border*>("LookOption"))
        marked.push_back(option->property("selected").toBool());
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true, true, false, false}));
    open->hide();
    QApplication::processEvents();

    // No selection: the rail's look changes, every surface draws new drawings with it, existing ones stay.
    pane->ClearSelection();
    pickWeight(4);  // Dashed
    EXPECT_EQ(Tools().RailLook().LineStyle, DrawLineStyle::Dashed);
    EXPECT_EQ(pane->CurrentLook().LineStyle, DrawLineStyle::Dashed);
    EXPECT_EQ(Window().Prefs().Prefs().LineStyle, DrawLineStyle::Dashed);
    EXPECT_EQ(pane->Drawings()[0].LineStyle, DrawLineStyle::Solid);
    Note(120, "dashed");
    EXPECT_EQ(Candles().Drawings().back().LineStyle, DrawLineStyle::Dashed);
    EXPECT_EQ(preview->Style(), DrawLineStyle::Dashed);

    // The colour flyout: a swatch colours the rail's look, "Accent" stores none and paints the dot Brand.
    auto* dot = Button("ColorBtn")->findChild<Ellipse*>();
    for (const UiKit::ColourSwatch& swatch :
         {DrawingTools::DrawColorSwatches()[2], DrawingTools::DrawColorSwatches()[0]}) {
        Tools().ChangeDrawingLook([&](DrawingLook l) {
            l.ColorHex = swatch.Colour;
            return l;
        });
        EXPECT_EQ(Tools().RailLook().ColorHex, swatch.Colour);
        EXPECT_EQ(dot->FillRef().Resolve(), swatch.Colour ? QColor(*swatch.Colour) : ThemeManager::GetColor("Brand"));
    }
    EXPECT_EQ(DrawingTools::DrawColorSwatches().size(), 8U);
    EXPECT_EQ(DrawingTools::DrawColorSwatches()[0].Tooltip, "Accent");
}

TEST_F(DrawingToolsWindowTest, TheNoteBoxAddsOneNoteOnEnterOrLeavingAndNothingOnEscapeOrBlank) {
    Window().resize(1200, 760);
    Window().show();
    QApplication::processEvents();
    struct Case {
        const char* Name;
        const char* Text;
        int Key;  // 0: the focus leaves
        int Added;
    };
    const Case cases[] = {
        {"Enter commits", "first", Qt::Key_Return, 1},
        {"Escape cancels", "gone", Qt::Key_Escape, 0},
        {"Enter on a blank box adds nothing", "   ", Qt::Key_Return, 0},
        {"leaving commits the typed text", "left", 0, 1},
    };
    for (const Case& c : cases) {
        const int before = Candles().DrawingCount();
        emit Candles().TextRequested(DateTime::Utc(2026, 5, 1), 100, QPointF(-20, 40));
        QApplication::processEvents();
        auto* box = Window().ChartGrid->findChild<TextBox*>("ChartNoteBox");
        ASSERT_NE(box, nullptr) << c.Name;
        EXPECT_EQ(box->placeholderText(), QStringLiteral("Note\u2026"));
        EXPECT_EQ(box->x(), Candles().mapTo(Window().ChartGrid, QPoint(0, 0)).x()) << "negative x clamps to 0";
        box->setText(QString::fromLatin1(c.Text));
        if (c.Key != 0) {
            QTest::keyClick(box, static_cast<Qt::Key>(c.Key));
        } else {
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(box, &out);
        }
        // Committed once: the focus leaving after Enter adds nothing more.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Candles().DrawingCount(), before + c.Added) << c.Name;
        EXPECT_EQ(Window().ChartGrid->findChild<TextBox*>("ChartNoteBox"), nullptr) << c.Name;
    }
    EXPECT_EQ(Candles().Drawings().back().Label, QStringLiteral("left"));
}

TEST_F(DrawingToolsWindowTest, TheRailStaysBetweenTheLegendAndTheBottomBar) {
    Window().resize(1200, 760);
    Window().show();
    PumpFor(std::chrono::milliseconds(50));
    const double scale = InterfaceScale::Factor();
    const double host = Window().ChartHostPanel->height() / scale;
    // 96 down, or 8 below the legend when it reaches further.
    QWidget* legend = Window().OverlayLegendHost;
    const double legendBottom =
        legend->isVisibleTo(Window().ChartHostPanel)
            ? (legend->mapTo(Window().ChartHostPanel, QPoint(0, 0)).y() + legend->height()) / scale
            : 0;
    const double top = std::max(96.0, legendBottom + 8);
    const double expected =
        host - Window().ChartBottomBar->height() / scale - Window().TimeAxisStrip->height() / scale - 8 - top;
    EXPECT_NEAR(Window().DrawRail->maximumHeight(), InterfaceScale::ToPixelsRounded(expected), 1);
    auto* chartHost = Window().ChartHostPanel;
    EXPECT_NEAR(chartHost->AlignedMargin(Window().DrawRailBand)->Top, top, 0.5);
    // A taller window gives the rail more room.
    Window().resize(1200, 900);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_NEAR(Window().DrawRail->maximumHeight(),
                InterfaceScale::ToPixelsRounded(expected + (Window().ChartHostPanel->height() / scale - host)), 1);
}

TEST_F(DrawingToolsWindowTest, DrawingsAreKeptPerMarketAcrossTimeframesAndClearedToAnEmptyList) {
    Note(100, "btc");
    EXPECT_TRUE(Stored("Kraken::BTCUSD::Spot").value_or("").find("\"Label\":\"btc\"") != std::string::npos);
    // Another timeframe of the market shows them; the futures market has its own.
    struct Case {
        TavlinMarket Market;
        const char* Timeframe;
        int Count;
    };
    const Case cases[] = {
        {TavlinMarket::Spot, "4h", 1}, {TavlinMarket::Futures, "1d", 0}, {TavlinMarket::Spot, "1h", 1}};
    for (const Case& c : cases) {
        chart.Select(TavlinExchange::Kraken, "BTCUSD", c.Market, c.Timeframe);
        chart.Reload();
        EXPECT_EQ(Candles().DrawingCount(), c.Count) << c.Timeframe;
    }
    // Clearing stores an empty list for the market.
    Tools().ClearAllDrawings();
    EXPECT_EQ(Stored("Kraken::BTCUSD::Spot"), "[]");
    EXPECT_FALSE(Stored("Kraken::BTCUSD::Futures").has_value());

    // A stored item that is not JSON loads as nothing, and the next change replaces it.
    chart.Services().Services().Get<IAccountData>()->Store()->Put("drawings", "Kraken::BTCUSD::Spot", "{oops", 0);
    chart.Reload();
    EXPECT_EQ(Candles().DrawingCount(), 0);
    Note(101, "again");
    EXPECT_EQ(Stored("Kraken::BTCUSD::Spot").value_or("").substr(0, 9), "[{\"Type\":");

    // A pane's drawings live under its label; removing the pane keeps them, the same label brings them back.
    TestPane* pane = AddPane("RSI 14");
    PaneDraws(*pane, {PaneLine(30)});
    EXPECT_TRUE(Stored("Kraken::BTCUSD::Spot::pane::RSI 14").has_value());
    panes.clear();
    labels.clear();
    Tools().SetPanes({});
    TestPane* again = AddPane("RSI 14");
    EXPECT_EQ(again->DrawingCount(), 1);
}

TEST_F(DrawingToolsWindowTest, ADrawingChangeWhileASwitchStillLoadsIsSavedForTheMarketItWasReadFor) {
    Note(100, "a1");
    Note(110, "a2");
    const std::string a = "Kraken::BTCUSD::Spot";
    const std::string b = "Kraken::SOLUSD::Spot";
    ASSERT_FALSE(Stored(b).has_value());
    // Slow rather than hung: the switch ends within the test, so nothing it holds outlives it.
    ScriptedResponse slow;
    slow.Delay = std::chrono::milliseconds(1500);
    BreakCandleRoute(slow);
    chart.Select(TavlinExchange::Kraken, "SOLUSD", TavlinMarket::Spot, "1d");
    auto switching = chart.Chart().ReloadCandlesAsync();
    PumpFor(std::chrono::milliseconds(100));
    // A's drawings are still shown under B's selection: the undo and the clear are A's.
    ASSERT_EQ(Candles().DrawingCount(), 2);
    Tools().UndoLastDrawing();
    EXPECT_EQ(Stored(a).value_or("").find("a2"), std::string::npos);
    EXPECT_NE(Stored(a).value_or("").find("a1"), std::string::npos);
    Tools().ClearAllDrawings();
    EXPECT_EQ(Stored(a), "[]");
    EXPECT_FALSE(Stored(b).has_value());
    MendCandleRoute();
    RunTask(std::move(switching), std::chrono::seconds(30));
}

TEST(DrawingPersistenceSignedOutTest, NothingIsWrittenWhileSignedOut) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    RunTask(chart.Services().Services().Get<IAuthSession>()->LogoutAsync());
    PumpFor(std::chrono::milliseconds(200));
    auto accounts = chart.Services().Services().Get<IAccountData>();
    ASSERT_FALSE(accounts->HasAccount());
    window.Chart->AddTextDrawing(DateTime::Utc(2026, 5, 1), 100, "offline");
    EXPECT_FALSE(accounts->Store()->Get("drawings", "Kraken::BTCUSD::Spot").has_value());
}

}  // namespace
}  // namespace tavlin::testing
