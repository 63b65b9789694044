#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backtesting/strategy/model/ConditionOperator.h"
#include "backtesting/strategy/model/ICondition.h"
#include "backtesting/strategy/model/LookbackMode.h"
#include "core/json/Json.h"

namespace tavlin {

class IIndicator;
class SeriesRef;

// One test of a series against a constant, another series or the open position's entry price, optionally
// over a lookback window. Immutable: the With... operations give new conditions. Held by shared pointer
// because groups, the builder's models and lookback variants share one object.
//
// Rising, Falling and Fires have no target; every other operator has exactly one: the entry price when
// TargetIsEntryPrice is set, else TargetSeries when set, else TargetValue.
class Condition final : public ICondition, public std::enable_shared_from_this<Condition> {
public:
    // A negative lookback is stored as none: a window of fewer than one bar would otherwise make an All
    // condition hold at every bar. ArgumentError for a missing source.
    Condition(std::shared_ptr<const SeriesRef> source, ConditionOperator op,
              std::shared_ptr<const SeriesRef> targetSeries = nullptr, bool targetIsEntryPrice = false,
              double targetOffsetPct = 0, std::optional<double> targetValue = std::nullopt, int lookbackBars = 0,
              tavlin::LookbackMode lookbackMode = tavlin::LookbackMode::Any);

    static std::shared_ptr<const Condition> Trend(std::shared_ptr<const SeriesRef> source, bool rising);
    static std::shared_ptr<const Condition> Fires(std::shared_ptr<const SeriesRef> source);
    static std::shared_ptr<const Condition> Compare(std::shared_ptr<const SeriesRef> source, ConditionOperator op,
                                                    double value);

    // Never null.
    const std::shared_ptr<const SeriesRef>& Source() const { return source_; }
    const std::shared_ptr<const SeriesRef>& TargetSeries() const { return targetSeries_; }
    const std::vector<std::shared_ptr<IIndicator>>& Indicators() const { return indicators_; }
    double TargetOffsetPct() const { return targetOffsetPct_; }
    ConditionOperator Operator() const override { return operator_; }
    int LookbackBars() const { return lookbackBars_; }
    tavlin::LookbackMode LookbackMode() const { return lookbackMode_; }
    bool TargetIsEntryPrice() const { return targetIsEntryPrice_; }
    const std::optional<double>& TargetValue() const { return targetValue_; }

    std::shared_ptr<const Condition> WithLookback(int bars, tavlin::LookbackMode mode) const;
    // This same object when there is no lookback; otherwise a copy with 0 bars and mode Any.
    std::shared_ptr<const Condition> WithoutLookback() const;

    // The source's indicator (if any), then the target series' indicator (if any).
    std::vector<std::shared_ptr<IIndicator>> CollectIndicators() const;

    // Evaluation at one bar.
    bool Evaluate(const BarContext& context) const override;
    bool EvaluateAny(const BarContext& context) const;
    bool EvaluateAll(const BarContext& context) const;
    // The evaluation a group picks: All mode over the window, Any over a window, else the plain bar.
    bool EvaluateWithLookback(const BarContext& context) const;
    // EvaluateWithLookback at every bar 0 .. bars - 1 of the context at once (holds[i] = 1 or 0), for a
    // run that judges its bars one by one afterwards. False, with holds untouched, when the answer
    // depends on the position (a target on the entry price) or Evaluate would raise its error.
    bool TryEvaluateEveryBar(const BarContext& context, std::size_t bars, std::uint8_t* holds) const;
    static std::optional<std::pair<double, double>> CurrentAndPrevious(const BarContext& context, const SeriesRef& ref);
    bool CompareValues(double a, double b) const;
    bool CrossedLevel(double previous, double current, double level) const;
    bool CrossedSeries(double previousSource, double currentSource, double previousTarget, double currentTarget) const;

    // The condition object of the strategy document.
    static json::Json ToJson(const Condition& condition);
    // A lone condition that may come from an older writer: migrated, then read.
    static std::shared_ptr<const Condition> FromJson(const json::Json& element);
    // A condition inside an already migrated document.
    static std::shared_ptr<const Condition> ReadJson(const json::Json& element);

private:
    std::shared_ptr<const SeriesRef> source_;
    std::shared_ptr<const SeriesRef> targetSeries_;
    std::vector<std::shared_ptr<IIndicator>> indicators_;
    double targetOffsetPct_ = 0;
    ConditionOperator operator_ = ConditionOperator::GreaterThan;
    int lookbackBars_ = 0;
    tavlin::LookbackMode lookbackMode_ = tavlin::LookbackMode::Any;
    bool targetIsEntryPrice_ = false;
    std::optional<double> targetValue_;
};

}  // namespace tavlin
