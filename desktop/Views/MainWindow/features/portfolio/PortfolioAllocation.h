#pragma once

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client_core/account/SavedPortfolio.h"

namespace tavlin {

// The rules of a portfolio's allocations: whole per cents from 0 to 100 on one capital, the free cash
// left or the over-allocation, the text that identifies a configuration, and whether the drawer's
// configuration differs from the portfolio it was loaded from.
struct PortfolioAllocation {
    static constexpr double DefaultCapital = 10000;
    // A row's share as (strategy id, per cent).
    using Share = std::pair<std::string, double>;

    // A new row's slider value: rounded to the nearest whole number (halves to the even one), 0 to 100.
    static int RowPercent(double percent);
    // Runs and saves are refused above 100.0001 %.
    static bool IsOverAllocated(double total);

    struct FreeCash {
        QString Text;
        bool Over = false;
    };
    // "Free cash: 40%", or "Over-allocated by 10% — reduce a slider" above 100 %.
    static FreeCash FreeCashOf(double total);

    // Every share (id, value to 4 decimals) ordered by id, "id:value" joined with "|", then "@" and the
    // capital (0 without one); numbers in the current locale's shortest form, never grouped.
    static std::string ConfigKey(std::vector<Share> shares, std::optional<double> capital);
    // Without a loaded portfolio: any row. Else a capital off by more than 0.0001, or shares that differ
    // from the loaded items above 0 % with an id (by id, each value within 0.0001).
    static bool IsDirty(std::vector<Share> shares, std::optional<double> capital,
                        const std::optional<SavedPortfolio>& loaded);
};

}  // namespace tavlin
