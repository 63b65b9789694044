// The strategy comparison: end to end against the development server computing it with the engine, and
// with research-job clients that answer late, fail, or answer for strategies no longer selected; the
// picker's texts and the signature as tables.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/results/CompareJobResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "desktop/Views/MainWindow/features/research/StrategyComparison.h"
#include "desktop/controls/LoadingOverlay.h"
#include "tests/desktop/Views/features/research/CompareTestClients.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// A saved strategy on the chart's own market.
SavedStrategy OnChart(MainWindow& w, std::string name, std::string id, double level = 30) {
    // The market fields are overwritten with those of the live feed, so the strategy runs on the
    // candles the chart holds. The level goes into the strategy's document, which lets a test make
    // several strategies that differ in their JSON.
    SavedStrategy s = Saved(std::move(name), std::move(id));
    const ChartFeed::Market& market = w.Feed().CurrentMarket();
    s.TickerId = market.TickerId;
    s.Symbol = market.Symbol;
    s.Exchange = market.Exchange;
    s.Market = market.Market;
    s.Timeframe = market.Timeframe;
    s.StrategyJson = Strategy::WriteStrategyJson(SampleStrategy(TradeDirection::Long, level));
    return s;
}

std::vector<double> LocalNormReturns(const std::vector<CandleDto>& candles, const Strategy& strategy) {
    const BacktestResult result = Backtest(candles).Run(strategy);
    std::vector<double> values;
    // Equity becomes a return on the initial capital: 10,500 on a start of 10,000 gives 0.05. The
    // tests compare these values exactly with the server's, so the form of the calculation matters
    // as well as its meaning.
    for (const EquityPoint& p : result.EquityCurve()) values.push_back(p.Equity / result.InitialCapital() - 1);
    return values;
}

class ComparisonTest : public ::testing::Test {
protected:
    // The flag decides whether the server computes jobs. The default argument also gives
    // GoogleTest the constructor without parameters that TEST_F needs.
    explicit ComparisonTest(bool computing = true) : research(ResearchWindow::Setup{.Computing = computing}) {}
    MainWindow& W() { return research.Window(); }
    StrategyComparison& C() { return W().Comparison(); }
    void Library(std::vector<SavedStrategy> strategies) {
        // This replaces the whole library, so a second call drops the strategies of the first.
        W().SavedStrategies().EditStrategies() = std::move(strategies);
    }
    // Opens the picker and picks the card with this label.
    void PickFromPicker(const QString& label) {
        C().OnAddCompareStrategy();
        QApplication::processEvents();
        Flyout* picker = C().Picker();
        // An ASSERT in a helper leaves only the helper. The calling test carries on after this
        // failure, and its next wait is likely to fail too.
        ASSERT_NE(picker, nullptr);
        for (Border* card : picker->findChildren<Border*>(QStringLiteral("StrategyCard"))) {
            if (card->findChild<QLabel*>(QStringLiteral("StrategyLabel"))->text() == label) {
                QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
                ResearchWindow::Settle();
                // The loop ends right after the click, because picking may close the picker and
                // delete the cards the loop still points to.
                return;
            }
        }
        ADD_FAILURE() << "no card " << label.toStdString();
    }
    bool WaitIdle() {
        // This is also true when no comparison has started yet. Where a run must have taken place,
        // wait for the request or the rows as well.
        return PumpUntil([&] { return !C().IsRunning(); }, 60s);
    }
    int Rows() {
        // Only the strategies' rows carry this object name, so the window line, the header and the
        // notes are not counted.
        return static_cast<int>(W().CompareGridHost->findChildren<Grid*>(QStringLiteral("CompareRow")).size());
    }
    QString GridText() {
        QStringList texts;
        for (QLabel* label : W().CompareGridHost->findChildren<QLabel*>()) texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }
    // This counts what reached the development server. Tests that put in their own client count
    // its calls instead.
    std::size_t ComparePosts() { return research.Requests("POST", "/api/research/compare").size(); }

