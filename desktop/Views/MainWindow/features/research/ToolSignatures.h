#pragma once

#include <string>
#include <vector>

#include "api_contracts/research/requests/OptimizationParameterDto.h"
#include "api_contracts/research/requests/OptimizationTarget.h"

namespace tavlin {

// The configuration signatures of the stale-results rule: tool results stay on screen only while the
// signature of the setup that produced them is unchanged.
struct ToolSignatures {
    // name:min:max:step of each selected parameter (numbers in their shortest exact form), joined by "|".
    static std::string OptConfigSig(const std::vector<OptimizationParameterDto>& specs);
    // The sweep's signature + "|obj=" + the objective's number.
    static std::string WfConfigSig(const std::vector<OptimizationParameterDto>& specs, OptimizationTarget objective);
    // A number as its shortest text that reads back exactly ("1", "0.5", "20").
    static std::string NumberText(double value);
};

}  // namespace tavlin
