// Pictures of the discovery views in both themes: the run form, the centre while a run goes, the
// results table with its groups collapsed and expanded under a sort mark, the table's empty filter text,
// and the DISCOVERY list.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

// The tests draw six fixed results, which reach the window in two ways: as the scripted answer to
// GET /discovery/results and straight through RenderDiscoveryResults. SetUp scripts the service
// before a window exists. Each test then makes one pass per theme: forget the layout, reset the
// theme, open a new window, apply the theme, bring a view into a state, and let Matches compare a
// grab of it with a stored picture. The service lives through both passes of a test, so its hit
// counts carry over from Dark to Light.
std::vector<DiscoveryResultDto> Stored() {
    std::vector<DiscoveryResultDto> list;
    // Timeframes are interleaved rather than sorted, so grouping has to gather them: three results
    // for 1h, two for 4h and one for 15m.
    const char* codes[] = {"1h", "4h", "1h", "15m", "1h", "4h"};
    for (int i = 0; i < 6; ++i) {
        DiscoveryResultDto r;
        r.Rank = i + 1;
        r.Symbol = "BTCUSD";
        r.Exchange = TavlinExchange::Kraken;
        r.Timeframe = codes[i];
        r.SummaryText =
            i % 2 ? "Close crosses above EMA(21) · SL 4% · TP 12%" : "RSI(14) < 30 & CMF(20) > 0 · SL 5% · TP 9%";
        r.InSampleScore = 70 - i * 3;
        // The out-of-sample score falls faster than the in-sample one: 64 against 70 in the first
        // result, 29 against 55 in the last.
        r.OutOfSampleScore = 64 - i * 7;
        // The remainder repeats 0, 1, 2, so each of these verdict values appears twice, paired
        // with 3, 2 and 1 folds passed.
        r.Verdict = static_cast<WalkForwardVerdict>(i % 3);
        r.FoldsPassed = 3 - i % 3;
        r.FoldsTotal = 3;
        r.LockboxTrades = 2 + i;
        r.LockboxAlpha = 0.02 - 0.01 * i;
        // Returns run 0.12, 0.07, 0.02, -0.03, -0.08, -0.13. Against the fixed 0.04 of buy and
        // hold, the first two results win and the other four lose.
        r.TotalReturn = 0.12 - 0.05 * i;
        r.BuyHoldReturn = 0.04;
        r.SharpeRatio = 1.4 - 0.3 * i;
        r.MaxDrawdown = -0.05 - 0.02 * i;
        r.TotalTrades = 14 + i;
        // Gives the values 3, 2, 1, 0, 3, 2, so four different robustness verdicts are drawn.
        r.RobustnessVerdict = static_cast<RobustnessVerdict>(3 - i % 4);
        r.RobustnessSamples = 5;
        r.EvaluationsRun = 945;
        r.ElapsedSeconds = 83;
        list.push_back(std::move(r));
    }
    return list;
}

class DiscoveryViewsGoldenTest : public DiscoveryWindowTest {
protected:
    void SetUp() override {
        // The base must run first: it picks port_, and the first call of Service() binds the
        // scripted server to that port.
        DiscoveryWindowTest::SetUp();
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
        AnswerHealth(HealthJson(true, true));
        Service()
            .Route("GET", "/discovery/results")
            .Respond(
                ScriptedResponse::Json(QByteArray::fromStdString(DiscoveryJsonContext::Default().Write(Stored()))));
    }
    // The theme belongs to the process and not to the window, so without this the Light pass would
    // leak into the next test.
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    // Without an area the whole widget is grabbed. State and theme make the file name: "list" and
    // "Dark" give list_dark.png.
    static ::testing::AssertionResult Matches(QWidget& widget, const char* state, const char* theme,
                                              std::optional<QRect> area = std::nullopt) {
        QApplication::processEvents();
        // A plain processEvents leaves deleteLater objects of this loop level alive, so they are
        // deleted explicitly; otherwise replaced widgets could still be in the picture.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A focused widget may draw a frame or a blinking caret. The second round of events lets
        // the change repaint.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QApplication::processEvents();
        const QImage shot = widget.grab(area.value_or(QRect(0, 0, widget.width(), widget.height()))).toImage();
        return MatchesGolden(shot, GoldenFolder("desktop/Views/features/discovery") + "/" + state + "_" +
                                       QString::fromLatin1(theme).toLower() + ".png");
    }
};

