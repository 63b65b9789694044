#pragma once

#include <chrono>
#include <memory>

#include "client_core/api/ITavlinApiService.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/research/IResearchJobClient.h"

namespace tavlin {

// Submits a job, waits for its end by the user hub's pushes and by polling (at the latest every 3 s),
// cancels it on the server when the caller gives up, and reads its result. Holds nothing but the
// API and the hub: every run keeps its own wait state, so runs may overlap.
class ResearchJobClient final : public IResearchJobClient {
public:
    static constexpr std::chrono::milliseconds DefaultPollInterval = std::chrono::seconds(3);

    // The hub must outlive the client.
    ResearchJobClient(std::shared_ptr<ITavlinApiService> api, IUserHubService& userHub,
                      std::chrono::milliseconds pollInterval = DefaultPollInterval);

    using IResearchJobClient::RunAsync;
    QCoro::Task<std::shared_ptr<void>> RunAsync(std::string kind, std::shared_ptr<const ResearchJobRequest> request,
                                                const ApiJsonTypeInfo& resultType, ResearchProgress progress,
                                                std::stop_token cancel) override;

    // Waits until the job has succeeded: returns then; raises ResearchJobException for "failed",
    // OperationCanceledError for "cancelled" and, after asking the server to cancel, for the
    // caller's cancellation.
    QCoro::Task<> WaitAsync(Uuid jobId, ResearchProgress progress, std::stop_token cancel);

private:
    std::shared_ptr<ITavlinApiService> api_;
    IUserHubService& userHub_;
    std::chrono::milliseconds pollInterval_;
    // Expires with the client: a run that resumes after the client (and the hub with it) went touches
    // neither and ends as cancelled.
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace tavlin
