#pragma once

#include <optional>

#include "core/time/TimeSpan.h"

namespace tavlin {

// What resolving one candle against a position's stop and target found.
struct ExitHit {
    bool Found = false;
    bool IsStop = false;  // false: the take-profit
    double Price = 0;     // the level, or the open when the candle gapped through it; before exit slippage
    bool StopAssumed = false;
    // The span of the finer candle that settled the exit.
    std::optional<TimeSpan> CheckedInside;

    static ExitHit None() { return {}; }
    static ExitHit At(bool isStop, double price, bool stopAssumed) { return {true, isStop, price, stopAssumed, {}}; }

    bool operator==(const ExitHit&) const = default;
};

}  // namespace tavlin
