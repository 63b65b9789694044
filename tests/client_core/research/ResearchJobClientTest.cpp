#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../monitors/MonitorFakes.h"
#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "client_core/http/HttpErrors.h"
#include "client_core/research/ResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "core/errors/Errors.h"
#include "tavlin_testing/ErrorMessage.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The server side as the research client sees it through the API client: scripted statuses, one per
// status read (the last one stays), with every call counted.
class ScriptedResearchApi : public IResearchApi {
public:
    struct Status {
        Status(std::string value, double progress = 0, std::optional<std::string> error = std::nullopt)
            : Value(std::move(value)), Progress(progress), Error(std::move(error)) {}

        std::string Value;  // empty: the read gives nothing (the server unreachable)
        double Progress = 0;
        std::optional<std::string> Error;
    };

    QCoro::Task<ResearchSubmission> SubmitResearchJobAsync(std::string kind,
                                                           std::shared_ptr<const ResearchJobRequest>) override {
        SubmittedKinds.push_back(kind);
        if (OnSubmit) OnSubmit();
        co_return Submission;
    }
    QCoro::Task<std::optional<ResearchJobDto>> GetResearchJobAsync(Uuid id) override {
        EXPECT_EQ(id, JobId);
        ++Polls;
        const Status status = Statuses.empty() ? Status("running") : Statuses.front();
        if (Statuses.size() > 1) Statuses.pop_front();
        if (OnPoll) OnPoll(Polls);
        if (status.Value.empty()) co_return std::nullopt;
        ResearchJobDto job;
        job.Id = id;
        job.Kind = "robustness";
        job.Status = status.Value;
        job.Progress = status.Progress;
        job.Error = status.Error;
        co_return job;
    }
    QCoro::Task<> CancelResearchJobAsync(Uuid id) override {
        EXPECT_EQ(id, JobId);
        ++Cancels;
        co_return;
    }
    QCoro::Task<std::shared_ptr<void>> GetResearchResultAsync(Uuid id, const ApiJsonTypeInfo& type) override {
        EXPECT_EQ(id, JobId);
        ++ResultReads;
        if (!ResultJson) co_return std::shared_ptr<void>();
        std::shared_ptr<void> result = type.Create();
        try {
            type.ReadInto(*ResultJson, result.get());
        } catch (const JsonFormatError&) {
            co_return std::shared_ptr<void>();  // the API client gives nothing for a body that doesn't read as the
                                                // record
        }
        co_return result;
    }

    Uuid JobId = *Uuid::TryParse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ResearchSubmission Submission = [this] {
        ResearchSubmission s;
        s.Job = ResearchJobDto();
        s.Job->Id = JobId;
        s.Job->Status = "queued";
        return s;
    }();
    std::deque<Status> Statuses;
    std::optional<std::string> ResultJson = std::string(R"({"score":71,"verdict":"Robust","tradedCount":12})");
    std::function<void()> OnSubmit;
    std::function<void(int)> OnPoll;
    std::vector<std::string> SubmittedKinds;
    int Polls = 0;
    int Cancels = 0;
    int ResultReads = 0;
};

class ResearchJobClientTest : public ::testing::Test {
protected:
    QCoro::Task<RobustnessJobResult> Run(ResearchJobClient& client, ResearchProgress progress = {},
                                         std::stop_token cancel = {}) {
        return client.RunAsync<RobustnessJobResult>("robustness", std::make_shared<RobustnessJobRequest>(),
                                                    std::move(progress), std::move(cancel));
    }

    ScriptedResearchApi api;
    FakeUserHub hub;
};

TEST_F(ResearchJobClientTest, ARefusedSubmissionRaisesItsTextWithoutWaiting) {
    ResearchJobClient client(api, hub, 1h);
    api.Submission = ResearchSubmission{std::nullopt, std::string("Your plan allows 3 runs a day.")};
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }), "Your plan allows 3 runs a day.");
    api.Submission = ResearchSubmission{};
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }), "The server couldn't start that run.");
    EXPECT_EQ(api.Polls, 0);
    EXPECT_EQ(api.SubmittedKinds, (std::vector<std::string>{"robustness", "robustness"}));
}

TEST_F(ResearchJobClientTest, PollsUntilSucceededAndReportsEveryProgress) {
    ResearchJobClient client(api, hub, 5ms);
    api.Statuses = {{"running", 0.1}, {"running", 0.4}, {"queued", 0.4}, {"succeeded", 1.0}};
    std::vector<double> progress;
    const RobustnessJobResult result = RunTask(Run(client, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(result.Score, 71);
    EXPECT_EQ(result.Verdict, "Robust");
    EXPECT_EQ(api.Polls, 4);
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.4, 0.4, 1.0}));
    EXPECT_EQ(api.Cancels, 0);
}