    ResearchWindow research;
};

TEST_F(ComparisonTest, TheBuildersStrategyAndASavedOneGiveTwoRowsWithTheEnginesReturnsAndASecondTriggerSendsNothing) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    const SavedStrategy saved = OnChart(w, "Dip buyer", "s-1");
    Library({saved});
    w.Tools().OpenResearchTool("compare");
    ResearchWindow::Settle();
    // One strategy takes part so far: nothing is sent, the hint shows.
    EXPECT_EQ(ComparePosts(), 0u);
    EXPECT_FALSE(w.CompareEmpty->isHidden());

    PickFromPicker(QStringLiteral("Dip buyer"));
    // All three conditions are needed. Idle alone also holds before the request goes out, and the
    // request alone says nothing about the answer having been drawn.
    ASSERT_TRUE(PumpUntil([&] { return ComparePosts() == 1 && !C().IsRunning() && Rows() == 2; }, 60s))
        << GridText().toStdString();
    ResearchWindow::Settle();

    const std::vector<ComparisonChart::Series>& series = w.CompareChart->HeldSeries();
    ASSERT_EQ(series.size(), 2u);
    // Colours follow the order of the series: the builder's strategy takes the first and the saved
    // one the second.
    EXPECT_EQ(series[0].Color, QColor("#2196f3"));
    EXPECT_EQ(series[1].Color, QColor("#ff9800"));
    EXPECT_TRUE(series[0].Name.endsWith(" (Current)")) << series[0].Name.toStdString();
    EXPECT_EQ(series[1].Name, "Dip buyer");
    const std::vector<CandleDto>& candles = w.Feed().Candles();
    // The expected returns come from running the engine here over the chart's candles. Exact
    // equality holds only if the server ran the same strategy over the same candles.
    EXPECT_EQ(*series[0].ReturnPct, LocalNormReturns(candles, w.Backtests().BuildStrategy()));
    EXPECT_EQ(*series[1].ReturnPct, LocalNormReturns(candles, Strategy::ReadStrategyJson(saved.StrategyJson)));
    EXPECT_FALSE(w.CompareChartBox->isHidden());
    EXPECT_TRUE(w.CompareEmpty->isHidden());
    // The table: the window line, the header and the rows, current first; the cards with their bars.
    const auto rows = w.CompareGridHost->findChildren<Grid*>(QStringLiteral("CompareRow"));
    EXPECT_TRUE(rows[0]->findChild<QLabel*>(QStringLiteral("CompareRowName"))->text().endsWith(" (Current)"));
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("CompareRowName"))->text(), "Dip buyer");
    EXPECT_TRUE(
        w.CompareGridHost->findChild<QLabel*>(QStringLiteral("CompareWindowLine"))->text().startsWith("Window: "));
    const auto bars = w.CompareCardsHost->findChildren<Border*>(QStringLiteral("CompareColorBar"));
    ASSERT_EQ(bars.size(), 2);
    EXPECT_TRUE(C().LastCompareSignature().has_value());

    // The body carries the saved strategy on its own market, by wire and member names.
    const std::string body = research.Requests("POST", "/api/research/compare")[0].Body.toStdString();
    EXPECT_NE(body.find(R"("includeCurrent":true)"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("id":"s-1")"), std::string::npos);
    EXPECT_NE(body.find(R"("market":"Spot")"), std::string::npos);

    // The same trigger again with nothing changed stops at the signature.
    C().TriggerCompare();
    w.Results().SelectTab(QStringLiteral("compare"), true);
    // A request that must not happen cannot be waited for, so the events run for a fixed time
    // before the count is checked.
    PumpFor(300ms);
    EXPECT_EQ(ComparePosts(), 1u);
    EXPECT_EQ(Rows(), 2);

    // Removing the saved one leaves one strategy: the curves and table go, the hint shows.
    Border* trash = nullptr;
    // The button is found by its tooltip, so a change to that wording makes the search come back
    // with null.
    for (Border* b : w.CompareCardsHost->findChildren<Border*>()) {
        if (b->toolTip() == "Remove from comparison") trash = b;
    }
    ASSERT_NE(trash, nullptr);
    QTest::mouseClick(trash, Qt::LeftButton, {}, QPoint(2, 2));
    ResearchWindow::Settle();
    EXPECT_TRUE(C().CompareSelection().empty());
    EXPECT_TRUE(w.CompareChart->HeldSeries().empty());
    EXPECT_FALSE(w.CompareEmpty->isHidden());
    EXPECT_EQ(Rows(), 0);
    // Dropping to one strategy is handled in the window alone: the count still stands at the
    // single request sent for the pair.
    EXPECT_EQ(ComparePosts(), 1u);
}

TEST_F(ComparisonTest, AStrategyOfANewerVersionFailsTheJobWithTheServersSentenceAlone) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    SavedStrategy newer = OnChart(w, "From the future", "f-1");
    const std::string marker = "\"formatVersion\":";
    const std::size_t at = newer.StrategyJson.find(marker);
    ASSERT_NE(at, std::string::npos);
    // This finds the end of the number, so that only its digits are replaced. In
    // "formatVersion":3, it points at the comma, and the text becomes "formatVersion":99, with the
    // rest of the document untouched.
    const std::size_t end = newer.StrategyJson.find_first_not_of("0123456789 ", at + marker.size());
    newer.StrategyJson.replace(at + marker.size(), end - at - marker.size(), "99");
    Library({newer});
    w.Tools().OpenResearchTool("compare");
    PickFromPicker(QStringLiteral("From the future"));
    // The row count is left out of this wait because a failed job draws no rows.
    ASSERT_TRUE(PumpUntil([&] { return ComparePosts() == 1 && !C().IsRunning(); }, 60s));
    ResearchWindow::Settle();
    const auto* failure = w.CompareGridHost->findChild<QLabel*>(QStringLiteral("CompareFailure"));
    ASSERT_NE(failure, nullptr) << GridText().toStdString();
    EXPECT_TRUE(failure->text().contains("newer version")) << failure->text().toStdString();
    EXPECT_FALSE(failure->text().startsWith(StrategyComparison::FailurePrefix()));
    // A failure leaves no signature behind, so the next trigger is not mistaken for a repeat and
    // asks the server again.
    EXPECT_FALSE(C().LastCompareSignature().has_value());
    EXPECT_TRUE(w.CompareChart->HeldSeries().empty());
}

