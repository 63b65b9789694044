#pragma once

#include <QByteArray>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "devserver/http/HttpServer.h"

namespace tavlin::devserver {

// The research side of the server on a HttpServer: submitting a job of any kind, its status moving
// through scripted steps (queued, running, then succeeded, failed or cancelled), the status read,
// the result and request reads, the history list and cancellation. Lives on the server's thread.
//
//   ResearchJobRoutes research(server);
//   research.ScriptNextJob({{"running", 0.5}, {"succeeded", 1}}, R"({"rows":[],"candleCount":3})");
//   research.OnPush([&hub](const QByteArray& id) { ... the user hub's ResearchJobUpdated ... });
//   research.AdvanceEvery(20ms);  // or let every status read move one step
class ResearchJobRoutes {
public:
    struct Step {
        Step(QByteArray status, double progress = 0, std::optional<QByteArray> error = std::nullopt)
            : Status(std::move(status)), Progress(progress), Error(std::move(error)) {}

        QByteArray Status;
        double Progress = 0;
        std::optional<QByteArray> Error;  // the failure text of a failed job; nothing writes null
    };

    // How a job moves from one step to the next.
    enum class Pace {
        OnRead,  // every status read answers the current step and then moves to the next
        // The timer of AdvanceEvery moves every unfinished job whose current state was read, and
        // pushes it; a state nobody read yet is pushed again instead (a push can come before the
        // client listens).
        OnTimer,
        Manual,  // only Advance moves it
    };

    struct JobScript {
        std::vector<Step> Steps;  // the last one stays
        QByteArray ResultJson = "{}";
        Pace JobPace = Pace::OnRead;
    };

    // One job as the server keeps it.
    struct Job {
        QByteArray Id;  // lower-case hyphenated UUID
        QByteArray Kind;
        QByteArray RequestBody;
        JobScript Script;
        std::size_t StepIndex = 0;
        bool Canceled = false;
        int StatusReads = 0;
        int CancelRequests = 0;
        bool ReadSinceMove = false;

        const Step& Current() const;
        bool Ended() const;
    };

    explicit ResearchJobRoutes(HttpServer& server);
    ~ResearchJobRoutes();
    ResearchJobRoutes(const ResearchJobRoutes&) = delete;
    ResearchJobRoutes& operator=(const ResearchJobRoutes&) = delete;

    // The script of the next submitted job; without one a job runs, then succeeds with "{}".
    void ScriptNextJob(JobScript script);
    void ScriptNextJob(std::vector<Step> steps, QByteArray resultJson, Pace pace = Pace::OnRead);

    // How a job without a script of its own moves (OnRead unless set).
    void SetDefaultPace(Pace pace) { defaultPace_ = pace; }

    // Called with a job's id whenever its status moves (what the user hub pushes as "ResearchJobUpdated").
    void OnPush(std::function<void(const QByteArray& id)> push);
    // Called on every status read, before it is answered (a test's way to act during a poll).
    void OnStatusRead(std::function<void(const Job& job)> hook);
    // Moves (or announces again) every unfinished OnTimer job once per interval.
    void AdvanceEvery(std::chrono::milliseconds interval);
    // Moves the job one step and pushes; false for an unknown or ended job.
    bool Advance(const QByteArray& id);
    // Pushes without moving (a push the client must tolerate).
    void Push(const QByteArray& id);

    // Every job in submission order.
    std::vector<const Job*> Jobs() const;
    const Job* Find(const QByteArray& id) const;

    // The JSON of the job record as the server reports it.
    static QByteArray JobJson(const Job& job);

private:
    ScriptedResponse Submit(const RecordedRequest& request);
    ScriptedResponse Status(const RecordedRequest& request);
    ScriptedResponse Result(const RecordedRequest& request);
    ScriptedResponse Request(const RecordedRequest& request);
    ScriptedResponse Cancel(const RecordedRequest& request);
    ScriptedResponse History(const RecordedRequest& request);
    Job* JobOf(const RecordedRequest& request);
    void Move(Job& job);

    std::deque<JobScript> scripts_;
    Pace defaultPace_ = Pace::OnRead;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::function<void(const QByteArray&)> push_;
    std::function<void(const Job&)> onStatusRead_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace tavlin::devserver
