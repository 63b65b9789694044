/*
 * Plays research jobs from prepared steps instead of computing anything. Submit gives each new job
 * the oldest waiting script, or a default one, and the status, result, request and history reads
 * answer from the job's current step. That step moves on a status read, on a timer tick or through
 * Advance, and cancellation overrides it. Jobs are only ever appended to jobs_ and held by
 * pointer, so a Job handed out by Find or Jobs stays valid as long as the routes do. Nothing here
 * locks, so all calls belong on the server's thread.
 */
#include "devserver/routes/ResearchJobRoutes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <utility>

namespace tavlin::devserver {
namespace {

const QByteArray kJobs = "/api/research/jobs/";

// These spellings decide whether a job has ended; a scripted step with any other status counts as
// unfinished, even when it is the last.
bool IsTerminal(const QByteArray& status) {
    return status == "succeeded" || status == "failed" || status == "cancelled";
}

// The path segment after "/api/research/jobs/", or nothing.
QByteArray JobIdOf(const QByteArray& path) {
    // For "/api/research/jobs/ab12/result" the rest is "ab12/result", the slash is at 4 and the id
    // is "ab12". A path without the prefix gives an empty id.
    if (!path.startsWith(kJobs)) return {};
    const QByteArray rest = path.mid(kJobs.size());
    const qsizetype slash = rest.indexOf('/');
    return slash < 0 ? rest : rest.left(slash);
}

}  // namespace

const ResearchJobRoutes::Step& ResearchJobRoutes::Job::Current() const {
    // Static because the caller gets a reference, which must outlive this call.
    static const Step cancelled("cancelled");
    if (Canceled) return cancelled;
    // Needs at least one step: ScriptNextJob fills in an empty script and the default one has two.
    return Script.Steps[std::min(StepIndex, Script.Steps.size() - 1)];
}

bool ResearchJobRoutes::Job::Ended() const { return IsTerminal(Current().Status); }

ResearchJobRoutes::ResearchJobRoutes(HttpServer& server) {
    // The handlers capture this, so the routes must stay alive as long as the server can call
    // them.
    server.Route("POST", "/api/research/{kind}").Respond([this](const RecordedRequest& r) { return Submit(r); });
    server.Route("GET", "/api/research/jobs").Respond([this](const RecordedRequest& r) { return History(r); });
    server.Route("GET", "/api/research/jobs/{id}").Respond([this](const RecordedRequest& r) { return Status(r); });
    server.Route("GET", "/api/research/jobs/{id}/result").Respond([this](const RecordedRequest& r) {
        return Result(r);
    });
    server.Route("GET", "/api/research/jobs/{id}/request").Respond([this](const RecordedRequest& r) {
        return Request(r);
    });
    server.Route("DELETE", "/api/research/jobs/{id}").Respond([this](const RecordedRequest& r) { return Cancel(r); });
}

ResearchJobRoutes::~ResearchJobRoutes() = default;

void ResearchJobRoutes::ScriptNextJob(JobScript script) {
    // Current reads the last step, so an empty script becomes a job that stays queued.
    if (script.Steps.empty()) script.Steps.push_back(Step("queued"));
    scripts_.push_back(std::move(script));
}

void ResearchJobRoutes::ScriptNextJob(std::vector<Step> steps, QByteArray resultJson, Pace pace) {
    ScriptNextJob(JobScript{std::move(steps), std::move(resultJson), pace});
}

void ResearchJobRoutes::OnPush(std::function<void(const QByteArray&)> push) { push_ = std::move(push); }

void ResearchJobRoutes::OnStatusRead(std::function<void(const Job&)> hook) { onStatusRead_ = std::move(hook); }

void ResearchJobRoutes::AdvanceEvery(std::chrono::milliseconds interval) {
    // Replacing the pointer destroys an earlier timer, so a second call changes the interval
    // instead of adding another tick.
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        for (auto& job : jobs_) {
            if (job->Script.JobPace == Pace::OnTimer && !job->Ended()) {
                // With steps running and succeeded, ticks repeat the push of running until a
                // status read has seen it; the next tick then moves to succeeded and pushes that.
                // Ended jobs are skipped from then on.
                if (job->ReadSinceMove) Move(*job);
                Push(job->Id);
            }
        }
    });
    timer_->start(interval);
}

// Works for a job of any pace. On a last step that is not an ending one the job stays put, yet the
// push still goes out and the answer is true.
bool ResearchJobRoutes::Advance(const QByteArray& id) {
    for (auto& job : jobs_) {
        if (job->Id == id && !job->Ended()) {
            Move(*job);
            Push(id);
            return true;
        }
    }
    return false;
}

void ResearchJobRoutes::Push(const QByteArray& id) {
    if (push_) push_(id);
}

void ResearchJobRoutes::Move(Job& job) {
    // The index stops at the last step, but the read mark is cleared regardless, so a timed job
    // waits for a fresh read before it moves again.
    if (job.StepIndex + 1 < job.Script.Steps.size()) ++job.StepIndex;
    job.ReadSinceMove = false;
}

std::vector<const ResearchJobRoutes::Job*> ResearchJobRoutes::Jobs() const {
    std::vector<const Job*> jobs;
    for (const auto& job : jobs_) jobs.push_back(job.get());
    return jobs;
}

