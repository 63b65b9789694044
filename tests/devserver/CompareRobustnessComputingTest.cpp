// The comparison and the timing robustness as the development server computes them: the start bars and
// the summary rule of the robustness, both kinds against local engine runs on the same candles, and the
// routes that take them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "core/errors/Errors.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/research/CompareComputation.h"
#include "devserver/research/RobustnessComputation.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

using devserver::CompareComputation;
using devserver::RobustnessComputation;

// The local runs and the server's clock (see StartComputing) both use this one instant, so candles
// made here and candles the server makes for a request end at the same time. With the real clock
// the two windows could drift apart between the calls.
const DateTime kNow = DateTime::Utc(2026, 6, 1, 12, 0, 0);

// One market object serves all calls, and each call passes the same instant, so asking twice for a
// symbol, timeframe and count is meant to give the same series. The tests lean on that when they
// rebuild the candles to check a result.
std::vector<CandleDto> MarketCandles(const char* symbol, TavlinTimeframe timeframe, int count) {
    static const devserver::SyntheticMarket market;
    return market.Candles(symbol, "spot", timeframe, count, std::nullopt, std::nullopt, kNow);
}

// The text goes through the program's own writer, so the computations read a document in the form
// the program saves. An index past the starter list throws from at().
std::string StarterText(std::size_t index) {
    return Strategy::WriteStrategyJson(*StarterStrategies::All().at(index).Strategy);
}

// The same document, marked as written by a format version this program doesn't know yet.
std::string NewerText() {
    // The number right after the marker is replaced, up to the first character that is neither a
    // digit nor a space: a text with "formatVersion": 1, becomes "formatVersion":99, and the rest
    // stays as it was. The marker must occur in the writer's output exactly as spelled here, with
    // the colon directly after the quote.
    std::string text = StarterText(0);
    const std::string marker = "\"formatVersion\":";
    const std::size_t at = text.find(marker) + marker.size();
    text.replace(at, text.find_first_not_of("0123456789 ", at) - at, "99");
    return text;
}

// The start bars lie in the first third, counted in whole bars: for 300 candles the third is 100,
// and 4 offsets step by 25, giving 0, 25, 50 and 75. The end of the third is itself never a start.
// With 5 candles the third is a single bar, so all three starts fall on 0, and an empty window
// still gives one entry per offset.
TEST(RobustnessComputationTest, StartBarsSpreadEvenlyOverTheFirstThirdOfTheWindow) {
    struct Case {
        std::size_t candles;
        int offsets;
        std::vector<std::size_t> bars;
    };
    const Case cases[] = {
        {300, 4, {0, 25, 50, 75}},
        {300, 1, {0}},
        {40, 3, {0, 4, 8}},  // a third of 40 is 13
        {5, 3, {0, 0, 0}},   // a short window repeats its first bar
        {0, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.candles) + " candles, " + std::to_string(c.offsets) + " offsets");
        EXPECT_EQ(RobustnessComputation::StartBars(c.candles, c.offsets), c.bars);
    }
    // The count must lie from 1 to MaxOffsets; the values just outside both ends are refused with
    // ArgumentError, not clamped.
    for (int offsets : {0, -1, RobustnessComputation::MaxOffsets + 1}) {
        EXPECT_THROW(RobustnessComputation::StartBars(300, offsets), ArgumentError) << offsets;
    }
    const std::vector<std::size_t> twelve = RobustnessComputation::StartBars(5000, 12);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve.front(), 0u);
    // Integer division makes the bound 1666, and the last start must stay below it, so even the
    // shortest run keeps more than two thirds of the candles.
    EXPECT_LT(twelve.back(), 5000u / 3);
    EXPECT_TRUE(std::is_sorted(twelve.begin(), twelve.end()));
}

