// Portfolio runs end to end: against the development server computing the job with the backtest engine
// (the curve is the sum of local runs of the slices; a saved portfolio loaded twice sends one job), with
// a scripted client for the cache's limit, and against scripted research routes whose jobs move only
// when the test says: a run replaced by a newer one, a late result of another portfolio, a failure, an
// account switch and a window closed during a run.
#include <gtest/gtest.h>

#include <QLayout>
#include <cmath>

#include "api_contracts/registry/ApiJsonContext.h"
#include "backtesting/engine/run/Backtest.h"
#include "client_core/research/IResearchJobClient.h"
#include "devserver/research/PortfolioComputation.h"
#include "devserver/routes/ComputedResearchRoutes.h"
#include "tests/desktop/Views/features/portfolio/PortfolioWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The final capital follows from the return, 0.2 giving 12,000, but the curve doesn't: it rises by
// 100 an hour whatever the return. Tests therefore recognise a result by its return and choose the
// number of points separately.
QByteArray ResultJson(double totalReturn, int points = 3, int skipped = 0) {
    PortfolioJobResult result;
    result.InitialCapital = 10000;
    result.FinalCapital = 10000 * (1 + totalReturn);
    result.TotalReturn = totalReturn;
    for (int i = 0; i < points; ++i) {
        result.EquityCurve->push_back({DateTime::Utc(2026, 5, 1) + TimeSpan::FromHours(i), 10000.0 + 100 * i});
    }
    for (int i = 0; i < skipped; ++i) {
        std::string name = "S";  // built in two steps: GCC 12's Release build warns falsely on "S" + to_string
        name += std::to_string(i);
        result.Skipped->push_back(std::move(name));
    }
    // The one constituent is the same in every result, whatever strategy the test runs.
    result.Constituents->push_back({"a", "Alpha", 4000, 40, 0.1, 400});
    return QByteArray::fromStdString(ApiJsonContext::Write(result));
}

class PortfolioComputedTest : public ::testing::Test {
protected:
    MainWindow& W() { return window.W(); }
    // Here the server computes the jobs itself; the scripted fixture further down turns this off.
    PortfolioWindow window{ResearchWindow::Setup{.Computing = true, .LoadChart = false}};
};