TEST_F(DiscoveryViewsGoldenTest, TheRunFormCentreTableAndListMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ForgetLayout(settings_);
        ThemeManager::ResetToDefaults();
        // Taken before the window opens, because in the Light pass the count already holds the
        // fetches of the Dark one.
        const int fetchedBefore = Service().Route("GET", "/discovery/results").Hits();
        auto window = Window();
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        window->OnDiscoveryToggle(nullptr, nullptr);
        // Opening the drawer fetches the centre's results twice (at once, and when the service answers its
        // health check) and the list's once; a fetch answered during a picture would redraw the table under it.
        ASSERT_TRUE(
            WaitUntil([&] { return Service().Route("GET", "/discovery/results").Hits() >= fetchedBefore + 3; }));
        // A hit says that the request arrived, not that the window has drawn its answer; this
        // leaves time for that.
        PumpFor(300);
        QWidget& drawer = *window->DiscoveryDrawer;
        // The picture starts 300 pixels down and reaches the drawer's lower edge, leaving out what
        // is above the form.
        EXPECT_TRUE(Matches(drawer, "run_form", theme, QRect(0, 300, drawer.width(), drawer.height() - 300)));

        // The centre while a run goes.
        DiscoveryStatusDto status;
        status.State = DiscoveryRunState::Running;
        status.Symbol = "BTCUSD";
        status.Timeframe = "1h";
        status.EvaluationsDone = 1234;
        status.EvaluationsTotal = 4000;
        status.BestScoreSoFar = 58;
        status.ResultCount = 7;
        status.Message = "Searching 2-condition strategies…";
        status.StartedAtUtc = DateTime::Utc(2026, 12, 1, 10, 0, 0);
        status.FinishedAtUtc = DateTime::Utc(2026, 12, 1, 10, 3, 20);
        // The status goes straight to the view, so no run has to be started on the service, and
        // the progress stays at 1234 of 4000.
        window->DiscRuns().ShowDiscoveryStatus(status);
        QWidget& centre = *window->BottomPanel;
        EXPECT_TRUE(Matches(centre, "centre_running", theme));

        // The table: several groups start collapsed; one expanded under a sort by return.
        window->DiscCenter().RenderDiscoveryResults(Stored());
        EXPECT_TRUE(Matches(centre, "table_collapsed", theme));
        // The group's key is its timeframe code. Opening 1h shows three results with returns of
        // 0.12, 0.02 and -0.08, so a sort by return has distinct values to order.
        window->DiscCenter().ToggleGroup(std::string("1h"));
        window->DiscCenter().SortBy(4);
        EXPECT_TRUE(Matches(centre, "table_expanded", theme));

        // The DISCOVERY list.
        RunTask(window->DiscList().BuildDiscoveryListAsync());
        EXPECT_TRUE(Matches(*window->DiscoveryScroll, "list", theme));
    }
}

TEST_F(DiscoveryViewsGoldenTest, TheTablesEmptyFilterTextMatchesItsGolden) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ForgetLayout(settings_);
        ThemeManager::ResetToDefaults();
        auto window = Window();
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        window->Results().SetPanelMode(3);
        window->Results().SelectTab(QStringLiteral("discovery"), false);
        std::vector<DiscoveryResultDto> beaten = Stored();
        // Each return now equals its buy-and-hold return of 0.04. A tie is not a win, so the
        // return filter leaves no row and the empty text appears.
        for (auto& r : beaten) r.TotalReturn = r.BuyHoldReturn;
        window->DiscCenter().RenderDiscoveryResults(beaten);
        window->DiscList().View().BhFilter = DiscBhFilter::Return;
        // The filter is written straight into the view's state, so the table has to be told to
        // redraw.
        window->DiscCenter().RedrawDiscoveryTable();
        EXPECT_TRUE(Matches(*window->BottomPanel, "table_none_beat", theme));
        window->DiscList().View().BhFilter = DiscBhFilter::Off;
    }
}

}  // namespace
}  // namespace tavlin::testing
