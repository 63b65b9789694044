/*
 * Checks the research the development server computes itself, from its parts up to a whole job:
 * the candidate conditions, the synthetic market's candles, the grid of a sweep, then an
 * optimization job over HTTP. The first three are called directly and need no server. The job
 * tests start a server with computing turned on and take the sweep's window from that server's own
 * market. They then follow the job through status reads and hub messages until its result can be
 * fetched.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/research/ConditionCandidates.h"
#include "devserver/research/SweepGrid.h"
#include "devserver/routes/ComputedResearchRoutes.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

OptimizationParameterDto Param(const char* name, double min, double max, double step) {
    OptimizationParameterDto parameter;
    parameter.Name = name;
    parameter.Min = min;
    parameter.Max = max;
    parameter.Step = step;
    return parameter;
}

// The condition search's candidates: numbered in order, over a hundred, every palette indicator among
// them with its default periods, every condition text one the strategy document reads back as it was.
TEST(ConditionCandidatesTest, EveryPaletteIndicatorIsTriedInConditionsTheDocumentReadsBack) {
    const auto& all = devserver::ConditionCandidates::All();
    ASSERT_GT(all.size(), 100u);
    // Both sets are filled in the loop and searched after it: indicators for the palette's
    // coverage, texts for duplicates and for the sample rows.
    std::set<std::string> indicators;
    std::set<std::string> texts;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& candidate = all[i];
        SCOPED_TRACE(candidate.DisplayText);
        EXPECT_EQ(candidate.Index, static_cast<int>(i));
        indicators.insert(candidate.IndicatorName);
        // insert reports false in second when the text is already there, so two candidates that
        // read alike fail here.
        EXPECT_TRUE(texts.insert(candidate.DisplayText).second) << "twice";
        const auto condition = Condition::FromJson(json::Parse(candidate.ConditionJson));
        // The JSON is compared as text, so the order of the keys and the way numbers are written
        // have to survive the round trip as well as the values.
        EXPECT_EQ(json::Write(Condition::ToJson(*condition)), candidate.ConditionJson);
        EXPECT_EQ(devserver::ConditionCandidates::DisplayText(*condition), candidate.DisplayText);
        // IndicatorName is the type name of the condition's source, which is what lets the set be
        // compared with the palette's keys below.
        EXPECT_EQ(condition->Source()->TypeFullName(), candidate.IndicatorName);
    }
    for (const auto& key : ConditionTemplate::PaletteKeys()) {
        // Price is exempt as a source only; it still occurs as the value compared with, as in "SMA
        // (20) less than Price (Close)".
        if (key != "Price") {
            EXPECT_TRUE(indicators.count(key)) << key;
        }
    }
    // Texts as the builder's rows read.
    for (const char* text :
         {"RSI (14) crosses above 30", "RSI (14) rising", "SMA (20) less than Price (Close)",
          "CMF (20) greater than -0.05", "MACD (12,26,9) MACD Line crosses above MACD (12,26,9) Signal Line"}) {
        EXPECT_TRUE(texts.count(text)) << text;
    }
}

// The candles of a timeframe are their one-minute candles folded together, so that a chart built
// from the stored one-minute history and one loaded by timeframe show the same bars.
TEST(SyntheticMarketTest, ATimeframesCandlesAreItsMinutesFoldedTogether) {
    const devserver::SyntheticMarket market;
    // 10:17 is on no boundary of the four timeframes, so a candle still open at that time has only
    // part of its minutes.
    const DateTime now = DateTime::Utc(2026, 3, 4, 10, 17, 0);
    for (const char* code : {"5m", "1h", "4h", "1d"}) {
        SCOPED_TRACE(code);
        const TavlinTimeframe timeframe = *TavlinTimeframe::TryParse(code);
        const auto candles = market.Candles("ETHUSDT", "spot", timeframe, 3, std::nullopt, std::nullopt, now);
        ASSERT_EQ(candles.size(), 3u);
        for (const CandleDto& candle : candles) {
            // Minutes are numbered from the Unix epoch, while Ticks counts from an earlier origin,
            // so the epoch's ticks are taken off first.
            const std::int64_t first =
                (candle.OpenTime().Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute;
            // The minutes the candle has had so far, at most its full length. At 10:17 an hourly
            // candle opened at 10:00 has 17, one opened at 09:00 has all 60.
            const std::int64_t minutes =
                std::min<std::int64_t>(timeframe.ToTimeSpan().Ticks() / TimeSpan::TicksPerMinute,
                                       (now.Ticks() - candle.OpenTime().Ticks()) / TimeSpan::TicksPerMinute);
            const CandleDto open = *market.MinuteCandle(2, first);
            // High, low and close start from the first minute, which the loop visits again without
            // changing them. Volume starts at 0, since the first minute would otherwise be added
            // twice.
            double high = open.High(), low = open.Low(), volume = 0, close = open.Close();
            for (std::int64_t m = first; m < first + minutes; ++m) {
                const CandleDto minute = *market.MinuteCandle(2, m);  // ticker 2: ETHUSDT spot
                high = std::max(high, minute.High());
                low = std::min(low, minute.Low());
                volume += minute.Volume();
                close = minute.Close();
            }
            // The prices are picked from the minutes, never calculated, so they must match
            // exactly. Volume is a sum of doubles and may differ in its last bits.
            EXPECT_EQ(candle.Open(), open.Open());
            EXPECT_EQ(candle.High(), high);
            EXPECT_EQ(candle.Low(), low);
            EXPECT_EQ(candle.Close(), close);
            EXPECT_DOUBLE_EQ(candle.Volume(), volume);
        }
    }
}

// With two parameters the last one moves fastest: {1, 5}, {1, 7}, then {2, 5}. Callers reach a
// combination by its index alone, from 0 to Size() - 1, so this order is what an index means.
TEST(SweepGridTest, CombinationsComeInGridOrderWithinTheirRanges) {
    struct Case {
        std::vector<OptimizationParameterDto> parameters;
        std::vector<std::vector<double>> combinations;
    };
    const Case cases[] = {
        {{Param("StopLossPct", 1, 3, 1)}, {{1}, {2}, {3}}},
        // The last value never goes beyond Max, and steps add up without drift.
        {{Param("StopLossPct", 1, 1.35, 0.1)}, {{1}, {1.1}, {1.2}, {1.3}}},
        {{Param("TakeProfitPct", 0.1, 0.3, 0.1)}, {{0.1}, {0.2}, {0.3}}},
        // Max below Min: Min alone.
        {{Param("StopLossPct", 25, 10, 1)}, {{25}}},
        {{Param("StopLossPct", 1, 2, 1), Param("TakeProfitPct", 5, 7, 2)}, {{1, 5}, {1, 7}, {2, 5}, {2, 7}}},
    };
    for (const Case& c : cases) {
        const devserver::SweepGrid grid(c.parameters);
        std::vector<std::vector<double>> combinations;
        for (std::size_t i = 0; i < grid.Size(); ++i) combinations.push_back(grid.Combination(i));
        // The doubles are compared exactly. Adding 0.1 three times gives 0.30000000000000004,
        // which isn't the 0.3 expected, so a grid that built its values by repeated addition would
        // fail.
        EXPECT_EQ(combinations, c.combinations);
    }
    EXPECT_EQ(devserver::SweepGrid::Format(3), "3%");
    EXPECT_EQ(devserver::SweepGrid::Format(1.25), "1.25%");
    // 0.1 + 0.2 is 0.30000000000000004 as a double; the text has to come out rounded, without
    // trailing digits or zeros.
    EXPECT_EQ(devserver::SweepGrid::Format(0.1 + 0.2), "0.3%");
    // Counting never overflows, whatever the ranges.
    EXPECT_EQ(devserver::SweepGrid::CountOf({Param("StopLossPct", 0, 1e300, 1e-300), Param("StopLossPct", 0, 9, 1)}),
              std::numeric_limits<std::uint64_t>::max());
}

class ResearchComputingTest : public DevServerTest {
protected:
    static devserver::DevServerSettings Computing() {
        auto settings = QuickSettings();
        settings.ComputeResearch = true;
        return settings;
    }

    // The body of an hourly sweep over the candles the server has now, so it can be called only
    // after Start. The window ends at the opening of the last candle but one, which leaves out the
    // newest, still forming: of 1,000 candles 999 are in it, as the job's result confirms.
    QByteArray SweepBody(const QString& parameters) {
        const auto candles = server->Market().Candles("BTCUSDT", "spot", TavlinTimeframe::OneHour(), 1000, std::nullopt,
                                                      std::nullopt, DateTime::UtcNow());
        QJsonObject body{
            {"parameters", QJsonDocument::fromJson(parameters.toUtf8()).array()},
            {"strategyJson", QString::fromStdString(StrategyText())},
            {"exchange", "binance"},
            {"symbol", "BTCUSDT"},
            {"market", "Spot"},
            {"timeframe", "1h"},
            {"windowStart", QString::fromStdString(candles.front().OpenTime().ToRoundTripString())},
            {"windowEnd", QString::fromStdString(candles[candles.size() - 2].OpenTime().ToRoundTripString())},
            {"target", "SharpeRatio"}};
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    static std::string StrategyText() {
        return Strategy::WriteStrategyJson(*StarterStrategies::All().front().Strategy);
    }

    QJsonObject Status(const QString& id) {
        return QJsonDocument::fromJson(Fetch("GET", QUrl(base + "/api/research/jobs/" + id), {}, token).Body).object();
    }
};

TEST_F(ResearchComputingTest, OnlySignedInCallersReachTheResearchRoutes) {
    Start(Computing());
    for (const auto& [method, path] : std::vector<std::pair<QString, QString>>{
             {"POST", "/api/research/optimization"},
             {"GET", "/api/research/jobs"},
             {"GET", "/api/research/jobs/00000000-0000-0000-0000-000000000001"},
             {"DELETE", "/api/research/jobs/00000000-0000-0000-0000-000000000001"}}) {
        SCOPED_TRACE((method + " " + path).toStdString());
        // The id is well formed but belongs to no job, and the body is empty. The answer is still
        // 401, so the caller is judged before the id or the body, whether the token is absent or
        // forged.
        EXPECT_EQ(Fetch(method, QUrl(base + path), "{}").Status, 401);
        EXPECT_EQ(Fetch(method, QUrl(base + path), "{}", QByteArray("forged")).Status, 401);
    }
    // An account without runs gets an empty list, not an error.
    EXPECT_EQ(Fetch("GET", QUrl(base + "/api/research/jobs"), {}, token).Body, "[]");
    // The kind of job is the last part of the path; one the server doesn't run is refused with a
    // message that repeats it.
    const HttpAnswer other = Fetch("POST", QUrl(base + "/api/research/tea-leaves"), "{}", token);
    EXPECT_EQ(other.Status, 400);
    EXPECT_EQ(QJsonDocument::fromJson(other.Body).object().value("error").toString(),
              "The development server doesn't run tea-leaves jobs.");
}

// The job runs off the server's thread: while it runs, status reads answer with its progress, and
// every move reaches the account's user hub.
TEST_F(ResearchComputingTest, StatusReadsAnswerWhileTheJobRunsAndTheUserHubHearsEveryMove) {
    Start(Computing());
    // The hub connection is opened before the job is submitted, so that no early move is missed.
    auto user = Connected("/hubs/user");
    // From 0.01 to 50 in steps of 0.01 makes 5,000 combinations, enough work for the job to be
    // caught while it runs.
    const HttpAnswer submitted = Fetch("POST", QUrl(base + "/api/research/optimization"),
                                       SweepBody(R"([{"name":"StopLossPct","min":0.01,"max":50,"step":0.01}])"), token);
    ASSERT_EQ(submitted.Status, 200) << submitted.Body.toStdString();
    const QJsonObject job = QJsonDocument::fromJson(submitted.Body).object();
    const QString id = job.value("id").toString();
    // The answer to the submission comes before the work starts, which is why it says queued and
    // has no finishing time.
    EXPECT_EQ(job.value("status").toString(), "queued");
    EXPECT_EQ(job.value("summary").toString(),
              "StopLossPct 0.01\u2013"
              "50 \u00B7 objective SharpeRatio");
    EXPECT_TRUE(job.value("finishedAt").isNull());

    // The message carries only the job's id; its state has to be read over HTTP.
    EXPECT_TRUE(user->Got(R"("target":"ResearchJobUpdated","arguments":[")" + id + "\"]"));
    bool sawRunning = false;
    QJsonObject status;
    ASSERT_TRUE(WaitFor(
        [&] {
            status = Status(id);
            const double progress = status.value("progress").toDouble();
            // Progress must be seen strictly between 0 and 1. If the job held up the server's
            // thread, reads would be answered only before or after it, and this would stay false.
            if (status.value("status") == "running" && progress > 0 && progress < 1) sawRunning = true;
            // Any final state ends the wait, so a failed job shows up at the checks below at once,
            // not after two minutes.
            return status.value("status") != "running" && status.value("status") != "queued";
        },
        std::chrono::seconds(120)));
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(status.value("status").toString(), "succeeded");
    EXPECT_EQ(status.value("progress").toDouble(), 1.0);
    EXPECT_FALSE(status.value("finishedAt").isNull());

    const QJsonObject result =
        QJsonDocument::fromJson(Fetch("GET", QUrl(base + "/api/research/jobs/" + id + "/result"), {}, token).Body)
            .object();
    // One row for each combination: 50 / 0.01 = 5,000.
    EXPECT_EQ(result.value("rows").toArray().size(), 5000);
    EXPECT_EQ(result.value("candleCount").toInt(), 999);
}

}  // namespace
}  // namespace tavlin::testing