TEST_F(PortfolioComputedTest, ATwoStrategyPortfolioRunsOnTheServerAndItsCurveIsTheSumOfItsSlices) {
    MainWindow& w = W();
    const SavedStrategy btc = window.OnMarket("Alpha", "id-a", "BTCUSDT", "1h");
    const SavedStrategy eth = window.OnMarket("Beta", "id-b", "ETHUSDT", "4h");
    window.StoreStrategies({btc, eth});
    // 40 % and 30 % of the 10,000 capital make slices of 4,000 and 3,000 and leave 3,000 free, the
    // numbers used in the local runs below.
    w.PortfolioEditor().AddStrategyRow(btc, 40);
    w.PortfolioEditor().AddStrategyRow(eth, 30);
    EXPECT_EQ(w.FreeCashLabel->text().toStdString(), "Free cash: 30%");
    w.RunPortfolioBtn->click();
    ResearchWindow::Settle();
    // The overlay is checked before the wait, while the job is still running.
    EXPECT_FALSE(w.PortfolioContent->Overlay()->isHidden());
    ASSERT_TRUE(window.WaitIdle());
    // Both strategies travel in one job, not one each.
    ASSERT_EQ(window.Submissions(), 1u);
    // Asserted, because the next line reads the first entry and an empty cache has none.
    ASSERT_EQ(w.PortfolioRunner().PortfolioResultCache().size(), 1u);
    const PortfolioJobResult& shown = w.PortfolioRunner().PortfolioResultCache().begin()->second;
    EXPECT_TRUE(w.PortfolioContent->Overlay()->isHidden());
    EXPECT_TRUE(w.PortResultsEmpty->isHidden());
    EXPECT_EQ(w.PortConstHost->layout()->count(), 3);  // the header and two strategies

    // The same two slices run here: the server's span and candles, capital times share, summed on the
    // union of their bar times with each slice holding its last value, the free 30 % beside them.
    std::vector<PortfolioConstituentDto> constituents(2);
    constituents[0].Timeframe = "1h";
    constituents[1].Timeframe = "4h";
    // The span comes from the server's own function, so that the local runs cover the same time as
    // the job. Only the timeframes are filled in for it.
    const auto span = devserver::PortfolioComputation::CommonSpan(constituents, MarketTime());
    std::vector<std::vector<EquityPoint>> curves;
    // In the order of the curves: what each slice is worth before its first point.
    std::vector<double> capitals = {4000, 3000};
    int trades = 0;
    for (const auto& [strategy, capital] : {std::pair{btc, 4000.0}, std::pair{eth, 3000.0}}) {
        // The candles come from the same server's market, with each strategy's own symbol and
        // timeframe, so a difference in the curves can't come from the data.
        const std::vector<CandleDto> candles = devserver::ComputedResearchRoutes::WindowCandles(
            window.Research().Server().Market(), MarketTime(), "binance", strategy.Symbol, "Spot",
            strategy.Timeframe.Value(), span.Start, span.End);
        // Guards against comparing runs that had next to nothing to trade on.
        ASSERT_GT(candles.size(), 100u);
        Strategy document = Strategy::ReadStrategyJson(strategy.StrategyJson);
        // The slice replaces the strategy's own initial capital; otherwise each run would start
        // from the amount stored in its document.
        document.InitialCapital = capital;
        const BacktestResult local = Backtest(candles).Run(document);
        trades += static_cast<int>(local.Trades().size());
        curves.push_back(local.EquityCurve());
    }
    std::vector<DateTime> times;
    for (const auto& curve : curves) {
        for (const EquityPoint& p : curve) times.push_back(p.Time);
    }
    // std::unique removes only equal neighbours, so the times are sorted first. A time at which
    // both slices have a point then counts once.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Asserted, because the loop indexes the shown curve by positions in this list.
    ASSERT_EQ(shown.EquityCurve->size(), times.size());
    // Each sample scans both curves from the start, so every 97th time is checked rather than all
    // of them.
    for (std::size_t t = 0; t < times.size(); t += 97) {
        // The free 30 % is never invested and adds the same 3,000 at each time.
        double sum = 3000;
        for (std::size_t s = 0; s < curves.size(); ++s) {
            double value = capitals[s];
            for (const EquityPoint& p : curves[s]) {
                // The points are in time order, so the scan stops at the first later one and keeps
                // the last value seen. Between two points of the 4h slice its value stands still
                // while the 1h slice moves on.
                if (p.Time > times[t]) break;
                value = p.Equity;
            }
            sum += value;
        }
        EXPECT_EQ((*shown.EquityCurve)[t].Time, times[t]);
        // The tolerance grows with the sum, about 0.01 at 10,000, and leaves room for rounding
        // when the slices are added in another order.
        EXPECT_NEAR((*shown.EquityCurve)[t].Equity, sum, 1e-6 * sum) << t;
    }
    EXPECT_EQ(shown.TotalTrades, trades);
    EXPECT_DOUBLE_EQ(shown.FreeCapital, 3000);
    EXPECT_DOUBLE_EQ(shown.InitialCapital, 10000);
    // The tab shows the result: the curve, the free cash share, the contributions.
    ASSERT_EQ(w.PortEquity->Equity().size(), times.size());
    // This also covers the end of the curve, which the samples above may step over.
    EXPECT_NEAR(w.PortEquity->Equity().back(), shown.FinalCapital, 1e-6 * shown.FinalCapital);
    EXPECT_TRUE(window.ShowsText("30 %"));
    EXPECT_EQ(w.PortfolioRunner().LastPortfolioReturn(), shown.TotalReturn);
}

