#pragma once

#include <vector>

namespace tavlin {

// Simple per-point returns of a curve and how many points make a year; empty and 0 when not Ok.
struct ReturnStats {
    bool Ok = false;
    std::vector<double> Returns;
    double BarsPerYear = 0;
};

}  // namespace tavlin
