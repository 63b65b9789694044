#pragma once

#include "backtesting/strategy/model/ConditionOperator.h"

namespace tavlin {

struct BarContext;

// The contract of a condition: one series tested with one operator at one bar.
class ICondition {
public:
    virtual ~ICondition() = default;
    virtual ConditionOperator Operator() const = 0;
    // The condition at the context's bar, ignoring its lookback window.
    virtual bool Evaluate(const BarContext& context) const = 0;

protected:
    ICondition() = default;
    ICondition(const ICondition&) = default;
    ICondition& operator=(const ICondition&) = default;
};

}  // namespace tavlin