TEST_F(PortfolioComputedTest, LoadingASavedPortfolioTwiceSendsOneJobAndKeepsTheStoredReturn) {
    MainWindow& w = W();
    const SavedStrategy btc = window.OnMarket("Alpha", "id-a", "BTCUSDT", "1h");
    window.StoreStrategies({btc});
    const SavedPortfolio saved = PortfolioWindow::Portfolio("Majors", "p-1", {PortfolioWindow::Item("id-a", 50)});
    window.StorePortfolios({saved});
    // Loading a saved portfolio runs it as well; no click on the run button is needed.
    window.Load(saved);
    ASSERT_TRUE(window.WaitIdle());
    ASSERT_EQ(window.Submissions(), 1u);
    // The return is read from the store and from the list, because the run has to update both.
    const std::optional<double> stored = window.StoredReturn("p-1");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(window.Listed("p-1").Return, stored);

    // The same portfolio is stored again without its return. The configuration is unchanged, so
    // the result is found in the cache, and the missing return shows whether the cached load
    // writes one.
    window.StorePortfolios({PortfolioWindow::Portfolio("Majors", "p-1", {PortfolioWindow::Item("id-a", 50)})});
    window.Load(w.SavedPortfolios().Portfolios()[0]);
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_EQ(window.Submissions(), 1u) << "the second load comes from the cache";
    EXPECT_FALSE(w.SavedPortfolios().Portfolios()[0].Return.has_value()) << "a cached result stores no return";
    EXPECT_TRUE(w.PortResultsEmpty->isHidden());
    // The rows loaded match what is stored, so the portfolio doesn't count as changed.
    EXPECT_EQ(w.PortfolioStatus->text(), "Saved");
}

TEST_F(PortfolioComputedTest, AConstituentNewerThanThisVersionFailsTheJobNamingIt) {
    MainWindow& w = W();
    SavedStrategy future = window.OnMarket("Future", "id-f", "BTCUSDT", "1h");
    // The format version is the only thing wrong with the document, so the failure must come from
    // it.
    future.StrategyJson = R"({"formatVersion":99,"entry":[],"exit":[]})";
    window.StoreStrategies({future});
    w.PortfolioEditor().AddStrategyRow(future, 50);
    w.RunPortfolioBtn->click();
    ASSERT_TRUE(window.WaitIdle());
    // The message opens with the strategy's name in quotes, since with several rows the user
    // couldn't tell which one to open.
    EXPECT_TRUE(w.PortHeader->text().startsWith(QString::fromUtf8("\u201CFuture\u201D: ")))
        << w.PortHeader->text().toStdString();
    // The general wording must not be put in front of a message that already names its cause.
    EXPECT_FALSE(w.PortHeader->text().contains("Portfolio run failed"));
    EXPECT_FALSE(w.PortHeader->isHidden());
}

// A client that answers every run at once with a result of its own; counts the runs.
class InstantClient : public IResearchJobClient {
public:
    using IResearchJobClient::RunAsync;
    QCoro::Task<std::shared_ptr<void>> RunAsync(std::string, std::shared_ptr<const ResearchJobRequest>,
                                                const ApiJsonTypeInfo&, ResearchProgress, std::stop_token) override {
        // Counted before the result is made, so the first run returns 0.01, the second 0.02, and
        // no two results are alike.
        ++runs;
        auto result = std::make_shared<PortfolioJobResult>(
            ApiJsonContext::Read<PortfolioJobResult>(ResultJson(0.01 * runs).toStdString()));
        // The result leaves as a shared_ptr<void>; the type is lost here, and the caller has to
        // know which one it asked for.
        co_return result;
    }
    int runs = 0;
};

