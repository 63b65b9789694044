/*
 * Drives ResearchJobClient through whole runs against a scripted server: a POST submits the job,
 * status reads follow it, and a successful end leads to a read of the result. A test queues the
 * job's steps or one-off replies first, then starts the run and lets RunTask wait for its result
 * or exception. Either the poll interval or a push from the hub can bring the next status read, so
 * an interval of one hour proves that something else moved the run. The server's request log and
 * the job's counters then show which calls were made.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ResearchTesting.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "client_core/http/HttpErrors.h"
#include "client_core/research/ResearchJobException.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Step = devserver::ResearchJobRoutes::Step;
using Pace = devserver::ResearchJobRoutes::Pace;

constexpr const char* kResult = R"({"score":71,"verdict":"Robust","tradedCount":12})";

class ResearchJobClientTest : public ResearchFixture {
protected:
    // Not a coroutine itself: it hands on the task that RunAsync returns. The value 8 for Offsets
    // is what the submission test looks for at the start of the request body.
    QCoro::Task<RobustnessJobResult> Run(ResearchJobClient& client, ResearchProgress progress = {},
                                         std::stop_token cancel = {}) {
        auto request = std::make_shared<RobustnessJobRequest>();
        request->Offsets = 8;
        return client.RunAsync<RobustnessJobResult>("robustness", request, std::move(progress), std::move(cancel));
    }
    // Counts over the whole request log of the test, so with several runs in one test a zero
    // covers them all.
    std::size_t DeleteRequests() const {
        std::size_t count = 0;
        for (const auto& request : server.Requests()) count += request.Method == "DELETE" ? 1 : 0;
        return count;
    }
};

TEST_F(ResearchJobClientTest, ARefusedSubmissionRaisesItsTextWithoutWaiting) {
    // With an hour between polls, a refusal that led to a wait instead of an exception would hold
    // the run up far longer than a test lasts.
    ResearchJobClient client(api, hub, 1h);
    auto& submit = server.Route("POST", "/api/research/{kind}");
    // The replies are used up in order, one per run: an error with a text passes that text on, a
    // body of null gives no job to follow, and a bare 503 puts its status into the general
    // sentence.
    submit.RespondOnce(ScriptedResponse::Error(400, "Your plan allows 3 runs a day."));
    submit.RespondOnce(ScriptedResponse::Json("null"));
    submit.RespondOnce(ScriptedResponse::WithStatus(503));
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }), "Your plan allows 3 runs a day.");
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }), "The server couldn't start that run.");
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }),
              "The server couldn't start that run (503).");
    // Three runs made three requests, so a refused submission is neither repeated nor followed by
    // a status read. The assertion also guards the indexing below.
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[0].Line(), "POST /api/research/robustness");
    EXPECT_TRUE(server.Requests()[0].Body.startsWith("{\"offsets\":8,\"strategyJson\":"));
}

TEST_F(ResearchJobClientTest, PollsUntilSucceededAndReportsEveryProgress) {
    ResearchJobClient client(api, hub, 5ms);
    // 0.4 comes twice, and the state goes back from running to queued, to show that an unchanged
    // progress is still reported and that neither step ends the wait.
    research.ScriptNextJob({Step("running", 0.1), Step("running", 0.4), Step("queued", 0.4), Step("succeeded", 1)},
                           kResult);
    std::vector<double> progress;
    const RobustnessJobResult result = RunTask(Run(client, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(result.Score, 71);
    EXPECT_EQ(result.Verdict, "Robust");
    // One read per scripted step: the fourth answers "succeeded" and no further read follows.
    EXPECT_EQ(StatusReads(), 4);
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.4, 0.4, 1.0}));
    EXPECT_EQ(DeleteRequests(), 0u);
}

// Pushes the job's id every few milliseconds until its first status read: a push that comes before
// the run subscribed is not seen, so the test cannot know which push is the first that counts.
class Pusher {
public:
    // Both references are kept by the timer's handler, so the routes and the hub must outlive this
    // object. The timer is a member, so destroying the Pusher also ends the pushes.
    Pusher(devserver::ResearchJobRoutes& research, FakeUserHub& hub) {
        QObject::connect(&timer_, &QTimer::timeout, [&research, &hub] {
            const auto jobs = research.Jobs();
            // The list is empty until the submission arrives. Looking at the first job is enough
            // because the tests that use this class run a single one.
            if (!jobs.empty() && jobs.front()->StatusReads == 0) {
                hub.ResearchJobUpdated.Raise(*Uuid::TryParseExact(jobs.front()->Id.toStdString()));
            }
        });
        timer_.start(10);
    }
    void Stop() { timer_.stop(); }

private:
    QTimer timer_;
};

TEST_F(ResearchJobClientTest, APushForTheJobPollsAtOnceAndOthersDoNothing) {
    ResearchJobClient client(api, hub, 1h);  // without pushes every poll would be an hour away
    // At manual pace the job stays on "running" however often it is read, until Advance moves it
    // on.
    research.ScriptNextJob({Step("running", 0.5), Step("succeeded", 1)}, kResult, Pace::Manual);
    // Pushes for another job first: they never cause a poll.
    QTimer others;
    QObject::connect(&others, &QTimer::timeout, [&] { hub.ResearchJobUpdated.Raise(Uuid::NewRandom()); });
    others.start(5);
    std::unique_ptr<Pusher> pusher;
    // The timers fire once RunTask runs the event loop. For the first 100 ms there are only pushes
    // with foreign ids, about one every 5 ms, and the read count must still be zero when they
    // stop. The Pusher is created after that check, so a later read can be put down to the job's
    // own pushes.
    QTimer::singleShot(100, [&] {
        others.stop();
        EXPECT_EQ(StatusReads(), 0);
        pusher = std::make_unique<Pusher>(research, hub);
    });
    research.OnStatusRead([&](const devserver::ResearchJobRoutes::Job& job) {
        pusher->Stop();
        if (job.StatusReads == 1) research.Advance(job.Id);  // this read already answers "succeeded"
    });
    ConnectPushes();
    const RobustnessJobResult result = RunTask(Run(client), 20s);
    EXPECT_EQ(result.TradedCount, 12);
    // A single read is enough for the whole run, since the job was advanced before that read was
    // answered.
    EXPECT_EQ(StatusReads(), 1);
}

TEST_F(ResearchJobClientTest, EveryPushCountsForOnePoll) {
    ResearchJobClient client(api, hub, 1h);
    research.ScriptNextJob({Step("running", 0.2), Step("running", 0.5), Step("running", 0.7), Step("succeeded", 1)},
                           kResult);
    Pusher pusher(research, hub);
    // Three pushes while the first poll runs: three more polls follow, one after the other, without
    // waiting for the hour between polls.
    research.OnStatusRead([&](const devserver::ResearchJobRoutes::Job& job) {
        // Stopping here keeps the number of pushes exact: from now on just the three raised below
        // can bring a poll.
        pusher.Stop();
        if (job.StatusReads == 1) {
            const Uuid id = *Uuid::TryParseExact(job.Id.toStdString());
            for (int i = 0; i < 3; ++i) hub.ResearchJobUpdated.Raise(id);
        }
    });
    // 1 first poll + 3 pushes = 4 reads, which matches the four steps. If the three pushes were
    // merged into one, the run would reach the second step and then wait an hour, past the 20 s
    // limit.
    RunTask(Run(client), 20s);
    EXPECT_EQ(StatusReads(), 4);
}

TEST_F(ResearchJobClientTest, AFailedJobRaisesItsOwnText) {
    struct Case {
        // No value means the server gave no text, which differs from an empty text: the first gets
        // the general sentence, the second stays empty.
        std::optional<QByteArray> error;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, "The run failed."},
        {QByteArray("No candles for BTCUSDT on 1h."), "No candles for BTCUSDT on 1h."},
        {QByteArray(""), ""},  // an empty text is passed on as it is
    };
    ResearchJobClient client(api, hub, 1ms);
    for (const auto& c : cases) {
        research.ScriptNextJob({Step("running", 0.5), Step("failed", 0.5, c.error)}, kResult);
        EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }), c.expected);
    }
    EXPECT_EQ(DeleteRequests(), 0u);
    // A failed job has no result to fetch, so the result address must not have been asked for.
    EXPECT_TRUE(server.RequestsTo("/api/research/jobs/" + research.Jobs().at(0)->Id + "/result").empty());
}

TEST_F(ResearchJobClientTest, AJobCancelledOnTheServerRaisesTheCancellationWithoutADelete) {
    ResearchJobClient client(api, hub, 1ms);
    research.ScriptNextJob({Step("running", 0.3), Step("cancelled", 0.3)}, kResult);
    // This sentence marks a run ended from the server's side; a cancellation by the caller's token
    // reads "The operation was canceled." instead.
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(client)); }), "The run was canceled.");
    EXPECT_EQ(DeleteRequests(), 0u);
}

TEST_F(ResearchJobClientTest, TheCallersCancellationSendsOneDeleteThenRaises) {
    ResearchJobClient client(api, hub, 5ms);
    research.ScriptNextJob({Step("running", 0.5)}, kResult, Pace::Manual);  // never ends by itself
    std::stop_source stop;
    // Cancel once the client has read the job's status at least once, however slow the machine.
    QTimer watch;
    // The timer keeps firing after the first request, which does no harm: request_stop has an
    // effect once and later calls change nothing.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!research.Jobs().empty() && research.Jobs()[0]->StatusReads >= 1) stop.request_stop();
    });
    watch.start(5);
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(client, {}, stop.get_token()), 10s); }),
              "The operation was canceled.");
    const auto* job = research.Jobs().at(0);
    EXPECT_GE(job->StatusReads, 1);
    EXPECT_EQ(job->CancelRequests, 1);
    EXPECT_EQ(DeleteRequests(), 1u);
    // The DELETE being the last request shows that no status read or result call came after the
    // cancellation.
    EXPECT_EQ(server.Requests().back().Line(), "DELETE /api/research/jobs/" + job->Id);
}

// The composition root may go while a run waits (the program's exit, a window test's end): the run then
// touches nothing of the client (AddressSanitizer watches) and ends as cancelled.
TEST_F(ResearchJobClientTest, AClientDestroyedWhileItsRunWaitsEndsTheRunAsCancelled) {
    // Held by pointer so that the test can destroy the client while the run is still suspended.
    auto client = std::make_unique<ResearchJobClient>(api, hub, 5ms);
    research.ScriptNextJob({Step("running", 0.5)}, kResult, Pace::Manual);  // never ends by itself
    auto run = Run(*client);
    // Bounds the loop below, so a run that never gets going fails the assertion after 10 s instead
    // of hanging the test.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while ((research.Jobs().empty() || research.Jobs()[0]->StatusReads < 2) &&
           std::chrono::steady_clock::now() < limit) {
        // The run is already under way before anything awaits it; handling events here is what
        // lets its requests and timers proceed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // A second read means the run has been through at least one wait between polls before the
    // client goes.
    ASSERT_GE(research.Jobs().at(0)->StatusReads, 2);
    client.reset();
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(std::move(run), 10s); }), "The run was canceled.");
    // Pushes for the job after the client went reach nothing.
    hub.ResearchJobUpdated.Raise(*Uuid::TryParseExact(research.Jobs()[0]->Id.toStdString()));
}

TEST_F(ResearchJobClientTest, ATokenCanceledBeforeTheStartStillSubmitsThenCancels) {
    // The hour shows that a token already stopped is noticed before the first wait: the job is
    // created, gets no status read and is cancelled once.
    ResearchJobClient client(api, hub, 1h);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(client, {}, stop.get_token())); }),
              "The operation was canceled.");
    ASSERT_EQ(research.Jobs().size(), 1u);
    EXPECT_EQ(research.Jobs()[0]->StatusReads, 0);
    EXPECT_EQ(research.Jobs()[0]->CancelRequests, 1);
}

TEST_F(ResearchJobClientTest, AMissingOrUnreadableResultRaisesTheLoadSentence) {
    // A body that isn't the record, figures that can't be read (a text for a number in a
    // figure-bearing record), and no record at all.
    const QByteArray bodies[] = {"[1,2]", R"({"score":"high"})", R"({"medianReturn":"0.5"})", "null"};
    ResearchJobClient client(api, hub, 1ms);
    for (const auto& body : bodies) {
        research.ScriptNextJob({Step("succeeded", 1)}, body);
        EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }),
                  "The run finished but its result couldn't be loaded. Please try again.")
            << body.toStdString();
    }
    // The result call itself failing.
    research.ScriptNextJob({Step("succeeded", 1)}, "{}");
    // The one-off reply goes before the job's own scripted result, so this run gets the 500 and
    // not the "{}".
    server.Route("GET", "/api/research/jobs/{id}/result").RespondOnce(ScriptedResponse::WithStatus(500));
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }),
              "The run finished but its result couldn't be loaded. Please try again.");
}

TEST_F(ResearchJobClientTest, OnlyTheExactTerminalTextsEndTheWait) {
    ResearchJobClient client(api, hub, 1ms);
    // The first three differ from the terminal texts by case alone, and "paused" is no terminal
    // text at all. Had "Succeeded" ended the wait, the list would hold 0.2 and nothing more.
    research.ScriptNextJob({Step("Succeeded", 0.2), Step("FAILED", 0.3), Step("Cancelled", 0.4), Step("paused", 0.5),
                            Step("succeeded", 1)},
                           kResult);
    std::vector<double> progress;
    RunTask(Run(client, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(progress, (std::vector<double>{0.2, 0.3, 0.4, 0.5, 1.0}));
}

TEST_F(ResearchJobClientTest, AnUnreachableServerOnlyDelaysTheRun) {
    ResearchJobClient client(api, hub, 1ms);
    research.ScriptNextJob({Step("running", 0.5), Step("succeeded", 1)}, kResult);
    auto& status = server.Route("GET", "/api/research/jobs/{id}");
    // These three replies stand in front of the job's script and use up none of its steps. Even
    // the 404 with a text counts as a failed poll here, not as the end of the job.
    status.RespondOnce(ScriptedResponse::WithStatus(503));
    status.RespondOnce(ScriptedResponse::Dropped());
    status.RespondOnce(ScriptedResponse::Error(404, "Job not found"));
    std::vector<double> progress;
    const RobustnessJobResult result = RunTask(Run(client, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(result.Score, 71);
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));  // failed polls report nothing
}

}  // namespace
}  // namespace tavlin::testing