const ResearchJobRoutes::Job* ResearchJobRoutes::Find(const QByteArray& id) const {
    for (const auto& job : jobs_) {
        if (job->Id == id) return job.get();
    }
    return nullptr;
}

ResearchJobRoutes::Job* ResearchJobRoutes::JobOf(const RecordedRequest& request) {
    // Ids are stored in lower case by Submit, so a path with upper-case letters still finds its
    // job; Find compares the id exactly as given.
    const QByteArray id = JobIdOf(request.Path).toLower();
    for (auto& job : jobs_) {
        if (job->Id == id) return job.get();
    }
    return nullptr;
}

QByteArray ResearchJobRoutes::JobJson(const Job& job) {
    const Step& step = job.Current();
    QJsonObject o;
    o["id"] = QString::fromLatin1(job.Id);
    o["kind"] = QString::fromLatin1(job.Kind);
    o["status"] = QString::fromLatin1(step.Status);
    o["progress"] = step.Progress;
    o["error"] = step.Error ? QJsonValue(QString::fromUtf8(*step.Error)) : QJsonValue(QJsonValue::Null);
    // The times and the market fields are constants, the same for every job and not taken from the
    // request; only finishedAt depends on the job, being null until it has ended.
    o["createdAt"] = QStringLiteral("2026-01-02T03:04:05Z");
    o["finishedAt"] = job.Ended() ? QJsonValue(QStringLiteral("2026-01-02T03:09:05Z")) : QJsonValue(QJsonValue::Null);
    o["symbol"] = QStringLiteral("BTCUSDT");
    o["timeframe"] = QStringLiteral("1h");
    o["market"] = QStringLiteral("Spot");
    o["exchange"] = QStringLiteral("binance");
    o["summary"] = QJsonValue(QJsonValue::Null);
    o["symbols"] = QJsonValue(QJsonValue::Null);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

ScriptedResponse ResearchJobRoutes::Submit(const RecordedRequest& request) {
    auto job = std::make_unique<Job>();
    job->Id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1().toLower();
    // Everything after the prefix is the kind: "/api/research/optimization" gives "optimization".
    job->Kind = request.Path.mid(QByteArray("/api/research/").size());
    job->RequestBody = request.Body;
    if (scripts_.empty()) {
        // Under the OnRead pace the first status read answers running at 0.5 and the second
        // succeeded.
        job->Script = JobScript{{Step("running", 0.5), Step("succeeded", 1)}, "{}", defaultPace_};
    } else {
        job->Script = std::move(scripts_.front());
        scripts_.pop_front();
    }
    // The job record answered at submission shows it queued, whatever its script does next.
    QJsonObject o = QJsonDocument::fromJson(JobJson(*job)).object();
    // Only this answer is altered. The job itself already stands on its first script step, which
    // the first status read will show.
    o["status"] = QStringLiteral("queued");
    o["progress"] = 0;
    jobs_.push_back(std::move(job));
    return ScriptedResponse::Json(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

ScriptedResponse ResearchJobRoutes::Status(const RecordedRequest& request) {
    Job* job = JobOf(request);
    if (job == nullptr) return ScriptedResponse::Error(404, "Job not found");
    ++job->StatusReads;
    // Runs before the record is rendered, so a step the hook makes through Advance already shows
    // in this answer.
    if (onStatusRead_) onStatusRead_(*job);
    // Rendered before the move below, so the client sees each step once before the job leaves it.
    const QByteArray body = JobJson(*job);
    // Set ahead of Move, which clears it again; for the other paces it stays set until the job
    // next moves.
    job->ReadSinceMove = true;
    if (job->Script.JobPace == Pace::OnRead && !job->Ended()) Move(*job);
    return ScriptedResponse::Json(body);
}

ScriptedResponse ResearchJobRoutes::Result(const RecordedRequest& request) {
    Job* job = JobOf(request);
    if (job == nullptr) return ScriptedResponse::Error(404, "Job not found");
    // Failed and cancelled jobs answer 409 as well, not just unfinished ones.
    if (job->Current().Status != "succeeded") return ScriptedResponse::Error(409, "The job has no result yet");
    return ScriptedResponse::Json(job->Script.ResultJson);
}

ScriptedResponse ResearchJobRoutes::Request(const RecordedRequest& request) {
    Job* job = JobOf(request);
    if (job == nullptr) return ScriptedResponse::Error(404, "Job not found");
    return ScriptedResponse::Json(job->RequestBody);
}

ScriptedResponse ResearchJobRoutes::Cancel(const RecordedRequest& request) {
    Job* job = JobOf(request);
    if (job == nullptr) return ScriptedResponse::Error(404, "Job not found");
    ++job->CancelRequests;
    // A job that has already ended keeps its status, though the request is counted and answered
    // 204 all the same. No push is sent; the client sees the cancellation on its next read.
    if (!job->Ended()) job->Canceled = true;
    return ScriptedResponse::WithStatus(204);
}

ScriptedResponse ResearchJobRoutes::History(const RecordedRequest&) {
    QByteArray body = "[";
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        if (i != 0) body += ",";
        // With three jobs, i = 0 picks index 2 and i = 2 picks index 0.
        body += JobJson(*jobs_[jobs_.size() - 1 - i]);  // newest first
    }
    return ScriptedResponse::Json(body + "]");
}

}  // namespace tavlin::devserver
