/*
 * Turns the backtest settings as typed into the values a Strategy stores. ApplyTo writes the
 * strategy field by field: an empty input takes its default first, then percent is divided by 100
 * and basis points by 10000. Two local helpers serve it, one for whole counts and one for the
 * optional exits.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategySettingsForm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backtesting/strategy/model/Strategy.h"

namespace tavlin {

namespace {

// Truncated towards zero and kept inside int, so a huge typed value cannot overflow.
int Whole(double value) {
    // NaN passes through clamp, and converting it to int is undefined.
    if (std::isnan(value)) return 0;
    const double clamped = std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(clamped);
}

std::optional<double> AboveZero(const std::optional<double>& percent) {
    // 2.5 gives 0.025; zero, a negative or an empty value gives none.
    if (percent && *percent > 0) return *percent / 100;
    return std::nullopt;
}

}  // namespace

void StrategySettingsForm::ApplyTo(Strategy& strategy) const {
    strategy.InitialCapital = Capital.value_or(10000);
    strategy.StopLossPct = AboveZero(StopLoss);
    strategy.TakeProfitPct = AboveZero(TakeProfit);
    strategy.PositionSizePct = PositionSize.value_or(100) / 100;
    strategy.Direction = DirectionIndex == 1 ? TradeDirection::Short : TradeDirection::Long;
    // Clamped before the cast, so an index of -1 becomes 0.
    strategy.EntryOrderType = static_cast<OrderType>(std::clamp(OrderTypeIndex, 0, 3));
    strategy.EntryOffsetPct = EntryOffset.value_or(0) / 100;
    strategy.EntryTimeoutBars = Whole(EntryTimeout.value_or(10));
    strategy.EntryLimitOffsetPct = LimitOffset.value_or(1) / 100;
    strategy.TakerFeeRate = TakerFee.value_or(0.1) / 100;
    strategy.MakerFeeRate = MakerFee.value_or(0.1) / 100;
    // 5 basis points become 0.0005.
    strategy.SlippageRate = Slippage.value_or(5) / 10000;
    strategy.FundingRatePerInterval =
        Funding && *Funding != 0 ? std::optional<double>(*Funding / 100) : std::optional<double>();
    strategy.FundingIntervalHours = Whole(FundingHours.value_or(8));
}

}  // namespace tavlin
