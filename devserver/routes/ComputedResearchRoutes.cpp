/*
 * Runs research jobs on synthetic market data behind HTTP routes and keeps them in memory for
 * later calls. A POST parses and checks the body on the server's thread, answers with the new
 * job's JSON at once and leaves the computation to a thread of that job. RunJob takes the job from
 * start to end through the matching Compute method, and Update writes each change of state under
 * mutex_ before Announce queues a push to the thread of context_. The GET and DELETE handlers look
 * jobs up under the same mutex, by id and account. Cancelling only sets a flag, which the
 * computation and RunJob read.
 */
#include "devserver/routes/ComputedResearchRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <utility>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/CompareJobRequest.h"
#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/requests/PortfolioJobRequest.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "core/market/TavlinTimeframe.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/research/CompareComputation.h"
#include "devserver/research/ConditionCandidates.h"
#include "devserver/research/ConditionSearchComputation.h"
#include "devserver/research/EngineMetrics.h"
#include "devserver/research/PortfolioComputation.h"
#include "devserver/research/RobustnessComputation.h"
#include "devserver/research/SweepComputation.h"
#include "devserver/research/SweepGrid.h"
#include "devserver/research/SweepObjective.h"

namespace tavlin::devserver {
namespace {

// How long the history, the request and the result of a job are kept.
const TimeSpan KeptFor = TimeSpan::FromDays(7);
const QByteArray kJobs = "/api/research/jobs/";

// Takes the id out of a job path: "/api/research/jobs/AB12/result" gives "ab12", and the path
// without "/result" gives the same. Lower case matches the form Start and SubmitPortfolio store. A
// path without the prefix and its final slash gives an empty id.
QByteArray JobIdOf(const QByteArray& path) {
    if (!path.startsWith(kJobs)) return {};
    const QByteArray rest = path.mid(kJobs.size());
    const qsizetype slash = rest.indexOf('/');
    return (slash < 0 ? rest : rest.left(slash)).toLower();
}

// Answers with {"error":"..."} under the given status. Going through QJsonDocument escapes quotes
// in the text, which matters because some messages quote values from the request.
ScriptedResponse Refusal(int status, const std::string& text) {
    QJsonObject body;
    body["error"] = QString::fromStdString(text);
    return ScriptedResponse::Json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

// The JSON carries null for an empty text, so a client sees one form of "not set" instead of two.
QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(text));
}

// Copies by length, so the result doesn't depend on a terminating zero.
QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// A Workers setting of 0 means one worker count taken from SweepComputation::Cores(), and an unset
// Clock means the real UTC time. context_ belongs to the thread that runs this constructor, so the
// queued pushes run there and need an event loop on that thread.
ComputedResearchRoutes::ComputedResearchRoutes(HttpServer& server, const SyntheticMarket& market, SignedIn signedIn,
                                               AccountOf accountOf, Settings settings)
    : market_(market),
      signedIn_(std::move(signedIn)),
      accountOf_(std::move(accountOf)),
      workers_(settings.Workers == 0 ? SweepComputation::Cores() : settings.Workers),
      clock_(settings.Clock ? settings.Clock : std::function<DateTime()>(&DateTime::UtcNow)),
      context_(std::make_unique<QObject>()) {
    // Wraps a handler in the sign-in check, so that a refused request never reaches it. Without a
    // signedIn_ function the check is off. The wrappers hold a bare this, so the routes may only
    // be called while this object lives.
    const auto guarded = [this](ScriptedResponse (ComputedResearchRoutes::*route)(const RecordedRequest&)) {
        return [this, route](const RecordedRequest& request) {
            if (signedIn_ && !signedIn_(request)) return Refusal(401, "Sign in to run research.");
            return (this->*route)(request);
        };
    };
    server.Route("POST", "/api/research/{kind}").Respond(guarded(&ComputedResearchRoutes::Submit));
    server.Route("GET", "/api/research/jobs").Respond(guarded(&ComputedResearchRoutes::History));
    server.Route("GET", "/api/research/jobs/{id}").Respond(guarded(&ComputedResearchRoutes::Status));
    server.Route("GET", "/api/research/jobs/{id}/result").Respond(guarded(&ComputedResearchRoutes::Result));
    server.Route("GET", "/api/research/jobs/{id}/request").Respond(guarded(&ComputedResearchRoutes::Request));
    server.Route("DELETE", "/api/research/jobs/{id}").Respond(guarded(&ComputedResearchRoutes::Cancel));
}

// Stops in three steps whose order matters: flag the jobs, wait for their threads, then drop
// context_. The threads use mutex_, clock_ and context_ up to their last Update, so none of these
// may go earlier.
ComputedResearchRoutes::~ComputedResearchRoutes() {
    std::vector<Job*> jobs;
    {
        // The lock covers only the flagging and the collecting of pointers. Joining under it would
        // deadlock, since a job that ends takes the same mutex in Update.
        std::lock_guard lock(mutex_);
        for (auto& job : jobs_) {
            job->Canceled = true;
            jobs.push_back(job.get());
        }
    }
    for (Job* job : jobs) {
        if (job->Runner.joinable()) job->Runner.join();
    }
    // With the threads joined nothing can post to context_ any more, and Qt discards the calls
    // still queued for an object when it is destroyed. A late push therefore can't touch a job
    // that is gone.
    context_.reset();
}

// Collects the candles from windowStart to windowEnd, both included, by asking the market for
// pages of up to 5000. An unknown timeframe throws, while an unknown market gives an empty list,
// which the single-symbol jobs turn into their own "no candles" error.
std::vector<CandleDto> ComputedResearchRoutes::WindowCandles(const SyntheticMarket& market, DateTime now,
                                                             const std::string& exchange, const std::string& symbol,
                                                             const std::string& marketName,
                                                             const std::string& timeframe, DateTime windowStart,
                                                             DateTime windowEnd) {
    const std::optional<TavlinTimeframe> frame = TavlinTimeframe::TryParse(timeframe);
    if (!frame) throw ArgumentError("Unknown timeframe \"" + timeframe + "\".");
    // The market the chart loads its candles of: the exchange's listing of the symbol and market.
    const TickerDto* ticker = market.Find(exchange, symbol, marketName);
    if (ticker == nullptr) return {};
    std::vector<CandleDto> candles;
    std::optional<DateTime> from = windowStart;
    // Each round starts just after the last candle taken. A window of 12000 candles is read as
    // 5000, 5000 and 2000, and the short page ends the loop. With exactly 10000 the third page
    // comes back empty and ends it instead.
    while (true) {
        std::vector<CandleDto> page = market.Candles(*ticker, *frame, 5000, from, windowEnd, now);
        while (!page.empty() && page.back().OpenTime() > windowEnd) page.pop_back();
        if (page.empty()) break;
        // Read before the insert below, which moves the candles out of the page.
        const DateTime last = page.back().OpenTime();
        candles.insert(candles.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        if (page.size() < 5000) break;
        // One tick past the last open time, so that the next page doesn't begin with the candle
        // already taken.
        from = last + TimeSpan(1);
    }
    return candles;
}

// The last path segment picks the kind. Optimization and walk-forward are handled here together
// because both sweep a parameter grid; the other kinds have their own methods, and an unknown kind
// is refused with 400.
ScriptedResponse ComputedResearchRoutes::Submit(const RecordedRequest& request) {
    const QByteArray kind = request.Path.mid(QByteArray("/api/research/").size());
    if (kind == "compare" || kind == "robustness") return SubmitWindowJob(request, kind);
    if (kind == "portfolio") return SubmitPortfolio(request);
    if (kind == "condition-search") return SubmitSearch(request);
    if (kind != "optimization" && kind != "walk-forward") {
        return Refusal(400, "The development server doesn't run " + kind.toStdString() + " jobs.");
    }
    std::shared_ptr<OptimizationJobRequest> body;
    // Set only for a walk-forward. From here on its presence is what tells the two kinds apart, in
    // the checks below as well as in Compute.
    std::optional<double> trainFraction;
    try {
        const std::string_view text(request.Body.constData(), static_cast<std::size_t>(request.Body.size()));
        if (kind == "walk-forward") {
            auto walk = std::make_shared<WalkForwardJobRequest>(ApiJsonContext::Read<WalkForwardJobRequest>(text));
            trainFraction = walk->TrainFraction;
            // The walk-forward body is kept through its base type. Compute reads only the fields
            // both kinds have and gets the training share as a separate argument.
            body = std::move(walk);
        } else {
            body = std::make_shared<OptimizationJobRequest>(ApiJsonContext::Read<OptimizationJobRequest>(text));
        }
    } catch (const std::exception& error) {
        return Refusal(400, std::string("The request couldn't be read: ") + error.what());
    }
    if (trainFraction) {
        // Written as a negated "inside" test so that NaN is refused as well as 0 and 1.
        if (!(*trainFraction > 0 && *trainFraction < 1)) {
            return Refusal(400, "The training share of a walk-forward must lie between 0 and 1.");
        }
        // The objective is checked only for a walk-forward, where Compute needs it to pick the
        // winner and dereferences the parsed value. An optimization returns its rows without
        // choosing among them, so there the target serves only the summary.
        if (!SweepObjective::Parse(body->Target)) {
            return Refusal(400, "The server doesn't know the objective \"" + body->Target + "\".");
        }
    }
    const std::vector<OptimizationParameterDto> parameters =
        body->Parameters ? *body->Parameters : std::vector<OptimizationParameterDto>();
    try {
        const SweepGrid check(parameters);  // refuses what it can't run before any work
    } catch (const std::exception& error) {
        return Refusal(400, error.what());
    }
    // The lambda shares ownership of the body, because the job goes on reading it long after this
    // handler has returned.
    return Start(request, kind, *body, SweepGrid::Summary(parameters, body->Target),
                 [this, body, trainFraction](Job& job) { return Compute(job, *body, trainFraction); });
}

// Handles the two kinds that need little checking before they start. The try block also spans the
// calls to Start, so an exception from there is answered with 400 too.
ScriptedResponse ComputedResearchRoutes::SubmitWindowJob(const RecordedRequest& request, const QByteArray& kind) {
    const std::string_view text(request.Body.constData(), static_cast<std::size_t>(request.Body.size()));
    try {
        if (kind == "compare") {
            auto body = std::make_shared<CompareJobRequest>(ApiJsonContext::Read<CompareJobRequest>(text));
            // A missing list counts as zero and the current strategy adds one: three strategies
            // with IncludeCurrent set give "Compare 4 strategies".
            const std::size_t count =
                (body->Strategies ? body->Strategies->size() : 0) + (body->IncludeCurrent ? 1 : 0);
            return Start(request, kind, *body, "Compare " + std::to_string(count) + " strategies",
                         [this, body](Job&) { return ComputeComparison(*body); });
        }
        auto body = std::make_shared<RobustnessJobRequest>(ApiJsonContext::Read<RobustnessJobRequest>(text));
        if (body->Offsets < 1 || body->Offsets > RobustnessComputation::MaxOffsets) {
            return Refusal(400, "The number of start points must lie from 1 to " +
                                    std::to_string(RobustnessComputation::MaxOffsets) + ".");
        }
        return Start(request, kind, *body, std::to_string(body->Offsets) + " start points",
                     [this, body](Job& job) { return ComputeRobustness(job, *body); });
    } catch (const std::exception& error) {
        return Refusal(400, std::string("The request couldn't be read: ") + error.what());
    }
}

// Checks the slot and the objective before a job exists, so ComputeSearch can rely on both.
ScriptedResponse ComputedResearchRoutes::SubmitSearch(const RecordedRequest& request) {
    std::shared_ptr<ConditionSearchJobRequest> body;
    try {
        const std::string_view text(request.Body.constData(), static_cast<std::size_t>(request.Body.size()));
        body = std::make_shared<ConditionSearchJobRequest>(ApiJsonContext::Read<ConditionSearchJobRequest>(text));
    } catch (const std::exception& error) {
        return Refusal(400, std::string("The request couldn't be read: ") + error.what());
    }
    std::string slot = body->Slot;
    // The slot is compared without regard to case, so "Exit" and "exit" are the same; the refusal
    // quotes it as it was sent. The unsigned char parameter matters because std::tolower is
    // undefined for negative values.
    std::transform(slot.begin(), slot.end(), slot.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (slot != "entry" && slot != "exit") {
        return Refusal(400, "A condition search fills the entry or the exit, not \"" + body->Slot + "\".");
    }
    if (!SweepObjective::Parse(body->Target)) {
        return Refusal(400, "The server doesn't know the objective \"" + body->Target + "\".");
    }
    const bool exitSlot = slot == "exit";
    std::string summary = std::string(exitSlot ? "Exit" : "Entry") + " slot · " +
                          std::to_string(ConditionCandidates::All().size()) + " candidates · objective " + body->Target;
    return Start(request, "condition-search", *body, std::move(summary),
                 [this, body, exitSlot](Job& job) { return ComputeSearch(job, *body, exitSlot); });
}

// Creates the job record and launches its thread. The body reference is only read during this
// call; what the computation needs later must be owned by work.
ScriptedResponse ComputedResearchRoutes::Start(const RecordedRequest& request, const QByteArray& kind,
                                               const ResearchWindowRequest& body, std::string summary, Work work) {
    auto job = std::make_unique<Job>();
    job->Id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1().toLower();
    job->Account = accountOf_ ? accountOf_(request) : std::string();
    job->Kind = kind;
    job->RequestBody = request.Body;
    job->Symbol = body.Symbol;
    job->Timeframe = body.Timeframe;
    job->Market = body.Market;
    job->Exchange = body.Exchange;
    job->Summary = std::move(summary);
    job->CreatedAt = clock_();
    // jobs_ takes over the unique_ptr below, but the Job itself stays where it is, so this
    // reference remains good for the thread even when the list grows.
    Job& started = *job;
    QByteArray answer;
    {
        std::lock_guard lock(mutex_);
        // The answer is built before the thread exists, so the caller gets the job's initial state
        // and not one that depends on how fast the thread gets going.
        answer = JobJson(started);
        jobs_.push_back(std::move(job));
    }
    started.Runner = std::jthread([this, &started, work = std::move(work)] { RunJob(started, work); });
    return ScriptedResponse::Json(answer);
}

// Builds its job by hand because Start copies one symbol, timeframe, market and exchange from the
// body, while a portfolio has them per constituent.
ScriptedResponse ComputedResearchRoutes::SubmitPortfolio(const RecordedRequest& request) {
    std::shared_ptr<PortfolioJobRequest> body;
    try {
        const std::string_view text(request.Body.constData(), static_cast<std::size_t>(request.Body.size()));
        body = std::make_shared<PortfolioJobRequest>(ApiJsonContext::Read<PortfolioJobRequest>(text));
    } catch (const std::exception& error) {
        return Refusal(400, std::string("The request couldn't be read: ") + error.what());
    }
    if (!body->Constituents || body->Constituents->empty())
        return Refusal(400, "A portfolio needs at least one strategy.");

    auto job = std::make_unique<Job>();
    job->Id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1().toLower();
    job->Account = accountOf_ ? accountOf_(request) : std::string();
    job->Kind = "portfolio";
    job->RequestBody = request.Body;
    std::string symbols;
    // Joins the symbols for display, so "AAA" and "BBB" become "AAA, BBB". The separate Symbols
    // list keeps them apart for the "symbols" field, and a symbol used by two constituents appears
    // twice in both.
    for (const PortfolioConstituentDto& c : *body->Constituents) symbols += (symbols.empty() ? "" : ", ") + c.Symbol;
    job->Symbol = symbols;
    for (const PortfolioConstituentDto& c : *body->Constituents) job->Symbols.push_back(c.Symbol);
    job->Summary = std::to_string(body->Constituents->size()) + " strategies";
    job->CreatedAt = clock_();
    Job& started = *job;
    QByteArray answer;
    {
        std::lock_guard lock(mutex_);
        answer = JobJson(started);
        jobs_.push_back(std::move(job));
    }
    started.Runner = std::jthread([this, &started, body] {
        RunJob(started, [this, body](Job& running) { return ComputePortfolio(running, *body); });
    });
    return ScriptedResponse::Json(answer);
}

std::optional<std::string> ComputedResearchRoutes::ComputePortfolio(Job& job, const PortfolioJobRequest& request) {
    // Never zero, since SubmitPortfolio refuses a portfolio without constituents.
    const double total = static_cast<double>(request.Constituents->size());
    const auto finished = [this, &job, total](std::size_t done) {
        Update(job, [&](Job& j) { j.Progress = std::max(j.Progress, static_cast<double>(done) / total); });
    };
    // The time is read once and used for all constituents, so that their candles end at the same
    // moment however long the loading takes.
    const DateTime now = clock_();
    const auto candlesOf = [this, now](const PortfolioConstituentDto& c, const PortfolioComputation::Span& span) {
        return WindowCandles(market_, now, c.Exchange, c.Symbol, c.Market, c.Timeframe, span.Start, span.End);
    };
    const std::optional<PortfolioJobResult> result =
        PortfolioComputation::Run(request, now, candlesOf, workers_, job.Canceled, finished);
    if (!result) return std::nullopt;
    return ApiJsonContext::Write(*result);
}

// The body of a job's thread. The job ends in one of three states: "cancelled" when the flag is
// set or the computation gives nothing back, "failed" with the exception's text, or "succeeded"
// with the result's JSON.
void ComputedResearchRoutes::RunJob(Job& job, const Work& work) {
    const auto end = [this, &job](QByteArray status, std::optional<std::string> error, QByteArray result) {
        // Status, error, result, progress and finish time change in one Update, so a reader under
        // the lock can't see "succeeded" without its result. Setting progress to 1 also serves the
        // kinds that report none on the way.
        Update(job, [&](Job& j) {
            j.Status = std::move(status);
            j.Error = std::move(error);
            j.ResultJson = std::move(result);
            if (j.Status == "succeeded") j.Progress = 1;
            j.FinishedAt = clock_();
        });
    };
    if (job.Canceled) {
        end("cancelled", std::nullopt, {});
        return;
    }
    Update(job, [](Job& j) { j.Status = "running"; });
    try {
        const std::optional<std::string> result = work(job);
        // The flag is read again after the work, so a cancel that arrives during the last step
        // still wins and the finished result is dropped.
        if (!result || job.Canceled) {
            end("cancelled", std::nullopt, {});
            return;
        }
        end("succeeded", std::nullopt, ToBytes(*result));
    } catch (const std::exception& error) {
        end("failed", std::string(error.what()), {});
    }
}

// Takes no job, so it neither reports progress nor looks at the cancel flag. A cancelled
// comparison runs to its end, and RunJob then discards the result.
std::optional<std::string> ComputedResearchRoutes::ComputeComparison(const CompareJobRequest& request) {
    const DateTime now = clock_();
    const auto candlesOf = [&](const std::string& exchange, const std::string& symbol, const std::string& market,
                               const std::string& timeframe) {
        return WindowCandles(market_, now, exchange, symbol, market, timeframe, request.WindowStart, request.WindowEnd);
    };
    return ApiJsonContext::Write(CompareComputation::Run(request, candlesOf));
}

std::optional<std::string> ComputedResearchRoutes::ComputeRobustness(Job& job, const RobustnessJobRequest& request) {
    const std::vector<CandleDto> candles =
        WindowCandles(market_, clock_(), request.Exchange, request.Symbol, request.Market, request.Timeframe,
                      request.WindowStart, request.WindowEnd);
    if (candles.empty()) {
        throw std::runtime_error("There are no " + request.Symbol + " " + request.Timeframe +
                                 " candles in the requested window.");
    }
    std::optional<RobustnessJobResult> result;
    // Only a format error gets the "strategy couldn't be read" wording; other exceptions reach
    // RunJob with their own text.
    try {
        result = RobustnessComputation::Run(request.StrategyJson, candles, request.Offsets, workers_, job.Canceled);
    } catch (const JsonFormatError& error) {
        throw std::runtime_error(std::string("The strategy couldn't be read: ") + error.what());
    }
    if (!result) return std::nullopt;
    return ApiJsonContext::Write(*result);
}

std::optional<std::string> ComputedResearchRoutes::ComputeSearch(Job& job, const ConditionSearchJobRequest& request,
                                                                 bool exitSlot) {
    // Parsed only to fail early with a clear message, before candles are loaded. The search itself
    // works from the JSON text.
    try {
        (void)Strategy::ReadStrategyJson(request.StrategyJson);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("The strategy couldn't be read: ") + error.what());
    }
    const std::vector<CandleDto> candles =
        WindowCandles(market_, clock_(), request.Exchange, request.Symbol, request.Market, request.Timeframe,
                      request.WindowStart, request.WindowEnd);
    if (candles.empty()) {
        throw std::runtime_error("There are no " + request.Symbol + " " + request.Timeframe +
                                 " candles in the requested window.");
    }
    const double total = static_cast<double>(ConditionCandidates::All().size());
    const auto finished = [this, &job, total](std::size_t done) {
        // With 48 candidates, 12 done gives 0.25. std::max keeps the progress from falling when a
        // smaller count is reported after a larger one.
        Update(job, [&](Job& j) { j.Progress = std::max(j.Progress, static_cast<double>(done) / total); });
    };
    // Dereferencing the parsed objective relies on SubmitSearch having refused unknown ones.
    const std::optional<ConditionSearchJobResult> result =
        ConditionSearchComputation::Run(request.StrategyJson, candles, exitSlot, *SweepObjective::Parse(request.Target),
                                        workers_, job.Canceled, finished);
    if (!result) return std::nullopt;
    return ApiJsonContext::Write(*result);
}

// Runs the parameter sweep. Without trainFraction it covers the whole window and the rows are the
// result; with it the sweep sees only the earlier candles, and the best row is then tested on the
// later ones.
std::optional<std::string> ComputedResearchRoutes::Compute(Job& job, const OptimizationJobRequest& request,
                                                           std::optional<double> trainFraction) {
    Strategy strategy;
    try {
        strategy = Strategy::ReadStrategyJson(request.StrategyJson);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("The strategy couldn't be read: ") + error.what());
    }
    std::vector<CandleDto> candles = WindowCandles(market_, clock_(), request.Exchange, request.Symbol, request.Market,
                                                   request.Timeframe, request.WindowStart, request.WindowEnd);
    if (candles.empty()) {
        throw std::runtime_error("There are no " + request.Symbol + " " + request.Timeframe +
                                 " candles in the requested window.");
    }
    const SweepGrid grid(*request.Parameters);
    // A walk-forward's last step is the test of the winner.
    const double total = static_cast<double>(grid.Size() + (trainFraction ? 1 : 0));
    const auto finished = [this, &job, total](std::size_t done) {
        Update(job, [&](Job& j) { j.Progress = std::max(j.Progress, static_cast<double>(done) / total); });
    };
    if (!trainFraction) {
        const std::optional<OptimizationJobResult> result =
            SweepComputation::Run(request.StrategyJson, candles, grid, workers_, job.Canceled, finished);
        if (!result) return std::nullopt;
        return ApiJsonContext::Write(*result);
    }

    // Must come before the clamp: with fewer than two candles its upper bound would be below 1,
    // which std::clamp doesn't allow.
    if (candles.size() < 2) throw std::runtime_error("A walk-forward needs at least two candles in its window.");
    // Rounds down and leaves at least one candle on each side. Ten candles at 0.75 give 7 for
    // training and 3 for the test; three at 0.1 give 0, raised to 1.
    const auto trainCount = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::floor(static_cast<double>(candles.size()) * *trainFraction)), 1,
        candles.size() - 1);
    const std::vector<CandleDto> train(candles.begin(), candles.begin() + static_cast<std::ptrdiff_t>(trainCount));
    const std::vector<CandleDto> test(candles.begin() + static_cast<std::ptrdiff_t>(trainCount), candles.end());
    const std::optional<OptimizationJobResult> sweep =
        SweepComputation::Run(request.StrategyJson, train, grid, workers_, job.Canceled, finished);
    if (!sweep || job.Canceled) return std::nullopt;
    // Best returns an index into the rows, judged by the objective that Submit has already
    // checked.
    const OptimizationRowDto& best = (*sweep->Rows)[SweepObjective::Parse(request.Target)->Best(*sweep->Rows)];

    WalkForwardJobResult result;
    // Writes the winning values into the strategy, which still holds the submitted ones. Names and
    // values are matched by position, so both must keep the grid's order.
    for (std::size_t p = 0; p < grid.Names().size(); ++p) {
        result.ParameterDisplayNames->push_back(SweepGrid::DisplayName(grid.Names()[p]));
        EngineMetrics::Apply(strategy, grid.Names()[p], (*best.ParameterValues)[p]);
    }
    result.BestParameterValues = best.ParameterValues;
    result.BestFormattedValues = best.FormattedValues;
    // Assigns through the base type, so only the metrics of the winning row are copied and not its
    // parameter values, which went into their own fields above.
    static_cast<IRankedMetrics&>(*result.InSample) = best;
    Backtest::PointsCache cache;
    EngineMetrics::Fill(*result.OutOfSample, Backtest(test, &cache).Run(strategy));
    result.TrainStart = train.front().OpenTime();
    result.TrainEnd = train.back().OpenTime();
    result.TrainBarCount = static_cast<std::int32_t>(train.size());
    result.TestStart = test.front().OpenTime();
    result.TestEnd = test.back().OpenTime();
    result.TestBarCount = static_cast<std::int32_t>(test.size());
    // The sweep of a grid of 20 ends at 20/21, and this last step brings the progress to 1.
    finished(grid.Size() + 1);
    return ApiJsonContext::Write(result);
}

