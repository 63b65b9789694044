#pragma once

#include <optional>
#include <string>

#include "api_contracts/research/jobs/ResearchJobDto.h"

namespace tavlin {

// The answer of a research submission: the started job, or a sentence for the user saying why none
// started; both empty when the server accepted the run but sent no job.
struct ResearchSubmission {
    std::optional<ResearchJobDto> Job;
    std::optional<std::string> Error;
};

}  // namespace tavlin
