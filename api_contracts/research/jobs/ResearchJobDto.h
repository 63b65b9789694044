#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/values/Uuid.h"
#include "core/time/DateTime.h"

namespace tavlin {

// One research job as the server reports it.
class ResearchJobDto {
public:
    Uuid Id;
    std::string Kind;  // "optimization", "walk-forward", "condition-search", "compare", "robustness", "portfolio"
    // "queued" or "running" while the job goes on; it ends "succeeded", "failed" or "cancelled".
    std::string Status;
    double Progress = 0;               // share of the work done, 0 to 1
    std::optional<std::string> Error;  // the server's reason for a failed job
    DateTime CreatedAt;
    std::optional<DateTime> FinishedAt;  // nothing while the job has not ended
    // The market of a single-market job.
    std::optional<std::string> Symbol;
    std::optional<std::string> Timeframe;
    std::optional<std::string> Market;
    std::optional<std::string> Exchange;
    std::optional<std::string> Summary;               // the server's one-line description of the run
    std::optional<std::vector<std::string>> Symbols;  // the symbols of a portfolio job's strategies
};

TAVLIN_API_JSON_CONTRACT(ResearchJobDto, "ResearchJobDto");
TAVLIN_API_JSON_CONTRACT(std::vector<ResearchJobDto>, "List<ResearchJobDto>");

}  // namespace tavlin