TEST_F(ComparisonTest, AStrategyWhoseMarketIsGoneIsLeftOutWithItsNoteAndNeverSent) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    SavedStrategy gone = OnChart(w, "Delisted", "g-1");
    // The id and the symbol are both changed, so neither of them leads to a market the ticker list
    // knows.
    gone.TickerId = 987654;
    gone.Symbol = "GONEUSDT";
    // The order matters: further down, Fading is reached by its index, 2.
    Library({gone, OnChart(w, "Kept", "k-1", 35), OnChart(w, "Fading", "f-1", 33)});
    w.Tools().OpenResearchTool("compare");
    // The picker offers only the available ones and counts the other in its footer.
    C().OnAddCompareStrategy();
    QApplication::processEvents();
    ASSERT_NE(C().Picker(), nullptr);
    EXPECT_EQ(C().Picker()->findChildren<Border*>(QStringLiteral("StrategyCard")).size(), 2);
    const auto* footer = C().Picker()->findChild<QLabel*>(QStringLiteral("ComparePickerFooter"));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text(), StrategyComparison::UnavailableFooter(1));
    // The picker is closed again because PickFromPicker opens one of its own.
    C().Picker()->hide();
    ResearchWindow::Settle();

    PickFromPicker(QStringLiteral("Kept"));
    PickFromPicker(QStringLiteral("Fading"));
    // Three rows are the builder's strategy and the two picked ones.
    ASSERT_TRUE(PumpUntil([&] { return !C().IsRunning() && Rows() == 3; }, 60s)) << GridText().toStdString();
    // The count is remembered instead of fixed, because the two picks may have led to one request
    // or to two. Only the one extra request after the refresh matters.
    const std::size_t posts = ComparePosts();
    // Fading's coin disappears from the ticker list: it is removed, the note names it, it is not sent.
    W().SavedStrategies().EditStrategies()[2].TickerId = 987655;
    C().RefreshCompareSelection(false);
    ASSERT_TRUE(PumpUntil([&] { return ComparePosts() == posts + 1 && !C().IsRunning() && Rows() == 2; }, 60s))
        << GridText().toStdString();
    ResearchWindow::Settle();
    ASSERT_TRUE(C().LeftOutNote().has_value());
    EXPECT_TRUE(C().LeftOutNote()->startsWith(QString::fromUtf8("Left out \u2014 \u201CFading\u201D: ")))
        << C().LeftOutNote()->toStdString();
    EXPECT_EQ(C().CompareSelection().size(), 1u);
    const auto* note = w.CompareGridHost->findChild<QLabel*>(QStringLiteral("CompareLeftOutNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), *C().LeftOutNote());
    const auto requests = research.Requests("POST", "/api/research/compare");
    // Only the last request is checked for Fading, since the earlier ones sent it while its market
    // was still there. The delisted strategy must be missing from all of them, so the next line
    // goes through the whole log.
    EXPECT_EQ(requests.back().Body.indexOf("f-1"), -1);
    for (const auto& request : requests) EXPECT_EQ(request.Body.indexOf("g-1"), -1);
}

TEST_F(ComparisonTest, TheWindowClosedWhileAComparisonRunsGetsNothingBack) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    Library({OnChart(w, "One", "o-1"), OnChart(w, "Two", "t-2", 35)});
    w.Tools().OpenResearchTool("compare");
    PickFromPicker(QStringLiteral("One"));
    // The wait ends as soon as the request is out, not when the answer is in, so that the window
    // is destroyed with the comparison still under way.
    ASSERT_TRUE(PumpUntil([&] { return ComparePosts() == 1; }, 20s));
    // The reference w refers to the destroyed window from here on and must not be used again.
    research.DestroyWindow();
    PumpFor(1500ms);  // the job ends on the server; AddressSanitizer watches the resumption
}

