#pragma once

#include <string>
#include <vector>

#include "backtesting/engine/score/ScoreBreakdownRow.h"

namespace tavlin {

// How a score came about: a header and one row per component, then the trade count.
struct ScoreBreakdown {
    std::string Header;
    std::vector<ScoreBreakdownRow> Rows;

    bool operator==(const ScoreBreakdown&) const = default;
};

}  // namespace tavlin