TEST_F(PortfolioComputedTest, TheTwentyFirstDistinctResultEmptiesTheCacheBeforeItIsStored) {
    MainWindow& w = W();
    auto client = std::make_shared<InstantClient>();
    // From here on the runs go to this client and not to the server.
    w.PortfolioRunner().UseClient(client);
    const SavedStrategy btc = window.OnMarket("Alpha", "id-a", "BTCUSDT", "1h");
    window.StoreStrategies({btc});
    w.PortfolioEditor().AddStrategyRow(btc, 1);
    for (int n = 1; n <= 21; ++n) {
        // Another percentage is another configuration, so the 21 rounds make 21 different keys.
        window.SetRow(0, n);
        w.RunPortfolioBtn->click();
        ResearchWindow::Settle();
        // One Settle is enough because the client answers without waiting for anything.
        ASSERT_EQ(client->runs, n);
        // The cache grows from 1 to 20. The next result finds it full, empties it and is stored
        // alone, so the size falls to 1 rather than staying at 20.
        EXPECT_EQ(w.PortfolioRunner().PortfolioResultCache().size(), n <= 20 ? static_cast<std::size_t>(n) : 1u);
    }
    // Run twice with nothing changed: two jobs; the cache serves loads only.
    w.RunPortfolioBtn->click();
    ResearchWindow::Settle();
    // The configuration of the 21st run is in the cache at this point, yet the button still sends
    // a job.
    EXPECT_EQ(client->runs, 22);
}

TEST_F(PortfolioComputedTest, RefusedRunsSayWhyAndSendNothing) {
    MainWindow& w = W();
    const SavedStrategy btc = window.OnMarket("Alpha", "id-a", "BTCUSDT", "1h");
    SavedStrategy gone = window.OnMarket("Gone", "id-g", "ETHUSDT", "1h");
    // With this ticker id the strategy's coin can't be found, which is the last of the refusals
    // below.
    gone.TickerId = 987654;
    window.StoreStrategies({btc, gone});
    // A row at 0 % is in the list but gets no capital, so the run is refused as if there were no
    // row.
    w.PortfolioEditor().AddStrategyRow(btc, 0);
    w.RunPortfolioBtn->click();
    ResearchWindow::Settle();
    EXPECT_EQ(w.PortHeader->text().toStdString(), "Add at least one strategy and give it an allocation > 0%.");
    // 40 and 70 come to 110 %, the 10 % over that the label names.
    window.SetRow(0, 40);
    w.PortfolioEditor().AddStrategyRow(gone, 70);
    EXPECT_EQ(w.FreeCashLabel->text().toStdString(), "Over-allocated by 10% \u2014 reduce a slider");
    w.RunPortfolioBtn->click();
    ResearchWindow::Settle();
    EXPECT_EQ(w.PortHeader->text().toStdString(),
              "Over-allocated \u2014 the strategies total more than 100%. Reduce a slider before running.");
    // Saving is refused by the same limit but with its own wording, and the empty list below shows
    // that nothing was stored.
    w.OnSavePortfolio(nullptr);
    ResearchWindow::Settle();
    EXPECT_EQ(w.PortHeader->text().toStdString(),
              "Over-allocated \u2014 reduce the allocations to 100% or less before saving.");
    EXPECT_TRUE(w.SavedPortfolios().Portfolios().empty());
    // 40 and 60 are exactly 100 %, which is allowed. The run gets past the allocation check and
    // only then stops at the coin that isn't available.
    window.SetRow(1, 60);
    w.RunPortfolioBtn->click();
    ResearchWindow::Settle();
    EXPECT_TRUE(
        w.PortHeader->text().startsWith(QString::fromUtf8("\u201CGone\u201D: ETHUSDT (Binance) isn't available")))
        << w.PortHeader->text().toStdString();
    EXPECT_TRUE(w.PortHeader->text().endsWith(
        QString::fromUtf8("Open it, pick a coin and save it \u2014 or take it out of the portfolio.")));
    // Each refusal comes before a job is sent, so the server has seen none.
    EXPECT_EQ(window.Submissions(), 0u);
}