// With clients that answer as the test says.
class ComparisonScriptedTest : public ComparisonTest {
protected:
    // The server does not compute here; each test gives the window a client with prepared answers.
    ComparisonScriptedTest() : ComparisonTest(false) {}

    // An answer with the current strategy and the given entries, each with three returns.
    static std::function<std::shared_ptr<void>()> Answer(std::vector<std::string> ids, bool current = true) {
        // The ids are captured by copy because the answer is built later, when the arguments of
        // this function are gone. Each call makes a new result, so no two answers share one.
        return [ids, current] {
            auto result = std::make_shared<CompareJobResult>();
            const auto entry = [](const std::string& id) {
                CompareEntryDto e;
                e.Id = id;
                e.Name = id;
                e.Metrics->TotalReturn = 0.1;
                e.Metrics->TotalTrades = 3;
                // The last return equals the TotalReturn set above, so the curve and the table
                // tell the same story.
                e.NormReturns = std::vector<double>{0, 0.05, 0.1};
                return e;
            };
            if (current) result->Current = entry("");
            for (const std::string& id : ids) result->Entries->push_back(entry(id));
            // A shared_ptr to void keeps the deleter of the type it was made with, so the result
            // is still destroyed as a CompareJobResult.
            return std::static_pointer_cast<void>(result);
        };
    }
    void Ready(std::shared_ptr<TimedClient> client) {
        // The client goes in first, because opening the tool or picking a strategy may start a
        // comparison, which has to reach this client.
        W().Runs().UseClient(client);
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
        Library({OnChart(W(), "One", "o-1"), OnChart(W(), "Two", "t-2", 35)});
        W().Tools().OpenResearchTool("compare");
    }
    // Watches the loading overlay for ever having been shown.
    struct ShowSpy : QObject {
        // Once set, this stays true, so a caption that appeared only for a moment is still noticed
        // after it has gone.
        bool shown = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) shown = true;
            // Returning false lets the event go on to the overlay, which therefore behaves as it
            // would without the spy.
            return false;
        }
    };
};

