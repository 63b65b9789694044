#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlin {
class Condition;
}  // namespace tavlin

namespace tavlin::devserver {

// The conditions a condition search tries, in a fixed, numbered order: every indicator of the builder's
// palette with its default periods, each operator the builder offers for the component tried, and a few
// thresholds where the operator needs a target (a line indicator is tested against the close, a line
// with a signal line against that line).
class ConditionCandidates {
public:
    struct Candidate {
        std::int32_t Index = 0;     // from 0, in list order
        std::string IndicatorName;  // the palette's full name, "Relative Strength Index"
        std::string DisplayText;    // as the builder writes the condition, "RSI (14) crosses above 30"
        std::string ConditionJson;  // the condition object of the strategy document, compact
    };

    // Built once; shared by every search.
    static const std::vector<Candidate>& All();

    // The condition as the builder's row reads: source, operator in lower case, target (the entry
    // price with its offset, a series' name, or the value with up to three decimals), "@" timeframe
    // and "(last n, any|all)" when set; joined by blanks.
    static std::string DisplayText(const Condition& condition);
};

}  // namespace tavlin::devserver
