#pragma once

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "core/market/TavlinTimeframe.h"

namespace tavlin {

class Condition;

// How a condition reads in the builder: a row of text runs such as "RSI (14)", "crosses above", "30",
// "@1h", "(last 3, any)". Numbers in the invariant form.
struct ConditionText {
    struct Run {
        QString Text;
        std::string_view Colour = "TextPrimary";
        int Weight = 400;

        bool operator==(const Run&) const = default;
    };

    static std::vector<Run> Runs(const Condition& condition);
    // The source series' timeframe, else the target series', else none.
    static std::optional<TavlinTimeframe> ConditionTimeframeOf(const Condition& condition);
    // The runs joined by blanks, as the row reads.
    static QString Plain(const Condition& condition);
};

}  // namespace tavlin