// Applies a change to a job under the lock and announces it once the lock is released. The change
// runs with mutex_ held, so it must not call Update or lock the mutex itself.
void ComputedResearchRoutes::Update(Job& job, const std::function<void(Job&)>& change) {
    {
        std::lock_guard lock(mutex_);
        change(job);
    }
    Announce(job);
}

// Queues one push per job at a time, so that a fast sweep doesn't flood the event loop. The push
// carries just the id and account, both fixed before the thread starts, so it needs no lock.
void ComputedResearchRoutes::Announce(Job& job) {
    if (job.PushPending.exchange(true)) return;  // the waiting announcement will report this state too
    QMetaObject::invokeMethod(
        context_.get(),
        [this, &job] {
            // Cleared before push_ is called. A change that comes during the push then queues
            // another one; clearing it afterwards could lose the last state.
            job.PushPending = false;
            if (push_) push_(job.Id, job.Account);
        },
        Qt::QueuedConnection);
}

// Called with the lock held, and the pointer is used under that same lock. A job of another
// account is treated as not found, so the answer doesn't reveal that the id exists. Without
// accountOf_ the jobs share the empty account.
ComputedResearchRoutes::Job* ComputedResearchRoutes::JobOf(const RecordedRequest& request) {
    const QByteArray id = JobIdOf(request.Path);
    const std::string account = accountOf_ ? accountOf_(request) : std::string();
    for (auto& job : jobs_) {
        if (job->Id == id && job->Account == account) return job.get();
    }
    return nullptr;
}