// Scripted research routes: the jobs move only as the test says.
class PortfolioScriptedTest : public ::testing::Test {
protected:
    MainWindow& W() { return window.W(); }
    devserver::ResearchJobRoutes& Routes() { return window.Research().Server().Research(); }
    // Each test calls this first; until then btc and eth are empty strategies that the window
    // doesn't know.
    void Ready() {
        btc = window.OnMarket("Alpha", "id-a", "BTCUSDT", "1h");
        eth = window.OnMarket("Beta", "id-b", "ETHUSDT", "1h");
        window.StoreStrategies({btc, eth});
    }
    // The newest job once it is on the server.
    QByteArray NewestJob(std::size_t count) {
        // The count includes the test's earlier jobs, so the second run is awaited with 2. If the
        // time runs out the id is empty, which callers check before using it.
        if (!PumpUntil([&] { return Routes().Jobs().size() >= count; }, 20s)) return {};
        return Routes().Jobs().back()->Id;
    }
    bool Finish(const QByteArray& id) {
        // Takes the job through the remaining steps of its script, for example from running at 0.5
        // to succeeded, until Advance has no more to do.
        while (Routes().Advance(id)) {
        }
        return true;
    }
    PortfolioWindow window{ResearchWindow::Setup{.Computing = false, .LoadChart = false}};
    SavedStrategy btc, eth;
};

TEST_F(PortfolioScriptedTest, ALateResultOfAnotherPortfolioIsCachedButNeitherShownNorStoredInTheLoadedOne) {
    MainWindow& w = W();
    Ready();
    const SavedPortfolio a = PortfolioWindow::Portfolio("A", "p-a", {PortfolioWindow::Item("id-a", 50)});
    const SavedPortfolio b = PortfolioWindow::Portfolio("B", "p-b", {PortfolioWindow::Item("id-b", 40)});
    window.StorePortfolios({a, b});
    // B runs first and finishes: its result is cached and its return stored.
    Routes().ScriptNextJob({{"running", 0.5}, {"succeeded", 1}}, ResultJson(0.2),
                           devserver::ResearchJobRoutes::Pace::Manual);
    // The script is set before the load, because it applies to the next job submitted and the load
    // submits it.
    window.Load(b);
    ASSERT_TRUE(Finish(NewestJob(1)));
    ASSERT_TRUE(window.WaitIdle());
    ASSERT_EQ(window.StoredReturn("p-b"), 0.2);
    // A runs and stays on the server; B is loaded again, from the cache.
    Routes().ScriptNextJob({{"running", 0.5}, {"succeeded", 1}}, ResultJson(-0.1),
                           devserver::ResearchJobRoutes::Pace::Manual);
    // Listed gives the portfolio as the window now holds it, including a return stored meanwhile,
    // which the copies made above lack.
    window.Load(window.Listed("p-a"));
    const QByteArray jobA = NewestJob(2);
    ASSERT_FALSE(jobA.isEmpty());
    // B is loaded while A's job is still held on the server, so the loaded portfolio is no longer
    // the one the running job belongs to.
    window.Load(window.Listed("p-b"));
    // Still two jobs: B's result came from the cache.
    EXPECT_EQ(Routes().Jobs().size(), 2u);
    EXPECT_TRUE(window.ShowsText("+20.00%"));
    // A finishes: its return goes into A only, and B's results stay.
    ASSERT_TRUE(Finish(jobA));
    ASSERT_TRUE(window.WaitIdle());
    // The return goes to the portfolio the job was started for, not to the one loaded when it
    // ends.
    EXPECT_EQ(window.StoredReturn("p-a"), -0.1);
    EXPECT_EQ(window.StoredReturn("p-b"), 0.2);
    EXPECT_EQ(window.Listed("p-b").Return, 0.2);
    // Asserted, because the next lines read the loaded portfolio through the optional.
    ASSERT_TRUE(w.PortfolioEditor().LoadedPortfolio().has_value());
    EXPECT_EQ(w.PortfolioEditor().LoadedPortfolio()->Id, "p-b");
    EXPECT_EQ(w.PortfolioEditor().LoadedPortfolio()->Return, 0.2);
    EXPECT_TRUE(window.ShowsText("+20.00%"));
    // The two returns differ in sign and size, so A's figures couldn't pass for B's.
    EXPECT_FALSE(window.ShowsText("-10.00%"));
    EXPECT_TRUE(w.PortfolioContent->Overlay()->isHidden());
    // A's result is kept although it was not shown, so both portfolios are now in the cache.
    EXPECT_EQ(w.PortfolioRunner().PortfolioResultCache().size(), 2u);
}