TEST(RobustnessComputationTest, TheSummaryRuleGivesScoreAndVerdictFromTheSpreadAndThePositiveShare) {
    // returns and traded are parallel, one element per run. The expected figures cover the traded
    // runs only, and a score of 0 means that the row fixes no exact score, unless its verdict is
    // "Insufficient".
    struct Case {
        const char* name;
        std::vector<double> returns;
        std::vector<bool> traded;
        int traded_count;
        double median, best, worst, positive;
        int score;
        const char* verdict;
    };
    const Case cases[] = {
        // spread 0.04, scale 0.15: consistency 0.789; all positive: score round(50 + 39.47) = 89.
        {"tight and positive",
         {0.08, 0.10, 0.12, 0.10},
         {true, true, true, true},
         4,
         0.10,
         0.12,
         0.08,
         1.0,
         89,
         "Robust"},
        // spread 0.3, scale 0.1: consistency 0.25; 3 of 4 positive: 37.5 + 12.5 = 50.
        {"wide but mostly positive",
         {0.05, 0.20, -0.10, 0.05},
         {true, true, true, true},
         4,
         0.05,
         0.20,
         -0.10,
         0.75,
         50,
         "Moderate"},
        // tight, but only two thirds positive: score ≥ 70 alone is not "Robust".
        {"tight, two thirds positive",
         {0.01, 0.02, -0.001},
         {true, true, true},
         3,
         0.01,
         0.02,
         -0.001,
         2.0 / 3,
         0,
         "Moderate"},
        {"wide and negative",
         {-0.30, 0.10, -0.50, -0.20},
         {true, true, true, true},
         4,
         -0.25,
         0.10,
         -0.50,
         0.25,
         0,
         "Fragile"},
        // Runs that did not trade count for nothing.
        {"two traded runs", {0.10, 0.50, 0.20}, {true, false, true}, 2, 0.15, 0.20, 0.10, 1.0, 0, "Insufficient"},
        {"no traded run", {0, 0}, {false, false}, 0, 0, 0, 0, 0, 0, "Insufficient"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RobustnessJobResult r = RobustnessComputation::Summarize(c.returns, c.traded);
        EXPECT_EQ(r.TradedCount, c.traded_count);
        // The median of an even number of runs is the mean of the middle two, as in -0.30 and
        // -0.20 giving -0.25, so the figures are compared with a tolerance for rounding.
        EXPECT_NEAR(r.MedianReturn, c.median, 1e-12);
        EXPECT_NEAR(r.BestReturn, c.best, 1e-12);
        EXPECT_NEAR(r.WorstReturn, c.worst, 1e-12);
        EXPECT_NEAR(r.PositiveFraction, c.positive, 1e-12);
        EXPECT_EQ(r.Verdict, c.verdict);
        if (c.score > 0) {
            EXPECT_EQ(r.Score, c.score);
        }
        EXPECT_GE(r.Score, 0);
        EXPECT_LE(r.Score, 100);
        // Too few traded runs must give a score of exactly 0, even where those runs were all
        // positive, as with the two traded runs of 0.10 and 0.20.
        if (std::string(c.verdict) == "Insufficient") {
            EXPECT_EQ(r.Score, 0);
        }
    }
    // A tight, all-positive spread scores above a wide one.
    const auto scoreOf = [](std::vector<double> returns) {
        return RobustnessComputation::Summarize(returns, std::vector<bool>(returns.size(), true)).Score;
    };
    // The low 0.0001 keeps the second set all positive, so both sets have the same positive share
    // and the difference in score comes from the returns' spread alone: 0.02 against 0.4999.
    EXPECT_GT(scoreOf({0.10, 0.11, 0.12}), scoreOf({0.0001, 0.11, 0.5}));
}

TEST(RobustnessComputationTest, TheFiguresAreThoseOfLocalRunsFromTheSameStartBars) {
    const std::vector<CandleDto> candles = MarketCandles("BTCUSDT", TavlinTimeframe::OneHour(), 600);
    ASSERT_EQ(candles.size(), 600u);
    for (std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE("starter " + std::to_string(index));
        const std::string text = StarterText(index);
        const Strategy strategy = Strategy::ReadStrategyJson(text);
        std::vector<double> returns;
        std::vector<bool> traded;
        // Each run starts at a later bar but ends at the same last candle, so the windows differ
        // only in how much of the beginning they leave out.
        for (std::size_t start : RobustnessComputation::StartBars(candles.size(), 12)) {
            const std::vector<CandleDto> window(candles.begin() + static_cast<std::ptrdiff_t>(start), candles.end());
            const BacktestResult local = Backtest(window).Run(strategy);
            returns.push_back(local.TotalReturn());
            // A run counts as traded when it closed a trade or still holds a position at the end.
            // Looking at the closed trades alone would drop a run that bought once and never sold.
            traded.push_back(!local.Trades().empty() || local.OpenPosition().has_value());
        }
        const std::atomic<bool> canceled{false};
        // One worker and four must give the same figures, so the result may not depend on the
        // order in which parallel runs finish. The comparison is exact because both sides run the
        // same engine on the same candles and summarize with the same rule.
        for (unsigned workers : {1u, 4u}) {
            const std::optional<RobustnessJobResult> server =
                RobustnessComputation::Run(text, candles, 12, workers, canceled);
            ASSERT_TRUE(server.has_value());
            const RobustnessJobResult expected = RobustnessComputation::Summarize(returns, traded);
            EXPECT_EQ(server->TradedCount, expected.TradedCount);
            EXPECT_EQ(server->MedianReturn, expected.MedianReturn);
            EXPECT_EQ(server->BestReturn, expected.BestReturn);
            EXPECT_EQ(server->WorstReturn, expected.WorstReturn);
            EXPECT_EQ(server->Score, expected.Score);
            EXPECT_EQ(server->Verdict, expected.Verdict);
        }
    }
    // A flag that is already set gives an empty optional, not a summary of part of the runs. An
    // unreadable document is an error instead and throws, as the next check shows with the flag
    // unset.
    const std::atomic<bool> canceled{true};
    EXPECT_FALSE(RobustnessComputation::Run(StarterText(0), candles, 12, 2, canceled).has_value());
    const std::atomic<bool> running{false};
    EXPECT_THROW(RobustnessComputation::Run(NewerText(), candles, 12, 2, running), JsonFormatError);
}

TEST(CompareComputationTest, EveryStrategyRunsOnItsOwnMarketAndItsReturnsAreTheLocalRunsEquity) {
    CompareJobRequest request;
    request.IncludeCurrent = true;
    request.StrategyJson = StarterText(0);
    request.Exchange = "binance";
    request.Symbol = "BTCUSDT";
    request.Market = "Spot";
    request.Timeframe = "1h";
    ResearchStrategyDto eth{"id-eth", "ETH swing", StarterText(1), "binance", "ETHUSDT", "Spot", "4h"};
    // This entry repeats the document and the market of the current strategy, which shows below
    // that equal markets are still asked for once per strategy.
    ResearchStrategyDto btc{"id-btc", "BTC again", StarterText(0), "binance", "BTCUSDT", "Spot", "1h"};
    request.Strategies = std::vector<ResearchStrategyDto>{eth, btc};
    std::vector<std::string> asked;
    // Stands in for the market source and notes each question, so the test can check what was
    // asked and in which order. The timeframe must be one that TryParse knows, since its result is
    // dereferenced unchecked.
    const auto candlesOf = [&](const std::string& exchange, const std::string& symbol, const std::string& market,
                               const std::string& timeframe) {
        asked.push_back(exchange + "|" + symbol + "|" + market + "|" + timeframe);
        return MarketCandles(symbol.c_str(), *TavlinTimeframe::TryParse(timeframe), 300);
    };
    const CompareJobResult result = CompareComputation::Run(request, candlesOf);
    // The current strategy comes first, then the others in the order of the request; the names
    // arrive just as the request spelled them.
    EXPECT_EQ(asked, (std::vector<std::string>{"binance|BTCUSDT|Spot|1h", "binance|ETHUSDT|Spot|4h",
                                               "binance|BTCUSDT|Spot|1h"}));
    ASSERT_TRUE(result.Current.has_value());
    ASSERT_EQ(result.Entries->size(), 2u);
    EXPECT_EQ((*result.Entries)[0].Id, "id-eth");
    EXPECT_EQ((*result.Entries)[0].Name, "ETH swing");
    EXPECT_EQ((*result.Entries)[1].Id, "id-btc");

    // Repeats the run locally and holds the entry against it. The sizes are asserted first because
    // the loop indexes both series by candle; a failed assertion leaves only this lambda, not the
    // whole test.
    const auto check = [](const CompareEntryDto& entry, const std::string& text,
                          const std::vector<CandleDto>& candles) {
        const BacktestResult local = Backtest(candles).Run(Strategy::ReadStrategyJson(text));
        ASSERT_EQ(entry.NormReturns->size(), local.EquityCurve().size());
        ASSERT_EQ(entry.NormReturns->size(), candles.size());
        for (std::size_t i = 0; i < candles.size(); ++i) {
            // A return is the equity relative to the starting capital: 10,500 on a capital of
            // 10,000 gives 0.05.
            EXPECT_EQ((*entry.NormReturns)[i], local.EquityCurve()[i].Equity / local.InitialCapital() - 1) << i;
        }
        EXPECT_EQ(entry.Metrics->TotalReturn, local.TotalReturn());
        EXPECT_EQ(entry.Metrics->TotalTrades, static_cast<int>(local.Trades().size()));
    };
    check(*result.Current, StarterText(0), MarketCandles("BTCUSDT", TavlinTimeframe::OneHour(), 300));
    check((*result.Entries)[0], StarterText(1), MarketCandles("ETHUSDT", *TavlinTimeframe::TryParse("4h"), 300));

    // Without the current strategy there is no Current entry.
    request.IncludeCurrent = false;
    EXPECT_FALSE(CompareComputation::Run(request, candlesOf).Current.has_value());

    // A document of a newer version fails the comparison with a text that names the strategy.
    eth.StrategyJson = NewerText();
    request.Strategies = std::vector<ResearchStrategyDto>{eth};
    // The error is caught by hand because EXPECT_THROW would check only its type, while here the
    // full text matters: it must carry the strategy's name and the reason.
    try {
        CompareComputation::Run(request, candlesOf);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The strategy \u201C"
                  "ETH swing\u201D couldn't be read: This strategy was saved by a newer version of Tavlin. Update "
                  "Tavlin to open it.");
    }
    // A market without candles in the window, too.
    const auto none = [](const std::string&, const std::string&, const std::string&, const std::string&) {
        return std::vector<CandleDto>();
    };
    // The document of this strategy is readable, so the error can only come from the empty candle
    // list.
    request.Strategies = std::vector<ResearchStrategyDto>{btc};
    EXPECT_THROW(CompareComputation::Run(request, none), std::runtime_error);
}

