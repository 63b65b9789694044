#pragma once

#include <optional>

namespace tavlin {

class Strategy;

// The Backtest drawer's settings as the steppers and combos hold them (percent and basis points, a
// stepper may be empty), and how they become a strategy's fractions.
struct StrategySettingsForm {
    std::optional<double> Capital;       // InCap
    std::optional<double> StopLoss;      // InSl, percent
    std::optional<double> TakeProfit;    // InTp, percent
    std::optional<double> PositionSize;  // InPosSize, percent of cash
    int DirectionIndex = 0;              // CbDirection: 1 short, else long
    int OrderTypeIndex = 0;              // CbOrderType, clamped to the four order types
    std::optional<double> EntryOffset;   // InEntryOffset, percent
    std::optional<double> EntryTimeout;  // InEntryTimeout, bars
    std::optional<double> LimitOffset;   // InLimitOffset, percent
    std::optional<double> TakerFee;      // InTakerFee, percent
    std::optional<double> MakerFee;      // InMakerFee, percent
    std::optional<double> Slippage;      // InSlippage, basis points
    std::optional<double> Funding;       // InFunding, percent per interval
    std::optional<double> FundingHours;  // InFundingHours

    // Overwrites the strategy's settings; an empty field takes its default. Stop-loss, take-profit and
    // funding are none at 0 (a negative funding rate stays negative).
    void ApplyTo(Strategy& strategy) const;
};

}  // namespace tavlin