TEST_F(PortfolioScriptedTest, RunTwiceTheFirstRunShowsNothingAndTheSecondsOverlayStaysUntilItsResult) {
    MainWindow& w = W();
    Ready();
    w.PortfolioEditor().AddStrategyRow(btc, 50);
    Routes().ScriptNextJob({{"running", 0.5}, {"succeeded", 1}}, ResultJson(0.3),
                           devserver::ResearchJobRoutes::Pace::Manual);
    w.RunPortfolioBtn->click();
    const QByteArray first = NewestJob(1);
    // Waiting for the first job's 50 % makes sure that its progress has reached the window before
    // the second run replaces it.
    ASSERT_TRUE(PumpUntil([&] { return w.PortfolioContent->Overlay()->Caption()->text().endsWith("50%"); }, 20s));
    Routes().ScriptNextJob({{"running", 0.25}, {"succeeded", 1}}, ResultJson(0.05),
                           devserver::ResearchJobRoutes::Pace::Manual);
    // The row is unchanged. It is the new click that replaces the run, not another configuration.
    w.RunPortfolioBtn->click();
    const QByteArray second = NewestJob(2);
    ASSERT_FALSE(second.isEmpty());
    // The first is cancelled on the server and ends without a word.
    ASSERT_TRUE(PumpUntil([&] { return window.Research().Requests("DELETE", "/api/research/").size() == 1; }, 20s));
    // Gives the cancelled run time to end in the window, since the checks below are about things
    // that must not happen.
    PumpFor(300ms);
    // The overlay now belongs to the second run; if the end of the first one hid it, the tab would
    // look finished while a job is still running.
    EXPECT_FALSE(w.PortfolioContent->Overlay()->isHidden());
    EXPECT_FALSE(w.PortHeader->text().contains("failed")) << w.PortHeader->text().toStdString();
    EXPECT_TRUE(w.PortfolioRunner().IsRunning());
    ASSERT_TRUE(Finish(second));
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_TRUE(w.PortfolioContent->Overlay()->isHidden());
    // The first job was scripted with 0.3, so +5.00% can only come from the second.
    EXPECT_TRUE(window.ShowsText("+5.00%"));
    EXPECT_EQ(w.PortfolioRunner().LastPortfolioReturn(), 0.05);
}

TEST_F(PortfolioScriptedTest, SkippedConstituentsShowAboveTheFiguresAndAOnePointCurveClearsThePreviousOne) {
    MainWindow& w = W();
    Ready();
    w.PortfolioEditor().AddStrategyRow(btc, 50);
    // This pace needs no Finish: the test only waits until the window is idle.
    Routes().ScriptNextJob({{"succeeded", 1}}, ResultJson(0.1, 5), devserver::ResearchJobRoutes::Pace::OnRead);
    w.RunPortfolioBtn->click();
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_TRUE(w.PortEquity->HasData());
    // One point and three skipped names, with the same return as before, so only the curve and the
    // header should change.
    Routes().ScriptNextJob({{"succeeded", 1}}, ResultJson(0.1, 1, 3), devserver::ResearchJobRoutes::Pace::OnRead);
    w.RunPortfolioBtn->click();
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_EQ(w.PortHeader->text().toStdString(), "3 skipped (no candles)");
    EXPECT_FALSE(w.PortHeader->isHidden());
    EXPECT_FALSE(w.PortEquity->HasData()) << "the previous portfolio's curve does not stand for this result";
    // A curve too short to draw doesn't keep the figures from being shown.
    EXPECT_TRUE(window.ShowsText("+10.00%"));
}

