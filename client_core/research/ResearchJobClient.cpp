#include "client_core/research/ResearchJobClient.h"

#include <utility>

#include "client_core/async/AsyncSignal.h"
#include "client_core/async/WakeRelay.h"
#include "client_core/http/HttpErrors.h"
#include "client_core/research/ResearchJobException.h"

namespace tavlin {
namespace {

constexpr const char* kCouldNotStart = "The server couldn't start that run.";
constexpr const char* kNoResult = "The run finished but its result couldn't be loaded. Please try again.";
constexpr const char* kFailed = "The run failed.";
constexpr const char* kCanceled = "The run was canceled.";

// The push subscription of one wait: pushes for this job wake the wait, others do nothing. Ends
// with the wait, whichever way it ends; the hub is left alone once the client that subscribed is gone.
class PushSubscription {
public:
    PushSubscription(IUserHubService& hub, Uuid jobId, AsyncSignal& wake, std::weak_ptr<const int> client)
        : hub_(hub), relay_(std::make_shared<WakeRelay>(&wake)), client_(std::move(client)) {
        handle_ = hub_.ResearchJobUpdated.Subscribe([relay = relay_, jobId](const Uuid& pushed) {
            if (pushed == jobId) relay->Set();
        });
    }
    ~PushSubscription() {
        relay_->Detach();  // a push being delivered right now finds nothing to wake
        if (!client_.expired()) hub_.ResearchJobUpdated.Unsubscribe(handle_);
    }
    PushSubscription(const PushSubscription&) = delete;
    PushSubscription& operator=(const PushSubscription&) = delete;

private:
    IUserHubService& hub_;
    std::shared_ptr<WakeRelay> relay_;
    std::weak_ptr<const int> client_;
    int handle_ = 0;
};

}  // namespace

ResearchJobClient::ResearchJobClient(std::shared_ptr<ITavlinApiService> api, IUserHubService& userHub,
                                     std::chrono::milliseconds pollInterval)
    : api_(std::move(api)), userHub_(userHub), pollInterval_(pollInterval) {}

QCoro::Task<std::shared_ptr<void>> ResearchJobClient::RunAsync(std::string kind,
                                                               std::shared_ptr<const ResearchJobRequest> request,
                                                               const ApiJsonTypeInfo& resultType,
                                                               ResearchProgress progress, std::stop_token cancel) {
    // The token is first looked at in the wait: a run canceled before it started still submits, so
    // that the server hears of the cancellation.
    const std::weak_ptr<const int> alive = lifetime_;
    auto submit = api_->SubmitResearchJobAsync(kind, *request);
    ResearchSubmission submission = co_await submit;
    if (alive.expired()) throw OperationCanceledError(kCanceled);
    if (!submission.Job) {
        throw ResearchJobException(submission.Error.value_or(kCouldNotStart));
    }
    const Uuid jobId = submission.Job->Id;

    auto wait = WaitAsync(jobId, std::move(progress), std::move(cancel));
    co_await wait;
    if (alive.expired()) throw OperationCanceledError(kCanceled);

    auto fetch = api_->GetResearchResultAsync(jobId, resultType);
    std::shared_ptr<void> result = co_await fetch;
    if (!result) {
        throw ResearchJobException(kNoResult);
    }
    co_return result;
}

QCoro::Task<> ResearchJobClient::WaitAsync(Uuid jobId, ResearchProgress progress, std::stop_token cancel) {
    // Every push counts: one that comes during a poll makes the next wait end at once.
    const std::weak_ptr<const int> alive = lifetime_;
    AsyncSignal wake(AsyncSignal::Unbounded);
    PushSubscription pushes(userHub_, jobId, wake, alive);
    while (true) {
        bool canceled = false;
        try {
            auto pause = wake.WaitAsync(pollInterval_, cancel);
            co_await pause;  // a push or the time limit: either way, look now
        } catch (const OperationCanceledError&) {
            canceled = true;
        }
        if (alive.expired()) throw OperationCanceledError(kCanceled);
        if (canceled) {
            auto cancelJob = api_->CancelResearchJobAsync(jobId);
            co_await cancelJob;
            throw OperationCanceledError();  // the client may be gone by now: nothing of it is touched
        }

        auto poll = api_->GetResearchJobAsync(jobId);
        const std::optional<ResearchJobDto> job = co_await poll;
        if (alive.expired()) throw OperationCanceledError(kCanceled);
        if (!job) {
            continue;  // unreachable for now, or the job unknown: the API client has logged it
        }
        if (progress) {
            progress(job->Progress);
        }
        if (job->Status == "succeeded") {
            co_return;
        }
        if (job->Status == "failed") {
            throw ResearchJobException(job->Error.value_or(kFailed));
        }
        if (job->Status == "cancelled") {
            throw OperationCanceledError(kCanceled);
        }
    }
}

}  // namespace tavlin
