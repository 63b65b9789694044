// The computing server's run history by its own clock: the signed-in account's runs of the last 7 days,
// newest first, with their market, summary and, for a portfolio, its symbols; a run older than that is
// gone from the list, and its request and result read 404.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <atomic>

#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

// Days the server's clock runs ahead of the machine's.
std::atomic<double> ahead{0};

class ResearchHistoryRoutesTest : public DevServerTest {
protected:
    void SetUp() override {
        // The variable is shared by all tests in the process, so days left over from an earlier
        // test are cleared before the server starts.
        ahead = 0;
        auto settings = QuickSettings();
        settings.ComputeResearch = true;
        // The clock reads ahead at every call, so a test moves a running server through time by
        // assigning to it. It is atomic because the server may ask for the time on another thread.
        settings.Clock = [] { return DateTime::UtcNow() + TimeSpan::FromDays(ahead.load()); };
        Start(settings);
    }

    QString StrategyText() const {
        return QString::fromStdString(Strategy::WriteStrategyJson(*StarterStrategies::All().front().Strategy));
    }
    // A one-combination sweep on the market's last candles, finished.
    QString FinishedSweep(const char* symbol) {
        // The window is set by the server's time, not the machine's: with ahead at 3, a window
        // taken from the machine's clock would end three days before the server's present.
        const DateTime now = DateTime::UtcNow() + TimeSpan::FromDays(ahead.load());
        QJsonObject body{
            {"parameters", QJsonArray{QJsonObject{{"name", "StopLossPct"}, {"min", 1}, {"max", 1}, {"step", 1}}}},
            {"strategyJson", StrategyText()},
            {"exchange", "binance"},
            {"symbol", symbol},
            {"market", "Spot"},
            {"timeframe", "1h"},
            {"windowStart", QString::fromStdString((now - TimeSpan::FromDays(10)).ToRoundTripString())},
            {"windowEnd", QString::fromStdString((now - TimeSpan::FromHours(2)).ToRoundTripString())},
            {"target", "SharpeRatio"}};
        return Finished("/api/research/optimization", QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // Two constituents of 40% each, which leaves 20% in cash. Their order here is the order in
    // which the history lists the symbols.
    QString FinishedPortfolio() {
        QJsonArray constituents;
        for (const char* symbol : {"BTCUSDT", "ETHUSDT"}) {
            constituents.append(QJsonObject{{"id", QString::fromLatin1(symbol)},
                                            {"name", QString::fromLatin1(symbol)},
                                            {"strategyJson", StrategyText()},
                                            {"exchange", "binance"},
                                            {"symbol", symbol},
                                            {"market", "Spot"},
                                            {"timeframe", "1h"},
                                            {"allocationPercent", 40}});
        }
        QJsonObject body{{"totalCapital", 10000}, {"constituents", constituents}};
        return Finished("/api/research/portfolio", QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // Submits a job and returns its id once it has succeeded, so runs made one after another never
    // overlap and their order in the history is certain. The checks are EXPECT, since a fatal
    // ASSERT can't be used in a function that returns a value.
    QString Finished(const QString& path, const QByteArray& body) {
        const HttpAnswer submitted = Fetch("POST", QUrl(base + path), body, token);
        EXPECT_EQ(submitted.Status, 200) << submitted.Body.toStdString();
        const QString id = QJsonDocument::fromJson(submitted.Body).object().value("id").toString();
        // Only success ends this wait. A job that fails keeps it going for the full 60 seconds,
        // after which the job's own error is printed.
        EXPECT_TRUE(WaitFor([&] { return Read("/api/research/jobs/" + id).value("status") == "succeeded"; },
                            std::chrono::seconds(60)))
            << Read("/api/research/jobs/" + id).value("error").toString().toStdString();
        return id;
    }
    // A body that isn't a JSON object becomes an empty one, so a failed read looks like missing
    // fields; StatusOf is there for tests that need the status code.
    QJsonObject Read(const QString& path) {
        return QJsonDocument::fromJson(Fetch("GET", QUrl(base + path), {}, token).Body).object();
    }
    QJsonArray History() {
        return QJsonDocument::fromJson(Fetch("GET", QUrl(base + "/api/research/jobs"), {}, token).Body).array();
    }
    int StatusOf(const QString& path) { return Fetch("GET", QUrl(base + path), {}, token).Status; }
};

TEST_F(ResearchHistoryRoutesTest, TheLastSevenDaysAreListedNewestFirstAndOlderRunsAreGone) {
    const QString old = FinishedSweep("BTCUSDT");
    // The first run is now three days old for the server, and the next two are made at this later
    // time.
    ahead = 3;
    const QString sweep = FinishedSweep("ETHUSDT");
    const QString portfolio = FinishedPortfolio();

    QJsonArray listed = History();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].toObject().value("id").toString(), portfolio);
    EXPECT_EQ(listed[1].toObject().value("id").toString(), sweep);
    EXPECT_EQ(listed[2].toObject().value("id").toString(), old);
    const QJsonObject p = listed[0].toObject();
    EXPECT_EQ(p.value("kind").toString(), "portfolio");
    // Only the portfolio has a list of symbols; the sweep has its single symbol and, below, a null
    // in this field.
    EXPECT_EQ(p.value("symbols").toArray(), (QJsonArray{"BTCUSDT", "ETHUSDT"}));
    EXPECT_EQ(p.value("summary").toString(), "2 strategies");
    const QJsonObject s = listed[1].toObject();
    EXPECT_EQ(s.value("kind").toString(), "optimization");
    EXPECT_EQ(s.value("status").toString(), "succeeded");
    EXPECT_EQ(s.value("symbol").toString(), "ETHUSDT");
    EXPECT_EQ(s.value("timeframe").toString(), "1h");
    EXPECT_EQ(s.value("exchange").toString(), "binance");
    // isNull is false for a key that isn't there, so the field must be present and hold null.
    EXPECT_TRUE(s.value("symbols").isNull());
    EXPECT_TRUE(s.value("summary").toString().startsWith("StopLossPct 1"))
        << s.value("summary").toString().toStdString();

    // Eight days after the first run: it is no longer listed nor read; the others still are.
    ahead = 8;
    listed = History();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].toObject().value("id").toString(), sweep);
    // Being off the list isn't enough: the old run's id, still known to the caller, must no longer
    // open its request or result.
    EXPECT_EQ(StatusOf("/api/research/jobs/" + old + "/request"), 404);
    EXPECT_EQ(StatusOf("/api/research/jobs/" + old + "/result"), 404);
    EXPECT_EQ(StatusOf("/api/research/jobs/" + sweep + "/request"), 200);
    EXPECT_EQ(StatusOf("/api/research/jobs/" + sweep + "/result"), 200);
}

}  // namespace
}  // namespace tavlin::testing