TEST_F(PortfolioScriptedTest, AFailedJobShowsItsMessageAlone) {
    MainWindow& w = W();
    Ready();
    w.PortfolioEditor().AddStrategyRow(btc, 50);
    Routes().ScriptNextJob({{"failed", 0, QByteArray("No candles for any strategy.")}}, "{}",
                           devserver::ResearchJobRoutes::Pace::OnRead);
    w.RunPortfolioBtn->click();
    ASSERT_TRUE(window.WaitIdle());
    // Compared as a whole, so a prefix in front of the server's message would fail the test.
    EXPECT_EQ(w.PortHeader->text().toStdString(), "No candles for any strategy.");
    EXPECT_TRUE(w.PortfolioContent->Overlay()->isHidden());
}

TEST_F(PortfolioScriptedTest, AnAccountSwitchDuringARunShowsCachesAndStoresNothing) {
    MainWindow& w = W();
    Ready();
    const SavedPortfolio a = PortfolioWindow::Portfolio("A", "p-a", {PortfolioWindow::Item("id-a", 50)});
    window.StorePortfolios({a});
    Routes().ScriptNextJob({{"running", 0.5}, {"succeeded", 1}}, ResultJson(0.4),
                           devserver::ResearchJobRoutes::Pace::Manual);
    window.Load(a);
    const QByteArray job = NewestJob(1);
    // The job must be on the server before the reset, or the test would not be about a switch
    // during a run.
    ASSERT_FALSE(job.isEmpty());
    // The reset comes while the job is held, so a result that still got through would show up in
    // the cache or in the stored return checked below.
    w.AccountData().ResetAccountState();
    ASSERT_TRUE(window.WaitIdle());
    EXPECT_FALSE(w.PortfolioEditor().LoadedPortfolio().has_value());
    EXPECT_TRUE(w.PortfolioEditor().PortfolioRows().empty());
    EXPECT_TRUE(w.PortfolioRunner().PortfolioResultCache().empty());
    EXPECT_FALSE(w.PortResultsEmpty->isHidden());
    EXPECT_FALSE(window.StoredReturn("p-a").has_value());
    // The run is cancelled on the server as well, not merely ignored in the window.
    EXPECT_EQ(window.Research().Requests("DELETE", "/api/research/").size(), 1u);
}

TEST_F(PortfolioScriptedTest, AWindowClosedDuringARunLeavesTheRunAlone) {
    MainWindow& w = W();
    Ready();
    w.PortfolioEditor().AddStrategyRow(btc, 50);
    Routes().ScriptNextJob({{"running", 0.5}, {"succeeded", 1}}, ResultJson(0.4),
                           devserver::ResearchJobRoutes::Pace::Manual);
    w.RunPortfolioBtn->click();
    // Waits until the job is on the server, so that the window closes during a run and not before
    // it.
    ASSERT_FALSE(NewestJob(1).isEmpty());
    w.close();
    // After this the reference w is dangling; the lines below use only the server side of the
    // fixture.
    window.Research().DestroyWindow();
    // The client asks the server to cancel; nothing of the window is touched (AddressSanitizer watches).
    EXPECT_TRUE(PumpUntil([&] { return window.Research().Requests("DELETE", "/api/research/").size() == 1; }, 20s));
    // Leaves time for a late answer to arrive while the window no longer exists.
    PumpFor(300ms);
}

}  // namespace
}  // namespace tavlin::testing
