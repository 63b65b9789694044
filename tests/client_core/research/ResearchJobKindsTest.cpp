/*
 * Runs all six research kinds through the same client code and checks that each request goes out,
 * and each result comes back, in its own type. A KindCase hides those types behind a function that
 * returns a short text, so one loop can treat the kinds alike. RunEveryKind scripts a job, runs
 * it, and compares the text with the entry of kExpected at the same index. The two tests call it
 * once with short polls and once with pushes alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "ResearchTesting.h"
#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"
#include "api_contracts/research/results/CompareJobResult.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "api_contracts/research/results/PortfolioJobResult.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "client_core/research/ResearchKinds.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Step = devserver::ResearchJobRoutes::Step;
using Pace = devserver::ResearchJobRoutes::Pace;

// One kind: its request, the result the server sends, and what the typed result must hold.
struct KindCase {
    // A view, not a copy: the text it points to must outlive the case.
    std::string_view kind;
    QByteArray requestStart;  // the first member of the concrete request on the wire
    // Some members are left out on purpose or sent as texts, so the expected text also covers
    // defaults and the reading of numbers from strings.
    QByteArray resultJson;
    // Starts the run and reduces its typed result to a text, which lets six different result types
    // share one vector.
    std::function<QCoro::Task<std::string>(ResearchJobClient&, ResearchProgress)> run;
};

// TRequest appears in no parameter, so callers must name it. The request is default-constructed,
// which is why requestStart holds default values such as 12 offsets or a train fraction of 0.7.
template <class TRequest, class TResult>
std::function<QCoro::Task<std::string>(ResearchJobClient&, ResearchProgress)> Runner(
    std::string_view kind, std::function<std::string(const TResult&)> describe) {
    // This outer lambda is no coroutine; it just passes its captures on as arguments.
    return [kind, describe](ResearchJobClient& client, ResearchProgress progress) -> QCoro::Task<std::string> {
        // The coroutine captures nothing and takes what it needs as parameters, because those are
        // kept in its frame. Captures would live in the lambda object, a temporary that is gone
        // when the run resumes after its first wait. The client is still a reference and must
        // outlive the task.
        return [](ResearchJobClient& c, std::string k, ResearchProgress p,
                  std::function<std::string(const TResult&)> d) -> QCoro::Task<std::string> {
            auto run = c.RunAsync<TResult>(k, std::make_shared<TRequest>(), std::move(p));
            const TResult result = co_await run;
            co_return d(result);
        }(client, std::string(kind), std::move(progress), describe);
    };
}

// The order must match kExpected, since the two lists are joined by index alone.
std::vector<KindCase> Cases() {
    return {
        {
            ResearchKinds::Optimization,
            "{\"parameters\":[]",
            R"({"rows":[{"parameterValues":[0.01,"-Infinity"],"formattedValues":["1%","-"],"totalReturn":0.2,
             "sharpeRatio":"NaN","profitFactor":"Infinity","totalTrades":4}],"candleCount":"500"})",
            Runner<OptimizationJobRequest, OptimizationJobResult>(
                ResearchKinds::Optimization,
                [](const auto& r) {
                    // Gives "500 4 -inf nan inf": the count arrives as the text "500", and the
                    // non-finite figures arrive as texts because JSON has no numbers for them.
                    const auto& row = r.Rows->at(0);
                    return std::to_string(r.CandleCount) + " " + std::to_string(row.TotalTrades) +
                           (std::isinf(row.ParameterValues->at(1)) && row.ParameterValues->at(1) < 0 ? " -inf" : "") +
                           (std::isnan(row.SharpeRatio) ? " nan" : "") + (std::isinf(row.ProfitFactor) ? " inf" : "");
                }),
        },
        {ResearchKinds::WalkForward, "{\"trainFraction\":0.7,\"parameters\":[]",
         R"({"bestFormattedValues":["2%"],"outOfSample":{"totalReturn":-0.05,"totalTrades":3},"trainBarCount":700,
             "testBarCount":300,"trainStart":"2024-01-01T00:00:00Z"})",
         Runner<WalkForwardJobRequest, WalkForwardJobResult>(
             ResearchKinds::WalkForward,
             [](const auto& r) {
                 // 700 + 300 gives the 1000 in the expected text. The JSON has no inSample, yet it
                 // is dereferenced here: the record must supply a default one, whose trade count
                 // of 0 gives "in 0". The start time comes back with seven decimals of a second.
                 return r.BestFormattedValues->at(0) + " " + std::to_string(r.OutOfSample->TotalTrades) + " " +
                        std::to_string(r.TrainBarCount + r.TestBarCount) + " " + r.TrainStart.ToRoundTripString() +
                        " in " + std::to_string(r.InSample->TotalTrades);
             })},
        {ResearchKinds::ConditionSearch, "{\"slot\":\"Entry\"",
         R"({"rows":[{"candidateIndex":7,"displayText":"RSI(14) < 30","totalReturn":0.1}],"candleCount":42})",
         Runner<ConditionSearchJobRequest, ConditionSearchJobResult>(ResearchKinds::ConditionSearch,
                                                                     [](const auto& r) {
                                                                         // Gives "7 RSI(14) < 30"; the "<" must come through
                                                                         // the JSON unchanged.
                                                                         const auto& row = r.Rows->at(0);
                                                                         return std::to_string(row.CandidateIndex) +
                                                                                " " + row.DisplayText;
                                                                     })},
        {ResearchKinds::Compare, "{\"includeCurrent\":false,\"strategies\":[]",
         R"({"current":null,"entries":[{"id":"s1","name":"Dip buyer","metrics":{"profitFactor":"Infinity"},
             "normReturns":[0,0.01,"NaN"]}]})",
         Runner<CompareJobRequest, CompareJobResult>(ResearchKinds::Compare,
                                                     [](const auto& r) {
                                                         // A null current must stay empty, so the prefix is
                                                         // missing from "Dip buyer 3 inf". The 3 shows that
                                                         // the "NaN" text among the returns keeps its place
                                                         // in the list.
                                                         const auto& entry = r.Entries->at(0);
                                                         return std::string(r.Current ? "current " : "") + entry.Name +
                                                                " " + std::to_string(entry.NormReturns->size()) +
                                                                (std::isinf(entry.Metrics->ProfitFactor) ? " inf" : "");
                                                     })},
        {ResearchKinds::Robustness, "{\"offsets\":12",
         R"({"score":64,"medianReturn":0.03,"positiveFraction":0.75,"tradedCount":12})",
         Runner<RobustnessJobRequest, RobustnessJobResult>(ResearchKinds::Robustness,
                                                           [](const auto& r) {
                                                               // The JSON carries no verdict, so the "Insufficient"
                                                               // in "64 Insufficient 12" is the default of the
                                                               // result type.
                                                               return std::to_string(r.Score) + " " + r.Verdict + " " +
                                                                      std::to_string(r.TradedCount);
                                                           })},
        {ResearchKinds::Portfolio, "{\"totalCapital\":10000,\"constituents\":[]}",
         R"({"initialCapital":10000,"finalCapital":11250.5,"equityCurve":[{"time":"2024-01-01T00:00:00Z","equity":"10000"}],
             "constituents":[{"id":"s1","label":"BTC dip","sliceReturn":0.125}],"skipped":["ETHUSDT 4h: no candles"]})",
         Runner<PortfolioJobRequest, PortfolioJobResult>(
             ResearchKinds::Portfolio,
             [](const auto& r) {
                 // The cast drops the fraction, 11250.5 becoming 11250, which avoids comparing the
                 // decimals of to_string. The equity is sent as the text "10000" and must still be
                 // read as a number.
                 return std::to_string(static_cast<int>(r.FinalCapital)) + " " +
                        std::to_string(static_cast<int>(r.EquityCurve->at(0).Equity)) + " " +
                        r.Constituents->at(0).Label + " " + r.Skipped->at(0);
             })},
    };
}

// One entry per case, in the order of Cases(); a new kind needs its entry at the same place.
const char* const kExpected[] = {
    "500 4 -inf nan inf", "2% 3 1000 2024-01-01T00:00:00.0000000Z in 0", "7 RSI(14) < 30", "Dip buyer 3 inf",
    "64 Insufficient 12", "11250 10000 BTC dip ETHUSDT 4h: no candles",
};

class ResearchJobKindsTest : public ResearchFixture {
protected:
    void RunEveryKind(std::chrono::milliseconds pollInterval, Pace pace) {
        // One client serves the six runs in turn, so anything left over from an earlier run would
        // show in a later one.
        ResearchJobClient client(api, hub, pollInterval);
        const auto cases = Cases();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto& c = cases[i];
            // Must come before the run starts, as the script applies to the next job submitted.
            research.ScriptNextJob({Step("queued", 0), Step("running", 0.5), Step("succeeded", 1)}, c.resultJson, pace);
            std::vector<double> progress;
            // The 20 s limit lies far below the hour used with pushes, so a run that missed its
            // push fails instead of waiting for the poll.
            const std::string seen = RunTask(c.run(client, [&](double p) { progress.push_back(p); }), 20s);
            EXPECT_EQ(seen, kExpected[i]) << c.kind;
            // Just the last value is compared, because with pushes a step may be read more than
            // once and the list has no fixed length.
            EXPECT_EQ(progress.back(), 1.0) << c.kind;

            // The runs follow one another, so the newest job belongs to this case.
            const auto* job = research.Jobs().back();
            EXPECT_EQ(job->Kind.toStdString(), c.kind);
            // Compares the beginning only, except for the portfolio, whose text includes the
            // closing brace and so covers the whole body.
            EXPECT_TRUE(job->RequestBody.startsWith(c.requestStart)) << job->RequestBody.toStdString();
            EXPECT_EQ(server.RequestsTo("/api/research/jobs/" + job->Id + "/result").size(), 1u);
        }
    }
};

TEST_F(ResearchJobKindsTest, EveryKindRunsByPollingAlone) {
    RunEveryKind(5ms, Pace::OnRead);
    // Here the count is exact: six kinds with three steps give 18 reads, because at this pace a
    // job moves on when it is read.
    EXPECT_EQ(StatusReads(), 6 * 3);
}

TEST_F(ResearchJobKindsTest, EveryKindRunsByPushesAlone) {
    ConnectPushes();
    // The server moves the jobs on by its own timer, independent of reads; without it they would
    // stay queued, as this test's client does not poll in time.
    research.AdvanceEvery(15ms);
    RunEveryKind(1h, Pace::OnTimer);  // an hour between polls: only the pushes move the runs
    // Queued, running and succeeded each were read, every read brought by a push.
    for (const auto* job : research.Jobs()) EXPECT_GE(job->StatusReads, 3);
}

}  // namespace
}  // namespace tavlin::testing
