#pragma once

#include <string_view>

namespace tavlin {

// The job kinds: the path segment of the submission and the job record's Kind.
struct ResearchKinds {
    static constexpr std::string_view Optimization = "optimization";
    static constexpr std::string_view WalkForward = "walk-forward";
    static constexpr std::string_view ConditionSearch = "condition-search";
    static constexpr std::string_view Compare = "compare";
    static constexpr std::string_view Robustness = "robustness";
    static constexpr std::string_view Portfolio = "portfolio";
};

}  // namespace tavlin
