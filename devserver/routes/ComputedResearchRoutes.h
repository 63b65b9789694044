#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/time/DateTime.h"
#include "devserver/http/HttpServer.h"

namespace tavlin {
class CandleDto;
class CompareJobRequest;
class ConditionSearchJobRequest;
class OptimizationJobRequest;
class ResearchWindowRequest;
class RobustnessJobRequest;
class PortfolioJobRequest;
}  // namespace tavlin

namespace tavlin::devserver {

class SyntheticMarket;

// The research routes of a server that computes its jobs: an "optimization" job runs the strategy
// with the backtest engine once for every combination of its sweep, over the market's candles of the
// request's window, on a pool of workers as wide as the machine's cores; a "walk-forward" job sweeps
// the first share of the window, picks the best combination by the objective and runs it on the rest; a
// "compare" job runs every strategy on its own market over the window (CompareComputation); a "robustness"
// job runs the strategy from several start bars (RobustnessComputation); a "portfolio" job runs each
// constituent on its own market over one common recent span and sums the slices (PortfolioComputation); a
// "condition-search" job runs the strategy once per condition candidate in the searched side
// (ConditionSearchComputation). The workers run off the server's thread, so status reads answer while a job
// runs; every finished combination moves the job's progress
// and is announced (OnPush, the user hub's "ResearchJobUpdated"); DELETE cancels between combinations. Only signed-in
// callers get through, and each account sees its own jobs. Lives on the server's thread.
class ComputedResearchRoutes {
public:
    // Whether the request carries a valid access token, and the account it names.
    using SignedIn = std::function<bool(const RecordedRequest&)>;
    using AccountOf = std::function<std::string(const RecordedRequest&)>;
    // Called on the server's thread with the job's id and its account.
    using Push = std::function<void(const QByteArray& id, const std::string& account)>;

    struct Settings {
        unsigned Workers = 0;  // zero: the machine's cores
        // The market's clock, which decides the candle still forming as the chart sees it and dates the
        // jobs (the history, the requests and the results are kept 7 days by it); the system's when empty.
        std::function<DateTime()> Clock;
    };

    // The market must outlive the routes.
    ComputedResearchRoutes(HttpServer& server, const SyntheticMarket& market, SignedIn signedIn, AccountOf accountOf,
                           Settings settings);
    ComputedResearchRoutes(HttpServer& server, const SyntheticMarket& market, SignedIn signedIn, AccountOf accountOf)
        : ComputedResearchRoutes(server, market, std::move(signedIn), std::move(accountOf), Settings{}) {}
    // Cancels every job still running and waits for its workers.
    ~ComputedResearchRoutes();
    ComputedResearchRoutes(const ComputedResearchRoutes&) = delete;
    ComputedResearchRoutes& operator=(const ComputedResearchRoutes&) = delete;

    void OnPush(Push push) { push_ = std::move(push); }
    unsigned Workers() const { return workers_; }

    // The candles a run on the request's market and window works on: the exchange's candles of the
    // symbol, market and timeframe whose open times lie from WindowStart to WindowEnd, as the chart loads
    // them; none for a market the exchange does not list.
    static std::vector<CandleDto> WindowCandles(const SyntheticMarket& market, DateTime now,
                                                const std::string& exchange, const std::string& symbol,
                                                const std::string& marketName, const std::string& timeframe,
                                                DateTime windowStart, DateTime windowEnd);

private:
    struct Job {
        QByteArray Id;
        std::string Account;
        QByteArray Kind;
        QByteArray RequestBody;
        std::string Symbol, Timeframe, Market, Exchange, Summary;
        std::vector<std::string> Symbols;  // a portfolio's, one per strategy
        DateTime CreatedAt;
        std::optional<DateTime> FinishedAt;
        QByteArray Status = "queued";
        double Progress = 0;
        std::optional<std::string> Error;
        QByteArray ResultJson;
        std::atomic<bool> Canceled{false};
        std::atomic<bool> PushPending{false};
        std::jthread Runner;
    };

    // What a job's thread computes: the result as JSON, nothing when canceled.
    using Work = std::function<std::optional<std::string>(Job& job)>;

    ScriptedResponse Submit(const RecordedRequest& request);
    // A "compare" or "robustness" job: read, checked and started.
    ScriptedResponse SubmitWindowJob(const RecordedRequest& request, const QByteArray& kind);
    // Records the job and starts its thread.
    ScriptedResponse Start(const RecordedRequest& request, const QByteArray& kind, const ResearchWindowRequest& body,
                           std::string summary, Work work);
    // A "portfolio" job: read, checked and started.
    ScriptedResponse SubmitPortfolio(const RecordedRequest& request);
    ScriptedResponse Status(const RecordedRequest& request);
    ScriptedResponse Result(const RecordedRequest& request);
    ScriptedResponse Request(const RecordedRequest& request);
    ScriptedResponse Cancel(const RecordedRequest& request);
    ScriptedResponse History(const RecordedRequest& request);
    // The caller's job named by the path, or nothing; under the lock.
    Job* JobOf(const RecordedRequest& request);
    // The job record as the server reports it; under the lock.
    static QByteArray JobJson(const Job& job);

    // On the job's own thread: runs the work and ends the job with its result, its failure or as canceled.
    void RunJob(Job& job, const Work& work);
    // The comparison's entries, each strategy on its own market over the window.
    std::optional<std::string> ComputeComparison(const CompareJobRequest& request);
    // The runs from the start bars over the window's candles.
    std::optional<std::string> ComputeRobustness(Job& job, const RobustnessJobRequest& request);
    // The portfolio's slices over their common span, summed.
    std::optional<std::string> ComputePortfolio(Job& job, const PortfolioJobRequest& request);
    // A "condition-search" request read and checked; the search over every candidate.
    ScriptedResponse SubmitSearch(const RecordedRequest& request);
    std::optional<std::string> ComputeSearch(Job& job, const ConditionSearchJobRequest& request, bool exitSlot);
    // A sweep's result (and for a walk-forward the test of its winner, with the training share given),
    // as JSON; nothing when canceled.
    std::optional<std::string> Compute(Job& job, const OptimizationJobRequest& request,
                                       std::optional<double> trainFraction);
    // Sets the job's state under the lock and announces it.
    void Update(Job& job, const std::function<void(Job&)>& change);
    // Announces the job on the server's thread, at most one announcement waiting per job.
    void Announce(Job& job);

    const SyntheticMarket& market_;
    SignedIn signedIn_;
    AccountOf accountOf_;
    unsigned workers_;
    std::function<DateTime()> clock_;
    Push push_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Job>> jobs_;
    // Receives the announcements on the server's thread; deleted after the workers stopped.
    std::unique_ptr<QObject> context_;
};

}  // namespace tavlin::devserver