TEST_F(ComparisonScriptedTest, OnlyAnAnswerSlowerThan150msShowsTheLoadingCaption) {
    // The first comparison is answered at once and the second after 600 ms, one well below and one
    // well above the 150 ms limit.
    auto client = std::make_shared<TimedClient>(
        std::vector<TimedClient::Answer>{{0ms, Answer({"o-1"})}, {600ms, Answer({"o-1", "t-2"})}});
    Ready(client);
    ShowSpy spy;
    LoadingOverlay* overlay = W().ResearchResults().CompareOverlay();
    overlay->installEventFilter(&spy);
    PickFromPicker(QStringLiteral("One"));
    ASSERT_TRUE(WaitIdle());
    // Waiting 250 ms goes past the limit, so a delayed caption that was not called off when the
    // answer came would show up here.
    PumpFor(250ms);
    EXPECT_FALSE(spy.shown) << "a fast answer never shows the caption";
    EXPECT_EQ(Rows(), 2);

    PickFromPicker(QStringLiteral("Two"));
    ASSERT_TRUE(PumpUntil([&] { return spy.shown; }, 5s));
    EXPECT_EQ(overlay->Caption()->text(), StrategyComparison::LoadingText());
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(Rows(), 3);
    overlay->removeEventFilter(&spy);
}

TEST_F(ComparisonScriptedTest, AResearchFailureShowsAloneAndAnyOtherAfterItsPrefix) {
    struct Case {
        bool research;
        QString shown;
    };
    const Case cases[] = {{true, QStringLiteral("The server couldn't compare those.")},
                          {false, QStringLiteral("Compare failed: the line broke")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        TimedClient::Answer failing;
        failing.Failure = c.research ? "The server couldn't compare those." : "the line broke";
        failing.ResearchFailure = c.research;
        auto client = std::make_shared<TimedClient>(std::vector<TimedClient::Answer>{failing});
        // A new client for each case starts its call count at zero, which is why both passes can
        // wait for exactly one call.
        W().Runs().UseClient(client);
        if (W().EntryConditionCount() == 0) {
            research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
            Library({OnChart(W(), "One", "o-1")});
            W().Tools().OpenResearchTool("compare");
            PickFromPicker(QStringLiteral("One"));
        } else {
            // The second case reuses the window and its selection. Triggering again is enough,
            // because the failure before it stored no signature that would stop the request.
            C().TriggerCompare();
        }
        ASSERT_TRUE(PumpUntil([&] { return client->CallsOf("compare") == 1 && !C().IsRunning(); }, 10s));
        ResearchWindow::Settle();
        const auto* failure = W().CompareGridHost->findChild<QLabel*>(QStringLiteral("CompareFailure"));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->text(), c.shown);
        // One item in the layout means that the message stands alone, with no table and no message
        // left from the case before.
        EXPECT_EQ(W().CompareGridHost->layout()->count(), 1);
    }
}

