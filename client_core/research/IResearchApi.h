#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>

#include "api_contracts/json/ApiJsonTypeInfo.h"
#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "api_contracts/research/requests/ResearchJobRequest.h"
#include "api_contracts/values/Uuid.h"

namespace tavlin {

// The answer of a research submission: the job, or the sentence that says why there is none.
struct ResearchSubmission {
    std::optional<ResearchJobDto> Job;
    std::optional<std::string> Error;
};

// The server calls a research run makes, with the API client's failure rules: none of them raises;
// the reads give nothing when the call or the reading failed.
class IResearchApi {
public:
    virtual ~IResearchApi() = default;

    // POST /api/research/{kind} with the request written as its concrete record.
    virtual QCoro::Task<ResearchSubmission> SubmitResearchJobAsync(
        std::string kind, std::shared_ptr<const ResearchJobRequest> request) = 0;
    // GET /api/research/jobs/{id}.
    virtual QCoro::Task<std::optional<ResearchJobDto>> GetResearchJobAsync(Uuid id) = 0;
    // DELETE /api/research/jobs/{id}.
    virtual QCoro::Task<> CancelResearchJobAsync(Uuid id) = 0;
    // GET /api/research/jobs/{id}/result read as the record that the type describes; null for nothing
    // (a failed call, a body that is JSON null or that doesn't read as the record).
    virtual QCoro::Task<std::shared_ptr<void>> GetResearchResultAsync(Uuid id, const ApiJsonTypeInfo& resultType) = 0;
};

}  // namespace tavlin