class CompareRobustnessRoutesTest : public DevServerTest {
protected:
    // QuickSettings leaves research jobs to be moved by the test; here the server computes them
    // itself, with its clock held at kNow. Call it before the helpers below, because Start sets
    // the address and the token they use.
    void StartComputing() {
        auto settings = QuickSettings();
        settings.ComputeResearch = true;
        settings.Clock = [] { return kNow; };
        Start(settings);
    }
    // The fields both kinds of job share; the tests add what belongs to one kind, such as offsets
    // or strategies. The window is given by the open times of its first and last candle, and both
    // candles belong to it.
    QJsonObject WindowBody() {
        const auto candles = MarketCandles("BTCUSDT", TavlinTimeframe::OneHour(), 300);
        return QJsonObject{{"strategyJson", QString::fromStdString(StarterText(0))},
                           {"exchange", "binance"},
                           {"symbol", "BTCUSDT"},
                           {"market", "Spot"},
                           {"timeframe", "1h"},
                           {"windowStart", QString::fromStdString(candles.front().OpenTime().ToRoundTripString())},
                           {"windowEnd", QString::fromStdString(candles.back().OpenTime().ToRoundTripString())},
                           {"target", "TotalReturn"}};
    }
    // Submits, waits for the end and gives the last status.
    QJsonObject Finished(const QString& kind, const QJsonObject& body) {
        const HttpAnswer submitted = Fetch("POST", QUrl(base + "/api/research/" + kind),
                                           QJsonDocument(body).toJson(QJsonDocument::Compact), token);
        EXPECT_EQ(submitted.Status, 200) << submitted.Body.toStdString();
        const QString id = QJsonDocument::fromJson(submitted.Body).object().value("id").toString();
        QJsonObject status;
        EXPECT_TRUE(WaitFor(
            [&] {
                // Each poll overwrites status, so when the wait ends it holds the answer that
                // ended it.
                status = QJsonDocument::fromJson(Fetch("GET", QUrl(base + "/api/research/jobs/" + id), {}, token).Body)
                             .object();
                const QString s = status.value("status").toString();
                // Whatever is neither queued nor running counts as the end, so a failed job is
                // returned as well, and so is an answer without a status. Callers must therefore
                // check the status themselves.
                return s != "queued" && s != "running";
            },
            std::chrono::seconds(60)));
        return status;
    }
    QJsonObject ResultOf(const QJsonObject& status) {
        return QJsonDocument::fromJson(
                   Fetch("GET", QUrl(base + "/api/research/jobs/" + status.value("id").toString() + "/result"), {},
                         token)
                       .Body)
            .object();
    }
};