TEST_F(ComparisonScriptedTest, AnEntryNoLongerSelectedIsSkippedAndTakesNoColour) {
    // The unknown entry comes first on purpose. If it used up a colour, One would get slot 2
    // instead of slot 1.
    auto client =
        std::make_shared<TimedClient>(std::vector<TimedClient::Answer>{{0ms, Answer({"not-selected", "o-1"})}});
    Ready(client);
    PickFromPicker(QStringLiteral("One"));
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    const auto& series = W().CompareChart->HeldSeries();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].Name, "One");
    EXPECT_EQ(series[1].Color, StrategyComparison::SlotColor(1));
    EXPECT_EQ(Rows(), 2);
    const auto* request = dynamic_cast<const CompareJobRequest*>(client->Calls().at(0).Request.get());
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->IncludeCurrent);
    ASSERT_EQ(request->Strategies->size(), 1u);
    EXPECT_EQ((*request->Strategies)[0].Exchange, "binance");
}

TEST_F(ComparisonScriptedTest, ThreeSelectedDimTheButtonAndThePickerSaysWhy) {
    auto client = std::make_shared<TimedClient>(std::vector<TimedClient::Answer>{{0ms, Answer({})}});
    Ready(client);
    // This replaces the two strategies that Ready put in. The fourth one is needed so that the
    // picker is empty because of the limit, and not because every strategy has been added.
    Library({OnChart(W(), "One", "o-1"), OnChart(W(), "Two", "t-2", 31), OnChart(W(), "Three", "h-3", 32),
             OnChart(W(), "Four", "f-4", 33)});
    for (const char* name : {"One", "Two", "Three"}) PickFromPicker(QString::fromLatin1(name));
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    // Three saved strategies and the builder's own make up the four that the limit allows.
    EXPECT_EQ(C().CompareSelection().size(), 3u);
    EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*W().AddCompareBtn), 0.4);
    // The dimmed button is no dead end: its handler still opens the picker, which then shows the
    // reason in place of the cards.
    C().OnAddCompareStrategy();
    QApplication::processEvents();
    EXPECT_TRUE(C().Picker()->findChildren<Border*>(QStringLiteral("StrategyCard")).isEmpty());
    EXPECT_EQ(C().Picker()->findChild<QLabel*>(QStringLiteral("StrategyPickerEmpty"))->text(),
              QString::fromUtf8("Max 4 strategies \u2014 remove one first."));
    C().Picker()->hide();
    // The reset empties the selection and forgets the signature.
    W().ResearchResults().ResetResearchTools();
    ResearchWindow::Settle();
    EXPECT_TRUE(C().CompareSelection().empty());
    EXPECT_FALSE(C().LastCompareSignature().has_value());
    EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*W().AddCompareBtn), 1.0);
}

TEST(ComparisonTextsTest, ThePickersEmptyTextsAndFooter) {
    struct Case {
        std::size_t selected;
        bool libraryEmpty;
        const char* text;
    };
    // The second case fixes the order of the checks: with three selected, the limit is named even
    // if the library is empty.
    const Case cases[] = {{3, false, "Max 4 strategies \u2014 remove one first."},
                          {3, true, "Max 4 strategies \u2014 remove one first."},
                          {0, true, "No saved strategies yet."},
                          {1, false, "All strategies added."}};
    for (const Case& c : cases)
        EXPECT_EQ(StrategyComparison::PickerEmptyText(c.selected, c.libraryEmpty), QString::fromUtf8(c.text));
    // With nothing unavailable the footer is empty. The next two cases cover the singular and the
    // plural, which differ in the verb as well as the noun.
    EXPECT_EQ(StrategyComparison::UnavailableFooter(0), QString());
    EXPECT_EQ(StrategyComparison::UnavailableFooter(1),
              QString::fromUtf8("1 strategy is saved on a market that isn't available any more \u2014 open it and pick "
                                "another coin to compare it."));
    EXPECT_EQ(StrategyComparison::UnavailableFooter(2),
              QString::fromUtf8("2 strategies are saved on a market that isn't available any more \u2014 open it and "
                                "pick another coin to compare it."));
    const SavedStrategy s = Saved("Name", "id-1", "4h");
    const ResearchStrategyDto dto = StrategyComparison::ToResearchStrategy(s);
    // The exchange goes out in lower case while the market keeps its capital letter, so the two
    // are not written by the same rule.
    EXPECT_EQ(dto.Exchange, "binance");
    EXPECT_EQ(dto.Market, "Spot");
    EXPECT_EQ(dto.Timeframe, "4h");
    EXPECT_EQ(dto.Id, "id-1");
    EXPECT_EQ(StrategyComparison::ComparePalette()[0], QColor("#2196f3"));
    // Slots past the end start again: slot 5 gives the first colour, while slot 4 still has its
    // own. That fits a palette of five, where 5 modulo 5 is 0.
    EXPECT_EQ(StrategyComparison::SlotColor(5), QColor("#2196f3"));
    EXPECT_EQ(StrategyComparison::SlotColor(4), QColor("#ec4899"));
}