TEST_F(ResearchJobClientTest, APushForTheJobPollsAtOnceAndOthersDoNothing) {
    ResearchJobClient client(api, hub, 1h);  // without pushes this run would wait an hour per poll
    api.Statuses = {{"succeeded", 1.0}};
    const Uuid other = Uuid::NewRandom();
    api.OnSubmit = [&] {
        // Pushes come on the hub's thread; one for another job first.
        QTimer::singleShot(10, [&] { std::thread([&] { hub.ResearchJobUpdated.Raise(other); }).join(); });
        QTimer::singleShot(60, [&] {
            EXPECT_EQ(api.Polls, 0);
            std::thread([&] { hub.ResearchJobUpdated.Raise(api.JobId); }).join();
        });
    };
    const RobustnessJobResult result = RunTask(Run(client), 10s);
    EXPECT_EQ(result.TradedCount, 12);
    EXPECT_EQ(api.Polls, 1);
}

TEST_F(ResearchJobClientTest, PushesDuringAPollEachBringOneMorePoll) {
    ResearchJobClient client(api, hub, 1h);
    api.Statuses = {{"running", 0.2}, {"running", 0.5}, {"running", 0.7}, {"succeeded", 1}};
    // The wait subscribes after the submission, so the first push comes a moment later.
    api.OnSubmit = [&] { QTimer::singleShot(5, [&] { hub.ResearchJobUpdated.Raise(api.JobId); }); };
    api.OnPoll = [&](int poll) {
        if (poll == 1) {
            hub.ResearchJobUpdated.Raise(api.JobId);  // two pushes while the first poll runs
            hub.ResearchJobUpdated.Raise(api.JobId);
        } else if (poll == 3) {
            hub.ResearchJobUpdated.Raise(api.JobId);
        }
    };
    RunTask(Run(client), 10s);
    EXPECT_EQ(api.Polls, 4);
}

TEST_F(ResearchJobClientTest, AFailedJobRaisesItsOwnText) {
    struct Case {
        std::optional<std::string> error;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, "The run failed."},
        {std::string("No candles for BTCUSDT on 1h."), "No candles for BTCUSDT on 1h."},
        {std::string(), ""},  // an empty text is passed on as it is
    };
    for (const auto& c : cases) {
        ResearchJobClient client(api, hub, 1ms);
        api.Statuses = {{"running", 0.5}, {"failed", 0.5, c.error}};
        EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }), c.expected);
    }
    EXPECT_EQ(api.Cancels, 0);
    EXPECT_EQ(api.ResultReads, 0);
}

TEST_F(ResearchJobClientTest, AJobCancelledOnTheServerRaisesTheCancellationWithoutADelete) {
    ResearchJobClient client(api, hub, 1ms);
    api.Statuses = {{"cancelled", 0.3}};
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(client)); }), "The run was canceled.");
    EXPECT_EQ(api.Cancels, 0);
}

TEST_F(ResearchJobClientTest, TheCallersCancellationSendsOneCancelThenRaises) {
    ResearchJobClient client(api, hub, 5ms);
    std::stop_source stop;
    api.OnPoll = [&](int poll) {
        if (poll == 2) stop.request_stop();  // during a poll: noticed at the next wait
    };
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(client, {}, stop.get_token())); }),
              "The operation was canceled.");
    EXPECT_EQ(api.Polls, 2);
    EXPECT_EQ(api.Cancels, 1);

    // Canceled while waiting for a poll that would be an hour away.
    ResearchJobClient slow(api, hub, 1h);
    std::stop_source later;
    QTimer::singleShot(20, [&] { later.request_stop(); });
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(slow, {}, later.get_token()), 10s); }),
              "The operation was canceled.");
    EXPECT_EQ(api.Cancels, 2);
}

TEST_F(ResearchJobClientTest, ATokenCanceledBeforeTheStartStillSubmitsThenCancels) {
    ResearchJobClient client(api, hub, 1h);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(Run(client, {}, stop.get_token())); }),
              "The operation was canceled.");
    EXPECT_EQ(api.SubmittedKinds.size(), 1u);
    EXPECT_EQ(api.Polls, 0);
    EXPECT_EQ(api.Cancels, 1);
}

TEST_F(ResearchJobClientTest, AMissingOrUnreadableResultRaisesTheLoadSentence) {
    // Nothing at all, a body that isn't the record, and a figure that can't be read.
    const std::optional<std::string> bodies[] = {std::nullopt, std::string("[1,2]"),
                                                 std::string(R"({"score":"high"})")};
    for (const auto& body : bodies) {
        ScriptedResearchApi local;
        local.Statuses = {{"succeeded", 1}};
        local.ResultJson = body;
        ResearchJobClient client(local, hub, 1ms);
        EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(Run(client)); }),
                  "The run finished but its result couldn't be loaded. Please try again.")
            << body.value_or("nothing");
        EXPECT_EQ(local.ResultReads, 1);
    }
}

TEST_F(ResearchJobClientTest, CaseVariantsAndFailedPollsKeepTheRunWaiting) {
    ResearchJobClient client(api, hub, 1ms);
    api.Statuses = {{"Succeeded", 0.5}, {"FAILED", 0.5}, {""}, {""}, {"Cancelled"}, {""}, {"succeeded", 1}};
    std::vector<double> progress;
    RunTask(Run(client, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(api.Polls, 7);
    EXPECT_EQ(progress.size(), 4u);  // failed polls report nothing
    EXPECT_EQ(api.ResultReads, 1);
}

}  // namespace
}  // namespace tavlin::testing
