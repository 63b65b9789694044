#pragma once

namespace tavlin {

// The account's return over one calendar month (UTC), as a fraction.
struct MonthlyReturn {
    int Year = 0;
    int Month = 0;  // 1 to 12
    double Return = 0;

    bool operator==(const MonthlyReturn& other) const = default;
};

}  // namespace tavlin