TEST_F(CompareRobustnessRoutesTest, BothKindsRunOnTheServerAndABadRequestOrDocumentIsRefusedReadably) {
    StartComputing();
    QJsonObject robustness = WindowBody();
    robustness["offsets"] = 12;
    const QJsonObject done = Finished("robustness", robustness);
    ASSERT_EQ(done.value("status").toString(), "succeeded") << done.value("error").toString().toStdString();
    EXPECT_EQ(done.value("kind").toString(), "robustness");
    EXPECT_EQ(done.value("summary").toString(), "12 start points");
    const QJsonObject figures = ResultOf(done);
    // Only the presence of the figures is checked here; their values are held against local runs
    // in the computation test above.
    EXPECT_TRUE(figures.contains("verdict"));
    EXPECT_TRUE(figures.contains("tradedCount"));

    // A count out of range is refused when the job is submitted, so no job comes into being.
    // Finished can't be used for this, as it expects the submission to answer 200.
    robustness["offsets"] = 0;
    const HttpAnswer refused = Fetch("POST", QUrl(base + "/api/research/robustness"),
                                     QJsonDocument(robustness).toJson(QJsonDocument::Compact), token);
    EXPECT_EQ(refused.Status, 400);
    EXPECT_EQ(QJsonDocument::fromJson(refused.Body).object().value("error").toString(),
              "The number of start points must lie from 1 to 100.");

    QJsonObject compare = WindowBody();
    compare["includeCurrent"] = true;
    compare["strategies"] = QJsonArray{QJsonObject{{"id", "a"},
                                                   {"name", "Other"},
                                                   {"strategyJson", QString::fromStdString(StarterText(1))},
                                                   {"exchange", "binance"},
                                                   {"symbol", "ETHUSDT"},
                                                   {"market", "Spot"},
                                                   {"timeframe", "1h"}}};
    const QJsonObject compared = Finished("compare", compare);
    ASSERT_EQ(compared.value("status").toString(), "succeeded") << compared.value("error").toString().toStdString();
    const QJsonObject entries = ResultOf(compared);
    EXPECT_TRUE(entries.value("current").isObject());
    ASSERT_EQ(entries.value("entries").toArray().size(), 1);
    EXPECT_EQ(entries.value("entries").toArray()[0].toObject().value("id").toString(), "a");
    // One return per candle of the 300-candle window. The strategy carries no window of its own;
    // the one in the request applies to it too.
    EXPECT_EQ(entries.value("entries").toArray()[0].toObject().value("normReturns").toArray().size(), 300);

    // Qt's JSON values are handed out as copies, so the entry is taken out, changed and put back
    // in a new array; a change to the copy alone would not reach the request.
    QJsonObject newer = compare["strategies"].toArray()[0].toObject();
    newer["strategyJson"] = QString::fromStdString(NewerText());
    compare["strategies"] = QJsonArray{newer};
    // Unlike the bad offset count, an unreadable document is accepted at submission and shows up
    // as a failed job, whose error carries the text for the user.
    const QJsonObject failed = Finished("compare", compare);
    EXPECT_EQ(failed.value("status").toString(), "failed");
    EXPECT_EQ(failed.value("error").toString().toStdString(),
              "The strategy \u201COther\u201D couldn't be read: This strategy was saved by a newer version of Tavlin. "
              "Update Tavlin to open it.");
}

}  // namespace
}  // namespace tavlin::testing
