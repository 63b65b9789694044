#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/ResearchJobRequest.h"

namespace tavlin {

// Receives the job's progress (0 to 1) after every status read; the window's receiver posts to the
// UI thread.
using ResearchProgress = std::function<void(double)>;

// Runs one server research job from submission to its typed result.
class IResearchJobClient {
public:
    virtual ~IResearchJobClient() = default;

    // The result record of the run (OptimizationJobResult for "optimization" and so on). Raises
    // ResearchJobException when the run cannot start, fails or gives no result, and
    // OperationCanceledError when the caller cancels or the server reports the job canceled.
    template <class TResult>
    QCoro::Task<TResult> RunAsync(std::string kind, std::shared_ptr<const ResearchJobRequest> request,
                                  ResearchProgress progress = {}, std::stop_token cancel = {}) {
        auto run = RunAsync(std::move(kind), std::move(request), ApiJsonContext::RequireTypeInfo<TResult>(),
                            std::move(progress), std::move(cancel));
        std::shared_ptr<void> result = co_await run;
        co_return std::move(*std::static_pointer_cast<TResult>(result));
    }

    // As above, for the result record that the type describes; never null.
    virtual QCoro::Task<std::shared_ptr<void>> RunAsync(std::string kind,
                                                        std::shared_ptr<const ResearchJobRequest> request,
                                                        const ApiJsonTypeInfo& resultType, ResearchProgress progress,
                                                        std::stop_token cancel) = 0;
};

}  // namespace tavlin
