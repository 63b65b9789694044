#pragma once

#include <string>

namespace tavlin {

// One line of the score's explanation, every cell already written for display.
struct ScoreBreakdownRow {
    std::string Label;
    std::string Value;   // the statistic as shown
    std::string Points;  // its capped share, "72/100"; empty for the trade count
    std::string Weight;  // "× 0.28"

    bool operator==(const ScoreBreakdownRow&) const = default;
};

}  // namespace tavlin
