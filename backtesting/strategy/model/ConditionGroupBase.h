#pragma once

#include <memory>
#include <vector>

#include "backtesting/strategy/model/IConditionGroup.h"

namespace tavlin {

// Owns the condition list of a group; the kinds differ only in how they judge it.
class ConditionGroupBase : public IConditionGroup {
public:
    void Add(std::shared_ptr<const Condition> condition) override { conditions_.push_back(std::move(condition)); }
    const std::vector<std::shared_ptr<const Condition>>& Conditions() const override { return conditions_; }

protected:
    std::vector<std::shared_ptr<const Condition>> conditions_;
};

}  // namespace tavlin