// Describes the state of a job without its result or request, which have their own routes. Callers
// hold the lock, as the job's thread may be changing these fields.
QByteArray ComputedResearchRoutes::JobJson(const Job& job) {
    QJsonObject o;
    o["id"] = QString::fromLatin1(job.Id);
    o["kind"] = QString::fromLatin1(job.Kind);
    o["status"] = QString::fromLatin1(job.Status);
    o["progress"] = job.Progress;
    o["error"] = job.Error ? QJsonValue(QString::fromStdString(*job.Error)) : QJsonValue(QJsonValue::Null);
    o["createdAt"] = QString::fromStdString(job.CreatedAt.ToRoundTripString());
    o["finishedAt"] = job.FinishedAt ? QJsonValue(QString::fromStdString(job.FinishedAt->ToRoundTripString()))
                                     : QJsonValue(QJsonValue::Null);
    o["symbol"] = TextOrNull(job.Symbol);
    o["timeframe"] = TextOrNull(job.Timeframe);
    o["market"] = TextOrNull(job.Market);
    o["exchange"] = TextOrNull(job.Exchange);
    o["summary"] = TextOrNull(job.Summary);
    if (job.Symbols.empty()) {
        o["symbols"] = QJsonValue(QJsonValue::Null);
    } else {
        QJsonArray symbols;
        for (const std::string& symbol : job.Symbols) symbols.append(QString::fromStdString(symbol));
        o["symbols"] = symbols;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

ScriptedResponse ComputedResearchRoutes::Status(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const Job* job = JobOf(request);
    if (job == nullptr) return Refusal(404, "Job not found");
    return ScriptedResponse::Json(JobJson(*job));
}

// Unlike Status, this also answers 404 once the job is older than KeptFor. The 409 covers failed
// and cancelled jobs as well as those still waiting or running.
ScriptedResponse ComputedResearchRoutes::Result(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const Job* job = JobOf(request);
    if (job == nullptr || job->CreatedAt < clock_() - KeptFor) return Refusal(404, "Job not found");
    if (job->Status != "succeeded") return Refusal(409, "The job has no result yet");
    return ScriptedResponse::Json(job->ResultJson);
}

// Returns the submitted body byte for byte, whatever state the job is in, so a failed or cancelled
// job can be looked up too.
ScriptedResponse ComputedResearchRoutes::Request(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const Job* job = JobOf(request);
    if (job == nullptr || job->CreatedAt < clock_() - KeptFor) return Refusal(404, "Job not found");
    return ScriptedResponse::Json(job->RequestBody);
}

// Doesn't wait for the job: the 204 means the request was noted, and the status changes when
// RunJob sees the flag. On a job that has already ended the call also answers 204 and its status
// stays as it was.
ScriptedResponse ComputedResearchRoutes::Cancel(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    Job* job = JobOf(request);
    if (job == nullptr) return Refusal(404, "Job not found");
    job->Canceled = true;  // the workers stop before their next combination
    return ScriptedResponse::WithStatus(204);
}

// Builds the array by hand from the JSON of the single jobs, with a comma before each one but the
// first; no matching job gives "[]".
ScriptedResponse ComputedResearchRoutes::History(const RecordedRequest& request) {
    const std::string account = accountOf_ ? accountOf_(request) : std::string();
    std::lock_guard lock(mutex_);
    QByteArray body = "[";
    bool first = true;
    // The four kinds the history reopens, of the last 7 days; the silent comparison and robustness
    // jobs sent after every backtest stay out.
    static const QByteArray Listed[] = {"optimization", "walk-forward", "condition-search", "portfolio"};
    const DateTime oldest = clock_() - KeptFor;
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {  // newest first
        if ((*it)->Account != account) continue;
        if (std::find(std::begin(Listed), std::end(Listed), (*it)->Kind) == std::end(Listed)) continue;
        // A job exactly as old as the limit is still listed, by the same comparison Result and
        // Request use, so a listed job can still be opened at that moment.
        if ((*it)->CreatedAt < oldest) continue;
        if (!first) body += ",";
        body += JobJson(**it);
        first = false;
    }
    return ScriptedResponse::Json(body + "]");
}

}  // namespace tavlin::devserver