// The signature's parts: the chart's market and range, the builder's document, each other strategy.
TEST_F(ComparisonScriptedTest, TheSignatureJoinsTheChartTheCurrentDocumentAndEachStrategy) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    const SavedStrategy one = OnChart(w, "One", "o-1");
    const std::string with = C().CompareSignature(true, {one});
    const std::string without = C().CompareSignature(false, {one});
    // A broken bar separates the parts and a plain bar the fields within a part. With the
    // builder's strategy and one other there are three parts; each further strategy would add one.
    const QStringList parts = QString::fromStdString(with).split(QString::fromUtf8("\u00A6"));
    ASSERT_EQ(parts.size(), 3);
    const ChartFeed::Market& market = w.Feed().CurrentMarket();
    const std::vector<CandleDto>& candles = w.Feed().Candles();
    // The candles enter only through the first and last opening times. A chart that moves on by a
    // candle therefore gives a new signature and a new comparison.
    EXPECT_EQ(parts[0].toStdString(), EnumToString(market.Exchange) + "|" + market.Symbol + "|" +
                                          EnumToString(market.Market) + "|" + market.Timeframe.Value() + "|" +
                                          candles.front().OpenTime().ToRoundTripString() + "|" +
                                          candles.back().OpenTime().ToRoundTripString());
    EXPECT_EQ(parts[1].toStdString(), Strategy::WriteStrategyJson(w.Backtests().BuildStrategy()));
    EXPECT_EQ(parts[2].toStdString(),
              "o-1|" + one.StrategyJson + "|" + one.Symbol + "|" + one.Timeframe.Value() + "|Spot");
    // Without the builder's strategy its part stays in place but empty, so the parts after it keep
    // their positions.
    EXPECT_TRUE(QString::fromStdString(without).split(QString::fromUtf8("\u00A6"))[1].isEmpty());
    EXPECT_NE(with, C().CompareSignature(true, {}));

    // Stored only with two rows or more: a one-row answer is asked again next time.
    auto client = std::make_shared<TimedClient>(
        std::vector<TimedClient::Answer>{{0ms, Answer({}, true)}, {0ms, Answer({"o-1"}, true)}});
    w.Runs().UseClient(client);
    // The library holds the very strategy used for the signatures above, so the stored one can be
    // compared with a fresh calculation at the end.
    Library({one});
    w.Tools().OpenResearchTool("compare");
    PickFromPicker(QStringLiteral("One"));
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(C().LastCompareSignature().has_value());
    C().TriggerCompare();
    // The second call proves the point: nothing changed between the two triggers, so a signature
    // stored after the first answer would have stopped this one.
    ASSERT_TRUE(PumpUntil([&] { return client->CallsOf("compare") == 2 && !C().IsRunning(); }, 10s));
    ResearchWindow::Settle();
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(C().LastCompareSignature(), std::optional<std::string>(C().CompareSignature(true, {one})));
}

}  // namespace
}  // namespace tavlin::testing
