#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backtesting/strategy/model/ConditionLogic.h"
#include "backtesting/strategy/model/ConditionSide.h"
#include "backtesting/strategy/model/OrderType.h"
#include "backtesting/strategy/model/TradeDirection.h"
#include "core/json/Json.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

class IConditionGroup;
class IIndicator;
class SeriesRef;
struct BarContext;

// An indicator a strategy needs computed, on its timeframe (none = the chart's).
using RequiredSeriesEntry = std::pair<std::shared_ptr<IIndicator>, std::optional<TavlinTimeframe>>;

// A rule-based strategy: entry and exit conditions and the trading settings the backtest applies.
// Every rate, size, offset, stop and target here is a plain fraction (0.001 = 0.1 %), whatever the name
// says. Nothing is validated: the engine uses the values it is given.
// The answers of Strategy::EvaluateSignal, integers as the strategy's callers have always read them.
struct StrategySignal {
    static constexpr int None = 0;
    static constexpr int Enter = 1;
    static constexpr int Exit = 2;
};

class Strategy {
public:
    ConditionSide Entry;
    ConditionSide Exit;
    ConditionLogic EntryLogic = ConditionLogic::And;
    ConditionLogic ExitLogic = ConditionLogic::Or;
    double InitialCapital = 10000;
    double TakerFeeRate = 0.001;
    double MakerFeeRate = 0.001;
    double PositionSizePct = 1.0;
    TradeDirection Direction = TradeDirection::Long;
    double SlippageRate = 0.0005;
    std::optional<double> StopLossPct;
    std::optional<double> TakeProfitPct;
    OrderType EntryOrderType = OrderType::Market;
    double EntryOffsetPct = 0;
    int EntryTimeoutBars = 10;
    double EntryLimitOffsetPct = 0.01;
    std::optional<double> FundingRatePerInterval;
    int FundingIntervalHours = 8;

    // A StrategySignal: in position only the exit side is judged, flat only the entry.
    int EvaluateSignal(bool inPosition, const BarContext& context) const;

    // The indicators to compute, each (timeframe, label) once, in the order the conditions name them.
    std::vector<RequiredSeriesEntry> RequiredSeries() const;

    // The strategy document (format version 3), indented by two blanks.
    static std::string WriteStrategyJson(const Strategy& strategy);
    // Reads any format version up to 3; JsonFormatError (or StrategyFormatException for a newer
    // format), MissingKeyError and the reference errors for documents it cannot read.
    static Strategy ReadStrategyJson(std::string_view text);
    static json::Json SerializeSide(const ConditionSide& side, ConditionLogic logic);
    static json::Json SerializeGroup(const IConditionGroup& group);
    static void DeserializeSide(ConditionSide& side, const json::Json& element, Strategy& strategy, bool isEntry);

private:
    static void AddSeries(const std::shared_ptr<const SeriesRef>& ref, std::vector<RequiredSeriesEntry>& list,
                          std::unordered_set<std::string>& seen);
};

}  // namespace tavlin
